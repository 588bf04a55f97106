/*
 * Answers small questions about drawings, their versions, attributes and sources, mostly with one
 * query per function. Results come back through the return value or an out parameter, and nothing
 * is written. The return codes differ: many functions use -1 for failure, but some use the same
 * code for a failure and a missing row, and ReadVersionRemark and AppendDrawingsOfSource report
 * failure as 0. Check the function at hand before testing its result.
 */
#include "dbops/drawings/lookups.h"

#include <algorithm>

#include "dbops/drawings/rows.h"
#include "dbops/drawings/store.h"
#include "dbops/sql/statements.h"
#include "dbops/text/trims.h"
#include "win/gbk.h"

namespace dbops {

using stmt::IntOf;
using stmt::Rows;
using stmt::Text;

namespace {

// The first value of the query as text: 1 found, 0 no row, -1 failure.
int firstText(Conn& conn, const std::string& sql, int key, std::string& text) {
    // text is assigned only when the result is 1; on 0 and -1 the caller's string keeps its old
    // content.
    if (!conn.ok()) return -1;
    const auto rows = Rows(conn, sql, {key}, 1);
    if (!rows) return -1;
    if (rows->empty()) return 0;
    text = Text((*rows)[0][0]);
    return 1;
}

}  // namespace

// Returns how many attributes have the role and puts the lowest id in id. Attributes 3 and 8 with
// the same role give 2 and id 3; no match gives 0 and id -1.
int CountAttributesByRequired(Conn& conn, int required, int& id) {
    id = -1;
    if (!conn.ok()) return -1;
    const auto rows = Rows(conn, "SELECT id FROM attributes WHERE required = ? ORDER BY id", {required}, 1);
    if (!rows) return -1;
    if (!rows->empty()) id = IntOf((*rows)[0][0]);
    return static_cast<int>(rows->size());
}

// A missing template, a template without a project and a failed query all give -1.
int ReadTemplateProject(Conn& conn, int sid) {
    if (!conn.ok()) return -1;
    const auto rows = Rows(conn, "SELECT pid FROM stemplates WHERE sid = ? AND pid IS NOT NULL", {sid}, 1);
    if (!rows || rows->empty()) return -1;
    return IntOf((*rows)[0][0]);
}

// Returns the lastversion column, 0 when the drawing has no row and -1 on failure, so 0 alone does
// not prove that the drawing exists.
int ReadLastVersion(Conn& conn, int fid) {
    if (!conn.ok()) return -1;
    const auto rows = Rows(conn, "SELECT lastversion FROM drfiles WHERE fid = ?", {fid}, 1);
    if (!rows) return -1;
    return rows->empty() ? 0 : IntOf((*rows)[0][0]);
}

// On Postgres, FOR UPDATE holds the row until the surrounding transaction ends, so the caller must
// have one open for the lock to outlast this call. Other engines run the same select without the
// clause.
int LockLastVersion(Conn& conn, int fid) {
    if (!conn.ok()) return -1;
    const bool pg = conn.engine() == adodb::Engine::Postgres;
    const auto row = Rows(conn, pg ? "SELECT fid FROM drfiles WHERE fid = ? FOR UPDATE" : "SELECT fid FROM drfiles WHERE fid = ?",
                          {fid}, 1);
    // A missing drawing is an error here, unlike in ReadLastVersion, because there is no row to
    // lock.
    if (!row || row->empty()) return -1;
    // The version is taken from the file history, not from drfiles.lastversion, and only after the
    // row has been selected, so on Postgres it is read under the lock.
    return getVersionFromFileHistory(conn, fid);
}

// Returns the wid of that version; a missing version and a failed query both give -1.
int ReadVersionStage(Conn& conn, int fid, int version) {
    if (!conn.ok()) return -1;
    const auto rows = Rows(conn, "SELECT wid FROM drfilehistory WHERE fid = ? AND version = ?", {fid, version}, 1);
    if (!rows || rows->empty()) return -1;
    return IntOf((*rows)[0][0]);
}

// Returns 1 when the version's row was read. On 0 the remark is left as it was, and a missing row
// cannot be told from a failure.
int ReadVersionRemark(Conn& conn, int fid, int version, std::string& remark) {
    if (fid < 0 || !conn.ok()) return 0;
    const auto rows =
        Rows(conn, "SELECT remark FROM drfilehistory WHERE fid = ? AND version = ?", {fid, version}, 1);
    if (!rows || rows->empty()) return 0;
    remark = win::gbkTruncate(Text((*rows)[0][0]), 511);
    return 1;
}

// Appends in ascending version order without clearing the vector, so a caller that reuses one must
// empty it first.
bool ReadStoredVersions(Conn& conn, int fid, std::vector<StoredVersion>& versions) {
    if (!conn.ok()) return false;
    // A version whose user is gone is listed all the same.
    const auto rows = Rows(conn,
                           "SELECT h.version, h.actdate, u.firstname FROM drfilehistory h "
                           "LEFT JOIN users u ON u.userid = h.currentuid WHERE h.fid = ? ORDER BY h.version",
                           {fid}, 3);
    if (!rows) return false;
    for (const auto& r : *rows) {
        StoredVersion v;
        v.version = IntOf(r[0]);
        // A value that is not a date, such as NULL, leaves actDate at its default. Otherwise the
        // time is cut to the minute: 10:42:37 becomes 10:42:00.
        if (r[1].vt() == adodb::VT_DATE) {
            v.actDate = r[1].AsDate();
            v.actDate.second = 0;
            v.actDate.millisecond = 0;
        }
        v.firstName = Text(r[2]);
        versions.push_back(std::move(v));
    }
    return true;
}

// Adds the drawings that share both source and project with fid. An unknown fid gives 1 and adds
// nothing; 0 means a query failed. The drawing itself matches its own source and project, so it
// can be among the results.
int AppendDrawingsOfSource(Conn& conn, int fid, std::vector<unsigned>& fids, const int* shelfType) {
    if (!conn.ok()) return 0;
    const auto drawing = Rows(conn, "SELECT srcfid, pid FROM drfiles WHERE fid = ?", {fid}, 2);
    if (!drawing) return 0;
    if (drawing->empty()) return 1;
    const int source = IntOf((*drawing)[0][0]), project = IntOf((*drawing)[0][1]);
    // A drawing without a source finds the project's other drawings without one.
    std::string sql = source == 0 ? "SELECT fid FROM drfiles WHERE (srcfid = ? OR srcfid IS NULL) AND pid = ?"
                                  : "SELECT fid FROM drfiles WHERE srcfid = ? AND pid = ?";
    // Parameters must follow the order of the markers: source, project, then the shelf type. A
    // null shelfType means no filter, whereas a pointer to 0 filters on 0.
    adodb::Params params{source, project};
    if (shelfType) {
        sql += " AND shelftype = ?";
        params.emplace_back(*shelfType);
    }
    const auto rows = Rows(conn, sql + " ORDER BY fid", params, 1);
    if (!rows) return 0;
    for (const auto& r : *rows) {
        const auto id = static_cast<unsigned>(IntOf(r[0]));
        // Ids already in the list are skipped and keep their place: {12} with rows 10, 12 and 15
        // becomes {12, 10, 15}.
        if (std::find(fids.begin(), fids.end(), id) == fids.end()) fids.push_back(id);
    }
    return 1;
}

// Returns 1 with a title, 0 when there is nothing to build one from, and -1 on failure. The name
// is cleared first, so it is empty unless the result is 1.
int SourceDrawingTitle(Conn& conn, int fid, std::string& name) {
    name.clear();
    if (!conn.ok()) return -1;
    int drawingName = 0, projectName = 0;
    const int hasName = FindAttributeByRequired(conn, 8, drawingName);
    const int hasProject = FindAttributeByRequired(conn, 1, projectName);
    if (hasName < 0 || hasProject < 0) return -1;
    if (hasName == 0 && hasProject == 0) return 0;
    // Both columns are needed: one role without an attribute has no column.
    if (hasName == 0 || hasProject == 0) return -1;
    const int source = ReadDrFileSrcFid(conn, fid, 0);
    if (source < 0) return -1;
    if (source == 0) return 0;
    // Column names cannot be bound as parameters, so they are built from the integer attribute
    // ids. Several drawings may share the source; ordering by fid makes the lowest one with an
    // attribute row supply the title.
    const auto rows = Rows(conn,
                           "SELECT " + AttributeColumn(drawingName) + ", " + AttributeColumn(projectName) +
                               " FROM drattributes WHERE fid IN (SELECT fid FROM drfiles WHERE srcfid = ?) "
                               "ORDER BY fid",
                           {source}, 2);
    if (!rows) return -1;
    if (rows->empty()) return 0;
    // Trimmed after the cut, so a blank left at the end by the truncation goes as well.
    const std::string drawing = TrimBlanksAndTabs(win::gbkTruncate(Text((*rows)[0][0]), 511));
    const std::string project = TrimBlanksAndTabs(win::gbkTruncate(Text((*rows)[0][1]), 511));
    // Project "P1", drawing "A-02" and source 17 give "母图_P1_A-02_17".
    name = "母图_" + project + "_" + drawing + "_" + std::to_string(source);
    return 1;
}

int ReadDrawingName(Conn& conn, int fid, std::string& name) {
    return firstText(conn, "SELECT name FROM drfiles WHERE fid = ?", fid, name);
}

int ReadSpecialityName(Conn& conn, int id, std::string& name) {
    return firstText(conn, "SELECT name FROM specialities WHERE id = ?", id, name);
}

}  // namespace dbops
