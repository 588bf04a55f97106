// The device context: mapping, object selection and GDI's pixel rules, shared
// by every target; the targets draw in device pixels.
#include "ui/dc.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "win/gbk.h"

namespace ui {

// One level of SaveDC. Pen, brush and font are kept as bare pointers, so an object selected when
// saving has to be alive when RestoreDC selects it again.
struct DC::Saved {
    int mapMode;
    Point winOrg, vpOrg;
    Size winExt, vpExt;
    Pen* pen;
    Brush* brush;
    Font* font;
    COLORREF textColor, bkColor;
    int bkMode;
    Point position;
};

namespace {

// Stock objects, handed out by address from GetStockObject. changeSelection compares against these
// addresses, so a stock object added here has to be added there too.
Pen g_blackPen(PS_SOLID, 1, 0);
Pen g_whitePen(PS_SOLID, 1, 0xFFFFFF);
Pen g_nullPen(PS_NULL, 1, 0);
Brush g_whiteBrush(0xFFFFFF);
Brush g_ltGrayBrush(RGB(192, 192, 192));
Brush g_grayBrush(RGB(128, 128, 128));
Brush g_dkGrayBrush(RGB(64, 64, 64));
Brush g_blackBrush(0);
Brush g_nullBrush;
// Makes the null brush during static initialisation. It has to stand after g_nullBrush, because
// objects in one file are initialised in the order of their definitions.
bool g_nullBrushMade = g_nullBrush.CreateNullBrush();

// Created on first use. The height of 16 is in device pixels, so no mapping mode scales it.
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

// Degrees from 0 up to 360, with 0 to the right of the centre. The point (50, 0) about the centre
// (50, 50) lies straight above it: atan2(50, 0) gives 90.
double angleOf(Point p, double cx, double cy) {
    // Device y grows downward; counter-clockwise as seen is the mathematical sense.
    double a = std::atan2(-(p.y - cy), p.x - cx) * 180.0 / 3.14159265358979323846;
    return a < 0 ? a + 360.0 : a;
}

}  // namespace

// The DC still points at this object, so it is told to fall back to a stock one before the memory
// goes.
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
    // A weight of 0 means no preference and becomes FW_NORMAL. The unnamed parameters have no
    // effect.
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

// The DC starts with stock objects, select() refuses null and objectDeleted() puts a stock object
// back. So the three pointers are not null, and state() reads through them without a check. A dpi
// of zero or less becomes 96.
DC::DC(Size targetSize, int dpi)
    : m_targetSize(targetSize), m_dpi(dpi > 0 ? dpi : 96), m_pen(&g_blackPen), m_brush(&g_whiteBrush),
      m_font(&systemFont()) {}

// Selected objects may outlive the DC. Their back pointer is cleared, or their destructors would
// call into a DC that is gone.
DC::~DC() {
    for (GdiObject* o : {static_cast<GdiObject*>(m_pen), static_cast<GdiObject*>(m_brush),
                         static_cast<GdiObject*>(m_font)})
        if (o && o->m_selectedIn == this) o->m_selectedIn = nullptr;
}

// An unsupported mode is ignored. The current mode is returned either way, so the result does not
// show a refusal.
int DC::SetMapMode(int mode) {
    int old = m_mapMode;
    if (mode == MM_TEXT || mode == MM_TWIPS || mode == MM_ANISOTROPIC) m_mapMode = mode;
    return old;
}

// A zero extent would divide by zero: refused, the old one kept.
Point DC::SetWindowOrg(int x, int y) { return std::exchange(m_winOrg, Point{x, y}); }
Point DC::SetViewportOrg(int x, int y) { return std::exchange(m_vpOrg, Point{x, y}); }
Size DC::SetWindowExt(int cx, int cy) { return cx && cy ? std::exchange(m_winExt, Size{cx, cy}) : m_winExt; }
Size DC::SetViewportExt(int cx, int cy) { return cx && cy ? std::exchange(m_vpExt, Size{cx, cy}) : m_vpExt; }

// Device pixels per logical unit, without sign and taken from the vertical axis. An inch has 1440
// twips, so at 96 dpi the factor is 1/15 and a font 240 twips high is 16 pixels high.
double DC::devScale() const {
    if (m_mapMode == MM_TWIPS) return m_dpi / 1440.0;
    if (m_mapMode == MM_ANISOTROPIC) return std::abs(double(m_vpExt.cy) / m_winExt.cy);
    return 1.0;
}

// Takes off the window origin, scales, rounds and adds the viewport origin. Logical y grows upward
// in MM_TWIPS, hence the minus: at 96 dpi with both origins at zero, (1440, -1440) becomes (96,
// 96).
Point DC::LPtoDP(Point p) const {
    double dx = p.x - m_winOrg.x, dy = p.y - m_winOrg.y;
    if (m_mapMode == MM_TWIPS) {
        double s = devScale();
        dx *= s;
        dy *= -s;
    } else if (m_mapMode == MM_ANISOTROPIC) {
        // The extents keep their signs here, so a window and a viewport extent of opposite signs
        // mirror that axis.
        dx = dx * m_vpExt.cx / m_winExt.cx;
        dy = dy * m_vpExt.cy / m_winExt.cy;
    }
    return {int(std::lround(dx)) + m_vpOrg.x, int(std::lround(dy)) + m_vpOrg.y};
}

// Undoes LPtoDP in reverse order. Both directions round to whole units, so a round trip can lose
// detail: at 96 dpi a pixel spans 15 twips, and 7 twips go to pixel 0 and come back as 0.
Point DC::DPtoLP(Point p) const {
    double dx = p.x - m_vpOrg.x, dy = p.y - m_vpOrg.y;
    if (m_mapMode == MM_TWIPS) {
        double s = devScale();
        dx /= s;
        dy /= -s;
    } else if (m_mapMode == MM_ANISOTROPIC) {
        dx = dx * m_winExt.cx / m_vpExt.cx;
        dy = dy * m_winExt.cy / m_vpExt.cy;
    }
    return {int(std::lround(dx)) + m_winOrg.x, int(std::lround(dy)) + m_winOrg.y};
}

// The two corners are mapped but not sorted, so under MM_TWIPS top can come out greater than
// bottom. devRect is the variant that puts them in order.
void DC::LPtoDP(Rect& rc) const {
    Point a = LPtoDP(Point{rc.left, rc.top}), b = LPtoDP(Point{rc.right, rc.bottom});
    rc = {a.x, a.y, b.x, b.y};
}

void DC::DPtoLP(Rect& rc) const {
    Point a = DPtoLP(Point{rc.left, rc.top}), b = DPtoLP(Point{rc.right, rc.bottom});
    rc = {a.x, a.y, b.x, b.y};
}

int DC::GetDeviceCaps(int index) const {
    switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return m_dpi;
    case HORZRES:
    case PHYSICALWIDTH: return m_targetSize.cx;
    case VERTRES:
    case PHYSICALHEIGHT: return m_targetSize.cy;
    default: return 0;
    }
}

// The result is the new depth counted from 1, which is the number RestoreDC takes to come back to
// this state.
int DC::SaveDC() {
    m_saved.push_back(Saved{m_mapMode, m_winOrg, m_vpOrg, m_winExt, m_vpExt, m_pen, m_brush, m_font, m_textColor,
                            m_bkColor, m_bkMode, m_position});
    return int(m_saved.size());
}

// A positive number names a level, a negative one counts back from the newest: at depth 3, -1
// becomes 3 and -3 becomes 1. The restored level and those above it are discarded; 0 or a level
// that does not exist changes nothing.
bool DC::RestoreDC(int saved) {
    int depth = int(m_saved.size());
    if (saved < 0) saved = depth + 1 + saved;
    if (saved < 1 || saved > depth) return false;
    // A copy, because the resize on the next line destroys the entry.
    Saved st = m_saved[size_t(saved - 1)];
    m_saved.resize(size_t(saved - 1));
    m_mapMode = st.mapMode;
    m_winOrg = st.winOrg;
    m_vpOrg = st.vpOrg;
    m_winExt = st.winExt;
    m_vpExt = st.vpExt;
    // Goes through select() so that the back pointers of the outgoing and incoming objects follow
    // the change.
    select(m_pen, st.pen);
    select(m_brush, st.brush);
    select(m_font, st.font);
    m_textColor = st.textColor;
    m_bkColor = st.bkColor;
    m_bkMode = st.bkMode;
    m_position = st.position;
    return true;
}

int DC::fontDeviceHeight(const FontSpec& font) const {
    if (font.deviceHeight) return font.height;
    return int(std::lround(font.height * devScale()));
}

// The reverse of fontDeviceHeight: a device font of 16 pixels counts as 240 logical units in
// MM_TWIPS at 96 dpi.
int DC::fontLogicalHeight(const FontSpec& font) const {
    if (!font.deviceHeight) return font.height;
    return int(std::lround(font.height / devScale()));
}

// Keeps the back pointer through which a dying object warns its DC. The old object is released
// first, so selecting the same object again leaves it marked. An object already marked by another
// DC keeps that mark.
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
    // Null keeps the current object and returns null, so a caller can hand back an earlier
    // selection without testing it.
    if (!obj) return nullptr;
    T* old = slot;
    changeSelection(old, obj);
    slot = obj;
    return old;
}

Pen* DC::SelectObject(Pen* pen) { return select(m_pen, pen); }
Brush* DC::SelectObject(Brush* brush) { return select(m_brush, brush); }
Font* DC::SelectObject(Font* font) { return select(m_font, font); }

// The dynamic type of the stock object decides which slot it goes into. An unknown id gives a null
// object, fails the three casts and changes nothing.
GdiObject* DC::SelectStockObject(int id) {
    GdiObject* o = GetStockObject(id);
    if (auto* p = dynamic_cast<Pen*>(o)) return SelectObject(p);
    if (auto* b = dynamic_cast<Brush*>(o)) return SelectObject(b);
    if (auto* f = dynamic_cast<Font*>(o)) return SelectObject(f);
    return nullptr;
}

// Called from the destructor of a selected object. The derived part is gone by then, so the
// pointer may only be compared, not read as a pen, brush or font. The slot gets a stock object so
// that later drawing has something valid to read, and m_faults records the event.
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

// The snapshot handed to the drawing targets. The pen width is already in device pixels and at
// least 1: a pen of 20 twips at 96 dpi gives 1.33, so 1, and a width of 0 also becomes 1.
DC::State DC::state() const {
    State st{m_pen->spec(), m_brush->spec(), m_font->spec(), m_textColor, m_bkColor, m_bkMode};
    int w = int(std::lround(st.pen.width * devScale()));
    st.pen.width = w < 1 ? 1 : w;
    return st;
}

// Sorts the mapped corners, so callers may give them in either order and a mirrored axis still
// yields a width and height that are not negative.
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
    // The position moves even when nothing is drawn, as with a null pen or when both ends fall on
    // the same pixel.
    m_position = to;
    if (m_pen->spec().style != PS_NULL && a != b) devLine(a, b, state());
    return true;
}

bool DC::Rectangle(int l, int t, int r, int b) {
    Rect rc = devRect(l, t, r, b);
    noteCall("Rectangle", {{l, t}, {r, b}}, {{rc.left, rc.top}, {rc.right, rc.bottom}}, {});
    // A rectangle that maps to no pixels is not drawn but still counts as success.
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

// The points (x1, y1) and (x2, y2) only give directions and need not lie on the ellipse. They are
// mapped to the device, turned into angles about the centre of the box, and the sector runs
// counter-clockwise from the first to the second.
bool DC::Pie(int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
    Rect rc = devRect(l, t, r, b);
    Point a = LPtoDP({x1, y1}), c = LPtoDP({x2, y2});
    noteCall("Pie", {{l, t}, {r, b}, {x1, y1}, {x2, y2}}, {{rc.left, rc.top}, {rc.right, rc.bottom}, a, c}, {});
    if (rc.Width() <= 0 || rc.Height() <= 0) return true;
    double cx = (rc.left + rc.right) / 2.0, cy = (rc.top + rc.bottom) / 2.0;
    double start = angleOf(a, cx, cy), end = angleOf(c, cx, cy);
    // A sector that crosses the zero direction comes out negative at first: from 350 to 10 degrees
    // is -340, and one turn added makes it 20.
    double span = end - start;
    while (span <= 1e-9) span += 360.0;  // equal radials: the whole disc
    if (span > 360.0) span = 360.0;
    devPie(rc, start, span, state());
    return true;
}

void DC::FillRect(const Rect& r, Brush* brush) {
    Rect rc = devRect(r.left, r.top, r.right, r.bottom);
    State st = state();
    // The brush is replaced in the snapshot alone, so the DC's own selection stays. A null brush
    // means the selected one.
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

namespace {

// Drops a prefix mark and keeps the character after it: &File gives File, A&&B gives A&B, and a
// lone mark at the end disappears.
std::string withoutPrefixes(std::string_view t) {
    std::string out;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '&' && i + 1 < t.size()) ++i;
        else if (t[i] == '&') continue;
        out += t[i];
    }
    return out;
}

// A tab fills up to the next multiple of 8 columns: after two characters it becomes six spaces. A
// decoded character counts as one column, a wide one too, and a newline starts the count again.
std::string expandTabs(std::string_view t) {
    std::string out;
    int column = 0;
    for (size_t i = 0; i < t.size();) {
        uint32_t cp = 0;
        size_t n = win::decodeUtf8(t, i, cp);
        // A length of 0 would keep the loop on the same byte for ever, so one byte is taken as it
        // stands.
        if (n == 0) n = 1;
        if (t[i] == '\t') {
            do {
                out += ' ';
                ++column;
            } while (column % 8 != 0);
        } else if (t[i] == '\n') {
            out += '\n';
            column = 0;
        } else {
            out.append(t.substr(i, n));
            ++column;
        }
        i += n;
    }
    return out;
}

// From this code point up, layoutLines may break a line before or after a character without a
// space.
bool isWide(uint32_t cp) { return cp >= 0x2E80; }

}  // namespace

// Splits the text into the lines DrawText places. DT_SINGLELINE keeps it whole, newlines included.
// Otherwise it is cut at newlines, and paragraphs are wrapped if DT_WORDBREAK is set and the width
// is positive. The outer loop also runs at the very end of the text, so a closing newline adds an
// empty last line.
std::vector<std::string> DC::layoutLines(const std::string& s, int width, unsigned fmt) const {
    std::vector<std::string> lines;
    if (fmt & DT_SINGLELINE) {
        lines.push_back(s);
        return lines;
    }
    const FontSpec& font = m_font->spec();
    size_t from = 0;
    while (from <= s.size()) {
        size_t nl = s.find('\n', from);
        std::string para = s.substr(from, nl == std::string::npos ? std::string::npos : nl - from);
        if (!para.empty() && para.back() == '\r') para.pop_back();
        if (!(fmt & DT_WORDBREAK) || width <= 0) {
            lines.push_back(para);
        } else {
            // Break after a space or beside a wide character; spaces may hang
            // past the edge; a word longer than the line is cut where it
            // overflows.
            size_t start = 0, i = 0, lastBreak = std::string::npos;
            while (i < para.size()) {
                uint32_t cp = 0;
                size_t n = win::decodeUtf8(para, i, cp);
                if (n == 0) n = 1;
                // Stands before the width test so that a wide character which overflows can itself
                // begin the next line.
                if (isWide(cp) && i > start) lastBreak = i;
                // Measures the line with this character included. Asking for i > start leaves at
                // least one character on a line, so the loop advances even when the width is
                // smaller than a single character.
                if (cp != ' ' && i > start && textWidth(font, std::string_view(para).substr(start, i + n - start)) > width) {
                    // With AAA BBB, equal character widths and room for five, the second B
                    // overflows. lastBreak is 4, behind the space, so the line is AAA and the next
                    // one starts at the first B.
                    size_t cut = lastBreak != std::string::npos && lastBreak > start ? lastBreak : i;
                    std::string line = para.substr(start, cut - start);
                    while (!line.empty() && line.back() == ' ') line.pop_back();
                    lines.push_back(line);
                    start = cut;
                    while (start < para.size() && para[start] == ' ') ++start;
                    i = start;
                    lastBreak = std::string::npos;
                    continue;
                }
                i += n;
                if (cp == ' ' || isWide(cp)) lastBreak = i;
            }
            std::string line = para.substr(start);
            // A rest emptied by skipping spaces adds no line, while an empty paragraph still takes
            // one.
            if (!line.empty() || start == 0) lines.push_back(line);
        }
        if (nl == std::string::npos) break;
        from = nl + 1;
    }
    return lines;
}

// Returns the height of the text in logical units, or 0 for empty text. DT_CALCRECT only measures
// and stores the size in rc. Wrapping and alignment are worked out in logical units, and TextOut
// maps the start of each line.
int DC::DrawText(std::string_view text, Rect& rc, unsigned fmt) {
    std::string s = fmt & DT_NOPREFIX ? std::string(text) : withoutPrefixes(text);
    if (fmt & DT_EXPANDTABS) s = expandTabs(s);
    const FontSpec& font = m_font->spec();
    const int lineHeight = fontMetrics(font).tmHeight;
    // Logical y may run upward (MM_TWIPS): lines then step downward on the device all the same.
    const int ydir = LPtoDP(Point{0, 1000}).y >= LPtoDP(Point{0, 0}).y ? 1 : -1;
    std::vector<std::string> lines = s.empty() ? std::vector<std::string>{} : layoutLines(s, rc.right - rc.left, fmt);
    int maxWidth = 0;
    for (const std::string& l : lines) maxWidth = std::max(maxWidth, textWidth(font, l));
    const int height = int(lines.size()) * lineHeight;
    if (fmt & DT_CALCRECT) {
        rc.right = rc.left + maxWidth;
        // Under MM_TWIPS ydir is -1, so the bottom gets the smaller y: a top of 0 and a height of
        // 480 give -480.
        rc.bottom = rc.top + ydir * height;
        return height;
    }
    Rect dev = devRect(rc.left, rc.top, rc.right, rc.bottom);
    // Holds the format for this one note and is cleared right after, so the TextOut calls below
    // run with 0.
    m_callFormat = fmt;
    noteCall("DrawText", {{rc.left, rc.top}, {rc.right, rc.bottom}}, {{dev.left, dev.top}, {dev.right, dev.bottom}},
             s);
    m_callFormat = 0;
    if (lines.empty()) return 0;
    // Set after the return for empty text, so a clip set here is reset at the end of the function.
    if (!(fmt & DT_NOCLIP)) devClip(&dev);
    int top = rc.top;
    // The factor makes the height positive for either direction of y. A box from 0 down to -600 is
    // 600 high, and a centred line of 240 then starts at -180.
    const int boxHeight = (rc.bottom - rc.top) * ydir;
    if (fmt & DT_SINGLELINE) {
        if (fmt & DT_VCENTER) top = rc.top + ydir * ((boxHeight - lineHeight) / 2);
        else if (fmt & DT_BOTTOM) top = rc.bottom - ydir * lineHeight;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        int w = textWidth(font, lines[i]);
        int x = rc.left;
        if (fmt & DT_CENTER) x = rc.left + (rc.right - rc.left - w) / 2;
        else if (fmt & DT_RIGHT) x = rc.right - w;
        TextOut(x, top + ydir * int(i) * lineHeight, lines[i]);
    }
    if (!(fmt & DT_NOCLIP)) devClip(nullptr);
    return height;
}

// Unpacks part of an uncompressed bitmap into opaque 32-bit pixels, top row first, for devImage.
// False means that the header or the data length was refused; an empty source or target succeeds
// without drawing.
bool DC::StretchDIBits(int x, int y, int w, int h, int sx, int sy, int sw, int sh, const void* bits, size_t bitsLen,
                       const DibInfo& info) {
    const int bc = info.bitCount;
    if (!bits || info.compression != 0 || info.width <= 0 || info.height == 0 || info.width > 65536 ||
        std::abs(info.height) > 65536 || (bc != 1 && bc != 4 && bc != 8 && bc != 24 && bc != 32))
        return false;
    const int rows = std::abs(info.height);
    const size_t stride = info.Stride();
    // The data must hold the whole bitmap, not just the source part, since row addresses count
    // from its start.
    if (bitsLen < stride * size_t(rows)) return false;
    // The origin is clamped before the size, because it decides how much is left: in a bitmap 100
    // wide, sx 80 and sw 50 become 80 and 20.
    sx = std::clamp(sx, 0, info.width);
    sy = std::clamp(sy, 0, rows);
    sw = std::clamp(sw, 0, info.width - sx);
    sh = std::clamp(sh, 0, rows - sy);
    Rect dev = devRect(x, y, x + w, y + h);
    noteCall("StretchDIBits", {{x, y}, {x + w, y + h}, {sw, sh}}, {{dev.left, dev.top}, {dev.right, dev.bottom}}, {});
    if (sw == 0 || sh == 0 || dev.Width() <= 0 || dev.Height() <= 0) return true;
    const auto* p = static_cast<const uint8_t*>(bits);
    std::vector<uint32_t> argb(size_t(sw) * size_t(sh));
    for (int j = 0; j < sh; ++j) {
        // Source rows count from the bottom of a bottom-up bitmap.
        int stored = info.height > 0 ? sy + sh - 1 - j : sy + j;
        const uint8_t* row = p + stride * size_t(stored);
        for (int i = 0; i < sw; ++i) {
            int u = sx + i;
            uint32_t c = 0;
            if (bc >= 24) {
                const uint8_t* px = row + size_t(u) * size_t(bc / 8);
                // The bytes lie in the order blue, green, red. The fourth byte of a 32-bit pixel
                // is not used.
                c = uint32_t(px[2]) << 16 | uint32_t(px[1]) << 8 | px[0];
            } else {
                // Pixels are packed from the high bits down: pixel 0 is the upper half of its byte
                // at 4 bits and bit 7 at 1 bit.
                int idx = bc == 8 ? row[u] : bc == 4 ? (row[u / 2] >> (u % 2 ? 0 : 4)) & 0xF
                                                     : (row[u / 8] >> (7 - u % 8)) & 1;
                // An index beyond the colour table leaves the pixel black instead of reading past
                // the table.
                if (size_t(idx) < info.colors.size()) c = info.colors[size_t(idx)] & 0xFFFFFF;
            }
            argb[size_t(j) * size_t(sw) + size_t(i)] = 0xFF000000u | c;
        }
    }
    devImage(dev, argb, sw, sh);
    return true;
}

bool DC::GetTextMetrics(TextMetric& tm) const {
    tm = fontMetrics(m_font->spec());
    return true;
}

Size DC::GetTextExtent(std::string_view text) const {
    return {textWidth(m_font->spec(), text), fontMetrics(m_font->spec()).tmHeight};
}

// The document calls do no work here and return 1, which GDI callers take as success.
int DC::StartDoc(std::string_view) { return 1; }
int DC::StartPage() { return 1; }
int DC::EndPage() { return 1; }
int DC::EndDoc() { return 1; }

}  // namespace ui
