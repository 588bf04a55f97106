#pragma once
// The chart component: categories of points with their colours and legend
// texts, the settings of the graph, and its drawing into a device context of
// the screen or of a printer. The layout fields are public: each paint leaves
// them for the renderers of the same paint, and the plan dialog and the tests
// read them.
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/dc.h"
#include "win/datetime.h"

namespace helmapp {

using CTime = win::DateTime;
using ui::COLORREF;

class CStatGraphPoint {
public:
    CStatGraphPoint();
    virtual ~CStatGraphPoint() = default;
    void SetGroup(int g) { m_group = g; }
    void SetValue(int v) { m_value = v; }
    void SetSecondValue(int v) { m_secondValue = v; }
    void SetEndTime(const CTime& t) { m_endTime = t; }
    void SetStartTime(const CTime& t) { m_startTime = t; }
    int GetGroup() const { return m_group; }
    int GetValue() const { return m_value; }
    int GetSecondValue() const { return m_secondValue; }
    CTime GetEndTime() const { return m_endTime; }
    CTime GetStartTime() const { return m_startTime; }

private:
    int m_group = 0;
    int m_value = 0;
    int m_secondValue = 0;
    CTime m_endTime;
    CTime m_startTime;
};

class CStatGraphSeries {
public:
    CStatGraphSeries() = default;
    virtual ~CStatGraphSeries() = default;
    void SetLabel(std::string_view label) { m_label = std::string(label); }
    std::string GetLabel() const { return m_label; }
    void AddPoint(int group, int value);
    void AddValuePair(int group, int secondValue, int value);
    void AddDatePoint(int group, const CTime& start, const CTime& end);
    // Of the first point of the group, in list order; 0 or the current time
    // when the category has none.
    int GetValue(int group) const;
    int GetSecondValue(int group) const;
    CTime GetStartTime(int group) const;
    CTime GetEndTime(int group) const;
    int GetPointCount() const { return int(m_pointList.size()); }
    // The first point's; callers pass only categories that have one (0 else).
    int GetFirstGroup() const;
    int GetFirstValue() const;

private:
    const CStatGraphPoint* find(int group) const;
    std::string m_label;
    std::vector<std::unique_ptr<CStatGraphPoint>> m_pointList;
};

class CStatGraphColor {
public:
    CStatGraphColor(int group, COLORREF color) : m_group(group), m_color(color) {}
    virtual ~CStatGraphColor() = default;
    COLORREF GetColor() const { return m_color; }

private:
    int m_group;  // kept, not read: colours are found by position
    COLORREF m_color;
};

class CStatGraphLegendItem {
public:
    CStatGraphLegendItem() = default;
    virtual ~CStatGraphLegendItem() = default;
    void Set(int group, std::string_view text) {
        m_group = group;
        m_text = std::string(text);
    }
    std::string GetText() const { return m_text; }

private:
    int m_group = 0;  // kept, not read: items are found by position
    std::string m_text;
};

class CStatGraphLegend {
public:
    CStatGraphLegend() = default;
    virtual ~CStatGraphLegend() = default;
    void AddItem(int group, std::string_view text);
    std::string GetText(int position) const;  // empty past the end
    int GetMaxTextLength() const { return m_maxTextLength; }
    void RemoveItem(int position);
    void RemoveAllItems() { m_itemList.clear(); }
    int GetItemCount() const { return int(m_itemList.size()); }

private:
    int m_maxTextLength = 0;
    std::vector<std::unique_ptr<CStatGraphLegendItem>> m_itemList;
};

// One slice's leader line and percentage text of a pie.
class CStatGraphLabel {
public:
    CStatGraphLabel() = default;
    virtual ~CStatGraphLabel() = default;
    int m_innerX = 0, m_innerY = 0;
    int m_outerX = 0, m_outerY = 0;
    int m_textX = 0, m_textY = 0;
    int m_quarter = 0;
    std::string m_text;
};

struct PrintPage {
    int first = 0, lowestY = 0, left = 0, right = 0;
};
struct PrintArea {
    int left = 0, top = 0, bottom = 0, right = 0;
};

class CStatGraph {
public:
    CStatGraph();
    explicit CStatGraph(int graphType);
    virtual ~CStatGraph() = default;
    CStatGraph(const CStatGraph&) = delete;
    CStatGraph& operator=(const CStatGraph&) = delete;

    // Settings.
    void SetTitle(std::string_view t) { m_title = std::string(t); }
    void SetValueAxisLabel(std::string_view t) { m_valueAxisLabel = std::string(t); }
    void SetCategoryAxisLabel(std::string_view t);
    void SetGraphType(int type);
    void SetVertical(bool vertical);
    void SetXTickAngle(int degrees) { m_xTickAngle = degrees; }
    int GetXTickAngle() const { return m_xTickAngle; }
    void SetXTickFontSize(int s) { m_xTickFontSize = s; }
    void SetYTickFontSize(int s) { m_yTickFontSize = s; }
    void SetLegendFontSize(int s) { m_legendFontSize = s; }
    void ShowGrid(bool show) { m_showGrid = show ? 1 : 0; }
    void SetDepthRatio(double r) { m_depthRatio = r; }
    void SetLineBaseOffset(int x, int y) {
        m_lineBaseX = x;
        m_lineBaseY = y;
    }
    void SetQuadrant(int q);
    // Returns the tick count; a step of 0 gives no ticks (a count of 0).
    int SetValueRange(int min, int max, int step);
    void SetDateRange(const CTime& start, const CTime& end);
    void SetPrintArea(int first, int lowestY, int left, int right, int top);

    // Data.
    void AddSeries(std::unique_ptr<CStatGraphSeries> series);
    void AddColor(int group, COLORREF color);
    COLORREF GetColor(int position) const;
    void SetLegend(int group, std::string_view text);
    void RemoveSeries(std::string_view label);
    void RemoveColor(int position);
    void RemoveLegend(int position);
    void RemoveAllSeries() { m_seriesList.clear(); }
    void RemoveAllColors() { m_colorList.clear(); }
    void RemoveAllLegends() { m_legend.RemoveAllItems(); }
    void RemoveAll();
    int GetSeriesCount() const { return int(m_seriesList.size()); }
    int GetColorCount() const { return int(m_colorList.size()); }
    const CStatGraphLegend& Legend() const { return m_legend; }

    // Drawing. Paint takes the client size from the DC's target; an unknown
    // graph type draws no body and asks for its message once per setting,
    // after the paint has returned (no box may open inside a paint event).
    void Paint(ui::DC* dc);
    void DrawGraph(ui::DC* dc);
    int DrawLegend(ui::DC* dc);
    int Print(ui::DC* dc);
    int PrintLegend(ui::DC* dc);
    void PrintGraph(ui::DC* dc);
    void DrawAxes(ui::DC* dc);
    void PrintAxes(ui::DC* dc);

    // Renderers, called by the two switches.
    void DrawBarGraph(ui::DC* dc);
    void PrintBarGraph(ui::DC* dc);
    void DrawLineGraph(ui::DC* dc);
    void PrintLineGraph(ui::DC* dc);
    void DrawPlainLineGraph(ui::DC* dc);
    void PrintPlainLineGraph(ui::DC* dc);
    void DrawScatterGraph(ui::DC* dc);
    void PrintScatterGraph(ui::DC* dc);
    void DrawBoxGraph(ui::DC* dc);
    void PrintBoxGraph(ui::DC* dc);
    void DrawStackedBarGraph(ui::DC* dc);
    void PrintStackedBarGraph(ui::DC* dc);
    void DrawBar3DGraph(ui::DC* dc);
    void PrintBar3DGraph(ui::DC* dc);
    void DrawLine3DGraph(ui::DC* dc);
    void PrintLine3DGraph(ui::DC* dc);
    void DrawStackedBar3DGraph(ui::DC* dc);
    void PrintStackedBar3DGraph(ui::DC* dc);
    void DrawPieGraph(ui::DC* dc);
    void PrintPieGraph(ui::DC* dc);
    void DrawPie3DGraph(ui::DC* dc);
    void PrintPie3DGraph(ui::DC* dc);

    // Fields.
    int m_tickStep = 10;
    std::vector<std::unique_ptr<CStatGraphSeries>> m_seriesList;
    int m_graphType = 0;
    int m_vertical = 1;
    int m_areaHeight = 0;
    int m_areaWidth = 0;
    std::vector<std::unique_ptr<CStatGraphColor>> m_colorList;
    std::string m_valueAxisLabel;
    std::string m_categoryAxisLabel;
    int m_originY = 0;
    int m_originX = 0;
    int m_plotHeight = 0;
    int m_plotWidth = 0;
    int m_yTickFontSize = 12;
    int m_xTickFontSize = 12;
    int m_legendFontSize = 12;
    int m_tickCount = 10;
    int m_minValue = 0;
    int m_maxValue = 100;
    int m_maxPointCount = 0;
    CStatGraphLegend m_legend;
    int m_hasLegend = 0;
    int m_legendWidth = 0;
    int m_xTickAngle = 0;
    int m_categoryLabelLength = 0;
    std::string m_title;
    int m_showGrid = 0;
    int m_maxLegendLength = 0;
    int m_lastYTick = 0;
    int m_lastXTick = 0;
    int m_depth = 0;
    double m_depthRatio = 0.05;
    int m_quadrant = 1;
    int m_quadrantFixed = 0;
    int m_lineBaseX = 0;
    int m_lineBaseY = 0;
    PrintPage m_printPage;
    PrintArea m_printArea;
    int m_printLastYTick = 0;
    int m_printLastXTick = 0;
    CTime m_dateStart;
    CTime m_dateEnd;

private:
    void pie(ui::DC* dc, bool threeD, bool print);
    // The unknown-type message is due once per graph-type setting.
    bool m_typeMessageDue = true;
};

// The five numbers of a box plot: values below 0 count as 0; the median of
// an even count is the mean a + (b - a) / 2 of the two middle values, the
// quartiles are the medians of the lower and the upper half (the middle value
// of an odd count in neither). Not valid for no values.
struct BoxStats {
    bool valid = false;
    int minimum = 0, lowerQuartile = 0, median = 0, upperQuartile = 0, maximum = 0;
    friend bool operator==(const BoxStats&, const BoxStats&) = default;
};
BoxStats ComputeBoxStats(const std::vector<int>& values);

// Whole days and day arithmetic of the date axis, in local wall-clock time:
// seconds between two times as if no day had a clock change.
long long WallSecondsBetween(const CTime& from, const CTime& to);
CTime AddDays(const CTime& t, int days);
// CTime::Format's fields used by the date axis: %y %m %d (two digits).
std::string FormatDate(const CTime& t, std::string_view format);

}  // namespace helmapp
