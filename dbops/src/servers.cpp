/*
 * Finds the dbconfig row of the server a project names, and tests whether a connection string
 * opens a database that has the distributed tables.
 */
#include "dbops/servers.h"

#include "dbops/base.h"

namespace dbops {

int getParentdbLinkId(Conn& c, int projectId) {
    auto rows = stmt::Rows(c,
                           "SELECT id FROM dbconfig WHERE serverip = "
                           "(SELECT db_sn FROM projects WHERE id = ?)",
                           {projectId}, 1);
    // A failed query, an unknown project and an address without a dbconfig row all give 0.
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

}  // namespace dbops
