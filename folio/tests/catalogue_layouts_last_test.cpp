// Built-in layouts 12 to 17 drawn by the engine, saved and read back by
// ezdxf: each layout's cells at their places on a two-page catalogue, layout
// 12's shifted origin, layout 13's row numbers, size cells and page totals,
// the split cells of layout 15, wrapped header values and the frames' lookups.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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

using foliotest::Catalogue;

// Row 1 of a catalogue with the sheet fields given.
std::vector<std::string> oneRow(int layoutNo, const std::string& sheets) {
    auto lines = HeaderLines(layoutNo);
    // The sheets argument holds all five size fields with the dollars between them, so it must
    // contain exactly four; one fewer would shift the remark into a size field.
    lines.push_back("1$建施$01$图纸1$" + sheets + "$备1");
    return lines;
}

// The same text as total(0, "0.00"): a page without rows still gets its totals line, and the part
// in square brackets keeps its blanks.
const char* const kEmptyTotal = "本页合计 0 张 (折A1 0.00 张) [其中复用图    张 (折A1    张)]";
// The A1 figure comes in as text, so each test states the rounded result itself and does not
// repeat the rounding under test.
std::string total(int sheets, const std::string& a1) {
    return "本页合计 " + std::to_string(sheets) + " 张 (折A1 " + a1 + " 张) [其中复用图    张 (折A1    张)]";
}

// Adds to the shared dump fixture a way to look at layout 13's rows without its frame texts. The
// tests below rely on the fixture's dump to refresh result and texts, so both describe the latest
// call.
class LastLayouts : public foliotest::LayoutDumpTest {
protected:
    // The texts the rows of layout 13 draw after the row numbers.
    std::vector<std::string> afterNumbers() const {
        // Layout 13 draws the numbers 1 to 28 before any row, so what follows the first "28" is
        // the rows' texts and the totals line. This holds for one page; with more, the next page's
        // frame would follow too. A missing "28" gives an empty list, which fails the comparison
        // instead of stepping past the end.
        auto it = std::find(texts.begin(), texts.end(), "28");
        return it == texts.end() ? std::vector<std::string>{} : std::vector<std::string>(it + 1, texts.end());
    }
};

TEST_F(LastLayouts, EachLayoutPutsItsCellsInPlaceOnTwoPages) {
    struct Spot {
        int layout, page;
        zt::Box box;
        std::string text;
    };
    // Boxes are relative to their own page. Each layout is drawn with one row more than a page
    // holds, so the spots cover the last row of page 1 and the first of page 2. Layout 12 goes on
    // from 26 to 27 there, while layout 13 starts again at 1. In layout 15 the second number is
    // the row count of the whole catalogue, 23 + 1 = 24, on both pages.
    const std::vector<Spot> spots = {
        {12, 1, {75, 272, 135, 279}, "图纸目录表"},
        {12, 1, {150, 269, 202, 273}, "第 1 页 共 2 页"},
        {12, 2, {150, 269, 202, 273}, "第 2 页 共 2 页"},
        {12, 1, {28, 260, 55, 268}, "BJ-01"},
        {12, 1, {75, 260, 133, 268}, "建设单位"},
        {12, 1, {164, 251.5, 202, 260}, "2024年3月9日"},
        {12, 1, {8, 218.92, 16.5, 227}, "1"},
        {12, 1, {61.5, 218.92, 125, 227}, "图纸1"},
        {12, 1, {149, 218.92, 162.5, 227}, "A1"},
        {12, 1, {162.5, 218.92, 202, 227}, " "},
        {12, 1, {8, 17.2, 16.5, 25}, "26"},
        {12, 2, {8, 218.92, 16.5, 227}, "27"},
        {13, 1, {60, 272, 150, 282}, "图  纸  目  录"},
        {13, 1, {151.5, 260, 198.5, 267.5}, "本表共 2 页  第 1 页"},
        {13, 2, {151.5, 260, 198.5, 267.5}, "本表共 2 页  第 2 页"},
        {13, 1, {81.5, 257.5, 151.5, 267.5}, "滨江新城"},
        {13, 1, {166, 237.5, 198.5, 245}, "2024.3"},
        {13, 1, {13.5, 216.5, 23, 223.5}, "1"},
        {13, 1, {23, 216.5, 53.5, 223.5}, "建施 01"},
        {13, 1, {53.5, 216.5, 121.5, 223.5}, "图纸1"},
        {13, 1, {133.5, 216.5, 145.5, 223.5}, "1"},
        {13, 1, {53.5, 27.5, 121.5, 34.5}, "图纸28"},
        {13, 1, {13.5, 21.5, 198.5, 27.5}, total(28, "28.00")},
        {13, 2, {13.5, 216.5, 23, 223.5}, "1"},
        {13, 2, {53.5, 216.5, 121.5, 223.5}, "图纸29"},
        {13, 2, {13.5, 21.5, 198.5, 27.5}, total(1, "1.00")},
        {14, 1, {62, 274, 153, 289}, "图  纸  目  录"},
        {14, 1, {153, 250, 198, 258}, "共 2 页   第 1 页"},
        {14, 2, {153, 250, 198, 258}, "共 2 页   第 2 页"},
        {14, 1, {92, 262, 153, 274}, "滨江新城"},
        {14, 1, {92, 250, 153, 262}, "建筑"},
        {14, 1, {17, 250, 62, 262}, "2024年3月"},
        {14, 1, {17, 220, 25, 228}, "1"},
        {14, 1, {25, 220, 45, 228}, "建施 01"},
        {14, 1, {45, 220, 109, 228}, "图纸1"},
        {14, 1, {162, 220, 170, 228}, "A1"},
        {14, 1, {17, 12, 25, 20}, "27"},
        {14, 2, {17, 220, 25, 228}, "28"},
        {15, 1, {60, 280, 150, 290}, "图  纸  目  录"},
        {15, 1, {37.5, 260, 105, 270}, "滨江新城"},
        {15, 1, {127.5, 260, 195, 270}, "一期住宅"},
        {15, 1, {127.5, 250, 150, 260}, "2024.3"},
        {15, 1, {172.5, 250, 195, 260}, "1 2"},
        {15, 2, {172.5, 250, 195, 260}, "2 2"},
        {15, 1, {15, 230, 30, 240}, "1"},
        {15, 1, {30, 230, 135, 240}, "图纸1"},
        {15, 1, {135, 230, 165, 240}, "1 24"},
        {15, 1, {15, 10, 30, 20}, "23"},
        {15, 2, {15, 230, 30, 240}, "24"},
        {15, 2, {135, 230, 165, 240}, "24 24"},
        {16, 1, {80, 276, 155, 291}, "图  纸  目  录"},
        {16, 1, {100, 266.5, 155, 276}, "建设单位"},
        {16, 1, {100, 257, 155, 266.5}, "一期住宅"},
        {16, 1, {155, 257, 204, 266.5}, "共 2 页  第 1 页"},
        {16, 2, {155, 257, 204, 266.5}, "共 2 页  第 2 页"},
        {16, 1, {155, 268, 204, 277}, "BJ-01"},
        {16, 1, {25, 258, 80, 262.5}, "2024年3月9日"},
        {16, 1, {25, 237.2, 40, 244.2}, "1"},
        {16, 1, {40, 237.2, 55, 244.2}, "建施"},
        {16, 1, {55, 237.2, 70, 244.2}, "01"},
        {16, 1, {70, 237.2, 85, 244.2}, "A1"},
        {16, 1, {85, 237.2, 204, 244.2}, "图纸1"},
        {16, 1, {25, 6.2, 40, 13.2}, "34"},
        {16, 2, {25, 237.2, 40, 244.2}, "35"},
        {17, 1, {87, 276, 167, 292}, "图  纸  目  录"},
        {17, 1, {107, 268, 167, 276}, "建设单位"},
        {17, 1, {107, 260, 167, 268}, "一期住宅"},
        {17, 1, {167, 260, 205, 271}, "共 2 页  第 1 页"},
        {17, 2, {167, 260, 205, 271}, "共 2 页  第 2 页"},
        {17, 1, {186, 271, 205, 282}, "建筑"},
        {17, 1, {55, 260, 87, 268}, "2024年3月9日"},
        {17, 1, {5, 239, 20, 246}, "1"},
        {17, 1, {20, 239, 35, 246}, "建施"},
        {17, 1, {50, 239, 65, 246}, "A1"},
        {17, 1, {65, 239, 205, 246}, "图纸1"},
        {17, 1, {5, 21, 20, 29}, "32"},
        {17, 2, {5, 239, 20, 246}, "33"},
    };
    // Indexed by layout number; the zeros fill the places of layouts 0 to 11, which the loop does
    // not visit.
    const int rowsPerPage[18] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 26, 28, 27, 23, 34, 32};
    for (int layoutNo = 12; layoutNo <= 17; ++layoutNo) {
        // The one extra row makes exactly two pages, which the page count of 2 given to onPage
        // below depends on.
        const auto d = dump(layoutNo, Catalogue(layoutNo, rowsPerPage[layoutNo] + 1));
        EXPECT_EQ(result, 1) << layoutNo;
        // Layout 12's origin lies 8 left of the base point.
        const double dx = layoutNo == 12 ? -8 : 0;
        for (const auto& s : spots)
            if (s.layout == layoutNo) {
                EXPECT_EQ(zt::CellText(d, onPage(s.box, s.page, 2, dx)), s.text)
                    << layoutNo << " page " << s.page << " " << s.text;
            }
    }
}

// With the base point at 100,50 the table starts at x 100 and the sheet 8 further left, at 92.
// Three rows are enough to show that the grid does not depend on the row count: it is ruled for
// all 26 bands.
TEST_F(LastLayouts, Layout12StandsOnTheBasePointAndRulesEveryPageWhole) {
    const cad::Point3d base{100, 50, 0};
    const auto d = dump(12, Catalogue(12, 3), nullptr, base);
    ASSERT_EQ(result, 1);
    bool corner = false, border = false;
    int rowLines = 0, columnLines = 0, ticks = 0;
    for (const auto* l : d.ofType("LINE")) {
        const double x0 = l->coord("start", 0), y0 = l->coord("start", 1), x1 = l->coord("end", 0),
                     y1 = l->coord("end", 1);
        // The sheet's top is at 50 + 297 = 347, so this is a mark 12 long running down its left
        // edge from the upper corner.
        corner |= x0 == 92 && x1 == 92 && y0 == 335 && y1 == 347;
        // Row lines lie a multiple of 8.08 below 50 + 218.92. The added 1e-6 keeps a distance a
        // hair under a multiple from leaving a remainder near 8.08. The last one counted is at
        // 218.92 - 24 * 8.08 = 25 above the base; the next step, 16.92, would fall below the
        // table's edge at 17.2, so 25 lines part 26 bands.
        rowLines += y0 == y1 && x0 == 100 && x1 == 294 && y0 > 50 + 17.2 + 1e-6 && y0 < 50 + 227 - 1e-6 &&
                    std::abs(std::fmod(50 + 218.92 - y0 + 1e-6, 8.08)) < 1e-4;
        // Column lines run from the table's bottom to its top, and the check expects them to be
        // drawn in that direction.
        columnLines += x0 == x1 && std::abs(y0 - (50 + 17.2)) < 1e-9 && std::abs(y1 - (50 + 227)) < 1e-9;
    }
    for (const auto* p : d.ofType("POLYLINE")) {
        // Open polylines are the ticks, one for each of the three rows.
        ticks += p->get("closed") == "0";
        border |= p->get("closed") == "1" && p->get("points").find("100,50") != std::string::npos;
    }
    EXPECT_TRUE(corner);
    EXPECT_TRUE(border) << "the table's lower-left corner on the base point";
    EXPECT_EQ(rowLines, 25);
    EXPECT_EQ(columnLines, 8);
    EXPECT_EQ(ticks, 3);

    // One row over the 26 of a page gives two pages. The base point is the default here, so page 1
    // stands 310 up, and the page text ends at the right edge of its cell, 202 less the shift of
    // 8.
    const auto two = dump(12, Catalogue(12, 27));
    bool pageText = false;
    for (const auto* t : two.ofType("TEXT"))
        if (t->get("text") == "第 1 页 共 2 页") {
            const zt::Box b = zt::TextBox(*t);
            EXPECT_NEAR(b.x1, 202 - 8, 1e-6);
            EXPECT_NEAR(b.y0, 270 + 310, 1e-6);
            pageText = true;
        }
    EXPECT_TRUE(pageText);

    FixedData failing;
    // The frame of layout 12 asks for the builder's unit, so this is the call that has to fail.
    // Drawing then ends with the label in front of the missing value.
    failing.failBuilderUnit = true;
    dump(12, Catalogue(12, 3), &failing);
    EXPECT_EQ(result, 0);
    // back() on an empty vector is undefined, hence the ASSERT.
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "建设单位");
}

// Layout 13: numbers on every band, sizes shown where they have a column,
// the page's sheets and A1 equivalents.
TEST_F(LastLayouts, Layout13NumbersEveryBandAndTotalsItsSizes) {
    // Without rows the 28 numbers are still drawn. Bands are 7 high: band 28 has its top at 223.5
    // - 7 * 27 = 34.5 and its bottom at 27.5, where the cell test for the columns to the right of
    // the numbers ends as well.
    const auto none = dump(13, HeaderLines(13));
    for (int j = 1; j <= 28; ++j) {
        const double top = 223.5 - 7 * (j - 1);
        EXPECT_EQ(zt::CellText(none, {13.5, top - 7, 23, top}), std::to_string(j));
    }
    EXPECT_EQ(zt::CellText(none, {23, 27.5, 198.5, 223.5}), "");
    EXPECT_EQ(afterNumbers(), std::vector<std::string>{kEmptyTotal});

    struct Case {
        std::string sheets;
        std::vector<std::string> drawn;  // the row's texts after the name
        std::string total;
    } cases[] = {
        {"  $ $ $ $ ", {"  "}, total(0, "0.00")},
        {"2$ $3$ $ ", {"2", "3"}, total(3, "1.50")},
        {" $ $ $1$ ", {}, total(1, "0.25")},
        {" $ $ $ $1", {"1"}, total(1, "0.13")},
        {" $ $ $ $5", {"5"}, total(5, "0.63")},
        {" $ $ $ $ ", {}, total(0, "0.00")},
    };
    for (const auto& c : cases) {
        const auto d = dump(13, oneRow(13, c.sheets));
        // The texts are compared in drawing order: type with number, name, the sizes shown,
        // remark, then the page's totals.
        std::vector<std::string> expected{"建施 01", "图纸1"};
        expected.insert(expected.end(), c.drawn.begin(), c.drawn.end());
        expected.push_back("备1");
        expected.push_back(c.total);
        EXPECT_EQ(afterNumbers(), expected) << c.sheets;
    }
    const auto both = dump(13, oneRow(13, "2$ $3$ $ "));
    EXPECT_EQ(zt::CellText(both, {121.5, 216.5, 133.5, 223.5}), "2");
    EXPECT_EQ(zt::CellText(both, {145.5, 216.5, 157.5, 223.5}), "3");
    const auto a4 = dump(13, oneRow(13, " $ $ $ $1"));
    EXPECT_EQ(zt::CellText(a4, {157.5, 216.5, 168.5, 223.5}), "1");

    // Short rows split front to back; the remark keeps the rest whole.
    struct Row {
        std::string line;
        std::vector<std::string> drawn;
    } rows[] = {{"1$只有备注", {" ", "只有备注", kEmptyTotal}},
                {"1$建施$01$图纸1$ $1$ $ $ $备$注", {"建施 01", "图纸1", "1", "备$注", total(1, "1.00")}}};
    // In the first row the text after the only dollar is the remark. Type and number are empty,
    // which leaves the single space that joins them, and the empty name draws no text at all.
    for (const auto& r : rows) {
        auto lines = HeaderLines(13);
        lines.push_back(r.line);
        dump(13, lines);
        EXPECT_EQ(afterNumbers(), r.drawn) << r.line;
    }
}

// The numbers belong to the bands of a page and not to the rows, so band 28 reads "28" on every
// page, even where the last page has a single row.
TEST_F(LastLayouts, Layout13PagesRenumberAndTheFrameRulesAllBands) {
    struct Case {
        int rows, pages;
        std::string lastFirst;  // the first name on the last page
    } cases[] = {{28, 1, "图纸1"}, {29, 2, "图纸29"}, {57, 3, "图纸57"}};
    for (const auto& c : cases) {
        const auto d = dump(13, Catalogue(13, c.rows));
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "图  纸  目  录"), c.pages) << c.rows;
        // The last page stands on the base point, so its cells need no onPage.
        EXPECT_EQ(zt::CellText(d, {53.5, 216.5, 121.5, 223.5}), c.lastFirst) << c.rows;
        for (int k = 1; k <= c.pages; ++k)
            EXPECT_EQ(zt::CellText(d, onPage({13.5, 27.5, 23, 34.5}, k, c.pages)), "28") << c.rows << " page " << k;
    }
    const auto few = dump(13, Catalogue(13, 3));
    int bands = 0;
    for (const auto* l : few.ofType("LINE"))
        bands += l->coord("start", 0) == 13.5 && l->coord("end", 0) == 198.5 && l->coord("start", 1) == l->coord("end", 1);
    // 28 bands are bounded by 29 lines, although the catalogue has just 3 rows.
    EXPECT_EQ(bands, 29);

    FixedData failing;
    failing.failTopProject = true;
    // 30 rows would fill two pages. The last text being page 1's label shows that the failure
    // stops the whole drawing and no second page is begun.
    dump(13, Catalogue(13, 30), &failing);
    EXPECT_EQ(result, 0);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "工程名称");
}

TEST(LayoutFormats, DatesAndHalfUpSumsAsTheFramesWriteThem) {
    struct Date {
        const char* format;
        int year, month, day;
        const char* text;
    } dates[] = {{"%d.%d", 2006, 5, 7, "2006.5"},
                 {"%d.%d", 2006, 10, 7, "2006.10"},
                 {"%d年%d月%d日", 2006, 5, 7, "2006年5月7日"},
                 {"%d年%d月", 2006, 10, 17, "2006年10月"}};
    // All three date parts are passed each time; a format with two places takes year and month and
    // leaves the day unused. Months and days are written without a leading zero.
    for (const auto& d : dates)
        EXPECT_EQ(folio::layout::Format(d.format, {std::to_string(d.year), std::to_string(d.month), std::to_string(d.day)}),
                  d.text);
    struct Sum {
        double value;
        const char* text;
    } sums[] = {{0, "0.00"}, {0.125, "0.13"}, {0.625, "0.63"}, {0.375, "0.38"}, {1.5, "1.50"}, {28, "28.00"},
                {0.125 * 3 + 0.25, "0.63"}, {99.995, "100.00"}};
    // 0.125 and 0.625 are exact in binary and so true ties, which rounding half to even would turn
    // into 0.12 and 0.62. 99.995 has to carry through both decimals into 100.00.
    for (const auto& s : sums) EXPECT_EQ(folio::layout::TwoPlacesHalfUp(s.value), s.text) << s.value;
}

// The texts of a header value in its cell, wrapped in its width, each line
// centred on x.
void expectWrapped(const zt::DxfDump& d, const std::string& value, const zt::Box& cell, double x, double width) {
    std::string joined;
    int lines = 0;
    for (const auto* t : d.ofType("TEXT")) {
        const std::string s = t->get("text");
        const zt::Box b = zt::TextBox(*t);
        const double cx = (b.x0 + b.x1) / 2, cy = (b.y0 + b.y1) / 2;
        // Labels in the same cell are passed over because they are no part of the value. A text
        // belongs to the cell when its middle lies inside, so a line that sticks out is still
        // found and then fails the width check.
        if (s.empty() || value.find(s) == std::string::npos || cx < cell.x0 || cx > cell.x1 || cy < cell.y0 ||
            cy > cell.y1)
            continue;
        EXPECT_LE(b.x1 - b.x0, width + 1e-6) << s;
        // A negative x means that the caller makes no claim about the centre.
        if (x >= 0) {
            EXPECT_NEAR((b.x0 + b.x1) / 2, x, 1e-6) << s;
        }
        joined += s;
        ++lines;
    }
    // More than one line proves that the value really wrapped. The joined text equals the value
    // only if the lines are drawn from first to last and the breaks neither drop nor add a
    // character.
    EXPECT_GT(lines, 1) << value;
    EXPECT_EQ(joined, value);
}

TEST_F(LastLayouts, WideHeaderValuesWrapAndPagesCountFromTheWholeCatalogue) {
    // 55 rows at 27 a page make pages of 27, 27 and 1.
    auto lines = Catalogue(14, 55);
    lines[1] = "滨江城市建筑设计研究院有限责任公司第一分院";
    const auto d = dump(14, lines);
    expectWrapped(d, lines[1], onPage({17, 262, 62, 289}, 1, 3), 40, 45);
    EXPECT_EQ(zt::CellText(d, onPage({153, 250, 198, 258}, 1, 3)), "共 3 页   第 1 页");
    EXPECT_EQ(zt::CellText(d, onPage({153, 250, 198, 258}, 3, 3)), "共 3 页   第 3 页");

    FixedData wide;
    wide.builder = "滨江城市投资建设发展集团有限公司与滨江新区开发管理委员会";
    // Three rows make a single page, so the cell is used without onPage. It is wider than the
    // wrapping width of 55, and the centre is left unchecked.
    const auto client = dump(16, Catalogue(16, 3), &wide);
    expectWrapped(client, wide.builder, {100, 266.5, 204, 276}, -1, 55);

    // Layout 15 never shows a row's type or number; its split cells count the catalogue.
    auto typed = HeaderLines(15);
    // T and N in front of the type and the number make both easy to tell from the other texts, so
    // the check below can look for a first letter.
    for (int k = 1; k <= 40; ++k) typed.push_back(std::to_string(k) + "$T" + std::to_string(k) + "$N" + std::to_string(k) + "$图纸" + std::to_string(k) + "$ $1$ $ $ $ ");
    const auto split = dump(15, typed);
    for (const auto& t : texts) EXPECT_TRUE(t.rfind("T", 0) != 0 && t.rfind("N", 0) != 0) << t;
    EXPECT_EQ(zt::CellText(split, onPage({135, 230, 165, 240}, 1, 2)), "1 40");
    // Page 1 takes 23 of the 40 rows, so row 40 is the 17th on page 2, 16 bands of 10 below the
    // first.
    EXPECT_EQ(zt::CellText(split, onPage({135, 230 - 10 * 16, 165, 240 - 10 * 16}, 2, 2)), "40 40");
    EXPECT_EQ(zt::CellText(split, onPage({172.5, 250, 195, 260}, 1, 2)), "1 2");
    EXPECT_EQ(zt::CellText(split, onPage({172.5, 250, 195, 260}, 2, 2)), "2 2");

    // Layout 17's last band is 8 high: its 32nd row stands at y 26.
    const auto d17 = dump(17, Catalogue(17, 32));
    // The 31 bands above are 7 high, so the last one begins at 246 - 31 * 7 = 29 and reaches down
    // to 21.
    bool at26 = false;
    for (const auto* t : d17.ofType("TEXT"))
        if (t->get("text") == "图纸32") {
            const zt::Box b = zt::TextBox(*t);
            at26 = std::abs((b.y0 + b.y1) / 2 - 26) < 1e-6;
        }
    EXPECT_TRUE(at26);
}

// The project id of an empty header line 6 is 0: the lookups run with it and
// leave their cells empty when no such project is found.
class RecordingData : public FixedData {
public:
    // Returning true with an empty name says that the call worked and found nothing, which must
    // not end the frame as a failing call does.
    bool topProjectName(int id, std::string& name) override {
        ids.push_back(id);
        name.clear();
        return true;
    }
    bool builderUnit(int id, std::string& unit) override {
        ids.push_back(id);
        unit.clear();
        return true;
    }
    // Both lookups record here, so the test need not know which of them a layout uses.
    std::vector<int> ids;
};

TEST_F(LastLayouts, AnEmptyProjectIdAsksForProject0AndLeavesTheCellEmpty) {
    struct Case {
        int layout;
        zt::Box cell;
    } cases[] = {{12, {75, 260, 133, 268}}, {13, {81.5, 257.5, 151.5, 267.5}}, {14, {92, 262, 153, 274}},
                 {15, {37.5, 260, 105, 270}}, {16, {100, 266.5, 155, 276}}, {17, {107, 268, 167, 276}}};
    for (const auto& c : cases) {
        // A new object for each layout, so the list holds that layout's lookups alone. With 2 rows
        // there is one page, and the expected list is a single 0.
        RecordingData data;
        auto lines = Catalogue(c.layout, 2);
        lines[6] = "";
        const auto d = dump(c.layout, lines, &data);
        EXPECT_EQ(result, 1) << c.layout;
        EXPECT_EQ(data.ids, std::vector<int>{0}) << c.layout;
        const double dx = c.layout == 12 ? -8 : 0;
        EXPECT_EQ(zt::CellText(d, {c.cell.x0 + dx, c.cell.y0, c.cell.x1 + dx, c.cell.y1}), "") << c.layout;
    }
}

// A logo drawing that cannot be found leaves the logo out; the page goes on.
TEST_F(LastLayouts, TheLogosComeFromBesideThePlugInsAndAMissingOneIsLeftOut) {
    struct Case {
        int layout;
        const char* block;
    } cases[] = {{12, "stamp13_logo"}, {13, "stamp14_logo"}, {16, "stamp17_logo"}, {17, "stamp18_logo"}};
    // The first pass uses the module path as the fixture leaves it and shows that each frame
    // inserts its logo once; without it, the empty result of the second pass would prove little.
    for (const auto& c : cases) {
        const auto d = dump(c.layout, Catalogue(c.layout, 2));
        const auto inserts = d.ofType("INSERT");
        ASSERT_EQ(inserts.size(), 1u) << c.layout;
        EXPECT_EQ(inserts[0]->get("name"), c.block);
    }
    // Points into a folder that this test does not create. It is set after the first pass because
    // the logos are looked up from this path when a page is drawn.
    folio::State().modulePath = dir.file("nowhere/FolioArx2000.so");
    for (const auto& c : cases) {
        const auto d = dump(c.layout, Catalogue(c.layout, 2));
        EXPECT_EQ(result, 1) << c.layout;
        EXPECT_TRUE(d.ofType("INSERT").empty()) << c.layout;
        // The name of the second row shows that drawing went on past the frame and through the
        // rows.
        EXPECT_NE(std::find(texts.begin(), texts.end(), "图纸2"), texts.end()) << c.layout;
    }
}

TEST_F(LastLayouts, PicturesOfTwoPageCatalogues) {
    ui::EnsureApplication();
    // Each count is above what one page of its layout holds and below two pages: 30 against 26,
    // 28, 27 and 23, 40 against 34, 35 against 32.
    const int rows[18] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 30, 30, 30, 30, 40, 35};
    // The view starts at x -13 to keep a margin of 5 beside layout 12, whose sheet begins at -8.
    for (int layoutNo = 12; layoutNo <= 17; ++layoutNo)
        EXPECT_GT(foliotest::KeepLayoutPicture(layoutNo, rows[layoutNo], cad::Extents3d{{-13, -5, 0}, {215, 612, 0}}), 2000)
            << layoutNo;
}

// Dialog 128 now offers all 18 layouts; the sample pages of 12 to 17 differ.
TEST(LayoutDialog, OffersAllEighteenLayoutsWithSamplePagesOf12To17) {
    ui::EnsureApplication();
    ui::TestDriver driver;
    folio::CDwgListStyleDlg dlg;
    std::vector<std::vector<std::string>> shown;
    // The steps are queued before DoModal because that call does not return until the dialog is
    // closed; the last step closes it with OK.
    driver.QueueDialog("CDwgListStyleDlg", [&](ui::Dialog& d) {
        for (int i = 0; i < 18; ++i)
            EXPECT_TRUE(d.Item<ui::Button>(folio::CDwgListStyleDlg::kLayoutIds[i])->IsWindowEnabled()) << i;
        for (int layoutNo = 12; layoutNo <= 17; ++layoutNo) {
            ASSERT_NO_FATAL_FAILURE(foliotest::ShowSamplePage(d, dlg, layoutNo, shown));
        }
        d.PressButton(ui::IDOK);
    });
    ASSERT_EQ(dlg.DoModal(), ui::IDOK);
    // Layout 17 was the last one shown, so it is the choice that OK keeps.
    EXPECT_EQ(dlg.layoutNo, 17);
    ASSERT_EQ(shown.size(), 6u);
    // Compares each pair of sample pages once, 15 in all; adding 12 turns an index back into its
    // layout number for the message.
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j) EXPECT_NE(shown[i], shown[j]) << i + 12 << " " << j + 12;
}

}  // namespace
