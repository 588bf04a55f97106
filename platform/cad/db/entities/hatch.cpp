// Hatches: boundary loops and edges, seeds and pattern data.
#include <algorithm>
#include <cmath>

#include "cad/dxf.h"
#include "cad/entities/hatch.h"
#include "common.h"
#include "spec_registry.h"

namespace cad {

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
        if (loop.flags & 2) {
            loop.hasBulge = c.take(72).asInt() != 0;
            loop.closed = c.take(73).asInt() != 0;
            long long nv = c.count(93);
            for (long long v = 0; v < nv; ++v) {
                LwPolyline::Vertex vx;
                vx.x = c.real(10);
                vx.y = c.real(20);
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
                    // Kept as groups: degree, flags, knots, control points, fit data.
                    auto keep = [&](int cd) { edge.raw.push_back(c.take(cd)); };
                    keep(94);
                    keep(73);
                    keep(74);
                    long long nk = c.count(95);
                    edge.raw.push_back(g[c.i - 1]);
                    long long nc = c.count(96);
                    edge.raw.push_back(g[c.i - 1]);
                    for (long long n = 0; n < nk; ++n) keep(40);
                    for (long long n = 0; n < nc; ++n) {
                        keep(10);
                        keep(20);
                        if (c.at(42)) keep(42);
                    }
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
    return c.i - i;
}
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
                e.p2 = m.applyVector(e.p2);
            }
        }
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
                double r = d.p2.length();
                e.add({d.p1.x - r, d.p1.y - r});
                e.add({d.p1.x + r, d.p1.y + r});
            }
        }
    }
    if (!e.valid()) return std::nullopt;
    return e;
}

}  // namespace cad
