#pragma once
// Project-function rights (project_rights) and the project-level questions of
// the rights checks: who organises or manages a project, and whether the
// installation offers the plan function.
#include <vector>

#include "dbops/sql/conn.h"

namespace dbops {

// The project function whose presence keeps the plan commands in the menus.
constexpr int kPlanFunction = 84;

// Replaces the users who hold the function on the project, all or nothing.
bool updateProjRights(Conn& c, int projectId, const std::vector<int>& userIds, int functionId);

// The manager's default project functions (none when the manager is also the
// organizer), replacing the project's rows, all or nothing.
void setDefaultPrjRight(Conn& c, int projectId);

// 1 when the user is the organizer of the project; 0 otherwise and on any
// failure. The user id comes first.
int IsPrjManager(Conn& c, int userId, int projectId);
// 1 when the user manages or organises the project; else 0.
int hasStatPrj(Conn& c, int userId, int projectId);
// 1 when the user manages or organises at least one project, 0 none, -1 on failure.
int checkProjCreater(Conn& c, int userId);
// 1 when project_functions holds the plan function; 0 otherwise and on failure.
int isHaveSchedualeItem(Conn& c);

}  // namespace dbops
