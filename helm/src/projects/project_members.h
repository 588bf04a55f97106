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

// The read of the project's assign rows that a save must find unchanged.
dbops::LoadedRows projectMembersRead(int projectId);

// The members written for the project, each logged as added, on the
// connection of the caller's open transaction (the log rows go to
// g_dbConnection, so that is the connection to write on): false on a
// failure, which the caller's rollback undoes with the rest.
bool writeMembersIn(dbops::Conn& in, int projectId, const std::string& projectName,
                    const std::vector<AssignItem>& members, const MemberWrite& how);

// writeMembersIn in a transaction of its own on g_dbConnection: Unchanged
// when stored; otherwise the previous members stay in place, Changed when
// loaded (getProjectMembers') no longer holds what is stored. A write that is
// stored leaves in loaded what it stored.
dbops::RowCheck writeProjectMembers(int projectId, const std::string& projectName,
                                    const std::vector<AssignItem>& members, dbops::LoadedRecord& loaded,
                                    const MemberWrite& how = {});

// A modified project's members as the project dialog saves them with the
// project's row, in its transaction.
struct ProjectMembersSave {
    const std::vector<AssignItem>* members = nullptr;
    dbops::LoadedRecord* loaded = nullptr;  // as the dialog loaded them; advanced when stored
    MemberWrite how;
};

}  // namespace helm
