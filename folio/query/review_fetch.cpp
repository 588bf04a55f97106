/*
 * Brings review copies and drawings out of the library into local files. FetchReviewFile builds
 * the target name and has FetchAuditDwgToLocal fetch the content, either from a review record or
 * by composing the drawing's latest version. A path passed by reference may come back naming
 * another file, so callers must use the returned value.
 */
#include "query/review_fetch.h"

#include <filesystem>

#include "dbops/drawings/lookups.h"
#include "dbops/drawings/rows.h"
#include "dbops/drawings/stored_files.h"
#include "dbops/review/markups.h"
#include "review/review_marks.h"
#include "ui/message_box.h"
#include "win/paths.h"

namespace folio {

namespace fs = std::filesystem;

namespace {

void removeFile(const std::string& path) {
    // A file that is not there is no error for remove, and other failures are dropped with ec.
    std::error_code ec;
    fs::remove(path, ec);
}

bool composeOn(dbops::Conn& conn, long fid, long version, std::string& outPath, bool source) {
    // 1 means the file is there, 0 shows the message, and any other result fails without one.
    const int r = dbops::ComposeVersionFile(conn, fid, version, source, outPath);
    if (r == 0) ui::MessageBox(nullptr, "该图档不存在！", "提示信息", ui::MB_OK | ui::MB_ICONINFORMATION);
    return r == 1;
}

}  // namespace

int FetchAuditDwgToLocal(long id, int kind, std::string& path) {
    auto conn = dbops::Conn::PerCall();
    if (!conn.ok()) return 0;
    removeFile(path);
    if (kind != kDesignLevel) return dbops::WriteMarkupFile(conn, static_cast<int>(id), path) == 1 ? 1 : 0;
    const int version = dbops::ReadLastVersion(conn, static_cast<int>(id));
    // Only a negative version, a failed read, stops here. A missing drawing gives 0 and goes on to
    // composeOn, which can tell the user.
    if (version < 0) return 0;
    std::string file;
    if (!composeOn(conn, id, version, file, false)) return 0;
    std::vector<std::string> paths, names;
    // Both vectors are empty, so the reference files go into the temporary folder. The result
    // below depends on the drawing's own file alone.
    dbops::FetchXrefFiles(conn, id, version, paths, names, false);
    path = file;
    return IsLocalFileExist(path) ? 1 : 0;
}

int GetFileMaxVersion(long fid) {
    auto conn = dbops::Conn::PerCall();
    return conn.ok() ? dbops::ReadLastVersion(conn, static_cast<int>(fid)) : -1;
}

bool ComposeFile(long fid, long version, std::string& outPath, bool source) {
    auto conn = dbops::Conn::PerCall();
    return conn.ok() && composeOn(conn, fid, version, outPath, source);
}

long GetVersionActTime(long fid, long version) {
    auto conn = dbops::Conn::PerCall();
    return conn.ok() ? dbops::GetVersionCheckInTime(conn, fid, version) : -1;
}

int GetSrcFidByFid(long fid) {
    auto conn = dbops::Conn::PerCall();
    return conn.ok() ? dbops::ReadDrFileSrcFid(conn, static_cast<int>(fid), 0) : -1;
}

bool IsLocalFileExist(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool ReadVersionFile(dbops::Conn& conn, long fid, long version, long stamp) {
    return dbops::FetchDrawingVersion(conn, fid, version, stamp);
}

bool ReadSourceFile(dbops::Conn& conn, long srcfid, long fid) { return dbops::FetchSourceDrawing(conn, srcfid, fid); }

void getXrefFiles(long fid, long version, std::vector<std::string>& paths, std::vector<std::string>& names,
                  bool source) {
    auto conn = dbops::Conn::PerCall();
    dbops::FetchXrefFiles(conn, fid, version, paths, names, source);
}

bool FetchReviewFile(long id, int level, std::string& path) {
    const std::string folder = win::GetTolvarTempDir();
    if (folder.empty()) return false;
    const std::string target = ReviewFileName(folder, id, level);
    // A copy goes in because the design branch overwrites it; comparing it with target afterwards
    // shows whether the file came under another name.
    std::string fetched = target;
    if (FetchAuditDwgToLocal(id, level, fetched) != 1) return false;
    if (fetched != target) {
        // The design drawing comes under a name of its own: the reference
        // reads it under the reference's name.
        std::error_code ec;
        fs::copy_file(fetched, target, fs::copy_options::overwrite_existing, ec);
        // Removed whether or not the copy worked. removeFile uses an error code of its own, so the
        // copy's result in ec survives for the test below.
        removeFile(fetched);
        if (ec) {
            // A copy that broke off can leave part of a file, which must not pass for the
            // reference.
            removeFile(target);
            return false;
        }
    }
    path = target;
    return IsLocalFileExist(target);
}

}  // namespace folio
