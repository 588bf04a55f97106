#include "login_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <utility>

#include "win/profile.h"

namespace dataaccess {

namespace detail {

namespace {

// The last login read, reused while the checked file keeps its identity, size
// and change times; kept only once the file's change time lies further back
// than the file system's time step, so a later change always shows.
struct LoginCache {
    std::mutex mutex;
    bool valid = false;
    struct stat st {};
    Login login;
};

LoginCache& loginCache() {
    static LoginCache* cache = new LoginCache;  // outlives every static user
    return *cache;
}

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool cachedLogin(const struct stat& st, Login& login) {
    LoginCache& c = loginCache();
    std::lock_guard lock(c.mutex);
    if (!c.valid || !SameFile(c.st, st)) return false;
    login = c.login;
    return true;
}

void keepLogin(const struct stat& st, const timespec& readAt, const Login& login) {
    LoginCache& c = loginCache();
    std::lock_guard lock(c.mutex);
    c.valid = Settled(st, readAt);
    c.st = st;
    c.login = login;
}

// Says once per file and reason why dblogin.ini is not used: without it the
// connection fails as if the login were wrong. Never shows the file's content.
void reportIgnoredLogin(const std::string& path, const std::string& reason, const struct stat& st) {
    static std::mutex mutex;
    static std::string last;
    const std::string key = path + '\n' + reason + '\n' + std::to_string(st.st_dev) + ':' +
                            std::to_string(st.st_ino) + ':' + std::to_string(st.st_mode) + ':' +
                            std::to_string(st.st_uid);
    std::lock_guard lock(mutex);
    if (key == last) return;
    last = key;
    std::fprintf(stderr, "zunro: %s is ignored: %s\n", path.c_str(), reason.c_str());
}

// Why a dblogin.ini with this status is not honoured, "" when it is.
std::string loginFileProblem(const struct stat& st) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    if (st.st_uid != ::geteuid()) return "it belongs to another user";
    if ((st.st_mode & 077) != 0)
        return std::string("others than its owner may read it (mode ") + mode +
               "); make it readable by you only (chmod 600)";
    return {};
}

}  // namespace

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size && a.st_mode == b.st_mode &&
           a.st_uid == b.st_uid && sameTime(a.st_mtim, b.st_mtim) && sameTime(a.st_ctim, b.st_ctim);
}

bool Settled(const struct stat& st, const timespec& readAt) {
    const long long step = st.st_ctim.tv_nsec % 1000000 == 0 ? 3000000000LL : 100000000LL;
    const long long age = (readAt.tv_sec - st.st_ctim.tv_sec) * 1000000000LL +
                          (readAt.tv_nsec - st.st_ctim.tv_nsec);
    return age > step;
}

int OpenPrivateFile(const std::string& path, struct stat& st) {
    // Without blocking: a FIFO in its place must not hang the caller.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        struct stat lst {};
        if (errno == ELOOP && ::lstat(path.c_str(), &lst) == 0)
            reportIgnoredLogin(path, "it is a symbolic link, not the file itself", lst);
        return -1;
    }
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return -1;
    }
    if (std::string why = loginFileProblem(st); !why.empty()) {
        reportIgnoredLogin(path, why, st);
        ::close(fd);
        return -1;
    }
    return fd;
}

Login ReadLogin(const std::string& configDir) {
    Login login;
    if (configDir.empty()) return login;
    struct stat st {};
    const int fd = OpenPrivateFile(configDir + "dblogin.ini", st);
    if (fd < 0) {
        login.refused = ::lstat((configDir + "dblogin.ini").c_str(), &st) == 0;
        return login;
    }
    if (cachedLogin(st, login)) {
        ::close(fd);
        return login;
    }
    timespec readAt{};
    ::clock_gettime(CLOCK_REALTIME, &readAt);
    // Read through the descriptor that was checked, not the name again.
    const std::string viaFd = "/proc/self/fd/" + std::to_string(fd);
    std::string name = win::GetPrivateProfileString("DATABASE", "login", "", viaFd);
    if (!name.empty()) login.name = name;
    login.password = win::GetPrivateProfileString("DATABASE", "password", "", viaFd);
    keepLogin(st, readAt, login);
    ::close(fd);
    return login;
}

}  // namespace detail

bool ReadDbLoginFile(const std::string& configDir, std::string& login, std::string& password) {
    detail::Login l = detail::ReadLogin(configDir);
    login = std::move(l.name);
    password = std::move(l.password);
    return !l.refused;
}

}  // namespace dataaccess
