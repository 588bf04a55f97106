/*
 * Reads title block templates and writes a project's own set of attribute values. The small
 * readers look up attribute ids, values and template sids, and the dialog uses them to fill its
 * grid. ProjectStampAsLoaded captures the stored set before editing, and SaveProjectStamp compares
 * that capture with the database inside its transaction before it replaces the set. A creation and
 * an edit share this one path and differ in where the handles, the sid and the sfid come from.
 */
#include "projects/project_stamp.h"

#include <algorithm>

#include "dbops/projects/moved_out.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/id_allocation.h"
#include "dbops/sql/row_guard.h"
#include "dbops/sql/statements.h"
#include "dbops/templates/stamp_templates.h"

namespace helm {

using dbops::Conn;
namespace stmt = dbops::stmt;

bool ReadRequiredAttributeIds(std::map<int, int>& idsByRequired) {
    idsByRequired.clear();
    Conn c = Conn::PerCall();
    if (!c.ok()) return false;
    // FirstValue gives a negative number on failure, 0 without a row and a positive one with a
    // value. Where several attributes carry the same code, the lowest id wins. A failure midway
    // leaves the codes found so far in the map, so the caller must look at the result first.
    for (int code : {1, 2, 3, 4, 14, 7}) {
        adodb::Variant v;
        const int found = stmt::FirstValue(c, "SELECT id FROM attributes WHERE required = ? ORDER BY id", {code}, v);
        if (found < 0) return false;
        if (found) idsByRequired[code] = stmt::IntOf(v);
    }
    return true;
}

std::string ReadTemplateValue(int sid, int aid) {
    Conn c = Conn::PerCall();
    adodb::Variant v;
    // A failed connection or query gives the same empty text as a missing value, so a caller
    // cannot tell them apart.
    if (!c.ok() || stmt::FirstValue(c, "SELECT dvalue FROM stattribute WHERE sid = ? AND aid = ?", {sid, aid}, v) != 1)
        return {};
    return stmt::Text(v);
}

int ReadProjectSetSid(int projectId) {
    Conn c = Conn::PerCall();
    if (!c.ok()) return -1;
    adodb::Variant v;
    // Should a project have more than one set, the one with the lowest sid is used.
    const int found = stmt::FirstValue(c, "SELECT sid FROM stemplates WHERE pid = ? AND tag = 1 ORDER BY sid",
                                       {projectId}, v);
    return found < 0 ? -1 : found ? stmt::IntOf(v) : 0;
}

int ReadNewestSystemTemplateSid() {
    Conn c = Conn::PerCall();
    if (!c.ok()) return -1;
    adodb::Variant v;
    const int found = stmt::FirstValue(c, "SELECT max(sid) FROM stemplates WHERE tag = 0", {}, v);
    return found < 0 ? -1 : found ? stmt::IntOf(v) : 0;
}

dbops::LoadedRecord ProjectStampAsLoaded(int projectId) {
    Conn c = Conn::PerCall();
    return dbops::RecordAsLoaded(c, dbops::ProjectSetReads(projectId));
}

// Order matters here: check that the project is writable and unchanged, collect the handles,
// delete the old set, then insert the new one. Handles must be read before the delete, as they may
// come from the very rows that go. The values are deleted before the set row, because their delete
// finds the sid through that row. A return before the commit leaves the transaction uncommitted.
ProjectStampResult SaveProjectStamp(const ProjectStampSave& s) {
    using R = ProjectStampResult;
    Conn c = Conn::PerCall();
    if (!c.ok()) return s.editMode ? R::RemoveFailed : R::CreateFailed;
    stmt::Transaction t(c);
    if (!t.begun()) return s.editMode ? R::RemoveFailed : R::CreateFailed;
    if (!dbops::ProjectOpenToWrites(c, s.projectId)) return s.editMode ? R::RemoveFailed : R::CreateFailed;
    // A creation expects to find no set at all, so one stored meanwhile by another workstation
    // yields Changed instead of being overwritten.
    const dbops::LoadedRecord expected = s.editMode ? s.loaded : dbops::NoProjectSet(s.projectId);
    if (const dbops::RowCheck held = dbops::CheckRowsUnchanged(c, expected); held != dbops::RowCheck::Unchanged)
        return held == dbops::RowCheck::Changed ? R::Changed : s.editMode ? R::RemoveFailed : R::CreateFailed;
    // A new project whose add was undone meanwhile takes no set.
    if (!s.editMode && stmt::AnyRow(c, "SELECT id FROM projects WHERE id = ?", {s.projectId}) != 1)
        return R::CreateFailed;
    // The handles of the attributes' texts: the chosen template's, or in edit
    // mode those of the system template the project's set was made from (the
    // set's own where that template is gone: a set of an older installation
    // names text 0 for every attribute the template does not grab). They are
    // kept whole (a value grabbed from several texts names them all); an
    // attribute that grabs no text gets none, since 0 would name the first.
    std::map<int, std::string> handles;
    {
        // Collects aid and handle pairs. Empty handles are skipped, and emplace keeps the first
        // one found for an attribute, so later rows do not replace it. A missing map entry
        // therefore means that the attribute grabs no text.
        const auto read = [&](const char* sql, int key) {
            const auto rows = stmt::Rows(c, sql, {key}, 2);
            if (rows)
                for (const auto& r : *rows)
                    if (std::string h = stmt::Text(r[1]); !h.empty()) handles.emplace(stmt::IntOf(r[0]), std::move(h));
            return rows.has_value();
        };
        bool ok = false;
        if (!s.editMode) {
            ok = read("SELECT aid, handle FROM stattribute WHERE sid = ?", s.sid);
        } else if (const int system = stmt::AnyRow(c,
                                                   "SELECT sid FROM stemplates WHERE tag = 0 AND sfid IN "
                                                   "(SELECT sfid FROM stemplates WHERE tag = 1 AND pid = ?)",
                                                   {s.projectId});
                   system > 0) {
            ok = read("SELECT aid, handle FROM stattribute WHERE sid IN (SELECT sid FROM stemplates WHERE tag = 0 "
                      "AND sfid IN (SELECT sfid FROM stemplates WHERE tag = 1 AND pid = ?))",
                      s.projectId);
        } else if (system == 0) {
            ok = read("SELECT aid, handle FROM stattribute WHERE sid IN (SELECT sid FROM stemplates WHERE tag = 1 "
                      "AND pid = ?)",
                      s.projectId);
        }
        if (!ok) return s.editMode ? R::RemoveFailed : R::CreateFailed;
    }
    if (s.editMode) {
        // Asked before the deletes, so that SetMissing can be reported while nothing has been
        // touched and the dialog can offer a creation.
        const int exists = stmt::AnyRow(c, "SELECT sid FROM stemplates WHERE pid = ? AND tag = 1", {s.projectId});
        if (exists < 0) return R::RemoveFailed;
        if (!exists) return R::SetMissing;
    }
    // The set being rewritten goes with its values (a creation found none).
    if (!stmt::Run(c, "DELETE FROM stattribute WHERE sid IN (SELECT sid FROM stemplates WHERE pid = ? AND tag = 1)",
                   {s.projectId}) ||
        !stmt::Run(c, "DELETE FROM stemplates WHERE pid = ? AND tag = 1", {s.projectId}))
        return R::RemoveFailed;
    if (s.writeChildNumber &&
        !stmt::Run(c, "UPDATE projects SET prjchildnumber = ? WHERE id = ?", {s.childNumber, s.projectId}))
        return R::RemoveFailed;
    // An edit reuses the sid and sfid it was given. For a creation s.sid names the library
    // template, so its sfid is looked up and a new sid is allocated. For example, template sid 7
    // with sfid 3 and a new id 20 gives the project a row with sid 20 and sfid 3.
    int sid = s.sid, sfid = s.sfid;
    if (!s.editMode) {
        adodb::Variant v;
        if (stmt::FirstValue(c, "SELECT sfid FROM stemplates WHERE sid = ? AND tag = 0", {s.sid}, v) != 1)
            return R::CreateFailed;
        sfid = stmt::IntOf(v);
        sid = dbops::AllocateId(c, "stemplates", "sid");
        if (sid < 1) return R::CreateFailed;
    }
    if (!stmt::Run(c, "INSERT INTO stemplates (sid, sname, description, tag, sfid, pid) VALUES (?, ?, ' ', 1, ?, ?)",
                   {sid, s.projectName, sfid, s.projectId}))
        return R::CreateFailed;
    for (const ProjectStampValue& v : s.values) {
        const auto h = handles.find(v.aid);
        if (!stmt::Run(c, "INSERT INTO stattribute (sid, aid, handle, dvalue) VALUES (?, ?, ?, ?)",
                       {sid, v.aid, h == handles.end() ? adodb::Variant() : adodb::Variant(h->second), v.value}))
            return R::CreateFailed;
    }
    // A commit that fails is reported as CreateFailed in edit mode too, as are failed inserts, so
    // that result does not tell which mode was used.
    return t.commit() ? R::Saved : R::CreateFailed;
}

}  // namespace helm
