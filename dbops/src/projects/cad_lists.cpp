/*
 * Fills lists of projects, stages and users and answers single questions about one project, using
 * SELECTs only. The list readers add to the caller's list once their reads have succeeded, so
 * false means that the list is unchanged, and finding nothing is a success. The status and
 * assignment readers return a number and keep -1 for failure.
 */
#include "dbops/projects/cad_lists.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "dbops/sql/statements.h"
#include "dbops/templates/stamp_templates.h"
#include "dbops/text/trims.h"
#include "win/gbk.h"

namespace dbops {

using stmt::IntOf;
using stmt::Text;

bool ReadUserTemplateProjects(Conn& c, int userId, std::vector<IdNameItem>& list) {
    const auto rows = stmt::Rows(
        c,
        "SELECT DISTINCT p.id, p.name FROM projects p JOIN assign a ON a.pid = p.id "
        "WHERE a.userid = ? AND p.pstatus = 0 AND p.id IN (SELECT ccode FROM project_levels) "
        "ORDER BY p.id",
        {userId}, 2);
    if (!rows) return false;
    // Leaves early because the next statement would otherwise get an empty IN list.
    if (rows->empty()) return true;
    // Which of them have a template with attributes, in one read (the join
    // the template reader takes): a user in thousands of projects must not
    // cost a statement each.
    std::vector<int> ids;
    for (const auto& r : *rows) ids.push_back(IntOf(r[0]));
    const auto withTemplates =
        stmt::Rows(c,
                   "SELECT DISTINCT s.pid FROM stemplates s, stattribute a, attributes t "
                   "WHERE s.sid = a.sid AND a.aid = t.id AND s.pid IN (" + stmt::IdList(ids) + ")",
                   {}, 1);
    if (!withTemplates) return false;
    std::set<int> found;
    for (const auto& r : *withTemplates) found.insert(IntOf(r[0]));
    // Goes through the first result again instead of the set, because that one holds the names and
    // the order by id.
    for (const auto& r : *rows)
        if (found.count(IntOf(r[0]))) list.push_back({IntOf(r[0]), Text(r[1])});
    return true;
}

// The statement sets no order, so a caller that needs one has to sort.
bool ReadUserChildProjects(Conn& c, int parentCode, int userId, std::vector<IdNameItem>& list) {
    const auto rows = stmt::Rows(
        c,
        "SELECT DISTINCT l.ccode, l.name FROM project_levels l JOIN assign a ON a.pid = l.ccode "
        "WHERE l.pcode = ? AND a.userid = ?",
        {parentCode, userId}, 2);
    if (!rows) return false;
    for (const auto& r : *rows) list.push_back({IntOf(r[0]), Text(r[1])});
    return true;
}

int ProjectExists(Conn& c, int projectId) {
    return stmt::AnyRow(c, "SELECT id FROM projects WHERE id = ?", {projectId});
}

// Returns the status, or -1 when the project is missing, the read fails or the stored value is not
// a whole number.
int ReadProjectPStatus(Conn& c, int projectId) {
    adodb::Variant v;
    if (stmt::FirstValue(c, "SELECT pstatus FROM projects WHERE id = ?", {projectId}, v) != 1)
        return -1;
    const std::string t = TrimWhiteSpace(Text(v));
    // Accepts digits with an optional leading minus: "2" passes, "1.0" does not. Emptiness is
    // tested separately because all_of is true for an empty range.
    if (t.empty() || !std::all_of(t.begin() + (t[0] == '-' ? 1 : 0), t.end(),
                                  [](unsigned char ch) { return std::isdigit(ch); }))
        return -1;
    return IntOf(v);
}

int CountUserAssignments(Conn& c, int projectId, int userId) {
    adodb::Variant v;
    // COUNT(*) yields a row even when nothing matches, so a user without assignments gives 0 and
    // -1 is left for failure.
    if (stmt::FirstValue(c, "SELECT COUNT(*) FROM assign WHERE pid = ? AND userid = ?",
                         {projectId, userId}, v) != 1)
        return -1;
    return IntOf(v);
}

int ReadTopProjectName(Conn& c, int code, std::string& name) {
    std::set<int> visited;
    // The insert fails for a code already visited, which ends a climb through looping rows.
    // Project 9 under 4 under 0 reads 9, then 4, and returns the name of 4.
    while (visited.insert(code).second) {
        const auto rows =
            stmt::Rows(c, "SELECT pcode, name FROM project_levels WHERE ccode = ?", {code}, 2);
        if (!rows) return 0;
        // A missing row or a loop returns 1 with the name untouched, so callers should set it
        // beforehand.
        if (rows->empty()) return 1;
        const int parent = IntOf((*rows)[0][0]);
        if (parent == 0) {
            name = TrimWhiteSpace(Text((*rows)[0][1]));
            return 1;
        }
        code = parent;
    }
    return 1;
}

bool ReadStageEntries(Conn& c, std::vector<StageEntry>& list) {
    const auto rows = stmt::Rows(c, "SELECT id, name FROM wstage", {}, 2);
    if (!rows) return false;
    for (const auto& r : *rows) list.push_back({IntOf(r[0]), win::gbkTruncate(Text(r[1]), 51)});
    return true;
}

bool ReadUserEntries(Conn& c, std::vector<UserEntry>& list) {
    // The fields are taken by position, so the select list and the indexes 0 to 3 below must
    // change together.
    const auto rows =
        stmt::Rows(c, "SELECT userid, firstname, specialty, loginname FROM users", {}, 4);
    if (!rows) return false;
    for (const auto& r : *rows)
        list.push_back({IntOf(r[0]), win::gbkTruncate(Text(r[1]), 55), IntOf(r[2]),
                        win::gbkTruncate(Text(r[3]), 51)});
    return true;
}

}  // namespace dbops
