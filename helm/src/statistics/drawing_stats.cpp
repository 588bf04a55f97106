/*
 * Turns the drawings of one project into "^"-separated text lines and counts them per paper size.
 * One query reads the drawings, a second the title-block values, and the two are matched in memory
 * by file id, because the columns holding those values are only known after a lookup. The header
 * and the lines are built apart and must agree in fields and order for the same paperStyle, since
 * the view splits both at "^" into one grid. The querying functions open the shared connection
 * first and report failure through their result; the title works from the filled statistics alone.
 */
#include "statistics/drawing_stats.h"

#include <unordered_map>

#include "admin/db_connection.h"
#include "dbops/drawings/rows.h"
#include "dbops/drawings/stored_files.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/server_clock.h"
#include "dbops/sql/statements.h"
#include "dbops/text/trims.h"
#include "win/gbk.h"

namespace helm {
namespace {

namespace stmt = dbops::stmt;

// from must not be empty, or the search would match at every step and not end.
std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // text is not replaced again.
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

// "yyyy-mm-dd hh:mi:ss"; empty for NULL.
std::string dateText(const adodb::Variant& v) {
    if (v.vt() == adodb::VT_DATE) return dbops::GetTimeStampText(v.AsDate());
    return stmt::Text(v);
}

// The DrAttributes column of the first attribute with the required code; ""
// when there is none. false when the query failed.
bool attributeColumn(dbops::Conn& c, int required, std::string& column) {
    int id = 0;
    // Three outcomes: negative is a failed query, 1 gives a column, and no match leaves the name
    // empty yet still counts as success.
    const int found = dbops::FindAttributeByRequired(c, required, id);
    if (found < 0) return false;
    column = found == 1 ? dbops::AttributeColumn(id) : std::string();
    return true;
}

// The title-block values of a drawing: 图别, 图号, 图纸名称, 比例.
struct TitleValues {
    std::string kind, number, name, scale;
};

}  // namespace

bool SizeTextLess::operator()(const std::string& a, const std::string& b) const {
    // Strictly below zero, as std::map requires of its order; texts that compare as 0 share one
    // count.
    return win::gbkCompare(a, b) < 0;
}

// Gives 16 columns with paperStyle and 14 without. The two extra ones come after the first six, so
// the columns the print takes by number (0, 1, 2, 4) stay put, while the creator moves between 9
// and 7 and is looked up by its heading there. Renaming that heading breaks the lookup.
std::string DrawingStatHeader(bool paperStyle) {
    return paperStyle ? "序号^图别^图号^图纸名称^图幅^比例^图纸类型^英文名称^图档文件名^创建者姓名^"
                        "创建时间^最后版本入库时间^最后版本创建者^归档时间^最后版本号^备注\n"
                      : "序号^图别^图号^图纸名称^图幅^比例^图档文件名^创建者姓名^创建时间^"
                        "最后版本入库时间^最后版本创建者^归档时间^最后版本号^备注\n";
}

int hasStatProjectRow(int projectId) {
    if (!g_dbConnection.EnsureOpen()) return -1;
    dbops::Conn c = g_dbConnection.Use();
    // The LEFT JOIN keeps a project that has no level row; an inner join would report it as
    // missing, which the view shows as a refusal.
    auto rows = stmt::Rows(c,
                           "SELECT l.name FROM projects p LEFT JOIN project_levels l "
                           "ON l.ccode = p.id WHERE p.id = ?",
                           {projectId}, 1);
    if (!rows) return -1;
    return rows->empty() ? 0 : 1;
}

namespace {
// A file name with its extension: a name stored with it already (a drawing
// checked in whole by its file) does not get it twice.
std::string withExtension(const std::string& name, const std::string& ext) {
    const std::string dotted = "." + ext;
    // The length test guards the subtraction, which would wrap around for a shorter name and make
    // substr throw. With the extension "dwg", "A1.DWG" stays as it is and "A1" becomes "A1.dwg".
    if (name.size() >= dotted.size() &&
        win::textEqualsNoCase(name.substr(name.size() - dotted.size()), dotted))
        return name;
    return name + dotted;
}
}  // namespace

bool getDrawingStats(int projectId, bool paperStyle, DrawingStats& stats) {
    // Lines and counts are added after both queries have succeeded, so a false result leaves stats
    // empty rather than half filled.
    stats = {};
    if (!g_dbConnection.EnsureOpen()) return false;
    dbops::Conn c = g_dbConnection.Use();

    // The inner joins drop a drawing that has no history row for its last version, or no user row
    // for either person; it is then missing from the counts too. A missing filestate row merely
    // leaves that text empty. The order by file id fixes the running numbers. The loop below reads
    // the columns by position.
    auto drawings = stmt::Rows(
        c,
        "SELECT f.fid, h.dwgsize, s.fsname, f.englihtname, f.name, f.fileext, c.firstname, "
        "f.create_date, h.actdate, u.firstname, f.archive_date, f.lastversion "
        "FROM drfiles f "
        "JOIN drfilehistory h ON h.fid = f.fid AND h.version = f.lastversion "
        "JOIN users c ON c.userid = f.create_by "
        "JOIN users u ON u.userid = h.currentuid "
        "LEFT JOIN filestate s ON s.filestateid = f.paperstyleid "
        "WHERE f.pid = ? AND f.fileext = ? AND f.spec IN (SELECT id FROM specialities) "
        "ORDER BY f.fid",
        {projectId, std::string(dbops::kDrawingExt)}, 12);
    if (!drawings) return false;

    std::string kindColumn, numberColumn, nameColumn, scaleColumn;
    if (!attributeColumn(c, 6, kindColumn) || !attributeColumn(c, 7, numberColumn) ||
        !attributeColumn(c, 8, nameColumn) || !attributeColumn(c, 100, scaleColumn))
        return false;
    // Each drawing takes the attribute row of its own file id; a drawing
    // without one shows empty title-block fields.
    std::unordered_map<int, TitleValues> titles;
    {
        const std::string* columns[] = {&kindColumn, &numberColumn, &nameColumn, &scaleColumn};
        std::string select = "SELECT fid";
        // NULL stands in for an undefined attribute so that the positions hold: without a scale
        // attribute r[4] is still there and gives an empty text.
        for (const std::string* col : columns) select += ", " + (col->empty() ? "NULL" : *col);
        auto rows = stmt::Rows(c, select + " FROM drattributes WHERE pid = ?", {projectId}, 5);
        if (!rows) return false;
        // emplace keeps the first row if a file id comes twice.
        for (const stmt::Row& r : *rows)
            titles.emplace(stmt::IntOf(r[0]), TitleValues{stmt::Text(r[1]), stmt::Text(r[2]),
                                                          stmt::Text(r[3]), stmt::Text(r[4])});
    }

    int number = 0;
    for (const stmt::Row& d : *drawings) {
        // Trimmed before counting, so "A1 " and "A1" fall under one size, and the line shows the
        // same text that was counted.
        const std::string size = dbops::TrimWhiteSpace(stmt::Text(d[1]));
        ++stats.sizes[size];
        TitleValues title;
        if (auto it = titles.find(stmt::IntOf(d[0])); it != titles.end()) title = it->second;
        std::string fields[] = {
            std::to_string(++number), title.kind, title.number, title.name, size, title.scale};
        std::string line;
        for (const std::string& f : fields) line += f + "^";
        if (paperStyle) line += stmt::Text(d[2]) + "^" + stmt::Text(d[3]) + "^";
        line += replaceAll(withExtension(stmt::Text(d[4]), stmt::Text(d[5])), ",", "，") + "^";
        line += stmt::Text(d[6]) + "^" + dateText(d[7]) + "^" + dateText(d[8]) + "^" +
                stmt::Text(d[9]) + "^";
        const std::string archived = dateText(d[10]);
        line += (archived.empty() ? std::string(" ") : archived) + "^";
        line += std::to_string(stmt::IntOf(d[11])) + "^";  // 备注 stays empty
        // Runs after the extension is in place, so a stored name "plan_0" also loses its "_0" and
        // shows as "plan" plus the extension. The closing "^" left on the line gives the empty
        // last column when it is split.
        stats.lines.push_back(replaceAll(line, std::string("_0.") + dbops::kDrawingExt,
                                         std::string(".") + dbops::kDrawingExt));
    }
    return true;
}

// With two A1 drawings and one without a size the text ends in "共3张图纸(A1=2)"; if no drawing has a
// size, the brackets stay empty.
std::string DrawingStatTitle(const DrawingStats& stats) {
    if (stats.lines.empty()) return {};
    std::string title = "该项目相关统计: 共" + std::to_string(stats.lines.size()) + "张图纸(";
    bool first = true;
    for (const auto& [size, count] : stats.sizes) {
        // A drawing stored without a frame has no paper size to name; it is
        // counted in the total only.
        if (size.empty()) continue;
        if (!first) title += ", ";
        first = false;
        title += size + "=" + std::to_string(count);
    }
    return title + ")";
}

}  // namespace helm
