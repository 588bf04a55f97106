// The painting frame, the axes with the date header and the date bars, as a
// recording DC keeps them.
#include <QCoreApplication>
#include <cstdlib>
#include <ctime>

#include "chart_support.h"

namespace {

using namespace ct;

// The height starts at 24 and falls in steps of 2 until half the height times the title's bytes is
// no more than the area width, the target's less 5. For 41 bytes, 20 would need 410 of 400, so 18
// is taken with 369. The text is centred by whole halves: 41 / 2 = 20 letters of 9 left of the
// middle.
TEST_F(ChartTest, TitleHeightFitsTheAreaWidth) {
    struct Case {
        int width;
        std::string title;
        int height;
        int x;
    } cases[] = {
        {405, "Plan", 24, 202 - 2 * 12},
        {405, std::string(33, 'T'), 24, 202 - 16 * 12},  // 33 × 12 = 396 fits into 400
        {405, std::string(40, 'T'), 20, 202 - 20 * 10},  // (20 / 2) × 40 = 400
        {405, std::string(41, 'T'), 18, 202 - 20 * 9},
        {205, "项目计划进度统计表", 22, 102 - 9 * 11},    // 18 bytes: 216 > 200, (22 / 2) × 18 fits
    };
    for (const Case& c : cases) {
        CStatGraph g(1);
        g.SetTitle(c.title);
        ui::RecordingDC dc(c.width, 300);
        g.Paint(&dc);
        auto t = Texts(dc, c.title);
        ASSERT_EQ(t.size(), 1u) << c.title;
        EXPECT_EQ(t[0].font.height, c.height) << c.title;
        EXPECT_EQ(t[0].font.face, "Arial");
        EXPECT_EQ(t[0].font.weight, 700);
        EXPECT_EQ(t[0].logical[0], (ui::Point{c.x, 10})) << c.title;
    }
}

// The white rectangle has to be the first call, since it would cover whatever was drawn before it.
// It takes the whole client area, 320 by 240, and not just the smaller area the chart is laid out
// in.
TEST_F(ChartTest, PaintClearsTheClientAreaOfTheTarget) {
    CStatGraph g(1);
    ui::RecordingDC dc(320, 240);
    g.Paint(&dc);
    ASSERT_FALSE(dc.Calls().empty());
    const ui::DrawCall& first = dc.Calls().front();
    EXPECT_EQ(first.op, "Rectangle");
    EXPECT_EQ(first.logical, (std::vector<ui::Point>{{0, 0}, {320, 240}}));
    EXPECT_EQ(first.brush.color, 0xFFFFFFu);
    EXPECT_EQ(g.m_areaWidth, 315);
    EXPECT_EQ(g.m_areaHeight, 220);
}

// Painting only queues the message, because a box opened inside a paint could cause further
// paints. The box appears once the event loop runs, and later paints stay silent until the type is
// set again.
TEST_F(ChartTest, AnUnknownGraphTypeDrawsNoBodyAndSaysSoOncePerSetting) {
    CStatGraph g(7);
    g.AddSeries(Series("A", {10, 20}));
    ui::RecordingDC dc(400, 300);
    g.Paint(&dc);
    g.Paint(&dc);
    EXPECT_TRUE(driver.Messages().empty()) << "no box inside the paint";
    QCoreApplication::processEvents();
    ASSERT_EQ(driver.MessageTexts(), std::vector<std::string>{"No graph type to display"});
    // No LineTo may turn up, so an unknown type gets no axes either.
    for (const ui::DrawCall& c : dc.Calls()) EXPECT_TRUE(c.op == "Rectangle" || c.op == "TextOut") << c.op;
    EXPECT_EQ(dc.CallsOf("Rectangle").size(), 2u) << "only the clearing of each paint";

    g.Paint(&dc);
    QCoreApplication::processEvents();
    EXPECT_EQ(driver.Messages().size(), 1u);
    // Setting the same type again is enough to allow one more message.
    g.SetGraphType(7);
    g.Paint(&dc);
    QCoreApplication::processEvents();
    EXPECT_EQ(driver.Messages().size(), 2u);

    g.SetPrintArea(1, -15000, 720, 11000, -720);
    ui::RecordingDC paper(2480, 3508, 300);
    // Printing reports at once and on each call, with no event loop in between: two messages from
    // the paints and two from here make four.
    g.Print(&paper);
    g.Print(&paper);
    ASSERT_EQ(driver.Messages().size(), 4u);
    EXPECT_EQ(driver.Messages().back().text, "No graph type to print");
}

// No SetQuadrant is called, so the quadrant stays free and Paint derives it from the data. A
// negative value puts the origin line at half the plot height, a negative group number moves the
// value axis to the middle of the width, and both together give quadrant 4.
TEST_F(ChartTest, TheQuadrantOfABarChartFollowsItsFirstPoints) {
    struct Case {
        const char* name;
        std::vector<std::vector<int>> categories;  // values of groups 0, 1, ...
        int negativeGroup;                          // group number of a further category, 0: none
        int quadrant;
    } cases[] = {
        {"no points", {{}}, 0, 1},
        {"positive", {{5}, {7}}, 0, 1},
        {"negative value", {{-5}}, 0, 3},
        {"negative group", {{5}}, -1, 2},
        {"both", {{-5}}, -1, 4},
    };
    for (const Case& c : cases) {
        CStatGraph g(0);
        g.SetVertical(true);
        for (const auto& v : c.categories) g.AddSeries(Series("c", v));
        if (c.negativeGroup) {
            auto s = std::make_unique<CStatGraphSeries>();
            // The extra category repeats the first value, so in the last case both its group and
            // its value are negative.
            s->AddPoint(c.negativeGroup, c.categories[0].empty() ? 0 : c.categories[0][0]);
            g.AddSeries(std::move(s));
        }
        ui::RecordingDC dc(505, 420);
        g.Paint(&dc);
        EXPECT_EQ(g.m_quadrant, c.quadrant) << c.name;
        // Of the area height 400, 50 stay below the plot and 20 above, which leaves 330. Quadrants
        // 3 and 4 then have their origin at 350 - 165 = 185.
        int plotH = 400 - 50 - 20;
        EXPECT_EQ(g.m_originY, c.quadrant >= 3 ? 350 - plotH / 2 : 350) << c.name;
        EXPECT_EQ(g.m_originX, c.quadrant % 2 == 0 ? 495 / 2 : 0) << c.name;
    }
}

// Level labels get a fixed 50 below the plot. Angled ones get 6 for each byte of the axis label
// plus 15: the four characters count as 8 bytes, so 48 + 15 = 63 and the origin rises from 330 to
// 317. The plot gives up the same height.
TEST_F(ChartTest, VerticalLayoutLeavesRoomForAngledLabels) {
    struct Case {
        int angle;
        int originY;
    } cases[] = {{0, 380 - 50}, {45, 380 - 6 * 8 - 15}, {200, 380 - 6 * 8 - 15}};
    for (const Case& c : cases) {
        CStatGraph g(1);
        g.SetCategoryAxisLabel("类别名称");
        g.SetXTickAngle(c.angle);
        ui::RecordingDC dc(505, 400);
        g.Paint(&dc);
        EXPECT_EQ(g.m_originY, c.originY) << c.angle;
        EXPECT_EQ(g.m_plotHeight, c.originY - 20);
        EXPECT_EQ(g.m_plotWidth, 495);
    }
}

// The layout differs from that of charts with axes: an area of 395 by 280 leaves a plot of 385 by
// 250, with the origin 5 above the area's lower edge.
TEST_F(ChartTest, PiesGetNoAxesOnTheScreen) {
    for (int type : {2, 32}) {
        CStatGraph g(type);
        ui::RecordingDC dc(400, 300);
        g.Paint(&dc);
        EXPECT_TRUE(dc.CallsOf("LineTo").empty()) << type;
        EXPECT_EQ(g.m_originY, 280 - 5);
        EXPECT_EQ(g.m_plotHeight, 280 - 30);
        EXPECT_EQ(g.m_plotWidth, 395 - 10);
    }
}

// Print sets the map mode and draws the legend by itself. SetPrintArea gives a bottom of -6480;
// printing lowers it by a further 90 and both stores and returns it, so a caller can chain charts
// down one page.
TEST_F(ChartTest, PrintingMovesTheAreaDownAndReturnsTheNewBottom) {
    CStatGraph g(1);
    g.SetTitle("年度统计");
    g.AddSeries(Series("一月", {20, 40}));
    g.AddColor(0, 0xFF);
    g.SetLegend(0, "设计");
    g.SetPrintArea(1, -15000, 720, 11000, -720);
    ui::RecordingDC dc(2480, 3508, 300);
    int bottom = g.Print(&dc);
    EXPECT_EQ(dc.GetMapMode(), ui::MM_TWIPS);
    EXPECT_EQ(bottom, -720 - 5760 - 90);
    EXPECT_EQ(g.m_printArea.bottom, bottom);
    auto title = Texts(dc, "年度统计");
    ASSERT_EQ(title.size(), 1u);
    // A height of 480 twips is 24 points; the minus sign asks for the character height. Each byte
    // counts as half of that, so the 8 bytes span 1920 and start 960 left of the middle.
    EXPECT_EQ(title[0].font.height, -480);
    EXPECT_EQ(title[0].logical[0].y, -720 - 50);
    EXPECT_EQ(title[0].logical[0].x, 720 + (11000 - 720) / 2 - 4 * 240);
    EXPECT_EQ(Texts(dc, "Legend").size(), 1u);
    EXPECT_EQ(Texts(dc, "设计").size(), 1u);
    // The next chart starts below: a second print goes on down the page.
    g.m_printArea.top = bottom;
    // Only the top was moved by hand; the second print works out its own bottom from it. Lower on
    // the page means a smaller y.
    int second = g.Print(&dc);
    EXPECT_LT(second, bottom);
}

// The number of rows follows the largest point count, 3, and not the number of legend texts or
// colours, so a row can lack either.
TEST_F(ChartTest, LegendRowsPastTheTextsAndColoursAreEmptyAndBlack) {
    CStatGraph g(1);
    g.AddSeries(Series("A", {1, 2, 3}));
    g.AddColor(0, 0x0000FF);
    g.AddColor(1, 0x00FF00);
    g.SetLegend(0, "计划");
    g.SetLegendFontSize(12);
    ui::RecordingDC dc(505, 420);
    g.Paint(&dc);
    // Paint is needed first for the area size, but its calls must be dropped, because the checks
    // below pick rectangles by index.
    dc.Clear();
    int left = g.DrawLegend(&dc);
    // Box: right 495, height 18 × 3 + 26 = 80, top 200 - 40, width 4 bytes × 7 + 25.
    EXPECT_EQ(left, 495 - 4 * 7 - 25);
    EXPECT_EQ(g.m_legendWidth, 53);
    // The frame is drawn first, so row i has its swatch at index i + 1.
    auto rects = Rects(dc);
    ASSERT_EQ(rects.size(), 4u);
    EXPECT_EQ(rects[0], (ui::Rect{left, 160, 495, 240}));
    auto heading = Texts(dc, "图例");
    ASSERT_EQ(heading.size(), 1u);
    EXPECT_EQ(heading[0].logical[0], (ui::Point{left + 53 / 2 - 3 * 8, 163}));
    EXPECT_EQ(Texts(dc, "").size(), 2u) << "rows beyond the texts show empty texts";
    const ui::COLORREF swatch[] = {0x0000FF, 0x00FF00, 0};
    for (int i = 0; i < 3; ++i) {
        // A swatch starts 10 plus 6 for each byte of the longest text from the left edge: 442 + 10
        // + 24 = 466. It is 12 high in rows 18 apart.
        EXPECT_EQ(rects[size_t(i + 1)], (ui::Rect{left + 10 + 6 * 4, 185 + 18 * i, 490, 197 + 18 * i}));
    }
    auto swatches = dc.CallsOf("Rectangle");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(swatches[size_t(i + 1)].brush.color, swatch[i]) << i;
}

// Every routine leaves the DC with the pen, brush and font it was given, for
// every graph type and layout, on the screen and on paper, and no object of
// its own is deleted while selected.
TEST_F(ChartTest, EveryRoutineSelectsTheEntryObjectsAgain) {
    // The data is chosen to reach many branches: a negative value, a grid, angled-free labels, a
    // legend and both layouts, which type 31 takes as vertical in either case.
    for (int type : {0, 1, 2, 3, 4, 20, 21, 30, 31, 32, 320}) {
        for (bool vertical : {true, false}) {
            CStatGraph g(type);
            g.SetVertical(vertical);
            g.SetTitle("统计");
            g.SetValueAxisLabel("数量");
            g.SetCategoryAxisLabel("月份");
            g.ShowGrid(true);
            g.AddSeries(Series("一月", {30, 60, 10}));
            g.AddSeries(Series("二月", {50, -5, 80}));
            g.AddColor(0, 0xFF0000);
            g.AddColor(1, 0x00FF00);
            g.SetLegend(0, "甲");
            g.SetLegend(1, "乙");
            g.SetPrintArea(1, -15000, 720, 11000, -720);
            ui::RecordingDC dc(640, 480);
            ui::Pen pen(ui::PS_SOLID, 1, 0x123456);
            ui::Brush brush(0x654321);
            ui::Font font;
            font.CreateFont(-14, 0, 0, 0, 400, false, false, false, 0, 0, 0, 0, 0, "宋体");
            // The DC's first objects are kept so that they can be selected again at the end of the
            // pass. The pen, brush and font above are locals destroyed before the DC, and must not
            // be selected in it by then.
            ui::Pen* p0 = dc.SelectObject(&pen);
            ui::Brush* b0 = dc.SelectObject(&brush);
            ui::Font* f0 = dc.SelectObject(&font);
            auto check = [&](const char* routine) {
                EXPECT_EQ(dc.CurrentPen(), &pen) << type << " " << routine;
                EXPECT_EQ(dc.CurrentBrush(), &brush) << type << " " << routine;
                EXPECT_EQ(dc.CurrentFont(), &font) << type << " " << routine;
            };
            g.Paint(&dc);
            check("Paint");
            // The legend routines are also called on their own, since they select objects of their
            // own. They use the layout that Paint and Print have just left in the chart, so the
            // order of the calls matters.
            g.DrawLegend(&dc);
            check("DrawLegend");
            g.Print(&dc);
            check("Print");
            g.PrintLegend(&dc);
            check("PrintLegend");
            // Checked before the first objects return, so the faults counted are those of the
            // chart's routines.
            EXPECT_TRUE(dc.Faults().empty()) << type;
            dc.SelectObject(p0);
            dc.SelectObject(b0);
            dc.SelectObject(f0);
        }
    }
}

// --- the date header and the date bars ---

// The plan's chart on a target that gives a plot of plotWidth (horizontal
// layout: the plot is the whole area, 5 narrower than the target).
struct Plan {
    std::unique_ptr<CStatGraph> g;
    ui::RecordingDC dc;
    // The extra 5 make up for what the painted area loses in width, so plotWidth is the true width
    // of the plot.
    Plan(const CTime& from, const CTime& to, int plotWidth = 705, int height = 400)
        : g(PlanChart(from, to)), dc(plotWidth + 5, height) {}
    // The record is emptied first, so the checks see the calls of one paint only.
    void paint() {
        dc.Clear();
        g->Paint(&dc);
    }
};

// The tick count is the plot width less 10, divided by 20 and rounded down: 695 / 20 = 34. Cells
// run from 0 up to and including that number, so 34 ticks make 35 cells and end at 700. At 710 the
// last cell ends at 720, beyond the plot, and at 29 one cell is left although the count is 0.
TEST_F(ChartTest, DateHeaderCellsAreTwentyWideToThePlotWidth) {
    struct Case {
        int plotWidth, tickCount, lastRight;
    } cases[] = {{705, 34, 700}, {710, 35, 720}, {29, 0, 20}, {30, 1, 40}};
    for (const Case& c : cases) {
        Plan p(Day(2026, 3, 1), Day(2026, 3, 31), c.plotWidth);
        p.paint();
        EXPECT_EQ(p.g->m_tickCount, c.tickCount) << c.plotWidth;
        EXPECT_TRUE(HasLine(p.dc, {c.lastRight, 15}, {c.lastRight, 30})) << c.plotWidth;
        EXPECT_FALSE(HasLine(p.dc, {c.lastRight + 20, 15}, {c.lastRight + 20, 30})) << c.plotWidth;
        EXPECT_TRUE(HasLine(p.dc, {0, 15}, {c.plotWidth, 15}));
        EXPECT_TRUE(HasLine(p.dc, {0, 30}, {c.plotWidth, 30}));
        // The last tick is the left edge of the last cell, not its right edge.
        EXPECT_EQ(p.g->m_lastXTick, c.lastRight - 20);
    }
}

TEST_F(ChartTest, DateHeaderShowsWeekdaysAndTheSundaysOfEachWeek) {
    Plan p(Day(2026, 3, 1), Day(2026, 3, 31));  // 1 March 2026 is a Sunday
    p.paint();
    struct Case {
        int cell;
        const char* letter;
    } letters[] = {{0, "日"}, {1, "一"}, {2, "二"}, {3, "三"}, {4, "四"}, {5, "五"}, {6, "六"}, {7, "日"}, {34, "六"}};
    // A weekday letter appears in several weeks, so each one is looked up by its position, 5
    // inside its cell. Cell 34 is 4 April: the header runs past the end of the date range while
    // there is width.
    for (const Case& c : letters) {
        bool found = false;
        for (const ui::DrawCall& t : Texts(p.dc, c.letter))
            found |= t.logical[0] == ui::Point{20 * c.cell + 5, 17};
        EXPECT_TRUE(found) << c.cell;
    }
    EXPECT_EQ(Texts(p.dc, "日").size(), 5u) << "1, 8, 15, 22 and 29 March";
    auto first = Texts(p.dc, "26年-03月-01日");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].logical[0], (ui::Point{5, 2}));
    EXPECT_EQ(first[0].font.height, 12);
    EXPECT_TRUE(HasLine(p.dc, {0, 0}, {0, 30}));
    ASSERT_EQ(Texts(p.dc, "26年-03月-08日").size(), 1u);
    // The second Sunday is cell 7: its week line stands at 140 and the date starts 5 right of it.
    EXPECT_EQ(Texts(p.dc, "26年-03月-08日")[0].logical[0], (ui::Point{145, 2}));
    EXPECT_TRUE(HasLine(p.dc, {140, 0}, {140, 30}));
    // 29 March is cell 28 of 35: six cells follow, so its date shows.
    EXPECT_EQ(Texts(p.dc, "26年-03月-29日").size(), 1u);
    EXPECT_TRUE(p.dc.CallsOf("TextOut").size() > 35u);
}

// A date is wider than a cell, so a Sunday near the right end would run out of the header. With
// three cells after it the date is dropped, while the week line stays at 31 × 20 = 620.
TEST_F(ChartTest, ASundayInTheLastThreeCellsHasItsLineButNoDate) {
    // 35 cells from Thursday 5 March: the Sundays fall on cells 3, 10, 17, 24, 31.
    Plan p(Day(2026, 3, 5), Day(2026, 4, 30));
    p.paint();
    EXPECT_EQ(Texts(p.dc, "26年-04月-05日").size(), 0u) << "cell 31: 34 - 31 = 3";
    EXPECT_TRUE(HasLine(p.dc, {620, 0}, {620, 30}));
    EXPECT_EQ(Texts(p.dc, "26年-03月-29日").size(), 1u) << "cell 24";
}

// Once the labels are angled, the dates move from the header to below the origin line, and
// weekdays get one too: 2 March is a Monday. At 45 degrees the date starts lower by 6 for each of
// the 4 bytes of the axis label, at 380 + 32 = 412; at 200 degrees it starts at 388.
TEST_F(ChartTest, AngledHeaderDatesReplaceTheLettersAndWeekLines) {
    struct Case {
        int angle;
        int dx, dy;  // offset of the date from the cell's left edge and the origin line
    } cases[] = {{45, -8, 4 * 6 + 8}, {200, 2, 8}};
    for (const Case& c : cases) {
        Plan p(Day(2026, 3, 1), Day(2026, 3, 31));
        p.g->SetXTickAngle(c.angle);
        p.g->SetCategoryAxisLabel("任务");
        p.paint();
        EXPECT_TRUE(Texts(p.dc, "日").empty()) << c.angle;
        EXPECT_FALSE(HasLine(p.dc, {0, 0}, {0, 30})) << c.angle;
        auto date = Texts(p.dc, "26年-03月-02日");
        ASSERT_EQ(date.size(), 1u) << c.angle;
        EXPECT_EQ(date[0].logical[0], (ui::Point{20 + c.dx, 380 + c.dy})) << c.angle;
        // The font takes its angle in tenths of a degree, so 45 becomes 450.
        EXPECT_EQ(date[0].font.escapement, c.angle * 10);
    }
}

// With the grid on there are as many dotted lines as header cells, 35 for this width. Each check
// runs both ways, so a line drawn with the grid off fails as well.
TEST_F(ChartTest, DottedDayLinesFollowTheGridSetting) {
    for (bool grid : {false, true}) {
        Plan p(Day(2026, 3, 1), Day(2026, 3, 31));
        p.g->ShowGrid(grid);
        p.paint();
        int dotted = 0;
        for (const ui::DrawCall& c : p.dc.CallsOf("LineTo"))
            if (c.pen.style == ui::PS_DOT) {
                ++dotted;
                EXPECT_EQ(c.pen.color, ui::RGB(128, 128, 128));
            }
        EXPECT_EQ(dotted, grid ? 35 : 0);
        // The line of cell 1 starts 15 below the origin line and stops at 30, the lower edge of
        // the header.
        EXPECT_EQ(HasLine(p.dc, {20, 380 + 15}, {20, 380 - 380 + 30}), grid);
    }
}

TEST_F(ChartTest, HorizontalPlanChartShowsNoCategoryAxis) {
    Plan p(Day(2026, 3, 1), Day(2026, 3, 31));
    p.g->AddSeries(Task("方案设计", Day(2026, 3, 3), Day(2026, 3, 5)));
    p.paint();
    EXPECT_TRUE(Texts(p.dc, "方案设计").empty());
}

TEST_F(ChartTest, VerticalDateAxisLabelsEveryDayAndDatesTheSundays) {
    CStatGraph g(0);
    g.SetDateRange(Day(2026, 2, 28), Day(2026, 3, 31));  // tick 1 is Sunday 1 March
    // This range supplies the ten ticks, (10 - 0) / 1, that the positions below divide the plot
    // by. The date range set after it leaves that count, so the axis runs from 28 February at the
    // origin to 10 March at tick 10.
    g.SetValueRange(0, 10, 1);
    g.SetDateRange(Day(2026, 2, 28), Day(2026, 3, 31));
    g.AddSeries(Task("A", Day(2026, 3, 1), Day(2026, 3, 3)));
    ui::RecordingDC dc(505, 420);
    g.Paint(&dc);
    int px = (g.m_plotHeight - 10) / 10;
    int y1 = g.m_originY - px;
    auto sunday = Texts(dc, "26-03-01");
    ASSERT_EQ(sunday.size(), 1u);
    // The date stands 10 above its weekday letter, which is itself placed 6 above the tick to sit
    // level with it.
    EXPECT_EQ(sunday[0].logical[0], (ui::Point{-10, y1 - 16}));
    bool letter = false;
    // 8 March is a Sunday too, so the letter of tick 1 is searched for by its position.
    for (const ui::DrawCall& t : Texts(dc, "日")) letter |= t.logical[0] == ui::Point{-10, y1 - 6};
    EXPECT_TRUE(letter);
    EXPECT_TRUE(Texts(dc, "26-03-02").empty()) << "a Monday shows no date";
    EXPECT_EQ(Texts(dc, "一").size(), 2u) << "2 and 9 March";
}

struct BarCase {
    const char* name;
    CTime start, end;
    bool drawn;
    // Both are 0 and unused when no bar is expected. In this layout the origin is at x = 0, so the
    // offsets can be compared with the drawn rectangles directly.
    int left, right;  // offsets from the origin, right as drawn
};

// The left edge is the number of whole days from the range start times 20, and the width is the
// whole days between start and end plus one: 3 to 5 March gives 40 and 2 + 1 = 3 cells, up to 100.
// A start before the range is first moved to its beginning. A bar that reaches the last day is
// stretched to the plot edge, 705, and not left at the 620 of its cells.
TEST_F(ChartTest, DateBarsCoverTheirDaysClippedToTheRange) {
    const int plotW = 705;
    const BarCase cases[] = {
        {"3 to 5 March", Day(2026, 3, 3), Day(2026, 3, 5), true, 40, 100},
        {"one day", Day(2026, 3, 3), Day(2026, 3, 3), true, 40, 60},
        {"from February", Day(2026, 2, 25), Day(2026, 3, 2), true, 0, 40},
        {"to the last day", Day(2026, 3, 20), Day(2026, 3, 31), true, 380, plotW},
        {"past the end", Day(2026, 3, 20), Day(2026, 4, 9), true, 380, plotW},
        {"starts on the last day", Day(2026, 3, 31), Day(2026, 4, 2), false, 0, 0},
        {"ends on the first day", Day(2026, 2, 20), Day(2026, 3, 1), false, 0, 0},
        {"first day only", Day(2026, 3, 1), Day(2026, 3, 1), true, 0, 20},
        {"starts late on the first day", Day(2026, 3, 1, 23), Day(2026, 3, 2), true, 0, 20},
    };
    for (const BarCase& c : cases) {
        Plan p(Day(2026, 3, 1), Day(2026, 3, 31), plotW);
        p.g->AddSeries(Task("T", c.start, c.end));
        p.paint();
        auto bars = RectsOf(p.dc, 0xFF0000);
        // A task that starts on the last day or ends on the first after starting earlier gets no
        // bar, though one lying wholly on the first day does.
        if (!c.drawn) {
            EXPECT_TRUE(bars.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(bars.size(), 1u) << c.name;
        EXPECT_EQ(bars[0], (ui::Rect{c.left, 35, c.right, 45})) << c.name;
    }
}

// Rows are 19 apart from a first centre of 40, so the twentieth lies at 40 + 19 × 19 = 401. The
// limit is inclusive: at an area height of 386 the bar ends exactly on 406 and stays, at 385 it is
// left out.
TEST_F(ChartTest, RowsBelowTheAreaAreSkipped) {
    for (int height : {400, 386, 385}) {
        Plan p(Day(2026, 3, 1), Day(2026, 3, 31), 705, height + 20);
        for (int i = 0; i < 20; ++i) p.g->AddSeries(Task("T", Day(2026, 3, 2), Day(2026, 3, 4)));
        p.paint();
        auto bars = RectsOf(p.dc, 0xFF0000);
        // Row 20's centre is 401: its bar 396..406 stays while 406 <= area height + 20.
        bool twentieth = 406 <= height + 20;
        ASSERT_EQ(bars.size(), twentieth ? 20u : 19u) << height;
        EXPECT_EQ(bars.back().top, twentieth ? 396 : 377);
    }
}

// Two groups share the row around y = 40, each 10 high, with group 0 above and group 1 below.
// Stretching is decided for each group: the first runs to 705, while the second keeps its three
// days, 180 to 240.
TEST_F(ChartTest, OnlyTheGroupThatReachesTheEndIsStretched) {
    Plan p(Day(2026, 3, 1), Day(2026, 3, 31));
    auto s = Task("T", Day(2026, 3, 10), Day(2026, 4, 10));
    s->AddDatePoint(1, Day(2026, 3, 10), Day(2026, 3, 12));
    p.g->AddSeries(std::move(s));
    p.paint();
    auto plan = RectsOf(p.dc, 0xFF0000), actual = RectsOf(p.dc, 0x00FF00);
    ASSERT_EQ(plan.size(), 1u);
    ASSERT_EQ(actual.size(), 1u);
    EXPECT_EQ(plan[0], (ui::Rect{180, 30, 705, 40}));
    EXPECT_EQ(actual[0], (ui::Rect{180, 40, 240, 50}));
}

// The origin line at 300 has 100 of the plot on either side, and values of 1000 on a scale to 100
// would go far beyond. DrawBarGraph is called alone, so the quadrant and the layout are set by
// hand.
TEST_F(ChartTest, ValueBarsOfQuadrantThreeAreCutToHalfThePlot) {
    CStatGraph g(0);
    g.SetQuadrant(3);
    g.SetValueRange(0, 100, 10);
    g.AddSeries(Series("负", {-1000}));
    g.AddSeries(Series("正", {1000}));
    g.AddColor(0, 0x0000FF);
    g.m_originX = 50;
    g.m_originY = 300;
    g.m_plotWidth = 400;
    g.m_plotHeight = 200;
    ui::RecordingDC dc(600, 500);
    g.DrawBarGraph(&dc);
    auto bars = RectsOf(dc, 0x0000FF);
    ASSERT_EQ(bars.size(), 2u);
    // The rectangle of a negative value is drawn from its far end to the origin line, so its top
    // is the greater number here.
    EXPECT_EQ(bars[0].top, 400) << "down to 100 below the origin line";
    EXPECT_EQ(bars[0].bottom, 300);
    EXPECT_EQ(bars[1].top, 200) << "up to 100 above it";
    EXPECT_EQ(bars[1].bottom, 300);
}

// The same plan gives the same cells and bars in a zone with a clock change
// inside the range and in one without; the times come from the clock as the
// database would give them.
class ChartZones : public ChartTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        ChartTest::SetUp();
        // The old value is copied into a string before setenv runs, because the pointer from
        // getenv may not survive the change.
        const char* old = std::getenv("TZ");
        m_oldTz = old ? old : "";
        m_hadTz = old != nullptr;
        setenv("TZ", GetParam(), 1);
        // The C library has to read TZ again, or local times would go on using the previous zone.
        tzset();
    }
    // The zone belongs to the whole process, so it is put back for the tests that follow.
    void TearDown() override {
        if (m_hadTz) setenv("TZ", m_oldTz.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    std::string m_oldTz;
    // Tells a TZ that was not set from one set to an empty text, as the two are restored
    // differently.
    bool m_hadTz = false;
};

// Cells are counted by calendar days, so dividing elapsed seconds by 86400 would fail here. In
// Berlin, task C has only 23 elapsed hours, which would make 0 whole days and one cell; its clock
// readings are 24 hours apart and give two.
TEST_P(ChartZones, DatesAcrossTheClockChangeGiveTheSameCells) {
    const CTime from = Day(2026, 3, 22);  // a Sunday; 29 March is one too
    std::time_t t0 = from.ToTimeT();
    // Nine days of seconds after 27 March: 01:00 on 5 April in Berlin, midnight in Shanghai.
    CTime start = CTime::FromTimeT(t0 + 5 * 86400);
    CTime end = CTime::FromTimeT(t0 + 14 * 86400);
    // Late in the evening after the change, 29 March still has to fall in cell 7, at 140. The 25
    // hours to 31 March hold one whole day, so the bar is two cells wide.
    CTime late = CTime::FromTimeT(Day(2026, 3, 29, 23).ToTimeT());
    Plan p(from, Day(2026, 4, 30));
    p.g->AddSeries(Task("A", start, end));
    p.g->AddSeries(Task("B", late, Day(2026, 3, 31)));
    // A day of the calendar across the change: 23 hours of the clock in Berlin.
    p.g->AddSeries(Task("C", Day(2026, 3, 28, 12), Day(2026, 3, 29, 12)));
    p.paint();
    EXPECT_EQ(Texts(p.dc, "26年-03月-29日").size(), 1u);
    EXPECT_EQ(Texts(p.dc, "26年-03月-29日")[0].logical[0], (ui::Point{145, 2}));
    EXPECT_TRUE(HasLine(p.dc, {140, 0}, {140, 30}));
    auto bars = RectsOf(p.dc, 0xFF0000);
    ASSERT_EQ(bars.size(), 3u);
    // From 27 March there are nine whole days to 5 April in both zones; Berlin's extra hour adds
    // no cell. One more for the last day gives ten.
    EXPECT_EQ(bars[0], (ui::Rect{100, 35, 100 + 10 * 20, 45})) << GetParam();
    EXPECT_EQ(bars[1], (ui::Rect{140, 54, 140 + 2 * 20, 64})) << GetParam();
    EXPECT_EQ(bars[2], (ui::Rect{120, 73, 120 + 2 * 20, 83})) << GetParam();
}

// Shanghai keeps one offset through the range, while Berlin moves its clocks forward on 29 March.
INSTANTIATE_TEST_SUITE_P(Zones, ChartZones, ::testing::Values("Asia/Shanghai", "Europe/Berlin"));

}  // namespace
