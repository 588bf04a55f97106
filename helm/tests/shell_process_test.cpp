// The program as a process: one instance at a time, and the crash report.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <sstream>

#include <QApplication>
#include <QEventLoop>
#include <QMainWindow>
#include <QProcess>
#include <QTimer>

#include "crash_handler.h"
#include "shell/helm_app.h"
#include "shell/main_frame.h"
#include "shell_fixture.h"
#include "single_instance.h"
#include "testing/fixtures.h"
#include "ui/app.h"
#include "win/paths.h"

namespace ht {
namespace {

namespace fs = std::filesystem;
using helmapp::theApp;

std::string helmdeskPath() { return win::FolderOf(win::ExecutablePath()) + "Helmdesk"; }

class InstanceTest : public ShellTest {};

// A second start asks the running one to come forward, restored, and ends
// without a window of its own.
TEST_P(InstanceTest, SecondStartBringsTheFirstForwardAndEnds) {
    storeUid(1);
    ASSERT_TRUE(start());
    QMainWindow* w = theApp.GetMainFrame()->mainWindow();
    w->showMinimized();
    QApplication::processEvents();
    const bool minimised = w->isMinimized();

    QProcess second;
    QEventLoop loop;
    int exitCode = -1;
    bool exited = false;
    QObject::connect(&second, &QProcess::finished, &loop, [&](int code, QProcess::ExitStatus st) {
        exitCode = st == QProcess::NormalExit ? code : -2;
        exited = true;
    });
    // The loop ends once both the request has arrived and the process is gone;
    // the timer only keeps a broken run from hanging.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (exited && theApp.raiseCount() > 0) loop.quit();
    });
    poll.start(20);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    second.start(QString::fromStdString(helmdeskPath()), {});
    ASSERT_TRUE(second.waitForStarted());
    loop.exec();

    EXPECT_TRUE(exited);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(theApp.raiseCount(), 1);
    if (minimised) {
        EXPECT_FALSE(w->isMinimized());
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, InstanceTest, testing::ValuesIn(zt::AllEngines()), EngineParamName);

TEST(SingleInstance, OnlyTheFirstHoldsTheLockAndALaterOneFindsNoListenerWithoutIt) {
    zt::TempDir dir;
    setenv("ZUNRO_TEMP_DIR", dir.path().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ui::EnsureApplication();
    helmapp::SingleInstance first("Helmdesk"), second("Helmdesk");
    ASSERT_TRUE(first.Acquire());
    EXPECT_FALSE(second.Acquire());
    // No one listens yet: the later start ends without anyone to raise.
    EXPECT_FALSE(second.SignalFirst());
    first.Release();
    EXPECT_TRUE(second.Acquire());
}

// A crash leaves a report folder with the signal and a backtrace, and the
// process still dies of its signal.
TEST(CrashHandler, FatalSignalWritesAReportFolder) {
    for (int sig : {SIGSEGV, SIGABRT}) {
        zt::TempDir dir;
        setenv("ZUNRO_TEMP_DIR", dir.path().c_str(), 1);
        const std::string root = helmapp::CrashReportRoot("Helmdesk");
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (!helmapp::InstallCrashHandler("Helmdesk")) _exit(3);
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
}  // namespace ht
