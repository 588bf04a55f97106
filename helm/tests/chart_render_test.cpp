// The renderers of the other graph types on a plot laid out by hand, and the
// cases whose steps would divide by zero.
#include "chart_support.h"

namespace {

using namespace ct;

// A vertical plot of 400 × 300 with its origin at (100, 400), values 0 to 100.
std::unique_ptr<CStatGraph> Plot(int type) {
    // Sets the layout fields directly, so the tests call a renderer without the layout step of
    // Paint. On the screen y grows downwards: the plot's top is at 400 - 300 = 100. Several
    // renderers keep 10 units free there, which makes their scale 290 / 100 = 2.9 per unit of
    // value.
    auto g = std::make_unique<CStatGraph>(type);
    g->SetValueRange(0, 100, 10);
    g->m_originX = 100;
    g->m_originY = 400;
    g->m_plotWidth = 400;
    g->m_plotHeight = 300;
    g->m_areaWidth = 600;
    g->m_areaHeight = 500;
    return g;
}

// Picks out one group by its pen colour and keeps the drawing order, so index 0 is the first
// segment from the left.
std::vector<ui::DrawCall> LinesOf(const ui::RecordingDC& dc, ui::COLORREF color) {
    std::vector<ui::DrawCall> out;
    for (const ui::DrawCall& c : dc.CallsOf("LineTo"))
        if (c.pen.color == color) out.push_back(c);
    return out;
}

TEST_F(ChartTest, LinesSkipNegativeValuesAndDrawMissingGroupsAtZero) {
    auto g = Plot(1);
    g->AddSeries(Series("A", {20, 30}));
    g->AddSeries(Series("B", {-5}));
    g->AddSeries(Series("C", {40, 50}));
    g->AddColor(0, 0x0000FF);
    g->AddColor(1, 0x00FF00);
    ui::RecordingDC dc(700, 600);
    g->DrawLineGraph(&dc);
    // Centres 167, 300, 433; scale 290 / 100.
    auto red = LinesOf(dc, 0x0000FF), green = LinesOf(dc, 0x00FF00);
    ASSERT_EQ(red.size(), 1u) << "group 0 joins A to C over the skipped B";
    // 20 × 2.9 = 58 puts A at 342 and 40 × 2.9 = 116 puts C at 284. The segment stays clear of the
    // centres: it starts 2 right of 167, ends 3 left of 433, and runs one unit higher than both
    // values.
    EXPECT_EQ(red[0].logical, (std::vector<ui::Point>{{169, 341}, {430, 283}}));
    EXPECT_EQ(red[0].pen.width, 1);
    ASSERT_EQ(green.size(), 2u);
    EXPECT_EQ(green[0].logical[1], (ui::Point{297, 399})) << "B has no group 1: drawn at 0";
    auto markers = dc.CallsOf("Ellipse");
    // Group 0 has two markers, as the negative B gets none; group 1 has three, as its missing B
    // counts as 0. Each reaches 3 units around its centre, the first around (167, 342).
    ASSERT_EQ(markers.size(), 5u);
    EXPECT_EQ(markers[0].logical, (std::vector<ui::Point>{{164, 339}, {170, 345}}));
    EXPECT_EQ(markers[0].brush.color, 0x0000FFu);
}

TEST_F(ChartTest, AScreenLinePointAboveTheWindowIsDrawnAtTheFullRange) {
    auto g = Plot(21);
    // With the origin this close to the window's top, the value 100 would land at 100 - 290 =
    // -190, outside the window. That is the case in which the renderer uses the full height plus 5
    // instead of the usual scale.
    g->m_originY = 100;
    g->AddSeries(Series("A", {100}));
    g->AddSeries(Series("B", {10}));
    ui::RecordingDC dc(700, 600);
    g->DrawPlainLineGraph(&dc);
    auto lines = dc.CallsOf("LineTo");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].logical[0], (ui::Point{200, 100 - 305})) << "300 × 1.0 + 5 above the origin";
    EXPECT_EQ(lines[0].pen.width, 2);
}

TEST_F(ChartTest, StackedSegmentsAreCutAloneSoTheStackOverruns) {
    auto g = Plot(20);
    // Each 60 fits the range of 100 by itself, so neither is cut, though together they make 120.
    g->AddSeries(Series("A", {60, 60}));
    ui::RecordingDC dc(700, 600);
    g->DrawStackedBarGraph(&dc);
    auto r = Rects(dc);
    ASSERT_EQ(r.size(), 2u);
    // Step 400, bar 240 wide; 60 × 2.9 = 174 per segment.
    EXPECT_EQ(r[0], (ui::Rect{180, 226, 420, 400}));
    EXPECT_EQ(r[1], (ui::Rect{180, 52, 420, 226})) << "past the plot's top at 100";
}

TEST_F(ChartTest, BoxPlotDrawsTheFiveNumbersAndKeepsTheLastCount) {
    auto g = Plot(4);
    g->AddSeries(Series("A", {5, 1, 4, 2, 3}));
    g->AddSeries(Series("B", {4, 1, 3, 2}));
    // Has to be read before drawing: the renderer stores its own count in the same field, and B,
    // the last category, leaves its 4 there.
    EXPECT_EQ(g->m_maxPointCount, 5);
    ui::RecordingDC dc(700, 600);
    g->DrawBoxGraph(&dc);
    EXPECT_EQ(g->m_maxPointCount, 4);
    // Unit 290 / 10 = 29; step 200, boxes 160 wide; B centred at 400.
    auto r = Rects(dc);
    // Four rectangles to a category, with the box itself as the fourth: indices 0 to 3 belong to A
    // and 4 to 7 to B.
    ASSERT_EQ(r.size(), 8u);
    EXPECT_EQ(r[3], (ui::Rect{120, 400 - 4 * 29, 280, 400 - 1 * 29})) << "A: quartiles 1 and 4";
    EXPECT_EQ(r[4], (ui::Rect{320, 400 - 4 * 29, 480, 400 - 4 * 29 + 3})) << "B: cap at 4";
    EXPECT_EQ(r[7], (ui::Rect{320, 400 - 3 * 29, 480, 400 - 1 * 29})) << "B: quartiles 1 and 3";
    auto medians = LinesOf(dc, ui::RGB(255, 0, 0));
    ASSERT_EQ(medians.size(), 2u);
    // A median is one of the data values, not an average. A's five values give 3; B's four give
    // the lower of the middle two, 2, and not 2.5.
    EXPECT_EQ(medians[0].logical[0].y, 400 - 3 * 29);
    EXPECT_EQ(medians[1].logical[0].y, 400 - 2 * 29);
}

TEST_F(ChartTest, ScatterUsesTheFirstPointOfEachCategory) {
    auto g = Plot(3);
    // The scale runs from the origin to the last tick of each axis: (500 - 100) / 100 = 4 per unit
    // across and (400 - 100) / 100 = 3 per unit up. The point (5, 50) therefore lies at (120,
    // 250), the middle of the expected ellipse.
    g->m_lastXTick = 500;
    g->m_lastYTick = 100;
    auto s = Series("A", {});
    s->AddPoint(5, 50);
    s->AddPoint(9, 90);
    g->AddSeries(std::move(s));
    // A category without points must leave no marker and must not be read from.
    g->AddSeries(Series("empty", {}));
    ui::RecordingDC dc(700, 600);
    g->DrawScatterGraph(&dc);
    auto e = dc.CallsOf("Ellipse");
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].logical, (std::vector<ui::Point>{{117, 247}, {123, 253}}));
    EXPECT_EQ(e[0].brush.color, 0u);
}

TEST_F(ChartTest, PrintedVerticalLinesOfARangeAsHighAsThePlot) {
    auto g = Plot(1);
    g->SetValueRange(0, 1000, 100);
    g->m_plotHeight = 1000;
    g->AddSeries(Series("A", {500}));
    g->AddSeries(Series("B", {1000}));
    ui::RecordingDC dc(700, 600);
    // In print y grows upwards, so heights are added to the origin, where the screen tests
    // subtract them. The line also runs from centre to centre, without the small gaps at its ends
    // on the screen.
    g->PrintLineGraph(&dc);
    auto lines = dc.CallsOf("LineTo");
    ASSERT_EQ(lines.size(), 1u);
    // Scale 100 × 15.0; top 15000; 500 of 1000 is 7500 up.
    EXPECT_EQ(lines[0].logical[0], (ui::Point{200, 400 + 7500}));
    EXPECT_EQ(lines[0].logical[1], (ui::Point{400, 400 + 15000}));
    EXPECT_EQ(lines[0].pen.width, 20);
}

TEST_F(ChartTest, ThreeDFacesAreShadesOfTheGroupColour) {
    // Chosen to hit both limits of a colour channel. A shade 35 darker takes red from 20 to 0
    // instead of -15, and one 35 lighter takes blue from 250 to 255 instead of 285.
    const ui::COLORREF group = ui::RGB(20, 100, 250);
    auto g = Plot(30);
    g->m_depth = 15;
    g->AddColor(0, group);
    g->AddSeries(Series("A", {50}));
    ui::RecordingDC dc(700, 600);
    g->DrawBar3DGraph(&dc);
    auto faces = dc.CallsOf("Polygon");
    ASSERT_EQ(faces.size(), 2u);
    EXPECT_EQ(faces[0].brush.color, ui::RGB(0, 65, 215));
    EXPECT_EQ(faces[0].pen.color, ui::RGB(0, 65, 215));
    EXPECT_EQ(faces[1].brush.color, ui::RGB(55, 135, 255));
    auto front = Rects(dc);
    ASSERT_EQ(front.size(), 1u);
    // The front uses the plot's full height, 50 × 3 = 150, not the 290 of the flat bars. Its width
    // is 320, four fifths of the step of 400.
    EXPECT_EQ(front[0], (ui::Rect{140, 400 - 150, 460, 400}));
    // The depth goes right and up by the same amount, here 15 each way from the front's lower
    // right corner.
    EXPECT_EQ(faces[0].logical[2], (ui::Point{460 + 15, 400 - 15}));

    auto ribbon = Plot(31);
    ribbon->m_plotWidth = 100;
    ribbon->m_depth = 10;
    ribbon->AddColor(0, group);
    ribbon->AddSeries(Series("A", {70}));  // rises 210 over 101: the darker side
    ui::RecordingDC dc2(700, 600);
    ribbon->DrawLine3DGraph(&dc2);
    auto face = dc2.CallsOf("Polygon");
    ASSERT_EQ(face.size(), 1u);
    // This shade is 55 darker than the group's colour, against 35 for the side of a bar; red stops
    // at 0 again.
    EXPECT_EQ(face[0].brush.color, ui::RGB(0, 45, 195));
    EXPECT_EQ(face[0].pen.color, 0u);
}

TEST_F(ChartTest, ScreenRibbonsStartAtTheBasePointInDepthSlices) {
    auto g = Plot(31);
    g->m_plotWidth = 99;  // one category: x advances 100
    g->m_plotHeight = 100;
    g->m_depth = 30;
    // Moves the ribbons' starting point 5 right and 7 up from the origin, to (105, 393). The far
    // ends aren't moved, so the advance shrinks from 100 to 95.
    g->SetLineBaseOffset(5, 7);
    g->AddSeries(Series("A", {100, 40, 40}));
    ui::RecordingDC dc(700, 600);
    g->DrawLine3DGraph(&dc);
    // Group 0 is farthest back (slice 20..30), group 2 in front (0..10).
    EXPECT_TRUE(HasLine(dc, {105 + 30, 393 - 30}, {200 + 30, 300 - 30})) << "back edge of group 0";
    EXPECT_TRUE(HasLine(dc, {105 + 20, 393 - 20}, {200 + 20, 300 - 20})) << "front edge of group 0";
    EXPECT_TRUE(HasLine(dc, {105, 393}, {200, 400 - 40})) << "front edge of group 2";
    // Group 0 rises 93 over 95 and groups 1 and 2 fall: three faces. A rise
    // as long as the advance has no face.
    EXPECT_EQ(dc.CallsOf("Polygon").size(), 3u);
    // Without a base offset the ribbon rises 100 over an advance of 100. Its depth slants at the
    // same 45 degrees, so front and back edges lie on one line and there is no area to fill.
    auto flat = Plot(31);
    flat->m_plotWidth = 99;
    flat->m_plotHeight = 100;
    flat->m_depth = 10;
    flat->AddSeries(Series("A", {100}));
    ui::RecordingDC dc2(700, 600);
    flat->DrawLine3DGraph(&dc2);
    EXPECT_TRUE(dc2.CallsOf("Polygon").empty());
    EXPECT_EQ(dc2.CallsOf("LineTo").size(), 5u) << "four edges and the cross edge again";
}

TEST_F(ChartTest, PrintedHorizontalThreeDBarsSlantByTheirGroup) {
    auto g = Plot(30);
    g->SetVertical(false);
    g->m_plotWidth = 1200;
    g->m_depth = 50;
    g->AddSeries(Series("A", {50, 50}));
    ui::RecordingDC dc(700, 600);
    g->PrintBar3DGraph(&dc);
    auto faces = dc.CallsOf("Polygon");
    ASSERT_EQ(faces.size(), 4u);
    // Scale (1200 - 200) / 100: each bar is 500 long from x 100.
    EXPECT_EQ(faces[0].logical[2].x - 600, 50 - 2 + 0);
    EXPECT_EQ(faces[2].logical[2].x - 600, 50 - 2 + 1);
    EXPECT_EQ(faces[0].logical[2].y - faces[0].logical[1].y, 50);
}

// The size of ends is also the number of slices expected, so a group that draws nothing has no
// entry there. Percentages are cut, not rounded: 91.66 shows as 91%, and the texts needn't add up
// to 100.
struct PieCase {
    const char* name;
    std::vector<int> values;
    std::vector<std::string> texts;
    std::vector<ui::Point> ends;  // second radial of each slice
};

TEST_F(ChartTest, PieSlicesEndWhereTheirShareEnds) {
    // Plot 400 × 300 from x 0: W = 26, H = 22, r = (300 - 78) / 3 = 74,
    // x0 = 126, centre (200, 180).
    const PieCase cases[] = {
        {"one group", {5}, {"100%"}, {{126, 179}}},
        {"1 and 3", {1, 3}, {"25%", "75%"}, {{200, 254}, {126, 179}}},
        // Two sixths come to 119.99… degrees and truncate to 119 (e = 97), four to 239 (e = 196).
        {"thirds", {2, 2, 2}, {"33%", "33%", "33%"}, {{126 + 97, 180 + 148 - 97}, {126 + 296 - 196, 180 + 148 - 196}, {126, 179}}},
        {"to 30 degrees", {834, 9166}, {"8%", "91%"}, {{126 + 74 / 3, 180 + 74 / 3}, {126, 179}}},
        {"zero counts but draws nothing", {0, 3}, {"100%"}, {{126, 179}}},
    };
    for (const PieCase& c : cases) {
        CStatGraph g(2);
        g.m_originX = 0;
        g.m_plotWidth = 400;
        g.m_plotHeight = 300;
        g.AddSeries(Series("甲", c.values));
        ui::RecordingDC dc(500, 400);
        g.DrawPieGraph(&dc);
        auto pies = dc.CallsOf("Pie");
        ASSERT_EQ(pies.size(), c.ends.size()) << c.name;
        for (size_t i = 0; i < pies.size(); ++i) {
            EXPECT_EQ(pies[i].logical[0], (ui::Point{126, 106})) << c.name;
            EXPECT_EQ(pies[i].logical[3], c.ends[i]) << c.name << " slice " << i;
        }
        ASSERT_FALSE(pies.empty());
        // With {0, 3} the first Pie call belongs to group 1, because group 0 draws none; it starts
        // at 180, level with the centre.
        EXPECT_EQ(pies[0].logical[2], (ui::Point{126, c.values[0] >= 1 ? 179 : 180})) << "group 0 starts a unit up";
        for (const std::string& t : c.texts) EXPECT_FALSE(Texts(dc, t).empty()) << c.name << " " << t;
        EXPECT_EQ(Texts(dc, "甲").size(), 1u);
        // The category's name goes below the circle: 111 is one and a half times the radius of 74,
        // and 22 is the H from above.
        EXPECT_EQ(Texts(dc, "甲")[0].logical[0], (ui::Point{200 - 8, 180 + 111 + 22 + 15}));
    }
}

TEST_F(ChartTest, ThreeDPieSidesAndColoursPastTheList) {
    CStatGraph g(32);
    g.m_originX = 0;
    g.m_plotWidth = 500;
    g.m_plotHeight = 378;  // r = (378 - 78) / 3 = 100
    g.AddColor(0, 0x0000FF);
    g.AddColor(1, 0x00FF00);
    g.AddSeries(Series("甲", {1, 1, 3}));
    ui::RecordingDC dc(600, 500);
    g.DrawPie3DGraph(&dc);
    auto pies = dc.CallsOf("Pie");
    // Two calls to a group. The sides of all three come first, at 0 to 2, and the upper faces at 3
    // to 5, so that the faces cover the sides.
    ASSERT_EQ(pies.size(), 6u);
    // x0 = 250 - 100, cy = (378 + 60) / 2: the lower face is 5 right and 5 down.
    EXPECT_EQ(pies[0].logical[0], (ui::Point{155, 219 - 100 + 5}));
    EXPECT_EQ(pies[3].logical[0], (ui::Point{150, 219 - 100}));
    EXPECT_EQ(pies[5].brush.color, 0u) << "the third group has no colour";
    EXPECT_EQ(pies[2].brush.color, 0u) << "nor its side";
    // Red 255 less 35 is 220, the same step as for the side of a 3D bar.
    EXPECT_EQ(pies[0].brush.color, ui::RGB(220, 0, 0)) << "a side is the darker shade";
}

TEST_F(ChartTest, APieWithoutRoomOrTotalDrawsOnlyItsLabel) {
    struct Case {
        const char* name;
        int width;
        std::vector<int> values;
    } cases[] = {{"no room", 60, {1, 2}}, {"no total", 400, {0, 0}}, {"negative total", 400, {-5, 2}}};
    // A total of 0 can't be divided by, and -5 + 2 = -3 gives no usable shares. DrawGraph chooses
    // the renderer by type, so the flat and the 3D pie both go through these cases.
    for (const Case& c : cases) {
        for (int type : {2, 32}) {
            CStatGraph g(type);
            g.m_plotWidth = c.width;
            g.m_plotHeight = 300;
            g.AddSeries(Series("甲", c.values));
            ui::RecordingDC dc(500, 400);
            g.DrawGraph(&dc);
            EXPECT_TRUE(dc.CallsOf("Pie").empty()) << c.name;
            EXPECT_EQ(Texts(dc, "甲").size(), 1u) << c.name;
        }
    }
    // Without a category there isn't even a name to write, so no call at all is expected.
    CStatGraph none(2);
    ui::RecordingDC dc(500, 400);
    none.DrawGraph(&dc);
    EXPECT_TRUE(dc.Calls().empty());
}

TEST_F(ChartTest, OverlappingPieTextsMoveApartByALine) {
    CStatGraph g(2);
    g.m_plotWidth = 400;
    g.m_plotHeight = 300;
    // Tiny slices next to each other: their middles fall in one spot.
    g.AddSeries(Series("甲", {1, 1, 200}));
    ui::RecordingDC dc(500, 400);
    g.DrawPieGraph(&dc);
    std::vector<ui::Point> at;
    for (const ui::DrawCall& c : dc.CallsOf("TextOut"))
        if (c.text == "0%") at.push_back(c.logical[0]);
    ASSERT_EQ(at.size(), 2u);
    // Calls are kept in drawing order, so at[1] is the later text; it moves down by 22, one line
    // of text, and keeps clear of the first.
    EXPECT_EQ(at[1].y, at[0].y + 22) << "the later one below the earlier";
}

// No case of an empty chart, an empty value range or an axis without ticks
// may end the program; the paint and the print draw what does not divide.
TEST_F(ChartTest, ZeroDivisorsDrawWhatTheyCan) {
    // NoCategory leaves the chart without series, EmptyRange makes the lowest and highest value
    // equal, NoTicks sets a step of 0, and NoPoints adds a series without values. With 11 types,
    // two directions and four quadrants that makes 352 charts.
    enum Kind { NoCategory, EmptyRange, NoTicks, NoPoints };
    for (int type : {0, 1, 2, 3, 4, 20, 21, 30, 31, 32, 320}) {
        for (Kind kind : {NoCategory, EmptyRange, NoTicks, NoPoints}) {
            for (bool vertical : {true, false}) {
                for (int quadrant : {1, 2, 3, 4}) {
                    CStatGraph g(type);
                    g.SetVertical(vertical);
                    if (type == 0) g.SetQuadrant(quadrant);
                    else g.m_quadrant = quadrant;
                    if (kind != NoCategory) g.AddSeries(Series("A", kind == NoPoints ? std::vector<int>{} : std::vector<int>{5, 3}));
                    if (kind == EmptyRange) g.SetValueRange(10, 10, 10);
                    if (kind == NoTicks) g.SetValueRange(0, 100, 0);
                    g.SetPrintArea(1, -15000, 720, 11000, -720);
                    g.SetDateRange(Day(2026, 3, 1), Day(2026, 3, 31));
                    ui::RecordingDC dc(400, 300);
                    g.Paint(&dc);
                    g.DrawLegend(&dc);
                    // The same chart is printed after it was painted, so Print also has to cope
                    // with whatever Paint left in its fields.
                    ui::RecordingDC paper(2480, 3508, 300);
                    g.Print(&paper);
                    EXPECT_TRUE(dc.Faults().empty());
                }
            }
        }
    }
}

}  // namespace
