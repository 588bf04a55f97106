/*
 * Reads and edits the rows of doccatalogs and answers whether a user may act on a document or
 * drawing. Edits run inside a stmt::Transaction, and returning before commit abandons them. The
 * permission questions come in two layers: the Checked functions report a failed statement as
 * kCheckFailed, while their plain counterparts fold that into -1 for outside callers. OwnerDocFile
 * builds on the Checked layer, because it has to tell a failed check from a refusal.
 */
#include "dbops/projects/doc_catalogs.h"

#include <climits>

#include "dbops/rights/user_rights.h"
#include "dbops/sql/id_allocation.h"
#include "dbops/sql/statements.h"
#include "dbops/users/users.h"

namespace dbops {

using stmt::Rows;
using stmt::Run;

namespace {

// One integer of the first row: the value, `none` without a row, -1.
int firstInt(Conn& c, const std::string& sql, const adodb::Params& params, int none) {
    adodb::Variant v;
    const int r = stmt::FirstValue(c, sql, params, v);
    return r < 0 ? -1 : (r == 0 ? none : stmt::IntOf(v));
}

// A row: 2; none: 3; failure.
int creatorAnswer(int anyRow) { return anyRow < 0 ? kCheckFailed : (anyRow == 1 ? 2 : 3); }

// For the project check -1 is also the ordinary refusal, so after this step a caller can no longer
// tell a refusal from a failed statement. Code that needs the difference must call the Checked
// function.
int publicAnswer(int r) { return r == kCheckFailed ? -1 : r; }

}  // namespace

// Returns 0 on failure with both vectors untouched, and 1 otherwise, also for a project without
// catalogues. An id and its name share one index. Sorting by pcid leaves the order among siblings
// to the database.
int getProjCatalogs(Conn& c, long projectId, std::vector<unsigned>& ids, std::vector<std::string>& names,
                    CatalogOrder order) {
    if (!c.ok()) return 0;
    const char* sql = order == CatalogOrder::ById ? "SELECT cid, name FROM doccatalogs WHERE pid = ? ORDER BY cid"
                                                  : "SELECT cid, name FROM doccatalogs WHERE pid = ? ORDER BY pcid";
    auto rows = Rows(c, sql, {static_cast<int>(projectId)}, 2);
    if (!rows) return 0;
    ids.clear();
    names.clear();
    for (const auto& r : *rows) {
        ids.push_back(static_cast<unsigned>(stmt::IntOf(r[0])));
        names.push_back(stmt::StoredText(r[1], 255));
    }
    return 1;
}

int getProjAtt(Conn& c, std::vector<unsigned>& ids, std::vector<std::string>& names) {
    if (!c.ok()) return 0;
    auto rows = Rows(c, "SELECT id, name FROM projects ORDER BY id", {}, 2);
    if (!rows) return 0;
    // Id 0 goes in front as the entry for all projects, so row i of the result lands at index i +
    // 1: projects 4 and 9 give ids 0, 4, 9.
    ids.assign(1, 0u);
    names.assign(1, "所有项目");
    for (const auto& r : *rows) {
        ids.push_back(static_cast<unsigned>(stmt::IntOf(r[0])));
        names.push_back(stmt::StoredText(r[1], 255));
    }
    return 1;
}

// An unknown id empties name, but a failed read leaves the caller's text as it was, and nothing is
// returned to tell the two apart.
void getCatalogName(Conn& c, int catalogueId, std::string& name) {
    if (!c.ok()) return;
    auto rows = Rows(c, "SELECT name FROM doccatalogs WHERE cid = ?", {catalogueId}, 1);
    if (!rows) return;
    name = rows->empty() ? std::string() : stmt::StoredText((*rows)[0][0], 127);
}

// 0 stands both for a catalogue whose pcid is 0 and for an id without a row; -1 is a failure.
int getParentCatalogID(Conn& c, int catalogueId) {
    if (!c.ok()) return -1;
    return firstInt(c, "SELECT pcid FROM doccatalogs WHERE cid = ?", {catalogueId}, 0);
}

int getTotalDocCls(Conn& c, int projectId) {
    if (!c.ok()) return -1;
    return firstInt(c, "SELECT count(cid) AS total FROM doccatalogs WHERE pid = ?", {projectId}, 0);
}

// 1 when the stored pid is 0, which addDocCls writes for a flag other than 1; 0 when the catalogue
// belongs to a project; -1 for an unknown id or a failed read.
int isAllCatalog(Conn& c, long catalogueId) {
    if (!c.ok()) return -1;
    auto rows = Rows(c, "SELECT pid FROM doccatalogs WHERE cid = ?", {static_cast<int>(catalogueId)}, 1);
    if (!rows || rows->empty()) return -1;
    return stmt::IntOf((*rows)[0][0]) == 0 ? 1 : 0;
}

int addDocCls(Conn& c, int projectId, int parentId, const std::string& name, int flag) {
    if (!c.ok()) return -1;
    stmt::Transaction tx(c);
    if (!tx.begun()) return -1;
    const int cid = AllocateId(c, "doccatalogs", "cid");
    if (cid < 1) return -1;
    // The project is stored for flag 1 alone. With projectId 7, flag 1 writes pid 7 and flag 0
    // writes pid 0, which isAllCatalog later reports as 1.
    if (!Run(c, "INSERT INTO doccatalogs (cid, pid, pcid, name, flag) VALUES (?, ?, ?, ?, ?)",
             {cid, flag == 1 ? projectId : 0, parentId, name, flag}))
        return -1;
    return tx.commit() ? cid : -1;
}

// Returns 1 when renamed, -2 when a sibling already has the name, -1 on failure.
int updateItemName(Conn& c, int catalogueId, const std::string& name) {
    if (!c.ok()) return -1;
    // Row a is the catalogue being renamed and b its siblings, meaning the same pid and the same
    // pcid. Leaving out a's own cid lets a catalogue be saved again under its present name.
    const int same = firstInt(c,
                              "SELECT count(b.cid) AS total FROM doccatalogs a, doccatalogs b "
                              "WHERE a.cid = ? AND b.pid = a.pid AND b.pcid = a.pcid AND b.name = ? AND b.cid <> a.cid",
                              {catalogueId, name}, 0);
    if (same < 0) return -1;
    if (same > 0) return -2;
    stmt::Transaction tx(c);
    if (!tx.begun() || !Run(c, "UPDATE doccatalogs SET name = ? WHERE cid = ?", {name, catalogueId})) return -1;
    return tx.commit() ? 1 : -1;
}

bool delDocCls(Conn& c, long catalogueId) {
    // An id that names nothing (or no id the column can hold) deletes nothing:
    // that is no success the caller should report.
    if (!c.ok() || catalogueId <= 0 || catalogueId > INT_MAX) return false;
    const int cid = static_cast<int>(catalogueId);
    stmt::Transaction tx(c);
    // The chain stops at the first step that fails, before the commit, so a catalogue and its
    // docfiles rows go together or not at all. The lookup comes first because a DELETE that
    // matches nothing is no failure by itself.
    return tx.begun() && stmt::AnyRow(c, "SELECT cid FROM doccatalogs WHERE cid = ?", {cid}) == 1 &&
           Run(c, "DELETE FROM doccatalogs WHERE cid = ?", {cid}) &&
           Run(c, "DELETE FROM docfiles WHERE cid = ?", {cid}) && tx.commit();
}

// Answers 1 for a system manager, or for a holder of the right when no document is involved; 0
// without the right; 2 or 3 for a holder who did or did not create the document.
int checkPermissionChecked(Conn& c, int userId, int rightId, int fileId, int folderId, bool isDocument) {
    if (!c.ok()) return kCheckFailed;
    if (IsSysManager(c, userId) == 1) return 1;
    const int held = UserHasRight(c, userId, rightId);
    if (held < 0) return kCheckFailed;
    if (held == 0) return 0;
    if (!isDocument) return 1;
    if (folderId != 0)
        return creatorAnswer(stmt::AnyRow(c, "SELECT fid FROM docfiles WHERE fid = ? AND cid = ? AND created_by = ?",
                                          {fileId, folderId, userId}));
    // An archived drawing: the operation knows no project, so the drawing is
    // asked about by its id and its creator alone.
    return creatorAnswer(stmt::AnyRow(c, "SELECT fid FROM drfiles WHERE fid = ? AND filetype = 1 AND create_by = ?",
                                      {fileId, userId}));
}

// The answers differ from checkPermissionChecked: a refusal is -1 here, not 0. The tests run from
// the widest grant to the narrowest: manager, project right, then assignment together with
// authorship.
int checkProjPermissionChecked(Conn& c, int projectId, int userId, int functionId, int fileId, int folderId,
                               bool isDocument, bool refuseFunction85) {
    if (!c.ok()) return kCheckFailed;
    // One statement covers two ways to be manager, a user of priority 1 or the organizer of this
    // project; a row from either half is enough.
    const int manager = stmt::AnyRow(c,
                                     "SELECT userid FROM users WHERE userid = ? AND priority = 1 "
                                     "UNION SELECT organizer FROM projects WHERE id = ? AND organizer = ?",
                                     {userId, projectId, userId});
    if (manager < 0) return kCheckFailed;
    if (manager == 1) return 1;
    // Placed after the manager test and before the project right, so managers still pass while a
    // stored right for 85 does not help.
    if (refuseFunction85 && functionId == 85) return -1;
    const int right = stmt::AnyRow(c, "SELECT funid FROM project_rights WHERE pid = ? AND userid = ? AND funid = ?",
                                   {projectId, userId, functionId});
    if (right < 0) return kCheckFailed;
    if (right == 1) return 1;
    if (!isDocument) return -1;
    // Without the function right, a document can still be reached by a user assigned to the
    // project, and the creator lookup then decides between 2 and 3.
    const int assigned = stmt::AnyRow(c, "SELECT userid FROM assign WHERE pid = ? AND userid = ?", {projectId, userId});
    if (assigned < 0) return kCheckFailed;
    if (assigned == 0) return -1;
    // Folder -1 gives the answer for a non-creator without looking up a file.
    if (folderId == -1) return 3;
    if (folderId != 0)
        return creatorAnswer(stmt::AnyRow(c, "SELECT fid FROM docfiles WHERE fid = ? AND cid = ? AND created_by = ?",
                                          {fileId, folderId, userId}));
    return creatorAnswer(stmt::AnyRow(
        c, "SELECT fid FROM drfiles WHERE fid = ? AND filetype = 1 AND pid = ? AND create_by = ?",
        {fileId, projectId, userId}));
}

int checkPermission(Conn& c, int userId, int rightId, int fileId, int folderId, bool isDocument) {
    return publicAnswer(checkPermissionChecked(c, userId, rightId, fileId, folderId, isDocument));
}

int checkProjPermission(Conn& c, int projectId, int userId, int functionId, int fileId, int folderId,
                        bool isDocument) {
    return publicAnswer(checkProjPermissionChecked(c, projectId, userId, functionId, fileId, folderId, isDocument));
}

int OwnerDocFile(Conn& c, int userId, int folderId, int fileId, int projectId) {
    // A check that could not be made never grants.
    if (projectId == 0) {
        const int r = checkPermissionChecked(c, userId, 172, fileId, folderId, true);
        return r == 3 || r == kCheckFailed ? 0 : 1;
    }
    // With isDocument false the check returns before it looks at a file, so the two -1 arguments
    // go unused and the answer is 0, 1 or kCheckFailed.
    const int manager = checkPermissionChecked(c, userId, 129, -1, -1, false);
    if (manager == kCheckFailed) return 0;
    if (manager >= 1) return 1;
    const int r = checkProjPermissionChecked(c, projectId, userId, 180, fileId, folderId, true);
    return r == 3 || r == kCheckFailed ? 0 : 1;
}

}  // namespace dbops
