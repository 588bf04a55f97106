// Rendering of a drawing database with a QPainter. Geometry is taken through
// the block and object-coordinate transforms in drawing units and only then
// mapped to the device, so block scales (even non-uniform ones) bend arcs,
// widths and text the way the drawing means them.
#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>

#include "cad/block_walk.h"
#include "cad/metrics.h"
#include "cad/operations.h"
#include "cad/references.h"
#include "cad/view.h"

namespace cad {

// ---------------------------------------------------------------------------
// Colours

QPixmap aciSwatch(int index, int width, int height) {
    QPixmap pm(width, height);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.setBrush(index ? QBrush(QColor::fromRgb(aciColor(index))) : QBrush(Qt::NoBrush));
    p.drawRect(1, 2, width - 3, width - 3);
    return pm;
}

QRgb aciColor(int index) {
    static const QRgb fixed[10] = {qRgb(255, 255, 255), qRgb(255, 0, 0),   qRgb(255, 255, 0),
                                   qRgb(0, 255, 0),     qRgb(0, 255, 255), qRgb(0, 0, 255),
                                   qRgb(255, 0, 255),   qRgb(255, 255, 255), qRgb(128, 128, 128),
                                   qRgb(192, 192, 192)};
    static const int greys[6] = {51, 80, 105, 130, 190, 255};
    if (index < 1 || index > 255) return fixed[7];
    if (index < 10) return fixed[index];
    if (index >= 250) return qRgb(greys[index - 250], greys[index - 250], greys[index - 250]);
    // 10..249: 24 hues 15 degrees apart, each in five shades, full and half saturation.
    static const double shade[5] = {1.0, 0.65, 0.5, 0.3, 0.15};
    int hue = (index / 10 - 1) * 15;
    int k = index % 10;
    double v = shade[k / 2];
    double s = (k % 2) ? 0.5 : 1.0;
    QColor c = QColor::fromHsvF(static_cast<float>(hue) / 360.0f, static_cast<float>(s), static_cast<float>(v));
    return c.rgb();
}

// ---------------------------------------------------------------------------
// The transform of the view

ViewTransform ViewTransform::fit(const Extents3d& window, QSize size, double margin) {
    double w = std::max(1, size.width()) * (1 - 2 * margin);
    double h = std::max(1, size.height()) * (1 - 2 * margin);
    double ww = window.max.x - window.min.x;
    double wh = window.max.y - window.min.y;
    if (!(ww > 0) && !(wh > 0)) ww = wh = 1;
    double sx = ww > 0 ? w / ww : 1e300;
    double sy = wh > 0 ? h / wh : 1e300;
    Point3d c{(window.min.x + window.max.x) / 2, (window.min.y + window.max.y) / 2, 0};
    return ViewTransform(c, std::min(sx, sy), size);
}

QPointF ViewTransform::toDevice(const Point3d& p) const {
    return {size_.width() / 2.0 + (p.x - centre_.x) * scale_, size_.height() / 2.0 - (p.y - centre_.y) * scale_};
}

Point3d ViewTransform::toWorld(const QPointF& d) const {
    return {centre_.x + (d.x() - size_.width() / 2.0) / scale_, centre_.y - (d.y() - size_.height() / 2.0) / scale_, 0};
}

void ViewTransform::zoomAt(double factor, const QPointF& device) {
    if (!(factor > 0)) return;
    Point3d w = toWorld(device);
    scale_ *= factor;
    centre_.x = w.x - (device.x() - size_.width() / 2.0) / scale_;
    centre_.y = w.y + (device.y() - size_.height() / 2.0) / scale_;
}

void ViewTransform::panBy(const QPointF& d) {
    centre_.x -= d.x() / scale_;
    centre_.y += d.y() / scale_;
}

namespace {

const std::string* rawValue(const RawObject& o, int code) {
    for (const Group& g : o.groups) {
        if (g.code == code) return &g.value;
    }
    return nullptr;
}
double rawReal(const RawObject& o, int code, double def = 0) {
    for (const Group& g : o.groups) {
        if (g.code == code) return g.asReal();
    }
    return def;
}

// Text as shown: the %% control codes of TEXT replaced.
std::string decodeText(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && s[i + 1] == '%') {
            char c = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i + 2])));
            if (c == 'd') { out += "\xC2\xB0"; i += 2; continue; }
            if (c == 'p') { out += "\xC2\xB1"; i += 2; continue; }
            if (c == 'c') { out += "\xC3\x98"; i += 2; continue; }
            if (c == '%') { out += '%'; i += 2; continue; }
            if (c == 'u' || c == 'o') { i += 2; continue; }
        }
        out += s[i];
    }
    return out;
}

// Glyph outlines of one font, cached for the thread (the UI thread in practice).
struct Glyph {
    QPainterPath path;
    double advance = 0;
};
class GlyphCache {
public:
    GlyphCache() {
        font_.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("WenQuanYi Micro Hei"),
                           QStringLiteral("Noto Sans CJK SC"), QStringLiteral("DejaVu Sans")});
        font_.setPixelSize(kPixels);
        font_.setHintingPreference(QFont::PreferNoHinting);
        font_.setStyleStrategy(QFont::PreferOutline);
        QFontMetricsF fm(font_);
        capHeight_ = fm.capHeight() > 0 ? fm.capHeight() : kPixels * 0.7;
        // Full-width characters fill the cell from the lowest foot to the
        // highest head of a few ideographs, not from the baseline to the
        // capital height.
        QPainterPath ref;
        ref.addText(0, 0, font_, QString::fromUtf8("\xE7\x94\xB0\xE4\xB8\xAD\xE6\x96\x87\xE5\x9B\xBD"));  // 田中文国
        QRectF r = ref.boundingRect();
        if (r.height() > kPixels * 0.3) {
            wideTop_ = -r.top();
            wideFoot_ = r.bottom();
        } else {
            wideTop_ = capHeight_;
        }
    }
    const Glyph& glyph(char32_t cp) {
        auto it = glyphs_.find(cp);
        if (it != glyphs_.end()) return it->second;
        Glyph g;
        QString s = QString::fromUcs4(&cp, 1);
        g.path.addText(0, 0, font_, s);
        g.advance = QFontMetricsF(font_).horizontalAdvance(s);
        if (!(g.advance > 0)) g.advance = kPixels / 2.0;
        return glyphs_.emplace(cp, std::move(g)).first->second;
    }
    // Glyph units above the baseline that fill the cell's height, and the
    // depth below the baseline where the cell starts.
    double cellTop(bool wide) const { return wide ? wideTop_ + wideFoot_ : capHeight_; }
    double cellFoot(bool wide) const { return wide ? wideFoot_ : 0; }

private:
    static constexpr int kPixels = 64;
    QFont font_;
    double capHeight_ = 0;
    double wideTop_ = 0, wideFoot_ = 0;
    std::unordered_map<char32_t, Glyph> glyphs_;
};
GlyphCache& glyphs() {
    thread_local GlyphCache cache;
    return cache;
}

std::vector<std::pair<char32_t, std::string>> splitChars(const std::string& utf8) {
    std::vector<std::pair<char32_t, std::string>> out;
    QString q = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    for (char32_t cp : q.toUcs4()) {
        QString one = QString::fromUcs4(&cp, 1);
        out.emplace_back(cp, one.toStdString());
    }
    return out;
}

struct Ctx {
    Matrix3d m;              // block coordinates to world
    Name zeroLayer;          // the layer entities on "0" take inside a block
    QColor byBlock;          // what ByBlock resolves to
    bool highlight = false;
};

class Renderer {
public:
    // walk: the walk's state, which may already know the blocks (from the
    // extents the view was fitted to).
    Renderer(QPainter& p, const Database& db, const ViewTransform& v, const RenderOptions& o, WalkBudget& walk)
        : p_(&p), db_(db), view_(v), opts_(o), budget_(walk), cull_(QPointF(0, 0), QSizeF(v.size())) {
        bool white = o.background == Background::White;
        foreground_ = white ? QColor(0, 0, 0) : QColor(255, 255, 255);
        background_ = white ? QColor(255, 255, 255) : QColor(0, 0, 0);
    }

    void drawSpace(const BlockTableRecord& blk) {
        Ctx top;
        top.byBlock = foreground_;
        std::vector<const DbObject*> later;
        // The entities kept as read (an ellipse, a dimension) are drawn among the others.
        auto draw = [&](const DbObject& o) {
            budget_.beginEntity();
            if (auto* raw = kindCast<const RawObject>(&o)) drawRaw(*raw, top);
            else drawEntity(static_cast<const Entity&>(o), top);
        };
        for (Handle h : blk.entities) {
            const DbObject* o = db_.object(h);
            if (!o || o->erased || !(kindCast<Entity>(o) || (kindCast<RawObject>(o) && o->isEntity()))) continue;
            if (opts_.highlighted.count(o->id())) {
                later.push_back(o);
                continue;
            }
            draw(*o);
        }
        top.highlight = true;
        for (const DbObject* o : later) draw(*o);
    }

    const WalkBudget& budget() const { return budget_; }

private:
    // ---- colours and layers
    // Inside a block, layer 0 stands for the layer of the reference.
    static Name effectiveLayer(const Ctx& c, const Name& layer) {
        return (!c.zeroLayer.empty() && layer == "0") ? c.zeroLayer : layer;
    }
    // The layer's record, looked up once per render: a render asks for the
    // same few layers for each of its many entities, and the database is not
    // changed while it draws. Equal names are one interned text, so the
    // text's place is the key.
    LayerTableRecord* layerRecord(const Name& name) const {
        auto [it, added] = layers_.try_emplace(&name.str(), nullptr);
        if (added) it->second = db_.layer(name);
        return it->second;
    }
    bool layerVisible(const Name& name) const {
        LayerTableRecord* l = layerRecord(name);
        return !l || (!l->isOff() && !l->isFrozen());
    }
    QColor fromAci(int aci) const {
        if (aci == 7) return foreground_;
        QColor c = QColor::fromRgb(aciColor(aci));
        // A colour the background would swallow turns into the foreground.
        if (c == background_) return foreground_;
        return c;
    }
    QColor colourOf(int color, const Name& layer, const Ctx& c, const std::vector<ExtraGroup>* extras) const {
        if (c.highlight) return opts_.highlightColor;
        if (extras) {
            for (const ExtraGroup& g : *extras) {
                if (g.group.code == 420) return QColor::fromRgb(static_cast<QRgb>(g.group.asInt() & 0xFFFFFF));
            }
        }
        if (color == 0) return c.byBlock;
        if (color == 256 || color < 0 || color > 256) {
            LayerTableRecord* l = layerRecord(layer);
            return fromAci(l ? std::abs(l->color) : 7);
        }
        return fromAci(color);
    }

    // ---- device helpers
    QPointF dev(const Matrix3d& m, const Point3d& p) const { return view_.toDevice(m.apply(p)); }
    double pixelsPerUnit(const Matrix3d& m) const { return std::max(1e-12, m.scaleFactor() * view_.scale()); }

    void setStroke(const QColor& col, const Ctx& c) {
        // One pen while the colour stays: most entities in a row share it.
        const double width = c.highlight ? 2.0 : 1.0;
        if (pen_.style() == Qt::NoPen || pen_.color() != col || pen_.widthF() != width) {
            pen_ = QPen(col, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            pen_.setCosmetic(true);
        }
        p_->setPen(pen_);
        p_->setBrush(Qt::NoBrush);
    }

    void strokePoints(const std::vector<Point3d>& pts, const Matrix3d& m, bool closed) {
        if (pts.empty()) return;
        QPolygonF poly;
        poly.reserve(static_cast<qsizetype>(pts.size()) + 1);
        for (const Point3d& p : pts) poly << dev(m, p);
        if (poly.size() == 1) {
            p_->drawPoint(poly[0]);
            return;
        }
        if (closed) poly << poly[0];
        p_->drawPolyline(poly);
    }

    // Points of an arc about centre from a0 sweeping sweep radians (negative: clockwise).
    void arcPoints(std::vector<Point3d>& out, const Point3d& centre, double r, double a0, double sweep,
                   const Matrix3d& m, bool first = true) const {
        double px = r * pixelsPerUnit(m);
        double step = px > 0.5 ? 2 * std::acos(std::max(-1.0, 1 - 0.3 / px)) : kPi / 2;
        int n = static_cast<int>(std::ceil(std::abs(sweep) / std::max(step, 1e-4)));
        n = std::clamp(n, 4, 4096);
        for (int k = first ? 0 : 1; k <= n; ++k) {
            double a = a0 + sweep * k / n;
            out.push_back({centre.x + r * std::cos(a), centre.y + r * std::sin(a), centre.z});
        }
    }

    // Points of a polyline segment from a to b with a bulge, b itself included.
    void bulgePoints(std::vector<Point3d>& out, const Point3d& a, const Point3d& b, double bulge, const Matrix3d& m,
                     std::vector<double>* params = nullptr) const {
        size_t before = out.size();
        Vector3d chord = b - a;
        double d = std::hypot(chord.x, chord.y);
        if (std::abs(bulge) < 1e-9 || d < 1e-12) {
            out.push_back(b);
        } else {
            Vector3d n{-chord.y / d, chord.x / d, 0};
            double h = d / 2 * (1 - bulge * bulge) / (2 * bulge);
            Point3d mid = (a + b) * 0.5;
            Point3d c = mid + n * h;
            double r = std::hypot(a.x - c.x, a.y - c.y);
            double a0 = std::atan2(a.y - c.y, a.x - c.x);
            arcPoints(out, {c.x, c.y, a.z}, r, a0, 4 * std::atan(bulge), m, false);
            out.back() = b;
        }
        if (params) {
            size_t n = out.size() - before;
            for (size_t k = 1; k <= n; ++k) params->push_back(static_cast<double>(k) / static_cast<double>(n));
        }
    }

    struct PlVertex {
        Point3d p;
        double sw = 0, ew = 0, bulge = 0;
    };

    // A polyline: a thin stroke, or bands where a segment has width.
    void drawPolyline(const std::vector<PlVertex>& vs, bool closed, const Matrix3d& m, const QColor& col,
                      const Ctx& c) {
        if (vs.empty()) return;
        bool wide = false;
        for (const PlVertex& v : vs) wide = wide || v.sw > 0 || v.ew > 0;
        size_t segs = closed ? vs.size() : vs.size() - 1;
        if (!wide) {
            std::vector<Point3d> pts{vs[0].p};
            for (size_t i = 0; i < segs; ++i) bulgePoints(pts, vs[i].p, vs[(i + 1) % vs.size()].p, vs[i].bulge, m);
            setStroke(col, c);
            strokePoints(pts, m, false);
            return;
        }
        p_->setPen(Qt::NoPen);
        p_->setBrush(col);
        for (size_t i = 0; i < segs; ++i) {
            const PlVertex& a = vs[i];
            const PlVertex& b = vs[(i + 1) % vs.size()];
            std::vector<Point3d> pts{a.p};
            std::vector<double> t{0.0};
            bulgePoints(pts, a.p, b.p, a.bulge, m, &t);
            if (a.sw <= 0 && a.ew <= 0) {
                setStroke(col, c);
                strokePoints(pts, m, false);
                p_->setPen(Qt::NoPen);
                p_->setBrush(col);
                continue;
            }
            QPolygonF left, right;
            for (size_t k = 0; k < pts.size(); ++k) {
                // Direction along the segment at this point.
                Vector3d dir = k + 1 < pts.size() ? pts[k + 1] - pts[k] : pts[k] - pts[k - 1];
                if (k > 0 && k + 1 < pts.size()) dir = pts[k + 1] - pts[k - 1];
                double len = std::hypot(dir.x, dir.y);
                if (len < 1e-15) continue;
                Vector3d n{-dir.y / len, dir.x / len, 0};
                double w = (a.sw + (a.ew - a.sw) * t[k]) / 2;
                left << dev(m, pts[k] + n * w);
                right.prepend(dev(m, pts[k] - n * w));
            }
            QPolygonF band = left + right;
            if (band.size() >= 3) p_->drawPolygon(band);
        }
        if (c.highlight) {
            // The centre line keeps a wide highlighted polyline readable.
            std::vector<Point3d> pts{vs[0].p};
            for (size_t i = 0; i < segs; ++i) bulgePoints(pts, vs[i].p, vs[(i + 1) % vs.size()].p, vs[i].bulge, m);
            setStroke(col.darker(150), c);
            strokePoints(pts, m, false);
        }
    }

    // Characters placed in the text box (corners counterclockwise from the
    // lower left, in world units), each scaled into its share of the box by
    // the host's metrics rule.
    void drawTextBox(const std::string& shown, const std::array<Point3d, 4>& box, double oblique,
                     const QColor& col) {
        if (shown.empty()) return;
        QPointF d0 = view_.toDevice(box[0]), d1 = view_.toDevice(box[1]), d3 = view_.toDevice(box[3]);
        QPointF X = d1 - d0, Y = d3 - d0;
        double hpx = std::hypot(Y.x(), Y.y());
        double wpx = std::hypot(X.x(), X.y());
        if (hpx < 0.5 && wpx < 0.5) return;
        if (hpx < 2.5) {
            // Too small to read: a bar where the text is.
            QPen pen(col, std::max(1.0, hpx));
            pen.setCosmetic(true);
            p_->setPen(pen);
            p_->drawLine(d0 + Y * 0.5, d1 + Y * 0.5);
            return;
        }
        auto chars = splitChars(shown);
        std::vector<double> weights;
        double total = 0;
        for (auto& ch : chars) {
            double w = textWidth(ch.second, 1.0, 1.0);
            weights.push_back(w);
            total += w;
        }
        if (!(total > 0)) return;
        double worldW = std::hypot(box[1].x - box[0].x, box[1].y - box[0].y);
        double worldH = std::hypot(box[3].x - box[0].x, box[3].y - box[0].y);
        double shear = worldW > 0 ? worldH * std::tan(oblique) / worldW : 0;
        GlyphCache& gc = glyphs();
        QTransform saved = p_->transform();
        p_->setPen(Qt::NoPen);
        p_->setBrush(col);
        double u = 0;
        for (size_t k = 0; k < chars.size(); ++k) {
            double f = weights[k] / total;
            char32_t cp = chars[k].first;
            if (cp != U' ' && cp != U'\t' && cp != 0x3000) {
                const Glyph& g = gc.glyph(cp);
                bool wide = weights[k] > 0.75;
                double cap = gc.cellTop(wide);
                double sx = f / g.advance;
                // Glyph (gx, gy), y down from the baseline, to the cell: v = (foot - gy) / cap.
                double vx = -(X.x() * shear + Y.x()) / cap, vy = -(X.y() * shear + Y.y()) / cap;
                double foot = gc.cellFoot(wide);
                QTransform t(X.x() * sx, X.y() * sx, vx, vy, d0.x() + X.x() * u - vx * foot,
                             d0.y() + X.y() * u - vy * foot);
                p_->setTransform(t * saved);  // a picture's painter is moved to its corner
                p_->drawPath(g.path);
            }
            u += f;
        }
        p_->setTransform(saved);
    }

    std::array<Point3d, 4> worldBox(const std::array<Point3d, 4>& b, const Matrix3d& m) const {
        return {m.apply(b[0]), m.apply(b[1]), m.apply(b[2]), m.apply(b[3])};
    }

    void drawText(const Text& t, const std::string& content, const Matrix3d& m, const QColor& col) {
        Text copy = t;
        copy.text = content;
        drawTextBox(decodeText(content), worldBox(copy.box(), m * ocsToWorld(t.normal)), t.oblique, col);
    }

    void drawMText(const MText& t, const Matrix3d& m, const QColor& col) {
        double a = t.directionAngle();
        Vector3d dir{std::cos(a), std::sin(a), 0}, up{-std::sin(a), std::cos(a), 0};
        for (const MText::Line& l : t.layoutLines()) {
            std::array<Point3d, 4> b = {l.position, l.position + dir * l.width, l.position + dir * l.width + up * t.height,
                                        l.position + up * t.height};
            drawTextBox(l.text, worldBox(b, m), 0, col);
        }
    }

    void drawHatch(const Hatch& h, const Matrix3d& outer, const QColor& col) {
        Matrix3d m = outer * ocsToWorld(h.normal) * Matrix3d::translation({0, 0, h.elevation.z});
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        for (const Hatch::Loop& loop : h.loops) {
            std::vector<Point3d> pts;
            if (loop.flags & 2) {
                if (loop.points.empty()) continue;
                pts.push_back({loop.points[0].x, loop.points[0].y, 0});
                // The loop closes on its first point, with the last vertex's bulge.
                size_t n = loop.points.size();
                for (size_t i = 0; i < n; ++i) {
                    const auto& a = loop.points[i];
                    const auto& b = loop.points[(i + 1) % n];
                    bulgePoints(pts, {a.x, a.y, 0}, {b.x, b.y, 0}, loop.hasBulge ? a.bulge : 0, m);
                }
            } else {
                for (const Hatch::Edge& e : loop.edges) edgePoints(pts, e, m);
            }
            if (pts.size() < 2) continue;
            QPolygonF poly;
            for (const Point3d& p : pts) poly << dev(m, p);
            path.addPolygon(poly);
            path.closeSubpath();
        }
        bool solid = h.solid == 1 || h.pattern == "SOLID";
        if (solid) {
            p_->setPen(Qt::NoPen);
            p_->fillPath(path, col);
        } else {
            QPen pen(col, 1.0);
            pen.setCosmetic(true);
            p_->setPen(pen);
            p_->setBrush(QBrush(col, Qt::BDiagPattern));
            p_->drawPath(path);
        }
    }

    // Start and signed sweep of an arc or elliptic edge, in radians: a
    // clockwise edge's angles run the other way.
    static void edgeSweep(const Hatch::Edge& e, double& a0, double& sweep) {
        const double deg = kPi / 180;
        a0 = e.startAngle * deg;
        double a1 = e.endAngle * deg;
        if (!e.ccw) {
            a0 = -a0;
            a1 = -a1;
        }
        sweep = a1 - a0;
        if (e.ccw && sweep <= 0) sweep += 2 * kPi;
        if (!e.ccw && sweep >= 0) sweep -= 2 * kPi;
    }

    void edgePoints(std::vector<Point3d>& pts, const Hatch::Edge& e, const Matrix3d& m) const {
        switch (e.type) {
        case 1:
            pts.push_back(e.p1);
            pts.push_back(e.p2);
            break;
        case 2: {
            double a0 = 0, sweep = 0;
            edgeSweep(e, a0, sweep);
            arcPoints(pts, e.p1, e.radius, a0, sweep, m);
            break;
        }
        case 3: {
            Vector3d major = e.p2;
            Vector3d minor{-major.y * e.radius, major.x * e.radius, 0};
            double a0 = 0, sweep = 0;
            edgeSweep(e, a0, sweep);
            double px = major.length() * pixelsPerUnit(m);
            int n = std::clamp(static_cast<int>(std::abs(sweep) * std::sqrt(std::max(px, 1.0))), 8, 2048);
            for (int k = 0; k <= n; ++k) {
                double t = a0 + sweep * k / n;
                pts.push_back(e.p1 + major * std::cos(t) + minor * std::sin(t));
            }
            break;
        }
        case 4: {
            // A spline edge: along its curve.
            for (const Point3d& p : e.splinePoints()) pts.push_back(p);
            break;
        }
        default: break;
        }
    }

    // ---- references
    // Pictures of a block's pass as drawn under one device map, for the
    // references that show it the same but for where.
    struct PictureKey {
        const BlockTableRecord* block;
        // Block coordinates to the device, x and y rows; where the origin
        // falls is not kept: a picture is drawn to the nearest pixel.
        std::array<double, 6> linear;
        std::string zeroLayer;
        QRgb byBlock;
        bool highlight;
        bool operator==(const PictureKey&) const = default;
    };
    struct Picture {
        PictureKey key;
        QImage image;
        QPointF origin;  // the device point of the block's origin it was drawn for
        QPoint topLeft;
    };
    // A pass worth a picture; smaller ones are drawn, larger ones on the
    // device are few at a time.
    static constexpr std::size_t kPictureCost = 256;
    static constexpr int kPictureSide = 512;
    static constexpr qint64 kPicturePixels = 16 * 1024 * 1024;
    static constexpr double kPad = 3;  // pixels around a box: caps, points, wide highlight

    QRectF deviceRect(const Extents3d& box) const {
        return QRectF(view_.toDevice(box.min), view_.toDevice(box.max)).normalized().adjusted(-kPad, -kPad, kPad, kPad);
    }

    // The entities of one pass through the block under child.m.
    void drawPass(const BlockTableRecord& blk, const Ctx& child) {
        for (const Entity* e : contentsOf(blk)) {
            if (!budget_.take()) break;
            drawEntity(*e, child);
        }
    }

    // What a pass through the block draws, looked up once per render: a
    // block drawn through many references would look up each of its
    // entities again for each of them.
    const std::vector<const Entity*>& contentsOf(const BlockTableRecord& blk) {
        auto [it, added] = contents_.try_emplace(&blk);
        if (added) {
            for (Handle h : blk.entities) {
                auto* e = db_.get<Entity>(h);
                // Definitions show in their block only, not through a reference.
                if (e && !e->erased && !kindCast<const AttributeDefinition>(e)) it->second.push_back(e);
            }
        }
        return it->second;
    }

    // One cell of a reference whose pass fits its budget: nothing when it
    // lies off the device, its picture when it is worth one.
    void drawWholePass(const BlockTableRecord& blk, const Ctx& child, bool flat) {
        std::optional<Extents3d> box = wholeBlockBox(db_, blk, child.m, budget_);
        if (!box) return;
        const QRectF rect = deviceRect(movedBy(*box, child.m));
        if (flat && !rect.intersects(cull_)) return;
        const BlockSummary& s = blockSummary(db_, blk, budget_);
        if (!flat || s.cost < kPictureCost || rect.width() > kPictureSide || rect.height() > kPictureSide ||
            !(drawTurnedPicture(blk, child) || drawPicture(blk, child, rect)))
            drawPass(blk, child);
    }

    // A small picture turned by a reference's rotation is its unturned
    // picture drawn turned: references in many rotations would each draw
    // the whole block once more, and at this size the block is a texture
    // that looks the same either way.
    static constexpr int kTurnedPictureSide = 64;
    bool drawTurnedPicture(const BlockTableRecord& blk, const Ctx& child) {
        const Matrix3d& m = child.m;
        const double a = m.m[0][0], b = m.m[0][1], c = m.m[1][0], d = m.m[1][1];
        const double scale = std::hypot(a, c);
        const double tol = 1e-9 * scale;
        // A turn and one scale in the plane, nothing mixed with z.
        if (scale <= 0 || std::abs(a - d) > tol || std::abs(b + c) > tol || std::abs(c) <= tol ||
            m.m[0][2] != 0 || m.m[1][2] != 0 || m.m[2][0] != 0 || m.m[2][1] != 0)
            return false;
        Ctx unturned = child;
        unturned.m.m[0][0] = unturned.m.m[1][1] = scale;
        unturned.m.m[0][1] = unturned.m.m[1][0] = 0;
        const std::optional<Extents3d> box = wholeBlockBox(db_, blk, unturned.m, budget_);
        if (!box) return false;
        const QRectF rect = deviceRect(movedBy(*box, unturned.m));
        if (rect.width() > kTurnedPictureSide || rect.height() > kTurnedPictureSide) return false;
        const Picture* pic = pictureOf(blk, unturned, rect);
        if (!pic) return false;
        // Turned about the block's origin; the device's y runs down.
        const QPointF origin = view_.toDevice(m.apply({0, 0, 0}));
        p_->save();
        p_->setRenderHint(QPainter::SmoothPixmapTransform);
        // The picture's border is transparent padding, so smoothing its edges
        // changes no pixel; smoothed, a turned image's rows come in several
        // spans each, and the raster engine hands them to its thread pool
        // and waits: a hand-off for every reference.
        p_->setRenderHint(QPainter::Antialiasing, false);
        p_->translate(origin);
        p_->rotate(-std::atan2(c, a) * 180 / kPi);
        p_->translate(-origin);
        p_->drawImage(QPointF(pic->topLeft) + (origin - pic->origin), pic->image);
        p_->restore();
        return true;
    }

    bool drawPicture(const BlockTableRecord& blk, const Ctx& child, const QRectF& rect) {
        const Picture* pic = pictureOf(blk, child, rect);
        if (!pic) return false;
        const QPointF shift = view_.toDevice(child.m.apply({0, 0, 0})) - pic->origin;
        p_->drawImage(pic->topLeft + QPoint(qRound(shift.x()), qRound(shift.y())), pic->image);
        return true;
    }

    // The picture of the block's pass under child, drawn now when there is
    // none yet; null when it would take more pixels than are left.
    const Picture* pictureOf(const BlockTableRecord& blk, const Ctx& child, const QRectF& rect) {
        const Matrix3d& m = child.m;
        const double k = view_.scale();
        const QPointF origin = view_.toDevice(m.apply({0, 0, 0}));
        PictureKey key{&blk,
                       {m.m[0][0] * k, m.m[0][1] * k, m.m[0][2] * k, -m.m[1][0] * k, -m.m[1][1] * k, -m.m[1][2] * k},
                       child.zeroLayer,
                       child.byBlock.rgba(),
                       child.highlight};
        for (const Picture& pic : pictures_) {
            if (!(pic.key == key)) continue;
            return &pic;
        }
        const QRect area = rect.toAlignedRect();
        const qint64 pixels = static_cast<qint64>(area.width()) * area.height();
        if (area.isEmpty() || picturePixels_ + pixels > kPicturePixels) return nullptr;
        Picture pic{key, QImage(area.size(), QImage::Format_ARGB32_Premultiplied), origin, area.topLeft()};
        pic.image.fill(Qt::transparent);
        {
            QPainter ip(&pic.image);
            ip.setRenderHints(p_->renderHints());
            ip.translate(-area.topLeft());
            QPainter* screen = p_;
            const QRectF cull = cull_;
            p_ = &ip;
            cull_ = QRectF(area);
            drawPass(blk, child);
            p_ = screen;
            cull_ = cull;
        }
        picturePixels_ += pixels;
        pictures_.push_back(std::move(pic));
        return &pictures_.back();
    }

    void drawReference(const BlockReference& ref, const Ctx& c, const QColor& col, const Name& layer) {
        BlockTableRecord* blk = db_.block(ref.name);
        // A clip boundary hides what of the block lies outside it.
        const std::optional<Extents3d> clip = blk ? referenceClipBox(db_, ref, c.m) : std::nullopt;
        if (clip) {
            p_->save();
            p_->setClipRect(QRectF(dev(Matrix3d(), clip->min), dev(Matrix3d(), clip->max)).normalized(),
                           Qt::IntersectClip);
        }
        if (BlockStep step{budget_, blk}) {
            Matrix3d base = ref.transformFor(blk->basePoint);
            // Boxes know nothing of a reference's own plane.
            const bool flat = isDefaultNormal(ref.normal);
            Matrix3d ocs = ocsToWorld(ref.normal);
            Ctx child;
            child.zeroLayer = layer;
            child.byBlock = col;
            child.highlight = c.highlight;
            int rows = std::max(ref.rows, 1), cols = std::max(ref.columns, 1);
            // The cells of an array are charged up front (one past the
            // budget a cell at a time, as far as it goes); each then costs
            // what is drawn of it: nothing off the device, a picture shared
            // by the cells, or its pieces.
            const bool charged = budget_.takeCells(rows, cols);
            const bool whole = passFits(db_, *blk, budget_);
            for (int r = 0; r < rows && (charged || budget_.take()); ++r) {
                for (int k = 0; k < cols && (charged || budget_.take()); ++k) {
                    Vector3d off = Matrix3d::rotation(ref.rotation)
                                       .applyVector({k * ref.columnSpacing, r * ref.rowSpacing, 0});
                    child.m = c.m * ocs * Matrix3d::translation(off) * base;
                    if (whole) drawWholePass(*blk, child, flat);
                    else drawPass(*blk, child);
                }
            }
        }
        if (clip) p_->restore();
        Ctx attCtx = c;
        attCtx.zeroLayer = layer;
        attCtx.byBlock = col;
        for (Handle h : ref.attributes) {
            auto* a = db_.get<Attribute>(h);
            if (!a || a->erased || (a->attFlags & 1)) continue;
            drawEntity(*a, attCtx);
        }
    }

    void drawRaw(const RawObject& o, const Ctx& c) {
        const Name eff = effectiveLayer(c, Name(rawLayer(o)));
        if (!layerVisible(eff)) return;
        const std::string* col62 = rawValue(o, 62);
        QColor col = colourOf(col62 ? std::atoi(col62->c_str()) : 256, eff, c, nullptr);
        std::string_view type = o.dxfName();
        auto pt = [&](int code) { return Point3d{rawReal(o, code), rawReal(o, code + 10), rawReal(o, code + 20)}; };
        if (type == "SOLID" || type == "TRACE" || type == "3DFACE") {
            std::vector<Point3d> q{pt(10), pt(11), pt(13), pt(12)};
            if (type == "3DFACE") q = {pt(10), pt(11), pt(12), pt(13)};
            QPolygonF poly;
            for (const Point3d& p : q) poly << dev(c.m, p);
            if (type == "3DFACE") {
                setStroke(col, c);
                p_->drawPolygon(poly);
            } else {
                p_->setPen(Qt::NoPen);
                p_->setBrush(col);
                p_->drawPolygon(poly);
            }
        } else if (type == "ELLIPSE") {
            Point3d centre = pt(10);
            Vector3d major = pt(11);
            double ratio = rawReal(o, 40, 1);
            double t0 = rawReal(o, 41, 0), t1 = rawReal(o, 42, 2 * kPi);
            Vector3d n{rawReal(o, 210, 0), rawReal(o, 220, 0), rawReal(o, 230, 1)};
            Vector3d minor = n.normal().cross(major) * ratio;
            double sweep = t1 - t0;
            if (sweep <= 0) sweep += 2 * kPi;
            std::vector<Point3d> pts;
            int k = std::clamp(static_cast<int>(sweep * std::sqrt(std::max(1.0, major.length() * pixelsPerUnit(c.m)))),
                               8, 2048);
            for (int i = 0; i <= k; ++i) {
                double t = t0 + sweep * i / k;
                pts.push_back(centre + major * std::cos(t) + minor * std::sin(t));
            }
            setStroke(col, c);
            strokePoints(pts, c.m, false);
        } else if (type == "DIMENSION") {
            // The picture of a dimension is its anonymous block.
            const std::string* name = rawValue(o, 2);
            BlockTableRecord* blk = name ? db_.block(*name) : nullptr;
            BlockStep step{budget_, blk};
            if (!step) return;
            Ctx child = c;
            child.zeroLayer = eff;
            child.byBlock = col;
            for (Handle h : blk->entities) {
                if (auto* e = db_.get<Entity>(h); e && !e->erased && budget_.take()) drawEntity(*e, child);
            }
        } else if (type == "LEADER") {
            setStroke(col, c);
            strokePoints(rawPoints(o, 10), c.m, false);
        } else if (type == "MLINE") {
            const std::string* flags = rawValue(o, 71);
            setStroke(col, c);
            strokePoints(rawPoints(o, 11), c.m, flags && (std::atoi(flags->c_str()) & 2));
        } else if (type == "XLINE" || type == "RAY") {
            // Without end: far past the view.
            const Point3d at = pt(10);
            const Vector3d d = pt(11).normal() * 1e12;
            setStroke(col, c);
            strokePoints({type == "RAY" ? at : at - d, at + d}, c.m, false);
        } else if (type == "WIPEOUT") {
            // It hides what lies under it.
            const Point3d at = pt(10);
            const Vector3d u = pt(11) * rawReal(o, 13, 1), v = pt(12) * rawReal(o, 23, 1);
            QPolygonF poly;
            for (const Point3d& p : {at, at + u, at + u + v, at + v}) poly << dev(c.m, p);
            p_->setPen(Qt::NoPen);
            p_->setBrush(c.highlight ? col : background_);
            p_->drawPolygon(poly);
        }
    }

    void drawEntity(const Entity& e, const Ctx& c) {
        if (e.invisible) return;
        if (auto* raw = kindCast<const RawObject>(static_cast<const DbObject*>(&e))) {
            drawRaw(*raw, c);
            return;
        }
        const Name layer = effectiveLayer(c, e.layer);
        if (auto* ref = kindCast<const BlockReference>(&e)) {
            // A frozen layer hides the whole reference; an off layer only what
            // inherits it (entities on layer 0).
            LayerTableRecord* l = layerRecord(layer);
            if (l && l->isFrozen()) return;
            drawReference(*ref, c, colourOf(e.color, layer, c, &e.extras.get()), layer);
            return;
        }
        if (!layerVisible(layer)) return;
        QColor col = colourOf(e.color, layer, c, &e.extras.get());
        const Matrix3d& m = c.m;

        if (auto* line = kindCast<const Line>(&e)) {
            setStroke(col, c);
            p_->drawLine(dev(m, line->start), dev(m, line->end));
        } else if (auto* arc = kindCast<const Arc>(&e)) {
            Matrix3d mo = m * ocsToWorld(arc->normal);
            double sweep = arc->endAngle - arc->startAngle;
            while (sweep <= 0) sweep += 2 * kPi;
            while (sweep > 2 * kPi) sweep -= 2 * kPi;
            std::vector<Point3d> pts;
            arcPoints(pts, arc->center, arc->radius, arc->startAngle, sweep, mo);
            setStroke(col, c);
            strokePoints(pts, mo, false);
        } else if (auto* circle = kindCast<const Circle>(&e)) {
            Matrix3d mo = m * ocsToWorld(circle->normal);
            std::vector<Point3d> pts;
            arcPoints(pts, circle->center, circle->radius, 0, 2 * kPi, mo);
            setStroke(col, c);
            strokePoints(pts, mo, false);
        } else if (auto* lw = kindCast<const LwPolyline>(&e)) {
            Matrix3d mo = m * ocsToWorld(lw->normal);
            bool perVertex = false;
            for (const auto& v : lw->points) perVertex = perVertex || v.startWidth > 0 || v.endWidth > 0;
            std::vector<PlVertex> vs;
            for (const auto& v : lw->points) {
                double sw = perVertex ? v.startWidth : lw->constantWidth;
                double ew = perVertex ? v.endWidth : lw->constantWidth;
                vs.push_back({{v.x, v.y, lw->elevation}, sw, ew, v.bulge});
            }
            drawPolyline(vs, lw->closed(), mo, col, c);
        } else if (auto* pl = kindCast<const Polyline2d>(&e)) {
            if (pl->flags & (16 | 64)) return;  // meshes are not drawn
            bool is3d = (pl->flags & 8) != 0;
            Matrix3d mo = is3d ? m : m * ocsToWorld(pl->normal);
            std::vector<PlVertex> vs;
            for (Handle h : pl->vertices) {
                auto* v = db_.get<Vertex2d>(h);
                if (!v || v->erased || (v->flags & 16)) continue;  // spline frame points
                double sw = v->startWidth, ew = v->endWidth;
                if (sw == 0 && ew == 0) {
                    sw = pl->defaultStartWidth;
                    ew = pl->defaultEndWidth;
                }
                Point3d p = v->position;
                if (!is3d) p.z = pl->elevation.z;
                vs.push_back({p, is3d ? 0 : sw, is3d ? 0 : ew, is3d ? 0 : v->bulge});
            }
            drawPolyline(vs, pl->closed(), mo, col, c);
        } else if (auto* def = kindCast<const AttributeDefinition>(&e)) {
            if (!(def->attFlags & 1)) drawText(*def, def->tag, m, col);
        } else if (auto* att = kindCast<const Attribute>(&e)) {
            if (!(att->attFlags & 1)) drawText(*att, att->text, m, col);
        } else if (auto* text = kindCast<const Text>(&e)) {
            drawText(*text, text->text, m, col);
        } else if (auto* mt = kindCast<const MText>(&e)) {
            drawMText(*mt, m, col);
        } else if (auto* hatch = kindCast<const Hatch>(&e)) {
            drawHatch(*hatch, m, col);
        } else if (auto* pt = kindCast<const PointEntity>(&e)) {
            p_->setPen(Qt::NoPen);
            p_->setBrush(col);
            QPointF d = dev(m, pt->position);
            double r = c.highlight ? 2.5 : 1.5;
            p_->drawRect(QRectF(d.x() - r, d.y() - r, 2 * r, 2 * r));
        } else if (auto* sp = kindCast<const Spline>(&e)) {
            const std::vector<Point3d>& pts = sp->controlPoints.empty() ? sp->fitPoints : sp->controlPoints;
            setStroke(col, c);
            strokePoints(pts, m, (sp->flags & 1) != 0);
        } else if (auto* img = kindCast<const RasterImage>(&e)) {
            setStroke(col, c);
            if (img->clipping && !img->clipVertices.empty()) {
                // The frame of what a clipped image shows.
                auto x = img->extents();
                if (!x) return;
                strokePoints({x->min, {x->max.x, x->min.y, x->min.z}, x->max, {x->min.x, x->max.y, x->min.z}}, m, true);
                return;
            }
            Vector3d uw = img->u * img->imageSize.x, vh = img->v * img->imageSize.y;
            strokePoints({img->position, img->position + uw, img->position + uw + vh, img->position + vh}, m, true);
        } else if (auto* vp = kindCast<const Viewport>(&e)) {
            if (vp->number == 1) return;  // the paper sheet itself
            double w = vp->width / 2, h = vp->height / 2;
            const Point3d& o = vp->center;
            setStroke(col, c);
            strokePoints({{o.x - w, o.y - h, o.z}, {o.x + w, o.y - h, o.z}, {o.x + w, o.y + h, o.z}, {o.x - w, o.y + h, o.z}},
                         m, true);
        }
    }

    QPainter* p_;
    const Database& db_;
    const ViewTransform& view_;
    const RenderOptions& opts_;
    QColor foreground_, background_;
    WalkBudget& budget_;
    QRectF cull_;  // what the painter shows, in its coordinates
    std::vector<Picture> pictures_;
    qint64 picturePixels_ = 0;
    mutable std::unordered_map<const std::string*, LayerTableRecord*> layers_;
    std::unordered_map<const BlockTableRecord*, std::vector<const Entity*>> contents_;
    QPen pen_{Qt::NoPen};
};

}  // namespace

namespace {

// The extents of the space's shown entities, the walk keeping what it learns
// of the blocks for a render that follows.
std::optional<Extents3d> spaceExtents(const Database& db, const BlockTableRecord* space, WalkBudget& walk) {
    if (!space) space = db.modelSpace();
    if (!space) return std::nullopt;
    Extents3d out;
    for (Handle h : space->entities) {
        auto* e = db.get<Entity>(h);
        if (!e || e->erased || e->invisible) continue;
        if (auto* l = db.layer(e->layer); l && l->isFrozen()) continue;
        if (auto* vp = kindCast<const Viewport>(e); vp && vp->number == 1) continue;
        if (auto x = geometricExtents(db, *e, &walk)) out.add(*x);
    }
    if (!out.valid()) return std::nullopt;
    return out;
}

// known: a walk of the same drawing that learnt its blocks (or null).
void renderWith(QPainter& painter, const Database& db, const ViewTransform& view, const RenderOptions& opts,
                WalkBudget* known) {
    const BlockTableRecord* space = opts.space ? opts.space : db.modelSpace();
    if (!space) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, opts.antialias);
    WalkBudget walk;
    if (known) walk.takeSummaries(*known);
    Renderer r(painter, db, view, opts, walk);
    r.drawSpace(*space);
    if (!opts.overlay.empty()) {
        painter.setPen(QPen(opts.highlightColor, 1.0));
        for (const auto& [from, to] : opts.overlay) painter.drawLine(view.toDevice(from), view.toDevice(to));
    }
    painter.restore();
    if (r.budget().cut()) {
        // Said on the picture itself, so that every viewer of the drawing shows it.
        db.noteWalkCut();
        painter.save();
        painter.setPen(opts.background == Background::White ? Qt::darkRed : Qt::yellow);
        const std::string array = refusedArrayText(r.budget());
        const std::string note = array.empty() ? kWalkCutNote : "Drawn incompletely: " + array + " is too large to draw.";
        painter.drawText(QPointF(8, 8 + painter.fontMetrics().ascent()), QString::fromStdString(note));
        painter.restore();
    }
}

}  // namespace

std::optional<Extents3d> drawingExtents(const Database& db, const BlockTableRecord* space) {
    WalkBudget walk;
    return spaceExtents(db, space, walk);
}

void renderDatabase(QPainter& painter, const Database& db, const ViewTransform& view, const RenderOptions& opts) {
    renderWith(painter, db, view, opts, nullptr);
}

QImage renderImage(const Database& db, QSize size, const std::optional<Extents3d>& window, const RenderOptions& opts) {
    QImage img(size.expandedTo({1, 1}), QImage::Format_ARGB32_Premultiplied);
    img.fill(opts.background == Background::White ? Qt::white : Qt::black);
    ViewTransform view;
    // The extents' walk hands what it learnt of the blocks to the render.
    WalkBudget walk;
    if (window && window->valid()) {
        view = ViewTransform::fit(*window, img.size(), 0);
    } else {
        const BlockTableRecord* space = opts.space ? opts.space : db.modelSpace();
        std::optional<Extents3d> ext = space ? spaceExtents(db, space, walk) : std::nullopt;
        Extents3d e;
        if (ext) {
            e = *ext;
        } else {
            e.add({0, 0, 0});
            e.add({12, 9, 0});
        }
        view = ViewTransform::fit(e, img.size());
    }
    QPainter p(&img);
    renderWith(p, db, view, opts, &walk);
    p.end();
    return img;
}

}  // namespace cad
