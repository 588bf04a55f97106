// Bars of graph type 0 (the plan's date bars and the grouped value bars),
// printed grouped bars and stacked bars.
#include "chart/graph_draw.h"
#include "chart/renderer_frame.h"
#include "chart/stat_graph.h"

namespace helmapp {

using namespace chart;

namespace {
// The division drops the part of a day: 90000 seconds give 1 and 80000 give 0.
long long wholeDays(const CTime& from, const CTime& to) { return WallSecondsBetween(from, to) / 86400; }
}  // namespace

// Each series is one category and its points are the bars of that category's group. In quadrant 1
// the bars span start to end dates, in the horizontal layout at 20 pixels a day; in the other
// quadrants their length is the value less m_minValue, times a scale.
void CStatGraph::DrawBarGraph(ui::DC* dc) {
    const int n = int(m_seriesList.size()), g = m_maxPointCount;
    if (n == 0 || g == 0) return;

    if (!m_vertical && m_quadrant == 1) {
        // Same formula as dateHeader of the screen axes, so bars and header agree on the pitch: a
        // plot width of 610 gives 30 ticks.
        m_tickCount = (m_plotWidth - 10) / 20;
        for (int i = 1; i <= n; ++i) {
            const CStatGraphSeries& s = *m_seriesList[size_t(i - 1)];
            int centre = 40 + 19 * (i - 1);
            for (int j = 0; j < g; ++j) {
                CTime S = s.GetStartTime(j), E = s.GetEndTime(j);
                long long Ld = 0, Od = 0;
                bool toEnd = false;
                // Bars are cut to the window from m_dateStart to m_dateEnd. Ld becomes the days
                // shown and Od the days between the window's start and the bar; a bar wholly
                // outside the window is skipped.
                if (E >= m_dateEnd) {
                    if (S >= m_dateEnd) continue;
                    Ld = wholeDays(S, m_dateEnd);
                    Od = S > m_dateStart ? wholeDays(m_dateStart, S) : 0;
                    toEnd = true;
                } else if (S >= m_dateStart) {
                    Ld = wholeDays(S, E);
                    Od = wholeDays(m_dateStart, S);
                } else if (E > m_dateStart) {
                    Ld = wholeDays(m_dateStart, E);
                    Od = 0;
                } else {
                    continue;
                }
                // The last day counts too, hence the 1. A bar from day 2 to day 4 has Ld 2 and Od
                // 2, so it starts 40 pixels right of the origin and is 60 wide.
                int w = int((Ld + 1) * 20);
                int x = m_originX + int(20 * Od);
                int t = centre - (g * 10) / 2 + 10 * j;
                if (t + 10 > m_areaHeight + 20 || x > m_areaWidth) break;
                // A bar that runs past the window ends at m_plotWidth, where the header's lines
                // also end.
                int r = (x + w > m_plotWidth || toEnd) ? m_plotWidth : x + w;
                filledRect(dc, GetColor(j), x, t, r, t + 10);
            }
        }
        return;
    }

    if (m_vertical) {
        const int c = m_plotWidth / n;
        // The group fills at most 60 percent of its slot. With c 120 and 4 points a bar is 18
        // wide; with 2 points it would be 36 and is held at 20.
        const int b = std::min(20, int(c * 0.6 / g));
        const int G = g * b;
        if (m_quadrant == 1) {
            if (m_tickCount == 0) return;
            double p = double(m_plotHeight - 10) / m_tickCount;
            for (int i = 1; i <= n; ++i) {
                const CStatGraphSeries& s = *m_seriesList[size_t(i - 1)];
                int xc = m_originX + c * i - c / 2;
                for (int j = 0; j < g; ++j) {
                    if (s.GetValue(j) < 0) continue;
                    CTime S = s.GetStartTime(j), E = s.GetEndTime(j);
                    long long Dd = wholeDays(S, E);
                    // Height and offset are both day counts times p. With p 10, a bar from day 3
                    // to day 8 is 50 high and stands 30 above the origin.
                    int h = int(Dd * p);
                    if (Dd > 0 && h < 1) h = int(p);
                    long long Od = wholeDays(m_dateStart, S);
                    int x = xc - G / 2 + j * b;
                    int bottom = m_originY - int(Od * p);
                    filledRect(dc, GetColor(j), x, bottom - h, x + b, bottom);
                }
            }
            return;
        }
        const int range = valueRange(*this);
        // A zero range would make the scale infinite, and converting that to int is undefined.
        if (range == 0) return;
        const double scale = double(m_plotHeight - 10) / range;
        for (int i = 1; i <= n; ++i) {
            const CStatGraphSeries& s = *m_seriesList[size_t(i - 1)];
            // Pins the middle category to the origin, where truncation in c could leave it a pixel
            // off: width 302 and 3 categories give c 100 and a centre of -1.
            bool middle = m_quadrant != 3 && i == n / 2 + 1;
            int x = m_quadrant == 3 ? m_originX + c * i - c / 2
                    : middle        ? m_originX
                                    : m_originX - m_plotWidth / 2 + c * i - c / 2;
            for (int j = 0; j < g; ++j) {
                int v = s.GetValue(j) - m_minValue;
                int h = int(v * scale);
                if (m_quadrant == 2) {
                    if (i <= n / 2) {
                        if (h < 1) h = int(scale);
                    } else if (v > 0 && h < 1) {
                        h = int(scale);
                    }
                    // In quadrant 2 the middle category may rise the full plot height, while its
                    // neighbours stop at half of it.
                    int limit = middle ? m_plotHeight : m_plotHeight / 2;
                    if (h > limit) h = limit;
                } else {
                    if (m_quadrant == 4 && i > n / 2 && v > 0 && h < 1) h = int(scale);
                    // The origin lies at mid-height here, so bars get half the plot either way; a
                    // negative h draws downward.
                    int limit = m_plotHeight / 2;
                    if (h > limit) h = limit;
                    if (h < -limit) h = -limit;
                }
                int left = x - G / 2 + j * b;
                filledRect(dc, GetColor(j), left, m_originY - h, left + b, m_originY);
            }
        }
        return;
    }

    // Horizontal layout, quadrants 2 to 4.
    const int range = valueRange(*this);
    if (range == 0) return;
    const int c = m_plotHeight / n;
    const double scale = double(m_plotWidth - 10) / range;
    for (int i = 1; i <= n; ++i) {
        const CStatGraphSeries& s = *m_seriesList[size_t(i - 1)];
        int centre;
        // Quadrant 2 counts categories upward from the origin: with c 40 the first centre is 20
        // above it. The other quadrants count from the plot's top downward.
        if (m_quadrant == 2) centre = m_originY - c * i + c / 2;
        else if (m_quadrant == 4 && i == n / 2 + 1) centre = m_originY;
        else centre = m_originY - m_plotHeight / 2 + c * i - c / 2;
        for (int j = 0; j < g; ++j) {
            int v = s.GetValue(j) - m_minValue;
            int w = int(v * scale);
            if (v > 0 && w < 1) w = int(scale);
            // Quadrant 3 has the whole width right of the origin; the other two have half of it on
            // each side.
            if (m_quadrant == 3) {
                if (w > m_plotWidth) w = m_plotWidth;
            } else {
                int limit = m_plotWidth / 2;
                if (w > limit) w = limit;
                if (w < -limit) w = -limit;
            }
            int top = centre - (g * 10) / 2 + 10 * j;
            filledRect(dc, GetColor(j), m_originX, top, m_originX + w, top + 10);
        }
    }
}

// On paper y grows upward, so a bar's end is m_originY + L. Quadrants and dates play no part, and
// negative values leave a gap in their group.
void CStatGraph::PrintBarGraph(ui::DC* dc) {
    const int n = int(m_seriesList.size()), G = m_maxPointCount, range = valueRange(*this);
    if (n == 0 || G == 0 || range == 0) return;
    const int step = (m_vertical ? m_plotWidth : m_plotHeight) / n;
    const double scale = double(m_vertical ? m_plotHeight - 100 : m_plotWidth - 100) / range;
    const int extent = m_vertical ? m_plotHeight : m_plotWidth;
    const int w = int(0.6 * step / G);
    for (int k = 1; k <= n; ++k) {
        const CStatGraphSeries& s = *m_seriesList[size_t(k - 1)];
        int centre = categoryCentre(m_vertical ? m_originX : m_originY, k, step, 1);
        for (int j = 0; j < G; ++j) {
            int v = s.GetValue(j);
            if (v < 0) continue;
            int L = cutTo(valueLength(v, m_minValue, scale), extent);
            // With step 1000 and 3 points w is 200, so the group starts 300 before the centre and
            // each bar follows 200 after the last.
            int lo = centre - (G * w) / 2 + j * w;
            if (m_vertical) filledRect(dc, GetColor(j), lo, m_originY + L, lo + w, m_originY);
            else filledRect(dc, GetColor(j), m_originX, lo + w, m_originX + L, lo);
        }
    }
}

namespace {

// Stacked bars: each segment starts where the one before ended and is cut to
// the plot extent on its own.
void stackedBars(CStatGraph& g, ui::DC* dc, bool print) {
    const int n = int(g.m_seriesList.size()), range = valueRange(g);
    if (n == 0 || range == 0) return;
    const int margin = print ? 100 : 10;
    const int step = (g.m_vertical ? g.m_plotWidth : g.m_plotHeight) / n;
    const double scale = double((g.m_vertical ? g.m_plotHeight : g.m_plotWidth) - margin) / range;
    const int w = int(0.6 * step);
    // Lengths are positive, so this sign turns them into a direction: from base 300 a segment of
    // 40 ends at 260 on the screen and at 340 on paper.
    const int ySign = print ? 1 : -1;
    forEachStackedSegment(g, scale, ySign, [&](int k, int j, int base, int L) {
        if (g.m_vertical) {
            int left = categoryCentre(g.m_originX, k, step, 1) - w / 2;
            filledRect(dc, g.GetColor(j), left, base + ySign * L, left + w, base);
        } else {
            int centre = categoryCentre(g.m_originY, k, step, ySign);
            // Swaps the two edges on paper, so that top is the upper one in both directions of y.
            int top = print ? centre + w / 2 : centre - w / 2;
            filledRect(dc, g.GetColor(j), base, top, base + L, print ? top - w : top + w);
        }
    });
}

}  // namespace

void CStatGraph::DrawStackedBarGraph(ui::DC* dc) { stackedBars(*this, dc, false); }
void CStatGraph::PrintStackedBarGraph(ui::DC* dc) { stackedBars(*this, dc, true); }

}  // namespace helmapp
