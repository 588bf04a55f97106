// The 3-D renderers: grouped and stacked 3-D bars and the line ribbons, on
// the screen (faces receding up and right) and on paper (y upward).
#include <vector>

#include "chart/graph_draw.h"
#include "chart/renderer_frame.h"
#include "chart/stat_graph.h"

namespace helmapp {

using namespace chart;

namespace {

// A bar's front and its two visible faces. Vertical: the bar spans left..right
// and base..end along y. Horizontal: it spans top..bottom and x0..x1. dy is
// the faces' rise (-d on the screen, +d on paper); slant their sideways shift.
struct Bar3D {
    ui::DC* dc;
    ui::COLORREF color;
    int d, dy, slant;

    // The side face hangs on the right edge and the top face on the end edge, both pushed by d
    // sideways and dy in height. slant is not used here.
    void vertical(int left, int right, int base, int end) const {
        solidRect(dc, color, left, end, right, base);
        solidPolygon(dc, shade(color, -35), {{right, end}, {right, base}, {right + d, base + dy}, {right + d, end + dy}});
        solidPolygon(dc, shade(color, 35), {{left, end}, {right, end}, {right + d, end + dy}, {left + d, end + dy}});
    }
    // The first face runs along the bar's top edge, the second closes its far end x1. Both shift
    // by slant, which printed grouped bars vary per point.
    void horizontal(int top, int bottom, int x0, int x1) const {
        solidRect(dc, color, x0, top, x1, bottom);
        solidPolygon(dc, shade(color, -35), {{x0, top}, {x1, top}, {x1 + slant, top + dy}, {x0 + slant, top + dy}});
        solidPolygon(dc, shade(color, 35),
                     {{x1, top}, {x1, bottom}, {x1 + slant, bottom + dy}, {x1 + slant, top + dy}});
    }
};

// The scale of one drawing call. ok stays false without series or with a zero range, and the
// callers then draw nothing.
struct Scale3D {
    int step = 0;
    double scale = 0;
    bool ok = false;
};

// Steps and scales of the 3-D bars and the printed ribbons; printed vertical
// types take the step from plotWidth - 100 and a whole-number scale.
Scale3D scaleOf(const CStatGraph& g, bool print, bool grouped) {
    Scale3D s;
    const int n = int(g.m_seriesList.size()), range = valueRange(g);
    // Checked before the divisions by n and range below.
    if (n == 0 || range == 0) return s;
    if (g.m_vertical) {
        s.step = (print && grouped ? g.m_plotWidth - 100 : g.m_plotWidth) / n;
        // The whole plot height counts, without a margin, as on the 3-D value axis. The
        // whole-number scale cuts downward: height 5050 over range 60 gives 84 instead of 84.17.
        s.scale = print && grouped ? double(int(g.m_plotHeight / double(range))) : double(g.m_plotHeight) / range;
    } else {
        s.step = g.m_plotHeight / n;
        s.scale = double(print && grouped ? g.m_plotWidth - 200 : g.m_plotWidth - 10) / range;
    }
    s.ok = true;
    return s;
}

// Grouped 3-D bars for both media. It reads m_depth and the plot size that the axes' threeD sets,
// so the axes have to be drawn first.
void bars3D(CStatGraph& g, ui::DC* dc, bool print) {
    const int G = g.m_maxPointCount;
    Scale3D sc = scaleOf(g, print, true);
    if (!sc.ok || G == 0) return;
    // A group takes 80 percent of its slot: step 100 with 4 points gives bars 20 wide.
    const int w = int(0.8 * sc.step / G), d = g.m_depth;
    const int extent = g.m_vertical ? g.m_plotHeight : g.m_plotWidth;
    const int n = int(g.m_seriesList.size());
    for (int k = 1; k <= n; ++k) {
        const CStatGraphSeries& s = *g.m_seriesList[size_t(k - 1)];
        for (int j = 0; j < G; ++j) {
            int v = s.GetValue(j);
            if (v < 0) continue;
            int L = cutTo(valueLength(v, g.m_minValue, sc.scale), extent);
            if (g.m_vertical) {
                int centre = categoryCentre(g.m_originX, k, sc.step, 1);
                // Bars go from left to right, so each front covers the side face of the bar before
                // it; the other order would paint side faces over fronts.
                int left = centre - (G * w) / 2 + j * w;
                Bar3D bar{dc, g.GetColor(j), d, print ? d : -d, d};
                bar.vertical(left, left + w, g.m_originY, print ? g.m_originY + L : g.m_originY - L);
            } else if (!print) {
                int centre = categoryCentre(g.m_originY, k, sc.step, -1);
                // Counts upward on the screen, so the next bar's front covers the top face of the
                // one below.
                int bottom = centre + (G * w) / 2 - j * w;
                Bar3D bar{dc, g.GetColor(j), d, -d, d};
                bar.horizontal(bottom - w, bottom, g.m_originX, g.m_originX + L);
            } else {
                int centre = categoryCentre(g.m_originY, k, sc.step, 1);
                int bottom = centre - (G * w) / 2 + j * w;
                // The sideways shift grows with the point: depth 40 and 3 points give 37, 38 and
                // 39.
                Bar3D bar{dc, g.GetColor(j), d, d, d - G + j};
                bar.horizontal(bottom + w, bottom, g.m_originX, g.m_originX + L);
            }
        }
    }
}

void stackedBars3D(CStatGraph& g, ui::DC* dc, bool print) {
    Scale3D sc = scaleOf(g, print, false);
    if (!sc.ok) return;
    const int w = int(0.8 * sc.step), d = g.m_depth;
    const int sign = print ? 1 : -1;
    // The segment's base is a y when vertical and an x when horizontal, so the sign applies to its
    // length in the first case only.
    forEachStackedSegment(g, sc.scale, sign, [&](int k, int j, int base, int L) {
        Bar3D bar{dc, g.GetColor(j), d, sign * d, d};
        if (g.m_vertical) {
            int left = categoryCentre(g.m_originX, k, sc.step, 1) - w / 2;
            bar.vertical(left, left + w, base, base + sign * L);
        } else {
            int centre = categoryCentre(g.m_originY, k, sc.step, sign);
            int top = print ? centre + w / 2 : centre - w / 2;
            bar.horizontal(top, print ? top - w : top + w, base, base + L);
        }
    });
}

}  // namespace

void CStatGraph::DrawBar3DGraph(ui::DC* dc) { bars3D(*this, dc, false); }
void CStatGraph::PrintBar3DGraph(ui::DC* dc) { bars3D(*this, dc, true); }
void CStatGraph::DrawStackedBar3DGraph(ui::DC* dc) { stackedBars3D(*this, dc, false); }
void CStatGraph::PrintStackedBar3DGraph(ui::DC* dc) { stackedBars3D(*this, dc, true); }

// Draws one ribbon per point index across the series, the first index rearmost. Each ribbon starts
// at the base point given by m_lineBaseX and m_lineBaseY, and a negative value is passed over,
// joining its neighbours directly.
void CStatGraph::DrawLine3DGraph(ui::DC* dc) {
    const int n = int(m_seriesList.size()), G = m_maxPointCount, range = valueRange(*this);
    if (n == 0 || G == 0 || range == 0) return;
    const double scale = double(m_plotHeight) / range;
    // Splits the depth among the ribbons. With depth 60 and 3 ribbons u is 20: the first lies
    // between 60 and 40, the last between 20 and 0. Drawing the rear ones first lets the nearer
    // ones cover them.
    const int u = m_depth / G;
    for (int grp = 0; grp < G; ++grp) {
        const int m = G - grp;
        const int back = m * u, front = (m - 1) * u;
        ui::COLORREF color = GetColor(grp);
        ui::Point prev{m_originX + m_lineBaseX, m_originY - m_lineBaseY};
        for (int k = 1; k <= n; ++k) {
            int v = m_seriesList[size_t(k - 1)]->GetValue(grp);
            if (v < 0) continue;
            int L = valueLength(v, m_minValue, scale);
            // A length above m_originY would end at a negative y, off the top of the drawing, so
            // it is replaced by the height of the full range plus 5.
            if (L > m_originY) L = int(range * scale) + 5;
            ui::Point p{m_originX + k * (m_plotWidth / n + 1), m_originY - L};
            {
                UsePen pen(dc, ui::PS_SOLID, 2, 0);
                line(dc, prev.x + back, prev.y - back, p.x + back, p.y - back);
                line(dc, prev.x + front, prev.y - front, p.x + front, p.y - front);
                line(dc, prev.x + front, prev.y - front, prev.x + back, prev.y - back);
                line(dc, p.x + front, p.y - front, p.x + back, p.y - back);
                int dx = p.x - prev.x, dy = prev.y - p.y;
                // The depth also recedes at 45 degrees, so a segment rising at that slope is seen
                // edge-on and its face shrinks to a line.
                if (dx == dy) {
                    line(dc, p.x + front, p.y - front, p.x + back, p.y - back);
                } else {
                    // A segment steeper than the receding direction turns its other side to the
                    // viewer: dx 100 and dy 120 take shade -55, dx 100 and dy 30 take 35.
                    bool dark = (dx > dy && dx < 0) || (dx < dy && dx > 0);
                    UsePen outline(dc, ui::PS_SOLID, 1, 0);
                    UseBrush brush(dc, shade(color, dark ? -55 : 35));
                    std::vector<ui::Point> face{{prev.x + back, prev.y - back},
                                                {prev.x + front, prev.y - front},
                                                {p.x + front, p.y - front},
                                                {p.x + back, p.y - back}};
                    dc->Polygon(face);
                }
            }
            prev = p;
        }
    }
}

// Printed ribbons share one depth position, so later point indexes paint over earlier ones. Each
// has a front strip t thick, a receding face, and an end cap at its last value.
void CStatGraph::PrintLine3DGraph(ui::DC* dc) {
    const int n = int(m_seriesList.size()), G = m_maxPointCount;
    Scale3D sc = scaleOf(*this, true, true);
    if (!sc.ok) return;
    const int d = m_depth, t = d / 5;
    for (int grp = 0; grp < G; ++grp) {
        ui::COLORREF color = GetColor(grp);
        bool hasPrev = false;
        ui::Point prev;
        for (int k = 1; k <= n; ++k) {
            int v = m_seriesList[size_t(k - 1)]->GetValue(grp);
            if (v < 0) continue;
            int L = valueLength(v, m_minValue, sc.scale);
            int centre = categoryCentre(m_vertical ? m_originX : m_originY, k, sc.step, 1);
            ui::Point p = m_vertical ? ui::Point{centre, m_originY + L} : ui::Point{m_originX + L, centre};
            // There is no base point on paper: the first value present just starts the ribbon, and
            // a lone value shows the end cap alone.
            if (hasPrev) {
                if (m_vertical) {
                    solidPolygon(dc, color, {prev, {prev.x, prev.y - t}, {p.x, p.y - t}, p});
                    solidPolygon(dc, shade(color, 35), {prev, {prev.x + d, prev.y + d}, {p.x + d, p.y + d}, p});
                } else {
                    solidPolygon(dc, color, {prev, {prev.x - t, prev.y}, {p.x - t, p.y}, p});
                    solidPolygon(dc, shade(color, 35), {prev, {prev.x + d, prev.y + t}, {p.x + d, p.y + t}, p});
                }
            }
            prev = p;
            hasPrev = true;
        }
        // Without a value prev was never set, so there is no end to cap.
        if (!hasPrev) continue;
        const ui::Point e = prev;
        if (m_vertical)
            solidPolygon(dc, shade(color, -35), {e, {e.x + d, e.y + d}, {e.x + d, e.y + d - t}, {e.x, e.y - t}});
        else
            solidPolygon(dc, shade(color, -35), {e, {e.x + d, e.y + t}, {e.x + d - t, e.y + t}, {e.x - t, e.y}});
    }
}

}  // namespace helmapp
