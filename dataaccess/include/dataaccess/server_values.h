#pragma once
// The rules the modules apply to connection-string values and to the server
// setting of config.ini, for every program that builds the same strings
// (zunro-initdb included). Pure functions: no profile, no module state.
#include <cstddef>
#include <string>

namespace dataaccess {

// The modules read DATABASE/server into this many bytes, the end included.
inline constexpr size_t kServerSettingSize = 256;

// A connection-string value that cannot add keys: quoted when it holds a
// separator, a quote or outer blanks, a quote inside doubled.
std::string QuoteConnectValue(const std::string& value);

// Why the modules refuse a server value, "" when they take it: empty, longer
// than they read, holding a control character, or an embedded server that
// names no folder.
std::string ServerValueProblem(const std::string& server);

// Whether a catalog name is one zunro-initdb makes: a file name and a quoted
// database name alike, so it never leaves its folder or its quotes.
bool ValidCatalogName(const std::string& name);

// The Data Source for a server value: an embedded folder given relative to
// configDir (ending in '/') is made absolute.
std::string MainDataSource(const std::string& server, const std::string& configDir);

// The Data Source for a distributed server name, given the main server value
// and config.ini's folder; "" when the name is refused. Below an embedded main
// server a name is one folder of its servers/ folder.
std::string DistributedDataSource(const std::string& name, const std::string& mainServer,
                                  const std::string& configDir);

}  // namespace dataaccess
