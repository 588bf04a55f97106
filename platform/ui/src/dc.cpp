// The device context: mapping, object selection and GDI's pixel rules, shared
// by every target; the targets draw in device pixels.
#include "ui/dc.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ui {

namespace {

Pen g_blackPen(PS_SOLID, 1, 0);
Pen g_whitePen(PS_SOLID, 1, 0xFFFFFF);
Pen g_nullPen(PS_NULL, 1, 0);
Brush g_whiteBrush(0xFFFFFF);
Brush g_ltGrayBrush(RGB(192, 192, 192));
Brush g_grayBrush(RGB(128, 128, 128));
Brush g_dkGrayBrush(RGB(64, 64, 64));
Brush g_blackBrush(0);
Brush g_nullBrush;
bool g_nullBrushMade = g_nullBrush.CreateNullBrush();

Font& systemFont() {
    static Font font;
    if (!font.IsCreated()) {
        FontSpec spec;
        spec.height = 16;
        spec.weight = FW_BOLD;
        spec.face = "宋体";
        spec.deviceHeight = true;
        font.CreateFontSpec(spec);
    }
    return font;
}

double angleOf(Point p, double cx, double cy) {
    // Device y grows downward; counter-clockwise as seen is the mathematical sense.
    double a = std::atan2(-(p.y - cy), p.x - cx) * 180.0 / 3.14159265358979323846;
    return a < 0 ? a + 360.0 : a;
}

}  // namespace

GdiObject::~GdiObject() {
    if (m_selectedIn) m_selectedIn->objectDeleted(this);
}

bool Pen::CreatePen(int style, int width, COLORREF color) {
    m_spec = PenSpec{style, width, color & 0xFFFFFF};
    m_created = true;
    return true;
}

bool Brush::CreateSolidBrush(COLORREF color) {
    m_spec = BrushSpec{BS_SOLID, color & 0xFFFFFF};
    m_created = true;
    return true;
}

bool Brush::CreateNullBrush() {
    m_spec = BrushSpec{BS_NULL, 0};
    m_created = true;
    return true;
}

bool Font::CreateFont(int height, int, int escapement, int, int weight, bool italic, bool underline,
                      bool strikeOut, int charSet, int, int, int, int pitchAndFamily, std::string_view face) {
    FontSpec spec;
    spec.height = height;
    spec.escapement = escapement;
    spec.weight = weight == 0 ? FW_NORMAL : weight;
    spec.italic = italic;
    spec.underline = underline;
    spec.strikeOut = strikeOut;
    spec.charSet = charSet;
    spec.pitchAndFamily = pitchAndFamily;
    spec.face = std::string(face);
    return CreateFontSpec(spec);
}

bool Font::CreateFontSpec(const FontSpec& spec) {
    m_spec = spec;
    m_created = true;
    return true;
}

GdiObject* GetStockObject(int id) {
    switch (id) {
    case WHITE_BRUSH: return &g_whiteBrush;
    case LTGRAY_BRUSH: return &g_ltGrayBrush;
    case GRAY_BRUSH: return &g_grayBrush;
    case DKGRAY_BRUSH: return &g_dkGrayBrush;
    case BLACK_BRUSH: return &g_blackBrush;
    case NULL_BRUSH: return g_nullBrushMade ? &g_nullBrush : nullptr;
    case WHITE_PEN: return &g_whitePen;
    case BLACK_PEN: return &g_blackPen;
    case NULL_PEN: return &g_nullPen;
    case SYSTEM_FONT: return &systemFont();
    default: return nullptr;
    }
}

DC::DC(Size targetSize, int dpi)
    : m_targetSize(targetSize), m_dpi(dpi > 0 ? dpi : 96), m_pen(&g_blackPen), m_brush(&g_whiteBrush),
      m_font(&systemFont()) {}

DC::~DC() {
    for (GdiObject* o : {static_cast<GdiObject*>(m_pen), static_cast<GdiObject*>(m_brush),
                         static_cast<GdiObject*>(m_font)})
        if (o && o->m_selectedIn == this) o->m_selectedIn = nullptr;
}

int DC::SetMapMode(int mode) {
    int old = m_mapMode;
    if (mode == MM_TEXT || mode == MM_TWIPS) m_mapMode = mode;
    return old;
}

double DC::devScale() const { return m_mapMode == MM_TWIPS ? m_dpi / 1440.0 : 1.0; }

Point DC::LPtoDP(Point p) const {
    if (m_mapMode == MM_TEXT) return p;
    double s = devScale();
    return {int(std::lround(p.x * s)), int(std::lround(-p.y * s))};
}

Point DC::DPtoLP(Point p) const {
    if (m_mapMode == MM_TEXT) return p;
    double s = devScale();
    return {int(std::lround(p.x / s)), int(std::lround(-p.y / s))};
}

int DC::fontDeviceHeight(const FontSpec& font) const {
    if (font.deviceHeight) return font.height;
    return int(std::lround(font.height * devScale()));
}

int DC::fontLogicalHeight(const FontSpec& font) const {
    if (!font.deviceHeight) return font.height;
    return int(std::lround(font.height / devScale()));
}

void DC::changeSelection(GdiObject* from, GdiObject* to) {
    if (from && from->m_selectedIn == this) from->m_selectedIn = nullptr;
    // Stock objects are shared by every DC and never die.
    if (to && to->m_selectedIn == nullptr && to != &g_blackPen && to != &g_whitePen && to != &g_nullPen &&
        to != &g_whiteBrush && to != &g_ltGrayBrush && to != &g_grayBrush && to != &g_dkGrayBrush &&
        to != &g_blackBrush && to != &g_nullBrush && to != &systemFont())
        to->m_selectedIn = this;
}

template <class T>
T* DC::select(T*& slot, T* obj) {
    if (!obj) return nullptr;
    T* old = slot;
    changeSelection(old, obj);
    slot = obj;
    return old;
}

Pen* DC::SelectObject(Pen* pen) { return select(m_pen, pen); }
Brush* DC::SelectObject(Brush* brush) { return select(m_brush, brush); }
Font* DC::SelectObject(Font* font) { return select(m_font, font); }

GdiObject* DC::SelectStockObject(int id) {
    GdiObject* o = GetStockObject(id);
    if (auto* p = dynamic_cast<Pen*>(o)) return SelectObject(p);
    if (auto* b = dynamic_cast<Brush*>(o)) return SelectObject(b);
    if (auto* f = dynamic_cast<Font*>(o)) return SelectObject(f);
    return nullptr;
}

void DC::objectDeleted(GdiObject* obj) {
    if (obj == m_pen) {
        m_faults.push_back("a pen was deleted while selected");
        m_pen = &g_blackPen;
    } else if (obj == m_brush) {
        m_faults.push_back("a brush was deleted while selected");
        m_brush = &g_whiteBrush;
    } else if (obj == m_font) {
        m_faults.push_back("a font was deleted while selected");
        m_font = &systemFont();
    }
}

COLORREF DC::SetTextColor(COLORREF c) {
    COLORREF old = m_textColor;
    m_textColor = c & 0xFFFFFF;
    return old;
}

COLORREF DC::SetBkColor(COLORREF c) {
    COLORREF old = m_bkColor;
    m_bkColor = c & 0xFFFFFF;
    return old;
}

int DC::SetBkMode(int mode) {
    int old = m_bkMode;
    if (mode == OPAQUE || mode == TRANSPARENT) m_bkMode = mode;
    return old;
}

DC::State DC::state() const {
    State st{m_pen->spec(), m_brush->spec(), m_font->spec(), m_textColor, m_bkColor, m_bkMode};
    int w = int(std::lround(st.pen.width * devScale()));
    st.pen.width = w < 1 ? 1 : w;
    return st;
}

Rect DC::devRect(int l, int t, int r, int b) const {
    Point a = LPtoDP({l, t}), c = LPtoDP({r, b});
    return {std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
}

Point DC::MoveTo(int x, int y) {
    Point old = m_position;
    m_position = {x, y};
    Point p = LPtoDP(m_position);
    noteCall("MoveTo", {m_position}, {p}, {});
    return old;
}

bool DC::LineTo(int x, int y) {
    Point from = m_position, to{x, y};
    Point a = LPtoDP(from), b = LPtoDP(to);
    noteCall("LineTo", {from, to}, {a, b}, {});
    m_position = to;
    if (m_pen->spec().style != PS_NULL && a != b) devLine(a, b, state());
    return true;
}

bool DC::Rectangle(int l, int t, int r, int b) {
    Rect rc = devRect(l, t, r, b);
    noteCall("Rectangle", {{l, t}, {r, b}}, {{rc.left, rc.top}, {rc.right, rc.bottom}}, {});
    if (rc.Width() > 0 && rc.Height() > 0) devRectangle(rc, state(), m_pen->spec().style != PS_NULL);
    return true;
}

bool DC::Ellipse(int l, int t, int r, int b) {
    Rect rc = devRect(l, t, r, b);
    noteCall("Ellipse", {{l, t}, {r, b}}, {{rc.left, rc.top}, {rc.right, rc.bottom}}, {});
    if (rc.Width() > 0 && rc.Height() > 0) devEllipse(rc, state());
    return true;
}

bool DC::Polygon(const Point* points, int count) {
    if (!points || count < 2) return false;
    std::vector<Point> logical(points, points + count), device;
    device.reserve(logical.size());
    for (Point p : logical) device.push_back(LPtoDP(p));
    noteCall("Polygon", logical, device, {});
    devPolygon(device, state());
    return true;
}

bool DC::Pie(int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
    Rect rc = devRect(l, t, r, b);
    Point a = LPtoDP({x1, y1}), c = LPtoDP({x2, y2});
    noteCall("Pie", {{l, t}, {r, b}, {x1, y1}, {x2, y2}}, {{rc.left, rc.top}, {rc.right, rc.bottom}, a, c}, {});
    if (rc.Width() <= 0 || rc.Height() <= 0) return true;
    double cx = (rc.left + rc.right) / 2.0, cy = (rc.top + rc.bottom) / 2.0;
    double start = angleOf(a, cx, cy), end = angleOf(c, cx, cy);
    double span = end - start;
    while (span <= 1e-9) span += 360.0;  // equal radials: the whole disc
    if (span > 360.0) span = 360.0;
    devPie(rc, start, span, state());
    return true;
}

void DC::FillRect(const Rect& r, Brush* brush) {
    Rect rc = devRect(r.left, r.top, r.right, r.bottom);
    State st = state();
    if (brush) st.brush = brush->spec();
    noteCall("FillRect", {{r.left, r.top}, {r.right, r.bottom}}, {{rc.left, rc.top}, {rc.right, rc.bottom}}, {},
             &st.brush);
    if (rc.Width() > 0 && rc.Height() > 0) devRectangle(rc, st, false);
}

bool DC::TextOut(int x, int y, std::string_view text) {
    Point p = LPtoDP({x, y});
    noteCall("TextOut", {{x, y}}, {p}, text);
    if (!text.empty()) devText(p, text, state());
    return true;
}

bool DC::GetTextMetrics(TextMetric& tm) const {
    tm = fontMetrics(m_font->spec());
    return true;
}

Size DC::GetTextExtent(std::string_view text) const {
    return {textWidth(m_font->spec(), text), fontMetrics(m_font->spec()).tmHeight};
}

int DC::StartDoc(std::string_view) { return 1; }
int DC::StartPage() { return 1; }
int DC::EndPage() { return 1; }
int DC::EndDoc() { return 1; }

}  // namespace ui
