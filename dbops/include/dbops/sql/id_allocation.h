#pragma once
// Record ids taken as "one more than the largest" under a lock that lasts
// until the caller's transaction ends, so that two workstations writing at the
// same moment wait for each other instead of taking the same id.
#include <string>

#include "dbops/sql/conn.h"

namespace dbops {

// Takes the allocation lock of table inside the transaction open on conn:
// an advisory transaction lock keyed by the table on PostgreSQL; on SQLite the
// write lock the transaction took when it began already serialises writers.
// false without an open transaction or when the lock cannot be had.
bool LockForAllocation(Conn& conn, const std::string& table);

// The lock above, then one more than the largest column of table (1 when
// empty). With skipXrefIds the id is raised past every xrefid that
// DrXrefOptimize holds, as the drawing store has always done for any table;
// with xrefFlag >= 0 only past the xrefids of index rows of that flag.
// -1 without an open transaction, for a name that is no plain identifier, or
// when a query fails.
int AllocateId(Conn& conn, const std::string& table, const std::string& column,
               bool skipXrefIds = false, int xrefFlag = -1);

}  // namespace dbops
