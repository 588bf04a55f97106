#pragma once
// Walks of the project tree (project_levels: ccode a project, pcode its
// parent, 0 at the top) and the project sets built from it. Every walk runs
// one statement per project it visits on the caller's connection.
#include <vector>

#include "dbops/conn.h"

namespace dbops {

// Every project of the tree in pre-order: a top-level project, then its whole
// subtree, then the next one. The size of out.
int CollectAllProjects(Conn& c, std::vector<int>& out);
// The user's open (pstatus 0) projects, or all of them, with their ancestors;
// every project stands after its parent. The size of out.
int CollectUserOpenProjects(Conn& c, std::vector<int>& out, int userId);
int CollectUserProjects(Conn& c, std::vector<int>& out, int userId);

// The ccode of every row with pcode 0: the number of rows, -1 when the
// statement failed. out is cleared first.
int ReadTopLevelProjects(Conn& c, std::vector<int>& out);
// Appends the children of the project, each followed by its subtree: the
// number of direct children, -1 when the statement failed.
int AppendChildProjects(Conn& c, int projectId, std::vector<int>& out);
// The projects with that status (or any status) an Assign row gives the
// user: the number of rows, -1 when the statement failed. out is cleared first.
int ReadUserProjectsByStatus(Conn& c, std::vector<int>& out, int userId, int status);
int ReadUserProjects(Conn& c, std::vector<int>& out, int userId);
// Puts the missing ancestors of the project in front of out, root first:
// 1 the project has a parent, 0 none, -1 the statement failed.
int InsertProjectAncestors(Conn& c, std::vector<int>& out, int projectId);
// The pcode of the project's first row: 0 without a row, -1 on failure.
int GetParentProjectId(Conn& c, int projectId);
// The number of levels above the project, added to depth (start at 0);
// -1 when a statement failed.
int GetProjectDepth(Conn& c, int projectId, int* depth);

}  // namespace dbops
