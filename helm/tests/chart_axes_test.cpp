// The value axes of the 3-D frame, of quadrant 2 and of paper.
#include "chart_support.h"

namespace {

using namespace ct;

// The painted area is 5 narrower and 20 lower than the target, so 505 by 390 leaves 500 by 370.
// The depth, 5 % of 300, comes off the plot's height and width and leaves 285 and 480. The
// receding edge runs by that depth in both directions, and y falls on the screen but rises on
// paper.
TEST_F(ChartTest, ThreeDDepthIsAShareOfThePlotHeight) {
    // Screen: 390 high gives a plot of 390 - 20 - 50 - 20 = 300.
    CStatGraph g(30);
    g.AddSeries(Series("A", {50}));
    ui::RecordingDC dc(505, 390);
    g.Paint(&dc);
    EXPECT_EQ(g.m_depth, 15);
    EXPECT_EQ(g.m_plotHeight, 285);
    EXPECT_EQ(g.m_plotWidth, 495 - 15);
    EXPECT_EQ(g.m_originY, 320) << "the origin stays";
    // A value tick is 3 long, left of the axis: the tick of 10 at 320 - 28.
    EXPECT_TRUE(HasLine(dc, {-3, 320 - 28}, {0, 320 - 28}));
    EXPECT_TRUE(HasLine(dc, {0, 320}, {15, 305})) << "the receding edge at the origin";

    // Paper: 5 % of a plot of 3000 twips, whatever the depth ratio.
    CStatGraph p(30);
    // A half is far from the 5 % expected below, so a printed depth that followed this setting
    // would show at once.
    p.SetDepthRatio(0.5);
    p.AddSeries(Series("A", {50}));
    p.m_originX = 1000;
    p.m_originY = -6000;
    p.m_plotWidth = 8000;
    p.m_plotHeight = 3000;
    p.m_printArea = {720, -720, -6480, 11000};
    ui::RecordingDC paper(2480, 3508, 300);
    paper.SetMapMode(ui::MM_TWIPS);
    p.PrintAxes(&paper);
    EXPECT_EQ(p.m_depth, 150);
    EXPECT_EQ(p.m_plotHeight, 2850);
    EXPECT_TRUE(HasLine(paper, {1000, -6000}, {1150, -5850})) << "receding up and right on paper";
}

// Called directly, DrawAxes takes its layout from the fields set here. Ten ticks are halved to
// five at double spacing: with px 30, the value 10 sits at 330 - 60 = 270 and its text at 264.
TEST_F(ChartTest, ScatterInQuadrantTwoTicksEveryOtherValue) {
    CStatGraph g(3);
    g.m_quadrant = 2;
    g.m_originX = 250;
    g.m_originY = 330;
    g.m_plotWidth = 400;
    g.m_plotHeight = 310;
    g.m_areaWidth = 500;
    g.m_areaHeight = 400;
    ui::RecordingDC dc(505, 420);
    g.DrawAxes(&dc);
    const int px = (310 - 10) / 10;
    for (int i = 1; i <= 5; ++i) {
        std::string label = std::to_string(10 * i);
        auto t = Texts(dc, label);
        ASSERT_FALSE(t.empty()) << label;
        EXPECT_EQ(t[0].logical[0].y, 330 - i * 2 * px - 6) << label;
        EXPECT_TRUE(HasLine(dc, {247, 330 - i * 2 * px}, {253, 330 - i * 2 * px}));
    }
    EXPECT_TRUE(Texts(dc, "60").empty());
    auto zero = Texts(dc, "0");
    ASSERT_FALSE(zero.empty());
    EXPECT_EQ(zero[0].logical[0].y, 330 - 6) << "level with the origin line";
    EXPECT_EQ(g.m_tickCount, 10) << "the halved count is put back";
}

TEST_F(ChartTest, PrintedVerticalAxesLabelTheTicksAbove) {
    CStatGraph g(1);
    g.AddSeries(Series("一月", {20}));
    g.m_originX = 1000;
    g.m_originY = -6000;
    g.m_plotWidth = 8000;
    g.m_plotHeight = 4100;
    g.m_printArea = {720, -720, -6480, 11000};
    ui::RecordingDC dc(2480, 3508, 300);
    // Print sets this mode itself; PrintAxes called alone needs it set first, or the upward twips
    // would be read as pixels.
    dc.SetMapMode(ui::MM_TWIPS);
    g.PrintAxes(&dc);
    EXPECT_TRUE(HasLine(dc, {1000, -6000}, {1000, -6000 + 4100}));
    EXPECT_TRUE(HasLine(dc, {1000, -6000}, {9000, -6000}));
    const int p = (4100 - 100) / 10;
    auto first = Texts(dc, "10");
    ASSERT_EQ(first.size(), 1u);
    // The text hangs from its top, so it starts half its height of 240 above the tick: -6000 + 400
    // + 120 = -5480.
    EXPECT_EQ(first[0].logical[0], (ui::Point{1000 - (6 * 2 + 10) * 20, -6000 + p + 120}));
    EXPECT_EQ(first[0].font.height, -240);
    EXPECT_EQ(Texts(dc, "100").size(), 1u);
    EXPECT_TRUE(Texts(dc, "0").empty()) << "the labels start one step up";
    EXPECT_EQ(g.m_printLastYTick, -6000 + 10 * p);
    EXPECT_TRUE(HasLine(dc, {940, -6000 + p}, {1060, -6000 + p})) << "a tick of 60 each side";
}

// The -1 leaves B without a drawn point in group 0, so that ribbon has no stretch to span. Depth
// and layout are set by hand because no axes routine runs first.
TEST_F(ChartTest, PrintedRibbonsStartAtTheirFirstPoint) {
    CStatGraph g(31);
    g.SetValueRange(0, 100, 10);
    g.m_originX = 1000;
    g.m_originY = -6000;
    g.m_plotWidth = 4100;
    g.m_plotHeight = 2000;
    g.m_depth = 100;
    g.AddColor(0, ui::RGB(20, 100, 250));
    g.AddSeries(Series("A", {50, 40}));
    g.AddSeries(Series("B", {-1, 60}));
    ui::RecordingDC dc(2480, 3508, 300);
    g.PrintLine3DGraph(&dc);
    auto faces = dc.CallsOf("Polygon");
    // Group 0 has one drawn point: only its end cap; group 1 a band, a top
    // face and its cap.
    ASSERT_EQ(faces.size(), 4u);
    // The cap is the group's colour less 35 in each part, stopping at 0: 20, 100, 250 become 0,
    // 65, 215.
    EXPECT_EQ(faces[0].brush.color, ui::RGB(0, 65, 215));
    // Step (4100 - 100) / 2: category A centred at 2000; a whole-number scale of 20.
    EXPECT_EQ(faces[0].logical[0], (ui::Point{2000, -6000 + 50 * 20}));
    EXPECT_EQ(faces[1].brush.color, 0u) << "the second group has no colour";
    // A top face is 35 lighter than its band, which turns black into this dark grey.
    EXPECT_EQ(faces[2].brush.color, ui::RGB(35, 35, 35));
}

}  // namespace
