// Modeless dialogs that outlive the code that opened them and delete
// themselves when closed, and the wait cursor and the held mouse around long
// work.
#include <gtest/gtest.h>

#include <stdexcept>

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QProgressBar>

#include "ui/dialog.h"
#include "ui/controls.h"
#include "ui/message_box.h"
#include "ui/wnd.h"
#include "ui_fixture.h"

namespace {
int g_alive = 0;
std::vector<std::string> g_log;

class ArchiveDlg : public ui::Dialog {
public:
    ArchiveDlg() : Dialog("CNoFrameArchiveDlg", "无图框历史图归档") { ++g_alive; }
    ~ArchiveDlg() override { --g_alive; }

protected:
    void CreateControls() override {
        Add<ui::Edit>(1001);
        Add<ui::Button>(1002, "归档");
        Add<ui::Button>(ui::IDCANCEL, "关闭");
        OnCommand(1002, [this] { g_log.push_back("archive " + GetDlgItemText(1001)); });
    }
    void OnCancel() override { DestroyWindow(); }
    void OnDestroy() override { g_log.push_back("destroy"); }
    void PostNcDestroy() override { delete this; }
};

// What a command does: opens the dialog and forgets it.
void openArchive() { (new ArchiveDlg)->Create(); }

using ModelessTest = UiTest;
}  // namespace

TEST_F(ModelessTest, DialogLivesOnUntilClosedThenDeletesItself) {
    enum How { CancelButton, EscapeKey, CloseBox };
    for (How how : {CancelButton, EscapeKey, CloseBox}) {
        SCOPED_TRACE(how);
        g_log.clear();
        openArchive();
        openArchive();  // every command opens a further one
        ASSERT_EQ(g_alive, 2);
        ui::Dialog* dlg = ui::Dialog::FindModeless("CNoFrameArchiveDlg");
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(ui::Dialog::ModelessDialogs().size(), 2u);
        EXPECT_EQ(ui::Dialog::ModelessDialogs().back(), dlg) << "the newest is found first";
        EXPECT_TRUE(dlg->IsWindowVisible());
        EXPECT_EQ(dlg->GetWindowText(), "无图框历史图归档");
        ASSERT_NE(dlg->GetDlgItem(1001), nullptr);
        dlg->SetDlgItemText(1001, "A2");
        EXPECT_TRUE(dlg->PressButton(1002));
        EXPECT_EQ(g_log, (std::vector<std::string>{"archive A2"}));

        QPointer<QWidget> window = dlg->widget();
        switch (how) {
            case CancelButton: EXPECT_TRUE(dlg->PressButton(ui::IDCANCEL)); break;
            case EscapeKey: {
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(window, &esc);
                break;
            }
            case CloseBox: window->close(); break;
        }
        // The window may go only after its own event was handled: deleted
        // under it, Qt would go on using freed memory.
        if (how != CancelButton) {
            ASSERT_FALSE(window.isNull());
            EXPECT_FALSE(window->isVisible());
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.isNull());
        EXPECT_EQ(g_alive, 1);
        EXPECT_EQ(g_log, (std::vector<std::string>{"archive A2", "destroy"}));
        ASSERT_EQ(ui::Dialog::ModelessDialogs().size(), 1u);

        ui::Dialog* other = ui::Dialog::FindModeless("CNoFrameArchiveDlg");
        ASSERT_NE(other, nullptr);
        EXPECT_TRUE(other->PressButton(ui::IDCANCEL));
        EXPECT_EQ(g_alive, 0);
        EXPECT_EQ(ui::Dialog::FindModeless("CNoFrameArchiveDlg"), nullptr);
    }
    EXPECT_TRUE(driver.Dialogs().empty()) << "a modeless dialog is not driven";
}

TEST_F(ModelessTest, DeletedDialogLeavesTheListWithItsWindow) {
    {
        ArchiveDlg* dlg = new ArchiveDlg;
        ASSERT_TRUE(dlg->Create());
        QPointer<QWidget> window = dlg->widget();
        delete dlg;  // without DestroyWindow: the destructor takes the window down
        EXPECT_TRUE(window.isNull());
    }
    EXPECT_TRUE(ui::Dialog::ModelessDialogs().empty());
    EXPECT_EQ(g_alive, 0);
}

TEST_F(ModelessTest, WaitCursorIsRestoredOnEveryWayOutOfItsScope) {
    auto shape = [] {
        const QCursor* c = QApplication::overrideCursor();
        return c ? int(c->shape()) : -1;
    };
    ASSERT_EQ(shape(), -1);
    {
        ui::WaitCursor outer;
        EXPECT_EQ(shape(), int(Qt::WaitCursor));
        {
            ui::WaitCursor inner;
            EXPECT_EQ(ui::WaitCursor::depth(), 2);
        }
        EXPECT_EQ(shape(), int(Qt::WaitCursor)) << "the outer wait goes on";
        // Something took the hourglass away; Restore puts it back.
        QApplication::changeOverrideCursor(Qt::ArrowCursor);
        outer.Restore();
        EXPECT_EQ(shape(), int(Qt::WaitCursor));
        driver.Answer(ui::IDOK);
        ui::AfxMessageBox("备份完成");
        EXPECT_EQ(shape(), int(Qt::WaitCursor)) << "a message box inside the wait gives it back";
    }
    EXPECT_EQ(shape(), -1);
    EXPECT_EQ(ui::WaitCursor::depth(), 0);

    auto work = [] {
        ui::WaitCursor wait;
        throw std::runtime_error("copy failed");
    };
    EXPECT_THROW(work(), std::runtime_error);
    EXPECT_EQ(shape(), -1);
    EXPECT_EQ(ui::WaitCursor::depth(), 0);
}

// The window holds the mouse while the guard lives, also when a message box
// comes up inside it, and gives it back on every way out; a run without a
// window holds nothing.
TEST_F(ModelessTest, TheMouseIsHeldForTheWindowAndGivenBackOnEveryWayOut) {
    QWidget main;
    main.resize(400, 300);
    main.show();
    ASSERT_EQ(ui::GetCapture(), nullptr);
    {
        ui::MouseCapture capture(&main);
        EXPECT_EQ(ui::GetCapture(), &main);
        driver.Answer(ui::IDOK);
        ui::AfxMessageBox("图框入库");
        EXPECT_EQ(ui::GetCapture(), &main);
    }
    EXPECT_EQ(ui::GetCapture(), nullptr);
    auto work = [&] {
        ui::MouseCapture capture(&main);
        throw std::runtime_error("store failed");
    };
    EXPECT_THROW(work(), std::runtime_error);
    EXPECT_EQ(ui::GetCapture(), nullptr);
    {
        ui::MouseCapture none(nullptr);
        EXPECT_EQ(ui::GetCapture(), nullptr);
    }
    ui::SetCapture(&main);
    ui::ReleaseCapture();
    EXPECT_EQ(ui::GetCapture(), nullptr);
}

// A docked bar keeps the bottom edge of its parent, full width and above the
// parent's other children, as the parent is resized; it steps by its step.
TEST_F(ModelessTest, ADockedBarKeepsTheBottomEdgeOfItsParent) {
    QWidget top;
    top.resize(800, 600);
    auto* main = new QWidget(&top);
    main->resize(400, 300);
    auto* view = new QWidget(main);
    view->setGeometry(0, 0, 400, 300);
    top.show();
    ui::Wnd host;
    host.Attach(main, 0, nullptr);
    ui::ProgressCtrl bar;
    bar.Create(host, 1200);
    bar.SetRange(0, 3);
    bar.SetStep(1);
    ui::DockAtBottom(bar, 17);
    EXPECT_EQ(bar.widget()->parentWidget(), main);
    EXPECT_EQ(bar.widget()->geometry(), QRect(0, 300 - 17, 400, 17));
    EXPECT_TRUE(bar.widget()->isVisible());
    EXPECT_EQ(main->childAt(200, 300 - 5), bar.widget()) << "above the view";
    main->resize(640, 480);
    EXPECT_EQ(bar.widget()->geometry(), QRect(0, 480 - 17, 640, 17));
    bar.StepIt();
    EXPECT_EQ(bar.StepIt(), 1);
    EXPECT_EQ(bar.GetPos(), 2);
    EXPECT_GT(ui::ScrollArrowHeight(), 0);
}
