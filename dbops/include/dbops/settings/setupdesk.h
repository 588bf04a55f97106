#pragma once
// The system's settings: one Setupdesk row per name (zusys_name, zusys_value),
// read and written, and the settings that several deliverables ask about.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "adodb/error.h"
#include "dbops/sql/conn.h"

namespace dbops {

// Told of a failed query, for a deliverable that shows the server's error.
using QueryErrorNotice = std::function<void(const adodb::ComError&)>;

// The value of the setting, trailing white space removed: true with value
// set; false without a row, without a connection or when the query fails
// (value untouched; onError told of a failed query).
bool ReadSetupdeskValue(Conn& conn, const std::string& name, std::string& value,
                        const QueryErrorNotice& onError = {});
// The values of several settings in one statement, as ReadSetupdeskValue
// gives each, by the names asked (a name without a row is missing): true
// when read, false without a connection or when the query fails (onError
// told).
bool ReadSetupdeskValues(Conn& conn, const std::vector<std::string>& names,
                         std::map<std::string, std::string>& values, const QueryErrorNotice& onError = {});
// The value read as atoi reads it; -1 when it cannot be read.
int ReadSetupdeskIntValue(Conn& conn, const std::string& name);

// true when the name and the value fit their columns.
bool SettingFitsColumns(const std::string& name, const std::string& value);
// Stores the value under the name, adding the row when there is none; an
// unchanged value writes nothing; a name or value longer than its column is
// refused (false, nothing written).
bool WriteSetupdesk(Conn& c, const std::string& name, const std::string& value);
bool WriteSetupdeskLong(Conn& c, const std::string& name, long value);

// ServerIP, at most 511 bytes and trimmed: true with ip set ("" without a
// row); false when it cannot be read.
bool GetSerIP(Conn& conn, std::string& ip);
// CompanyName; name untouched when there is none.
void getCompanyName(Conn& conn, std::string& name);
// 1 when ShowPaperSype reads as 1, else 0.
int IsDisPlayPaperSty(Conn& conn);
// 1 when ProjChildNumber reads as 1, else 0.
int hasPrjChildNumber(Conn& c);

}  // namespace dbops
