// Flat and 3-D pies, one per category, with a leader line and a percentage
// text per slice. The printer variants mirror y so the page shows the same
// picture as the screen.
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "chart/graph_draw.h"
#include "chart/stat_graph.h"

namespace helmapp {

using namespace chart;

namespace {

// The geometry is worked out as for the screen, and each vertical step is multiplied by sy() to
// turn it for the page.
struct PieVariant {
    bool threeD;
    bool print;
    int sy() const { return print ? -1 : 1; }  // a step down the picture
};

// The edge point of angle a (whole degrees, 0 at the leftmost point, growing
// toward the lowest point) about the centre (cx, cy) of radius r.
ui::Point edgePoint(const PieVariant& v, int cx, int cy, int r, int a) {
    const int sy = v.sy();
    const int x0 = cx - r;
    const int k = a / 90;
    if (!v.threeD) {
        // Along the square through the circle's four extreme points.
        int e = (a * r) / 90;
        switch (k) {
        case 0: return {x0 + e, cy + sy * e};
        case 1: return {x0 + e, cy + sy * (2 * r - e)};
        case 2: return {x0 + 4 * r - e, cy + sy * (2 * r - e)};
        case 3: return {x0 + 4 * r - e, cy + sy * (e - 4 * r)};
        // A full turn ends one step up the picture from the leftmost point. The callers start
        // group 0 at this same point, so a group 0 slice that fills the pie begins and ends there.
        default: return {x0, cy - sy};
        }
    }
    const double rad = 0.017453277777777776;
    auto sn = [&](double deg) { return std::sin(deg * rad); };
    double dx, dy;
    // Each quarter takes sines of angles from 0 to 90 only and puts the direction into the sign,
    // with dy counted down the picture. At 30 degrees dx is -r times the sine of 60 and dy is r
    // times the sine of 30.
    switch (k) {
    case 0: dx = -r * sn(90 - a), dy = r * sn(a); break;
    case 1: dx = r * sn(a - 90), dy = r * sn(180 - a); break;
    case 2: dx = r * sn(270 - a), dy = -r * sn(a - 180); break;
    case 3: dx = -r * sn(a - 270), dy = -r * sn(360 - a); break;
    default: dx = -r, dy = -1.0; break;
    }
    return {int(cx + dx), int(cy + sy * dy)};
}

// A slice stores no start angle: it begins where the one before it in the list ends, so the list
// must stay in group order.
struct Slice {
    int group;
    int end;     // end angle
    int middle;  // middle angle
    std::string text;
};

// Overlapping texts move apart by a line, near-half texts down the picture
// and far-half texts up; then every leader line and text is drawn.
void drawLabels(ui::DC* dc, const PieVariant& v, std::vector<std::unique_ptr<CStatGraphLabel>>& labels, int W, int H) {
    const int sy = v.sy();
    const size_t count = labels.size();
    // Labels before j are already settled and drawn; only label j moves, so the result depends on
    // the order of the slices.
    for (size_t j = 0; j < count; ++j) {
        CStatGraphLabel& a = *labels[j];
        // Every move goes further one way, so the search ends; the bound is a
        // guard against a label list that would not.
        for (size_t k = 0, moves = 0; k < j && moves <= count * count; ++k) {
            const CStatGraphLabel& b = *labels[k];
            // Tests whether the anchor of a falls strictly inside the W by H cell of b; in print
            // the cell extends toward smaller y.
            bool xo = a.m_textX > b.m_textX && a.m_textX < b.m_textX + W;
            bool yo = sy > 0 ? (a.m_textY > b.m_textY && a.m_textY < b.m_textY + H)
                             : (a.m_textY < b.m_textY && a.m_textY > b.m_textY - H);
            if (!(xo && yo)) continue;
            int shift = (a.m_quarter <= 1 ? H : -H) * sy;
            // The leader's outer end moves with the text, so the line still leads to it. With H
            // 20, a lower-half text at 105 that meets one at 100 goes to 120 on the screen.
            a.m_textY = b.m_textY + shift;
            a.m_outerY = b.m_outerY + shift;
            // The loop's increment wraps this back to 0. The restart is needed because the new
            // place may overlap a label that was passed before.
            k = size_t(-1);  // from the first again
            ++moves;
        }
        line(dc, a.m_innerX, a.m_innerY, a.m_outerX, a.m_outerY);
        dc->TextOut(a.m_textX, a.m_textY, a.m_text);
    }
}

// The leader runs from halfway between centre and edge point to half a radius diagonally outside
// the edge. In a flat screen pie of radius 90 with middle angle 45, the edge point is 45 left and
// 45 down, the inner end 23 and 23, the outer end 90 and 90.
std::unique_ptr<CStatGraphLabel> makeLabel(const PieVariant& v, const Slice& s, int cx, int cy, int r, int W, int H) {
    const int sy = v.sy(), gap = v.print ? 50 : 5;
    ui::Point D = edgePoint(v, cx, cy, r, s.middle);
    auto label = std::make_unique<CStatGraphLabel>();
    label->m_innerX = D.x + (cx - D.x) / 2;
    label->m_innerY = D.y + (cy - D.y) / 2;
    // A middle angle of 360 (a last slice of one unit) labels as the last quarter.
    int qm = std::min(s.middle / 90, 3);
    static const int xs[] = {-1, 1, 1, -1}, ys[] = {1, 1, -1, -1};
    label->m_outerX = D.x + xs[qm] * (r / 2);
    label->m_outerY = D.y + sy * ys[qm] * (r / 2);
    label->m_quarter = qm;
    label->m_text = s.text;
    int up = -sy * H;  // a line up the picture
    // Left quarters set the text back by a full cell width so that it ends near the leader, right
    // quarters start it just after. Upper quarters also lift it by a line, so it stands above the
    // leader's end.
    switch (qm) {
    case 0: label->m_textX = label->m_outerX - W, label->m_textY = label->m_outerY; break;
    case 1: label->m_textX = label->m_outerX + gap, label->m_textY = label->m_outerY; break;
    case 2: label->m_textX = label->m_outerX + gap, label->m_textY = label->m_outerY + up; break;
    default: label->m_textX = label->m_outerX - W, label->m_textY = label->m_outerY + up; break;
    }
    return label;
}

}  // namespace

void CStatGraph::pie(ui::DC* dc, bool threeD, bool print) {
    const PieVariant v{threeD, print};
    const int n = int(m_seriesList.size()), G = m_maxPointCount, sy = v.sy();
    if (n == 0) return;
    ui::TextMetric tm;
    dc->GetTextMetrics(tm);
    // W and H are the text cell used both to reserve room around the pie and to test labels for
    // overlap.
    const int W = tm.tmMaxCharWidth + (print && !threeD ? 50 : 10);
    const int H = tm.tmHeight + (print && !threeD ? 30 : 6);

    for (int s = 1; s <= n; ++s) {
        const CStatGraphSeries& series = *m_seriesList[size_t(s - 1)];
        // Each pie gets an equal share of the shorter side, less three text widths. With 400, two
        // categories and W 20 this is (200 - 60) / 3 = 46; many categories can bring it to zero or
        // below.
        const int r = (std::min(m_plotHeight, m_plotWidth) / n - 3 * W) / 3;
        // x0 is the pie's left edge. With several categories each is centred in its own column:
        // for width 600 and two of them the second centre is 450 from the origin, plus 15.
        const int x0 = n == 1 ? m_originX + m_plotWidth / 2 - r : m_originX + ((m_plotWidth / n) / 2) * (2 * s - 1) - r + 15;
        const int cx = x0 + r;
        const int d = threeD ? int(r * m_depthRatio) : 0;
        const int cy = !print ? (m_plotHeight + 60) / 2 : m_printArea.top - m_plotHeight / 2 - d - 500;

        const std::string label = series.GetLabel();
        const int len = textLen(label);
        if (!print) {
            dc->TextOut(cx - 4 * len, cy + int(1.5 * r) + H + 15, label);
        } else {
            // Moves the start left by about half the label's width: font size 10 and length 8 give
            // 5 * 4 * 20 = 400.
            int x = cx - (m_xTickFontSize / 2) * (len / 2) * 20;
            if (threeD) {
                dc->TextOut(x, cy - d - r - H - 600, label);
            } else {
                UseFont font(dc, m_xTickFontSize * 20, 0, 700, 16, "Arial");
                dc->TextOut(x, cy - r - H - 600, label);
            }
        }

        // A pie without room or without a positive total draws only its label.
        long long total = 0;
        for (int g = 0; g < G; ++g) total += series.GetValue(g);
        if (r <= 0 || total <= 0) continue;

        std::vector<Slice> slices;
        long long C = 0;
        for (int g = 0; g < G; ++g) {
            int value = series.GetValue(g);
            // A group without a positive value gets neither slice nor label, and the next slice
            // joins directly to the last one drawn.
            if (value < 1) continue;
            C += value;
            double T = double(total);
            int a, m;
            // Both branches compute the same angles, but in a different order of operations, which
            // can change a truncated result by a degree. Values 20 and 60 give ends 90 and 360 and
            // middles 45 and 225.
            if (print && !threeD) {
                a = int(double(C) * 100 / T * 360 * 0.01);
                m = int(double(C - value / 2) * 100 / T * 360 * 0.01);
            } else {
                a = int(double(C) / T * 100 * 360 * 0.01);
                m = int(double(C - value / 2) / T * 100 * 360 * 0.01);
            }
            // Negative values elsewhere in the category can push past a full turn.
            a = std::clamp(a, 0, 360);
            m = std::clamp(m, 0, 360);
            char pct[16];
            // The percentage is cut, not rounded, so three equal slices show 33% each and add up
            // to 99.
            std::snprintf(pct, sizeof pct, "%d%%", int(double(value * 100LL) / T));
            slices.push_back({g, a, m, pct});
        }

        std::vector<std::unique_ptr<CStatGraphLabel>> labels;
        const ui::Rect top{x0, cy - r, x0 + 2 * r, cy + r};
        if (!threeD) {
            ui::Point start{x0, cy};
            for (const Slice& sl : slices) {
                ui::Point end = edgePoint(v, cx, cy, r, sl.end);
                {
                    UsePen pen(dc, ui::PS_SOLID, 1, GetColor(sl.group));
                    UseBrush brush(dc, GetColor(sl.group));
                    if (sl.group == 0) start = {x0, cy - sy};
                    dc->Pie(top, start, end);
                }
                start = end;
                labels.push_back(makeLabel(v, sl, cx, cy, r, W, H));
            }
            UseBrush black(dc, 0);
            // Labels wait until the whole pie is painted, so no later slice covers a text or
            // leader line.
            drawLabels(dc, v, labels, W, H);
            continue;
        }

        // The lower disc is the top one shifted by d to the right and down the picture; the sides
        // join the two.
        const int lcx = cx + d, lcy = cy + sy * d;
        const ui::Rect lower{x0 + d, lcy - r, x0 + d + 2 * r, lcy + r};
        ui::Point lowStart{x0 + d, lcy}, topStart{x0, cy};
        int prevQ = 0;
        ui::COLORREF far = 0;
        for (const Slice& sl : slices) {
            if (sl.group == 0) {
                lowStart.y -= sy;
                topStart.y -= sy;
            }
            ui::Point eLow = edgePoint(v, lcx, lcy, r, sl.end), eTop = edgePoint(v, cx, cy, r, sl.end);
            ui::COLORREF dark = shade(GetColor(sl.group), -35);
            int q = sl.end / 90;
            // From the second slice ending in the far half onward, lower pieces take the shade of
            // the slice that first reached it. With ends 100, 200 and 300 the third is painted in
            // the second's dark colour.
            if (q >= 2 && prevQ >= 2) {
                UsePen pen(dc, ui::PS_SOLID, 1, far);
                UseBrush brush(dc, far);
                dc->Pie(lower, lowStart, eLow);
                std::vector<ui::Point> tri{eLow, eTop, topStart};
                dc->Polygon(tri);
            } else {
                UsePen pen(dc, ui::PS_SOLID, 1, dark);
                UseBrush brush(dc, dark);
                std::vector<ui::Point> side{lowStart, eLow, eTop, topStart};
                dc->Polygon(side);
                dc->Pie(lower, lowStart, eLow);
            }
            lowStart = eLow;
            topStart = eTop;
            // End angles never decrease, so this is set once per pie, and always before the branch
            // that reads it.
            if (q >= 2 && prevQ < 2) far = dark;
            prevQ = q;
        }
        // The top disc is painted in a second pass over all slices, because it must cover the
        // inner parts of the sides and lower pieces.
        topStart = {x0, cy};
        for (const Slice& sl : slices) {
            if (sl.group == 0) topStart.y -= sy;
            labels.push_back(makeLabel(v, sl, cx, cy, r, W, H));
            ui::Point eTop = edgePoint(v, cx, cy, r, sl.end);
            UsePen pen(dc, ui::PS_SOLID, 1, GetColor(sl.group));
            UseBrush brush(dc, GetColor(sl.group));
            dc->Pie(top, topStart, eTop);
            topStart = eTop;
        }
        UseBrush black(dc, 0);
        UsePen pen(dc, ui::PS_SOLID, 1, 0);
        drawLabels(dc, v, labels, W, H);
    }
}

void CStatGraph::DrawPieGraph(ui::DC* dc) { pie(dc, false, false); }
void CStatGraph::PrintPieGraph(ui::DC* dc) { pie(dc, false, true); }
void CStatGraph::DrawPie3DGraph(ui::DC* dc) { pie(dc, true, false); }
void CStatGraph::PrintPie3DGraph(ui::DC* dc) { pie(dc, true, true); }

}  // namespace helmapp
