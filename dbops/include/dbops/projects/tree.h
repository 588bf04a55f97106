#pragma once
// Walks of the project tree (project_levels: ccode a project, pcode its
// parent), the project sets built from it, and the walk of the document
// catalogues (DocCatalogs). Every walk climbs by ReadParentCodes and keeps the
// codes it has visited, so a damaged tree cannot make it loop.
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "dbops/sql/conn.h"

namespace dbops {

// --- the parent of a project ---------------------------------------------

// The parents the project's project_levels rows name, in the order the engine
// gives them: none without a row, one in a sound tree. A project at the top
// carries pcode 0, -1 or NULL, whichever program wrote it: each reads as 0,
// the top. nullopt when the statement fails.
std::optional<std::vector<int>> ReadParentCodes(Conn& c, int projectId);

// The parent of the project's first row: 0 for a project at the top or
// without a row; -1 when the query fails.
int getParentProject(Conn& c, int projectId);
// The stamp module's name for the same answer.
inline int GetParentProjectId(Conn& c, int projectId) { return getParentProject(c, projectId); }

// The level table from one read, for walks over every project (the template
// lists of the CAD modules): a walk over it gives what the same walk over
// the catalog gives from the same rows, without a statement for each step.
class ProjectLevels {
public:
    // nullopt when the read fails.
    static std::optional<ProjectLevels> Read(Conn& c);
    // As ReadParentCodes gives them (row order, each at least 0).
    std::vector<int> parents(int projectId) const;
    // The rows naming the project as their parent, in ccode order.
    std::vector<int> children(int projectId) const;

private:
    std::unordered_map<int, std::vector<int>> parents_, children_;
};

// --- climbs --------------------------------------------------------------

// Appends the code and its ancestors up to the first code without a
// project_levels row; a top project is followed by 0. 1, or 0 when a query
// fails.
int getPrjAncestors(Conn& c, int code, std::vector<unsigned>& codes);

// Every project's first parent code as ReadParentCodes gives it, from one read
// of the level table: for walks over many projects. A project without a level
// row is not in the map. nullopt when the read fails.
using ParentCodes = std::unordered_map<int, int>;
std::optional<ParentCodes> ReadAllParentCodes(Conn& c);
// getPrjAncestors over such a map (it cannot fail).
void getPrjAncestors(const ParentCodes& parents, int code, std::vector<unsigned>& codes);

// Appends the project's name, then "^" and each ancestor's name up to the top.
// 1; 0 (path untouched) when the first level cannot be read.
int getProjNames(Conn& c, int projectId, std::string& path);

// For each project of projects (ids <= 0 skipped): its ancestors not yet in
// out, nearest first, then the project itself. 1; 0 when a parent lookup fails.
int getMultiLevelPrjIDs(Conn& c, const std::vector<unsigned>& projects,
                        std::vector<unsigned>& out);
// The same over the level table read once (it cannot fail).
void getMultiLevelPrjIDs(const ParentCodes& parents, const std::vector<unsigned>& projects,
                         std::vector<unsigned>& out);
// getParentProject over such a map: 0 for a project without a level row.
int ParentOf(const ParentCodes& parents, int projectId);
// getMultiLevelPrjIDs, then the whole of out (what it held before included)
// in ascending order: the project lists of the catalogue, documents and
// exchange dialogs. false when a parent lookup fails; out then keeps what was
// added so far, unsorted.
bool GetProjectsWithAncestors(Conn& c, const std::vector<unsigned>& projects,
                              std::vector<unsigned>& out);

// The condition "id = %d" joined by " or " over every project the query gives
// with all its ancestors (duplicates kept, or with once each code named only
// the first time). clause is replaced and has no length limit. 1; 0 when the
// query or an ancestor lookup fails.
int getccodeTree(Conn& c, const std::string& query, std::string& clause, bool once = false);

// Puts the missing ancestors of the project in front of out, root first:
// 1 the project has a parent, 0 none, -1 the statement failed.
int InsertProjectAncestors(Conn& c, std::vector<int>& out, int projectId);
// The number of levels above the project, added to depth (start at 0);
// -1 when a statement failed.
int GetProjectDepth(Conn& c, int projectId, int* depth);
int GetProjectDepth(const ProjectLevels& levels, int projectId, int* depth);

// --- descents ------------------------------------------------------------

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

// The ccode of every row with pcode 0: the number of rows, -1 when the
// statement failed. out is cleared first.
int ReadTopLevelProjects(Conn& c, std::vector<int>& out);
// Appends the children of the project, each followed by its subtree: the
// number of direct children, -1 when the statement failed.
int AppendChildProjects(Conn& c, int projectId, std::vector<int>& out);

// --- project sets --------------------------------------------------------

// Every project of the tree in pre-order: a top-level project, then its whole
// subtree, then the next one. The size of out.
int CollectAllProjects(Conn& c, std::vector<int>& out);
int CollectAllProjects(const ProjectLevels& levels, std::vector<int>& out);
// The user's open (pstatus 0) projects, or all of them, with their ancestors;
// every project stands after its parent. The size of out.
int CollectUserOpenProjects(Conn& c, std::vector<int>& out, int userId);
int CollectUserProjects(Conn& c, std::vector<int>& out, int userId);
// The same, the climbs over levels: one statement for the user's projects.
int CollectUserOpenProjects(Conn& c, const ProjectLevels& levels, std::vector<int>& out, int userId);
int CollectUserProjects(Conn& c, const ProjectLevels& levels, std::vector<int>& out, int userId);
// The projects with that status (or any status) an Assign row gives the
// user: the number of rows, -1 when the statement failed. out is cleared first.
int ReadUserProjectsByStatus(Conn& c, std::vector<int>& out, int userId, int status);
int ReadUserProjects(Conn& c, std::vector<int>& out, int userId);

// --- document catalogues -------------------------------------------------

// Puts the catalogue's name and its parents' in front of names, top first.
// 1 (also for an unknown catalogue); 0 when the first level cannot be read.
int getDocDiectory(Conn& c, std::vector<std::string>& names, long catalogueId);

}  // namespace dbops
