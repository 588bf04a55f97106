#pragma once
// Where the database is: config.ini (section DATABASE, keys server and
// dbname) in the folder of the deliverable's module, and the login settings
// in dblogin.ini beside it. The module-wide values (the last connection
// string, server and catalog) are this deliverable's own.
#include <cstdint>
#include <functional>
#include <string>

#include "dataaccess/ado_wrapper.h"

namespace dataaccess {

inline constexpr const char* kDistributedCatalog = "Zunro_distributed";
// The catalog the distributed connection strings name on a storage server:
// kDistributedCatalog, or the plain name (letters, digits and '_', at most 63)
// in ZUNRO_DISTRIBUTED_CATALOG, so that the processes sharing one server (the
// tests on one cluster) can each keep their own.
std::string DistributedCatalog();
inline constexpr const char* kDefaultLoginName = "dalvecer";

// The folder of config.ini with its trailing '/'; the result is its length, 0 on failure.
int GetConfigDir(std::string& folder);
// The installer's form: the folder for <installFolder>/bin/config.ini.
int GetConfigDir(std::string& folder, const InstallFolder& install);

// DATABASE/server of that file ("" when missing), at most size-1 bytes; the length read.
int ReadConfigServer(const std::string& iniPath, std::string& server, size_t size = 256);
// DATABASE/dbname of that file, the same way.
int ReadConfigDbName(const std::string& iniPath, std::string& dbname, size_t size = 100);

// The main connection string from config.ini: 1 built, 0 failed (out empty).
int BuildConnectString(std::string& out);
int BuildConnectString(std::string& out, const InstallFolder& install);
// The reading-and-writing string for the distributed catalog on that server; 1.
int BuildDistributedConnectString(std::string& out, const std::string& server);

// An entry of an ODBC data source ("Database", "Servername", "Port"); "" when
// missing. The caller asks its ODBC installer.
using DataSourceEntryFn = std::function<std::string(const std::string& dsn, const std::string& key)>;
// The connection string for an ODBC connect text ("DSN=TOLVAR;"): the catalog
// the data source names, reached with the login settings (never a password
// of the connect text). A data source without a server names an embedded
// catalog file "<folder>/<catalog>.sqlite"; one with "Servername" (and
// "Port") a server catalog. 1 built, 0 no data source name or no catalog.
int BuildDataSourceConnectString(std::string& out, const std::string& connectText, const DataSourceEntryFn& entry);

// Whether a connection string is this deliverable's main catalog: the one
// config.ini names, or the one kept from the deliverable's first open. A
// storage server, a moved-out catalog or another installation's is not.
bool IsMainConnectString(const std::string& connectionString);
// Whether a statement of this thread found the main catalog unreachable
// since the mark (adodb::FailureMark); an unreachable storage server is the
// business of the operation that reached it, and does not count.
bool MainCatalogLostSince(uint64_t mark);

// The login settings, for callers that log in by other means. Never log them.
std::string GetDbLoginName();
std::string GetDbPassword();
// The login settings of dblogin.ini in configDir (ending in '/'), for a
// program that is given its config.ini: the default login and no password
// when the file is missing or refused (said on stderr, as for the modules).
// False when a file stood there but was refused.
bool ReadDbLoginFile(const std::string& configDir, std::string& login, std::string& password);
// Another settings file beside config.ini that may hold a secret, by the rule
// of dblogin.ini: read only when it is this user's own regular file (not a
// link) that nobody else may read. read gets a path through which the checked
// file is read; false, and read not called, when the file is missing or refused.
bool ReadPrivateProfile(const std::string& fileName, const std::function<void(const std::string& path)>& read);
// The server and catalog of the last BuildConnectString; "" before the first.
void GetDbServerName(std::string& server);
void GetDbCatalogName(std::string& catalog);

// The Data Source for a distributed server name, resolved against the main
// server of config.ini; "" when the name is refused.
std::string ResolveDistributedServer(const std::string& name);

}  // namespace dataaccess
