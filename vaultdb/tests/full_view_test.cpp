// The full view of a drawing file, run through the export as a caller runs
// it: the dialog driven offscreen, and a picture of it under the virtual
// display kept with the test artifacts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QPixmap>

#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/entities.h"
#include "cad/view.h"
#include "frame_support.h"
#include "testing/fixtures.h"
#include "ui/dialog.h"
#include "ui/test_driver.h"

namespace {

// A small sheet: a frame, a cross and a circle.
std::string writeFixture(const zt::TempDir& dir) {
    // Six lines and one circle reach the model space, and the first test counts seven entities
    // there, so a shape added here changes that number too.
    cad::Database db;
    auto line = [&](cad::Point3d a, cad::Point3d b, int color) {
        auto l = std::make_unique<cad::Line>();
        l->start = a;
        l->end = b;
        l->color = color;
        db.appendEntity(std::move(l));
    };
    line({0, 0}, {420, 0}, 7);
    line({420, 0}, {420, 297}, 7);
    line({420, 297}, {0, 297}, 7);
    line({0, 297}, {0, 0}, 7);
    line({0, 0}, {420, 297}, 1);
    line({0, 297}, {420, 0}, 3);
    // Centre 210,148 and radius 80 span x 130 to 290 and y 68 to 228, well inside the 420 by 297
    // frame.
    auto c = std::make_unique<cad::Circle>();
    c->center = {210, 148};
    c->radius = 80;
    c->color = 4;
    db.appendEntity(std::move(c));
    const std::string path = dir.file("sheet.dxf");
    cad::writeDxfFile(db, path);
    return path;
}

// Null stands for two cases, no control 3000 or a widget that is not a DrawingView, so callers
// assert on the result before they use it.
cad::DrawingView* viewerOf(ui::Dialog& d) {
    ui::Wnd* w = d.GetDlgItem(3000);
    return w ? qobject_cast<cad::DrawingView*>(w->widget()) : nullptr;
}

// sendEvent delivers before it returns, which lets the event live on the stack and lets the caller
// check isEnded right after the key.
void press(ui::Dialog& d, int key) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(d.dialogWidget(), &e);
}

class FullView : public ::testing::Test {
protected:
    vt::Library lib;
    zt::TempDir dir;
};

TEST_F(FullView, TheDrawingIsShownAndEnterEscapeOrTheCloseBoxEndIt) {
    ASSERT_TRUE(lib.loaded()) << lib.error();
    auto show = VT_BIND(lib, StampFullView);
    const std::string path = writeFixture(dir);
    ui::TestDriver driver;
    int runs = 0;
    // One handler serves all three shows; runs picks the way each is ended. An ASSERT in here
    // leaves the lambda, not the test.
    driver.OnDialog("CFullViewDlg", [&](ui::Dialog& d) {
        ++runs;
        EXPECT_EQ(d.GetWindowText(), "图纸目录预览");
        cad::DrawingView* view = viewerOf(d);
        ASSERT_NE(view, nullptr) << "the viewer is control 3000";
        EXPECT_TRUE(view->isVisible());
        ASSERT_NE(view->database(), nullptr);
        EXPECT_EQ(view->database()->modelSpace()->entities.size(), 7u);
        // Both buttons must exist although they are hidden: Return and Escape below end the dialog
        // with their ids as results.
        for (int id : {ui::IDOK, ui::IDCANCEL}) {
            ASSERT_NE(d.GetDlgItem(id), nullptr) << id;
            EXPECT_FALSE(d.GetDlgItem(id)->IsWindowVisible()) << "hidden: " << id;
        }
        EXPECT_EQ(d.GetDlgItem(ui::IDOK)->GetWindowText(), "OK");
        EXPECT_EQ(d.GetDlgItem(ui::IDCANCEL)->GetWindowText(), "Cancel");
        // Zoom and pan move the view, nothing else.
        const double scale = view->viewTransform().scale();
        view->zoomBy(2);
        EXPECT_DOUBLE_EQ(view->viewTransform().scale(), scale * 2);
        switch (runs) {
        case 1: press(d, Qt::Key_Return); break;
        case 2: press(d, Qt::Key_Escape); break;
        default: d.dialogWidget()->close(); break;
        }
        EXPECT_TRUE(d.isEnded()) << "run " << runs;
    });
    for (int i = 0; i < 3; ++i) show(path);
    // Results stand in show order: Return gives IDOK, Escape and the closed window both give
    // IDCANCEL.
    ASSERT_EQ(driver.Dialogs().size(), 3u);
    EXPECT_EQ(driver.Dialogs()[0].result, ui::IDOK);
    EXPECT_EQ(driver.Dialogs()[1].result, ui::IDCANCEL);
    EXPECT_EQ(driver.Dialogs()[2].result, ui::IDCANCEL);
    EXPECT_TRUE(driver.Faults().empty());
}

TEST_F(FullView, AFileThatCannotBeReadGivesAnEmptyView) {
    ASSERT_TRUE(lib.loaded()) << lib.error();
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // export opens it. Text stands where the LINE's first coordinate belongs.
    std::ofstream(dir.file("broken.dxf")) << "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nnot a number\n";
    ui::TestDriver driver;
    bool seen = false;
    driver.OnDialog("CFullViewDlg", [&](ui::Dialog& d) {
        seen = true;
        ASSERT_NE(viewerOf(d), nullptr);
        EXPECT_EQ(viewerOf(d)->database(), nullptr);
        d.PressEscape();
    });
    // An unreadable file and an absent one behave alike: the dialog opens, its viewer has no
    // database, and no message box appears.
    VT_BIND(lib, StampFullView)(dir.file("broken.dxf"));
    VT_BIND(lib, StampFullView)(dir.file("missing.dxf"));
    EXPECT_TRUE(seen);
    EXPECT_EQ(driver.Dialogs().size(), 2u);
    EXPECT_TRUE(driver.Messages().empty());
}

TEST_F(FullView, ScreenshotShowsTheDrawingInsideTheViewer) {
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    ASSERT_TRUE(lib.loaded()) << lib.error();
    const char* env = std::getenv("ZUNRO_ARTIFACT_DIR");
    std::filesystem::path out = env && *env ? env : "artifacts/vaultdb";
    std::filesystem::create_directories(out);
    const std::string path = writeFixture(dir);
    ui::TestDriver driver;
    driver.OnDialog("CFullViewDlg", [&](ui::Dialog& d) {
        // Pending layout and paint events run first, so the picture shows the finished dialog.
        QApplication::processEvents();
        cad::DrawingView* view = viewerOf(d);
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(d.widget()->grab().save(QString::fromStdString((out / "full_view.png").string())));
        const QImage img = view->grab().toImage();
        ASSERT_FALSE(img.isNull());
        // The corner pixel stands for the background, which needs a drawing that leaves that
        // corner free; a blank view then counts 0 drawn pixels.
        const QRgb background = img.pixel(0, 0);
        int drawn = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) drawn += img.pixel(x, y) != background;
        EXPECT_GT(drawn, 500) << "drawn pixels inside control 3000";
        d.PressEscape();
    });
    VT_BIND(lib, StampFullView)(path);
    EXPECT_EQ(driver.Dialogs().size(), 1u);
}

}  // namespace
