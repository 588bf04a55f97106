#pragma once
// The ODBC installer as the installation library uses it: the installed
// drivers, the system data sources, adding and removing one, and reading an
// entry of a data source. unixODBC keeps them in odbcinst.ini and odbc.ini of
// its system folder (ODBCSYSINI moves it; ODBCINI the user's file). Nothing
// here throws.
#include <optional>
#include <string>
#include <vector>

namespace odbc {

struct Driver {
    std::string description;               // the driver's name as the driver manager lists it
    std::vector<std::string> attributes;   // "Key=Value", in the file's order
};

// The installed drivers in the driver manager's order; nothing when no ODBC
// environment can be allocated with version 3 behaviour.
std::optional<std::vector<Driver>> InstalledDrivers();
// The names of the system data sources; nothing when no environment.
std::optional<std::vector<std::string>> SystemDataSources();
// true when the entries can go into odbc.ini as they stand: "Key=Value"
// with a key, no CR or LF anywhere, and no '[', ']' or '=' in a name (the
// keys and the DSN's value, which heads its section), so that no value can
// add lines, keys or sections of its own; and the whole list within the
// installer's 1,024 bytes, each entry within a line that unixODBC keeps whole.
bool WritableAttributes(const std::vector<std::string>& attributes);
// Why WritableAttributes refuses them, in words; empty when it takes them.
std::string AttributesProblem(const std::vector<std::string>& attributes);
// Adds or removes a system data source on the driver through the installer,
// without a window. attributes are "Key=Value" entries ("DSN=name" among
// them). true when the installer reports success; attributes that are not
// WritableAttributes are refused before anything is written.
bool AddSystemDataSource(const std::string& driver, const std::vector<std::string>& attributes);
bool RemoveSystemDataSource(const std::string& driver, const std::string& name);
// An entry of a data source (user data sources first, then system ones);
// "" when missing.
std::string DataSourceEntry(const std::string& dsn, const std::string& key);
// The driver a data source names; "" when there is no such data source.
std::string DataSourceDriver(const std::string& dsn);

}  // namespace odbc
