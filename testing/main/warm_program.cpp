#include "testing/warm_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "testing/socket_io.h"

namespace zt {
namespace {

int pidFdOf(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

// A fork keeps only the thread that calls it: a program that started one
// while loading would give its cases less than a fresh start does.
bool singleThreaded() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8) == 1;
    return false;
}

// The texts of NUL-ended strings.
std::vector<std::string> splitNulEnded(const std::string& text) {
    std::vector<std::string> parts;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\0', at), text.size());
        parts.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return parts;
}

struct Request {
    int fds[3] = {-1, -1, -1};
    std::vector<std::string> args;
};

bool receive(int conn, Request& r) {
    std::uint32_t length = 0;
    iovec iov{&length, sizeof length};
    alignas(cmsghdr) char control[CMSG_SPACE(3 * sizeof(int))];
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ssize_t got;
    do got = recvmsg(conn, &msg, MSG_CMSG_CLOEXEC);
    while (got < 0 && errno == EINTR);
    if (got <= 0) return false;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS &&
            c->cmsg_len == CMSG_LEN(3 * sizeof(int)))
            std::memcpy(r.fds, CMSG_DATA(c), 3 * sizeof(int));
    if (r.fds[0] < 0 || (msg.msg_flags & MSG_CTRUNC)) return false;
    if (got < static_cast<ssize_t>(sizeof length) &&
        !ReadAll(conn, reinterpret_cast<char*>(&length) + got, sizeof length - static_cast<size_t>(got)))
        return false;
    if (length == 0 || length > kWarmMaxMessage) return false;
    std::string body(length, '\0');
    if (!ReadAll(conn, body.data(), length) || body.back() != '\0') return false;
    r.args = splitNulEnded(body);
    return true;
}

void closeFds(const Request& r) {
    for (int fd : r.fds)
        if (fd > 2) close(fd);
}

// The signal handling the program had when it had loaded, for its cases.
struct sigaction loadedActions[NSIG];
sigset_t loadedMask;

void keepLoadedSignals() {
    for (int s = 1; s < NSIG; ++s) sigaction(s, nullptr, &loadedActions[s]);
    sigprocmask(SIG_SETMASK, nullptr, &loadedMask);
}

// In the case's child: what a fresh start from warm-run would have.
void becomeTheCase(Request& r, int conn, int& argc, char**& argv) {
    setpgid(0, 0);
    for (int i = 0; i < 3; ++i) dup2(r.fds[i], i);
    closeFds(r);
    close(conn);
    for (int s = 1; s < NSIG; ++s) sigaction(s, &loadedActions[s], nullptr);
    sigprocmask(SIG_SETMASK, &loadedMask, nullptr);
    // Kept for the rest of the process: argv refers to them.
    static std::vector<std::string> args;
    static std::vector<char*> argPointers;
    args = std::move(r.args);
    for (auto& a : args) argPointers.push_back(a.data());
    argPointers.push_back(nullptr);
    argc = static_cast<int>(args.size());
    argv = argPointers.data();
}

// One connection: starts its case and answers with how it ended, or ends the
// case when its warm-run has gone (a time-out). Returns only in the case.
void mind(int conn, const WarmIdentity& id, const std::string& surroundings, int& argc, char**& argv) {
    Request r;
    const std::uint32_t length = static_cast<std::uint32_t>(surroundings.size());
    if (!SendAll(conn, &id, sizeof id) || !SendAll(conn, &length, sizeof length) ||
        !SendAll(conn, surroundings.data(), surroundings.size()) || !receive(conn, r))
        _exit(0);
    const pid_t child = fork();
    if (child == 0) {
        becomeTheCase(r, conn, argc, argv);
        return;
    }
    closeFds(r);
    if (child < 0) _exit(0);
    setpgid(child, child);  // also here, so that a kill at once reaches the group
    const int childFd = pidFdOf(child);
    for (;;) {
        pollfd p[2] = {{childFd, POLLIN, 0}, {conn, POLLIN, 0}};
        // Without a pidfd the case is asked after each tenth of a second.
        if (poll(p, 2, childFd >= 0 ? -1 : 100) < 0 && errno != EINTR) break;
        if (childFd < 0 || p[0].revents) {
            int status = 0;
            const pid_t ended = waitpid(child, &status, childFd >= 0 ? 0 : WNOHANG);
            if (ended == child) {
                const std::int32_t answer = status;
                SendAll(conn, &answer, sizeof answer);
                _exit(0);
            }
            if (ended < 0 && errno != EINTR) _exit(0);  // no status to tell: warm-run says so
        }
        if (p[1].revents) break;  // warm-run sends nothing more: it has gone
    }
    kill(-child, SIGKILL);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    _exit(0);
}

// Neither the entry nor the warm program runs the program's exit-time code:
// what it removes or releases is still the cases'.
[[noreturn]] void endQuietly() {
    std::fflush(nullptr);
    _exit(0);
}

// The cases then start afresh: slower, but the run goes on.
[[noreturn]] void failWarm(const char* program, const std::string& path, const char* what) {
    std::fprintf(stderr, "%s: no warm program at %s: %s\n", program, path.c_str(), what);
    endQuietly();
}

}  // namespace

void ServeWarm(int& argc, char**& argv) {
    if (argc != 2 || std::strcmp(argv[1], "--zunro-warm") != 0) return;
    const char* dir = std::getenv("ZUNRO_TEST_WARM");
    if (!dir || !*dir) endQuietly();
    const std::string path = WarmSocket(dir, argv[0]);
    const auto fail = [&](const char* what) { failWarm(argv[0], path, what); };
    if (!singleThreaded()) fail("it has started threads while loading");
    // Whoever reaches the socket runs cases and reads the environment.
    struct stat folder {};
    if (lstat(dir, &folder) != 0 || !S_ISDIR(folder.st_mode) || folder.st_uid != geteuid() ||
        (folder.st_mode & 077) != 0)
        fail("the folder is not this user's alone");
    keepLoadedSignals();
    struct stat self {};
    if (stat("/proc/self/exe", &self) != 0) fail(std::strerror(errno));
    const WarmIdentity id = WarmIdentity::Of(self);
    const std::string surroundings = WarmSurroundings();
    if (surroundings.size() > kWarmMaxMessage) fail("its environment is too large");
    // CTest, which runs this before the cases: the warm program ends with it.
    const pid_t ctest = getppid();
    const int watched = ctest > 1 ? pidFdOf(ctest) : -1;
    if (watched < 0) fail("the process it is to end with is not there");
    sockaddr_un addr;
    if (!UnixAddress(path, addr)) fail("the socket's name is too long");
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    unlink(path.c_str());
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listener, 128) != 0)
        fail(std::strerror(errno));
    // CTest waits for the end of the entry's output: nothing keeps it open.
    const int null = open("/dev/null", O_RDWR);
    if (null < 0) fail(std::strerror(errno));
    const pid_t server = fork();
    if (server < 0) fail(std::strerror(errno));
    if (server > 0) endQuietly();  // it listens already
    // It stays in CTest's session: the scheduler shares the processors out
    // between sessions first, and the cases are to compete as fresh ones do.
    for (int i = 0; i < 3; ++i) dup2(null, i);
    if (null > 2) close(null);
    signal(SIGCHLD, SIG_IGN);  // the minders are reaped by the kernel
    for (;;) {
        pollfd p[2] = {{listener, POLLIN, 0}, {watched, POLLIN, 0}};
        if (poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (p[1].revents) break;
        if (!(p[0].revents & POLLIN)) continue;
        const int conn = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (conn < 0) continue;
        if (fork() == 0) {
            close(listener);
            close(watched);
            signal(SIGCHLD, SIG_DFL);  // the case is reaped here, whatever it was loaded with
            mind(conn, id, surroundings, argc, argv);
            return;
        }
        close(conn);
    }
    unlink(path.c_str());
    endQuietly();
}

}  // namespace zt
