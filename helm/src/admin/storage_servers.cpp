/*
 * Gives the dialogs the server list and project lookups without their handling a connection. Most
 * functions open a per-call connection and hand the work and its result code straight through to
 * dbops. checkDBExist instead opens the catalog of the server it is asked about. The address tests
 * at the end use no database and look only at the text.
 */
#include "admin/storage_servers.h"

#include <algorithm>

#include "dbops/servers/storage_servers.h"
#include "dbops/sql/conn.h"

namespace helm {

using dbops::Conn;

int hasLinkDataBase() {
    Conn c = Conn::PerCall();
    return dbops::hasLinkDataBase(c);
}

int getDbconfig(std::vector<std::string>& rows, bool longForm) {
    Conn c = Conn::PerCall();
    return dbops::getDbconfig(c, rows, longForm);
}

int updatedbconfigTable(bool isNew, int id, std::string address, std::string name,
                        std::string remark, int* storedId, const dbops::ShownServer* shown) {
    Conn c = Conn::PerCall();
    return dbops::updatedbconfigTable(c, isNew, id, address, name, remark, storedId, shown);
}

int deletedbconfigTable(int id, const dbops::ShownServer* shown) {
    Conn c = Conn::PerCall();
    return dbops::deletedbconfigTable(c, id, shown);
}

int hasUseInPrj(const std::string& address) {
    Conn c = Conn::PerCall();
    return dbops::hasUseInPrj(c, address);
}

int checkRecordExist(const std::string& address) {
    Conn c = Conn::PerCall();
    return dbops::checkRecordExist(c, address);
}

int checkDBExist(const std::string& server) {
    // The administrator's test of a server before it is listed: the one
    // connection to a server that dbconfig does not name.
    dataaccess::CAdoDatabase db;
    // A server that can't be opened gives 0, which the editor takes as having no distributed
    // catalog.
    if (!db.OpenDistributedCatalog(server)) return 0;
    const int found = dbops::checkDistributedTables(db);
    db.Close();
    return found;
}

int getDbLinkName(int projectId, std::string& name) {
    Conn c = Conn::PerCall();
    dbops::DbLinkNameRules rules;
    rules.keepUnlistedAddress = true;
    rules.partialOnFailure = true;
    return dbops::getDbLinkName(c, projectId, name, rules);
}

int isPrjdbLinkServer(int projectId, std::string& server) {
    // A negative id is answered without a connection, and server is left untouched.
    if (projectId < 0) return 0;
    Conn c = Conn::PerCall();
    return dbops::isdbLinkServer(c, projectId, server, true);
}

}  // namespace helm

namespace helm {

namespace {

// True for empty text as well, so IsValidPort tests for that itself.
bool digitsOnly(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool IsValidIp(const std::string& text) {
    if (text.empty()) return true;
    if (text[0] == '0') return false;
    std::vector<std::string> groups(1);
    for (char c : text) {
        if (c == '.') groups.emplace_back();
        else if (c >= '0' && c <= '9') groups.back() += c;
        else return false;
    }
    if (groups.size() > 4) return false;
    return std::all_of(groups.begin(), groups.end(), [](const std::string& g) {
        // The length tests must come before std::stoi, which throws on an empty group and on a
        // number too large for int.
        return !g.empty() && g.size() <= 3 && std::stoi(g) <= 255;
    });
}

bool IsValidPort(const std::string& text) { return !text.empty() && text[0] != '0' && digitsOnly(text); }

}  // namespace helm
