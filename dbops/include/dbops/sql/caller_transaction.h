#pragma once
// A transaction that a caller holds across calls on a connection of its own.
#include "dataaccess/ado_wrapper.h"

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

}  // namespace dbops
