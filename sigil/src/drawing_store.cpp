/*
 * Surrounds the dbops drawing operations with what the module supplies: its temporary folder, the
 * server's clock, one shared size record and the questions to the user. Overloads without a
 * connection open a per-call one, so their writes lie outside a caller's transaction; a check-in
 * passes its own connection instead. A new drawing goes in steps: an id is allocated, the DrFiles
 * row is inserted under it, then come the file state, the drawing-number check and the attribute
 * row. A step that fails undoes nothing written before it, so the caller has to roll back.
 */
#include "drawing_store.h"

#include <cctype>
#include <cstdint>
#include <string>

#include "dbops/drawings/bar_codes.h"
#include "dbops/drawings/notices.h"
#include "dbops/drawings/references.h"
#include "dbops/drawings/rows.h"
#include "dbops/drawings/store.h"
#include "dbops/org/assignments.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/id_allocation.h"
#include "dbops/sql/server_clock.h"
#include "dbops/sql/statements.h"
#include "dbops/users/login.h"
#include "messages.h"
#include "queries.h"
#include "ui/types.h"
#include "utilities.h"
#include "workstation.h"

namespace sigil {

namespace {

constexpr int kMsgOverwriteTemp = 46;

std::string tempFolder() {
    std::string folder;
    GetZTempPath(1024, folder);
    return folder;
}

// Dates come from the database server, so rows written from workstations with differing clocks
// still compare. A failed read is not reported, which is why callers test the connection first.
std::string serverTime(dbops::Conn& conn) {
    std::string text;
    dbops::GetServerTimeStr(conn, text);
    return text;
}

// A value as a new drawing's attribute row keeps it: without MText paragraph
// codes and trimmed.
std::string cleanValue(std::string value) {
    // Codes go before blanks: a paragraph code at either end can hide a blank behind it, and only
    // trimming last catches that one.
    RemoveParagraphBreaks(value);
    TrimBlanks(value);
    return value;
}

// The frame's value of the attribute, when its template carries it.
const std::string* frameValue(const StoreFrame& frame, int attributeId) {
    // Ids and values are paired by position, so the loop ends with the shorter list and an id
    // without a value counts as not found. The first match wins. The pointer leads into the frame
    // and holds only while its values stay unchanged.
    for (size_t k = 0; k < frame.attributeIds.size() && k < frame.values.size(); ++k)
        if (frame.attributeIds[k] == attributeId) return &frame.values[k];
    return nullptr;
}

}  // namespace

// One record serves the whole module and is handed to each storing call. UpdateFileSizes and
// InsertFileHistory take their sizes from it, so they belong after the store they describe and
// before the next one replaces the figures.
dbops::BlobSizes& StoreSizes() {
    static dbops::BlobSizes sizes;
    return sizes;
}

// The column comes first here but the table comes first in dbops. Both are strings, so a swapped
// pair would compile without complaint.
int GetTableNewId(dbops::Conn& conn, const std::string& column, const std::string& table) {
    return dbops::AllocateId(conn, table, column, true);
}

int PeekTableNewId(const std::string& column, const std::string& table) {
    auto c = dbops::Conn::PerCall();
    return dbops::PeekNewId(c, table, column, true);
}

bool SaveFileToBlob(dataaccess::CAdoDatabase& db, const std::string& table, const std::string& keyColumn,
                    const std::string& blobColumn, int key, const std::string& path) {
    return dbops::SaveFileToBlob(db, table, keyColumn, blobColumn, key, path, StoreSizes());
}

bool SaveFileToBlob2(dataaccess::CAdoDatabase& db, const std::string& table, const std::string& keyColumn1,
                     const std::string& keyColumn2, const std::string& blobColumn, int key1, int key2,
                     const std::string& path) {
    return dbops::SaveFileToBlob2(db, table, keyColumn1, keyColumn2, blobColumn, key1, key2, path, StoreSizes());
}

// Unlike the two saves, loading is not given the size record, so it cannot disturb the sizes of
// the file stored last.
bool LoadBlobToFile(dataaccess::CAdoDatabase& db, const std::string& table, const std::string& keyColumn,
                    const std::string& blobColumn, int key, const std::string& path) {
    return dbops::LoadBlobToFile(db, table, keyColumn, blobColumn, key, path);
}

bool WriteFrameDwgToHistory(dbops::Conn& conn, int fid, int version, const std::vector<std::string>& refNames,
                            const std::vector<std::string>& refPaths, int sourceId,
                            const dbops::ReferenceCopies* copies) {
    return dbops::WriteFrameDwgToHistory(conn, tempFolder(), fid, version, refNames, refPaths, sourceId,
                                         StoreSizes(), copies);
}

bool WriteFrameDwgToLinkedHistory(const std::string& server, int fid, int version,
                                  const std::vector<std::string>& refNames, const std::vector<std::string>& refPaths,
                                  int sourceId) {
    // This connection is separate from a check-in's: the index rows written on it stay even when
    // the check-in rolls back. No reference copies are passed either, since the default null
    // applies.
    auto main = dbops::Conn::PerCall();
    return WriteFrameDwgToLinkedHistory(main, server, fid, version, refNames, refPaths, sourceId);
}

bool WriteFrameDwgToLinkedHistory(dbops::Conn& main, const std::string& server, int fid, int version,
                                  const std::vector<std::string>& refNames, const std::vector<std::string>& refPaths,
                                  int sourceId, const dbops::ReferenceCopies* copies) {
    return dbops::WriteFrameDwgToLinkedHistory(main, server, tempFolder(), fid, version, refNames, refPaths, sourceId,
                                               StoreSizes(), copies);
}

bool UpdateSrcDwgBlob(int sourceId) {
    // Work on this connection cannot see or join a transaction the caller holds; inside a check-in
    // use the overload below.
    auto c = dbops::Conn::PerCall();
    return UpdateSrcDwgBlob(c, sourceId);
}

bool UpdateSrcDwgBlob(dbops::Conn& conn, int sourceId) {
    return dbops::UpdateSrcDwgBlob(conn, tempFolder(), sourceId, StoreSizes());
}

bool InsertSrcDwgBlob(const std::string& server, int sourceId) {
    auto main = dbops::Conn::PerCall();
    return dbops::InsertSrcDwgBlob(main, server, tempFolder(), sourceId, StoreSizes());
}

bool UpdateFileSizes(int id, int version, bool history) {
    auto c = dbops::Conn::PerCall();
    return UpdateFileSizes(c, id, version, history);
}

bool UpdateFileSizes(dbops::Conn& conn, int id, int version, bool history) {
    return dbops::UpdateFileSizes(conn, id, version, history, StoreSizes());
}

bool WriteTempDwgToDB(int userId, int projectId, const std::string& filePath, const std::string& fileName,
                      const std::vector<std::string>& refNames, const std::function<bool(int)>& prepare,
                      const std::function<bool()>& beforeCommit) {
    auto c = dbops::Conn::PerCall();
    // Tested before the clock is read, because serverTime would hand on whatever text a dead
    // connection left.
    if (!c.ok()) return false;
    const std::string now = serverTime(c);
    // Handed down as a callback so that the box appears only once an earlier copy has been found.
    // Anything but Yes counts as a refusal.
    const auto ask = [] {
        return ShowResMessage(nullptr, kMsgOverwriteTemp, kCaptionMaker, ui::MB_YESNO | ui::MB_ICONQUESTION) ==
               ui::IDYES;
    };
    return dbops::WriteTempDwgToDB(c, userId, projectId, filePath, fileName, refNames, tempFolder(), now, ask,
                                   StoreSizes(), prepare, beforeCommit);
}

int PeekTempDwgId(int userId, int projectId, const std::string& fileName) {
    auto c = dbops::Conn::PerCall();
    if (!c.ok()) return -1;
    // The values must follow the question marks, name then user then project, which is not the
    // order of this function's own parameters. One row is enough to tell whether an earlier copy
    // exists.
    const auto found = dbops::stmt::Rows(c, "SELECT id FROM drtempfiles WHERE fname = ? AND uid = ? AND pid = ?",
                                         {fileName, userId, projectId}, 1);
    // A missing result is a failed query and must stay apart from an empty one. Taken for empty,
    // it would announce a new id for a drawing that may already have a row.
    if (!found) return -1;
    if (!found->empty()) return dbops::stmt::IntOf((*found)[0][0]);
    return PeekTableNewId("id", "drtempfiles");
}

bool WriteDrawingXrefs(int sourceId, const std::vector<std::string>& fileNames,
                       const std::vector<std::string>& refPaths) {
    auto c = dbops::Conn::PerCall();
    return WriteDrawingXrefs(c, sourceId, fileNames, refPaths);
}

bool WriteDrawingXrefs(dbops::Conn& conn, int sourceId, const std::vector<std::string>& fileNames,
                       const std::vector<std::string>& refPaths, dbops::ReferenceCopies* copies) {
    return dbops::WriteDrawingXrefs(conn, tempFolder(), sourceId, fileNames, refPaths, StoreSizes(), copies);
}

// --- rows of a check-in ----------------------------------------------------

int InsertFileHistory(dbops::Conn& conn, int fid, int version, int nextUser, int currentUser, int nextStage,
                      int sizeIndex, const std::string& remark) {
    // Stops before serverTime, which has no way to report a broken connection.
    if (!conn.ok()) return -1;
    return dbops::InsertFileHistory(conn, fid, version, nextUser, currentUser, nextStage, sizeIndex, remark,
                                    serverTime(conn), StoreSizes());
}

int InsertSrcFileRow(dbops::Conn& conn, const std::string& server) {
    return dbops::InsertSrcFileRow(conn, server, StoreSizes());
}

int InsertDrFile(dbops::Conn& conn, int fid, int nextStage, int projectId, int sourceId, const StoreFrame& frame,
                 const std::string& cadVersion) {
    // An id below 1 is refused, so the -1 of a failed GetTableNewId can be passed straight in
    // without creating a row.
    if (fid < 1 || !conn.ok()) return -1;
    const int user = dbops::ReadUID(conn);
    if (user <= 0) return -1;
    dbops::NewDrawingRow row;
    row.fid = fid;
    // Takes the value at the fourth position, whatever its attribute id, and without cleaning it.
    // With "Plan" there and fid 812 the name is "Plan_812"; a frame with three values or fewer
    // gives "_812". The fid keeps drawings of equal title apart.
    row.name = (frame.values.size() >= 4 ? frame.values[3] : std::string()) + "_" + std::to_string(fid);
    row.createDate = serverTime(conn);
    row.userId = user;
    row.stage = nextStage;
    row.projectId = projectId;
    row.speciality = ReadSpecialty();
    row.sourceId = sourceId;
    row.cadVersion = cadVersion;
    // The dbops call answers 0 for success, while callers here expect the fid itself.
    return dbops::InsertDrFileRow(conn, row) == 0 ? fid : -1;
}

namespace {

// Every attribute gets its column; one the frame has no value for holds a blank.
dbops::AttributeValues newDrawingValues(const StoreFrame& frame, const std::vector<int>& attributeList) {
    dbops::AttributeValues values;
    // The list, not the frame, decides which columns are written, so an attribute of another
    // template still gets its blank.
    for (int id : attributeList) {
        const std::string* value = frameValue(frame, id);
        const std::string cleaned = value ? cleanValue(*value) : std::string();
        // The test is made on the cleaned text: a value of three spaces trims to nothing and is
        // stored as a single blank. FindSameDrawing turns an empty value into the same blank, so
        // the two must change together.
        values.emplace_back(id, cleaned.empty() ? " " : cleaned);
    }
    return values;
}

}  // namespace

bool AskRepeatedDrawingNumber(const std::string& number) {
    const std::string text = "该项目中已经存在图号： " + number + ", 继续否？";
    return ShowTextMessage(nullptr, text, kCaptionMaker, ui::MB_YESNO | ui::MB_ICONQUESTION) == ui::IDYES;
}

int CheckFrameDrawingNumber(dbops::Conn& conn, const StoreFrame& frame, const std::vector<int>& attributeList,
                            int projectId, const dbops::DrawingNumberQuestion& ask) {
    // Without attributes there is no number to compare, and 1 lets the check-in go on, just as
    // InsertDrFileAndAttributes skips its own check for an empty list.
    if (attributeList.empty()) return 1;
    // Builds the values with the same helper as the insert, so the question put before the
    // transaction concerns exactly the number that is checked again inside it.
    return dbops::CheckDrawingNumber(conn, projectId, newDrawingValues(frame, attributeList), ask);
}

int InsertDrFileAndAttributes(dbops::Conn& conn, int fid, const StoreFrame& frame,
                              const std::vector<int>& attributeList, int nextStage, int projectId, int sourceId,
                              const std::string& cadVersion) {
    // The default question is a message box, which holds any open transaction and its locks until
    // the user answers.
    return InsertDrFileAndAttributes(conn, fid, frame, attributeList, nextStage, projectId, sourceId, cadVersion,
                                     AskRepeatedDrawingNumber);
}

int InsertDrFileAndAttributes(dbops::Conn& conn, int fid, const StoreFrame& frame,
                              const std::vector<int>& attributeList, int nextStage, int projectId, int sourceId,
                              const std::string& cadVersion, const dbops::DrawingNumberQuestion& ask) {
    // The DrFiles row is written first, so each -1 returned further down leaves it in the
    // transaction for the caller to roll back.
    if (InsertDrFile(conn, fid, nextStage, projectId, sourceId, frame, cadVersion) < 0) return -1;
    // With no attributes the DrFiles row is the whole result, and the steps below are skipped.
    if (attributeList.empty()) return fid;
    if (frame.hasFileState && dbops::SetDrFileState(conn, fid, frame.fileState.id, frame.fileState.englishName) != 0)
        return -1;
    const dbops::AttributeValues values = newDrawingValues(frame, attributeList);
    // Only 1 lets the drawing through; a declined number (0) and a failed query (-1) both end as
    // -1, so the caller cannot tell them apart here.
    if (dbops::CheckDrawingNumber(conn, projectId, values, ask) != 1) return -1;
    return dbops::InsertDrAttributesRow(conn, fid, frame.templateId, projectId, values) == 0 ? fid : -1;
}

int UpdateDrFileVersion(dbops::Conn& conn, const StoreFrame& frame, int nextStage, int fid, int version,
                        int sourceId) {
    // A frame without attributes is an error for an existing drawing, whereas a new one is
    // accepted with an empty attribute list.
    if (frame.attributeIds.empty() || fid < 0) return -1;
    // The state travels as a pointer so that a frame without one passes null instead of a default
    // entry that looks like a real state.
    return dbops::UpdateDrFileVersionRow(conn, fid, version, nextStage, sourceId,
                                         frame.hasFileState ? &frame.fileState : nullptr);
}

int UpdateDrFileVersion(const StoreFrame& frame, int nextStage, int fid, int version, int sourceId) {
    // Repeats the test of the other overload so that a refused frame costs no connection.
    if (frame.attributeIds.empty() || fid < 0) return -1;
    auto c = dbops::Conn::PerCall();
    return UpdateDrFileVersion(c, frame, nextStage, fid, version, sourceId);
}

int UpdateDrAttributes(dbops::Conn& conn, const StoreFrame& frame, int nextStage, int projectId, int fid, int version,
                       int sourceId) {
    if (fid < 0) return -1;
    // On the check-in's own connection: a second one would wait on the
    // check-in's transaction, and the row must go back with the frame.
    if (UpdateDrFileVersion(conn, frame, nextStage, fid, version, sourceId) != 0) return -1;
    // An attribute beyond the end of the carried flags counts as carried: ids 4, 7 and 9 with the
    // flags true, false update the columns of 4 and 9 and leave 7 alone. Values go as the frame
    // holds them; cleaning and the substitute blank apply to new rows only.
    dbops::AttributeValues values;
    // A value the frame does not carry leaves the stored one.
    for (size_t k = 0; k < frame.attributeIds.size(); ++k)
        if (k >= frame.carried.size() || frame.carried[k])
            values.emplace_back(frame.attributeIds[k], k < frame.values.size() ? frame.values[k] : std::string());
    return dbops::UpdateDrAttributesRow(conn, fid, frame.templateId, projectId, values);
}

int UpdateFileHistory(dbops::Conn& conn, int fid, int version, int nextUser, int currentUser, int nextStage) {
    if (!conn.ok()) return -1;
    return dbops::UpdateHistoryRow(conn, fid, version, nextUser, currentUser, nextStage, serverTime(conn));
}

int UpdateDrFileName(dbops::Conn& conn, int fid, const std::string& name) {
    return dbops::UpdateDrFileNameRow(conn, fid, name);
}

// --- lookups ---------------------------------------------------------------

int FindSameDrawing(int templateId, int projectId, const std::vector<std::string>& valuesById) {
    dbops::AttributeValues values;
    for (size_t j = 0; j < valuesById.size(); ++j) {
        std::string value = valuesById[j];
        RemoveParagraphBreaks(value);
        // Positions start at 0 and attribute ids at 1, so the first value is compared with
        // attribute 1. An empty value is looked for as the blank that newDrawingValues stores.
        values.emplace_back(static_cast<int>(j) + 1, value.empty() ? " " : value);
    }
    auto c = dbops::Conn::PerCall();
    return dbops::FindDrawingByValues(c, templateId, projectId, values);
}

int CompareStoredDrawing(int fid, const std::string& designer, int speciality, int designerIndex) {
    if (designerIndex < 0) return -1;
    auto c = dbops::Conn::PerCall();
    int spec = 0;
    std::string stored;
    // The index counts from 0 and the attribute from 1: index 4 reads attribute 5, which is the
    // designer in the list of GetDrawingNoticeText.
    const int found = dbops::ReadDrawingSpecAndAttribute(c, fid, designerIndex + 1, spec, stored);
    // A failed read comes back below zero and a missing drawing as 0; the two need separate
    // answers because only the second says anything about the drawing.
    if (found < 0) return -1;
    if (found == 0) return -2;
    // Speciality is tested first, so a drawing that differs in both reports 1 and never 2.
    if (spec != speciality) return 1;
    return stored != designer ? 2 : 0;
}

bool GetDrawingNoticeText(dbops::Conn& conn, int fid, int stageId, std::string& stageName, std::string& text) {
    // A notice line gives the drawing name, project name, drawing number,
    // drawing type and designer, in that order.
    if (!dbops::AppendDrawingNoticeText(conn, fid, {8, 1, 7, 6, 5}, text)) return false;
    // A stage without a row is no failure and leaves stageName as it was. When this read does
    // fail, text already holds the drawing's line.
    return dbops::ReadStageName(conn, stageId, stageName) >= 0;
}

std::vector<FileStateEntry> GetFileStates(int& count) {
    std::vector<FileStateEntry> states;
    auto c = dbops::Conn::PerCall();
    dbops::ReadFileStates(c, states);
    count = static_cast<int>(states.size());
    return states;
}

int GetDrawingFileState(int fid, FileStateEntry& entry) {
    auto c = dbops::Conn::PerCall();
    // Everything other than 1 from the read, a failure included, becomes 0, so entry is meaningful
    // only after a 1.
    return dbops::ReadDrawingFileState(c, fid, entry) == 1 ? 1 : 0;
}

int IsFidInDrFiles(int fid) {
    auto c = dbops::Conn::PerCall();
    return dbops::CountDrFileRows(c, fid);
}

int IsIdInDrSrcFiles(int sourceId) {
    // Ids below 1 name no source row; the -1 that ReadMotherId gives for a drawing without a
    // record is answered here without a query.
    if (sourceId < 1) return 0;
    auto c = dbops::Conn::PerCall();
    return dbops::SrcRowExists(c, sourceId);
}

int GetDrFileSrcFid(int fid) {
    if (fid < 1) return -1;
    auto c = dbops::Conn::PerCall();
    return dbops::ReadDrFileSrcFid(c, fid);
}

// The dbops:: qualifier is needed: the bare name would find this function as well.
int HistoryRowExists(dbops::Conn& conn, int fid, int version) { return dbops::HistoryRowExists(conn, fid, version); }

int SrcRowExists(dbops::Conn& conn, int sourceId) { return dbops::SrcRowExists(conn, sourceId); }

int getVersionFromFileHistory(int fid) {
    auto c = dbops::Conn::PerCall();
    return dbops::getVersionFromFileHistory(c, fid);
}

int GetProjectDbSn(int projectId, std::string& server) {
    auto c = dbops::Conn::PerCall();
    return dbops::GetProjectDbSn(c, projectId, server);
}

int GetSrcFileServerIp(int sourceId, std::string& server) {
    auto c = dbops::Conn::PerCall();
    return dbops::GetSrcFileServerIp(c, sourceId, server);
}

bool TakeNextBarCode(std::string& code) {
    auto c = dbops::Conn::PerCall();
    return dbops::TakeNextBarCode(c, code);
}

// Raises the run of digits at the end of the text by one and keeps its width while leading zeros
// allow. "A-009" splits into "A-", two zeros and "9"; 10 is one digit longer, so one zero is
// dropped and "A-010" results. "A-99" has no zero to give up and grows to "A-100".
std::string IncrementTextNumber(const std::string& text) {
    // Text that is empty or ends in something other than a digit comes back unchanged. The cast
    // matters because isdigit is undefined for negative values, which bytes of Chinese text give
    // where char is signed.
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.back()))) return text;
    size_t runStart = text.size();
    while (runStart > 0 && std::isdigit(static_cast<unsigned char>(text[runStart - 1]))) --runStart;
    size_t numberStart = runStart;
    while (numberStart < text.size() && text[numberStart] == '0') ++numberStart;
    const std::string digits = text.substr(numberStart);
    // Read modulo 2^32, as the 32-bit field has always held it; a long run of
    // digits wraps instead of overflowing.
    uint32_t value = 0;
    for (char ch : digits) value = value * 10u + static_cast<uint32_t>(ch - '0');
    const int next = static_cast<int>(value + 1u);
    const std::string written = std::to_string(next);
    size_t keptZeros = numberStart - runStart;
    // A run of zeros leaves no digits at all: "000" keeps three zeros, writes "1" and drops one
    // zero, giving "001".
    if (written.size() > digits.size() && keptZeros > 0) --keptZeros;
    return text.substr(0, runStart) + std::string(keptZeros, '0') + written;
}

}  // namespace sigil
