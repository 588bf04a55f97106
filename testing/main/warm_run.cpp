// warm-run <program> [arguments]: runs a test program in its warm program
// when one of the same build answers in $ZUNRO_TEST_WARM, and afresh
// otherwise; it ends as the program ended.
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "testing/socket_io.h"
#include "testing/warm_program.h"

namespace {

[[noreturn]] void endAs(int status) {
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);  // the case has dumped its own
        signal(sig, SIG_DFL);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, sig);
        sigprocmask(SIG_UNBLOCK, &only, nullptr);
        raise(sig);
        std::_Exit(128 + sig);
    }
    std::_Exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

// False when no warm program of this build in these surroundings answers:
// nothing has run then.
bool runWarm(const char* dir, char** args) {
    const std::string program = args[0];
    struct stat st {};
    if (stat(program.c_str(), &st) != 0) return false;
    const int fd = zt::ConnectUnix(zt::WarmSocket(dir, program));
    if (fd < 0) return false;
    const auto notThere = [fd] {
        close(fd);
        return false;
    };
    zt::WarmIdentity theirs;
    std::uint32_t length = 0;
    if (!zt::ReadAll(fd, &theirs, sizeof theirs) || !(theirs == zt::WarmIdentity::Of(st)) ||
        !zt::ReadAll(fd, &length, sizeof length) || length > zt::kWarmMaxMessage)
        return notThere();
    std::string surroundings(length, '\0');
    if (!zt::ReadAll(fd, surroundings.data(), length) || surroundings != zt::WarmSurroundings()) return notThere();

    std::string body;
    for (char** a = args; *a; ++a) body.append(*a).push_back('\0');
    if (body.size() > zt::kWarmMaxMessage) return notThere();
    length = static_cast<std::uint32_t>(body.size());
    body.insert(0, reinterpret_cast<const char*>(&length), sizeof length);
    const int fds[3] = {0, 1, 2};
    // Short of the whole request the warm program starts nothing.
    if (!zt::SendWithFds(fd, body.data(), body.size(), fds, 3)) return notThere();
    std::int32_t status = 0;
    if (!zt::ReadAll(fd, &status, sizeof status)) {
        std::fprintf(stderr, "warm-run: the warm %s ended without telling how the case ended\n",
                     program.c_str());
        std::_Exit(1);
    }
    endAs(status);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: warm-run <program> [arguments]\n");
        return 2;
    }
    const char* dir = std::getenv("ZUNRO_TEST_WARM");
    // A warm case has its own process group: a terminal would stop it.
    if (dir && *dir && !isatty(0)) runWarm(dir, argv + 1);
    execv(argv[1], argv + 1);
    std::fprintf(stderr, "warm-run: cannot start %s: %s\n", argv[1], std::strerror(errno));
    return 127;
}
