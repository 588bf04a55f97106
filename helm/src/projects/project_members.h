#pragma once
// Who works on a project in which role: the project's assign rows as the
// project form shows them, and their replacement when the form or the
// project dialog saves. All of
// it runs on g_dbConnection.
#include <string>
#include <vector>

#include "dbops/sql/row_guard.h"

namespace helm {

// One member of a project: user, work stage (wstage) and speciality, -1 for a
// stage without speciality.
struct AssignItem {
    int pid = 0;
    int userid = 0;
    int wid = 0;
    int specialty = -1;
    std::string firstName;
    std::string remark;
};

// The project's assign rows with each member's first name, by speciality, then
// work stage. members is emptied first; false when the query failed. With
// loaded, the rows as a record a save is to find unchanged (read before the
// members, empty when it cannot be read).
bool getProjectMembers(int projectId, std::vector<AssignItem>& members,
                       dbops::LoadedRecord* loaded = nullptr);

// How a save writes the members: the project form replaces them, logs the
// removal and gives new members their rights on the project's drawings; the
// project dialog replaces them only when it modifies a project, and does
// neither of the others.
struct MemberWrite {
    bool replace = true;  // the project's assign rows are removed first
    bool logReplace = true;
    bool grantDrawingRights = true;
};

// The members written for the project, each logged as added, in one
// transaction: Unchanged when stored; otherwise the previous members stay in
// place, Changed when loaded (getProjectMembers') no longer holds what is
// stored. A write that is stored leaves in loaded what it stored.
dbops::RowCheck writeProjectMembers(int projectId, const std::string& projectName,
                                    const std::vector<AssignItem>& members, dbops::LoadedRecord& loaded,
                                    const MemberWrite& how = {});
// The project's assign rows still as loaded, checked before the project's own
// row is written, so a refused member list leaves that row too as it was.
dbops::RowCheck projectMembersUnchanged(const dbops::LoadedRecord& loaded);

}  // namespace helm
