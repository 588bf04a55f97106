// Hatches: boundary loops and edges, seeds and pattern data.
#include <algorithm>
#include <cmath>

#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/entities/curves.h"
#include "cad/entities/spline.h"
#include "cad/entities/hatch.h"
#include "common.h"
#include "spec_registry.h"

namespace cad {

// ---- HATCH
namespace {
// Groups with these codes are not interpreted: readHook keeps them in patternData in the order
// read, and writeHook puts them out again unchanged.
bool isPatternCode(int c) {
    return c == 52 || c == 41 || c == 77 || c == 78 || c == 53 || c == 43 || c == 44 || c == 45 || c == 46 ||
           c == 79 || c == 49;
}

// Walks the groups of the hatch boundary; a count that the groups do not
// hold is a malformed file.
struct Cursor {
    std::span<const Group> g;
    // Index of the next group to take. It starts at the hook's own group, so c.i - i is the number
    // of groups consumed.
    size_t i;
    bool at(int code) const { return i < g.size() && g[i].code == code; }
    // Takes the next group only if it has the expected code. Otherwise it throws with the line of
    // the group found instead, or of the last group when they have run out.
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
        // Every counted item takes up at least one group, so a count above the size of the span
        // cannot be met. Rejecting it here stops the loops before they begin.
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
// Returns how many groups it consumed, or 0 for a group that is not its own. Pattern groups are
// taken one by one, while 98 and 91 each take their whole counted block in one call.
size_t Hatch::readHook(std::span<const Group> g, size_t i, int version) {
    int code = g[i].code;
    if (isPatternCode(code)) {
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
        // Bit 2 of the flags decides the layout that follows: a list of vertices when set, a list
        // of typed edges when clear. writeHook tests the same bit.
        if (loop.flags & 2) {
            loop.hasBulge = c.take(72).asInt() != 0;
            loop.closed = c.take(73).asInt() != 0;
            long long nv = c.count(93);
            for (long long v = 0; v < nv; ++v) {
                LwPolyline::Vertex vx;
                vx.x = c.real(10);
                vx.y = c.real(20);
                // The bulge is taken wherever group 42 is present, whatever hasBulge says, so the
                // cursor stays in step with the groups.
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
                    edge.p1 = {c.real(10), c.real(20)};
                    edge.p2 = {c.real(11), c.real(21)};
                    break;
                case 2:
                case 3:
                    // An arc, or an elliptic arc with its major axis end: the
                    // same groups otherwise, as the writer puts them.
                    edge.p1 = {c.real(10), c.real(20)};
                    if (edge.type == 3) edge.p2 = {c.real(11), c.real(21)};
                    edge.radius = c.real(40);
                    edge.startAngle = c.real(50);
                    edge.endAngle = c.real(51);
                    edge.ccw = static_cast<int>(c.take(73).asInt());
                    break;
                case 4: {
                    edge.degree = static_cast<int>(c.take(94).asInt());
                    edge.rational = c.take(73).asInt() != 0;
                    edge.periodic = c.take(74).asInt() != 0;
                    // Both counts come before either list, so they are read together, ahead of the
                    // knots and the control points.
                    long long nk = c.count(95);
                    long long nc = c.count(96);
                    for (long long n = 0; n < nk; ++n) edge.knots.push_back(c.real(40));
                    for (long long n = 0; n < nc; ++n) {
                        const double x = c.real(10), y = c.real(20);
                        edge.controlPoints.push_back({x, y, 0});
                        if (c.at(42)) edge.weights.push_back(c.real(42));
                    }
                    // A weight for some points only is no weight list.
                    if (edge.weights.size() != edge.controlPoints.size()) edge.weights.clear();
                    // Group 97 has two meanings here: the fit point count of a spline edge, and
                    // the source count of the loop. Below version 1024 a 97 after a spline edge is
                    // left for the loop; reading it as fit data would then look for group 11 where
                    // the 330 handles stand.
                    if (version >= 1024 && c.at(97)) {
                        long long nf = c.count(97);
                        for (long long n = 0; n < nf; ++n) {
                            const double x = c.real(11), y = c.real(21);
                            edge.fitPoints.push_back({x, y, 0});
                        }
                        if (c.at(12)) {
                            edge.hasTangents = true;
                            edge.startTangent = {c.real(12), c.real(22), 0};
                        }
                        if (c.at(13)) {
                            edge.hasTangents = true;
                            edge.endTangent = {c.real(13), c.real(23), 0};
                        }
                    }
                    break;
                }
                default:
                    // The cursor has already moved past the type, so the group before it supplies
                    // the line number.
                    throw DxfError("line " + std::to_string(g[c.i - 1].line) + ": unknown hatch edge type");
                }
                loop.edges.push_back(std::move(edge));
            }
        }
        // The source list may be absent, in which case the loop simply has no sources.
        if (c.at(97)) {
            long long ns = c.count(97);
            for (long long s = 0; s < ns; ++s) loop.sources.push_back(c.take(330).asHandle());
        }
        loops.push_back(std::move(loop));
    }
    return c.i - i;
}
// Puts out the part that the id names; any id but 2 and 3 means the boundary. The order of groups
// has to match what readHook takes, because its cursor accepts no other order.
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
            // A vertex with a bulge turns the flag on even if hasBulge was not set. Once it is on,
            // each vertex gets a group 42, zero bulges included.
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
                    // R2000 spline edges carry no fit data.
                    const bool weighted = e.rational && e.weights.size() == e.controlPoints.size();
                    out.integer(94, e.degree);
                    out.integer(73, weighted ? 1 : 0);
                    out.integer(74, e.periodic ? 1 : 0);
                    out.integer(95, static_cast<long long>(e.knots.size()));
                    out.integer(96, static_cast<long long>(e.controlPoints.size()));
                    for (double k : e.knots) out.real(40, k);
                    for (size_t n = 0; n < e.controlPoints.size(); ++n) {
                        out.real(10, e.controlPoints[n].x);
                        out.real(20, e.controlPoints[n].y);
                        if (weighted) out.real(42, e.weights[n]);
                    }
                    continue;
                }
                out.point(10, e.p1, false);
                // Only lines and elliptic arcs have a second point: the far end for a line, the
                // major axis end for an elliptic arc.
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
// The handles are passed by reference, so the callback can replace them in place.
void Hatch::forEachHandle(const std::function<void(Handle&)>& fn) {
    for (Loop& l : loops) {
        for (Handle& h : l.sources) fn(h);
    }
}
bool Hatch::transformBy(const Matrix3d& m) {
    // Circular arcs keep a single radius, so only a uniform scale in the plane can be applied. The
    // check precedes all changes, and a refused hatch stays untouched.
    if (!m.isUniformInPlane()) return false;
    double s = m.scaleFactor();
    double rot = angleOf(m.applyVector({1, 0, 0}));
    double rotDeg = rot * 180 / kPi;
    for (Loop& l : loops) {
        for (auto& v : l.points) {
            // The loop points hold only x and y, so the elevation supplies the z to map. It must
            // still be the old one here, which is why elevation.z is updated after the loops.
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
                // Edge angles are in degrees, unlike those of an Arc, so the rotation is added in
                // degrees.
                e.startAngle += rotDeg;
                e.endAngle += rotDeg;
            } else if (e.type == 3) {
                e.p1 = m.apply(e.p1);
                // The major axis end is relative to the centre, so it is mapped as a vector,
                // without the translation. It carries the scale too; the radius field holds the
                // axis ratio for this type and stays the same under a uniform scale.
                e.p2 = m.applyVector(e.p2);
            } else if (e.type == 4) {
                for (Point3d& p : e.controlPoints) p = m.apply({p.x, p.y, elevation.z});
                for (Point3d& p : e.fitPoints) p = m.apply({p.x, p.y, elevation.z});
                e.startTangent = m.applyVector(e.startTangent);
                e.endTangent = m.applyVector(e.endTangent);
            }
        }
        // The sources go together with the associative flag cleared below: a transformed hatch no
        // longer names the objects it was built from.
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
                // The box uses the major axis length in both directions and ignores the sweep. It
                // may be larger than the arc, but needs no ellipse arithmetic.
                double r = d.p2.length();
                e.add({d.p1.x - r, d.p1.y - r});
                e.add({d.p1.x + r, d.p1.y + r});
            } else if (d.type == 4) {
                // The curve lies inside the hull of its control points.
                for (const Point3d& p : d.controlPoints) e.add({p.x, p.y, elevation.z});
            }
        }
    }
    // A hatch without loops, or whose loops are empty, has added no point and so has no extents.
    if (!e.valid()) return std::nullopt;
    return e;
}

// Samples the spline at even parameter steps, both ends included. Data that does not form a proper
// spline gives back the control points themselves, so callers still get a path.
std::vector<Point3d> Hatch::Edge::splinePoints(int perSpan) const {
    const int n = static_cast<int>(controlPoints.size());
    const int p = degree;
    const bool weighted = weights.size() == controlPoints.size() && !weights.empty();
    // A spline of degree p with n control points needs n + p + 1 knots: a cubic with 4 points
    // needs 8. The checks also keep the indexing below within the arrays.
    if (p < 1 || n <= p || static_cast<int>(knots.size()) != n + p + 1) return controlPoints;
    for (size_t k = 1; k < knots.size(); ++k)
        if (knots[k] < knots[k - 1]) return controlPoints;
    // de Boor's algorithm in homogeneous coordinates.
    auto at = [&](double u) {
        // Finds the knot span that holds u. Stopping at n - 1 puts the last parameter into the
        // final span instead of running past the control points.
        int span = p;
        while (span < n - 1 && u >= knots[static_cast<size_t>(span + 1)]) ++span;
        std::vector<Point3d> d(static_cast<size_t>(p + 1));
        std::vector<double> w(static_cast<size_t>(p + 1));
        for (int j = 0; j <= p; ++j) {
            const size_t i = static_cast<size_t>(span - p + j);
            // Points are multiplied by their weights before blending and divided by the blended
            // weight at the end; without weights each factor is 1.
            w[static_cast<size_t>(j)] = weighted ? weights[i] : 1.0;
            const Point3d& c = controlPoints[i];
            d[static_cast<size_t>(j)] = {c.x * w[static_cast<size_t>(j)], c.y * w[static_cast<size_t>(j)],
                                         c.z * w[static_cast<size_t>(j)]};
        }
        for (int r = 1; r <= p; ++r)
            for (int j = p; j >= r; --j) {
                // j runs downwards because entry j needs entry j - 1 from the previous round;
                // going upwards would blend values already replaced.
                const size_t i = static_cast<size_t>(span - p + j);
                const double denom = knots[i + static_cast<size_t>(p - r + 1)] - knots[i];
                // Repeated knots can make the interval zero. The factor is then 0, which takes
                // over the previous entry and avoids the division.
                const double a = denom == 0 ? 0 : (u - knots[i]) / denom;
                const size_t sj = static_cast<size_t>(j);
                d[sj] = {(1 - a) * d[sj - 1].x + a * d[sj].x, (1 - a) * d[sj - 1].y + a * d[sj].y,
                         (1 - a) * d[sj - 1].z + a * d[sj].z};
                w[sj] = (1 - a) * w[sj - 1] + a * w[sj];
            }
        const double wp = w[static_cast<size_t>(p)] == 0 ? 1 : w[static_cast<size_t>(p)];
        const Point3d& q = d[static_cast<size_t>(p)];
        return Point3d{q.x / wp, q.y / wp, q.z / wp};
    };
    // The curve is defined only between knots p and n; the knots outside that range just shape its
    // ends.
    const double u0 = knots[static_cast<size_t>(p)], u1 = knots[static_cast<size_t>(n)];
    // With 6 control points, degree 3 and perSpan 8 this gives 24 steps and so 25 points. The
    // lower limit of 1 keeps the division by steps valid when perSpan is 0.
    const int steps = std::max(1, perSpan * (n - p));
    std::vector<Point3d> out;
    for (int k = 0; k <= steps; ++k) out.push_back(at(u0 + (u1 - u0) * k / steps));
    return out;
}

// Builds one loop from the boundary objects. A single LwPolyline keeps its vertices and bulges,
// while other boundaries are broken into edges. The loop is added only once complete, so a false
// return leaves the hatch unchanged.
bool Hatch::appendLoop(const Database& db, const std::vector<ObjectId>& boundary, int flags) {
    Loop loop;
    // Bit 2 must agree with how the loop is stored, so the caller's value is dropped: flags of 3
    // become 1, and the bit is set again only when the vertices are copied.
    loop.flags = flags & ~2;
    if (boundary.size() == 1)
        if (auto* pl = db.get<LwPolyline>(boundary[0])) {
            loop.flags |= 2;
            loop.points = pl->points;
            loop.hasBulge = std::any_of(pl->points.begin(), pl->points.end(), [](auto& v) { return v.bulge != 0; });
            // The loop has to enclose an area, so it is closed even if the polyline is open.
            loop.closed = true;
            loops.push_back(std::move(loop));
            return true;
        }
    auto lineEdge = [](const Point3d& a, const Point3d& b) {
        Edge e;
        e.type = 1;
        e.p1 = {a.x, a.y, 0};
        e.p2 = {b.x, b.y, 0};
        return e;
    };
    auto arcEdge = [](const Point3d& centre, double radius, double a0, double a1) {
        Edge e;
        e.type = 2;
        e.p1 = {centre.x, centre.y, 0};
        e.radius = radius;
        // Arc angles arrive in radians, whereas edges hold degrees, as extents and transformBy
        // expect.
        e.startAngle = a0 * 180 / kPi;
        e.endAngle = a1 * 180 / kPi;
        e.ccw = 1;
        return e;
    };
    for (ObjectId id : boundary) {
        const DbObject* o = db.object(id);
        if (!o || o->erased) return false;
        if (auto* l = kindCast<const Line>(o)) {
            loop.edges.push_back(lineEdge(l->start, l->end));
        } else if (auto* a = kindCast<const Arc>(o)) {
            loop.edges.push_back(arcEdge(a->center, a->radius, a->startAngle, a->endAngle));
        } else if (auto* sp = kindCast<const Spline>(o)) {
            Edge e;
            e.type = 4;
            e.degree = sp->degree;
            e.periodic = (sp->flags & 2) != 0;
            e.knots = sp->knots;
            for (const Point3d& p : sp->controlPoints) e.controlPoints.push_back({p.x, p.y, 0});
            // Weights are copied only if there is one for each control point and at least one
            // differs from 1. A spline with all weights equal to 1 becomes a plain, non-rational
            // edge.
            if (sp->weights.size() == sp->controlPoints.size() &&
                std::any_of(sp->weights.begin(), sp->weights.end(), [](double w) { return w != 1; })) {
                e.rational = true;
                e.weights = sp->weights;
            }
            loop.edges.push_back(std::move(e));
        } else if (auto* pl = kindCast<const LwPolyline>(o)) {
            const size_t n = pl->points.size();
            // A closed polyline of 4 vertices has 4 segments, the last running from vertex 3 back
            // to vertex 0; an open one has 3. The test for zero keeps the unsigned n - 1 from
            // wrapping round.
            const size_t segments = pl->closed() ? n : (n > 0 ? n - 1 : 0);
            for (size_t i = 0; i < segments; ++i) {
                const auto& v0 = pl->points[i];
                const auto& v1 = pl->points[(i + 1) % n];
                const Point3d a{v0.x, v0.y, 0}, b{v1.x, v1.y, 0};
                if (v0.bulge == 0) {
                    loop.edges.push_back(lineEdge(a, b));
                    continue;
                }
                // The arc of a bulge: its centre and angles, always counterclockwise.
                const double chord = std::hypot(b.x - a.x, b.y - a.y);
                // The bulge is the tangent of a quarter of the swept angle. From (0,0) to (2,0)
                // with bulge 0.5, theta is about 106.3 degrees, the radius 2 / (2 * 0.8) = 1.25
                // and h 1.25 * 0.6 = 0.75, so the centre is (1, 0.75).
                const double theta = 4 * std::atan(v0.bulge);
                const double radius = chord / (2 * std::sin(std::abs(theta) / 2));
                const double mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
                // h turns negative when the arc sweeps more than half a turn, which moves the
                // centre to the other side of the chord.
                const double h = radius * std::cos(theta / 2);
                const double sign = v0.bulge > 0 ? 1 : -1;
                const Point3d centre{mx - sign * h * (b.y - a.y) / chord, my + sign * h * (b.x - a.x) / chord, 0};
                double s0 = std::atan2(a.y - centre.y, a.x - centre.x), s1 = std::atan2(b.y - centre.y, b.x - centre.x);
                // A negative bulge runs clockwise from a to b. Swapping the ends describes the
                // same arc counterclockwise, as arcEdge requires.
                if (v0.bulge < 0) std::swap(s0, s1);
                loop.edges.push_back(arcEdge(centre, radius, s0, s1));
            }
        } else {
            // One object of another kind rejects the whole boundary, since leaving it out would
            // open a gap in the loop.
            return false;
        }
    }
    loops.push_back(std::move(loop));
    return true;
}

}  // namespace cad
