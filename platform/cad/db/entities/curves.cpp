// Lines, circles, arcs and points.
#include <cmath>

#include "cad/entities/curves.h"
#include "common.h"
#include "spec_registry.h"

namespace cad {

// ---- LINE
const ObjectSpec& Line::classSpec() {
    static const ObjectSpec s = makeSpec<Line>(
        "LINE", "AcDbLine", true,
        concat(entityFields(), {subclass("AcDbLine"), field<&Line::thickness>(39, kSkipDefault),
                                field<&Line::start>(10), field<&Line::end>(11),
                                field<&Line::normal>(210, kSkipDefault)}));
    return s;
}
// Every matrix is accepted, since two mapped end points still describe a line.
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
    // A scale that differs between X and Y would make an ellipse, which one radius cannot hold.
    // The refusal comes before the first write, so a false return leaves the circle as it was.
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
    static const ObjectSpec s = makeSpec<Arc>(
        "ARC", "AcDbArc", true,
        concat(entityFields(), {subclass("AcDbCircle"), field<&Arc::thickness>(39, kSkipDefault),
                                field<&Arc::center>(10), field<&Arc::radius>(40),
                                field<&Arc::normal>(210, kSkipDefault), subclass("AcDbArc"),
                                angleField<&Arc::startAngle>(50), angleField<&Arc::endAngle>(51)}));
    return s;
}
// Maps the two end points and reads the angles back from them. Mirroring an arc of 0 to 90 degrees
// in the Y axis puts its ends at 180 and 90; the swap turns that into 90 to 180, which keeps the
// sweep counterclockwise.
bool Arc::transformBy(const Matrix3d& m) {
    if (!m.isUniformInPlane()) return false;
    // Both end points need the old centre and radius, so they are computed before either is
    // overwritten.
    Point3d p0 = m.apply(center + Vector3d(std::cos(startAngle), std::sin(startAngle)) * radius);
    Point3d p1 = m.apply(center + Vector3d(std::cos(endAngle), std::sin(endAngle)) * radius);
    bool mirror = mirrors(m);
    center = m.apply(center);
    radius *= m.scaleFactor();
    // atan2 yields angles from -pi to pi, so the end may come out smaller than the start; addArc
    // allows for that by adding full turns to the end.
    double a0 = angleOf(p0 - center), a1 = angleOf(p1 - center);
    if (mirror) std::swap(a0, a1);
    startAngle = a0;
    endAngle = a1;
    normal = m.applyVector(normal).normal();
    if (mirror) normal = -normal;
    return true;
}
// Besides the two ends, the box takes in the quadrant points that the sweep crosses. From 315 to
// 45 degrees the end becomes 405, and the point at 360 widens the box to center.x + radius.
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

}  // namespace cad
