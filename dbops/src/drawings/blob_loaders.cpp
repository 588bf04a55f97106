/*
 * Reads a stored file, or just its size, from the main database or from a storage server. The four
 * loaders differ in what they read and in whether one or two key columns pick the row; each wraps
 * its read in a lambda and leaves the choice of connection to onConnection. A missing connection
 * yields 0 or false.
 */
#include "dbops/drawings/blob_loaders.h"

#include "dbops/drawings/stored_files.h"
#include "dbops/servers/storage_servers.h"
#include "dbops/sql/conn.h"

namespace dbops {

using dataaccess::CAdoDatabase;

namespace {

// Runs read on the right connection. Without distributed: shared, opened when
// closed, left open; no connection gives onNoConnection. With it: a connection
// of this call's own, closed before returning; a server that is not listed or
// cannot be reached is told through notice.
template <class R, class Read>
R onConnection(CAdoDatabase& shared, bool distributed, const std::string& server,
               const ServerUnreachableNotice& notice, R onNoConnection, Read read) {
    // Here server and notice are not used, so a main database that cannot be reached gives
    // onNoConnection without a notice.
    if (!distributed) {
        Conn main = Conn::Use(shared);
        if (!main.ok()) return onNoConnection;
        return read(shared);
    }
    CAdoDatabase dist;
    bool opened = false;
    {
        // The main connection is needed just to open the storage server; the block ends its use
        // before the read starts.
        Conn main = Conn::Use(shared);
        opened = OpenStorageServer(main, dist, server);
    }
    if (!opened) {
        // The notice may be empty, so it is tested before the call.
        if (notice) notice();
        return onNoConnection;
    }
    // The result is kept in a variable so that the connection can be closed before returning.
    R result = read(dist);
    dist.Close();
    return result;
}

}  // namespace

long LoadFileSizeFromDatabase1(CAdoDatabase& shared, const std::string& table,
                               const std::string& keyColumn, const std::string& blobColumn,
                               int key, bool distributed, const std::string& server,
                               const ServerUnreachableNotice& notice) {
    // The type is spelled out so that the fallback and the lambda's result are both taken as long.
    return onConnection<long>(shared, distributed, server, notice, 0L, [&](CAdoDatabase& db) {
        return GetBlobSize(db, table, keyColumn, blobColumn, key);
    });
}

// For tables such as drfilehistory, where fid alone does not pick one row and the version is
// needed too.
long LoadFileSizeFromDatabase2(CAdoDatabase& shared, const std::string& table,
                               const std::string& keyColumn1, const std::string& keyColumn2,
                               const std::string& blobColumn, int key1, int key2,
                               bool distributed, const std::string& server,
                               const ServerUnreachableNotice& notice) {
    return onConnection<long>(shared, distributed, server, notice, 0L, [&](CAdoDatabase& db) {
        return GetBlobSize2(db, table, keyColumn1, keyColumn2, blobColumn, key1, key2);
    });
}

// path names the local file that receives the content. A false does not tell a missing connection
// from a failed read; the notice does so for a storage server.
bool LoadFileFromDatabase1(CAdoDatabase& shared, const std::string& table,
                           const std::string& keyColumn, const std::string& blobColumn, int key,
                           const std::string& path, bool distributed, const std::string& server,
                           const ServerUnreachableNotice& notice) {
    return onConnection<bool>(shared, distributed, server, notice, false, [&](CAdoDatabase& db) {
        return ReadBlobToFile(db, table, keyColumn, blobColumn, key, path);
    });
}

bool LoadFileFromDatabase2(CAdoDatabase& shared, const std::string& table,
                           const std::string& keyColumn1, const std::string& keyColumn2,
                           const std::string& blobColumn, int key1, int key2,
                           const std::string& path, bool distributed, const std::string& server,
                           const ServerUnreachableNotice& notice) {
    // The read runs inside onConnection, so capturing the arguments by reference is sound: they
    // outlive the lambda.
    return onConnection<bool>(shared, distributed, server, notice, false, [&](CAdoDatabase& db) {
        return ReadBlobToFile2(db, table, keyColumn1, keyColumn2, blobColumn, key1, key2, path);
    });
}

}  // namespace dbops
