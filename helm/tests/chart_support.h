/*
 * Builds small CStatGraph inputs and searches what a ui::RecordingDC recorded of a drawing. Series
 * and Task return owned series ready to hand to a chart, and PlanChart returns a chart with its
 * colours, legends and date range already set. Once a chart has been drawn into a recording DC,
 * the finders scan its calls in order by op name and compare logical coordinates, text or brush
 * colour. ChartTest supplies the application and a driver for such tests.
 */
#pragma once
// Small charts built in code and what a recording DC kept of their drawing.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chart/stat_graph.h"
#include "ui/app.h"
#include "ui/dc.h"
#include "ui/test_driver.h"

namespace ct {

using helmapp::CStatGraph;
using helmapp::CStatGraphSeries;
using helmapp::CTime;

inline CTime Day(int y, int m, int d, int hour = 0) { return CTime{y, m, d, hour, 0, 0, 0}; }

// Each value lands in the group equal to its index: {4, 0, 7} gives the points (0, 4), (1, 0) and
// (2, 7), so zeros are added too.
inline std::unique_ptr<CStatGraphSeries> Series(const std::string& label, std::vector<int> values) {
    auto s = std::make_unique<CStatGraphSeries>();
    s->SetLabel(label);
    for (int g = 0; g < int(values.size()); ++g) s->AddPoint(g, values[size_t(g)]);
    return s;
}

inline std::unique_ptr<CStatGraphSeries> Task(const std::string& label, const CTime& start, const CTime& end) {
    auto s = std::make_unique<CStatGraphSeries>();
    s->SetLabel(label);
    s->AddDatePoint(0, start, end);
    return s;
}

// The plan's chart as the plan dialog sets it up, over the date range.
inline std::unique_ptr<CStatGraph> PlanChart(const CTime& from, const CTime& to) {
    auto g = std::make_unique<CStatGraph>(0);
    g->SetTitle("");
    g->SetVertical(false);
    g->SetXTickAngle(0);
    g->SetCategoryAxisLabel("");
    g->SetValueAxisLabel("");
    g->AddColor(0, 0xFF0000);
    g->AddColor(1, 0x00FF00);
    g->SetLegend(0, "计划时间");
    g->SetLegend(1, "实际时间");
    g->ShowGrid(true);
    g->SetDateRange(from, to);
    return g;
}

inline std::vector<ui::DrawCall> Texts(const ui::RecordingDC& dc, const std::string& text) {
    std::vector<ui::DrawCall> out;
    for (const ui::DrawCall& c : dc.Calls())
        if (c.op == "TextOut" && c.text == text) out.push_back(c);
    return out;
}

// Direction counts: a line recorded from b to a is not found.
inline bool HasLine(const ui::RecordingDC& dc, ui::Point a, ui::Point b) {
    for (const ui::DrawCall& c : dc.Calls())
        if (c.op == "LineTo" && c.logical[0] == a && c.logical[1] == b) return true;
    return false;
}

// Corners are kept in the order they were recorded, without being normalised.
inline std::vector<ui::Rect> Rects(const ui::RecordingDC& dc) {
    std::vector<ui::Rect> out;
    for (const ui::DrawCall& c : dc.Calls())
        if (c.op == "Rectangle") out.push_back({c.logical[0].x, c.logical[0].y, c.logical[1].x, c.logical[1].y});
    return out;
}

// Rectangles filled with one colour.
inline std::vector<ui::Rect> RectsOf(const ui::RecordingDC& dc, ui::COLORREF color) {
    std::vector<ui::Rect> out;
    for (const ui::DrawCall& c : dc.Calls())
        if (c.op == "Rectangle" && c.brush.color == color)
            out.push_back({c.logical[0].x, c.logical[0].y, c.logical[1].x, c.logical[1].y});
    return out;
}

class ChartTest : public ::testing::Test {
protected:
    void SetUp() override { ui::EnsureApplication(); }
    ui::TestDriver driver;
};

}  // namespace ct
