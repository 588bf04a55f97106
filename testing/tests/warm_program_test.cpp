// A case run through warm-run: in a warm program of the same file and
// surroundings it has warm-run's input and output and ends warm-run as it
// ended; without one, or with one of another file, environment or umask,
// warm-run starts the program afresh; a warm-run killed on a time-out takes
// its case and the case's children with it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/child_process.h"
#include "testing/fixtures.h"

namespace {

// The cases below run only when a test here asks for them.
const char* probeOut() { return std::getenv("ZUNRO_WARM_PROBE_OUT"); }

TEST(DISABLED_WarmProbe, TellsWhatItSees) {
    std::string line;
    std::getline(std::cin, line);
    const pid_t child = fork();
    if (child == 0) _exit(3);
    int status = 0;
    const bool reaped = waitpid(child, &status, 0) == child && WIFEXITED(status);
    std::ofstream out(probeOut());
    out << "stdin=" << line << "\nvalue=" << (std::getenv("ZUNRO_WARM_PROBE_VALUE") ? std::getenv("ZUNRO_WARM_PROBE_VALUE") : "")
        << "\nchild=" << (reaped ? WEXITSTATUS(status) : -1) << "\npid=" << getpid() << "\n";
    std::cout << "said on stdout\n";
}

TEST(DISABLED_WarmProbe, TellsWhatItInherits) {
    std::vector<int> fds;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) fds.push_back(std::stoi(e.path().filename()));
    std::sort(fds.begin(), fds.end());
    fds.pop_back();  // the listing's own
    sigset_t mask;
    sigprocmask(SIG_SETMASK, nullptr, &mask);
    std::ofstream out(probeOut());
    out << "fds";
    for (int fd : fds) out << " " << fd;
    out << "\nblocked";
    for (int s = 1; s < NSIG; ++s)
        if (sigismember(&mask, s) == 1) out << " " << s;
    out << "\nhandled";
    for (int s = 1; s < NSIG; ++s) {
        struct sigaction a {};
        if (sigaction(s, nullptr, &a) == 0 && a.sa_handler != SIG_DFL) out << " " << s;
    }
    out << "\n";
}

TEST(DISABLED_WarmProbe, Fails) { FAIL() << "as asked"; }

// The program's exit-time code, marked where a test asks.
struct ExitMark {
    ~ExitMark() {
        if (const char* file = std::getenv("ZUNRO_WARM_PROBE_EXIT")) std::ofstream(file) << getpid();
    }
} exitMark;

TEST(DISABLED_WarmProbe, EndsBySignal) { raise(SIGUSR1); }

TEST(DISABLED_WarmProbe, WaitsForEver) {
    const pid_t child = fork();
    if (child == 0) {
        for (;;) pause();
    }
    {
        std::ofstream out(std::string(probeOut()) + ".part");
        out << getpid() << " " << child << "\n";
    }
    std::filesystem::rename(std::string(probeOut()) + ".part", probeOut());
    for (;;) pause();
}

class WarmProgram : public ::testing::Test {
protected:
    void SetUp() override {
        self_ = std::filesystem::read_symlink("/proc/self/exe").string();
        warmRun_ = std::filesystem::path(self_).parent_path() / "warm-run";
        ASSERT_TRUE(std::filesystem::exists(warmRun_));
        env_ = {"ZUNRO_TEST_WARM=" + dir_.path(), "ZUNRO_WARM_PROBE_OUT=" + dir_.file("probe.txt"),
                "ZUNRO_WARM_PROBE_VALUE=from the warm-run"};
    }

    // Starts a warm copy of program (this one, maybe by another name) in
    // this process's folder and umask and the probes' environment; it lives
    // as long as this process.
    void startWarm(const std::string& program) {
        zt::ChildProcess server;
        std::vector<std::string> argv = ignoringChildren_;
        argv.insert(argv.end(), {program, "--zunro-warm"});
        ASSERT_TRUE(server.Start(argv, env_));
        ASSERT_TRUE(server.Wait(30000));
        ASSERT_EQ(server.ExitCode(), 0);
    }

    // warm-run in this process's folder and umask, the probes' environment
    // and extra; returns its pid.
    pid_t spawn(const std::vector<std::string>& args, const std::string& stdinFile,
                const std::vector<std::string>& extra = {}) {
        std::vector<std::string> argv = ignoringChildren_;
        argv.push_back(warmRun_.string());
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<std::string> withExtra = env_;
        withExtra.insert(withExtra.end(), extra.begin(), extra.end());
        std::vector<std::string> env = zt::MergedEnvironment(withExtra);
        std::vector<char*> cargs, cenv;
        for (auto& a : argv) cargs.push_back(a.data());
        for (auto& e : env) cenv.push_back(e.data());
        cargs.push_back(nullptr);
        cenv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 0, stdinFile.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 1, dir_.file("out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&fa, 1, 2);
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, cargs[0], &fa, nullptr, cargs.data(), cenv.data());
        posix_spawn_file_actions_destroy(&fa);
        EXPECT_EQ(rc, 0);
        return pid;
    }

    std::vector<std::string> probe(const std::string& name) {
        return {self_, "--gtest_also_run_disabled_tests", "--gtest_filter=DISABLED_WarmProbe." + name};
    }

    // Runs a probe through warm-run; its wait status, and in *runner the pid.
    int runProbe(const std::string& name, pid_t* runner = nullptr, const std::vector<std::string>& extra = {}) {
        std::filesystem::remove(dir_.file("probe.txt"));
        std::ofstream(dir_.file("in.txt")) << "typed in\n";
        const pid_t p = spawn(probe(name), dir_.file("in.txt"), extra);
        if (runner) *runner = p;
        int status = -1;
        waitpid(p, &status, 0);
        return status;
    }

    // Whether the last probe ran in warm-run's own process, as a fresh start does.
    bool ranAfresh(pid_t runner) { return zt::ReadFile(dir_.file("probe.txt")).find("pid=" + std::to_string(runner) + "\n") != std::string::npos; }

    // Put before a program, it runs with SIGCHLD ignored.
    std::vector<std::string> ignoringChildren_;
    std::string self_;
    std::filesystem::path warmRun_;
    zt::TempDir dir_{"zunro-warm"};
    std::vector<std::string> env_;
};

TEST_F(WarmProgram, ACaseReadsItsWarmRunsInputWritesItsOutputAndReapsItsOwnChildren) {
    startWarm(self_);
    pid_t runner = -1;
    const int status = runProbe("TellsWhatItSees", &runner);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << zt::ReadFile(dir_.file("out.txt"));
    const std::string seen = zt::ReadFile(dir_.file("probe.txt"));
    EXPECT_NE(seen.find("stdin=typed in\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("value=from the warm-run\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("child=3\n"), std::string::npos) << seen;
    EXPECT_FALSE(ranAfresh(runner)) << seen;
    EXPECT_NE(zt::ReadFile(dir_.file("out.txt")).find("said on stdout"), std::string::npos);
}

TEST_F(WarmProgram, WarmRunEndsAsItsCaseEnded) {
    startWarm(self_);
    const int failed = runProbe("Fails");
    ASSERT_TRUE(WIFEXITED(failed));
    EXPECT_EQ(WEXITSTATUS(failed), 1);
    EXPECT_NE(zt::ReadFile(dir_.file("out.txt")).find("as asked"), std::string::npos);
    const int signalled = runProbe("EndsBySignal");
    ASSERT_TRUE(WIFSIGNALED(signalled));
    EXPECT_EQ(WTERMSIG(signalled), SIGUSR1);
}

TEST_F(WarmProgram, WithoutAWarmProgramOfThisFileAndTheseSurroundingsTheProgramStartsAfresh) {
    pid_t runner = -1;
    int status = runProbe("TellsWhatItSees", &runner);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << zt::ReadFile(dir_.file("out.txt"));
    EXPECT_TRUE(ranAfresh(runner)) << "no warm program answers";

    startWarm(self_);
    // A program's objects made while it loads may keep what they saw then.
    status = runProbe("TellsWhatItSees", &runner, {"DISPLAY=:77"});
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << zt::ReadFile(dir_.file("out.txt"));
    EXPECT_TRUE(ranAfresh(runner)) << "another environment";
    const mode_t before = umask(077);
    status = runProbe("TellsWhatItSees", &runner);
    umask(before);
    EXPECT_TRUE(ranAfresh(runner)) << "another umask";

    // One answers under echo's name, but it is not echo's file.
    std::filesystem::create_directory(dir_.file("bin"));
    std::filesystem::create_symlink(self_, dir_.file("bin/echo"));
    startWarm(dir_.file("bin/echo"));
    ASSERT_TRUE(std::filesystem::exists(dir_.file("echo")));
    const pid_t echo = spawn({"/bin/echo", "--gtest_filter=-*"}, "/dev/null");
    waitpid(echo, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(zt::ReadFile(dir_.file("out.txt")), "--gtest_filter=-*\n");
}

TEST_F(WarmProgram, AWarmRunKilledOnATimeOutTakesItsCaseAndTheCasesChildren) {
    startWarm(self_);
    std::ofstream(dir_.file("in.txt")) << "\n";
    const pid_t runner = spawn(probe("WaitsForEver"), dir_.file("in.txt"));
    ASSERT_TRUE(zt::PollUntil([&] { return std::filesystem::exists(dir_.file("probe.txt")); }, 30000));
    pid_t theCase = -1, itsChild = -1;
    std::istringstream(zt::ReadFile(dir_.file("probe.txt"))) >> theCase >> itsChild;
    ASSERT_GT(theCase, 0);
    ASSERT_GT(itsChild, 0);
    ASSERT_NE(theCase, runner);
    kill(runner, SIGKILL);
    waitpid(runner, nullptr, 0);
    EXPECT_TRUE(zt::EndsWithin(theCase, 30000));
    EXPECT_TRUE(zt::EndsWithin(itsChild, 30000));
}

TEST_F(WarmProgram, ACaseInheritsWhatAFreshStartHasAndTheProgramsExitTimeCodeRunsOnlyInIt) {
    env_.push_back("ZUNRO_WARM_PROBE_EXIT=" + dir_.file("exit.txt"));
    pid_t runner = -1;
    ASSERT_EQ(runProbe("TellsWhatItInherits", &runner), 0);
    const std::string fresh = zt::ReadFile(dir_.file("probe.txt"));
    std::filesystem::remove(dir_.file("exit.txt"));

    startWarm(self_);
    EXPECT_FALSE(std::filesystem::exists(dir_.file("exit.txt"))) << "the warm program ran it while it loaded";
    ASSERT_EQ(runProbe("TellsWhatItInherits", &runner), 0);
    const std::string warm = zt::ReadFile(dir_.file("probe.txt"));
    EXPECT_EQ(warm, fresh);
    // The case ran warm, in a process of its own, and ended as a fresh start does.
    EXPECT_NE(zt::ReadFile(dir_.file("exit.txt")), "");
    EXPECT_NE(zt::ReadFile(dir_.file("exit.txt")), std::to_string(runner));
}

TEST_F(WarmProgram, AProgramLoadedWithChildSignalsIgnoredStillTellsHowItsCaseEnded) {
    ignoringChildren_ = {"/usr/bin/python3", "-c",
                         "import os, signal, sys; signal.signal(signal.SIGCHLD, signal.SIG_IGN); "
                         "os.execv(sys.argv[1], sys.argv[1:])"};
    startWarm(self_);
    pid_t runner = -1;
    const int failed = runProbe("Fails", &runner);
    ASSERT_TRUE(WIFEXITED(failed));
    EXPECT_EQ(WEXITSTATUS(failed), 1) << zt::ReadFile(dir_.file("out.txt"));
    const int passed = runProbe("TellsWhatItSees", &runner);
    ASSERT_TRUE(WIFEXITED(passed));
    EXPECT_EQ(WEXITSTATUS(passed), 0);
    EXPECT_FALSE(ranAfresh(runner)) << "the same surroundings: warm";
}

TEST_F(WarmProgram, AWarmProgramThatCannotStartLetsTheCasesStartAfresh) {
    const struct {
        const char* what;
        std::string folder;
    } cases[] = {
        {"a folder that is not there", dir_.file("missing")},
        {"a folder others may enter", dir_.file("open")},
    };
    std::filesystem::create_directory(dir_.file("open"));
    std::filesystem::permissions(dir_.file("open"), std::filesystem::perms::all);
    for (const auto& c : cases) {
        env_[0] = "ZUNRO_TEST_WARM=" + c.folder;
        startWarm(self_);  // its entry passes, or every case would be left out
        EXPECT_FALSE(std::filesystem::exists(c.folder + "/testing_tests")) << c.what;
        pid_t runner = -1;
        EXPECT_EQ(runProbe("TellsWhatItSees", &runner), 0) << c.what;
        EXPECT_TRUE(ranAfresh(runner)) << c.what;
    }
}

}  // namespace
