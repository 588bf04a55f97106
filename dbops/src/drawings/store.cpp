/*
 * Stores drawings in the database: frame drawings as versions in drfilehistory, source drawings in
 * drsrcfiles and temporary ones in drtempfiles. The bytes go through SaveFileToBlob or
 * SaveFileToBlob2, which also note the file's size in a BlobSizes that the caller carries to the
 * statements recording it. A history or source row is made first and filled afterwards, either on
 * the same connection or on a storage server opened through the main one. The reference files and
 * index rows that belong to a drawing are left to StoreReferenceFiles and WriteFrameXrefRows.
 */
#include "dbops/drawings/store.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>

#include "dataaccess/blob_transfer.h"
#include "dbops/drawings/references.h"
#include "dbops/drawings/rows.h"
#include "dbops/drawings/stored_files.h"
#include "dbops/projects/moved_out.h"
#include "dbops/rights/drawing_rights.h"
#include "dbops/servers/storage_servers.h"
#include "dbops/sql/id_allocation.h"
#include "dbops/sql/statements.h"
#include "dbops/text/trims.h"

namespace dbops {

using stmt::IntOf;
using stmt::Rows;
using stmt::Run;
using stmt::Text;

namespace {

// Returns 1 with server set, 0 for no row or a blank name, and -1 on failure; server changes only
// with 1, so a caller's default survives the other two.
int serverText(Conn& conn, const std::string& sql, int key, std::string& server) {
    if (!conn.ok()) return -1;
    const auto rows = Rows(conn, sql, {key}, 1);
    if (!rows) return -1;
    if (rows->empty()) return 0;
    const std::string name = TrimWhiteSpace(Text((*rows)[0][0]));
    if (name.empty()) return 0;
    server = name;
    return 1;
}

// A drawing into its row with the row's size column set first, as one step:
// an update of the row once it holds the drawing rewrites all of the
// drawing's pages, under the catalog's write lock. The size that stands is
// the one the store counted (by the module's rule), set again when it is not
// the file's.
bool storeSizedFirst(Conn& conn, const std::string& path, const long& counted,
                     const std::function<bool(long)>& setSize, const std::function<bool()>& store) {
    // counted refers to the sizes field that store() updates, so it holds the earlier size here
    // and the new one in the last test. A file of 10300 bytes gives 10 first; if the store counts
    // 11, setSize runs again with 11. When the file's size cannot be read, the earlier count
    // stands in for it.
    std::error_code error;
    const auto bytes = std::filesystem::file_size(path, error);
    const long expected = error ? counted : static_cast<long>(bytes / 1024);
    stmt::Transaction tx(conn);
    if (!tx.begun() || !setSize(expected) || !store()) return false;
    return (counted == expected || setSize(counted)) && tx.commit();
}

}  // namespace

std::string FrameDrawingFileName(long fid, int version) { return DrawingVersionFileName(fid, version, 0); }

std::string SourceWorkFileName(long sourceId) {
    char name[64];
    std::snprintf(name, sizeof name, "S%ld_0.%s", sourceId, kDrawingExt);
    return name;
}

// kLastStep mirrors the lengths listed per class in paper_sizes.cpp, so a change there needs one
// here. 31 gives A3-1; 15 gives cust, as A1 ends at step 4. The range tests come before the array
// is indexed and have to stay in that order.
std::string PaperSizeCode(int sizeIndex) {
    const int sheet = sizeIndex / 10, step = sizeIndex % 10;
    static constexpr int kLastStep[] = {3, 4, 4, 2, 0};
    if (sizeIndex < 0 || sheet > 4 || step > kLastStep[sheet]) return "cust";
    return "A" + std::to_string(sheet) + "-" + std::to_string(step);
}

bool SaveFileToBlob(dataaccess::CAdoDatabase& db, const std::string& table,
                    const std::string& keyColumn, const std::string& blobColumn, int key,
                    const std::string& path, BlobSizes& sizes) {
    // LastReadSizeKB outlives the single transfer, so its old value is kept to tell whether this
    // one read the file. A failed save of a file as large as the one before it leaves sizes as it
    // was.
    const long before = dataaccess::LastReadSizeKB();
    const bool ok = dataaccess::WriteFileToBlob(db, table, keyColumn, blobColumn, key, path);
    // The size counts once the file has been read, whatever the update gives.
    if (ok || dataaccess::LastReadSizeKB() != before) sizes.singleKey = dataaccess::LastReadSizeKB();
    return ok;
}

// Fills pairKey where SaveFileToBlob fills singleKey; whoever records the size has to take the
// field of the function that was used.
bool SaveFileToBlob2(dataaccess::CAdoDatabase& db, const std::string& table,
                     const std::string& keyColumn1, const std::string& keyColumn2,
                     const std::string& blobColumn, int key1, int key2, const std::string& path,
                     BlobSizes& sizes) {
    const long before = dataaccess::LastReadSizeKB();
    const bool ok = WriteFileToBlob2(db, table, keyColumn1, keyColumn2, blobColumn, key1, key2, path);
    if (ok || dataaccess::LastReadSizeKB() != before) sizes.pairKey = dataaccess::LastReadSizeKB();
    return ok;
}

bool LoadBlobToFile(dataaccess::CAdoDatabase& db, const std::string& table,
                    const std::string& keyColumn, const std::string& blobColumn, int key,
                    const std::string& path) {
    return dataaccess::ReadBlobToFile(db, table, keyColumn, blobColumn, key, path);
}

// A fid below 1 gives 0 even on a connection that is not ok, since no query is needed for it.
int HistoryRowExists(Conn& conn, int fid, int version) {
    if (fid < 1) return 0;
    if (!conn.ok()) return -1;
    return stmt::AnyRow(conn, "SELECT fid FROM drfilehistory WHERE fid = ? AND version = ?", {fid, version});
}

int SrcRowExists(Conn& conn, int sourceId) {
    if (sourceId < 1) return 0;
    if (!conn.ok()) return -1;
    return stmt::AnyRow(conn, "SELECT id FROM drsrcfiles WHERE id = ?", {sourceId});
}

int GetProjectDbSn(Conn& conn, int projectId, std::string& server) {
    return serverText(conn, "SELECT db_sn FROM projects WHERE id = ? AND db_status = 1", projectId, server);
}

int GetSrcFileServerIp(Conn& conn, int sourceId, std::string& server) {
    return serverText(conn, "SELECT dbsvr_ip FROM drsrcfiles WHERE id = ?", sourceId, server);
}

int getVersionFromFileHistory(Conn& conn, int fid) {
    if (!conn.ok()) return -1;
    const auto rows = Rows(conn, "SELECT MAX(version) FROM drfilehistory WHERE fid = ?", {fid}, 1);
    if (!rows) return -1;
    return rows->empty() ? 0 : IntOf((*rows)[0][0]);
}

int InsertFileHistory(Conn& conn, int fid, int version, int nextUser, int currentUser,
                      int nextStage, int sizeIndex, const std::string& remark,
                      const std::string& timeText, const BlobSizes& sizes, bool secret) {
    if (!conn.ok()) return -1;
    // A new version is as secret as the drawing; a drawing's first has no
    // flag (public) until its rights are set. Only ever inserted: the key
    // refuses a number another writer stored first.
    const std::optional<adodb::Variant> flag =
        secret ? std::optional<adodb::Variant>(adodb::Variant::I4(1)) : NewVersionSecurity(conn, fid);
    // An empty optional means the drawing's flag could not be settled; no row is written then, so
    // no version goes in with its secrecy unknown.
    if (!flag) return -1;
    return WriteIntoDrawing(conn, fid, [&] {
        return Run(conn,
                   "INSERT INTO drfilehistory (fid, version, comment, actdate, nextuid, currentuid, wid, "
                   "dwgsize, security, remark, filesize) VALUES (?, ?, ' ', ?, ?, ?, ?, ?, ?, ?, ?)",
                   {fid, version, DateParam(timeText), nextUser, currentUser, nextStage, PaperSizeCode(sizeIndex),
                    *flag, remark, static_cast<int>(sizes.pairKey)});
    }) ? 0 : -1;
}

// Returns the new id on success, not 0. Taking the id and inserting the row share a transaction,
// so the number is held until the row is in. The row has no drawing yet: UpdateSrcDwgBlob can fill
// it, or InsertSrcDwgBlob stores the drawing under the same id on a storage server.
int InsertSrcFileRow(Conn& conn, const std::string& server, const BlobSizes& sizes, int xrefFlag) {
    if (!conn.ok()) return -1;
    stmt::Transaction tx(conn);
    if (!tx.begun()) return -1;
    const int id = AllocateId(conn, "drsrcfiles", "id", true, 1, xrefFlag);
    if (id < 0) return -1;
    if (!Run(conn,
             "INSERT INTO drsrcfiles (id, updatedate, dbsvr_ip, filesize) VALUES (?, GETDATE(), ?, ?)",
             {id, server, static_cast<int>(sizes.singleKey)}))
        return -1;
    return tx.commit() ? id : -1;
}

// Fills a history row that has to exist already, such as one from InsertFileHistory. The drawing
// is committed before the index rows are written, so unless the caller holds a transaction, a
// false result can leave the drawing stored without them.
bool WriteFrameDwgToHistory(Conn& conn, const std::string& folder, int fid, int version,
                            const std::vector<std::string>& refNames,
                            const std::vector<std::string>& refPaths, int sourceId,
                            BlobSizes& sizes, const std::map<std::string, int>* copies) {
    if (!conn.ok()) return false;
    const std::string path = folder + FrameDrawingFileName(fid, version);
    // pairKey is the field to watch because SaveFileToBlob2 updates it; with singleKey the new
    // count would go unnoticed.
    const bool stored = storeSizedFirst(
        conn, path, sizes.pairKey,
        [&](long kb) {
            return Run(conn, "UPDATE drfilehistory SET filesize = ? WHERE fid = ? AND version = ?",
                       {static_cast<int>(kb), fid, version});
        },
        [&] { return SaveFileToBlob2(conn.db(), "drfilehistory", "fid", "version", "fblob", fid, version, path, sizes); });
    return stored && WriteFrameXrefRows(conn, fid, version, refNames, refPaths, sourceId, copies);
}

// The drawing goes to the storage server and the index rows to main. A row already on the server
// is reused, so a repeated call writes the drawing again and does not insert a second row.
bool WriteFrameDwgToLinkedHistory(Conn& main, const std::string& server,
                                  const std::string& folder, int fid, int version,
                                  const std::vector<std::string>& refNames,
                                  const std::vector<std::string>& refPaths, int sourceId,
                                  BlobSizes& sizes, const std::map<std::string, int>* copies) {
    if (!main.ok()) return false;
    dataaccess::CAdoDatabase distDb;
    if (!OpenStorageServer(main, distDb, server)) return false;
    Conn dist = Conn::Use(distDb);
    const int exists = HistoryRowExists(dist, fid, version);
    if (exists < 0) return false;
    if (exists == 0 &&
        !Run(dist, "INSERT INTO drfilehistory (fid, version) VALUES (?, ?)", {fid, version}))
        return false;
    if (!SaveFileToBlob2(distDb, "drfilehistory", "fid", "version", "fblob", fid, version,
                         folder + FrameDrawingFileName(fid, version), sizes))
        return false;
    return WriteFrameXrefRows(main, fid, version, refNames, refPaths, sourceId, copies);
}

// Deletes just the storage server's row and the drawing in it; index rows in main stay.
bool RemoveLinkedHistoryRow(Conn& main, const std::string& server, int fid, int version) {
    if (!main.ok()) return false;
    dataaccess::CAdoDatabase distDb;
    if (!OpenStorageServer(main, distDb, server)) return false;
    Conn dist = Conn::Use(distDb);
    return Run(dist, "DELETE FROM drfilehistory WHERE fid = ? AND version = ?", {fid, version});
}

// Expects the source row to exist on this connection. SaveFileToBlob counts into singleKey, so
// that is the field passed on.
bool UpdateSrcDwgBlob(Conn& conn, const std::string& folder, int sourceId, BlobSizes& sizes) {
    if (!conn.ok()) return false;
    const std::string path = folder + SourceWorkFileName(sourceId);
    return storeSizedFirst(
        conn, path, sizes.singleKey,
        [&](long kb) {
            return Run(conn, "UPDATE drsrcfiles SET filesize = ? WHERE id = ?", {static_cast<int>(kb), sourceId});
        },
        [&] { return SaveFileToBlob(conn.db(), "drsrcfiles", "id", "srcfblob", sourceId, path, sizes); });
}

bool InsertSrcDwgBlob(Conn& main, const std::string& server, const std::string& folder,
                      int sourceId, BlobSizes& sizes) {
    if (!main.ok()) return false;
    dataaccess::CAdoDatabase distDb;
    if (!OpenStorageServer(main, distDb, server)) return false;
    Conn dist = Conn::Use(distDb);
    // Row and drawing go in together: a failed transfer is not committed, so it leaves no new row
    // without a drawing. The size is just counted into singleKey here; UpdateFileSizes can write
    // it to the row in main.
    stmt::Transaction tx(dist);
    if (!tx.begun()) return false;
    const int exists = SrcRowExists(dist, sourceId);
    if (exists < 0) return false;
    if (exists == 0 && !Run(dist, "INSERT INTO drsrcfiles (id) VALUES (?)", {sourceId})) return false;
    if (!SaveFileToBlob(distDb, "drsrcfiles", "id", "srcfblob", sourceId,
                        folder + SourceWorkFileName(sourceId), sizes))
        return false;
    return tx.commit();
}

// history picks both table and field: id is a fid used with version and pairKey, or a source id
// used with singleKey, in which case version is ignored.
bool UpdateFileSizes(Conn& conn, int id, int version, bool history, const BlobSizes& sizes) {
    if (!conn.ok()) return false;
    stmt::Transaction tx(conn);
    if (!tx.begun()) return false;
    const bool ok =
        history ? Run(conn, "UPDATE drfilehistory SET filesize = ? WHERE fid = ? AND version = ?",
                      {static_cast<int>(sizes.pairKey), id, version})
                : Run(conn, "UPDATE drsrcfiles SET filesize = ? WHERE id = ?",
                      {static_cast<int>(sizes.singleKey), id});
    return ok && tx.commit();
}

// A temporary drawing is identified by file name, user and project together. If one exists, a
// missing overwrite callback counts as a refusal and the call returns false with nothing changed;
// otherwise its row and id are kept and the contents replaced. tempId stays 0 when there is none,
// which selects the insert.
bool WriteTempDwgToDB(Conn& conn, int userId, int projectId, const std::string& filePath,
                      const std::string& fileName, const std::vector<std::string>& refNames,
                      const std::string& refFolder, const std::string& timeText,
                      const OverwriteQuestion& overwrite, BlobSizes& sizes,
                      const std::function<bool(int)>& prepare, const std::function<bool()>& beforeCommit) {
    if (!conn.ok()) return false;
    const auto found = Rows(conn, "SELECT id FROM drtempfiles WHERE fname = ? AND uid = ? AND pid = ?",
                            {fileName, userId, projectId}, 1);
    if (!found) return false;
    int tempId = 0;
    // Asked before anything is held.
    if (!found->empty()) {
        if (!overwrite || !overwrite()) return false;
        tempId = IntOf((*found)[0][0]);
    }
    // The row, its drawing and its references are one step: a drawing that
    // does not go in leaves no row (and an earlier one as it was).
    stmt::Transaction tx(conn);
    if (!tx.begun() || !ProjectOpenToWrites(conn, projectId)) return false;
    if (tempId > 0) {
        if (!Run(conn, "UPDATE drtempfiles SET created_date = ? WHERE id = ?", {DateParam(timeText), tempId}))
            return false;
    } else {
        tempId = AllocateId(conn, "drtempfiles", "id", true);
        if (tempId < 0) return false;
        if (!Run(conn, "INSERT INTO drtempfiles (id, uid, pid, fname, created_date) VALUES (?, ?, ?, ?, ?)",
                 {tempId, userId, projectId, fileName, DateParam(timeText)}))
            return false;
    }
    // prepare gets the id before filePath is read, so it can still change the file that is about
    // to be stored.
    if (prepare && !prepare(tempId)) return false;
    if (!SaveFileToBlob(conn.db(), "drtempfiles", "id", "srcfblob", tempId, filePath, sizes)) return false;
    // Done even when the new drawing has no references, as those of an overwritten one would
    // otherwise stay attached to the id.
    if (!Run(conn, "DELETE FROM drfilexref WHERE fid = ? AND flag = 2", {tempId})) return false;
    if (!refNames.empty()) {
        ReferenceRows rows;
        rows.fid = tempId;
        rows.flag = 2;
        rows.span = static_cast<int>(refNames.size());
        for (int i = 0; i < rows.span; ++i) rows.files.push_back({i, refNames[i], refFolder + refNames[i]});
        // With the transaction open, StoreReferenceFiles inserts the rows under flag 2 at once,
        // and they stand or fall with the commit below.
        if (!StoreReferenceFiles(conn, rows, sizes, nullptr)) return false;
    }
    // The caller's last chance to refuse: row, drawing and references are all written but not yet
    // committed.
    if (beforeCommit && !beforeCommit()) return false;
    return tx.commit();
}

}  // namespace dbops
