// The plan dialog's Gantt chart: built from the stored tasks of the phase
// when something changed, kept, and drawn from what was kept.
#include "controls/scroll_bar.h"
#include "plans/plan_chart_area.h"
#include "plans/project_plan_dlg.h"
#include "ui/message_box.h"

namespace helmapp {

namespace {
constexpr const char* kPlanChartCaption = "项目计划管理";
constexpr int kSecondsPerDay = 86400;
}  // namespace

// A limit of 0 makes the next BuildChart measure the scroll range again, which is needed once the
// dates or the phase have changed.
void CProjectPlanDlg::ResetScroll() {
    m_scrollLimit = 0;
    m_scrollOffset = 0;
    if (m_scroll) m_scroll->SetScrollPos(0);
}

// With no chart kept, the repaint asked for here fills the area white.
void CProjectPlanDlg::ClearChartArea() {
    m_graph.reset();
    m_scrollLimit = 0;
    m_scrollOffset = 0;
    if (m_chartArea) m_chartArea->Invalidate();
}

// Builds the new chart aside and puts it into m_graph only at the end; after false the old chart
// is still there and DrawChart drops it. badYear counts with either result: if the only task has a
// year out of range, the answer is false with badYear true.
bool CProjectPlanDlg::BuildChart(bool& badYear) {
    badYear = false;
    if (m_projectId < 0 || m_currentPhase < 0 || !m_chartArea) return false;
    std::vector<helm::PlanChartRecord> records;
    if (!helm::ReadPlanChartRecords(m_projectId, m_currentPhase, records) || records.empty()) return false;
    auto graph = std::make_unique<CStatGraph>(0);
    graph->SetTitle("");
    graph->SetVertical(false);
    graph->SetXTickAngle(0);
    graph->SetCategoryAxisLabel("");
    graph->SetValueAxisLabel("");
    graph->AddColor(0, ui::RGB(0, 0, 255));
    graph->AddColor(1, ui::RGB(0, 255, 0));
    graph->SetLegend(0, "计划时间");
    graph->SetLegend(1, "实际时间");
    graph->ShowGrid(true);
    CTime earliest, latest;
    bool any = false;
    for (size_t i = 0; i < records.size(); ++i) {
        // Record i counts as grid row i + 1, so the bars begin with the first visible row: with
        // m_firstTaskRow at 3, records 0 and 1 are left out.
        if (int(i + 1) < m_firstTaskRow) continue;
        const helm::PlanChartRecord& r = records[i];
        CTime start, end;
        const helm::PlanDate s = helm::ReadPlanDate(r.start, start);
        const helm::PlanDate e = helm::ReadPlanDate(r.end, end);
        if (s == helm::PlanDate::BadYear || e == helm::PlanDate::BadYear) badYear = true;
        // A task without a readable day has no bar.
        if (s != helm::PlanDate::Ok || e != helm::PlanDate::Ok) continue;
        auto series = std::make_unique<CStatGraphSeries>();
        series->SetLabel(m_phaseName + "-" + r.name);
        series->AddDatePoint(0, start, end);
        graph->AddSeries(std::move(series));
        if (!any || start < earliest) earliest = start;
        if (!any || latest < end) latest = end;
        any = true;
    }
    if (!any) return false;
    // The axis starts two days before the earliest start and ends seven days after the latest end.
    CTime first = AddDays(earliest, -2);
    CTime last = AddDays(latest, 7);
    const int width = m_chartArea->GetClientRect().Width();
    const int fit = (width - 20) / 20;
    // Measures how far the chart can scroll, at 20 pixels a day with 20 pixels taken off the
    // width. A width of 420 fits 20 days; tasks from March 10 to March 31 span March 8 to April 7,
    // which is 30 days, so the limit is 30 - 20 + 1 = 11 and the last day shown moves back to
    // March 27.
    if (m_scrollLimit <= 0) {
        const int total = int(WallSecondsBetween(first, last) / kSecondsPerDay);
        m_scrollLimit = total - fit + 1;
        if (m_scrollLimit <= 0) m_scrollLimit = 0;
        else last = AddDays(last, -m_scrollLimit);
        m_scroll->SetScrollRange(1, m_scrollLimit);
    } else {
        first = AddDays(first, m_scrollOffset);
        last = AddDays(last, m_scrollOffset);
    }
    graph->SetDateRange(first, last);
    m_graph = std::move(graph);
    return true;
}

void CProjectPlanDlg::DrawChart() {
    bool badYear = false;
    if (!BuildChart(badYear)) ClearChartArea();
    else if (m_chartArea) m_chartArea->Invalidate();
    // Told once the chart is in place, never from inside a paint.
    if (badYear) MessageBox(helm::kPlanYearMessage, kPlanChartCaption, ui::MB_ICONSTOP);
}

// Draws from the kept chart alone, so a repaint reads no tasks and can show no message.
void CProjectPlanDlg::PaintChart(ui::DC& dc) const {
    if (m_graph) {
        m_graph->Paint(&dc);
        return;
    }
    const ui::Size size = dc.TargetSize();
    ui::Brush white(ui::RGB(255, 255, 255));
    dc.FillRect({0, 0, size.cx, size.cy}, &white);
}

void CProjectPlanDlg::OnHScroll(int request, int thumb) {
    int pos = m_scroll->GetScrollPos();
    switch (request) {
    case SB_LINELEFT:
    case SB_PAGELEFT:
        if (m_scrollOffset == 0) {
            MessageBox("图表已到最左端!", kPlanChartCaption, ui::MB_ICONINFORMATION);
            return;
        }
        // An arrow moves by one day, a click beside the thumb by five.
        pos -= request == SB_LINELEFT ? 1 : 5;
        break;
    case SB_LINERIGHT:
    case SB_PAGERIGHT:
        if (m_scrollOffset == m_scrollLimit) {
            MessageBox("图表已到最右端!", kPlanChartCaption, ui::MB_ICONINFORMATION);
            return;
        }
        pos += request == SB_LINERIGHT ? 1 : 5;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: pos = thumb; break;
    default: return;
    }
    // A step past an end stops at it: from 8 with a limit of 10, a page to the right asks for 13
    // and gets 10.
    pos = std::clamp(pos, 0, m_scrollLimit);
    m_scroll->SetScrollPos(pos);
    // Set before DrawChart, because BuildChart shifts the date range by this offset.
    m_scrollOffset = pos;
    DrawChart();
}

}  // namespace helmapp
