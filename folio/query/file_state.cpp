#include "query/file_state.h"

#include <dirent.h>
#include <sys/stat.h>

#include <string>

namespace folio {

namespace {

// Whether one of the process's open descriptors is the file.
bool processHolds(const std::string& fdFolder, const struct stat& file) {
    DIR* dir = ::opendir(fdFolder.c_str());
    if (!dir) return false;
    bool held = false;
    while (const dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        struct stat st {};
        if (::stat((fdFolder + "/" + e->d_name).c_str(), &st) == 0 && st.st_dev == file.st_dev &&
            st.st_ino == file.st_ino) {
            held = true;
            break;
        }
    }
    ::closedir(dir);
    return held;
}

}  // namespace

int IsFileInUse(std::string path) {
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0 || !S_ISREG(file.st_mode)) return 0;
    // Linux has no sharing modes: any process with the file open would have
    // refused the exclusive open the test stands for.
    DIR* proc = ::opendir("/proc");
    if (!proc) return 0;
    bool held = false;
    while (const dirent* e = ::readdir(proc)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        if (processHolds(std::string("/proc/") + e->d_name + "/fd", file)) {
            held = true;
            break;
        }
    }
    ::closedir(proc);
    return held ? 1 : 0;
}

int IsFileReadOnly(std::string path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 1;
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ? 1 : 0;
}

}  // namespace folio
