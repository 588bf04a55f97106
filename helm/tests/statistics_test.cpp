// The statistics commands of the main frame driven offscreen: the project
// count sheet, the project pages, the output register kept in "report.dat",
// the plot statistics with their details and the sheet prices; the reports
// saved, loaded and printed to PDF.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <QTabBar>

#include "adodb/adodb.h"
#include "reference/dictionary_dlg.h"
#include "shell/helm_app.h"
#include "shell/main_frame.h"
#include "shell/resource.h"
#include "shell_fixture.h"
#include "statistics/output_stat_dlg.h"
#include "statistics/plot_stat_dlg.h"
#include "statistics/statistics.h"
#include "statistics/sys_stat_sheet.h"
#include "tree_fixture.h"
#include "ui/choosers.h"
#include "ui/print.h"
#include "ui/report_file.h"
#include "win/gbk.h"

namespace ht {
namespace {

namespace fs = std::filesystem;
using namespace helmapp;

// These ids stand again as plain 10, 20 and 99 in the seed rows below, in SQL strings where the
// compiler cannot tie them together. Changing a constant means changing those rows too.
constexpr int kStatisticsBoss = 10;     // sees every project
constexpr int kManager = 20;  // manages project 3 only
constexpr int kNobody = 30;

// The column count is read at each call because the grids gain and lose columns when a page is
// refreshed. Comparing the whole vector therefore checks the width of a row as well as its texts.
std::vector<std::string> rowOf(const ui::GridCtrl& g, int r) {
    std::vector<std::string> out;
    for (int c = 0; c < g.GetColumnCount(); ++c) out.push_back(g.GetItemText(r, c));
    return out;
}

// The seed is shared by all the parameterized tests here, and many expected texts and sums are
// worked out from it, so a changed row can break several tests. Dialogs are answered ahead of
// time: a handler or an answer is queued first, and the button that opens the dialog is pressed
// afterwards.
class StatisticsTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // A skip inside the base SetUp returns from that function only, so without this check the
        // inserts below would still run.
        if (IsSkipped()) return;
        addUser(kStatisticsBoss, "boss", "pw", "总工", {1, 51, 52, 53, 91, 92, 93}, 1);
        addUser(kManager, "wang", "pw", "王工", {1});
        addUser(kNobody, "idle", "pw", "闲人", {1});
        // Old rows go first, so the ids and names below are the only ones and the fixed ids used
        // by files and assignments point at known texts.
        exec("DELETE FROM specialities");
        exec("INSERT INTO specialities (id, name) VALUES (1, '建筑'), (2, '结构'), (3, '电气')");
        exec("DELETE FROM wstage");
        exec("INSERT INTO wstage (id, name) VALUES (1, '设计'), (2, '校对'), (4, '审核')");
        // Each row carries its own edge case. Projects 1 and 2 begin on the same day, one at
        // midnight and one at 09:30, for the date range. Project 3 has a comma in its name, for
        // the report files. Project 4 has status 1 while its child 5 has status 0. Manager 99 of
        // project 5 is not among the users added here.
        struct P {
            int id;
            const char* name;
            const char* number;
            int manager, status;
            const char* begin;
            const char* marks;
        } projects[] = {{1, "总院", "Z-1", kStatisticsBoss, 0, "2026-01-10 00:00:00", "1010101"},
                        {2, "分院", "F-2", kStatisticsBoss, 0, "2026-01-10 09:30:00", "11"},
                        {3, "一期,北", "Y-3", kManager, 0, "2026-01-09 08:00:00", "0000000"},
                        {4, "塔楼", "T-4", kStatisticsBoss, 1, "2026-02-01 00:00:00", ""},
                        {5, "塔楼副楼", "T-5", 99, 0, "2026-02-02 00:00:00", "1"}};
        // The figures shared by all five projects come back in the output register: 12 levels up
        // and 2 down make 14, and the charges 5000 and 1500 make 6500.00.
        for (const P& p : projects)
            exec("INSERT INTO projects (id, name, prjnumber, manager, organizer, pstatus, begintime, marks, uplevels, "
                 "downlevels, upfloor, downfloor, uparea, downarea, charge, nocharge) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 12, 2, 40.5, 6, 1000, 200.25, 5000, 1500)",
                 {p.id, p.name, p.number, p.manager, p.manager == 99 ? 0 : p.manager, p.status,
                  dbops::DateParam(p.begin), p.marks});
        setSetting("AuditCenter", "1");
        // This builds two chains: 1 over 2 over 3, and 4 over 5. The level of project 3 is named
        // "一期" while the project itself is "一期,北"; the project pages are expected to show the
        // project's name.
        exec("INSERT INTO project_levels (ccode, pcode, name, flag) VALUES (3, 2, '一期', 0), (2, 1, '分院', 0), "
             "(5, 4, '副楼', 0)");
        // User 20 stands twice in project 3, in stages 1 and 4, and once in project 4, so a list
        // with one row per assignment differs from a list with one row per person.
        exec("INSERT INTO assign (pid, userid, wid, specialty) VALUES (3, 20, 1, 1), (3, 10, 2, 2), (4, 20, 4, 1), "
             "(3, 20, 4, 1)");
        // Project 3 gets one dxf and one pdf file. The count sheet counts both, while the drawing
        // list and the plot statistics are expected to pass over the pdf. The comma and the "_0"
        // in the first name test how names are shown.
        exec("INSERT INTO drfiles (fid, name, fileext, pid, spec, wstage, lastversion, create_by, create_date) VALUES "
             "(100, '图,一_0', 'dxf', 3, 1, 1, 1, 20, ?), (101, '说明', 'pdf', 3, 1, 1, 1, 20, ?), "
             "(102, '总图', 'dxf', 4, 2, 1, 1, 10, ?)",
             {dbops::DateParam("2026-03-01 10:00:00"), dbops::DateParam("2026-03-01 10:00:00"),
              dbops::DateParam("2026-03-02 10:00:00")});
        exec("INSERT INTO drfilehistory (fid, version, actdate, currentuid, dwgsize) VALUES (100, 1, ?, 10, 'a1'), "
             "(101, 1, ?, 10, 'a4'), (102, 1, ?, 10, 'a0')",
             {dbops::DateParam("2026-03-05 10:00:00"), dbops::DateParam("2026-03-05 10:00:00"),
              dbops::DateParam("2026-03-06 10:00:00")});
    }

    // The cast is to a reference, so a dialog of another type throws std::bad_cast at once instead
    // of giving a null pointer.
    CPropSysStat& sheet(ui::Dialog& d) { return dynamic_cast<CPropSysStat&>(d); }
    std::string file(const std::string& name) const { return tmp_.file(name); }
    // The next file dialog chooses the path.
    void choose(const std::string& path) {
        // The path is captured by value because the handler runs only when the dialog opens, after
        // this function and its argument are gone. Call this before pressing the button that opens
        // the dialog.
        driver_->QueueDialog("CFileDialog", [path](ui::Dialog& d) {
            dynamic_cast<ui::PathChooser&>(d).Choose(path);
            d.PressButton(ui::IDOK);
        });
    }
    // As with choose(), this only queues the answer and must come before the print button is
    // pressed. The PDF exists only after that press.
    void printTo(const std::string& pdf) {
        driver_->QueueDialog("CPrintDialog", [pdf](ui::Dialog& d) {
            dynamic_cast<ui::PrintDialog&>(d).ChoosePdf(pdf);
            d.PressButton(ui::IDOK);
        });
    }
    // Requires a finished PDF. Every page must carry the title and its own number out of the
    // total, so a heading printed on the first page alone fails here.
    void expectPrinted(const std::string& pdf, const std::string& title) {
        const int pages = PdfPages(pdf);
        // A failed ASSERT leaves only this helper; the calling test is marked failed but goes on.
        ASSERT_GE(pages, 1) << pdf;
        // The layout puts its own runs of blanks between spaced characters.
        auto squeeze = [](std::string t) {
            // Blanks are removed from both the title and the page text, so "出 图 登 记" is compared
            // as "出图登记" and the page mark as "Page1of2". Line breaks stay, so the title must stand
            // on one line.
            std::erase(t, ' ');
            return t;
        };
        for (int p = 1; p <= pages; ++p) {
            const std::string text = squeeze(PdfText(pdf, p));
            EXPECT_NE(text.find(squeeze(title)), std::string::npos) << pdf << " page " << p << "\n" << text.substr(0, 400);
            EXPECT_NE(text.find("Page" + std::to_string(p) + "of" + std::to_string(pages)), std::string::npos);
        }
    }
    zt::TempDir tmp_{"zunro-stats"};
};

TEST_P(StatisticsTest, SystemSheetCountsProjectsAndItsReportsRoundTrip) {
    startAs(kStatisticsBoss);
    withDialog(helmapp::ID_SYSTEM_STAT, "CPropSysStat", [&](ui::Dialog& d) {
        EXPECT_EQ(sheet(d).GetPageCount(), 1);
        EXPECT_EQ(d.GetWindowText(), "系统统计");
        CPropSysStatPage1& page = sheet(d).m_sysPage1;
        ui::GridCtrl& g = page.grid;
        // Every project whose manager is a user, with its file count (all files).
        EXPECT_EQ(rowOf(g, 0), (std::vector<std::string>{"序号", "项目名/项目号", "创建时间", "创建人", "图档数量"}));
        std::map<std::string, std::vector<std::string>> byId;
        // The first column holds the project's id and not a running number, which makes it usable
        // as a key. The filtered list further down shows it: its two rows read 1 and 3.
        for (int r = 1; r < g.GetRowCount(); ++r) byId[g.GetItemText(r, 0)] = rowOf(g, r);
        EXPECT_EQ(byId.size(), 4u);
        EXPECT_EQ(byId["3"], (std::vector<std::string>{"3", "一期,北/Y-3", "2026.01.09", "王工", "2"}));
        EXPECT_EQ(byId["1"][4], "0");
        // Project 5 is the one whose manager 99 is no user, so four of the five seeded projects
        // remain.
        EXPECT_EQ(byId.count("5"), 0u);

        // A range ending on the creation day counts only a creation at midnight.
        page.CheckRadioButton(CPropSysStatPage1::IDC_ALL_PROJECTS, CPropSysStatPage1::IDC_IN_RANGE,
                              CPropSysStatPage1::IDC_IN_RANGE);
        page.Item<ui::DateTimeCtrl>(CPropSysStatPage1::IDC_FROM)->SetTime({2026, 1, 1});
        // With the end on 10 January, project 1 (created that day at 00:00) is in and project 2
        // (the same day at 09:30) is out. Project 3, from 9 January, is in, and project 4, from
        // February, is out.
        page.Item<ui::DateTimeCtrl>(CPropSysStatPage1::IDC_TO)->SetTime({2026, 1, 10});
        page.PressButton(IDC_STAT_REFRESH);
        std::set<std::string> ids;
        for (int r = 1; r < g.GetRowCount(); ++r) ids.insert(g.GetItemText(r, 0));
        EXPECT_EQ(ids, (std::set<std::string>{"1", "3"}));

        // Saved and loaded again, also with a cell holding "," and a quote.
        g.SetItemText(1, 1, "改,\"名\"");
        // Taken after the edit, so the comparison below covers the cell with the comma and the
        // quotes too.
        const auto before = g.RowTexts();
        choose(file("count.txt"));
        page.PressButton(IDC_STAT_SAVE);
        // Emptying the grid first proves that the rows compared below come from the file and are
        // not simply left over.
        g.DeleteAllItems();
        choose(file("count.txt"));
        page.PressButton(IDC_STAT_LOAD);
        EXPECT_EQ(g.RowTexts(), before);

        // An older file: GBK with CRLF, unquoted.
        std::ofstream(file("old.txt"), std::ios::binary) << win::utf8ToGbk("序号,项目名/项目号\r\n1,老项目/L-1\r\n");
        choose(file("old.txt"));
        page.PressButton(IDC_STAT_LOAD);
        // The grid takes the shape of the file: two columns here, where the report had five.
        // RowTexts includes the heading row, and no carriage return may stay on the last cell of a
        // line.
        EXPECT_EQ(g.RowTexts(), (ui::ReportRows{{"序号", "项目名/项目号"}, {"1", "老项目/L-1"}}));

        // A 1,000-row report loads whole.
        std::string many = "序号,名称\n";
        for (int i = 1; i <= 1000; ++i) many += std::to_string(i) + ",p" + std::to_string(i) + "\n";
        std::ofstream(file("many.txt")) << many;
        choose(file("many.txt"));
        page.PressButton(IDC_STAT_LOAD);
        // One heading row and 1000 data rows. The heading is row 0, so the last project stands at
        // index 1000.
        EXPECT_EQ(g.GetRowCount(), 1001);
        EXPECT_EQ(g.GetItemText(1000, 1), "p1000");

        // Printed under the page's title on every page.
        printTo(file("count.pdf"));
        page.PressButton(IDC_STAT_PRINT);
        // The thousand rows loaded above are still in the grid, so the print must run over several
        // pages. Without them the check of the title on every page would prove little.
        EXPECT_GE(PdfPages(file("count.pdf")), 2);
        expectPrinted(file("count.pdf"), "系统项目统计报告");
        SaveDialogPicture(d, "stat_project_count", GetParam(), 760, 520);
        d.PressButton(ui::IDOK);
    });
}

TEST_P(StatisticsTest, ProjectPagesListTheTreeCheckRightsAndKeepColumns) {
    startAs(kManager);
    withDialog(helmapp::ID_PROJECT_STAT, "CPropSysStat", [&](ui::Dialog& d) {
        CPropSysStat& s = sheet(d);
        ASSERT_EQ(s.GetPageCount(), 2);
        EXPECT_EQ(s.GetPage(0)->caption(), "人员统计");
        EXPECT_EQ(s.GetPage(1)->caption(), "图档统计");
        // The members' names run against the page order: page 0 of the sheet is m_projPage2 and
        // page 1 is m_projPage1.
        CPropProjStatPage2& members = s.m_projPage2;
        auto* combo = members.Item<ui::ComboBox>(IDC_STAT_PROJECT);
        // The managed project below its two ancestors, each listed once.
        std::vector<std::string> entries;
        // Depth is shown by four leading blanks a level, so comparing the raw texts checks the
        // order and the nesting together.
        for (int i = 0; i < combo->GetCount(); ++i) entries.push_back(combo->GetLBText(i));
        EXPECT_EQ(entries, (std::vector<std::string>{"总院", "    分院", "        一期,北"}));
        // The page starts on the project the user manages, although the two ancestors stand above
        // it in the list.
        EXPECT_EQ(members.ChosenProject(), 3);
        // Members by first name, one row per assignment.
        EXPECT_EQ(rowOf(members.grid, 0),
                  (std::vector<std::string>{"序号", "姓名", "登录名", "专业", "项目中的角色", "参与的图档数量"}));
        // The heading and three assignments to project 3: two of user 20 and one of user 10.
        EXPECT_EQ(members.grid.GetRowCount(), 4);
        EXPECT_EQ(rowOf(members.grid, 1)[1], "王工");
        EXPECT_EQ(rowOf(members.grid, 3), (std::vector<std::string>{"3", "总工", "boss", "结构", "校对", "0"}));
        // Every project of every member, with the count over the whole system.
        members.CheckDlgButton(1116, 1);
        members.CheckDlgButton(1117, 1);
        members.PressButton(IDC_STAT_REFRESH);
        // A multiset leaves the row order open but still notices a row that appears twice.
        std::multiset<std::string> rows;
        for (int r = 1; r < members.grid.GetRowCount(); ++r) {
            auto row = rowOf(members.grid, r);
            rows.insert(row[1] + "|" + row[4] + "|" + row[5] + "|" + row[6] + "|" + row[7]);
        }
        EXPECT_EQ(rows, (std::multiset<std::string>{"王工|2|设计|1|一期,北", "王工|2|审核|1|一期,北",
                                                    "王工|2|审核|0|塔楼", "总工|1|校对|0|一期,北"}));
        // An ancestor added only for the tree is refused.
        driver_->ClearMessages();
        // The answer has to be waiting before the refresh is pressed, because the message box
        // opens during that press. Clearing the messages first makes the list below hold this one
        // refusal alone.
        driver_->Answer(ui::IDOK);
        combo->SetCurSel(0);
        members.PressButton(IDC_STAT_REFRESH);
        EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{"该项目您无权统计!"});

        ASSERT_TRUE(s.SetActivePage(1));
        CPropProjStatPage1& drawings = s.m_projPage1;
        // The heading and a single drawing: of the two files in project 3 the pdf is left out.
        ASSERT_EQ(drawings.grid.GetRowCount(), 2);
        const auto row = rowOf(drawings.grid, 1);
        ASSERT_EQ(row.size(), 11u);
        // The stored "图,一_0" with extension dxf is shown without "_0", and its comma becomes the
        // full-width one, so the name holds no separator of the report file.
        EXPECT_EQ(row[1], "图，一.dxf");
        EXPECT_EQ(row[2], "王工");
        EXPECT_EQ(row[5], "总工");
        EXPECT_EQ(row[6], "设计");
        EXPECT_EQ(row[7], "");
        EXPECT_EQ(row[9], "1");
        EXPECT_EQ(row[10], "建筑");
        // Nine boxes are cleared, which takes nine of the eleven columns away and leaves the
        // number and the file name.
        for (int id : {1107, 1108, 1109, 1110, 1111, 1112, 1113, 1114, 1106}) drawings.CheckDlgButton(id, 0);
        drawings.PressButton(IDC_STAT_REFRESH);
        EXPECT_EQ(rowOf(drawings.grid, 0), (std::vector<std::string>{"序号", "图档文件名"}));
        EXPECT_EQ(rowOf(drawings.grid, 1), (std::vector<std::string>{"1", "图，一.dxf"}));
        printTo(file("drawings.pdf"));
        drawings.PressButton(IDC_STAT_PRINT);
        expectPrinted(file("drawings.pdf"), "[一期,北]项目图档统计报告");
        d.PressButton(ui::IDOK);
    });

    // Nothing managed and no right to every project: told, and the sheet closes.
    stop();
    // Project 3 belongs to user 20 and this user manages nothing, so the sheet has no project to
    // offer.
    startAs(kNobody);
    driver_->ClearMessages();
    driver_->Answer(ui::IDOK);
    CPropSysStat s("项目统计", nullptr, 0, false);
    // The handler presses nothing, so the test leaves the closing to the sheet, and the result
    // below has to be IDCANCEL.
    driver_->QueueDialog("CPropSysStat", [](ui::Dialog&) {});
    EXPECT_EQ(s.DoModal(), ui::IDCANCEL);
    EXPECT_EQ(driver_->MessageTexts(),
              std::vector<std::string>{"对不起,您目前还未创建任何项目!系统无法帮您进行项目统计!"});
}

// The project statistics list the managed projects in the tree at the same
// cost whether the manager has 2 projects or 27: their names and parents are
// read once, not once each.
TEST_P(StatisticsTest, ProjectPagesCostTheSameWhateverTheProjects) {
    // Adds the ids from "from" up to but not including "to". Even ids go below project 3 and odd
    // ids get parent 0, so both the nested and the top-level case grow.
    const auto addProjects = [&](int from, int to) {
        for (int p = from; p < to; ++p) {
            exec("INSERT INTO projects (id, name, prjnumber, manager, organizer, pstatus) VALUES (?, ?, ?, ?, ?, 0)",
                 {p, "项目" + std::to_string(p), "N-" + std::to_string(p), kManager, kManager});
            exec("INSERT INTO project_levels (ccode, pcode, name, flag) VALUES (?, ?, ?, 0)",
                 {p, p % 2 ? 0 : 3, "项目" + std::to_string(p)});
        }
    };
    startAs(kManager);
    const auto open = [&](std::vector<std::string>& entries) {
        entries.clear();
        // The counter keeps running, so the cost of one opening is the difference between two
        // readings. No other statements may be sent between them.
        const uint64_t before = adodb::StatementsSent();
        withDialog(helmapp::ID_PROJECT_STAT, "CPropSysStat", [&](ui::Dialog& d) {
            auto* combo = sheet(d).m_projPage2.Item<ui::ComboBox>(IDC_STAT_PROJECT);
            for (int i = 0; i < combo->GetCount(); ++i) entries.push_back(combo->GetLBText(i));
            EXPECT_EQ(sheet(d).m_projPage2.ChosenProject(), 3);
            d.PressButton(ui::IDOK);
        });
        return adodb::StatementsSent() - before;
    };
    std::vector<std::string> few, many;
    addProjects(6, 7);
    // The count of this first opening is dropped, so statements sent only the first time do not
    // make the small case look dearer than the large one.
    open(few);
    const uint64_t atFew = open(few);
    EXPECT_EQ(few, (std::vector<std::string>{"总院", "    分院", "        一期,北", "            项目6"}));
    addProjects(7, 32);
    const uint64_t atMany = open(many);
    // Equality is the point: one extra statement per project would add 25 here.
    EXPECT_EQ(atMany, atFew);
    // 6 and the even ones below 一期, the odd ones at the top.
    ASSERT_EQ(many.size(), 29u);
    // rfind with start position 0 can match only at the very beginning, so this counts entries
    // that start with the text. The blanks in the lead therefore tell nested entries from
    // top-level ones.
    const auto starting = [&](const std::string& lead) {
        return std::count_if(many.begin(), many.end(), [&](const std::string& e) { return e.rfind(lead, 0) == 0; });
    };
    // Ids 6 to 31 are 26 projects, 13 even and 13 odd. Together with the three seeded entries they
    // make the 29 above.
    EXPECT_EQ(starting("            项目"), 13);
    EXPECT_EQ(starting("项目"), 13);
    EXPECT_EQ(std::count(many.begin(), many.end(), "        一期,北"), 1);
}

TEST_P(StatisticsTest, OutputRegisterKeepsHandEntriesBetweenUses) {
    for (int id = 6; id <= 8; ++id)
        exec("INSERT INTO projects (id, name, prjnumber, manager, pstatus) VALUES (?, ?, ?, 10, 0)",
             {id, "项目" + std::to_string(id), "N-" + std::to_string(id)});
    startAs(kStatisticsBoss);
    const std::string reportDat = COutputRegisterDlg::RegisterPath();
    // The register outlives a test because it lies outside the temporary folder, and a file left
    // from an earlier run would bring its hand entries into this one.
    fs::remove(reportDat);
    withDialog(helmapp::ID_OUTPUT_STAT, "COutputStatDlg", [&](ui::Dialog& d) {
        auto& dlg = dynamic_cast<COutputStatDlg&>(d);
        // In progress: the finished tower and so its wing are not listed.
        EXPECT_EQ(d.IsDlgButtonChecked(COutputStatDlg::IDC_IN_PROGRESS), 1);
        std::set<unsigned> shown;
        for (unsigned id : dlg.TickedProjects()) shown.insert(id);
        // Project 4 has status 1. Project 5 is itself in progress but hangs below 4, so it goes as
        // well.
        EXPECT_EQ(shown, (std::set<unsigned>{1, 2, 3, 6, 7, 8}));
        d.PressButton(COutputStatDlg::IDC_ALL);
        shown.clear();
        for (unsigned id : dlg.TickedProjects()) shown.insert(id);
        EXPECT_EQ(shown, (std::set<unsigned>{1, 2, 3, 4, 5, 6, 7, 8}));
        // Five ticked projects: 25 rows.
        for (ui::HTREEITEM h = dlg.projectTree.GetRootItem(); h; h = dlg.projectTree.GetNextItemInOrder(h)) {
            const auto id = dlg.projectTree.GetItemData(h);
            // The item with id 0 belongs to no seeded project, so five projects are ticked. The
            // register then has 5 heading rows and 4 rows for each project: 5 + 5 * 4 = 25.
            dlg.projectTree.SetCheck(h, id == 0 || id == 1 || id == 3 || id == 4 || id == 6 || id == 7);
        }
        driver_->QueueDialog("COutputRegisterDlg", [&](ui::Dialog& r) {
            auto& reg = dynamic_cast<COutputRegisterDlg&>(r);
            ui::GridCtrl& g = reg.grid;
            EXPECT_EQ(g.GetRowCount(), 25);
            EXPECT_EQ(g.GetColumnCount(), 26);
            EXPECT_EQ(g.GetItemText(0, 0), "登记日期");
            // Any cell inside a merged area gives the whole area. The calls below mostly ask from
            // a cell other than the top left one, to show that the entire area is joined.
            auto range = [&](int row, int col) {
                const auto m = g.GetMergedRange(row, col);
                return std::array{m.minRow, m.minCol, m.maxRow, m.maxCol};
            };
            EXPECT_EQ(range(3, 0), (std::array{0, 0, 4, 0}));
            EXPECT_EQ(range(1, 18), (std::array{0, 17, 1, 18}));
            EXPECT_EQ(range(0, 21), (std::array{0, 19, 0, 23}));
            EXPECT_EQ(range(7, 2), (std::array{5, 2, 8, 2}));
            EXPECT_EQ(range(6, 18), (std::array{5, 17, 6, 18}));
            int block = -1;
            // Project blocks begin at rows 5, 9, 13, 17 and 21. Searching by name keeps the test
            // free of the order in which the projects are listed.
            for (int b = 5; b < 25; b += 4)
                if (g.GetItemText(b, 2) == "分院" || g.GetItemText(b, 2) == "总院") block = b;
            ASSERT_GT(block, 0);
            const std::string name = g.GetItemText(block, 2);
            // Marks: as many columns as the project has marks.
            if (name == "总院") {
                // The marks of 总院 are "1010101": the first character 1 gives "有" in column 3, and
                // the following 0 gives "无" in column 4.
                EXPECT_EQ(g.GetItemText(block, 3), "有");
                EXPECT_EQ(g.GetItemText(block, 4), "无");
            }
            // The levels, 12 + 2, and the charges, 5000 + 1500, are added and stand in the first
            // row of the block. Areas and heights stand in lower rows with two decimals, so 40.5
            // reads "40.50".
            EXPECT_EQ(g.GetItemText(block, 13), "14");
            EXPECT_EQ(g.GetItemText(block + 2, 14), "40.50");
            EXPECT_EQ(g.GetItemText(block + 3, 15), "200.25");
            EXPECT_EQ(g.GetItemText(block, 16), "6500.00");
            for (int b = 5; b < 25; b += 4)
                if (g.GetItemText(b, 2) == "一期,北") {
                    EXPECT_EQ(g.GetItemText(b, 3), "无");
                    // Within a block the row follows the stage and the column follows the
                    // speciality: stage 4 in the first row, 2 in the third, 1 in the fourth, with
                    // 建筑 in column 19 and 结构 in 20.
                    EXPECT_EQ(g.GetItemText(b + 3, 19), "王工");  // role 1 of 建筑
                    EXPECT_EQ(g.GetItemText(b, 19), "王工");      // role 4 of 建筑
                    EXPECT_EQ(g.GetItemText(b + 2, 20), "总工");  // role 2 of 结构
                }
            // A hand entry with a comma, saved on closing.
            g.SetItemText(block, 25, "已出图,待盖章");
            // Closing the register asks whether to keep it, so the yes has to be queued before the
            // button is pressed.
            driver_->Answer(ui::IDYES);
            r.PressButton(ui::IDOK);
        });
        // This press opens the register and returns once it is closed. The selection dialog stays
        // open, which is why its tree can be ticked again below.
        d.PressButton(ui::IDOK);
        ASSERT_TRUE(fs::exists(reportDat));

        // Opened again with one project less and one more.
        for (ui::HTREEITEM h = dlg.projectTree.GetRootItem(); h; h = dlg.projectTree.GetNextItemInOrder(h)) {
            const auto id = dlg.projectTree.GetItemData(h);
            // Of the five projects in the saved register only 1 stays, while 2 and 8 are new.
            // Three blocks give 5 + 3 * 4 = 17 rows.
            dlg.projectTree.SetCheck(h, id == 0 || id == 1 || id == 2 || id == 8);
        }
        driver_->QueueDialog("COutputRegisterDlg", [&](ui::Dialog& r) {
            ui::GridCtrl& g = dynamic_cast<COutputRegisterDlg&>(r).grid;
            EXPECT_EQ(g.GetRowCount(), 17);
            std::map<std::string, std::string> remarks;
            for (int b = 5; b < g.GetRowCount(); b += 4) remarks[g.GetItemText(b, 2)] = g.GetItemText(b, 25);
            EXPECT_EQ(remarks.size(), 3u);
            EXPECT_EQ(remarks.count("一期,北"), 0u);
            // The remark was saved with 总院 and must return to its block. The other block has to be
            // empty, or the joined text would be longer.
            EXPECT_EQ(remarks["总院"] + remarks["分院"], "已出图,待盖章");
            EXPECT_EQ(remarks.count("项目8"), 1u);
            // "重新统计": No keeps, Yes discards.
            driver_->Answer(ui::IDNO);
            // Joining the last column of all blocks shows both answers: after No the one remark is
            // still there, after Yes nothing is left in any block.
            r.PressButton(COutputRegisterDlg::IDC_REFRESH);
            std::string kept;
            for (int b = 5; b < g.GetRowCount(); b += 4) kept += g.GetItemText(b, 25);
            EXPECT_EQ(kept, "已出图,待盖章");
            driver_->Answer(ui::IDYES);
            r.PressButton(COutputRegisterDlg::IDC_REFRESH);
            std::string left;
            for (int b = 5; b < g.GetRowCount(); b += 4) left += g.GetItemText(b, 25);
            EXPECT_EQ(left, "");
            printTo(file("register.pdf"));
            r.PressButton(COutputRegisterDlg::IDC_PRINT);
            expectPrinted(file("register.pdf"), "出 图 登 记");
            // The register is wider than the page: its text shrinks with the
            // columns, and every cell's text stands whole on the paper.
            std::string paper = PdfText(file("register.pdf"));
            std::erase(paper, ' ');
            int cells = 0;
            for (int row = 0; row < g.GetRowCount(); ++row)
                for (int col = 0; col < g.GetColumnCount(); ++col) {
                    // A merged area shows its text once, so only its top left cell is looked up.
                    // Empty cells and heading rows are passed over as well.
                    const auto m = g.GetMergedRange(row, col);
                    std::string text = g.GetItemText(row, col);
                    std::erase(text, ' ');
                    // The headings of the narrow columns stand a character a line,
                    // on the screen as on paper.
                    if (row != m.minRow || col != m.minCol || text.empty() || row < g.GetFixedRowCount())
                        continue;
                    ++cells;
                    EXPECT_NE(paper.find(text), std::string::npos) << row << "," << col << " " << text;
                }
            // Guards the loop itself: if nearly every cell were skipped, the search above would
            // pass without having checked anything.
            EXPECT_GT(cells, 40);
            // Turned, or over pages side by side: no text below six points,
            // measured against the title's twelve, the largest text of a page.
            const std::vector<double> heights = PdfWordHeights(file("register.pdf"));
            ASSERT_FALSE(heights.empty());
            // The first height is the smallest and the last the largest. With the largest standing
            // for 12 points, a text half as high comes out at 6; the limit of 5.99 leaves room for
            // rounding.
            EXPECT_GE(heights.front() / heights.back() * 12, 5.99);
            SaveDialogPicture(r, "stat_output_register", GetParam(), 1100, 560);
            r.PressEscape();
        });
        d.PressButton(ui::IDOK);
        // Nothing ticked is refused.
        for (ui::HTREEITEM h = dlg.projectTree.GetRootItem(); h; h = dlg.projectTree.GetNextItemInOrder(h))
            dlg.projectTree.SetCheck(h, false);
        driver_->ClearMessages();
        driver_->Answer(ui::IDOK);
        d.PressButton(ui::IDOK);
        EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{"请至少选择一个项目进行统计!"});
        SaveDialogPicture(d, "stat_output", GetParam(), 360, 460);
    });
}

TEST_P(StatisticsTest, PlotStatisticsSumPriceAndListTheRecords) {
    const win::DateTime now = win::DateTime::Now();
    // In an OLE date one day is 1.0, so subtracting whole days keeps the time of day.
    auto daysAgo = [&](int days) { return win::DateTime::FromOle(now.ToOle() - days); };
    struct R {
        int fid, sheets;
        const char* size;
        // Only the first three records should count. The file of the fourth is a pdf, and the last
        // was printed 120 days ago, outside the 90 days the dialog starts with. "A1 594x841" and
        // "A1" must fall under the same size.
        int uid, daysAgo;
    } records[] = {{100, 3, "A1 594x841", kManager, 1}, {100, 2, "A1", kManager, 2}, {102, 1, "A0", kStatisticsBoss, 3},
                   {101, 9, "A1", kManager, 1},  // no drawing
                   {100, 4, "A3", kManager, 120}};
    for (const R& r : records)
        exec("INSERT INTO batchprnstat (fid, uid, papercount, papersize, printername, printtime) VALUES (?, ?, ?, ?, 'p', ?)",
             {r.fid, r.uid, r.sheets, r.size, daysAgo(r.daysAgo)});
    startAs(kStatisticsBoss);
    withDialog(helmapp::ID_PLOT_STAT, "CPlotStatDlg", [&](ui::Dialog& d) {
        auto& dlg = dynamic_cast<CPlotStatDlg&>(d);
        const helm::PlotQuery period = dlg.Query();
        // The period is compared as a rounded number of days, so a small difference in the time of
        // day does not matter.
        EXPECT_EQ(std::lround(period.to.ToOle() - period.from.ToOle()), 90);
        // Details stay disabled until a summary has been made; the same button is checked again
        // after the first one.
        EXPECT_FALSE(d.GetDlgItem(CPlotStatDlg::IDC_DETAILS)->IsWindowEnabled());
        // Nothing ticked.
        driver_->Answer(ui::IDOK);
        d.PressButton(CPlotStatDlg::IDC_SUMMARIZE);
        EXPECT_EQ(driver_->MessageTexts().back(), "未选中任何条件，无法进行统计！");
        d.PressButton(CPlotStatDlg::IDC_SELECT_ALL);
        driver_->Answer(ui::IDOK);
        d.PressButton(CPlotStatDlg::IDC_SUMMARIZE);
        ui::GridCtrl& g = dlg.grid;
        EXPECT_EQ(rowOf(g, 1), (std::vector<std::string>{"A0", "1", "1", "20", "20元"}));
        // Size, printings, sheets, price and sum: two A1 records with 3 + 2 sheets at 10 each make
        // 50. The 9 sheets of the pdf would raise this to 140.
        EXPECT_EQ(rowOf(g, 2), (std::vector<std::string>{"A1", "2", "5", "10", "50元"}));
        EXPECT_EQ(rowOf(g, 4), (std::vector<std::string>{"A3", "0", "0", "2.5", "0"}));
        // 20 for the A0 sheet and 50 for A1.
        EXPECT_EQ(g.GetItemText(6, 4), "合计:70元");
        EXPECT_EQ(g.GetItemBkColour(6, 4), CPlotStatDlg::kTotalColour);
        EXPECT_TRUE(d.GetDlgItem(CPlotStatDlg::IDC_DETAILS)->IsWindowEnabled());

        // The total row alone shows no details.
        g.SetSelectedRange(6, 1, 6, 4);
        driver_->Answer(ui::IDOK);
        d.PressButton(CPlotStatDlg::IDC_DETAILS);
        EXPECT_EQ(driver_->MessageTexts().back(), "未选中打印信息记录，无法查看明细");

        // A0 and A1 in detail, filtered by the project's number in brackets.
        g.SetSelectedRange(1, 1, 2, 4);
        g.SetFocusCell(2, 1);
        driver_->QueueDialog("CPrintDetailDlg", [&](ui::Dialog& x) {
            auto& det = dynamic_cast<CPrintDetailDlg&>(x);
            EXPECT_EQ(det.grid.GetRowCount(), 4);
            // The time in column 7 depends on when the test runs, so that cell is compared with
            // itself. The price is that of this record alone: 3 sheets at 10.
            EXPECT_EQ(rowOf(det.grid, 1), (std::vector<std::string>{"图,一_0", "一期,北[Y-3]", "建筑", "3", "A1 594x841",
                                                                    "A1", "王工", det.grid.GetItemText(1, 7), "30元"}));
            EXPECT_EQ(x.GetDlgItemText(CPrintDetailDlg::IDC_TOTAL), "纸张成本合计: 70元");
            // The project column reads name and number as in "一期,北[Y-3]", so a part of it, the
            // number in brackets, is enough to find the one record of project 4.
            x.SetDlgItemText(CPrintDetailDlg::IDC_PROJECT, "[T-4]");
            x.PressButton(CPrintDetailDlg::IDC_FILTER);
            EXPECT_EQ(det.grid.GetRowCount(), 2);
            EXPECT_EQ(det.grid.GetItemText(1, 0), "总图");
            // A "%" typed is no wildcard.
            x.SetDlgItemText(CPrintDetailDlg::IDC_PROJECT, "%");
            x.PressButton(CPrintDetailDlg::IDC_FILTER);
            EXPECT_EQ(det.grid.GetRowCount(), 1);
            // An empty filter brings all records back, so the print below covers the full list
            // again.
            x.SetDlgItemText(CPrintDetailDlg::IDC_PROJECT, "");
            x.PressButton(CPrintDetailDlg::IDC_FILTER);
            printTo(file("details.pdf"));
            x.PressButton(CPrintDetailDlg::IDC_PRINT);
            expectPrinted(file("details.pdf"), "图档打印明细列表");
            SaveDialogPicture(x, "stat_print_details", GetParam(), 900, 420);
            x.PressButton(ui::IDOK);
        });
        d.PressButton(CPlotStatDlg::IDC_DETAILS);

        // By person: only the manager.
        auto* kind = d.Item<ui::ComboBox>(CPlotStatDlg::IDC_KIND);
        kind->UserSelect(3);
        // Choosing another kind makes the shown summary stale, and printing is disabled until a
        // new one is made.
        EXPECT_FALSE(d.GetDlgItem(CPlotStatDlg::IDC_PRINT)->IsWindowEnabled());
        // Every item is set in this walk, so a tick that was there before on another person is
        // cleared too.
        for (ui::HTREEITEM h = dlg.conditionTree.GetRootItem(); h; h = dlg.conditionTree.GetNextItemInOrder(h))
            dlg.conditionTree.SetCheck(h, dlg.conditionTree.GetItemData(h) == kManager);
        driver_->Answer(ui::IDOK);
        d.PressButton(CPlotStatDlg::IDC_SUMMARIZE);
        // Only the manager's two A1 records remain, 5 sheets at 10; the A0 sheet was printed by
        // the other user.
        EXPECT_EQ(g.GetItemText(6, 4), "合计:50元");
        printTo(file("plot.pdf"));
        d.PressButton(CPlotStatDlg::IDC_PRINT);
        expectPrinted(file("plot.pdf"), "批量打印次数统计");
        SaveDialogPicture(d, "stat_plot", GetParam(), 760, 480);
        d.PressButton(ui::IDOK);
    });
}

TEST_P(StatisticsTest, PaperCostsAskSaveOnceAndRefuseBadPrices) {
    startAs(kStatisticsBoss);
    // Ordered by id, so index 0 is the price in grid row 1 and index 1 that of A1 in grid row 2.
    auto prices = [&] { return column("SELECT costing FROM papercost ORDER BY id"); };
    const auto seeded = prices();
    // One row is one opening of the dialog: what is typed, the button that ends it, the answers
    // queued for its messages, the messages expected in order, and the price then stored.
    struct Case {
        const char* what;
        const char* a1;      // nullptr: untouched
        int button;
        std::vector<int> answers;
        std::vector<std::string> messages;
        double stored;  // A1's price afterwards
    } cases[] = {
        {"unchanged", nullptr, ui::IDCANCEL, {}, {}, 10},
        {"closed, No", "12", ui::IDCANCEL, {ui::IDNO}, {"您修改了价格数据，保存当前修改？"}, 10},
        {"zero", "0", ui::IDOK, {ui::IDOK}, {"您输入的价格有误！请检查！!"}, 10},
        {"negative", "-1", ui::IDOK, {ui::IDOK}, {"您输入的价格有误！请检查！!"}, 10},
        {"text", "x", ui::IDCANCEL, {ui::IDOK}, {"您输入的价格有误！请检查！!"}, 10},
        // Forms the C reader takes that price every sheet beyond any sum.
        {"infinity", "inf", ui::IDOK, {ui::IDOK}, {"您输入的价格有误！请检查！!"}, 10},
        {"exponent beyond a double", "1e400", ui::IDOK, {ui::IDOK}, {"您输入的价格有误！请检查！!"}, 10},
        {"not a number", "nan", ui::IDOK, {ui::IDOK}, {"您输入的价格有误！请检查！!"}, 10},
        {"hex", "0x10", ui::IDOK, {ui::IDOK}, {"您输入的价格有误！请检查！!"}, 10},
        {"exponent", "2e1", ui::IDOK, {ui::IDOK}, {"您输入的价格有误！请检查！!"}, 10},
        {"beyond the currency", "1000000000000000", ui::IDOK, {ui::IDOK}, {"您输入的价格有误！请检查！!"}, 10},
        {"saved", "12.5", ui::IDOK, {ui::IDOK}, {"保存操作成功！"}, 12.5},
        {"blanks around it", " 8 ", ui::IDOK, {ui::IDOK}, {"保存操作成功！"}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from 10, so a price saved by one case cannot carry over into the next.
        // This must run before the dialog reads the prices.
        exec("UPDATE papercost SET costing = 10 WHERE papertype = 'A1'");
        driver_->ClearMessages();
        for (int a : c.answers) driver_->Answer(a);
        CPaperCostDlg dlg;
        driver_->QueueDialog("CPaperCostDlg", [&](ui::Dialog& d) {
            auto& g = dynamic_cast<CPaperCostDlg&>(d).grid;
            EXPECT_EQ(g.GetItemText(2, 1), "10");
            // The untouched case must close without any question, while "12" with the same button
            // asks once.
            if (c.a1) {
                EXPECT_TRUE(g.UserEdit(2, 1, c.a1));
            }
            // With "x" in the cell even cancelling reports the bad price and does not ask about
            // saving, which is why that case has a single message.
            d.PressButton(c.button);
        });
        dlg.DoModal();
        EXPECT_EQ(driver_->MessageTexts(), c.messages);
        auto now = prices();
        // Compared as a number because the text of a stored price may be written differently by
        // the two database engines.
        EXPECT_EQ(std::stod(now[1]), c.stored);
        // Saving A1 must leave the price of its neighbour as it was.
        EXPECT_EQ(now[0], seeded[0]);
    }
    // A second update that fails leaves the first unwritten and is reported.
    exec("UPDATE papercost SET costing = 10 WHERE papertype = 'A1'");
    // The trigger makes the database itself refuse A1. SQLite takes the body inside the trigger,
    // while PostgreSQL needs a separate function that the trigger calls.
    if (GetParam() == zt::EngineKind::Sqlite) {
        exec("CREATE TRIGGER refuse_a1 BEFORE UPDATE ON papercost WHEN new.papertype = 'A1' "
             "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    } else {
        exec("CREATE FUNCTION refuse_a1() RETURNS trigger AS $$ BEGIN IF NEW.papertype = 'A1' THEN "
             "RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql");
        exec("CREATE TRIGGER refuse_a1 BEFORE UPDATE ON papercost FOR EACH ROW EXECUTE FUNCTION refuse_a1()");
    }
    const auto before = prices();
    driver_->ClearMessages();
    driver_->Answer(ui::IDOK);
    CPaperCostDlg dlg;
    driver_->QueueDialog("CPaperCostDlg", [&](ui::Dialog& d) {
        auto& g = dynamic_cast<CPaperCostDlg&>(d).grid;
        // Row 1 is acceptable and row 2 is the one refused. If the rows were saved independently,
        // 30 would remain in the first, and the comparison with the earlier prices would fail.
        EXPECT_TRUE(g.UserEdit(1, 1, "30"));
        EXPECT_TRUE(g.UserEdit(2, 1, "11"));
        d.PressButton(ui::IDOK);
    });
    dlg.DoModal();
    EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{"更新价格数据出错，请重试"});
    EXPECT_EQ(prices(), before);
}

// Needs no database, so it is a plain TEST and runs once rather than for each engine.
TEST(StatisticsTrees, EveryItemStandsBelowItsParentWhateverTheOrder) {
    using Items = std::vector<std::pair<int, int>>;
    struct Case {
        const char* what;
        // Each pair is an id and its parent's id; parent 0 means the top. The expected pairs hold
        // an id and its depth instead, in the order of the display.
        Items items;
        bool topWithoutParent, newestFirst;
        std::vector<std::pair<int, int>> placed;  // id, depth
    } cases[] = {
        {"child before parent", {{3, 2}, {2, 1}, {1, 0}}, false, false, {{1, 0}, {2, 1}, {3, 2}}},
        {"siblings in order", {{1, 0}, {4, 1}, {5, 1}}, false, false, {{1, 0}, {4, 1}, {5, 1}}},
        {"siblings newest first", {{1, 0}, {4, 1}, {5, 1}}, false, true, {{1, 0}, {5, 1}, {4, 1}}},
        {"parent missing: left out", {{7, 6}, {8, 7}, {1, 0}}, false, false, {{1, 0}}},
        {"parent missing: at the top", {{7, 6}, {8, 7}}, true, false, {{7, 0}, {8, 1}}},
        {"a cycle cannot loop", {{1, 2}, {2, 1}, {3, 0}}, false, false, {{3, 0}}},
        {"negative parent is the top", {{9, -1}}, false, false, {{9, 0}}},
    };
    // Two traces: with {7,6} and {8,7} parent 6 does not exist, so 7 is left out and takes 8 with
    // it, or 7 goes to depth 0 and 8 to depth 1 when such items are allowed at the top. In {1,2}
    // and {2,1} neither item leads to the top, so both are dropped and the walk ends.
    for (const Case& c : cases) {
        std::vector<std::pair<int, int>> got;
        for (const helm::TreeEntry& e : helm::ArrangeTree(c.items, c.topWithoutParent, c.newestFirst))
            got.push_back({e.id, e.depth});
        EXPECT_EQ(got, c.placed) << c.what;
    }
}

TEST_P(StatisticsTest, FileStatesDeleteTheRowRightClicked) {
    // Clears the ids used by the insert below, so the three new rows cannot clash with existing
    // ones.
    exec("DELETE FROM filestate WHERE filestateid > 5");
    exec("INSERT INTO filestate (filestateid, fsname, fsbz, flag) VALUES (6, '草图', '草', 0), (7, '废图', '废', 0), "
         "(8, '旧图', '旧', 0)");
    startAs(kStatisticsBoss);
    withDialog(helmapp::ID_FILE_STATE, "CFileStateDlg", [&](ui::Dialog& d) {
        auto& g = *d.Item<ui::GridCtrl>(CDictionaryDlg::IDC_GRID);
        int row = -1;
        for (int r = 1; r < g.GetRowCount(); ++r)
            if (g.GetItemText(r, 1) == "废图") row = r;
        ASSERT_GT(row, 5);
        // The focus is put on another row on purpose. If the right click did not move it, the
        // delete would take that row and not the one under the mouse.
        g.SetFocusCell(row + 1, 1);
        ASSERT_TRUE(g.UserRightClick(row, 1));
        EXPECT_EQ(g.GetFocusCell().row, row);
        d.PressButton(CDictionaryDlg::IDC_DELETE);
    });
    // The database is asked as well as the grid: the clicked state must be gone and the one added
    // after it must still be there.
    EXPECT_EQ(count("filestate", "fsname = '废图'"), 0);
    EXPECT_EQ(count("filestate", "fsname = '旧图'"), 1);
}

ZT_INSTANTIATE_ENGINES(StatisticsTest);

}  // namespace
}  // namespace ht

namespace ht {
namespace {

class MemberPrintTest : public TreeTest {};

// The printed header is built from the project selected in the tree, so the project has to be
// added and selected before the print handler is called.
TEST_P(MemberPrintTest, TheMemberMatrixPrintsUnderTheProjectHeader) {
    addProject({1, "档案馆", 0, 0, "DA-9", 1});
    startAs();
    select(1);
    zt::TempDir tmp("zunro-member-print");
    const std::string pdf = tmp.file("members.pdf");
    // Queued before the call below, which opens the print dialog and returns with the PDF written.
    driver_->QueueDialog("CPrintDialog", [pdf](ui::Dialog& d) {
        dynamic_cast<ui::PrintDialog&>(d).ChoosePdf(pdf);
        d.PressButton(ui::IDOK);
    });
    form().OnBtnPrint();
    std::string text = PdfText(pdf, 1);
    std::erase(text, ' ');
    // The text is compared without blanks, and it stops at the creator's label, so no particular
    // user name is required.
    EXPECT_NE(text.find("项目编号:DA-9项目名称:档案馆创建人:"), std::string::npos) << text;
    // Only the label is looked for, because the date changes with the day of the run.
    EXPECT_NE(text.find("打印日期:"), std::string::npos);
    EXPECT_NE(text.find("Page1of1"), std::string::npos);
}

ZT_INSTANTIATE_ENGINES(MemberPrintTest);

}  // namespace
}  // namespace ht
