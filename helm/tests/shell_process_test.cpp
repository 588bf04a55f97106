// The program as a process: one instance at a time.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include <QApplication>
#include <QEventLoop>
#include <QMainWindow>
#include <QProcess>
#include <QTimer>

#include "shell/helm_app.h"
#include "shell/main_frame.h"
#include "shell_fixture.h"
#include "testing/fixtures.h"
#include "ui/app.h"
#include "win/paths.h"

namespace ht {
namespace {

using helmapp::theApp;

std::string helmdeskPath() { return zt::BinDir() + "Helmdesk"; }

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
    // The application object outlives a run: count this run's requests only.
    const int raisedBefore = theApp.raiseCount();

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
        if (exited && theApp.raiseCount() > raisedBefore) loop.quit();
    });
    poll.start(20);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(QString::fromStdString(helmdeskPath()), {});
    ASSERT_TRUE(second.waitForStarted());
    loop.exec();

    EXPECT_TRUE(exited);
    EXPECT_EQ(exitCode, 0);
    // It says what it did, as it has no window to say it in.
    EXPECT_NE(second.readAll().toStdString().find("已将它的窗口提到前面"), std::string::npos);
    EXPECT_EQ(theApp.raiseCount(), raisedBefore + 1);
    if (minimised) {
        EXPECT_FALSE(w->isMinimized());
    }
}

ZT_INSTANTIATE_ENGINES(InstanceTest);

}  // namespace
}  // namespace ht
