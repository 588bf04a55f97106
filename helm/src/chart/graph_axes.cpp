// The chart's axes: the screen axes with the date header of the plan chart
// and the value axes of quadrants 2 to 4 and of the 3-D frame, and the
// printed axes. An axis whose step would divide by zero (no ticks, no
// categories) gets no ticks and no labels; the rest is drawn as usual.
#include <string>

#include "chart/graph_draw.h"
#include "chart/stat_graph.h"

namespace helmapp {

using namespace chart;

namespace {

// Indexed by DayOfWeek, which counts from 0 for Sunday; the date rows rely on that index to find
// the start of a week.
const char* const kWeekdays[] = {"日", "一", "二", "三", "四", "五", "六"};

// A graph type in neither of these two lists gets no axes, on the screen or on paper.
bool isTwoD(int t) { return t == 0 || t == 1 || t == 3 || t == 4 || t == 20 || t == 21; }
bool isThreeD(int t) { return t == 30 || t == 31 || t == 320; }

// Screen ticks of 3 pixels on each side of an axis.
void yTick(ui::DC* dc, int x, int y) { line(dc, x - 3, y, x + 3, y); }
void xTick(ui::DC* dc, int x, int y) { line(dc, x, y - 3, x, y + 3); }

}  // namespace

namespace {

// What the screen routines share within one call.
struct ScreenAxes {
    // DrawAxes fills this struct by position in braces, so the order of the fields must match that
    // call. The methods also write into the graph: tick count, last tick positions, depth and plot
    // size.
    CStatGraph& g;
    ui::DC* dc;
    int s;  // axis-title font height
    int n;

    std::string str(int v) const { return std::to_string(v); }

    void labelY(int x, int y, const std::string& text, int pitch = 16) const {
        AxisFont f(dc, g.m_yTickFontSize, 0, pitch);
        dc->TextOut(x, y, text);
    }
    void labelX(int x, int y, const std::string& text) const {
        AxisFont f(dc, g.m_xTickFontSize);
        dc->TextOut(x, y, text);
    }
    int avgX() const {
        AxisFont f(dc, g.m_xTickFontSize);
        return f.metrics().tmAveCharWidth;
    }
    // A category or value label under the horizontal axis with the angle
    // rule: upright centred by avgW (categories by 4 per byte), or angled.
    void bottomLabel(int x, int b, const std::string& text, bool category, bool entryFont = false) const {
        // Lengths are in bytes. Ten bytes of category text start 40 pixels left of x whatever the
        // font, while a value is centred by its measured width: 4 digits at 7 pixels start 14
        // left.
        int len = textLen(text);
        if (g.m_xTickAngle == 0) {
            if (entryFont) {
                dc->TextOut(x - len * 4, b, text);
            } else if (category) {
                labelX(x - len * 4, b, text);
            } else {
                AxisFont f(dc, g.m_xTickFontSize);
                dc->TextOut(x - (len * f.metrics().tmAveCharWidth) / 2, b, text);
            }
            return;
        }
        // Font angles are in tenths of a degree, so 45 becomes 450.
        AxisFont f(dc, g.m_xTickFontSize, g.m_xTickAngle * 10);
        int avg = f.metrics().tmAveCharWidth;
        // Text angled below 180 climbs from its starting point, so it starts lower by the longest
        // label's room: 12 characters of 6 pixels put it 72 below b. From 180 on it runs downward
        // and can start at b.
        if (g.m_xTickAngle < 180) dc->TextOut(x - 8, b + g.m_categoryLabelLength * avg, text);
        else dc->TextOut(x + 2, b, text);
    }
    ui::TextMetric uprightTitleMetrics() const {
        AxisFont f(dc, s);
        return f.metrics();
    }
    void grid(ui::COLORREF color, int x1, int y1, int x2, int y2) const {
        if (g.m_showGrid) penLine(dc, ui::PS_SOLID, color, x1, y1, x2, y2);
    }

    void titles(int quadrant) const {
        // The vertical flag swaps the two texts: the title beside the plot names whatever runs up
        // the side, the one below whatever runs along the bottom.
        const std::string& rotatedText = g.m_vertical ? g.m_valueAxisLabel : g.m_categoryAxisLabel;
        const std::string& uprightText = g.m_vertical ? g.m_categoryAxisLabel : g.m_valueAxisLabel;
        {
            AxisFont f(dc, s, 900);
            // In quadrants 1 and 2 the origin is the plot's lower edge, otherwise it is at
            // mid-height. The title reads upward and so starts half its length below the centre:
            // origin 300, height 200 and 10 bytes of 6 pixels give a start at 230.
            int c = (quadrant == 1 || quadrant == 2) ? g.m_originY - g.m_plotHeight / 2 : g.m_originY;
            dc->TextOut(10, c + (textLen(rotatedText) * f.metrics().tmAveCharWidth) / 2, rotatedText);
        }
        {
            AxisFont f(dc, s);
            int half = (textLen(uprightText) / 2) * f.metrics().tmAveCharWidth;
            // In quadrants 1 and 3 the origin is the left edge, so half the plot width leads to
            // the centre; in the others the origin is the centre already.
            int x = (quadrant == 1 || quadrant == 3) ? g.m_originX + g.m_plotWidth / 2 - half : g.m_originX - half;
            dc->TextOut(x, g.m_areaHeight - 11, uprightText);
        }
    }

    // Draws the plan chart's header, two bands 15 pixels high with dates above weekdays. It
    // replaces m_tickCount by the number of 20-pixel cells that fit.
    void dateHeader() {
        line(dc, 0, 15, g.m_plotWidth, 15);
        line(dc, 0, 30, g.m_plotWidth, 30);
        g.m_tickCount = (g.m_plotWidth - 10) / 20;
        if (g.m_tickCount < 0) return;
        // Runs through the tick count inclusive, so 30 ticks make 31 cells. With a tick step of 1
        // each cell is one day, the 20 pixels that DrawBarGraph uses.
        for (int i = 0; i <= g.m_tickCount; ++i) {
            int x = g.m_originX + 20 * i, xr = x + 20;
            line(dc, xr, 15, xr, 30);
            if (g.m_showGrid) penLine(dc, ui::PS_DOT, kGrey, xr, g.m_originY + 15, xr, g.m_originY - g.m_plotHeight + 30);
            CTime t = AddDays(g.m_dateStart, i * g.m_tickStep);
            int wd = t.DayOfWeek();
            if (g.m_xTickAngle == 0) {
                labelX(x + 5, 17, kWeekdays[wd]);
                if (wd == 0) {
                    // A date is wider than its cell, so it needs more than 3 further ticks to its
                    // right. With 30 ticks a Sunday at 26 is dated and one at 27 is not; both get
                    // the week line.
                    if (g.m_tickCount - i > 3) labelX(x + 5, 2, FormatDate(t, "%y年-%m月-%d日"));
                    line(dc, x, 0, x, 30);
                }
            } else {
                // With an angle set, the header bands stay without text, and every tick gets its
                // full date below the axis.
                AxisFont f(dc, g.m_xTickFontSize, g.m_xTickAngle * 10);
                std::string date = FormatDate(t, "%y年-%m月-%d日");
                if (g.m_xTickAngle < 180)
                    dc->TextOut(x - 8, g.m_originY + g.m_categoryLabelLength * f.metrics().tmAveCharWidth + 8, date);
                else
                    dc->TextOut(x + 2, g.m_originY + 8, date);
            }
            g.m_lastXTick = x;
        }
    }

    void horizontalQ1() {
        // Read before dateHeader overwrites m_tickCount: the value ticks up the side need the
        // count the graph came with.
        int T = g.m_tickCount;
        if (g.m_graphType == 3 && T != 0) {
            // Whole pixels per tick, with 10 left free at the top: height 210 and 10 ticks give
            // 20.
            int px = (g.m_plotHeight - 10) / T;
            for (int i = 1; i <= T; ++i) {
                int y = g.m_originY - px * i;
                yTick(dc, g.m_originX, y);
                std::string v = str(i * g.m_tickStep);
                // Right-aligns by estimate, taking half the font size per byte: 3 digits at size
                // 12 start 18 + 10 pixels left of the axis.
                labelY(g.m_originX - textLen(v) * (g.m_yTickFontSize / 2) - 10, y - 6, v);
                g.m_lastYTick = y;
            }
        }
        dateHeader();
    }

    // Category labels along the horizontal axis at the positions given.
    void categoriesAlongBottom(const std::vector<int>& xs, int b) {
        // Each position belongs to the series of the same index, so xs must not be longer than the
        // series list. centres returns one entry per series.
        for (int i = 0; i < int(xs.size()); ++i) {
            xTick(dc, xs[size_t(i)], g.m_originY);
            bottomLabel(xs[size_t(i)], b, g.m_seriesList[size_t(i)]->GetLabel(), true);
            g.m_lastXTick = xs[size_t(i)];
        }
    }

    // Category centres along an axis of the given extent: from the start,
    // with the middle one of the quadrant rule placed at the origin.
    std::vector<int> centres(int start, int extent, int origin, bool middleAtOrigin, bool onlyWhenOdd) const {
        std::vector<int> out;
        // An empty list keeps the division below from failing, and the caller then draws no
        // categories.
        if (n == 0) return out;
        int c = extent / n;
        for (int i = 1; i <= n; ++i) {
            // With an even number of categories none lies in the middle, so onlyWhenOdd leaves
            // them evenly spread. For 3 categories over 300 the centres are 50, 150 and 250; over
            // 302 the middle one would still be 150 and is moved to the origin at 151.
            bool middle = middleAtOrigin && i == n / 2 + 1 && (!onlyWhenOdd || n % 2 == 1);
            out.push_back(middle ? origin : start + c * i - c / 2);
        }
        return out;
    }

    // Dates climb the vertical axis from the day after m_dateStart when the step is 1, since i
    // starts at 1. Below run the categories, or value ticks for type 3.
    void verticalQ1() {
        int T = g.m_tickCount;
        if (T != 0) {
            int px = (g.m_plotHeight - 10) / T;
            for (int i = 1; i <= T; ++i) {
                int y = g.m_originY - px * i;
                yTick(dc, g.m_originX, y);
                grid(kGrey, g.m_originX, y, g.m_originX + g.m_plotWidth, y);
                CTime t = AddDays(g.m_dateStart, i * g.m_tickStep);
                labelY(g.m_originX - 10, y - 6, kWeekdays[t.DayOfWeek()]);
                // A Sunday also gets its date 10 pixels above the weekday, and a short stroke
                // along the axis.
                if (t.DayOfWeek() == 0) {
                    labelY(g.m_originX - 10, y - 16, FormatDate(t, "%y-%m-%d"));
                    line(dc, g.m_originX, y, g.m_originX, y - 16);
                }
                g.m_lastYTick = y;
            }
        }
        if (g.m_graphType != 3) {
            categoriesAlongBottom(centres(g.m_originX, g.m_plotWidth, 0, false, false), g.m_originY + 8);
        } else if (T != 0) {
            // Leaves 20 pixels free at the right: width 420 and 10 ticks give ticks 40 apart, the
            // last at 400.
            int q = (g.m_plotWidth - 20) / T;
            for (int i = 1; i <= T; ++i) {
                int x = g.m_originX + q * i;
                xTick(dc, x, g.m_originY);
                bottomValue(x, g.m_originY + 8, str(i * g.m_tickStep));
                g.m_lastXTick = x;
            }
        }
    }

    // Centres by measured width and stays upright, since it does not look at m_xTickAngle, unlike
    // bottomLabel.
    void bottomValue(int x, int b, const std::string& text) const {
        AxisFont f(dc, g.m_xTickFontSize);
        dc->TextOut(x - (textLen(text) * f.metrics().tmAveCharWidth) / 2, b, text);
    }

    // The origin moves with the quadrant: bottom centre in 2, middle of the left edge in 3, centre
    // of the plot in 4. Ticks sit on the axis through the origin, while value labels stand left of
    // the plot's left edge xL.
    void verticalQ234() {
        const int q = g.m_quadrant, T = g.m_tickCount, oX = g.m_originX, oY = g.m_originY;
        const int pw = g.m_plotWidth, ph = g.m_plotHeight;
        const int xL = q == 3 ? oX : oX - pw / 2;
        auto valueLabel = [&](int y, int v) {
            std::string t = str(v);
            labelY(xL - (g.m_yTickFontSize / 2) * textLen(t) - 10, y - 6, t);
        };
        // Also records the tick's y, so after the loops m_lastYTick holds the last one drawn.
        auto tick = [&](int y, ui::COLORREF color, int gx1, int gx2) {
            yTick(dc, oX, y);
            grid(color, gx1, y, gx2, y);
            g.m_lastYTick = y;
        };
        // Sets no font of its own, so the 0 appears in whichever font the device context holds.
        auto zero = [&] { dc->TextOut(oX - pw / 2 - g.m_yTickFontSize / 2 - 10, oY - 6, "0"); };
        if (T != 0) {
            int px = (ph - 10) / T;
            if (q == 2) {
                bool scatter = g.m_graphType == 3;
                // The scatter graph takes half the ticks at twice the distance, covering the same
                // height: 10 ticks 20 apart become 5 ticks 40 apart.
                int count = scatter ? T / 2 : T, p = scatter ? 2 * px : px;
                for (int i = 1; i <= count; ++i) {
                    int y = oY - i * p;
                    tick(y, scatter ? kLightGrey : kGrey, oX - pw / 2, oX + pw / 2);
                    valueLabel(y, g.m_minValue + i * g.m_tickStep);
                }
                zero();
            } else if (q == 3) {
                // Works from the top down. The upper half counts down from the maximum, the lower
                // half counts back to the minimum. With 50, -50, 10 ticks and step 10, i 0 gives
                // 50, i 5 gives 0, i 6 gives -10 and i 10 gives -50.
                for (int i = 0; i <= T / 2; ++i) {
                    int y = oY - ph / 2 + 5 + i * px;
                    tick(y, kGrey, oX, oX + pw);
                    valueLabel(y, g.m_maxValue - i * g.m_tickStep);
                }
                zero();
                for (int i = T / 2 + 1; i <= T; ++i) {
                    int y = oY - ph / 2 + 5 + i * px;
                    tick(y, kGrey, oX, oX + pw);
                    valueLabel(y, g.m_minValue + (T - i) * g.m_tickStep);
                }
            } else {
                for (int i = 1; i <= T / 2; ++i) {
                    int y = oY - i * px;
                    tick(y, kGrey, oX - pw / 2, oX + pw / 2);
                    valueLabel(y, g.m_minValue + i * g.m_tickStep);
                }
                zero();
                for (int i = T / 2 + 1; i <= T; ++i) {
                    int y = oY - ph / 2 + i * px;
                    tick(y, kGrey, oX - pw / 2, oX + pw / 2);
                    valueLabel(y, g.m_minValue + (T - i) * g.m_tickStep);
                }
            }
        }
        if (g.m_graphType != 3) {
            // The labels go below the plot: in quadrant 2 that is just under the origin, in 3 and
            // 4 half a plot height further down.
            int b = q == 2 ? oY + 8 : oY + ph / 2 + 8;
            if (q == 3) categoriesAlongBottom(centres(oX, pw, oX, false, false), b);
            else categoriesAlongBottom(centres(oX - pw / 2, pw, oX, true, true), b);
            return;
        }
        // The category types have returned above; what follows divides by T for the scatter
        // graph's value ticks.
        if (T == 0) return;
        if (q == 2) {
            // Ticks start at the plot's left edge. With width 400 and 10 ticks qq is 40: the first
            // loop goes from 195 left of the origin to 5 right of it, the second begins 40 right
            // of it.
            int qq = pw / T;
            for (int i = 0; i <= T / 2; ++i) {
                int x = oX - pw / 2 + qq * i + 5;
                xTick(dc, x, oY);
                bottomValue(x, oY + 8, str(g.m_minValue + i * g.m_tickStep));
                g.m_lastXTick = x;
            }
            {
                AxisFont f(dc, g.m_xTickFontSize);
                dc->TextOut(oX - f.metrics().tmAveCharWidth / 2, oY + 8, "0");
            }
            for (int i = T / 2 + 1; i <= T; ++i) {
                int x = oX - pw / 2 + qq * i;
                xTick(dc, x, oY);
                bottomValue(x, oY + 8, str((i / 2) * g.m_tickStep));
                g.m_lastXTick = x;
            }
        } else if (q == 3) {
            int qq = (pw - 20) / T;
            for (int i = 1; i <= T; ++i) {
                int x = oX + qq * i;
                xTick(dc, x, oY);
                bottomValue(x, oY + ph / 2 + 8, str(i * g.m_tickStep));
                g.m_lastXTick = x;
            }
        } else {
            int qq = (pw - 20) / T;
            for (int i = 1; i <= T; ++i) {
                int x = oX - pw / 2 + qq * i;
                // These ticks straddle the plot's lower edge, half a plot height below the origin,
                // so xTick with the origin's y does not fit.
                line(dc, x, oY + ph / 2 - 3, x, oY + ph / 2 + 3);
                bottomValue(x, oY + 8, str(i * g.m_tickStep));
                g.m_lastXTick = x;
            }
        }
    }

    // Runs in two parts: first the vertical axis, with categories or the scatter graph's values,
    // then the value ticks along the horizontal axis. Missing ticks or categories skip their own
    // part only.
    void horizontalQ234() {
        const int q = g.m_quadrant, T = g.m_tickCount, oX = g.m_originX, oY = g.m_originY;
        const int pw = g.m_plotWidth, ph = g.m_plotHeight;
        if (g.m_graphType != 3) {
            if (n != 0) {
                int c = ph / n;
                // The title font's average width sets one common left column for the labels of
                // quadrants 2 and 4. With a label length of 8 and width 7 they start 61 pixels
                // left of the plot.
                ui::TextMetric title = uprightTitleMetrics();
                for (int i = 1; i <= n; ++i) {
                    int y;
                    // Quadrant 2 counts upward from the origin with the formula DrawBarGraph uses
                    // for its bars, so the two must change together.
                    if (q == 2) y = oY - c * i + c / 2;
                    else y = i == n / 2 + 1 ? oY : oY - ph / 2 + c * i - c / 2;
                    yTick(dc, oX, y);
                    std::string label = g.m_seriesList[size_t(i - 1)]->GetLabel();
                    if (q == 3)
                        labelY(oX - (g.m_yTickFontSize / 2) * textLen(label) - 5, y - 6, label, 17);
                    else
                        labelY(oX - pw / 2 - g.m_categoryLabelLength * title.tmAveCharWidth - 5,
                               y - title.tmHeight / 2, label, 17);
                    g.m_lastYTick = y;
                }
            }
        } else if (q == 2 && T / 2 != 0) {
            // The condition tests T / 2 and not T, because a single tick would make half zero and
            // the next line divide by it.
            int half = T / 2;
            int p = (ph - 10) / half;
            for (int i = 0; i <= half; ++i) {
                int y = oY - p * i;
                yTick(dc, oX, y);
                std::string v = str(i * g.m_tickStep);
                labelY(oX - pw / 2 - (g.m_yTickFontSize / 2) * textLen(v) - 6, y - 6, v);
                g.m_lastYTick = y;
            }
        } else if (q == 3 && T != 0) {
            int px = (ph - 10) / T;
            for (int i = 0; i <= T; ++i) {
                int y = oY - ph / 2 + px * i + 5;
                yTick(dc, oX, y);
                // The middle tick shows a plain 0, whatever the maximum and the step would give
                // there.
                if (i == T / 2) {
                    labelY(oX - g.m_yTickFontSize / 2 - 8, y - 6, "0");
                } else {
                    std::string v = str(g.m_maxValue - i * g.m_tickStep);
                    labelY(oX - (g.m_yTickFontSize / 2) * textLen(v) - 8, y - 6, v);
                }
                g.m_lastYTick = y;
            }
        } else if (q == 4 && T != 0) {
            int px = (ph - 10) / T;
            for (int i = 1; i <= T; ++i) {
                int y = oY - ph / 2 + px * i;
                yTick(dc, oX, y);
                std::string v = str(i * g.m_tickStep);
                labelY(oX - pw / 2 - (g.m_yTickFontSize / 2) * textLen(v), y - 6, v);
                g.m_lastYTick = y;
            }
        }

        // Values along the horizontal axis.
        auto valueTick = [&](int x, int b, int gy1, int gy2, int v) {
            // The tick sits on the axis through the origin, while the label goes to b and the grid
            // line spans gy1 to gy2, which the caller picks for the quadrant.
            xTick(dc, x, oY);
            grid(kGrey, x, gy1, x, gy2);
            bottomLabel(x, b, str(v), false);
            g.m_lastXTick = x;
        };
        if (q == 3) {
            // Every second step is shown. Width 210 and 10 ticks give 5 intervals of 40, so i 3
            // stands at 120 and reads 6 steps. With one tick half is 0 and nothing is drawn.
            int half = T / 2;
            if (half == 0) return;
            double qq = double(pw - 10) / half;
            for (int i = 0; i <= half; ++i)
                valueTick(oX + int(qq * i), oY + ph / 2 + 8, oY - ph / 2, oY + ph / 2, 2 * i * g.m_tickStep);
            return;
        }
        if (T == 0) return;
        // A fractional pitch keeps truncation from adding up: width 110 with 3 ticks ends at 100,
        // where whole pixels would end at 99.
        double qq = double(pw - 10) / T;
        int b = q == 2 ? oY + 8 : oY + ph / 2 + 8;
        // Grid lines cover the full plot height: all of it above the origin in quadrant 2, half on
        // each side in quadrant 4.
        int gy1 = q == 2 ? oY - ph : oY - ph / 2, gy2 = q == 2 ? oY : oY + ph / 2;
        int left = oX - pw / 2;
        for (int i = 0; i <= T / 2; ++i)
            valueTick(left + int(qq * i) + 5, b, gy1, gy2, g.m_minValue + i * g.m_tickStep);
        {
            AxisFont f(dc, g.m_xTickFontSize);
            int x0 = left + int(qq * (T / 2 + 1));
            dc->TextOut(x0 - f.metrics().tmAveCharWidth / 2, b, "0");
        }
        for (int i = T / 2 + 1; i <= T; ++i)
            valueTick(left + int(qq * i), b, gy1, gy2,
                      q == 4 ? (i / 2) * g.m_tickStep : g.m_minValue + i * g.m_tickStep);
    }

    // Draws the 3-D frame and makes room for it: the depth is taken off m_plotWidth and
    // m_plotHeight and kept in m_depth for the bars and ribbons. Each call takes it off again, so
    // the plot size has to be set anew before the next one.
    void threeD() {
        // Width 400, height 300 and a ratio of 0.25 give a depth of 75 and leave a plot of 325 by
        // 225.
        int d = int(g.m_plotHeight * g.m_depthRatio);
        g.m_depth = d;
        g.m_plotWidth -= d;
        g.m_plotHeight -= d;
        // Copied after the shrinking, so the frame, the ticks and the grid below use the reduced
        // size.
        const int oX = g.m_originX, oY = g.m_originY, pw = g.m_plotWidth, ph = g.m_plotHeight;
        // The length of the stubs outside the front axes, a fifth of the depth: 15 for a depth of
        // 75.
        int e = int(0.2 * d);
        line(dc, oX + d, oY - d, oX + d, oY - d - ph);
        line(dc, oX + d, oY - d, oX + d + pw, oY - d);
        line(dc, oX, oY + e, oX, oY - ph);
        line(dc, oX - e, oY, oX + pw, oY);
        line(dc, oX, oY, oX + d, oY - d);
        line(dc, oX, oY - ph, oX + d, oY - ph - d);
        line(dc, oX + pw, oY, oX + pw + d, oY - d);
        line(dc, oX + d, oY - d - ph, oX + d + pw, oY - d - ph);
        // Continues from the end of the line above to close the rear wall, so no other drawing may
        // come between them.
        dc->LineTo(oX + d + pw, oY - d);
        // Passes 1 whatever m_quadrant is, as the 3-D origin is the lower left corner.
        titles(1);

        const int T = g.m_tickCount;
        // Draws one tick into the depth and, with the grid on, on across the rear wall: upward for
        // values along the bottom, to the right for values up the side. The receding stroke itself
        // is drawn without the grid too.
        auto receding = [&](ui::COLORREF color, int x, int y, bool up) {
            UsePen pen(dc, ui::PS_SOLID, 1, color);
            line(dc, x, y, x + d, y - d);
            if (g.m_showGrid) {
                if (up) dc->LineTo(x + d, y - d - ph);
                else dc->LineTo(x + d + pw, y - d);
            }
        };
        if (g.m_vertical) {
            if (T != 0) {
                // Spreads the ticks over the whole height, matching the scale that scaleOf takes
                // for vertical bars.
                double p = double(ph) / T;
                for (int i = 1; i <= T; ++i) {
                    int y = oY - int(p * i);
                    line(dc, oX - e, y, oX, y);
                    receding(kGrey, oX, y, false);
                    std::string v = str(g.m_minValue + i * g.m_tickStep);
                    labelY(oX - textLen(v) * (g.m_yTickFontSize / 2) - 10, y - 6, v);
                    g.m_lastYTick = y;
                    // Halfway between this tick and the one before: with p 20 and i 3 it is 30 +
                    // 20 = 50, between 40 and 60. These lines are lighter.
                    int ym = oY - int(0.5 * i * p) - int(0.5 * (i - 1) * p);
                    line(dc, oX - e, ym, oX, ym);
                    receding(kLightGrey, oX, ym, false);
                }
            }
            if (n != 0) {
                int c = pw / n;
                for (int i = 1; i <= n; ++i) {
                    // Strokes mark the right border of each category's slot; the label stands half
                    // a slot back, at its centre.
                    int xb = oX + c * i;
                    line(dc, xb, oY + e, xb, oY);
                    dc->LineTo(xb + d, oY - d);
                    int xc = xb - c / 2;
                    // The last argument keeps an upright label in the device context's own font;
                    // an angled one still gets the tick font.
                    bottomLabel(xc, oY + 8, g.m_seriesList[size_t(i - 1)]->GetLabel(), true, true);
                    g.m_lastXTick = xc;
                }
            }
            return;
        }
        if (n != 0) {
            int c = ph / n;
            ui::TextMetric title = uprightTitleMetrics();
            for (int i = 1; i <= n; ++i) {
                int yb = oY - c * i;
                line(dc, oX - e, yb, oX, yb);
                // Carries the stub on from the axis into the depth, along the left wall.
                dc->LineTo(oX + d, yb - d);
                labelY(oX - g.m_categoryLabelLength * title.tmAveCharWidth - 5, yb - title.tmHeight / 2,
                       g.m_seriesList[size_t(i - 1)]->GetLabel(), 17);
                g.m_lastYTick = yb;
            }
        }
        if (T != 0) {
            // Takes 10 pixels off the width, as scaleOf does for horizontal bars on the screen.
            double q = double(pw - 10) / T;
            for (int i = 1; i <= T; ++i) {
                int x = oX + int(q * i);
                line(dc, x, oY + e, x, oY);
                receding(kGrey, x, oY, true);
                bottomLabel(x, oY + 8, str(g.m_minValue + i * g.m_tickStep), false);
                g.m_lastXTick = x;
                int xm = oX + int(0.5 * i * q) + int(0.5 * (i - 1) * q);
                line(dc, xm, oY + e, xm, oY);
                receding(kLightGrey, xm, oY, true);
            }
        }
    }
};

}  // namespace

// Picks the axes by type, direction and quadrant. It has to run before the 3-D renderers, which
// need the depth and reduced plot size it leaves behind.
void CStatGraph::DrawAxes(ui::DC* dc) {
    dc->SetTextColor(0);
    if (!isTwoD(m_graphType) && !isThreeD(m_graphType)) return;
    ScreenAxes axes{*this, dc, axisTitleHeight(m_areaWidth, m_areaHeight, m_valueAxisLabel, m_categoryAxisLabel),
                    int(m_seriesList.size())};
    // The 3-D types are finished here, before m_quadrant is looked at.
    if (isThreeD(m_graphType)) {
        axes.threeD();
        return;
    }
    axes.titles(m_quadrant);
    if (!m_vertical) {
        if (m_quadrant == 1) axes.horizontalQ1();
        else axes.horizontalQ234();
    } else {
        if (m_quadrant == 1) axes.verticalQ1();
        else axes.verticalQ234();
    }
}

namespace {

// The printed axes: twips, y upward, no dates and no quadrants.
struct PrintedAxes {
    // Filled by position in PrintAxes, so the field order matters. s is the height of the axis
    // titles and n the number of series. Last ticks go to m_printLastXTick and m_printLastYTick,
    // which leaves the screen's values alone.
    CStatGraph& g;
    ui::DC* dc;
    int s;
    int n;

    std::string str(int v) const { return std::to_string(v); }
    void label(int height, int x, int y, const std::string& text, int pitch = 16) const {
        // A twip is a twentieth of a point, so size 12 becomes 240; the minus sign asks for
        // character height instead of cell height.
        AxisFont f(dc, -20 * height, 0, pitch);
        dc->TextOut(x, y, text);
    }
    int avg(int height, int escapement = 0) const {
        AxisFont f(dc, -20 * height, escapement);
        return f.metrics().tmAveCharWidth;
    }
    // Sixty twips are 3 points on each side of the axis.
    void vTick(int x, int y) const { line(dc, x - 60, y, x + 60, y); }
    void hTick(int x, int y) const { line(dc, x, y - 60, x, y + 60); }
    void grid(ui::COLORREF color, int x1, int y1, int x2, int y2) const {
        if (g.m_showGrid) penLine(dc, ui::PS_SOLID, color, x1, y1, x2, y2);
    }

    void titles(bool threeD) const {
        const std::string& rotatedText = g.m_vertical ? g.m_valueAxisLabel : g.m_categoryAxisLabel;
        const std::string& uprightText = g.m_vertical ? g.m_categoryAxisLabel : g.m_valueAxisLabel;
        {
            AxisFont f(dc, -20 * s, 2700);
            ui::TextMetric tm = f.metrics();
            int len = textLen(rotatedText);
            // Half the title's length, by average width for vertical 3-D graphs and by font height
            // otherwise. Six bytes give 360 with a width of 120 and 720 with a height of 240.
            int offset = threeD && g.m_vertical ? (len * tm.tmAveCharWidth) / 2 : (len / 2) * tm.tmHeight;
            dc->TextOut(g.m_printArea.left + 10, g.m_printArea.top - g.m_areaHeight / 2 - offset, rotatedText);
        }
        {
            AxisFont f(dc, -20 * s);
            ui::TextMetric tm = f.metrics();
            int x = g.m_originX + g.m_plotWidth / 2 - (textLen(uprightText) / 2) * tm.tmAveCharWidth;
            // Text hangs down from its y, so the title starts its own height above the area's
            // lower edge. With a height of 240 that is 290 up for vertical graphs and 340 for
            // horizontal ones.
            int y = g.m_vertical ? g.m_printArea.bottom + tm.tmHeight + 50
                                 : g.m_printArea.bottom + 50 + (uprightText.empty() ? 0 : tm.tmHeight + 50);
            dc->TextOut(x, y, uprightText);
        }
    }

    // A category label under the horizontal axis, upright or angled.
    void categoryLabel(int x, const std::string& text) const {
        int xf = g.m_xTickFontSize;
        if (g.m_xTickAngle == 0) {
            // Estimates the width from the tick font size at 10 twips per point and byte, while
            // the text itself uses the font already set: 8 bytes at size 9 start 360 left of x.
            dc->TextOut(x - (textLen(text) / 2) * xf * 10, g.m_originY - 160, text);
            return;
        }
        // The angle is mirrored because y grows upward on paper: 90 becomes 2700 tenths of a
        // degree.
        AxisFont f(dc, -20 * xf, (360 - g.m_xTickAngle) * 10);
        if (g.m_xTickAngle < 180)
            dc->TextOut(x - 10 * xf, g.m_originY - 10 * xf - g.m_categoryLabelLength * f.metrics().tmAveCharWidth, text);
        else
            dc->TextOut(x + 10 * xf, g.m_originY - 160, text);
    }
    void valueLabelBelow(int x, const std::string& text) const {
        // An angled value follows the category rule; an upright one is centred by its measured
        // width.
        if (g.m_xTickAngle != 0) {
            categoryLabel(x, text);
            return;
        }
        AxisFont f(dc, -20 * g.m_xTickFontSize);
        dc->TextOut(x - (textLen(text) * f.metrics().tmAveCharWidth) / 2, g.m_originY - 160, text);
    }

    // Draws the two axis lines and the titles, then the ticks up the side and along the bottom.
    // Vertical graphs return early, so the lower half serves horizontal ones.
    void twoD() {
        const int oX = g.m_originX, oY = g.m_originY, pw = g.m_plotWidth, ph = g.m_plotHeight, T = g.m_tickCount;
        line(dc, oX, oY, oX, oY + ph);
        line(dc, oX, oY, oX + pw, oY);
        titles(false);
        const int yf = g.m_yTickFontSize;
        if (g.m_vertical) {
            if (T != 0) {
                // Leaves 100 twips free at the top, the margin PrintBarGraph takes off for its
                // scale.
                int p = (ph - 100) / T;
                for (int i = 1; i <= T; ++i) {
                    int y = oY + p * i;
                    vTick(oX, y);
                    grid(kGrey, oX, y, oX + pw, y);
                    std::string v = str(g.m_minValue + i * g.m_tickStep);
                    // Size 10 and 3 digits start (15 + 10) * 20 = 500 twips left of the axis. The
                    // 120 lifts the text's upper edge above the tick, because it hangs downward.
                    label(yf, oX - ((yf / 2) * textLen(v) + 10) * 20, y + 120, v);
                    g.m_printLastYTick = y;
                }
            }
            if (g.m_graphType != 3) {
                if (n == 0) return;
                int c = pw / n;
                for (int i = 1; i <= n; ++i) {
                    int x = oX + c * i - c / 2;
                    hTick(x, oY);
                    categoryLabel(x, g.m_seriesList[size_t(i - 1)]->GetLabel());
                    g.m_printLastXTick = x;
                }
            } else if (T != 0) {
                int q = (pw - 200) / T;
                for (int i = 1; i <= T; ++i) {
                    int x = oX + q * i;
                    hTick(x, oY);
                    // The scatter graph's values stay upright on paper whatever m_xTickAngle says.
                    AxisFont f(dc, -20 * g.m_xTickFontSize);
                    std::string v = str(i * g.m_tickStep);
                    dc->TextOut(x - (textLen(v) * f.metrics().tmAveCharWidth) / 2, oY - 160, v);
                    g.m_printLastXTick = x;
                }
            }
            return;
        }
        if (g.m_graphType != 3) {
            if (n != 0) {
                int c = (ph - 50) / n;
                for (int i = 1; i <= n; ++i) {
                    int y = oY + c * i - c / 2;
                    vTick(oX, y);
                    std::string t = g.m_seriesList[size_t(i - 1)]->GetLabel();
                    // Same distance as for the vertical graph when the size is even, 500 for size
                    // 10 and 3 bytes, but odd sizes are not halved with a loss.
                    label(yf, oX - (yf * textLen(t) + 20) * 10, y + 120, t, 17);
                    g.m_printLastYTick = y;
                }
            }
        } else if (T != 0) {
            double p = double(ph - 100) / T;
            for (int i = 1; i <= T; ++i) {
                int y = oY + int(p * i);
                vTick(oX, y);
                std::string v = str(i * g.m_tickStep);
                label(yf, oX - (yf * textLen(v) + 20) * 10, y + 120, v);
                g.m_printLastYTick = y;
            }
        }
        // Ends here without ticks, since the pitch below would divide by zero.
        if (T == 0) return;
        double q = double(pw - 200) / T;
        for (int i = 1; i <= T; ++i) {
            int x = oX + int(q * i);
            hTick(x, oY);
            grid(kGrey, x, oY, x, oY + ph);
            valueLabelBelow(x, str(i * g.m_tickStep));
            g.m_printLastXTick = x;
        }
    }

    // The frame of the screen version with y turned upward. It too takes the depth off the shared
    // plot size and stores it in m_depth, so it belongs before the printed 3-D renderers and needs
    // a freshly set size each time.
    void threeD() {
        // The depth is 5 percent of the plot's height or width, not m_depthRatio: a vertical plot
        // 6000 high gets 300.
        int d = g.m_vertical ? int(0.05 * g.m_plotHeight) : int(0.05 * g.m_plotWidth);
        g.m_depth = d;
        g.m_plotWidth -= d;
        g.m_plotHeight -= d;
        const int oX = g.m_originX, oY = g.m_originY, pw = g.m_plotWidth, ph = g.m_plotHeight, T = g.m_tickCount;
        const int e = int(0.5 * d), yf = g.m_yTickFontSize;
        line(dc, oX + d, oY + d, oX + d, oY + d + ph);
        line(dc, oX + d, oY + d, oX + d + pw, oY + d);
        line(dc, oX, oY - e, oX, oY + ph);
        line(dc, oX - e, oY, oX + pw, oY);
        line(dc, oX, oY, oX + d, oY + d);
        line(dc, oX, oY + ph, oX + d, oY + ph + d);
        line(dc, oX + pw, oY, oX + pw + d, oY + d);
        line(dc, oX + d, oY + d + ph, oX + d + pw, oY + d + ph);
        // Closes the rear wall from the end of the line above, so the two calls belong together.
        dc->LineTo(oX + d + pw, oY + d);
        titles(true);
        auto receding = [&](ui::COLORREF color, int x, int y, bool up) {
            // On paper the receding stroke goes away together with the grid; the stub on the axis
            // remains.
            if (!g.m_showGrid) return;
            UsePen pen(dc, ui::PS_SOLID, 1, color);
            line(dc, x, y, x + d, y + d);
            if (up) dc->LineTo(x + d, y + d + ph);
            else dc->LineTo(x + d + pw, y + d);
        };
        if (g.m_vertical) {
            if (T != 0) {
                double p = double(ph) / T;
                for (int i = 1; i <= T; ++i) {
                    int y = oY + int(p * i);
                    line(dc, oX - e, y, oX, y);
                    receding(kGrey, oX, y, false);
                    std::string v = str(i * g.m_tickStep);
                    label(yf, oX - ((yf / 2) * textLen(v) + 10) * 20, y + 120, v);
                    g.m_printLastYTick = y;
                    // The lighter line midway between this tick and the one before.
                    int ym = oY + int(0.5 * i * p) + int(0.5 * (i - 1) * p);
                    line(dc, oX - e, ym, oX, ym);
                    receding(kLightGrey, oX, ym, false);
                }
            }
            if (n != 0) {
                int c = pw / n;
                for (int i = 1; i <= n; ++i) {
                    int xb = oX + c * i;
                    line(dc, xb, oY - e, xb, oY);
                    // Leads the stub on along the floor to the foot of the rear wall.
                    dc->LineTo(xb + d, oY + d);
                    categoryLabel(xb - c / 2, g.m_seriesList[size_t(i - 1)]->GetLabel());
                    g.m_printLastXTick = xb - c / 2;
                }
            }
            return;
        }
        if (n != 0) {
            int c = (ph - 50) / n;
            for (int i = 1; i <= n; ++i) {
                int y = oY + c * i;
                line(dc, oX - e, y, oX, y);
                std::string t = g.m_seriesList[size_t(i - 1)]->GetLabel();
                label(yf, oX - textLen(t) * yf * 10, y + 120, t, 17);
                g.m_printLastYTick = y;
            }
        }
        if (T != 0) {
            // The same 200 twips are taken off in scaleOf for printed horizontal bars in groups,
            // so both need the same margin.
            double q = double(pw - 200) / T;
            int tick = int(0.25 * d);
            for (int i = 1; i <= T; ++i) {
                int x = oX + int(q * i);
                line(dc, x, oY - tick, x, oY);
                receding(kGrey, x, oY, true);
                valueLabelBelow(x, str(i * g.m_tickStep));
                g.m_printLastXTick = x;
                int xm = oX + int(0.5 * i * q) + int(0.5 * (i - 1) * q);
                line(dc, xm, oY - tick, xm, oY);
                receding(kLightGrey, xm, oY, true);
            }
        }
    }
};

}  // namespace

// Chooses by type alone; m_quadrant is not read for paper. For 3-D types it must come before the
// bars or ribbons, which read the depth set here.
void CStatGraph::PrintAxes(ui::DC* dc) {
    dc->SetTextColor(0);
    if (!isTwoD(m_graphType) && !isThreeD(m_graphType)) return;
    PrintedAxes axes{*this, dc, axisTitleHeight(m_areaWidth, m_areaHeight, m_valueAxisLabel, m_categoryAxisLabel),
                     int(m_seriesList.size())};
    if (isThreeD(m_graphType)) axes.threeD();
    else axes.twoD();
}

}  // namespace helmapp
