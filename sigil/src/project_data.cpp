/*
 * Reads and changes project, assignment, template and drawing records, and moves drawing files
 * between the database, the temporary folder and a target folder. The lookups and the search open
 * a connection per call, while the functions that handle stored drawings use the caller's. Changes
 * of more than one step run in a transaction that counts only once it is committed. The file
 * functions meet through fixed names in the temporary folder, so the work file must be there
 * before it is stored or copied.
 */
#include "project_data.h"

#include <filesystem>
#include <fstream>

#include "dbops/drawings/attributes.h"
#include "dbops/drawings/rows.h"
#include "dbops/drawings/store.h"
#include "dbops/sql/id_allocation.h"
#include "dbops/sql/statements.h"
#include "drawing_store.h"
#include "module.h"
#include "queries.h"
#include "win/gbk.h"
#include "win/paths.h"
#include "workstation.h"

namespace sigil {

using namespace dbops::stmt;

namespace {

// The first value of the query as a number; -1 without a row or on failure.
int firstNumber(const std::string& sql, const adodb::Params& params) {
    auto c = dbops::Conn::PerCall();
    if (!c.ok()) return -1;
    adodb::Variant v;
    // A null in the first row counts as no value and also gives -1.
    return FirstValue(c, sql, params, v) == 1 && !v.IsNull() ? IntOf(v) : -1;
}

// Walks are bounded: a level table with a cycle must not hang the module.
constexpr int kMaxLevels = 256;

}  // namespace

// No check is made for an existing assignment; a repeated call tries a second insert, which only
// the table's own rules could refuse.
int AddAssign(int projectId, int userId, int workStageId) {
    auto c = dbops::Conn::PerCall();
    if (!c.ok()) return -1;
    return Run(c, "INSERT INTO ASSIGN (PID, UserID, WID) VALUES (?, ?, ?)", {projectId, userId, workStageId}) ? 1 : -1;
}

int GetProjectIdByName(const std::string& name) {
    return firstNumber("SELECT id FROM projects WHERE name = ?", {name});
}

// An empty name is answered without opening a connection, while GetProjectIdByName sends it to the
// database like any other.
int FindProjectIdByName(const std::string& name) {
    if (name.empty()) return -1;
    return firstNumber("SELECT ID FROM Projects WHERE Name = ?", {name});
}

int GetUserPriority(int userId) { return firstNumber("SELECT Priority FROM Users WHERE UserID = ?", {userId}); }

int AddProject(const std::string& name, const std::string& number) {
    const int manager = ReadUID();
    if (manager < 1) return -1;
    auto c = dbops::Conn::PerCall();
    if (!c.ok()) return -1;
    Transaction t(c);
    if (!t.begun()) return -1;
    // The id is taken inside the transaction that inserts the row, on the same connection. A
    // return before the commit gives up the new project, and -1 is also the answer if the commit
    // itself fails.
    const int id = dbops::AllocateId(c, "Projects", "ID");
    if (id < 1) return -1;
    if (!Run(c, "INSERT INTO PROJECTS (ID, NAME, PrjNumber, PStatus, Manager) VALUES (?, ?, ?, 0, ?)",
             {id, name, number, manager}))
        return -1;
    return t.commit() ? id : -1;
}

// Climbs from the template's pid through pcode until a level has flag 0 or 1. For pid 12 whose
// level has flag 2 and pcode 5, level 5 is read next, and its name is taken if its flag fits. The
// name is written only on success, so pass it in empty to recognise a miss.
void GetTemplateLevelName(int templateId, std::string& name) {
    auto c = dbops::Conn::PerCall();
    if (!c.ok()) return;
    adodb::Variant pid;
    if (FirstValue(c, "SELECT pid FROM STemplates WHERE SID = ?", {templateId}, pid) != 1) return;
    int code = IntOf(pid);
    for (int step = 0; step < kMaxLevels; ++step) {
        auto rows = Rows(c, "SELECT pcode, flag, name FROM project_levels WHERE ccode = ?", {code}, 3);
        if (!rows || rows->empty()) return;
        const Row& r = rows->front();
        const int flag = IntOf(r[1]);
        // The null test keeps a level without a flag from being taken for one with flag 0.
        if (!r[1].IsNull() && (flag == 0 || flag == 1)) {
            name = Text(r[2]);
            return;
        }
        code = IntOf(r[0]);
    }
}

// Appends to name, so text already in it becomes a prefix. With an empty name, the values "A/1"
// and "Plan", file 42 and version 3, the result is "A_1_Plan_S42_3.dxf" before the final
// reduction. Without any values it is "_S42_3.dxf".
void BuildStoredDrawingName(dbops::Conn& conn, int fid, int version, std::string& name) {
    if (!conn.ok()) return;
    auto ids = Rows(conn,
                    "SELECT ID FROM Attributes WHERE Required IN (1, 5, 6, 7, 8, 14) ORDER BY Required", {}, 1);
    std::vector<int> present;
    dbops::ReadAttributeColumnIds(conn, present);
    std::string joined;
    if (ids)
        for (const Row& r : *ids) {
            const int id = IntOf(r[0]);
            // An attribute may be defined without having a column in DrAttributes; selecting such
            // a column would make the query fail.
            if (std::find(present.begin(), present.end(), id) == present.end()) continue;
            adodb::Variant v;
            // The column name is made from the id alone.
            if (FirstValue(conn, "SELECT " + dbops::AttributeColumn(id) + " FROM DrAttributes WHERE FID = ?", {fid}, v) !=
                1)
                continue;
            std::string value = Text(v);
            if (value.empty()) continue;
            // A value is part of a file name, never a path.
            for (char& ch : value)
                if (ch == '/' || ch == '\\') ch = '_';
            if (!joined.empty()) joined += "_";
            joined += value;
        }
    name += joined + "_S" + std::to_string(fid) + "_" + std::to_string(version) + ".dxf";
    name = win::SafeFileName(name);
}

bool StoreSourceDrawing(dbops::Conn& conn, int sourceId) {
    if (!conn.ok()) return false;
    std::string temp;
    GetZTempPath(1024, temp);
    // The blob is written into an existing row only: a missing row is a failure.
    Transaction tx(conn);
    // The row is looked up inside the same transaction as the write that follows.
    if (!tx.begun() || AnyRow(conn, "SELECT id FROM drsrcfiles WHERE id = ?", {sourceId}) != 1) return false;
    if (!dbops::UpdateSrcDwgBlob(conn, temp, sourceId, StoreSizes())) return false;
    return tx.commit();
}

// Saves under the same work file name that StoreSourceDrawing reads, so the two can be used as a
// pair around an edit.
bool FetchSourceDrawing(dbops::Conn& conn, int sourceId) {
    if (!conn.ok()) return false;
    std::string temp;
    GetZTempPath(1024, temp);
    return dbops::LoadBlobToFile(conn.db(), "drsrcfiles", "id", "srcfblob", sourceId,
                                 temp + dbops::SourceWorkFileName(sourceId));
}

bool CopyStoredDrawingAs(dbops::Conn& conn, const std::string& folder, int fid, int version) {
    std::string temp;
    GetZTempPath(1024, temp);
    const std::string from =
        temp + "F" + std::to_string(fid) + (version == 0 ? std::string() : "_" + std::to_string(version)) + ".dxf";
    std::string name;
    BuildStoredDrawingName(conn, fid, version, name);
    // BuildStoredDrawingName leaves the name empty when the connection is not usable, so that
    // failure is caught here before any copying.
    if (name.empty() || folder.empty()) return false;
    std::error_code ec;
    // A file of the same name in the folder is replaced. The error code form reports a failed copy
    // through ec and does not throw.
    std::filesystem::copy_file(from, (folder.back() == '/' ? folder : folder + "/") + name,
                               std::filesystem::copy_options::overwrite_existing, ec);
    return !ec;
}

// The range limits go into the query, but the conditions are tested here row by row. They pair
// with attributeIds by position, and a shorter list leaves the remaining attributes unconditioned.
bool FindStampFiles(int templateId, int lower, int upper, const std::vector<int>& attributeIds,
                    const std::vector<std::string>& conditions, std::vector<StoredDrawingEntry>& found) {
    found.clear();
    auto c = dbops::Conn::PerCall();
    if (!c.ok()) return false;
    std::vector<int> present;
    if (!dbops::ReadAttributeColumnIds(c, present)) return false;
    std::string columns;
    for (int id : attributeIds) {
        const bool there = std::find(present.begin(), present.end(), id) != present.end();
        // NULL holds the place of a missing column, so result column 2 + i still belongs to
        // attributeIds[i]. For ids 5 and 9 with no column for 9, the third column holds 5 and the
        // fourth is null.
        columns += ", " + (there ? "a." + dbops::AttributeColumn(id) : std::string("NULL"));
    }
    std::string sql = "SELECT d.FID, d.LastVersion" + columns +
                      " FROM DrFiles d JOIN DrAttributes a ON a.FID = d.FID WHERE a.SID = ?";
    // The parameters must be added in the order of the question marks: template, lower bound,
    // upper bound.
    adodb::Params params{templateId};
    if (lower >= 0) {
        sql += " AND d.FID >= ?";
        params.push_back(lower);
    }
    if (upper >= 0) {
        sql += " AND d.FID <= ?";
        params.push_back(upper);
    }
    sql += " ORDER BY d.FID";
    auto rows = Rows(c, sql, params, 2 + static_cast<int>(attributeIds.size()));
    if (!rows) return false;
    for (const Row& r : *rows) {
        StoredDrawingEntry e;
        e.fid = IntOf(r[0]);
        e.versions = IntOf(r[1]);
        // The newest version is the initial choice.
        e.chosenVersion = e.versions;
        bool meets = true;
        for (size_t i = 0; i < attributeIds.size(); ++i) {
            const bool there = std::find(present.begin(), present.end(), attributeIds[i]) != present.end();
            e.values.push_back(Text(r[2 + i]));
            const std::string cond = i < conditions.size() ? conditions[i] : std::string();
            if (cond.empty()) continue;
            const std::string value = e.values.back();
            bool contains = false;
            // Slides a window of the condition's length over the value: "a1" in "Plan-A1" is tried
            // at 0 to 5 and matches at 5. Adding to p, not subtracting the lengths, avoids
            // unsigned wraparound when the value is the shorter one. A missing column never
            // matches.
            for (size_t p = 0; there && p + cond.size() <= value.size() && !contains; ++p)
                contains = win::textEqualsNoCase(value.substr(p, cond.size()), cond);
            meets = meets && contains;
        }
        if (meets) found.push_back(std::move(e));
    }
    // An empty result is still a success; false is kept for a failed connection or query.
    return true;
}

void WriteProjectLog(const std::string& a, const std::string& b, const std::string& c, const std::string& d) {
    if (State().fileNamePos == 0) return;  // no folder of its own
    std::string now;
    GetServerTimeStr(now);
    // Binary mode keeps the line end a single "\n" on Windows too, and append mode preserves the
    // earlier entries.
    std::ofstream out(BesideModule("zunroproj.log"), std::ios::app | std::ios::binary);
    if (!out) return;
    out << a << '\t' << b << '\t' << now << '\t' << c << '\t' << d << '\n';
}

}  // namespace sigil
