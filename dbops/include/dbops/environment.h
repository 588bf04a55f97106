#pragma once
// The environment the operations work in: settings of Setupdesk, config.ini
// beside the deliverable, the logged-in user and the workstation's speciality
// from the registry store, the user's names and rank, the deliverable's folder
// and temp folder, the workstation's address and the server's clock.
#include <string>

#include "dbops/conn.h"
#include "win/datetime.h"

namespace dbops {

inline constexpr const char* kUidKey = "SOFTWARE\\Tolvar\\Zunro\\UID";
inline constexpr const char* kSpecialtyKey = "SOFTWARE\\Tolvar\\Zunro\\specialty";

// Settings.
bool ReadSetupdeskValue(Conn& conn, const std::string& name, std::string& value);
int ReadSetupdeskIntValue(Conn& conn, const std::string& name);
bool GetSerIP(Conn& conn, std::string& ip);
void getCompanyName(Conn& conn, std::string& name);
int IsDisPlayPaperSty(Conn& conn);

// config.ini of the deliverable (value cut as a 260-byte buffer).
int GetConfigInfo(const std::string& section, const std::string& key,
                  const std::string& defaultValue, std::string& value);
int SetConfigInfo(const std::string& section, const std::string& key, const std::string& value);

// The logged-in user: the UID value read as a number, -1 when it is missing,
// empty, or names no user (who is then not logged in).
int ReadUID(Conn& conn);
int ReadSpecialtyId();
int ReadUIDByFirstName(Conn& conn, const std::string& firstName);
int GetNameOfUser(Conn& conn, int userId, std::string& firstName, std::string& loginName);
int isAdminUser(Conn& conn, int userId);
int IsSysManager(Conn& conn, int userId);

// Paths: the deliverable's folder with its trailing '/', the private temp
// folder (created when missing). 0 when it cannot be had or does not fit size.
int GetBinPath(std::string& path, unsigned int size);
int GetZTempPath(unsigned int size, std::string& path);

// This computer's first IPv4 address appended to ip; ip unchanged when the
// name cannot be resolved.
void GetHostIP(std::string& ip);

// The server's clock in whole seconds.
int GetServerTime(Conn& conn, win::DateTime& time);
// "%Y-%m-%d %H:%M:%S" of the server's time (1), or of the local time (0).
int GetServerTimeStr(Conn& conn, std::string& timeText);
std::string FormatDateTime(const win::DateTime& t);

}  // namespace dbops
