// A picture of the main window after login, for a person to look at. Needs a
// display (the test run provides one through xvfb-run).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <QApplication>
#include <QMainWindow>
#include <QPixmap>

#include "helm_app.h"
#include "main_frame.h"
#include "shell_fixture.h"
#include "ui/app.h"
#include "ui/dialog.h"

namespace ht {
namespace {

class ScreenshotTest : public ShellTest {};

TEST_P(ScreenshotTest, MainWindowAfterLogin) {
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    ui::PinFonts();
    setSetting("AuditCenter", "1");
    driver_->OnDialog("CLoginDlg", [](ui::Dialog& d) {
        d.SetDlgItemText(1036, "admin");
        d.SetDlgItemText(1037, zt::kTestAdminPassword);
        d.PressButton(ui::IDOK);
    });
    ASSERT_TRUE(start());
    QMainWindow* w = helmapp::theApp.GetMainFrame()->mainWindow();
    w->showNormal();
    w->resize(1024, 700);
    helmapp::theApp.GetMainFrame()->UpdateCommandUI();
    QApplication::processEvents();

    const char* env = std::getenv("ZUNRO_ARTIFACT_DIR");
    std::filesystem::path dir = env && *env ? env : "artifacts/helm";
    std::filesystem::create_directories(dir);
    const std::string file =
        (dir / (std::string("helmdesk_main_") + zt::EngineName(GetParam()) + ".png")).string();
    EXPECT_TRUE(w->grab().save(QString::fromStdString(file)));
}

INSTANTIATE_TEST_SUITE_P(Engines, ScreenshotTest, testing::ValuesIn(zt::AllEngines()),
                         EngineParamName);

}  // namespace
}  // namespace ht
