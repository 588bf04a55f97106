#include "dbops/rights/permissions.h"

#include "dbops/rights/user_rights.h"
#include "dbops/sql/statements.h"
#include "dbops/users/users.h"

namespace dbops::catalogue {

namespace {

// The count of the query's single value; -1 when it fails.
int countOf(Conn& c, const std::string& sql, const adodb::Params& params) {
    auto rows = stmt::Rows(c, sql, params, 1);
    if (!rows) return -1;
    return rows->empty() ? 0 : stmt::IntOf((*rows)[0][0]);
}

// 2 the user created the document (or this project's archived drawing), 3
// someone else did, -1 on failure.
int ownership(Conn& c, int userId, int fileId, int folderId, int projectId) {
    int n;
    if (folderId != 0)
        n = countOf(c, "SELECT COUNT(*) FROM DocFiles WHERE fid = ? AND cid = ? AND created_by = ?",
                    {fileId, folderId, userId});
    else if (projectId < 0)
        n = countOf(c, "SELECT COUNT(*) FROM DrFiles WHERE fid = ? AND filetype = 1 AND create_by = ?",
                    {fileId, userId});
    else
        n = countOf(c,
                    "SELECT COUNT(*) FROM DrFiles WHERE fid = ? AND filetype = 1 AND pid = ? AND create_by = ?",
                    {fileId, projectId, userId});
    if (n < 0) return -1;
    return n > 0 ? 2 : 3;
}

}  // namespace

int checkPermission(Conn& c, int userId, int rightId, int fileId, int folderId, bool isDocument) {
    if (!c.ok()) return -1;
    if (IsSysManager(c, userId) == 1) return 1;
    const int held = UserHasRight(c, userId, rightId);
    if (held <= 0) return held;
    if (!isDocument) return 1;
    return ownership(c, userId, fileId, folderId, -1);
}

int checkProjPermission(Conn& c, int projectId, int userId, int functionId, int fileId, int folderId,
                        bool isDocument) {
    if (!c.ok()) return -1;
    int n = countOf(c,
                    "SELECT COUNT(*) FROM users WHERE userid = ? AND (priority = 1 OR userid IN "
                    "(SELECT organizer FROM projects WHERE id = ?))",
                    {userId, projectId});
    if (n < 0) return -1;
    if (n > 0) return 1;
    n = countOf(c, "SELECT COUNT(*) FROM project_rights WHERE pid = ? AND userid = ? AND funid = ?",
                {projectId, userId, functionId});
    if (n < 0) return -1;
    if (n > 0) return 1;
    if (!isDocument) return -1;
    n = countOf(c, "SELECT COUNT(*) FROM assign WHERE pid = ? AND userid = ?", {projectId, userId});
    if (n <= 0) return -1;
    if (folderId == -1) return 3;
    return ownership(c, userId, fileId, folderId, projectId);
}

}  // namespace dbops::catalogue
