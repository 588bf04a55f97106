/*
 * Keeps the list of storage servers in dbconfig and answers which server a project uses. Projects
 * refer to a server by its address in db_sn, not by its id, so a changed address has to be carried
 * over to them and lookups go from project to address to server entry.
 */
#include "dbops/storage_servers.h"

#include <cstdio>

#include "dbops/base.h"
#include "dbops/generic.h"
#include "win/gbk.h"

namespace dbops {

namespace {

// Text read into a fixed field of the given size, then trimmed.
std::string field(const adodb::Variant& v, size_t size) {
    return Trim(win::gbkTruncate(stmt::Text(v), size - 1));
}

}  // namespace

int hasLinkDataBase(Conn& c) {
    auto rows = stmt::Rows(c, "SELECT zusys_value FROM Setupdesk WHERE zusys_name = 'dbLink'", {}, 1);
    if (!rows || rows->empty()) return 0;
    // A value other than 0 counts as on here, so "2" does too.
    return AtoiLike(Trim(stmt::Text((*rows)[0][0]))) != 0 ? 1 : 0;
}

int getDbconfig(Conn& c, std::vector<std::string>& rows, bool longForm) {
    auto result = stmt::Rows(c, "SELECT id, servername, serverip, remark FROM dbconfig ORDER BY id",
                             {}, 4);
    if (!result) return 0;
    for (const auto& r : *result) {
        const std::string id = std::to_string(stmt::IntOf(r[0]));
        const std::string name = field(r[1], 128), address = field(r[2], 128),
                          remark = field(r[3], 128);
        // The long form is id^address^name^remark and the short one id^address(name). Rows are
        // appended to what the caller's list already holds.
        rows.push_back(longForm ? id + "^" + address + "^" + name + "^" + remark
                                : id + "^" + address + "(" + name + ")");
    }
    return 1;
}

int updatedbconfigTable(Conn& c, bool isNew, int id, const std::string& address,
                        const std::string& name, const std::string& remark) {
    if (!c.ok()) return 0;
    stmt::Transaction t(c);
    if (!t.begun()) return 0;
    if (isNew) {
        if (!stmt::Run(c,
                       "INSERT INTO dbconfig (id, serverip, servername, remark) VALUES (?, ?, ?, ?)",
                       {id, address, name, remark}))
            return 0;
        return t.commit() ? 1 : 0;
    }
    auto old = stmt::Rows(c, "SELECT serverip FROM dbconfig WHERE id = ?", {id}, 1);
    if (!old || old->empty()) return 0;
    // Read before the update overwrites it, because the projects are found by the old address.
    // Both updates share one transaction, so a failure cannot leave projects pointing at an
    // address that is gone from the list.
    const std::string oldAddress = Trim(stmt::Text((*old)[0][0]));
    if (!stmt::Run(c, "UPDATE dbconfig SET serverip = ?, servername = ?, remark = ? WHERE id = ?",
                   {address, name, remark, id}))
        return 0;
    if (!stmt::Run(c, "UPDATE projects SET db_sn = ? WHERE db_sn = ?", {address, oldAddress}))
        return 0;
    return t.commit() ? 1 : 0;
}

// 1 means that the query ran and found no project on this address. 0 means that one was found or
// that the query failed.
int hasUseInPrj(Conn& c, const std::string& address) {
    auto rows = stmt::Rows(c, "SELECT ID FROM projects WHERE db_sn = ?", {address}, 1);
    return rows && rows->empty() ? 1 : 0;
}

int checkRecordExist(Conn& c, const std::string& address) {
    auto rows = stmt::Rows(c, "SELECT id FROM dbconfig WHERE serverip = ?", {address}, 1);
    if (!rows) return -1;
    return rows->empty() ? 0 : 1;
}

// It is enough that both queries open; no row is read, so empty tables pass.
int checkDistributedTables(dataaccess::CAdoDatabase& db) {
    try {
        if (!db.IsOpen()) return 0;
    } catch (const adodb::ComError&) {
        return 0;
    }
    for (const char* sql : {"SELECT fid FROM DrFileHistory", "SELECT id FROM DrSrcFiles"}) {
        dataaccess::CAdoRecordset rs;
        if (!rs.Open(db.GetConnection(), sql, adodb::adOpenForwardOnly, adodb::adLockReadOnly,
                     adodb::adUseServer))
            return 0;
        rs.Close();
    }
    return 1;
}

int getDbLinkName(Conn& c, int projectId, std::string& name, const DbLinkNameRules& rules) {
    std::string local;
    // With partialOnFailure the work is done directly in name, so a failure leaves it cleared or
    // half resolved. Otherwise name changes only on success.
    std::string& out = rules.partialOnFailure ? name : local;
    out.clear();
    auto project = stmt::Rows(c, "SELECT db_sn FROM projects WHERE id = ?", {projectId}, 1);
    if (!project) return 0;
    if (!project->empty()) out = field((*project)[0][0], 50);
    // An unknown project and one without db_sn both count as being on the main server.
    if (out.empty()) {
        name = kMainServerName;
        return 1;
    }
    auto server = stmt::Rows(c, "SELECT serverip, servername FROM dbconfig WHERE serverip = ?",
                             {out}, 2);
    if (!server) return 0;
    // A listed server reads as address(name). An unlisted address is kept or emptied as the rules
    // ask, and the call succeeds either way.
    if (!server->empty())
        out = field((*server)[0][0], 50) + "(" + field((*server)[0][1], 50) + ")";
    else if (!rules.keepUnlistedAddress)
        out.clear();
    name = out;
    return 1;
}

}  // namespace dbops
