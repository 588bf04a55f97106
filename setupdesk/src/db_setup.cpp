#include "db_setup.h"

#include <algorithm>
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

bool openInstall(dataaccess::CAdoDatabase& db, const std::string& installFolder) {
    return db.Open(dataaccess::InstallFolder{installFolder});
}

// The settings row replaced in one transaction: the old row goes only when
// the new one is written.
int replaceSetting(const std::string& installFolder, const std::string& name, const std::string& value) {
    if (!dbops::SettingFitsColumns(name, value)) return 0;
    dataaccess::CAdoDatabase db;
    if (!openInstall(db, installFolder)) return 0;
    dbops::Conn c = dbops::Conn::Use(db);
    if (!c.ok()) return 0;
    dbops::stmt::Transaction t(c);
    if (!t.begun()) return 0;
    if (!dbops::stmt::Run(c, "Delete from Setupdesk where zusys_name=?", {name})) return 0;
    if (!dbops::stmt::Run(c, "insert into Setupdesk(zusys_name,zusys_value) values(?,?)", {name, value})) return 0;
    return t.commit() ? 1 : 0;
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
    const bool ok = dataaccess::ServerValueProblem(server).empty() &&
                    (dbname.empty() || dataaccess::ValidCatalogName(dbname)) &&
                    win::WritePrivateProfileStrings("DATABASE", {{"server", server}, {"dbname", dbname}}, ini);
    if (!ok) {
        ui::MessageBox(nullptr, "配置 config.ini 文件失败,请安装完成后再手动配置!", kCaption, ui::MB_OK);
        return 0;
    }
    return 1;
}

int ExecuteDbSql(const std::string& sql, const std::string& installFolder) {
    if (sql.find_first_not_of(" \t\r\n") == std::string::npos) return 0;
    dataaccess::CAdoDatabase db;
    if (!openInstall(db, installFolder)) return 0;
    return db.Execute(sql) ? 1 : 0;
}

// The SQLite ODBC driver stands in for the desktop database driver: its
// database entry takes the file the installer names.
int CreateAccessDsn(const std::string& dsn, const std::string& description, const std::string& databaseFile) {
    const std::vector<std::string> attributes = {"DSN=" + dsn, "Description=" + description, "Database=" + databaseFile};
    // Refused before the old data source of that name goes: a value that
    // could write lines of its own leaves odbc.ini as it was.
    if (!odbc::WritableAttributes(attributes)) return 0;
    auto drivers = odbc::InstalledDrivers();
    if (!drivers) return 0;
    std::string driver;
    for (const auto& d : *drivers)
        if (d.description.find("SQLite3") != std::string::npos) {
            driver = d.description;
            break;
        }
    if (driver.empty()) return 0;
    if (auto names = odbc::SystemDataSources())
        for (const auto& n : *names)
            if (win::textEqualsNoCase(n, dsn)) odbc::RemoveSystemDataSource(driver, n);
    return odbc::AddSystemDataSource(driver, attributes) ? 1 : 0;
}

bool OpenTolvar(dataaccess::CAdoDatabase& db) {
    std::string cs;
    if (!dataaccess::BuildDataSourceConnectString(cs, kTolvarConnect, odbc::DataSourceEntry)) return false;
    return db.Open(cs);
}

// A working path is a folder every workstation names alike: absolute, and
// without a character that would break a line of a file it is written to.
bool plainAbsolutePath(const std::string& path) {
    if (path.empty() || path[0] != '/') return false;
    return std::none_of(path.begin(), path.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

int UpdatePathtabImpl(const std::string& workingPath) {
    if (!plainAbsolutePath(workingPath) || !dbops::FitsColumns("pathtab", {{"cwdpath", workingPath}})) return 0;
    dataaccess::CAdoDatabase db;
    if (!OpenTolvar(db)) return 0;
    dbops::Conn c = dbops::Conn::Use(db);
    if (!c.ok()) return 0;
    using namespace dbops::stmt;
    Transaction t(c);
    if (!t.begun()) return 0;
    if (!Run(c, "Update pathtab set zu_type=1 where zu_type=0")) return 0;
    adodb::Variant count;
    if (FirstValue(c, "SELECT count(*) as cn FROM pathtab WHERE cwdpath=?", {workingPath}, count) != 1) return 0;
    if (IntOf(count) != 0) {
        if (!Run(c, "Update pathtab set zu_type=0 where cwdpath=?", {workingPath})) return 0;
    } else {
        adodb::Variant max;
        if (FirstValue(c, "SELECT MAX(pathid) as pid FROM pathtab", {}, max) < 0) return 0;
        const int id = IntOf(max) + 1;
        if (!Run(c, "insert into pathtab(pathid,cwdpath,zu_type) values(?,?,0)", {id, workingPath})) return 0;
    }
    return t.commit() ? 1 : 0;
}

int ReadDbLink(const std::string& installFolder, int& flag) {
    std::string value;
    int found = readSetting(installFolder, "dbLink", value);
    if (found != 1) return found;
    if (std::atoi(dbops::TrimWhiteSpace(value).c_str()) == 1) flag = 1;
    return 1;
}

int WriteDbLink(int flag, const std::string& installFolder) {
    return replaceSetting(installFolder, "dbLink", flag ? "1" : "0");
}

int ReadCompanyName(std::string& name, const std::string& installFolder) {
    std::string value;
    int found = readSetting(installFolder, "CompanyName", value);
    if (found < 0) return -1;
    name = found == 1 ? value : std::string();
    return 1;
}

int WriteCompanyName(const std::string& name, const std::string& installFolder) {
    return replaceSetting(installFolder, "CompanyName", name);
}

}  // namespace setupdesk
