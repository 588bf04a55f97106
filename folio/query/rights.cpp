/*
 * Answers questions about a user's rights and a file's storage server, and records history rows
 * for linked files. The questions go to dbops on a connection opened for the call, whereas the
 * history row is written through the caller's db.
 */
#include "query/rights.h"

#include "dbops/rights/permissions.h"
#include "dbops/servers/storage_servers.h"
#include "dbops/sql/conn.h"
#include "dbops/users/users.h"

namespace folio {

int IsSysManager(int userId) {
    auto conn = dbops::Conn::PerCall();
    // Only 1 counts as a manager; a failure code such as -1 gives 0.
    return conn.ok() && dbops::IsSysManager(conn, userId) == 1 ? 1 : 0;
}

int checkPermission(int userId, int rightId, int fileId, int folderId, unsigned char isDocument) {
    auto conn = dbops::Conn::PerCall();
    return dbops::catalogue::checkPermission(conn, userId, rightId, fileId, folderId, isDocument != 0);
}

int checkProjPermission(int projectId, int userId, int functionId, int fileId, int folderId,
                        unsigned char isDocument) {
    auto conn = dbops::Conn::PerCall();
    return dbops::catalogue::checkProjPermission(conn, projectId, userId, functionId, fileId, folderId, isDocument != 0);
}

int isdbLinkServer(int fileId, std::string& server) {
    // A negative id is answered without a connection, and server stays untouched.
    if (fileId < 0) return 0;
    auto conn = dbops::Conn::PerCall();
    return dbops::isdbLinkServer(conn, fileId, server, false, true);
}

bool InsertLinkedFileHistory(dataaccess::CAdoDatabase& db, const std::string& server, int fileId) {
    try {
        if (!db.IsOpen()) {
            // The main connection serves only to open db on the storage server. A db that is open
            // already is used as it stands, and server is then ignored.
            auto main = dbops::Conn::PerCall();
            if (!main.ok() || !dbops::OpenStorageServer(main, db, server)) return false;
        }
    } catch (const adodb::ComError&) {
        return false;
    }
    return db.Execute("insert into DrFileHistory (fid) values (?)", {fileId});
}

}  // namespace folio
