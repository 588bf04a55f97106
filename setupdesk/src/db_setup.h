#pragma once
// The database settings file, set-up statements, the working-path table and
// the settings rows of the set-up page.
#include <optional>
#include <string>

#include "dataaccess/ado_wrapper.h"

namespace setupdesk {

// The data source the set-up code reaches the database through.
inline constexpr const char* kTolvarConnect = "DSN=TOLVAR;";

int SetConfig(const std::string& installFolder, const std::string& server, const std::string& dbname);
int ExecuteDbSql(const std::string& sql, const std::string& installFolder);
int CreateAccessDsn(const std::string& dsn, const std::string& description, const std::string& databaseFile);
// What the last refusal of this thread said: the step and its cause (the
// value, the limit, the path or the store), as the installer's standard error
// said it.
const std::string& LastRefusal();
// Records the refusal of the step what for its cause and says it on standard
// error ("setupdesk: what: cause"); always 0.
int Refuse(const std::string& what, const std::string& cause);
// Opens db on the catalog the data source TOLVAR names; false when it cannot.
bool OpenTolvar(dataaccess::CAdoDatabase& db);
int UpdatePathtabImpl(const std::string& workingPath);

// 1 read (flag set to 1 for a stored 1), 0 no row, -1 no connection or the query failed.
int ReadDbLink(const std::string& installFolder, int& flag);
// 1 written, 0 failed (nothing changed).
int WriteDbLink(int flag, const std::string& installFolder);
// 1 read ("" without a row), -1 no connection or the query failed.
int ReadCompanyName(std::string& name, const std::string& installFolder);
int WriteCompanyName(const std::string& name, const std::string& installFolder);
// The database page's values together: the company name when it changed and,
// while it is still to be chosen, the distributed-storage flag; 1 all written
// (or nothing to write), 0 none, with the setting that failed in failed.
int WriteDbConfigPage(const std::optional<std::string>& name, std::optional<int> dbLink,
                      const std::string& installFolder, std::string& failed);

}  // namespace setupdesk
