#pragma once
// Programs a test starts by full path (no shell): run to the end, or kept
// running beside the test (a virtual display, the program under test) and
// ended when the object goes.
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace zt {

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();  // Stop()
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts argv[0] with this process's environment, where the NAME=VALUE
    // entries of env replace or add values. Output and errors go to logFile
    // (made 0600), or nowhere when it is empty. keepFd, when not -1, is the
    // child's fd 3. False when the program could not be started.
    bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
               const std::string& logFile = "", int keepFd = -1);
    // True until the program has ended (it is reaped then).
    bool Running();
    // Waits up to timeoutMs (-1: for ever) for the end; true when it ended.
    bool Wait(int timeoutMs = -1);
    // The exit status once ended; -1 for a signal or while running.
    int ExitCode() const { return exitCode_; }
    // Asks the program to end (SIGTERM), kills it when it has not ended
    // within a few seconds, and reaps it.
    void Stop();
    pid_t pid() const { return pid_; }

private:
    void reaped(int status);

    pid_t pid_ = -1;
    int pidFd_ = -1;
    int exitCode_ = -1;
};

// A process of its own that opens path for reading only and holds
// flock(LOCK_EX) on it, as any program that may read a lock file can, until
// Release() or the object goes.
class FileLockHolder {
public:
    explicit FileLockHolder(const std::string& path);
    ~FileLockHolder();  // Release()
    FileLockHolder(const FileLockHolder&) = delete;
    FileLockHolder& operator=(const FileLockHolder&) = delete;

    // Whether the process took the lock (it is held from then on).
    bool held() const { return held_; }
    pid_t pid() const { return pid_; }
    // Lets go of the lock and reaps the process (pid() stays its id).
    void Release();

private:
    pid_t pid_ = -1;
    int release_ = -1;  // the write end the process waits on; -1 once released
    bool held_ = false;
};

// This process's environment (NAME=VALUE) with the entries of extra
// replacing or adding values.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& extra);

// Whether process pid (not necessarily a child) ends within timeoutMs; true
// when it is gone already.
bool EndsWithin(pid_t pid, int timeoutMs);

// Asks cond again every intervalMs until it holds or timeoutMs has passed;
// true when it held. For conditions of another process (a window shown, a
// row written) that give no signal to wait on.
bool PollUntil(const std::function<bool()>& cond, int timeoutMs, int intervalMs = 50);

}  // namespace zt
