// Drawing rows, versions and ids, the check-in of frames and of drawings
// without a title block, and the reference files of a check-in: thin wrappers
// over dbops. The check-in writers run on a connection of their own per call.
#include "dbops/drawings/checkin.h"
#include "dbops/drawings/lookups.h"
#include "dbops/drawings/notices.h"
#include "dbops/drawings/reference_index.h"
#include "dbops/drawings/rows.h"
#include "dbops/drawings/store.h"
#include "dbops/settings/registry.h"
#include "dbops/sql/server_clock.h"
#include "dbops/users/login.h"
#include "library.h"
#include "ui/message_box.h"

using vaultdb::Guard;
using vaultdb::Shared;

namespace {

std::string text(const char* s) { return s ? s : ""; }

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
    d.cadVersion = text(cadVersion);
    d.timeText = dbops::GetTimeStampText();
    d.attrs = frameAttributes(record);
    return d;
}

}  // namespace

VAULTDB_EXPORT int getNewTableID(const char* column, const char* table) {
    return Guard(-1, [&] {
        auto c = dbops::Conn::PerCall();
        std::string col = text(column), tab = text(table);
        // The IntelliCAD module asks for a new markup's id under the name of
        // its drawing dictionary; the markups are kept in auditxref.
        if (col == "auditxref_id" && tab == "zunro_auditxref") {
            col = "id";
            tab = "auditxref";
        }
        return dbops::NewDrawingTableId(c, col, tab);
    });
}

VAULTDB_EXPORT int createDrSrcFile(const char* serverAddress) {
    return Guard(-1, [&] {
        auto c = dbops::Conn::PerCall();
        return dbops::InsertSrcFileRow(c, text(serverAddress), dbops::BlobSizes{}, 1);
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
        return dbops::ReplaceHistoryRow(c, static_cast<int>(fid), static_cast<int>(version),
                                        static_cast<int>(nextUid), static_cast<int>(currentUid),
                                        static_cast<int>(wid), sizeNumber, text(remark), dbops::GetTimeStampText());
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
        return dbops::ReadDrFileSrcFid(c, static_cast<int>(fid));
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

VAULTDB_EXPORT int fileToDB(vaultdb::CheckinFrameRecord record, int wstage, int srcfid, const char* cadVersion,
                            ui::Wnd* parent) {
    return Guard(-1, [&] {
        auto c = dbops::Conn::PerCall();
        if (!c.ok()) return -1;
        const auto ask = [parent](const std::string& number) {
            const std::string question = "该项目中已经存在图号： " + number + ", 继续否？";
            return ui::MessageBox(parent, question, "提示", ui::MB_YESNO | ui::MB_ICONQUESTION) == ui::IDYES;
        };
        return dbops::CreateFrameDrawing(c, frameDrawing(c, record, wstage, record.pid, srcfid, cadVersion), true,
                                         ask);
    });
}

VAULTDB_EXPORT bool writeFileToDbtab(int id, const char* filePath, const char* table, double fileSize) {
    return Guard(false, [&] {
        auto c = dbops::Conn::PerCall();
        return dbops::WriteCheckinFile(c, id, text(filePath), text(table), fileSize);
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
        d.filePath = text(filePath);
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
