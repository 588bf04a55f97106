// The module's wizard sheet: navigation by the pages' answers as a table of
// cases, and c:Cstamp's three pages walked in drafthost without a login or
// the library.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <functional>

#include "tessel_support.h"
#include "ui/app.h"
#include "ui/choosers.h"
#include "wizard/tab_sheet_dlg.h"

namespace {

using tessel::CTabPageDlg;
using tessel::CTabSheetDlg;

// A page whose answers a case sets; it counts what the sheet asked.
class Page : public CTabPageDlg {
public:
    explicit Page(int id) : CTabPageDlg("TestPage", id) {}
    // Every answer agrees by default, so a case sets only the refusal it is about.
    bool killActive = true, queryCancel = true, finish = true;
    // 0 moves to the neighbouring page and -1 stays. Another value is taken as a page's template
    // id: 132 on the first page jumps over 131, while 999 matches no page and leaves the sheet on
    // 130.
    int next = 0, back = 0;
    int finishAsked = 0, destroyed = 0;
    bool OnKillActive() override { return killActive; }
    bool OnQueryCancel() override { return queryCancel; }
    int OnWizardNext() override { return next; }
    int OnWizardBack() override { return back; }
    bool OnWizardFinish() override {
        ++finishAsked;
        return finish;
    }
    void OnPageDestroy() override { ++destroyed; }
};

// The sheet under test with the least it needs: a placeholder and the four buttons, each under the
// id the steps press.
class Sheet : public CTabSheetDlg {
public:
    Sheet() : CTabSheetDlg("TestSheet", "sheet") {}

protected:
    // The controls are added and the placeholder is named before the base's CreateControls runs,
    // so the base finds them in place.
    void CreateControls() override {
        Add<ui::Static>(1001, "");
        Add<ui::Button>(IDC_BACK, "上一步");
        Add<ui::Button>(IDC_NEXT, "下一步");
        Add<ui::Button>(IDC_FINISH, "创建");
        Add<ui::Button>(ui::IDCANCEL, "关闭");
        SetPlaceholder(1001);
        CTabSheetDlg::CreateControls();
    }
};

// One press in a case. An empty set leaves the pages' answers as the earlier steps left them.
struct Step {
    int button;                        // pressed
    std::function<void(Page*[])> set;  // answers set before the press
};

// One row of the table. A row with a page still shown expects result 0, the value the test itself
// ends the sheet with; finishAsked needs one entry for each of the row's pages.
struct NavCase {
    const char* name;
    int pages;
    std::vector<Step> steps;
    int shown;          // template of the current page after the steps, 0 when the sheet ended
    const char* state;  // back, next, finish enabled: "BNF" with '-' for disabled
    int result;
    std::vector<int> finishAsked;  // per page
};

// Each case runs a fresh sheet modally. The driver's handler plays the steps inside DoModal() and
// reads the page and buttons while the sheet still exists; the result and the counters are checked
// after it returns. For example, jumping from 130 to 132 and pressing 创建 ends with F and counts
// {1, 0, 1}, because page 131 was not created.
TEST(WizardSheet, NavigationFollowsThePagesAnswers) {
    ui::EnsureApplication();
    const int B = CTabSheetDlg::IDC_BACK, N = CTabSheetDlg::IDC_NEXT, F = CTabSheetDlg::IDC_FINISH;
    const NavCase cases[] = {
        {"one page: only 创建", 1, {}, 130, "--F", 0, {0}},
        {"three pages open on the first", 3, {}, 130, "-N-", 0, {0, 0, 0}},
        {"上一步 on the first page changes nothing", 3, {{B, {}}}, 130, "-N-", 0, {0, 0, 0}},
        {"to the last page", 3, {{N, {}}, {N, {}}}, 132, "B-F", 0, {0, 0, 0}},
        {"back to the first disables 创建", 3, {{N, {}}, {N, {}}, {B, {}}, {B, {}}}, 130, "-N-", 0, {0, 0, 0}},
        {"创建 stays on a middle page once the last was seen", 3, {{N, {}}, {N, {}}, {B, {}}}, 131, "BNF", 0, {0, 0, 0}},
        {"a page that will not be left", 3,
         {{N, {}}, {N, [](Page* p[]) { p[1]->killActive = false; }}, {B, {}}}, 131, "BN-", 0, {0, 0, 0}},
        {"an answer naming no page stays", 3, {{N, [](Page* p[]) { p[0]->next = 999; }}}, 130, "-N-", 0, {0, 0, 0}},
        {"-1 stays", 3, {{N, [](Page* p[]) { p[0]->next = -1; }}}, 130, "-N-", 0, {0, 0, 0}},
        {"an answer naming the last page jumps", 3, {{N, [](Page* p[]) { p[0]->next = 132; }}}, 132, "B-F", 0, {0, 0, 0}},
        {"创建 asks only the visited pages", 3,
         {{N, [](Page* p[]) { p[0]->next = 132; }}, {F, {}}}, 0, "", F, {1, 0, 1}},
        {"a page refusing to finish keeps the sheet", 2,
         {{N, {}}, {F, [](Page* p[]) { p[0]->finish = false; }}}, 131, "B-F", 0, {1, 0}},
        {"a shown page refusing to go keeps the sheet at 创建", 2,
         {{N, {}}, {F, [](Page* p[]) { p[1]->killActive = false; }}}, 131, "B-F", 0, {0, 0}},
        {"关闭 asks the created pages", 2, {{ui::IDCANCEL, [](Page* p[]) { p[0]->queryCancel = false; }}}, 130, "-N-",
         0, {0, 0}},
        {"关闭", 2, {{ui::IDCANCEL, {}}}, 0, "", ui::IDCANCEL, {0, 0}},
    };
    for (const NavCase& c : cases) {
        SCOPED_TRACE(c.name);
        ui::TestDriver driver;
        Sheet sheet;
        // The id 0 given here is not the one checked: templateId() is expected to be the 130 + i
        // passed to AddPage.
        Page p0(0), p1(0), p2(0);
        Page* pages[3] = {&p0, &p1, &p2};
        for (int i = 0; i < c.pages; ++i) sheet.AddPage(pages[i], 130 + i);
        // Noted inside the handler, because created() is false again for every page once the sheet
        // has ended.
        bool wasCreated[3] = {};
        driver.OnDialog("TestSheet", [&](ui::Dialog& d) {
            for (const Step& s : c.steps) {
                // Calling an empty std::function would throw, hence the test.
                if (s.set) s.set(pages);
                d.PressButton(s.button);
            }
            for (int i = 0; i < 3; ++i) wasCreated[i] = pages[i]->created();
            // With shown 0 the steps have already ended the sheet, so there is no page to read and
            // nothing left to end.
            if (c.shown) {
                ASSERT_NE(sheet.GetCurrentPage(), nullptr);
                EXPECT_EQ(sheet.GetCurrentPage()->templateId(), c.shown);
                std::string state;
                state += d.GetDlgItem(B)->IsWindowEnabled() ? 'B' : '-';
                state += d.GetDlgItem(N)->IsWindowEnabled() ? 'N' : '-';
                state += d.GetDlgItem(F)->IsWindowEnabled() ? 'F' : '-';
                EXPECT_EQ(state, c.state);
                // Refusals a case has set are withdrawn first, so that they have no part in this
                // closing.
                for (Page* p : pages) p->killActive = p->queryCancel = true;
                d.EndDialog(0);
            }
        });
        EXPECT_EQ(sheet.DoModal(), c.result);
        // A refusal stops the round: with {1, 0} the first page said no and the second was not
        // asked.
        for (int i = 0; i < c.pages; ++i) EXPECT_EQ(pages[i]->finishAsked, c.finishAsked[static_cast<size_t>(i)]) << i;
        // The sheet's end destroys the windows of the created pages alone.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(pages[i]->destroyed, wasCreated[i] ? 1 : 0) << i;
            EXPECT_FALSE(pages[i]->created());
        }
    }
}

// What a user reaches on the screen: the page shown and its controls by id.
QWidget* byId(QWidget* in, int id) {
    // isHidden() tells of the widget's own state, not of a hidden ancestor, so controls are looked
    // up inside a page that was itself found shown. The pages carry their template id in the same
    // property.
    for (QWidget* w : in->findChildren<QWidget*>())
        if (w->property("zunro_ctrl_id").toInt() == id && !w->isHidden()) return w;
    // The walk also relies on null as the sign that a page is no longer shown.
    return nullptr;
}

class StampTemplateWizard : public tt::TesselTest {};

// Both dialog handlers are queued before run() and play within it, while CSTAMP holds the sheet
// open. The walk goes 130, 131, 132, back to 131, and finishes there.
TEST_P(StampTemplateWizard, TheFirstPathFillsEveryBoxAndNothingIsCreated) {
    login("");
    const std::string module = installModule(tt::Beside::Nothing);
    const std::string chosen = dir.file("frame A.dxf");
    std::ofstream(chosen) << "0\nEOF\n";
    newHost();
    const size_t entities = ed().database()->modelSpace()->entities.size();
    // Counted after the module and the chosen file are in place, so a later difference comes from
    // the command. Only the folder's top level is counted.
    const auto before = std::distance(std::filesystem::directory_iterator(dir.path()), {});
    // Queued first but used second: the chooser opens from the click on button 1004, while the
    // sheet is already up.
    driver->QueueDialog("CFileDialog", [&](ui::Dialog& d) {
        dynamic_cast<ui::FileOpenDialog&>(d).Choose(chosen);
        d.PressButton(ui::IDOK);
    });
    driver->QueueDialog("CStampTemplateSheet", [&](ui::Dialog& d) {
        EXPECT_EQ(d.GetWindowText(), "创建图签模板");
        QWidget* files = byId(d.widget(), 130);
        ASSERT_NE(files, nullptr);
        EXPECT_FALSE(d.PressButton(12325)) << "创建 waits for the last page";
        // The click returns only when the chooser has closed, so the boxes can be read straight
        // after it.
        qobject_cast<QAbstractButton*>(byId(files, 1004))->click();
        for (int id : {1023, 1007, 1011, 1015, 1019, 1005, 1009, 1013, 1017, 1021})
            EXPECT_EQ(qobject_cast<QLineEdit*>(byId(files, id))->text().toStdString(), chosen) << id;
        // The other "..." buttons choose nothing.
        qobject_cast<QAbstractButton*>(byId(files, 1024))->click();
        ASSERT_TRUE(d.PressButton(12324));
        EXPECT_NE(byId(d.widget(), 131), nullptr);
        EXPECT_EQ(byId(d.widget(), 130), nullptr);
        ASSERT_TRUE(d.PressButton(12324));
        QWidget* attributes = byId(d.widget(), 132);
        ASSERT_NE(attributes, nullptr);
        EXPECT_NE(byId(attributes, 1010), nullptr);
        // Going back from 132 shows 131 again; 创建 stays enabled since the last page has been seen.
        ASSERT_TRUE(d.PressButton(12323));
        EXPECT_TRUE(d.PressButton(12325)) << "创建 from a page already visited";
    });
    ASSERT_EQ(run("CSTAMP\n", module), cad::RTNORM) << ed().history();
    EXPECT_EQ(ed().failedCommands(), 0) << ed().history();
    // front() is evaluated only when the expectation fails, that is, when there is a message to
    // show.
    EXPECT_TRUE(driver->MessageTexts().empty()) << driver->MessageTexts().front();
    // The sheet and one chooser: a chooser opened by button 1024 would make a third record.
    ASSERT_EQ(driver->Dialogs().size(), 2u);
    for (const ui::DialogRecord& r : driver->Dialogs())
        if (r.className == "CStampTemplateSheet") {
            EXPECT_EQ(r.result, 12325);
        }
    EXPECT_EQ(ed().database()->modelSpace()->entities.size(), entities);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), before);
}

ZT_INSTANTIATE_ENGINES(StampTemplateWizard);

}  // namespace
