#pragma once
// Whether one of the user's roles holds a right.
#include "dbops/conn.h"

namespace dbops {

// The number of role_right rows of the right whose role the user holds
// (role_user); 0 none, -1 when the statement cannot be run.
int CountUserRightRows(Conn& c, int userId, int rightId);

}  // namespace dbops
