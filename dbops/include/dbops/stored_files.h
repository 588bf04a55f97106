#pragma once
// Drawings, documents and attachments kept whole in binary columns: moved
// between a local file and one row, measured, and fetched with their reference
// drawings into the temp folder under fixed names. The file of a drawing whose
// project stores its contents on a distributed storage server is read from that
// server's catalog; reference files always come from the main catalog.
//
// Table and column names are the callers' own identifiers (checked before use);
// keys are bound.
#include <functional>
#include <string>

#include "dataaccess/blob_transfer.h"
#include "dbops/conn.h"

namespace dbops {

// The extension that marks a stored drawing (the host's drawing format).
inline constexpr const char* kDrawingExt = "dxf";

// --- Names of fetched files (names only; "" when a stored name is unsafe) -----

// A drawing version: F<fid>[_<version>][_<stamp>].dxf; a stamp <= 0 counts as none.
std::string DrawingVersionFileName(long fid, long version, long stamp);
// A stored document: <name>[_<version>].<ext>.
std::string StoredDocumentFileName(const std::string& name, const std::string& ext, long version);
// A document fetched for viewing: D<fid>[_<version>].<ext>.
std::string ViewedDocumentFileName(long fid, long version, const std::string& ext);
// A source drawing: S<id>.dxf.
std::string SourceDrawingFileName(long sourceId);

// --- One row's binary column and a local file --------------------------------

using dataaccess::ReadBlobToFile;
using dataaccess::ReadBlobToFile2;
using dataaccess::WriteFileToBlob;

bool WriteFileToBlob2(dataaccess::CAdoDatabase& db, const std::string& table,
                      const std::string& keyColumn1, const std::string& keyColumn2,
                      const std::string& blobColumn, int key1, int key2, const std::string& path);
// The size in bytes of the stored content (0 for a NULL cell); -1 on any failure.
long GetBlobSize(dataaccess::CAdoDatabase& db, const std::string& table,
                 const std::string& keyColumn, const std::string& blobColumn, int key);
long GetBlobSize2(dataaccess::CAdoDatabase& db, const std::string& table,
                  const std::string& keyColumn1, const std::string& keyColumn2,
                  const std::string& blobColumn, int key1, int key2);
bool WriteBookFile(dataaccess::CAdoDatabase& db, long bookId, const std::string& path);

// --- Distributed storage servers ---------------------------------------------

// True when dbconfig lists the server (by serverip or servername, trimmed,
// without case). Drawing contents are read from and written to no other server.
bool IsListedStorageServer(Conn& main, const std::string& server);
// Opens the distributed catalog of a listed server on dist; false when the
// server is not listed or cannot be reached.
bool OpenStorageServer(Conn& main, dataaccess::CAdoDatabase& dist, const std::string& server);

// --- Fetching into the temp folder -------------------------------------------

// The drawing version (from its storage server when it has one) and every
// reference file of that version. True when all were written; files written
// before a failure stay.
bool FetchDrawingVersion(Conn& conn, long fid, long version, long stamp);
// The source drawing that fid was cut from, with its reference files.
bool FetchSourceDrawing(Conn& conn, long sourceId, long fid);
// A document version for viewing, under D<fid>[_<version>].<extension>.
bool FetchDocumentVersion(Conn& conn, long fid, long version, const std::string& extension);

// Seconds since 1970-01-01 of the version's check-in time taken as local time;
// -1 when there is no such version, no readable date, or no connection.
long GetVersionCheckInTime(Conn& conn, long fid, long version);
// The drawing's srcfid; 0 when no drawing has that fid; -1 on a failed query.
int GetSrcFid(Conn& conn, long fid);
// Creates the version-0 history row of fid in the distributed catalog of the
// server, opening dist on it unless it is open already; 1 done, 0 otherwise.
int InsertDistributedHistoryRow(Conn& main, dataaccess::CAdoDatabase& dist,
                                const std::string& server, int fid);

// --- Small helpers -----------------------------------------------------------

// True when a file or folder matches the path; '*' and '?' in its last part
// are wildcards.
bool LocalFileExists(const std::string& path);
// Splits at the last point: base before it, extension after it (empty without one).
void SplitFileName(const std::string& name, std::string& base, std::string& extension);

// --- Loaders with the choice of connection -----------------------------------

inline constexpr const char* kServerUnreachableText = "无法连接分布式服务器！请检查服务器是否启动！";
inline constexpr const char* kServerUnreachableCaption = "提示信息";

// How a loader tells that a distributed server cannot be reached (the shared
// library shows its message box; a caller without a user interface may pass none).
using ServerUnreachableNotice = std::function<void()>;

// Without distributed the content is read on shared (opened when closed and
// left open); with it, on a connection of the call's own to the server's
// distributed catalog, after notice when that cannot be opened.
// Sizes: 0 when no connection could be opened, -1 when the row or content
// cannot be read.
long LoadFileSizeFromDatabase1(dataaccess::CAdoDatabase& shared, const std::string& table,
                               const std::string& keyColumn, const std::string& blobColumn,
                               int key, bool distributed, const std::string& server,
                               const ServerUnreachableNotice& notice);
long LoadFileSizeFromDatabase2(dataaccess::CAdoDatabase& shared, const std::string& table,
                               const std::string& keyColumn1, const std::string& keyColumn2,
                               const std::string& blobColumn, int key1, int key2,
                               bool distributed, const std::string& server,
                               const ServerUnreachableNotice& notice);
bool LoadFileFromDatabase1(dataaccess::CAdoDatabase& shared, const std::string& table,
                           const std::string& keyColumn, const std::string& blobColumn, int key,
                           const std::string& path, bool distributed, const std::string& server,
                           const ServerUnreachableNotice& notice);
bool LoadFileFromDatabase2(dataaccess::CAdoDatabase& shared, const std::string& table,
                           const std::string& keyColumn1, const std::string& keyColumn2,
                           const std::string& blobColumn, int key1, int key2,
                           const std::string& path, bool distributed, const std::string& server,
                           const ServerUnreachableNotice& notice);

}  // namespace dbops
