/*
 * Works out a user's rights through roles: role_user gives the user's roles and role_right the
 * rights of each. UserHasRight reduces the row count to 1 or 0, while UserRightIds collects the
 * whole set. In each, -1 means the query failed, which is not the same as having no right.
 */
#include "dbops/rights/user_rights.h"

#include "dbops/sql/statements.h"

namespace dbops {

int CountUserRightRows(Conn& c, int userId, int rightId) {
    auto rows = stmt::Rows(c,
                           "SELECT COUNT(*) FROM role_right WHERE rightid = ? AND roleid IN "
                           "(SELECT roleid FROM role_user WHERE userid = ?)",
                           {rightId, userId}, 1);
    if (!rows) return -1;
    return rows->empty() ? 0 : stmt::IntOf((*rows)[0][0]);
}

int UserHasRight(Conn& c, int userId, int rightId) {
    const int n = CountUserRightRows(c, userId, rightId);
    return n < 0 ? -1 : (n > 0 ? 1 : 0);
}

int UserRightIds(Conn& c, int userId, std::set<int>& rights) {
    auto rows = stmt::Rows(c,
                           "SELECT DISTINCT rightid FROM role_right WHERE roleid IN "
                           "(SELECT roleid FROM role_user WHERE userid = ?)",
                           {userId}, 1);
    if (!rows) return -1;
    // Cleared only after the query succeeded, so a failure leaves the caller's earlier set as it
    // was.
    rights.clear();
    for (const auto& row : *rows) rights.insert(stmt::IntOf(row[0]));
    return 1;
}

}  // namespace dbops
