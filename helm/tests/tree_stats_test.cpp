// The drawing statistics view: the drawings of the selected project with
// their own title-block values, the count per paper size, the paper-style
// columns, the refusal without a project and the print lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "admin/lookups.h"
#include "shell/helm_app.h"
#include "shell/main_frame.h"
#include "shell/stats_view.h"
#include "testing/fixtures.h"
#include "tree_fixture.h"

namespace ht {
namespace {

using helmapp::CHelmView2;
using helmapp::theApp;
using Texts = std::vector<std::string>;

class StatsTest : public TreeTest {
protected:
    // Project 1 has four drawings that count (three A1, one A0) and four that
    // do not; project 2 has none.
    void SetUp() override {
        TreeTest::SetUp();
        if (IsSkipped()) return;
        addUser(10, "zhang", "pw", "张三", {1});
        addUser(11, "li", "pw", "李四", {1});
        addProject({1, "办公楼", 0, 0, "P-01"});
        addProject({2, "住宅楼", 0, 0, "P-02"});
        struct Drawing {
            int fid;
            std::string name, ext;
            int spec, creator, version;
            bool history;
            std::string size;
        } drawings[] = {
            {1, "平面图_0", "dxf", 1, 10, 1, true, "A1"},
            {2, "立面,剖面", "dxf", 2, 10, 2, true, "A0 "},
            {3, "详图", "dxf", 1, 11, 1, true, "A1"},
            {4, "总图", "dxf", 1, 10, 1, true, "A1"},
            {5, "说明", "doc", 1, 10, 1, true, "A4"},   // not a drawing
            {6, "旧图", "dxf", 99, 10, 1, true, "A4"},  // no such speciality
            {7, "草图", "dxf", 1, 10, 3, false, "A4"},  // no last version
            {8, "外来", "dxf", 1, 77, 1, true, "A4"},   // no creator
        };
        for (const Drawing& d : drawings) {
            exec(
                "INSERT INTO drfiles (fid, name, fileext, pid, spec, lastversion, create_by, "
                "create_date, paperstyleid, englihtname) VALUES (?, ?, ?, 1, ?, ?, ?, ?, ?, ?)",
                {d.fid, d.name, d.ext, d.spec, d.version, d.creator,
                 adodb::Variant::Date(*win::DateTime::Parse("2004-03-05 14:05:09")),
                 d.fid == 2 ? 3 : 0,
                 d.fid == 2 ? adodb::Variant(std::string("Elevation")) : adodb::Variant::Null()});
            if (d.history)
                exec(
                    "INSERT INTO drfilehistory (fid, version, actdate, currentuid, dwgsize) "
                    "VALUES (?, ?, ?, 11, ?)",
                    {d.fid, d.version,
                     adodb::Variant::Date(*win::DateTime::Parse("2005-06-07 08:09:10")), d.size});
        }
        exec("UPDATE drfiles SET archive_date = ? WHERE fid = 3",
             {adodb::Variant::Date(*win::DateTime::Parse("2006-01-02 00:00:00"))});
        // The attribute rows in another order than the drawings: each drawing
        // must still show its own.
        for (int fid : {4, 2, 3, 1})
            exec("INSERT INTO drattributes (fid, pid, a6, a7, a8, a17) VALUES (?, 1, ?, ?, ?, ?)",
                 {fid, "建施" + std::to_string(fid), "J-0" + std::to_string(fid),
                  "名" + std::to_string(fid), "1:" + std::to_string(fid) + "00"});
    }
    CHelmView2& stats() { return *theApp.GetMainFrame()->GetView2(); }
    Texts row(int r) {
        Texts out;
        const auto& g = stats().m_gridStats;
        for (int c = 0; c < g.GetColumnCount(); ++c) out.push_back(g.GetItemText(r, c));
        return out;
    }
};

TEST_P(StatsTest, EachDrawingWithItsOwnTitleBlockAndTheCountPerPaperSize) {
    startAs();
    // No project yet: the plain title and an empty grid, no refusal.
    EXPECT_EQ(stats().GroupTitle(), "该项目相关统计");
    EXPECT_EQ(stats().m_gridStats.GetRowCount(), 0);

    select(1);
    EXPECT_EQ(stats().GroupTitle(), "该项目相关统计: 共4张图纸(A0=1, A1=3)");
    EXPECT_EQ(stats().m_strTitle, stats().GroupTitle());
    const auto& g = stats().m_gridStats;
    ASSERT_EQ(g.GetColumnCount(), 14);
    ASSERT_EQ(g.GetRowCount(), 5);
    EXPECT_EQ(g.GetFixedRowCount(), 1);
    EXPECT_EQ(row(0), (Texts{"序号", "图别", "图号", "图纸名称", "图幅", "比例", "图档文件名",
                             "创建者姓名", "创建时间", "最后版本入库时间", "最后版本创建者",
                             "归档时间", "最后版本号", "备注"}));
    EXPECT_EQ(row(1), (Texts{"1", "建施1", "J-01", "名1", "A1", "1:100", "平面图.dxf", "张三",
                             "2004-03-05 14:05:09", "2005-06-07 08:09:10", "李四", " ", "1", ""}));
    // A comma in the name becomes a full-width one; the size loses its blanks.
    EXPECT_EQ(row(2), (Texts{"2", "建施2", "J-02", "名2", "A0", "1:200", "立面，剖面.dxf", "张三",
                             "2004-03-05 14:05:09", "2005-06-07 08:09:10", "李四", " ", "2", ""}));
    EXPECT_EQ(row(3)[1], "建施3");
    EXPECT_EQ(row(3)[7], "李四");
    EXPECT_EQ(row(3)[11], "2006-01-02 00:00:00");
    EXPECT_EQ(row(4)[2], "J-04");
    EXPECT_EQ(g.GetColumnWidth(4), 35);
    EXPECT_EQ(g.GetColumnWidth(13), 200);

    std::vector<std::string> lines;
    stats().GetPrintLines(lines);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "图档统计：该项目相关统计: 共4张图纸(A0=1, A1=3)");
    EXPECT_EQ(lines[1], "序号^^图别^^图号^^图幅^^创建者姓名");
    EXPECT_EQ(lines[2], "1^^建施1^^J-01^^A1^^张三");

    // A project without drawings: the plain title, the header alone, and a
    // print that no longer counts the other project's drawings.
    select(2);
    EXPECT_EQ(stats().GroupTitle(), "该项目相关统计");
    EXPECT_EQ(g.GetRowCount(), 1);
    stats().GetPrintLines(lines);
    EXPECT_EQ(lines.front(), "图档统计：该项目相关统计");

    // The root of the tree clicked: no project, nothing counted, no refusal.
    select(1);
    ASSERT_TRUE(tree().GetTreeCtrl().UserClick(tree().GetTreeCtrl().GetRootItem()));
    EXPECT_EQ(theApp.m_nCurProjectId, -1);
    EXPECT_EQ(stats().GroupTitle(), "该项目相关统计");
    EXPECT_EQ(g.GetRowCount(), 0);
}

// A drawing checked in while the project is shown appears when the user
// clicks the project again, though it stayed the current one; the form keeps
// its record.
TEST_P(StatsTest, ClickingTheShownProjectAgainShowsADrawingCheckedInMeanwhile) {
    startAs();
    select(1);
    ASSERT_EQ(stats().m_gridStats.GetRowCount(), 5);
    exec("INSERT INTO drfiles (fid, name, fileext, pid, spec, lastversion, create_by, create_date) "
         "VALUES (9, '新图', 'dxf', 1, 1, 1, 10, ?)",
         {adodb::Variant::Date(*win::DateTime::Parse("2007-01-01 10:00:00"))});
    exec("INSERT INTO drfilehistory (fid, version, actdate, currentuid, dwgsize) VALUES (9, 1, ?, 10, 'A2')",
         {adodb::Variant::Date(*win::DateTime::Parse("2007-01-01 10:00:00"))});
    select(1);
    EXPECT_EQ(stats().GroupTitle(), "该项目相关统计: 共5张图纸(A0=1, A1=3, A2=1)");
    ASSERT_EQ(stats().m_gridStats.GetRowCount(), 6);
    bool listed = false;
    for (int r = 1; r < 6; ++r) listed = listed || row(r)[6] == "新图.dxf";
    EXPECT_TRUE(listed);
    EXPECT_EQ(theApp.m_pHelmView->ProjectName(), "办公楼");
}

TEST_P(StatsTest, PaperStyleColumnsAndAMissingDrawingKind) {
    setSetting("ShowPaperSype", "1");
    exec("UPDATE attributes SET required = 0 WHERE required = 6");
    startAs();
    select(1);
    const auto& g = stats().m_gridStats;
    ASSERT_EQ(g.GetColumnCount(), 16);
    EXPECT_EQ(row(0)[6], "图纸类型");
    EXPECT_EQ(row(0)[7], "英文名称");
    EXPECT_EQ(row(2),
              (Texts{"2", "", "J-02", "名2", "A0", "1:200", "已批准", "Elevation", "立面，剖面.dxf",
                     "张三", "2004-03-05 14:05:09", "2005-06-07 08:09:10", "李四", " ", "2", ""}));
    for (int r = 1; r < g.GetRowCount(); ++r) EXPECT_EQ(g.GetItemText(r, 1), "") << r;
    EXPECT_EQ(row(1)[6], "");
}

// The refusal is for a project the catalog has no row of; with no project
// selected the title is plain and the grid empty; a catalog that cannot be read shows the plain title
// beside its own message, never the refusal.
TEST_P(StatsTest, TheRefusalIsForAMissingProjectNeverForACatalogThatCannotBeRead) {
    startAs();
    struct Case {
        const char* what;
        int project;
        bool readable;
        const char* title;
        int rows;  // -1: the rows the grid showed before
    } cases[] = {
        {"no project selected", -1, true, "该项目相关统计", 0},
        {"a project of no row", 99, true, "该项目相关统计,您不是该项目的创建人,无权查看该项目统计", 0},
        {"a project shown", 1, true, "该项目相关统计: 共4张图纸(A0=1, A1=3)", 5},
        {"the catalog gone, the project kept", 1, false, "该项目相关统计", -1},
        {"the catalog gone, no project selected", -1, false, "该项目相关统计", -1},
    };
    bool readable = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.readable != readable) {
            exec(c.readable ? "ALTER TABLE projects_gone RENAME TO projects" : "ALTER TABLE projects RENAME TO projects_gone");
            readable = c.readable;
        }
        const int before = stats().m_gridStats.GetRowCount();
        theApp.m_nCurProjectId = c.project;
        stats().Refresh();
        EXPECT_EQ(stats().GroupTitle(), c.title);
        EXPECT_EQ(stats().m_gridStats.GetRowCount(), c.rows < 0 ? before : c.rows);
    }
    exec("ALTER TABLE projects_gone RENAME TO projects");
    EXPECT_TRUE(driver_->Faults().empty());
}

TEST_P(StatsTest, PaperSizesAreCountedInTheSystemsTextOrder) {
    // By reading (GBK), 长 comes before 加; by UTF-8 bytes it would not.
    exec("UPDATE drfilehistory SET dwgsize = '加长A1' WHERE fid = 1");
    exec("UPDATE drfilehistory SET dwgsize = '长A1' WHERE fid = 3");
    startAs();
    select(1);
    EXPECT_EQ(stats().GroupTitle(), "该项目相关统计: 共4张图纸(A0=1, A1=1, 长A1=1, 加长A1=1)");
}

// A drawing checked in whole by its file keeps its stored name, which holds
// its extension already, and has no paper size to list.
TEST_P(StatsTest, AFileCheckedInWithoutAFrameKeepsItsNameAndNoEmptySize) {
    exec("UPDATE drfiles SET name = 'old.DXF' WHERE fid = 4");
    exec("UPDATE drfilehistory SET dwgsize = '' WHERE fid = 4");
    startAs();
    select(1);
    EXPECT_EQ(stats().GroupTitle(), "该项目相关统计: 共4张图纸(A0=1, A1=2)");
    EXPECT_EQ(row(4)[6], "old.DXF");
    EXPECT_EQ(row(4)[4], "");
    EXPECT_EQ(row(3)[6], "详图.dxf");
}

TEST_P(StatsTest, TheGridFileIsPrivateAndGoesAfterTheRefresh) {
    startAs();
    // The current folder is not written: the refresh works from one that
    // holds nothing and leaves nothing there or in the temp folder.
    zt::TempDir cwd;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(cwd.path());
    select(1);
    std::filesystem::current_path(before);
    EXPECT_EQ(stats().m_gridStats.GetRowCount(), 5);
    EXPECT_TRUE(std::filesystem::is_empty(cwd.path()));
    std::string temp;
    ASSERT_GT(helm::GetZTempPath(4096, temp), 0);
    for (const auto& e : std::filesystem::directory_iterator(temp))
        EXPECT_NE(e.path().filename().string().rfind("Zunro", 0), 0u) << e.path();
}

ZT_INSTANTIATE_ENGINES(StatsTest);

}  // namespace
}  // namespace ht
