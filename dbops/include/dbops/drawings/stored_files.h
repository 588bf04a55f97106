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
#include <vector>

#include "dataaccess/blob_transfer.h"
#include "dbops/sql/conn.h"

namespace dbops {

// The extension that marks a stored drawing (the host's drawing format).
inline constexpr const char* kDrawingExt = "dxf";

// A drawing file's name as its DrFiles row keeps it: without the drawing
// extension (any case), which FileExt holds; other names as they are.
std::string StoredDrawingName(const std::string& fileName);

// --- Names of fetched files (names only; "" when a stored name is unsafe) -----

// A drawing version: F<fid>[_<version>][_<stamp>].dxf; a stamp <= 0 counts as none.
std::string DrawingVersionFileName(long fid, long version, long stamp);
// A stored document: <name>[_<version>].<ext>.
std::string StoredDocumentFileName(const std::string& name, const std::string& ext, long version);
// A document fetched for viewing: D<fid>[_<version>].<ext>.
std::string ViewedDocumentFileName(long fid, long version, const std::string& ext);
// A source drawing: S<id>.dxf.
std::string SourceDrawingFileName(long sourceId);
// A version by its drawing's FileExt and Name: DrawingVersionFileName for the
// drawing extension exactly (case counts), StoredDocumentFileName otherwise.
std::string VersionFileName(const std::string& ext, const std::string& name, long fid, long version,
                            long stamp);
// The name a reference file's copy travels under: "子图" (a frame drawing's,
// child) or "母图" (a whole drawing's, mother), "外部参照" for a drawing or
// "外部引用图" for an image, then _<base>_<owner id>_<version>_<counter>. A
// copy of an earlier copy is named from the base of its source, so names do
// not grow as a drawing is stored and fetched again. A drawing copy takes
// the drawing extension, an image keeps its own. "" when the file name
// cannot name a copy (empty, "." or "..").
std::string SystematicCopyName(const std::string& referencedFile, bool isImage, bool isMother, long ownerId,
                               int version, int counter);
// A catalogue document's name with each of \ / : * ? < > | and the double
// quote replaced by "_"; replaced tells whether any was.
std::string CleanDocumentName(const std::string& name, bool& replaced);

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

// The version (or, fromSource, the source drawing it was cut from, when it has
// one) with its reference files in the temp folder, path set to the file. A
// version whose check-in time gives its name a stamp is written only when no
// file of that name is there. 1 written or reused; 0 without the DrFiles row
// (path untouched); -1 without a connection or when a file cannot be written.
int ComposeVersionFile(Conn& conn, long fid, long version, bool fromSource, std::string& path);

// The reference files a version (or its source drawing) links to. With
// exactly one path and no names, they go beside that path and the lists stay;
// otherwise into the temp folder, each written file's path and link name
// appended. The first file that cannot be written ends it.
void FetchXrefFiles(Conn& conn, long fid, long version, std::vector<std::string>& paths,
                    std::vector<std::string>& names, bool fromSource);

// A document for viewing: kind 0 an archived document of DrFiles (as
// D<fid>.<ext>), any other kind a catalogue document of DocFiles (under its
// cleaned name). false without its row (path untouched); true with path set,
// whatever the write gave; replaced tells whether the name held characters a
// file name may not.
bool FetchDocumentForViewing(Conn& conn, long fid, int kind, std::string& path, bool& replaced);
// The first version of the drawing under its DrFiles name: 1 written, 0 not.
int FetchDocumentByName(Conn& conn, long fid, std::string& path);

// Seconds since 1970-01-01 of the version's check-in time taken as local time;
// -1 when there is no such version, no readable date, or no connection.
long GetVersionCheckInTime(Conn& conn, long fid, long version);
// Creates the version-0 history row of fid in the distributed catalog of the
// server, opening dist on it unless it is open already; 1 done, 0 otherwise.
int InsertDistributedHistoryRow(Conn& main, dataaccess::CAdoDatabase& dist,
                                const std::string& server, int fid);

}  // namespace dbops
