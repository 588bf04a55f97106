// A grid on paper: its columns scaled to the page width with their text,
// the fixed rows at the top of every page, merged cells drawn whole, with
// the title line and the page foot. A grid too wide for an upright page at
// a readable size turns the page, and one too wide for that too goes on over
// several pages side by side, its fixed columns repeated on each.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>

#include "ui/app.h"
#include "ui/grid_ctrl.h"
#include "ui/print.h"

namespace ui {

namespace {

// The space between a cell's border and its text, either side, for text of the height.
Size cellPadding(int height) { return Size{std::max(1, height * 2 / 9), height / 9}; }

// The cells' text is never printed smaller than this, in points; the
// screen's text is nine.
constexpr int kLeastCellPoints = 6;
constexpr int kScreenCellPoints = 9;
// An A4 page at 300 dpi, upright.
constexpr int kA4Short = 2480, kA4Long = 3508;

void createCellFont(Font& font, int height) {
    font.CreateFont(-height, 0, 0, 0, FW_NORMAL, false, false, false, 0, 0, 0, 0, 0, "宋体");
}

class GridPrintView : public PrintView {
public:
    explicit GridPrintView(const GridCtrl& grid) : m_grid(grid) {}

    bool OnPreparePrinting(PrintInfo& info) override {
        // An A4 page at the printer DC's resolution until the real page is
        // known; turned when the grid would not fit upright at its size.
        layout(kA4Short, kA4Long, 300);
        if (m_shrunk) {
            info.orientation = DMORIENT_LANDSCAPE;
            layout(kA4Long, kA4Short, 300);
        }
        info.SetMaxPage(pageCount());
        return DoPreparePrinting(info);
    }
    void OnBeginPrinting(DC& dc, PrintInfo& info) override {
        const bool all = info.toPage >= info.maxPage;
        layout(dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES), dc.GetDeviceCaps(LOGPIXELSY));
        info.SetMaxPage(pageCount());
        if (all) info.toPage = info.maxPage;
    }
    void OnPrepareDC(DC&, PrintInfo* info) override {
        if (info) info->continuePrinting = info->curPage <= info->maxPage;
    }
    void OnPrint(DC& dc, PrintInfo& info) override;

private:
    int pageCount() const { return std::max<int>(1, int(m_pages.size() * m_bands.size())); }
    int pt(int points) const { return points * m_dpi / 72; }
    void layout(int width, int height, int dpi);
    void layOutBands(int available);
    void drawCells(DC& dc, const std::vector<int>& rows, const std::vector<int>& columns, int top);
    int cellFontHeight(DC& dc);
    int rowHeight(int r) const { return std::max(1, int(m_grid.GetRowHeight(r) * m_scale)); }
    int columnWidth(int c) const { return int(m_grid.GetColumnWidth(c) * m_scale); }

    const GridCtrl& m_grid;
    int m_width = 0, m_height = 0, m_dpi = 300, m_margin = 0;
    int m_tableTop = 0, m_tableBottom = 0;
    double m_scale = 1.0;
    bool m_shrunk = false;  // the columns narrower than on the screen
    int m_fontHeight = 0;  // the cells' text, found at the first page
    std::vector<std::vector<int>> m_pages;  // the body rows of each page
    // The columns of each page across (the fixed ones first on each).
    std::vector<std::vector<int>> m_bands;
};

void GridPrintView::layout(int width, int height, int dpi) {
    m_width = width;
    m_height = height;
    m_fontHeight = 0;
    m_dpi = dpi > 0 ? dpi : 300;
    m_margin = m_dpi / 2;
    m_tableTop = m_margin + pt(12) * 2;
    m_tableBottom = m_height - m_margin - pt(9) * 2;
    const int available = std::max(1, m_width - 2 * m_margin);
    int total = 0;
    for (int c = 0; c < m_grid.GetColumnCount(); ++c) total += m_grid.GetColumnWidth(c);
    // Screen pixels are 1/96 inch; a grid wider than the page is made
    // narrower, but not past the least readable text: what is still too wide
    // goes on over further pages across.
    const double natural = double(m_dpi) / 96.0;
    m_scale = natural;
    m_shrunk = total * m_scale > available && total > 0;
    if (m_shrunk)
        m_scale = std::max(double(available) / total, natural * kLeastCellPoints / kScreenCellPoints);
    layOutBands(available);
    int fixedHeight = 0;
    const int fixedRows = std::min(m_grid.GetFixedRowCount(), m_grid.GetRowCount());
    for (int r = 0; r < fixedRows; ++r) fixedHeight += rowHeight(r);
    m_pages.clear();
    std::vector<int> page;
    int y = m_tableTop + fixedHeight;
    for (int r = fixedRows; r < m_grid.GetRowCount(); ++r) {
        if (!page.empty() && y + rowHeight(r) > m_tableBottom) {
            m_pages.push_back(std::move(page));
            page.clear();
            y = m_tableTop + fixedHeight;
        }
        page.push_back(r);
        y += rowHeight(r);
    }
    if (!page.empty() || m_pages.empty()) m_pages.push_back(std::move(page));
}

void GridPrintView::layOutBands(int available) {
    m_bands.clear();
    const int columns = m_grid.GetColumnCount();
    const int fixed = std::min(m_grid.GetFixedColumnCount(), columns);
    std::vector<int> head;
    int headWidth = 0;
    for (int c = 0; c < fixed; ++c) {
        head.push_back(c);
        headWidth += columnWidth(c);
    }
    std::vector<int> band = head;
    int width = headWidth;
    for (int c = fixed; c < columns; ++c) {
        if (band.size() > head.size() && width + columnWidth(c) > available) {
            m_bands.push_back(std::move(band));
            band = head;
            width = headWidth;
        }
        band.push_back(c);
        width += columnWidth(c);
    }
    if (band.size() > head.size() || m_bands.empty()) m_bands.push_back(std::move(band));
}

// The text of the cells shrinks as the cells do: the screen's nine points
// scaled with the columns, and smaller again until every cell's text fits
// its cell whole, though never below the least readable size.
int GridPrintView::cellFontHeight(DC& dc) {
    if (m_fontHeight > 0) return m_fontHeight;
    const int least = pt(kLeastCellPoints);
    int height = std::clamp(int(pt(kScreenCellPoints) * m_scale * 96.0 / m_dpi), least, pt(kScreenCellPoints));
    for (int tries = 0; tries < 8; ++tries) {
        Font font;
        createCellFont(font, height);
        Font* old = dc.SelectObject(&font);
        const Size pad = cellPadding(height);
        const int padX = 2 * pad.cx, padY = 2 * pad.cy;
        double fit = 1.0;
        for (int r = 0; r < m_grid.GetRowCount(); ++r)
            for (int c = 0; c < m_grid.GetColumnCount(); ++c) {
                const GridCellRange g = m_grid.GetMergedRange(r, c);
                if (r != g.minRow || c != g.minCol) continue;
                const std::string text = m_grid.GetItemText(r, c);
                if (text.empty()) continue;
                int w = -padX, h = -padY;
                for (int k = g.minCol; k <= std::min(g.maxCol, m_grid.GetColumnCount() - 1); ++k) w += columnWidth(k);
                for (int k = g.minRow; k <= std::min(g.maxRow, m_grid.GetRowCount() - 1); ++k) h += rowHeight(k);
                const bool wraps = m_grid.GetItemFormat(r, c) & DT_WORDBREAK;
                int lines = 0;
                for (size_t from = 0; from <= text.size(); ++lines) {
                    size_t to = std::min(text.find('\n', from), text.size());
                    const Size e = dc.GetTextExtent(std::string_view(text).substr(from, to - from));
                    if (!wraps && e.cx > w) fit = std::min(fit, double(std::max(w, 1)) / e.cx);
                    if (e.cy * (lines + 1) > h) fit = std::min(fit, double(std::max(h, 1)) / (e.cy * (lines + 1)));
                    from = to + 1;
                }
            }
        dc.SelectObject(old);
        if (fit >= 1.0 || height <= least) break;
        height = std::max(least, std::min(height - 1, int(height * fit)));
    }
    m_fontHeight = height;
    return height;
}

void GridPrintView::drawCells(DC& dc, const std::vector<int>& rows, const std::vector<int>& columns, int top) {
    std::vector<int> ys{top};
    for (int r : rows) ys.push_back(ys.back() + rowHeight(r));
    std::vector<int> xs{m_margin};
    for (int c : columns) xs.push_back(xs.back() + columnWidth(c));
    const int height = cellFontHeight(dc);
    const Size pad = cellPadding(height);
    const int padX = pad.cx, padY = pad.cy;
    Font font;
    createCellFont(font, height);
    Font* oldFont = dc.SelectObject(&font);
    Pen pen(PS_SOLID, std::max(1, m_dpi / 150), 0);
    Pen* oldPen = dc.SelectObject(&pen);
    dc.SetBkMode(TRANSPARENT);
    for (size_t p = 0; p < rows.size(); ++p) {
        const int r = rows[p];
        for (size_t k = 0; k < columns.size(); ++k) {
            const int c = columns[k];
            const GridCellRange g = m_grid.GetMergedRange(r, c);
            // A merge is drawn from its first column on this page (its own
            // first, or the first this page shows of it) where it starts on
            // this page: its top row, or the first of its rows the page shows.
            if (c != g.minCol && k > 0 && columns[k - 1] == c - 1 && columns[k - 1] >= g.minCol) continue;
            if (r != g.minRow && p > 0 && rows[p - 1] == r - 1 && rows[p - 1] >= g.minRow) continue;
            size_t last = p;
            while (last + 1 < rows.size() && rows[last + 1] == rows[last] + 1 && rows[last + 1] <= g.maxRow) ++last;
            size_t right = k;
            while (right + 1 < columns.size() && columns[right + 1] == columns[right] + 1 && columns[right + 1] <= g.maxCol)
                ++right;
            Rect rc{xs[k], ys[p], xs[right + 1], ys[last + 1]};
            const COLORREF bk = m_grid.GetItemBkColour(g.minRow, g.minCol);
            if (bk != CLR_DEFAULT) {
                Brush fill(bk);
                dc.FillRect(rc, &fill);
            }
            dc.SelectStockObject(NULL_BRUSH);
            dc.Rectangle(rc.left, rc.top, rc.right + 1, rc.bottom + 1);
            const COLORREF fg = m_grid.GetItemFgColour(g.minRow, g.minCol);
            dc.SetTextColor(fg == CLR_DEFAULT ? 0 : fg);
            Rect text{rc.left + padX, rc.top + padY, rc.right - padX, rc.bottom - padY};
            unsigned format = m_grid.GetItemFormat(g.minRow, g.minCol) | DT_NOPREFIX;
            dc.DrawText(m_grid.GetItemText(g.minRow, g.minCol), text, format);
        }
    }
    dc.SelectObject(oldPen);
    dc.SelectObject(oldFont);
}

void GridPrintView::OnPrint(DC& dc, PrintInfo& info) {
    dc.SetMapMode(MM_TEXT);
    const int page = info.curPage;
    Font bold, plain;
    bold.CreateFont(-pt(12), 0, 0, 0, FW_BOLD, false, false, false, 0, 0, 0, 0, 0, "宋体");
    plain.CreateFont(-pt(9), 0, 0, 0, FW_NORMAL, false, false, false, 0, 0, 0, 0, 0, "宋体");
    Font* old = dc.SelectObject(&bold);
    dc.SetTextColor(0);
    dc.SetBkMode(TRANSPARENT);
    Rect head{m_margin, m_margin, m_width - m_margin, m_tableTop};
    dc.DrawText(m_grid.GetTitle(), head, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    dc.SelectObject(&plain);
    dc.DrawText(AppName(), head, DT_RIGHT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    // The pages across of each run of rows, then the next run.
    std::vector<int> rows;
    for (int r = 0; r < std::min(m_grid.GetFixedRowCount(), m_grid.GetRowCount()); ++r) rows.push_back(r);
    const size_t bands = m_bands.size();
    const size_t down = page >= 1 ? size_t(page - 1) / std::max<size_t>(bands, 1) : m_pages.size();
    if (down < m_pages.size()) rows.insert(rows.end(), m_pages[down].begin(), m_pages[down].end());
    if (bands > 0 && page >= 1) drawCells(dc, rows, m_bands[size_t(page - 1) % bands], m_tableTop);
    dc.SelectObject(&plain);
    Rect foot{m_margin, m_height - m_margin - pt(9) - pt(3), m_width - m_margin, m_height - m_margin};
    char text[64];
    std::snprintf(text, sizeof text, "Page %d of %d", page, pageCount());
    dc.DrawText(text, foot, DT_LEFT | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX);
    char now[128] = {};
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    std::strftime(now, sizeof now, "%c", &local);
    dc.DrawText(now, foot, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX);
    dc.SelectObject(old);
}

}  // namespace

int GridCtrl::Print(Wnd* parent) {
    GridPrintView view(*this);
    view.printParent = parent ? parent : GetParent();
    return PrintJob::Print(view, m_title.empty() ? AppName() : m_title);
}

}  // namespace ui
