#pragma once
// Who may hand out what: a user who is no system manager grants only rights
// it holds itself, and a role only when it holds every right of the role. The
// savers of users and roles ask here on their own connection, so a caller that
// skips the dialogs' disabled controls is refused all the same.
#include <vector>

#include "dbops/sql/conn.h"

namespace helm {

// 1 the actor may grant every one of the rights, 0 it lacks one, -1 when it
// cannot be read.
int MayGrantRights(dbops::Conn& c, int actorId, const std::vector<int>& rightIds);
// The same for the rights of every listed role.
int MayGrantRoles(dbops::Conn& c, int actorId, const std::vector<int>& roleIds);

}  // namespace helm
