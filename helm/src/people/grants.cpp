/*
 * Decides whether a user may hand out rights, or roles by way of the rights in them. A role check
 * reads each role's rights and passes them to the rights check, and both stop at the first answer
 * that is not 1.
 */
#include "people/grants.h"

#include "dbops/rights/roles.h"
#include "dbops/rights/user_rights.h"
#include "dbops/users/users.h"

namespace helm {

int MayGrantRights(dbops::Conn& c, int actorId, const std::vector<int>& rightIds) {
    if (!c.ok()) return -1;
    // Only a clear 1 counts as system manager; any other answer falls through to the check right
    // by right.
    if (rightIds.empty() || dbops::IsSysManager(c, actorId) == 1) return 1;
    for (int right : rightIds) {
        const int held = dbops::UserHasRight(c, actorId, right);
        if (held != 1) return held < 0 ? -1 : 0;
    }
    return 1;
}

int MayGrantRoles(dbops::Conn& c, int actorId, const std::vector<int>& roleIds) {
    if (!c.ok()) return -1;
    if (roleIds.empty() || dbops::IsSysManager(c, actorId) == 1) return 1;
    for (int role : roleIds) {
        std::vector<int> rights;
        // A failed read must not go on with an empty list, which would count as grantable.
        if (dbops::getRoleRight(c, role, rights) < 0) return -1;
        const int may = MayGrantRights(c, actorId, rights);
        if (may != 1) return may;
    }
    return 1;
}

}  // namespace helm
