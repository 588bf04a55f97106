// The built-in layouts drawn by the engine into a new drawing, read back as
// ezdxf reads the saved file: page counts and places, the table's lines, the
// cells of the frame and rows, and a frame whose data call fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include <QImage>

#include "cad/entities.h"
#include "catalogue/layouts.h"
#include "catalogue_support.h"
#include "cad/view.h"
#include "testing/fixtures.h"
#include "ui/app.h"

namespace {

using foliotest::DrawCatalogue;
using foliotest::HeaderLines;
using foliotest::RowLine;

using foliotest::Catalogue;

// The lower-left corner of each outer border (a closed polyline of width 0
// through four points starting at the page origin), top page first.
std::vector<cad::Point3d> pageOrigins(const cad::Database& db) {
    std::vector<cad::Point3d> origins;
    for (cad::Handle h : db.modelSpace()->entities) {
        auto* pl = db.get<cad::Polyline2d>(h);
        if (!pl) continue;
        const auto v = db.vertices(*pl);
        // The vertex count is tested first, so v[1] and v[2] exist when they are read. The width
        // and closed tests pass over borders with a line width and open polylines such as the
        // ticks.
        if (v.size() == 4 && pl->defaultStartWidth == 0 && pl->closed() &&
            std::abs(v[1]->position.x - v[0]->position.x - 210) < 1e-9 && std::abs(v[2]->position.y - v[1]->position.y - 297) < 1e-9)
            origins.push_back(v[0]->position);
    }
    // The origins come in the order of the model space entities, so the top page is first only as
    // long as the pages are drawn from page 1 on.
    return origins;
}

// The page count is the row count divided by the rows per page, rounded up, but at least 1: 57
// rows at 28 a page need 3 pages, 24 rows at 23 a page need 2, and no rows still give one page.
TEST(CatalogueLayouts, PagesHoldTheirRowsPerPageAndStand310Apart) {
    struct Case {
        int layout, rows, pages;
    } cases[] = {{0, 0, 1}, {0, 28, 1}, {0, 29, 2}, {0, 56, 2}, {0, 57, 3}, {1, 23, 1}, {1, 24, 2}};
    for (const auto& c : cases) {
        auto drawn = DrawCatalogue(c.layout, Catalogue(c.layout, c.rows), {100, 50, 0});
        ASSERT_EQ(drawn.result, 1);
        const auto origins = pageOrigins(*drawn.db);
        // The loop below indexes the origins by page, so a wrong count has to end the test here.
        ASSERT_EQ(static_cast<int>(origins.size()), c.pages) << c.layout << " " << c.rows;
        // Page k of n stands 310 * (n - k) above the base point, which leaves the last page on the
        // base point itself.
        for (int k = 1; k <= c.pages; ++k) {
            EXPECT_DOUBLE_EQ(origins[static_cast<size_t>(k - 1)].x, 100);
            EXPECT_DOUBLE_EQ(origins[static_cast<size_t>(k - 1)].y, 50 + 310.0 * (c.pages - k)) << k;
        }
    }
    // Three pages over y 50 give 50 + 620 = 670, 50 + 310 = 360 and 50, written out so that this
    // check does not lean on the formula above.
    auto three = DrawCatalogue(0, Catalogue(0, 57), {100, 50, 0});
    std::vector<double> ys;
    for (const auto& p : pageOrigins(*three.db)) ys.push_back(p.y);
    EXPECT_EQ(ys, (std::vector<double>{670, 360, 50}));
}

// What a row rule saw of each page, and the texts it drew.
std::vector<std::tuple<int, int, int, int>> g_rulePages;

// endRow is one past the page's last row, so the difference is the number of rows on the page: 10
// - 8 = 2 on the third page below.
void recordPage(folio::CDwgListMaker& maker, const folio::layout::Page& page) {
    g_rulePages.emplace_back(page.k, page.n, page.firstRow, page.endRow);
    maker.AddText(page.origin, 1, 0, 0, "合计 " + std::to_string(page.endRow - page.firstRow), 3, 0);
}

TEST(CatalogueLayouts, ARowRuleRunsAfterEachPagesRowsAndWhatItDrawsIsAmongTheCreated) {
    // Copied by value, so the changed page size and the added rule belong to this test's table
    // alone.
    folio::layout::Table table = *folio::layout::BuiltIn(0);
    table.rowsPerPage = 4;
    table.rules.push_back({"page totals", recordPage});
    // The vector is global and would still hold the pages of an earlier run of this test.
    g_rulePages.clear();
    cad::Database db;
    foliotest::FixedData data;
    // The maker is handed the addresses of db and data, so both are declared before it and outlive
    // it.
    folio::CDwgListMaker maker(&db);
    maker.SetData(&data);
    maker.lines = Catalogue(0, 10);
    // The count covers the rows alone; the lines also hold the header values in front of them.
    maker.rowCount = 10;
    ASSERT_EQ(maker.DrawPages(table, {0, 0, 0}), 1);
    // Each tuple is page, page count, first row and end row. At 4 rows a page, 10 rows split into
    // 0 to 4, 4 to 8 and 8 to 10, the end row being left out of its page.
    EXPECT_EQ(g_rulePages, (std::vector<std::tuple<int, int, int, int>>{{1, 3, 0, 4}, {2, 3, 4, 8}, {3, 3, 8, 10}}));
    // Each total hangs below its page's origin (the created entities are
    // the ones Draw scales).
    const std::pair<const char*, double> expected[] = {{"合计 4", 620}, {"合计 4", 310}, {"合计 2", 0}};
    size_t found = 0;
    for (cad::ObjectId id : maker.createdIds) {
        auto* t = db.get<cad::Text>(id);
        if (!t || t->text.rfind("合计", 0) != 0) continue;
        // Keeps expected[found] inside the array should more totals be drawn than there are pages.
        ASSERT_LT(found, std::size(expected));
        EXPECT_EQ(t->text, expected[found].first);
        // The two bounds place the text at most 4 units under its page's origin, for page 1 above
        // 616 and up to 620.
        EXPECT_LE(t->position.y, expected[found].second);
        EXPECT_GT(t->position.y, expected[found].second - 4) << t->text;
        ++found;
    }
    EXPECT_EQ(found, std::size(expected));
}

// The end is first + perPage, capped at the total: 28 + 28 = 56 of 57 rows, then 57 for the page
// after it. A first row equal to the total is an empty page and not an error, while a first row
// beyond the total, such as 3 of 0 or 0 of -2, gives -1.
TEST(CatalogueLayouts, ThePageEndRowKeepsToItsCases) {
    struct Case {
        int first, total, perPage, end;
    } cases[] = {{0, 0, 28, 0}, {0, 5, 28, 5}, {0, 28, 28, 28}, {0, 29, 28, 28}, {28, 29, 28, 29},
                 {28, 57, 28, 56}, {56, 57, 28, 57}, {3, 0, 28, -1}, {0, -2, 28, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(folio::CDwgListMaker::GetPageEndRow(c.first, c.total, c.perPage), c.end)
            << c.first << " " << c.total << " " << c.perPage;
}

class CatalogueDxf : public ::testing::Test {
protected:
    // The empty base point puts the origin of a one-page catalogue at 0,0, so the boxes in the
    // tests are plain page coordinates. An audit error is reported without ending the test, which
    // still gets its dump.
    zt::DxfDump dump(int layoutNo, const std::vector<std::string>& lines, foliotest::FixedData* data = nullptr) {
        auto drawn = DrawCatalogue(layoutNo, lines, {}, data);
        result = drawn.result;
        auto d = foliotest::SaveAndDump(*drawn.db, dir.file("catalogue.dxf"));
        EXPECT_EQ(d.auditErrors, 0) << d.error;
        return d;
    }
    zt::TempDir dir{"folio-catalogue"};
    // Neither the 1 of a finished drawing nor the 0 of a failed one, so a test that reads it
    // before calling dump cannot pass by chance.
    int result = -1;
};

TEST_F(CatalogueDxf, FiveRowsOfLayout0EndTheColumnLinesAtY200) {
    const auto d = dump(0, Catalogue(0, 5));
    // Sets merge lines at the same height, so the checks below are about where lines lie and not
    // about how many lie there.
    std::set<double> columnBottoms, fullWidthRows;
    for (const auto* l : d.ofType("LINE")) {
        const double x0 = l->coord("start", 0), y0 = l->coord("start", 1), x1 = l->coord("end", 0), y1 = l->coord("end", 1);
        if (x0 == x1 && y0 == 240) columnBottoms.insert(y1);
        if (y0 == y1 && x0 == 5 && x1 == 205) fullWidthRows.insert(y0);
    }
    EXPECT_EQ(columnBottoms, std::set<double>{200});
    // Rows are 8 high and hang from y 240, so five of them end at 240 - 5 * 8 = 200.
    EXPECT_EQ(fullWidthRows, (std::set<double>{16, 200, 208, 216, 224, 232, 240, 254}));
    EXPECT_EQ(zt::CellText(d, {5, 200, 15, 208}), "5");
}

TEST_F(CatalogueDxf, NoRowsInLayout0DrawNothingBelowTheHeadingsWhileLayout1KeepsItsGrid) {
    const auto empty0 = dump(0, HeaderLines(0));
    for (const auto* l : empty0.ofType("LINE")) {
        // The bounds are strict because the table's own edges at 240 and 16 are drawn even without
        // rows.
        const bool insideTable = l->coord("start", 1) < 240 && l->coord("start", 1) > 16;
        EXPECT_FALSE(insideTable) << l->get("start");
    }
    const auto empty1 = dump(1, HeaderLines(1));
    int rowLines = 0;
    for (const auto* l : empty1.ofType("LINE"))
        if (l->coord("start", 0) == 30 && l->coord("end", 0) == 190 && l->coord("start", 1) <= 216) ++rowLines;
    // The row lines start at 216 and step down by 8, so the 23rd is at 216 - 22 * 8 = 40.
    EXPECT_EQ(rowLines, 23 + 1) << "23 row lines and the line at y 30";
    EXPECT_TRUE(empty1.ofType("POLYLINE").size() == 2 + 2) << "borders and thick lines, no ticks";
}

TEST_F(CatalogueDxf, PageTwoOfThreeNamesItsPlace) {
    const auto d = dump(0, Catalogue(0, 57));
    int found = 0;
    for (const auto* t : d.ofType("TEXT")) found += t->get("text") == "第 2 页(共 3 页)";
    EXPECT_EQ(found, 1);
}

TEST_F(CatalogueDxf, Layout1RowsShowTheirFieldsATickAndTheSizeName) {
    auto lines = HeaderLines(1);
    // The five fields after the name are sheet sizes, A0 first. This row marks the second, hence
    // A1; the next row marks the first and the fourth, and its cell shows A3, the later of the
    // two.
    lines.push_back("3$建施$01$总平面图$ $1$ $ $ $");
    lines.push_back("4$结施$02$基础图$1$ $ $1$ $");
    const auto d = dump(1, lines);
    struct Cell {
        zt::Box box;
        const char* text;
    } cells[] = {
        {{30, 216, 38, 224}, "3"},     {{38, 216, 56, 224}, "建施"},     {{56, 216, 72, 224}, "01"},
        {{72, 216, 127, 224}, "总平面图"}, {{151, 216, 163, 224}, "A1"}, {{163, 216, 190, 224}, ""},
        {{151, 208, 163, 216}, "A3"},
    };
    for (const auto& c : cells) EXPECT_EQ(zt::CellText(d, c.box), c.text) << c.text;
    int ticks = 0;
    // The loop stops at the first open polyline, so one tick's place is read: y 220 is the middle
    // of the first row, 216 to 224.
    for (const auto* p : d.ofType("POLYLINE"))
        if (p->get("closed") == "0") {
            ++ticks;
            EXPECT_NE(p->get("points").find("128.9431,220"), std::string::npos) << p->get("points");
            break;
        }
    EXPECT_EQ(ticks, 1);
}

TEST_F(CatalogueDxf, ARemarkHoldingDollarsIsShownWhole) {
    auto lines = HeaderLines(0);
    // Nine dollars separate the fields in front of the remark; what follows the ninth is the
    // remark, with its own dollars kept.
    lines.push_back("1$建施$01$总平面图$ $1$ $ $ $见$附注$");
    lines.push_back("2$建施$02");
    const auto d = dump(0, lines);
    EXPECT_EQ(zt::CellText(d, {176, 232, 205, 240}), "见$附注$");
    // A row cut short: the fields after the missing "$" are empty, the
    // remark shows the rest.
    EXPECT_EQ(zt::CellText(d, {15, 224, 47, 232}), "建施 ");
    EXPECT_EQ(zt::CellText(d, {176, 224, 205, 232}), "02");
}

// The title, page text, first and last row of a full page, where each layout
// puts them.
TEST_F(CatalogueDxf, EachLayoutPutsItsCellsInPlace) {
    struct Spot {
        int layout;
        zt::Box box;
        std::string text;
    } spots[] = {
        {0, {55, 274, 147, 292}, "图纸目录"},
        {0, {5, 5, 100, 16}, "第 1 页(共 1 页)"},
        {0, {5, 232, 15, 240}, "1"},
        {0, {47, 232, 141, 240}, "图纸1"},
        {0, {5, 16, 15, 24}, "28"},
        {0, {15, 16, 47, 24}, "建施 028"},
        {0, {5, 254, 55, 292}, "华东设计院 2024年3月"},
        {0, {85, 264, 147, 274}, "滨江新城"},
        {0, {176, 264, 205, 274}, "总共 3 张"},
        {1, {30, 270, 190, 285}, "华东设计院图纸目录表"},
        {1, {140, 267.5, 191, 272}, "第 1 页 共 1 页"},
        {1, {30, 216, 38, 224}, "1"},
        {1, {72, 216, 127, 224}, "图纸1"},
        {1, {30, 40, 38, 48}, "23"},
        {1, {165, 249, 190, 258}, "2024年3月9日"},
        {1, {87, 258, 143, 267}, "滨江新城"},
    };
    // Exactly one full page each, so the last row's cell touches the end of the grid: row 28 of
    // layout 0 has its lower edge at 240 - 28 * 8 = 16.
    const int rowsFor[2] = {28, 23};
    for (int layoutNo : {0, 1}) {
        const auto d = dump(layoutNo, Catalogue(layoutNo, rowsFor[layoutNo]));
        for (const auto& s : spots) {
            if (s.layout == layoutNo) {
                EXPECT_EQ(zt::CellText(d, s.box), s.text) << layoutNo << " " << s.text;
            }
        }
    }
}

// What was drawn before the failure stays in the drawing: the border, the texts so far and the
// label whose value could not be fetched. The texts are read from the database, so the title is
// compared with its formatting codes.
TEST_F(CatalogueDxf, AFailingTopProjectCallEndsTheFrameAfterItsLabel) {
    foliotest::FixedData data;
    data.failTopProject = true;
    auto drawn = DrawCatalogue(0, Catalogue(0, 3), {}, &data);
    EXPECT_EQ(drawn.result, 0);
    EXPECT_EQ(foliotest::TextsOf(*drawn.db),
              (std::vector<std::string>{"华东设计院", "2024年3月", "{\\f华文彩云|b0|i0|c134|p2;图纸目录}", "工程名称"}));
    EXPECT_EQ(pageOrigins(*drawn.db).size(), 1u);
}

// A missing date is no failure, unlike a failing project call: the drawing is finished, the label
// stays and just its value is empty.
TEST_F(CatalogueDxf, WithoutTheServerDateTheDateTextsStayEmpty) {
    foliotest::FixedData data;
    data.hasDate = false;
    const auto d = dump(1, Catalogue(1, 1), &data);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(zt::CellText(d, {165, 249, 190, 258}), "");
    EXPECT_EQ(zt::CellText(d, {148, 249, 165, 258}), "完成日期");
}

}  // namespace

namespace {

// Two pages of each layout rendered as the drawing view shows them: both
// pages carry their ink; the pictures go to the artifact folder when one is set.
TEST(CataloguePictures, TwoPageCataloguesOfLayouts0And1) {
    // Qt needs its application object before it can paint text into an image.
    ui::EnsureApplication();
    // More than one page and less than two for each layout, whose pages hold 28 and 23 rows.
    const int rows[2] = {40, 30};
    for (int layoutNo : {0, 1}) {
        auto drawn = foliotest::DrawCatalogue(layoutNo, Catalogue(layoutNo, rows[layoutNo]));
        cad::RenderOptions opts;
        opts.background = cad::Background::White;
        // Pages at y 310 (page 1) and 0 (page 2), 210 x 297 each.
        const QImage img = cad::renderImage(*drawn.db, {660, 1851}, cad::Extents3d{{-5, -5, 0}, {215, 612, 0}}, opts);
        // The view is 220 by 617 units on 660 by 1851 pixels, so 3 pixels a unit. Image rows count
        // down from y 612: page 1, from 310 to 607, covers pixel rows 15 to 906. Every second
        // pixel each way is sampled, which is enough for a count compared with a rough threshold.
        auto inkIn = [&](double y0, double y1) {
            int ink = 0;
            const double scale = 3.0;  // pixels a unit
            for (int y = static_cast<int>((612 - y1) * scale); y < static_cast<int>((612 - y0) * scale); y += 2)
                for (int x = 0; x < img.width(); x += 2) ink += img.pixelColor(x, y) != QColor(Qt::white);
            return ink;
        };
        EXPECT_GT(inkIn(310, 607), 1000) << layoutNo;
        EXPECT_GT(inkIn(0, 297), 1000) << layoutNo;
        // The gap runs from 297, the top of page 2, to 310; the band keeps 2 units away from both
        // borders so that their line widths do not count as ink.
        EXPECT_EQ(inkIn(299, 308), 0) << "the pages stand apart";
        foliotest::KeepImage(img, "catalogue_layout" + std::to_string(layoutNo) + ".png");
    }
}

}  // namespace
