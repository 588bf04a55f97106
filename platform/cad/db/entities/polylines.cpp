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
    // Built once, on the first call, and shared by later calls. Both subclass markers come before
    // the vertex's own fields. Width, bulge and tangent carry kSkipDefault, while position and
    // flags do not.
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
    // The elevation is a whole point under code 10, but transformBy and pathExtents use only its
    // z.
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
// Takes ownership. The vertex waits in pending and has no handle in vertices yet; pathExtents
// reads both lists, so a polyline can be measured before its vertices are stored.
void Polyline2d::addVertex(std::unique_ptr<Vertex2d> v) { pending.push_back(std::move(v)); }
void Polyline2d::ownedObjects(std::vector<Handle>& out) const {
    // Only the stored vertices and the end marker are passed on; pending vertices are left out.
    appendSequence(out, vertices, seqend);
}
void Polyline2d::forEachHandle(const std::function<void(Handle&)>& fn) {
    // Handles go to fn by reference, so it can replace them in place.
    forEachInSequence(vertices, seqend, fn);
}
bool Polyline2d::transformBy(const Matrix3d& m) {
    // The vertices are separate objects: transformEntity moves them.
    elevation.z = m.apply({0, 0, elevation.z}).z;
    // Widths are lengths in the plane, so they take the map's single scale factor: with a factor
    // of 2 a default width of 0.5 becomes 1.
    double s = m.scaleFactor();
    defaultStartWidth *= s;
    defaultEndWidth *= s;
    normal = transformNormal(m, normal);
    return true;
}
// The identity map gives the box where the polyline lies. Without a database only pending vertices
// count.
std::optional<Extents3d> Polyline2d::extents() const { return pathExtents(database(), Matrix3d()); }

// Maps each point as it is read instead of transforming a copy: the vertices are separate objects
// that transformBy leaves alone, so a transformed copy would still be measured at their old
// places. extentsUnder relies on this for polylines inside blocks.
std::optional<Extents3d> Polyline2d::pathExtents(const Database* db, const Matrix3d& m) const {
    std::vector<const Vertex2d*> all;
    if (db) {
        for (Handle h : vertices)
            if (auto* v = db->get<Vertex2d>(h); v && !v->erased) all.push_back(v);
    }
    // Pending vertices follow the stored ones, so the last stored vertex is joined to the first
    // pending one.
    for (auto& p : pending) {
        if (auto* v = kindCast<Vertex2d>(p.get())) all.push_back(v);
    }
    Extents3d e;
    // Either bit makes it a mesh, where elevation, bulge and normal play no part. A vertex with
    // flags 192 (128 + 64) counts as a point; one with 128 and no 64 is skipped.
    if (flags & (16 | 64)) {
        // A mesh: its points, without the face records of a polyface mesh.
        for (const Vertex2d* v : all)
            if (!((v->flags & 128) && !(v->flags & 64))) e.add(m.apply(v->position));
    } else {
        // As drawn: a 3-D polyline straight through its points, a 2-D one
        // with its arcs at its elevation in its own plane; a spline fit's
        // frame points are not drawn.
        const bool is3d = (flags & 8) != 0;
        std::vector<PathVertex> path;
        // Frame points are dropped before the path is built, so that each bulge spans to the next
        // drawn vertex and not to a skipped one.
        for (const Vertex2d* v : all) {
            if (v->flags & 16) continue;
            Point3d p = v->position;
            if (!is3d) p.z = elevation.z;
            path.push_back({p, is3d ? 0 : v->bulge});
        }
        // The rightmost matrix acts first: a 2-D path goes from its own plane to world coordinates
        // and then through m. A 3-D path is in world coordinates already.
        addPolylinePath(e, path, closed(), is3d ? m : m * ocsToWorld(normal));
    }
    if (!e.valid()) return std::nullopt;
    return e;
}

namespace {

// The arc about c of radius r from a0 sweeping sweep radians (negative:
// clockwise), as m maps it: its ends and where its image turns in x, y or z.
void addArcUnder(Extents3d& e, const Matrix3d& m, const Point3d& c, double r, double a0, double sweep) {
    // A circle under an affine map is centre + u cos t + v sin t, with u and v the images of two
    // perpendicular radii. This holds for uneven scales too, where the image is an ellipse.
    const Point3d centre = m.apply(c);
    const Vector3d u = m.applyVector({r, 0, 0}), v = m.applyVector({0, r, 0});
    auto at = [&](double t) { return centre + u * std::cos(t) + v * std::sin(t); };
    e.add(at(a0));
    e.add(at(a0 + sweep));
    // A clockwise arc has a negative sweep, so the ends are sorted before the range is searched.
    const double lo = std::min(a0, a0 + sweep), hi = std::max(a0, a0 + sweep);
    for (const auto& [cu, cv] : {std::pair{u.x, v.x}, std::pair{u.y, v.y}, std::pair{u.z, v.z}}) {
        // This coordinate is constant along the arc, as z is for a flat one, so it has no turning
        // point.
        if (cu == 0 && cv == 0) continue;
        // x(t) = cu cos t + cv sin t turns at t0 and t0 + pi, every full turn.
        const double t0 = std::atan2(cv, cu);
        // Starts at the first turn at or after lo and stops before hi, whose point is already
        // added. For a unit circle, a0 = 0 and sweep pi, y has t0 = pi/2 and adds (0, 1); the ends
        // give x from -1 to 1.
        for (double t = t0 + std::ceil((lo - t0) / kPi) * kPi; t < hi; t += kPi) e.add(at(t));
    }
}

}  // namespace

// Adds each vertex, then the arc that leaves it. A straight segment needs no more than its two
// ends.
void addPolylinePath(Extents3d& e, const std::vector<PathVertex>& vs, bool closed, const Matrix3d& m) {
    const size_t n = vs.size();
    for (size_t k = 0; k < n; ++k) {
        const PathVertex& a = vs[k];
        e.add(m.apply(a.p));
        const bool last = k + 1 == n;
        // A bulge belongs to the segment from its vertex to the next, so the last vertex's bulge
        // counts only when the path is closed.
        if (a.bulge == 0 || (last && !closed)) continue;
        const PathVertex& b = vs[last ? 0 : k + 1];
        // The arc of a bulge: included angle 4 atan(bulge), its centre off the chord's middle.
        const double dx = b.p.x - a.p.x, dy = b.p.y - a.p.y, chord = std::hypot(dx, dy);
        // Coincident ends give no chord direction and would divide by zero below. A closed path of
        // one vertex ends here too, since b is then a itself.
        if (chord < 1e-12) continue;
        // Signed distance from the chord's middle to the centre, positive to the left of a to b.
        // From (0,0) to (2,0) with bulge 0.5 it is 0.75: centre (1, 0.75), radius 1.25, lowest
        // point y = -0.5. With bulge 1 it is 0, a half circle; beyond that the centre changes
        // sides.
        const double h = chord / 2 * (1 - a.bulge * a.bulge) / (2 * a.bulge);
        const Point3d c{(a.p.x + b.p.x) / 2 - dy / chord * h, (a.p.y + b.p.y) / 2 + dx / chord * h, a.p.z};
        addArcUnder(e, m, c, std::hypot(a.p.x - c.x, a.p.y - c.y), std::atan2(a.p.y - c.y, a.p.x - c.x),
                    4 * std::atan(a.bulge));
    }
}

// ---- LWPOLYLINE
const ObjectSpec& LwPolyline::classSpec() {
    // hook(1) and hook(2) carry the ids writeHook branches on: the vertex count and the vertex
    // list. readHook ignores the id and goes by group code.
    static const ObjectSpec s = makeSpec<LwPolyline>(
        "LWPOLYLINE", "AcDbPolyline", true,
        concat(entityFields(), {subclass("AcDbPolyline"), hook(1), field<&LwPolyline::flags>(70),
                                field<&LwPolyline::constantWidth>(43, kSkipDefault),
                                field<&LwPolyline::elevation>(38, kSkipDefault),
                                field<&LwPolyline::thickness>(39, kSkipDefault), hook(2),
                                field<&LwPolyline::normal>(210, kSkipDefault)}));
    return s;
}
// Returns the number of groups taken, 0 for a code it does not handle.
size_t LwPolyline::readHook(std::span<const Group> g, size_t i, int) {
    switch (g[i].code) {
    // Taken but not kept: the count written later comes from points itself.
    case 90:
    case 91:
        return 1;
    // Opens a new vertex, to which the 40, 41 and 42 groups that follow belong. Any z is dropped,
    // as the height is held once in elevation.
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
        // A width or bulge ahead of the first point has no vertex to go to, and back() on an empty
        // vector is undefined.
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
    // The point goes first because readHook opens a vertex at code 10 and attaches what follows to
    // it.
    for (const Vertex& v : points) {
        out.real(10, v.x);
        out.real(20, v.y);
        // Widths are written as a pair: a start of 0 with an end of 2 writes both.
        if (v.startWidth != 0 || v.endWidth != 0) {
            out.real(40, v.startWidth);
            out.real(41, v.endWidth);
        }
        if (v.bulge != 0) out.real(42, v.bulge);
    }
}
bool LwPolyline::transformBy(const Matrix3d& m) {
    double s = m.scaleFactor();
    // A mirror reverses the sense of turning, so each bulge changes sign: 0.5 becomes -0.5.
    bool mirror = mirrors(m);
    for (Vertex& v : points) {
        Point3d p = m.apply({v.x, v.y, elevation});
        v.x = p.x;
        v.y = p.y;
        v.startWidth *= s;
        v.endWidth *= s;
        if (mirror) v.bulge = -v.bulge;
    }
    // Updated after the loop, because every vertex is mapped at the old elevation.
    elevation = m.apply({0, 0, elevation}).z;
    constantWidth *= s;
    normal = transformNormal(m, normal);
    return true;
}
std::optional<Extents3d> LwPolyline::extents() const {
    // Past this check there is at least one point, so the box is valid without a further test.
    if (points.empty()) return std::nullopt;
    std::vector<PathVertex> path;
    for (const Vertex& v : points) path.push_back({{v.x, v.y, elevation}, v.bulge});
    Extents3d e;
    addPolylinePath(e, path, closed(), ocsToWorld(normal));
    return e;
}

}  // namespace cad
