// Line graphs with and without markers, the scatter graph and the box plot,
// on the screen and on paper.
#include <vector>

#include "chart/graph_draw.h"
#include "chart/renderer_frame.h"
#include "chart/stat_graph.h"

namespace helmapp {

using namespace chart;

namespace {

// One line per group through the categories; a negative value is skipped and
// the line goes on from the last drawn point.
void lines(CStatGraph& g, ui::DC* dc, bool print, bool markers) {
    // Groups are drawn as numbers 0 to G - 1, so a point with a group number of G or more gets no
    // line.
    const int n = int(g.m_seriesList.size()), G = g.m_maxPointCount, range = valueRange(g);
    if (n == 0 || range == 0) return;
    const int step = (g.m_vertical ? g.m_plotWidth : g.m_plotHeight) / n;
    const int penWidth = print ? (markers ? 20 : 40) : (markers ? 1 : 2);
    const int radius = print ? 60 : 3;

    // The length of a value; false when the scale divides by zero.
    double scale = 0;
    int top = 0, full = 0;
    if (!print) {
        // With markers the vertical screen scale gives up ten units, so the marker at the highest
        // value stays inside the plot: height 310 and range 100 give a scale of 3.0, and the top
        // marker, radius 3, is centred at 300.
        int extent = g.m_vertical ? (markers ? g.m_plotHeight - 10 : g.m_plotHeight) : g.m_plotWidth;
        scale = double(extent) / range;
    } else if (g.m_vertical) {
        // The printed vertical length is divided by the maximum itself, which can be zero while
        // the range is not, as with -10 to 0.
        if (g.m_maxValue == 0) return;
        // Here the scale is the length of one tick step, not of one unit of value. With height
        // 6000, range 100 and step 20 it is 1200, and five ticks make top 6000.
        scale = range == g.m_plotHeight ? g.m_tickStep * 15.0 : double(g.m_plotHeight) / range * g.m_tickStep;
        top = int(g.m_tickCount * scale);
    } else {
        scale = double(g.m_plotWidth - 100) / range;
        full = int(range * scale);
    }
    auto lengthOf = [&](int v) {
        int L;
        if (!print) {
            L = valueLength(v, g.m_minValue, scale);
            // A length beyond the origin's y would put the point above device y 0, so it is pulled
            // back to five units past the full range.
            if (g.m_vertical && L > g.m_originY) L = int(range * scale) + 5;
            return L;
        }
        // Multiplying first in 64 bits keeps the precision and cannot overflow an int: with top
        // 6000, minimum 0 and maximum 100, value 50 gives 300000 / 100 = 3000.
        long long num = g.m_vertical ? (long long)top * (v - g.m_minValue) : (long long)full * (v - g.m_minValue);
        L = int(num / (g.m_vertical ? g.m_maxValue : range));
        if (v - g.m_minValue >= 1 && L < 1) L = int(scale);
        return L;
    };

    // Printed y grows up the page, while screen y grows downward, so a larger value must be
    // subtracted there.
    const int ySign = print ? 1 : -1;
    for (int grp = 0; grp < G; ++grp) {
        // The group number serves as a position in the colour list; past its end GetColor gives 0,
        // so such lines share one colour.
        ui::COLORREF color = g.GetColor(grp);
        bool hasPrev = false;
        ui::Point prev;
        for (int k = 1; k <= n; ++k) {
            // A category without a point for this group yields 0, so the line drops to the length
            // for 0 instead of leaving a gap.
            int v = g.m_seriesList[size_t(k - 1)]->GetValue(grp);
            if (v < 0) continue;
            int L = lengthOf(v);
            // With origin 40 and step 60 the first category stands at 40 + 60 - 30 = 70 and the
            // second at 130.
            ui::Point p = g.m_vertical ? ui::Point{categoryCentre(g.m_originX, k, step, 1), g.m_originY + ySign * L}
                                       : ui::Point{g.m_originX + L, categoryCentre(g.m_originY, k, step, ySign)};
            if (hasPrev) {
                UsePen pen(dc, ui::PS_SOLID, penWidth, color);
                // On the screen the segment stops at the rims of the two markers instead of
                // running through to their centres.
                if (markers && !print) line(dc, prev.x + 2, prev.y - 1, p.x - 3, p.y - 1);
                else line(dc, prev.x, prev.y, p.x, p.y);
            }
            if (markers) {
                UseBrush brush(dc, color);
                dc->Ellipse(p.x - radius, p.y - radius, p.x + radius, p.y + radius);
            }
            prev = p;
            hasPrev = true;
        }
    }
}

}  // namespace

void CStatGraph::DrawLineGraph(ui::DC* dc) { lines(*this, dc, false, true); }
void CStatGraph::PrintLineGraph(ui::DC* dc) { lines(*this, dc, true, true); }
void CStatGraph::DrawPlainLineGraph(ui::DC* dc) { lines(*this, dc, false, false); }
void CStatGraph::PrintPlainLineGraph(ui::DC* dc) { lines(*this, dc, true, false); }

namespace {

// Each category's first point: the group as x, the value as y, both scaled by
// the largest value. A category without points is skipped.
void scatter(CStatGraph& g, ui::DC* dc, bool print) {
    // Both axes are divided by the maximum value, the group axis included.
    if (g.m_maxValue == 0) return;
    double xs, ys;
    if (print) {
        // With the origin at 100, the last tick at 500 and a maximum of 50 the scale is 8, so
        // group 3 lands at x 124.
        xs = double(g.m_printLastXTick - g.m_originX) / g.m_maxValue;
        ys = double(g.m_printLastYTick - g.m_originY) / g.m_maxValue;
    } else {
        xs = double(g.m_lastXTick - g.m_originX) / g.m_maxValue;
        ys = g.m_quadrant <= 2 ? double(g.m_originY - g.m_lastYTick) / g.m_maxValue
                               : double(g.m_lastYTick - g.m_originY) / g.m_maxValue;
    }
    const int radius = print ? 60 : 3;
    UseBrush black(dc, 0);
    for (const auto& s : g.m_seriesList) {
        // The first group and value of an empty category both read as 0, so without this test it
        // would put a false dot on the origin.
        if (s->GetPointCount() == 0) continue;
        int x = g.m_originX + int(s->GetFirstGroup() * xs);
        int y = print ? g.m_originY + int(s->GetFirstValue() * ys) : g.m_originY - int(s->GetFirstValue() * ys);
        dc->Ellipse(x - radius, y - radius, x + radius, y + radius);
    }
}

}  // namespace

void CStatGraph::DrawScatterGraph(ui::DC* dc) { scatter(*this, dc, false); }
void CStatGraph::PrintScatterGraph(ui::DC* dc) { scatter(*this, dc, true); }

// Works on a sorted copy and takes the quartiles as medians of the lower and upper half; with an
// odd count the middle value belongs to neither. For 7, 1, 5, 3 the median is 4 and the quartiles
// are 2 and 6; for 1 to 5 they are 3, 1 and 4, since means round down.
BoxStats ComputeBoxStats(const std::vector<int>& values) {
    // Sorted by insertion before the first element not smaller.
    std::vector<unsigned> sorted;
    for (int v : values) {
        // Negative values count as 0, so they still take part in the count and pull the quartiles
        // down.
        unsigned u = v < 0 ? 0u : unsigned(v);
        auto it = sorted.begin();
        while (it != sorted.end() && *it < u) ++it;
        sorted.insert(it, u);
    }
    BoxStats st;
    const int m = int(sorted.size());
    if (m == 0) return st;
    // Needs a <= b, which the sorting ensures, as the unsigned difference would wrap otherwise.
    // Adding half the difference avoids the overflow a plain sum could have.
    auto mean = [](unsigned a, unsigned b) { return int(a + (b - a) / 2); };
    // Takes count elements of the sorted list starting at from; count must be at least 1, which is
    // why the quartiles test h first.
    auto median = [&](int from, int count) {
        if (count % 2 == 1) return int(sorted[size_t(from + (count - 1) / 2)]);
        return mean(sorted[size_t(from + count / 2 - 1)], sorted[size_t(from + count / 2)]);
    };
    st.valid = true;
    st.minimum = int(sorted.front());
    st.maximum = int(sorted.back());
    st.median = median(0, m);
    const int h = m / 2;
    // A single value has empty halves: its quartiles are the value itself.
    st.lowerQuartile = h > 0 ? median(0, h) : st.median;
    st.upperQuartile = h > 0 ? median(m - h, h) : st.median;
    return st;
}

namespace {

// Draws one box per category from the statistics of its own points: the two end caps, the stem
// between them, the quartile box and the median line. The order matters, because the box covers
// the middle of the stem and the median must lie on top of the box.
void boxes(CStatGraph& g, ui::DC* dc, bool print) {
    const int n = int(g.m_seriesList.size());
    if (n == 0) return;
    const int step = (g.m_vertical ? g.m_plotWidth : g.m_plotHeight) / n;
    const int extent = g.m_vertical ? g.m_plotHeight : g.m_plotWidth;
    const int margin = print ? (g.m_vertical ? 100 : 200) : 10;
    const int w = int(0.8 * step);
    const int cap = print ? 60 : 3, half = print ? 40 : 2;
    UseBrush black(dc, 0);
    for (int k = 1; k <= n; ++k) {
        const CStatGraphSeries& s = *g.m_seriesList[size_t(k - 1)];
        const int c = s.GetPointCount();
        g.m_maxPointCount = c;
        // The tick count is the divisor of the unit length below.
        if (g.m_tickCount == 0) continue;
        std::vector<int> values;
        for (int grp = 0; grp < c; ++grp) values.push_back(s.GetValue(grp));
        BoxStats st = ComputeBoxStats(values);
        if (!st.valid) continue;
        // Whole device units per tick; rounding down keeps all ticks together within the extent
        // less the margin. An extent of 310 with margin 10 and 10 ticks gives 30, so value 4
        // stands 120 from the origin.
        const int u = (extent - margin) / g.m_tickCount;
        if (g.m_vertical) {
            int centre = categoryCentre(g.m_originX, k, step, 1);
            int left = centre - w / 2, right = left + w;
            int sign = print ? 1 : -1;
            auto Y = [&](int v) { return g.m_originY + sign * v * u; };
            // The caps lie inside the range, so their outer edges mark the exact maximum and
            // minimum. Because y is reversed in print, the cap's thickness has to be added on the
            // other side than on the screen.
            if (print) {
                dc->Rectangle(left, Y(st.maximum) - cap, right, Y(st.maximum));
                dc->Rectangle(left, Y(st.minimum), right, Y(st.minimum) + cap);
                dc->Rectangle(centre - half, Y(st.maximum), centre + half, Y(st.minimum) + cap);
            } else {
                dc->Rectangle(left, Y(st.maximum), right, Y(st.maximum) + cap);
                dc->Rectangle(left, Y(st.minimum) - cap, right, Y(st.minimum));
                dc->Rectangle(centre - half, Y(st.maximum), centre + half, Y(st.minimum) - cap);
            }
            dc->Rectangle(left, Y(st.upperQuartile), right, Y(st.lowerQuartile));
            penLine(dc, ui::PS_SOLID, ui::RGB(255, 0, 0), left, Y(st.median), right, Y(st.median));
        } else {
            int centre = categoryCentre(g.m_originY, k, step, print ? 1 : -1);
            // The upper edge has the larger y in print, so the box extends from it by subtraction.
            int top = print ? centre + w / 2 : centre - w / 2;
            int bottom = print ? top - w : top + w;
            // x grows to the right on both devices, so no sign is needed.
            auto X = [&](int v) { return g.m_originX + v * u; };
            dc->Rectangle(X(st.maximum) - cap, top, X(st.maximum), bottom);
            dc->Rectangle(X(st.minimum), top, X(st.minimum) + cap, bottom);
            dc->Rectangle(X(st.minimum) + cap, centre - half, X(st.maximum), centre + half);
            dc->Rectangle(X(st.upperQuartile), top, X(st.lowerQuartile), bottom);
            penLine(dc, ui::PS_SOLID, ui::RGB(255, 0, 0), X(st.median), top, X(st.median), bottom);
        }
    }
}

}  // namespace

void CStatGraph::DrawBoxGraph(ui::DC* dc) { boxes(*this, dc, false); }
void CStatGraph::PrintBoxGraph(ui::DC* dc) { boxes(*this, dc, true); }

}  // namespace helmapp
