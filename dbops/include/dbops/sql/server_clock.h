#pragma once
// The database server's clock, and the time-stamp text the writers put in
// rows and the readers show.
#include <string>

#include "dbops/sql/conn.h"
#include "win/datetime.h"

namespace dbops {

// The server's date as "yyyy-mm-dd"; empty when it cannot be read.
std::string GetServerDateText(Conn& c);

// The server's clock in whole seconds: 1, or 0 when it cannot be read (time
// untouched).
int GetServerTime(Conn& conn, win::DateTime& time);
// "%Y-%m-%d %H:%M:%S" of the server's time (1), or of the local time (0).
int GetServerTimeStr(Conn& conn, std::string& timeText);

// "yyyy-mm-dd hh:mm:ss" of the local time (or of the given time).
std::string GetTimeStampText();
std::string GetTimeStampText(const win::DateTime& t);

}  // namespace dbops
