// The chart's data: categories, points, colours, legend texts and settings.
#include "chart/stat_graph.h"

#include <cmath>
#include <cstdio>

#include "win/gbk.h"

namespace helmapp {

namespace {
// Text lengths are counted in GBK bytes, where a Chinese character takes two, not in the bytes of
// the string as held.
int byteLength(std::string_view s) { return int(win::gbkLength(s)); }
}  // namespace

// Both times come from one clock reading. Members are initialised in the order of their
// declaration, so m_endTime must stay declared before m_startTime.
CStatGraphPoint::CStatGraphPoint() : m_endTime(CTime::Now()), m_startTime(m_endTime) {}

void CStatGraphSeries::AddPoint(int group, int value) { AddValuePair(group, 0, value); }

// A group that already has a point is not replaced: the new point is stored behind it, and lookups
// by group keep finding the first.
void CStatGraphSeries::AddValuePair(int group, int secondValue, int value) {
    auto p = std::make_unique<CStatGraphPoint>();
    p->SetGroup(group);
    p->SetSecondValue(secondValue);
    p->SetValue(value);
    m_pointList.push_back(std::move(p));
}

void CStatGraphSeries::AddDatePoint(int group, const CTime& start, const CTime& end) {
    auto p = std::make_unique<CStatGraphPoint>();
    p->SetGroup(group);
    p->SetStartTime(start);
    p->SetEndTime(end);
    m_pointList.push_back(std::move(p));
}

// Returns the first match or null; the series keeps ownership of the point.
const CStatGraphPoint* CStatGraphSeries::find(int group) const {
    for (const auto& p : m_pointList)
        if (p->GetGroup() == group) return p.get();
    return nullptr;
}

// A missing group reads as 0 and cannot be told from a stored 0.
int CStatGraphSeries::GetValue(int group) const {
    const CStatGraphPoint* p = find(group);
    return p ? p->GetValue() : 0;
}

int CStatGraphSeries::GetSecondValue(int group) const {
    const CStatGraphPoint* p = find(group);
    return p ? p->GetSecondValue() : 0;
}

// Without a point the result is the current time, so repeated calls can differ.
CTime CStatGraphSeries::GetStartTime(int group) const {
    const CStatGraphPoint* p = find(group);
    return p ? p->GetStartTime() : CTime::Now();
}

CTime CStatGraphSeries::GetEndTime(int group) const {
    const CStatGraphPoint* p = find(group);
    return p ? p->GetEndTime() : CTime::Now();
}

int CStatGraphSeries::GetFirstGroup() const { return m_pointList.empty() ? 0 : m_pointList.front()->GetGroup(); }
int CStatGraphSeries::GetFirstValue() const { return m_pointList.empty() ? 0 : m_pointList.front()->GetValue(); }

void CStatGraphLegend::AddItem(int group, std::string_view text) {
    auto item = std::make_unique<CStatGraphLegendItem>();
    item->Set(group, text);
    m_itemList.push_back(std::move(item));
    // The longest length only grows; removing an item leaves it as it is.
    m_maxTextLength = std::max(m_maxTextLength, byteLength(text));
}

std::string CStatGraphLegend::GetText(int position) const {
    if (position < 0 || position >= int(m_itemList.size())) return {};
    return m_itemList[size_t(position)]->GetText();
}

void CStatGraphLegend::RemoveItem(int position) {
    if (position >= 0 && position < int(m_itemList.size())) m_itemList.erase(m_itemList.begin() + position);
}

CStatGraph::CStatGraph() : CStatGraph(0) {}

CStatGraph::CStatGraph(int graphType) : m_graphType(graphType), m_quadrantFixed(graphType == 0 ? 0 : 1) {}

void CStatGraph::SetCategoryAxisLabel(std::string_view t) {
    m_categoryAxisLabel = std::string(t);
    m_categoryLabelLength = byteLength(t);
}

void CStatGraph::SetGraphType(int type) {
    m_graphType = type;
    m_typeMessageDue = true;
}

// Type 31 is vertical whatever is asked for. The type is read only at this call, so it has to be
// set first.
void CStatGraph::SetVertical(bool vertical) { m_vertical = (m_graphType == 31 || vertical) ? 1 : 0; }

// Only type 0 accepts a quadrant. A number outside 1 to 4 falls back to 1 without marking the
// quadrant as fixed.
void CStatGraph::SetQuadrant(int q) {
    if (m_graphType != 0) return;
    if (q >= 1 && q <= 4) {
        m_quadrant = q;
        m_quadrantFixed = 1;
    } else {
        m_quadrant = 1;
    }
}

int CStatGraph::SetValueRange(int min, int max, int step) {
    m_minValue = min;
    m_maxValue = max;
    m_tickStep = step;
    if (step == 0) {
        // Nothing divides: the axis gets no ticks.
        m_tickCount = 0;
        return 0;
    }
    // The span is taken in 64 bits, as max - min may not fit an int. A remainder adds one more
    // tick: 0 to 95 in steps of 20 gives 4, then 5, so the last tick reaches past the maximum.
    long long span = (long long)max - min;
    long long count = span / step;
    if (count * step < span) ++count;
    m_tickCount = int(count);
    return m_tickCount;
}

void CStatGraph::SetDateRange(const CTime& start, const CTime& end) {
    m_dateStart = start;
    m_dateEnd = end;
    m_tickStep = 1;
}

void CStatGraph::SetPrintArea(int first, int lowestY, int left, int right, int top) {
    m_printPage = PrintPage{first, lowestY, left, right};
    // y grows up the page. The area is 5760 high unless that would pass the lowest y: top 10000
    // gives 4240, which a lowestY of 5000 raises to 5000.
    int bottom = top - 5760;
    if (bottom < lowestY) bottom = lowestY;
    m_printArea = PrintArea{left, top, bottom, right};
}

// Takes ownership and ignores null. The point count is read here, so a series must have its points
// before it is added.
void CStatGraph::AddSeries(std::unique_ptr<CStatGraphSeries> series) {
    if (!series) return;
    m_maxPointCount = std::max(m_maxPointCount, series->GetPointCount());
    m_seriesList.push_back(std::move(series));
}

void CStatGraph::AddColor(int group, COLORREF color) { m_colorList.push_back(std::make_unique<CStatGraphColor>(group, color)); }

// Looks up by position and does not consult the group stored with the colour, so callers that pass
// a group number need the colours added in group order from 0.
COLORREF CStatGraph::GetColor(int position) const {
    if (position < 0) position = 0;
    if (position >= int(m_colorList.size())) return 0;
    return m_colorList[size_t(position)]->GetColor();
}

void CStatGraph::SetLegend(int group, std::string_view text) {
    if (m_graphType == 3) return;
    m_legend.AddItem(group, text);
    m_hasLegend = 1;
    m_maxLegendLength = std::max(m_maxLegendLength, byteLength(text));
}

void CStatGraph::RemoveSeries(std::string_view label) {
    for (auto it = m_seriesList.begin(); it != m_seriesList.end(); ++it)
        if ((*it)->GetLabel() == label) {
            // Only the first series with the label goes; the return is needed because erase
            // invalidates the iterator.
            m_seriesList.erase(it);
            return;
        }
}

void CStatGraph::RemoveColor(int position) {
    // Later colours move down one position, so the groups that look them up by number change
    // colour.
    if (position >= 0 && position < int(m_colorList.size())) m_colorList.erase(m_colorList.begin() + position);
}

void CStatGraph::RemoveLegend(int position) { m_legend.RemoveItem(position); }

void CStatGraph::RemoveAll() {
    RemoveAllSeries();
    RemoveAllLegends();
    RemoveAllColors();
}

namespace {
// The time of day is dropped first, so the rounded result is a whole day number that can be
// subtracted exactly.
long long dayNumber(const CTime& t) { return std::llround(CTime{t.year, t.month, t.day}.ToOle()); }
}  // namespace

// The seconds part may be negative and is made up by the days: 23:00 to 01:00 the next day is
// 86400 - 79200 = 7200. The result is negative when to is earlier.
long long WallSecondsBetween(const CTime& from, const CTime& to) {
    long long days = dayNumber(to) - dayNumber(from);
    long long secs = (to.hour - from.hour) * 3600LL + (to.minute - from.minute) * 60LL + (to.second - from.second);
    return days * 86400 + secs;
}

// Only the day goes through the floating-point date; the time is copied back, so it cannot pick up
// a rounding error.
CTime AddDays(const CTime& t, int days) {
    CTime d = CTime::FromOle(double(dayNumber(t) + days));
    d.hour = t.hour;
    d.minute = t.minute;
    d.second = t.second;
    return d;
}

// Knows %y, %m and %d, each padded to two digits: 5 March 2024 with "%y-%m-%d" gives "24-03-05".
// Other codes are copied with their percent sign, as is a lone one at the end.
std::string FormatDate(const CTime& t, std::string_view format) {
    std::string out;
    char buf[16];
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            char f = format[++i];
            int v = f == 'y' ? t.year % 100 : f == 'm' ? t.month : f == 'd' ? t.day : -1;
            if (v >= 0) {
                std::snprintf(buf, sizeof buf, "%02d", v);
                out += buf;
            } else {
                out += '%';
                out += f;
            }
        } else {
            out += format[i];
        }
    }
    return out;
}

}  // namespace helmapp
