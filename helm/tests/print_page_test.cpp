// The printer page, its tables and its bitmaps on a recording device context
// at a declared 600 dpi, where text is measured by the fixed rule: 10 points
// are 83 pixels high, a narrow character 41 wide, a wide one 83.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "dib_fuzz_entry.h"
#include "printing/print_bitmap.h"
#include "printing/print_page.h"
#include "printing/print_table.h"
#include "testing/fixtures.h"
#include "testing/fuzz_replay.h"
#include "ui/dc.h"

namespace {

using helmapp::CPrintPage;
using helmapp::CPrintTable;

// In text mode a unit is one pixel, so the expected numbers below are inches times 600: 4800 for 8
// inches, 6300 for 10.5.
constexpr int kDpi = 600;

// A recording of a printed page of the given printable width and height in inches.
struct Paper {
    // The orientation goes onto the context before the page is built, because the page's
    // constructor is not given it and can learn it only from there.
    Paper(double widthInches, double heightInches, int orientation = ui::DMORIENT_PORTRAIT)
        : dc(int(widthInches * kDpi), int(heightInches * kDpi), kDpi) {
        dc.SetPrinting(orientation);
        page = std::make_unique<CPrintPage>(0, 0, int(widthInches * kDpi), int(heightInches * kDpi), &dc,
                                            ui::MM_TEXT);
    }
    // A DrawText is recorded under its own name and again as one TextOut for each line it draws,
    // so this list counts printed lines however they were drawn.
    std::vector<ui::DrawCall> texts() const { return dc.CallsOf("TextOut"); }
    // Declared before page so that it is destroyed after it: the page was handed a pointer to this
    // context.
    ui::RecordingDC dc;
    std::unique_ptr<CPrintPage> page;
};

TEST(PrintPage, MapModesOtherThanAnisotropicAreText) {
    for (int mode : {0, 1, 5, 6, 7, 9}) {
        ui::RecordingDC dc(4800, 6600, kDpi);
        CPrintPage page(0, 0, 4800, 6600, &dc, mode);
        EXPECT_EQ(dc.GetMapMode(), ui::MM_TEXT) << mode;
        EXPECT_EQ(page.State().right, 4800) << mode;
        EXPECT_EQ(page.ToDeviceUnits(1.0, helmapp::kHorizontal), 600) << mode;
    }
    ui::RecordingDC dc(4800, 6600, kDpi);
    // In this mode the page is 1000 units wide and 1000 high whatever its pixels are, and logical
    // 0,0 falls on the page's own corner at 100,50. The inch conversions follow from the width:
    // 4800 pixels are 8 inches, and 1000 / 8 = 125 units an inch.
    CPrintPage page(100, 50, 4800, 6600, &dc, ui::MM_ANISOTROPIC);
    EXPECT_EQ(dc.GetMapMode(), ui::MM_ANISOTROPIC);
    EXPECT_EQ(page.State().right, 1000);
    EXPECT_EQ(page.State().pageHeight, 1000);
    EXPECT_EQ(page.ToDeviceUnits(1.0, helmapp::kHorizontal), 125) << "8 inches are 1000 units";
    EXPECT_EQ(dc.LPtoDP(ui::Point{0, 0}), (ui::Point{100, 50}));
    EXPECT_DOUBLE_EQ(page.ToInches(125, helmapp::kHorizontal), 1.0);
    EXPECT_DOUBLE_EQ(page.ToInches(0, helmapp::kHorizontal), 0.0);
}

struct OffsetCase {
    double widthInches;
    int orientation;
    int xOffset;
};

// The surplus over the layout width is halved. For 8.27 inches it is nominally 162 pixels, but
// 0.27 has no exact binary form and truncates to 161, whose half truncates to 80. In landscape, 11
// inches leave 0.5 inch or 300 pixels, so 150. Being wider than the layout isn't enough there:
// 10.9 inches still gives no offset.
TEST(PrintPage, WiderPaperCentresTheLayout) {
    const OffsetCase cases[] = {
        {8.27, ui::DMORIENT_PORTRAIT, 80},    // truncate(truncate(0.27 in) x 0.5)
        {8.0, ui::DMORIENT_PORTRAIT, 0},
        {7.5, ui::DMORIENT_PORTRAIT, 0},
        {11.0, ui::DMORIENT_LANDSCAPE, 150},  // landscape centres a 10.5-inch layout
        {10.9, ui::DMORIENT_LANDSCAPE, 0},
        {8.27, 0, 80},                        // a preview: not landscape
    };
    for (const OffsetCase& c : cases) {
        Paper paper(c.widthInches, 11.0, c.orientation);
        EXPECT_EQ(paper.page->State().xOffset, c.xOffset) << c.widthInches << " " << c.orientation;
        EXPECT_EQ(paper.page->Orientation(), c.orientation);
    }
}

// Run with and without a centring offset to prove that it is added only when drawing. Logical
// positions such as GetTextEnd leave it out; if they held it, text continued from there would be
// shifted twice.
TEST(PrintPage, TextContinuesAtTheEndOfTheLastAndStopsAtTheLimits) {
    for (double width : {8.0, 8.27}) {
        Paper paper(width, 11.0);
        CPrintPage& p = *paper.page;
        const int x0 = p.State().xOffset;
        p.State().y = 100;
        EXPECT_EQ(p.PrintText("ab", 200, helmapp::PF_SINGLELINE, 10), 183);
        // Column -1 continues at the end of the last text, and PF_KEEP with size 0 keeps the flags
        // and size in force. The result is 183 again, not 266, because printing returns the next
        // row without moving the state's y.
        EXPECT_EQ(p.PrintText("cd", -1, helmapp::PF_KEEP, 0), 183);
        auto t = paper.texts();
        ASSERT_EQ(t.size(), 2u);
        EXPECT_EQ(t[0].device[0].x, 200 + x0);
        EXPECT_EQ(t[1].device[0].x, 200 + x0 + 82) << "right after the first text, offset once";
        EXPECT_EQ(p.GetTextEnd(false), 200 + 82 + 82);
        EXPECT_DOUBLE_EQ(p.GetTextEndInches(false), 364.0 / kDpi);
        EXPECT_EQ(p.GetTextEnd(true), 364 + 83) << "with the widest character of the font";

        paper.dc.Clear();
        p.State().y = 500;
        // Text that starts past the right or bottom limit is dropped, and the call returns the
        // current y unchanged.
        EXPECT_EQ(p.PrintText("far", p.State().right + 1, helmapp::PF_KEEP, 0), 500);
        p.State().y = p.State().bottom + 1;
        EXPECT_EQ(p.PrintText("low", 10, helmapp::PF_KEEP, 0), p.State().bottom + 1);
        p.State().y = 700;
        // An empty text doesn't return the current y of 700 but the 183 left from the last text
        // that was measured.
        EXPECT_EQ(p.PrintText("", 10, helmapp::PF_KEEP, 0), 183) << "the bottom of the last measured text";
        EXPECT_TRUE(paper.dc.Calls().empty());
    }
}

TEST(PrintPage, FlagsAndSizeStayForTheNextPrint) {
    Paper paper(8.0, 10.5);
    CPrintPage& p = *paper.page;
    p.Print(100, 100, helmapp::PF_BOLD, 14, "%s", "粗体");
    // This form takes neither flags nor size, so both come from the page's state as the call
    // before left them.
    p.Print(400, 100, "%s", "还是粗体");
    auto t = paper.texts();
    ASSERT_EQ(t.size(), 2u);
    for (const auto& c : t) {
        EXPECT_EQ(c.font.weight, ui::FW_BOLD);
        // 14 / 72 x 600 = 116.7, rounded to 117. The minus sign asks for a character height,
        // without the font's internal leading.
        EXPECT_EQ(c.font.height, -117) << "14 points at 600 dpi";
        EXPECT_EQ(c.font.face, "Times New Roman");
    }
    EXPECT_EQ(p.State().pointSize, 14);
    EXPECT_EQ(p.State().flags, unsigned(helmapp::PF_BOLD));
}

// Each setter returns the limit that held before the call, so a caller can put it back later. The
// argument's type picks the unit: whole numbers are page units and doubles are inches.
TEST(PrintPage, LimitsAreSetReadAndRestored) {
    Paper paper(8.0, 10.5);
    CPrintPage& p = *paper.page;
    EXPECT_EQ(p.SetRightLimit(3000), 4800);
    EXPECT_EQ(p.SetBottomLimit(2000), 6300);
    EXPECT_EQ(p.SetBottomLimit(0), 2000) << "0 only reads";
    // A negative value returns the limit in force, here 2000, and then resets it to the page's own
    // size.
    EXPECT_EQ(p.SetBottomLimit(-1), 2000);
    EXPECT_EQ(p.State().bottom, 6300) << "back to the page height";
    EXPECT_EQ(p.State().right, 3000) << "the right limit is left alone";
    // The double form answers in inches: the limit of 3000 is 3000 / 600 = 5.0. Writing -1 instead
    // of -1.0 would choose the other form and return 3000.
    EXPECT_DOUBLE_EQ(p.SetRightLimit(-1.0), 5.0);
    EXPECT_EQ(p.State().right, 4800);
    EXPECT_DOUBLE_EQ(p.SetRightLimit(2.5), 8.0);
    EXPECT_EQ(p.State().right, 1500);
}

struct SpacingCase {
    double factor;
    int next;
};

// The factor only ever adds space: 0.8 is accepted but leaves the next row at 183 instead of
// pulling it up, and 2.0 adds a full 83 for 266. A fresh page for every factor keeps the previous
// spacing at 1.0.
TEST(PrintPage, LineSpacingAddsToEveryReturnedRow) {
    // A 10-point line from y 100 ends at 183; 1.5 adds truncate(83 x 0.5).
    const SpacingCase cases[] = {{1.5, 224}, {1.0, 183}, {0.8, 183}, {2.0, 266}};
    for (const SpacingCase& c : cases) {
        Paper paper(8.0, 10.5);
        CPrintPage& p = *paper.page;
        EXPECT_DOUBLE_EQ(p.SetLineSpacing(c.factor), 1.0);
        EXPECT_EQ(p.Print(100, 100, helmapp::PF_SINGLELINE, 10, "%s", "一行"), c.next) << c.factor;
    }
    Paper paper(8.0, 10.5);
    EXPECT_DOUBLE_EQ(paper.page->SetLineSpacing(0), 1.0) << "only a factor above 0 is taken";
    EXPECT_DOUBLE_EQ(paper.page->LineSpacing(), 1.0);
}

// Arguments run top, left, bottom, right, shade. An edge outside the page refuses the region,
// while a right edge that only passes the right limit is cut back to it: 4801 on a 4800 page
// fails, 4000 with a limit of 3000 succeeds.
TEST(PrintPage, RegionsOutsideThePageAreRefusedAndCutAtTheLimit) {
    Paper paper(8.0, 10.5);
    CPrintPage& p = *paper.page;
    EXPECT_EQ(p.CreateRegion(0, 0, 100, 4801, 0), nullptr) << "past the page width";
    EXPECT_EQ(p.CreateRegion(-1, 0, 100, 100, 0), nullptr);
    EXPECT_EQ(p.CreateRegion(0, 0, 6301, 100, 0), nullptr);
    p.SetRightLimit(3000);
    helmapp::CPrintRegion* r = p.CreateRegion(10, 20, 500, 4000, 2);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->right, 3000) << "cut back to the right limit";
    // The content starts one unit inside the region's edges, and text in the region is placed from
    // there.
    EXPECT_EQ(r->contentTop, 11);
    EXPECT_EQ(r->contentLeft, 21);
    auto fills = paper.dc.CallsOf("FillRect");
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].brush.color, ui::RGB(192, 192, 192)) << "shade 2 is light grey";
    // Drawing a region must give back every state it saved, or repeated regions would fill the
    // stack of ten.
    EXPECT_EQ(p.StateDepth(), 0);

    // Inside the region: offsets from its content origin, white text above shade 2.
    helmapp::CPrintRegion* dark = p.CreateRegion(1000, 0, 2000, 2000, 4);
    ASSERT_NE(dark, nullptr);
    int h = p.PrintInRegion(dark, 10, 5, helmapp::PF_SINGLELINE, 10, "%s", "白字");
    // The returned row is relative to the region's content, 10 + 83 = 93, so it can be passed
    // straight to the next print in the same region.
    EXPECT_EQ(h, 10 + 83);
    auto t = paper.texts();
    ASSERT_EQ(t.size(), 1u);
    // Column first: content left 1 plus 5, content top 1001 plus 10.
    EXPECT_EQ(t[0].logical[0], (ui::Point{1 + 5, 1001 + 10}));
    EXPECT_EQ(t[0].textColor, 0xFFFFFFu);
    EXPECT_EQ(t[0].bkMode, ui::TRANSPARENT);
    EXPECT_EQ(paper.dc.GetTextColor(), 0u) << "put back afterwards";
}

TEST(PrintPage, CheckBoxesSitAfterOrBeforeTheirLabel) {
    for (bool labelFirst : {true, false}) {
        Paper paper(8.0, 10.5);
        CPrintPage& p = *paper.page;
        p.DrawCheckBox("100%d 完成", true, 100, 200, 10, labelFirst, 2, 0, helmapp::PF_SINGLELINE);
        auto t = paper.texts();
        ASSERT_EQ(t.size(), 1u);
        EXPECT_EQ(t[0].text, "100%d 完成") << "a label is never a format";
        auto boxes = paper.dc.CallsOf("Polygon");
        ASSERT_EQ(boxes.size(), 1u);
        const int label = 6 * 41 + 2 * 83;  // "100%d " and two wide characters
        const int side = 83;
        if (labelFirst) {
            // The label is 6 x 41 + 2 x 83 = 412 wide, so the box starts at 200 + 412 + 83 = 695.
            EXPECT_EQ(boxes[0].logical[0].x, 200 + label + 83) << "one widest character after the label";
            EXPECT_EQ(t[0].logical[0].x, 200);
        } else {
            EXPECT_EQ(boxes[0].logical[0].x, 200);
            // With the box first, the label starts two box sides from the left, at 366.
            EXPECT_EQ(t[0].logical[0].x, 200 + 2 * side);
        }
        EXPECT_EQ(paper.dc.CallsOf("LineTo").size(), 2u) << "a marked box gets a cross";
    }
    Paper filled(8.0, 10.5);
    filled.page->DrawCheckBox("x", true, 100, 200, 10, false, 1, 8, 0);
    auto boxes = filled.dc.CallsOf("Polygon");
    // With a fill, the mark is a second polygon drawn filled after the outline, in place of the
    // two strokes of the cross.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].brush.color, 0u) << "fill 8 is black";
    EXPECT_TRUE(filled.dc.CallsOf("LineTo").empty());
}

struct PenCase {
    int penStyle;
    int line;
    int box;
};

// Where two bits are set, one of them wins, and pens and fills differ in which: pen 3 is dashed
// like 2, but fill 3 is grey like 1, and fill 12 is dark grey like 4 rather than black like 8. Pen
// styles 16 and 32 change lines only; a box keeps a solid frame.
TEST(PrintPage, PenStylesAndFillsFollowTheirBits) {
    const PenCase pens[] = {{0, ui::PS_SOLID, ui::PS_SOLID}, {2, ui::PS_DASH, ui::PS_DASH}, {3, ui::PS_DASH, ui::PS_DASH},
                            {1, ui::PS_DOT, ui::PS_DOT},     {16, ui::PS_DASHDOT, ui::PS_SOLID},
                            {32, ui::PS_DASHDOTDOT, ui::PS_SOLID}};
    for (const PenCase& c : pens) {
        Paper paper(8.0, 10.5);
        paper.page->DrawLine(10, 10, 10, 500, 3, c.penStyle);
        paper.page->DrawBox(10, 10, 100, 500, 1, 0, c.penStyle);
        ASSERT_EQ(paper.dc.CallsOf("LineTo").size(), 1u);
        EXPECT_EQ(paper.dc.CallsOf("LineTo")[0].pen.style, c.line) << c.penStyle;
        EXPECT_EQ(paper.dc.CallsOf("LineTo")[0].pen.width, 3);
        EXPECT_EQ(paper.dc.CallsOf("Polygon")[0].pen.style, c.box) << c.penStyle;
    }
    const std::pair<int, int> fills[] = {{0, ui::NULL_BRUSH}, {1, ui::GRAY_BRUSH}, {3, ui::GRAY_BRUSH},
                                         {2, ui::LTGRAY_BRUSH}, {4, ui::DKGRAY_BRUSH}, {12, ui::DKGRAY_BRUSH},
                                         {8, ui::BLACK_BRUSH}};
    for (auto [fill, stock] : fills) EXPECT_EQ(helmapp::FillStockBrush(fill), stock) << fill;
}

TEST(PrintPage, TheStateStackHoldsTenStates) {
    Paper paper(8.0, 10.5);
    CPrintPage& p = *paper.page;
    for (int i = 0; i < helmapp::kStateDepth; ++i) {
        // Each saved state gets its own y, so the restores below can show that states come back
        // last in, first out.
        p.State().y = i;
        EXPECT_TRUE(p.SaveState()) << i;
    }
    p.State().y = 99;
    EXPECT_FALSE(p.SaveState()) << "an eleventh state is refused";
    EXPECT_EQ(p.StateDepth(), 10);
    // A drawing that needs the stack is skipped rather than losing a state.
    p.DrawBox(10, 10, 20, 20, 1, 0, 0);
    EXPECT_TRUE(paper.dc.Calls().empty());
    // All ten states still come back in order, which proves that neither the refused save nor the
    // skipped box disturbed the stack. The first restore also replaces the unsaved 99.
    for (int i = helmapp::kStateDepth - 1; i >= 0; --i) {
        p.RestoreState();
        EXPECT_EQ(p.State().y, i);
    }
    p.RestoreState();
    EXPECT_EQ(p.State().y, 0) << "an empty stack restores nothing";
}

// The buffer's limit can fall inside a three-byte character, and half a character must not reach
// the context. The cut leaves 1707 whole characters, 1707 x 3 = 5121 bytes.
TEST(PrintPage, ALongFormattedTextIsCutOnACharacter) {
    Paper paper(8.0, 10.5);
    std::string longText;
    for (int i = 0; i < 2000; ++i) longText += "图";  // 6000 bytes
    paper.page->Print(100, 100, "%s", longText.c_str());
    auto draws = paper.dc.CallsOf("DrawText");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_LT(draws[0].text.size(), helmapp::kFormatBuffer);
    EXPECT_EQ(draws[0].text.size() % 3, 0u) << "whole characters only";
    EXPECT_EQ(draws[0].text.size(), 5121u);
}

TEST(PrintPage, BoxedTextDrawsItsShadeBehind) {
    Paper paper(8.0, 10.5);
    // The shade comes from the page's state, not from an argument. Shade 4 is dark, so the text
    // turns white and its background transparent for this print, and the colour is put back
    // afterwards.
    paper.page->State().fill = 4;
    paper.page->PrintTextInRect(100, 100, 300, 1000, helmapp::PF_BOXED | helmapp::PF_CENTER | helmapp::PF_SINGLELINE,
                                10, "标题");
    auto rects = paper.dc.CallsOf("Rectangle");
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].brush.color, ui::RGB(64, 64, 64));
    auto t = paper.texts();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].textColor, 0xFFFFFFu);
    EXPECT_EQ(t[0].bkMode, ui::TRANSPARENT);
    // The two wide characters take 166 of the rectangle's 900 units, which leaves 367 on either
    // side and starts the text at 467.
    EXPECT_EQ(t[0].logical[0].x, 100 + (900 - 166) / 2);
    EXPECT_EQ(paper.dc.GetTextColor(), 0u);
}

// ---- tables ----

std::vector<ui::DrawCall> headingTexts(const ui::RecordingDC& dc) { return dc.CallsOf("DrawText"); }

TEST(PrintTable, TheLastColumnEndsAtTheRightEdge) {
    {
        Paper paper(8.0, 10.5);
        CPrintTable t;
        t.inInches = 1;
        t.equalWidths = 0;
        t.columnCount = 3;
        t.rowCount = 1;
        t.right = 2.5;
        // Three columns of 0.8 inch reach 1440 units, short of the right edge at 1500. The last
        // column takes the missing 60 and becomes 540 wide. The table itself is changed: its
        // widths are in page units once it has been printed.
        for (int c = 0; c < 3; ++c) t.columns[size_t(c)].width = 0.8;
        paper.page->PrintTable(&t);
        auto h = headingTexts(paper.dc);
        ASSERT_EQ(h.size(), 3u);
        EXPECT_EQ(h[0].logical[1].x, 480);
        EXPECT_EQ(h[1].logical[1].x, 960);
        EXPECT_EQ(h[2].logical[1].x, 1500) << "widened to end at 2.5 inches";
        EXPECT_EQ(t.columns[2].width, 540);
    }
    {
        Paper paper(8.0, 10.5);
        CPrintTable t;
        t.columnCount = 3;
        // Equal columns are 1000 / 3 = 333 wide, and the last runs from 666 to 1000, taking the
        // unit lost in the division.
        t.right = 1000;
        t.columns[0].heading = "序号";
        t.columns[2].heading = "图号";
        paper.page->PrintTable(&t);
        auto h = headingTexts(paper.dc);
        ASSERT_EQ(h.size(), 3u);
        EXPECT_EQ(h[0].logical[0].x, 0);
        EXPECT_EQ(h[1].logical[0].x, 333);
        EXPECT_EQ(h[2].logical[0].x, 666);
        EXPECT_EQ(h[2].logical[1].x, 1000);
        EXPECT_EQ(h[0].text, "序号");
        EXPECT_EQ(h[1].text, "Col 2") << "an empty heading";
        EXPECT_EQ(h[1].format & ui::DT_CENTER, ui::DT_CENTER);
        EXPECT_EQ(paper.texts()[1].font.weight, ui::FW_BOLD);
    }
}

TEST(PrintTable, RowHeightsFollowThePointSizeAndTheHeading) {
    struct Case {
        int pointSize, linesPerRow, noHeading;
        int rowHeight, bottom;
    };
    // 10 points: a row of truncate(10/72 x 600 x 1.5) = 125; 9 points: 112.
    const Case cases[] = {
        {10, 1, 0, 125, 100 + 125 + 2 * 125},
        {10, 1, 1, 125, 100 + 2 * 125},
        {9, 3, 0, 336, 100 + 112 + 2 * 336},
    };
    for (const Case& c : cases) {
        Paper paper(8.0, 10.5);
        CPrintTable t;
        t.pointSize = c.pointSize;
        t.linesPerRow = c.linesPerRow;
        t.noHeading = c.noHeading;
        t.top = 100;
        t.right = 2000;
        paper.page->PrintTable(&t);
        ASSERT_NE(t.printer, nullptr);
        EXPECT_EQ(t.printer->GetRowHeight(1), c.rowHeight);
        EXPECT_EQ(t.bottom, c.bottom);
        auto boxes = paper.dc.CallsOf("Polygon");
        ASSERT_FALSE(boxes.empty());
        // The first cell frame starts at the top without a heading.
        const int firstCellTop = boxes[boxes.size() - 4].logical[0].y;
        EXPECT_EQ(firstCellTop, c.noHeading ? 100 : 100 + (c.pointSize == 9 ? 112 : 125));
    }
}

TEST(PrintTable, CellsWrapOrStayOnOneLineAndKeepTheTableSize) {
    Paper paper(8.0, 10.5);
    CPrintTable t;
    t.pointSize = 9;
    t.linesPerRow = 3;
    t.columnCount = 1;
    t.rowCount = 1;
    t.right = 2000;
    paper.page->PrintTable(&t);
    // Forgets the heading and frames, so that the counts below belong to the cell alone.
    paper.dc.Clear();
    paper.page->PrintTableCell(&t, 0, 0, 0, helmapp::PF_CENTER, "%s", "张三\n李四\n王五");
    auto d = paper.dc.CallsOf("DrawText");
    ASSERT_EQ(d.size(), 1u);
    // A row of several lines lets its cells break into lines. The default row holds one line, and
    // its cells are forced onto a single line further down.
    EXPECT_EQ(d[0].format & ui::DT_SINGLELINE, 0u);
    EXPECT_EQ(d[0].format & ui::DT_WORDBREAK, ui::DT_WORDBREAK);
    EXPECT_EQ(paper.texts().size(), 3u) << "one name a line";
    // The text keeps 2 units clear of the cell on every side. The cell starts at 112, below the
    // heading, and is 336 high.
    EXPECT_EQ(d[0].logical[0], (ui::Point{2, 112 + 2}));
    EXPECT_EQ(d[0].logical[1], (ui::Point{1998, 112 + 336 - 2}));

    Paper one(8.0, 10.5);
    CPrintTable small;
    small.right = 2000;
    one.page->PrintTable(&small);
    one.dc.Clear();
    // Asks for 12 points in a 10-point table. A larger size would not fit rows whose height was
    // worked out from the table's own.
    one.page->PrintTableCell(&small, 1, 1, 12, 0, "%s", "12 点");
    auto cell = one.texts();
    ASSERT_EQ(cell.size(), 1u);
    EXPECT_EQ(cell[0].font.height, -83) << "cut to the table's 10 points";
    EXPECT_NE(one.dc.CallsOf("DrawText")[0].format & ui::DT_SINGLELINE, 0u);
    one.dc.Clear();
    // Rows count from 0, so with two rows 2 is the first one refused.
    one.page->PrintTableCell(&small, 2, 0, 0, 0, "%s", "beyond");
    EXPECT_TRUE(one.dc.Calls().empty()) << "a row past the count";
}

// A cell needs the printer that PrintTable leaves in the table, and a refused table gets none, so
// a caller can test printer to learn whether the table was printed.
TEST(PrintTable, NothingBeforePrintingOrForABadTable) {
    Paper paper(8.0, 10.5);
    CPrintTable t;
    t.right = 2000;
    paper.page->PrintTableCell(&t, 0, 0, 0, 0, "%s", "early");
    EXPECT_TRUE(paper.dc.Calls().empty());
    for (int count : {0, 26, -1}) {
        CPrintTable bad;
        bad.columnCount = count;
        bad.right = 2000;
        paper.page->PrintTable(&bad);
        EXPECT_EQ(bad.printer, nullptr) << count;
    }
    CPrintTable wide;
    wide.right = 4801;
    paper.page->PrintTable(&wide);
    EXPECT_EQ(wide.printer, nullptr) << "wider than the right limit";
    // One recording serves all the refused calls, so an empty one shows that none of them drew
    // anything, not even part of a table.
    EXPECT_TRUE(paper.dc.Calls().empty());
}

// The first print turns the table's measures into page units in place, so a second one must not
// multiply them by 600 again. The bottom is still reported in inches, 975 / 600 = 1.625, while
// right stays at 1200 units.
TEST(PrintTable, PrintedTwiceItReplacesItsPrinterAndKeepsItsUnits) {
    Paper paper(8.0, 10.5);
    CPrintTable t;
    t.inInches = 1;
    t.top = 1.0;
    t.right = 2.0;
    paper.page->PrintTable(&t);
    const double firstBottom = t.bottom;
    EXPECT_DOUBLE_EQ(firstBottom, (600 + 125 * 3) / 600.0);
    const helmapp::CTablePrinter* first = t.printer.get();
    ASSERT_NE(first, nullptr);
    paper.page->PrintTable(&t);
    ASSERT_NE(t.printer, nullptr);
    EXPECT_DOUBLE_EQ(t.bottom, firstBottom) << "not converted a second time";
    EXPECT_EQ(t.right, 1200);
    EXPECT_EQ(paper.page->StateDepth(), 0);
}

// ---- bitmaps ----

void put32(std::string& s, uint32_t v) {
    // Lowest byte first, as bitmap files store numbers, whatever the byte order of the machine
    // running the test.
    for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xFF);
}
void put16(std::string& s, uint32_t v) {
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
}

// Describes a bitmap for makeBmp. The default is the plainest kind: 24 bits, an info header and no
// colour table.
struct BmpSpec {
    int width = 2, height = 2, bitCount = 24;
    bool fileHeader = true;
    // Chooses the 12-byte core header, with 16-bit sizes and three-byte colours, over the 40-byte
    // info header.
    bool core = false;
    // 0 stands for the full table of the bit count, 16 colours at 4 bits. Any other value is the
    // number of entries written.
    uint32_t clrUsed = 0;
};

std::string makeBmp(const BmpSpec& b) {
    const int colors = b.clrUsed ? int(b.clrUsed) : b.bitCount == 1 ? 2 : b.bitCount == 4 ? 16 : b.bitCount == 8 ? 256 : 0;
    const int entry = b.core ? 3 : 4;
    const int header = b.core ? 12 : 40;
    // Rows are padded to a multiple of four bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32
    // = 3 words, so 12 bytes instead of 9.
    const size_t stride = size_t((b.bitCount * b.width + 31) / 32) * 4;
    std::string info;
    put32(info, uint32_t(header));
    if (b.core) {
        put16(info, uint32_t(b.width));
        put16(info, uint32_t(b.height));
        put16(info, 1);
        put16(info, uint32_t(b.bitCount));
    } else {
        put32(info, uint32_t(b.width));
        put32(info, uint32_t(b.height));
        put16(info, 1);
        put16(info, uint32_t(b.bitCount));
        // The rest of the info header in order: compression, image size, the two resolutions,
        // colours used and important colours. Zero compression means plain rows.
        for (uint32_t v : {0u, 0u, 0u, 0u, b.clrUsed, 0u}) put32(info, v);
    }
    for (int i = 0; i < colors; ++i) {
        info += char(i);          // blue
        info += char(255 - i);    // green
        info += char(7);          // red
        if (entry == 4) info += '\0';
    }
    std::string bits(stride * size_t(b.height), char(0x11));
    std::string out;
    if (b.fileHeader) {
        out += "BM";
        put32(out, uint32_t(14 + info.size() + bits.size()));
        put32(out, 0);
        // The pixel bits start after the file header and everything in info, colour table
        // included.
        put32(out, uint32_t(14 + info.size()));
    }
    return out + info + bits;
}

struct DibCase {
    const char* name;
    BmpSpec spec;
    size_t colors;
    // Counted from the first byte given, so it includes the 14 bytes of the file header where
    // there is one. The 8-bit core case gives 14 + 12 + 256 x 3 = 794.
    size_t bitsOffset;
};

TEST(PrintBitmap, HeadersAndColourTablesAreRead) {
    const DibCase cases[] = {
        {"no file header", {2, 2, 24, false, false, 0}, 0, 40},
        {"24 bits have no colours", {3, 2, 24, true, false, 0}, 0, 54},
        {"4 bits with biClrUsed 0", {5, 3, 4, true, false, 0}, 16, 54 + 64},
        {"4 bits with biClrUsed 3", {5, 3, 4, true, false, 3}, 3, 54 + 12},
        {"core header, 8 bits", {4, 4, 8, true, true, 0}, 256, 14 + 12 + 768},
        {"headerless core", {4, 1, 1, false, true, 0}, 2, 12 + 6},
    };
    for (const DibCase& c : cases) {
        helmapp::DibFile dib;
        ASSERT_EQ(helmapp::ReadDib(makeBmp(c.spec), dib), helmapp::DibRead::Complete) << c.name;
        EXPECT_EQ(dib.info.colors.size(), c.colors) << c.name;
        EXPECT_EQ(dib.bitsOffset, c.bitsOffset) << c.name;
        EXPECT_EQ(dib.info.width, c.spec.width) << c.name;
        EXPECT_EQ(dib.bits.size(), dib.info.Stride() * size_t(c.spec.height)) << c.name;
        // Only tables with more than nine colours have the entry looked at below; the smaller ones
        // are checked by their size alone.
        if (c.colors > 9) {
            // Entries widened to 0x00RRGGBB.
            EXPECT_EQ(dib.info.colors[9], 0x07F609u) << c.name;
        }
    }
}

// Replaces four bytes, lowest first, in its own copy of the text. At the 16-bit bit count it
// therefore also overwrites the two bytes after it, the low half of the compression, which stay
// zero with a value of 7. The four bytes must lie inside the text.
std::string withByte(std::string s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
    return s;
}

TEST(PrintBitmap, ABadFileDrawsNothing) {
    const std::string good = makeBmp({8, 4, 8, true, false, 0});
    struct Bad {
        const char* name;
        std::string bytes;
        // The two failures differ in how far reading got. NoHeader means the header or colour
        // table could not be used, HeaderOnly that both were read but the pixel bits could not be.
        // Height 5000 needs 5000 x 8 = 40000 bytes where 32 are stored. The bits offset is so high
        // that adding those 32 bytes in 32 bits would wrap round to 16 and look valid.
        helmapp::DibRead read;
    };
    const Bad cases[] = {
        {"empty", "", helmapp::DibRead::NoHeader},
        {"header size 64", withByte(good, 14, 64), helmapp::DibRead::NoHeader},
        {"cut inside the header", good.substr(0, 30), helmapp::DibRead::NoHeader},
        {"colour table past the end", good.substr(0, 54 + 100), helmapp::DibRead::NoHeader},
        {"biClrUsed of a million", withByte(good, 14 + 32, 1000000), helmapp::DibRead::NoHeader},
        {"bit count 7", withByte(good, 14 + 14, 7), helmapp::DibRead::NoHeader},
        {"negative width", withByte(good, 14 + 4, uint32_t(-8)), helmapp::DibRead::NoHeader},
        {"huge height", withByte(good, 14 + 8, 0x7FFFFFFF), helmapp::DibRead::NoHeader},
        {"height past the bits", withByte(good, 14 + 8, 5000), helmapp::DibRead::HeaderOnly},
        {"bits offset past the end", withByte(good, 10, 0xFFFFFFF0), helmapp::DibRead::HeaderOnly},
        {"bits cut short", good.substr(0, good.size() - 1), helmapp::DibRead::HeaderOnly},
        {"compressed", withByte(good, 14 + 16, 1), helmapp::DibRead::HeaderOnly},
    };
    zt::TempDir dir("print-bitmap");
    for (const Bad& c : cases) {
        helmapp::DibFile dib;
        EXPECT_EQ(helmapp::ReadDib(c.bytes, dib), c.read) << c.name;
        const std::string path = dir.file("bad.bmp");
        std::ofstream(path, std::ios::binary) << c.bytes;
        Paper paper(8.0, 10.5);
        // The same bytes go through a file and the page, because drawing must stop at both
        // failures: a header that was read is not enough to draw from.
        paper.page->PrintBitmap(10, 20, 60, 220, path);
        EXPECT_TRUE(paper.dc.Calls().empty()) << c.name;
        EXPECT_EQ(paper.page->StateDepth(), 0);
    }
}

TEST(PrintBitmap, StretchedIntoItsRectangleWithoutTheCentringOffset) {
    zt::TempDir dir("print-bitmap");
    const std::string path = dir.file("logo.bmp");
    std::ofstream(path, std::ios::binary) << makeBmp({100, 50, 24, true, false, 0});
    Paper paper(8.27, 11.0);
    // Without an offset on this page, the test could not show that the bitmap ignores it.
    ASSERT_GT(paper.page->State().xOffset, 0);
    paper.page->PrintBitmap(10, 20, 60, 220, path);
    auto calls = paper.dc.CallsOf("StretchDIBits");
    ASSERT_EQ(calls.size(), 1u);
    // Upper left corner, lower right corner and source size, each with x first, while PrintBitmap
    // takes top, left, bottom, right.
    EXPECT_EQ(calls[0].logical, (std::vector<ui::Point>{{20, 10}, {220, 60}, {100, 50}}));
    paper.dc.Clear();
    // Doubles are inches: top and left 1.0 are 600, bottom 2.0 is 1200 and right 3.0 is 1800.
    paper.page->PrintBitmap(1.0, 1.0, 2.0, 3.0, path);
    calls = paper.dc.CallsOf("StretchDIBits");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].logical[0], (ui::Point{600, 600}));
    EXPECT_EQ(calls[0].logical[1], (ui::Point{1800, 1200}));
    paper.dc.Clear();
    paper.page->PrintBitmap(10, 20, 60, 220, dir.file("missing.bmp"));
    EXPECT_TRUE(paper.dc.Calls().empty());
}

}  // namespace

namespace {

int feedDib(const std::string& bytes) {
    return helm::fuzzDibReader(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// The seed corpus scripts/fuzz-all starts from: bitmaps read whole (with
// and without a file header, core and info headers, palettes and none).
TEST(PrintBitmapFuzz, SeedCorpusReplays) {
    const auto files = zt::CorpusFiles("helm/fuzz/dib_corpus");
    // Guards against a missing or emptied corpus folder, with which the loop below would pass
    // without reading anything.
    ASSERT_GE(files.size(), 5u);
    for (const auto& f : files) {
        helmapp::DibFile dib;
        // A seed has to be read to the end, since the mutation run starts from these files and a
        // broken one would exercise little more than the header checks.
        EXPECT_EQ(helmapp::ReadDib(zt::ReadFile(f), dib), helmapp::DibRead::Complete) << f;
        EXPECT_EQ(feedDib(zt::ReadFile(f)), 0) << f;
    }
}

TEST(PrintBitmapFuzz, FixedSeedMutationRun) {
    std::vector<std::string> seeds;
    for (const auto& f : zt::CorpusFiles("helm/fuzz/dib_corpus")) seeds.push_back(zt::ReadFile(f));
    // The fixed seed makes a failure repeatable, and the message gives the run that failed. Among
    // the inserted pieces are the file mark and the sizes of the two known headers, 40 and 12,
    // which help changed inputs get past the first checks.
    zt::MutationRun(seeds, 20261217, {"BM", "\x28", "\x0C", "\xFF\xFF\xFF\xFF", "", "\x01", "\x80\x00\x00\x00"}, 3000,
                    [](const std::string& s, int run) { EXPECT_EQ(feedDib(s), 0) << "run " << run; });
}

}  // namespace
