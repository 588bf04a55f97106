#pragma once
// Drawings, documents and attachments kept whole in binary columns: moved
// between a local file and one row, measured, and fetched with their reference
// drawings into the temp folder under fixed names. The file of a drawing whose
// project stores its contents on a distributed storage server is read from that
// server's catalog; reference files always come from the main catalog. The
// loaders that let the caller choose the connection are in blob_loaders.h.
//
// Table and column names are the callers' own identifiers (checked before use);
// keys are bound.
#include <string>

#include "dataaccess/blob_transfer.h"
#include "dbops/sql/conn.h"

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
using dataaccess::WriteFileToBlob2;

// The size in bytes of the stored content (0 for a NULL cell); -1 on any failure.
long GetBlobSize(dataaccess::CAdoDatabase& db, const std::string& table,
                 const std::string& keyColumn, const std::string& blobColumn, int key);
long GetBlobSize2(dataaccess::CAdoDatabase& db, const std::string& table,
                  const std::string& keyColumn1, const std::string& keyColumn2,
                  const std::string& blobColumn, int key1, int key2);
bool WriteBookFile(dataaccess::CAdoDatabase& db, long bookId, const std::string& path);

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
// Creates the version-0 history row of fid in the distributed catalog of the
// server, opening dist on it unless it is open already; 1 done, 0 otherwise.
int InsertDistributedHistoryRow(Conn& main, dataaccess::CAdoDatabase& dist,
                                const std::string& server, int fid);

}  // namespace dbops
