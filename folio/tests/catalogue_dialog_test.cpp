// Dialog 124 on a catalogue project, on both engines: the project tree, the
// rows and totals, the row commands, what OK writes and what the next
// opening takes back.
#include <gtest/gtest.h>

#include "catalogue/dwg_list_dlg.h"
#include "catalogue/dwg_list_style_dlg.h"
#include "catalogue/row_dialogs.h"
#include "catalogue/row_file.h"
#include "catalogue_support.h"
#include "folio_support.h"
#include "query/catalogue_rows.h"
#include "ui/app.h"
#include "ui/test_driver.h"

namespace {

using folio::CDwgListDlg;

// Each test hands run() a handler that plays the user: it is queued before the dialog opens, works
// the controls while the dialog is up, and its choices are then checked on the dialog's members or
// in the row file that OK writes. The helpers read and set the row list through its cells and
// selection, so the checks see what the user would. Row dialogs are queued from inside the
// handler, before the button that opens them.
class CatalogueDialogTest : public foliotest::CatalogueDataTest {
protected:

    // Runs the dialog with the handler; its result.
    int run(CDwgListDlg& dlg, const std::function<void(ui::Dialog&)>& handler) {
        // Set before DoModal, since the font box is already filled when the handler runs; the
        // first test expects zList chosen out of these three.
        dlg.textStyleNames = {"Standard", "zList", "仿宋"};
        driver.QueueDialog("CDwgListDlg", [&](ui::Dialog& d) {
            handler(d);
            // A handler that leaves the dialog open gets it cancelled here, so DoModal returns.
            // IDCANCEL from run() can therefore mean only that OK was never pressed or was
            // refused.
            if (!d.isEnded()) d.PressButton(ui::IDCANCEL);
        });
        return dlg.DoModal();
    }
    // Cells are read in display order, which changes with moves and sorting. Column 0 holds the
    // row's number, 3 the name, and 4 to 8 the sheets of sizes A0 to A4.
    static std::vector<std::string> column(ui::Dialog& d, int col) {
        auto& list = *d.Item<ui::ListCtrl>(CDwgListDlg::IDC_ROWS);
        std::vector<std::string> out;
        for (int r = 0; r < list.GetItemCount(); ++r) out.push_back(list.GetItemText(r, col));
        return out;
    }
    static std::vector<int> selected(ui::Dialog& d) { return d.Item<ui::ListCtrl>(CDwgListDlg::IDC_ROWS)->GetSelectedItems(); }
    static void select(ui::Dialog& d, std::vector<int> rows) {
        auto& list = *d.Item<ui::ListCtrl>(CDwgListDlg::IDC_ROWS);
        // The old selection is cleared first, so the rows given are the whole selection and an
        // empty list leaves none selected.
        for (int r = 0; r < list.GetItemCount(); ++r) list.SetItemSelected(r, false);
        for (int r : rows) list.SetItemSelected(r, true);
    }
    // 编辑 of the selected rows: the row dialog gets the sheets and sizes.
    void edit(ui::Dialog& d, const std::string& sheets, int size, std::string* shownName = nullptr,
              const std::string& name = {}) {
        // Queued before the press because the row dialog is modal: the press returns only after
        // this handler has run. The captures are copies, but shownName still points at the
        // caller's string, which must live until then.
        driver.QueueDialog("CDwgListRowDlg", [=](ui::Dialog& r) {
            if (shownName) *shownName = r.GetDlgItemText(folio::CDwgListRowDlg::IDC_NAME);
            if (!name.empty()) r.SetDlgItemText(folio::CDwgListRowDlg::IDC_NAME, name);
            r.SetDlgItemText(folio::CDwgListRowDlg::IDC_SHEETS, sheets);
            // The size index counts from A0, so size 1 ticks A1 and its sheets land in column 5.
            // With -1 no index matches and all five are left unticked.
            for (int i = 0; i < 5; ++i) r.CheckDlgButton(folio::CDwgListRowDlg::IDC_A0 + i, i == size);
            r.PressButton(ui::IDOK);
        });
        // The ASSERT leaves only this helper when it fails; the calling test goes on.
        ASSERT_TRUE(d.PressButton(CDwgListDlg::IDC_EDIT));
    }
    ui::TestDriver driver;
};

TEST_P(CatalogueDialogTest, OpensOnTheUsersSubProjectWithItsRowsAndWritesTheRowFile) {
    CDwgListDlg dlg;
    const int rc = run(dlg, [&](ui::Dialog& d) {
        EXPECT_EQ(d.GetWindowText(), "绘制图纸目录 (当前用户: 王工)");
        auto& projects = *d.Item<ui::ComboBox>(CDwgListDlg::IDC_PROJECT);
        ASSERT_EQ(projects.GetCount(), 2);
        EXPECT_EQ(projects.GetLBText(0), "滨江花园");
        EXPECT_EQ(projects.GetLBText(1), "    一期住宅") << "four blanks a level";
        EXPECT_EQ(projects.GetCurSel(), 1) << "the user's own project";
        auto& specialities = *d.Item<ui::ComboBox>(CDwgListDlg::IDC_SPECIALITY);
        ASSERT_EQ(specialities.GetCount(), 2);
        EXPECT_EQ(specialities.GetLBText(specialities.GetCurSel()), "建筑");
        EXPECT_EQ(d.Item<ui::ComboBox>(CDwgListDlg::IDC_FONT)->GetWindowText(), "zList");
        EXPECT_EQ(column(d, 3), (std::vector<std::string>{"总平面图", "一层平面图", "立面图"})) << "state 4 left out";
        EXPECT_EQ(column(d, 5), (std::vector<std::string>{"1", " ", " "}));
        EXPECT_EQ(column(d, 7), (std::vector<std::string>{" ", "1", "1"})) << "a3 and A3-1 count as A3";
        EXPECT_EQ(d.GetDlgItemText(CDwgListDlg::IDC_TOTALS), "共 3 张图纸\n（A1: 1， A3: 2）");
        EXPECT_TRUE(d.Item<ui::Button>(CDwgListDlg::IDC_USE_TEMPLATE)->IsWindowEnabled());
        EXPECT_FALSE(d.Item<ui::Button>(CDwgListDlg::IDC_TEMPLATES)->IsWindowEnabled()) << "自定义模板 is off";
        EXPECT_TRUE(d.Item<ui::Button>(CDwgListDlg::IDC_LAYOUT)->IsWindowEnabled());
        select(d, {0});
        edit(d, "3", 1);
        // The first row was one A1 sheet and now counts three, so the total goes from 3 to 3 + 1 +
        // 1 = 5 although there are still three rows.
        EXPECT_EQ(d.GetDlgItemText(CDwgListDlg::IDC_TOTALS), "共 5 张图纸\n（A1: 3， A3: 2）") << "a cell of 3: n + 2";
        // The edited row stays selected, so a following command would act on it again.
        EXPECT_EQ(selected(d), std::vector<int>{0});
        d.PressButton(ui::IDOK);
    });
    // A refused OK ends in IDCANCEL through run(); the first message box then says why.
    ASSERT_EQ(rc, ui::IDOK) << (driver.MessageTexts().empty() ? "" : driver.MessageTexts()[0]);
    EXPECT_TRUE(driver.Faults().empty());
    std::string expected;
    for (const auto& line : ExpectedRowFile()) expected += line + "\n";
    // The file is compared byte for byte, each line ended by a newline, the last one too.
    EXPECT_EQ(zt::ReadFile(folio::RowFilePath()), expected);
    EXPECT_EQ(dlg.fontName, "zList");
    EXPECT_EQ(dlg.rowFileIds, (std::vector<unsigned>{1, 2, 3}));
}

TEST_P(CatalogueDialogTest, TheNextOpeningOfTheSameUserTakesTheChoicesBackAnotherUsersNone) {
    CDwgListDlg first;
    ASSERT_EQ(run(first, [&](ui::Dialog& d) {
                  // The layout dialog opens from within this one, so its handler is queued here,
                  // ahead of the IDC_LAYOUT press.
                  driver.QueueDialog("CDwgListStyleDlg", [](ui::Dialog& s) {
                      EXPECT_TRUE(s.Item<ui::Button>(folio::CDwgListStyleDlg::kLayoutIds[17])->IsWindowEnabled());
                      // The index into kLayoutIds is the layout number: pressing entry 1 gives
                      // layoutNo 1.
                      s.PressButton(folio::CDwgListStyleDlg::kLayoutIds[1]);
                      s.SetDlgItemText(folio::CDwgListStyleDlg::IDC_SCALE, "125.50");
                      s.PressButton(ui::IDOK);
                  });
                  d.PressButton(CDwgListDlg::IDC_LAYOUT);
                  d.PressButton(ui::IDOK);
              }),
              ui::IDOK);
    EXPECT_EQ(first.layoutNo, 1);
    EXPECT_DOUBLE_EQ(first.scale, 125.5);
    std::vector<std::string> lines;
    ASSERT_EQ(folio::ReadRowFile(lines), 1);
    EXPECT_EQ(lines[11], "1");
    EXPECT_EQ(lines[19], "125.50");

    sql("INSERT INTO dwgliststamp (id, name, recordnum, recordhight, pagenum) VALUES (0, '更早', 20, 8, 1)");
    struct Case {
        int user;
        int layoutNo;
        // User 901 gets the layout back and the scale as 125, the whole part of the 125.50
        // written. User 902 has no choices of his own and gets layout 0 and scale 100.
        double scale;
    } cases[] = {{901, 1, 125}, {902, 0, 100}};
    for (const auto& c : cases) {
        foliotest::LogIn(c.user);
        CDwgListDlg again;
        // The empty handler makes run() cancel, so the members hold what the opening itself put
        // there.
        run(again, [](ui::Dialog&) {});
        EXPECT_EQ(again.layoutNo, c.layoutNo) << c.user;
        EXPECT_DOUBLE_EQ(again.scale, c.scale) << c.user;
        if (c.user == 902) {
            // Without earlier choices the dialog must still settle on some template; -1 would mean
            // none was set.
            EXPECT_NE(again.templateId, -1);
        }
    }
}

TEST_P(CatalogueDialogTest, RowsMoveUpDownAndToARowAndEditChangesTheFirstSelected) {
    CDwgListDlg dlg;
    run(dlg, [&](ui::Dialog& d) {
        for (int k = 4; k <= 6; ++k) {
            driver.QueueDialog("CDwgListRowDlg", [k](ui::Dialog& r) {
                // The row dialog offers the next free number: with three rows in the list the
                // first added one gets 4.
                EXPECT_EQ(r.GetDlgItemText(folio::CDwgListRowDlg::IDC_SEQ), std::to_string(k));
                r.SetDlgItemText(folio::CDwgListRowDlg::IDC_NAME, "图" + std::to_string(k));
                r.PressButton(ui::IDOK);
            });
            select(d, {});
            ASSERT_TRUE(d.PressButton(CDwgListDlg::IDC_ADD));
        }
        const std::vector<std::string> names = {"总平面图", "一层平面图", "立面图", "图4", "图5", "图6"};
        ASSERT_EQ(column(d, 3), names);
        EXPECT_EQ(column(d, 0), (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));

        // One selected row at the edge refuses the whole move: with rows 0 and 2 selected, row 2
        // stays put as well. With nothing selected, IDC_UP has a wording of its own.
        struct Refusal {
            int button;
            std::vector<int> rows;
            const char* message;
        } refusals[] = {{CDwgListDlg::IDC_UP, {0, 2}, "待移记录已经置首，无法再上移！"},
                        {CDwgListDlg::IDC_DOWN, {3, 5}, "待移记录已经置尾，无法再下移！"},
                        {CDwgListDlg::IDC_UP, {}, "至少选择一条记录!"},
                        {CDwgListDlg::IDC_DOWN, {}, "请选择一条记录!"},
                        {CDwgListDlg::IDC_MOVE, {}, "请选择一条记录!"},
                        {CDwgListDlg::IDC_EDIT, {}, "请选择一条记录!"},
                        {CDwgListDlg::IDC_REMOVE, {}, "请选择一条记录!"}};
        for (const auto& r : refusals) {
            driver.ClearMessages();
            select(d, r.rows);
            // Enabled by hand so that the press reaches the command's own check, whatever state
            // the selection left the button in.
            d.EnableDlgItem(r.button, true);
            d.PressButton(r.button);
            EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{r.message});
            EXPECT_EQ(column(d, 3), names) << "nothing moved";
        }

        select(d, {1, 2});
        driver.QueueDialog("CMoveRowDlg", [](ui::Dialog& m) {
            // The target is a row number counted from 1, and the block goes in front of that row.
            // Rows 2 and 3 thus land before 图5, number 5, and end at indexes 2 and 3 because their
            // old places closed up.
            m.SetDlgItemText(folio::CMoveRowDlg::IDC_TARGET, "5");
            m.PressButton(ui::IDOK);
        });
        d.PressButton(CDwgListDlg::IDC_MOVE);
        EXPECT_EQ(column(d, 3), (std::vector<std::string>{"总平面图", "图4", "一层平面图", "立面图", "图5", "图6"}));
        EXPECT_EQ(selected(d), (std::vector<int>{2, 3}));
        EXPECT_EQ(column(d, 0), (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));

        // The selection travels with the rows, so further presses move the same two: up from
        // indexes 2 and 3 to 1 and 2, then down twice to 3 and 4.
        d.PressButton(CDwgListDlg::IDC_UP);
        EXPECT_EQ(column(d, 3), (std::vector<std::string>{"总平面图", "一层平面图", "立面图", "图4", "图5", "图6"}));
        EXPECT_EQ(selected(d), (std::vector<int>{1, 2}));
        d.PressButton(CDwgListDlg::IDC_DOWN);
        d.PressButton(CDwgListDlg::IDC_DOWN);
        EXPECT_EQ(column(d, 3), (std::vector<std::string>{"总平面图", "图4", "图5", "一层平面图", "立面图", "图6"}));

        // 编辑 with two rows selected shows and changes the first of them.
        select(d, {0, 4});
        std::string shown;
        edit(d, "2", 0, &shown, "改");
        EXPECT_EQ(shown, "总平面图");
        EXPECT_EQ(column(d, 3), (std::vector<std::string>{"改", "图4", "图5", "一层平面图", "立面图", "图6"}));
        EXPECT_EQ(column(d, 4)[0], "2");
        // Choosing another size empties the old cell: the sheets now stand under A0 and nothing is
        // left under A1.
        EXPECT_EQ(column(d, 5)[0], "");
        // No size chosen: all five size cells are emptied.
        select(d, {4});
        edit(d, "1", -1);
        for (int c = 4; c <= 8; ++c) EXPECT_EQ(column(d, c)[4], "") << c;

        // The answer to the confirming message box must be waiting before IDC_REMOVE is pressed.
        driver.Answer(ui::IDOK);
        select(d, {0, 5});
        d.PressButton(CDwgListDlg::IDC_REMOVE);
        EXPECT_EQ(column(d, 3), (std::vector<std::string>{"图4", "图5", "一层平面图", "立面图"}));
        EXPECT_EQ(driver.Messages().back().caption, "警告");

        // A header click sorts; OK writes the rows in that order, numbered anew.
        d.Item<ui::ListCtrl>(CDwgListDlg::IDC_ROWS)->UserClickHeader(3);
        d.PressButton(ui::IDOK);
    });
    std::vector<std::string> lines;
    ASSERT_EQ(folio::ReadRowFile(lines), 1);
    // 20 header lines and one line for each of the four rows left.
    ASSERT_EQ(lines.size(), 24u);
    // A row's line starts with its number, with $ as the separator. The numbers follow the sorted
    // order, so the last of the four lines carries 4.
    EXPECT_EQ(lines[20].substr(0, 2), "1$");
    EXPECT_EQ(folio::ParseRowFields(lines[23]).seqNo, "4");
}

TEST_P(CatalogueDialogTest, OkWithoutAnyCatalogueTemplateIsRefusedAndWritesNothing) {
    sql("DELETE FROM dwgliststamp");
    CDwgListDlg dlg;
    const int rc = run(dlg, [&](ui::Dialog& d) {
        // The press itself may report either result; what counts is that the dialog stays open
        // after it.
        EXPECT_FALSE(d.PressButton(ui::IDOK) && d.isEnded());
        EXPECT_FALSE(d.isEnded());
    });
    EXPECT_EQ(rc, ui::IDCANCEL);
    EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{"未找到图纸目录模板，请先建立模板后再绘制！"});
    EXPECT_EQ(driver.Messages()[0].caption, "图纸目录");
    std::vector<std::string> lines;
    // ReadRowFile gives 0 here, where no row file was written, and 1 in the tests where OK went
    // through.
    EXPECT_EQ(folio::ReadRowFile(lines), 0);
}

TEST_P(CatalogueDialogTest, AProjectWithoutDrawingsOfTheSpecialityWritesTheHeaderOnly) {
    sql("DELETE FROM drattributes");
    CDwgListDlg dlg;
    ASSERT_EQ(run(dlg, [&](ui::Dialog& d) {
                  EXPECT_EQ(d.GetDlgItemText(CDwgListDlg::IDC_TOTALS), "当前项目对应的专业没有图纸，若绘制将只生成目录表头");
                  d.PressButton(ui::IDOK);
              }),
              ui::IDOK);
    std::vector<std::string> lines;
    ASSERT_EQ(folio::ReadRowFile(lines), 1);
    // Only the 20 header lines, with no row line after them.
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines[7], "BJ-1") << "the project's own number";
    EXPECT_EQ(lines[9], "0");
}

// A TEST_P suite runs only once it is instantiated; this line gives the tests above their engines.
ZT_INSTANTIATE_ENGINES(CatalogueDialogTest);

// The header values the layouts ask for.
class CatalogueQueryTest : public foliotest::CatalogueDataTest {};

// A missing row and a failed query are told apart by the result: the first still returns true, the
// second false. For a missing row GetPprjName leaves the caller's text alone, while getBuilderUnit
// empties it.
TEST_P(CatalogueQueryTest, TopProjectNameAndBuilderUnitWithTheirFailures) {
    std::string name = "kept", unit = "kept";
    EXPECT_TRUE(folio::GetPprjName(11, name));
    EXPECT_EQ(name, "滨江花园") << "the top's level name, trimmed";
    name = "kept";
    EXPECT_TRUE(folio::GetPprjName(99, name));
    EXPECT_EQ(name, "kept") << "no level row";
    EXPECT_TRUE(folio::getBuilderUnit(10, unit));
    EXPECT_EQ(unit, "滨江置业");
    EXPECT_TRUE(folio::getBuilderUnit(99, unit));
    EXPECT_EQ(unit, "") << "no such project";
    EXPECT_EQ(folio::getCustomerName(10), "滨江置业");
    // Renaming the tables makes the queries themselves fail, so this comes after every check that
    // needs them.
    sql("ALTER TABLE project_levels RENAME TO project_levels_gone");
    sql("ALTER TABLE projects RENAME TO projects_gone");
    name = unit = "kept";
    EXPECT_FALSE(folio::GetPprjName(11, name));
    EXPECT_FALSE(folio::getBuilderUnit(10, unit));
    // On a failed query the caller's text is left as it was, unlike the empty text for an unknown
    // project.
    EXPECT_EQ(unit, "kept");
}

ZT_INSTANTIATE_ENGINES(CatalogueQueryTest);

}  // namespace
