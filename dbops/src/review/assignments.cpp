/*
 * Answers what a user is assigned to: the drawings to review, the projects with the levels above
 * them, and whether a given drawing or specialty is theirs. The list readers append to the
 * caller's containers and report a failed read as false. The project walks first load the level
 * tables into memory and then climb from parent to parent, handing each node to a callback that
 * can stop the climb. The two yes-or-no checks return 0 for a failed query as well as for no
 * match.
 */
#include "dbops/review/assignments.h"

#include <algorithm>
#include <map>
#include <set>

#include "dbops/drawings/rows.h"
#include "dbops/sql/server_clock.h"
#include "dbops/sql/statements.h"
#include "dbops/text/trims.h"

namespace dbops {

using stmt::IntOf;
using stmt::Rows;
using stmt::Text;

namespace {

// Rows are appended only after the whole read succeeded, so on false out is unchanged; earlier
// contents are never cleared.
bool appendTexts(Conn& conn, const std::string& sql, const adodb::Params& params, std::vector<std::string>& out) {
    const auto rows = Rows(conn, sql, params, 1);
    if (!rows) return false;
    for (const auto& r : *rows) out.push_back(Text(r[0]));
    return true;
}

std::string trimmedName(const adodb::Variant& v) { return TrimBlanksAndTabs(Text(v)); }

}  // namespace

bool GetAuditContentType(Conn& conn, std::vector<std::string>& names, std::vector<unsigned>& ids) {
    if (!conn.ok()) return false;
    const auto rows = Rows(conn, "SELECT typename, id FROM mcontenttype ORDER BY id", {}, 2);
    if (!rows) return false;
    for (const auto& r : *rows) {
        // Both vectors grow together, so the same index in names and ids belongs to one type,
        // provided the caller passes them in with equal lengths.
        names.push_back(Text(r[0]));
        ids.push_back(static_cast<unsigned>(IntOf(r[1])));
    }
    return true;
}

bool GetAuditContentStrArray(Conn& conn, int contentType, std::vector<std::string>& texts) {
    if (!conn.ok()) return false;
    return appendTexts(conn, "SELECT contents FROM modifycontent WHERE contenttype = ? ORDER BY id", {contentType},
                       texts);
}

bool GetRequiredAndName(Conn& conn, std::vector<std::string>& names, std::vector<unsigned>& codes) {
    if (!conn.ok()) return false;
    const auto rows = Rows(conn,
                           "SELECT w.name, a.required FROM wstage w, attributes a WHERE w.attrid = a.id AND "
                           "a.required IN (9, 10, 11) ORDER BY w.id",
                           {}, 2);
    if (!rows) return false;
    for (const auto& r : *rows) {
        names.push_back(trimmedName(r[0]));
        codes.push_back(static_cast<unsigned>(IntOf(r[1])));
    }
    return true;
}

// Fills parallel lists in which one index stands for one drawing. A false result can come in the
// middle of a drawing, after its fid and date were added, so the lists line up only when the
// result is true.
bool GetMyAuditDwgList(Conn& conn, int userId, int projectId, int required, ReviewDrawingLists& lists) {
    if (!conn.ok()) return false;
    // Columns of the designer, category, name and number.
    static constexpr int kCodes[] = {5, 6, 8, 7};
    std::string columns[4];
    for (int i = 0; i < 4; ++i) {
        adodb::Variant id;
        const int found =
            stmt::FirstValue(conn, "SELECT id FROM attributes WHERE required = ? ORDER BY id", {kCodes[i]}, id);
        if (found < 0) return false;
        // An attribute that is not defined leaves its column empty, which is not yet a failure: a
        // user without drawings still gets true and empty lists.
        if (found == 1 && IntOf(id) > 0) columns[i] = AttributeColumn(IntOf(id));
    }
    const auto drawings = Rows(conn,
                               "SELECT fid, create_date FROM drfiles WHERE pid = ? AND spec IN "
                               "(SELECT specialty FROM assign WHERE pid = ? AND userid = ? AND wid IN "
                               "(SELECT id FROM wstage WHERE attrid IN (SELECT id FROM attributes WHERE required = ?))) "
                               "ORDER BY fid",
                               {projectId, projectId, userId, required}, 2);
    if (!drawings) return false;
    for (const auto& d : *drawings) {
        const int fid = IntOf(d[0]);
        lists.fids.push_back(static_cast<unsigned>(fid));
        lists.dates.push_back(d[1].vt() == adodb::VT_DATE ? GetTimeStampText(d[1].AsDate()) : Text(d[1]));
        // An empty column name would break the SELECT built below, so the first drawing ends the
        // call when one of the four attributes is undefined.
        for (const auto& c : columns)
            if (c.empty()) return false;
        const auto values =
            Rows(conn, "SELECT " + columns[0] + ", " + columns[1] + ", " + columns[2] + ", " + columns[3] +
                           " FROM drattributes WHERE fid = ?",
                 {fid}, 4);
        if (!values) return false;
        // A drawing without an attribute row yields four empty texts instead of being skipped,
        // which keeps the lists aligned.
        auto value = [&](int i) { return values->empty() ? std::string() : Text((*values)[0][i]); };
        lists.designers.push_back(value(0));
        lists.categories.push_back(value(1));
        // Index 3 is the number and index 2 the name, following the order of kCodes and not the
        // order of these pushes.
        lists.numbers.push_back(value(3));
        lists.names.push_back(value(2));
    }
    return true;
}

namespace {

// What the walk up a project's levels asks, read once: a walk over
// thousands of projects must not cost statements for each.
struct LevelTree {
    std::map<int, ReviewProjectNode> levels;  // by ccode, the first row of each
    std::map<int, int> statuses;               // projects.pstatus by id
    std::set<int> assigned;                    // the user's projects
};

bool readLevelTree(Conn& conn, int userId, LevelTree& t) {
    const auto levels = Rows(conn, "SELECT ccode, pcode, name FROM project_levels", {}, 3);
    const auto statuses = Rows(conn, "SELECT id, pstatus FROM projects", {}, 2);
    const auto assigned = Rows(conn, "SELECT DISTINCT pid FROM assign WHERE userid = ?", {userId}, 1);
    if (!levels || !statuses || !assigned) return false;
    // emplace ignores a ccode that is already present, so the first row wins. The status 0 is only
    // a placeholder; walkAncestors sets the real one on its own copy.
    for (const auto& r : *levels) t.levels.emplace(IntOf(r[0]), ReviewProjectNode{trimmedName(r[2]), IntOf(r[0]), IntOf(r[1]), 0});
    for (const auto& r : *statuses) t.statuses.emplace(IntOf(r[0]), IntOf(r[1]));
    for (const auto& r : *assigned) t.assigned.insert(IntOf(r[0]));
    return true;
}

// Hands node to add, then climbs by parentCode until add refuses, the parent is not in the tree, a
// level repeats, or a level has no status. For a node 30 under 20 under 10, add sees 30, 20 and 10
// in that order, provided the statuses are found.
void walkAncestors(const LevelTree& t, ReviewProjectNode node, const AddProjectNode& add) {
    // A level met before ends the walk also when the array refuses nothing
    // (a damaged tree must not loop).
    std::vector<int> seen;
    for (;;) {
        if (!add(node)) return;
        seen.push_back(node.id);
        const auto parent = t.levels.find(node.parentCode);
        if (parent == t.levels.end()) return;
        ReviewProjectNode up = parent->second;
        if (std::find(seen.begin(), seen.end(), up.id) != seen.end()) return;
        // A level with a parent takes the status stored for its parent's code; a top level, with
        // parentCode 0, takes the one under its own id. A level without a status is not added, and
        // nothing above it is either.
        const auto status = t.statuses.find(up.parentCode != 0 ? up.parentCode : up.id);
        if (status == t.statuses.end()) return;
        up.status = status->second;
        // This must follow the status lookup, because it overrides the result: a level the user
        // has no assignment for shows 3 whatever its project says.
        if (up.id > 0 && !t.assigned.count(up.id)) up.status = 3;
        node = up;
    }
}

}  // namespace

// When the level tables cannot be read, the starting node is still added, only without its
// ancestors.
void WalkProjectAncestors(Conn& conn, int userId, ReviewProjectNode node, const AddProjectNode& add) {
    LevelTree t;
    if (!readLevelTree(conn, userId, t)) {
        add(node);
        return;
    }
    walkAncestors(t, std::move(node), add);
}

bool GetMyChildProjects(Conn& conn, int userId, const AddProjectNode& add) {
    if (!conn.ok()) return false;
    // DISTINCT folds several assignments in one project, such as two specialties, into a single
    // row.
    const auto rows = Rows(conn,
                           "SELECT DISTINCT a.pid, p.name, p.pstatus, l.pcode FROM assign a, projects p, "
                           "project_levels l WHERE a.userid = ? AND p.id = a.pid AND l.ccode = a.pid "
                           "ORDER BY l.pcode, a.pid",
                           {userId}, 4);
    if (!rows) return false;
    LevelTree t;
    // The tree is loaded once and shared by all the walks below, and not at all when the user has
    // no projects.
    if (!rows->empty() && !readLevelTree(conn, userId, t)) return false;
    // The node takes name, id, parent code and status, while the query returns id, name, status
    // and parent code, hence the crossed indexes.
    for (const auto& r : *rows) walkAncestors(t, {trimmedName(r[1]), IntOf(r[0]), IntOf(r[3]), IntOf(r[2])}, add);
    return true;
}

// AnyRow can also report a failed query, so only a result of exactly 1 counts as assigned.
int DesNewFileIsAssign(Conn& conn, int projectId, int uid, int speciality) {
    if (!conn.ok()) return 0;
    return stmt::AnyRow(conn,
                        "SELECT pid FROM assign WHERE pid = ? AND userid = ? AND specialty = ? AND wid IN "
                        "(SELECT id FROM wstage WHERE attrid IN (SELECT id FROM attributes WHERE required = 5))",
                        {projectId, uid, speciality}) == 1
               ? 1
               : 0;
}

// With idIsFid false, id is a markup and its drawing is looked up first; an unknown markup gives
// 0. The user then needs an assignment in the drawing's project and for its specialty, at whatever
// stage.
int JudgeForDesProfCheck(Conn& conn, int id, bool idIsFid, int uid) {
    if (!conn.ok()) return 0;
    int fid = id;
    if (!idIsFid) {
        adodb::Variant v;
        if (stmt::FirstValue(conn, "SELECT fid FROM auditxref WHERE id = ?", {id}, v) != 1) return 0;
        fid = IntOf(v);
    }
    return stmt::AnyRow(conn,
                        "SELECT a.pid FROM assign a, drfiles d WHERE d.fid = ? AND a.pid = d.pid AND "
                        "a.specialty = d.spec AND a.userid = ?",
                        {fid, uid}) == 1
               ? 1
               : 0;
}

}  // namespace dbops
