/*
 * Runs short lookups for dialogs, plus two helpers that need no database: one formats a number,
 * the other gives the module's folder. Functions that query open their own connection through
 * dbops::Conn::PerCall, so they can be called in any order and share no transaction.
 * CanArchiveDocument opens none here and only weighs the answers of the two right checks.
 */
#include "query/shared_queries.h"

#include <cstdio>

#include "dataaccess/ado_wrapper.h"
#include "dbops/settings/setupdesk.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/server_clock.h"
#include "dbops/sql/statements.h"
#include "dbops/text/numbers.h"
#include "dbops/text/trims.h"
#include "query/rights.h"
#include "shell/module.h"

namespace folio {

bool GetColumnValues(int n, const std::string& sql, std::vector<std::string>& values,
                     const adodb::Params& params) {
    values.clear();
    auto conn = dbops::Conn::PerCall();
    if (!conn.ok()) return false;
    dataaccess::CAdoRecordset rs;
    if (!rs.Open(conn.connection(), sql, adodb::adOpenDynamic, adodb::adLockBatchOptimistic, adodb::adUseServer,
                 params))
        return false;
    auto r = rs.GetRecordset();
    while (!r->adoEOF()) {
        // A different column count ends the reading, not the success: n = 3 over a two-column
        // statement gives true with no values.
        if (rs.GetFieldCount() != n) break;
        for (short i = 0; i < n; ++i) {
            std::string text;
            rs.GetFieldValue(i, text);
            if (text.empty()) {
                // Starting at 0 makes a field that the second read leaves alone come out as "0".
                long number = 0;
                rs.GetFieldValue(i, number);
                text = std::to_string(number);
            }
            values.push_back(dbops::TrimWhiteSpace(text, dbops::TrimEnds::Trailing));
        }
        r->MoveNext();
    }
    return true;
}

std::string GetSerIP() {
    auto conn = dbops::Conn::PerCall();
    std::string ip;
    if (!conn.ok() || !dbops::GetSerIP(conn, ip)) return {};
    return ip;
}

int GetServerDate(win::DateTime& date) {
    auto conn = dbops::Conn::PerCall();
    // Work is done on a copy so that date changes only after the clock was read.
    win::DateTime t = date;
    if (!conn.ok() || dbops::GetServerTime(conn, t) != 1) return 0;
    t.hour = t.minute = t.second = 0;
    date = t;
    return 1;
}

void GetServerTimeStr(std::string& text) {
    auto conn = dbops::Conn::PerCall();
    std::string read;
    if (conn.ok() && dbops::GetServerTimeStr(conn, read) == 1) text = read;
}

bool trimZeroToStr(double value, std::string& text) {
    text = dbops::trimZeroToStr(value);
    return true;
}

int GetBinPath(std::string& path, int size) {
    const std::string folder = ModuleFolder();
    // size counts a terminator as a character buffer would: a folder of 20 characters needs a size
    // of at least 21.
    if (folder.empty() || static_cast<int>(folder.size()) >= size) return 0;
    path = folder;
    return static_cast<int>(folder.size());
}

void getCatalogName(int folderId, std::string& name) {
    auto conn = dbops::Conn::PerCall();
    adodb::Variant v;
    const int found = dbops::stmt::FirstValue(conn, "select name from DocCatalogs where cid = ?", {folderId}, v);
    if (found < 0) return;
    name = found == 1 ? dbops::TrimWhiteSpace(dbops::stmt::Text(v)) : std::string();
}

int getParentCatalogID(int folderId) {
    auto conn = dbops::Conn::PerCall();
    if (!conn.ok()) return -1;
    adodb::Variant v;
    const int found = dbops::stmt::FirstValue(conn, "select [pcid] from DocCatalogs where cid = ?", {folderId}, v);
    if (found < 0) return -1;
    return found == 1 ? dbops::stmt::IntOf(v) : 0;
}

bool CanArchiveDocument(int userId, int folderId, int fileId, int projectId) {
    if (projectId == 0) {
        // Answer 3, right held but the document is someone else's, is refused here.
        const int r = checkPermission(userId, 172, fileId, folderId, 1);
        return r == 1 || r == 2;
    }
    // Asked without a document, so holding the right is enough; 0 or a failure (-1) falls through
    // to the project check.
    if (checkPermission(userId, 129, -1, -1, 0) >= 1) return true;
    const int r = checkProjPermission(projectId, userId, 180, fileId, folderId, 1);
    return r == 1 || r == 2;
}

}  // namespace folio
