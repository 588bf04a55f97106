#include "odbc/installer.h"

#include <sql.h>
#include <sqlext.h>
#include <odbcinst.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "win/gbk.h"
#include "win/profile.h"

// unixODBC's own places of its files (odbcinstext.h is not meant for callers).
extern "C" char* odbcinst_system_file_path(char* buffer);

namespace odbc {

namespace {

// An environment with version 3 behaviour, freed with the object.
class Environment {
public:
    Environment() {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_))) {
            env_ = SQL_NULL_HENV;
            return;
        }
        if (!SQL_SUCCEEDED(SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0))) {
            SQLFreeHandle(SQL_HANDLE_ENV, env_);
            env_ = SQL_NULL_HENV;
        }
    }
    ~Environment() {
        if (env_ != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, env_);
    }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;
    SQLHENV get() const { return env_; }

private:
    SQLHENV env_ = SQL_NULL_HENV;
};

// "A=1\0B=2\0\0" to its entries.
std::vector<std::string> splitZeroList(const char* list, size_t size) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < size && list[i]) {
        std::string entry(list + i);
        i += entry.size() + 1;
        out.push_back(std::move(entry));
    }
    return out;
}

bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// A section or key name of odbc.ini.
bool writableName(std::string_view s) {
    return !s.empty() && !hasLineBreak(s) && s.find_first_of("[]=") == std::string_view::npos;
}

}  // namespace

std::string AttributesProblem(const std::vector<std::string>& attributes) {
    // The installer's attribute list, every entry and the list ended by a
    // zero byte, holds at most this much.
    constexpr size_t kMaxList = 1024;
    // unixODBC reads odbc.ini in lines of 1,000 bytes and writes the rest of a
    // longer one back as a line of its own: "key = value" and its line end
    // must fit.
    constexpr size_t kMaxLine = 999;
    size_t list = 1;
    for (const auto& a : attributes) {
        list += a.size() + 1;
        const auto eq = a.find('=');
        const std::string key = a.substr(0, std::min(eq, a.size()));
        if (list > kMaxList)
            return "the entries up to " + key + " take " + std::to_string(list) + " bytes, more than the " +
                   std::to_string(kMaxList) + " the data source's list holds";
        if (a.size() + 3 > kMaxLine)
            return key + " takes " + std::to_string(a.size() + 3) + " bytes of its line, more than the " +
                   std::to_string(kMaxLine) + " odbc.ini keeps";
        if (eq == std::string::npos) return "the entry " + key + " has no '='";
        const std::string_view value(a.data() + eq + 1, a.size() - eq - 1);
        if (!writableName(key)) return "the key " + key + " is empty or holds a line break, '[', ']' or '='";
        if (hasLineBreak(value)) return "the value of " + key + " holds a line break";
        if (key == "DSN" && !writableName(value)) return "the name is empty or holds a line break, '[', ']' or '='";
        // The driver manager takes no longer name, nor lists one.
        if (key == "DSN" && value.size() > SQL_MAX_DSN_LENGTH)
            return "the name takes " + std::to_string(value.size()) + " bytes, more than the " +
                   std::to_string(SQL_MAX_DSN_LENGTH) + " a data source name may have";
    }
    return {};
}

bool WritableAttributes(const std::vector<std::string>& attributes) { return AttributesProblem(attributes).empty(); }

std::optional<std::vector<Driver>> InstalledDrivers() {
    Environment env;
    if (env.get() == SQL_NULL_HENV) return std::nullopt;
    std::vector<Driver> out;
    SQLCHAR desc[256];
    SQLCHAR attrs[1024];
    SQLSMALLINT descLen = 0, attrLen = 0;
    SQLUSMALLINT dir = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(SQLDrivers(env.get(), dir, desc, sizeof desc, &descLen, attrs, sizeof attrs, &attrLen))) {
        dir = SQL_FETCH_NEXT;
        Driver d;
        d.description = reinterpret_cast<const char*>(desc);
        d.attributes = splitZeroList(reinterpret_cast<const char*>(attrs), sizeof attrs);
        out.push_back(std::move(d));
    }
    return out;
}

std::optional<std::vector<std::string>> SystemDataSources() {
    Environment env;
    if (env.get() == SQL_NULL_HENV) return std::nullopt;
    std::vector<std::string> out;
    SQLCHAR name[SQL_MAX_DSN_LENGTH + 1];
    SQLCHAR desc[256];
    SQLSMALLINT nameLen = 0, descLen = 0;
    SQLUSMALLINT dir = SQL_FETCH_FIRST_SYSTEM;
    while (SQL_SUCCEEDED(SQLDataSources(env.get(), dir, name, sizeof name, &nameLen, desc, sizeof desc, &descLen))) {
        dir = SQL_FETCH_NEXT;
        out.emplace_back(reinterpret_cast<const char*>(name));
    }
    return out;
}

// The driver's own set-up library may want a window or a desktop to run
// (the SQLite one does); the installer's file calls write the same entries
// without one.
bool AddSystemDataSource(const std::string& driver, const std::vector<std::string>& attributes) {
    if (!WritableAttributes(attributes) || hasLineBreak(driver)) return false;
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& a : attributes) {
        auto eq = a.find('=');
        if (eq == std::string::npos || eq == 0) return false;
        std::string key = a.substr(0, eq), value = a.substr(eq + 1);
        if (key == "DSN")
            name = value;
        else
            entries.emplace_back(key, value);
    }
    if (name.empty() || driver.empty()) return false;
    SQLSetConfigMode(ODBC_SYSTEM_DSN);
    bool ok = SQLWriteDSNToIni(name.c_str(), driver.c_str()) != 0;
    for (const auto& [key, value] : entries)
        ok = ok && SQLWritePrivateProfileString(name.c_str(), key.c_str(), value.c_str(), "odbc.ini") != 0;
    SQLSetConfigMode(ODBC_BOTH_DSN);
    if (!ok) RemoveSystemDataSource(driver, name);
    return ok;
}

bool RemoveSystemDataSource(const std::string& /*driver*/, const std::string& name) {
    if (!writableName(name)) return false;
    SQLSetConfigMode(ODBC_SYSTEM_DSN);
    bool ok = SQLRemoveDSNFromIni(name.c_str()) != 0;
    SQLSetConfigMode(ODBC_BOTH_DSN);
    return ok;
}

// Read from the files themselves: the driver manager's profile reader keeps
// what it read for as long as the file's modification second stays the same,
// so it would not see a change made in the same second.
std::string DataSourceEntry(const std::string& dsn, const std::string& key) {
    if (dsn.empty() || key.empty()) return {};
    std::string user;
    if (const char* ini = std::getenv("ODBCINI"); ini && *ini)
        user = ini;
    else if (const char* home = std::getenv("HOME"); home && *home)
        user = std::string(home) + "/.odbc.ini";
    char folder[4096] = {};
    const std::string system = std::string(odbcinst_system_file_path(folder)) + "/odbc.ini";
    for (const std::string& file : {user, system}) {
        if (file.empty()) continue;
        // A data source named in a file is looked up there alone.
        const auto sections = win::GetPrivateProfileSectionNames(file);
        if (std::any_of(sections.begin(), sections.end(), [&](const std::string& s) { return win::textEqualsNoCase(s, dsn); })) return win::GetPrivateProfileString(dsn, key, "", file);
    }
    return {};
}

std::string DataSourceDriver(const std::string& dsn) { return DataSourceEntry(dsn, "Driver"); }

}  // namespace odbc
