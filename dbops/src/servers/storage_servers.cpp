#include "dbops/servers/storage_servers.h"

#include <cstdio>

#include "dataaccess/connection_settings.h"
#include "dataaccess/variant_text.h"
#include "dbops/settings/setupdesk.h"
#include "dbops/sql/id_allocation.h"
#include "dbops/sql/row_guard.h"
#include "dbops/sql/statements.h"
#include "dbops/text/numbers.h"
#include "dbops/text/trims.h"
#include "win/gbk.h"

namespace dbops {

using adodb::ComError;
using dataaccess::CAdoDatabase;
using dataaccess::CAdoRecordset;

namespace {

constexpr const char* kDbLinkSetting = "dbLink";

// Text read into a fixed field of the given size, then trimmed.
std::string field(const std::string& text, size_t size) {
    return TrimWhiteSpace(win::gbkTruncate(text, size - 1));
}
std::string field(const adodb::Variant& v, size_t size) { return field(stmt::Text(v), size); }

// Two names of one server: trimmed, without case.
bool sameServerName(const std::string& a, const std::string& b) {
    return win::textEqualsNoCase(TrimWhiteSpace(a), TrimWhiteSpace(b));
}

}  // namespace

// --- the list and its maintenance ----------------------------------------

int hasLinkDataBase(Conn& c) {
    std::string value;
    if (!ReadSetupdeskValue(c, kDbLinkSetting, value)) return 0;
    return AtoiLike(value) != 0 ? 1 : 0;
}

int getDbconfig(Conn& c, std::vector<std::string>& rows, bool longForm) {
    auto result = stmt::Rows(c, "SELECT id, servername, serverip, remark FROM dbconfig ORDER BY id",
                             {}, 4);
    if (!result) return 0;
    for (const auto& r : *result) {
        const std::string id = std::to_string(stmt::IntOf(r[0]));
        const std::string name = field(r[1], 128), address = field(r[2], 128),
                          remark = field(r[3], 128);
        rows.push_back(longForm ? id + "^" + address + "^" + name + "^" + remark
                                : id + "^" + address + "(" + name + ")");
    }
    return 1;
}

bool HoldServerList(Conn& c) { return LockListForWriters(c, "dbconfig.serverip"); }

int ReadServerAddress(Conn& c, int id, std::string& address) {
    adodb::Variant value;
    const int found = stmt::FirstValue(c, "SELECT serverip FROM dbconfig WHERE id = ?", {id}, value);
    if (found == 1) address = TrimWhiteSpace(stmt::Text(value));
    return found;
}

namespace {

// Inside the transaction open on c: 1 when row id is as the list showed it,
// and held so until the transaction ends; kServerRowChanged when it is gone
// or differs; 0 on failure. The list shows each field trimmed, and so it is
// compared.
int asShown(Conn& c, int id, const ShownServer& shown) {
    LoadedRows stored = RowsRead("SELECT serverip, servername, remark FROM dbconfig WHERE id = ?", {id}, 3);
    if (LoadRows(c, stored) != 1) return 0;
    // Read again under the hold: a change since the first read is a change too.
    const RowCheck held = CheckRowsUnchanged(c, stored);
    if (held != RowCheck::Unchanged) return held == RowCheck::Changed ? kServerRowChanged : 0;
    if (stored.rows.size() != 1) return kServerRowChanged;
    const auto& r = stored.rows[0];
    return field(r[0], 128) == shown.address && field(r[1], 128) == shown.name && field(r[2], 128) == shown.remark
               ? 1
               : kServerRowChanged;
}

// Inside the transaction open on c: 1 when no row other than exceptId lists
// the address as sameServerName compares it, kServerAddressListed when one
// does, 0 on failure. Every writer of an address takes the list's lock first,
// so two workstations storing one address meet here one after the other.
int addressFree(Conn& c, const std::string& address, int exceptId) {
    if (!HoldServerList(c)) return 0;
    auto rows = stmt::Rows(c, "SELECT id, serverip FROM dbconfig", {}, 2);
    if (!rows) return 0;
    for (const auto& r : *rows)
        if (stmt::IntOf(r[0]) != exceptId && sameServerName(stmt::Text(r[1]), address)) return kServerAddressListed;
    return 1;
}

// 1 when a project names the address in db_sn, 0 when none does, -1 on failure.
int namedByProjects(Conn& c, const std::string& address) {
    return stmt::AnyRow(c, "SELECT ID FROM projects WHERE db_sn = ?", {address});
}

}  // namespace

int updatedbconfigTable(Conn& c, bool isNew, int id, const std::string& address, const std::string& name,
                        const std::string& remark, int* storedId, const ShownServer* shown) {
    if (!c.ok()) return 0;
    stmt::Transaction t(c);
    if (!t.begun()) return 0;
    if (isNew) {
        if (const int free = addressFree(c, address, 0); free != 1) return free;
        if (id < 1) id = AllocateId(c, "dbconfig", "id");
        if (id < 1 ||
            !stmt::Run(c,
                       "INSERT INTO dbconfig (id, serverip, servername, remark) VALUES (?, ?, ?, ?)",
                       {id, address, name, remark}) ||
            !t.commit())
            return 0;
        if (storedId) *storedId = id;
        return 1;
    }
    // Held before the projects naming the address are moved: a project
    // being added under the server meanwhile is moved with them.
    if (!HoldServerList(c)) return 0;
    if (shown)
        if (const int held = asShown(c, id, *shown); held != 1) return held;
    std::string oldAddress;
    if (ReadServerAddress(c, id, oldAddress) != 1) return 0;
    // A row keeps the address it has, also one another row shares already.
    if (!sameServerName(address, oldAddress))
        if (const int free = addressFree(c, address, id); free != 1) return free;
    if (!stmt::Run(c, "UPDATE dbconfig SET serverip = ?, servername = ?, remark = ? WHERE id = ?",
                   {address, name, remark, id}))
        return 0;
    if (!stmt::Run(c, "UPDATE projects SET db_sn = ? WHERE db_sn = ?", {address, oldAddress}) || !t.commit())
        return 0;
    if (storedId) *storedId = id;
    return 1;
}

int deletedbconfigTable(Conn& c, int id, const ShownServer* shown) {
    if (!c.ok()) return 0;
    stmt::Transaction t(c);
    if (!t.begun()) return 0;
    if (shown) {
        // A project being added under the server meanwhile is seen.
        if (!HoldServerList(c)) return 0;
        if (const int held = asShown(c, id, *shown); held != 1) return held;
        if (const int used = namedByProjects(c, shown->address); used != 0) return used > 0 ? kServerInUse : 0;
    }
    return stmt::Run(c, "DELETE FROM dbconfig WHERE id = ?", {id}) && t.commit() ? 1 : 0;
}

int hasUseInPrj(Conn& c, const std::string& address) { return namedByProjects(c, address) == 0 ? 1 : 0; }

int checkRecordExist(Conn& c, const std::string& address) {
    auto rows = stmt::Rows(c, "SELECT id FROM dbconfig WHERE serverip = ?", {address}, 1);
    if (!rows) return -1;
    return rows->empty() ? 0 : 1;
}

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
    std::string& out = rules.partialOnFailure ? name : local;
    out.clear();
    auto project = stmt::Rows(c, "SELECT db_sn FROM projects WHERE id = ?", {projectId}, 1);
    if (!project) return 0;
    if (!project->empty()) out = field((*project)[0][0], 50);
    if (out.empty()) {
        name = kMainServerName;
        return 1;
    }
    auto server = stmt::Rows(c, "SELECT serverip, servername FROM dbconfig WHERE serverip = ?",
                             {out}, 2);
    if (!server) return 0;
    if (!server->empty())
        out = field((*server)[0][0], 50) + "(" + field((*server)[0][1], 50) + ")";
    else if (!rules.keepUnlistedAddress)
        out.clear();
    name = out;
    return 1;
}

int getParentdbLinkId(Conn& c, int projectId) {
    auto rows = stmt::Rows(c,
                           "SELECT id FROM dbconfig WHERE serverip = "
                           "(SELECT db_sn FROM projects WHERE id = ?)",
                           {projectId}, 1);
    if (!rows || rows->empty()) return 0;
    return stmt::IntOf((*rows)[0][0]);
}

int checkDBExist(const std::string& connectionString) {
    dataaccess::CAdoDatabase db;
    if (!db.Open(connectionString)) return 0;
    const int found = checkDistributedTables(db);
    try {
        db.Close();
    } catch (const adodb::ComError&) {
        // The answer stands; the object releases the connection as it goes.
    }
    return found;
}

// --- where a project's drawing contents are --------------------------------

int isdbLinkServer(Conn& conn, int id, std::string& server, bool byProject) {
    return isdbLinkServer(conn, id, server, byProject, byProject);
}

int isdbLinkServer(Conn& conn, int id, std::string& server, bool byProject, bool ownServerIsMain) {
    if (id < 0) return 0;
    if (!conn.ok()) return 0;
    if (ReadSetupdeskIntValue(conn, kDbLinkSetting) != 1) return 0;

    int project = id;
    if (!byProject) {
        adodb::Variant pid;
        const int found = stmt::FirstValue(conn, "select pid from DrFiles where FID = ?", {id}, pid);
        if (found < 0) return 0;
        project = found == 1 ? AtoiLike(dataaccess::VariantToText(pid)) : 0;
    }

    int status = 0;
    {
        CAdoRecordset rs;
        if (!rs.Open(conn.connection(), "select db_status, db_sn from projects where id = ?",
                     adodb::adOpenForwardOnly, adodb::adLockReadOnly, adodb::adUseClient,
                     {project}))
            return 0;
        try {
            const adodb::RecordsetPtr r = rs.GetRecordset();
            if (!r->adoEOF()) {
                const adodb::Variant sn = r->Fields("db_sn").Value();
                if (!sn.IsNull() && !sn.IsEmpty()) server = dataaccess::VariantToText(sn);
                if (!rs.GetFieldValue(std::string("db_status"), status)) status = 0;
            }
        } catch (const adodb::ComError&) {
            return 0;
        }
    }
    if (status != 1) return 0;
    if (!ownServerIsMain) return 1;

    std::string dir;
    if (dataaccess::GetConfigDir(dir) == 0) return 0;
    std::string mainServer;
    if (dataaccess::ReadConfigServer(dir + "config.ini", mainServer, 50) == 0) return 0;
    adodb::Variant listed;
    const int found = stmt::FirstValue(
        conn, "select serverip from dbconfig where serverip = ? or servername = ?",
        {mainServer, mainServer}, listed);
    if (found < 0) return 0;
    const std::string mainIp =
        found == 1 ? win::gbkTruncate(dataaccess::VariantToText(listed), 49) : std::string();
    return sameServerName(mainIp, server) ? 0 : 1;
}

// --- connections to a storage server --------------------------------------

bool IsListedStorageServer(Conn& main, const std::string& server) {
    if (!main.ok() || TrimWhiteSpace(server).empty()) return false;
    CAdoRecordset rs;
    if (!rs.Open(main.connection(), "select serverip, servername from dbconfig",
                 adodb::adOpenForwardOnly, adodb::adLockReadOnly, adodb::adUseClient))
        return false;
    bool listed = false;
    try {
        while (!listed && !rs.m_pRecordset->adoEOF()) {
            std::string ip, name;
            rs.GetFieldValue("serverip", ip);
            rs.GetFieldValue("servername", name);
            listed = sameServerName(ip, server) || sameServerName(name, server);
            rs.m_pRecordset->MoveNext();
        }
    } catch (const ComError&) {
        listed = false;
    }
    rs.Close();
    return listed;
}

bool OpenStorageServer(Conn& main, CAdoDatabase& dist, const std::string& server) {
    if (!IsListedStorageServer(main, server)) return false;
    return dist.OpenDistributedServer(TrimWhiteSpace(server));
}

}  // namespace dbops
