/*
 * Answers what a user may do, system-wide and within a project, by short queries on users, roles
 * and project rights. Each public check gets a connection, tests it and then asks dbops or the two
 * query helpers above the public functions. An unreachable database gives 0 from IsSysManager,
 * IsPrjManager and isHaveSchedualeItem but -1 from the others, so callers should test for 1 rather
 * than for nonzero.
 */
#include "people/rights.h"

#include "dbops/projects/status.h"
#include "dbops/rights/project_rights.h"
#include "dbops/rights/user_rights.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/statements.h"
#include "dbops/users/users.h"

namespace helm {

namespace {

dbops::Conn rightsConn() { return dbops::Conn::Use(RightsDatabase()); }

// The user when a system manager or the project's organizer: 1 a row, -1 none
// or a failure.
int managerOrOrganizer(dbops::Conn& c, int projectId, int userId) {
    // One query covers both standings; the parameters follow the placeholders, user first and
    // project second.
    auto rows = dbops::stmt::Rows(c,
                                  "SELECT userid FROM users WHERE userid = ? AND (priority = 1 OR "
                                  "userid IN (SELECT organizer FROM projects WHERE id = ?))",
                                  {userId, projectId}, 1);
    return rows && !rows->empty() ? 1 : -1;
}

// The user's project_rights row for the function: 1 a row, 0 none, -1 a failure.
int projectRightRow(dbops::Conn& c, int projectId, int userId, int function) {
    auto rows = dbops::stmt::Rows(
        c, "SELECT pid FROM project_rights WHERE pid = ? AND userid = ? AND funid = ?",
        {projectId, userId, function}, 1);
    if (!rows) return -1;
    return rows->empty() ? 0 : 1;
}

}  // namespace

dataaccess::CAdoDatabase& RightsDatabase() {
    // Being local to the function, the object is constructed at the first call and does not depend
    // on the initialisation order of other sources.
    static dataaccess::CAdoDatabase db;
    return db;
}

int IsSysManager(int userId) {
    dbops::Conn c = rightsConn();
    if (!c.ok()) return 0;
    return dbops::IsSysManager(c, userId);
}

// An unreachable database makes IsSysManager give 0, so nobody passes as manager; checkUserRightAs
// then tests the connection itself and returns -1.
int checkUserRight(int userId, int right) { return checkUserRightAs(userId, right, IsSysManager(userId)); }

int checkUserRightAs(int userId, int right, int isManager) {
    // Every value but 0 counts as manager and is granted before the database is touched, so pass
    // only 0 or 1.
    if (isManager != 0) return 1;
    dbops::Conn c = rightsConn();
    if (!c.ok()) return -1;
    return dbops::UserHasRight(c, userId, right);
}

int UserRightIds(int userId, std::set<int>& rights) {
    dbops::Conn c = rightsConn();
    if (!c.ok()) return -1;
    return dbops::UserRightIds(c, userId, rights);
}

int IsPrjManager(int userId, int projectId) {
    dbops::Conn c = rightsConn();
    if (!c.ok()) return 0;
    return dbops::IsPrjManager(c, userId, projectId);
}

int checkProjCreater(int userId) {
    dbops::Conn c = rightsConn();
    if (!c.ok()) return -1;
    return dbops::checkProjCreater(c, userId);
}

int checkPrjFunRight(int projectId, int userId, int function) {
    dbops::Conn c = rightsConn();
    if (!c.ok()) return -1;
    if (dbops::IsPrjManager(c, userId, projectId) == 1) return 1;
    // This function is decided by standing alone; a project_rights row for it is not consulted.
    if (function == rights::kProjectRights) return managerOrOrganizer(c, projectId, userId);
    // Tells a project without any rights rows from one that refuses. If project 7 has one row, for
    // user 3 and function 5, then user 3 gets 1 for it and user 4 gets -1; with no rows at all
    // both get 0.
    auto any = dbops::stmt::Rows(c, "SELECT DISTINCT pid FROM project_rights WHERE pid = ?",
                                 {projectId}, 1);
    if (!any) return -1;
    if (any->empty()) return 0;
    return projectRightRow(c, projectId, userId, function) == 1 ? 1 : -1;
}

// Unlike checkPrjFunRight it grants a system manager every function, and a project without rights
// rows gives -1 here, not 0.
int checkPrjFunRight2(int projectId, int userId, int function) {
    dbops::Conn c = dbops::Conn::PerCall();
    if (!c.ok()) return -1;
    if (managerOrOrganizer(c, projectId, userId) == 1) return 1;
    return projectRightRow(c, projectId, userId, function) == 1 ? 1 : -1;
}

int isHaveSchedualeItem() {
    dbops::Conn c = dbops::Conn::PerCall();
    if (!c.ok()) return 0;
    return dbops::isHaveSchedualeItem(c);
}

int getProjectStatus(int projectId) {
    dbops::Conn c = rightsConn();
    if (!c.ok()) return -1;
    return dbops::getProjectStatus(c, projectId);
}

}  // namespace helm
