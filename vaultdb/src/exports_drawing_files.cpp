// Drawing files out of the library into the temp folder, and the lookups a
// caller makes around them: thin wrappers over dbops on the shared connection.
#include "dbops/drawings/lookups.h"
#include "dbops/drawings/stored_files.h"
#include "dbops/org/assignments.h"
#include "dbops/projects/moved_out.h"
#include "library.h"
#include "ui/message_box.h"

using vaultdb::Guard;
using vaultdb::Shared;

// Fetches stored drawings and documents as local files and answers lookups by drawing id, using
// the shared connection throughout. The work is done in dbops; what is added here is the
// translation of its results into the codes callers expect, which differ from one function to the
// next, and the message boxes shown to the user. ComposeFile also relies on a refusal flag kept in
// dbops, which has to be cleared before the file is composed.
VAULTDB_EXPORT bool ComposeFile(long fid, long version, std::string& path, bool fromSource) {
    return Guard(false, [&] {
        auto c = Shared();
        // Must come before the compose call: a refusal left over from an earlier drawing would
        // otherwise be reported for this one.
        dbops::ClearMovedOutRefusal();
        const int r = dbops::ComposeVersionFile(c, fid, version, fromSource, path);
        // The refusal is tested first, so a moved-out drawing gets its own message even when r is
        // 0. Other failing values of r return false without a message.
        if (r != 1 && dbops::RefusedAsMovedOut()) ui::AfxMessageBox(dbops::kMovedOutRefusal, ui::MB_OK);
        else if (r == 0) ui::AfxMessageBox("该图档不存在！", ui::MB_OK);
        return r == 1;
    });
}

VAULTDB_EXPORT void getXrefFiles(long fid, long version, std::vector<std::string>& paths,
                                 std::vector<std::string>& names, bool fromSource) {
    vaultdb::GuardVoid([&] {
        auto c = Shared();
        dbops::FetchXrefFiles(c, fid, version, paths, names, fromSource);
    });
}

VAULTDB_EXPORT int getSrcFilename(long fid, std::string& name) {
    return Guard(-1, [&] {
        auto c = Shared();
        return dbops::SourceDrawingTitle(c, static_cast<int>(fid), name);
    });
}

VAULTDB_EXPORT int GetAllVersionsByFid(long fid, int& maxVersion, std::vector<vaultdb::VersionItem>& versions) {
    return Guard(-1, [&] {
        auto c = Shared();
        if (!c.ok()) return -1;
        // Both outputs are reset before the read, so a failed read leaves 0 and an empty list,
        // while a connection that is not ok leaves them untouched.
        maxVersion = 0;
        versions.clear();
        std::vector<dbops::StoredVersion> stored;
        if (!dbops::ReadStoredVersions(c, static_cast<int>(fid), stored)) return -1;
        for (const auto& s : stored) {
            vaultdb::VersionItem item;
            item.version = s.version;
            item.fid = static_cast<int>(fid);
            item.actDate = s.actDate;
            item.firstName = s.firstName;
            versions.push_back(std::move(item));
            // Compares instead of trusting the row order: versions 2, 5, 3 give 5. With no rows it
            // stays 0.
            if (s.version > maxVersion) maxVersion = s.version;
        }
        return static_cast<int>(versions.size());
    });
}

VAULTDB_EXPORT int GetSomeScrFids(long fid, std::vector<unsigned>& fids) {
    return Guard(0, [&] {
        auto c = Shared();
        // The null pointer means that the shelf type is not wanted; GetSomeScrFids2 makes the same
        // call with an address for it.
        return dbops::AppendDrawingsOfSource(c, static_cast<int>(fid), fids, nullptr);
    });
}

VAULTDB_EXPORT int GetSomeScrFids2(long fid, std::vector<unsigned>& fids, int& shelfType) {
    return Guard(0, [&] {
        auto c = Shared();
        return dbops::AppendDrawingsOfSource(c, static_cast<int>(fid), fids, &shelfType);
    });
}

VAULTDB_EXPORT int GetDWGFileNameByFid(long fid, std::string& name) {
    return Guard(-1, [&] {
        auto c = Shared();
        // Turns the dbops result 1 into 0 for success; anything else becomes -1.
        return dbops::ReadDrawingName(c, static_cast<int>(fid), name) == 1 ? 0 : -1;
    });
}

VAULTDB_EXPORT int GetWStage(long stageId, std::string& name) {
    return Guard(-1, [&] {
        auto c = Shared();
        if (!c.ok()) return -1;
        // Success is 1 here, not 0 as in GetDWGFileNameByFid.
        return dbops::ReadStageName(c, static_cast<int>(stageId), name) == 1 ? 1 : -1;
    });
}

VAULTDB_EXPORT int GetSpecname(long specialityId, std::string& name) {
    return Guard(-1, [&] {
        auto c = Shared();
        // Only a negative result is an error, so a dbops result of 0 is also returned as 0.
        return dbops::ReadSpecialityName(c, static_cast<int>(specialityId), name) < 0 ? -1 : 0;
    });
}

VAULTDB_EXPORT void GetFileToShowInHTMLView(long fid, int kind, std::string& path) {
    vaultdb::GuardVoid([&] {
        auto c = Shared();
        bool replaced = false;
        // The notice about replaced characters appears only when the fetch succeeded as well; a
        // failed fetch stays silent.
        if (dbops::FetchDocumentForViewing(c, fid, kind, path, replaced) && replaced)
            ui::AfxMessageBox("文件名存在非法字符，在存放文件时已把非法字符改为下划线！", ui::MB_OK);
    });
}

VAULTDB_EXPORT int GetDocfileFromdrfilehistory(long fid, std::string& path) {
    return Guard(0, [&] {
        auto c = Shared();
        return dbops::FetchDocumentByName(c, fid, path);
    });
}
