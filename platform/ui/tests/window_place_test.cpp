// A window hidden and shown again comes back where it stood and at its size,
// though its contents grew meanwhile and the user had moved it; one the
// program moves while it is hidden shows where it was put.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdlib>
#include <string>

#include "testing/fixtures.h"
#include "ui/app.h"
#include "ui/dialog.h"
#include "ui_fixture.h"

namespace {

class GrowingDlg : public ui::Dialog {
public:
    GrowingDlg() : Dialog("CGrowingDlg", "拾取") {}
    QLabel* text = nullptr;

protected:
    void CreateControls() override {
        auto* lay = new QVBoxLayout(widget());
        text = new QLabel(QStringLiteral("短"), widget());
        lay->addWidget(text);
    }
};

class WindowPlace : public UiTest {};

class PickDlg : public ui::Dialog {
public:
    PickDlg(const char* name, bool remember) : Dialog(name, "拾取") {
        if (remember) RememberPlacement();
    }

protected:
    void CreateControls() override { (new QVBoxLayout(widget()))->addWidget(new QLabel(QStringLiteral("图框"), widget())); }
};

TEST_F(WindowPlace, AHiddenWindowShowsAgainWhereItStoodUnlessTheProgramMovedIt) {
    GrowingDlg d;
    ASSERT_TRUE(d.Create(nullptr));
    QWidget* w = d.widget();
    QApplication::processEvents();
    // As a window manager moves it: the window moves, the widget follows.
    w->windowHandle()->setPosition(w->geometry().topLeft() + QPoint(53, 37));
    QApplication::processEvents();
    const QRect stood = w->geometry();
    d.ShowWindow(ui::SW_HIDE);
    d.text->setText(QStringLiteral("一段长得多的文字，对话框显示时会变宽"));
    d.ShowWindow(ui::SW_SHOW);
    QApplication::processEvents();
    EXPECT_EQ(w->geometry(), stood);

    d.ShowWindow(ui::SW_HIDE);
    d.MoveWindow({20, 30, 420, 330});
    d.ShowWindow(ui::SW_SHOW);
    QApplication::processEvents();
    EXPECT_EQ(w->pos(), QPoint(20, 30));
    d.DestroyWindow();
}

// A dialog that remembers its place opens where the last one of its class was
// left, at its size, from the program's profile; one left off every screen
// opens where it would have; the others open as always.
TEST_F(WindowPlace, ADialogThatRemembersOpensWhereTheLastOneWasLeft) {
    zt::TempDir profile("ui-placement");
    const char* before = std::getenv("ZUNRO_REGISTRY_DIR");
    const std::string kept = before ? before : "";
    setenv("ZUNRO_REGISTRY_DIR", profile.path().c_str(), 1);
    struct Case {
        const char* what;
        const char* className;
        bool remembers;
        QRect left;  // where the user leaves the first one
        bool opensThere;
    } cases[] = {
        {"remembered", "CRememberingDlg", true, QRect(137, 91, 433, 377), true},
        {"not asked to", "CForgettingDlg", false, QRect(137, 91, 433, 377), false},
        {"left beyond every screen", "CFarDlg", true, QRect(90000, 90000, 433, 377), false},
    };
    for (const Case& c : cases) {
        QRect opened, reopened;
        driver.QueueDialog(c.className, [&](ui::Dialog& d) {
            opened = d.widget()->geometry();
            d.widget()->setGeometry(c.left);
            d.EndDialog(ui::IDCANCEL);
        });
        PickDlg(c.className, c.remembers).DoModal();
        // The next one, as in the program's next session: only the profile
        // knows where the first was.
        driver.QueueDialog(c.className, [&](ui::Dialog& d) {
            reopened = d.widget()->geometry();
            d.EndDialog(ui::IDOK);
        });
        PickDlg(c.className, c.remembers).DoModal();
        if (c.opensThere) {
            EXPECT_EQ(reopened, c.left) << c.what;
        } else {
            EXPECT_NE(reopened, c.left) << c.what;
            EXPECT_EQ(reopened.size(), opened.size()) << c.what;
        }
    }
    if (before) setenv("ZUNRO_REGISTRY_DIR", kept.c_str(), 1);
    else unsetenv("ZUNRO_REGISTRY_DIR");
}

}  // namespace
