#pragma once
// The GDI-style device context over QPainter: mapping modes, pens, brushes and
// fonts selected by pointer, and the drawing calls with GDI's pixel rules
// (lines without their end point, rectangles and ellipses without their right
// and bottom edge, pies counter-clockwise from the first radial to the second).
// Four targets: a widget's paint event, an image saved as PNG, a printer or
// PDF file at a declared resolution, and a recording target that keeps every
// call and measures text by a fixed rule, so exact tests do not depend on the
// installed fonts.
//
// Objects are owned by their creator. SelectObject returns the object selected
// before (the DC's own default object at first); a caller selects it back
// before its object dies. An object destroyed while still selected is a fault
// of the caller: the DC falls back to its default and records the fault.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/types.h"

class QImage;
class QPainter;
class QPaintDevice;
class QPrinter;
class QWidget;

namespace ui {

class DC;

// Mapping modes.
inline constexpr int MM_TEXT = 1;
inline constexpr int MM_TWIPS = 6;
inline constexpr int MM_ANISOTROPIC = 8;

// Pen styles.
inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;
inline constexpr int PS_DOT = 2;
inline constexpr int PS_DASHDOT = 3;
inline constexpr int PS_DASHDOTDOT = 4;
inline constexpr int PS_NULL = 5;

// Brush styles.
inline constexpr int BS_SOLID = 0;
inline constexpr int BS_NULL = 1;

// Background modes.
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

// Stock objects.
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
inline constexpr int SYSTEM_FONT = 13;

// Device capabilities.
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
inline constexpr int PHYSICALWIDTH = 110;
inline constexpr int PHYSICALHEIGHT = 111;
inline constexpr int PHYSICALOFFSETX = 112;
inline constexpr int PHYSICALOFFSETY = 113;

// DrawText formats beyond those of ui/types.h.
inline constexpr unsigned DT_TOP = 0x0;
inline constexpr unsigned DT_EXPANDTABS = 0x40;
inline constexpr unsigned DT_NOCLIP = 0x100;
inline constexpr unsigned DT_CALCRECT = 0x400;

// Print orientations.
inline constexpr int DMORIENT_PORTRAIT = 1;
inline constexpr int DMORIENT_LANDSCAPE = 2;

// Font weights.
inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_BOLD = 700;

struct PenSpec {
    int style = PS_SOLID;
    int width = 1;  // logical units; 0 and 1 draw one device pixel
    COLORREF color = 0;
    friend bool operator==(const PenSpec&, const PenSpec&) = default;
};

struct BrushSpec {
    int style = BS_SOLID;
    COLORREF color = 0xFFFFFF;
    friend bool operator==(const BrushSpec&, const BrushSpec&) = default;
};

struct FontSpec {
    // Logical units: negative, the character height; positive, the height of
    // the character cell; 0, the default height.
    int height = 0;
    int escapement = 0;  // tenths of a degree, counter-clockwise
    int weight = FW_NORMAL;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int charSet = 0;
    int pitchAndFamily = 0;
    std::string face;
    // The stock font's height is in device pixels whatever the mapping mode.
    bool deviceHeight = false;
    friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

// A pen, brush or font. While it is selected into a DC it must live.
class GdiObject {
public:
    GdiObject() = default;
    virtual ~GdiObject();
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;
    bool IsCreated() const { return m_created; }

protected:
    bool m_created = false;

private:
    friend class DC;
    DC* m_selectedIn = nullptr;
};

class Pen : public GdiObject {
public:
    Pen() = default;
    Pen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    bool CreatePen(int style, int width, COLORREF color);
    const PenSpec& spec() const { return m_spec; }

private:
    PenSpec m_spec;
};

class Brush : public GdiObject {
public:
    Brush() = default;
    explicit Brush(COLORREF color) { CreateSolidBrush(color); }
    bool CreateSolidBrush(COLORREF color);
    bool CreateNullBrush();
    const BrushSpec& spec() const { return m_spec; }

private:
    BrushSpec m_spec;
};

class Font : public GdiObject {
public:
    Font() = default;
    // The arguments of CreateFont; precision, quality and orientation do not
    // change what is drawn here and are not kept.
    bool CreateFont(int height, int width, int escapement, int orientation, int weight, bool italic,
                    bool underline, bool strikeOut, int charSet, int outPrecision, int clipPrecision,
                    int quality, int pitchAndFamily, std::string_view face);
    bool CreateFontSpec(const FontSpec& spec);
    const FontSpec& spec() const { return m_spec; }

private:
    FontSpec m_spec;
};

// The stock objects, shared by every DC; never deleted.
GdiObject* GetStockObject(int id);

struct TextMetric {
    int tmHeight = 0;
    int tmAscent = 0;
    int tmDescent = 0;
    int tmAveCharWidth = 0;
    int tmMaxCharWidth = 0;
};

struct Size {
    int cx = 0, cy = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// A device-independent bitmap's header and colour table: uncompressed 1, 4,
// 8, 24 or 32 bits a pixel, rows bottom-up (a negative height: top-down),
// each row padded to four bytes; colours as 0x00RRGGBB.
struct DibInfo {
    int width = 0;
    int height = 0;
    int bitCount = 0;
    int compression = 0;
    std::vector<uint32_t> colors;
    // Bytes of one row of pixels.
    size_t Stride() const { return size_t((long(bitCount) * width + 31) / 32) * 4; }
};

class DC {
public:
    virtual ~DC();
    DC(const DC&) = delete;
    DC& operator=(const DC&) = delete;

    // Mapping. MM_TEXT: one logical unit is one device pixel, y downward;
    // MM_TWIPS: 1/1440 inch at the target's resolution, y upward, origin at
    // the top left of the target.
    // MM_ANISOTROPIC: device = (logical - window origin) x viewport extent /
    // window extent + viewport origin, on each axis.
    int SetMapMode(int mode);  // returns the previous mode
    int GetMapMode() const { return m_mapMode; }
    Point SetWindowOrg(int x, int y);  // each returns the previous value
    Size SetWindowExt(int cx, int cy);  // a zero extent is refused
    Point SetViewportOrg(int x, int y);
    Size SetViewportExt(int cx, int cy);
    Point GetWindowOrg() const { return m_winOrg; }
    Size GetWindowExt() const { return m_winExt; }
    Point GetViewportOrg() const { return m_vpOrg; }
    Size GetViewportExt() const { return m_vpExt; }
    void LPtoDP(Rect& rc) const;
    void DPtoLP(Rect& rc) const;
    // LOGPIXELSX/Y, HORZRES/VERTRES (the printable area in device pixels),
    // PHYSICALWIDTH/HEIGHT and PHYSICALOFFSETX/Y (the paper and where the
    // printable area starts on it); 0 for any other index.
    virtual int GetDeviceCaps(int index) const;
    // Printing DCs answer true; their orientation is DMORIENT_PORTRAIT or
    // DMORIENT_LANDSCAPE, 0 for a DC that does not print.
    virtual bool IsPrinting() const { return false; }
    virtual int PrintOrientation() const { return 0; }

    // The whole state (mapping, selected objects, colours, modes, position)
    // on a stack. SaveDC returns the new depth; RestoreDC(-1) the last saved,
    // RestoreDC(n) the state saved as depth n, dropping those after it. The
    // saved objects must live until restored or dropped.
    int SaveDC();
    bool RestoreDC(int saved);
    Point LPtoDP(Point p) const;
    Point DPtoLP(Point p) const;
    int DeviceResolution() const { return m_dpi; }
    // The size of the target in device pixels: the widget's client area, the
    // image, the printer page.
    Size TargetSize() const { return m_targetSize; }

    // Objects. SelectObject returns the previous object of the same kind.
    Pen* SelectObject(Pen* pen);
    Brush* SelectObject(Brush* brush);
    Font* SelectObject(Font* font);
    GdiObject* SelectStockObject(int id);
    Pen* CurrentPen() const { return m_pen; }
    Brush* CurrentBrush() const { return m_brush; }
    Font* CurrentFont() const { return m_font; }

    COLORREF SetTextColor(COLORREF c);
    COLORREF GetTextColor() const { return m_textColor; }
    COLORREF SetBkColor(COLORREF c);
    COLORREF GetBkColor() const { return m_bkColor; }
    int SetBkMode(int mode);
    int GetBkMode() const { return m_bkMode; }

    // Drawing, in logical units.
    Point MoveTo(int x, int y);  // returns the previous position
    Point MoveTo(Point p) { return MoveTo(p.x, p.y); }
    bool LineTo(int x, int y);   // the end point itself is not drawn
    bool LineTo(Point p) { return LineTo(p.x, p.y); }
    Point GetCurrentPosition() const { return m_position; }
    bool Rectangle(int l, int t, int r, int b);
    bool Rectangle(const Rect& rc) { return Rectangle(rc.left, rc.top, rc.right, rc.bottom); }
    bool Ellipse(int l, int t, int r, int b);
    bool Polygon(const Point* points, int count);  // alternate fill
    bool Polygon(const std::vector<Point>& points) { return Polygon(points.data(), int(points.size())); }
    bool Pie(int l, int t, int r, int b, int x1, int y1, int x2, int y2);
    bool Pie(const Rect& rc, Point a, Point b) { return Pie(rc.left, rc.top, rc.right, rc.bottom, a.x, a.y, b.x, b.y); }
    void FillRect(const Rect& rc, Brush* brush);  // no outline
    // The text's top-left cell corner at (x, y); text colour, and the
    // background colour behind it when the mode is OPAQUE.
    bool TextOut(int x, int y, std::string_view text);
    // Text laid out in a rectangle by the DT_ format: lines broken at "\n"
    // (and at words with DT_WORDBREAK, inside a word too long for a line),
    // aligned, clipped to the rectangle unless DT_NOCLIP; "&" marks an
    // accelerator unless DT_NOPREFIX. Returns the height of the text;
    // DT_CALCRECT draws nothing and sets the rectangle's right and bottom to
    // the text's extent.
    int DrawText(std::string_view text, Rect& rc, unsigned format);
    // Pixels of a bitmap stretched from its source rectangle (in bitmap
    // pixels, y from the bottom row as stored) into the destination.
    // Refused (false) for a bitmap it cannot read or bits shorter than its rows.
    bool StretchDIBits(int x, int y, int w, int h, int sx, int sy, int sw, int sh, const void* bits,
                       size_t bitsLen, const DibInfo& info);

    bool GetTextMetrics(TextMetric& tm) const;
    Size GetTextExtent(std::string_view text) const;

    // Printing; the other targets accept the calls and do nothing.
    virtual int StartDoc(std::string_view docName);
    virtual int StartPage();
    virtual int EndPage();
    virtual int EndDoc();

    // Faults of the callers seen by this DC (an object deleted while selected).
    const std::vector<std::string>& Faults() const { return m_faults; }

protected:
    DC(Size targetSize, int dpi);

    // Device-side operations, in device pixels, the spans already normalised
    // (left < right, top < bottom) and exclusive of right and bottom.
    struct State {
        PenSpec pen;      // the width in device pixels, at least 1
        BrushSpec brush;
        FontSpec font;    // as selected, logical units
        COLORREF textColor;
        COLORREF bkColor;
        int bkMode;
    };
    virtual void devLine(Point from, Point to, const State& st) = 0;
    virtual void devRectangle(const Rect& rc, const State& st, bool outline) = 0;
    virtual void devEllipse(const Rect& rc, const State& st) = 0;
    virtual void devPolygon(const std::vector<Point>& pts, const State& st) = 0;
    // Angles in degrees counter-clockwise from three o'clock as seen on the
    // device; span in (0, 360].
    virtual void devPie(const Rect& rc, double startDeg, double spanDeg, const State& st) = 0;
    virtual void devText(Point topLeft, std::string_view text, const State& st) = 0;
    // Drawing is cut to the rectangle; null lifts the cut.
    virtual void devClip(const Rect*) {}
    // The bitmap as an image, drawn into the device rectangle.
    virtual void devImage(const Rect&, const std::vector<uint32_t>&, int, int) {}
    // Metrics and widths of a font as selected, in logical units.
    virtual TextMetric fontMetrics(const FontSpec& font) const = 0;
    virtual int textWidth(const FontSpec& font, std::string_view text) const = 0;

    // Hooks for the recording target: a call with its logical and device points.
    virtual void noteCall(std::string_view, const std::vector<Point>&, const std::vector<Point>&,
                          std::string_view, const BrushSpec* = nullptr) {}

    State state() const;
    double devScale() const;  // device pixels per logical unit
    // The DT_ format of the call being noted (DrawText only).
    unsigned m_callFormat = 0;
public:
    // A font's height in device pixels (negative: character height) and in
    // logical units, the stock font's device height taken into account.
    int fontDeviceHeight(const FontSpec& font) const;
    int fontLogicalHeight(const FontSpec& font) const;
protected:

    void setTargetSize(Size s) { m_targetSize = s; }

private:
    friend class GdiObject;
    void objectDeleted(GdiObject* obj);
    void changeSelection(GdiObject* from, GdiObject* to);
    template <class T>
    T* select(T*& slot, T* obj);
    Rect devRect(int l, int t, int r, int b) const;
    std::vector<std::string> layoutLines(const std::string& s, int width, unsigned fmt) const;

    Size m_targetSize;
    int m_dpi;
    int m_mapMode = MM_TEXT;
    Point m_winOrg{0, 0}, m_vpOrg{0, 0};
    Size m_winExt{1, 1}, m_vpExt{1, 1};
    struct Saved;
    std::vector<Saved> m_saved;
    Pen* m_pen;
    Brush* m_brush;
    Font* m_font;
    COLORREF m_textColor = 0;
    COLORREF m_bkColor = 0xFFFFFF;
    int m_bkMode = OPAQUE;
    Point m_position;
    std::vector<std::string> m_faults;
};

// The DC of a QPainter-backed target. Holds the painter the target opened.
class PainterDC : public DC {
public:
    struct FontCache;

protected:
    PainterDC(Size targetSize, int dpi);
    ~PainterDC() override;
    QPainter& painter() const { return *m_painter; }
    std::unique_ptr<QPainter> m_painter;
    QPaintDevice* m_device = nullptr;
    std::unique_ptr<FontCache> m_fonts;
    // The pages are shown scaled on screen (a preview): bold that the font
    // engine makes up for a face without a bold style is drawn as outlines,
    // which scale with the page; as glyphs it is thickened for the page's
    // size and smears once scaled down.
    bool m_scaledOnScreen = false;

    void devLine(Point from, Point to, const State& st) override;
    void devRectangle(const Rect& rc, const State& st, bool outline) override;
    void devEllipse(const Rect& rc, const State& st) override;
    void devPolygon(const std::vector<Point>& pts, const State& st) override;
    void devPie(const Rect& rc, double startDeg, double spanDeg, const State& st) override;
    void devText(Point topLeft, std::string_view text, const State& st) override;
    void devClip(const Rect* rc) override;
    void devImage(const Rect& rc, const std::vector<uint32_t>& argb, int w, int h) override;
    TextMetric fontMetrics(const FontSpec& font) const override;
    int textWidth(const FontSpec& font, std::string_view text) const override;
};

// Drawing into a widget from its paint event; the client area is the target.
class WidgetDC : public PainterDC {
public:
    explicit WidgetDC(QWidget* widget);
    ~WidgetDC() override;
};

// Drawing into an image filled with white; 96 dpi unless said.
class ImageDC : public PainterDC {
public:
    ImageDC(int width, int height, int dpi = 96);
    ~ImageDC() override;
    // The picture so far (the painter is flushed first).
    const QImage& Image();
    bool SavePng(const std::string& path);
    COLORREF PixelAt(int x, int y);  // device pixel, as 0x00BBGGRR

private:
    std::unique_ptr<QImage> m_image;
};

// A printer; with an output file name the pages go to a PDF file. The page is
// A4 portrait at the declared resolution. Drawing happens between StartPage
// and EndPage inside StartDoc and EndDoc.
class PrinterDC : public PainterDC {
public:
    // Without a PDF path the pages go to the printer of that name (the
    // default printer when empty).
    PrinterDC(const std::string& pdfPath, int dpi = 300, int orientation = DMORIENT_PORTRAIT,
              const std::string& printerName = {});
    // A printer someone else made (an installed printer, a preview's): its
    // resolution, orientation and page as they are set.
    explicit PrinterDC(QPrinter& target);
    ~PrinterDC() override;
    bool IsPrinting() const override { return true; }
    int PrintOrientation() const override { return m_orientation; }
    int Pages() const { return m_pages; }
    void SetCopies(int copies);
    // The printer is a preview's, whose pages are shown scaled down.
    void SetShownScaled(bool on) { m_scaledOnScreen = on; }
    int StartDoc(std::string_view docName) override;
    int StartPage() override;
    int EndPage() override;
    int EndDoc() override;

private:
    std::unique_ptr<QPrinter> m_owned;
    QPrinter* m_printer;
    int m_orientation;
    int m_pages = 0;
    bool m_inDoc = false;
};

// One call kept by the recording target.
struct DrawCall {
    // "MoveTo", "LineTo", "Rectangle", "Ellipse", "Polygon", "Pie", "FillRect", "TextOut",
    // "DrawText" (the rectangle and format; its lines follow as TextOut),
    // "StretchDIBits" (destination corners, then the source size as a point)
    std::string op;
    std::vector<Point> logical;  // LineTo: from, to; rectangles: top-left, bottom-right; Pie: corners and radials
    unsigned format = 0;
    std::vector<Point> device;
    std::string text;
    PenSpec pen;
    BrushSpec brush;
    FontSpec font;  // as selected, the height in logical units
    COLORREF textColor = 0;
    COLORREF bkColor = 0;
    int bkMode = OPAQUE;
};

// Keeps every call. Text is measured by a fixed rule: a character of two GBK
// bytes is as wide as the font's height, one of one byte half as wide; the
// cell height is the font's height (|height|, or 16 device pixels for the
// default font).
class RecordingDC : public DC {
public:
    RecordingDC(int width, int height, int dpi = 96);
    ~RecordingDC() override;
    const std::vector<DrawCall>& Calls() const { return m_calls; }
    void Clear() { m_calls.clear(); }
    std::vector<DrawCall> CallsOf(std::string_view op) const;
    int StartDoc(std::string_view docName) override;
    int StartPage() override;
    int EndPage() override;
    int EndDoc() override;
    int Pages() const { return m_pages; }
    // A recording of a printed page: printing, with that orientation.
    void SetPrinting(int orientation) { m_orientation = orientation; }
    bool IsPrinting() const override { return m_orientation != 0; }
    int PrintOrientation() const override { return m_orientation; }

protected:
    void devLine(Point, Point, const State&) override {}
    void devRectangle(const Rect&, const State&, bool) override {}
    void devEllipse(const Rect&, const State&) override {}
    void devPolygon(const std::vector<Point>&, const State&) override {}
    void devPie(const Rect&, double, double, const State&) override {}
    void devText(Point, std::string_view, const State&) override {}
    TextMetric fontMetrics(const FontSpec& font) const override;
    int textWidth(const FontSpec& font, std::string_view text) const override;
    void noteCall(std::string_view op, const std::vector<Point>& logical, const std::vector<Point>& device,
                  std::string_view text, const BrushSpec* brush) override;

private:
    std::vector<DrawCall> m_calls;
    int m_pages = 0;
    int m_orientation = 0;
};

}  // namespace ui
