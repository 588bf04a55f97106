#pragma once
// A test program kept loaded for a whole run. Each test case is its own
// process so that no case sees another's state, and most of what such a
// process costs is the dynamic loader binding Qt and the database clients.
// A warm program is loaded once; each case then runs in a child forked from
// it before anything ran, with the stdin, stdout and stderr of the warm-run
// that asked for it, and warm-run ends as the case ended.
//
// A fresh start loads the program in the surroundings of its case, and what
// the program builds while loading may keep them (an application object
// reads the display): warm-run uses a warm program only where that is the
// same file, loaded in the same folder, umask and environment, and starts
// the program afresh otherwise.
//
//   <test program> --zunro-warm
// run by CTest before the program's cases (with their environment and
// folder) binds $ZUNRO_TEST_WARM/<program's name> and returns once it
// listens; the warm program stays in the background until CTest has ended.
// Without ZUNRO_TEST_WARM it does nothing.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace zt {

// Called first in main. It returns only where main goes on to run the
// tests: when argv asks for no warm program, and in a case's child, with argc
// and argv replaced by its warm-run's.
void ServeWarm(int& argc, char**& argv);

// What a warm program tells each warm-run first: the file it was loaded from
// and the surroundings it was loaded in.
struct WarmIdentity {
    std::uint64_t device = 0, inode = 0, size = 0, mtimeSec = 0, mtimeNsec = 0;
    static WarmIdentity Of(const struct stat& st) {
        return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                static_cast<std::uint64_t>(st.st_size), static_cast<std::uint64_t>(st.st_mtim.tv_sec),
                static_cast<std::uint64_t>(st.st_mtim.tv_nsec)};
    }
    bool operator==(const WarmIdentity&) const = default;
};

// The socket of program's warm copy in the run's folder dir.
inline std::string WarmSocket(const std::string& dir, const std::string& program) {
    return dir + "/" + program.substr(program.rfind('/') + 1);
}

// This process's folder, umask (octal), blocked and ignored signals, limits
// and environment (sorted), as NUL-ended strings: equal texts are equal
// surroundings.
inline std::string WarmSurroundings() {
    std::string text;
    char folder[4096];
    text.append(getcwd(folder, sizeof folder) ? folder : "").push_back('\0');
    const mode_t mask = umask(0);
    umask(mask);
    char octal[8];
    std::snprintf(octal, sizeof octal, "%o", static_cast<unsigned>(mask));
    text.append(octal).push_back('\0');
    sigset_t blockedSet;
    sigprocmask(SIG_SETMASK, nullptr, &blockedSet);
    std::string blocked = "blocked", ignored = "ignored";
    for (int s = 1; s < NSIG; ++s) {
        if (sigismember(&blockedSet, s) == 1) blocked += " " + std::to_string(s);
        struct sigaction action {};
        if (sigaction(s, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) ignored += " " + std::to_string(s);
    }
    text.append(blocked).push_back('\0');
    text.append(ignored).push_back('\0');
    for (int r = 0; r < RLIM_NLIMITS; ++r) {
        rlimit limit {};
        if (getrlimit(static_cast<__rlimit_resource_t>(r), &limit) == 0)
            text.append("limit " + std::to_string(r) + " " + std::to_string(limit.rlim_cur) + " " +
                        std::to_string(limit.rlim_max))
                .push_back('\0');
    }
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    std::sort(env.begin(), env.end());
    for (const auto& e : env) text.append(e).push_back('\0');
    return text;
}

// The warm program sends the identity, then a uint32 length and its
// surroundings. warm-run then sends its fds 0, 1 and 2 with a uint32 length,
// and its arguments (the program first) as NUL-ended strings. The warm
// program answers with the case's wait status (an int32) once it has ended.
constexpr unsigned kWarmMaxMessage = 4u << 20;

}  // namespace zt
