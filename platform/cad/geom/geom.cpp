/*
 * Supplies angles, transforms, extents and the hit test for picking. PickProbe is fed points,
 * chains and areas and treats them by mode: while collecting it only grows seen_, when boxed it
 * tests against the box reach_, and otherwise it measures plane distances from at_. Hits and
 * distances go to take, and distance() reports best_ only when it is within tol_.
 */
#include "cad/geom.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace cad {

// Plane angle in [0, 2pi), z ignored. From (0,0) to (0,-1) atan2 gives -pi/2, which becomes 3pi/2.
double angleOf(const Point3d& from, const Point3d& to) {
    const double a = std::atan2(to.y - from.y, to.x - from.x);
    if (a < 0) {
        const double up = a + 2 * kPi;
        return up < 2 * kPi ? up : 0.0;  // a tiny negative angle rounds up to 2pi
    }
    return a;
}

// The tolerance holds for each axis separately, not for the distance: with tol 1, (0,0,0) equals
// (1,1,1).
bool isEqual(const Vector3d& a, const Vector3d& b, double tol) {
    return std::abs(a.x - b.x) <= tol && std::abs(a.y - b.y) <= tol && std::abs(a.z - b.z) <= tol;
}

Matrix3d Matrix3d::scaling(double sx, double sy, double sz, const Point3d& base) {
    Matrix3d s;
    s.m[0][0] = sx;
    s.m[1][1] = sy;
    s.m[2][2] = sz;
    if (base == Point3d{}) return s;  // the same to the bit, as for rotation
    return translation(base) * s * translation(-base);
}

// Axis-angle (Rodrigues) matrix. The axis is normalised first, so its length does not matter, and
// a positive angle about +Z turns X towards Y.
Matrix3d Matrix3d::rotation(double angle, const Vector3d& axis, const Point3d& base) {
    Vector3d a = axis.normal();
    double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    Matrix3d r;
    r.m[0][0] = t * a.x * a.x + c;
    r.m[0][1] = t * a.x * a.y - s * a.z;
    r.m[0][2] = t * a.x * a.z + s * a.y;
    r.m[1][0] = t * a.x * a.y + s * a.z;
    r.m[1][1] = t * a.y * a.y + c;
    r.m[1][2] = t * a.y * a.z - s * a.x;
    r.m[2][0] = t * a.x * a.z - s * a.y;
    r.m[2][1] = t * a.y * a.z + s * a.x;
    r.m[2][2] = t * a.z * a.z + c;
    // In the plane about the origin the moves are identities: the product is
    // r itself to the bit (its zeros are all positive), without two products
    // for every block reference a walk meets.
    if (base == Point3d{} && a == Vector3d{0, 0, 1}) return r;
    return translation(base) * r * translation(-base);
}

// The product applies right to left: base point to the origin, scale, rotate, then move to the
// insertion. With base (1,0), scale 2, a quarter turn and insertion (10,0), the point (2,0) goes
// to (1,0), (2,0), (0,2) and ends at (10,2).
Matrix3d Matrix3d::blockTransform(const Point3d& basePoint, const Point3d& insertion, const Vector3d& scale,
                                  double rot) {
    return translation(insertion) * rotation(rot) * scaling(scale.x, scale.y, scale.z) * translation(-basePoint);
}

// Measures the X axis only, so it speaks for the other directions only under a uniform scale.
double Matrix3d::scaleFactor() const { return applyVector({1, 0, 0}).length(); }

// The images of X and Y must be equally long and perpendicular, within a relative tolerance. A
// mirror such as scale (-1,1) passes too.
bool Matrix3d::isUniformInPlane() const {
    Vector3d a = applyVector({1, 0, 0}), b = applyVector({0, 1, 0});
    double la = a.length(), lb = b.length();
    return std::abs(la - lb) <= 1e-9 * std::max(la, lb) && std::abs(a.dot(b)) <= 1e-9 * la * lb;
}

void Extents3d::add(const Extents3d& e) {
    if (!e.valid()) return;
    add(e.min);
    add(e.max);
}

bool Extents3d::contains(const Extents3d& e) const {
    return e.valid() && e.min.x >= min.x && e.min.y >= min.y && e.max.x <= max.x && e.max.y <= max.y;
}

bool Extents3d::intersects(const Extents3d& e) const {
    return e.valid() && valid() && e.min.x <= max.x && e.max.x >= min.x && e.min.y <= max.y && e.max.y >= min.y;
}

void Extents3d::transformBy(const Matrix3d& t) {
    if (!valid()) return;
    Extents3d r;
    for (int i = 0; i < 8; ++i) {
        r.add(t.apply({(i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z}));
    }
    *this = r;
}

bool isDefaultNormal(const Vector3d& n) { return std::abs(n.x) < 1e-12 && std::abs(n.y) < 1e-12 && n.z > 0; }

// The DXF arbitrary axis rule: near the Z axis, X is taken from world Y, elsewhere from world Z,
// so that the cross product never degenerates. Normal (0,0,-1) gives X (-1,0,0) and Y (0,1,0). A
// zero normal is treated like the default one.
Matrix3d ocsToWorld(const Vector3d& normal) {
    Matrix3d m;
    if (isDefaultNormal(normal) || normal.length() == 0) return m;
    Vector3d n = normal.normal();
    Vector3d ax = (std::abs(n.x) < 1.0 / 64 && std::abs(n.y) < 1.0 / 64) ? Vector3d(0, 1, 0).cross(n)
                                                                         : Vector3d(0, 0, 1).cross(n);
    ax = ax.normal();
    Vector3d ay = n.cross(ax).normal();
    const Vector3d cols[3] = {ax, ay, n};
    for (int j = 0; j < 3; ++j) {
        m.m[0][j] = cols[j].x;
        m.m[1][j] = cols[j].y;
        m.m[2][j] = cols[j].z;
    }
    return m;
}

double distanceToSegment(const Point3d& p, const Point3d& a, const Point3d& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    // t is the foot of the perpendicular along the segment, held to its ends; a zero-length
    // segment uses a. For p (5,3) and the segment (0,0)-(4,0), t is 1.25, clamped to 1, and the
    // distance is about 3.16.
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

void PickProbe::point(const Point3d& p) {
    if (collecting_) {
        seen_.add(p);
        return;
    }
    if (boxed_) {
        if (segmentMeets(p, p, 0)) take(0);
        return;
    }
    take(std::hypot(p.x - at_.x, p.y - at_.y));
}

bool PickProbe::segmentMeets(const Point3d& a, const Point3d& b, double margin) const {
    // The part of the segment inside each slab of the box, narrowed axis by axis.
    double t0 = 0, t1 = 1;
    const double from[2] = {a.x, a.y}, d[2] = {b.x - a.x, b.y - a.y};
    const double lo[2] = {reach_.min.x - margin, reach_.min.y - margin};
    const double hi[2] = {reach_.max.x + margin, reach_.max.y + margin};
    for (int k = 0; k < 2; ++k) {
        // Parallel to this slab: dividing by d would fail, and the segment is either inside for
        // its whole length or never.
        if (d[k] == 0) {
            if (from[k] < lo[k] || from[k] > hi[k]) return false;
            continue;
        }
        double u = (lo[k] - from[k]) / d[k], v = (hi[k] - from[k]) / d[k];
        if (u > v) std::swap(u, v);
        t0 = std::max(t0, u);
        t1 = std::min(t1, v);
        // The spans of the two axes must overlap. For the box 0..1 and the segment (-2,0)-(2,4), x
        // allows 0.5 to 0.75 but y only 0 to 0.25, so it misses.
        if (t0 > t1) return false;
    }
    return true;
}

void PickProbe::chain(const std::vector<Point3d>& pts, bool closed, double halfWidth) {
    if (pts.empty()) return;
    if (collecting_) {
        for (const Point3d& p : pts) {
            seen_.add({p.x - halfWidth, p.y - halfWidth, p.z});
            seen_.add({p.x + halfWidth, p.y + halfWidth, p.z});
        }
        return;
    }
    if (boxed_) {
        // A single point is tested as a segment to itself; a closed chain has one more segment,
        // from the last point back to the first.
        const size_t n = pts.size() == 1 ? 1 : closed ? pts.size() : pts.size() - 1;
        for (size_t i = 0; i < n && !onIt(); ++i)
            if (segmentMeets(pts[i], pts[(i + 1) % pts.size()], halfWidth)) take(0);
        return;
    }
    if (pts.size() == 1) {
        take(std::max(0.0, std::hypot(pts[0].x - at_.x, pts[0].y - at_.y) - halfWidth));
        return;
    }
    const size_t n = closed ? pts.size() : pts.size() - 1;
    for (size_t i = 0; i < n; ++i)
        take(std::max(0.0, distanceToSegment(at_, pts[i], pts[(i + 1) % pts.size()]) - halfWidth));
}

void PickProbe::area(const std::vector<std::vector<Point3d>>& loops) {
    // A box whose edges keep clear of the boundary lies wholly in or out of
    // the area: its centre tells which.
    bool inside = false;
    for (const auto& loop : loops) {
        chain(loop, true);
        if (collecting_) continue;
        for (size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++) {
            const Point3d& a = loop[i];
            const Point3d& b = loop[j];
            // Even-odd rule with one flag across all loops, so a point inside both an outline and
            // its hole flips twice and ends outside. The first test also rules out horizontal
            // edges, keeping the divisor non-zero.
            if ((a.y > at_.y) != (b.y > at_.y) && at_.x < (b.x - a.x) * (at_.y - a.y) / (b.y - a.y) + a.x)
                inside = !inside;
        }
    }
    if (inside) take(0);
}

int PickProbe::arcSegments(double radius, double sweep) const {
    const double r = std::abs(radius);
    const double chordError = std::max(tol_ / 4, 1e-12);
    // A chord spanning angle s strays r(1 - cos(s/2)) from the arc; solving for s gives the widest
    // step within a quarter of the tolerance. With radius 1 and tol_ 0.04, the step is about
    // 0.283, so a full circle takes 23 segments.
    double step = r > chordError ? 2 * std::acos(1 - chordError / r) : kPi / 2;
    const int n = static_cast<int>(std::ceil(std::abs(sweep) / std::max(step, 1e-6)));
    return std::clamp(n, 4, 4096);
}

std::optional<double> PickProbe::distance() const {
    if (best_ > tol_) return std::nullopt;
    return best_;
}

}  // namespace cad
