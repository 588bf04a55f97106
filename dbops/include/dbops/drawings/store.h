#pragma once
// How a checked-in drawing is kept: frame drawings per version in
// DrFileHistory (on the project's distributed server when it has one), the
// whole source drawing in DrSrcFiles, a drawing without frames in DrTempFiles
// with its reference files, and the sizes recorded in kilobytes.
//
// The working files lie in a folder the caller names (the module's temporary
// folder), under the names below. Operations that write several rows run in
// one transaction on the connection they are given (joining the caller's).
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dataaccess/ado_wrapper.h"
#include "dbops/sql/conn.h"

namespace dbops {

// The sizes of the files last stored, in whole kilobytes: into a row chosen
// by two keys (frame drawings, reference files) and by one (source drawings,
// temporary drawings, template files). Set as soon as the file is read.
struct BlobSizes {
    long pairKey = 0;
    long singleKey = 0;
};

// F<fid>.dxf for version 0, F<fid>_<version>.dxf above: DrawingVersionFileName
// without a stamp.
std::string FrameDrawingFileName(long fid, int version);
// S<id>_0.dxf: the source drawing as the check-in saved it.
std::string SourceWorkFileName(long sourceId);
// "A0-0" .. "A4-0" by the frame's size index; "cust" for any other index.
std::string PaperSizeCode(int sizeIndex);

// The file into the BLOB column of the existing row of the key(s); the size
// goes to sizes.singleKey (one key) or sizes.pairKey (two keys).
bool SaveFileToBlob(dataaccess::CAdoDatabase& db, const std::string& table,
                    const std::string& keyColumn, const std::string& blobColumn, int key,
                    const std::string& path, BlobSizes& sizes);
bool SaveFileToBlob2(dataaccess::CAdoDatabase& db, const std::string& table,
                     const std::string& keyColumn1, const std::string& keyColumn2,
                     const std::string& blobColumn, int key1, int key2, const std::string& path,
                     BlobSizes& sizes);
bool LoadBlobToFile(dataaccess::CAdoDatabase& db, const std::string& table,
                    const std::string& keyColumn, const std::string& blobColumn, int key,
                    const std::string& path);

// 1 yes, 0 no (also for keys below 1), -1 when the query fails.
int HistoryRowExists(Conn& conn, int fid, int version);
int SrcRowExists(Conn& conn, int sourceId);
// 1 with server filled when the project keeps its drawings on a distributed
// server (db_status 1 and a db_sn), 0 on the main server, -1.
int GetProjectDbSn(Conn& conn, int projectId, std::string& server);
// 1 with server filled when the source drawing lies on a distributed server.
int GetSrcFileServerIp(Conn& conn, int sourceId, std::string& server);
// The highest stored version of the drawing, 0 without one, -1.
int getVersionFromFileHistory(Conn& conn, int fid);

// A new DrFileHistory row, as secret as the drawing's newest version (no
// flag, public, for a first one); its filesize is the size left by the previous store (the
// version's own is written once its file is stored). 0 / -1, also when the
// version is stored already: a stored version is never replaced. A first
// version stored with its drawing's rights carries secret (1) instead.
int InsertFileHistory(Conn& conn, int fid, int version, int nextUser, int currentUser,
                      int nextStage, int sizeIndex, const std::string& remark,
                      const std::string& timeText, const BlobSizes& sizes, bool secret = false);
// A new DrSrcFiles row with the server's date; its id, -1. The id skips the
// xrefids of DrXrefOptimize (of that flag only, with xrefFlag >= 0).
int InsertSrcFileRow(Conn& conn, const std::string& server, const BlobSizes& sizes, int xrefFlag = -1);

// The frame drawing of (fid, version) from folder into the main catalog, its
// size into that version's row and the version's reference index rows
// (pointing at the copies of its check-in, WriteFrameXrefRows).
bool WriteFrameDwgToHistory(Conn& conn, const std::string& folder, int fid, int version,
                            const std::vector<std::string>& refNames,
                            const std::vector<std::string>& refPaths, int sourceId,
                            BlobSizes& sizes, const std::map<std::string, int>* copies = nullptr);
// The same into the distributed catalog of a listed server; the reference
// rows go to the main catalog on main.
bool WriteFrameDwgToLinkedHistory(Conn& main, const std::string& server,
                                  const std::string& folder, int fid, int version,
                                  const std::vector<std::string>& refNames,
                                  const std::vector<std::string>& refPaths, int sourceId,
                                  BlobSizes& sizes, const std::map<std::string, int>* copies = nullptr);
// Takes back a version row that WriteFrameDwgToLinkedHistory made on a
// storage server when the frame's transaction on main did not commit. false
// when the server cannot be reached or the row stays.
bool RemoveLinkedHistoryRow(Conn& main, const std::string& server, int fid, int version);
// The source drawing S<id>_0 into the main row (with its size) or into the
// row of the same id on the distributed server (created when missing).
bool UpdateSrcDwgBlob(Conn& conn, const std::string& folder, int sourceId, BlobSizes& sizes);
bool InsertSrcDwgBlob(Conn& main, const std::string& server, const std::string& folder,
                      int sourceId, BlobSizes& sizes);
// With history: the filesize of DrFileHistory row (id, version) from
// sizes.pairKey; without: that of DrSrcFiles row id from sizes.singleKey.
bool UpdateFileSizes(Conn& conn, int id, int version, bool history, const BlobSizes& sizes);

// Asked when a temporary drawing of that name, user and project is stored
// already: true replaces it.
using OverwriteQuestion = std::function<bool()>;
// A drawing without frames: the working file at filePath (the copy saved to
// point at the copies of its references) is stored under fileName, the
// drawing's own full path, by which a later check-in of the same drawing
// finds it; its reference files are named relative to refFolder. prepare,
// when given, runs with the row's id inside the transaction that writes the
// row, before the file is read (it writes the file whose references that id
// names); false from it leaves no row. The row, the drawing's file and its
// reference rows and files are written in one transaction: false (the
// question declined, a file or a statement refused, the catalog lost) leaves
// no new row and an earlier one as it was. beforeCommit, when given, runs
// once all is written, before the commit; false from it writes nothing.
bool WriteTempDwgToDB(Conn& conn, int userId, int projectId, const std::string& filePath,
                      const std::string& fileName, const std::vector<std::string>& refNames,
                      const std::string& refFolder, const std::string& timeText,
                      const OverwriteQuestion& overwrite, BlobSizes& sizes,
                      const std::function<bool(int)>& prepare = {},
                      const std::function<bool()>& beforeCommit = {});

}  // namespace dbops
