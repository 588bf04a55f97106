#pragma once
// The rows of a stored drawing besides its files: DrFiles, DrAttributes and
// the version rows of DrFileHistory as a new version or an overwrite changes
// them, and the small lookups a check-in asks. The stamp module and the
// shared library write the same statements; what differs between them (the
// stored name, whose clock dates the rows, which values a frame carries, the
// question asked about a repeated drawing number) comes in as arguments.
//
// Every operation runs on the connection it is given, so inside a caller's
// transaction it joins that transaction and sees its uncommitted rows.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "dbops/sql/conn.h"

namespace dbops {

// A file state a drawing may carry: the filestate row's name and id, and for
// a drawing its English name.
struct FileStateEntry {
    std::string name;
    int id = 0;
    std::string englishName;
};

// Attribute columns of DrAttributes by attribute id: A<id> gets the text.
using AttributeValues = std::vector<std::pair<int, std::string>>;

// The DrAttributes column of an attribute id; empty for ids below 1.
std::string AttributeColumn(int attributeId);

// What a new DrFiles row carries beyond the fixed values (LastVersion 0,
// FileType 0, the drawing extension, ShelfType 0, filestateID 1).
struct NewDrawingRow {
    int fid = 0;
    std::string name;
    std::string createDate;  // the creation time as text
    int userId = 0;          // Create_By and COwner
    int stage = 0;           // WStage
    int projectId = 0;
    int speciality = 0;
    int sourceId = 0;  // srcfid
    std::string cadVersion;
};

// 0 / -1.
int InsertDrFileRow(Conn& conn, const NewDrawingRow& row);
// paperstyleid and englihtname of the drawing. 0 / -1.
int SetDrFileState(Conn& conn, int fid, int fileStateId, const std::string& englishName);
// 0 / -1. The values must name distinct attributes.
int InsertDrAttributesRow(Conn& conn, int fid, int templateId, int projectId, const AttributeValues& values);

// The first attribute (by id) whose Required code is code: 1 with id set, 0
// when there is none, -1 when the query fails.
int FindAttributeByRequired(Conn& conn, int code, int& id);
// DrAttributes rows of the project whose column of attributeId holds value:
// their number, -1.
int CountDrawingNumberRows(Conn& conn, int projectId, int attributeId, const std::string& value);

// Asked when the project already has a drawing of that number: true goes on.
using DrawingNumberQuestion = std::function<bool(const std::string& number)>;
// The repeated-number test of a new drawing: the drawing number (the value of
// the attribute with Required 7) is looked up in the project and, when it is
// used and not empty, the question is asked. 1 go on, 0 declined, -1 when
// there is no such attribute or a query fails.
int CheckDrawingNumber(Conn& conn, int projectId, const AttributeValues& values, const DrawingNumberQuestion& ask);

// A new version or an overwrite of the drawing: LastVersion, WStage, srcfid,
// and with a file state its paperstyleid and englihtname. 0 / -1.
int UpdateDrFileVersionRow(Conn& conn, int fid, int version, int stage, int sourceId, const FileStateEntry* state);
// SID, PID and the given attribute columns of the drawing's DrAttributes row,
// in one statement. 0 / -1.
int UpdateDrAttributesRow(Conn& conn, int fid, int templateId, int projectId, const AttributeValues& values);
// An overwrite keeps the version: its date, users and stage are renewed. 0 / -1.
int UpdateHistoryRow(Conn& conn, int fid, int version, int nextUser, int currentUser, int stage,
                     const std::string& timeText);
int UpdateDrFileNameRow(Conn& conn, int fid, const std::string& name);

// The first drawing (by fid) of the template and project whose attribute
// columns hold the values: its fid, -1 when none matches or the query fails.
int FindDrawingByValues(Conn& conn, int templateId, int projectId, const AttributeValues& values);

// DrFiles rows of the fid: their number, -1.
int CountDrFileRows(Conn& conn, int fid);
// DrFiles.srcfid of the drawing (0 when NULL); withoutRow for fids below 1 and
// without a row; -1 when the query fails.
int ReadDrFileSrcFid(Conn& conn, int fid, int withoutRow = -1);
// The same with 0 without a row.
inline int GetSrcFid(Conn& conn, long fid) { return ReadDrFileSrcFid(conn, static_cast<int>(fid), 0); }
// 1 when the drawing was created by the user, else 0.
int IsFileCreator(Conn& c, int userId, int fid);
// Appends the fid of every drawing made from the source drawing. 1; 0 on failure.
int getNeedFids(Conn& c, int sourceId, std::vector<unsigned>& fids);
// The drawing's spec (1) and the text of one attribute column of its
// DrAttributes row (empty without one); 0 without a DrFiles row, -1.
int ReadDrawingSpecAndAttribute(Conn& conn, int fid, int attributeId, int& spec, std::string& value);

// The filestate rows of flag 1, in id order. false when they cannot be read.
bool ReadFileStates(Conn& conn, std::vector<FileStateEntry>& states);
// The drawing's file state (its paperstyleid joined to filestate): 1 with
// entry filled, 0 without such rows (entry untouched), -1.
int ReadDrawingFileState(Conn& conn, int fid, FileStateEntry& entry);

}  // namespace dbops
