#include "db_setup.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "dataaccess/connection_settings.h"
#include "dataaccess/server_values.h"
#include "dbops/settings/setupdesk.h"
#include "dbops/sql/column_widths.h"
#include "dbops/sql/statements.h"
#include "dbops/text/trims.h"
#include "odbc/installer.h"
#include "releases.h"
#include "ui/message_box.h"
#include "win/gbk.h"
#include "win/profile.h"

namespace setupdesk {

namespace {

constexpr const char* kCaption = "Setupdesk";

thread_local std::string g_refusal;

// A value as a refusal names it: a long one by its start and its length.
std::string shown(const std::string& value) {
    if (win::gbkLength(value) <= 60) return "\"" + value + "\"";
    return "\"" + win::gbkTruncate(value, 40) + "…\" (" + std::to_string(dbops::CharacterCount(value)) + " characters)";
}

// A path every workstation names alike: absolute, and without a character
// that would break a line of a file it is written to.
bool plainAbsolutePath(const std::string& path) {
    if (path.empty() || path[0] != '/') return false;
    return std::none_of(path.begin(), path.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

bool openInstall(dataaccess::CAdoDatabase& db, const std::string& installFolder) {
    return db.Open(dataaccess::InstallFolder{installFolder});
}

// The settings rows replaced in one transaction: the old rows go only when
// all the new ones are written, and a value refused writes none of them.
// failed, when given, names the setting the refusal is about (the first
// for a catalog that refuses them all).
int replaceSettings(const std::string& installFolder, const std::vector<std::pair<std::string, std::string>>& rows,
                    std::string* failed = nullptr) {
    if (failed) *failed = rows.front().first;
    for (const auto& [name, value] : rows)
        if (!dbops::SettingFitsColumns(name, value)) {
            if (failed) *failed = name;
            return Refuse("setting " + name, "the value " + shown(value) + " is longer than the " +
                                                 std::to_string(dbops::DeclaredWidth("setupdesk", "zusys_value")) +
                                                 " characters the catalog keeps");
        }
    const std::string what = "setting " + rows.front().first;
    dataaccess::CAdoDatabase db;
    if (!openInstall(db, installFolder)) return Refuse(what, "the catalog of config.ini could not be opened");
    dbops::Conn c = dbops::Conn::Use(db);
    if (!c.ok()) return Refuse(what, "the catalog of config.ini could not be opened");
    const std::string refused = "the catalog refused the write";
    dbops::stmt::Transaction t(c);
    if (!t.begun()) return Refuse(what, refused);
    for (const auto& [name, value] : rows)
        if (!dbops::stmt::Run(c, "Delete from Setupdesk where zusys_name=?", {name}) ||
            !dbops::stmt::Run(c, "insert into Setupdesk(zusys_name,zusys_value) values(?,?)", {name, value})) {
            if (failed) *failed = name;
            return Refuse("setting " + name, refused);
        }
    return t.commit() ? 1 : Refuse(what, refused);
}

// 1 with value set, 0 no row, -1 no connection or the query failed.
int readSetting(const std::string& installFolder, const std::string& name, std::string& value) {
    dataaccess::CAdoDatabase db;
    if (!openInstall(db, installFolder)) return -1;
    dbops::Conn c = dbops::Conn::Use(db);
    if (!c.ok()) return -1;
    adodb::Variant v;
    int found = dbops::stmt::FirstValue(c, "SELECT zusys_value from Setupdesk where zusys_name=?", {name}, v);
    if (found == 1) value = dbops::stmt::StoredText(v);
    return found;
}

}  // namespace

int Refuse(const std::string& what, const std::string& cause) {
    g_refusal = what + ": " + cause;
    std::fprintf(stderr, "setupdesk: %s\n", g_refusal.c_str());
    return 0;
}

int SetConfig(const std::string& installFolder, const std::string& server, const std::string& dbname) {
    const std::string ini = BinPath(installFolder, "config.ini");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(ini, ec)) {
        ui::MessageBox(nullptr, "找不到系统配置文件,请检查安装过程是否正确!", kCaption, ui::MB_OK);
        return 0;
    }
    // Both values in one replace, each checked first: a file with the new
    // server and the old catalog would send every module to the wrong database.
    // A server the modules would not take (cut on reading, say) is not
    // written, nor a catalog name that could leave its folder or its quotes
    // (empty stays: the modules read it as their default catalog).
    std::string cause = dataaccess::ServerValueProblem(server);
    if (cause.empty() && !dbname.empty() && !dataaccess::ValidCatalogName(dbname))
        cause = "the catalog name " + shown(dbname) +
                " is none zunro-initdb makes (letters, digits, '_', and '-' or '.' not first, at most 63 characters)";
    if (cause.empty() && !win::WritePrivateProfileStrings("DATABASE", {{"server", server}, {"dbname", dbname}}, ini))
        cause = ini + " could not be written";
    if (!cause.empty()) {
        Refuse("config.ini", cause);
        ui::MessageBox(nullptr, "配置 config.ini 文件失败,请安装完成后再手动配置!", kCaption, ui::MB_OK);
        return 0;
    }
    return 1;
}

int ExecuteDbSql(const std::string& sql, const std::string& installFolder) {
    const std::string what = "set-up statements";
    if (sql.find_first_not_of(" \t\r\n") == std::string::npos) return Refuse(what, "there is no statement");
    dataaccess::CAdoDatabase db;
    if (!openInstall(db, installFolder)) return Refuse(what, "the catalog of config.ini could not be opened");
    std::string error;
    if (!db.Execute(sql, &error))
        return Refuse(what, "the catalog refused them" + (error.empty() ? std::string() : ": " + error));
    return 1;
}

// The SQLite ODBC driver stands in for the desktop database driver: its
// database entry takes the file the installer names.
int CreateAccessDsn(const std::string& dsn, const std::string& description, const std::string& databaseFile) {
    const std::string what = "data source " + dsn;
    // The driver would take a relative file from whichever folder a program
    // runs in: every program would reach a database of its own.
    if (!plainAbsolutePath(databaseFile))
        return Refuse(what, "the database file " + shown(databaseFile) + " is not an absolute path");
    const std::vector<std::string> attributes = {"DSN=" + dsn, "Description=" + description, "Database=" + databaseFile};
    // Refused before the old data source of that name goes: a value that
    // could write lines of its own leaves odbc.ini as it was.
    if (const std::string problem = odbc::AttributesProblem(attributes); !problem.empty()) return Refuse(what, problem);
    auto drivers = odbc::InstalledDrivers();
    if (!drivers) return Refuse(what, "the ODBC drivers could not be listed");
    std::string driver;
    for (const auto& d : *drivers)
        if (d.description.find("SQLite3") != std::string::npos) {
            driver = d.description;
            break;
        }
    if (driver.empty()) return Refuse(what, "no SQLite3 ODBC driver is installed (Debian's libsqliteodbc)");
    if (auto names = odbc::SystemDataSources())
        for (const auto& n : *names)
            if (win::textEqualsNoCase(n, dsn)) odbc::RemoveSystemDataSource(driver, n);
    return odbc::AddSystemDataSource(driver, attributes) ? 1 : Refuse(what, "odbc.ini could not be written");
}

const std::string& LastRefusal() { return g_refusal; }

bool OpenTolvar(dataaccess::CAdoDatabase& db) {
    std::string cs;
    if (!dataaccess::BuildDataSourceConnectString(cs, kTolvarConnect, odbc::DataSourceEntry)) return false;
    return db.Open(cs);
}

int UpdatePathtabImpl(const std::string& workingPath) {
    const std::string what = "working path";
    if (!plainAbsolutePath(workingPath))
        return Refuse(what, shown(workingPath) + " is not an absolute path without control characters");
    if (!dbops::FitsColumns("pathtab", {{"cwdpath", workingPath}}))
        return Refuse(what, shown(workingPath) + " is longer than the " +
                                std::to_string(dbops::DeclaredWidth("pathtab", "cwdpath")) + " characters the catalog keeps");
    dataaccess::CAdoDatabase db;
    if (!OpenTolvar(db)) return Refuse(what, "the data source TOLVAR could not be opened");
    dbops::Conn c = dbops::Conn::Use(db);
    if (!c.ok()) return Refuse(what, "the data source TOLVAR could not be opened");
    using namespace dbops::stmt;
    Transaction t(c);
    const std::string refused = "the catalog refused the write";
    if (!t.begun()) return Refuse(what, refused);
    if (!Run(c, "Update pathtab set zu_type=1 where zu_type=0")) return Refuse(what, refused);
    adodb::Variant count;
    if (FirstValue(c, "SELECT count(*) as cn FROM pathtab WHERE cwdpath=?", {workingPath}, count) != 1)
        return Refuse(what, refused);
    if (IntOf(count) != 0) {
        if (!Run(c, "Update pathtab set zu_type=0 where cwdpath=?", {workingPath})) return Refuse(what, refused);
    } else {
        adodb::Variant max;
        if (FirstValue(c, "SELECT MAX(pathid) as pid FROM pathtab", {}, max) < 0) return Refuse(what, refused);
        const int id = IntOf(max) + 1;
        if (!Run(c, "insert into pathtab(pathid,cwdpath,zu_type) values(?,?,0)", {id, workingPath}))
            return Refuse(what, refused);
    }
    return t.commit() ? 1 : Refuse(what, refused);
}

int ReadDbLink(const std::string& installFolder, int& flag) {
    std::string value;
    int found = readSetting(installFolder, "dbLink", value);
    if (found != 1) return found;
    if (std::atoi(dbops::TrimWhiteSpace(value).c_str()) == 1) flag = 1;
    return 1;
}

int WriteDbLink(int flag, const std::string& installFolder) {
    return replaceSettings(installFolder, {{"dbLink", flag ? "1" : "0"}});
}

int ReadCompanyName(std::string& name, const std::string& installFolder) {
    std::string value;
    int found = readSetting(installFolder, "CompanyName", value);
    if (found < 0) return -1;
    name = found == 1 ? value : std::string();
    return 1;
}

int WriteCompanyName(const std::string& name, const std::string& installFolder) {
    return replaceSettings(installFolder, {{"CompanyName", name}});
}

int WriteDbConfigPage(const std::optional<std::string>& name, std::optional<int> dbLink,
                      const std::string& installFolder, std::string& failed) {
    std::vector<std::pair<std::string, std::string>> rows;
    if (name) rows.emplace_back("CompanyName", *name);
    if (dbLink) rows.emplace_back("dbLink", *dbLink ? "1" : "0");
    failed.clear();
    return rows.empty() ? 1 : replaceSettings(installFolder, rows, &failed);
}

}  // namespace setupdesk
