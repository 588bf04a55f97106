// A modal dialog that steps aside for a pick in the drawing: hidden, it keeps
// running, the window behind it takes the clicks, and shown again it goes on
// with the picked value until a button ends it. No driver: the dialog's own
// loop, with every action a later event of its own, as a user's clicks are.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>

#include <deque>
#include <functional>

#include "ui/app.h"
#include "ui/controls.h"
#include "ui/dialog.h"

namespace {

// The host's side of a pick: a wait that the next click in the main window ends.
struct PickHost {
    QMainWindow window;
    QEventLoop* waiting = nullptr;
    int clicks = 0;
    std::string picked;
    std::string pick() {
        QEventLoop loop;
        waiting = &loop;
        loop.exec();
        waiting = nullptr;
        return picked;
    }
    // A click reaches the window only when no modal dialog stands before it.
    bool click(const std::string& at) {
        if (QApplication::activeModalWidget()) return false;
        ++clicks;
        picked = at;
        if (waiting) waiting->quit();
        return true;
    }
};

class PickDlg : public ui::Dialog {
public:
    explicit PickDlg(PickHost& host) : Dialog("CPickDlg", "拾取"), m_host(host) {}
    std::string stored;

protected:
    void CreateControls() override {
        Add<ui::Edit>(1001);
        Add<ui::Button>(1002, "拾取点");
        Add<ui::Button>(ui::IDOK, "确定");
        OnCommand(1002, [this] {
            ShowWindow(ui::SW_HIDE);
            const std::string at = m_host.pick();
            ShowWindow(ui::SW_SHOW);
            SetDlgItemText(1001, at);
        });
    }
    void OnOK() override {
        stored = GetDlgItemText(1001);
        EndDialog(ui::IDOK);
    }

private:
    PickHost& m_host;
};

// Each step runs as an event of its own once the one before it is done; a
// step that finds the program not yet where it acts says so and comes again.
using PickStep = std::function<bool()>;
void runPickSteps(std::deque<PickStep>& steps, int tries = 0) {
    if (steps.empty() || tries > 1000) return;
    QTimer::singleShot(0, [&steps, tries] {
        PickStep fn = steps.front();
        const bool done = fn();
        if (done) steps.pop_front();
        runPickSteps(steps, done ? 0 : tries + 1);
    });
}

QPushButton* visibleButton(const char* text) {
    for (QWidget* top : QApplication::topLevelWidgets())
        for (auto* b : top->findChildren<QPushButton*>())
            if (b->text() == QString::fromUtf8(text) && b->isVisible()) return b;
    return nullptr;
}

TEST(ModalPick, AHiddenModalDialogRunsOnAndComesBackWithThePick) {
    ui::EnsureApplication();
    PickHost host;
    host.window.show();
    PickDlg dlg(host);
    bool blockedWhileShown = false, dialogShownAfterPick = false;
    std::deque<PickStep> steps{
        [&] { return blockedWhileShown = !host.click("too early"); },
        // The click on the button, posted: the pick waits inside it.
        [&] { return QMetaObject::invokeMethod(visibleButton("拾取点"), "click", Qt::QueuedConnection); },
        [&] { return host.waiting && host.click("12.500,7.250"); },
        [&] {
            QPushButton* ok = visibleButton("确定");
            if (!ok || !QApplication::activeModalWidget()) return false;
            dialogShownAfterPick = true;
            ok->click();
            return true;
        },
    };
    runPickSteps(steps);
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
    EXPECT_TRUE(blockedWhileShown) << "the window behind a shown modal dialog takes no click";
    EXPECT_TRUE(dialogShownAfterPick);
    EXPECT_EQ(host.clicks, 1);
    EXPECT_EQ(dlg.stored, "12.500,7.250");
    EXPECT_TRUE(steps.empty());
}

}  // namespace
