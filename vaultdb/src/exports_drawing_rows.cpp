// Drawing rows, versions and ids, the check-in of frames and of drawings
// without a title block, and the reference files of a check-in: thin wrappers
// over dbops. The check-in writers run on a connection of their own per call.
#include "dbops/drawings/checkin.h"
#include "dbops/drawings/lookups.h"
#include "dbops/drawings/notices.h"
#include "dbops/drawings/reference_index.h"
#include "dbops/drawings/rows.h"
#include "dbops/drawings/store.h"
#include "dbops/review/links.h"
#include "dbops/settings/registry.h"
#include "dbops/sql/server_clock.h"
#include "dbops/sql/statements.h"
#include "dbops/users/login.h"
#include "library.h"
#include "ui/message_box.h"
#include "win/paths.h"

#include <algorithm>
#include <optional>

using vaultdb::Guard;
using vaultdb::Shared;

namespace {

std::string rowText(const char* s) { return s ? s : ""; }

dbops::FrameAttributes frameAttributes(const vaultdb::CheckinFrameRecord& record) {
    dbops::FrameAttributes attrs;
    for (const auto& item : record.attrs) attrs.push_back({item.aid, item.name, item.value});
    return attrs;
}

dbops::FrameDrawing frameDrawing(dbops::Conn& conn, const vaultdb::CheckinFrameRecord& record, int wstage, int pid,
                                 int srcfid, const char* cadVersion) {
    dbops::FrameDrawing d;
    d.stage = wstage;
    d.projectId = pid;
    d.sourceId = srcfid;
    d.templateId = record.sid;
    d.userId = dbops::ReadUID(conn);
    d.speciality = dbops::ReadSpecialtyId();
    d.cadVersion = rowText(cadVersion);
    d.timeText = dbops::GetTimeStampText();
    d.attrs = frameAttributes(record);
    return d;
}

// An id the IntelliCAD module keeps as decimal text; -1 when it is none.
int DecimalId(const std::string& s) {
    if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string::npos) return -1;
    return std::stoi(s);
}

vaultdb::CheckinFrameRecord checkinRecord(const vaultdb::FrameEntry& entry) {
    vaultdb::CheckinFrameRecord r;
    r.pid = DecimalId(entry.projectKey);
    r.sid = entry.templateId;
    for (const auto& a : entry.attributes) r.attrs.push_back({a.id, a.textPosition, a.kind, a.name, a.value});
    return r;
}

// A frame's rows waiting for its drawing file (holdFrameRows 1): the frame's
// transaction, open on its own connection until the file comes. A whole run
// held (holdFrameRows 2): one transaction for the run's rows and files, each
// frame under a savepoint of its own until its file comes, committed once by
// commitFrameRows.
struct HeldFrame {
    int mode = 0;  // 0 off, 1 each frame with its file, 2 the whole run
    std::optional<dbops::Conn> conn;
    std::optional<dbops::stmt::Transaction> tx;   // on conn; goes before it
    std::optional<dbops::stmt::Savepoint> frame;  // run: the frame waiting for its file; goes before tx
    int fid = -1;
    int version = -1;  // the version the waiting frame's rows took; -1 none
    bool broken = false;  // run: its transaction could not begin or a frame's savepoint failed
};
HeldFrame& held() {
    static HeldFrame h;
    return h;
}

// Rows still waiting go back (a committed transaction has nothing left to undo).
void dropHeldRows() {
    HeldFrame& h = held();
    h.frame.reset();
    h.tx.reset();
    h.conn.reset();
    h.fid = -1;
    h.version = -1;
}

// Run: the frame's rows that wait for a file no longer coming go back alone.
void dropWaitingFrame() {
    HeldFrame& h = held();
    if (h.frame) h.frame->rollback();
    h.frame.reset();
    h.fid = -1;
    h.version = -1;
}

// Run: its connection with the transaction begun; null when it cannot begin.
dbops::Conn* runConnection() {
    HeldFrame& h = held();
    if (h.tx) return &*h.conn;
    if (h.broken) return nullptr;
    h.conn.emplace(dbops::Conn::PerCall());
    if (h.conn->ok()) {
        h.tx.emplace(*h.conn);
        if (h.tx->begun()) return &*h.conn;
    }
    dropHeldRows();
    h.broken = true;
    return nullptr;
}

// The connection a frame's row writer runs on: its own; while frames are
// held, one with the frame's transaction begun (earlier rows still waiting
// are rolled back first); in a held run, the run's with a savepoint for the
// frame. Null when the transaction or savepoint cannot begin.
dbops::Conn* frameConnection(std::optional<dbops::Conn>& own) {
    HeldFrame& h = held();
    if (h.mode == 2) {
        dropWaitingFrame();
        dbops::Conn* c = runConnection();
        if (!c) return nullptr;
        h.frame.emplace(*c, "tessel_frame");
        if (h.frame->begun()) return c;
        h.frame.reset();
        return nullptr;
    }
    if (h.mode == 0) {
        own.emplace(dbops::Conn::PerCall());
        return &*own;
    }
    dropHeldRows();
    h.conn.emplace(dbops::Conn::PerCall());
    if (!h.conn->ok()) return &*h.conn;
    h.tx.emplace(*h.conn);
    if (!h.tx->begun()) {
        dropHeldRows();
        return nullptr;
    }
    return &*h.conn;
}

// After a row writer: while rows are held, the frame's rows wait for its file
// (fid > 0) or go back at once.
int frameRowsWritten(int fid) {
    HeldFrame& h = held();
    if (h.mode == 0) return fid;
    if (fid > 0 && (h.mode == 2 ? h.frame.has_value() : h.tx.has_value())) {
        h.fid = fid;
        return fid;
    }
    if (h.mode == 2) dropWaitingFrame();
    else dropHeldRows();
    return fid;
}

// The question on a drawing number the project already has, on the caller's window.
dbops::DrawingNumberQuestion numberQuestion(ui::Wnd* parent) {
    return [parent](const std::string& number) {
        const std::string question = "该项目中已经存在图号： " + number + ", 继续否？";
        return ui::MessageBox(parent, question, "提示", ui::MB_YESNO | ui::MB_ICONQUESTION) == ui::IDYES;
    };
}

// That question asked before anything is written; 1 go on, 0 declined, -1 not readable.
int askDrawingNumber(const vaultdb::FrameEntry& entry, ui::Wnd* parent) {
    const int pid = DecimalId(entry.projectKey);
    auto q = dbops::Conn::PerCall();
    if (!q.ok() || pid < 0) return -1;
    dbops::AttributeValues values;
    for (const auto& a : entry.attributes) values.emplace_back(a.id, a.value);
    if (!dbops::AttributeColumnsExist(q, values)) return -1;
    return dbops::CheckDrawingNumber(q, pid, values, numberQuestion(parent));
}

}  // namespace

VAULTDB_EXPORT int getNewTableID(const char* column, const char* table) {
    return Guard(-1, [&] {
        auto c = dbops::Conn::PerCall();
        std::string col = rowText(column), tab = rowText(table);
        // The IntelliCAD module asks for a new markup's id under the name of
        // its drawing dictionary; the markups are kept in auditxref.
        if (col == "auditxref_id" && tab == "zunro_auditxref") {
            col = "id";
            tab = "auditxref";
        }
        return dbops::NewDrawingTableId(c, col, tab);
    });
}

VAULTDB_EXPORT int createDrSrcFile(std::string userId, std::string projectId, std::string frameText) {
    (void)frameText;
    return Guard(-1, [&] {
        const int pid = DecimalId(projectId);
        std::optional<dbops::Conn> own;
        dbops::Conn* c = nullptr;
        if (held().mode == 2) {
            dropWaitingFrame();
            c = runConnection();
        } else {
            c = &own.emplace(dbops::Conn::PerCall());
        }
        if (!c || !c->ok() || pid < 0) return -1;
        std::string server;
        if (dbops::GetProjectDbSn(*c, pid, server) < 0) return -1;
        const int id = dbops::InsertSrcFileRow(*c, server, dbops::BlobSizes{}, 1);
        if (id > 0) vaultdb::MadeSourceRows()[id] = DecimalId(userId);
        return id;
    });
}

VAULTDB_EXPORT int createDrFile(int wstage, int pid, int srcfid, vaultdb::CheckinFrameRecord record,
                                const char* cadVersion) {
    return Guard(-1, [&] {
        auto c = dbops::Conn::PerCall();
        if (!c.ok()) return -1;
        return dbops::CreateFrameDrawing(c, frameDrawing(c, record, wstage, pid, srcfid, cadVersion), false, nullptr);
    });
}

VAULTDB_EXPORT int getDrFileName(vaultdb::CheckinFrameRecord record, std::string& name) {
    return Guard(-1, [&] {
        auto c = dbops::Conn::PerCall();
        return dbops::AppendFrameDrawingName(c, frameAttributes(record), name);
    });
}

VAULTDB_EXPORT int AddNewDrFileHistory(long fid, long version, long nextUid, long currentUid, long wid,
                                       std::string sizeNumber, const char* remark) {
    return Guard(-1, [&] {
        auto c = dbops::Conn::PerCall();
        return dbops::AddVersionRow(c, static_cast<int>(fid), static_cast<int>(version),
                                    static_cast<int>(nextUid), static_cast<int>(currentUid), static_cast<int>(wid),
                                    sizeNumber, rowText(remark), dbops::GetTimeStampText());
    });
}

VAULTDB_EXPORT int UpdateDBbyFID(long lastVersion, long wstage, long srcfid, long fid,
                                 vaultdb::CheckinFrameRecord record) {
    return Guard(-1, [&] {
        dbops::AttributeValues values;
        for (const auto& item : record.attrs) values.emplace_back(item.aid, item.value);
        auto c = dbops::Conn::PerCall();
        return dbops::UpdateFrameDrawingRows(c, static_cast<int>(fid), static_cast<int>(lastVersion),
                                             static_cast<int>(wstage), static_cast<int>(srcfid), record.sid,
                                             record.pid, values) == 0
                   ? 1
                   : -1;
    });
}

VAULTDB_EXPORT int UpdateDrFileHistory(long fid, long version, long nextUid, long currentUid, long wid) {
    return Guard(-1, [&] {
        auto c = dbops::Conn::PerCall();
        return dbops::UpdateHistoryRow(c, static_cast<int>(fid), static_cast<int>(version),
                                       static_cast<int>(nextUid), static_cast<int>(currentUid),
                                       static_cast<int>(wid), dbops::GetTimeStampText());
    });
}

VAULTDB_EXPORT int isExistFileID(int fid) {
    return Guard(-1, [&] {
        auto c = Shared();
        return dbops::CountDrFileRows(c, fid);
    });
}

VAULTDB_EXPORT int getAttributeID(int required, int& id) {
    return Guard(-1, [&] {
        auto c = Shared();
        return dbops::CountAttributesByRequired(c, required, id);
    });
}

VAULTDB_EXPORT int GetPidBySid(int sid) {
    return Guard(-1, [&] {
        auto c = dbops::Conn::PerCall();
        return dbops::ReadTemplateProject(c, sid);
    });
}

VAULTDB_EXPORT int GetSrcFidByFid(long fid) {
    return Guard(-1, [&] {
        auto c = dbops::Conn::PerCall();
        const int source = dbops::ReadDrFileSrcFid(c, static_cast<int>(fid));
        // A source id whose record is gone names no source drawing: 0, as none.
        if (source <= 0) return source;
        const int row = dbops::SrcRowExists(c, source);
        return row < 0 ? -1 : row == 0 ? 0 : source;
    });
}

VAULTDB_EXPORT int getVersionFromFileHistory(long fid) {
    return Guard(-1, [&] {
        auto c = dbops::Conn::PerCall();
        return dbops::getVersionFromFileHistory(c, static_cast<int>(fid));
    });
}

VAULTDB_EXPORT int GetFileMaxVersion(long fid) {
    return Guard(-1, [&] {
        auto c = Shared();
        return dbops::ReadLastVersion(c, static_cast<int>(fid));
    });
}

VAULTDB_EXPORT int ReadFileHistoryWID(long fid, long version) {
    return Guard(-1, [&] {
        auto c = Shared();
        return dbops::ReadVersionStage(c, static_cast<int>(fid), static_cast<int>(version));
    });
}

VAULTDB_EXPORT int getRemark(int fid, int version, std::string& remark) {
    return Guard(0, [&] {
        if (fid < 0) return 0;
        auto c = Shared();
        return dbops::ReadVersionRemark(c, fid, version, remark);
    });
}

VAULTDB_EXPORT void UpdatedataMsgId(int fid) {
    vaultdb::GuardVoid([&] {
        auto c = Shared();
        dbops::SetDrawingMessageId(c, fid, false);
    });
}

VAULTDB_EXPORT int fileToDB(vaultdb::FrameEntry entry, int wstage, std::string userId, const char* cadVersion,
                            int srcfid, ui::Wnd* parent) {
    return Guard(-1, [&] {
        const int pid = DecimalId(entry.projectKey);
        const int mode = held().mode;
        if (mode == 1) {
            // The question is asked before the frame's transaction begins:
            // nothing is locked while the user answers.
            dropHeldRows();
            if (askDrawingNumber(entry, parent) != 1) return -1;
        }
        std::optional<dbops::Conn> own;
        dbops::Conn* c = frameConnection(own);
        if (!c || !c->ok() || pid < 0) return frameRowsWritten(-1);
        dbops::FrameDrawing d = frameDrawing(*c, checkinRecord(entry), wstage, pid, srcfid, cadVersion);
        d.userId = DecimalId(userId);
        d.firstVersionSize = entry.paperCode;
        // Held, the caller has asked (checkFrameDrawingNumber) before the run.
        const auto answered = [](const std::string&) { return true; };
        return frameRowsWritten(dbops::CreateFrameDrawing(
            *c, d, true, mode != 0 ? dbops::DrawingNumberQuestion(answered) : numberQuestion(parent)));
    });
}

VAULTDB_EXPORT int checkFrameDrawingNumber(vaultdb::FrameEntry entry, ui::Wnd* parent) {
    return Guard(-1, [&] { return askDrawingNumber(entry, parent); });
}

VAULTDB_EXPORT int createDrFileAndHistoryFile(int wstage, int pid, int srcfid, vaultdb::CheckinFrameRecord record,
                                              const char* cadVersion, std::string sizeNumber) {
    return Guard(-1, [&] {
        auto c = dbops::Conn::PerCall();
        if (!c.ok()) return -1;
        dbops::FrameDrawing d = frameDrawing(c, record, wstage, pid, srcfid, cadVersion);
        d.firstVersionSize = sizeNumber;
        return dbops::CreateFrameDrawing(c, d, false, nullptr);
    });
}

VAULTDB_EXPORT int upDateDrfileAndDrattAndDrhis(int fid, int srcfid, int version, int mode, std::string userId,
                                                vaultdb::FrameEntry entry) {
    return Guard(-1, [&] {
        const int uid = DecimalId(userId);
        const int pid = DecimalId(entry.projectKey);
        std::optional<dbops::Conn> own;
        dbops::Conn* conn = frameConnection(own);
        if (!conn || !conn->ok() || uid <= 0) return frameRowsWritten(-1);
        dbops::Conn& c = *conn;
        // The rows, the version and the note on it go together (inside a held
        // frame's transaction when there is one).
        dbops::stmt::Transaction tx(c);
        if (!tx.begun()) return frameRowsWritten(-1);
        // A new version takes its number here, under the drawing's lock, from
        // the stored rows: one another writer stored since the caller looked
        // is kept, and this one follows it. An overwrite rewrites the version
        // its drawing came from, only while that is the newest (why it was
        // refused, checkOverwriteVersion tells).
        const int taken =
            mode == 0 ? dbops::TakeNextVersion(c, fid) : dbops::TakeOverwriteVersion(c, fid, version, nullptr);
        if (taken < 0) return frameRowsWritten(-1);
        const int newest = mode == 0 ? taken - 1 : taken;
        // The drawing stays in the work stage its newest version has.
        const int stage = std::max(0, dbops::ReadVersionStage(c, fid, newest));
        dbops::AttributeValues values;
        for (const auto& a : entry.attributes) values.emplace_back(a.id, a.value);
        if (dbops::UpdateFrameDrawingRows(c, fid, taken, stage, srcfid, entry.templateId, pid, values) != 0)
            return frameRowsWritten(-1);
        const std::string now = dbops::GetTimeStampText();
        const int next = dbops::kAutomaticNextUser;
        const int r = mode == 0 ? dbops::AddVersionRow(c, fid, taken, next, uid, stage, entry.paperCode, "", now)
                                : dbops::UpdateHistoryRow(c, fid, taken, next, uid, stage, now);
        // Whoever has the drawing as a reference is flagged and told, as by the stamp module.
        const bool noted = r == 0 && dbops::NoteDrawingChanged(c, fid, uid) == 1 && tx.commit();
        if (noted && held().mode != 0) held().version = taken;
        return frameRowsWritten(noted ? fid : -1) > 0 ? 1 : -1;
    });
}

VAULTDB_EXPORT int heldFrameVersion(int fid) {
    return Guard(-1, [&] {
        const HeldFrame& h = held();
        return h.mode != 0 && fid > 0 && h.fid == fid ? h.version : -1;
    });
}

VAULTDB_EXPORT int checkOverwriteVersion(long fid, int cameFrom, int& newest, std::string& text) {
    return Guard(-1, [&] {
        auto c = dbops::Conn::PerCall();
        return dbops::CheckOverwriteVersion(c, static_cast<int>(fid), cameFrom, newest, text);
    });
}

VAULTDB_EXPORT int writeFileToDb(int kind, int id, std::string path, double sizeKB, std::string userId, int version,
                                 int flag) {
    (void)userId;
    (void)flag;
    return Guard(0, [&] {
        HeldFrame& h = held();
        if (h.fid > 0 && h.fid == id && (kind == 1 || kind == 4)) {
            // The frame's rows and its file: kept together or not at all.
            dbops::Conn& c = *h.conn;
            // Into the version the rows took, which may follow the one the caller expected.
            const int taken = h.version >= 0 ? h.version : version;
            bool stored = !path.empty() && dbops::getVersionFromFileHistory(c, id) == taken &&
                          dbops::WriteCheckinFile(c, id, path, "drfilehistory", sizeKB);
            if (h.mode == 2) {
                stored = stored && h.frame->keep();
                if (!stored) h.frame->rollback();
                h.frame.reset();
                h.fid = -1;
                h.version = -1;
                return stored ? 1 : 0;
            }
            stored = stored && h.tx->commit();
            dropHeldRows();
            return stored ? 1 : 0;
        }
        if (h.mode == 2) dropWaitingFrame();
        else dropHeldRows();
        // A kind without a file (nothing packed) has nothing to store.
        if (path.empty() && sizeKB == 0) return 1;
        std::optional<dbops::Conn> own;
        dbops::Conn* conn = h.mode == 2 ? runConnection() : &own.emplace(dbops::Conn::PerCall());
        if (!conn || !conn->ok()) return 0;
        dbops::Conn& c = *conn;
        switch (kind) {
        case 1:
        case 4:
            // The frame drawing goes into the version the check-in has just written.
            if (dbops::getVersionFromFileHistory(c, id) != version) return 0;
            return dbops::WriteCheckinFile(c, id, path, "drfilehistory", sizeKB) ? 1 : 0;
        case 2:
            return dbops::WriteCheckinFile(c, id, path, "drsrcfiles", sizeKB) ? 1 : 0;
        case 3: {
            std::vector<dbops::ReferenceItem> refs{{win::BaseName(path), path, sizeKB, 0, 0}};
            return dbops::InsertXrefToDatabase(c, id, 0, 1, refs) ? 1 : 0;
        }
        default:
            return 0;
        }
    });
}

VAULTDB_EXPORT void holdFrameRows(int on) {
    vaultdb::GuardVoid([&] {
        dropHeldRows();
        held().mode = on == 1 || on == 2 ? on : 0;
        held().broken = false;
    });
}

VAULTDB_EXPORT int commitFrameRows() {
    return Guard(0, [&] {
        HeldFrame& h = held();
        if (h.mode == 2) dropWaitingFrame();
        const bool committed = h.tx && !h.broken && h.tx->commit();
        dropHeldRows();
        return committed ? 1 : 0;
    });
}

VAULTDB_EXPORT bool writeFileToDbtab(int id, const char* filePath, const char* table, double fileSize) {
    return Guard(false, [&] {
        auto c = dbops::Conn::PerCall();
        return dbops::WriteCheckinFile(c, id, rowText(filePath), rowText(table), fileSize);
    });
}

VAULTDB_EXPORT bool writeNoFormDwgToDB(long fid, long version, long pid, long oid, const char* filePath,
                                       bool newDrawing, std::vector<std::string>& values,
                                       std::vector<unsigned>& attrIds) {
    return Guard(false, [&] {
        auto c = dbops::Conn::PerCall();
        if (!c.ok()) return false;
        dbops::UnframedDrawing d;
        d.fid = static_cast<int>(fid);
        d.version = static_cast<int>(version);
        d.projectId = static_cast<int>(pid);
        d.oid = static_cast<int>(oid);
        d.userId = dbops::ReadUID(c);
        d.speciality = dbops::ReadSpecialtyId();
        d.filePath = rowText(filePath);
        d.newDrawing = newDrawing;
        d.values = values;
        d.attrIds = attrIds;
        return dbops::WriteUnframedDrawing(c, d);
    });
}

VAULTDB_EXPORT int InsertXrefToDatabase(int id, int version, int kind, std::vector<vaultdb::XrefFileItem>& items) {
    return Guard(0, [&] {
        std::vector<dbops::ReferenceItem> refs;
        for (const auto& item : items)
            refs.push_back({item.refPath, item.localPath, item.fileSize, item.xrefId, item.optimizeId});
        auto c = Shared();
        if (!dbops::InsertXrefToDatabase(c, id, version, kind, refs)) return 0;
        for (size_t i = 0; i < items.size(); ++i) {
            items[i].xrefId = refs[i].xrefId;
            items[i].optimizeId = refs[i].optimizeId;
        }
        return 1;
    });
}
