#include "adodb/sync_batch.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "common.h"

namespace adodb {

namespace {

thread_local SyncBatch* t_current = nullptr;
std::atomic<unsigned long long> g_serial{0};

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

// How many nameless files a batch holds open before it names them: a
// quarter of what the process may open, so that the writer and whatever
// else runs keep the rest.
size_t openPendingLimit() {
    rlimit r {};
    if (::getrlimit(RLIMIT_NOFILE, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return 4096;
    return std::clamp(size_t(r.rlim_cur / 4), size_t(16), size_t(4096));
}

std::string withoutTrailingSlash(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

}  // namespace

SyncBatch::SyncBatch(std::string root, Naming naming)
    : root_(withoutTrailingSlash(std::move(root))), outer_(t_current), serial_(++g_serial), naming_(naming) {
    if (outer_) return;
    t_current = this;
    openLimit_ = openPendingLimit();
    if (root_.empty()) return;
    // Opened before anything is written: syncfs reports the write errors of
    // the file system met after its descriptor was opened.
    rootFs_ = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st {};
    if (rootFs_ >= 0 && ::fstat(rootFs_, &st) != 0) {
        ::close(rootFs_);
        rootFs_ = -1;
    }
    rootDevice_ = st.st_dev;
}

SyncBatch::~SyncBatch() {
    if (outer_) return;
    Sync();
    if (rootFs_ >= 0) ::close(rootFs_);
    for (const auto& [dir, fd] : folderFds_)
        if (fd >= 0) ::close(fd);
    t_current = nullptr;
}

SyncBatch* SyncBatch::Current() { return t_current; }

void SyncBatch::Add(const std::string& path) {
    struct stat st {};
    Add(path, rootFs_ >= 0 && ::stat(path.c_str(), &st) == 0 ? st.st_dev : dev_t(-1));
}

void SyncBatch::Add(const std::string& path, dev_t device) {
    // A file on the root's file system, in whatever folder, lasts by its syncfs.
    if (onRootFs(device)) {
        rootWritten_ = true;
        return;
    }
    files_.push_back(path);
    addFolders(path);
}

void SyncBatch::AddPending(const std::string& tmp, const std::string& path, bool replace, dev_t device) {
    // Synced like any file of the batch, by its temporary name.
    Add(tmp, device);
    pending_.push_back({tmp, path, replace, -1, -1, {}, onRootFs(device)});
}

void SyncBatch::AddPending(int fd, const std::string& path, bool replace, dev_t device) {
    const bool onRoot = onRootFs(device);
    if (onRoot) {
        rootWritten_ = true;
    } else {
        openFiles_.push_back(fd);
    }
    const size_t slash = path.find_last_of('/');
    pending_.push_back(
        {{}, path, replace, fd, FolderFd(folderOf(path)), path.substr(slash == std::string::npos ? 0 : slash + 1),
         onRoot});
    if (++openPending_ >= openLimit_) failedEarlier_ = !Sync() || failedEarlier_;
}

int SyncBatch::FolderFd(const std::string& dir) {
    auto [at, fresh] = folderFds_.try_emplace(dir, -1);
    if (fresh) at->second = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return at->second;
}

void SyncBatch::addFolders(const std::string& path) {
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
    if (rootWritten_) {
        // Each file's own fsync would flush the disk's cache once per file;
        // one syncfs writes them all and their folders in one journal commit.
        ok = ::syncfs(rootFs_) == 0;
        rootWritten_ = false;
    }
    if (!files_.empty()) {
        // One flush of the file system first; each file's and folder's own
        // sync after it finds little left to do and reports an error of its own.
        const int fd = ::open(folderOf(files_.front()).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ok = ::syncfs(fd) == 0 && ok;
            ::close(fd);
        }
    }
    for (const std::string& f : files_) ok = syncPath(f, 0) && ok;
    files_.clear();
    for (int fd : openFiles_) ok = ::fsync(fd) == 0 && ok;
    openFiles_.clear();
    // The contents are on the disk (or a sync failed): only now do the files
    // take their names, and the names in their folders are made to last.
    ok = publish() && ok;
    if (rootWritten_) {
        // The names made on the root's file system, in one more journal
        // commit rather than one flush of the disk per folder.
        ok = ::syncfs(rootFs_) == 0 && ok;
        rootWritten_ = false;
    }
    for (const std::string& d : folders_) ok = syncPath(d, O_DIRECTORY) && ok;
    folders_.clear();
    ok = !failedEarlier_ && ok;
    failedEarlier_ = false;
    return ok;
}

bool SyncBatch::name(const Pending& p) {
    if (p.fd < 0) {
        bool named;
        if (p.replace) {
            named = ::rename(p.tmp.c_str(), p.path.c_str()) == 0;
        } else {
            // link() refuses an existing name, so a file made meanwhile is not replaced.
            named = ::link(p.tmp.c_str(), p.path.c_str()) == 0;
        }
        if (!named || !p.replace) ::unlink(p.tmp.c_str());
        return named;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(p.fd);
    // In the folder opened once for the batch where it could be.
    const int at = p.folder >= 0 ? p.folder : AT_FDCWD;
    const std::string& name = p.folder >= 0 ? p.base : p.path;
    bool named = ::linkat(AT_FDCWD, self.c_str(), at, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
    if (!named && errno == EEXIST && p.replace) {
        // A link never replaces: the file takes a hidden name first and is
        // renamed over the old one from there.
        const size_t slash = p.path.find_last_of('/');
        std::string tmp = slash == std::string::npos ? "." + p.path + ".XXXXXX"
                                                     : p.path.substr(0, slash + 1) + "." +
                                                           p.path.substr(slash + 1) + ".XXXXXX";
        const bool linked = detail::TryHiddenNames(tmp, [&](const std::string& hidden) {
                                return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, hidden.c_str(),
                                                AT_SYMLINK_FOLLOW);
                            }) == 0;
        named = linked && ::rename(tmp.c_str(), p.path.c_str()) == 0;
        if (linked && !named) ::unlink(tmp.c_str());
    }
    ::close(p.fd);
    return named;
}

bool SyncBatch::publish() {
    bool ok = true;
    for (const Pending& p : pending_) {
        const bool named = name(p);
        ok = named && ok;
        if (!named) continue;
        if (p.onRoot) rootWritten_ = true;
        else addFolders(p.path);
    }
    pending_.clear();
    openPending_ = 0;
    return ok;
}

}  // namespace adodb
