#pragma once
// A project's assignments (user, speciality, work stage) and work-stage names.
#include <string>
#include <vector>

#include "dbops/conn.h"
#include "dbops/records.h"

namespace dbops {

// The project's assign rows by speciality, then work stage: the row count, 0
// none, -1 on failure. list is emptied first.
int getAssignProject(Conn& c, int projectId, std::vector<AssignInfo>& list);

// Every user of speciality 1 (-100) or of every speciality (-200) with every
// work stage: the number of entries, -1 on failure and for any other id.
int getAssignByStampPrj(Conn& c, int pseudoProjectId, std::vector<AssignInfo>& list);

// 1 with the name; 0 (name empty) without a row; -1 on failure.
int getWStageName(Conn& c, int stageId, std::string& name);

}  // namespace dbops
