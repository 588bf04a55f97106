#pragma once
// Walks of the project tree (project_levels) and of the document catalogues
// (DocCatalogs). Every walk keeps the codes it has visited and stops at one it
// meets again, so a damaged tree cannot make it loop.
#include <string>
#include <vector>

#include "dbops/conn.h"

namespace dbops {

// The pcode of the project (its parent); 0 without a row or for 0/NULL; -1
// when the query fails.
int getParentProject(Conn& c, int projectId);

// Appends the project's name, then "^" and each ancestor's name up to the top.
// 1; 0 (path untouched) when the first level cannot be read.
int getProjNames(Conn& c, int projectId, std::string& path);

// Appends the project, then depth first every project below it. 1; 0 when the
// first level cannot be read (the project itself is appended all the same).
int getChildCcode(Conn& c, int projectId, std::vector<int>& codes);

// Appends to the five texts the conditions over the project and all projects
// below it: "pid = %d" / "id = %d" / "ccode = %d" / "drfiles.pid = %d" joined
// by " or ", and "pid != %d" joined by " and ". Always 1.
struct ProjectConditions {
    std::string pid, id, ccode, drfiles, notPid;
};
int getChildPrj(Conn& c, int projectId, ProjectConditions& out);

// For each project of projects (ids <= 0 skipped): its ancestors not yet in
// out, nearest first, then the project itself. 1; 0 when a parent lookup fails.
int getMultiLevelPrjIDs(Conn& c, const std::vector<unsigned>& projects,
                        std::vector<unsigned>& out);

// Appends the fid of every drawing made from the source drawing. 1; 0 on failure.
int getNeedFids(Conn& c, int sourceId, std::vector<unsigned>& fids);

// Puts the catalogue's name and its parents' in front of names, top first.
// 1 (also for an unknown catalogue); 0 when the first level cannot be read.
int getDocDiectory(Conn& c, std::vector<std::string>& names, long catalogueId);

// The condition "id = %d" joined by " or " over every project the query gives
// with all its ancestors (duplicates kept). clause is replaced. 1; 0 when the
// query or an ancestor lookup fails.
int getccodeTree(Conn& c, const std::string& query, std::string& clause);

}  // namespace dbops
