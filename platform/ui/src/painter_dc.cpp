// The QPainter targets of the device context: a widget, an image and a
// printer or PDF file. Antialiasing stays off so that GDI's pixel rules hold.
#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPrinter>
#include <QRawFont>
#include <QWidget>

#include "ui/app.h"
#include "ui/dc.h"

namespace ui {

namespace {

QColor qcolor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

QPen qpen(const PenSpec& p) {
    if (p.style == PS_NULL) return QPen(Qt::NoPen);
    QPen pen(qcolor(p.color));
    pen.setWidth(p.width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    if (p.style == PS_DOT) pen.setStyle(Qt::DotLine);
    else if (p.style == PS_DASH) pen.setStyle(Qt::DashLine);
    else if (p.style == PS_DASHDOT) pen.setStyle(Qt::DashDotLine);
    else if (p.style == PS_DASHDOTDOT) pen.setStyle(Qt::DashDotDotLine);
    return pen;
}

QBrush qbrush(const BrushSpec& b) {
    if (b.style == BS_NULL) return QBrush(Qt::NoBrush);
    return QBrush(qcolor(b.color));
}

// The outline of a span that excludes its right and bottom edge.
QRect outlineRect(const Rect& rc) { return QRect(rc.left, rc.top, rc.Width() - 1, rc.Height() - 1); }

}  // namespace

// Fonts are resolved once per face, height and style: face resolution asks
// the font database, which a chart of many texts must not do per text.
struct PainterDC::FontCache {
    using Key = std::tuple<std::string, int, int, bool, bool, bool>;
    std::map<Key, QFont> fonts;
    // Whether a family has a style of its own at least demibold.
    std::map<QString, bool> boldStyles;
};

PainterDC::PainterDC(Size targetSize, int dpi) : DC(targetSize, dpi), m_fonts(std::make_unique<FontCache>()) {
    EnsureApplication();
}

PainterDC::~PainterDC() {
    if (m_painter && m_painter->isActive()) m_painter->end();
}

namespace {

QFont makeQFont(const FontSpec& spec, int devHeight, const QPaintDevice* device, bool smooth) {
    QFont font(QString::fromStdString(ResolveFontFace(spec.face.empty() ? "宋体" : spec.face)));
    font.setWeight(QFont::Weight(std::clamp(spec.weight, 100, 900)));
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    font.setStrikeOut(spec.strikeOut);
    // Screen pixels follow GDI's unsmoothed text; a printed page is shown
    // scaled down in a preview, where unsmoothed bold strokes run together.
    // Set whole, so that the program's own font (which may refuse merging)
    // leaves a page's Chinese in a Latin face to the fallback faces.
    font.setStyleStrategy(smooth ? QFont::PreferDefault : QFont::NoAntialias);
    int h = devHeight == 0 ? 16 : std::abs(devHeight);
    if (devHeight < 0) {
        font.setPixelSize(std::max(1, h));
    } else {
        // A positive height is the whole cell: scale from a probe size.
        font.setPixelSize(100);
        int cell = QFontMetrics(font, device).height();
        font.setPixelSize(std::max(1, int(std::lround(h * 100.0 / std::max(1, cell)))));
    }
    return font;
}

}  // namespace

static QFont fontFor(PainterDC::FontCache& cache, const DC& dc, const FontSpec& spec, const QPaintDevice* device) {
    int h = dc.fontDeviceHeight(spec);
    PainterDC::FontCache::Key key{spec.face, h, spec.weight, spec.italic, spec.underline, spec.strikeOut};
    auto it = cache.fonts.find(key);
    if (it == cache.fonts.end()) it = cache.fonts.emplace(key, makeQFont(spec, h, device, dc.IsPrinting())).first;
    return it->second;
}

void PainterDC::devLine(Point a, Point b, const State& st) {
    // A flat cap leaves the end point out, as GDI does.
    painter().setPen(qpen(st.pen));
    painter().drawLine(a.x, a.y, b.x, b.y);
}

void PainterDC::devRectangle(const Rect& rc, const State& st, bool outline) {
    if (st.brush.style != BS_NULL)
        painter().fillRect(QRect(rc.left, rc.top, rc.Width(), rc.Height()), qcolor(st.brush.color));
    if (outline && st.pen.style != PS_NULL) {
        painter().setPen(qpen(st.pen));
        painter().setBrush(Qt::NoBrush);
        painter().drawRect(outlineRect(rc));
    }
}

void PainterDC::devEllipse(const Rect& rc, const State& st) {
    painter().setPen(qpen(st.pen));
    painter().setBrush(qbrush(st.brush));
    painter().drawEllipse(outlineRect(rc));
}

void PainterDC::devPolygon(const std::vector<Point>& pts, const State& st) {
    QPolygon poly;
    for (Point p : pts) poly << QPoint(p.x, p.y);
    painter().setPen(qpen(st.pen));
    painter().setBrush(qbrush(st.brush));
    painter().drawPolygon(poly, Qt::OddEvenFill);
}

void PainterDC::devPie(const Rect& rc, double startDeg, double spanDeg, const State& st) {
    painter().setPen(qpen(st.pen));
    painter().setBrush(qbrush(st.brush));
    if (spanDeg >= 360.0) painter().drawEllipse(outlineRect(rc));
    else painter().drawPie(outlineRect(rc), int(std::lround(startDeg * 16)), int(std::lround(spanDeg * 16)));
}

// Bold asked of a family with no bold style, or of text with characters
// the family lacks (Chinese in a Latin face): the font engine thickens the
// glyphs of the family or of the face it falls back to.
static bool madeUpBold(PainterDC::FontCache& cache, const QFont& font, const QString& text) {
    if (font.weight() < QFont::DemiBold) return false;
    const QString family = QFontInfo(font).family();
    auto it = cache.boldStyles.find(family);
    if (it == cache.boldStyles.end()) {
        bool bold = false;
        for (const QString& style : QFontDatabase::styles(family))
            bold = bold || QFontDatabase::weight(family, style) >= QFont::DemiBold;
        it = cache.boldStyles.emplace(family, bold).first;
    }
    if (!it->second) return true;
    const QRawFont raw = QRawFont::fromFont(font);
    for (char32_t c : text.toUcs4())
        if (!raw.supportsCharacter(c)) return true;
    return false;
}

void PainterDC::devText(Point p, std::string_view text, const State& st) {
    QFont font = fontFor(*m_fonts, *this, st.font, m_device);
    QFontMetrics fm(font, m_device);
    QString s = QString::fromUtf8(text.data(), int(text.size()));
    QPainter& pt = painter();
    pt.save();
    pt.translate(p.x, p.y);
    if (st.font.escapement != 0) pt.rotate(-st.font.escapement / 10.0);
    if (st.bkMode == OPAQUE) pt.fillRect(QRect(0, 0, fm.horizontalAdvance(s), fm.height()), qcolor(st.bkColor));
    if (m_scaledOnScreen && madeUpBold(*m_fonts, font, s)) {
        // The outline thickened by the font engine's measure (a 24th of the
        // em in all), now in page units that scale with the page.
        QPainterPath outline;
        outline.addText(0, fm.ascent(), font, s);
        QPen pen(qcolor(st.textColor), font.pixelSize() / 24.0);
        pen.setJoinStyle(Qt::RoundJoin);
        pt.setRenderHint(QPainter::Antialiasing);
        pt.fillPath(outline, qcolor(st.textColor));
        pt.strokePath(outline, pen);
    } else {
        pt.setFont(font);
        pt.setPen(qcolor(st.textColor));
        pt.drawText(0, fm.ascent(), s);
    }
    pt.restore();
}

void PainterDC::devClip(const Rect* rc) {
    if (rc) painter().setClipRect(QRect(rc->left, rc->top, rc->Width(), rc->Height()));
    else painter().setClipping(false);
}

void PainterDC::devImage(const Rect& rc, const std::vector<uint32_t>& argb, int w, int h) {
    QImage img(reinterpret_cast<const uchar*>(argb.data()), w, h, w * 4, QImage::Format_RGB32);
    painter().drawImage(QRect(rc.left, rc.top, rc.Width(), rc.Height()), img);
}

TextMetric PainterDC::fontMetrics(const FontSpec& spec) const {
    QFontMetrics fm(fontFor(*m_fonts, *this, spec, m_device), m_device);
    double s = devScale();
    auto lg = [s](int v) { return int(std::lround(v / s)); };
    TextMetric tm;
    tm.tmHeight = lg(fm.height());
    tm.tmAscent = lg(fm.ascent());
    tm.tmDescent = lg(fm.descent());
    tm.tmAveCharWidth = lg(fm.averageCharWidth());
    tm.tmMaxCharWidth = lg(fm.maxWidth());
    return tm;
}

int PainterDC::textWidth(const FontSpec& spec, std::string_view text) const {
    QFontMetrics fm(fontFor(*m_fonts, *this, spec, m_device), m_device);
    double s = devScale();
    return int(std::lround(fm.horizontalAdvance(QString::fromUtf8(text.data(), int(text.size()))) / s));
}

WidgetDC::WidgetDC(QWidget* widget) : PainterDC(Size{widget->width(), widget->height()}, widget->logicalDpiY()) {
    m_device = widget;
    m_painter = std::make_unique<QPainter>(widget);
}

WidgetDC::~WidgetDC() = default;

ImageDC::ImageDC(int width, int height, int dpi) : PainterDC(Size{width, height}, dpi) {
    m_image = std::make_unique<QImage>(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
    m_image->fill(Qt::white);
    int dpm = int(std::lround(DeviceResolution() / 0.0254));
    m_image->setDotsPerMeterX(dpm);
    m_image->setDotsPerMeterY(dpm);
    m_device = m_image.get();
    m_painter = std::make_unique<QPainter>(m_image.get());
}

ImageDC::~ImageDC() {
    if (m_painter && m_painter->isActive()) m_painter->end();
}

const QImage& ImageDC::Image() { return *m_image; }

bool ImageDC::SavePng(const std::string& path) { return m_image->save(QString::fromStdString(path), "PNG"); }

COLORREF ImageDC::PixelAt(int x, int y) {
    if (!m_image->valid(x, y)) return CLR_DEFAULT;
    QRgb c = m_image->pixel(x, y);
    return RGB(qRed(c), qGreen(c), qBlue(c));
}

PrinterDC::PrinterDC(const std::string& pdfPath, int dpi, int orientation, const std::string& printerName)
    : PainterDC(Size{}, dpi), m_owned(std::make_unique<QPrinter>(QPrinter::HighResolution)), m_printer(m_owned.get()),
      m_orientation(orientation == DMORIENT_LANDSCAPE ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT) {
    if (!pdfPath.empty()) {
        m_printer->setOutputFormat(QPrinter::PdfFormat);
        m_printer->setOutputFileName(QString::fromStdString(pdfPath));
    } else if (!printerName.empty()) {
        m_printer->setPrinterName(QString::fromStdString(printerName));
    }
    m_printer->setResolution(DeviceResolution());
    m_printer->setPageSize(QPageSize(QPageSize::A4));
    m_printer->setPageOrientation(m_orientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape
                                                                      : QPageLayout::Portrait);
    m_printer->setFullPage(true);
    QRect page = m_printer->paperRect(QPrinter::DevicePixel).toRect();
    setTargetSize(Size{page.width(), page.height()});
    m_device = m_printer;
    m_painter = std::make_unique<QPainter>();
}

PrinterDC::PrinterDC(QPrinter& target)
    : PainterDC(Size{}, target.resolution()), m_printer(&target),
      m_orientation(target.pageLayout().orientation() == QPageLayout::Landscape ? DMORIENT_LANDSCAPE
                                                                                 : DMORIENT_PORTRAIT) {
    m_printer->setFullPage(true);
    QRect page = m_printer->paperRect(QPrinter::DevicePixel).toRect();
    setTargetSize(Size{page.width(), page.height()});
    m_device = m_printer;
    m_painter = std::make_unique<QPainter>();
}

void PrinterDC::SetCopies(int copies) { m_printer->setCopyCount(std::max(1, copies)); }

PrinterDC::~PrinterDC() {
    if (m_inDoc) EndDoc();
}

int PrinterDC::StartDoc(std::string_view docName) {
    if (m_inDoc) return -1;
    m_printer->setDocName(QString::fromUtf8(docName.data(), int(docName.size())));
    if (!m_painter->begin(m_printer)) return -1;
    m_inDoc = true;
    m_pages = 0;
    return 1;
}

int PrinterDC::StartPage() {
    if (!m_inDoc) return -1;
    if (m_pages > 0 && !m_printer->newPage()) return -1;
    ++m_pages;
    return 1;
}

int PrinterDC::EndPage() { return m_inDoc ? 1 : -1; }

int PrinterDC::EndDoc() {
    if (!m_inDoc) return -1;
    m_inDoc = false;
    return m_painter->end() ? 1 : -1;
}

}  // namespace ui
