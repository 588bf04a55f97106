#pragma once
// The page-drawing library of the printed reports: one CPrintPage draws one
// page on one device context, positions in page units (ints) or inches
// (doubles), text sized in points for the device's real resolution, so the
// same code lays out paper and preview alike.
#include <array>
#include <cstdarg>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/dc.h"

namespace helmapp {

enum PrintFlags : unsigned {
    PF_BOLD = 0x001,
    PF_ITALIC = 0x002,
    PF_UNDERLINE = 0x004,
    PF_STRIKEOUT = 0x008,
    PF_BOXED = 0x010,
    PF_LEFT = 0x020,
    PF_RIGHT = 0x040,
    PF_CENTER = 0x080,
    PF_EXPANDTABS = 0x100,
    PF_SINGLELINE = 0x200,
    PF_NOCLIP = 0x400,
    PF_VCENTER = 0x800,
};
// A flags, fill or pen-style argument that keeps the current value.
inline constexpr unsigned PF_KEEP = 0xFFFF;
// Axes of the unit conversions.
inline constexpr int kHorizontal = 8;
inline constexpr int kVertical = 10;
inline constexpr int kStateDepth = 10;
// A formatted text stays below this many bytes; longer ones are cut.
inline constexpr size_t kFormatBuffer = 5124;

struct PrintState {
    ui::DC* dc = nullptr;
    int x = 0, y = 0, right = 0, bottom = 0;
    int pointSize = 10;
    std::string text;
    unsigned flags = PF_LEFT | PF_NOCLIP;
    int fill = 0;
    int penStyle = 0;
    std::string faceName = "Times New Roman";
    int pageWidth = 0, pageHeight = 0;
    int lastRight = 0, lastHeight = 10;
    ui::Rect lastRect;
    int xOffset = 0;
    ui::TextMetric* textMetrics = nullptr;
};

class CPrintPage;
struct CPrintTable;

// Does the drawing for a page: text, lines, boxes and fills in the state's
// rectangle, with the page's centring offset.
class CPrintRenderer {
public:
    explicit CPrintRenderer(CPrintPage& page) : m_page(page) {}
    virtual ~CPrintRenderer() = default;
    // The text's extent into the state's lastRect, drawing nothing.
    virtual void MeasureText(PrintState& st, double spacing);
    virtual int DrawText(PrintState& st, double spacing);
    virtual void DrawLine(PrintState& st, int width);
    virtual void DrawBox(PrintState& st, int width);
    virtual void FillBox(PrintState& st);
    int escapement = 0;

private:
    ui::Rect deviceRect(const PrintState& st, bool cutAtPage) const;
    void makeFont(const PrintState& st, ui::Font& font, int esc) const;
    void storeMeasured(PrintState& st, ui::Rect measured) const;
    CPrintPage& m_page;
};

class CPrintRegion {
public:
    virtual ~CPrintRegion() = default;
    virtual bool Create(CPrintPage* page, int top, int left, int right, int bottom);
    virtual void DrawTitle(std::string_view text, int pointSize, unsigned flags, int fill);
    virtual void DrawFrame();

    int contentTop = 0, contentLeft = 0;
    int top = 0, left = 0, right = 0, bottom = 0;
    int shade = 0;
    CPrintPage* page = nullptr;
};

class CPrintPage {
public:
    using Formatter = std::function<std::string(uint32_t)>;

    // The rectangle is the printable area in device units; mapMode 8 is
    // MM_ANISOTROPIC (a 1000 by 1000 page), anything else MM_TEXT.
    CPrintPage(int left, int top, int right, int bottom, ui::DC* dc, int mapMode);
    virtual ~CPrintPage();
    CPrintPage(const CPrintPage&) = delete;
    CPrintPage& operator=(const CPrintPage&) = delete;

    Formatter SetFormatter(Formatter f);
    // Text at the state's y; x = -1 continues at the end of the last text.
    // Returns the bottom of the printed text, or the current y when nothing
    // was printed.
    int PrintText(std::string_view text, int x, unsigned flags, int pointSize);

    // Formatted texts: the next y (bottom of the text plus the spacing extra).
    int Print(int y, int x, const char* fmt, ...) __attribute__((format(printf, 4, 5)));
    double Print(double y, double x, const char* fmt, ...) __attribute__((format(printf, 4, 5)));
    int Print(int y, int x, unsigned flags, int pointSize, const char* fmt, ...)
        __attribute__((format(printf, 6, 7)));
    double Print(double y, double x, unsigned flags, int pointSize, const char* fmt, ...)
        __attribute__((format(printf, 6, 7)));
    int PrintContinued(int y, int& x, unsigned flags, int pointSize, const char* fmt, ...)
        __attribute__((format(printf, 6, 7)));
    double PrintContinued(double y, double& x, unsigned flags, int pointSize, const char* fmt, ...)
        __attribute__((format(printf, 6, 7)));
    int PrintValue(int y, int x, uint32_t value);
    double PrintValue(double y, double x, uint32_t value);
    int PrintValue(int y, int x, unsigned flags, int pointSize, uint32_t value);
    double PrintValue(double y, double x, unsigned flags, int pointSize, uint32_t value);
    // Relative to a region's content origin, inside its limits: the height
    // printed, measured from the region's content top.
    int PrintInRegion(CPrintRegion* region, int dy, int dx, unsigned flags, int pointSize, const char* fmt, ...)
        __attribute__((format(printf, 7, 8)));
    double PrintInRegion(CPrintRegion* region, double dy, double dx, unsigned flags, int pointSize, const char* fmt,
                         ...) __attribute__((format(printf, 7, 8)));
    int PrintValueInRegion(CPrintRegion* region, int dy, int dx, unsigned flags, int pointSize, uint32_t value);
    void PrintTextInRect(int top, int left, int bottom, int right, unsigned flags, int pointSize,
                         std::string_view text);
    void PrintTextInRect(double top, double left, double bottom, double right, unsigned flags, int pointSize,
                         std::string_view text);
    void PrintValueInRect(int top, int left, int bottom, int right, unsigned flags, int pointSize, uint32_t value);
    void PrintTextInRegionRect(CPrintRegion* region, int top, int left, int bottom, int right, unsigned flags,
                               int pointSize, std::string_view text);
    void PrintTextInRegionRect(CPrintRegion* region, double top, double left, double bottom, double right,
                               unsigned flags, int pointSize, std::string_view text);

    double SetLineSpacing(double factor);
    std::string SetFontFace(const char* name);
    int GetTextEnd(bool withGap) const;
    double GetTextEndInches(bool withGap) const;
    ui::COLORREF SetTextColor(ui::COLORREF c);
    int SetFontSize(int pointSize);
    int SetRightLimit(int units);
    double SetRightLimit(double inches);
    int SetBottomLimit(int units);
    double SetBottomLimit(double inches);

    void DrawLine(int y1, int x1, int y2, int x2, int width, int penStyle);
    void DrawLine(double y1, double x1, double y2, double x2, int width, int penStyle);
    void DrawLineInRegion(CPrintRegion* region, int y1, int x1, int y2, int x2, int width, int penStyle);
    void DrawBox(int top, int left, int bottom, int right, int width, int fill, int penStyle);
    void DrawBox(double top, double left, double bottom, double right, int width, int fill, int penStyle);
    void DrawBoxInRegion(CPrintRegion* region, int top, int left, int bottom, int right, int width, int fill,
                         int penStyle);
    void DrawCheckBox(std::string_view label, bool marked, int y, int x, int pointSize, bool labelFirst, int width,
                      int checkFill, unsigned flags);
    void DrawCheckBox(std::string_view label, bool marked, double y, double x, int pointSize, bool labelFirst,
                      int width, int checkFill, unsigned flags);

    void PrintTable(CPrintTable* table);
    void PrintTableCell(CPrintTable* table, int row, int column, int pointSize, unsigned flags, const char* fmt, ...)
        __attribute__((format(printf, 7, 8)));

    // The region, owned by the page, or null when it does not fit the page.
    CPrintRegion* CreateRegion(int top, int left, int bottom, int right, int shade);
    CPrintRegion* CreateRegion(double top, double left, double bottom, double right, int shade);

    void PrintBitmap(int top, int left, int bottom, int right, const std::string& fileName);
    void PrintBitmap(double top, double left, double bottom, double right, const std::string& fileName);

    // The state stack holds ten states; an eleventh is refused (false).
    bool SaveState();
    void RestoreState();
    int ToDeviceUnits(double inches, int axis) const;
    double ToInches(int units, int axis) const;
    static int GetPrinterOrientation(const ui::DC* dc);

    ui::DC* GetDC() const { return m_state.dc; }
    PrintState& State() { return m_state; }
    const PrintState& State() const { return m_state; }
    int StateDepth() const { return m_top + 1; }
    int LogPixelsX() const { return m_logPixelsX; }
    int LogPixelsY() const { return m_logPixelsY; }
    int Orientation() const { return m_orientation; }
    double LineSpacing() const { return m_lineSpacing; }
    double PageWidthInches() const { return m_pageWidthInches; }
    double PageHeightInches() const { return m_pageHeightInches; }
    const ui::TextMetric& TextMetrics() const { return m_textMetrics; }
    CPrintRenderer& Renderer() { return m_renderer; }
    void SetTextEnd(int end) { m_textEnd = end; }

    // The spacing extra a returned y carries for the current point size.
    int SpacingExtra() const;
    // Runs f with the state saved, and restores it; nothing when the stack is full.
    template <class F>
    void WithSavedState(F&& f) {
        if (!SaveState()) return;
        f();
        RestoreState();
    }
    // The region's shade rule around f: a transparent background when shaded,
    // white text when darker than light grey.
    template <class F>
    void WithShade(int shade, F&& f) {
        ui::DC* dc = m_state.dc;
        int oldMode = shade != 0 ? dc->SetBkMode(ui::TRANSPARENT) : dc->GetBkMode();
        ui::COLORREF oldColor = shade > 2 ? dc->SetTextColor(0xFFFFFF) : dc->GetTextColor();
        f();
        dc->SetBkMode(oldMode);
        dc->SetTextColor(oldColor);
    }

private:
    std::string formatV(const char* fmt, va_list args) const __attribute__((format(printf, 2, 0)));
    int printAt(int y, int x, unsigned flags, int pointSize, std::string_view text);
    int printInRegion(CPrintRegion* region, int dy, int dx, unsigned flags, int pointSize, std::string_view text);
    void textInRect(int top, int left, int bottom, int right, unsigned flags, int pointSize, std::string_view text);
    void textInRegionRect(CPrintRegion* region, int top, int left, int bottom, int right, unsigned flags,
                          int pointSize, std::string_view text, bool setEnd);
    void toUnits(double y, double x, int& uy, int& ux) const;
    double setLimitInches(int& limit, int extent, double inches, int axis);

    CPrintRenderer m_renderer;
    PrintState m_state;
    std::array<PrintState, kStateDepth> m_stack;
    int m_top = -1;
    int m_logPixelsX = 96, m_logPixelsY = 96;
    int m_textEnd = 0;
    ui::TextMetric m_textMetrics;
    int m_orientation = 0;
    Formatter m_formatter;
    double m_lineSpacing = 1.0;
    double m_pageWidthInches = 0, m_pageHeightInches = 0;
    std::vector<std::unique_ptr<CPrintRegion>> m_regions;
};

// The stock brush of a fill value: the first bit set of grey, light grey,
// dark grey, black; hollow without one.
int FillStockBrush(int fill);
// The pen style of a line (all five styles) or a box (dashed, dotted, solid).
int LinePenStyle(int penStyle);
int BoxPenStyle(int penStyle);

}  // namespace helmapp
