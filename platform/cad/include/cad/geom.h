#pragma once
// Points, vectors, affine transforms and extents of the drawing database.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace cad {

constexpr double kPi = 3.14159265358979323846;

struct Vector3d {
    double x = 0, y = 0, z = 0;
    constexpr Vector3d() = default;
    constexpr Vector3d(double x_, double y_, double z_ = 0) : x(x_), y(y_), z(z_) {}
    Vector3d operator+(const Vector3d& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vector3d operator-(const Vector3d& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vector3d operator*(double s) const { return {x * s, y * s, z * s}; }
    Vector3d operator-() const { return {-x, -y, -z}; }
    double dot(const Vector3d& o) const { return x * o.x + y * o.y + z * o.z; }
    Vector3d cross(const Vector3d& o) const {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
    double length() const { return std::sqrt(dot(*this)); }
    Vector3d normal() const {
        double l = length();
        return l > 0 ? *this * (1.0 / l) : *this;
    }
    bool operator==(const Vector3d&) const = default;
};
// Points and vectors share one type, as in DXF where both are three reals.
using Point3d = Vector3d;

bool isEqual(const Vector3d& a, const Vector3d& b, double tol = 1e-9);

// The host's angle function: the angle of the line from one point to another
// in the XY plane, in radians in [0, 2pi); 0 for two equal points.
double angleOf(const Point3d& from, const Point3d& to);

// Row-major affine transform; the last row stays (0,0,0,1).
class Matrix3d {
public:
    Matrix3d();  // identity
    static Matrix3d translation(const Vector3d& v);
    static Matrix3d scaling(double sx, double sy, double sz, const Point3d& base = {});
    static Matrix3d rotation(double angle, const Vector3d& axis = {0, 0, 1}, const Point3d& base = {});
    // The transform of a block reference: scale, then rotate, then move the
    // block's base point to the insertion point.
    static Matrix3d blockTransform(const Point3d& basePoint, const Point3d& insertion,
                                   const Vector3d& scale, double rotation);
    Matrix3d operator*(const Matrix3d& o) const;
    Point3d apply(const Point3d& p) const;
    Vector3d applyVector(const Vector3d& v) const;
    // Length factor along a direction of the plane: for uniform scale this is the scale.
    double scaleFactor() const;
    bool isUniformInPlane() const;
    double m[3][4];
};

// Inline: every reference of a walk multiplies and applies a few.
inline Matrix3d::Matrix3d() : m{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}} {}

inline Matrix3d Matrix3d::translation(const Vector3d& v) {
    Matrix3d t;
    t.m[0][3] = v.x;
    t.m[1][3] = v.y;
    t.m[2][3] = v.z;
    return t;
}

inline Matrix3d Matrix3d::operator*(const Matrix3d& o) const {
    Matrix3d r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j) {
            double v = 0;
            for (int k = 0; k < 3; ++k) v += m[i][k] * o.m[k][j];
            if (j == 3) v += m[i][3];
            r.m[i][j] = v;
        }
    }
    return r;
}

inline Point3d Matrix3d::apply(const Point3d& p) const {
    return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
            m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
            m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
}

inline Vector3d Matrix3d::applyVector(const Vector3d& v) const {
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

struct Extents3d {
    Point3d min{1e300, 1e300, 1e300};
    Point3d max{-1e300, -1e300, -1e300};
    bool valid() const { return min.x <= max.x; }
    void add(const Point3d& p) {
        min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
        max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
    }
    void add(const Extents3d& e);
    bool contains(const Extents3d& e) const;
    bool intersects(const Extents3d& e) const;
    void transformBy(const Matrix3d& m);  // box of the transformed corners
};

// Whether a normal is the world's z axis, where object coordinates are world ones.
bool isDefaultNormal(const Vector3d& n);
// Object coordinates to world by the arbitrary-axis rule of DXF.
Matrix3d ocsToWorld(const Vector3d& normal);

// What a point pick sees of geometry given to it in world coordinates: how
// near, in the XY plane, its curves come to the pick point, and whether the
// point lies inside an area that is filled (distance 0). Only what comes
// within the tolerance counts.
//
// Given a box instead, it sees whether the geometry meets the box (distance
// 0): a curve that runs through it, a point in it, a filled area around it;
// the tolerance then only sets how finely arcs are followed.
class PickProbe {
public:
    PickProbe(const Point3d& at, double tolerance) : at_(at), tol_(tolerance) {
        reach_.add({at.x - tolerance, at.y - tolerance, at.z});
        reach_.add({at.x + tolerance, at.y + tolerance, at.z});
    }
    PickProbe(const Extents3d& box, double tolerance)
        : at_((box.min + box.max) * 0.5), tol_(tolerance), reach_(box), boxed_(true) {}
    // Given only a tolerance, it sees everything: the box of all it was given (seen()).
    explicit PickProbe(double tolerance) : tol_(tolerance), collecting_(true) {
        reach_.add({-1e300, -1e300, -1e300});
        reach_.add({1e300, 1e300, 1e300});
    }
    const Extents3d& seen() const { return seen_; }
    void point(const Point3d& p);
    // A polyline through the points; a band of that half width around it is
    // filled (a wide polyline).
    void chain(const std::vector<Point3d>& pts, bool closed, double halfWidth = 0);
    // A filled area (even-odd over its loops): inside it the distance is 0.
    void area(const std::vector<std::vector<Point3d>>& loops);
    // Chords for an arc of that radius and sweep (in world units) that stay
    // within a quarter of the tolerance of it.
    int arcSegments(double radius, double sweep) const;
    // The nearest distance seen, none when nothing came within the tolerance.
    std::optional<double> distance() const;
    bool onIt() const { return best_ <= 0; }
    const Point3d& at() const { return at_; }
    double tolerance() const { return tol_; }
    // What the probe can see in the XY plane: the point with its tolerance, or the box.
    const Extents3d& reach() const { return reach_; }

private:
    void take(double d) { best_ = std::min(best_, d); }
    // Whether the segment ab meets the box grown by margin, in the XY plane.
    bool segmentMeets(const Point3d& a, const Point3d& b, double margin) const;
    Point3d at_;
    double tol_;
    Extents3d reach_;
    bool boxed_ = false, collecting_ = false;
    Extents3d seen_;
    double best_ = 1e300;
};

// Distance in the XY plane from p to the segment ab.
double distanceToSegment(const Point3d& p, const Point3d& a, const Point3d& b);

}  // namespace cad
