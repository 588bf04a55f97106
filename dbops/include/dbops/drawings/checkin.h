#pragma once
// The check-in of a drawing frame by frame, as the shared library offers it:
// new drawing and source-drawing ids, the drawing row with its attribute row
// and the drawing-number question, the version row, the files into their
// binary columns (on the project's distributed server when it has one), and a
// drawing without a title block in one step.
//
// Every operation that writes several rows does so in one transaction on the
// connection it is given; ids are taken under the allocation lock inside that
// short transaction, and no file is transferred while it is held.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dataaccess/ado_wrapper.h"
#include "dataaccess/blob_transfer.h"
#include "dbops/drawings/rows.h"
#include "dbops/sql/conn.h"

namespace dbops {

// One title-block attribute of a frame: its id, its name and its value.
struct FrameAttribute {
    int attributeId = -1;
    std::string name;
    std::string value;
};
using FrameAttributes = std::vector<FrameAttribute>;

// A new id of column in table, taken in a short transaction of its own (joining
// the caller's): drawing ids ("drfiles") skip the xrefids of drawing index rows
// (flag 0), source-drawing ids ("drsrcfiles") those of flag 1, compared
// without case; other tables skip nothing. -1 for a name that is no plain
// identifier or on failure. The id is not reserved.
int NewDrawingTableId(Conn& conn, const std::string& column, const std::string& table);

// Appends the stored-name parts of the frame: the values of the attributes
// whose names are those of the attributes with Required 1, 6 and 8, each
// followed by "_" but the last, empty parts left out; nothing unless all three
// attributes exist. The length of name after it; -1 when a query fails.
int AppendFrameDrawingName(Conn& conn, const FrameAttributes& attrs, std::string& name);

// What a new frame drawing carries.
struct FrameDrawing {
    int stage = 0;
    int projectId = 0;
    int sourceId = 0;
    int templateId = 0;
    int userId = 0;  // the creator, > 0
    int speciality = -1;
    std::string cadVersion;
    std::string timeText;  // the creation time as text
    FrameAttributes attrs;
    // Set: the version-0 DrFileHistory row with this sheet-size number (read
    // as atoi reads it) goes into the same transaction.
    std::optional<std::string> firstVersionSize;
};

// A new drawing of one frame: its DrFiles row named "<frame name>_<fid>" and,
// withAttributes, its DrAttributes row after the drawing-number test (asked
// before anything is written, so no lock is held while the user answers). All
// rows in one transaction. The new fid; -1 on failure, when the creator is
// not > 0, when a value names no attribute column, or when the user declines.
int CreateFrameDrawing(Conn& conn, const FrameDrawing& drawing, bool withAttributes,
                       const DrawingNumberQuestion& ask);

// The next user of a version nobody was chosen for: every user of the stage.
constexpr int kAutomaticNextUser = -1;

// The version row (fid, version) added, sizeNumber read as atoi reads it.
// 0; -1 when it cannot be written, also when that version is stored already.
int AddVersionRow(Conn& conn, int fid, int version, int nextUser, int currentUser, int stage,
                  const std::string& sizeNumber, const std::string& remark, const std::string& timeText);

// A new version of a stored drawing inside the transaction open on conn: the
// number after the newest stored one, taken under the drawing's lock held to
// the commit, so two writers of one drawing get two numbers. The number; -1
// without the drawing or the lock.
int TakeNextVersion(Conn& conn, int fid);

// An overwrite of a stored drawing inside the transaction open on conn: the
// version the drawing came from (fetched as, or last stored as) while it is
// the newest stored one, under the drawing's lock held to the commit, so an
// overwrite never rewrites a version stored after its drawing was read. The
// version; kNewerVersionStored with refusal set (who stored the newer one
// and when) when another version is newer; -1 without the drawing, that
// version's row or the lock.
constexpr int kNewerVersionStored = -2;
int TakeOverwriteVersion(Conn& conn, int fid, int cameFrom, std::string* refusal);

// Asked before anything is locked, so a host refuses or asks before it cuts:
// 1 with text set when a version of the drawing newer than cameFrom is
// stored (the refusal TakeOverwriteVersion gives), 0 when cameFrom is the
// newest, -1 when it cannot be read. For a drawing that names no version
// (cameFrom < 0) or one no longer stored 2, with newest set and text the
// question whether to overwrite the newest version.
int CheckOverwriteVersion(Conn& conn, int fid, int cameFrom, int& newest, std::string& text);

// A new version or an overwrite: the DrFiles row (LastVersion, WStage, srcfid)
// and the DrAttributes row (SID, PID and the frame's columns) in one
// transaction. 0 / -1 (nothing changed then).
int UpdateFrameDrawingRows(Conn& conn, int fid, int lastVersion, int stage, int sourceId,
                           int templateId, int projectId, const AttributeValues& values);

// True when every attribute of values has its column in DrAttributes.
bool AttributeColumnsExist(Conn& conn, const AttributeValues& values);

// The local file into the source drawing's row (table exactly "drsrcfiles",
// letter case counting) or, for any other text, into the newest version row
// of the drawing id, and the size as
// given into the main catalog's row. A source drawing whose dbsvr_ip names a
// listed storage server, and a drawing whose project keeps its files on one,
// get the file in that server's catalog (its row made when missing).
bool WriteCheckinFile(Conn& conn, int id, const std::string& filePath, const std::string& table,
                      double fileSize);

// The file into the row the keys pick in the distributed catalog of a listed
// storage server; the row is made when it is missing.
bool WriteFileOnServer(Conn& main, const std::string& server, const std::string& table,
                       const dataaccess::BlobKeys& keys, const std::string& blobColumn, const std::string& path);
// The same on a connection to the storage server that the caller opened
// (OpenStorageServer), for a caller that reaches the server before it locks
// the main catalog.
bool WriteFileOnServer(dataaccess::CAdoDatabase& distDb, const std::string& table, const dataaccess::BlobKeys& keys,
                       const std::string& blobColumn, const std::string& path);

// The size rule of the library's BLOB writer: a file over 200 MB is refused,
// one over 50 MB is stored after a warning (both strictly greater than).
enum class BlobSizeRule { Store, WarnAndStore, Refuse };
BlobSizeRule CheckBlobSize(std::uintmax_t bytes);
// The writer: the file into blobColumn of the row whose keyColumn is key, then
// filesize (in bytes) of the table's row whose fid is key. tell hears of a
// warning or a refusal before the file is read; a refused file writes
// nothing. db is opened when it is closed.
bool StoreFileInBlob(dataaccess::CAdoDatabase& db, const std::string& table, const std::string& keyColumn,
                     const std::string& blobColumn, int key, const std::string& filePath,
                     const std::function<void(BlobSizeRule)>& tell);

// A drawing without a title block: the version row with the file and, new or
// not, the DrFiles and DrAttributes rows, all in one transaction (the file is
// taken in after the rows, under no allocation lock: no id is taken here).
struct UnframedDrawing {
    int fid = 0;
    int version = 0;
    int projectId = 0;
    int oid = 0;
    int userId = 0;
    int speciality = -1;
    std::string filePath;
    bool newDrawing = true;
    std::vector<std::string> values;
    std::vector<unsigned> attrIds;
    // A new version also cuts the drawing from a source drawing (srcfid 0),
    // as the catalogue module's archive does.
    bool clearSourceOnUpdate = false;
    // A new version's number is taken inside the transaction, whatever
    // version says: the one after the newest stored, under the drawing's
    // lock, so two archives of one drawing at once store two versions.
    bool takeVersion = false;
};
bool WriteUnframedDrawing(Conn& conn, const UnframedDrawing& drawing);

// A title block found as text in a drawing without a frame: a new drawing, a
// new version of an earlier one (the number after its newest stored version,
// taken under the drawing's lock) or an overwrite of the version named. The rows, LastVersion and the file in the version row's BLOB
// are one transaction; a new drawing's id comes from the allocator.
enum class TitleBlockTarget { NewDrawing, NewVersion, Overwrite };
struct TitleBlockCheckin {
    TitleBlockTarget target = TitleBlockTarget::NewDrawing;
    int fid = 0;      // the earlier drawing (new version, overwrite)
    int version = 0;  // the version to overwrite
    int projectId = 0;
    int stage = 0;
    int nextUser = -1;
    int currentUser = 0;
    std::string timeText;
    std::string fileName;  // DrFiles.Name of a new drawing
    std::string filePath;  // the file that goes into the BLOB
    AttributeValues values;  // a new drawing's DrAttributes columns
};
// The drawing's fid; -1 when anything failed (nothing of the block stays),
// also for an empty file path or a connection that cannot be opened. An
// overwrite of a version that is no longer the newest says why in refusal.
int CheckInTitleBlock(Conn& conn, const TitleBlockCheckin& block, std::string* refusal = nullptr);

}  // namespace dbops
