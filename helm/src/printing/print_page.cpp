/*
 * Lays out and draws text, lines, boxes, check boxes and regions on a page through a device
 * context. CPrintPage keeps position, limits, font and fill in one PrintState; its methods fill
 * that state and hand it to CPrintRenderer, which draws and writes the measured text rectangle
 * back for the next call. Lines, boxes and region text work under a saved state and leave the
 * page's settings alone, while the Print family changes them for later calls. Coordinates given as
 * int are page units, those given as double are inches. A region comes from CreateRegion, and its
 * title moves the start of its content down.
 */
#include "printing/print_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "printing/print_table.h"
#include "win/gbk.h"

namespace helmapp {

namespace {

int mulDiv(int a, int b, int c) { return c == 0 ? 0 : int(std::lround(double(a) * b / c)); }

}  // namespace

// The lowest set bit among 1, 2, 4 and 8 decides, so 5 gives the grey brush and not the dark one;
// with none of them set the shape stays hollow.
int FillStockBrush(int fill) {
    if (fill & 1) return ui::GRAY_BRUSH;
    if (fill & 2) return ui::LTGRAY_BRUSH;
    if (fill & 4) return ui::DKGRAY_BRUSH;
    if (fill & 8) return ui::BLACK_BRUSH;
    return ui::NULL_BRUSH;
}

// Dash is tested before dot, so a style of 3 comes out dashed; bits not named here fall through to
// a solid line.
int LinePenStyle(int penStyle) {
    if (penStyle & 2) return ui::PS_DASH;
    if (penStyle & 1) return ui::PS_DOT;
    if (penStyle & 16) return ui::PS_DASHDOT;
    if (penStyle & 32) return ui::PS_DASHDOTDOT;
    return ui::PS_SOLID;
}

// A box knows only the dashed and dotted bits of a line's style.
int BoxPenStyle(int penStyle) { return LinePenStyle(penStyle & 3); }

// ---- renderer ----

ui::Rect CPrintRenderer::deviceRect(const PrintState& st, bool cutAtPage) const {
    int right = st.right + st.xOffset;
    // The offset is taken off the right side as well as added on the left: page width 1000, offset
    // 30 and right 1000 give 1030, cut to 970, so both margins are equal.
    if (cutAtPage) right = std::min(right, st.pageWidth - st.xOffset);
    ui::Rect rc{st.x + st.xOffset, st.y, right, st.bottom};
    st.dc->LPtoDP(rc);
    return rc;
}

// A negative height asks for the character height rather than the cell height, as in GDI: 18
// points at 600 dots per inch become -150.
void CPrintRenderer::makeFont(const PrintState& st, ui::Font& font, int esc) const {
    font.CreateFont(-mulDiv(st.pointSize, m_page.LogPixelsY(), 72), 0, esc, 0,
                    (st.flags & PF_BOLD) ? ui::FW_BOLD : ui::FW_NORMAL, st.flags & PF_ITALIC,
                    st.flags & PF_UNDERLINE, st.flags & PF_STRIKEOUT, 0, 3, 2, 2, 0x22, st.faceName);
}

namespace {

unsigned drawFormat(unsigned flags) {
    // Without DT_NOPREFIX an "&" in the text would be swallowed and underline the next character.
    // Centring wins over right alignment when both flags are set.
    unsigned f = ui::DT_NOPREFIX;
    if (flags & PF_CENTER) f |= ui::DT_CENTER;
    else if (flags & PF_RIGHT) f |= ui::DT_RIGHT;
    if (flags & PF_VCENTER) f |= ui::DT_VCENTER;
    if (flags & PF_EXPANDTABS) f |= ui::DT_EXPANDTABS;
    if (flags & PF_NOCLIP) f |= ui::DT_NOCLIP;
    f |= (flags & PF_SINGLELINE) ? ui::DT_SINGLELINE : ui::DT_WORDBREAK;
    return f;
}

// Device drawing in pixels whatever the page's mapping.
void toDevicePixels(ui::DC* dc) {
    // Callers bracket this with SaveDC and RestoreDC because it discards the page's mapping; their
    // rectangle has to go through deviceRect first.
    dc->SetMapMode(ui::MM_TEXT);
    dc->SetWindowOrg(0, 0);
    dc->SetViewportOrg(0, 0);
}

}  // namespace

// Has to run after RestoreDC, since DPtoLP converts through the mapping then in force, which must
// be the page's own.
void CPrintRenderer::storeMeasured(PrintState& st, ui::Rect measured) const {
    st.dc->DPtoLP(measured);
    // Kept without the centring offset, so that a text continued at the end
    // of the last one, or a box after its label, is not shifted twice.
    measured.left -= st.xOffset;
    measured.right -= st.xOffset;
    st.lastRect = measured;
    st.lastRight = measured.right;
    st.lastHeight = measured.bottom - measured.top;
}

// Draws st.text and records its extent in lastRect, lastRight and lastHeight; the page's methods
// read those and ignore the return value. Empty text returns early and leaves the earlier
// measurements as they were.
int CPrintRenderer::DrawText(PrintState& st, double spacing) {
    if (st.text.empty()) return 2 * st.pointSize;
    ui::DC* dc = st.dc;
    ui::Rect rc = deviceRect(st, true);
    int saved = dc->SaveDC();
    toDevicePixels(dc);
    ui::Font font;
    makeFont(st, font, escapement);
    ui::Font* oldFont = dc->SelectObject(&font);
    unsigned fmt = drawFormat(st.flags);
    // A right and bottom of 0 mean that no rectangle was given, so it is sized to the text before
    // the drawing.
    if (st.right == 0 && st.bottom == 0) dc->DrawText(st.text, rc, fmt | ui::DT_CALCRECT);
    ui::Brush* oldBrush = nullptr;
    int oldMode = dc->GetBkMode();
    ui::COLORREF oldColor = dc->GetTextColor();
    if (st.flags & PF_BOXED) {
        // Fill bits 2, 4 and 8 get a transparent background so that the brush shows behind the
        // letters; 4 and 8, dark grey and black, also get white text.
        if (st.fill & 0xE) dc->SetBkMode(ui::TRANSPARENT);
        if (st.fill & 0xC) dc->SetTextColor(0xFFFFFF);
        oldBrush = static_cast<ui::Brush*>(dc->SelectStockObject(FillStockBrush(st.fill)));
        dc->Rectangle(rc);
    }
    dc->DrawText(st.text, rc, fmt);
    dc->SetBkMode(oldMode);
    dc->SetTextColor(oldColor);
    // The extent comes from a second pass with the same font and format; DT_CALCRECT writes the
    // text's size into the rectangle and draws nothing.
    ui::Rect measured = rc;
    dc->DrawText(st.text, measured, fmt | ui::DT_CALCRECT);
    if (st.textMetrics) dc->GetTextMetrics(*st.textMetrics);
    if (oldBrush) dc->SelectObject(oldBrush);
    dc->SelectObject(oldFont);
    dc->RestoreDC(saved);
    storeMeasured(st, measured);
    // An angle serves one drawn text; without the reset the next one would be tilted too.
    escapement = 0;
    return int(st.pointSize * spacing);
}

void CPrintRenderer::MeasureText(PrintState& st, double) {
    ui::DC* dc = st.dc;
    ui::Rect rc = deviceRect(st, false);
    int saved = dc->SaveDC();
    toDevicePixels(dc);
    ui::Font font;
    makeFont(st, font, 0);
    ui::Font* oldFont = dc->SelectObject(&font);
    dc->DrawText(st.text, rc, drawFormat(st.flags) | ui::DT_CALCRECT);
    dc->SelectObject(oldFont);
    dc->RestoreDC(saved);
    storeMeasured(st, rc);
}

void CPrintRenderer::DrawLine(PrintState& st, int width) {
    ui::DC* dc = st.dc;
    // The pen takes the DC's text colour, so SetTextColor colours lines and boxes along with text.
    ui::Pen pen(LinePenStyle(st.penStyle), width, dc->GetTextColor());
    ui::Pen* old = dc->SelectObject(&pen);
    dc->MoveTo(st.x + st.xOffset, st.y);
    dc->LineTo(st.right + st.xOffset, st.bottom);
    dc->SelectObject(old);
}

void CPrintRenderer::DrawBox(PrintState& st, int width) {
    ui::DC* dc = st.dc;
    ui::Pen pen(BoxPenStyle(st.penStyle), width, dc->GetTextColor());
    ui::Pen* oldPen = dc->SelectObject(&pen);
    auto* oldBrush = static_cast<ui::Brush*>(dc->SelectStockObject(FillStockBrush(st.fill)));
    const int l = st.x + st.xOffset, r = st.right + st.xOffset;
    dc->Polygon(std::vector<ui::Point>{{l, st.y}, {r, st.y}, {r, st.bottom}, {l, st.bottom}});
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
}

void CPrintRenderer::FillBox(PrintState& st) {
    auto* brush = static_cast<ui::Brush*>(ui::GetStockObject(FillStockBrush(st.fill)));
    st.dc->FillRect(ui::Rect{st.x + st.xOffset, st.y, st.right + st.xOffset, st.bottom}, brush);
}

// ---- regions ----

bool CPrintRegion::Create(CPrintPage* p, int t, int l, int r, int b) {
    page = p;
    const PrintState& st = p->State();
    // A rectangle that leaves the page is refused, but one that merely passes the current limits
    // is trimmed: on a page 1000 wide with the right limit at 900, r = 1000 gives 900.
    if (t < 0 || l < 0 || r > st.pageWidth || b > st.pageHeight) return false;
    top = t;
    left = l;
    right = std::min(r, st.right);
    bottom = std::min(b, st.bottom);
    contentTop = top + 1;
    contentLeft = left + 1;
    p->WithSavedState([&] {
        PrintState& s = p->State();
        s.x = left;
        s.y = top;
        s.right = right;
        s.bottom = bottom;
        s.fill = shade;
        p->Renderer().FillBox(s);
    });
    return true;
}

// Sets the corners and nothing else, so the frame takes the pen style and fill the page holds at
// that moment; a fill that picks a solid brush paints over the region's inside.
void CPrintRegion::DrawFrame() {
    page->WithSavedState([&] {
        PrintState& s = page->State();
        s.x = left;
        s.y = top;
        s.right = right;
        s.bottom = bottom;
        page->Renderer().DrawBox(s, 1);
    });
}

// Draws the title bar along the region's top and moves contentTop below it, so it has to come
// before the region's content. contentTop belongs to the region and outlives the state restore.
void CPrintRegion::DrawTitle(std::string_view text, int pointSize, unsigned flags, int fill) {
    page->WithSavedState([&] {
        PrintState& s = page->State();
        s.x = left;
        s.y = top;
        s.right = right;
        s.text = std::string(text);
        s.pointSize = pointSize > 0 ? pointSize : s.pointSize;
        s.flags = flags | PF_SINGLELINE | PF_VCENTER;
        s.fill = fill;
        int barBottom = top + page->ToDeviceUnits(2.0 * s.pointSize / 72.0, kVertical);
        // A boxed title takes the height of its bar from the measured text plus 10 units, instead
        // of twice the point size.
        if (flags & PF_BOXED) {
            s.bottom = 0;
            page->Renderer().MeasureText(s, 1.0);
            barBottom = s.lastRect.bottom + 10;
        }
        s.bottom = barBottom;
        page->Renderer().DrawText(s, 1.0);
        contentTop = barBottom + 1;
    });
}

// ---- page ----

CPrintPage::CPrintPage(int left, int top, int right, int bottom, ui::DC* dc, int mapMode) : m_renderer(*this) {
    if (mapMode != ui::MM_ANISOTROPIC) mapMode = ui::MM_TEXT;
    m_state.dc = dc;
    dc->SetMapMode(mapMode);
    if (mapMode == ui::MM_ANISOTROPIC) {
        dc->SetWindowOrg(0, 0);
        // The page becomes 1000 by 1000 logical units whatever its pixel size, stretched over a
        // viewport whose extents are right and bottom.
        dc->SetWindowExt(1000, 1000);
        dc->SetViewportOrg(left, top);
        dc->SetViewportExt(right, bottom);
        m_state.x = m_state.y = 0;
        m_state.right = m_state.bottom = m_state.pageWidth = m_state.pageHeight = 1000;
    } else {
        m_state.x = left;
        m_state.y = top;
        m_state.right = m_state.pageWidth = right;
        m_state.bottom = m_state.pageHeight = bottom;
    }
    m_orientation = GetPrinterOrientation(dc);
    m_logPixelsX = dc->GetDeviceCaps(ui::LOGPIXELSX);
    m_logPixelsY = dc->GetDeviceCaps(ui::LOGPIXELSY);
    m_pageWidthInches = double(right) / m_logPixelsX;
    m_pageHeightInches = double(bottom) / m_logPixelsY;
    m_state.textMetrics = &m_textMetrics;
    // Layouts are made for 8 by 10.5 inches and centred on wider paper.
    if (m_orientation == ui::DMORIENT_LANDSCAPE) {
        if (m_pageWidthInches > 10.9)
            m_state.xOffset = int(ToDeviceUnits(m_pageWidthInches - 10.5, kHorizontal) * 0.5);
    } else if (m_pageWidthInches > 8.0) {
        // Half the surplus goes to the left: paper 8.5 inches wide at 600 dots per inch in pixel
        // mode has 300 units to spare and gets an offset of 150.
        m_state.xOffset = int(ToDeviceUnits(m_pageWidthInches - 8.0, kHorizontal) * 0.5);
    }
}

CPrintPage::~CPrintPage() = default;

int CPrintPage::GetPrinterOrientation(const ui::DC* dc) {
    if (!dc || !dc->IsPrinting()) return 0;
    return dc->PrintOrientation();
}

// Fractions are cut off, and zero or negative distances become 0. In the 1000-unit mode a page 10
// inches wide turns 5 inches into 500; in pixel mode the resolution is the factor.
int CPrintPage::ToDeviceUnits(double inches, int axis) const {
    if (inches <= 0) return 0;
    const bool horz = axis == kHorizontal;
    if (m_state.dc->GetMapMode() == ui::MM_TEXT) return int((horz ? m_logPixelsX : m_logPixelsY) * inches);
    const double pageInches = horz ? m_pageWidthInches : m_pageHeightInches;
    return int(inches / (pageInches / 1000.0));
}

double CPrintPage::ToInches(int units, int axis) const {
    if (units < 1) return 0.0;
    const bool horz = axis == kHorizontal;
    if (m_state.dc->GetMapMode() == ui::MM_TEXT) return double(units) / (horz ? m_logPixelsX : m_logPixelsY);
    return (horz ? m_pageWidthInches : m_pageHeightInches) / 1000.0 * units;
}

void CPrintPage::toUnits(double y, double x, int& uy, int& ux) const {
    uy = ToDeviceUnits(y, kVertical);
    ux = ToDeviceUnits(x, kHorizontal);
}

// m_top is the index of the newest saved state and lies below 0 when the stack is empty. A full
// stack refuses the save, and a RestoreState after a refused save would pop an outer level's
// state.
bool CPrintPage::SaveState() {
    if (m_top + 1 >= kStateDepth) return false;
    m_stack[size_t(++m_top)] = m_state;
    return true;
}

void CPrintPage::RestoreState() {
    if (m_top < 0) return;
    m_state = m_stack[size_t(m_top--)];
}

std::string CPrintPage::formatV(const char* fmt, va_list args) const {
    // The first vsnprintf uses up its argument list, so the length is measured on a copy and args
    // is left for the real pass.
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n < 0) return {};
    std::string out(size_t(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), fmt, args);
    out.resize(size_t(n));
    // The text stays below the formatting buffer, cut on a whole character.
    out.resize(win::utf8PrefixLength(out, kFormatBuffer - 1));
    return out;
}

CPrintPage::Formatter CPrintPage::SetFormatter(Formatter f) {
    m_formatter = std::move(f);
    return m_formatter;
}

// Flags and a point size given here stay in force for later calls unless the caller saved the
// state. An x of -1 goes on where the last text ended. A text that starts beyond the right or
// bottom limit is not drawn, and the current y comes back.
int CPrintPage::PrintText(std::string_view text, int x, unsigned flags, int pointSize) {
    if (x > m_state.right || m_state.y > m_state.bottom) return m_state.y;
    m_state.text = std::string(text);
    if (pointSize > 0) m_state.pointSize = pointSize;
    if (flags != PF_KEEP) m_state.flags = flags;
    m_state.x = x == -1 ? m_state.lastRight : x;
    m_renderer.DrawText(m_state, m_lineSpacing);
    m_textEnd = m_state.lastRight;
    return m_state.lastRect.bottom;
}

// Gives the part of the line height above single spacing: 18 points at 600 dots per inch in pixel
// mode with a factor of 1.5 make 150 * 0.5, so 75 units. A factor of 1.0 or less adds nothing.
int CPrintPage::SpacingExtra() const {
    if (m_lineSpacing <= 1.0) return 0;
    return int(ToDeviceUnits(m_state.pointSize / 72.0, kVertical) * (m_lineSpacing - 1.0));
}

// The result is the y for the next line, the bottom of this text plus the extra spacing.
int CPrintPage::printAt(int y, int x, unsigned flags, int pointSize, std::string_view text) {
    m_state.y = y;
    int bottom = PrintText(text, x, flags, pointSize);
    return bottom + SpacingExtra();
}

int CPrintPage::Print(int y, int x, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string s = formatV(fmt, ap);
    va_end(ap);
    return printAt(y, x, PF_KEEP, 0, s);
}

double CPrintPage::Print(double y, double x, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string s = formatV(fmt, ap);
    va_end(ap);
    int uy, ux;
    toUnits(y, x, uy, ux);
    return ToInches(printAt(uy, ux, PF_KEEP, 0, s), kVertical);
}

int CPrintPage::Print(int y, int x, unsigned flags, int pointSize, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string s = formatV(fmt, ap);
    va_end(ap);
    return printAt(y, x, flags, pointSize, s);
}

double CPrintPage::Print(double y, double x, unsigned flags, int pointSize, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string s = formatV(fmt, ap);
    va_end(ap);
    int uy, ux;
    toUnits(y, x, uy, ux);
    return ToInches(printAt(uy, ux, flags, pointSize, s), kVertical);
}

// Leaves x at the end of the text, so that another call with the same y and x continues the line,
// for instance with other flags.
int CPrintPage::PrintContinued(int y, int& x, unsigned flags, int pointSize, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string s = formatV(fmt, ap);
    va_end(ap);
    int next = printAt(y, x, flags, pointSize, s);
    x = GetTextEnd(false);
    return next;
}

double CPrintPage::PrintContinued(double y, double& x, unsigned flags, int pointSize, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string s = formatV(fmt, ap);
    va_end(ap);
    int uy, ux;
    toUnits(y, x, uy, ux);
    double next = ToInches(printAt(uy, ux, flags, pointSize, s), kVertical);
    x = GetTextEndInches(false);
    return next;
}

int CPrintPage::PrintValue(int y, int x, uint32_t value) { return PrintValue(y, x, PF_KEEP, 0, value); }

double CPrintPage::PrintValue(double y, double x, uint32_t value) { return PrintValue(y, x, PF_KEEP, 0, value); }

// The formatter turns the number into text; with none set, nothing is printed and 0 comes back.
int CPrintPage::PrintValue(int y, int x, unsigned flags, int pointSize, uint32_t value) {
    if (!m_formatter) return 0;
    return printAt(y, x, flags, pointSize, m_formatter(value));
}

double CPrintPage::PrintValue(double y, double x, unsigned flags, int pointSize, uint32_t value) {
    if (!m_formatter) return 0.0;
    int uy, ux;
    toUnits(y, x, uy, ux);
    return ToInches(printAt(uy, ux, flags, pointSize, m_formatter(value)), kVertical);
}

// Returns the distance from contentTop to the next line, so the result can serve as the following
// dy: contentTop 101 and a text bottom of 180 give 79 at single spacing. The region's right and
// bottom stand in for the page's limits during the call. A null region gives 0.
int CPrintPage::printInRegion(CPrintRegion* region, int dy, int dx, unsigned flags, int pointSize,
                              std::string_view text) {
    if (!region) return 0;
    int height = 0;
    WithSavedState([&] {
        m_state.y = region->contentTop + dy;
        m_state.right = region->right;
        m_state.bottom = region->bottom;
        WithShade(region->shade, [&] {
            height = PrintText(text, region->contentLeft + dx, flags, pointSize) + SpacingExtra() - region->contentTop;
        });
    });
    return height;
}

int CPrintPage::PrintInRegion(CPrintRegion* region, int dy, int dx, unsigned flags, int pointSize, const char* fmt,
                              ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string s = formatV(fmt, ap);
    va_end(ap);
    return printInRegion(region, dy, dx, flags, pointSize, s);
}

double CPrintPage::PrintInRegion(CPrintRegion* region, double dy, double dx, unsigned flags, int pointSize,
                                 const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string s = formatV(fmt, ap);
    va_end(ap);
    int uy, ux;
    toUnits(dy, dx, uy, ux);
    return ToInches(printInRegion(region, uy, ux, flags, pointSize, s), kVertical);
}

int CPrintPage::PrintValueInRegion(CPrintRegion* region, int dy, int dx, unsigned flags, int pointSize,
                                   uint32_t value) {
    if (!m_formatter) return 0;
    return printInRegion(region, dy, dx, flags, pointSize, m_formatter(value));
}

// Flags, size and limits apply to this text alone, whereas m_textEnd lies outside the saved state
// and keeps the new end. A rectangle that starts beyond the limits is skipped; one that merely
// ends beyond them is not trimmed to them.
void CPrintPage::textInRect(int top, int left, int bottom, int right, unsigned flags, int pointSize,
                            std::string_view text) {
    if (left > m_state.right || top > m_state.bottom) return;
    WithSavedState([&] {
        m_state.x = left;
        m_state.y = top;
        m_state.right = right;
        m_state.bottom = bottom;
        m_state.text = std::string(text);
        if (flags != PF_KEEP) m_state.flags = flags;
        if (pointSize > 0) m_state.pointSize = pointSize;
        m_renderer.DrawText(m_state, m_lineSpacing);
        m_textEnd = m_state.lastRight;
    });
}

void CPrintPage::PrintTextInRect(int top, int left, int bottom, int right, unsigned flags, int pointSize,
                                 std::string_view text) {
    textInRect(top, left, bottom, right, flags, pointSize, text);
}

void CPrintPage::PrintTextInRect(double top, double left, double bottom, double right, unsigned flags,
                                 int pointSize, std::string_view text) {
    int t, l, b, r;
    toUnits(top, left, t, l);
    toUnits(bottom, right, b, r);
    textInRect(t, l, b, r, flags, pointSize, text);
}

void CPrintPage::PrintValueInRect(int top, int left, int bottom, int right, unsigned flags, int pointSize,
                                  uint32_t value) {
    if (m_formatter) textInRect(top, left, bottom, right, flags, pointSize, m_formatter(value));
}

void CPrintPage::textInRegionRect(CPrintRegion* region, int top, int left, int bottom, int right, unsigned flags,
                                  int pointSize, std::string_view text, bool setEnd) {
    if (!region) return;
    WithSavedState([&] {
        // Edges past the region are pulled back to its bottom or right: contentTop 101, top 350
        // and a region bottom of 400 give 451, cut to 400.
        m_state.y = std::min(region->contentTop + top, region->bottom);
        m_state.x = std::min(region->contentLeft + left, region->right);
        m_state.bottom = std::min(region->contentTop + bottom, region->bottom);
        m_state.right = std::min(region->contentLeft + right, region->right);
        m_state.text = std::string(text);
        if (flags != PF_KEEP) m_state.flags = flags;
        if (pointSize > 0) m_state.pointSize = pointSize;
        WithShade(region->shade, [&] { m_renderer.DrawText(m_state, m_lineSpacing); });
        // The int overload passes false and the inch overload true, so GetTextEnd follows the text
        // in the second case alone.
        if (setEnd) m_textEnd = m_state.lastRight;
    });
}

void CPrintPage::PrintTextInRegionRect(CPrintRegion* region, int top, int left, int bottom, int right,
                                       unsigned flags, int pointSize, std::string_view text) {
    textInRegionRect(region, top, left, bottom, right, flags, pointSize, text, false);
}

void CPrintPage::PrintTextInRegionRect(CPrintRegion* region, double top, double left, double bottom, double right,
                                       unsigned flags, int pointSize, std::string_view text) {
    int t, l, b, r;
    toUnits(top, left, t, l);
    toUnits(bottom, right, b, r);
    textInRegionRect(region, t, l, b, r, flags, pointSize, text, true);
}

double CPrintPage::SetLineSpacing(double factor) {
    double old = m_lineSpacing;
    if (factor > 0) m_lineSpacing = factor;
    return old;
}

std::string CPrintPage::SetFontFace(const char* name) {
    std::string old = m_state.faceName;
    if (name) m_state.faceName = name;
    return old;
}

int CPrintPage::GetTextEnd(bool withGap) const {
    return m_textEnd + (withGap ? m_textMetrics.tmMaxCharWidth : 0);
}

double CPrintPage::GetTextEndInches(bool withGap) const { return ToInches(GetTextEnd(withGap), kHorizontal); }

// The colour lives in the DC and not in PrintState, so RestoreState does not bring the old one
// back.
ui::COLORREF CPrintPage::SetTextColor(ui::COLORREF c) { return m_state.dc->SetTextColor(c); }

int CPrintPage::SetFontSize(int pointSize) {
    int old = m_state.pointSize;
    if (pointSize > 0) m_state.pointSize = pointSize;
    return old;
}

namespace {

// A limit set when v is above 0, back to the page extent when v is -1; 0 only reads.
int setLimit(int& limit, int extent, int v) {
    const int old = limit;
    if (v > 0) limit = v;
    else if (v == -1) limit = extent;
    return old;
}

}  // namespace

double CPrintPage::setLimitInches(int& limit, int extent, double inches, int axis) {
    const double old = ToInches(limit, axis);
    if (inches > 0) limit = ToDeviceUnits(inches, axis);
    else if (inches == -1.0) limit = extent;
    return old;
}

// PrintText draws nothing that starts past this limit, and regions created later are trimmed to
// it.
int CPrintPage::SetRightLimit(int units) { return setLimit(m_state.right, m_state.pageWidth, units); }

double CPrintPage::SetRightLimit(double inches) {
    return setLimitInches(m_state.right, m_state.pageWidth, inches, kHorizontal);
}

int CPrintPage::SetBottomLimit(int units) { return setLimit(m_state.bottom, m_state.pageHeight, units); }

double CPrintPage::SetBottomLimit(double inches) {
    return setLimitInches(m_state.bottom, m_state.pageHeight, inches, kVertical);
}

// A line reuses the rectangle fields: x and y are its start, right and bottom its end, which may
// lie above or left of the start.
void CPrintPage::DrawLine(int y1, int x1, int y2, int x2, int width, int penStyle) {
    WithSavedState([&] {
        m_state.y = y1;
        m_state.x = x1;
        m_state.bottom = y2;
        m_state.right = x2;
        if (unsigned(penStyle) != PF_KEEP) m_state.penStyle = penStyle;
        m_renderer.DrawLine(m_state, width);
    });
}

void CPrintPage::DrawLine(double y1, double x1, double y2, double x2, int width, int penStyle) {
    int a, b, c, d;
    toUnits(y1, x1, a, b);
    toUnits(y2, x2, c, d);
    DrawLine(a, b, c, d, width, penStyle);
}

// End points past the region's bottom or right are pulled back one coordinate at a time, which
// changes the slope of a slanted line instead of clipping it.
void CPrintPage::DrawLineInRegion(CPrintRegion* region, int y1, int x1, int y2, int x2, int width, int penStyle) {
    if (!region) return;
    WithShade(region->shade, [&] {
        DrawLine(std::min(region->contentTop + y1, region->bottom), std::min(region->contentLeft + x1, region->right),
                 std::min(region->contentTop + y2, region->bottom),
                 std::min(region->contentLeft + x2, region->right), width, penStyle);
    });
}

void CPrintPage::DrawBox(int top, int left, int bottom, int right, int width, int fill, int penStyle) {
    WithSavedState([&] {
        m_state.y = top;
        m_state.x = left;
        m_state.bottom = bottom;
        m_state.right = right;
        if (unsigned(penStyle) != PF_KEEP) m_state.penStyle = penStyle;
        if (unsigned(fill) != PF_KEEP) m_state.fill = fill;
        m_renderer.DrawBox(m_state, width);
    });
}

void CPrintPage::DrawBox(double top, double left, double bottom, double right, int width, int fill, int penStyle) {
    int t, l, b, r;
    toUnits(top, left, t, l);
    toUnits(bottom, right, b, r);
    DrawBox(t, l, b, r, width, fill, penStyle);
}

void CPrintPage::DrawBoxInRegion(CPrintRegion* region, int top, int left, int bottom, int right, int width, int fill,
                                 int penStyle) {
    if (!region) return;
    WithShade(region->shade, [&] {
        DrawBox(std::min(region->contentTop + top, region->bottom), std::min(region->contentLeft + left, region->right),
                std::min(region->contentTop + bottom, region->bottom),
                std::min(region->contentLeft + right, region->right), width, fill, penStyle);
    });
}

void CPrintPage::DrawCheckBox(std::string_view label, bool marked, int y, int x, int pointSize, bool labelFirst,
                              int width, int checkFill, unsigned flags) {
    const int size = pointSize > 0 ? pointSize : m_state.pointSize;
    // The box's sides equal the point size, computed per axis because the 1000-unit mode can have
    // units of different width and height: 18 points are a quarter inch, 150 units in pixel mode
    // at 600 dots per inch.
    const int sideX = ToDeviceUnits(size / 72.0, kHorizontal), sideY = ToDeviceUnits(size / 72.0, kVertical);
    const std::string text(label);
    int bx = x;
    // The label is text, never a format: a "%" in it prints as it stands.
    if (labelFirst) {
        Print(y, x, flags, pointSize, "%s", text.c_str());
        bx = GetTextEnd(true);
    } else {
        Print(y, x + 2 * sideX, flags, pointSize, "%s", text.c_str());
    }
    DrawBox(y, bx, y + sideY, bx + sideX, width, 0, 0);
    if (!marked) return;
    // The mark is either the same square drawn again with a brush or two diagonals that form an X.
    if (checkFill != 0) {
        DrawBox(y, bx, y + sideY, bx + sideX, width, checkFill, 0);
    } else {
        DrawLine(y, bx, y + sideY, bx + sideX, width, 0);
        DrawLine(y + sideY, bx, y, bx + sideX, width, 0);
    }
}

void CPrintPage::DrawCheckBox(std::string_view label, bool marked, double y, double x, int pointSize,
                              bool labelFirst, int width, int checkFill, unsigned flags) {
    int uy, ux;
    toUnits(y, x, uy, ux);
    DrawCheckBox(label, marked, uy, ux, pointSize, labelFirst, width, checkFill, flags);
}

// The page owns the region. Growing m_regions moves the unique_ptrs and not the regions, so
// pointers handed out earlier stay valid. The result is null when the rectangle leaves the page.
CPrintRegion* CPrintPage::CreateRegion(int top, int left, int bottom, int right, int shade) {
    auto region = std::make_unique<CPrintRegion>();
    region->shade = shade;
    // Create takes right before bottom, the reverse of this method's own order.
    if (!region->Create(this, top, left, right, bottom)) return nullptr;
    m_regions.push_back(std::move(region));
    return m_regions.back().get();
}

CPrintRegion* CPrintPage::CreateRegion(double top, double left, double bottom, double right, int shade) {
    int t, l, b, r;
    toUnits(top, left, t, l);
    toUnits(bottom, right, b, r);
    return CreateRegion(t, l, b, r, shade);
}

}  // namespace helmapp
