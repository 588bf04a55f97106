// Review markups, the assignments the review commands read, and the links of
// users to markups and drawings with their refresh notices: thin wrappers
// over dbops, for the logged-in user.
#include <cstring>

#include "dbops/drawings/lookups.h"
#include "dbops/drawings/stored_files.h"
#include "dbops/review/assignments.h"
#include "dbops/review/links.h"
#include "dbops/review/markups.h"
#include "dbops/settings/registry.h"
#include "dbops/sql/write_refusal.h"
#include "dbops/users/login.h"
#include "library.h"
#include "ui/message_box.h"

using vaultdb::Guard;
using vaultdb::Shared;

namespace {

// The caller's path buffer of ReadXrefFromDb.
constexpr size_t kPathBuffer = 260;

}  // namespace

// Files a markup under the logged-in user, with the caller's notes turned into remarks. The user
// id comes from ReadUID, which takes the connection, so it is read only after the connection has
// passed its check. The two long ids are narrowed to int and must fit one. A null notes pointer is
// allowed and gives an empty remark list.
VAULTDB_EXPORT int InsertFlieToDataBase(std::string fileName, std::string localFile, int required, long fid,
                                        long markupId, int isNew, std::vector<vaultdb::AuditNoteItem>* notes) {
    return Guard(0, [&] {
        auto c = Shared();
        if (!c.ok()) return 0;
        std::vector<dbops::MarkupRemark> remarks;
        if (notes)
            for (const auto& n : *notes) remarks.push_back({n.content, n.modifyTime});
        return dbops::InsertMarkup(c, fileName, localFile, required, static_cast<int>(fid), static_cast<int>(markupId),
                                   isNew != 0, remarks, dbops::ReadUID(c));
    });
}

// Needs no connection. A mark without a refusal text returns 0 and leaves the caller's string as
// it was, so text has a meaning only after a 1.
VAULTDB_EXPORT int writeRefusalText(uint64_t mark, std::string& text) {
    return Guard(0, [&] {
        const char* refusal = dbops::WriteRefusalText(mark);
        if (!refusal) return 0;
        text = refusal;
        return 1;
    });
}

VAULTDB_EXPORT int GetFidByAuditXrefId(long markupId, int& fid) {
    return Guard(0, [&] {
        auto c = Shared();
        return dbops::GetFidByAuditXrefId(c, static_cast<int>(markupId), fid);
    });
}

VAULTDB_EXPORT bool CheckAuditedBefor(int userId, int fid, int required) {
    return Guard(false, [&] {
        auto c = Shared();
        return dbops::CheckAuditedBefor(c, userId, fid, required);
    });
}

// Opens a connection of its own with PerCall, and answers for the logged-in user, where
// CheckAuditedBefor takes the user from its caller. Without a connection markupId stays untouched.
VAULTDB_EXPORT int GetAuditFidByDrfid(int& markupId, long fid, int required) {
    return Guard(0, [&] {
        auto c = dbops::Conn::PerCall();
        if (!c.ok()) return 0;
        return dbops::GetAuditFidByDrfid(c, markupId, static_cast<int>(fid), dbops::ReadUID(c), required);
    });
}

// The required code picks one of two uses of localFile. For anything but kDesignDrawingCode it is
// passed to WriteMarkupFile as it stands. For a design drawing it is an output buffer, which the
// caller must make at least kPathBuffer bytes long, since its real size cannot be checked here.
VAULTDB_EXPORT int ReadXrefFromDb(long id, int required, char* localFile) {
    return Guard(0, [&] {
        if (!localFile) return 0;
        auto c = Shared();
        if (!c.ok()) return 0;
        if (required != dbops::kDesignDrawingCode)
            return dbops::WriteMarkupFile(c, static_cast<int>(id), localFile) == 1 ? 1 : 0;
        // A negative answer counts as version 0, both for composing the file and for the later
        // FetchXrefFiles call.
        const int version = dbops::ReadLastVersion(c, static_cast<int>(id));
        std::string path;
        const int r = dbops::ComposeVersionFile(c, id, version < 0 ? 0 : version, false, path);
        if (r == 0) ui::AfxMessageBox("该图档不存在！", ui::MB_OK);
        // The terminator needs a byte too: a path of 259 bytes fills the 260-byte buffer exactly,
        // while one of 260 is refused and localFile stays unwritten.
        if (r != 1 || path.size() >= kPathBuffer) return 0;
        std::memcpy(localFile, path.c_str(), path.size() + 1);
        // The two lists are dropped at the end and the result of the fetch is not looked at, so
        // the call returns 1 with the drawing's path even when FetchXrefFiles brings nothing.
        std::vector<std::string> paths, names;
        dbops::FetchXrefFiles(c, id, version < 0 ? 0 : version, paths, names, false);
        return 1;
    });
}

VAULTDB_EXPORT int GetFilenameAndTime(long fid, std::vector<std::string>& out) {
    return Guard(0, [&] {
        auto c = Shared();
        return dbops::GetFilenameAndTime(c, static_cast<int>(fid), out);
    });
}

// Rows are added behind what list already holds, whatever r is. The braces fill AuditInfoItem by
// position, so the order key, role, person, time, file has to match that type.
VAULTDB_EXPORT int GetTongBuInfo(long key, int mode, std::vector<vaultdb::AuditInfoItem>& list) {
    return Guard(0, [&] {
        auto c = Shared();
        std::vector<dbops::MarkupListRow> rows;
        const int r = dbops::GetTongBuInfo(c, static_cast<int>(key), mode, rows);
        for (auto& row : rows) list.push_back({row.key, row.role, row.person, row.time, row.file});
        return r;
    });
}

// --- assignments and lists -------------------------------------------------------

VAULTDB_EXPORT bool GetAuditContentType(std::vector<std::string>& names, std::vector<unsigned>& ids) {
    return Guard(false, [&] {
        auto c = Shared();
        return dbops::GetAuditContentType(c, names, ids);
    });
}

VAULTDB_EXPORT bool GetAuditContentStrArray(int contentType, std::vector<std::string>& texts) {
    return Guard(false, [&] {
        auto c = Shared();
        return dbops::GetAuditContentStrArray(c, contentType, texts);
    });
}

VAULTDB_EXPORT bool GetRequiredAndName(std::vector<std::string>& names, std::vector<unsigned>& codes) {
    return Guard(false, [&] {
        auto c = Shared();
        return dbops::GetRequiredAndName(c, names, codes);
    });
}

VAULTDB_EXPORT bool GetMyAuditDwgList(int userId, int projectId, int required, vaultdb::AuditDwgLists* lists) {
    return Guard(false, [&] {
        if (!lists) return false;
        auto c = Shared();
        dbops::ReviewDrawingLists rows;
        const bool ok = dbops::GetMyAuditDwgList(c, userId, projectId, required, rows);
        // The results are appended to the caller's lists, not put in their place, and this happens
        // even when ok is false. If one call finds 3 fids and the next, with the same structure,
        // finds 2, fids holds 5.
        auto append = [](auto& to, const auto& from) { to.insert(to.end(), from.begin(), from.end()); };
        append(lists->fids, rows.fids);
        append(lists->categories, rows.categories);
        append(lists->names, rows.names);
        append(lists->numbers, rows.numbers);
        append(lists->dates, rows.dates);
        append(lists->designers, rows.designers);
        return ok;
    });
}

VAULTDB_EXPORT bool GetMyChildProjects(int userId, vaultdb::CProjectNodeArray& projects) {
    return Guard(false, [&] {
        auto c = Shared();
        return dbops::GetMyChildProjects(c, userId, [&](const dbops::ReviewProjectNode& n) {
            vaultdb::ProjectNodeItem item;
            item.name = n.name;
            item.id = n.id;
            item.parentCode = n.parentCode;
            item.status = n.status;
            // The count before and after Add shows whether the array took the item: 7 then 8 hands
            // true back to GetMyChildProjects, 7 then 7 hands back false.
            const int before = projects.count;
            projects.Add(item);
            return projects.count != before;
        });
    });
}

VAULTDB_EXPORT int DesNewFileIsAssign(int projectId) {
    return Guard(0, [&] {
        auto c = Shared();
        if (!c.ok()) return 0;
        return dbops::DesNewFileIsAssign(c, projectId, dbops::ReadUID(c), dbops::ReadSpecialtyId());
    });
}

VAULTDB_EXPORT int JudgeForDesProfCheck(int id, int idIsFid) {
    return Guard(0, [&] {
        auto c = Shared();
        if (!c.ok()) return 0;
        return dbops::JudgeForDesProfCheck(c, id, idIsFid != 0, dbops::ReadUID(c));
    });
}

// --- links and refresh notices -----------------------------------------------------

VAULTDB_EXPORT int UpdateRelationXrefUser(long fileId, int fileFlag, int mode) {
    return Guard(0, [&] {
        auto c = Shared();
        if (!c.ok()) return 0;
        return dbops::UpdateRelationXrefUser(c, static_cast<int>(fileId), fileFlag, mode, dbops::ReadUID(c));
    });
}

// Takes a user id yet serves only the logged-in user: with 15 logged in, a call for 12 returns 0
// before DeleteRelationXref is reached. That 0 looks the same as the one for a failed connection.
VAULTDB_EXPORT int DeleteRelationXref(long fid, int userId) {
    return Guard(0, [&] {
        auto c = Shared();
        if (!c.ok()) return 0;
        // A user's links are his own to drop.
        if (userId != dbops::ReadUID(c)) return 0;
        return dbops::DeleteRelationXref(c, static_cast<int>(fid), userId);
    });
}

VAULTDB_EXPORT int GetStrakvelRefshData(long key, int mode, std::vector<vaultdb::RefreshItem>& list) {
    return Guard(0, [&] {
        auto c = Shared();
        if (!c.ok()) return 0;
        std::vector<dbops::RefreshPair> pairs;
        const int r = dbops::GetStrakvelRefshData(c, static_cast<int>(key), mode, dbops::ReadUID(c), pairs);
        // The pairs go behind earlier entries, so a caller that asks repeatedly with one vector
        // has to clear it between calls.
        for (const auto& p : pairs) list.push_back({p.id, p.required});
        return r;
    });
}

// Any result other than 1 becomes 0 here, while SengAuidtDesMsg below returns its result as it
// comes.
VAULTDB_EXPORT int SendRelationXrefMsg(long fileId, int fileFlag) {
    return Guard(0, [&] {
        auto c = Shared();
        if (!c.ok()) return 0;
        return dbops::SendRelationXrefMsg(c, static_cast<int>(fileId), fileFlag, dbops::ReadUID(c)) == 1 ? 1 : 0;
    });
}

VAULTDB_EXPORT int SengAuidtDesMsg(long fid, int projectId) {
    return Guard(0, [&] {
        auto c = Shared();
        if (!c.ok()) return 0;
        return dbops::SengAuidtDesMsg(c, static_cast<int>(fid), projectId, dbops::ReadUID(c), dbops::ReadSpecialtyId());
    });
}
