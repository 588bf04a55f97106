/*
 * Reads, renames and deletes rows of stemplates together with the stfiles, stconfig and
 * stattribute rows that hang on them. A template has its own sid and points through sfid to files
 * and frame parameters, and several templates can share one sfid, so deletes ask who else carries
 * it first. The deletes also look in drattributes for drawings that use the sid. Writers check
 * everything inside the transaction before their first write and commit last. For the frame
 * parameters, FrameParamsAsLoaded takes the record that SaveFrameParams later compares with the
 * database.
 */
#include "projects/stamp_templates.h"

#include <algorithm>

#include "dbops/projects/tree.h"
#include "dbops/sql/changed_columns.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/row_guard.h"
#include "dbops/sql/id_allocation.h"
#include "dbops/sql/statements.h"
#include "dbops/text/trims.h"
#include "win/gbk.h"

namespace helm {

using dbops::Conn;
namespace stmt = dbops::stmt;

namespace {

// Counted in GBK bytes, where a Chinese character takes two: 25 of them make 50 and pass, 26 make
// 52 and are refused.
constexpr size_t kMaxNameBytes = 50;

// The sid of every template that the sids' stored drawings use, with names.
int namesInUse(Conn& c, const std::vector<int>& sids, std::vector<std::string>& names) {
    for (int sid : sids) {
        const int used = stmt::AnyRow(c, "SELECT fid FROM drattributes WHERE sid = ?", {sid});
        if (used < 0) return -1;
        if (!used) continue;
        adodb::Variant v;
        // Only a failed query stops here. A sid whose template row is gone still adds an entry, so
        // its drawings still block the delete.
        if (stmt::FirstValue(c, "SELECT sname FROM stemplates WHERE sid = ?", {sid}, v) < 0) return -1;
        names.push_back(stmt::Text(v));
    }
    return names.empty() ? 0 : 1;
}

// "?, ?, ..." for n values.
std::string marks(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += i ? ", ?" : "?";
    return s;
}

}  // namespace

int DeleteSystemTemplate(int sid, std::string& inUse) {
    Conn c = Conn::PerCall();
    if (!c.ok()) return -1;
    stmt::Transaction t(c);
    if (!t.begun()) return -1;
    adodb::Variant v;
    const int found = stmt::FirstValue(c, "SELECT sfid FROM stemplates WHERE sid = ?", {sid}, v);
    // No row becomes -2, so the caller can tell a template already gone from a query that failed.
    if (found != 1) return found == 0 ? -2 : -1;
    const int sfid = stmt::IntOf(v);
    std::vector<std::string> names;
    const int used = namesInUse(c, {sid}, names);
    if (used != 0) {
        if (used > 0) inUse = names.front();
        return used;
    }
    // The template's own row still exists at this point, so it has to be left out by sid.
    // Otherwise the sfid would look shared every time and its files would stay behind.
    const int shared = stmt::AnyRow(c, "SELECT sid FROM stemplates WHERE sfid = ? AND sid <> ?", {sfid, sid});
    if (shared < 0) return -1;
    if (!shared && (!stmt::Run(c, "DELETE FROM stfiles WHERE id = ?", {sfid}) ||
                    !stmt::Run(c, "DELETE FROM stconfig WHERE sfid = ?", {sfid})))
        return -1;
    if (!stmt::Run(c, "DELETE FROM stattribute WHERE sid = ?", {sid}) ||
        !stmt::Run(c, "DELETE FROM stemplates WHERE sid = ?", {sid}))
        return -1;
    return t.commit() ? 0 : -1;
}

int DeleteProjectTemplateSets(int projectId, std::vector<std::string>& inUse) {
    Conn c = Conn::PerCall();
    if (!c.ok()) return -1;
    std::vector<int> projects;
    // Collects the project ids that the IN list below is built from. It runs before the
    // transaction begins, and any result but 1 ends the call with nothing deleted.
    if (dbops::getChildCcode(c, projectId, projects) != 1) return -1;
    stmt::Transaction t(c);
    if (!t.begun()) return -1;
    adodb::Params params(projects.begin(), projects.end());
    // The text and params belong together, one mark per project id: for projects 3 and 7 it reads
    // "pid IN (?, ?)" with 3 and 7 bound in that order.
    const std::string inProjects = "pid IN (" + marks(projects.size()) + ")";
    const auto sets = stmt::Rows(c, "SELECT sid, sfid FROM stemplates WHERE tag = 1 AND " + inProjects, params, 2);
    if (!sets) return -1;
    std::vector<int> sids, sfids;
    for (const auto& r : *sets) {
        sids.push_back(stmt::IntOf(r[0]));
        sfids.push_back(stmt::IntOf(r[1]));
    }
    // All sets are tested before the first delete, so one set in use keeps every set of the whole
    // project tree.
    const int used = namesInUse(c, sids, inUse);
    if (used != 0) return used;
    for (int sfid : sfids) {
        adodb::Params p = params;
        // The sfid mark stands before the project marks in the query below, so its value must be
        // first: sfid 12 with projects 3 and 7 binds 12, 3, 7.
        p.insert(p.begin(), sfid);
        // Looks for a template that outlives this call: a library template, or a set of a project
        // outside the list. Sets being deleted here don't count, even when they share the sfid
        // with each other.
        const int kept = stmt::AnyRow(
            c, "SELECT sid FROM stemplates WHERE sfid = ? AND (tag = 0 OR NOT (tag = 1 AND " + inProjects + "))", p);
        if (kept < 0) return -1;
        if (!kept && !stmt::Run(c, "DELETE FROM stfiles WHERE id = ?", {sfid})) return -1;
    }
    for (int sid : sids)
        if (!stmt::Run(c, "DELETE FROM stattribute WHERE sid = ?", {sid}) ||
            !stmt::Run(c, "DELETE FROM stemplates WHERE sid = ?", {sid}))
            return -1;
    return t.commit() ? 0 : -1;
}

int RenameTemplate(int sid, const std::string& typed, const std::string& shownName) {
    const std::string name = dbops::TrimWhiteSpace(typed);
    // Tested after trimming, so a name of blanks alone is refused too.
    if (name.empty()) return -1;
    Conn c = Conn::PerCall();
    if (!c.ok()) return -1;
    stmt::Transaction t(c);
    if (!t.begun()) return -1;
    // Compares the stored name with the one the tree showed before anything else is asked, so a
    // rename made elsewhere is reported as -3 and not overwritten.
    const auto shown = dbops::RowAsShown("SELECT sname FROM stemplates WHERE sid = ?", {sid}, {shownName});
    if (const dbops::RowCheck held = dbops::CheckRowsUnchanged(c, shown); held != dbops::RowCheck::Unchanged)
        return held == dbops::RowCheck::Changed ? -3 : -1;
    adodb::Variant tag;
    // The tag narrows the name test below: a library template and a project's set may bear the
    // same name, two library templates may not.
    if (stmt::FirstValue(c, "SELECT tag FROM stemplates WHERE sid = ?", {sid}, tag) != 1) return -1;
    // Under the table's writer lock, so two workstations renaming to one name are served in turn.
    const int taken = dbops::NameTakenForWriting(c, "stemplates",
                                                 "SELECT sid FROM stemplates WHERE sname = ? AND tag = ? AND sid <> ?",
                                                 {name, stmt::IntOf(tag), sid});
    if (taken < 0) return -1;
    if (taken) return -2;
    return stmt::Run(c, "UPDATE stemplates SET sname = ? WHERE sid = ?", {name, sid}) && t.commit() ? 0 : -1;
}

namespace {

// The columns of a frame parameter row, in FrameParams' order.
constexpr const char* kFrameColumns[] = {"stleft", "stright", "sttop", "stbottom", "stinside", "stoutside", "stposition"};

}  // namespace

bool ReadFrameParams(int sfid, std::array<std::optional<FrameParams>, 5>& sizes) {
    // Cleared first, so a failed read leaves no values of an earlier sfid behind.
    sizes = {};
    Conn c = Conn::PerCall();
    if (!c.ok()) return false;
    const auto rows = stmt::Rows(c,
                                 "SELECT dwgflag, stleft, stright, sttop, stbottom, stinside, stoutside, "
                                 "stposition FROM stconfig WHERE sfid = ? ORDER BY dwgflag, id",
                                 {sfid}, 8);
    if (!rows) return false;
    for (const auto& r : *rows) {
        const int flag = stmt::IntOf(r[0]);
        // Each row goes to its own paper; a second row of one paper is not shown.
        if (flag < 0 || flag > 4 || sizes[size_t(flag)]) continue;
        FrameParams p{};
        for (size_t i = 0; i < p.size(); ++i)
            if (!r[i + 1].IsNull()) p[i] = stmt::IntOf(r[i + 1]);
        sizes[size_t(flag)] = p;
    }
    return true;
}

bool ReadSystemTemplateName(int sid, std::string& name) {
    Conn c = Conn::PerCall();
    if (!c.ok()) return false;
    adodb::Variant v;
    if (stmt::FirstValue(c, "SELECT sname FROM stemplates WHERE sid = ? AND tag = 0", {sid}, v) != 1) return false;
    name = stmt::Text(v);
    return true;
}

// Reads the id and dwgflag along with the values, so that a row added, removed or moved to another
// paper size changes the record as well. The name is a second read in the same record.
dbops::LoadedRecord FrameParamsAsLoaded(int sid, int sfid) {
    Conn c = Conn::PerCall();
    return dbops::RecordAsLoaded(
        c, {dbops::RowsRead("SELECT id, dwgflag, stleft, stright, sttop, stbottom, stinside, stoutside, stposition "
                            "FROM stconfig WHERE sfid = ? ORDER BY id",
                            {sfid}, 9),
            dbops::RowsRead("SELECT sname FROM stemplates WHERE sid = ? AND tag = 0", {sid}, 1)});
}

FrameSaveResult SaveFrameParams(int sid, int sfid, const std::string& typed,
                                const std::array<std::optional<FrameParams>, 5>& sizes,
                                const dbops::LoadedRecord& loaded,
                                const std::array<std::optional<FrameParams>, 5>& shown) {
    // Measures the text as typed, before trimming: 50 bytes followed by a blank count as 51 and
    // are refused.
    if (win::gbkLength(typed) > kMaxNameBytes) return FrameSaveResult::NameTooLong;
    const std::string name = dbops::TrimWhiteSpace(typed);
    Conn c = Conn::PerCall();
    if (!c.ok()) return FrameSaveResult::Failed;
    stmt::Transaction t(c);
    if (!t.begun()) return FrameSaveResult::Failed;
    // Must come before the writes below, which would themselves alter the rows being compared.
    if (const dbops::RowCheck held = dbops::CheckRowsUnchanged(c, loaded); held != dbops::RowCheck::Unchanged)
        return held == dbops::RowCheck::Changed ? FrameSaveResult::Changed : FrameSaveResult::Failed;
    const int taken = dbops::NameTakenForWriting(
        c, "stemplates", "SELECT sid FROM stemplates WHERE sname = ? AND tag = 0 AND sid <> ?", {name, sid});
    if (taken < 0) return FrameSaveResult::Failed;
    if (taken) return FrameSaveResult::NameTaken;
    for (int flag = 0; flag < 5; ++flag) {
        if (!sizes[size_t(flag)]) continue;
        const FrameParams& p = *sizes[size_t(flag)];
        const int exists = stmt::AnyRow(c, "SELECT id FROM stconfig WHERE sfid = ? AND dwgflag = ?", {sfid, flag});
        if (exists < 0) return FrameSaveResult::Failed;
        bool ok;
        if (exists) {
            // A size that was not shown counts as all unset, so every value given for it is a
            // change.
            const FrameParams was = shown[size_t(flag)].value_or(FrameParams{});
            dbops::ChangedColumns set;
            // With left 10 and right 5 shown and left now 12, only stleft is written; a value
            // another column holds is left alone. Clearing a field is a change too and stores
            // NULL.
            for (size_t i = 0; i < p.size(); ++i) set.Set(kFrameColumns[i], was[i], p[i], stmt::OrNull(p[i]));
            // The condition names the paper and not a row id, so a second row of the same paper
            // receives the same values.
            ok = set.Update(c, "stconfig", "sfid = ? AND dwgflag = ?", {sfid, flag});
        } else {
            const int id = dbops::AllocateId(c, "stconfig", "id");
            // An id below 1 means none could be allocated, and the insert is then not tried.
            ok = id > 0 && stmt::Run(c,
                                     "INSERT INTO stconfig (id, sfid, dwgflag, stleft, stright, sttop, stbottom, "
                                     "stinside, stoutside, stposition) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                                     {id, sfid, flag, stmt::OrNull(p[0]), stmt::OrNull(p[1]), stmt::OrNull(p[2]),
                                      stmt::OrNull(p[3]), stmt::OrNull(p[4]), stmt::OrNull(p[5]), stmt::OrNull(p[6])});
        }
        // Sizes already written in this loop are still uncommitted, so a failure at A3 does not
        // leave A0 to A2 saved alone.
        if (!ok) return FrameSaveResult::Failed;
    }
    if (!stmt::Run(c, "UPDATE stemplates SET sname = ? WHERE sid = ? AND tag = 0", {name, sid}))
        return FrameSaveResult::Failed;
    return t.commit() ? FrameSaveResult::Saved : FrameSaveResult::Failed;
}

}  // namespace helm
