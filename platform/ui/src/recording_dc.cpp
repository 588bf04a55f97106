// The recording target: every call with its logical and device points and the
// objects then selected; text measured by the fixed rule of the header.
#include <cstdlib>

#include "ui/dc.h"
#include "win/gbk.h"

namespace ui {

RecordingDC::RecordingDC(int width, int height, int dpi) : DC(Size{width, height}, dpi) {}

RecordingDC::~RecordingDC() = default;

std::vector<DrawCall> RecordingDC::CallsOf(std::string_view op) const {
    std::vector<DrawCall> out;
    for (const DrawCall& c : m_calls)
        if (c.op == op) out.push_back(c);
    return out;
}

int RecordingDC::StartDoc(std::string_view) {
    m_pages = 0;
    return 1;
}
int RecordingDC::StartPage() {
    ++m_pages;
    return 1;
}
int RecordingDC::EndPage() { return 1; }
int RecordingDC::EndDoc() { return 1; }

namespace {

int cellHeight(const DC& dc, const FontSpec& font) {
    int h = std::abs(dc.fontLogicalHeight(font));
    if (h == 0) {
        FontSpec def = font;
        def.height = 16;
        def.deviceHeight = true;
        h = std::abs(dc.fontLogicalHeight(def));
    }
    return h;
}

}  // namespace

TextMetric RecordingDC::fontMetrics(const FontSpec& font) const {
    int h = cellHeight(*this, font);
    TextMetric tm;
    tm.tmHeight = h;
    tm.tmAscent = h - h / 5;
    tm.tmDescent = h / 5;
    tm.tmAveCharWidth = h / 2;
    tm.tmMaxCharWidth = h;
    return tm;
}

int RecordingDC::textWidth(const FontSpec& font, std::string_view text) const {
    // Half the height per GBK byte: a two-byte character is as wide as the
    // height, a one-byte character half as wide.
    int h = cellHeight(*this, font);
    long width = 0;
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        size_t n = win::decodeUtf8(text, i, cp);
        if (n == 0) n = 1;
        size_t bytes = win::gbkLength(text.substr(i, n));
        width += bytes <= 1 ? h / 2 : long(bytes / 2) * h;
        i += n;
    }
    return int(width);
}

void RecordingDC::noteCall(std::string_view op, const std::vector<Point>& logical, const std::vector<Point>& device,
                           std::string_view text, const BrushSpec* brush) {
    DrawCall c;
    c.op = std::string(op);
    c.logical = logical;
    c.device = device;
    c.text = std::string(text);
    c.format = m_callFormat;
    c.pen = CurrentPen()->spec();
    c.brush = brush ? *brush : CurrentBrush()->spec();
    c.font = CurrentFont()->spec();
    c.textColor = GetTextColor();
    c.bkColor = GetBkColor();
    c.bkMode = GetBkMode();
    m_calls.push_back(std::move(c));
}

}  // namespace ui
