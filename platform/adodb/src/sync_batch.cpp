#include "adodb/sync_batch.h"

#include <fcntl.h>
#include <unistd.h>

namespace adodb {

namespace {

thread_local SyncBatch* t_current = nullptr;

bool syncPath(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | flags);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string withoutTrailingSlash(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

}  // namespace

SyncBatch::SyncBatch(std::string root) : root_(withoutTrailingSlash(std::move(root))), outer_(t_current) {
    if (!outer_) t_current = this;
}

SyncBatch::~SyncBatch() {
    if (outer_) return;
    Sync();
    t_current = nullptr;
}

SyncBatch* SyncBatch::Current() { return t_current; }

void SyncBatch::Add(const std::string& path) {
    files_.push_back(path);
    // The file's folder and those up to the root: a folder the writer made
    // lasts only once its parent has reached the disk.
    std::string folder = folderOf(path);
    for (;;) {
        if (!folders_.insert(folder).second) break;
        if (root_.empty() || folder == root_ || folder.size() <= root_.size() ||
            folder.compare(0, root_.size() + 1, root_ + "/") != 0)
            break;
        folder = folderOf(folder);
    }
}

bool SyncBatch::Sync() {
    if (outer_) return true;
    bool ok = true;
    // One flush of the file system first writes everything in one journal
    // commit; each file's and folder's own sync after it finds little left
    // to do and reports an error of its own.
    if (!files_.empty()) {
        const int fd = ::open(folderOf(files_.front()).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ok = ::syncfs(fd) == 0;
            ::close(fd);
        }
    }
    for (const std::string& f : files_) ok = syncPath(f, 0) && ok;
    for (const std::string& d : folders_) ok = syncPath(d, O_DIRECTORY) && ok;
    files_.clear();
    folders_.clear();
    return ok;
}

}  // namespace adodb
