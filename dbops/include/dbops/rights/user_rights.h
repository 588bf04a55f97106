#pragma once
// Whether one of the user's roles (role_user) holds a right (role_right).
#include <set>

#include "dbops/sql/conn.h"

namespace dbops {

// The number of role_right rows of the right whose role the user holds; 0
// none, -1 when the statement cannot be run.
int CountUserRightRows(Conn& c, int userId, int rightId);
// The count as an answer: 1 held, 0 not held, -1 when it cannot be read.
int UserHasRight(Conn& c, int userId, int rightId);
// Every right the user's roles hold, in one statement: 1 read (rights set),
// -1 when it cannot be read (rights untouched).
int UserRightIds(Conn& c, int userId, std::set<int>& rights);

}  // namespace dbops
