#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "adodb/adodb.h"
#include "adodb/sync_batch.h"
#include "common.h"
#include "win/files.h"

namespace adodb {

using detail::kStreamSource;

namespace {

[[noreturn]] void fileError(const char* what) {
    throw ComError(hr::FileIO, kStreamSource, what);
}

[[noreturn]] void wrongArgument() {
    throw ComError(hr::InvalidArgument, kStreamSource,
                   "Arguments are of the wrong type, are out of acceptable range, or are in "
                   "conflict with one another.");
}

// A new hidden file ".<base>.XXXXXX" beside the target, made with the mode
// a new file gets here (the umask and any default ACL of the folder applied
// by the kernel, as for any file the user makes), so that it needs no chmod.
int makeTempFile(std::string& tmp) {
    return detail::TryHiddenNames(tmp, [](const std::string& name) {
        return ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    });
}

// A file without a name in folder dir, for a batch that names at Sync: its
// name costs one link then, where a hidden file costs a create now and a
// rename then. -1 where the file system refuses such files, or where the
// descriptor could not be linked for want of /proc.
int makeNamelessFile(int folder) {
    static const bool linkable = ::access("/proc/self/fd", X_OK) == 0;
    if (!linkable || folder < 0) return -1;
    return ::openat(folder, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666);
}

}  // namespace

int detail::TryHiddenNames(std::string& tmp, const std::function<int(const std::string&)>& make) {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    const size_t at = tmp.size() - 6;
    for (int attempt = 0; attempt < 100; ++attempt) {
        uint64_t bits = random();
        for (size_t i = 0; i < 6; ++i, bits >>= 6) tmp[at + i] = kLetters[bits % (sizeof kLetters - 1)];
        const int r = make(tmp);
        if (r >= 0 || errno != EEXIST) return r;
    }
    return -1;
}

bool detail::WriteAll(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

std::shared_ptr<Stream> Stream::Create() { return std::shared_ptr<Stream>(new Stream()); }

void Stream::RequireOpen() const {
    if (!open_) detail::throwObjectClosed(kStreamSource);
}

void Stream::Open() {
    if (open_) detail::throwObjectOpen(kStreamSource);
    open_ = true;
    data_.clear();
    pos_ = 0;
}

void Stream::Close() {
    RequireOpen();
    open_ = false;
    Bytes().swap(data_);
    pos_ = 0;
}

long Stream::State() const { return open_ ? adStateOpen : adStateClosed; }

long Stream::Size() const {
    RequireOpen();
    return static_cast<long>(data_.size());
}

void Stream::LoadFromFile(const std::string& path) {
    RequireOpen();
    const win::InputFile file(path);
    if (!file.ok()) fileError("File could not be opened.");
    const int fd = file.fd();
    Bytes buf = detail::NewBytes(static_cast<size_t>(file.size()));
    size_t got = 0;
    for (;;) {
        ssize_t r;
        if (got == buf.size()) {
            // Full: a small probe tells the end from a file that has grown,
            // without moving the whole array for the usual case.
            uint8_t probe[65536];
            r = ::read(fd, probe, sizeof probe);
            if (r > 0) buf.insert(buf.end(), probe, probe + r);
        } else {
            r = ::read(fd, buf.data() + got, buf.size() - got);
        }
        if (r < 0) {
            if (errno == EINTR) continue;
            fileError("File could not be opened.");
        }
        if (r == 0) break;
        got += static_cast<size_t>(r);
    }
    buf.resize(got);
    data_ = std::move(buf);
    pos_ = 0;
}

bool detail::SaveFileAtomically(const std::string& path, long options, const std::function<bool(int fd)>& fill) {
    if (options != adSaveCreateNotExist && options != adSaveCreateOverWrite) wrongArgument();
    std::string dir = ".";
    std::string base = path;
    if (auto slash = path.find_last_of('/'); slash != std::string::npos) {
        dir = slash == 0 ? "/" : path.substr(0, slash);
        base = path.substr(slash + 1);
    }
    if (base.empty()) fileError("Write to file failed.");
    // An open batch of this thread syncs the file with the others at its end.
    SyncBatch* batch = SyncBatch::Current();
    const bool atSync = batch && batch->NamesAtSync();
    // One that names at Sync keeps the folders it writes in open: the
    // names in them are looked up there.
    const int folder = atSync ? batch->FolderFd(dir) : -1;
    struct stat target {};
    bool exists = folder >= 0 ? ::fstatat(folder, base.c_str(), &target, 0) == 0
                              : ::stat(path.c_str(), &target) == 0;
    if (exists && options == adSaveCreateNotExist) fileError("Write to file failed.");
    if (exists && !S_ISREG(target.st_mode)) fileError("Write to file failed.");
    // A read-only file is refused, as the platform refuses to replace it.
    if (exists && win::IsReadOnlyMode(target.st_mode)) fileError("Write to file failed.");

    std::string tmp;
    int fd = makeNamelessFile(folder);
    const bool nameless = fd >= 0;
    if (!nameless) {
        tmp = dir + "/." + base + ".XXXXXX";
        fd = makeTempFile(tmp);
    }
    if (fd < 0) fileError("Write to file failed.");
    auto discard = [&] {
        ::close(fd);
        if (!nameless) ::unlink(tmp.c_str());
    };
    bool filled = false;
    try {
        filled = fill(fd);
    } catch (...) {
        discard();
        throw;
    }
    if (!filled) {
        discard();
        return false;
    }
    bool ok = !exists || ::fchmod(fd, target.st_mode & 07777) == 0;
    ok = ok && (batch || ::fsync(fd) == 0);
    // The file system the batch will have to sync, told by the descriptor.
    struct stat written {};
    ok = ok && (!batch || ::fstat(fd, &written) == 0);
    if (nameless) {
        if (!ok) {
            ::close(fd);
            fileError("Write to file failed.");
        }
        // Kept open: the batch links the descriptor to its name at Sync.
        batch->AddPending(fd, path, options == adSaveCreateOverWrite, written.st_dev);
        return true;
    }
    ok = ::close(fd) == 0 && ok;
    if (ok && atSync) {
        // Named by the batch once its contents are on the disk.
        batch->AddPending(tmp, path, options == adSaveCreateOverWrite, written.st_dev);
        return true;
    }
    bool renamed = false;
    if (ok) {
        if (options == adSaveCreateOverWrite) {
            ok = renamed = ::rename(tmp.c_str(), path.c_str()) == 0;
        } else {
            // link() refuses an existing name, so a file made meanwhile is not replaced.
            ok = ::link(tmp.c_str(), path.c_str()) == 0;
        }
    }
    int err = errno;
    if (!renamed) ::unlink(tmp.c_str());
    if (!ok) {
        errno = err;
        fileError("Write to file failed.");
    }
    if (batch) batch->Add(path, written.st_dev);
    return true;
}

void Stream::SaveToFile(const std::string& path, long options) {
    RequireOpen();
    detail::SaveFileAtomically(path, options, [&](int fd) {
        if (!detail::WriteAll(fd, data_.data(), data_.size())) fileError("Write to file failed.");
        return true;
    });
}

Variant Stream::Read(long count) {
    RequireOpen();
    if (count < adReadAll) wrongArgument();
    size_t left = data_.size() - pos_;
    size_t n = count == adReadAll ? left : std::min(left, static_cast<size_t>(count));
    Bytes out = detail::CopyBytes(data_.data() + pos_, n);
    pos_ += n;
    return Variant::Blob(std::move(out));
}

void Stream::Write(const Variant& bytes) {
    RequireOpen();
    if (bytes.vt() != VT_ARRAY_UI1) wrongArgument();
    const Bytes& b = bytes.AsBytes();
    if (data_.empty()) data_ = detail::CopyBytes(b.data(), b.size());
    else data_.insert(data_.end(), b.begin(), b.end());
    pos_ = data_.size();
}

void Stream::Write(Variant&& bytes) {
    RequireOpen();
    if (bytes.vt() != VT_ARRAY_UI1) wrongArgument();
    if (data_.empty()) {
        data_ = bytes.TakeBytes();
    } else {
        const Bytes& b = bytes.AsBytes();
        data_.insert(data_.end(), b.begin(), b.end());
    }
    pos_ = data_.size();
}

}  // namespace adodb
