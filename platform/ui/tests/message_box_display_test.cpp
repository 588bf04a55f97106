// A message box keeps its own program only: two programs on one display, a
// box open in one of them while its window holds the mouse, and a click into
// the other program is taken there.
#include <gtest/gtest.h>

#include <string>

#include "testing/child_process.h"
#include "testing/fixtures.h"
#include "testing/virtual_display.h"

namespace {

constexpr int kWait = 20000;

TEST(MessageBoxOnADisplay, AnotherProgramTakesClicksWhileABoxIsOpen) {
    zt::VirtualDisplay display(1280, 800);
    if (!display.available()) GTEST_SKIP() << display.why();
    zt::TempDir dir("zunro-boxprobe");
    const std::string probe = zt::BuildDir() + "tests/ui_box_probe";
    const std::vector<std::string> env = {display.displayEnv(), "QT_QPA_PLATFORM=xcb"};

    zt::ChildProcess other, owner;
    const std::string clicks = dir.file("clicks.log");
    ASSERT_TRUE(other.Start({probe, "clicks"}, env, clicks));
    const unsigned long target = display.WaitForWindow("probe-clicks", kWait);
    ASSERT_NE(target, 0u);
    ASSERT_TRUE(owner.Start({probe, "box"}, env, dir.file("box.log")));
    const unsigned long box = display.WaitForWindow("probe-box", kWait);
    ASSERT_NE(box, 0u) << zt::ReadFile(dir.file("box.log"));

    // The click lands in the other program, which ends on it.
    ASSERT_TRUE(display.xdotool({"mousemove", "--window", std::to_string(target), "150", "100", "click", "1"}));
    EXPECT_TRUE(other.Wait(kWait)) << "the click did not reach the other program";
    EXPECT_NE(zt::ReadFile(clicks).find("clicked\n"), std::string::npos);
    EXPECT_TRUE(owner.Running()) << "the box is still open";

    // The box answered, its program holds the mouse again as before the box.
    ASSERT_TRUE(display.Focus(box));
    ASSERT_TRUE(display.Keys({"Return"}));
    ASSERT_TRUE(owner.Wait(kWait));
    EXPECT_EQ(owner.ExitCode(), 0) << zt::ReadFile(dir.file("box.log"));
}

}  // namespace
