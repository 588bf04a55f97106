#pragma once
// The real administration program started on a display of its own and driven
// through the X server as a person would: its windows found by their title,
// keys and clicks sent to them, the screen kept as a picture.
#include <gtest/gtest.h>

#include <QImage>

#include <memory>
#include <string>

#include "shell_fixture.h"
#include "testing/child_process.h"
#include "testing/virtual_display.h"

namespace ht {

// A start under a loaded machine can take long; a broken one must still end.
inline constexpr int kWindowWait = 60000;
inline constexpr int kRowWait = 30000;

class ProgramRunTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        if (IsSkipped()) return;
        display_ = std::make_unique<zt::VirtualDisplay>();
        ASSERT_TRUE(display_->available()) << display_->why();
    }
    void TearDown() override {
        program_.Stop();
        display_.reset();
        ShellTest::TearDown();
    }

    void startProgram() {
        log_ = tmp_.file("helmdesk.log");
        ASSERT_TRUE(program_.Start({zt::BinDir() + "Helmdesk"}, {display_->displayEnv(), "QT_QPA_PLATFORM=xcb"}, log_));
    }
    // Starts the program and logs in as the administrator; the main window,
    // filling the screen, or 0 (the test has failed then).
    unsigned long startAsAdmin() {
        startProgram();
        if (!window("用户登录") || !display_->Type("admin") || !display_->Keys({"Tab"}) ||
            !display_->Type(zt::kTestAdminPassword) || !display_->Keys({"Return"}))
            return 0;
        const unsigned long frame = window("Zunro管理工具");
        if (frame) {
            EXPECT_TRUE(display_->FillScreen(frame));
        }
        return frame;
    }
    // The window with that title, given the keyboard; fails the test, with the
    // program's output, when it does not come.
    unsigned long window(const std::string& title) {
        const unsigned long w = display_->WaitForWindow(title, kWindowWait);
        EXPECT_NE(w, 0u) << "no window \"" << title << "\"; running: " << program_.Running() << "\n"
                         << zt::ReadFile(log_);
        return w;
    }
    bool rowsAppear(const std::string& table, const std::string& where, int rows) {
        return zt::PollUntil([&] { return count(table, where) == rows || !program_.Running(); }, kRowWait) &&
               count(table, where) == rows;
    }
    bool savePicture(const std::string& name) {
        zt::VirtualDisplay::Picture p;
        if (!display_->Capture(p)) return false;
        QImage image(reinterpret_cast<const uchar*>(p.pixels.data()), p.width, p.height, QImage::Format_RGB32);
        return image.save(QString::fromStdString(ArtifactFile(name, GetParam())));
    }
    // A click at a point of a window, in the window's own coordinates.
    bool click(unsigned long window, int x, int y, bool twice = false) {
        return display_->xdotool({"mousemove", "--window", std::to_string(window), std::to_string(x),
                                  std::to_string(y), "click", "--repeat", twice ? "2" : "1", "1"});
    }

    std::unique_ptr<zt::VirtualDisplay> display_;
    zt::TempDir tmp_{"zunro-helmdesk"};
    zt::ChildProcess program_;
    std::string log_;
};

}  // namespace ht
