/*
 * Yes/no checks on a user's role in projects and on one project function, each answered by whether
 * a query finds a row.
 */
#include "dbops/rights.h"

#include "dbops/base.h"

namespace dbops {

int IsPrjManager(Conn& c, int userId, int projectId) {
    auto rows = stmt::Rows(c, "SELECT id FROM projects WHERE id = ? AND organizer = ?",
                           {projectId, userId}, 1);
    return rows && !rows->empty() ? 1 : 0;
}

int checkProjCreater(Conn& c, int userId) {
    auto rows = stmt::Rows(c, "SELECT DISTINCT id FROM projects WHERE manager = ? OR organizer = ?",
                           {userId, userId}, 1);
    // Here a failed query stays apart as -1; the other two checks report it as 0.
    if (!rows) return -1;
    return rows->empty() ? 0 : 1;
}

int isHaveSchedualeItem(Conn& c) {
    auto rows = stmt::Rows(c, "SELECT id FROM project_functions WHERE id = ?", {kPlanFunction}, 1);
    return rows && !rows->empty() ? 1 : 0;
}

}  // namespace dbops
