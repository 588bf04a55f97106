#pragma once
// The real administration program started on a display of its own and driven
// through the X server as a person would: its windows found by their title,
// keys and clicks sent to them, the screen kept as a picture.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <memory>
#include <sstream>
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
        unsigned long w = 0;
        zt::PollUntil([&] { return (w = display_->FindWindow(title)) != 0 || !program_.Running(); }, kWindowWait);
        if (!w) {
            failedWith("no window \"" + title + "\"");
        } else if (!display_->Focus(w)) {
            failedWith("the window \"" + title + "\" did not take the keyboard");
            w = 0;
        }
        return w;
    }
    // Fails the test with what explains a run that went astray: whether the
    // program and the display still live, the program's output and, under the
    // test's name, the screen as it stood.
    void failedWith(const std::string& what) {
        const bool displayAnswers = display_->xdotool({"getdisplaygeometry"});
        std::string picture = testing::UnitTest::GetInstance()->current_test_info()->name();
        picture = picture.substr(0, picture.find('/')) + "_failure";
        ADD_FAILURE() << what << "; program running: " << program_.Running()
                      << "; display answering: " << displayAnswers
                      << (displayAnswers && savePicture(picture) ? "; screen kept as " + picture : "") << "\n"
                      << zt::ReadFile(log_);
    }
    // The window whose title is exactly that one (another may hold it in its
    // own), given the keyboard; 0 when it does not come.
    unsigned long windowTitled(const std::string& title) {
        unsigned long found = 0;
        zt::PollUntil(
            [&] {
                std::string ids;
                if (!display_->xdotool({"search", "--onlyvisible", "--name", "."}, &ids)) return false;
                std::istringstream in(ids);
                for (std::string id; in >> id;) {
                    std::string name;
                    if (display_->xdotool({"getwindowname", id}, &name) && trimmed(name) == title) {
                        found = std::strtoul(id.c_str(), nullptr, 10);
                        return true;
                    }
                }
                return !program_.Running();
            },
            kWindowWait);
        if (!found) failedWith("no window titled \"" + title + "\"");
        return found && display_->Focus(found) ? found : 0;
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
    // The screen once the program has drawn it: two captures in a row alike
    // and, when given, unlike an earlier one (a key's change has shown).
    // Saved under the name; the capture, or an empty one when it never settled.
    zt::VirtualDisplay::Picture settledPicture(const std::string& name, const zt::VirtualDisplay::Picture* before = nullptr) {
        zt::VirtualDisplay::Picture last, now;
        const bool settled = zt::PollUntil(
            [&] {
                if (!display_->Capture(now)) return false;
                const bool still = now.pixels == last.pixels && (!before || now.pixels != before->pixels);
                last = std::move(now);
                return still;
            },
            kWindowWait, 300);
        EXPECT_TRUE(settled) << name;
        if (!settled) return {};
        QImage image(reinterpret_cast<const uchar*>(last.pixels.data()), last.width, last.height, QImage::Format_RGB32);
        EXPECT_TRUE(image.save(QString::fromStdString(ArtifactFile(name, GetParam()))));
        return last;
    }
    // A click at a point of a window, in the window's own coordinates.
    bool click(unsigned long window, int x, int y, bool twice = false) {
        return display_->xdotool({"mousemove", "--window", std::to_string(window), std::to_string(x),
                                  std::to_string(y), "click", "--repeat", twice ? "2" : "1", "1"});
    }

    static std::string trimmed(std::string s) {
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        return s;
    }

    std::unique_ptr<zt::VirtualDisplay> display_;
    zt::TempDir tmp_{"zunro-helmdesk"};
    zt::ChildProcess program_;
    std::string log_;
};

}  // namespace ht
