#pragma once
// A project set for the deletion tests: project 5 with sub-project 7, below it
// 9, and project 20 that stays. Each has two title-block templates with their
// attribute rows and one row in every other table a deletion empties; the
// drawing of a project has attribute rows (is archived) only where asked.
#include <string>
#include <vector>

namespace zt {

inline constexpr int kSeedProjects[] = {5, 7, 9, 20};

// Every table the set writes rows into.
inline constexpr const char* kSeedTables[] = {
    "projects", "project_levels", "assign", "stemplates", "stattribute", "doccatalogs",
    "docfiles", "drtempfiles", "project_account", "drfiles", "drfilehistory", "drsrcfiles",
    "drfilexref", "drxrefoptimize", "batchprnstat", "drattributes", "auditxref", "auditrecord",
    "relationxrefuser", "intermsg", "intermsg_files", "intermsg_dests", "project_rights",
    "plan_summary", "plan_details"};

// The statements that write the set, in order.
std::vector<std::string> ProjectSetSeed(const std::vector<int>& archived = {5, 7, 9, 20});

}  // namespace zt
