#pragma once
// Project-level questions of the rights checks: who organises or manages a
// project, and whether the installation offers the plan function.
#include "dbops/conn.h"

namespace dbops {

// The project function whose presence keeps the plan commands in the menus.
constexpr int kPlanFunction = 84;

// 1 when the user is the organizer of the project; 0 otherwise and on any
// failure. The user id comes first.
int IsPrjManager(Conn& c, int userId, int projectId);
// 1 when the user manages or organises at least one project, 0 none, -1 on failure.
int checkProjCreater(Conn& c, int userId);
// 1 when project_functions holds the plan function; 0 otherwise and on failure.
int isHaveSchedualeItem(Conn& c);

}  // namespace dbops
