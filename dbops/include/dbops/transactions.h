#pragma once
// A transaction that a caller holds across calls on a connection of its own,
// and the department edits of the organisation tree.
#include <string>

#include "dataaccess/ado_wrapper.h"
#include "dbops/conn.h"

namespace dbops {

// Opens db when it is closed (with connectString, or the database settings
// when it is null; no time limits) and begins a transaction: 1, or 0 when it
// cannot be opened or the transaction cannot begin. An open db is used as it
// is, whatever connectString says.
int StartDBTransaction(dataaccess::CAdoDatabase& db, const char* connectString);
// 1 after rolling back (committing) the transaction; 0 when db is not open or
// the server refuses (no transaction was open).
int ReturnDBTransaction(dataaccess::CAdoDatabase& db);
int EndDBTransaction(dataaccess::CAdoDatabase& db);

// id 0 adds a department under parentId: its new id, or -2 when the parent
// already has one of that name. Another id renames that department (siblings'
// names are not checked) and gives the id. -1 on failure; nothing changes
// unless the id is returned.
int updateDepName(Conn& c, int id, int parentId, const std::string& name);
// 0 when the row is gone (also when there was none); -1 on failure. Children
// and users of the department are left as they are.
int delDepName(Conn& c, int id);

}  // namespace dbops
