/*
 * Runs the dbops review operations for callers that hold no connection. Each function goes through
 * perCall, which opens one, returns the fallback when that fails and otherwise hands back the
 * lambda's result. Functions acting for the logged-in user take ReadUID before that step, and long
 * ids are narrowed to int for dbops.
 */
#include "query/review_records.h"

#include "dbops/sql/conn.h"
#include "shell/login_values.h"

namespace folio {

namespace {

// Runs fn on a connection of the call's own; fallback without one.
template <class R, class Fn>
R perCall(R fallback, Fn&& fn) {
    // R follows the fallback's type, so false makes the call return bool and 0 makes it return
    // int. The connection ends with this call; fn must not keep the reference it gets.
    auto conn = dbops::Conn::PerCall();
    if (!conn.ok()) return fallback;
    return fn(conn);
}

}  // namespace

bool GetMyAuditDwgList(int userId, int projectId, int level, AuditDwgList& out) {
    return perCall(false, [&](dbops::Conn& c) { return dbops::GetMyAuditDwgList(c, userId, projectId, level, out); });
}

bool CheckAuditedBefor(int userId, int fid, int level) {
    return perCall(false, [&](dbops::Conn& c) { return dbops::CheckAuditedBefor(c, userId, fid, level); });
}

int JudgeForDesProfCheck(long id, int idIsFid) {
    const int uid = ReadUID();
    return perCall(0, [&](dbops::Conn& c) {
        return dbops::JudgeForDesProfCheck(c, static_cast<int>(id), idIsFid != 0, uid);
    });
}

int GetFidByAuditXrefId(long recordId, long& fid) {
    return perCall(0, [&](dbops::Conn& c) {
        int f = 0;
        const int r = dbops::GetFidByAuditXrefId(c, static_cast<int>(recordId), f);
        // fid is written only on 1, so the caller's value survives every other result.
        if (r == 1) fid = f;
        return r;
    });
}

int GetAuditFidByDrfid(long& recordId, long fid, int level) {
    const int uid = ReadUID();
    return perCall(0, [&](dbops::Conn& c) {
        // recordId goes both ways: its present value is passed in, and whatever id holds
        // afterwards is copied back for any result. Without a connection the lambda never runs and
        // recordId stays as it was.
        int id = static_cast<int>(recordId);
        const int r = dbops::GetAuditFidByDrfid(c, id, static_cast<int>(fid), uid, level);
        recordId = id;
        return r;
    });
}

int GetFilenameAndTime(long fid, std::vector<std::string>& out) {
    return perCall(0, [&](dbops::Conn& c) { return dbops::GetFilenameAndTime(c, static_cast<int>(fid), out); });
}

int InsertFlieToDataBase(AuditFileRecord rec, std::vector<RecordPair>& notes, long* storedId) {
    std::vector<dbops::MarkupRemark> remarks;
    // Remarks keep the order of notes; the pair's third field is not passed on.
    for (const RecordPair& n : notes) remarks.push_back({n.text, n.time});
    const int uid = ReadUID();
    return perCall(0, [&](dbops::Conn& c) {
        // Starts as the record's own id, and dbops may put another in its place through the
        // pointer.
        int id = rec.recordId;
        const int r = dbops::InsertMarkup(c, rec.fileName, rec.localPath, rec.level, rec.fid, rec.recordId,
                                          rec.isNew != 0, remarks, uid, &id);
        // Set only after a successful store, so on failure the caller's variable is unchanged.
        if (r == 1 && storedId) *storedId = id;
        return r;
    });
}

int GetTongBuInfo(long id, int mode, std::vector<AuditInfoItem>& out) {
    return perCall(0, [&](dbops::Conn& c) { return dbops::GetTongBuInfo(c, static_cast<int>(id), mode, out); });
}

int UpdateRelationXrefUser(long fileId, int fileFlag, int mode) {
    const int uid = ReadUID();
    return perCall(0, [&](dbops::Conn& c) {
        return dbops::UpdateRelationXrefUser(c, static_cast<int>(fileId), fileFlag, mode, uid);
    });
}

int DeleteRelationXref(long fid, int userId) {
    return perCall(0, [&](dbops::Conn& c) { return dbops::DeleteRelationXref(c, static_cast<int>(fid), userId); });
}

int SendRelationXrefMsg(long fileId, int fileFlag) {
    const int uid = ReadUID();
    return perCall(0, [&](dbops::Conn& c) {
        // Folds every result but 1 into 0, so a caller cannot tell a negative result from 0.
        return dbops::SendRelationXrefMsg(c, static_cast<int>(fileId), fileFlag, uid) == 1 ? 1 : 0;
    });
}

int GetStrakvelRefshData(long id, int mode, std::vector<RefreshItem>& out) {
    const int uid = ReadUID();
    return perCall(0, [&](dbops::Conn& c) {
        return dbops::GetStrakvelRefshData(c, static_cast<int>(id), mode, uid, out);
    });
}

}  // namespace folio
