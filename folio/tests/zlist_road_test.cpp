// ZLIST in the host, with the 2000 build loaded as a user loads it: the base
// point, dialog 124 driven as a user fills it, the pages drawn, scaled about
// the base point and saved, then read back by ezdxf. On both engines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "adodb/adodb.h"
#include "cad/dxf.h"
#include "cad/editor.h"
#include "cad/entities.h"
#include "catalogue/dwg_list_dlg.h"
#include "catalogue/dwg_list_style_dlg.h"
#include "catalogue/layouts.h"
#include "catalogue_support.h"
#include "folio_support.h"
#include "host.h"
#include "query/shared_queries.h"
#include "testing/fixtures.h"
#include "ui/app.h"
#include "ui/controls.h"
#include "ui/test_driver.h"

namespace {

using folio::CDwgListDlg;

// Fixture that loads the plug-in into a host member and opens a drawing in SetUp. A test queues
// dialog handlers with fillDialog(), message answers and base points, runs ZLIST, and then
// inspects model space through lines() and hasLine() or a saved file. The queues are consumed in
// order, so what is queued has to match the course of the command.
class ZlistRoadTest : public foliotest::CatalogueDataTest {
protected:
    void SetUp() override {
        foliotest::CatalogueDataTest::SetUp();
        // Leaving here on a skipped run keeps the plug-in and the drawing from being loaded
        // without the data they need.
        if (IsSkipped()) return;
        foliotest::MakeBackupFolder();
        foliotest::WriteDrawing(drawing, 0);
        ASSERT_EQ(host.modules().load(foliotest::PluginPath("FolioArx2000.so")), cad::RTNORM)
            << host.editor().history();
        ASSERT_EQ(host.editor().openDocument(drawing), cad::RTNORM);
    }
    void TearDown() override {
        // The plug-in goes before the base fixture takes down its data. The result is not checked,
        // because after a skipped SetUp nothing was loaded.
        host.modules().unload("FolioArx2000.so");
        foliotest::CatalogueDataTest::TearDown();
    }
    // Dialog 124 as the user leaves it: layout and scale chosen, then 绘制.
    void fillDialog(int layoutNo, const char* scale, const std::function<void()>& afterOk = {}) {
        // The handlers run after fillDialog() has returned, so they copy the arguments. The style
        // dialog's handler is queued inside the outer one, just before the button that opens that
        // dialog. afterOk runs when OK has been pressed and before the pages are drawn, which lets
        // a test break a table the dialog has already read.
        driver.QueueDialog("CDwgListDlg", [=, this](ui::Dialog& d) {
            driver.QueueDialog("CDwgListStyleDlg", [=](ui::Dialog& s) {
                s.PressButton(folio::CDwgListStyleDlg::kLayoutIds[layoutNo]);
                s.SetDlgItemText(folio::CDwgListStyleDlg::IDC_SCALE, scale);
                s.PressButton(ui::IDOK);
            });
            d.PressButton(CDwgListDlg::IDC_LAYOUT);
            d.PressButton(ui::IDOK);
            if (afterOk) afterOk();
        });
    }
    // One catalogue in the layout at the origin, scale 100, in an emptied
    // drawing; no second one.
    int drawAlone(int layoutNo) {
        auto& ed = host.editor();
        // The loop walks a copy of the handles, so erasing cannot disturb it.
        for (cad::Handle h : std::vector<cad::Handle>(ed.database()->modelSpace()->entities)) ed.database()->erase(h);
        fillDialog(layoutNo, "100");
        driver.Answer(ui::IDNO);
        ed.input().pushEnter();
        return ed.runCommand("ZLIST");
    }
    // Erased entities are passed over, since drawAlone() erases the earlier catalogue in the same
    // drawing and its lines must not count.
    std::vector<const cad::Line*> lines() {
        std::vector<const cad::Line*> out;
        auto* db = host.editor().database();
        for (cad::Handle h : db->modelSpace()->entities)
            if (auto* l = db->get<cad::Line>(h); l && !l->erased) out.push_back(l);
        return out;
    }
    // The direction counts: a line drawn from b to a does not match.
    bool hasLine(const cad::Point3d& a, const cad::Point3d& b) {
        for (const auto* l : lines())
            if (cad::isEqual(l->start, a) && cad::isEqual(l->end, b)) return true;
        return false;
    }
    // The order of the members matters. The drawing's path is built from dir, and the host,
    // declared last, is destroyed first, while the driver and the folder are still there.
    zt::TempDir dir{"folio-zlist"};
    std::string drawing = dir.file("catalogue.dxf");
    ui::TestDriver driver;
    cad::Host host{cad::HostOptions{}};
};

TEST_P(ZlistRoadTest, EnterTakesTheOriginAndTheCatalogueIsScaledAboutIt) {
    auto& ed = host.editor();
    fillDialog(1, "100");
    // No to the question whether to go on ends the command after one catalogue.
    driver.Answer(ui::IDNO);
    ed.input().pushEnter();
    ASSERT_EQ(ed.runCommand("ZLIST"), cad::RTNORM) << ed.history();
    EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
    EXPECT_NE(ed.history().find("请选择左下角基点[原点]:"), std::string::npos);
    EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{"图纸目录绘制成功,是否继续!"});
    // Layout 1's line at x 143 from y 234 to 224, ten units, now a thousand.
    EXPECT_TRUE(hasLine({14300, 23400, 0}, {14300, 22400, 0}));
    ASSERT_EQ(ed.saveAs(dir.file("saved.dxf")), cad::RTNORM);
    const auto dump = zt::DumpDxf(dir.file("saved.dxf"));
    EXPECT_EQ(dump.auditErrors, 0) << dump.error;
    // The boxes are in scaled units. The first row spans y 21600 to 22400, which is 216 to 224 on
    // the page, and the second lies directly below it from 20800 to 21600, so a row is 8 page
    // units high.
    struct Cell {
        zt::Box box;
        const char* text;
    } cells[] = {
        {{3000, 27000, 19000, 28500}, "华东设计院图纸目录表"},
        {{3000, 21600, 3800, 22400}, "1"},
        {{7200, 21600, 12700, 22400}, "总平面图"},
        {{15100, 21600, 16300, 22400}, "A1"},
        {{15100, 20800, 16300, 21600}, "A3"},
        {{8700, 25800, 14300, 26700}, "滨江花园"},
        {{16500, 25800, 19000, 26700}, "一期住宅"},
    };
    for (const auto& c : cells) EXPECT_EQ(zt::CellText(dump, c.box), c.text) << c.text;
    // Looks at the texts of the whole file, so one drawn without the width factor or the style is
    // found even if no cell above covers it.
    for (const auto* t : dump.ofType("TEXT")) {
        EXPECT_DOUBLE_EQ(t->number("wf"), 0.75) << t->get("text");
        EXPECT_EQ(t->get("style"), "zList") << t->get("text");
    }
}

TEST_P(ZlistRoadTest, YesDrawsASecondCatalogueAndLeavesTheFirstAlone) {
    auto& ed = host.editor();
    // Two dialogs, two answers and two base points, paired by order: scale 10 at (100, 50), Yes,
    // then scale 1 at (5000, 0), No.
    fillDialog(0, "10");
    fillDialog(0, "1");
    driver.Answers({ui::IDYES, ui::IDNO});
    ed.input().pushPoint({100, 50, 0});
    ed.input().pushPoint({5000, 0, 0});
    ASSERT_EQ(ed.runCommand("ZLIST"), cad::RTNORM) << ed.history();
    EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
    EXPECT_EQ(driver.MessageTexts().size(), 2u);
    // Layout 0's inner line at y 247 from x 141 to 176: the first catalogue
    // at 1:10 from (100, 50), the second at 1:1 from (5000, 0).
    EXPECT_TRUE(hasLine({100 + 1410, 50 + 2470, 0}, {100 + 1760, 50 + 2470, 0}));
    EXPECT_TRUE(hasLine({5141, 247, 0}, {5176, 247, 0}));
    // This is where the second catalogue's line would start and end if the first one's scale of 10
    // were still in force: 5000 + 141 * 10 and 247 * 10.
    EXPECT_FALSE(hasLine({5000 + 1410, 2470, 0}, {5000 + 1760, 2470, 0}));
}

TEST_P(ZlistRoadTest, AFailingTopProjectNameStopsTheFirstPageUnscaledWithoutAQuestion) {
    auto& ed = host.editor();
    // The table disappears between the dialog, which still needs it, and the drawing of the frame,
    // whose lookup then fails.
    fillDialog(0, "100", [this] { sql("ALTER TABLE project_levels RENAME TO project_levels_gone"); });
    ed.input().pushEnter();
    ed.runCommand("ZLIST");
    EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
    // No answer is queued here: scaling and the question come after the drawing, so a page that
    // stops halfway gets neither.
    EXPECT_TRUE(driver.MessageTexts().empty()) << driver.MessageTexts().front();
    std::vector<std::string> texts = foliotest::TextsOf(*ed.database());
    ASSERT_FALSE(texts.empty());
    // The label is written before its value is looked up, so it is the last text, and the label
    // that would follow it must be missing.
    EXPECT_EQ(texts.back(), "工程名称");
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "子项名称"), 0);
    EXPECT_TRUE(hasLine({141, 247, 0}, {176, 247, 0})) << "unscaled";
}

TEST_P(ZlistRoadTest, AFailingLookupStopsEachLayoutAfterItsLabelUnscaled) {
    // One case for each layout tested: the table to take away, the last text written before the
    // lookup that fails, and a line already drawn by then. The coordinates are page units,
    // although the dialog asks for scale 100, so finding the line also shows that no scaling took
    // place.
    struct Case {
        int layout;
        std::string table;  // the table the frame's lookup reads
        const char* last;
        cad::Point3d lineStart, lineEnd;  // a frame line drawn before the call
    } cases[] = {{2, "project_levels", "工程项目", {31.5, 281.5, 0}, {71, 281.5, 0}},
                 // "工 程名 称" wraps in its box of 9: its last line.
                 {3, "project_levels", "称", {185, 41, 0}, {205, 41, 0}},
                 {4, "project_levels", "工程项目", {140, 239, 0}, {164, 239, 0}},
                 {5, "projects", "图纸目录", {154, 286, 0}, {205, 286, 0}},
                 {7, "projects", "建设单位", {51, 96, 0}, {205, 96, 0}},
                 {8, "projects", "业  主", {110, 12, 0}, {200, 12, 0}},
                 // Layout 12's origin lies 8 left of the base point.
                 {12, "projects", "建设单位", {0, 260, 0}, {194, 260, 0}},
                 {13, "project_levels", "工程名称", {63.5, 237.5, 0}, {63.5, 267.5, 0}},
                 {14, "project_levels", "工程名称", {62, 274, 0}, {153, 274, 0}},
                 {15, "project_levels", "工程项目", {172.5, 250, 0}, {195, 260, 0}},
                 {16, "projects", "建设单位", {80, 276, 0}, {155, 276, 0}},
                 {17, "projects", "建设单位", {87, 276, 0}, {167, 276, 0}}};
    auto& ed = host.editor();
    for (const auto& c : cases) {
        // Messages and entities are cleared for each case, so that a leftover from the previous
        // layout can neither pass nor fail this one.
        driver.ClearMessages();
        for (cad::Handle h : std::vector<cad::Handle>(ed.database()->modelSpace()->entities)) ed.database()->erase(h);
        fillDialog(c.layout, "100", [&] { sql("ALTER TABLE " + c.table + " RENAME TO gone"); });
        ed.input().pushEnter();
        ed.runCommand("ZLIST");
        // The table gets its name back before the next case, whose dialog has to read it.
        sql("ALTER TABLE gone RENAME TO " + c.table);
        EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
        EXPECT_TRUE(driver.MessageTexts().empty()) << c.layout;
        const std::vector<std::string> texts = foliotest::TextsOf(*ed.database());
        ASSERT_FALSE(texts.empty()) << c.layout;
        EXPECT_EQ(texts.back(), c.last) << c.layout;
        EXPECT_TRUE(hasLine(c.lineStart, c.lineEnd)) << c.layout << " unscaled";
    }
}

// The layouts with logos insert the module's logo drawings from beside the plug-in.
TEST_P(ZlistRoadTest, LayoutsWithLogosInsertThemFromTheModulesFolder) {
    // The logo names do not follow from the layout number: layouts 9, 10 and 11 share the two
    // stamp10 drawings, while 12 uses stamp13. The points are scaled, so 5403.85 stands for
    // 54.0385 on the page.
    struct Case {
        int layout;
        std::vector<std::pair<std::string, cad::Point3d>> logos;
    } cases[] = {{9, {{"stamp10_logo1", {5403.85, 27480.07, 0}}}},
                 {10, {{"stamp10_logo2", {5403.85, 27562.63, 0}}}},
                 {11, {{"stamp10_logo2", {4300, 27562.63, 0}}, {"stamp10_logo1", {6600, 27480.07, 0}}}},
                 {12, {{"stamp13_logo", {5200, 28000, 0}}}},
                 {13, {{"stamp14_logo", {3850, 25350, 0}}}},
                 {16, {{"stamp17_logo", {5107, 28558, 0}}}},
                 {17, {{"stamp18_logo", {1376, 28410, 0}}}}};
    auto& ed = host.editor();
    for (const auto& c : cases) {
        ASSERT_EQ(drawAlone(c.layout), cad::RTNORM) << ed.history();
        EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
        std::vector<std::pair<std::string, cad::Point3d>> found;
        auto* db = ed.database();
        for (cad::Handle h : db->modelSpace()->entities)
            if (auto* r = db->get<cad::BlockReference>(h); r && !r->erased) found.emplace_back(r->name, r->position);
        // Page 1 of one page at the base point, scaled 100 times about it.
        ASSERT_EQ(found.size(), c.logos.size()) << c.layout;
        // Found and expected logos are compared by index, so the order of insertion counts too. In
        // layout 11 stamp10_logo2 has to come before stamp10_logo1.
        for (size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].first, c.logos[i].first) << c.layout;
            EXPECT_TRUE(cad::isEqual(found[i].second, c.logos[i].second, 1e-4)) << c.layout << " " << found[i].second.x;
            ASSERT_NE(db->block(found[i].first), nullptr);
        }
    }
}

// Each frame of layouts 12 to 17 writes the database server's date in its
// own format.
TEST_P(ZlistRoadTest, Layouts12To17WriteTheServersDate) {
    // The expected date comes from the database, like the one in the frame, so a host clock that
    // differs from the server's does not matter.
    win::DateTime date;
    ASSERT_EQ(folio::GetServerDate(date), 1);
    // Plain numbers without leading zeros. A format with two places takes the first two values, so
    // "%d.%d" gives year and month and leaves the day out.
    const std::vector<std::string> ymd{std::to_string(date.year), std::to_string(date.month), std::to_string(date.day)};
    struct Case {
        int layout;
        const char* format;
    } cases[] = {{12, "%d年%d月%d日"}, {13, "%d.%d"}, {14, "%d年%d月"}, {15, "%d.%d"}, {16, "%d年%d月%d日"}, {17, "%d年%d月%d日"}};
    auto& ed = host.editor();
    for (const auto& c : cases) {
        ASSERT_EQ(drawAlone(c.layout), cad::RTNORM) << ed.history();
        EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
        const auto texts = foliotest::TextsOf(*ed.database());
        EXPECT_EQ(std::count(texts.begin(), texts.end(), folio::layout::Format(c.format, ymd)), 1) << c.layout;
    }
}

// ZLIST of project 11 costs the same statements whether the user works in 3
// projects of the catalog or in 30, each with drawings of its own; and a
// choice that keeps the rows (layout 7 to 8, both with the edition column)
// reads nothing, the rows listed as they were.
TEST_P(ZlistRoadTest, TheListCostsTheSameWhateverTheProjectsAndAChoiceThatKeepsItsRowsReadsNothing) {
    // Adds the projects from up to but not including to, with user 901 assigned to each. An even
    // number becomes a child of the one before it and an odd one goes to the top, so 12 lies under
    // 11 and 14 under 13. File ids are ten times the project number plus 0 to 2, as 120, 121 and
    // 122 for project 12, and so do not overlap.
    const auto addProjects = [&](int from, int to) {
        std::string rows;
        for (int p = from; p < to; ++p) {
            const std::string id = std::to_string(p);
            rows += "INSERT INTO projects (id, name, prjnumber, pstatus, organizer) VALUES (" + id + ", '项目" + id +
                    "', 'N" + id + "', 0, 902);";
            rows += "INSERT INTO project_levels (ccode, pcode, name) VALUES (" + id + ", " +
                    (p % 2 ? std::string("0") : std::to_string(p - 1)) + ", '项目" + id + "');";
            rows += "INSERT INTO assign (pid, userid, wid, specialty) VALUES (" + id + ", 901, 1, 1);";
            for (int d = 0; d < 3; ++d) {
                const std::string fid = std::to_string(p * 10 + d);
                rows += "INSERT INTO drattributes (fid, pid, a1, a2, a5, a6, a7, a8) VALUES (" + fid + ", " + id +
                        ", '项目" + id + "', 'N', '王工', '建施', '0" + std::to_string(d) + "', '图');";
                rows += "INSERT INTO drfiles (fid, pid, filetype, filestateid) VALUES (" + fid + ", " + id + ", 0, 1);";
                rows += "INSERT INTO drfilehistory (fid, version, dwgsize) VALUES (" + fid + ", 0, 'A1');";
            }
        }
        sql(rows);
    };
    auto& ed = host.editor();
    // What one run of ZLIST gives: whole is its statement count, keptRows that of the last layout
    // choice, project the one selected on opening, listed the cells under layout 8 and relisted
    // those under layout 7.
    struct Round {
        uint64_t whole = 0, keptRows = 0;
        int project = 0;
        std::vector<std::string> listed, relisted;
    };
    // Runs ZLIST once in an emptied drawing and returns its Round. The lambdas may capture by
    // reference, since the command ends before this function returns.
    const auto zlist = [&] {
        Round round;
        for (cad::Handle h : std::vector<cad::Handle>(ed.database()->modelSpace()->entities)) ed.database()->erase(h);
        driver.QueueDialog("CDwgListDlg", [&](ui::Dialog& d) {
            auto& list = static_cast<CDwgListDlg&>(d).rows();
            const auto cells = [&] {
                std::vector<std::string> out;
                for (int r = 0; r < list.GetItemCount(); ++r)
                    for (int c = 0; c < 10; ++c) out.push_back(list.GetItemText(r, c));
                return out;
            };
            auto& projects = *d.Item<ui::ComboBox>(CDwgListDlg::IDC_PROJECT);
            // With nothing selected the project is -1, which the check for 11 then reports.
            round.project = projects.GetCurSel() < 0 ? -1 : static_cast<int>(projects.GetItemData(projects.GetCurSel()));
            // 0 to 7 keeps the rows read without the edition, 7 to 8 reads
            // them with it, 8 to 7 keeps those.
            for (int layout : {7, 8, 7}) {
                driver.QueueDialog("CDwgListStyleDlg", [=](ui::Dialog& s) {
                    s.PressButton(folio::CDwgListStyleDlg::kLayoutIds[layout]);
                    s.PressButton(ui::IDOK);
                });
                // The counter is read right before the press, so the difference covers this layout
                // choice and nothing earlier. Later passes overwrite keptRows, which leaves the
                // step from 8 back to 7.
                const uint64_t before = adodb::StatementsSent();
                d.PressButton(CDwgListDlg::IDC_LAYOUT);
                round.keptRows = adodb::StatementsSent() - before;
                (layout == 8 ? round.listed : round.relisted) = cells();
            }
            d.PressButton(ui::IDOK);
        });
        driver.Answer(ui::IDNO);
        ed.input().pushEnter();
        // This outer count spans the whole command, including the reading done by the dialog and
        // its three layout choices.
        const uint64_t before = adodb::StatementsSent();
        EXPECT_EQ(ed.runCommand("ZLIST"), cad::RTNORM) << ed.history();
        round.whole = adodb::StatementsSent() - before;
        EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
        return round;
    };
    // Adds one project, 12, for the count of three. The later call for 13 up to 40 adds 27 more,
    // which makes thirty.
    addProjects(12, 13);
    zlist();  // the first run loads what the module keeps
    const Round atThree = zlist();
    addProjects(13, 40);
    const Round atThirty = zlist();
    EXPECT_EQ(atThree.project, 11);
    EXPECT_EQ(atThirty.project, 11);
    EXPECT_EQ(atThirty.whole, atThree.whole);
    EXPECT_EQ(atThree.keptRows, 0u);
    EXPECT_EQ(atThirty.keptRows, 0u);
    // Project 11's three live drawings, the edition column changing its form only.
    ASSERT_EQ(atThree.listed.size(), 30u);
    // The sizes are asserted before the loop indexes both lists: three rows of ten columns give 30
    // cells.
    ASSERT_EQ(atThree.relisted.size(), 30u);
    EXPECT_EQ(atThree.listed[3], "总平面图");
    // Cell 9 of a row is the edition. Layout 7 writes it as "第 n 版" where layout 8 has the bare
    // value, and the other nine cells must be identical.
    for (size_t i = 0; i < 30; ++i)
        EXPECT_EQ(atThree.relisted[i], i % 10 == 9 ? "第 " + atThree.listed[i] + " 版" : atThree.listed[i]) << i;
    EXPECT_EQ(atThirty.listed, atThree.listed);
    EXPECT_EQ(atThirty.relisted, atThree.relisted);
}

// Creates the tests of this fixture for the engines; the class and its TEST_P bodies alone would
// run nothing.
ZT_INSTANTIATE_ENGINES(ZlistRoadTest);

}  // namespace
