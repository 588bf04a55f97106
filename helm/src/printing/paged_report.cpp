// The paginated project report: the lines of the chosen sections laid out 29
// to a B5 page, lengths in millimetres at the DC's resolution.
#include "printing/paged_report.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "printing/project_report.h"
#include "shell/helm_app.h"
#include "shell/main_frame.h"
#include "ui/message_box.h"
#include "ui/tree_ctrl.h"

namespace helmapp {

namespace {

// Page measures in millimetres. The text runs from 20 to 162, which leaves 20 mm on either side of
// the 182 mm page.
constexpr double kPageWidth = 182, kPageHeight = 257;
constexpr double kTextLeft = 20, kTextRight = 162;
// 29 lines of 7 mm from 25 end at 228; the footer line below them ends at 235, inside the page
// height of 257.
constexpr double kBodyTop = 25, kLineHeight = 7;
constexpr int kGb2312Charset = 134;

// One line slot of the report.
struct Slot {
    enum Kind { Blank, Heading, Info, Task, Stat } kind = Blank;
    std::string text;
};

// Turns the chosen sections into one flat list with one slot per printed line, so a page is just a
// range of indexes. The order is fixed: project data, tasks, statistics. Project data with six
// lines takes 7 slots, and three task lines then add a blank, a heading and 3 rows, 12 in all.
std::vector<Slot> layout(bool basic, bool stats, bool tasks, const std::vector<std::string>& info,
                         const std::vector<std::string>& taskLines, const std::vector<std::string>& statLines) {
    std::vector<Slot> cells;
    if (basic) {
        cells.push_back({Slot::Heading, "项目资料"});
        // At most six info lines are taken, in step with the 7 that ProjectReportLineCount counts
        // for this section.
        for (size_t i = 0; i < info.size() && i < 6; ++i) cells.push_back({Slot::Info, info[i]});
    }
    if (tasks) {
        // A blank line parts a section from the one before it.
        if (!cells.empty()) cells.push_back({});
        // The task heading appears even when there are no task lines, unlike the statistics, which
        // are left out when empty.
        cells.push_back({Slot::Heading, "任务安排"});
        for (const std::string& l : taskLines) cells.push_back({Slot::Task, l});
    }
    if (stats && !statLines.empty()) {
        if (!cells.empty()) cells.push_back({});
        // The first statistics line serves as the section's heading; the rows start with the
        // second.
        cells.push_back({Slot::Heading, statLines.front()});
        for (size_t i = 1; i < statLines.size(); ++i) cells.push_back({Slot::Stat, statLines[i]});
    }
    return cells;
}

// Draws one page on a DC. Positions are given in millimetres and converted with the DC's own
// resolution, so screen and printer share the same layout code.
class PageDrawer {
public:
    explicit PageDrawer(ui::DC& dc) : m_dc(dc) {
        m_dpiX = dc.GetDeviceCaps(ui::LOGPIXELSX);
        m_dpiY = dc.GetDeviceCaps(ui::LOGPIXELSY);
        makeFont(m_title, 14, "黑体");
        makeFont(m_body, 10, "宋体");
        m_pen.CreatePen(ui::PS_SOLID, 2, ui::RGB(0, 0, 0));
    }
    // Draws the frame, the title band, the slots of the page and the footer. Pages count from 1.
    void draw(const std::vector<Slot>& cells, const std::string& title, int page, int pages, bool printing) {
        ui::Pen* oldPen = m_dc.SelectObject(&m_pen);
        ui::Font* oldFont = m_dc.SelectObject(&m_title);
        const int oldMode = m_dc.SetBkMode(ui::TRANSPARENT);
        m_dc.Rectangle(x(0), y(0), x(kPageWidth), y(kPageHeight));
        ui::Rect band{x(0), y(10), x(kPageWidth), y(20)};
        m_dc.DrawText(title + "--项目基本信息", band, ui::DT_CENTER | ui::DT_VCENTER | ui::DT_SINGLELINE | ui::DT_NOPREFIX);
        m_dc.SelectObject(&m_body);
        // With 29 lines to a page, page 3 starts at slot 58. A page below 1 is drawn as the first.
        const size_t first = size_t(kReportPageLines) * size_t(std::max(0, page - 1));
        int line = 0;
        for (size_t i = first; i < cells.size() && line < kReportPageLines; ++i, ++line)
            drawSlot(cells[i], line, printing);
        // The footer stands on the line after the page's last line.
        const double top = kBodyTop + kLineHeight * kReportPageLines;
        // The label takes 13 bytes in UTF-8 and the date 10, so with the closing null 24 of the 32
        // are used.
        char date[32];
        const std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        std::strftime(date, sizeof date, "报表日期:%Y-%m-%d", &tm);
        text(date, kTextLeft, kTextRight, top, ui::DT_LEFT);
        text("第 " + std::to_string(page) + " 页/共 " + std::to_string(pages) + " 页", kTextLeft, kTextRight, top,
             ui::DT_RIGHT);
        // The pen and fonts are members and go away with the drawer, so the DC must get its former
        // objects back first.
        m_dc.SetBkMode(oldMode);
        m_dc.SelectObject(oldFont);
        m_dc.SelectObject(oldPen);
    }

private:
    // 25.4 mm make an inch: at 96 dpi the page width of 182 mm becomes 688 pixels. Across and down
    // are converted separately, as a device may differ in the two.
    int x(double mm) const { return int(std::lround(mm * m_dpiX / 25.4)); }
    int y(double mm) const { return int(std::lround(mm * m_dpiY / 25.4)); }
    void makeFont(ui::Font& f, int points, const char* face) {
        // A point is 1/72 inch, so 10 points at 300 dpi give -42. The negative sign asks for the
        // character height rather than the cell height.
        const int height = -int(std::lround(double(points) * m_dpiY / 72.0));
        // Stroke precisions, draft quality, a variable-pitch Swiss face.
        f.CreateFont(height, 0, 0, 0, ui::FW_NORMAL, false, false, false, kGb2312Charset, 3, 2, 1, 0x22, face);
    }
    // Centres the text vertically in a box one line high. DT_NOPREFIX keeps an ampersand in the
    // data from being taken as an underline mark.
    void text(const std::string& s, double left, double right, double top, unsigned align) {
        ui::Rect rc{x(left), y(top), x(right), y(top + kLineHeight)};
        m_dc.DrawText(s, rc, align | ui::DT_VCENTER | ui::DT_SINGLELINE | ui::DT_NOPREFIX);
    }
    void hline(double left, double right, double at) {
        m_dc.MoveTo(x(left), y(at));
        m_dc.LineTo(x(right), y(at));
    }
    // One line high, so the rules of rows that follow each other join up.
    void vline(double at, double top) {
        m_dc.MoveTo(x(at), y(top));
        m_dc.LineTo(x(at), y(top + kLineHeight));
    }
    // A ruled row: its cells' edges, each field centred in its cell.
    void row(const std::vector<double>& edges, const std::vector<std::string>& fields, double top) {
        hline(edges.front(), edges.back(), top);
        hline(edges.front(), edges.back(), top + kLineHeight);
        for (double e : edges) vline(e, top);
        // Six edges make five cells. Surplus fields are dropped, and missing ones leave their
        // cells empty.
        for (size_t i = 0; i + 1 < edges.size() && i < fields.size(); ++i)
            text(fields[i], edges[i], edges[i + 1], top, ui::DT_CENTER);
    }
    // The line number is the slot's place on this page, not in the whole list.
    void drawSlot(const Slot& s, int line, bool printing) {
        const double top = kBodyTop + kLineHeight * line;
        switch (s.kind) {
        case Slot::Blank: break;
        case Slot::Heading:
            text(s.text, kTextLeft, kTextRight, top, ui::DT_LEFT);
            hline(kTextLeft, kTextRight, top + kLineHeight);
            break;
        case Slot::Info: {
            const double mid = (kTextLeft + kTextRight) / 2;
            // Each info line carries two entries, set side by side with the dividing rule at 91
            // mm.
            const auto [first, second] = SplitReportPair(s.text);
            // Only the lower rule is drawn; the upper one comes from the heading or the info line
            // above.
            hline(kTextLeft, kTextRight, top + kLineHeight);
            for (double e : {kTextLeft, mid, kTextRight}) vline(e, top);
            text(first, kTextLeft + 1.5, mid, top, ui::DT_LEFT | ui::DT_EXPANDTABS);
            text(second, mid + 1.5, kTextRight, top, ui::DT_LEFT | ui::DT_EXPANDTABS);
            break;
        }
        case Slot::Task: {
            const std::vector<std::string> fields = SplitReportLine(s.text, true);
            std::vector<double> edges;
            // On paper the columns have fixed widths, and the last takes the rest up to the right
            // margin.
            if (printing) {
                edges = {kTextLeft, 30, 55, 80, 105, kTextRight};
            } else {
                // On screen one 18 mm column per field of the header line.
                for (size_t i = 0; i <= m_taskColumns; ++i) edges.push_back(kTextLeft + 18.0 * double(i));
            }
            row(edges, fields, top);
            break;
        }
        case Slot::Stat:
            row({kTextLeft, 30, 68, 138, 148, kTextRight}, SplitReportLine(s.text, true), top);
            break;
        }
    }

public:
    // Set by drawPage from the first task line before drawing; the widths on screen depend on it.
    size_t m_taskColumns = 0;

private:
    ui::DC& m_dc;
    int m_dpiX = 96, m_dpiY = 96;
    ui::Font m_title, m_body;
    ui::Pen m_pen;
};

void drawPage(ui::DC& dc, int page, int pages, bool printing, int basic, int stats, int tasks,
              const std::vector<std::string>& info, const std::vector<std::string>& taskLines,
              const std::vector<std::string>& statLines) {
    // The list and the drawer are made anew for each page, so no state passes from one page to the
    // next.
    PageDrawer drawer(dc);
    if (!taskLines.empty()) drawer.m_taskColumns = SplitReportLine(taskLines.front(), true).size();
    drawer.draw(layout(basic != 0, stats != 0, tasks != 0, info, taskLines, statLines), ProjectReportTitle(), page,
                pages, printing);
}

}  // namespace

// Counts lines without building the list. The 2 added per section allow for a blank and a heading,
// so the count may be higher than the slots layout makes, but not lower.
int ProjectReportLineCount(bool basic, bool stats, bool tasks, size_t taskLines, size_t statLines) {
    int count = 0;
    if (basic) count += 7;
    if (tasks) count += int(taskLines) + 2;
    if (stats) count += int(statLines) + 2;
    return count;
}

int ProjectReportRows(int lastLine, bool basic, bool stats, bool tasks, const std::vector<std::string>& info,
                      const std::vector<std::string>& taskLines, const std::vector<std::string>& statLines) {
    const int lines = int(layout(basic, stats, tasks, info, taskLines, statLines).size());
    // lastLine is replaced only when it gives fewer pages than the laid-out report needs;
    // otherwise the caller's value stands.
    return PreviewPageCount(lastLine) < PreviewPageCount(lines) ? lines : lastLine;
}

// The title is the text of the item selected in the main window's tree, and empty when there is no
// window, tree or selection.
std::string ProjectReportTitle() {
    CMainFrame* frame = theApp.GetMainFrame();
    CLeftView* tree = frame ? frame->GetLeftView() : nullptr;
    if (!tree) return {};
    ui::HTREEITEM item = tree->GetTreeCtrl().GetSelectedItem();
    return item ? tree->GetTreeCtrl().GetItemText(item) : std::string();
}

// Both are called, but they test job.printing in opposite ways, so just one of them draws.
void DrawProjectReport(ui::DC* dc, PreviewJob job, int basic, int stats, int tasks, std::vector<std::string> info,
                       std::vector<std::string> taskLines, std::vector<std::string> statLines) {
    DrawProjectReportPage(dc, job, basic, stats, tasks, info, taskLines, statLines);
    PrintProjectReport(dc, job, basic, stats, tasks, info, taskLines, statLines);
}

// The preview draws the single page named by job.page.
void DrawProjectReportPage(ui::DC* dc, const PreviewJob& job, int basic, int stats, int tasks,
                           const std::vector<std::string>& info, const std::vector<std::string>& taskLines,
                           const std::vector<std::string>& statLines) {
    if (!dc || job.printing != 0) return;
    drawPage(*dc, job.page, job.pages, false, basic, stats, tasks, info, taskLines, statLines);
}

// Prints pages 1 to job.pages as one document; job.page plays no part here.
void PrintProjectReport(ui::DC* dc, const PreviewJob& job, int basic, int stats, int tasks,
                        const std::vector<std::string>& info, const std::vector<std::string>& taskLines,
                        const std::vector<std::string>& statLines) {
    if (!dc || job.printing == 0) return;
    const std::string title = ProjectReportTitle();
    if (dc->StartDoc(title + "--项目基本信息") <= 0) {
        ui::MessageBox(job.owner, "连接到打印机化败!", "错误", ui::MB_OK | ui::MB_ICONSTOP);
        // No document was started, so there is none to end.
        return;
    }
    for (int page = 1; page <= job.pages; ++page) {
        if (dc->StartPage() <= 0) {
            ui::MessageBox(job.owner, "打印失败!", "错误", ui::MB_OK | ui::MB_ICONSTOP);
            // Leaves the loop instead of returning, so EndDoc still closes the document begun
            // above.
            break;
        }
        drawPage(*dc, page, job.pages, true, basic, stats, tasks, info, taskLines, statLines);
        dc->EndPage();
    }
    dc->EndDoc();
}

}  // namespace helmapp
