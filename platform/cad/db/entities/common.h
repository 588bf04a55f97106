#pragma once
// What the entity families share: transform helpers, point groups, arc extents
// and the groups of a text.
#include <cmath>
#include <functional>
#include <span>
#include <vector>

#include "cad/entity.h"

namespace cad {

inline double angleOf(const Vector3d& v) { return std::atan2(v.y, v.x); }

// Whether the transform mirrors the XY plane.
inline bool mirrors(const Matrix3d& m) {
    Vector3d a = m.applyVector({1, 0, 0}), b = m.applyVector({0, 1, 0});
    return a.x * b.y - a.y * b.x < 0;
}

inline Vector3d transformNormal(const Matrix3d& m, const Vector3d& n) {
    Vector3d t = m.applyVector(n).normal();
    return mirrors(m) ? -t : t;
}

// Reads a point whose first group is at i (code c, then c+10, c+20).
inline size_t readPoint(std::span<const Group> g, size_t i, Point3d& p) {
    int c = g[i].code;
    p = {g[i].asReal(), 0, 0};
    size_t n = 1;
    if (i + n < g.size() && g[i + n].code == c + 10) p.y = g[i + n++].asReal();
    if (i + n < g.size() && g[i + n].code == c + 20) p.z = g[i + n++].asReal();
    return n;
}

inline void addArc(Extents3d& e, const Point3d& c, double r, double a0, double a1) {
    while (a1 < a0) a1 += 2 * kPi;
    e.add({c.x + r * std::cos(a0), c.y + r * std::sin(a0), c.z});
    e.add({c.x + r * std::cos(a1), c.y + r * std::sin(a1), c.z});
    for (int k = -4; k <= 8; ++k) {
        double a = k * kPi / 2;
        if (a > a0 && a < a1) e.add({c.x + r * std::cos(a), c.y + r * std::sin(a), c.z});
    }
}

// A point of a polyline's path and the bulge of the segment that starts there.
struct PathVertex {
    Point3d p;
    double bulge = 0;
};
// The extents of a polyline's path as m maps it: its vertices and the arcs of
// its bulges, with the closing segment when closed, as the path is drawn.
void addPolylinePath(Extents3d& e, const std::vector<PathVertex>& vs, bool closed, const Matrix3d& m);

// A polyline's vertices and a reference's attributes: a sequence the entity
// owns, closed by its SEQEND.
inline void appendSequence(std::vector<Handle>& out, const std::vector<Handle>& items, Handle seqend) {
    out.insert(out.end(), items.begin(), items.end());
    if (seqend) out.push_back(seqend);
}
inline void forEachInSequence(std::vector<Handle>& items, Handle& seqend, const std::function<void(Handle&)>& fn) {
    for (Handle& h : items) fn(h);
    if (seqend) fn(seqend);
}

// The groups of TEXT, ATTDEF and ATTRIB up to their own subclass.
std::vector<FieldDef> textFields();

}  // namespace cad
