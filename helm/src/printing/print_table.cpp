/*
 * Draws a ruled table on a printer page and then fills its cells. CPrintPage::PrintTable converts
 * the caller's record to device units, attaches a CTablePrinter to it and has that draw headings,
 * frame, rules and cell boxes. PrintTableCell then formats one text and passes it to the attached
 * printer, so it prints nothing until PrintTable has succeeded. The printer keeps references to
 * the page and the record, which must both outlive its use, and drawing writes widths and the
 * bottom edge back into the record.
 */
#include "printing/print_table.h"

#include <cstdio>

#include "printing/print_page.h"
#include "win/gbk.h"

namespace helmapp {

// In the anisotropic mode points count directly as units; otherwise they are scaled by the
// vertical resolution. The height is cut to a whole number before it is multiplied by the lines:
// 10 points at 300 dpi make 62.5, so 62, and a row of two lines is 124 high. Single heading lines
// get the same factor of 1.5, while several heading lines are set solid, 41 each.
int CTablePrinter::GetRowHeight(int kind) const {
    const int pt = m_table.pointSize, dpi = m_page.LogPixelsY();
    const bool aniso = m_page.GetDC()->GetMapMode() == ui::MM_ANISOTROPIC;
    if (kind == 1) return (aniso ? int(pt * 1.5) : int(pt / 72.0 * dpi * 1.5)) * m_table.linesPerRow;
    if (m_table.headingLines == 1) return aniso ? int(pt * 1.5) : int(pt / 72.0 * dpi * 1.5);
    return aniso ? pt : int(pt / 72.0 * dpi);
}

int CTablePrinter::headingHeight() const {
    return m_table.noHeading == 1 ? 0 : GetRowHeight(0) * m_table.headingLines;
}

int CTablePrinter::rowTop(int row) const { return int(headingHeight() + GetRowHeight(1) * row + m_table.top); }

// Every width is truncated before it is added, so a column's right edge falls on the next column's
// left edge. With col equal to the column count the result is the right edge of the last column.
int CTablePrinter::columnLeft(int col) const {
    int x = int(m_table.left);
    for (int c = 0; c < col; ++c) x += int(m_table.columns[size_t(c)].width);
    return x;
}

int CTablePrinter::columnRight(int col) const {
    return int(columnLeft(col) + m_table.columns[size_t(col)].width);
}

void CTablePrinter::Draw() {
    // Whole-number division can leave a remainder: 1000 units over 3 columns give 333 each, and
    // DrawHeadings gives the last unit to the last column.
    if (m_table.equalWidths == 1)
        for (int c = 0; c < m_table.columnCount; ++c)
            m_table.columns[size_t(c)].width = int(m_table.right - m_table.left) / m_table.columnCount;
    // Headings go first because they adjust the last column's width, which the cell boxes then
    // use.
    DrawHeadings();
    DrawFrame();
    DrawRowLines();
    DrawColumnLines();
    for (int c = 0; c < m_table.columnCount; ++c)
        for (int r = 0; r < m_table.rowCount; ++r) DrawCell(r, c);
}

void CTablePrinter::DrawHeadings() {
    if (m_table.noHeading == 1) return;
    m_page.SetFontSize(m_table.pointSize);
    const int top = int(m_table.top), h = headingHeight();
    m_page.DrawBox(top, int(m_table.left), top + h, int(m_table.right), m_table.lineWidth, 0, 0);
    // The columns end exactly at the table's right edge.
    const int s = columnLeft(m_table.columnCount);
    // The change is kept in the record, so body cells printed later line up with the headings.
    m_table.columns[size_t(m_table.columnCount - 1)].width += int(m_table.right) - s;
    double oldSpacing = m_page.SetLineSpacing(2.0);
    for (int c = 0; c < m_table.columnCount; ++c) {
        std::string heading = m_table.columns[size_t(c)].heading;
        if (heading.empty()) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "Col %d", c + 1);
            heading = buf;
        }
        PrintState& st = m_page.State();
        st.fill = m_table.headingShade;
        m_page.WithShade(m_table.headingShade, [&] {
            m_page.PrintTextInRect(top, columnLeft(c), top + h, columnRight(c),
                                   PF_BOLD | PF_BOXED | PF_CENTER | PF_VCENTER, 0, heading);
        });
    }
    m_page.SetLineSpacing(oldSpacing);
}

void CTablePrinter::DrawFrame() {
    const int top = int(m_table.top);
    const int bottom = top + GetRowHeight(1) * m_table.rowCount + headingHeight();
    // Stored even when no frame is drawn, since callers place what follows by it.
    m_table.bottom = bottom;
    if (m_table.outerFrame && m_table.freeLayout != 1)
        m_page.DrawBox(top, int(m_table.left), bottom, int(m_table.right), m_table.lineWidth, 0, 0);
}

void CTablePrinter::DrawRowLines() {
    if (!m_table.rowRules || m_table.freeLayout == 1) return;
    const int r = GetRowHeight(1);
    // With headings, line i lies at the top of row i, the first one directly under the headings.
    // Without them it lies at the bottom of row i, as the table's top needs no rule of its own.
    const int first = int(m_table.top) + (m_table.noHeading == 1 ? r : headingHeight());
    for (int i = 0; i < m_table.rowCount; ++i) {
        // A groupRows of 3 keeps the lines i = 2, 5, 8 and so on.
        if (m_table.groupRows > 0 && (i + 1) % m_table.groupRows != 0) continue;
        const int y = first + i * r;
        m_page.DrawLine(y, int(m_table.left), y, int(m_table.right), m_table.lineWidth, 0);
    }
}

void CTablePrinter::DrawColumnLines() {
    if (!m_table.columnRules || m_table.freeLayout == 1) return;
    const int top = int(m_table.top) + headingHeight();
    const int bottom = top + GetRowHeight(1) * m_table.rowCount;
    // The last column is left out; its right edge belongs to the outer frame.
    for (int c = 0; c + 1 < m_table.columnCount; ++c) {
        const int x = columnRight(c);
        m_page.DrawLine(top, x, bottom, x, m_table.lineWidth, int(PF_KEEP));
    }
}

void CTablePrinter::DrawCell(int row, int col) {
    // Grouped rows get no cell boxes, which would put lines between the rows of a group.
    if (m_table.groupRows != 0) return;
    const int top = rowTop(row);
    m_page.DrawBox(top, columnLeft(col), top + GetRowHeight(1), columnRight(col), 1,
                   m_table.columns[size_t(col)].shade, 0);
}

// The inset is taken off all four sides and keeps the text clear of the rules. The line spacing is
// restored here; the changed fill is left to the caller's saved state.
void CTablePrinter::cellText(const std::string& text, int row, int col, int pointSize, unsigned flags, int inset) {
    const int top = rowTop(row);
    const int shade = m_table.columns[size_t(col)].shade;
    m_page.State().fill = shade;
    double oldSpacing = m_page.SetLineSpacing(2.0);
    m_page.WithShade(shade, [&] {
        m_page.PrintTextInRect(top + inset, columnLeft(col) + inset, top + GetRowHeight(1) - inset,
                               columnRight(col) - inset, flags, pointSize, text);
    });
    m_page.SetLineSpacing(oldSpacing);
}

void CTablePrinter::PrintCell(const std::string& text, int row, int col, int pointSize, unsigned flags) {
    if (row >= m_table.rowCount) return;
    if (pointSize < 1) pointSize = m_table.pointSize;
    // Larger text is held to the table's size only where row rules are drawn: 14 points in a
    // 10-point table print as 10.
    if (pointSize > m_table.pointSize && m_table.rowRules == 1) pointSize = m_table.pointSize;
    if (m_table.linesPerRow == 1) flags |= PF_SINGLELINE | PF_VCENTER;
    cellText(text, row, col, pointSize, flags, 2);
}

// Unlike PrintCell this sets no limit on the row or the size and adds no alignment flags.
void CTablePrinter::PrintFreeCell(const std::string& text, int row, int col, int pointSize, unsigned flags) {
    if (pointSize < 1) pointSize = m_table.pointSize;
    cellText(text, row, col, pointSize, flags, 1);
}

void CPrintPage::PrintTable(CPrintTable* table) {
    // The upper limit guards the fixed array of columns.
    if (!table || table->columnCount < 1 || table->columnCount > kMaxTableColumns) return;
    if (table->noHeading == 1) table->headingLines = 0;
    // Converted once: a second printing of the record works in units.
    if (table->inInches && !table->converted) {
        table->top = ToDeviceUnits(table->top, kVertical);
        table->left = ToDeviceUnits(table->left, kHorizontal);
        table->right = ToDeviceUnits(table->right, kHorizontal);
        for (PrintColumn& c : table->columns) c.width = ToDeviceUnits(c.width, kHorizontal);
        table->converted = true;
    }
    // Dropped before the width test, so a table too wide for the page ends with no printer.
    // Callers read that as "not drawn", and PrintTableCell then does nothing.
    table->printer.reset();
    if (State().right < table->right) return;
    table->printer = std::make_unique<CTablePrinter>(*this, *table);
    const PrintState saved = State();
    table->printer->Draw();
    // Only the bottom goes back to inches; top, left, right and the widths stay in units.
    if (table->inInches) table->bottom = ToInches(int(table->bottom), kVertical);
    State() = saved;
}

void CPrintPage::PrintTableCell(CPrintTable* table, int row, int column, int pointSize, unsigned flags,
                                const char* fmt, ...) {
    if (!table || !table->printer || column < 0 || column >= table->columnCount || row < 0) return;
    va_list ap;
    va_start(ap, fmt);
    std::string text = formatV(fmt, ap);
    // The cut falls between characters, so a multi-byte one is never split.
    va_end(ap);
    // A cell holds at most 999 bytes.
    text.resize(win::utf8PrefixLength(text, 999));
    WithSavedState([&] {
        if (table->freeLayout) table->printer->PrintFreeCell(text, row, column, pointSize, flags);
        else table->printer->PrintCell(text, row, column, pointSize, flags);
        // Taken inside the block, while the state still holds this cell's values.
        m_textEnd = State().lastRight;
    });
}

}  // namespace helmapp
