/*
 * Passes permission questions from the catalogue namespace on to dbops.
 */
#include "dbops/rights/permissions.h"

#include "dbops/projects/doc_catalogs.h"

namespace dbops::catalogue {

int checkPermission(Conn& c, int userId, int rightId, int fileId, int folderId, bool isDocument) {
    // The qualifier keeps this call from finding the wrapper itself.
    return dbops::checkPermission(c, userId, rightId, fileId, folderId, isDocument);
}

int checkProjPermission(Conn& c, int projectId, int userId, int functionId, int fileId, int folderId,
                        bool isDocument) {
    const int r = dbops::checkProjPermissionChecked(c, projectId, userId, functionId, fileId, folderId, isDocument,
                                                    /*refuseFunction85=*/false);
    // Callers here know a failed check as -1; other results pass through unchanged.
    return r == kCheckFailed ? -1 : r;
}

}  // namespace dbops::catalogue
