#pragma once
// A project's state (PStatus) and its backup state (md_status, md_sn).
#include <string>
#include <vector>

#include "dbops/sql/conn.h"

namespace dbops {

// Sets PStatus of every project, all or nothing: 1, or 0 on failure.
int changePrjStates(Conn& c, const std::vector<unsigned>& ids, int state);

// The project's md_status (0 for NULL); -1 when there is no such project or
// the query fails.
int getProjectStatus(Conn& c, int projectId);

// md_status of the project with md_sn in serial; 0 (serial untouched) without
// a row; -1 on failure.
int CheckProjectBackup(Conn& c, int projectId, std::string& serial);

}  // namespace dbops
