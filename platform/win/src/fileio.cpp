#include "fileio.h"

#include "win/files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace win::detail {

std::optional<std::string> readWholeFile(const std::string& path, size_t maxSize) {
    InputFile file(path);
    if (!file.ok()) return std::nullopt;
    if (file.size() > maxSize) {
        errno = EFBIG;
        return std::nullopt;
    }
    const int fd = file.fd();
    std::string out;
    char buf[16384];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        // The file may grow while it is read.
        if (static_cast<size_t>(n) > maxSize - out.size()) {
            errno = EFBIG;
            return std::nullopt;
        }
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

static bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool replaceFileAtomically(const std::string& path, std::string_view content, mode_t mode,
                           const std::function<bool()>& beforeRename) {
    return replaceFileAtomically(
        path, mode, [&](const PieceWriter& put) { return put(content); }, beforeRename);
}

namespace {
thread_local int g_scratchDepth = 0;
}  // namespace

bool replaceFileAtomically(const std::string& path, mode_t mode, const std::function<bool(const PieceWriter&)>& produce,
                           const std::function<bool()>& beforeRename) {
    // rename() replaces a link itself: a link planted at path cannot aim our
    // write at another file.
    auto slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A file marked read-only is never replaced, as the platform's own
    // replace refuses it; one that is replaced keeps its mode, only kept to
    // its owner when the caller writes a private file.
    struct stat old {};
    if (::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        if (IsReadOnlyMode(old.st_mode)) {
            errno = EACCES;
            return false;
        }
        mode = (mode & 077) == 0 ? (old.st_mode & 07700) : (old.st_mode & 07777);
    }
    std::string tmpl = folder + "." + name + ".tmpXXXXXX";
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) return false;
    // Whatever way this leaves before the rename, a throwing producer or
    // check included, the temp file is closed and removed.
    struct Pending {
        const std::string& path;
        int& fd;
        bool renamed = false;
        ~Pending() {
            if (fd >= 0) ::close(fd);
            if (!renamed) ::unlink(path.c_str());
        }
    } pending{tmpl, fd};
    const bool durable = g_scratchDepth == 0;
    bool ok = ::fchmod(fd, mode) == 0;
    ok = ok && produce([&](std::string_view piece) { return writeAll(fd, piece); }) && (!durable || ::fsync(fd) == 0);
    ok = (::close(std::exchange(fd, -1)) == 0) && ok;
    if (ok && beforeRename) ok = beforeRename();
    if (ok) ok = ::rename(tmpl.c_str(), path.c_str()) == 0;
    if (!ok) return false;
    pending.renamed = true;
    if (!durable) return true;
    // The rename itself survives a crash only once the folder is flushed.
    int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool makeFolders(const std::string& path, mode_t mode) {
    if (path.empty()) return false;
    std::string cur;
    size_t i = 0;
    while (i <= path.size()) {
        size_t next = path.find('/', i);
        if (next == std::string::npos) next = path.size();
        cur = path.substr(0, next);
        if (!cur.empty() && ::mkdir(cur.c_str(), mode) != 0 && errno != EEXIST) {
            return false;
        }
        i = next + 1;
    }
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

static char foldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (foldAscii(a[i]) != foldAscii(b[i])) return false;
    }
    return true;
}

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = foldAscii(c);
    return out;
}

std::string_view trimBlanks(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace win::detail

namespace win {

ScratchWrites::ScratchWrites() { ++detail::g_scratchDepth; }
ScratchWrites::~ScratchWrites() { --detail::g_scratchDepth; }

}  // namespace win
