/*
 * Walks the parent and child codes of project_levels to build ancestor lists, descendant lists,
 * project sets and SQL conditions, and climbs document catalogues in the same manner. The walks
 * are templates over a callable that yields parents or children. That callable either runs a
 * statement per step or looks in a ProjectLevels or ParentCodes value read beforehand, so both
 * sources share one algorithm. Parent code 0 means that there is nothing above. Sets of visited
 * codes end a walk when the stored tree loops.
 */
#include "dbops/projects/tree.h"

#include <algorithm>
#include <set>
#include <unordered_set>

#include "dataaccess/variant_text.h"
#include "dbops/sql/statements.h"
#include "win/gbk.h"

namespace dbops {

namespace {

using stmt::IntOf;

bool contains(const std::vector<unsigned>& v, unsigned x) {
    return std::find(v.begin(), v.end(), x) != v.end();
}

bool contains(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

// Ids of the first column; nullopt when the statement failed.
std::optional<std::vector<int>> ids(Conn& c, const std::string& sql, const adodb::Params& params) {
    auto rows = stmt::Rows(c, sql, params, 1);
    if (!rows) return std::nullopt;
    std::vector<int> out;
    out.reserve(rows->size());
    for (const auto& r : *rows) out.push_back(IntOf(r[0]));
    return out;
}

// Appends "<prefix><code>" for every code, joined by sep.
void appendJoined(std::string& out, const std::vector<int>& codes, const char* prefix,
                  const char* sep) {
    for (size_t i = 0; i < codes.size(); ++i) {
        if (i) out += sep;
        out += prefix;
        out += std::to_string(codes[i]);
    }
}

// Collects code itself and then its descendants, depth first. The result tells only whether the
// first read worked: a failure further down shortens the list but is not reported.
int childCcode(Conn& c, int code, std::vector<int>& codes, std::unordered_set<int>& seen) {
    codes.push_back(code);
    seen.insert(code);
    auto children = ids(c, "SELECT ccode FROM project_levels WHERE pcode = ?", {code});
    if (!children) return 0;
    for (int child : *children)
        if (!seen.count(child)) childCcode(c, child, codes, seen);
    return 1;
}

// Rows come in id order so that every engine gives the same walk; each walk
// visits a project once. childrenOf gives a project's children (nullopt when
// the read fails), from the catalog or from the rows of one read alike.
template <class ChildrenOf>
int appendChildren(ChildrenOf&& childrenOf, int projectId, std::vector<int>& out, std::set<int>& visited) {
    // Returns the number of direct children, also counting those already visited, not the number
    // appended. A failed read below the first level is not passed on.
    auto children = childrenOf(projectId);
    if (!children) return -1;
    for (int child : *children) {
        if (!visited.insert(child).second) continue;
        out.push_back(child);
        // The whole subtree of a child is appended before its next sibling. If 2 has children 3
        // and 5, and 3 has child 4, the walk from 2 gives 3, 4, 5.
        appendChildren(childrenOf, child, out, visited);
    }
    return static_cast<int>(children->size());
}

// The first parent of parentsOf's answer: 0 for none, -1 when the read fails.
template <class ParentsOf>
int firstParent(ParentsOf&& parentsOf, int projectId) {
    const auto parents = parentsOf(projectId);
    if (!parents) return -1;
    return parents->empty() ? 0 : parents->front();
}

// Follows the first parent of each project and puts newly met ancestors at the front. For 9 under
// 4 under 1, an empty list becomes 4 and then 1, 4; ancestors already listed keep their place.
// Returns 1 if there is a parent, 0 if not, and -1 if the first read fails.
template <class ParentsOf>
int insertAncestors(ParentsOf&& parentsOf, std::vector<int>& out, int projectId, std::set<int>& visited) {
    const int parent = firstParent(parentsOf, projectId);
    if (parent < 0) return -1;
    if (parent == 0) return 0;
    if (out.empty())
        out.push_back(parent);
    else if (!contains(out, parent))
        out.insert(out.begin(), parent);
    if (visited.insert(parent).second) insertAncestors(parentsOf, out, parent, visited);
    return 1;
}

// A project under two parents counts the levels above each.
template <class ParentsOf>
int depthOf(ParentsOf&& parentsOf, int projectId, int* depth, std::set<int>& visited) {
    // Adds to *depth rather than setting it, so the caller must initialise it.
    auto parents = parentsOf(projectId);
    if (!parents) return -1;
    for (int parent : *parents) {
        if (parent == 0) continue;
        // Counted before the visited test, so a shared ancestor counts once per path that reaches
        // it. With 9 under 4 and 6, and both of those under top project 1, the steps 4, 1, 6, 1
        // give a depth of 4.
        ++*depth;
        if (visited.insert(parent).second) depthOf(parentsOf, parent, depth, visited);
    }
    return *depth;
}

template <class ParentsOf>
int collectUser(ParentsOf&& parentsOf, std::vector<int>& out, const std::vector<int>& work) {
    for (int p : work) {
        // Each project gets its own visited set; sharing one would stop a climb at ancestors met
        // for an earlier project.
        std::set<int> visited{p};
        insertAncestors(parentsOf, out, p, visited);
        if (contains(out, p)) continue;
        const int parent = firstParent(parentsOf, p);
        // A project goes directly behind its parent, ahead of siblings placed earlier. For work 5,
        // 6, both under 2, the list grows from 2, 5 to 2, 6, 5. Without a listed parent it goes to
        // the end.
        auto at = parent > 0 ? std::find(out.begin(), out.end(), parent) : out.end();
        if (at != out.end())
            out.insert(at + 1, p);
        else
            out.push_back(p);
    }
    return static_cast<int>(out.size());
}

template <class ChildrenOf>
int collectAll(ChildrenOf&& childrenOf, std::vector<int>& out) {
    // The top is the rows of pcode 0; a failed read leaves no top.
    const auto top = childrenOf(0);
    // Projects already in out count as visited: they are not added again and their children are
    // not walked from here.
    std::set<int> visited(out.begin(), out.end());
    for (int p : top ? *top : std::vector<int>{}) {
        if (!visited.insert(p).second) continue;
        out.push_back(p);
        appendChildren(childrenOf, p, out, visited);
    }
    // This is the full length of out, including what the caller passed in, and a failed read of
    // the top also ends here.
    return static_cast<int>(out.size());
}

// The catalog as a walk reads it, one statement per step.
auto catalogParents(Conn& c) {
    // The callable keeps a reference to the connection, so it must not outlive it; the same holds
    // for the levels in the versions below.
    return [&c](int projectId) { return ReadParentCodes(c, projectId); };
}
auto catalogChildren(Conn& c) {
    return [&c](int projectId) {
        return ids(c, "SELECT ccode FROM project_levels WHERE pcode = ? ORDER BY ccode", {projectId});
    };
}
// The same from the rows of one read, which cannot fail.
auto levelParents(const ProjectLevels& levels) {
    return [&levels](int projectId) { return std::optional<std::vector<int>>(levels.parents(projectId)); };
}
auto levelChildren(const ProjectLevels& levels) {
    return [&levels](int projectId) { return std::optional<std::vector<int>>(levels.children(projectId)); };
}

// out is emptied even when the read failed, so no earlier content can pass for a result.
int readInto(std::vector<int>& out, std::optional<std::vector<int>> found) {
    out.clear();
    if (!found) return -1;
    out = std::move(*found);
    return static_cast<int>(out.size());
}

}  // namespace

// --- the parent of a project ---------------------------------------------

std::optional<std::vector<int>> ReadParentCodes(Conn& c, int projectId) {
    // An empty vector means that the project has no level row, while a stored 0 means a top
    // project; climb depends on that difference.
    auto parents = ids(c, "SELECT pcode FROM project_levels WHERE ccode = ?", {projectId});
    if (!parents) return std::nullopt;
    // Negative codes become 0, which leaves -1 free to signal a failed read in firstParent and
    // climb.
    for (int& parent : *parents) parent = std::max(parent, 0);
    return parents;
}

int getParentProject(Conn& c, int projectId) { return firstParent(catalogParents(c), projectId); }

namespace {

// Every row of the level table, for the walks that read it once.
std::optional<std::vector<stmt::Row>> levelRows(Conn& c) {
    return stmt::Rows(c, "SELECT ccode, pcode FROM project_levels", {}, 2);
}

}  // namespace

std::optional<ProjectLevels> ProjectLevels::Read(Conn& c) {
    auto rows = levelRows(c);
    if (!rows) return std::nullopt;
    ProjectLevels levels;
    for (const auto& r : *rows) {
        const int code = IntOf(r[0]);
        // Parents are floored to 0 but children are filed under the raw pcode. A row with pcode -1
        // thus has parent 0 and yet is not among the children of 0, just as the SQL comparison
        // with pcode = 0 treats it.
        levels.parents_[code].push_back(std::max(IntOf(r[1]), 0));
        // A NULL parent matches no parent code.
        if (!r[1].IsNull()) levels.children_[IntOf(r[1])].push_back(code);
    }
    // Matches the ORDER BY ccode of the statement-based walk, so both sources give the same order.
    for (auto& [parent, children] : levels.children_) std::sort(children.begin(), children.end());
    return levels;
}

std::vector<int> ProjectLevels::parents(int projectId) const {
    const auto it = parents_.find(projectId);
    return it == parents_.end() ? std::vector<int>{} : it->second;
}

std::vector<int> ProjectLevels::children(int projectId) const {
    const auto it = children_.find(projectId);
    return it == children_.end() ? std::vector<int>{} : it->second;
}

// --- climbs --------------------------------------------------------------

namespace {

// The climb of getPrjAncestors; parentOf gives the first parent code, 0 for
// none (no level row: the climb ends there), or -1 when the read fails.
// Walked as a loop; a code met twice (a damaged tree) ends the walk.
template <class ParentOf>
int climb(int code, std::vector<unsigned>& codes, ParentOf&& parentOf) {
    std::vector<int> seen;
    for (;;) {
        // The starting code is listed first and a climb that reaches the top closes with 0: 9
        // under 4 under 1 gives 9, 4, 1, 0. A missing level row ends it without the 0, and a loop
        // such as 3 under 5 under 3 ends as 3, 5. Codes gathered before a failed read stay in the
        // list.
        codes.push_back(static_cast<unsigned>(code));
        bool found = false;
        const int parent = parentOf(code, found);
        if (parent < 0) return 0;
        if (!found) return 1;
        seen.push_back(code);
        code = parent;
        if (code == 0) {
            codes.push_back(0);
            return 1;
        }
        if (contains(seen, code)) return 1;
    }
}

}  // namespace

int getPrjAncestors(Conn& c, int code, std::vector<unsigned>& codes) {
    return climb(code, codes, [&](int at, bool& found) {
        const auto parents = ReadParentCodes(c, at);
        if (!parents) return -1;
        // found separates a project without a level row from one whose parent is 0; both return 0
        // here, but only the second adds the closing 0.
        found = !parents->empty();
        return found ? parents->front() : 0;
    });
}

std::optional<ParentCodes> ReadAllParentCodes(Conn& c) {
    auto rows = levelRows(c);
    if (!rows) return std::nullopt;
    ParentCodes parents;
    parents.reserve(rows->size());
    // The first row of a project is its parent, as the one-project read takes it.
    for (const auto& r : *rows) parents.emplace(IntOf(r[0]), std::max(IntOf(r[1]), 0));
    return parents;
}

void getPrjAncestors(const ParentCodes& parents, int code, std::vector<unsigned>& codes) {
    // The result is dropped because a map lookup cannot fail, and ReadAllParentCodes stores no
    // negative parent.
    climb(code, codes, [&](int at, bool& found) {
        const auto it = parents.find(at);
        found = it != parents.end();
        return found ? it->second : 0;
    });
}

// Appends the names from the project upwards, joined by "^": Pump under Hall gives Pump^Hall. It
// returns 0 only if a read fails at the first level, and path is then unchanged.
int getProjNames(Conn& c, int projectId, std::string& path) {
    std::string text = path;
    std::unordered_set<int> seen;
    bool first = true;
    for (int p = projectId;; first = false) {
        seen.insert(p);
        auto name = stmt::Rows(c, "SELECT name FROM projects WHERE id = ?", {p}, 1);
        if (!name) return first ? 0 : 1;
        // A project without a row adds no name, yet the climb goes on through its parent codes.
        if (!name->empty()) text += win::gbkTruncate(stmt::Text((*name)[0][0]), 99);
        const auto parents = ReadParentCodes(c, p);
        if (!parents) return first ? 0 : 1;
        const int up = parents->empty() ? 0 : parents->front();
        if (up == 0 || seen.count(up)) {
            path = text;
            return 1;
        }
        // What is written so far stays, also when an upper level then fails.
        text += "^";
        path = text;
        p = up;
    }
}

int getMultiLevelPrjIDs(Conn& c, const std::vector<unsigned>& projects,
                        std::vector<unsigned>& out) {
    // With no positive id there is nothing to climb, so the table is not read and the call
    // succeeds.
    if (std::none_of(projects.begin(), projects.end(), [](unsigned p) { return static_cast<int>(p) > 0; })) return 1;
    // The level table read once for the whole list, not a statement per step.
    const auto parents = ReadAllParentCodes(c);
    if (!parents) return 0;
    getMultiLevelPrjIDs(*parents, projects, out);
    return 1;
}

void getMultiLevelPrjIDs(const ParentCodes& parents, const std::vector<unsigned>& projects,
                         std::vector<unsigned>& out) {
    for (unsigned entry : projects) {
        const int p = static_cast<int>(entry);
        // Ids are compared as signed numbers, so 0 and values above the int range are skipped.
        if (p <= 0) continue;
        std::unordered_set<int> seen{p};
        int code = p;
        for (;;) {
            code = ParentOf(parents, code);
            // A parent met again in this climb: the tree loops, so the climb
            // ends as if at the top.
            if (code == 0 || seen.count(code)) {
                // The entry follows its ancestors and is added without a duplicate test, whereas
                // ancestors are tested. For 9 under 4 under 1, the list 9, 4 gives 4, 1, 9, 4.
                out.push_back(entry);
                break;
            }
            seen.insert(code);
            if (!contains(out, static_cast<unsigned>(code))) out.push_back(static_cast<unsigned>(code));
        }
    }
}

// 0 stands for a top project and for one missing from the map, so a climb ends the same way on
// both.
int ParentOf(const ParentCodes& parents, int projectId) {
    const auto it = parents.find(projectId);
    return it == parents.end() ? 0 : it->second;
}

bool GetProjectsWithAncestors(Conn& c, const std::vector<unsigned>& projects,
                              std::vector<unsigned>& out) {
    if (!getMultiLevelPrjIDs(c, projects, out)) return false;
    // Sorts the whole of out, including anything the caller had in it, and keeps duplicates.
    std::sort(out.begin(), out.end());
    return true;
}

// The query must yield project codes in its first column. The clause is empty after a failed read
// and also when no row is found, so the caller has to handle an empty condition.
int getccodeTree(Conn& c, const std::string& query, std::string& clause, bool once) {
    clause.clear();
    auto rows = stmt::Rows(c, query, {}, 1);
    if (!rows) return 0;
    // Shared by all rows and not de-duplicated: a common ancestor is listed
    // once per row, each walk with its trailing 0.
    std::vector<unsigned> codes;
    for (auto& r : *rows) getPrjAncestors(c, IntOf(r[0]), codes);
    std::string text;
    std::set<unsigned> named;
    for (unsigned code : codes) {
        // With 4 and 9 both under top project 1, the codes are 4, 1, 0, 9, 1, 0. With once set,
        // the clause names 4, 1, 0 and 9 a single time.
        if (once && !named.insert(code).second) continue;
        if (!text.empty()) text += " or ";
        text += "id = " + std::to_string(static_cast<int>(code));
    }
    clause = text;
    return 1;
}

int InsertProjectAncestors(Conn& c, std::vector<int>& out, int projectId) {
    // Marking the project itself as visited stops the climb if a loop leads back to it.
    std::set<int> visited{projectId};
    return insertAncestors(catalogParents(c), out, projectId, visited);
}

int GetProjectDepth(Conn& c, int projectId, int* depth) {
    std::set<int> visited{projectId};
    return depthOf(catalogParents(c), projectId, depth, visited);
}

int GetProjectDepth(const ProjectLevels& levels, int projectId, int* depth) {
    std::set<int> visited{projectId};
    return depthOf(levelParents(levels), projectId, depth, visited);
}

// --- descents ------------------------------------------------------------

int getChildCcode(Conn& c, int projectId, std::vector<int>& codes) {
    std::unordered_set<int> seen;
    return childCcode(c, projectId, codes, seen);
}

int getChildPrj(Conn& c, int projectId, ProjectConditions& out) {
    std::vector<int> codes;
    // The project is put in the list before its children are read, so even after a failed read the
    // conditions name at least that project.
    getChildCcode(c, projectId, codes);
    appendJoined(out.pid, codes, "pid = ", " or ");
    appendJoined(out.id, codes, "id = ", " or ");
    appendJoined(out.ccode, codes, "ccode = ", " or ");
    appendJoined(out.drfiles, codes, "drfiles.pid = ", " or ");
    // Exclusions need "and" where the others need "or": for 5 and 6 the text is "pid != 5 and pid
    // != 6". The fields are appended to, with no separator after text already there.
    appendJoined(out.notPid, codes, "pid != ", " and ");
    return 1;
}

// Matches pcode 0 exactly; rows with a NULL or negative parent are not listed.
int ReadTopLevelProjects(Conn& c, std::vector<int>& out) {
    return readInto(out, ids(c, "SELECT ccode FROM project_levels WHERE pcode = 0 ORDER BY ccode", {}));
}

int AppendChildProjects(Conn& c, int projectId, std::vector<int>& out) {
    // Seeding the set with out and the project itself keeps the walk from adding either again.
    std::set<int> visited(out.begin(), out.end());
    visited.insert(projectId);
    return appendChildren(catalogChildren(c), projectId, out, visited);
}

// --- project sets --------------------------------------------------------

int CollectAllProjects(Conn& c, std::vector<int>& out) { return collectAll(catalogChildren(c), out); }

int CollectAllProjects(const ProjectLevels& levels, std::vector<int>& out) {
    return collectAll(levelChildren(levels), out);
}

int ReadUserProjectsByStatus(Conn& c, std::vector<int>& out, int userId, int status) {
    // The IN subquery yields a project once, even if assign holds several rows for the same user
    // and project.
    return readInto(out, ids(c,
                             "SELECT id FROM projects WHERE pstatus = ? AND id IN "
                             "(SELECT pid FROM assign WHERE userid = ?) ORDER BY id",
                             {status, userId}));
}

int ReadUserProjects(Conn& c, std::vector<int>& out, int userId) {
    return readInto(out, ids(c,
                             "SELECT id FROM projects WHERE id IN (SELECT pid FROM assign WHERE userid = ?) "
                             "ORDER BY id",
                             {userId}));
}

int CollectUserOpenProjects(Conn& c, std::vector<int>& out, int userId) {
    std::vector<int> work;
    // A failed read leaves work empty, so out stays as it was passed and its size is returned.
    ReadUserProjectsByStatus(c, work, userId, 0);
    return collectUser(catalogParents(c), out, work);
}

int CollectUserProjects(Conn& c, std::vector<int>& out, int userId) {
    std::vector<int> work;
    ReadUserProjects(c, work, userId);
    return collectUser(catalogParents(c), out, work);
}

// The user's projects still come from the connection; levels replaces only the statements of the
// climbs.
int CollectUserOpenProjects(Conn& c, const ProjectLevels& levels, std::vector<int>& out, int userId) {
    std::vector<int> work;
    ReadUserProjectsByStatus(c, work, userId, 0);
    return collectUser(levelParents(levels), out, work);
}

int CollectUserProjects(Conn& c, const ProjectLevels& levels, std::vector<int>& out, int userId) {
    std::vector<int> work;
    ReadUserProjects(c, work, userId);
    return collectUser(levelParents(levels), out, work);
}

// --- document catalogues -------------------------------------------------

int getDocDiectory(Conn& c, std::vector<std::string>& names, long catalogueId) {
    std::unordered_set<long> seen;
    bool first = true;
    for (long cid = catalogueId;; first = false) {
        seen.insert(cid);
        auto rows = stmt::Rows(c, "SELECT name, pcid FROM DocCatalogs WHERE cid = ?",
                               {static_cast<int>(cid)}, 2);
        if (!rows) return first ? 0 : 1;
        if (rows->empty()) return 1;
        const auto& r = (*rows)[0];
        // The climb meets the lowest level first, so each name goes to the front: Sub under Top
        // gives Top, Sub. A NULL name still takes an empty place, keeping one entry per level.
        names.insert(names.begin(),
                     r[0].IsNull() ? std::string() : dataaccess::VariantToText(r[0]));
        const long up = IntOf(r[1]);
        if (up == 0 || seen.count(up)) return 1;
        cid = up;
    }
}

}  // namespace dbops
