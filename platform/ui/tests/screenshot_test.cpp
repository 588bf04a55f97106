// A picture of the sample frame and dialog for a person to look at. Needs a
// display: run under xvfb-run -a.
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QPixmap>

#include "sample_dialog.h"
#include "ui/app.h"
#include "ui/test_driver.h"

// Renders a frame and then a modal dialog into two PNG files and checks only that each save
// succeeds, leaving the look to a person. The dialog is grabbed inside a driver callback,
// registered before DoModal because that call does not return until the dialog ends.
TEST(Screenshot, SampleFrameAndDialog) {
    // An empty DISPLAY counts as unset.
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    ui::EnsureApplication();
    ui::PinFonts();
    const char* env = std::getenv("ZUNRO_ARTIFACT_DIR");
    std::filesystem::path dir = env && *env ? env : "artifacts/ui";
    std::filesystem::create_directories(dir);

    sample::SampleFrame frame({3, 71, 74});
    frame.Show();
    frame.UpdateCommandUI();
    QApplication::processEvents();
    QPixmap shot = frame.mainWindow()->grab();
    ASSERT_TRUE(shot.save(QString::fromStdString((dir / "sample_frame.png").string())));

    ui::TestDriver driver;
    driver.OnDialog("CUserManageDlg", [&](ui::Dialog& d) {
        d.Item<ui::GridCtrl>(sample::IDC_GRID)->UserClick(2, 1);
        QApplication::processEvents();
        EXPECT_TRUE(d.widget()->grab().save(QString::fromStdString((dir / "sample_dialog.png").string())));
        // Ends the modal loop, so that DoModal below returns.
        d.EndDialog(ui::IDCANCEL);
    });
    sample::CUserManageDlg dlg;
    dlg.DoModal();
}
