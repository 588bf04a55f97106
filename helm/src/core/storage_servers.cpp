/*
 * Gives callers the storage server operations without a connection to manage: most functions open
 * one for the call and pass it to the dbops function that does the work. The test of an unlisted
 * server instead opens that server directly.
 */
#include "helm/storage_servers.h"

#include "dbops/servers/storage_servers.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/statements.h"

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
                        std::string remark) {
    Conn c = Conn::PerCall();
    return dbops::updatedbconfigTable(c, isNew, id, address, name, remark);
}

int deletedbconfigTable(int id) {
    Conn c = Conn::PerCall();
    // Turns the statement's success into the 1 or 0 that the int result uses.
    return dbops::stmt::Run(c, "DELETE FROM dbconfig WHERE id = ?", {id}) ? 1 : 0;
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
    // A server that cannot be opened gives 0; otherwise the answer is that of the table check,
    // kept until the connection is closed.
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
    // A negative project id is answered without opening a connection, and server keeps its value.
    if (projectId < 0) return 0;
    Conn c = Conn::PerCall();
    return dbops::isdbLinkServer(c, projectId, server, true);
}

}  // namespace helm
