#pragma once
// The module's face of the drawing store: its working files in the module's
// temporary folder, its two recorded sizes, its questions to the user, and
// the rows a check-in writes for a new drawing, a new version or an
// overwrite.
//
// Operations handed a connection run on it (inside the check-in's
// transaction when it holds one); the others open their own.
#include <functional>
#include <string>
#include <vector>

#include "dataaccess/ado_wrapper.h"
#include "dbops/drawings/references.h"
#include "dbops/drawings/rows.h"
#include "dbops/drawings/store.h"
#include "dbops/sql/conn.h"

namespace sigil {

using FileStateEntry = dbops::FileStateEntry;

// What the store reads of a frame: its template, its values in the
// template's attribute order beside the ids of those attributes, and the
// file state the frame carries.
struct StoreFrame {
    int templateId = 0;
    std::vector<int> attributeIds;
    std::vector<std::string> values;
    // Per attribute: the frame in the drawing carries its value (a text or
    // an attribute of its own); none given means every one.
    std::vector<bool> carried;
    bool hasFileState = false;
    FileStateEntry fileState;
};

// The sizes of the files stored last; they live as long as the module.
dbops::BlobSizes& StoreSizes();

// A new id for column of table, taken on the connection's open transaction
// under the table's allocation lock and raised past every xrefid of
// DrXrefOptimize; -1 without a transaction or on failure.
int GetTableNewId(dbops::Conn& conn, const std::string& column, const std::string& table);
// The id GetTableNewId would give now, only looked at (no write lock, so a
// catalog held by another workstation stops the check-in once, at its lock):
// what a writer prepares for before it takes the lock, and checks there. -1
// on failure.
int PeekTableNewId(const std::string& column, const std::string& table);

bool SaveFileToBlob(dataaccess::CAdoDatabase& db, const std::string& table, const std::string& keyColumn,
                    const std::string& blobColumn, int key, const std::string& path);
bool SaveFileToBlob2(dataaccess::CAdoDatabase& db, const std::string& table, const std::string& keyColumn1,
                     const std::string& keyColumn2, const std::string& blobColumn, int key1, int key2,
                     const std::string& path);
bool LoadBlobToFile(dataaccess::CAdoDatabase& db, const std::string& table, const std::string& keyColumn,
                    const std::string& blobColumn, int key, const std::string& path);

// copies (from WriteDrawingXrefs of the same check-in) names the stored copy
// each reference path points at.
bool WriteFrameDwgToHistory(dbops::Conn& conn, int fid, int version, const std::vector<std::string>& refNames,
                            const std::vector<std::string>& refPaths, int sourceId,
                            const dbops::ReferenceCopies* copies = nullptr);
bool WriteFrameDwgToLinkedHistory(const std::string& server, int fid, int version,
                                  const std::vector<std::string>& refNames, const std::vector<std::string>& refPaths,
                                  int sourceId);
// The same with the version's reference index rows written on main, the
// check-in's connection: inside its frame transaction they go back with the
// frame, and no second connection waits on the locks the check-in holds.
bool WriteFrameDwgToLinkedHistory(dbops::Conn& main, const std::string& server, int fid, int version,
                                  const std::vector<std::string>& refNames, const std::vector<std::string>& refPaths,
                                  int sourceId, const dbops::ReferenceCopies* copies = nullptr);
bool UpdateSrcDwgBlob(int sourceId);
// The same on conn, inside the transaction it holds.
bool UpdateSrcDwgBlob(dbops::Conn& conn, int sourceId);
bool InsertSrcDwgBlob(const std::string& server, int sourceId);
// With history set, the filesize of version (fid id, version) only.
bool UpdateFileSizes(int id, int version, bool history);
bool UpdateFileSizes(dbops::Conn& conn, int id, int version, bool history);
// A drawing without frames: the file at filePath (the working copy in the
// temporary folder) stored under fileName, the drawing's full path; asks
// before it replaces an earlier copy of that name, user and project.
// prepare runs with the row's id before the file is read, beforeCommit once
// all is written (see dbops): the row, the file and the references are
// stored together or not at all.
bool WriteTempDwgToDB(int userId, int projectId, const std::string& filePath, const std::string& fileName,
                      const std::vector<std::string>& refNames, const std::function<bool(int)>& prepare = {},
                      const std::function<bool()>& beforeCommit = {});
// The id WriteTempDwgToDB would store that drawing under now: its earlier
// copy's, or a new one (PeekTableNewId); -1 on failure.
int PeekTempDwgId(int userId, int projectId, const std::string& fileName);
bool WriteDrawingXrefs(int sourceId, const std::vector<std::string>& fileNames,
                       const std::vector<std::string>& refPaths);
// The same on conn; inside the frame transaction that created the source row
// the references go back with it, so a source id given out again never
// inherits the rows of a check-in that failed. copies gets the stored copy of
// each path.
bool WriteDrawingXrefs(dbops::Conn& conn, int sourceId, const std::vector<std::string>& fileNames,
                       const std::vector<std::string>& refPaths, dbops::ReferenceCopies* copies = nullptr);

// --- rows of a check-in ----------------------------------------------------

// A new version row dated by the server's clock. 0 / -1.
int InsertFileHistory(dbops::Conn& conn, int fid, int version, int nextUser, int currentUser, int nextStage,
                      int sizeIndex, const std::string& remark);
// The source drawing's row; its id, -1.
int InsertSrcFileRow(dbops::Conn& conn, const std::string& server);

// The DrFiles row of a new drawing under the id the caller took for it
// (GetTableNewId on the same transaction, so its version row and its
// DrFiles row share one id): fid, or -1 (also without a logged-in user).
int InsertDrFile(dbops::Conn& conn, int fid, int nextStage, int projectId, int sourceId, const StoreFrame& frame,
                 const std::string& cadVersion);
// InsertDrFile, the file state, the repeated-drawing-number question and the
// DrAttributes row with a column for every attribute of attributeList (the
// ids of every Attributes row). fid, or -1; the caller rolls back.
int InsertDrFileAndAttributes(dbops::Conn& conn, int fid, const StoreFrame& frame,
                              const std::vector<int>& attributeList, int nextStage, int projectId, int sourceId,
                              const std::string& cadVersion);
// The same with the question asked by ask: inside a transaction it must not
// wait for the user, so a check-in asks before its transaction
// (CheckFrameDrawingNumber) and answers here from what the user said.
int InsertDrFileAndAttributes(dbops::Conn& conn, int fid, const StoreFrame& frame,
                              const std::vector<int>& attributeList, int nextStage, int projectId, int sourceId,
                              const std::string& cadVersion, const dbops::DrawingNumberQuestion& ask);
// The repeated-drawing-number question of a new drawing's attributes: 1 the
// number is free or ask lets it stand, 0 it declines, -1 a failed query.
int CheckFrameDrawingNumber(dbops::Conn& conn, const StoreFrame& frame, const std::vector<int>& attributeList,
                            int projectId, const dbops::DrawingNumberQuestion& ask);
// "该项目中已经存在图号： ..., 继续否？" as a Yes/No box: true for Yes.
bool AskRepeatedDrawingNumber(const std::string& number);
// The DrFiles row of a new version or an overwrite, on a connection of its
// own, or on the caller's.
int UpdateDrFileVersion(const StoreFrame& frame, int nextStage, int fid, int version, int sourceId);
int UpdateDrFileVersion(dbops::Conn& conn, const StoreFrame& frame, int nextStage, int fid, int version,
                        int sourceId);
// UpdateDrFileVersion, then SID, PID and the frame's attribute columns, all
// on conn. 0 / -1.
int UpdateDrAttributes(dbops::Conn& conn, const StoreFrame& frame, int nextStage, int projectId, int fid, int version,
                       int sourceId);
int UpdateFileHistory(dbops::Conn& conn, int fid, int version, int nextUser, int currentUser, int nextStage);
int UpdateDrFileName(dbops::Conn& conn, int fid, const std::string& name);

// --- lookups ---------------------------------------------------------------

// The drawing of the template and project whose columns A1..Ak hold the k
// values (value j in column Aj): fid, -1 when none or unreadable.
int FindSameDrawing(int templateId, int projectId, const std::vector<std::string>& valuesById);
// 0 same, 1 speciality differs, 2 designer differs, -2 no such drawing, -1.
int CompareStoredDrawing(int fid, const std::string& designer, int speciality, int designerIndex);
// Appends the drawing's line (its drawing name, project name, number, type
// and designer joined by "_") to text and fills stageName when the stage has
// a row. false when the database cannot be read.
bool GetDrawingNoticeText(dbops::Conn& conn, int fid, int stageId, std::string& stageName, std::string& text);
std::vector<FileStateEntry> GetFileStates(int& count);
int GetDrawingFileState(int fid, FileStateEntry& entry);
int IsFidInDrFiles(int fid);
int IsIdInDrSrcFiles(int sourceId);
int GetDrFileSrcFid(int fid);
int HistoryRowExists(dbops::Conn& conn, int fid, int version);
int SrcRowExists(dbops::Conn& conn, int sourceId);
int getVersionFromFileHistory(int fid);
int GetProjectDbSn(int projectId, std::string& server);
int GetSrcFileServerIp(int sourceId, std::string& server);

// Serial numbers and drawing numbers of the frame placement dialog.
bool TakeNextBarCode(std::string& code);
std::string IncrementTextNumber(const std::string& text);

}  // namespace sigil
