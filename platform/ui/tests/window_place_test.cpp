// A window hidden and shown again comes back where it stood and at its size,
// though its contents grew meanwhile and the user had moved it; one the
// program moves while it is hidden shows where it was put.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWindow>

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

}  // namespace
