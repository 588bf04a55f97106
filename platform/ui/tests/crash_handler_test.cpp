// The crash report of a process that dies of a fatal signal.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "testing/fixtures.h"
#include "ui/crash_handler.h"

namespace {

namespace fs = std::filesystem;

// A crash leaves a report folder with the signal and a backtrace, and the
// process still dies of its signal.
TEST(CrashHandler, FatalSignalWritesAReportFolder) {
    for (int sig : {SIGSEGV, SIGABRT}) {
        zt::TempDir dir;
        setenv("ZUNRO_TEMP_DIR", dir.path().c_str(), 1);
        const std::string root = ui::CrashReportRoot("Helmdesk");
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (!ui::InstallCrashHandler("Helmdesk")) _exit(3);
            if (sig == SIGABRT) std::abort();
            std::raise(sig);
            _exit(4);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), sig);
        ASSERT_TRUE(fs::is_directory(root));
        int reports = 0;
        for (const auto& e : fs::directory_iterator(root)) {
            ++reports;
            std::ifstream in(e.path() / "backtrace.txt");
            std::stringstream buf;
            buf << in.rdbuf();
            const std::string text = buf.str();
            EXPECT_EQ(text.rfind("signal " + std::to_string(sig) + "\n", 0), 0u) << text;
            EXPECT_GT(std::count(text.begin(), text.end(), '\n'), 2) << text;
        }
        EXPECT_EQ(reports, 1);
    }
}

}  // namespace
