#include "local_work.h"

#include <filesystem>
#include <system_error>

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

void CopySavedToLocalWork(const std::string& savedPath) {
    std::string folder;
    GetLocalWorkFolder(folder);
    if (folder.empty()) return;
    copyReplacing(savedPath, folder + "临时工作目录/" + stem(savedPath) + ".dxf");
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
