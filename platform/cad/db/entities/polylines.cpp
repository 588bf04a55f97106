// 2-D polylines with their vertices, and lightweight polylines.
#include <cmath>

#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/entities/polylines.h"
#include "common.h"
#include "spec_registry.h"

namespace cad {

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
void Polyline2d::addVertex(std::unique_ptr<Vertex2d> v) { pending.push_back(std::move(v)); }
void Polyline2d::ownedObjects(std::vector<Handle>& out) const {
    appendSequence(out, vertices, seqend);
}
void Polyline2d::forEachHandle(const std::function<void(Handle&)>& fn) {
    forEachInSequence(vertices, seqend, fn);
}
bool Polyline2d::transformBy(const Matrix3d& m) {
    // The vertices are separate objects: transformEntity moves them.
    elevation.z = m.apply({0, 0, elevation.z}).z;
    double s = m.scaleFactor();
    defaultStartWidth *= s;
    defaultEndWidth *= s;
    normal = transformNormal(m, normal);
    return true;
}
std::optional<Extents3d> Polyline2d::extents() const {
    Extents3d e;
    if (Database* db = database()) {
        for (Vertex2d* v : db->vertices(*this)) e.add(v->position);
    }
    for (auto& p : pending) {
        if (auto* v = kindCast<Vertex2d>(p.get())) e.add(v->position);
    }
    if (!e.valid()) return std::nullopt;
    return e;
}

// ---- LWPOLYLINE
const ObjectSpec& LwPolyline::classSpec() {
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
        out.real(10, v.x);
        out.real(20, v.y);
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
        Point3d p = m.apply({v.x, v.y, elevation});
        v.x = p.x;
        v.y = p.y;
        v.startWidth *= s;
        v.endWidth *= s;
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
        if (a.bulge == 0 || (last && !closed())) continue;
        const Vertex& b = points[last ? 0 : k + 1];
        // The arc of a bulge: included angle 4 atan(bulge).
        double dx = b.x - a.x, dy = b.y - a.y, chord = std::hypot(dx, dy);
        if (chord == 0) continue;
        double bu = a.bulge;
        double f = (1 - bu * bu) / (4 * bu);
        Point3d c{(a.x + b.x) / 2 - dy * f, (a.y + b.y) / 2 + dx * f, elevation};
        double r = std::hypot(a.x - c.x, a.y - c.y);
        double a0 = std::atan2(a.y - c.y, a.x - c.x), a1 = std::atan2(b.y - c.y, b.x - c.x);
        if (a.bulge > 0) addArc(e, c, r, a0, a1);
        else addArc(e, c, r, a1, a0);
    }
    return e;
}

}  // namespace cad
