/*
 * Changes the pstatus of a list of projects as one unit, and reads back md_status and the md_sn
 * stored beside it.
 */
#include "dbops/projects/status.h"

#include "dbops/sql/statements.h"

namespace dbops {

using stmt::IntOf;

int changePrjStates(Conn& c, const std::vector<unsigned>& ids, int state) {
    if (!c.ok()) return 0;
    stmt::Transaction t(c);
    if (!t.begun()) return 0;
    // An empty list runs no update and still commits, returning 1.
    for (unsigned id : ids) {
        // An id that matches no row changes nothing; only a failing statement
        // undoes the others.
        if (!stmt::Run(c, "UPDATE projects SET pstatus = ? WHERE id = ?",
                       {state, static_cast<int>(id)}))
            return 0;
    }
    return t.commit() ? 1 : 0;
}

// -1 covers both a failed read and an unknown project.
int getProjectStatus(Conn& c, int projectId) {
    auto rows = stmt::Rows(c, "SELECT md_status FROM projects WHERE id = ?", {projectId}, 1);
    if (!rows || rows->empty()) return -1;
    return stmt::IntOf((*rows)[0][0]);
}

// Returns md_status itself, so 0 means either that status or no such project; serial is written
// only when a row exists.
int CheckProjectBackup(Conn& c, int projectId, std::string& serial) {
    auto rows = stmt::Rows(c, "SELECT md_status, md_sn FROM projects WHERE id = ?", {projectId}, 2);
    if (!rows) return -1;
    if (rows->empty()) return 0;
    const auto& r = (*rows)[0];
    serial = r[1].IsNull() ? std::string() : stmt::Text(r[1]);
    return IntOf(r[0]);
}

}  // namespace dbops
