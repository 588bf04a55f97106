// RunPython through the warm server and through a fresh python3: the same
// job gives the same output and status either way, jobs run side by side,
// and the server outlives jobs that crash, kill themselves or lose their
// client.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "testing/child_process.h"
#include "testing/fixtures.h"
#include "testing/python.h"
#include "testing/system_catalog.h"

namespace {

// Sets the server variable for the test and puts the old value back.
class PythonVariable {
public:
    PythonVariable() {
        if (const char* v = std::getenv(zt::kTestPythonVariable)) old_ = v, had_ = true;
    }
    ~PythonVariable() {
        if (had_) setenv(zt::kTestPythonVariable, old_.c_str(), 1);
        else unsetenv(zt::kTestPythonVariable);
    }
    void set(const std::string& v) { setenv(zt::kTestPythonVariable, v.c_str(), 1); }
    void unset() { unsetenv(zt::kTestPythonVariable); }

private:
    std::string old_;
    // Kept apart from the text, so that a variable that was set but empty is put back as empty and
    // not removed.
    bool had_ = false;
};

// A server of the test's own, started the way scripts/run-tests starts the
// run's, watching this process so that it never outlives it.
class PythonServer {
public:
    PythonServer() : dir_("zunro-pyserver") {
        std::string out;
        // RunProgram waits for the command to end, so the script must leave the server running in
        // the background and print its process id, which is read from the output.
        const int rc = zt::RunProgram({"/usr/bin/python3", zt::SourcePath("testing/python_server.py"), socket(),
                                       "--watch", std::to_string(getpid())},
                                      &out);
        if (rc == 0) pid_ = std::atoi(out.c_str());
        EXPECT_GT(pid_, 0) << rc << ": " << out;
    }
    ~PythonServer() {
        // A server that did not start leaves 0 here, and kill with 0 would signal the test's own
        // process group.
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        // The body runs before dir_ is destroyed, so the socket's folder is still there while the
        // server shuts down.
        EXPECT_TRUE(zt::EndsWithin(pid_, 30000));
    }
    std::string socket() const { return dir_.file("python.sock"); }
    pid_t pid() const { return pid_; }

private:
    zt::TempDir dir_;
    pid_t pid_ = 0;
};

// Server sends jobs to a running Python server; Direct unsets the variable, so that RunPython
// starts python3 itself.
enum class Way { Server, Direct };

// Runs each test once in either way. The expectations are the same for both, apart from jobParent,
// which tells which way a job really took.
class RunPythonTest : public ::testing::TestWithParam<Way> {
protected:
    void SetUp() override {
        if (GetParam() == Way::Server) {
            server_ = std::make_unique<PythonServer>();
            var_.set(server_->socket());
        } else {
            var_.unset();
        }
    }
    // The process that runs jobs: the server, or this one (which starts
    // python3 itself).
    pid_t jobParent() const { return server_ ? server_->pid() : getpid(); }

    PythonVariable var_;
    std::unique_ptr<PythonServer> server_;
};

// One row of the table below: the arguments and extra environment for RunPython, with the exact
// output and status it must give. The text in what names the row in a failure message.
struct Job {
    const char* what;
    std::vector<std::string> args;
    std::string output;
    int status;
    std::vector<std::string> env = {};
};

// Output waits in a buffer until the job ends, or goes out as written.
const std::vector<std::string> kBuffered{"PYTHONUNBUFFERED="}, kUnbuffered{"PYTHONUNBUFFERED=1"};

TEST_P(RunPythonTest, GivesTheOutputAndStatusOfPython3) {
    zt::TempDir dir;
    const std::string script = dir.file("check.py");
    zt::WriteFile(script,
                  "import os, sys\n"
                  "print(__name__, sys.argv[1:], sys.path[0] == os.path.dirname(os.path.realpath(__file__)))\n"
                  "if sys.argv[1:] == ['fail']: raise KeyError('k')\n");
    // The rows with kBuffered and kUnbuffered pin down the order of output. Python writes a
    // traceback to standard error when the exception ends the script but flushes a buffered
    // standard output later, so "before" follows the traceback when buffered and precedes it when
    // not. For the same reason os._exit(5) loses "lost" and keeps "kept". A job ended by a signal
    // has no exit code and must give -1 either way. The -I row starts with an option RunPython
    // does not serve, so it goes to python3 even when a server is there.
    const std::vector<Job> jobs{
        {"argv of -c", {"-c", "import sys; print(sys.argv, __name__)", "a b", "c"}, "['-c', 'a b', 'c'] __main__\n", 0},
        {"the server's names are not the job's", {"-c", "print('ezdxf' in dir(), 'warm_up' in dir())"},
         "False False\n", 0},
        {"a script", {script, "x", "图号"}, "__main__ ['x', '图号'] True\n", 0},
        {"a script's exception",
         {script, "fail"},
         "__main__ ['fail'] True\nTraceback (most recent call last):\n  File \"" + script +
             "\", line 3, in <module>\n    if sys.argv[1:] == ['fail']: raise KeyError('k')\n"
             "                                 ^^^^^^^^^^^^^^^^^^^\nKeyError: 'k'\n",
         1, kUnbuffered},
        {"an uncaught exception",
         {"-c", "print('before')\nraise ValueError('boom')"},
         "before\nTraceback (most recent call last):\n  File \"<string>\", line 2, in <module>\nValueError: boom\n", 1,
         kUnbuffered},
        {"an uncaught exception, output buffered",
         {"-c", "print('before')\nraise ValueError('boom')"},
         "Traceback (most recent call last):\n  File \"<string>\", line 2, in <module>\nValueError: boom\nbefore\n", 1,
         kBuffered},
        {"a syntax error",
         {"-c", "print("},
         "  File \"<string>\", line 1\n    print(\n         ^\nSyntaxError: '(' was never closed\n",
         1},
        {"sys.exit(3)", {"-c", "import sys; print('out'); sys.exit(3)"}, "out\n", 3},
        {"sys.exit of a text", {"-c", "import sys; sys.exit('said')"}, "said\n", 1},
        {"sys.exit(None)", {"-c", "raise SystemExit"}, "", 0},
        {"output and errors in the order written",
         {"-c", "import sys; print('a'); sys.stdout.flush(); print('b', file=sys.stderr); print('c')"}, "a\nb\nc\n",
         0},
        {"os._exit drops buffered output", {"-c", "import os; print('lost'); os._exit(5)"}, "", 5, kBuffered},
        {"os._exit after unbuffered output", {"-c", "import os; print('kept'); os._exit(5)"}, "kept\n", 5,
         kUnbuffered},
        {"an option left to python3", {"-I", "-c", "import sys; print(sys.flags.isolated)"}, "1\n", 0},
        {"standard input is empty", {"-c", "import sys; print(repr(sys.stdin.read()))"}, "''\n", 0},
        {"a job that kills itself", {"-c", "import os, signal; os.kill(os.getpid(), signal.SIGKILL)"}, "", -1},
        {"ezdxf reads what it writes",
         {"-c", "import ezdxf, io; d = ezdxf.new('R2000'); d.modelspace().add_text('汉字')\n"
                "s = io.StringIO(); d.write(s); print([e.dxf.text for e in ezdxf.read(io.StringIO(s.getvalue())).modelspace()])"},
         "['汉字']\n", 0},
    };
    for (const auto& j : jobs) {
        std::string out;
        const int rc = zt::RunPython(j.args, &out, j.env);
        EXPECT_EQ(out, j.output) << j.what;
        EXPECT_EQ(rc, j.status) << j.what << ": " << out;
    }
    // The jobs ran where they should.
    std::string parent;
    // RunPython falls back to python3 when it cannot reach the server, and the outputs above would
    // look the same. The job's parent shows that the intended way was used.
    EXPECT_EQ(zt::RunPython({"-c", "import os; print(os.getppid())"}, &parent), 0);
    EXPECT_EQ(std::atoi(parent.c_str()), jobParent()) << parent;
}

// The caller's working folder and environment must reach the job as they are at the time of the
// call, even though the server was started earlier with its own.
TEST_P(RunPythonTest, RunsInTheCallersFolderWithItsEnvironment) {
    zt::TempDir dir;
    const std::string before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    setenv("ZT_PYTHON_MINE", "of the caller", 1);
    setenv("ZT_PYTHON_REPLACED", "old", 1);
    std::string out;
    // The added value "x=y" checks that an entry is split at its first equals sign. Unbuffered
    // output puts the printed lines ahead of the traceback, which the comparison below relies on.
    const int rc = zt::RunPython({"-c",
                                  "import os, sys\n"
                                  "print(os.getcwd())\n"
                                  "print(os.environ['ZT_PYTHON_MINE'], os.environ['ZT_PYTHON_REPLACED'], "
                                  "os.environ['ZT_PYTHON_ADDED'], 'ZT_PYTHON_GONE' in os.environ)\n"
                                  "print(open('here.txt').read())"},
                                 &out, {"ZT_PYTHON_REPLACED=new", "ZT_PYTHON_ADDED=x=y", "PYTHONUNBUFFERED=1"});
    // Put back before the checks and before dir is destroyed, so that the process does not stay in
    // a folder that goes away.
    std::filesystem::current_path(before);
    unsetenv("ZT_PYTHON_MINE");
    unsetenv("ZT_PYTHON_REPLACED");
    EXPECT_EQ(rc, 1) << out;  // here.txt is not there yet
    // Compares what was printed before the traceback. The path is made canonical because os.getcwd
    // gives the folder with symbolic links resolved.
    EXPECT_EQ(out.substr(0, out.find("Traceback")),
              std::filesystem::canonical(dir.path()).string() + "\nof the caller new x=y False\n");
    EXPECT_NE(out.find("FileNotFoundError"), std::string::npos) << out;
}

TEST_P(RunPythonTest, RunsJobsSideBySide) {
    // Each job waits for the other through two pipes: one at a time, both
    // would wait until the alarm ends them.
    zt::TempDir dir;
    const std::string ab = dir.file("ab"), ba = dir.file("ba");
    // Opening a named pipe blocks until the other end is opened too, which is what makes the two
    // jobs depend on each other.
    ASSERT_EQ(mkfifo(ab.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(ba.c_str(), 0600), 0);
    // The first job writes "ping" to ab and then reads ba; the second reads ab and answers "ping
    // pong" on ba. CPython closes each unnamed file as soon as its statement is done, and that
    // close ends the other side's read().
    const std::string first = "import signal, sys; signal.alarm(60)\n"
                              "open(sys.argv[1], 'w').write('ping')\n"
                              "print(open(sys.argv[2]).read())\n";
    const std::string second = "import signal, sys; signal.alarm(60)\n"
                               "got = open(sys.argv[1]).read()\n"
                               "open(sys.argv[2], 'w').write(got + ' pong')\n"
                               "print(got)\n";
    std::string out1, out2;
    int rc1 = 0, rc2 = 0;
    // The second job needs a thread of its own, as RunPython does not return until its job has
    // ended. Its results are read after the join.
    std::thread other([&] { rc2 = zt::RunPython({"-c", second, ab, ba}, &out2); });
    rc1 = zt::RunPython({"-c", first, ab, ba}, &out1);
    other.join();
    EXPECT_EQ(rc1, 0) << out1;
    EXPECT_EQ(rc2, 0) << out2;
    EXPECT_EQ(out1, "ping pong\n");
    EXPECT_EQ(out2, "ping\n");
}

// The names end the test names, as in Ways/RunPythonTest.RunsJobsSideBySide/server.
INSTANTIATE_TEST_SUITE_P(Ways, RunPythonTest, ::testing::Values(Way::Server, Way::Direct),
                         [](const auto& info) { return info.param == Way::Server ? "server" : "direct"; });

// Tests of the server itself. The server_ member is built before SetUp runs, so its socket path
// can be put in the variable there. The usual check is that parentOfAJob equals the server's id:
// had the server died, RunPython would fall back to python3 and the job's parent would be this
// process.
class PythonServerTest : public ::testing::Test {
protected:
    void SetUp() override { var_.set(server_.socket()); }
    // The server's own id as a job sees it; 0 when the job failed.
    pid_t parentOfAJob() {
        std::string out;
        return zt::RunPython({"-c", "import os; print(os.getppid())"}, &out) == 0 ? std::atoi(out.c_str()) : 0;
    }

    PythonServer server_;
    PythonVariable var_;
};

TEST_F(PythonServerTest, OutlivesJobsThatCrashAndKeepsNoStateOfThem) {
    ASSERT_EQ(parentOfAJob(), server_.pid());
    // In turn: a segmentation fault, a SIGKILL to the job's whole process group, an uncaught
    // exception after changing a module and the environment, and a SIGPIPE to the server followed
    // by closed outputs and status 7. The second spares the server only if jobs run in a group
    // other than its own.
    const std::vector<std::vector<std::string>> crashes{
        {"-c", "import os, signal; os.kill(os.getpid(), signal.SIGSEGV)"},
        {"-c", "import os; os.killpg(0, 9)"},
        {"-c", "import ezdxf, os; ezdxf.left_behind = 1; os.environ['ZT_LEFT'] = '1'; raise MemoryError"},
        {"-c", "import os, signal; os.kill(os.getppid(), signal.SIGPIPE); os.close(1); os.close(2); raise SystemExit(7)"},
    };
    for (const auto& job : crashes) {
        std::string out;
        // Each of these jobs must report failure, and the next one must still be run by the same
        // server process.
        EXPECT_NE(zt::RunPython(job, &out), 0) << job[1] << ": " << out;
        EXPECT_EQ(parentOfAJob(), server_.pid()) << job[1];
    }
    std::string out;
    // The third job set both of these. If jobs shared modules or environment with the server, they
    // would show up here.
    EXPECT_EQ(zt::RunPython({"-c", "import ezdxf, os; print(hasattr(ezdxf, 'left_behind'), 'ZT_LEFT' in os.environ)"},
                            &out),
              0);
    EXPECT_EQ(out, "False False\n");
}

TEST_F(PythonServerTest, KillsTheJobOfAClientThatWentAway) {
    zt::TempDir dir;
    const std::string said = dir.file("said");
    ASSERT_EQ(mkfifo(said.c_str(), 0600), 0);
    // The client has to be a process of its own, so that killing it closes its connection while
    // the job is still running.
    const pid_t client = fork();
    ASSERT_GE(client, 0);
    if (client == 0) {
        // Tells its id, then waits for ever.
        zt::RunPython({"-c", "import os, sys, signal\nopen(sys.argv[1], 'w').write(str(os.getpid()))\nsignal.pause()",
                       said});
        // Leaves without running destructors: the child holds copies of the fixture's objects, and
        // theirs would stop the server the parent is still using.
        _exit(0);
    }
    // Reading the pipe blocks until the job has opened it and written its id, so no polling is
    // needed to know that the job is running.
    const pid_t job = std::atoi(zt::ReadFile(said).c_str());
    ASSERT_GT(job, 0);
    // With no time to wait, this shows the job is still alive before the client is killed;
    // otherwise the check after it would prove nothing.
    EXPECT_FALSE(zt::EndsWithin(job, 0));
    kill(client, SIGKILL);
    int status = 0;
    waitpid(client, &status, 0);
    EXPECT_TRUE(zt::EndsWithin(job, 30000));
    EXPECT_EQ(parentOfAJob(), server_.pid());
}

TEST_F(PythonServerTest, DropsABrokenRequestAndAnswersTheNext) {
    // A length, then fields: no descriptors come with the first, the second
    // ends before its length, the third before the length itself.
    auto withLength = [](const std::string& body, size_t claimed) {
        std::string msg(4, '\0');
        for (int i = 0; i < 4; ++i) msg[i] = static_cast<char>((claimed >> (8 * i)) & 0xFF);
        return msg + body;
    };
    const std::string job = std::string("/\0") + "2\0-c\0print(1)";
    for (const std::string& request :
         {withLength(job, job.size()), withLength(job, job.size() + 100), std::string("\x01")}) {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, server_.socket().c_str());
        ASSERT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
        // MSG_NOSIGNAL turns a connection the server has already closed into a failed send instead
        // of a SIGPIPE that would end the test program.
        ASSERT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
        // Ends the sending side, so the server sees that no more is coming and need not wait for
        // the missing bytes, while the answer can still be read.
        shutdown(fd, SHUT_WR);
        char answer[4];
        // Zero from recv means the other end closed in good order without sending a byte; an error
        // would be -1 and a status 4.
        EXPECT_EQ(recv(fd, answer, sizeof answer, 0), 0);  // closed, no status
        close(fd);
        EXPECT_EQ(parentOfAJob(), server_.pid());
    }
}

TEST_F(PythonServerTest, AnUnreachableServerLeavesTheJobToPython3) {
    zt::TempDir dir;
    // Neither a missing file nor a folder can be connected to as a socket, so the request is never
    // sent and RunPython may start the job itself.
    for (const std::string& named : {dir.file("none.sock"), dir.path(), std::string()}) {
        var_.set(named);
        std::string out;
        EXPECT_EQ(zt::RunPython({"-c", "import os, sys; print(os.getppid()); sys.exit(4)"}, &out), 4) << named;
        // The parent is this process, so python3 was started directly; the status 4 above is the
        // job's own.
        EXPECT_EQ(std::atoi(out.c_str()), getpid()) << named << ": " << out;
    }
}

TEST_F(PythonServerTest, EndsWithTheProcessItWatches) {
    zt::TempDir dir;
    const std::string sock = dir.file("watched.sock");
    // A shell that starts a server watching itself and ends.
    std::string out;
    // The shell puts its own id in place of $$, and exec turns that same process into the python3
    // that starts the server. The watched id is thus one that ends as soon as the start is done.
    // The "sh" argument fills $0, which makes the script $1 and the socket $2.
    ASSERT_EQ(zt::RunProgram({"/bin/sh", "-c", "exec /usr/bin/python3 \"$1\" \"$2\" --watch $$", "sh",
                              zt::SourcePath("testing/python_server.py"), sock},
                             &out),
              0)
        << out;
    const pid_t watching = std::atoi(out.c_str());
    ASSERT_GT(watching, 0) << out;
    EXPECT_TRUE(zt::EndsWithin(watching, 30000));
    // The folder still exists at this point, so a missing socket means the server removed it on
    // its way out.
    EXPECT_FALSE(std::filesystem::exists(sock));
}

}  // namespace
