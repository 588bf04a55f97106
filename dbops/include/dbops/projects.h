#pragma once
// Small project questions and the undoing of a half-added project.
#include "dbops/conn.h"

namespace dbops {

// The project's md_status (0 for NULL); -1 when there is no such project or
// the query fails.
int getProjectStatus(Conn& c, int projectId);

// The largest storey count (max uplevels + max downlevels), height sum and
// area sum over all projects; 0 without projects or for a NULL sum, -1 on
// failure.
int GetMax1(Conn& c);
double GetMax2(Conn& c);
double GetMax3(Conn& c);

// 1 when the setting ProjChildNumber reads as the integer 1, else 0.
int hasPrjChildNumber(Conn& c);

// Removes the project's log rows, its projects and project_levels rows and its
// assignments, all or nothing.
void rollAddPrjData(Conn& c, int projectId);

}  // namespace dbops
