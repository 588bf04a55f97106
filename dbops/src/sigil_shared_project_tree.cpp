/*
 * Walks project_levels, where ccode is a child and pcode its parent, to build ordered lists of
 * project ids and to measure depth. Downward walks append a child and then its subtree before the
 * next child; upward walks put ancestors in front. The public functions seed a visited set and
 * pass it to the recursive helpers, which share it through the whole walk. All queries run through
 * ids, and -1 stands for one that failed.
 */
#include "dbops/sigil_shared_project_tree.h"

#include <algorithm>
#include <set>

#include "dbops/base.h"

namespace dbops {

namespace {

bool contains(const std::vector<int>& v, int id) { return std::find(v.begin(), v.end(), id) != v.end(); }

// Ids of the first column; nullopt when the statement failed. Rows come in id
// order so that every engine gives the same walk.
std::optional<std::vector<int>> ids(Conn& c, const std::string& sql, const adodb::Params& params) {
    auto rows = stmt::Rows(c, sql, params, 1);
    if (!rows) return std::nullopt;
    std::vector<int> out;
    out.reserve(rows->size());
    for (const auto& r : *rows) out.push_back(stmt::IntOf(r[0]));
    return out;
}

// A table that is no tree (a cycle, or a project under two parents) must
// not send the walks round for ever: each walk visits a project once.
int appendChildren(Conn& c, int projectId, std::vector<int>& out, std::set<int>& visited) {
    auto children = ids(c, "SELECT ccode FROM project_levels WHERE pcode = ? ORDER BY ccode", {projectId});
    if (!children) return -1;
    for (int child : *children) {
        if (!visited.insert(child).second) continue;
        out.push_back(child);
        appendChildren(c, child, out, visited);
    }
    // Counts the direct children, not the ids appended: for one child with two children of its
    // own, out grows by 3 and the result is 1.
    return static_cast<int>(children->size());
}

// Climbs parent by parent and puts each in front, so the topmost ends up first: with 1 above 2
// above 3, starting at 3 with an empty list gives 2, then 1, 2. The result tells only about the
// first step: 1 for a parent found, 0 for none, -1 on failure.
int insertAncestors(Conn& c, std::vector<int>& out, int projectId, std::set<int>& visited) {
    const int parent = GetParentProjectId(c, projectId);
    if (parent < 0) return -1;
    if (parent == 0) return 0;
    if (out.empty())
        out.push_back(parent);
    else if (!contains(out, parent))
        out.insert(out.begin(), parent);
    // The climb continues past a parent that was already listed, since its own ancestors may still
    // be absent.
    if (visited.insert(parent).second) insertAncestors(c, out, parent, visited);
    return 1;
}

// Adds 1 to *depth for each parent link met on the way up, so the caller must set the start value.
// With 1 above 2 above 3, project 3 counted from 0 gives 2. Under two parents, the links of both
// branches are added together.
int depthOf(Conn& c, int projectId, int* depth, std::set<int>& visited) {
    auto parents = ids(c, "SELECT pcode FROM project_levels WHERE ccode = ?", {projectId});
    if (!parents) return -1;
    for (int parent : *parents) {
        if (parent <= 0) continue;
        ++*depth;
        if (visited.insert(parent).second) depthOf(c, parent, depth, visited);
    }
    return *depth;
}

// Places each project directly behind its parent, which is why the ancestors go in first. Later
// siblings land before earlier ones: 5 and 7, both under top project 2, give 2, 5 and then 2, 7,
// 5.
int collectUser(Conn& c, std::vector<int>& out, const std::vector<int>& work) {
    for (int p : work) {
        InsertProjectAncestors(c, out, p);
        // It may be there already, as an ancestor of a project handled before.
        if (contains(out, p)) continue;
        const int parent = GetParentProjectId(c, p);
        auto at = parent > 0 ? std::find(out.begin(), out.end(), parent) : out.end();
        if (at != out.end())
            out.insert(at + 1, p);
        else
            out.push_back(p);
    }
    return static_cast<int>(out.size());
}

}  // namespace

int ReadTopLevelProjects(Conn& c, std::vector<int>& out) {
    out.clear();
    auto top = ids(c, "SELECT ccode FROM project_levels WHERE pcode = 0 ORDER BY ccode", {});
    if (!top) return -1;
    out = *top;
    return static_cast<int>(out.size());
}

int AppendChildProjects(Conn& c, int projectId, std::vector<int>& out) {
    // Projects the caller already has in out count as visited, so they are neither repeated nor
    // descended into. The start project is added so that a cycle cannot list it below itself.
    std::set<int> visited(out.begin(), out.end());
    visited.insert(projectId);
    return appendChildren(c, projectId, out, visited);
}

int CollectAllProjects(Conn& c, std::vector<int>& out) {
    std::vector<int> top;
    ReadTopLevelProjects(c, top);
    std::set<int> visited(out.begin(), out.end());
    for (int p : top) {
        if (!visited.insert(p).second) continue;
        out.push_back(p);
        appendChildren(c, p, out, visited);
    }
    // The size of the whole list, including what out held before the call.
    return static_cast<int>(out.size());
}

int ReadUserProjectsByStatus(Conn& c, std::vector<int>& out, int userId, int status) {
    out.clear();
    auto found = ids(c,
                     "SELECT id FROM projects WHERE pstatus = ? AND id IN "
                     "(SELECT pid FROM assign WHERE userid = ?) ORDER BY id",
                     {status, userId});
    if (!found) return -1;
    out = *found;
    return static_cast<int>(out.size());
}

int ReadUserProjects(Conn& c, std::vector<int>& out, int userId) {
    out.clear();
    auto found = ids(c, "SELECT id FROM projects WHERE id IN (SELECT pid FROM assign WHERE userid = ?) ORDER BY id",
                     {userId});
    if (!found) return -1;
    out = *found;
    return static_cast<int>(out.size());
}

int CollectUserOpenProjects(Conn& c, std::vector<int>& out, int userId) {
    // Read into a list of its own because the read clears its target, while out may hold projects
    // that are to stay.
    std::vector<int> work;
    ReadUserProjectsByStatus(c, work, userId, 0);
    return collectUser(c, out, work);
}

int CollectUserProjects(Conn& c, std::vector<int>& out, int userId) {
    std::vector<int> work;
    ReadUserProjects(c, work, userId);
    return collectUser(c, out, work);
}

int InsertProjectAncestors(Conn& c, std::vector<int>& out, int projectId) {
    std::set<int> visited{projectId};
    return insertAncestors(c, out, projectId, visited);
}

// Gives 0 for a project without a parent. Raising negative values to 0 keeps a stored -1 apart
// from the -1 that reports a failed query; of several parents, the first row returned is used.
int GetParentProjectId(Conn& c, int projectId) {
    auto parents = ids(c, "SELECT pcode FROM project_levels WHERE ccode = ?", {projectId});
    if (!parents) return -1;
    // A top project may carry 0 or -1 as its parent.
    return parents->empty() ? 0 : std::max(parents->front(), 0);
}

int GetProjectDepth(Conn& c, int projectId, int* depth) {
    std::set<int> visited{projectId};
    return depthOf(c, projectId, depth, visited);
}

}  // namespace dbops
