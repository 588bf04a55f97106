/*
 * Rewrites the rows of project_rights and answers who runs a project from the manager and
 * organizer columns of projects. Both writers replace rows instead of adding to them, and commit
 * only after the last insert succeeded.
 */
#include "dbops/rights/project_rights.h"

#include "dbops/projects/moved_out.h"
#include "dbops/sql/statements.h"

namespace dbops {

// The list is the complete new set of holders for this function: an empty one leaves it without
// rows.
bool updateProjRights(Conn& c, int projectId, const std::vector<int>& userIds, int functionId) {
    if (!c.ok()) return false;
    stmt::Transaction t(c);
    if (!t.begun() || !ProjectOpenToWrites(c, projectId)) return false;
    if (!stmt::Run(c, "DELETE FROM project_rights WHERE pid = ? AND funid = ?",
                   {projectId, functionId}))
        return false;
    for (int user : userIds) {
        if (!stmt::Run(c, "INSERT INTO project_rights (pid, userid, funid) VALUES (?, ?, ?)",
                       {projectId, user, functionId}))
            return false;
    }
    return t.commit();
}

// Nothing is reported back: an unknown project or a failed statement simply ends the call before
// the commit.
void setDefaultPrjRight(Conn& c, int projectId) {
    auto rows = stmt::Rows(c, "SELECT manager, organizer FROM projects WHERE id = ?", {projectId}, 2);
    if (!rows || rows->empty()) return;
    const int manager = stmt::IntOf((*rows)[0][0]);
    const int organizer = stmt::IntOf((*rows)[0][1]);
    stmt::Transaction t(c);
    if (!t.begun() || !ProjectOpenToWrites(c, projectId)) return;
    if (!stmt::Run(c, "DELETE FROM project_rights WHERE pid = ?", {projectId})) return;
    // The organizer holds every function without rows.
    if (manager != organizer) {
        for (int function : {72, 73, 74, 78, 180, 84})
            if (!stmt::Run(c, "INSERT INTO project_rights (pid, userid, funid) VALUES (?, ?, ?)",
                           {projectId, manager, function}))
                return;
    }
    t.commit();
}

// Tests the organizer column, not manager; hasStatPrj accepts either. A failed query reads as 0 in
// both.
int IsPrjManager(Conn& c, int userId, int projectId) {
    return stmt::AnyRow(c, "SELECT id FROM projects WHERE id = ? AND organizer = ?", {projectId, userId}) == 1
               ? 1
               : 0;
}

int hasStatPrj(Conn& c, int userId, int projectId) {
    return stmt::AnyRow(c, "SELECT id FROM projects WHERE (manager = ? OR organizer = ?) AND id = ?",
                        {userId, userId, projectId}) == 1
               ? 1
               : 0;
}

int checkProjCreater(Conn& c, int userId) {
    // AnyRow's answer goes out unreduced here, unlike in the neighbouring checks that turn
    // everything but 1 into 0.
    return stmt::AnyRow(c, "SELECT DISTINCT id FROM projects WHERE manager = ? OR organizer = ?",
                        {userId, userId});
}

int isHaveSchedualeItem(Conn& c) {
    return stmt::AnyRow(c, "SELECT id FROM project_functions WHERE id = ?", {kPlanFunction}) == 1 ? 1 : 0;
}

}  // namespace dbops
