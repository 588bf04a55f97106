#pragma once
// The project questions the CAD modules ask before they draw a frame or store
// a drawing, and the stage and user lists they take whole.
#include <string>
#include <vector>

#include "dbops/org/lists.h"
#include "dbops/sql/conn.h"

namespace dbops {

// Open projects of the tree that the user is assigned to and that have a
// template with attributes, ascending by id. false when a query fails (what was
// found before stays in list).
bool ReadUserTemplateProjects(Conn& c, int userId, std::vector<IdNameItem>& list);
// The children of parentCode the user is assigned to, each once. false when the
// query fails.
bool ReadUserChildProjects(Conn& c, int parentCode, int userId, std::vector<IdNameItem>& list);
// 1 a projects row has the id, 0 not, -1.
int ProjectExists(Conn& c, int projectId);
// PStatus; -1 without a row, with a status that is no number, or on failure.
int ReadProjectPStatus(Conn& c, int projectId);
// The user's assign rows in the project; -1.
int CountUserAssignments(Conn& c, int projectId, int userId);
// The name of the top project of code's tree, trimmed: 1 the walk ran (name set
// only when a top was reached; a broken or circular chain leaves it), 0 when a
// query fails.
int ReadTopProjectName(Conn& c, int code, std::string& name);

struct StageEntry {
    int id = 0;
    std::string name;  // at most 51 GBK bytes
};
struct UserEntry {
    int userId = 0;
    std::string firstName;  // at most 55 GBK bytes
    int specialty = 0;
    std::string loginName;  // at most 51 GBK bytes
};
// Every WStage row / every user, in the database's order. false on failure.
bool ReadStageEntries(Conn& c, std::vector<StageEntry>& list);
bool ReadUserEntries(Conn& c, std::vector<UserEntry>& list);

}  // namespace dbops
