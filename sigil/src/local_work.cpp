#include "local_work.h"

#include <filesystem>
#include <system_error>

#include "dbops/drawings/store.h"
#include "dbops/projects/tree.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/statements.h"
#include "queries.h"
#include "win/paths.h"
#include "win/registry.h"
#include "workstation.h"

namespace sigil {

namespace fs = std::filesystem;

namespace {

std::string stem(const std::string& path) {
    const std::string name = win::BaseName(path);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The folders the copies go to are made when missing.
bool copyReplacing(const std::string& from, const std::string& to) {
    std::error_code ec;
    fs::create_directories(fs::path(to).parent_path(), ec);
    return fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec) && !ec;
}

}  // namespace

bool IsAutoSaveFile(const std::string& path) {
    const std::string name = win::BaseName(path);
    const size_t dot = name.rfind('.');
    return dot != std::string::npos && name.compare(dot, std::string::npos, ".sv$") == 0;
}

void GetLocalWorkFolder(std::string& folder) {
    const int uid = ReadUID();
    if (uid < 1) return;
    auto base = win::reg::QueryString(win::reg::Hive::LocalMachine, kLocalWorkPathKey, std::to_string(uid));
    std::string firstName;
    if (FetchUserFirstName(uid, firstName) != 1) return;
    if (!base || base->empty()) return;
    // The user's name becomes part of a folder name.
    const std::string safe = win::SafeFileName(firstName);
    if (safe != firstName) return;
    std::string root = *base;
    if (root.back() != '/') root += '/';
    folder = root + "Zunro Local Work Directory(" + firstName + ")/";
}

void BuildProjectFolderPath(int projectId, std::string& chain) {
    auto c = dbops::Conn::PerCall();
    if (!c.ok()) return;
    dbops::getProjNames(c, projectId, chain);
}

void MakeProjectWorkFolder(int projectId, std::string& folder) {
    folder.clear();
    std::string out;
    GetLocalWorkFolder(out);
    if (out.empty()) return;
    std::string chain;
    BuildProjectFolderPath(projectId, chain);
    if (chain.empty()) return;
    const size_t rootLength = out.size();
    while (!chain.empty()) {
        const size_t caret = chain.rfind('^');
        const std::string part = caret == std::string::npos ? chain : chain.substr(caret + 1);
        chain.resize(caret == std::string::npos ? 0 : caret);
        // A level without a name adds no folder, as an empty path element
        // never did. Names become folder names: each must stay one level
        // below the one before.
        if (part.empty()) continue;
        const std::string name = win::SafeFileName(part);
        if (name.empty()) return;
        out += name + "/";
        std::error_code ec;
        fs::create_directories(out, ec);
    }
    // Projects without names at every level have no folder of their own.
    if (out.size() > rootLength) folder = out;
}

void CopySrcToProjectWork(int sourceId, const std::string& drawingFileName) {
    std::string temp;
    if (GetZTempPath(260, temp) == 0) return;
    const std::string source = temp + dbops::SourceWorkFileName(sourceId);
    int projectId = 0;
    {
        auto c = dbops::Conn::PerCall();
        auto rows = dbops::stmt::Rows(c, "SELECT pid FROM drfiles WHERE srcfid = ? ORDER BY fid", {sourceId}, 1);
        if (!rows || rows->empty()) return;
        projectId = dbops::stmt::IntOf((*rows)[0][0]);
    }
    if (projectId <= 0) return;
    std::string folder;
    MakeProjectWorkFolder(projectId, folder);
    if (folder.empty()) return;
    const std::string name = win::SafeFileName(drawingFileName);
    if (name.empty()) return;
    copyReplacing(source, folder + stem(name) + "_" + std::to_string(sourceId) + ".dxf");
}

void CopySavedToLocalWork(const std::string& savedPath) {
    std::string folder;
    GetLocalWorkFolder(folder);
    if (folder.empty()) return;
    copyReplacing(savedPath, folder + "临时工作目录/" + stem(savedPath) + ".dxf");
}

void CopyToLocalTempWork(int /*userId*/, int /*projectId*/, const std::string& /*filePath*/,
                         const std::string& /*fileName*/) {
    // A drawing without frames is kept by its stored row alone: no copy goes
    // to the temporary work folder, so there is nothing to look up for one.
}

int BackupDrawingCopy(const std::string& drawingPath, std::string& backupPath) {
    std::string temp;
    if (GetZTempPath(260, temp) == 0) return 0;
    const std::string target = temp + "autoSave/" + stem(drawingPath) + ".dxf";
    if (!copyReplacing(drawingPath, target)) return 0;
    backupPath = target;
    return 1;
}

}  // namespace sigil
