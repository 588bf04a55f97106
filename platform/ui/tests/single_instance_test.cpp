// One running copy at a time: the lock file and the local socket beside it.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QCoreApplication>
#include <QEventLoop>

#include "testing/fixtures.h"
#include "ui/app.h"
#include "ui/single_instance.h"

namespace {

TEST(SingleInstance, OnlyTheFirstHoldsTheLockAndALaterOneFindsNoListenerWithoutIt) {
    zt::TempDir dir;
    setenv("ZUNRO_TEMP_DIR", dir.path().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ui::EnsureApplication();
    ui::SingleInstance first("Helmdesk"), second("Helmdesk");
    ASSERT_TRUE(first.Acquire());
    EXPECT_FALSE(second.Acquire());
    // No one listens yet: the later start ends without anyone to raise.
    EXPECT_FALSE(second.SignalFirst());
    first.Release();
    EXPECT_TRUE(second.Acquire());
}

// The later start's request reaches the first one through its event loop;
// once the first one is gone, nobody answers.
TEST(SingleInstance, ALaterStartRaisesTheListeningFirstOne) {
    zt::TempDir dir;
    setenv("ZUNRO_TEMP_DIR", dir.path().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ui::EnsureApplication();
    ui::SingleInstance first("Helmdesk"), later("Helmdesk");
    ASSERT_TRUE(first.Acquire());
    int raised = 0;
    ASSERT_TRUE(first.Listen([&raised] { ++raised; }));
    ASSERT_FALSE(later.Acquire());
    ASSERT_TRUE(later.SignalFirst());
    // Waits on the request itself: it is in the socket by now.
    while (raised == 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(raised, 1);
    first.Release();
    EXPECT_FALSE(later.SignalFirst());
    EXPECT_TRUE(later.Acquire());
}

// The lock is the user's and the display's: a start on another X server of
// the same user runs beside the first; screens of one server are one display.
TEST(SingleInstance, EachDisplayHasItsOwnInstance) {
    zt::TempDir dir;
    setenv("ZUNRO_TEMP_DIR", dir.path().c_str(), 1);
    const char* was = std::getenv("DISPLAY");
    const std::string saved = was ? was : "";
    setenv("DISPLAY", ":71", 1);
    ui::SingleInstance first("Helmdesk");
    setenv("DISPLAY", ":71.1", 1);
    ui::SingleInstance sameServer("Helmdesk");
    setenv("DISPLAY", ":72", 1);
    ui::SingleInstance other("Helmdesk");
    if (was) setenv("DISPLAY", saved.c_str(), 1);
    else unsetenv("DISPLAY");
    ASSERT_TRUE(first.Acquire());
    EXPECT_FALSE(sameServer.Acquire());
    EXPECT_TRUE(other.Acquire());
    EXPECT_NE(first.lockPath(), other.lockPath());
    EXPECT_EQ(first.lockPath().rfind(dir.path(), 0), 0u);
}

// A temp folder named by ZUNRO_TEMP_DIR is shared by every tree that runs
// with it: each tree (known by the folder of its config.ini) still has an
// instance of its own, and one tree's starts are still one instance.
TEST(SingleInstance, EachTreeHasItsOwnInstanceInOneTempFolder) {
    zt::TempDir dir;
    setenv("ZUNRO_TEMP_DIR", dir.path().c_str(), 1);
    const char* was = std::getenv("ZUNRO_CONFIG_DIR");
    const std::string saved = was ? was : "";
    ui::SingleInstance first("Helmdesk"), sameTree("Helmdesk"), otherTree("Helmdesk");
    setenv("ZUNRO_CONFIG_DIR", dir.file("tree-a").c_str(), 1);
    ASSERT_TRUE(first.Acquire());
    EXPECT_FALSE(sameTree.Acquire());
    const std::string lockOfA = first.lockPath();
    setenv("ZUNRO_CONFIG_DIR", dir.file("tree-b").c_str(), 1);
    EXPECT_TRUE(otherTree.Acquire());
    EXPECT_NE(otherTree.lockPath(), lockOfA);
    EXPECT_EQ(lockOfA.rfind(dir.path(), 0), 0u);
    EXPECT_EQ(otherTree.lockPath().rfind(dir.path(), 0), 0u);
    if (was) setenv("ZUNRO_CONFIG_DIR", saved.c_str(), 1);
    else unsetenv("ZUNRO_CONFIG_DIR");
}

}  // namespace
