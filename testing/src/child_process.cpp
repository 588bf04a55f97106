/*
 * Runs a program as a child with its output in a log, and waits for it or ends it. Start leaves a
 * pid and a process descriptor that Running, Wait and Stop share; the call that collects the exit
 * status passes it to reaped, which clears both so that the object can start again. Two free
 * functions wait against a deadline, one for a condition and one for a process known by its pid.
 * The lock holder keeps a file locked from a forked helper, steered through two pipes.
 */
#include "testing/child_process.h"

#include <fcntl.h>
#include <sys/file.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace zt {

// A name in extra replaces the inherited entry: with extra {"A=2"} and an inherited "A=1", only
// "A=2" remains, at the end.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& extra) {
    std::vector<std::string> out;
    auto nameOf = [](const std::string& e) { return e.substr(0, e.find('=')); };
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const auto& x : extra) replaced = replaced || nameOf(x) == nameOf(entry);
        if (!replaced) out.push_back(entry);
    }
    out.insert(out.end(), extra.begin(), extra.end());
    return out;
}

namespace {

// The pointers lead into the strings of v, so v must stay alive and unchanged until the spawn; the
// closing null marks the end of the list.
std::vector<char*> pointers(std::vector<std::string>& v) {
    std::vector<char*> p;
    for (auto& s : v) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

}  // namespace

ChildProcess::~ChildProcess() { Stop(); }

bool ChildProcess::Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         const std::string& logFile, int keepFd) {
    if (pid_ > 0 || argv.empty()) return false;
    std::vector<std::string> args = argv;
    std::vector<std::string> envs = MergedEnvironment(env);
    std::vector<char*> cargs = pointers(args), cenv = pointers(envs);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, logFile.empty() ? "/dev/null" : logFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // After the open of 1, so that errors land in the same log through the same file offset.
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    if (keepFd >= 0) posix_spawn_file_actions_adddup2(&fa, keepFd, 3);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, cargs[0], &fa, nullptr, cargs.data(), cenv.data());
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return false;
    pid_ = pid;
    exitCode_ = -1;
    // glibc 2.36 declares pidfd_open without C linkage: the system call itself.
    pidFd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    return true;
}

// A child ended by a signal has no exit code and leaves -1, the value Start also sets.
void ChildProcess::reaped(int status) {
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pid_ = -1;
    if (pidFd_ >= 0) close(pidFd_);
    pidFd_ = -1;
}

bool ChildProcess::Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
    reaped(status);
    return false;
}

// True means that no child is left to wait for; a negative timeout waits without a limit.
bool ChildProcess::Wait(int timeoutMs) {
    if (pid_ <= 0) return true;
    if (timeoutMs >= 0) {
        // The process descriptor becomes readable when the program ends.
        if (pidFd_ < 0) return PollUntil([this] { return !Running(); }, timeoutMs);
        pollfd p{pidFd_, POLLIN, 0};
        // On a timeout or an interrupted poll, Running takes a last look and collects a child that
        // has just ended.
        if (poll(&p, 1, timeoutMs) <= 0) return !Running();
    }
    int status = 0;
    if (waitpid(pid_, &status, 0) != pid_) return false;
    reaped(status);
    return true;
}

void ChildProcess::Stop() {
    if (!Running()) return;
    kill(pid_, SIGTERM);
    if (Wait(5000)) return;
    kill(pid_, SIGKILL);
    Wait();
}

// A process descriptor also works for a process that is not our child, which waitpid would refuse.
// ESRCH means that it is already gone.
bool EndsWithin(pid_t pid, int timeoutMs) {
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return errno == ESRCH;
    pollfd p{fd, POLLIN, 0};
    const bool ended = poll(&p, 1, timeoutMs) == 1;
    close(fd);
    return ended;
}

// The condition is tested before the clock, so it is tried at least once, even with a timeout of
// 0, and again after the last sleep.
bool PollUntil(const std::function<bool()>& cond, int timeoutMs, int intervalMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (cond()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
    }
}

FileLockHolder::FileLockHolder(const std::string& path) {
    int held[2], release[2];
    if (::pipe2(held, O_CLOEXEC) != 0) return;
    if (::pipe2(release, O_CLOEXEC) != 0) {
        ::close(held[0]);
        ::close(held[1]);
        return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
        // A read-only descriptor is enough for flock.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        char c = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
        if (::write(held[1], &c, 1) != 1 || ::read(release[0], &c, 1) < 0) ::_exit(1);
        ::_exit(0);
    }
    ::close(held[1]);
    ::close(release[0]);
    release_ = release[1];
    char c = 0;
    // Blocks until the helper has reported, so the lock is in place, or has failed, before the
    // constructor returns.
    held_ = pid_ > 0 && ::read(held[0], &c, 1) == 1 && c == 'y';
    ::close(held[0]);
}

FileLockHolder::~FileLockHolder() { Release(); }

void FileLockHolder::Release() {
    if (release_ >= 0) {
        // The process reads the byte, or the end of the pipe: either lets it go.
        [[maybe_unused]] const ssize_t sent = ::write(release_, "x", 1);
        ::close(release_);
        release_ = -1;
        // Once the helper has ended, its descriptor is closed and the lock is gone, so the caller
        // can take it at once.
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }
    held_ = false;
}

}  // namespace zt
