/*
 * Describes how each entity type is stored in a file and how its geometry behaves. A classSpec
 * ties group codes to members; data that fits no plain field, such as vertex lists or hatch loops,
 * goes through readHook, which returns how many groups it used, and writeHook, which is told which
 * hook it stands at. transformBy changes an entity in place or returns false when the type can't
 * hold the result, and extentsUnder relies on that answer when it measures block contents.
 * Children of polylines and block references wait in pending until Database::appendEntity stores
 * them.
 */
#include "cad/entities.h"

#include <algorithm>
#include <cmath>

#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/metrics.h"
#include "spec_registry.h"

namespace cad {
namespace {

// In radians from -pi to pi; the zero vector gives 0.
double angleOf(const Vector3d& v) { return std::atan2(v.y, v.x); }

// Whether the transform mirrors the XY plane.
bool mirrors(const Matrix3d& m) {
    // The sign of the cross product of the two transformed axes tells the turn. Mirroring x gives
    // a = (-1, 0) and b = (0, 1), so the product is -1 and the answer is true.
    Vector3d a = m.applyVector({1, 0, 0}), b = m.applyVector({0, 1, 0});
    return a.x * b.y - a.y * b.x < 0;
}

Vector3d transformNormal(const Matrix3d& m, const Vector3d& n) {
    // Normalised because a scale in the matrix would otherwise change the length of the normal.
    Vector3d t = m.applyVector(n).normal();
    return mirrors(m) ? -t : t;
}

// Reads a point whose first group is at i (code c, then c+10, c+20).
size_t readPoint(std::span<const Group> g, size_t i, Point3d& p) {
    // Returns the number of groups used, from 1 to 3, so that the caller can step past them. A y
    // or z that doesn't follow directly stays 0: groups 10, 20 and 40 give a flat point and the
    // result 2.
    int c = g[i].code;
    p = {g[i].asReal(), 0, 0};
    size_t n = 1;
    if (i + n < g.size() && g[i + n].code == c + 10) p.y = g[i + n++].asReal();
    if (i + n < g.size() && g[i + n].code == c + 20) p.z = g[i + n++].asReal();
    return n;
}

// Adds the box of the counterclockwise arc from a0 to a1, in radians: its ends and each axis
// direction it passes. From 350 to 10 degrees the end becomes 370, and the step at 360 degrees
// adds the rightmost point, which neither end reaches.
void addArc(Extents3d& e, const Point3d& c, double r, double a0, double a1) {
    while (a1 < a0) a1 += 2 * kPi;
    e.add({c.x + r * std::cos(a0), c.y + r * std::sin(a0), c.z});
    e.add({c.x + r * std::cos(a1), c.y + r * std::sin(a1), c.z});
    // The steps cover -360 to 720 degrees. A start in the range of atan2 and an end less than a
    // turn later stay below 540, well inside.
    for (int k = -4; k <= 8; ++k) {
        double a = k * kPi / 2;
        if (a > a0 && a < a1) e.add({c.x + r * std::cos(a), c.y + r * std::sin(a), c.z});
    }
}

bool isAligned(const DbObject& o) {
    // The cast is unchecked, so this condition may be used only in field lists of Text and the
    // types derived from it.
    auto& t = static_cast<const Text&>(o);
    return t.hAlign != 0 || t.vAlign != 0;
}

std::vector<FieldDef> textFields() {
    // Leaves out vAlign, because its code differs: TEXT stores it under 73, while attributes and
    // their definitions use 73 for the field length and 74 for the alignment. Each classSpec adds
    // its own.
    return concat(entityFields(),
                  {subclass("AcDbText"), field<&Text::thickness>(39, kSkipDefault), field<&Text::position>(10),
                   field<&Text::height>(40), field<&Text::text>(1), angleField<&Text::rotation>(50, kSkipDefault),
                   field<&Text::widthFactor>(41, kSkipDefault), angleField<&Text::oblique>(51, kSkipDefault),
                   field<&Text::style>(7), field<&Text::generation>(71, kSkipDefault),
                   field<&Text::hAlign>(72, kSkipDefault), field<&Text::alignmentPoint>(11).onlyIf(&isAligned),
                   field<&Text::normal>(210, kSkipDefault)});
}

}  // namespace

std::vector<FieldDef> entityFields() {
    // The lists of all entity types here begin with these fields, so a change in this place alters
    // how each of them is read and written.
    return {subclass("AcDbEntity"),
            field<&Entity::paperSpace>(67, kSkipDefault),
            field<&Entity::layout>(410, kSkipDefault, 1015),
            field<&Entity::layer>(8),
            field<&Entity::linetype>(6, kSkipDefault),
            field<&Entity::color>(62, kSkipDefault),
            field<&Entity::lineweight>(370, kSkipDefault, 1015),
            field<&Entity::linetypeScale>(48, kSkipDefault, 1012),
            field<&Entity::invisible>(60, kSkipDefault)};
}

// The default for a type that can't be transformed. extentsUnder then transforms the untouched
// entity's box instead.
bool Entity::transformBy(const Matrix3d&) { return false; }
std::optional<Extents3d> Entity::extents() const { return std::nullopt; }

// ---- LINE
const ObjectSpec& Line::classSpec() {
    // Built at the first call and kept for the life of the program. The address serves as the
    // type's identity too: Database::ensureDefaults recognises block records by comparing it, so
    // there must be one spec per type.
    static const ObjectSpec s = makeSpec<Line>(
        "LINE", "AcDbLine", true,
        concat(entityFields(), {subclass("AcDbLine"), field<&Line::thickness>(39, kSkipDefault),
                                field<&Line::start>(10), field<&Line::end>(11),
                                field<&Line::normal>(210, kSkipDefault)}));
    return s;
}
bool Line::transformBy(const Matrix3d& m) {
    start = m.apply(start);
    end = m.apply(end);
    normal = transformNormal(m, normal);
    return true;
}
std::optional<Extents3d> Line::extents() const {
    Extents3d e;
    e.add(start);
    e.add(end);
    return e;
}

// ---- CIRCLE, ARC
const ObjectSpec& Circle::classSpec() {
    static const ObjectSpec s = makeSpec<Circle>(
        "CIRCLE", "AcDbCircle", true,
        concat(entityFields(), {subclass("AcDbCircle"), field<&Circle::thickness>(39, kSkipDefault),
                                field<&Circle::center>(10), field<&Circle::radius>(40),
                                field<&Circle::normal>(210, kSkipDefault)}));
    return s;
}
bool Circle::transformBy(const Matrix3d& m) {
    // A circle scaled unevenly would be an ellipse, which this type can't hold. The test comes
    // before any change, so a refusal leaves the circle as it was.
    if (!m.isUniformInPlane()) return false;
    center = m.apply(center);
    radius *= m.scaleFactor();
    normal = transformNormal(m, normal);
    return true;
}
std::optional<Extents3d> Circle::extents() const {
    Extents3d e;
    e.add({center.x - radius, center.y - radius, center.z});
    e.add({center.x + radius, center.y + radius, center.z});
    return e;
}

const ObjectSpec& Arc::classSpec() {
    // An arc is stored as the circle's fields under the circle's marker, followed by the two
    // angles under its own.
    static const ObjectSpec s = makeSpec<Arc>(
        "ARC", "AcDbArc", true,
        concat(entityFields(), {subclass("AcDbCircle"), field<&Arc::thickness>(39, kSkipDefault),
                                field<&Arc::center>(10), field<&Arc::radius>(40),
                                field<&Arc::normal>(210, kSkipDefault), subclass("AcDbArc"),
                                angleField<&Arc::startAngle>(50), angleField<&Arc::endAngle>(51)}));
    return s;
}
bool Arc::transformBy(const Matrix3d& m) {
    if (!m.isUniformInPlane()) return false;
    // Both end points are taken from the old centre, radius and angles, so these lines must run
    // before the members change. The new angles are then measured from the moved ends, which
    // covers rotation and mirroring alike.
    Point3d p0 = m.apply(center + Vector3d(std::cos(startAngle), std::sin(startAngle)) * radius);
    Point3d p1 = m.apply(center + Vector3d(std::cos(endAngle), std::sin(endAngle)) * radius);
    bool mirror = mirrors(m);
    center = m.apply(center);
    radius *= m.scaleFactor();
    double a0 = angleOf(p0 - center), a1 = angleOf(p1 - center);
    // Arcs run counterclockwise from start to end, and a mirror reverses that. A quarter from 0 to
    // 90 degrees mirrored in x has its ends at 180 and 90; swapped, it runs from 90 to 180 again.
    if (mirror) std::swap(a0, a1);
    startAngle = a0;
    endAngle = a1;
    normal = m.applyVector(normal).normal();
    if (mirror) normal = -normal;
    return true;
}
std::optional<Extents3d> Arc::extents() const {
    Extents3d e;
    addArc(e, center, radius, startAngle, endAngle);
    return e;
}

// ---- POINT
const ObjectSpec& PointEntity::classSpec() {
    static const ObjectSpec s = makeSpec<PointEntity>(
        "POINT", "AcDbPoint", true,
        concat(entityFields(), {subclass("AcDbPoint"), field<&PointEntity::position>(10),
                                field<&PointEntity::thickness>(39, kSkipDefault),
                                field<&PointEntity::normal>(210, kSkipDefault),
                                angleField<&PointEntity::xAxisAngle>(50, kSkipDefault)}));
    return s;
}
bool PointEntity::transformBy(const Matrix3d& m) {
    position = m.apply(position);
    normal = transformNormal(m, normal);
    return true;
}
std::optional<Extents3d> PointEntity::extents() const {
    Extents3d e;
    e.add(position);
    return e;
}

// ---- POLYLINE, VERTEX, SEQEND
const ObjectSpec& Vertex2d::classSpec() {
    static const ObjectSpec s = makeSpec<Vertex2d>(
        "VERTEX", "AcDb2dVertex", true,
        concat(entityFields(), {subclass("AcDbVertex"), subclass("AcDb2dVertex"), field<&Vertex2d::position>(10),
                                field<&Vertex2d::startWidth>(40, kSkipDefault),
                                field<&Vertex2d::endWidth>(41, kSkipDefault),
                                field<&Vertex2d::bulge>(42, kSkipDefault), field<&Vertex2d::flags>(70),
                                angleField<&Vertex2d::tangent>(50, kSkipDefault)}));
    return s;
}

const ObjectSpec& SequenceEnd::classSpec() {
    static const ObjectSpec s = makeSpec<SequenceEnd>("SEQEND", "AcDbSequenceEnd", true, entityFields());
    return s;
}

const ObjectSpec& Polyline2d::classSpec() {
    static const ObjectSpec s = makeSpec<Polyline2d>(
        "POLYLINE", "AcDb2dPolyline", true,
        concat(entityFields(),
               {subclass("AcDb2dPolyline"), field<&Polyline2d::followFlag>(66, kWriteAlways, 0, 1015),
                field<&Polyline2d::elevation>(10), field<&Polyline2d::thickness>(39, kSkipDefault),
                field<&Polyline2d::flags>(70), field<&Polyline2d::defaultStartWidth>(40, kSkipDefault),
                field<&Polyline2d::defaultEndWidth>(41, kSkipDefault),
                field<&Polyline2d::surfaceType>(75, kSkipDefault), field<&Polyline2d::normal>(210, kSkipDefault)}));
    return s;
}
// The vertex has no handle yet; it becomes an object of its own when the polyline is appended to a
// database.
void Polyline2d::addVertex(std::unique_ptr<Vertex2d> v) { pending.push_back(std::move(v)); }
// What Database::release erases along with the polyline. A handle left out here would outlive its
// owner.
void Polyline2d::ownedObjects(std::vector<Handle>& out) const {
    out.insert(out.end(), vertices.begin(), vertices.end());
    if (seqend) out.push_back(seqend);
}
// Hands out the handles by reference, so that the callback can replace them in place. An unset
// sequence end is left out, since zero is no handle.
void Polyline2d::forEachHandle(const std::function<void(Handle&)>& fn) {
    for (Handle& h : vertices) fn(h);
    if (seqend) fn(seqend);
}
bool Polyline2d::transformBy(const Matrix3d& m) {
    // The vertices are separate objects: transformEntity moves them.
    elevation.z = m.apply({0, 0, elevation.z}).z;
    // Widths are lengths in the drawing, so they grow with the scale; a factor of 2 doubles both.
    double s = m.scaleFactor();
    defaultStartWidth *= s;
    defaultEndWidth *= s;
    normal = transformNormal(m, normal);
    return true;
}
std::optional<Extents3d> Polyline2d::extents() const {
    Extents3d e;
    // A polyline outside a database has only pending vertices, and a stored one has them in the
    // database; both places are read so that the box is right at either stage.
    if (Database* db = database()) {
        for (Vertex2d* v : db->vertices(*this)) e.add(v->position);
    }
    for (auto& p : pending) {
        if (auto* v = dynamic_cast<Vertex2d*>(p.get())) e.add(v->position);
    }
    if (!e.valid()) return std::nullopt;
    return e;
}

// ---- LWPOLYLINE
const ObjectSpec& LwPolyline::classSpec() {
    // Hook 1 writes the vertex count near the top and hook 2 the vertices after the plain fields.
    // On reading, readHook takes these groups in whatever order they come.
    static const ObjectSpec s = makeSpec<LwPolyline>(
        "LWPOLYLINE", "AcDbPolyline", true,
        concat(entityFields(), {subclass("AcDbPolyline"), hook(1), field<&LwPolyline::flags>(70),
                                field<&LwPolyline::constantWidth>(43, kSkipDefault),
                                field<&LwPolyline::elevation>(38, kSkipDefault),
                                field<&LwPolyline::thickness>(39, kSkipDefault), hook(2),
                                field<&LwPolyline::normal>(210, kSkipDefault)}));
    return s;
}
size_t LwPolyline::readHook(std::span<const Group> g, size_t i, int) {
    switch (g[i].code) {
    case 90:
    case 91:
        // The counts are skipped: points grows by one with each group 10, and the number written
        // is taken from its size.
        return 1;
    case 10: {
        Point3d p;
        size_t n = readPoint(g, i, p);
        Vertex v;
        v.x = p.x;
        v.y = p.y;
        points.push_back(v);
        return n;
    }
    case 40:
    case 41:
    case 42:
        // Widths and bulge belong to the vertex read last. Before the first vertex there is none
        // to set, so the group is reported as not used.
        if (points.empty()) return 0;
        (g[i].code == 40 ? points.back().startWidth : g[i].code == 41 ? points.back().endWidth : points.back().bulge) =
            g[i].asReal();
        return 1;
    default:
        return 0;
    }
}
void LwPolyline::writeHook(int id, DxfSink& out) const {
    if (id == 1) {
        out.integer(90, static_cast<long long>(points.size()));
        return;
    }
    for (const Vertex& v : points) {
        // The position goes first because readHook attaches the following groups to the vertex
        // that a group 10 opened.
        out.real(10, v.x);
        out.real(20, v.y);
        // Both widths are written if either is set, so a taper from 0 to 2 keeps its zero start.
        if (v.startWidth != 0 || v.endWidth != 0) {
            out.real(40, v.startWidth);
            out.real(41, v.endWidth);
        }
        if (v.bulge != 0) out.real(42, v.bulge);
    }
}
bool LwPolyline::transformBy(const Matrix3d& m) {
    double s = m.scaleFactor();
    bool mirror = mirrors(m);
    for (Vertex& v : points) {
        // Each vertex is moved with the old elevation, which is why elevation itself is updated
        // only after the loop.
        Point3d p = m.apply({v.x, v.y, elevation});
        v.x = p.x;
        v.y = p.y;
        v.startWidth *= s;
        v.endWidth *= s;
        // The sign of a bulge gives the side the arc bends to, and mirroring swaps the sides.
        if (mirror) v.bulge = -v.bulge;
    }
    elevation = m.apply({0, 0, elevation}).z;
    constantWidth *= s;
    normal = transformNormal(m, normal);
    return true;
}
std::optional<Extents3d> LwPolyline::extents() const {
    if (points.empty()) return std::nullopt;
    Extents3d e;
    size_t n = points.size();
    for (size_t k = 0; k < n; ++k) {
        const Vertex& a = points[k];
        e.add({a.x, a.y, elevation});
        bool last = k + 1 == n;
        // A bulge describes the segment to the next vertex. The last vertex has such a segment
        // only in a closed polyline, where it leads back to the first.
        if (a.bulge == 0 || (last && !closed())) continue;
        const Vertex& b = points[last ? 0 : k + 1];
        // The arc of a bulge: included angle 4 atan(bulge).
        double dx = b.x - a.x, dy = b.y - a.y, chord = std::hypot(dx, dy);
        // Coinciding vertices have no chord to build an arc on, and the point itself is in the box
        // already.
        if (chord == 0) continue;
        double bu = a.bulge;
        // The distance from the chord's middle to the centre, in chord lengths. A bulge of 1 gives
        // 0, a half circle round the middle. A bulge of 0.5 gives 0.375: for the chord from (1, 0)
        // to (1, 1) the centre is (0.625, 0.5) and the radius 0.625, so the arc reaches x = 1.25.
        double f = (1 - bu * bu) / (4 * bu);
        Point3d c{(a.x + b.x) / 2 - dy * f, (a.y + b.y) / 2 + dx * f, elevation};
        double r = std::hypot(a.x - c.x, a.y - c.y);
        double a0 = std::atan2(a.y - c.y, a.x - c.x), a1 = std::atan2(b.y - c.y, b.x - c.x);
        // addArc goes counterclockwise, so an arc with a negative bulge is passed with its ends
        // swapped.
        if (a.bulge > 0) addArc(e, c, r, a0, a1);
        else addArc(e, c, r, a1, a0);
    }
    return e;
}

// ---- TEXT, ATTDEF, ATTRIB
const ObjectSpec& Text::classSpec() {
    static const ObjectSpec s = makeSpec<Text>(
        "TEXT", "AcDbText", true,
        concat(textFields(), {subclass("AcDbText"), field<&Text::vAlign>(73, kSkipDefault)}));
    return s;
}
const ObjectSpec& AttributeDefinition::classSpec() {
    static const ObjectSpec s = makeSpec<AttributeDefinition>(
        "ATTDEF", "AcDbAttributeDefinition", true,
        concat(textFields(), {subclass("AcDbAttributeDefinition"), field<&AttributeDefinition::prompt>(3),
                              field<&AttributeDefinition::tag>(2), field<&AttributeDefinition::attFlags>(70),
                              field<&AttributeDefinition::fieldLength>(73, kSkipDefault),
                              field<&AttributeDefinition::vAlign>(74, kSkipDefault)}));
    return s;
}
const ObjectSpec& Attribute::classSpec() {
    static const ObjectSpec s = makeSpec<Attribute>(
        "ATTRIB", "AcDbAttribute", true,
        concat(textFields(), {subclass("AcDbAttribute"), field<&Attribute::tag>(2),
                              field<&Attribute::attFlags>(70), field<&Attribute::fieldLength>(73, kSkipDefault),
                              field<&Attribute::vAlign>(74, kSkipDefault)}));
    return s;
}

// Returns the corners in drawing coordinates, counterclockwise from the lower left of the text. x0
// and y0 are the offset of that corner from the anchor, before rotation.
std::array<Point3d, 4> Text::box() const {
    double w = textWidth(text, height, widthFactor);
    double h = height;
    // Text with the default alignment hangs on position; any other alignment refers to
    // alignmentPoint, save for the aligned and fit cases below.
    Point3d anchor = (hAlign == 0 && vAlign == 0) ? position : alignmentPoint;
    double rot = rotation;
    double x0 = 0;
    double y0 = 0;
    switch (hAlign) {
    case kTextCenter: x0 = -w / 2; break;
    case kTextRight: x0 = -w; break;
    // Centres in both directions on its own, so the vertical alignment is left out of account
    // further down.
    case kTextMiddle:
        x0 = -w / 2;
        y0 = -h / 2;
        break;
    case kTextAligned:
    // The text fills the line from position to alignmentPoint and takes its direction. Aligned
    // text keeps its proportions, so a text 10 wide and 2.5 high over a distance of 20 becomes 5
    // high; fit text keeps its height. If the points coincide, the stored rotation and size stand.
    case kTextFit: {
        Vector3d d = alignmentPoint - position;
        double len = std::hypot(d.x, d.y);
        anchor = position;
        if (len > 0) {
            rot = std::atan2(d.y, d.x);
            if (hAlign == kTextAligned && w > 0) h = height * len / w;
            w = len;
        }
        break;
    }
    default: break;
    }
    if (hAlign != kTextMiddle && hAlign != kTextAligned && hAlign != kTextFit) {
        if (vAlign == kTextVMid) y0 = -h / 2;
        else if (vAlign == kTextTop) y0 = -h;
    }
    // Rotates about the anchor first and moves it into place second; the other order would swing
    // the text about the origin.
    Matrix3d m = Matrix3d::translation(anchor) * Matrix3d::rotation(rot);
    return {m.apply({x0, y0, 0}), m.apply({x0 + w, y0, 0}), m.apply({x0 + w, y0 + h, 0}), m.apply({x0, y0 + h, 0})};
}
bool Text::transformBy(const Matrix3d& m) {
    // The baseline direction is sent through the matrix before rotation is overwritten, so the new
    // angle includes whatever the matrix does to it.
    Vector3d x = m.applyVector({std::cos(rotation), std::sin(rotation), 0});
    double s = m.scaleFactor();
    position = m.apply(position);
    alignmentPoint = m.apply(alignmentPoint);
    rotation = angleOf(x);
    height *= s;
    normal = m.applyVector(normal).normal();
    return true;
}
std::optional<Extents3d> Text::extents() const {
    Extents3d e;
    for (const Point3d& p : box()) e.add(p);
    return e;
}

// ---- MTEXT
const ObjectSpec& MText::classSpec() {
    // The actual width and height are read as plain fields but not written from them: hook 2
    // writes values worked out from the contents, so an edited text doesn't carry stale sizes.
    static const ObjectSpec s = makeSpec<MText>(
        "MTEXT", "AcDbMText", true,
        concat(entityFields(),
               {subclass("AcDbMText"), field<&MText::location>(10), field<&MText::height>(40),
                field<&MText::width>(41), field<&MText::attachment>(71), field<&MText::drawingDirection>(72),
                hook(1), field<&MText::style>(7), field<&MText::normal>(210, kSkipDefault),
                field<&MText::direction>(11, kSkipDefault), field<&MText::actualWidth>(42, kReadOnly),
                field<&MText::actualHeight>(43, kReadOnly), hook(2), angleField<&MText::rotation>(50, kSkipDefault),
                field<&MText::lineSpacingStyle>(73), field<&MText::lineSpacingFactor>(44)}));
    return s;
}
size_t MText::readHook(std::span<const Group> g, size_t i, int) {
    if (g[i].code == 3 || g[i].code == 1) {
        // Long contents arrive as several groups 3 and a closing group 1, so the pieces are joined
        // in file order.
        contents += g[i].value;
        return 1;
    }
    return 0;
}
void MText::writeHook(int id, DxfSink& out) const {
    if (id == 2) {
        out.real(42, actualWidthByRule());
        out.real(43, actualHeightByRule());
        return;
    }
    // Chunks of at most 250 bytes in the file, cut between characters.
    std::string enc = encodeDxfString(contents);
    size_t pos = 0;
    // Cuts off pieces while more than 250 bytes remain; the rest goes out in the closing group 1.
    while (enc.size() - pos > 250) {
        size_t end = pos;
        while (end < enc.size()) {
            size_t unit = 1;
            unsigned char c = static_cast<unsigned char>(enc[end]);
            // The length of the unit that must stay whole: a two-byte character, a \U+ code with
            // its four digits, or a caret with the character after it. If a two-byte character
            // starts at offset 249 of a piece, the piece ends at 249 and the character opens the
            // next.
            if (c >= 0x81) unit = 2;
            else if (c == '\\' && enc.compare(end, 3, "\\U+") == 0 && end + 7 <= enc.size()) unit = 7;
            else if (c == '^' && end + 1 < enc.size()) unit = 2;
            if (end + unit - pos > 250) break;
            end += unit;
        }
        out.encoded(3, std::string_view(enc).substr(pos, end - pos));
        pos = end;
    }
    // Written even when the contents are empty, so a text has exactly one group 1.
    out.encoded(1, std::string_view(enc).substr(pos));
}
double MText::directionAngle() const {
    // The direction vector wins over the rotation unless it points along x, its neutral value;
    // only then does the rotation count.
    if (direction.x != 1 || direction.y != 0) return std::atan2(direction.y, direction.x);
    return rotation;
}
// Breaks the contents into lines and places each one's left baseline point in the drawing. The
// lines are worked out anew at each call.
std::vector<MText::Line> MText::layoutLines() const {
    std::vector<std::string> lines = mtextLines(contents, height, width);
    double step = mtextLineStep(height, lineSpacingFactor);
    double total = height + step * static_cast<double>(lines.size() > 0 ? lines.size() - 1 : 0);
    // Attachments 1 to 9 run row by row from the top left: 5 gives column 1 and row 1, the middle,
    // and 8 gives column 1 and row 2, the bottom centre. Values outside the range are clamped.
    int col = (std::clamp(attachment, 1, 9) - 1) % 3;
    int row = (std::clamp(attachment, 1, 9) - 1) / 3;
    double top = row == 0 ? 0 : row == 1 ? total / 2 : total;
    Matrix3d m = Matrix3d::translation(location) * Matrix3d::rotation(directionAngle());
    std::vector<Line> out;
    for (size_t k = 0; k < lines.size(); ++k) {
        Line l;
        l.text = lines[k];
        l.width = textWidth(l.text, height);
        double x = col == 0 ? 0 : col == 1 ? -l.width / 2 : -l.width;
        // The baseline lies one text height below the line's top. Three lines of height 2 and step
        // 3, attached at the middle, are 8 high in all, so top is 4 and the baselines fall at 2,
        // -1 and -4.
        double y = top - height - static_cast<double>(k) * step;
        l.position = m.apply({x, y, 0});
        out.push_back(std::move(l));
    }
    return out;
}
double MText::actualWidthByRule() const {
    double w = 0;
    for (const std::string& l : mtextLines(contents, height, width)) w = std::max(w, textWidth(l, height));
    return w;
}
// One height for the first line and a step for each further one. It has to agree with the total in
// layoutLines, or the box and the lines drift apart; empty contents still count as one line high.
double MText::actualHeightByRule() const {
    size_t n = mtextLines(contents, height, width).size();
    return height + mtextLineStep(height, lineSpacingFactor) * static_cast<double>(n > 0 ? n - 1 : 0);
}
bool MText::transformBy(const Matrix3d& m) {
    // Must be read before direction and rotation change, since directionAngle depends on both.
    Vector3d d = m.applyVector({std::cos(directionAngle()), std::sin(directionAngle()), 0});
    double s = m.scaleFactor();
    location = m.apply(location);
    direction = d.normal();
    // The whole turn is now in direction. Should that come out along x, directionAngle falls back
    // to rotation, so an old angle left there would turn the text again.
    rotation = 0;
    // The wrap width grows with the height, so the lines are meant to break at the same words as
    // before.
    height *= s;
    width *= s;
    normal = m.applyVector(normal).normal();
    return true;
}
std::optional<Extents3d> MText::extents() const {
    double w = actualWidthByRule(), h = actualHeightByRule();
    // The same column and row rule as in layoutLines, applied to the block of text as a whole.
    int col = (std::clamp(attachment, 1, 9) - 1) % 3;
    int row = (std::clamp(attachment, 1, 9) - 1) / 3;
    double left = col == 0 ? 0 : col == 1 ? -w / 2 : -w;
    double top = row == 0 ? 0 : row == 1 ? h / 2 : h;
    Matrix3d m = Matrix3d::translation(location) * Matrix3d::rotation(directionAngle());
    Extents3d e;
    e.add(m.apply({left, top, 0}));
    e.add(m.apply({left + w, top, 0}));
    e.add(m.apply({left, top - h, 0}));
    e.add(m.apply({left + w, top - h, 0}));
    return e;
}

// ---- INSERT
namespace {
bool hasColumns(const DbObject& o) {
    auto& r = static_cast<const BlockReference&>(o);
    // Both counts are written as soon as one of them differs from 1, so a 1 by 3 array records its
    // single column as well.
    return r.columns != 1 || r.rows != 1;
}
}  // namespace
const ObjectSpec& BlockReference::classSpec() {
    static const ObjectSpec s = makeSpec<BlockReference>(
        "INSERT", "AcDbBlockReference", true,
        concat(entityFields(),
               {subclass("AcDbBlockReference"), field<&BlockReference::attributesFollow>(66, kReadOnly), hook(1),
                field<&BlockReference::name>(2), field<&BlockReference::position>(10),
                field<&BlockReference::scale>(41, kSkipDefault), angleField<&BlockReference::rotation>(50, kSkipDefault),
                field<&BlockReference::columns>(70).onlyIf(&hasColumns),
                field<&BlockReference::rows>(71).onlyIf(&hasColumns),
                field<&BlockReference::columnSpacing>(44, kSkipDefault),
                field<&BlockReference::rowSpacing>(45, kSkipDefault),
                field<&BlockReference::normal>(210, kSkipDefault)}));
    return s;
}
void BlockReference::writeHook(int, DxfSink& out) const {
    // The flag follows the attribute list itself and not attributesFollow, which is only read from
    // the file, so the two can't disagree in what is written.
    if (!attributes.empty()) out.integer(66, 1);
}
// As with vertices, the attribute is stored as an object when the reference is appended.
void BlockReference::addAttribute(std::unique_ptr<Attribute> a) { pending.push_back(std::move(a)); }
void BlockReference::ownedObjects(std::vector<Handle>& out) const {
    out.insert(out.end(), attributes.begin(), attributes.end());
    if (seqend) out.push_back(seqend);
}
void BlockReference::forEachHandle(const std::function<void(Handle&)>& fn) {
    for (Handle& h : attributes) fn(h);
    if (seqend) fn(seqend);
}
// Maps block coordinates to those of the space that holds the reference, with the block's base
// point landing on position.
Matrix3d BlockReference::transformFor(const Point3d& base) const {
    return Matrix3d::blockTransform(base, position, scale, rotation);
}
// Works the matrix into position, rotation and scale. It moves the reference alone; its attributes
// are separate objects with positions of their own.
bool BlockReference::transformBy(const Matrix3d& m) {
    // The lengths of the two transformed axes give the scale along each, and the direction of the
    // x axis gives the new rotation.
    Vector3d x = m.applyVector({std::cos(rotation), std::sin(rotation), 0});
    Vector3d y = m.applyVector({-std::sin(rotation), std::cos(rotation), 0});
    position = m.apply(position);
    rotation = angleOf(x);
    double sx = x.length(), sy = y.length();
    scale.x *= sx;
    scale.y *= sy;
    scale.z *= m.applyVector({0, 0, 1}).length();
    // The rotation already follows the mirrored x axis, so the flip is left to y. Mirroring x
    // turns a rotation of 0 into 180 degrees with y scaled by -1, which takes (1, 1) to (-1, 1) as
    // it should.
    if (mirrors(m)) scale.y = -scale.y;
    return true;
}
std::optional<Extents3d> BlockReference::extents() const {
    Database* db = database();
    // The block's contents are found through the database, so a reference not yet added has no
    // box.
    if (!db) return std::nullopt;
    return extentsUnder(*db, *this, Matrix3d());
}

// Measures an entity after m has been applied, without changing it, where m leads from the
// entity's own space to the one asked about. For a block reference it calls itself on the contents
// with a longer matrix.
std::optional<Extents3d> extentsUnder(const Database& db, const Entity& e, const Matrix3d& m, int depth) {
    Extents3d out;
    if (auto* ref = dynamic_cast<const BlockReference*>(&e)) {
        BlockTableRecord* blk = db.block(ref->name);
        // A block that holds a reference to itself is malformed; stop there.
        if (blk && depth <= 32) {
            Matrix3d base = ref->transformFor(blk->basePoint);
            // A row or column count of zero or less is treated as one, so the block is still
            // measured once.
            for (int r = 0; r < std::max(1, ref->rows); ++r) {
                for (int c = 0; c < std::max(1, ref->columns); ++c) {
                    // Array spacing turns with the reference but isn't scaled by it: a spacing of
                    // 10 stays 10 in a reference scaled by 2.
                    Vector3d off = Matrix3d::rotation(ref->rotation)
                                       .applyVector({c * ref->columnSpacing, r * ref->rowSpacing, 0});
                    // Read from right to left: block to insertion point, then the step to this
                    // cell, then the space outside.
                    Matrix3d cell = m * Matrix3d::translation(off) * base;
                    for (Handle h : blk->entities) {
                        auto* child = db.get<Entity>(h);
                        // An attribute definition is a template in the block; the texts that
                        // belong to a reference are its own attributes, measured below.
                        if (!child || dynamic_cast<AttributeDefinition*>(child)) continue;
                        if (auto x = extentsUnder(db, *child, cell, depth + 1)) out.add(*x);
                    }
                    if (r * c > 100000) break;
                }
            }
        }
        std::vector<Attribute*> atts;
        for (Handle h : ref->attributes) {
            if (auto* a = db.get<Attribute>(h)) atts.push_back(a);
        }
        for (auto& p : ref->pending) {
            if (auto* a = dynamic_cast<Attribute*>(p.get())) atts.push_back(a);
        }
        for (Attribute* a : atts) {
            // Bit 1 marks an invisible attribute, which adds nothing to the visible box.
            if (a->attFlags & 1) continue;
            // Attributes are placed in the space that holds the reference, so they take m and not
            // the block's matrix.
            if (auto x = extentsUnder(db, *a, m, depth + 1)) out.add(*x);
        }
    } else if (auto* pl = dynamic_cast<const Polyline2d*>(&e)) {
        for (Handle h : pl->vertices) {
            if (auto* v = db.get<Vertex2d>(h)) out.add(m.apply(v->position));
        }
        for (auto& p : pl->pending) {
            if (auto* v = dynamic_cast<Vertex2d*>(p.get())) out.add(m.apply(v->position));
        }
    } else {
        // Transforming a copy gives a tighter box than transforming the box. A line from (0, 0) to
        // (1, 1) turned by 45 degrees has no width, while its turned box would be about 1.41 wide.
        std::unique_ptr<DbObject> c = e.clone();
        auto* ce = static_cast<Entity*>(c.get());
        if (ce->transformBy(m)) {
            if (auto x = ce->extents()) out = *x;
        } else if (auto x = e.extents()) {
            x->transformBy(m);
            out = *x;
        }
    }
    if (!out.valid()) return std::nullopt;
    return out;
}

// ---- HATCH
namespace {
bool isPatternCode(int c) {
    return c == 52 || c == 41 || c == 77 || c == 78 || c == 53 || c == 43 || c == 44 || c == 45 || c == 46 ||
           c == 79 || c == 49;
}

// Walks the groups of the hatch boundary; a count that the groups do not
// hold is a malformed file.
struct Cursor {
    std::span<const Group> g;
    size_t i;
    bool at(int code) const { return i < g.size() && g[i].code == code; }
    // Returns the group and steps past it, or throws with a line number if another code stands
    // there. At the end of the groups it names the line of the last one.
    const Group& take(int code) {
        if (!at(code)) {
            int line = i < g.size() ? g[i].line : (g.empty() ? 0 : g.back().line);
            throw DxfError("line " + std::to_string(line) + ": hatch boundary expects group " +
                           std::to_string(code));
        }
        return g[i++];
    }
    double real(int code) { return take(code).asReal(); }
    long long count(int code) {
        long long n = take(code).asInt();
        // A count can't exceed the number of groups in the entity, as each item takes at least
        // one. The check stops a broken count before it drives a loop.
        if (n < 0 || static_cast<size_t>(n) > g.size()) throw DxfError("hatch boundary count out of range");
        return n;
    }
};
}  // namespace

const ObjectSpec& Hatch::classSpec() {
    static const ObjectSpec s = makeSpec<Hatch>(
        "HATCH", "AcDbHatch", true,
        concat(entityFields(),
               {subclass("AcDbHatch"), field<&Hatch::elevation>(10), field<&Hatch::normal>(210),
                field<&Hatch::pattern>(2), field<&Hatch::solid>(70), field<&Hatch::associative>(71), hook(1),
                field<&Hatch::style>(75), field<&Hatch::patternType>(76), hook(2), hook(3)}));
    return s;
}
// A group 91 starts the whole boundary and is read to its end in one call. The pattern codes it
// shares, such as 53 or 77, are therefore judged only outside the boundary.
size_t Hatch::readHook(std::span<const Group> g, size_t i, int version) {
    int code = g[i].code;
    if (isPatternCode(code)) {
        // Pattern groups are kept as they came and written back in the same order, without being
        // interpreted.
        patternData.push_back(g[i]);
        return 1;
    }
    if (code == 98) {
        Cursor c{g, i};
        long long n = c.count(98);
        for (long long k = 0; k < n; ++k) {
            Point3d p;
            p.x = c.real(10);
            p.y = c.real(20);
            seeds.push_back(p);
        }
        return c.i - i;
    }
    if (code != 91) return 0;
    Cursor c{g, i};
    long long nloops = c.count(91);
    for (long long k = 0; k < nloops; ++k) {
        Loop loop;
        loop.flags = static_cast<int>(c.take(92).asInt());
        // Bit 2 marks a loop given as a polyline; other loops are a list of edges.
        if (loop.flags & 2) {
            loop.hasBulge = c.take(72).asInt() != 0;
            loop.closed = c.take(73).asInt() != 0;
            long long nv = c.count(93);
            for (long long v = 0; v < nv; ++v) {
                LwPolyline::Vertex vx;
                vx.x = c.real(10);
                vx.y = c.real(20);
                // The bulge is taken whenever it is there, whatever the flag read above says, so
                // that the next vertex is found.
                if (c.at(42)) vx.bulge = c.real(42);
                loop.points.push_back(vx);
            }
        } else {
            long long ne = c.count(93);
            for (long long e = 0; e < ne; ++e) {
                Edge edge;
                edge.type = static_cast<int>(c.take(72).asInt());
                switch (edge.type) {
                case 1:
                    // Elements in braces are evaluated from left to right, so 10 is taken before
                    // 20. The arguments of an ordinary call have no such order, and take would
                    // then throw.
                    edge.p1 = {c.real(10), c.real(20)};
                    edge.p2 = {c.real(11), c.real(21)};
                    break;
                case 2:
                    edge.p1 = {c.real(10), c.real(20)};
                    edge.radius = c.real(40);
                    // Edge angles stay in degrees as in the file, unlike those of Arc; extents and
                    // transformBy convert.
                    edge.startAngle = c.real(50);
                    edge.endAngle = c.real(51);
                    edge.ccw = static_cast<int>(c.take(73).asInt());
                    break;
                case 3:
                    edge.p1 = {c.real(10), c.real(20)};
                    // For an elliptic edge p2 is the end of the major axis measured from the
                    // centre p1, and radius holds the ratio of the axes.
                    edge.p2 = {c.real(11), c.real(21)};
                    edge.radius = c.real(40);
                    edge.startAngle = c.real(50);
                    edge.endAngle = c.real(51);
                    edge.ccw = static_cast<int>(c.take(73).asInt());
                    break;
                case 4: {
                    // Kept as groups: degree, flags, knots, control points, fit data.
                    auto keep = [&](int cd) { edge.raw.push_back(c.take(cd)); };
                    keep(94);
                    keep(73);
                    keep(74);
                    long long nk = c.count(95);
                    // count has already stepped past the group, so it is fetched from one place
                    // back; without it the edge would be written without its number of knots.
                    edge.raw.push_back(g[c.i - 1]);
                    long long nc = c.count(96);
                    edge.raw.push_back(g[c.i - 1]);
                    for (long long n = 0; n < nk; ++n) keep(40);
                    for (long long n = 0; n < nc; ++n) {
                        keep(10);
                        keep(20);
                        if (c.at(42)) keep(42);
                    }
                    // A 97 has two meanings: the number of fit points of this edge, or the number
                    // of source objects after the loop. In files before version 1024 it is left
                    // for the loop.
                    if (version >= 1024 && c.at(97)) {
                        long long nf = c.count(97);
                        edge.raw.push_back(g[c.i - 1]);
                        for (long long n = 0; n < nf; ++n) {
                            keep(11);
                            keep(21);
                        }
                        if (c.at(12)) {
                            keep(12);
                            keep(22);
                        }
                        if (c.at(13)) {
                            keep(13);
                            keep(23);
                        }
                    }
                    break;
                }
                default:
                    // The length of an unknown edge can't be told, so there is no place at which
                    // to go on reading.
                    throw DxfError("line " + std::to_string(g[c.i - 1].line) + ": unknown hatch edge type");
                }
                loop.edges.push_back(std::move(edge));
            }
        }
        if (c.at(97)) {
            long long ns = c.count(97);
            for (long long s = 0; s < ns; ++s) loop.sources.push_back(c.take(330).asHandle());
        }
        loops.push_back(std::move(loop));
    }
    // The number of groups from the 91 to the end of the last loop, which the caller skips.
    return c.i - i;
}
// Hook 1 writes the boundary, 2 the pattern and 3 the seed points. The order of groups within a
// loop must match what readHook takes, because its cursor accepts no other.
void Hatch::writeHook(int id, DxfSink& out) const {
    if (id == 2) {
        for (const Group& g : patternData) out.group(g);
        return;
    }
    if (id == 3) {
        out.integer(98, static_cast<long long>(seeds.size()));
        for (const Point3d& p : seeds) out.point(10, p, false);
        return;
    }
    out.integer(91, static_cast<long long>(loops.size()));
    for (const Loop& l : loops) {
        out.integer(92, l.flags);
        if (l.flags & 2) {
            // Either all vertices of a loop get a bulge or none does, and a bulge set later counts
            // even if the loop was read without the flag.
            bool bulges = l.hasBulge || std::any_of(l.points.begin(), l.points.end(), [](auto& v) { return v.bulge != 0; });
            out.integer(72, bulges ? 1 : 0);
            out.integer(73, l.closed ? 1 : 0);
            out.integer(93, static_cast<long long>(l.points.size()));
            for (auto& v : l.points) {
                out.real(10, v.x);
                out.real(20, v.y);
                if (bulges) out.real(42, v.bulge);
            }
        } else {
            out.integer(93, static_cast<long long>(l.edges.size()));
            for (const Edge& e : l.edges) {
                out.integer(72, e.type);
                if (e.type == 4) {
                    for (const Group& g : e.raw) out.group(g);
                    continue;
                }
                out.point(10, e.p1, false);
                if (e.type == 1 || e.type == 3) out.point(11, e.p2, false);
                if (e.type == 2 || e.type == 3) {
                    out.real(40, e.radius);
                    out.real(50, e.startAngle);
                    out.real(51, e.endAngle);
                    out.integer(73, e.ccw);
                }
            }
        }
        out.integer(97, static_cast<long long>(l.sources.size()));
        for (Handle h : l.sources) out.handle(330, h);
    }
}
void Hatch::forEachHandle(const std::function<void(Handle&)>& fn) {
    for (Loop& l : loops) {
        for (Handle& h : l.sources) fn(h);
    }
}
bool Hatch::transformBy(const Matrix3d& m) {
    // Circular edges can't hold an uneven scale. Refusing here, before the loops are touched,
    // avoids a half-moved boundary.
    if (!m.isUniformInPlane()) return false;
    double s = m.scaleFactor();
    double rot = angleOf(m.applyVector({1, 0, 0}));
    double rotDeg = rot * 180 / kPi;
    for (Loop& l : loops) {
        for (auto& v : l.points) {
            Point3d p = m.apply({v.x, v.y, elevation.z});
            v.x = p.x;
            v.y = p.y;
        }
        for (Edge& e : l.edges) {
            if (e.type == 1) {
                e.p1 = m.apply(e.p1);
                e.p2 = m.apply(e.p2);
            } else if (e.type == 2) {
                e.p1 = m.apply(e.p1);
                e.radius *= s;
                e.startAngle += rotDeg;
                e.endAngle += rotDeg;
            } else if (e.type == 3) {
                e.p1 = m.apply(e.p1);
                // The major axis is a direction from the centre, so it is turned and scaled but
                // not shifted.
                e.p2 = m.applyVector(e.p2);
            }
        }
        // The moved hatch no longer matches the objects its boundary came from, so the links go
        // and associative is cleared below.
        l.sources.clear();
    }
    for (Point3d& p : seeds) p = m.apply(p);
    associative = 0;
    elevation.z = m.apply({0, 0, elevation.z}).z;
    normal = transformNormal(m, normal);
    return true;
}
std::optional<Extents3d> Hatch::extents() const {
    Extents3d e;
    for (const Loop& l : loops) {
        for (auto& v : l.points) e.add({v.x, v.y, elevation.z});
        for (const Edge& d : l.edges) {
            if (d.type == 1) {
                e.add(d.p1);
                e.add(d.p2);
            } else if (d.type == 2) {
                double a0 = d.startAngle * kPi / 180, a1 = d.endAngle * kPi / 180;
                if (d.ccw) addArc(e, d.p1, d.radius, a0, a1);
                else addArc(e, d.p1, d.radius, -a0, -a1);
            } else if (d.type == 3) {
                // Half the major axis in each direction: a square that holds the ellipse at any
                // angle, though it may be larger than needed.
                double r = d.p2.length();
                e.add({d.p1.x - r, d.p1.y - r});
                e.add({d.p1.x + r, d.p1.y + r});
            }
        }
    }
    if (!e.valid()) return std::nullopt;
    return e;
}

// ---- SPLINE
const ObjectSpec& Spline::classSpec() {
    static const ObjectSpec s = makeSpec<Spline>(
        "SPLINE", "AcDbSpline", true,
        concat(entityFields(),
               {subclass("AcDbSpline"), field<&Spline::normal>(210, kSkipDefault), field<&Spline::flags>(70),
                field<&Spline::degree>(71), hook(1), field<&Spline::knotTolerance>(42),
                field<&Spline::controlTolerance>(43), field<&Spline::fitTolerance>(44, kSkipDefault),
                field<&Spline::startTangent>(12, kSkipDefault), field<&Spline::endTangent>(13, kSkipDefault),
                hook(2)}));
    return s;
}
size_t Spline::readHook(std::span<const Group> g, size_t i, int) {
    switch (g[i].code) {
    case 72:
    case 73:
    case 74:
        // Counts are skipped, since the lists grow as their groups arrive and writeHook takes the
        // numbers from the lists.
        return 1;
    case 40:
        knots.push_back(g[i].asReal());
        return 1;
    case 41:
        weights.push_back(g[i].asReal());
        return 1;
    case 10:
    case 11: {
        Point3d p;
        size_t n = readPoint(g, i, p);
        (g[i].code == 10 ? controlPoints : fitPoints).push_back(p);
        return n;
    }
    default:
        return 0;
    }
}
void Spline::writeHook(int id, DxfSink& out) const {
    // The three counts stand ahead of the plain tolerance fields, while the lists themselves
    // follow at hook 2.
    if (id == 1) {
        out.integer(72, static_cast<long long>(knots.size()));
        out.integer(73, static_cast<long long>(controlPoints.size()));
        out.integer(74, static_cast<long long>(fitPoints.size()));
        return;
    }
    for (double k : knots) out.real(40, k);
    for (double w : weights) out.real(41, w);
    for (const Point3d& p : controlPoints) out.point(10, p);
    for (const Point3d& p : fitPoints) out.point(11, p);
}
bool Spline::transformBy(const Matrix3d& m) {
    for (Point3d& p : controlPoints) p = m.apply(p);
    for (Point3d& p : fitPoints) p = m.apply(p);
    // Tangents are directions, so applyVector leaves the matrix's translation out; a zero tangent
    // stays zero.
    if (startTangent != Vector3d()) startTangent = m.applyVector(startTangent);
    if (endTangent != Vector3d()) endTangent = m.applyVector(endTangent);
    normal = transformNormal(m, normal);
    return true;
}
std::optional<Extents3d> Spline::extents() const {
    // The curve lies in the hull of its control points.
    Extents3d e;
    for (const Point3d& p : controlPoints) e.add(p);
    // Fit points are measured only when the spline has no control points to give a hull.
    if (controlPoints.empty())
        for (const Point3d& p : fitPoints) e.add(p);
    if (!e.valid()) return std::nullopt;
    return e;
}

// ---- VIEWPORT
const ObjectSpec& Viewport::classSpec() {
    static const ObjectSpec s = makeSpec<Viewport>(
        "VIEWPORT", "AcDbViewport", true,
        concat(entityFields(),
               {subclass("AcDbViewport"), field<&Viewport::center>(10), field<&Viewport::width>(40),
                field<&Viewport::height>(41), field<&Viewport::status>(68), field<&Viewport::number>(69),
                point2Field<&Viewport::viewCenter>(12), point2Field<&Viewport::snapBase>(13),
                point2Field<&Viewport::snapSpacing>(14), point2Field<&Viewport::gridSpacing>(15),
                field<&Viewport::viewDirection>(16), field<&Viewport::viewTarget>(17),
                field<&Viewport::lensLength>(42), field<&Viewport::frontClip>(43), field<&Viewport::backClip>(44),
                field<&Viewport::viewHeight>(45), angleField<&Viewport::snapAngle>(50),
                angleField<&Viewport::twist>(51), field<&Viewport::circleZoom>(72), field<&Viewport::flags>(90),
                field<&Viewport::clipBoundary>(340, kSkipDefault), field<&Viewport::plotStyleSheet>(1),
                field<&Viewport::renderMode>(281), field<&Viewport::ucsPerViewport>(71),
                field<&Viewport::ucsIcon>(74)}));
    return s;
}
// Moves and scales the frame on the sheet. The view inside it, with its centre, height and target,
// stays as it is.
bool Viewport::transformBy(const Matrix3d& m) {
    double s = m.scaleFactor();
    center = m.apply(center);
    width *= s;
    height *= s;
    return true;
}
std::optional<Extents3d> Viewport::extents() const {
    Extents3d e;
    e.add({center.x - width / 2, center.y - height / 2, center.z});
    e.add({center.x + width / 2, center.y + height / 2, center.z});
    return e;
}

// ---- IMAGE
const ObjectSpec& RasterImage::classSpec() {
    static const ObjectSpec s = makeSpec<RasterImage>(
        "IMAGE", "AcDbRasterImage", true,
        concat(entityFields(),
               {subclass("AcDbRasterImage"), field<&RasterImage::classVersion>(90),
                field<&RasterImage::position>(10), field<&RasterImage::u>(11), field<&RasterImage::v>(12),
                point2Field<&RasterImage::imageSize>(13), field<&RasterImage::imageDef>(340),
                field<&RasterImage::display>(70), field<&RasterImage::clipping>(280),
                field<&RasterImage::brightness>(281), field<&RasterImage::contrast>(282),
                field<&RasterImage::fade>(283), field<&RasterImage::imageDefReactor>(360),
                field<&RasterImage::clipType>(71), hook(1)}));
    return s;
}
size_t RasterImage::readHook(std::span<const Group> g, size_t i, int) {
    // The count is skipped; it is written from the number of vertices.
    if (g[i].code == 91) return 1;
    if (g[i].code == 14) {
        Point3d p;
        size_t n = readPoint(g, i, p);
        clipVertices.push_back(p);
        return n;
    }
    return 0;
}
void RasterImage::writeHook(int, DxfSink& out) const {
    // A copy, so that filling in the default rectangle doesn't change the entity.
    std::vector<Point3d> clip = clipVertices;
    if (clip.empty()) {
        // The whole image: its pixel rectangle, corners on the pixel edges.
        clip = {{-0.5, -0.5}, {imageSize.x - 0.5, imageSize.y - 0.5}};
    }
    out.integer(91, static_cast<long long>(clip.size()));
    for (const Point3d& p : clip) out.point(14, p, false);
}
// The image definition is only pointed to and survives when this image is erased; the reactor
// below is owned, so release erases it too.
void RasterImage::referencedObjects(std::vector<Handle>& out) const {
    if (imageDef) out.push_back(imageDef);
}
void RasterImage::ownedObjects(std::vector<Handle>& out) const {
    if (imageDefReactor) out.push_back(imageDefReactor);
}
bool RasterImage::transformBy(const Matrix3d& m) {
    position = m.apply(position);
    u = m.applyVector(u);
    v = m.applyVector(v);
    return true;
}
std::optional<Extents3d> RasterImage::extents() const {
    Extents3d e;
    // u and v span one pixel each, so the image size turns them into the sides: u = (0.1, 0, 0)
    // and 640 pixels give a width of 64. All four corners are added because the image may be
    // rotated or skewed.
    Vector3d du = u * imageSize.x, dv = v * imageSize.y;
    e.add(position);
    e.add(position + du);
    e.add(position + dv);
    e.add(position + du + dv);
    return e;
}

}  // namespace cad
