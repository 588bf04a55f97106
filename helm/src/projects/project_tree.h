#pragma once
// Walks of the project hierarchy (project_levels) for the administration
// program. Each call opens a connection of its own and releases it before it
// returns; one walk runs on one connection. Every walk stops at a project it
// has already visited, so a damaged tree cannot make it loop.
#include <optional>
#include <string>
#include <vector>

#include "adodb/variant.h"
#include "dbops/projects/tree.h"
#include "dbops/sql/conn.h"

namespace helm {

// The parent's id; 0 without a row or for a 0/NULL pcode; -1 on failure.
int getParentProject(int projectId);
int getParentProject(dbops::Conn& c, int projectId);
// Every project's parent from one read (dbops::ReadAllParentCodes): a
// project missing from it has no level row, so its parent is 0.
std::optional<dbops::ParentCodes> ReadProjectParents();

// For each project (ids <= 0 skipped): its ancestors not yet in out, nearest
// first, then the project itself. 1; 0 when a parent lookup fails.
int getPrjAncestorIds(const std::vector<unsigned>& projects, std::vector<unsigned>& out);

// Appends the code (even when the call then fails), its parent and so on, up
// to the first code without a row (0 above a top project). 1; 0 when the first
// level cannot be read.
int getPrjAncestors(int code, std::vector<int>& codes);

// Appends each project with all its ancestors and the trailing 0, as the
// level table read once (ReadProjectParents) gives them; unread (nullopt),
// each project alone.
void AppendWithAncestors(const std::optional<dbops::ParentCodes>& parents, const std::vector<int>& projects,
                         std::vector<unsigned>& ids);

// Runs the selection (rows with a column id; values bound to its ? markers)
// and appends, row by row, each id with all its ancestors and the trailing 0.
// 1; 0 when the connection or the selection fails. parentsRead, when given,
// receives the level table the walk read (nullopt when it could not).
int getccodeTreeIds(const std::string& selection, const adodb::Params& params,
                    std::vector<unsigned>& ids,
                    std::optional<dbops::ParentCodes>* parentsRead = nullptr);
// The same list as the condition "id = %d" joined by " or ". clause is
// emptied first. 1; 0 on failure.
int getccodeTree(const std::string& selection, std::string& clause,
                 const adodb::Params& params = {});

// The project, then depth first every project below it.
int getChildCcode(int projectId, std::vector<int>& codes);
int getChildPrj(int projectId, dbops::ProjectConditions& out);

// Appends the name, then "^" and each ancestor's name up to the top. 1; 0
// when the first level cannot be read.
int getProjNames(int projectId, std::string& path);

}  // namespace helm
