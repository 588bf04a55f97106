// The chart's data and settings.
#include "chart_support.h"

namespace {

using namespace ct;

// The count is the span divided by the step, rounded up: 101 / 10 gives 11 and 5 / 10 gives 1. A
// step of 0 must be caught before the division, and it is still stored as given.
TEST(ChartModel, ValueRangeTicksRoundUpAndAZeroStepGivesNone) {
    struct Case {
        int min, max, step, ticks;
    } cases[] = {{0, 95, 10, 10}, {0, 100, 10, 10}, {0, 101, 10, 11}, {-50, 50, 10, 10},
                 {0, 5, 10, 1},   {0, 100, 0, 0},   {0, 0, 10, 0}};
    for (const Case& c : cases) {
        CStatGraph g;
        EXPECT_EQ(g.SetValueRange(c.min, c.max, c.step), c.ticks) << c.min << ".." << c.max << "/" << c.step;
        EXPECT_EQ(g.m_tickCount, c.ticks);
        EXPECT_EQ(g.m_tickStep, c.step);
    }
}

// Setters may ignore or replace a value that the graph type can't use, so the type has to be known
// before they are called. The scatter type takes no legend and type 31 stays vertical.
TEST(ChartModel, SettingsThatDependOnTheGraphType) {
    CStatGraph scatter(3);
    scatter.SetLegend(0, "一组");
    EXPECT_EQ(scatter.m_hasLegend, 0);
    EXPECT_EQ(scatter.Legend().GetItemCount(), 0);

    CStatGraph ribbons(31);
    ribbons.SetVertical(false);
    EXPECT_EQ(ribbons.m_vertical, 1);

    CStatGraph lines(1);
    // A line chart asked for quadrant 3 keeps 1, yet the quadrant counts as fixed from then on.
    lines.SetQuadrant(3);
    EXPECT_EQ(lines.m_quadrant, 1);
    EXPECT_EQ(lines.m_quadrantFixed, 1);

    CStatGraph bars;
    EXPECT_EQ(bars.m_quadrantFixed, 0);
    bars.SetQuadrant(7);
    EXPECT_EQ(bars.m_quadrant, 1);
    EXPECT_EQ(bars.m_quadrantFixed, 0);
    bars.SetQuadrant(4);
    EXPECT_EQ(bars.m_quadrant, 4);
    EXPECT_EQ(bars.m_quadrantFixed, 1);
    bars.SetQuadrant(9);
    EXPECT_EQ(bars.m_quadrant, 1);
    EXPECT_EQ(bars.m_quadrantFixed, 1) << "an invalid quadrant leaves the fixing alone";

    CStatGraph typed(0);
    EXPECT_EQ(typed.GetColorCount(), 0);
    EXPECT_EQ(bars.GetColorCount(), 0);
    bars.SetCategoryAxisLabel("项目ab");
    // A Chinese character counts as two: 2 × 2 + 2 = 6.
    EXPECT_EQ(bars.m_categoryLabelLength, 6);
    bars.SetDateRange(Day(2026, 3, 1), Day(2026, 3, 31));
    EXPECT_EQ(bars.m_tickStep, 1);
}

// Colours and legend texts are kept in the order of adding, and the getters take that position;
// the group numbers 7, 3, 5 and 9 play no part. A negative position gives the first colour, one
// past the end gives 0.
TEST(ChartModel, LookupsPastTheEndGiveBlackAndEmptyText) {
    CStatGraph g;
    g.AddColor(7, 0x0000FF);
    g.AddColor(3, 0x00FF00);
    g.SetLegend(5, "计划时间");
    g.SetLegend(9, "实际");
    EXPECT_EQ(g.GetColor(0), 0x0000FFu) << "by position, not by group";
    EXPECT_EQ(g.GetColor(1), 0x00FF00u);
    EXPECT_EQ(g.GetColor(2), 0u);
    EXPECT_EQ(g.GetColor(-1), 0x0000FFu);
    EXPECT_EQ(g.Legend().GetText(1), "实际");
    EXPECT_EQ(g.Legend().GetText(2), "");
    EXPECT_EQ(g.m_maxLegendLength, 8);
    EXPECT_EQ(g.Legend().GetMaxTextLength(), 8);

    // Position 0 goes and the next colour moves up; no colour was added for a group 0.
    g.RemoveColor(0);
    EXPECT_EQ(g.GetColor(0), 0x00FF00u);
    g.RemoveAll();
    EXPECT_EQ(g.GetColor(0), 0u);
    EXPECT_EQ(g.m_hasLegend, 1) << "removing keeps the legend flag and lengths";
    EXPECT_EQ(g.m_maxLegendLength, 8);
}

TEST(ChartModel, PointsAreFoundByGroupAndTheCountIsTakenWhenAdded) {
    const CTime start = Day(2026, 3, 3), end = Day(2026, 3, 5);
    auto s = Task("任务", start, end);
    // The middle argument is the second value and the last one the value, as the two getters below
    // show.
    s->AddValuePair(2, 40, 7);
    s->AddPoint(2, 99);
    EXPECT_EQ(s->GetStartTime(0), start);
    EXPECT_EQ(s->GetEndTime(0), end);
    EXPECT_EQ(s->GetValue(2), 7) << "the first point of the group";
    EXPECT_EQ(s->GetSecondValue(2), 40);
    EXPECT_EQ(s->GetValue(5), 0);
    // A missing group gives the current time, which can only be checked by bracketing it between
    // two readings of the clock.
    CTime before = CTime::Now();
    CTime missing = s->GetStartTime(5);
    CTime after = CTime::Now();
    EXPECT_LE(before, missing);
    EXPECT_LE(missing, after);

    CStatGraph g;
    // The chart takes ownership in the next step, so the plain pointer is taken before the move
    // and used only while the chart holds the series. The maximum of 3 is the task's date point,
    // the pair and the single point.
    CStatGraphSeries* raw = s.get();
    g.AddSeries(std::move(s));
    EXPECT_EQ(g.m_maxPointCount, 3);
    raw->AddPoint(4, 1);
    EXPECT_EQ(g.m_maxPointCount, 3) << "points added later do not count";
    g.AddSeries(Series("B", {1}));
    EXPECT_EQ(g.m_maxPointCount, 3);
    g.RemoveAllSeries();
    EXPECT_EQ(g.m_maxPointCount, 3);
}

// The second 乙 moves up to index 1 and keeps its value 3; an unknown label removes nothing.
TEST(ChartModel, RemovingByASharedLabelRemovesTheFirstOnly) {
    CStatGraph g;
    g.AddSeries(Series("甲", {1}));
    g.AddSeries(Series("乙", {2}));
    g.AddSeries(Series("乙", {3}));
    g.RemoveSeries("乙");
    ASSERT_EQ(g.GetSeriesCount(), 2);
    EXPECT_EQ(g.m_seriesList[1]->GetValue(0), 3);
    g.RemoveSeries("丙");
    EXPECT_EQ(g.GetSeriesCount(), 2);
}

// In twips 4 inches are 5760, so a top of -720 gives -6480. Since y rises upwards, the greater of
// that and the lowest y wins: -3000 ends the area early.
TEST(ChartModel, PrintAreaIsFourInchesDownOrToTheLowestY) {
    struct Case {
        int lowestY, top, bottom;
    } cases[] = {{-15000, -720, -6480}, {-3000, -720, -3000}, {-6480, -720, -6480}};
    for (const Case& c : cases) {
        CStatGraph g;
        g.SetPrintArea(1, c.lowestY, 720, 11000, c.top);
        EXPECT_EQ(g.m_printArea.top, c.top);
        EXPECT_EQ(g.m_printArea.bottom, c.bottom);
        EXPECT_EQ(g.m_printArea.left, 720);
        EXPECT_EQ(g.m_printArea.right, 11000);
        EXPECT_EQ(g.m_printPage.lowestY, c.lowestY);
    }
}

// Values are sorted first and never averaged: 1, 2, 3, 4 has the median 2, the lower of the middle
// two. A negative value counts as 0, so 3, -2, 3 has the minimum 0. No values give a default
// result.
TEST(ChartModel, BoxStatisticsOfTheEdgeCases) {
    struct Case {
        std::vector<int> values;
        helmapp::BoxStats stats;
    } cases[] = {
        {{4, 1, 3, 2}, {true, 1, 1, 2, 3, 4}},
        {{5, 1, 4, 2, 3}, {true, 1, 1, 3, 4, 5}},
        {{1, 2, 3, 4, 5, 6, 7, 8}, {true, 1, 2, 4, 6, 8}},
        {{3, -2, 3}, {true, 0, 0, 3, 3, 3}},
        {{6}, {true, 6, 6, 6, 6, 6}},
        {{}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(helmapp::ComputeBoxStats(c.values), c.stats) << c.values.size();
}

// The difference is taken between clock readings, second minus first, so two dates two days apart
// give 172800 even where a clock change makes the real time 47 hours.
TEST(ChartModel, WholeDaysAreCalendarDaysWhateverTheClockChange) {
    EXPECT_EQ(helmapp::WallSecondsBetween(Day(2026, 3, 28), Day(2026, 3, 30)), 2 * 86400);
    EXPECT_EQ(helmapp::WallSecondsBetween(Day(2026, 3, 1, 23), Day(2026, 3, 1)), -23 * 3600);
    EXPECT_EQ(helmapp::AddDays(Day(2026, 2, 27), 3), Day(2026, 3, 2));
    EXPECT_EQ(helmapp::FormatDate(Day(2026, 3, 1), "%y年-%m月-%d日"), "26年-03月-01日");
    EXPECT_EQ(helmapp::FormatDate(Day(2009, 11, 8), "%y-%m-%d"), "09-11-08");
}

}  // namespace
