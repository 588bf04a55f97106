/*
 * Launches programs without waiting for them and remembers their pids, so each later launch first
 * collects those that have exited.
 */
#include "win/processes.h"

#include <spawn.h>
#include <sys/wait.h>

#include <vector>

extern char** environ;

namespace win {

namespace {
std::vector<pid_t> g_started;
}

void ReapStartedPrograms() {
    std::vector<pid_t> running;
    // Zero means still running; an exited child is reaped by this call, and a pid that gives an
    // error is dropped too.
    for (pid_t pid : g_started)
        if (::waitpid(pid, nullptr, WNOHANG) == 0) running.push_back(pid);
    g_started = std::move(running);
}

bool StartProgram(const std::string& fullPath) {
    ReapStartedPrograms();
    if (fullPath.empty() || fullPath[0] != '/') return false;
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    // Descriptors opened with close-on-exec stay behind; the standard three go along.
    char* argv[] = {const_cast<char*>(fullPath.c_str()), nullptr};
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, fullPath.c_str(), &actions, nullptr, argv, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, and pid is meaningful only on zero.
    if (rc != 0) return false;
    g_started.push_back(pid);
    return true;
}

}  // namespace win
