/*
 * Counts the role_right rows that give a user one right through the user's roles: two roles
 * carrying it count as 2, and a failed query gives -1.
 */
#include "dbops/sigil_shared_rights.h"

#include "dbops/base.h"

namespace dbops {

int CountUserRightRows(Conn& c, int userId, int rightId) {
    auto rows = stmt::Rows(c,
                           "SELECT COUNT(*) FROM role_right WHERE rightid = ? AND roleid IN "
                           "(SELECT roleid FROM role_user WHERE userid = ?)",
                           {rightId, userId}, 1);
    if (!rows) return -1;
    return rows->empty() ? 0 : stmt::IntOf((*rows)[0][0]);
}

}  // namespace dbops
