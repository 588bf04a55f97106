/*
 * Reads and writes single rows of drfiles, drattributes and drfilehistory, with the attribute and
 * file state lookups that go with them. The writes hand their statement to WriteIntoProject or
 * WriteIntoDrawing as a callback and turn the outcome into 0 or -1. Attribute values live in
 * columns named after the attribute id, so statements over them are put together from
 * distinctColumns, with the values bound in the order of their question marks. Most lookups tell a
 * failed read from a missing row, but FindDrawingByValues and IsFileCreator give one answer for
 * both.
 */
#include "dbops/drawings/rows.h"

#include <set>

#include "adodb/sql.h"
#include "dbops/drawings/stored_files.h"
#include "dbops/projects/moved_out.h"
#include "dbops/sql/generic.h"
#include "dbops/sql/statements.h"
#include "dbops/text/trims.h"

namespace dbops {

using stmt::IntOf;
using stmt::Rows;
using stmt::Run;
using stmt::Text;

namespace {

// Each attribute once (the first value wins), ids below 1 left out: a
// column named twice fails an update on PostgreSQL.
AttributeValues distinctColumns(const AttributeValues& values) {
    AttributeValues out;
    std::set<int> seen;
    for (const auto& [id, value] : values)
        if (id > 0 && seen.insert(id).second) out.emplace_back(id, value);
    return out;
}

// Appends "<separator>A<id> = ?" for each attribute once and binds its value.
void appendColumnTerms(const AttributeValues& values, const char* separator, std::string& sql,
                       adodb::Params& params) {
    for (const auto& [id, value] : distinctColumns(values)) {
        sql += separator + AttributeColumn(id) + " = ?";
        params.emplace_back(value);
    }
}

// A stored value compared with a bound one as the original server's "="
// compared them: without case and without trailing blanks on either side.
std::string sameValueTerm(Conn& conn, int attributeId) {
    return adodb::sql::CiEquals(conn.engine(), AttributeColumn(attributeId), "?");
}

}  // namespace

// An id below 1 gives an empty name, which would break the SQL around it, so callers check or
// filter the ids first.
std::string AttributeColumn(int attributeId) {
    return attributeId > 0 ? "a" + std::to_string(attributeId) : std::string();
}

int InsertDrFileRow(Conn& conn, const NewDrawingRow& row) {
    if (!conn.ok()) return -1;
    return WriteIntoProject(conn, row.projectId, [&] {
        return Run(conn,
               "INSERT INTO drfiles (fid, create_date, create_by, lastversion, filetype, fileext, cowner, "
               "wstage, pid, shelftype, name, spec, srcfid, cadversion, filestateid) "
               "VALUES (?, ?, ?, 0, 0, ?, ?, ?, ?, 0, ?, ?, ?, ?, 1)",
               {row.fid, DateParam(row.createDate), row.userId, std::string(kDrawingExt), row.userId, row.stage,
                row.projectId, row.name, row.speciality, row.sourceId, row.cadVersion});
    }) ? 0 : -1;
}

int SetDrFileState(Conn& conn, int fid, int fileStateId, const std::string& englishName) {
    if (!conn.ok()) return -1;
    return WriteIntoDrawing(conn, fid, [&] {
        // The state id goes into paperstyleid, the column ReadDrawingFileState joins on. The
        // spelling englihtname is shared by the statements here that use the column and has to
        // stay alike in them.
        return Run(conn, "UPDATE drfiles SET paperstyleid = ?, englihtname = ? WHERE fid = ?",
                   {fileStateId, englishName, fid});
    }) ? 0 : -1;
}

int InsertDrAttributesRow(Conn& conn, int fid, int templateId, int projectId, const AttributeValues& values) {
    if (!conn.ok()) return -1;
    // columns, marks and params have to grow together. The values (5, x), (5, y), (0, z) give
    // "fid, sid, pid, a5" with four marks, and x is the value bound.
    std::string columns = "fid, sid, pid", marks = "?, ?, ?";
    adodb::Params params{fid, templateId, projectId};
    for (const auto& [id, value] : distinctColumns(values)) {
        columns += ", " + AttributeColumn(id);
        marks += ", ?";
        params.emplace_back(value);
    }
    return WriteIntoProject(conn, projectId, [&] {
        return Run(conn, "INSERT INTO drattributes (" + columns + ") VALUES (" + marks + ")", params);
    }) ? 0 : -1;
}

// Returns 1 with id set, 0 with id untouched when no attribute has the code, and -1 on failure; of
// several attributes the lowest id wins.
int FindAttributeByRequired(Conn& conn, int code, int& id) {
    if (!conn.ok()) return -1;
    const auto rows = Rows(conn, "SELECT id FROM attributes WHERE required = ? ORDER BY id", {code}, 1);
    if (!rows) return -1;
    if (rows->empty()) return 0;
    id = IntOf((*rows)[0][0]);
    return 1;
}

int CountDrawingNumberRows(Conn& conn, int projectId, int attributeId, const std::string& value) {
    if (!conn.ok() || attributeId < 1) return -1;
    const auto rows =
        Rows(conn, "SELECT COUNT(*) FROM drattributes WHERE pid = ? AND " + sameValueTerm(conn, attributeId),
             {projectId, value}, 1);
    // COUNT gives one row even when nothing matches, so an empty result is a failure and not a
    // zero.
    if (!rows || rows->empty()) return -1;
    return IntOf((*rows)[0][0]);
}

// Answers 1 to go on, 0 to stop and -1 on failure, which includes finding no attribute with the
// code 7. A number that is blank or not given passes unasked. A number already in use, say D-1
// found twice, is put to ask, and without a callback the answer is 0.
int CheckDrawingNumber(Conn& conn, int projectId, const AttributeValues& values, const DrawingNumberQuestion& ask) {
    int numberId = 0;
    if (FindAttributeByRequired(conn, 7, numberId) != 1) return -1;
    std::string number;
    for (const auto& [id, value] : values)
        if (id == numberId) {
            number = TrimWhiteSpace(value);
            break;
        }
    if (number.empty()) return 1;
    const int used = CountDrawingNumberRows(conn, projectId, numberId, number);
    if (used < 0) return -1;
    if (used == 0) return 1;
    return ask && ask(number) ? 1 : 0;
}

int UpdateDrFileVersionRow(Conn& conn, int fid, int version, int stage, int sourceId, const FileStateEntry* state) {
    if (!conn.ok()) return -1;
    return WriteIntoDrawing(conn, fid, [&] {
        // Without a state the two state columns keep what they hold; writing empty values instead
        // would wipe the drawing's state.
        return state ? Run(conn,
                    "UPDATE drfiles SET lastversion = ?, wstage = ?, srcfid = ?, paperstyleid = ?, englihtname = ? "
                    "WHERE fid = ?",
                    {version, stage, sourceId, state->id, state->englishName, fid})
              : Run(conn, "UPDATE drfiles SET lastversion = ?, wstage = ?, srcfid = ? WHERE fid = ?",
                    {version, stage, sourceId, fid});
    }) ? 0 : -1;
}

int UpdateDrAttributesRow(Conn& conn, int fid, int templateId, int projectId, const AttributeValues& values) {
    if (!conn.ok()) return -1;
    std::string sets = "sid = ?, pid = ?";
    adodb::Params params{templateId, projectId};
    appendColumnTerms(values, ", ", sets, params);
    // fid is bound last because its mark comes last, in the WHERE clause behind the attribute
    // terms.
    params.emplace_back(fid);
    // The drawing's project now and the one it is given.
    return WriteIntoDrawing(conn, fid, [&] {
        return ProjectOpenToWrites(conn, projectId) &&
               Run(conn, "UPDATE drattributes SET " + sets + " WHERE fid = ?", params);
    }) ? 0 : -1;
}

int UpdateHistoryRow(Conn& conn, int fid, int version, int nextUser, int currentUser, int stage,
                     const std::string& timeText) {
    if (!conn.ok()) return -1;
    return WriteIntoDrawing(conn, fid, [&] {
        return Run(conn,
                   "UPDATE drfilehistory SET actdate = ?, nextuid = ?, currentuid = ?, wid = ? "
                   "WHERE fid = ? AND version = ?",
                   {DateParam(timeText), nextUser, currentUser, stage, fid, version});
    }) ? 0 : -1;
}

int UpdateDrFileNameRow(Conn& conn, int fid, const std::string& name) {
    if (!conn.ok()) return -1;
    return WriteIntoDrawing(conn, fid, [&] { return Run(conn, "UPDATE drfiles SET name = ? WHERE fid = ?", {name, fid}); })
               ? 0
               : -1;
}

// No match and a failed query both give -1. Several matches give the lowest fid, and with no
// usable values the template and project alone decide.
int FindDrawingByValues(Conn& conn, int templateId, int projectId, const AttributeValues& values) {
    if (!conn.ok()) return -1;
    std::string where = "sid = ? AND pid = ?";
    adodb::Params params{templateId, projectId};
    for (const auto& [id, value] : distinctColumns(values)) {
        where += " AND " + sameValueTerm(conn, id);
        params.emplace_back(value);
    }
    const auto rows = Rows(conn, "SELECT fid FROM drattributes WHERE " + where + " ORDER BY fid", params, 1);
    if (!rows || rows->empty()) return -1;
    return IntOf((*rows)[0][0]);
}

int CountDrFileRows(Conn& conn, int fid) {
    if (!conn.ok()) return -1;
    const auto rows = Rows(conn, "SELECT COUNT(*) FROM drfiles WHERE fid = ?", {fid}, 1);
    if (!rows || rows->empty()) return -1;
    return IntOf((*rows)[0][0]);
}

// withoutRow is the answer both for a fid below 1 and for a missing row; a caller that passes -1
// cannot tell either from a failure.
int ReadDrFileSrcFid(Conn& conn, int fid, int withoutRow) {
    if (!conn.ok()) return -1;
    if (fid < 1) return withoutRow;
    const auto rows = Rows(conn, "SELECT srcfid FROM drfiles WHERE fid = ?", {fid}, 1);
    if (!rows) return -1;
    return rows->empty() ? withoutRow : IntOf((*rows)[0][0]);
}

// A failed query counts as not being the creator.
int IsFileCreator(Conn& c, int userId, int fid) {
    return stmt::AnyRow(c, "SELECT FID FROM DrFiles WHERE FID = ? AND Create_By = ?", {fid, userId}) == 1 ? 1 : 0;
}

// Returns 1 for success and 0 for a failed query, not the -1 used elsewhere, and appends to fids
// without clearing it.
int getNeedFids(Conn& c, int sourceId, std::vector<unsigned>& fids) {
    auto rows = Rows(c, "SELECT fid FROM drfiles WHERE srcfid = ?", {sourceId}, 1);
    if (!rows) return 0;
    for (auto& r : *rows) fids.push_back(static_cast<unsigned>(IntOf(r[0])));
    return 1;
}

int ReadDrawingSpecAndAttribute(Conn& conn, int fid, int attributeId, int& spec, std::string& value) {
    if (!conn.ok() || attributeId < 1) return -1;
    const auto file = Rows(conn, "SELECT spec FROM drfiles WHERE fid = ?", {fid}, 1);
    if (!file) return -1;
    if (file->empty()) return 0;
    // spec is already set if the second read fails, so it counts only when the result is 1. A
    // drawing with no attribute row still gives 1, with an empty value.
    spec = IntOf((*file)[0][0]);
    const auto attrs =
        Rows(conn, "SELECT " + AttributeColumn(attributeId) + " FROM drattributes WHERE fid = ?", {fid}, 1);
    if (!attrs) return -1;
    value = attrs->empty() ? std::string() : Text((*attrs)[0][0]);
    return 1;
}

bool ReadFileStates(Conn& conn, std::vector<FileStateEntry>& states) {
    // Cleared before the connection is tested, so a failed call leaves an empty list and not the
    // previous one.
    states.clear();
    if (!conn.ok()) return false;
    const auto rows =
        Rows(conn, "SELECT fsname, filestateid FROM filestate WHERE flag = 1 ORDER BY filestateid", {}, 2);
    if (!rows) return false;
    for (const auto& r : *rows) states.push_back({Text(r[0]), IntOf(r[1]), {}});
    return true;
}

// A drawing whose paperstyleid matches no filestate row gives 0, the same as no drawing. The
// state's flag is not tested, so a state that ReadFileStates leaves out is still read here.
int ReadDrawingFileState(Conn& conn, int fid, FileStateEntry& entry) {
    if (!conn.ok()) return -1;
    const auto rows = Rows(conn,
                           "SELECT s.fsname, d.paperstyleid, d.englihtname FROM drfiles d "
                           "JOIN filestate s ON s.filestateid = d.paperstyleid WHERE d.fid = ?",
                           {fid}, 3);
    if (!rows) return -1;
    if (rows->empty()) return 0;
    entry = {Text((*rows)[0][0]), IntOf((*rows)[0][1]), Text((*rows)[0][2])};
    return 1;
}

}  // namespace dbops
