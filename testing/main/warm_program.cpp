#include "testing/warm_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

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
    r.args = SplitNulEnded(body);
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
        // Without a pidfd the case's end is all there is to wait for.
        if (childFd >= 0 && poll(p, 2, -1) < 0 && errno != EINTR) break;
        if (childFd < 0 || p[0].revents) {
            int status = 0;
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            const std::int32_t answer = status;
            SendAll(conn, &answer, sizeof answer);
            _exit(0);
        }
        if (p[1].revents) break;  // warm-run sends nothing more: it has gone
    }
    kill(-child, SIGKILL);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    _exit(0);
}

}  // namespace

std::optional<int> ServeWarm(int& argc, char**& argv) {
    if (argc != 2 || std::strcmp(argv[1], "--zunro-warm") != 0) return std::nullopt;
    const char* dir = std::getenv("ZUNRO_TEST_WARM");
    if (!dir || !*dir) return 0;
    const char* name = std::strrchr(argv[0], '/');
    const std::string path = std::string(dir) + "/" + (name ? name + 1 : argv[0]);
    const auto fail = [&](const char* what) {
        std::fprintf(stderr, "%s: no warm program at %s: %s\n", argv[0], path.c_str(), what);
        return 1;
    };
    if (!singleThreaded()) return fail("it has started threads while loading");
    keepLoadedSignals();
    struct stat self {};
    if (stat("/proc/self/exe", &self) != 0) return fail(std::strerror(errno));
    const WarmIdentity id = WarmIdentity::Of(self);
    const std::string surroundings = WarmSurroundings();
    if (surroundings.size() > kWarmMaxMessage) return fail("its environment is too large");
    // CTest, which runs this before the cases: the warm program ends with it.
    const int watched = pidFdOf(getppid());
    if (watched < 0) return fail(std::strerror(errno));
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return fail("the socket's name is too long");
    std::memcpy(addr.sun_path, path.c_str(), path.size());
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    unlink(path.c_str());
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listener, 128) != 0)
        return fail(std::strerror(errno));
    const pid_t server = fork();
    if (server < 0) return fail(std::strerror(errno));
    if (server > 0) return 0;  // it listens already
    // It stays in CTest's session: the scheduler shares the processors out
    // between sessions first, and the cases are to compete as fresh ones do.
    const int null = open("/dev/null", O_RDWR);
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
            sigaction(SIGCHLD, &loadedActions[SIGCHLD], nullptr);
            mind(conn, id, surroundings, argc, argv);
            return std::nullopt;
        }
        close(conn);
    }
    unlink(path.c_str());
    return 0;
}

}  // namespace zt
