#pragma once
// A project's assignments (assign: user, speciality, work stage), read and
// written, and the names of the work stages (WStage).
#include <string>
#include <vector>

#include "dbops/sql/conn.h"

namespace dbops {

struct AssignInfo {
    int pid = 0;
    int userid = 0;
    int wid = 0;
    int specialty = 0;
    std::string remark;
};

// The project's assign rows by speciality, then work stage: the row count, 0
// none, -1 on failure. list is emptied first.
int getAssignProject(Conn& c, int projectId, std::vector<AssignInfo>& list);

// One assign row of the project; false when the insert failed.
bool InsertAssign(Conn& c, int projectId, const AssignInfo& row);
// Every assign row of the project goes; false when the delete failed.
bool DeleteProjectAssign(Conn& c, int projectId);

// Every user of speciality 1 (-100) or of every speciality (-200) with every
// work stage: the number of entries, -1 on failure and for any other id.
int getAssignByStampPrj(Conn& c, int pseudoProjectId, std::vector<AssignInfo>& list);

// WStage.name of the stage: 1 with name filled, 0 without a row (name
// untouched), -1 on failure. getWStageName empties the name first.
int ReadStageName(Conn& c, int stageId, std::string& name);
int getWStageName(Conn& c, int stageId, std::string& name);

}  // namespace dbops
