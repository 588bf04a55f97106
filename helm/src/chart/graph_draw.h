#pragma once
// Drawing helpers of the chart: every pen, brush and font is selected for one
// element or text and the previous object selected back before it is deleted.
#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>
#include <string_view>

#include "ui/dc.h"
#include "win/gbk.h"

namespace helmapp::chart {

inline int textLen(std::string_view s) { return int(win::gbkLength(s)); }

inline constexpr ui::COLORREF kGrey = ui::RGB(128, 128, 128);
inline constexpr ui::COLORREF kLightGrey = ui::RGB(225, 225, 225);

class UseFont {
public:
    UseFont(ui::DC* dc, int height, int escapement, int weight, int pitchAndFamily, std::string_view face)
        : m_dc(dc) {
        m_font.CreateFont(height, 0, escapement, 0, weight, false, false, false, 0, 0, 0, 0, pitchAndFamily, face);
        m_old = dc->SelectObject(&m_font);
    }
    ~UseFont() { m_dc->SelectObject(m_old); }
    UseFont(const UseFont&) = delete;
    UseFont& operator=(const UseFont&) = delete;
    ui::TextMetric metrics() const {
        ui::TextMetric tm;
        m_dc->GetTextMetrics(tm);
        return tm;
    }

private:
    ui::DC* m_dc;
    ui::Font m_font;
    ui::Font* m_old;
};

// The axes' fonts: Arial, bold, pitch-and-family 16 unless said.
class AxisFont : public UseFont {
public:
    AxisFont(ui::DC* dc, int height, int escapement = 0, int pitchAndFamily = 16)
        : UseFont(dc, height, escapement, 700, pitchAndFamily, "Arial") {}
};

// A brush or pen made for one element and selected while it lives.
template <class Obj>
class UseObject {
public:
    template <class... Args>
    explicit UseObject(ui::DC* dc, Args... args) : m_dc(dc), m_obj(args...) {
        m_old = dc->SelectObject(&m_obj);
    }
    ~UseObject() { m_dc->SelectObject(m_old); }
    UseObject(const UseObject&) = delete;
    UseObject& operator=(const UseObject&) = delete;

private:
    ui::DC* m_dc;
    Obj m_obj;
    Obj* m_old;
};
using UseBrush = UseObject<ui::Brush>;  // (dc, colour)
using UsePen = UseObject<ui::Pen>;      // (dc, style, width, colour)

inline void line(ui::DC* dc, int x1, int y1, int x2, int y2) {
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
}

inline void penLine(ui::DC* dc, int style, ui::COLORREF color, int x1, int y1, int x2, int y2) {
    UsePen pen(dc, style, 1, color);
    line(dc, x1, y1, x2, y2);
}

// A rectangle filled with a solid brush of the colour, outlined by the pen
// then selected.
inline void filledRect(ui::DC* dc, ui::COLORREF color, int l, int t, int r, int b) {
    UseBrush brush(dc, color);
    dc->Rectangle(l, t, r, b);
}

// Filled and outlined in one colour.
inline void solidRect(ui::DC* dc, ui::COLORREF color, int l, int t, int r, int b) {
    UsePen pen(dc, ui::PS_SOLID, 1, color);
    filledRect(dc, color, l, t, r, b);
}

inline void solidPolygon(ui::DC* dc, ui::COLORREF color, std::initializer_list<ui::Point> pts) {
    UsePen pen(dc, ui::PS_SOLID, 1, color);
    UseBrush brush(dc, color);
    std::vector<ui::Point> v(pts);
    dc->Polygon(v);
}

// The axis-title font height: 16, lowered by 2 while the title does not fit
// along the longer side; never below 2, so a title too long for any height
// still ends the loop.
inline int axisTitleHeight(int areaWidth, int areaHeight, std::string_view valueLabel, std::string_view categoryLabel) {
    int s = 16;
    int len = areaWidth > areaHeight ? textLen(valueLabel) : textLen(categoryLabel);
    int room = areaWidth > areaHeight ? areaHeight : areaWidth;
    if (len * 8 > room)
        while (s > 2 && (s / 2) * len > room) s -= 2;
    return s;
}

// A colour's shade: each component moved by delta and kept within 0..255.
inline ui::COLORREF shade(ui::COLORREF c, int delta) {
    auto f = [delta](int v) { return std::clamp(v + delta, 0, 255); };
    return ui::RGB(f(ui::GetRValue(c)), f(ui::GetGValue(c)), f(ui::GetBValue(c)));
}

}  // namespace helmapp::chart
