// The chart's painting frame on the screen and on paper, the two type
// switches and the two legends.
#include <QCoreApplication>
#include <QMetaObject>
#include <string>

#include "chart/graph_draw.h"
#include "chart/stat_graph.h"
#include "ui/message_box.h"

namespace helmapp {

using namespace chart;

namespace {

using Renderer = void (CStatGraph::*)(ui::DC*);
// Pairs a graph type code with its two member-function renderers, so screen and paper are
// dispatched from the same row.
struct Renderers {
    int type;
    Renderer screen;
    Renderer print;
};

// The codes have gaps (4, 20, 21, 30, 320), so rows are found by searching for the code and not by
// index; their order is free as long as no code appears twice.
const Renderers kRenderers[] = {
    {0, &CStatGraph::DrawBarGraph, &CStatGraph::PrintBarGraph},
    {1, &CStatGraph::DrawLineGraph, &CStatGraph::PrintLineGraph},
    {2, &CStatGraph::DrawPieGraph, &CStatGraph::PrintPieGraph},
    {3, &CStatGraph::DrawScatterGraph, &CStatGraph::PrintScatterGraph},
    {4, &CStatGraph::DrawBoxGraph, &CStatGraph::PrintBoxGraph},
    {20, &CStatGraph::DrawStackedBarGraph, &CStatGraph::PrintStackedBarGraph},
    {21, &CStatGraph::DrawPlainLineGraph, &CStatGraph::PrintPlainLineGraph},
    {30, &CStatGraph::DrawBar3DGraph, &CStatGraph::PrintBar3DGraph},
    {31, &CStatGraph::DrawLine3DGraph, &CStatGraph::PrintLine3DGraph},
    {32, &CStatGraph::DrawPie3DGraph, &CStatGraph::PrintPie3DGraph},
    {320, &CStatGraph::DrawStackedBar3DGraph, &CStatGraph::PrintStackedBar3DGraph},
};

// Returns a pointer into the static table, or null for a type without a row; both callers test for
// null before they call through it.
const Renderers* renderersOf(int type) {
    for (const Renderers& r : kRenderers)
        if (r.type == type) return &r;
    return nullptr;
}

bool isPie(int type) { return type == 2 || type == 32; }

}  // namespace

void CStatGraph::DrawGraph(ui::DC* dc) {
    if (const Renderers* r = renderersOf(m_graphType)) {
        (this->*(r->screen))(dc);
        return;
    }
    // The flag limits the message to one for as long as it stays cleared. It is cleared before the
    // box is queued, so repaints in the meantime do not queue more.
    if (!m_typeMessageDue) return;
    m_typeMessageDue = false;
    // A paint event may open no box: the message follows once the paint is over.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [] { ui::AfxMessageBox("No graph type to display", ui::MB_OK); },
                                  Qt::QueuedConnection);
}

void CStatGraph::PrintGraph(ui::DC* dc) {
    if (const Renderers* r = renderersOf(m_graphType)) {
        (this->*(r->print))(dc);
        return;
    }
    // Unlike DrawGraph, this opens the box directly and on each call with an unknown type.
    ui::AfxMessageBox("No graph type to print", ui::MB_OK);
}

// Fixes the layout members first and only then draws axes and graph. Screen y grows downwards, so
// m_originY is the lower edge of the plot and m_plotHeight is measured up from it.
void CStatGraph::Paint(ui::DC* dc) {
    ui::Size client = dc->TargetSize();
    int w = client.cx, h = client.cy;
    filledRect(dc, 0xFFFFFF, 0, 0, w, h);
    m_areaHeight = h - 20;
    m_areaWidth = w - 5;

    int titleLen = textLen(m_title);
    int titleHeight = 24;
    // Estimates a character as half the font height wide. A title of 40 characters in an area 400
    // wide needs 480 at height 24 and 440 at 22, so it ends at 20, which needs exactly 400. The
    // floor of 2 ends the loop for titles that never fit.
    if (titleLen * 12 > m_areaWidth)
        while (titleHeight > 2 && (titleHeight / 2) * titleLen > m_areaWidth) titleHeight -= 2;
    {
        UseFont font(dc, titleHeight, 0, 700, 16, "Arial");
        dc->TextOut(w / 2 - (titleLen / 2) * font.metrics().tmAveCharWidth, 10, m_title);
    }

    if (isPie(m_graphType)) {
        m_originX = 0;
        m_originY = m_areaHeight - 5;
        m_plotHeight = m_areaHeight - 30;
        m_plotWidth = m_areaWidth - 10;
    } else {
        int s = axisTitleHeight(m_areaWidth, m_areaHeight, m_valueAxisLabel, m_categoryAxisLabel);
        int t = 0;
        {
            AxisFont upright(dc, s);
            AxisFont rotated(dc, s, 900);
            t = rotated.metrics().tmHeight;
        }
        m_originX = 0;
        if (!m_vertical) {
            m_originY = m_areaHeight;
            m_plotHeight = m_areaHeight;
            m_plotWidth = m_areaWidth;
        } else if (m_graphType == 3) {
            m_originY = m_areaHeight - t - 15;
            m_plotHeight = m_originY - 20;
            m_plotWidth = m_areaWidth - 5;
        } else {
            // Slanted tick labels need room for the longest label: at font size 12 and length 10
            // the origin lies 6 * 10 + 15 = 75 above the area's bottom, against a fixed 50 for
            // level labels.
            m_originY = m_xTickAngle == 0 ? m_areaHeight - 50
                                          : m_areaHeight - (m_xTickFontSize / 2) * m_categoryLabelLength - 15;
            m_plotHeight = m_originY - 20;
            m_plotWidth = m_areaWidth - 5;
        }
    }

    if (m_graphType == 0) {
        if (!m_quadrantFixed) {
            // Both minima start at 0, so only negative data can lower them, and a chart without
            // points gets quadrant 1.
            int minGroup = 0, minValue = 0;
            if (m_maxPointCount > 0)
                for (const auto& s : m_seriesList) {
                    if (s->GetPointCount() == 0) continue;
                    minGroup = std::min(minGroup, s->GetFirstGroup());
                    minValue = std::min(minValue, s->GetFirstValue());
                }
            // 1 means no negatives, 2 negative groups, 3 negative values, 4 both. The origin then
            // moves to the middle of each axis that has negatives: a lowest value of -5 with no
            // negative group gives 3 and raises the origin by half the plot height.
            m_quadrant = minGroup < 0 ? (minValue < 0 ? 4 : 2) : (minValue < 0 ? 3 : 1);
        }
        if (m_quadrant == 2 || m_quadrant == 4) m_originX += m_plotWidth / 2;
        if (m_quadrant == 3 || m_quadrant == 4) m_originY -= m_plotHeight / 2;
    }

    // Axes go first, so the graph is painted over them.
    if (!isPie(m_graphType)) DrawAxes(dc);
    DrawGraph(dc);
}

// Draws the legend box against the right edge, centred vertically, and returns its left edge;
// m_legendWidth is updated on the way.
int CStatGraph::DrawLegend(ui::DC* dc) {
    int n = m_maxPointCount;
    int r = m_areaWidth - 5;
    // 18 per entry plus 26 for the heading and margin. Three entries give 80; their rows start 25,
    // 43 and 61 below the top, and the last colour bar ends at 73, inside the box.
    int height = 18 * n + 26;
    int top = m_areaHeight / 2 - height / 2;
    int bottom = top + height;
    int c = int(m_legendFontSize * 0.66);
    int l = r - m_legend.GetMaxTextLength() * c - 25;
    m_legendWidth = r - l;
    dc->Rectangle(l, top, r, bottom);
    {
        UseFont font(dc, 16, 0, 700, 16, "Arial");
        dc->TextOut(l + m_legendWidth / 2 - 3 * font.metrics().tmAveCharWidth, top + 3, "图例");
    }
    for (int i = 0; i < n; ++i) {
        int y = top + 25 + 18 * i;
        {
            UseFont font(dc, m_legendFontSize, 0, 700, 0, "Arial");
            dc->TextOut(l + 5, y, m_legend.GetText(i));
        }
        filledRect(dc, GetColor(i), l + 10 + (m_legendFontSize / 2) * m_maxLegendLength, y, r - 5, y + 12);
    }
    return l;
}

// Lays out and prints the chart in twips, 1440 to the inch, with y growing upwards: the top is the
// larger number, hence T - B for the height, and moving down the page means subtracting.
int CStatGraph::Print(ui::DC* dc) {
    const int L = m_printArea.left, T = m_printArea.top, B = m_printArea.bottom, R = m_printArea.right;
    m_areaHeight = T - B;
    m_areaWidth = R - L;
    dc->SetMapMode(ui::MM_TWIPS);

    int H = 0;
    {
        UseFont font(dc, -480, 0, 700, 1, "Times New Roman");
        ui::TextMetric tm = font.metrics();
        H = tm.tmHeight;
        dc->TextOut(L + m_areaWidth / 2 - (textLen(m_title) / 2) * tm.tmAveCharWidth, T - 50, m_title);
    }

    if (isPie(m_graphType)) {
        m_plotWidth = R - L - 200;
        m_plotHeight = m_areaHeight - H - 600;
        m_originX = L + 500;
        m_originY = B + 500;
    } else {
        int s = axisTitleHeight(m_areaWidth, m_areaHeight, m_valueAxisLabel, m_categoryAxisLabel);
        int b = 0, a = 0;
        {
            // There are 20 twips to a point, so a height of 16 becomes -320; the negative sign
            // asks for character height instead of cell height.
            AxisFont upright(dc, -20 * s);
            AxisFont rotated(dc, -20 * s, 900);
            ui::TextMetric tm = rotated.metrics();
            // In a horizontal chart the value axis runs along the bottom, so the titles change
            // places. An empty title reserves no room.
            const std::string& bottomTitle = m_vertical ? m_categoryAxisLabel : m_valueAxisLabel;
            b = bottomTitle.empty() ? 0 : tm.tmHeight + 50;
            a = tm.tmAveCharWidth;
        }
        int mLen = textLen(std::to_string(m_maxValue));
        if (m_vertical) {
            // Leaves room left of the axis for the value labels and the rotated title: 4
            // characters of average width 150 and b = 400 put the origin 600 + 400 + 100 = 1100
            // right of L.
            m_originX = L + mLen * a + b + 100;
            m_originY = m_xTickAngle == 0 ? B + 2 * b + 50 : B + (m_categoryLabelLength + 1) * b;
        } else {
            m_originY = B + 2 * b + 50;
            m_originX = L + m_categoryLabelLength * a + b;
        }
        m_plotHeight = T - m_originY - H - 200;
        m_plotWidth = m_areaWidth - m_originX - 100;
    }

    // PrintLegend returns the legend's left edge, and the plot stops 200 twips short of it. This
    // needs m_originX to be set and must precede the axes and graph, so that the width is final
    // when they are printed.
    if (m_hasLegend) m_plotWidth = PrintLegend(dc) - m_originX - 200;
    if (m_graphType != 2) PrintAxes(dc);
    PrintGraph(dc);
    // The new bottom is also stored in m_printArea, so a further call starts from the lowered
    // value.
    m_printArea.bottom = B - 90;
    return m_printArea.bottom;
}

int CStatGraph::PrintLegend(ui::DC* dc) {
    const int T = m_printArea.top, B = m_printArea.bottom, R = m_printArea.right;
    int n = m_maxPointCount;
    ui::Font heading, entry;
    heading.CreateFont(-240, 0, 0, 0, 400, false, false, false, 0, 0, 0, 0, 1, "Times New Roman");
    entry.CreateFont(-200, 0, 0, 0, 400, false, false, false, 0, 0, 0, 0, 1, "Times New Roman");
    ui::Font* old = dc->SelectObject(&heading);
    ui::TextMetric tm;
    dc->GetTextMetrics(tm);
    int w = tm.tmAveCharWidth;
    int middle = T + (B - T) / 2;
    // Entries are counted in pairs, rounded up: 3 entries give 2 * 240 = 480 on either side of the
    // middle, and with the 300 margins a box 1560 high.
    int half = ((n + 1) / 2) * 240;
    int boxTop = middle + half + 300;
    int boxBottom = middle - half - 300;
    int r = R - 100;
    int l = r - m_legend.GetMaxTextLength() * w - 1000;
    m_legendWidth = r - l;
    dc->Rectangle(l, boxTop, r, boxBottom);
    dc->TextOut(l + m_legendWidth / 2 - 360, boxTop - 160, "Legend");
    dc->SelectObject(&entry);
    // Overwrites the heading's metrics; the box width was already computed from the heading font,
    // while row step and colour bar position follow the entry font.
    dc->GetTextMetrics(tm);
    int e = tm.tmHeight, mw = tm.tmMaxCharWidth;
    for (int i = 0; i < n; ++i) {
        int y = boxTop - i * e;
        dc->TextOut(l + 100, y - 500, m_legend.GetText(i));
        filledRect(dc, GetColor(i), l + 50 + (m_maxLegendLength * mw) / 2, y - 560, r - 100, y - 680);
    }
    // Both fonts are locals, so the previous font must be selected back before they are destroyed
    // on return.
    dc->SelectObject(old);
    return l;
}

}  // namespace helmapp
