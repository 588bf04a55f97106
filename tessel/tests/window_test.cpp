// Tessel.so in drafthost's window (offscreen): loaded once the window is up,
// its request loop waits on the window's command line, so it stays loaded
// and its commands run as the user types them; it goes when the window does.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <deque>
#include <functional>

#include "cad/modules.h"
#include "cad/sds_link.h"
#include "host_window.h"
#include "tessel_support.h"

namespace {

class TesselWindow : public tt::TesselTest {
protected:
    // The steps run one per prompt the window waits at; none left closes the input.
    void next() {
        if (!hw->input().waiting() || QApplication::activeModalWidget()) {
            QTimer::singleShot(0, [this] { next(); });
            return;
        }
        if (steps.empty()) {
            hw->input().close();
            return;
        }
        auto fn = std::move(steps.front());
        steps.pop_front();
        fn();
        QTimer::singleShot(0, [this] { next(); });
    }
    void type(const std::string& line) {
        QLineEdit* to = hw->window().commandLine();
        for (QChar c : QString::fromStdString(line)) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(to, &press);
        }
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(to, &enter);
    }

    std::unique_ptr<cad::HostWindow> hw;
    std::deque<std::function<void()>> steps;
};

TEST_P(TesselWindow, StaysLoadedAndRunsItsCommands) {
    login("");
    cad::HostOptions opt;
    opt.release = cad::Release::IntelliCAD;
    opt.registered = false;
    opt.load = {installModule(tt::Beside::Vaultdb)};
    host_ = std::make_unique<cad::Host>(opt);
    ASSERT_TRUE(host_->start());
    EXPECT_EQ(host_->modules().find("Tessel.so"), nullptr) << "it waits for the window";
    hw = std::make_unique<cad::HostWindow>(*host_);
    bool loadedAtFirstPrompt = false, loadedAtLast = false;
    void* windowOfTheModules = nullptr;
    steps.push_back([&] {
        loadedAtFirstPrompt = host_->modules().find("Tessel.so") != nullptr;
        windowOfTheModules = sds_getmainhwnd();
        type("ZINTER");
    });
    steps.push_back([&] { type("ZDOC"); });
    steps.push_back([&] { type("MSTAMP"); });
    steps.push_back([&] { loadedAtLast = host_->modules().find("Tessel.so") != nullptr; });
    QTimer::singleShot(0, [this] { next(); });
    hw->run();
    EXPECT_TRUE(loadedAtFirstPrompt);
    EXPECT_EQ(windowOfTheModules, static_cast<QWidget*>(&hw->window()));
    EXPECT_TRUE(loadedAtLast);
    const std::string& h = ed().history();
    EXPECT_NE(h.find("Tessel loaded."), std::string::npos) << h;
    EXPECT_EQ(h.find("Unknown command"), std::string::npos) << h;
    // The prologue ran in the window: nobody is logged in.
    EXPECT_EQ(driver->MessageTexts(), std::vector<std::string>{"在使用此命令之前,需先登陆系统   "});
    EXPECT_EQ(ed().failedCommands(), 1) << h;
    hw.reset();
    EXPECT_EQ(host_->modules().find("Tessel.so"), nullptr) << "gone with the window";
}

ZT_INSTANTIATE_ENGINES(TesselWindow);

}  // namespace
