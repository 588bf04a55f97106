// A picture of the main window after login, for a person to look at. Needs a
// display (the test run provides one through xvfb-run).
#include <gtest/gtest.h>

#include <cstdlib>

#include "shell/helm_app.h"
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
    showMainWindow();
    EXPECT_TRUE(saveMainWindowPicture("helmdesk_main"));
}

ZT_INSTANTIATE_ENGINES(ScreenshotTest);

}  // namespace
}  // namespace ht
