/*
 * Runs the queries behind the statistics grids and turns their rows into display texts; the sheet
 * prices are the one thing written back. A public function opens a connection, sends SQL whose
 * values are bound in the order of their question marks, and copies the rows out by column
 * position. The register functions share one SELECT that blockOf reads by index, and the plot
 * summary and details share plotScope, so both start from the same print records. LoadPaperCosts
 * has to come before SavePaperCosts, because the save checks the rows against what the load read.
 */
#include "statistics/statistics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <set>

#include "adodb/sql.h"
#include "dataaccess/variant_text.h"
#include "dbops/drawings/stored_files.h"
#include "dbops/org/statistics.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/row_guard.h"
#include "dbops/sql/server_clock.h"
#include "dbops/sql/statements.h"
#include "dbops/text/trims.h"
#include "projects/project_tree.h"

namespace helm {

namespace {

using dbops::Conn;
namespace stmt = dbops::stmt;
namespace sql = adodb::sql;

// The search resumes behind the text just put in, so a replacement that itself contains the
// searched text is not replaced again. The searched text must not be empty, as an empty text is
// found at any position.
std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

// "?, ?, ?" for n values, with the values appended to params.
template <class T>
std::string markers(const std::vector<T>& values, adodb::Params& params) {
    // An empty list gives an empty text, which would leave "IN ()" in the statement, so the
    // callers return before they get here without ids.
    std::string out;
    for (const T& v : values) {
        out += out.empty() ? "?" : ", ?";
        // Values are appended behind those already in params, so the marker text has to stand in
        // the SQL after the markers of the earlier values.
        params.push_back(static_cast<int>(v));
    }
    return out;
}

// Drops the time of day, so two moments on the same day compare as equal.
win::DateTime dayOf(const win::DateTime& t) { return win::DateTime{t.year, t.month, t.day}; }
// In OLE time the whole part counts days and the fraction is the time. The floor plus 1 is
// therefore the next midnight, over month ends too: the 31st of January, 15:30, becomes the 1st of
// February, 00:00.
win::DateTime nextDay(const win::DateTime& t) {
    return win::DateTime::FromOle(std::floor(dayOf(t).ToOle()) + 1.0);
}

// A value that is not a date skips the format and goes through stmt::Text.
std::string dayText(const adodb::Variant& v, const char* format) {
    if (v.vt() != adodb::VT_DATE) return stmt::Text(v);
    const win::DateTime& d = v.AsDate();
    char text[64];
    // All six parts are passed whatever the format uses, since printf ignores surplus arguments:
    // "%04d.%02d.%02d" takes just year, month and day. A format has to name the parts in this
    // order.
    std::snprintf(text, sizeof text, format, d.year, d.month, d.day, d.hour, d.minute, d.second);
    return text;
}

// Fixed to two decimals, so 12.5 becomes "12.50".
std::string number2(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

// Trimmed for comparing with a fixed name, where a trailing blank would make the match fail.
std::string text(const adodb::Variant& v) { return dbops::TrimWhiteSpace(stmt::Text(v)); }

}  // namespace

// In the FROM list, projects must stand right before the LEFT JOIN: JOIN binds tighter than the
// comma, so the ON condition can see p but not u. The LEFT JOIN with COALESCE keeps a project
// without files and counts it as 0, while the condition on p.manager drops a project whose manager
// has no user row.
bool GetProjectCountRows(bool inRange, const win::DateTime& from, const win::DateTime& to, StatRows& rows) {
    rows.clear();
    Conn c = Conn::PerCall();
    if (!c.ok()) return false;
    // All the counts in one grouped pass over the drawings: a count per
    // project reads that project's index entries and, on a server whose table
    // has not been vacuumed since, its rows too.
    std::string q =
        "SELECT p.id, p.name, p.prjnumber, p.begintime, u.firstname, COALESCE(b.filecount, 0) "
        "FROM users u, projects p "
        "LEFT JOIN (SELECT pid, COUNT(pid) AS filecount FROM drfiles GROUP BY pid) b ON b.pid = p.id "
        "WHERE u.userid = p.manager";
    adodb::Params params;
    // Without a range the statement has no markers and params stays empty; the two have to change
    // together.
    if (inRange) {
        q += " AND p.begintime BETWEEN ? AND ?";
        params = {dayOf(from), dayOf(to)};
    }
    // The 6 matches the number of selected columns, and r[0] to r[5] below follow the order of the
    // SELECT.
    auto found = stmt::Rows(c, q, params, 6);
    if (!found) return false;
    for (const auto& r : *found)
        rows.push_back({std::to_string(stmt::IntOf(r[0])), stmt::StoredText(r[1]) + "/" + stmt::StoredText(r[2]),
                        dayText(r[3], "%04d.%02d.%02d"), stmt::StoredText(r[4]), std::to_string(stmt::IntOf(r[5]))});
    return true;
}

// An empty list means that no project matches, nullopt that the query could not run; callers have
// to tell the two apart. With allProjects the user id plays no part.
std::optional<std::vector<unsigned>> GetStatProjectIds(bool allProjects, int userId) {
    Conn c = Conn::PerCall();
    if (!c.ok()) return std::nullopt;
    auto found = allProjects ? stmt::Rows(c, "SELECT id FROM projects", {}, 1)
                             : stmt::Rows(c, "SELECT id FROM projects WHERE manager = ? OR organizer = ?",
                                          {userId, userId}, 1);
    if (!found) return std::nullopt;
    std::vector<unsigned> ids;
    for (const auto& r : *found) ids.push_back(static_cast<unsigned>(stmt::IntOf(r[0])));
    return ids;
}

// Collects the ids, files each item under its parent or among the tops, then walks down from the
// tops, depth first. With (3,1), (1,0), (5,9), (2,1) and both flags set, the tops are 1 and 5 and
// 1 has the children 3 and 2; the result is 1 at depth 0, 2 and 3 at depth 1, then 5 at depth 0.
std::vector<TreeEntry> ArrangeTree(const std::vector<std::pair<int, int>>& items, bool topWithoutParent,
                                   bool newestFirst) {
    // All ids are gathered before any parent is looked up, which is what lets a child come ahead
    // of its parent in the list.
    std::set<int> present;
    for (const auto& [id, parent] : items) present.insert(id);
    std::map<int, std::vector<int>> children;
    std::vector<int> tops;
    for (const auto& [id, parent] : items) {
        // An item that names itself as parent is handled like one whose parent is absent. A parent
        // of 0 or less marks a top whatever topWithoutParent says.
        if (parent > 0 && parent != id && present.count(parent)) children[parent].push_back(id);
        else if (parent <= 0 || topWithoutParent) tops.push_back(id);
    }
    std::vector<TreeEntry> out;
    std::set<int> placed;  // a damaged tree with a cycle cannot loop
    std::function<void(int, int)> place = [&](int id, int depth) {
        // An id that comes twice is placed once, at the first position reached.
        if (!placed.insert(id).second) return;
        out.push_back({id, depth});
        auto it = children.find(id);
        if (it == children.end()) return;
        // A copy is reversed, so the map keeps the given order. newestFirst turns round children
        // only; the tops stay in the order they came.
        std::vector<int> kids = it->second;
        if (newestFirst) std::reverse(kids.begin(), kids.end());
        for (int k : kids) place(k, depth + 1);
    };
    for (int t : tops) place(t, 0);
    return out;
}

// The tables are joined by plain conditions, so a drawing without, say, a stage row or a history
// row for its last version gives no row. The columns r[0] to r[9] follow the SELECT.
bool GetProjectDrawingRows(int projectId, const DrawingColumns& on, StatRows& rows) {
    rows.clear();
    Conn c = Conn::PerCall();
    if (!c.ok()) return false;
    auto found = stmt::Rows(
        c,
        "SELECT a.name, a.fileext, c.firstname, a.create_date, d.actdate, f.firstname, g.name, "
        "a.archive_date, a.lastversion, e.name "
        "FROM drfiles a, projects b, users c, drfilehistory d, specialities e, users f, wstage g "
        "WHERE a.pid = b.id AND c.userid = a.create_by AND d.fid = a.fid AND d.version = a.lastversion "
        "AND f.userid = d.currentuid AND e.id = a.spec AND g.id = a.wstage AND a.fileext = ? AND b.id = ?",
        {dbops::kDrawingExt, projectId}, 10);
    if (!found) return false;
    // Taken together with the dot and the extension, so that a "_0" in the middle of a name is
    // kept: "plan_0_b" stays, while "plan_0" before the extension becomes "plan".
    const std::string drawingSuffix = std::string("_0.") + dbops::kDrawingExt;
    for (const auto& r : *found) {
        // The file name keeps to its own column in a report file.
        std::string name = replaceAll(stmt::StoredText(r[0]), ",", "，") + "." + stmt::StoredText(r[1]);
        name = replaceAll(name, drawingSuffix, std::string(".") + dbops::kDrawingExt);
        StatRow row{name};
        // A drawing counts as archived when its archive date holds a date; otherwise both the
        // archive column and the elapsed days stay empty.
        const bool archived = r[7].vt() == adodb::VT_DATE;
        std::string elapsed;
        // Whole calendar days, not spans of 24 hours: created on the 1st at 18:00 and archived on
        // the 3rd at 09:00 gives 2. Both values are cut to midnight before they are subtracted.
        if (archived && r[3].vt() == adodb::VT_DATE)
            elapsed = std::to_string(static_cast<long>(std::floor(dayOf(r[7].AsDate()).ToOle()) -
                                                       std::floor(dayOf(r[3].AsDate()).ToOle())));
        // The order has to match the DrawingColumn enum, because the switches in on are looked up
        // by the same index.
        const std::string values[kDrawingColumnCount] = {
            stmt::StoredText(r[2]),
            dataaccess::VariantToText(r[3]),
            dataaccess::VariantToText(r[4]),
            stmt::StoredText(r[5]),
            stmt::StoredText(r[6]),
            archived ? dataaccess::VariantToText(r[7]) : std::string(),
            elapsed,
            std::to_string(stmt::IntOf(r[8])),
            stmt::StoredText(r[9]),
        };
        // A column that is off adds no cell at all, so later cells move left; the caller builds
        // its heading from the same switches to stay in step.
        for (int i = 0; i < kDrawingColumnCount; ++i)
            if (on[size_t(i)]) row.push_back(values[i]);
        rows.push_back(std::move(row));
    }
    return true;
}

// Maps the switches to the staff query's own field names; role goes to workStage there. A result
// other than 1 is reported as failure.
bool GetProjectMemberRows(int projectId, const MemberColumns& columns, StatRows& rows) {
    rows.clear();
    Conn c = Conn::PerCall();
    dbops::StaffRowFields f;
    f.loginName = columns.loginName;
    f.speciality = columns.specialty;
    f.projectCount = columns.projectCount;
    f.workStage = columns.role;
    f.drawingCount = columns.drawingCount;
    f.allProjects = columns.allProjects;
    return dbops::statUsersFields(c, rows, projectId, f, true) == 1;
}

namespace {

// blockOf reads these 16 columns by position, from p.id as 0 to u.firstname as 15, so a new column
// belongs at the end and changes the count given to stmt::Rows. The LEFT JOINs keep a project
// whose type or organizer is not found. The trailing blank is needed because the callers append
// "WHERE".
constexpr const char* kRegisterSelect =
    "SELECT p.id, p.name, p.prjnumber, p.charge, p.nocharge, p.uplevels, p.downlevels, p.upfloor, "
    "p.downfloor, p.uparea, p.downarea, p.marks, b.name, s.name, t.name, u.firstname "
    "FROM projects p LEFT JOIN basetype b ON b.id = p.basetype LEFT JOIN structtype s ON s.id = p.structtype "
    "LEFT JOIN projecttype t ON t.id = p.type LEFT JOIN users u ON u.userid = p.organizer ";

// The first members of each role and specialty of a project, columns 19 to 23.
bool fillRoles(Conn& c, int projectId, RegisterBlock& block) {
    // The position in this list is the column offset from 19, so reordering the names moves the
    // cells.
    static const char* const kSpecialties[] = {"建筑", "结构", "给排水", "电气", "暖通"};
    auto found = stmt::Rows(c,
                            "SELECT a.wid, s.name, u.firstname FROM assign a, users u, specialities s "
                            "WHERE a.userid = u.userid AND a.specialty = s.id AND a.pid = ?",
                            {projectId}, 3);
    if (!found) return false;
    for (const auto& r : *found) {
        const int role = stmt::IntOf(r[0]);
        // The block has four rows, so a role outside 1 to 4 would index past it.
        if (role < 1 || role > 4) continue;
        const std::string spec = text(r[1]);
        for (int k = 0; k < 5; ++k) {
            if (spec != kSpecialties[k]) continue;
            // Roles run upwards: role 4 lands in row 0 and role 1 in row 3. A role 3 member of
            // "电气", offset 3, goes to row 1, column 22.
            std::string& cell = block[size_t(4 - role)][size_t(19 + k)];
            // A filled cell is kept, so the first name in the server's order stands and later
            // members of the same role and specialty are passed over.
            if (cell.empty()) cell = stmt::StoredText(r[2]);
        }
    }
    return true;
}

// Row 0 carries the project's data and the totals, rows 2 and 3 the two parts of each total, and
// fillRoles adds the names in columns 19 to 23. Cells not set here stay empty.
RegisterBlock blockOf(Conn& c, const stmt::Row& r) {
    RegisterBlock b;
    b[0][1] = stmt::StoredText(r[2]);
    b[0][2] = stmt::StoredText(r[1]);
    const std::string marks = stmt::StoredText(r[11]);
    // One character per mark for columns 3 to 9, at most seven. "101" gives "有", "无", "有" in
    // columns 3 to 5 and leaves 6 to 9 empty.
    for (size_t k = 0; k < 7 && k < marks.size(); ++k) b[0][3 + k] = marks[k] == '1' ? "有" : "无";
    b[0][10] = stmt::StoredText(r[12]);
    b[0][11] = stmt::StoredText(r[13]);
    b[0][12] = stmt::StoredText(r[14]);
    const long up = stmt::IntOf(r[5]), down = stmt::IntOf(r[6]);
    b[0][13] = std::to_string(up + down);
    // NULL leaves the cell empty, so a level count that was not entered can be told from a stored
    // 0.
    b[2][13] = r[5].vt() == adodb::VT_NULL ? "" : std::to_string(up);
    b[3][13] = r[6].vt() == adodb::VT_NULL ? "" : std::to_string(down);
    // The target column, then the two source columns whose sum goes to row 0: column 14 takes r[7]
    // and r[8], for instance.
    struct Pair {
        int col, a, b;
    } pairs[] = {{14, 7, 8}, {15, 9, 10}, {16, 3, 4}};
    for (const Pair& p : pairs) {
        const double x = stmt::RealOf(r[size_t(p.a)]), y = stmt::RealOf(r[size_t(p.b)]);
        // The sum is taken before rounding, so it can differ from the sum of the shown parts:
        // 0.004 and 0.004 show as "0.00" each and "0.01" together.
        b[0][size_t(p.col)] = number2(x + y);
        b[2][size_t(p.col)] = number2(x);
        b[3][size_t(p.col)] = number2(y);
    }
    b[0][17] = stmt::StoredText(r[15]);
    fillRoles(c, stmt::IntOf(r[0]), b);
    return b;
}

}  // namespace

bool GetRegisterProjects(const std::vector<unsigned>& ids, std::vector<RegisterProject>& out) {
    out.clear();
    // No ids is a success with no blocks, and no connection is opened for it.
    if (ids.empty()) return true;
    Conn c = Conn::PerCall();
    if (!c.ok()) return false;
    adodb::Params params;
    auto found = stmt::Rows(c, std::string(kRegisterSelect) + "WHERE p.id IN (" + markers(ids, params) + ")",
                            params, 16);
    if (!found) return false;
    for (const auto& r : *found) out.push_back({stmt::StoredText(r[1]), blockOf(c, r)});
    return true;
}

// The name must match exactly, and the first row is taken if several projects share it. nullopt
// stands for a failed query as well as for a name not found.
std::optional<RegisterBlock> GetRegisterBlockByName(const std::string& name) {
    Conn c = Conn::PerCall();
    if (!c.ok()) return std::nullopt;
    auto found = stmt::Rows(c, std::string(kRegisterSelect) + "WHERE p.name = ?", {name}, 16);
    if (!found || found->empty()) return std::nullopt;
    return blockOf(c, found->front());
}

std::optional<std::vector<std::string>> GetProjectNames(const std::vector<unsigned>& ids) {
    std::vector<std::string> names;
    // An empty list, not nullopt, so that no selection is not taken for a failure.
    if (ids.empty()) return names;
    Conn c = Conn::PerCall();
    if (!c.ok()) return std::nullopt;
    adodb::Params params;
    auto found = stmt::Rows(c, "SELECT name FROM projects WHERE id IN (" + markers(ids, params) + ")", params, 1);
    if (!found) return std::nullopt;
    for (const auto& r : *found) names.push_back(stmt::StoredText(r[0]));
    return names;
}

namespace {

// The print records of drawing files in the query's period and scope: the
// FROM and WHERE part over batchprnstat st and drfiles f.
std::string plotScope(const PlotQuery& q, adodb::Params& params) {
    std::string where =
        " FROM batchprnstat st JOIN drfiles f ON f.fid = st.fid"
        " LEFT JOIN drfilehistory fh ON fh.fid = st.fid AND fh.version = f.lastversion"
        " LEFT JOIN specialities s ON s.id = f.spec LEFT JOIN projects p ON p.id = f.pid"
        " LEFT JOIN users u ON u.userid = st.uid LEFT JOIN papercost pc ON pc.papertype = substr(st.papersize, 1, 2)"
        " WHERE f.fileext = ? AND st.printtime >= ? AND st.printtime < ?";
    // Assigns params and so discards what was in it: this has to run before other values are
    // appended. The end is the midnight after the last day, compared with "<", so prints late on
    // that day still count.
    params = {dbops::kDrawingExt, dayOf(q.from), nextDay(q.to)};
    const std::string in = markers(q.ids, params);
    // The ids mean different things by kind: a project or specialty is matched on the file, a
    // person on who printed, and a department through the users that belong to it. The ids are
    // already the last values in params, so each branch may use the marker text once.
    switch (q.kind) {
    case PlotKind::Project: where += " AND f.pid IN (" + in + ")"; break;
    case PlotKind::Specialty: where += " AND f.spec IN (" + in + ")"; break;
    case PlotKind::Person: where += " AND st.uid IN (" + in + ")"; break;
    case PlotKind::Department:
        where += " AND st.uid IN (SELECT userid FROM users WHERE department IN (" + in + "))";
        break;
    }
    return where;
}

// A LIKE pattern that finds the text anywhere, its own "%" and "_" taken as they are.
std::string containsPattern(const std::string& t) {
    // The backslash is escaped too, as it is the escape sign itself; the LIKE has to name it with
    // ESCAPE. "5%_a" becomes "%5\%\_a%".
    std::string p = "%";
    for (char ch : t) {
        if (ch == '%' || ch == '_' || ch == '\\') p += '\\';
        p += ch;
    }
    return p + "%";
}

}  // namespace

std::optional<std::vector<PlotSizeTotal>> GetPlotSummary(const PlotQuery& q) {
    std::vector<PlotSizeTotal> out;
    // Nothing ticked gives an empty summary without a query.
    if (q.ids.empty()) return out;
    Conn c = Conn::PerCall();
    if (!c.ok()) return std::nullopt;
    adodb::Params params;
    const std::string scope = plotScope(q, params);
    // Grouping by the first two characters puts longer size texts under their base size: "A1" and
    // "A1+" are added up in one row.
    auto found = stmt::Rows(c,
                            "SELECT substr(st.papersize, 1, 2), COUNT(*), SUM(st.papercount)" + scope +
                                " GROUP BY substr(st.papersize, 1, 2)",
                            params, 3);
    if (!found) return std::nullopt;
    for (const auto& r : *found) out.push_back({stmt::StoredText(r[0]), stmt::IntOf(r[1]), stmt::IntOf(r[2])});
    return out;
}

std::optional<std::vector<PlotDetail>> GetPlotDetails(const PlotQuery& q, const PlotFilter& filter) {
    std::vector<PlotDetail> out;
    // Without ids or sizes the statement would hold an empty "IN ()" or "()" condition.
    if (q.ids.empty() || q.sizes.empty()) return out;
    Conn c = Conn::PerCall();
    if (!c.ok()) return std::nullopt;
    adodb::Params params;
    std::string where = plotScope(q, params);
    std::string sizes;
    for (const std::string& s : q.sizes) {
        sizes += sizes.empty() ? "" : " OR ";
        sizes += "st.papersize LIKE ? ESCAPE '\\'";
        // Dropping the leading "%" turns "contains" into "starts with": "A1" is sent as "A1%". The
        // values are appended in the order the conditions are written, after those of plotScope.
        params.push_back(containsPattern(s).substr(1));
    }
    where += " AND (" + sizes + ")";
    // The same "name[number]" form that the project column shows, so a filter can be typed as it
    // is seen, brackets included.
    const std::string projectText = sql::Concat(c.engine(), {"p.name", "'['", "p.prjnumber", "']'"});
    const std::pair<const std::string*, std::string> likes[] = {
        {&filter.name, "f.name"}, {&filter.project, projectText}, {&filter.specialty, "s.name"}};
    for (const auto& [value, term] : likes) {
        const std::string t = dbops::TrimWhiteSpace(*value);
        // A filter of blanks counts as empty and adds neither a condition nor a value.
        if (t.empty()) continue;
        where += " AND " + term + " LIKE ? ESCAPE '\\'";
        params.push_back(containsPattern(t));
    }
    auto found = stmt::Rows(c,
                            "SELECT st.fid, f.name, p.name, p.prjnumber, s.name, st.papercount, st.papersize, "
                            "fh.dwgsize, u.firstname, st.printtime, pc.costing" +
                                where + " ORDER BY st.fid, st.printtime DESC",
                            params, 11);
    if (!found) return std::nullopt;
    for (const auto& r : *found) {
        PlotDetail d;
        d.fid = stmt::IntOf(r[0]);
        d.name = stmt::StoredText(r[1]);
        // The LEFT JOIN gives NULL when the file's project is not found; the text then stays empty
        // instead of showing bare brackets.
        if (r[2].vt() != adodb::VT_NULL) d.project = stmt::StoredText(r[2]) + "[" + stmt::StoredText(r[3]) + "]";
        d.specialty = stmt::StoredText(r[4]);
        d.sheets = stmt::IntOf(r[5]);
        d.size = stmt::StoredText(r[6]);
        // Only the letters a to z are raised, byte by byte, so other characters in the text are
        // left as they are.
        for (char& ch : d.drawingSize = stmt::StoredText(r[7]))
            if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
        d.user = stmt::StoredText(r[8]);
        d.printTime = dayText(r[9], "%04d-%02d-%02d %02d:%02d:%02d");
        // The price as the table's numeric(8, 4) column gives it.
        d.cost = std::round(stmt::RealOf(r[10]) * 10000.0) / 10000.0;
        out.push_back(std::move(d));
    }
    return out;
}

std::optional<std::vector<PlotCondition>> GetPlotConditions(PlotKind kind) {
    Conn c = Conn::PerCall();
    if (!c.ok()) return std::nullopt;
    std::vector<PlotCondition> out;
    // Each kind ends up as id, parent and text, with 0 as the parent at the top. A negative parent
    // is raised to 0.
    switch (kind) {
    case PlotKind::Project: {
        auto found = stmt::Rows(c,
                                "SELECT p.id, p.name, p.prjnumber, l.pcode FROM projects p "
                                "LEFT JOIN project_levels l ON l.ccode = p.id ORDER BY p.id",
                                {}, 4);
        if (!found) return std::nullopt;
        for (const auto& r : *found)
            out.push_back({stmt::IntOf(r[0]), std::max(0, stmt::IntOf(r[3])),
                           stmt::StoredText(r[1]) + "[" + stmt::StoredText(r[2]) + "]"});
        return out;
    }
    case PlotKind::Specialty:
    case PlotKind::Department: {
        const bool dept = kind == PlotKind::Department;
        // The constant 0 in the specialty query stands where departments have their parent, so one
        // loop reads both.
        auto found = stmt::Rows(c,
                                dept ? "SELECT id, name, pid FROM department ORDER BY id"
                                     : "SELECT id, name, 0 FROM specialities ORDER BY id",
                                {}, 3);
        if (!found) return std::nullopt;
        for (const auto& r : *found)
            out.push_back({stmt::IntOf(r[0]), std::max(0, stmt::IntOf(r[2])), stmt::StoredText(r[1])});
        return out;
    }
    case PlotKind::Person: {
        // One statement, so each name keeps its own id.
        auto found = stmt::Rows(
            c, "SELECT userid, firstname FROM users ORDER BY " + sql::GbkOrder(c.engine(), "firstname") + ", userid",
            {}, 2);
        if (!found) return std::nullopt;
        for (const auto& r : *found) out.push_back({stmt::IntOf(r[0]), 0, stmt::StoredText(r[1])});
        return out;
    }
    }
    return out;
}

std::optional<win::DateTime> GetServerNow() {
    Conn c = Conn::PerCall();
    win::DateTime now;
    now.year = 0;  // stays 0 when the server gives no row
    if (dbops::GetServerTime(c, now) != 1 || now.year == 0) return std::nullopt;
    return now;
}

std::optional<std::array<double, 5>> ReadPaperCosts() {
    Conn c = Conn::PerCall();
    if (!c.ok()) return std::nullopt;
    auto found = stmt::Rows(c, "SELECT costing FROM papercost ORDER BY id", {}, 1);
    // Five rows are required, and rows beyond the fifth are ignored. Position i is taken as size
    // Ai, so the order of the ids has to run from A0 to A4.
    if (!found || found->size() < 5) return std::nullopt;
    std::array<double, 5> out{};
    for (size_t i = 0; i < 5; ++i) out[i] = stmt::RealOf((*found)[i][0]);
    return out;
}

namespace {

// The index is shared by the prices, the changed flags and the loaded rows; the order must stay A0
// to A4.
const char* const kPaperSizes[] = {"A0", "A1", "A2", "A3", "A4"};

dbops::LoadedRows paperCostRead(size_t size) {
    return dbops::RowsRead("SELECT costing FROM papercost WHERE papertype = ?", {kPaperSizes[size]}, 1);
}

}  // namespace

std::optional<PaperCostsAsLoaded> LoadPaperCosts() {
    PaperCostsAsLoaded out;
    Conn c = Conn::PerCall();
    // All five rows are listed in size order, because the save picks them by the same index.
    for (size_t i = 0; i < 5; ++i) out.rows.push_back(paperCostRead(i));
    // The rows first: a price stored between the two reads makes the save
    // refuse, never pass over it.
    if (dbops::LoadRecord(c, out.rows) != 1) return std::nullopt;
    const auto prices = ReadPaperCosts();
    if (!prices) return std::nullopt;
    out.prices = *prices;
    return out;
}

int SavePaperCosts(const std::array<double, 5>& prices, const std::array<bool, 5>& changed,
                   PaperCostsAsLoaded& loaded) {
    Conn c = Conn::PerCall();
    if (!c.ok()) return 0;
    // Holds only the changed sizes, so a change made elsewhere to a price that is not being saved
    // does not block this save.
    dbops::LoadedRecord guarded;
    for (size_t i = 0; i < 5; ++i)
        if (changed[i]) guarded.push_back(i < loaded.rows.size() ? loaded.rows[i] : paperCostRead(i));
    // The updates run inside the guarded call on the connection it hands in, and the first one
    // that fails ends them with false.
    const dbops::RowCheck held = dbops::WriteAndAdvance(c, guarded, [&](Conn& in) {
        for (size_t i = 0; i < 5; ++i)
            if (changed[i] && !stmt::Run(in, "UPDATE papercost SET costing = ? WHERE papertype = ?",
                                         {prices[i], kPaperSizes[i]}))
                return false;
        return true;
    });
    if (held == dbops::RowCheck::Changed) return -3;
    if (held != dbops::RowCheck::Unchanged) return -1;
    // k counts the changed sizes while i counts all: with A1 and A3 changed, guarded[0] goes to
    // rows[1] and guarded[1] to rows[3]. This is done only after a successful write, so that a
    // second save from the same dialog compares with what was just stored.
    for (size_t i = 0, k = 0; i < 5; ++i)
        if (changed[i]) {
            if (i < loaded.rows.size()) loaded.rows[i] = guarded[k];
            loaded.prices[i] = prices[i];
            ++k;
        }
    return 1;
}

}  // namespace helm
