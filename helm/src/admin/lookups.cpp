/*
 * Answers small questions for the administration program, mostly with one database call each. A
 * typical function opens a per-call connection and hands it to the dbops function of the same
 * name; a few build their own SELECT for stmt::Rows and turn the rows into an int. The BLOB size
 * functions work on the caller's connection instead, and the folder and money functions open none
 * here. No state is kept between calls.
 */
#include "admin/lookups.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>

#include "dataaccess/variant_text.h"
#include "dbops/drawings/stored_files.h"
#include "dbops/projects/creation.h"
#include "dbops/projects/records.h"
#include "dbops/settings/setupdesk.h"
#include "dbops/settings/workstation.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/generic.h"
#include "dbops/sql/server_clock.h"
#include "dbops/sql/statements.h"
#include "dbops/users/users.h"

namespace helm {

using dbops::Conn;

int GetTableNewId(const std::string& column, const std::string& table) {
    Conn c = Conn::PerCall();
    return dbops::GetTableNewId(c, column, table);
}

int getUserName(int userId, std::string& name) {
    Conn c = Conn::PerCall();
    return dbops::getUserName(c, userId, name);
}

int hasUserRight(int userId, int actionId) {
    Conn c = Conn::PerCall();
    auto rows = dbops::stmt::Rows(
        c, "SELECT actionid FROM userrights WHERE userid = ? AND actionid = ?", {userId, actionId}, 1);
    // A failed read and a missing row both give 0, so an error denies the right rather than
    // granting it.
    return rows && !rows->empty() ? 1 : 0;
}

int MakeDir(const std::string& path) {
    if (path.empty()) return -1;
    if (::mkdir(path.c_str(), 0700) == 0) return 0;
    // Only the last folder of the path is made, so a missing parent ends here with -1. For a name
    // already taken, stat follows symbolic links: a link to a folder counts as the folder, a plain
    // file does not.
    if (errno != EEXIST) return -1;
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 0 : -1;
}

int GetZTempPath(unsigned int size, std::string& path) { return dbops::GetZTempPath(size, path); }

long GetBlobSize(dataaccess::CAdoDatabase& db, const std::string& table,
                 const std::string& keyColumn, const std::string& blobColumn, int key) {
    return dbops::GetBlobSize(db, table, keyColumn, blobColumn, key);
}

long GetBlobSize2(dataaccess::CAdoDatabase& db, const std::string& table,
                  const std::string& keyColumn1, const std::string& keyColumn2,
                  const std::string& blobColumn, int key1, int key2) {
    return dbops::GetBlobSize2(db, table, keyColumn1, keyColumn2, blobColumn, key1, key2);
}

bool ReadSetupdeskValue(const std::string& name, std::string& value) {
    Conn c = Conn::PerCall();
    return dbops::ReadSetupdeskValue(c, name, value);
}

int ReadSetupdeskIntValue(const std::string& name) {
    Conn c = Conn::PerCall();
    return dbops::ReadSetupdeskIntValue(c, name);
}

int hasPrjChildNumber() {
    Conn c = Conn::PerCall();
    return dbops::hasPrjChildNumber(c);
}

int IsDisPlayPaperSty() {
    Conn c = Conn::PerCall();
    return dbops::IsDisPlayPaperSty(c);
}

int GetServerTime(win::DateTime& time) {
    Conn c = Conn::PerCall();
    win::DateTime now;
    now.year = 0;  // stays 0 when the server gives no row
    if (dbops::GetServerTime(c, now) != 1) return 0;
    // Without a row the call still returns 1, but time keeps the caller's value. Otherwise only
    // the date passes: 2024-05-06 14:30 becomes 2024-05-06 00:00:00.
    if (now.year != 0) time = win::DateTime{now.year, now.month, now.day, 0, 0, 0, 0};
    return 1;
}

int GetMax1() {
    Conn c = Conn::PerCall();
    return dbops::GetMax1(c);
}

double GetMax2() {
    Conn c = Conn::PerCall();
    return dbops::GetMax2(c);
}

double GetMax3() {
    Conn c = Conn::PerCall();
    return dbops::GetMax3(c);
}

int isExistRecord(const std::string& textColumn, const std::string& textValue,
                  const std::string& table, int intValue, const std::string& intColumn) {
    // Names cannot be bound as parameters, so they must pass as plain identifiers before they are
    // joined into the SQL; the values go in as parameters, in the order of their marks. A refused
    // name gives 0, the same as no row.
    if (!dbops::IsPlainIdentifier(textColumn) || !dbops::IsPlainIdentifier(table)) return 0;
    std::string sql = "SELECT " + textColumn + " FROM " + table + " WHERE " + textColumn + " = ?";
    adodb::Params params{textValue};
    if (intValue != 1) {
        if (!dbops::IsPlainIdentifier(intColumn)) return 0;
        sql += " AND " + intColumn + " = ?";
        params.push_back(intValue);
    }
    Conn c = Conn::PerCall();
    auto rows = dbops::stmt::Rows(c, sql, params, 1);
    return rows && !rows->empty() ? 1 : 0;
}

int getParentDepartment(int departmentId) {
    Conn c = Conn::PerCall();
    auto rows = dbops::stmt::Rows(c, "SELECT pid FROM department WHERE ID = ?", {departmentId}, 1);
    if (!rows) return -1;
    return rows->empty() ? 0 : dbops::stmt::IntOf((*rows)[0][0]);
}

std::string FormatMoneyText(double amount) {
    char text[512];
    // The largest double has 309 digits before the point, so sign, point and four decimals still
    // fit. 1234.56789 becomes 1234.5679, and the limit is then tested on this rounded value.
    std::snprintf(text, sizeof text, "%.4f", amount);
    // Beyond the currency type (or for no number at all) the four-decimal text stands.
    if (!std::isfinite(amount) || std::fabs(std::strtod(text, nullptr)) > kCurrencyLimit)
        return text;
    return dataaccess::PlatformDecimalText(text);
}

void rollAddPrjData(int projectId) {
    Conn c = Conn::PerCall();
    dbops::rollAddPrjData(c, projectId);
}

}  // namespace helm
