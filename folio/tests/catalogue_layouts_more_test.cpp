// Built-in layouts 2 to 11 drawn by the engine, saved and read back by
// ezdxf: each layout's cells at their places on a two-page catalogue, and
// the row rules' edge cases (two columns, first-row values, sheet counts,
// size ticks, A1 equivalents and page totals, frames whose data call fails).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cad/entities.h"
#include "catalogue/dwg_list_style_dlg.h"
#include "catalogue/layouts.h"
#include "catalogue_support.h"
#include "shell/module.h"
#include "testing/fixtures.h"
#include "ui/app.h"
#include "ui/test_driver.h"

namespace {

using foliotest::FixedData;
using foliotest::HeaderLines;
using foliotest::RowLine;

using foliotest::Catalogue;

// Row k with its own drawing type T<k> and the sheet fields given.
std::string typedRow(int k, const std::string& sheets) {
    // The sheets argument must bring five fields joined by four $ signs, one for each size from A0
    // to A4, or the remark behind it shifts. typedRow(3, "2$ $ $ $ ") gives "3$T3$N3$图纸3$2$ $ $ $
    // $备3", which is two sheets of A0.
    const std::string n = std::to_string(k);
    return n + "$T" + n + "$N" + n + "$图纸" + n + "$" + sheets + "$备" + n;
}

using LayoutDxf = foliotest::LayoutDumpTest;

// Title, page text, a header value and the first and last row of the first
// page and the first row of the second, for a catalogue one row longer than
// a page.
TEST_F(LayoutDxf, EachLayoutPutsItsCellsInPlaceOnTwoPages) {
    // One expected cell: the box is given in the coordinates of a single page, and onPage later
    // moves it to where the numbered page lies in the drawing.
    struct Spot {
        int layout, page;
        zt::Box box;
        std::string text;
    };
    // The row boxes follow from each layout's row height and first row. Layout 4's rows are 8 high
    // from 222 down, so row 24 ends at 222 - 24 * 8 = 30 and row 25 opens page 2. Layout 2 puts 20
    // lines of 10.15 between 235 and 32, with row 21 back at the top in the right half. Layout 7's
    // total is the sum of its rows plus 0.25: seventeen rows of 1.00 give 17.25 on page 1, and the
    // single row left for page 2 gives 1.25.
    const std::vector<Spot> spots = {
        {2, 1, {47, 262, 180, 275}, "图  纸  目  录"},
        {2, 2, {178, 280, 195, 287}, "2 第            页"},
        {2, 1, {47, 257, 100, 264}, "滨江置业"},
        {2, 1, {47, 250, 100, 257}, "滨江新城"},
        {2, 1, {25, 224.85, 31.5, 235}, "建施"},
        {2, 1, {31.5, 229.9, 50, 235}, "01"},
        {2, 1, {50, 224.85, 96.75, 235}, "图纸1"},
        {2, 1, {102.75, 229.9, 120.75, 235}, "021"},
        {2, 1, {120.75, 32, 168.5, 42.15}, "图纸40"},
        {2, 2, {50, 224.85, 96.75, 235}, "图纸41"},
        {4, 1, {47, 262, 180, 275}, "图  纸  目  录"},
        {4, 2, {178, 280, 195, 287}, "2 第            页"},
        {4, 1, {25, 214, 33, 222}, "1"},
        {4, 1, {67, 214, 140, 222}, "图纸1"},
        {4, 1, {164, 214, 176, 222}, "A1"},
        {4, 1, {25, 30, 33, 38}, "24"},
        {4, 2, {25, 214, 33, 222}, "25"},
        {3, 1, {105, 5, 175, 32}, "图  纸  目  录"},
        {3, 1, {185, 41, 205, 50}, "共 2 页"},
        {3, 2, {185, 32, 205, 41}, "第 2 页"},
        {3, 1, {115, 32, 185, 50}, "滨江新城"},
        {3, 1, {25, 270, 40, 280}, "1"},
        {3, 1, {40, 270, 120, 280}, "图纸1"},
        {3, 1, {145, 270, 155, 280}, "1"},
        {3, 1, {155, 270, 165, 280}, "A1"},
        {3, 1, {165, 270, 175, 280}, "1"},
        {3, 1, {25, 50, 40, 60}, "23"},
        {3, 2, {25, 270, 40, 280}, "24"},
        {5, 1, {72, 259, 154, 271}, "图纸目录"},
        {5, 1, {72, 280, 154, 292}, "建设单位"},
        {5, 2, {154, 259, 174, 265}, "第 2 页"},
        {5, 1, {174, 259, 205, 265}, "共 2 页"},
        {5, 1, {25, 239, 41, 248}, "1"},
        {5, 1, {41, 239, 143, 248}, "图纸1"},
        {5, 1, {190, 239, 205, 248}, "1"},
        {5, 1, {25, 5, 41, 14}, "27"},
        {5, 2, {25, 239, 41, 248}, "28"},
        {6, 1, {60, 257, 130, 270}, "图    纸    目    录"},
        {6, 1, {10, 0, 60, 10}, "共 2 页"},
        {6, 1, {34, 218, 123, 226}, "一期住宅"},
        {6, 1, {10, 194, 18, 202}, "1"},
        {6, 1, {50, 194, 148, 202}, "图纸1"},
        {6, 1, {10, 42, 18, 50}, "20"},
        {6, 2, {10, 194, 18, 202}, "21"},
        {7, 1, {140, 278, 205, 292}, "图 纸 目 录"},
        {7, 2, {51, 256, 63, 264}, "2"},
        {7, 2, {149, 5, 170, 12}, "2"},
        {7, 1, {153, 32, 205, 38}, "建设单位"},
        {7, 1, {25, 248, 37, 256}, "1"},
        {7, 1, {153, 248, 165, 256}, "1.00"},
        {7, 1, {25, 120, 37, 128}, "17"},
        {7, 1, {153, 104, 165, 112}, "17.25"},
        {7, 2, {25, 248, 37, 256}, "18"},
        {7, 2, {153, 104, 165, 112}, "1.25"},
        {8, 1, {20, 272, 100, 292}, "图纸目录"},
        {8, 2, {182, 12, 200, 22}, "第 2 页"},
        {8, 1, {160, 12, 180, 22}, "共 2 页"},
        {8, 1, {40, 252, 110, 262}, "滨江花园"},
        {8, 1, {20, 232, 40, 242}, "01"},
        {8, 1, {167, 232, 182, 242}, "A1"},
        {8, 1, {20, 32, 40, 42}, "021"},
        {8, 2, {20, 232, 40, 242}, "022"},
        {9, 1, {83, 276, 148, 292}, "图 纸 目 录"},
        {9, 2, {177, 252, 205, 260}, "第 2 页"},
        {9, 1, {148, 252, 177, 260}, "共 2 页"},
        {9, 1, {148, 268, 205, 276}, "建筑面积：1200 m2"},
        {9, 1, {148, 276, 205, 284}, "01"},
        {9, 2, {148, 276, 205, 284}, "01"},
        {9, 1, {25, 229, 33, 237}, "1"},
        {9, 1, {148, 229, 163, 237}, "1.000"},
        {9, 1, {163, 229, 173, 237}, "1"},
        {9, 1, {25, 5, 33, 13}, "29"},
        {9, 2, {25, 229, 33, 237}, "30"},
    };
    // Indexed by layout number, so the entries for 0 and 1 only hold their places here. Asking for
    // one row more than a page takes leaves exactly one row for page 2, the smallest catalogue
    // that shows both the last row of a full page and the start of the next.
    const int rowsPerPage[12] = {28, 23, 40, 23, 24, 27, 20, 17, 21, 29, 29, 29};
    for (int layoutNo = 2; layoutNo <= 11; ++layoutNo) {
        const auto d = dump(layoutNo, Catalogue(layoutNo, rowsPerPage[layoutNo] + 1));
        // dump leaves the run's return value in the fixture's result, so this must be read before
        // the next dump replaces it.
        EXPECT_EQ(result, 1) << layoutNo;
        for (const auto& s : spots) {
            // Layouts 10 and 11 show what layout 9 shows.
            if (s.layout == layoutNo || (s.layout == 9 && layoutNo > 9)) {
                // The last argument is the page count of the whole catalogue, which onPage needs
                // because the last page lies at the plain coordinates and the earlier ones above
                // it. A wrong count would look up the right cell on the wrong page.
                EXPECT_EQ(zt::CellText(d, onPage(s.box, s.page, 2)), s.text) << layoutNo << " page " << s.page << " " << s.text;
            }
        }
    }
}

// Layout 2's lines hold two rows each: left lines first, right halves twenty
// rows on.
TEST_F(LayoutDxf, Layout2FillsItsLeftLinesThenItsRightHalves) {
    auto nameAt = [](int line, bool right) {
        const double top = 235 - 10.15 * line;
        return right ? zt::Box{120.75, top - 10.15, 168.5, top} : zt::Box{50, top - 10.15, 96.75, top};
    };
    struct Case {
        int rows, pages;
        int line;
        bool right;
        int page;
        std::string name;
    } cases[] = {
        {25, 1, 0, false, 1, "图纸1"},  {25, 1, 19, false, 1, "图纸20"}, {25, 1, 0, true, 1, "图纸21"},
        {25, 1, 4, true, 1, "图纸25"},  {25, 1, 5, true, 1, ""},        {25, 1, 19, true, 1, ""},
        {40, 1, 19, true, 1, "图纸40"}, {40, 1, 19, false, 1, "图纸20"}, {41, 2, 0, false, 2, "图纸41"},
        {41, 2, 1, false, 2, ""},       {41, 2, 0, true, 2, ""},        {0, 1, 0, false, 1, ""},
    };
    for (const auto& c : cases) {
        const auto d = dump(2, Catalogue(2, c.rows));
        EXPECT_EQ(zt::CellText(d, onPage(nameAt(c.line, c.right), c.page, c.pages)), c.name)
            << c.rows << " rows, line " << c.line << (c.right ? " right" : " left");
    }
    // Without rows the grid and head are drawn all the same.
    const auto empty = dump(2, HeaderLines(2));
    // Both counts add a bool per line entity. Equal x values of 45 at both ends mark a vertical
    // stroke, and a line from x = 25 to 168.5 runs across the whole grid; twenty of both match the
    // twenty lines of a page.
    int splits = 0, rowLines = 0;
    for (const auto* l : empty.ofType("LINE")) {
        splits += l->coord("start", 0) == 45 && l->coord("end", 0) == 45;
        rowLines += l->coord("start", 0) == 25 && l->coord("end", 0) == 168.5;
    }
    EXPECT_EQ(splits, 20);
    EXPECT_EQ(rowLines, 20);
    EXPECT_EQ(zt::CellText(empty, {47, 262, 180, 275}), "图  纸  目  录");
    // One box over the whole grid, so a stray text in whichever column would show up here without
    // naming the cells one by one.
    EXPECT_EQ(zt::CellText(empty, {25, 32, 168.5, 235}), "");
    // Page 2 shows its number alone, centred in the gap of the page text.
    const auto two = dump(2, Catalogue(2, 41));
    EXPECT_EQ(zt::CellText(two, {178, 280, 195, 287}), "2 第            页");
    EXPECT_EQ(zt::CellText(two, onPage({178, 280, 195, 287}, 1, 2)), "1 第            页");
    // The same lookup in a box 3 wide instead of 17, so a number that is still on the page but out
    // of the gap's middle does not pass.
    EXPECT_EQ(zt::CellText(two, {185, 280, 188, 287}), "2 第            页");
}

TEST_F(LayoutDxf, Layout4TicksEveryRowAndKeeps24RowsAPage) {
    // 24 rows fill the page to its last line and 25 need a second one, so the pair catches a limit
    // that is off by one in either direction.
    for (auto [rows, pages] : {std::pair{24, 1}, {25, 2}}) {
        auto drawn = foliotest::DrawCatalogue(4, Catalogue(4, rows));
        int ticks = 0, borders = 0;
        for (cad::Handle h : drawn.db->modelSpace()->entities)
            if (auto* pl = drawn.db->get<cad::Polyline2d>(h)) {
                // The closed flag parts the two kinds of polyline: check marks are open, frames
                // are closed. The start width of 1 then picks the inner border from the other
                // closed polylines. This reads the database rather than a dump, as the default
                // width is a property of the entity there.
                ticks += !pl->closed();
                borders += pl->closed() && pl->defaultStartWidth == 1;
            }
        EXPECT_EQ(ticks, rows);
        EXPECT_EQ(borders, pages) << "one inner border a page";
    }
}

// Layout 3's title block: the page's first drawing type and the catalogue's
// first drawing number; layout 3 and 5's sheet counts.
TEST_F(LayoutDxf, Layout3TitleBlockAndTheSheetCountsOfLayouts3And5) {
    // Thirty rows with a type and number of their own make it visible which row a title block was
    // filled from. A page takes 23, so page 2 opens with row 24 and shows T24, while the number
    // cell goes on showing N1 from row 1.
    auto lines = HeaderLines(3);
    for (int k = 1; k <= 30; ++k) lines.push_back(typedRow(k, " $1$ $ $ "));
    auto d = dump(3, lines);
    const zt::Box type{185, 14, 205, 23}, number{185, 5, 205, 14};
    EXPECT_EQ(zt::CellText(d, onPage(type, 1, 2)), "T1");
    EXPECT_EQ(zt::CellText(d, onPage(number, 1, 2)), "N1");
    EXPECT_EQ(zt::CellText(d, onPage(type, 2, 2)), "T24");
    EXPECT_EQ(zt::CellText(d, onPage(number, 2, 2)), "N1");

    // Without rows there is no first row to take a value from: both title cells and the first
    // row's number cell must stay blank.
    const auto none = dump(3, HeaderLines(3));
    EXPECT_EQ(zt::CellText(none, type), "");
    EXPECT_EQ(zt::CellText(none, number), "");
    EXPECT_EQ(zt::CellText(none, {25, 270, 40, 280}), "");

    // A row without a marked size is counted differently: layout 3 shows 1, layout 5 shows 0. When
    // two sizes are marked, as in "1$ $ $2$ ", the last one decides both cells, so the result is
    // A3 with 2 sheets and the single A0 sheet does not show.
    struct Case {
        int layout;
        std::string sheets;
        zt::Box size, count;
        std::string sizeText, countText;
    } cases[] = {
        {3, " $ $3$ $ ", {155, 270, 165, 280}, {165, 270, 175, 280}, "A2", "3"},
        {3, " $ $ $ $ ", {155, 270, 165, 280}, {165, 270, 175, 280}, "", "1"},
        {5, " $ $ $ $ ", {172, 239, 190, 248}, {190, 239, 205, 248}, "", "0"},
        {5, "1$ $ $2$ ", {172, 239, 190, 248}, {190, 239, 205, 248}, "A3", "2"},
    };
    for (const auto& c : cases) {
        auto one = HeaderLines(c.layout);
        one.push_back(typedRow(1, c.sheets));
        const auto r = dump(c.layout, one);
        EXPECT_EQ(zt::CellText(r, c.size), c.sizeText) << c.layout << " " << c.sheets;
        EXPECT_EQ(zt::CellText(r, c.count), c.countText) << c.layout << " " << c.sheets;
    }
}

// The first row's value lives for one run: a later run of the same maker
// starts empty.
TEST(LayoutRules, TheFirstRowValueIsTakenAgainForEachRun) {
    // This test drives the maker directly, since dump would not let one maker serve several runs.
    // The data object is declared ahead of the maker that holds its address and therefore outlives
    // it.
    cad::Database db;
    FixedData data;
    folio::CDwgListMaker maker(&db);
    maker.SetData(&data);
    // The order of the runs matters. The run without rows comes after one that kept "01", so a
    // value left over from the earlier run would be seen; the last run shows that the value is
    // taken up again afterwards.
    struct Run {
        int rows;
        std::string kept;
    } runs[] = {{30, "01"}, {0, ""}, {1, "01"}};
    for (int layoutNo : {3, 9}) {
        for (const auto& r : runs) {
            maker.lines = Catalogue(layoutNo, r.rows);
            // rowCount has to be set together with lines and counts the catalogue rows alone,
            // because lines begins with the header lines.
            maker.rowCount = r.rows;
            ASSERT_EQ(maker.DrawPages(layoutNo, {0, 0, 0}), 1);
            EXPECT_EQ(maker.firstRowText, r.kept) << layoutNo << " " << r.rows;
        }
    }
}

TEST_F(LayoutDxf, Layout5PutsRow28AtTheTopOfPage2AndStopsOnAFailingBuilderUnit) {
    // Layout 5 takes 27 rows a page, so row 28 is the first on page 2. Its box is used without
    // onPage because the last page lies at the plain coordinates.
    const auto d = dump(5, Catalogue(5, 28));
    EXPECT_EQ(zt::CellText(d, {25, 239, 41, 248}), "28");
    // A second check, on the raw insertion height: the row's cell runs from 239 to 248, and its
    // name must sit within 2 of 244, close to the cell's middle.
    bool at244 = false;
    for (const auto* t : d.ofType("TEXT"))
        if (t->get("text") == "图纸28") at244 = std::abs(t->coord("insert", 1) - 244) < 2;
    EXPECT_TRUE(at244);

    // A failing data call ends the run with 0 but leaves what was drawn before it. The title is
    // therefore the last text, and neither the client's name nor the rows follow.
    FixedData failing;
    failing.failBuilderUnit = true;
    dump(5, Catalogue(5, 3), &failing);
    EXPECT_EQ(result, 0);
    // Stops the test here when nothing was drawn, since back() on an empty vector is undefined.
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "图纸目录");

    // An empty name is a value, not a failure: its cell stays blank and the drawing goes on to the
    // rows. Row 3 lies at 248 - 2 * 9 = 230 down to 221.
    FixedData empty;
    empty.builder = "";
    const auto goesOn = dump(5, Catalogue(5, 3), &empty);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(zt::CellText(goesOn, {72, 280, 154, 292}), "");
    EXPECT_EQ(zt::CellText(goesOn, {25, 221, 41, 230}), "3");
}

// Ticks of layout 6's size columns, where the check mark's corner sits.
int ticksAround(const zt::DxfDump& d, double x, double y) {
    // Looks for a check mark by one of its corners, which lies 2.0569 left of the given x at the
    // given y. For (152, 198) the text searched for is "149.9431,198", so the number formats must
    // agree with how the dump writes its points. Closed polylines are frames and are passed over.
    int n = 0;
    for (const auto* p : d.ofType("POLYLINE")) {
        if (p->get("closed") != "0") continue;
        char corner[64];
        std::snprintf(corner, sizeof corner, "%.4f,%g", x - 2.0569, y);
        n += p->get("points").find(corner) != std::string::npos;
    }
    return n;
}

TEST_F(LayoutDxf, Layout6TicksEachMarkedSizeButA4AndShowsOnlyThePageCount) {
    // What counts is whether a size is marked, not how many sheets it has: "1$ $2$ $ " gives one
    // tick under A0 and one under A2. A sheet of A4 gives none, alone or beside other sizes.
    struct Case {
        std::string sheets;
        int ticks0, ticks1, ticks2, ticks3;
    } cases[] = {{" $ $ $ $1", 0, 0, 0, 0}, {"1$ $2$ $ ", 1, 0, 1, 0}, {" $1$ $1$1", 0, 1, 0, 1}};
    for (const auto& c : cases) {
        auto lines = HeaderLines(6);
        lines.push_back(typedRow(1, c.sheets));
        const auto d = dump(6, lines);
        // The size columns stand 8 apart, at x = 152, 160, 168 and 176, and 198 is the middle of
        // the first row, which runs from 194 to 202.
        EXPECT_EQ(ticksAround(d, 152, 198), c.ticks0) << c.sheets;
        EXPECT_EQ(ticksAround(d, 160, 198), c.ticks1) << c.sheets;
        EXPECT_EQ(ticksAround(d, 168, 198), c.ticks2) << c.sheets;
        EXPECT_EQ(ticksAround(d, 176, 198), c.ticks3) << c.sheets;
        // Four polylines belong to the page itself. Whatever is beyond them must be a tick already
        // found in its column, so a tick drawn in a wrong place fails here even though the four
        // lookups pass.
        EXPECT_EQ(static_cast<int>(d.ofType("POLYLINE").size()) - 4, c.ticks0 + c.ticks1 + c.ticks2 + c.ticks3);
    }
    dump(6, Catalogue(6, 21));
    for (const auto& t : texts) EXPECT_EQ(t.find("第 "), std::string::npos) << t;
}

TEST_F(LayoutDxf, Layout7A1EquivalentsAndPageTotals) {
    // The equivalent is the sheet count times the size's share of A1: 2 for A0, 1 for A1, then
    // 0.5, 0.25 and 0.125. In the first case the last marked size, A3, decides alone, so the A1
    // sheet adds nothing. The total adds 0.25 to the page's sum: two A0 sheets give 4.00 and 4.25,
    // and one A4 sheet gives 0.375, printed as 0.38. A row without a size leaves its equivalent
    // blank.
    struct Case {
        std::string sheets;
        std::string size, equivalent, total;
    } cases[] = {
        {" $1$ $1$ ", "A3", "0.25", "0.50"},
        {"2$ $ $ $ ", "A0", "4.00", "4.25"},
        {" $1$ $ $ ", "A1", "1.00", "1.25"},
        {" $ $1$ $ ", "A2", "0.50", "0.75"},
        {" $ $ $ $1", "A4", "0.125", "0.38"},
        {" $ $ $ $ ", "", "", "0.25"},
    };
    for (const auto& c : cases) {
        auto lines = HeaderLines(7);
        lines.push_back(typedRow(1, c.sheets));
        const auto d = dump(7, lines);
        EXPECT_EQ(zt::CellText(d, {143, 248, 153, 256}), c.size) << c.sheets;
        EXPECT_EQ(zt::CellText(d, {153, 248, 165, 256}), c.equivalent) << c.sheets;
        EXPECT_EQ(zt::CellText(d, {153, 104, 165, 112}), c.total) << c.sheets;
    }
    // Only the page number shows.
    dump(7, Catalogue(7, 18));
    // Eighteen rows make two pages here, so a page count would have been drawn if the layout had
    // one.
    for (const auto& t : texts) EXPECT_EQ(t.find("共"), std::string::npos) << t;
}

TEST_F(LayoutDxf, Layout7And8StopAfterTheirLabelWhenTheClientCannotBeRead) {
    // Each case names the text drawn just before the client's name is asked for; it must be the
    // last one in the drawing.
    struct Case {
        int layout;
        std::string last;
    } cases[] = {{7, "建设单位"}, {8, "业  主"}};
    for (const auto& c : cases) {
        FixedData failing;
        failing.failBuilderUnit = true;
        auto drawn = foliotest::DrawCatalogue(c.layout, Catalogue(c.layout, 30), {}, &failing);
        EXPECT_EQ(drawn.result, 0);
        const auto all = foliotest::TextsOf(*drawn.db);
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(all.back(), c.last) << c.layout;
        // Thirty rows would take two pages in both layouts, at 17 and 21 a page. A single closed
        // polyline of zero width shows that no second page was begun after the failure.
        int borders = 0;
        for (cad::Handle h : drawn.db->modelSpace()->entities)
            if (auto* pl = drawn.db->get<cad::Polyline2d>(h)) borders += pl->closed() && pl->defaultStartWidth == 0;
        EXPECT_EQ(borders, 1) << "the catalogue ends with the first page";
    }
}

TEST_F(LayoutDxf, Layout8ShowsTheEditionUnderItsColumnAndAnEmptyParent) {
    FixedData noParent;
    noParent.parent = "";
    auto lines = HeaderLines(8);
    // The last field is the remark. Here it carries the edition, which must come out in the column
    // from 152 to 167 and leave the one from 182 to 200 blank. With the 20 rows that follow, the
    // page is full to its last line and the catalogue still has one page.
    lines.push_back("1$建施$01$总平面图$ $1$ $ $ $第 2 版");
    for (int k = 2; k <= 21; ++k) lines.push_back(RowLine(k));
    const auto d = dump(8, lines, &noParent);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(zt::CellText(d, {40, 252, 110, 262}), "");
    EXPECT_EQ(zt::CellText(d, {152, 232, 167, 242}), "第 2 版");
    EXPECT_EQ(zt::CellText(d, {182, 232, 200, 242}), "");
    EXPECT_EQ(zt::CellText(d, {20, 32, 40, 42}), "021");
    EXPECT_EQ(zt::CellText(d, {160, 12, 180, 22}), "共 1 页");
    EXPECT_EQ(zt::CellText(d, {120, 252, 200, 262}), "设计阶段 施工图 专 业 建筑");
}

TEST_F(LayoutDxf, Layouts9To11KeepTheFirstNumberAndCountSheets) {
    for (int layoutNo : {9, 10, 11}) {
        const auto none = dump(layoutNo, HeaderLines(layoutNo));
        EXPECT_EQ(zt::CellText(none, {148, 276, 205, 284}), "") << layoutNo;
        // A row without a size shows a count of 0 and a blank equivalent. Equivalents have three
        // decimals in these layouts, against two for most sizes in layout 7: one A2 sheet gives
        // 0.500 and two A0 sheets give 4.000.
        struct Case {
            std::string sheets, count, equivalent;
        } cases[] = {{" $ $1$ $ ", "1", "0.500"}, {"2$ $ $ $ ", "2", "4.000"}, {" $ $ $ $ ", "0", ""}};
        for (const auto& c : cases) {
            auto lines = HeaderLines(layoutNo);
            lines.push_back(typedRow(1, c.sheets));
            const auto d = dump(layoutNo, lines);
            EXPECT_EQ(zt::CellText(d, {163, 229, 173, 237}), c.count) << layoutNo << " " << c.sheets;
            EXPECT_EQ(zt::CellText(d, {148, 229, 163, 237}), c.equivalent) << layoutNo << " " << c.sheets;
        }
    }
}

// The three variants' dumps differ only in their logo inserts and the line
// under the institute's name.
TEST_F(LayoutDxf, Layouts9To11DifferOnlyInLogosAndTheFixedLine) {
    // Puts what can be seen of an entity, its kind, text and place, into one string. Properties
    // outside this key, such as layer or style, are not compared.
    auto key = [](const zt::DxfEntity* e) { return e->type + " " + e->get("text") + e->get("start") + e->get("end") + e->get("points") + e->get("insert"); };
    std::vector<std::vector<std::string>> common(3), inserts(3), lines(3);
    for (int v = 0; v < 3; ++v) {
        const auto d = dump(9 + v, Catalogue(9 + v, 3));
        EXPECT_EQ(result, 1);
        for (const auto& e : d.entities) {
            // The line under the institute's name is known by its place alone: a text within 3 of
            // y = 257 and left of x = 83. If the layout moves it, it falls among the common
            // entities and the comparison below fails.
            const bool fixedLine = e.type == "TEXT" && std::abs(e.coord("insert", 1) - 257) < 3 && e.coord("insert", 0) < 83;
            if (e.type == "INSERT") inserts[v].push_back(e.get("name") + " " + e.get("insert"));
            else if (fixedLine) lines[v].push_back(e.get("text"));
            else common[v].push_back(key(&e));
        }
    }
    // The vectors are compared element by element, so the variants must also draw their common
    // entities in the same order.
    EXPECT_EQ(common[0], common[1]);
    EXPECT_EQ(common[0], common[2]);
    EXPECT_EQ(inserts[0].size(), 1u);
    EXPECT_EQ(inserts[1].size(), 1u);
    // Layout 11 has two logos and no fixed line, while layouts 9 and 10 have one logo and one
    // line, different in each.
    EXPECT_EQ(inserts[2].size(), 2u);
    EXPECT_NE(inserts[0], inserts[1]);
    EXPECT_FALSE(lines[0].empty());
    EXPECT_FALSE(lines[1].empty());
    EXPECT_NE(lines[0], lines[1]);
    EXPECT_TRUE(lines[2].empty());
}

// Two pages of each layout as the drawing view shows them, kept as pictures
// when an artifact folder is set.
TEST_F(LayoutDxf, PicturesOfTwoPageCatalogues) {
    ui::EnsureApplication();
    // Indexed by layout number. The counts from layout 2 on lie above one page and within two,
    // such as 45 rows for layout 2's 40 a page, so the pictures have both a full page and a partly
    // filled one.
    const int rows[12] = {0, 0, 45, 30, 30, 30, 25, 20, 25, 35, 35, 35};
    for (int layoutNo = 2; layoutNo <= 11; ++layoutNo)
        EXPECT_GT(foliotest::KeepLayoutPicture(layoutNo, rows[layoutNo], cad::Extents3d{{-5, -5, 0}, {215, 612, 0}}), 2000)
            << layoutNo;
}

// Dialog 128 offers layouts 2 to 11 and shows the sample page of the one
// chosen; each picture is kept when an artifact folder is set.
TEST(LayoutDialog, OffersLayouts2To11WithTheirSamplePages) {
    ui::EnsureApplication();
    ui::TestDriver driver;
    folio::CDwgListStyleDlg dlg;
    std::vector<std::vector<std::string>> shown;
    // The handler has to be queued before DoModal, which blocks until the dialog ends; the handler
    // runs inside that call and closes the dialog with OK.
    driver.QueueDialog("CDwgListStyleDlg", [&](ui::Dialog& d) {
        for (int layoutNo = 2; layoutNo <= 11; ++layoutNo) {
            ASSERT_TRUE(d.Item<ui::Button>(folio::CDwgListStyleDlg::kLayoutIds[layoutNo])->IsWindowEnabled()) << layoutNo;
            // A fatal failure inside the helper would leave only the helper. The macro passes it
            // on and ends the handler too.
            ASSERT_NO_FATAL_FAILURE(foliotest::ShowSamplePage(d, dlg, layoutNo, shown));
        }
        d.PressButton(ui::IDOK);
    });
    ASSERT_EQ(dlg.DoModal(), ui::IDOK);
    // The layout pressed last, 11, is the one the dialog hands back.
    EXPECT_EQ(dlg.layoutNo, 11);
    // One entry for each layout, in order, so shown[i] belongs to layout i + 2. The size is
    // asserted first because the comparisons below index into it.
    ASSERT_EQ(shown.size(), 10u);
    // Layouts 9 to 11 differ only in artwork the texts do not show but the fixed line.
    for (size_t i = 0; i + 1 < 7; ++i) EXPECT_NE(shown[i], shown[i + 1]) << i + 2;
    // Entries 7 and 8 are layouts 9 and 10, which the text of the fixed line tells apart.
    EXPECT_NE(shown[7], shown[8]);
}

}  // namespace
