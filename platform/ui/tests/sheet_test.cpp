// Property sheets and wizards driven through their buttons.
#include <gtest/gtest.h>

#include <QTabBar>

#include "ui/property_sheet.h"
#include "ui_fixture.h"

namespace {
// Drives property sheets modally, as a wizard or as tabs, and checks the buttons, captions,
// results and the order of page events. A test adds pages to a sheet, registers a driver callback
// under the sheet's class name and then calls DoModal; the callback presses the buttons while the
// sheet is open. The pages of a test write their activations and applies into one shared log,
// which is compared once the sheet has closed.
class Page : public ui::PropertyPage {
public:
    // The base is initialised before the members, so it reads name before the move into m_name.
    // The log is held by reference and must outlive the page.
    Page(std::string name, std::vector<std::string>& log, unsigned buttons)
        : PropertyPage("CPage", name), m_log(log), m_buttons(buttons), m_name(std::move(name)) {}
    bool refuseLeave = false;
    bool OnSetActive() override {
        m_log.push_back("active " + m_name);
        // The mask matters only in a wizard; the tabbed tests pass 0, and it is not used there.
        if (GetSheet()->IsWizard()) GetSheet()->SetWizardButtons(m_buttons);
        return true;
    }
    // Returning false vetoes leaving the page, which keeps the sheet on it.
    bool OnKillActive() override { return !refuseLeave; }
    bool OnApply() override {
        m_log.push_back("apply " + m_name);
        return PropertyPage::OnApply();
    }

protected:
    void CreateControls() override { Add<ui::Edit>(1064); }

private:
    std::vector<std::string>& m_log;
    unsigned m_buttons;
    std::string m_name;
};
using SheetTest = UiTest;
}  // namespace

TEST_F(SheetTest, WizardButtonsFollowThePages) {
    std::vector<std::string> log;
    Page p1("一", log, ui::PSWIZB_NEXT), p2("二", log, ui::PSWIZB_BACK | ui::PSWIZB_NEXT),
        p3("三", log, ui::PSWIZB_BACK | ui::PSWIZB_FINISH);
    ui::PropertySheet sheet("CCheckInWizard", "入库向导");
    sheet.AddPage(&p1);
    sheet.AddPage(&p2);
    sheet.AddPage(&p3);
    sheet.SetWizardMode();
    driver.OnDialog("CCheckInWizard", [&](ui::Dialog& d) {
        EXPECT_FALSE(d.PressButton(ui::ID_WIZBACK));  // disabled on the first page
        EXPECT_FALSE(d.PressButton(ui::ID_WIZFINISH));  // not shown yet
        EXPECT_TRUE(d.PressButton(ui::ID_WIZNEXT));
        // Page two now vetoes Next, so the zero-based index stays 1. Once the veto is lifted, the
        // same button leads to page three.
        p2.refuseLeave = true;
        d.PressButton(ui::ID_WIZNEXT);
        EXPECT_EQ(sheet.GetActiveIndex(), 1);
        p2.refuseLeave = false;
        d.PressButton(ui::ID_WIZNEXT);
        // Page three's mask has Finish but not Next, so Next is hidden here, not merely disabled.
        EXPECT_FALSE(d.GetDlgItem(ui::ID_WIZNEXT)->IsWindowVisible());
        EXPECT_TRUE(d.PressButton(ui::ID_WIZFINISH));
    });
    EXPECT_EQ(sheet.DoModal(), ui::ID_WIZFINISH);
    // The refused Next adds no second entry for page two, and Finish ends the wizard without
    // calling OnApply, so no apply entries appear.
    EXPECT_EQ(log, (std::vector<std::string>{"active 一", "active 二", "active 三"}));
}

TEST_F(SheetTest, TabsShowThePageCaptionsBeforeAndAfterEachPageIsShown) {
    std::vector<std::string> log;
    Page p1("备份", log, 0), p2("还原", log, 0);
    ui::PropertySheet sheet("CPropSheetBackup", "数据备份与还原");
    sheet.AddPage(&p1);
    sheet.AddPage(&p2);
    driver.OnDialog("CPropSheetBackup", [&](ui::Dialog& d) {
        auto* tabs = d.widget()->findChild<QTabBar*>();
        ASSERT_TRUE(tabs);
        auto texts = [&] {
            std::vector<std::string> out;
            for (int i = 0; i < tabs->count(); ++i) out.push_back(tabs->tabText(i).toStdString());
            return out;
        };
        EXPECT_EQ(texts(), (std::vector<std::string>{"备份", "还原"}));  // the second not made yet
        // Index 1 is the second page; showing it for the first time must not change its tab's
        // caption.
        ASSERT_TRUE(sheet.SetActivePage(1));
        EXPECT_EQ(texts(), (std::vector<std::string>{"备份", "还原"}));
        EXPECT_EQ(p2.GetWindowText(), "还原");
        d.PressButton(ui::IDOK);
    });
    sheet.DoModal();
}

TEST_F(SheetTest, OkAppliesThePagesAndCanBeRenamedWithApplyHidden) {
    std::vector<std::string> log;
    Page p1("常规", log, 0);
    ui::PropertySheet sheet("CPropSheetOption", "系统配置");
    sheet.AddPage(&p1);
    driver.OnDialog("CPropSheetOption", [&](ui::Dialog& d) {
        d.GetDlgItem(ui::IDOK)->SetWindowText("关闭");
        d.GetDlgItem(ui::ID_APPLY_NOW)->ShowWindow(ui::SW_HIDE);
        // PressButton reports false for a hidden button, as it does for a disabled one.
        EXPECT_FALSE(d.PressButton(ui::ID_APPLY_NOW));
        EXPECT_EQ(d.GetDlgItemText(ui::IDOK), "关闭");
        p1.SetDlgItemText(1064, "60");
        p1.SetModified();
        d.PressButton(ui::IDOK);
    });
    EXPECT_EQ(sheet.DoModal(), ui::IDOK);
    EXPECT_EQ(log, (std::vector<std::string>{"active 常规", "apply 常规"}));
}

TEST_F(SheetTest, OkMovedToThePlaceOfApplyStaysThere) {
    // A sheet that keeps only a close button, where Apply stood.
    struct CloseOnlySheet : ui::PropertySheet {
        CloseOnlySheet() : PropertySheet("CPropSheetOption", "系统配置") {}
        ui::Rect applyPlace;
        bool OnInitDialog() override {
            // The base goes first, so that the rectangle read next belongs to buttons already laid
            // out.
            PropertySheet::OnInitDialog();
            ui::Rect r = GetDlgItem(ui::ID_APPLY_NOW)->GetWindowRect();
            // GetWindowRect answers in screen coordinates while MoveWindow takes the sheet's
            // client coordinates. The place lambda below converts the same way, so both rectangles
            // can be compared.
            ScreenToClient(r);
            applyPlace = r;
            GetDlgItem(ui::ID_APPLY_NOW)->ShowWindow(ui::SW_HIDE);
            GetDlgItem(ui::IDCANCEL)->ShowWindow(ui::SW_HIDE);
            GetDlgItem(ui::IDOK)->SetWindowText("关闭");
            GetDlgItem(ui::IDOK)->MoveWindow(r);
            return true;
        }
    } sheet;
    std::vector<std::string> log;
    Page p1("常规", log, 0);
    sheet.AddPage(&p1);
    driver.OnDialog("CPropSheetOption", [&](ui::Dialog& d) {
        auto place = [&](int id) {
            ui::Rect r = d.GetDlgItem(id)->GetWindowRect();
            d.ScreenToClient(r);
            return r;
        };
        ui::Rect ok = place(ui::IDOK);
        // The place was read from the sheet as it is shown, not before its size was known.
        ui::Rect client = d.GetClientRect();
        EXPECT_GT(sheet.applyPlace.Width(), 0);
        EXPECT_LE(sheet.applyPlace.right, client.right);
        EXPECT_LE(sheet.applyPlace.bottom, client.bottom);
        EXPECT_EQ(ok, sheet.applyPlace);
        // The row's layout does not take it back when the sheet is laid out again.
        QCoreApplication::sendPostedEvents();
        // The larger size gives the layout a reason to move its buttons; OK must keep its old
        // coordinates rather than follow the new edges.
        d.widget()->resize(d.widget()->width() + 120, d.widget()->height() + 40);
        if (QLayout* lay = d.widget()->layout()) lay->activate();
        EXPECT_EQ(place(ui::IDOK), sheet.applyPlace);
        EXPECT_FALSE(d.GetDlgItem(ui::IDCANCEL)->IsWindowVisible());
        EXPECT_TRUE(d.PressButton(ui::IDOK));
    });
    EXPECT_EQ(sheet.DoModal(), ui::IDOK);
    // The page was not marked modified here, unlike in the test before, yet OK still applies it.
    EXPECT_EQ(log, (std::vector<std::string>{"active 常规", "apply 常规"}));
}
