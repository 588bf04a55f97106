#include "cad/geom.h"

#include <algorithm>

namespace cad {

double angleOf(const Point3d& from, const Point3d& to) {
    const double a = std::atan2(to.y - from.y, to.x - from.x);
    if (a < 0) {
        const double up = a + 2 * kPi;
        return up < 2 * kPi ? up : 0.0;  // a tiny negative angle rounds up to 2pi
    }
    return a;
}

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

Matrix3d Matrix3d::blockTransform(const Point3d& basePoint, const Point3d& insertion, const Vector3d& scale,
                                  double rot) {
    return translation(insertion) * rotation(rot) * scaling(scale.x, scale.y, scale.z) * translation(-basePoint);
}

double Matrix3d::scaleFactor() const { return applyVector({1, 0, 0}).length(); }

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

}  // namespace cad
