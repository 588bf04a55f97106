// Tessel.so in drafthost's window (offscreen): loaded once the window is up,
// its request loop waits on the window's command line, so it stays loaded
// and its commands run as the user types them; it goes when the window does.
#include <gtest/gtest.h>

#include <QApplication>

#include "cad/modules.h"
#include "cad/sds_link.h"
#include "host_window.h"
#include "tessel_support.h"
#include "testing/window_walk.h"

namespace {

class TesselWindow : public tt::TesselTest {
protected:
    std::unique_ptr<cad::HostWindow> hw;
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
    zt::WindowWalk walk(*hw);
    bool loadedAtFirstPrompt = false, loadedAtLast = false;
    void* windowOfTheModules = nullptr;
    walk.then([&] {
        loadedAtFirstPrompt = host_->modules().find("Tessel.so") != nullptr;
        windowOfTheModules = sds_getmainhwnd();
        walk.type("ZINTER");
    });
    walk.then([&] { walk.type("ZDOC"); });
    walk.then([&] { walk.type("MSTAMP"); });
    walk.then([&] { loadedAtLast = host_->modules().find("Tessel.so") != nullptr; });
    walk.run();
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
