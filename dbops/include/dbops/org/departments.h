#pragma once
// The department edits of the organisation tree (department: pid names the
// parent, 0 or less at the top).
#include <string>

#include "dbops/sql/conn.h"

namespace dbops {

// id 0 adds a department under parentId: its new id, or -2 when the parent
// already has one of that name. Another id renames that department (siblings'
// names are not checked) and gives the id. -1 on failure; nothing changes
// unless the id is returned.
int updateDepName(Conn& c, int id, int parentId, const std::string& name);
// 0 when the row is gone (also when there was none); -1 on failure. Children
// and users of the department are left as they are.
int delDepName(Conn& c, int id);

}  // namespace dbops
