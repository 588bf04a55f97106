// Driving whole dialogs: controls set by id, buttons pressed, message boxes
// answered and recorded, nested modal dialogs answered by their own handlers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>

#include "sample_dialog.h"
#include "ui/controls.h"
#include "ui/message_box.h"
#include "ui_fixture.h"

using namespace sample;

using DriverTest = UiTest;

TEST_F(DriverTest, NoStopsTheDeleteAndYesGoesThrough) {
    // Answers are used up in the order given, one for each box shown, so the first delete meets No
    // and the second Yes.
    driver.Answers({ui::IDNO, ui::IDYES});
    CUserManageDlg dlg;
    // The handler must be registered before DoModal, which runs it by class name and returns only
    // when the dialog has ended.
    driver.OnDialog("CUserManageDlg", [](ui::Dialog& d) {
        auto& g = *d.Item<ui::GridCtrl>(IDC_GRID);
        EXPECT_TRUE(g.UserClick(2, 1));
        // PressButton reports that the button could be pressed, not what its command achieved, so
        // it is true even when the answer stops the delete.
        EXPECT_TRUE(d.PressButton(IDC_DELETE));  // answered No
        // The count includes the header row: three users make 4.
        EXPECT_EQ(g.GetRowCount(), 4);
        EXPECT_TRUE(d.PressButton(IDC_DELETE));  // answered Yes
        EXPECT_EQ(g.GetRowCount(), 3);
        EXPECT_EQ(g.GetItemText(2, 1), "王五");
        // The handler has to end the dialog itself; one left open is recorded as a fault.
        d.PressButton(ui::IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
    ASSERT_EQ(driver.Messages().size(), 2u);
    for (const auto& m : driver.Messages()) {
        EXPECT_EQ(m.text, "您确实要删除用户<李四>吗?");
        EXPECT_EQ(m.caption, "用户管理");
        EXPECT_EQ(m.buttons(), ui::MB_YESNO);
        EXPECT_EQ(m.icon(), ui::MB_ICONQUESTION);
    }
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"deleted 李四"}));
    EXPECT_EQ(dlg.users, (std::vector<std::string>{"张三", "王五"}));
    ASSERT_EQ(driver.Dialogs().size(), 1u);
    EXPECT_EQ(driver.Dialogs()[0].caption, "用户管理");
}

TEST_F(DriverTest, ControlsAreReachedByIdAndNotifyTheirHandlers) {
    CUserManageDlg dlg;
    driver.OnDialog("CUserManageDlg", [](ui::Dialog& d) {
        auto& combo = *d.Item<ui::ComboBox>(IDC_DEPT);
        // Sorted insertion keeps each item's data with it.
        ASSERT_EQ(combo.GetCount(), 3);
        // A search from -1 covers the whole list. Finding each text at its own index also shows
        // that the three are distinct.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(combo.FindStringExact(-1, combo.GetLBText(i)), i);
        EXPECT_TRUE(combo.UserSelect("档案室"));
        d.SetDlgItemText(IDC_NAME, "赵六");
        EXPECT_TRUE(d.PressButton(IDC_ADD));
        d.EndDialog(ui::IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
    // UserSelect tells the dialog about the change as a real choice does, which is where this log
    // entry comes from.
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"dept 档案室"}));
    EXPECT_EQ(dlg.users.back(), "赵六");
    EXPECT_TRUE(driver.Messages().empty());
}

TEST_F(DriverTest, NestedModalDialogIsAnsweredByItsOwnHandler) {
    CUserManageDlg dlg;
    driver.OnDialog("CUserDlg", [](ui::Dialog& d) {
        EXPECT_EQ(d.GetDlgItemText(IDC_NAME), "张三");  // the field reached the control
        d.Item<ui::Edit>(IDC_NAME)->UserType("张三丰");
        d.PressEnter();  // the default button
    });
    driver.OnDialog("CUserManageDlg", [&](ui::Dialog& d) {
        auto& g = *d.Item<ui::GridCtrl>(IDC_GRID);
        // The double click opens the editor and returns only after that nested dialog has ended,
        // so its result can be checked on the next line.
        EXPECT_TRUE(g.UserDoubleClick(1, 1));
        EXPECT_EQ(dlg.lastEditorResult, ui::IDOK);
        EXPECT_EQ(g.GetItemText(1, 1), "张三丰");
        // A queued handler goes before the standing one for CUserDlg. Had the standing one run, it
        // would have found 李四 in the field, failed its check and confirmed instead of cancelling.
        driver.QueueDialog("CUserDlg", [](ui::Dialog& inner) { inner.PressEscape(); });
        EXPECT_TRUE(g.UserDoubleClick(2, 1));
        EXPECT_EQ(dlg.lastEditorResult, ui::IDCANCEL);
        d.PressButton(ui::IDCANCEL);
    });
    dlg.DoModal();
    EXPECT_EQ(dlg.users[0], "张三丰");
    EXPECT_EQ(dlg.users[1], "李四");
    // One run of the outer dialog and two of the nested one.
    ASSERT_EQ(driver.Dialogs().size(), 3u);
    EXPECT_EQ(driver.Dialogs()[1].className, "CUserDlg");
    EXPECT_EQ(driver.Dialogs()[2].result, ui::IDCANCEL);
}

// A form whose own button is the default push button: Enter saves and the
// dialog stays open, as the key does on the window too.
TEST_F(DriverTest, EnterPressesTheDefaultPushButtonOfTheTemplate) {
    constexpr int kSave = 1008;
    struct Form : ui::Dialog {
        Form() : Dialog("CForm", "表单") {}
        int saves = 0;
        void CreateControls() override {
            Add<ui::Button>(ui::IDOK, "确定");
            // The style makes this button the default although the dialog also has an IDOK button,
            // which Enter would otherwise be expected to press.
            Add<ui::Button>(kSave, "保存", ui::BS_DEFPUSHBUTTON);
            OnCommand(kSave, [this] { ++saves; });
        }
    } form;
    driver.OnDialog("CForm", [&](ui::Dialog& d) {
        EXPECT_EQ(d.GetDefID(), kSave);
        EXPECT_TRUE(d.PressEnter());
        // The second Enter is a real Qt key event sent to the dialog's widget, so the driver's
        // shortcut and the window's own key handling are both covered; together they make the two
        // saves.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(d.widget(), &key);
        // Qt's own dialogs accept on Enter, so this checks that the key saved without closing
        // anything.
        EXPECT_FALSE(d.isEnded());
        d.PressButton(ui::IDOK);
    });
    EXPECT_EQ(form.DoModal(), ui::IDOK);
    EXPECT_EQ(form.saves, 2);
}

TEST_F(DriverTest, DisabledAndHiddenButtonsCannotBePressed) {
    CUserManageDlg dlg;
    int presses = 0;
    driver.OnDialog("CUserManageDlg", [&](ui::Dialog& d) {
        // The counter sees only presses that reach the command. Of the five attempts below, just
        // the one on the enabled, visible button may add to it.
        d.OnCommand(IDC_ADD, [&] { ++presses; });
        d.EnableDlgItem(IDC_ADD, false);
        EXPECT_FALSE(d.PressButton(IDC_ADD));
        d.EnableDlgItem(IDC_ADD, true);
        d.GetDlgItem(IDC_ADD)->ShowWindow(ui::SW_HIDE);
        EXPECT_FALSE(d.GetDlgItem(IDC_ADD)->IsWindowVisible());
        EXPECT_FALSE(d.PressButton(IDC_ADD));
        d.GetDlgItem(IDC_ADD)->ShowWindow(ui::SW_SHOW);
        EXPECT_TRUE(d.PressButton(IDC_ADD));
        EXPECT_FALSE(d.PressButton(4711));  // no such control
        d.EndDialog(ui::IDOK);
        // EndDialog does not leave the handler: the code after it still runs, but the buttons no
        // longer respond.
        EXPECT_FALSE(d.PressButton(IDC_ADD));  // the dialog has ended
    });
    dlg.DoModal();
    EXPECT_EQ(presses, 1);
}

// Driving faults are recorded instead of blocking; each case leaves one fault.
TEST(DriverFaults, AreRecordedNotBlocking) {
    // These tests do without the fixture because it brings its own driver, and a second driver
    // alive at the same time throws, as the last block checks.
    ui::EnsureApplication();
    struct Case {
        const char* what;
        std::function<void(ui::TestDriver&)> run;
        int expected;
    };
    std::vector<Case> cases = {
        {"unanswered question", [](ui::TestDriver&) {}, ui::IDCANCEL},
        {"answer not offered", [](ui::TestDriver& d) { d.Answer(ui::IDOK); }, ui::IDCANCEL},
    };
    for (const auto& c : cases) {
        // A new driver for each case starts with empty records, and it is gone before the next one
        // is made.
        ui::TestDriver d;
        c.run(d);
        // When no usable answer is there, the box returns IDCANCEL even though a Yes/No question
        // has no Cancel button. Callers must therefore not take "not No" for Yes.
        EXPECT_EQ(ui::MessageBox(nullptr, "是否继续?", "提示", ui::MB_YESNO | ui::MB_ICONQUESTION), c.expected) << c.what;
        EXPECT_EQ(d.Faults().size(), 1u) << c.what;
        ASSERT_EQ(d.Messages().size(), 1u);
        EXPECT_EQ(d.Messages()[0].text, "是否继续?");
    }
    {
        ui::TestDriver d;
        sample::CUserManageDlg dlg;
        EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);  // no handler registered
        EXPECT_EQ(d.Faults().size(), 1u);
    }
    {
        ui::TestDriver d;
        d.OnDialog("CUserManageDlg", [](ui::Dialog&) {});
        sample::CUserManageDlg dlg;
        EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);  // left open by its handler
        EXPECT_EQ(d.Faults().size(), 1u);
    }
    {
        ui::TestDriver d;
        // The declaration alone is the test, as the constructor throws.
        EXPECT_THROW(ui::TestDriver second, std::logic_error);
    }
}

TEST_F(DriverTest, EmptyCaptionIsTheProgramsName) {
    ui::SetAppName("Helmdesk");
    driver.Answer(ui::IDOK);
    ui::AfxMessageBox("登录失败");
    ASSERT_EQ(driver.Messages().size(), 1u);
    EXPECT_EQ(driver.Messages()[0].caption, "Helmdesk");
    EXPECT_EQ(driver.Messages()[0].flags, ui::MB_OK);
}

TEST_F(DriverTest, AnEmptyCaptionAskedForStaysEmptyOnTheBoxToo) {
    ui::SetAppName("Helmdesk");
    driver.Answer(ui::IDOK);
    // The flag tells a caption left empty on purpose from one not given, which would become the
    // program's name.
    ui::MessageBox(nullptr, "附件大于6m", "", ui::MB_OK | ui::MB_EMPTYCAPTION);
    ASSERT_EQ(driver.Messages().size(), 1u);
    EXPECT_EQ(driver.Messages()[0].caption, "");
    // The window system would put the program's name into an empty title.
    std::unique_ptr<QMessageBox> box = ui::MakeMessageBox("附件大于6m", "", ui::MB_OK | ui::MB_EMPTYCAPTION);
    EXPECT_FALSE(box->windowTitle().isEmpty());
    // The real box gets a title of blanks only: it looks empty but is not, so the window system
    // has no reason to fill it.
    EXPECT_TRUE(box->windowTitle().trimmed().isEmpty());
}

TEST_F(DriverTest, ABoxStandsBeforeItsDialogAndARepeatedClickOpensNoSecondBox) {
    sample::CUserManageDlg dlg;
    const void* dialogWindow = nullptr;
    int nested = 0;
    // Clicks that reach the dialog while its box is open, as the box's own
    // event loop lets them.
    driver.OnMessage([&](const ui::MessageRecord& m) {
        // The nested boxes call this handler again. The counter lets only the first matching
        // message go further, which stops an endless recursion; other texts return before it is
        // raised.
        if (m.text != "已到最左端!" || nested++ > 0) return;
        // A repeat of the box still open returns IDOK at once. It goes into Repeats instead of
        // Messages and uses up no answer.
        EXPECT_EQ(ui::MessageBox(&dlg, "已到最左端!", "图表", ui::MB_ICONINFORMATION), ui::IDOK);
        EXPECT_EQ(ui::MessageBox(&dlg, "已到最左端!", "图表", ui::MB_ICONINFORMATION), ui::IDOK);
        // Another box, or a question, is still asked.
        ui::MessageBox(&dlg, "已到最右端!", "图表", ui::MB_ICONINFORMATION);
        // Only the buttons differ from the open box, and that is enough for it to be asked.
        ui::MessageBox(&dlg, "已到最左端!", "图表", ui::MB_YESNO);
    });
    // The nested boxes are answered before the one that is open around them, so the order is: the
    // other text, the question, the outer box, then the later click.
    driver.Answers({ui::IDOK, ui::IDYES, ui::IDOK, ui::IDOK});
    driver.OnDialog("CUserManageDlg", [&](ui::Dialog& d) {
        // Boxes record the top-level window of their owner, so the comparison needs window() and
        // not the widget itself.
        dialogWindow = d.widget()->window();
        ui::MessageBox(&d, "已到最左端!", "图表", ui::MB_ICONINFORMATION);
        // Once answered, the next click asks again.
        ui::MessageBox(&d, "已到最左端!", "图表", ui::MB_ICONINFORMATION);
        d.EndDialog(ui::IDOK);
    });
    dlg.DoModal();
    ASSERT_EQ(driver.Repeats().size(), 2u);
    for (const auto& r : driver.Repeats()) {
        EXPECT_EQ(r.text, "已到最左端!");
        EXPECT_EQ(r.owner, dialogWindow);
    }
    std::vector<std::string> shown;
    for (const auto& m : driver.Messages()) {
        // The question mark tells the question from the plain box with the same text.
        shown.push_back(m.text + (m.buttons() == ui::MB_YESNO ? "?" : ""));
        EXPECT_EQ(m.owner, dialogWindow) << m.text;
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"已到最右端!", "已到最左端!?", "已到最左端!", "已到最左端!"}));
    // Without this, owners that were all null would pass the comparisons above.
    ASSERT_NE(dialogWindow, nullptr);
}
