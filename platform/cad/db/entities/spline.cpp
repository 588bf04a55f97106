// Splines: knots, weights, control and fit points.
#include "cad/dxf.h"
#include "cad/entities/spline.h"
#include "common.h"
#include "spec_registry.h"

namespace cad {

// ---- SPLINE
const ObjectSpec& Spline::classSpec() {
    // hook(1) stands for the three counts, hook(2) for the point and number lists, as writeHook
    // tells them apart.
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
    // The counts are taken but not stored; the lists grow as their groups arrive.
    case 72:
    case 73:
    case 74:
        return 1;
    // Knots and weights are kept in reading order, which is what ties each weight to its control
    // point.
    case 40:
        knots.push_back(g[i].asReal());
        return 1;
    case 41:
        weights.push_back(g[i].asReal());
        return 1;
    case 10:
    // Returns what readPoint consumed, so the point's other coordinates are not read again as
    // separate groups.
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
    // Counts come from the lists' present sizes, so they agree with what hook 2 writes after
    // edits.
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
    // A tangent is a direction, so applyVector is used and a move leaves it unchanged. A zero
    // tangent stays zero.
    if (startTangent != Vector3d()) startTangent = m.applyVector(startTangent);
    if (endTangent != Vector3d()) endTangent = m.applyVector(endTangent);
    normal = transformNormal(m, normal);
    return true;
}
std::optional<Extents3d> Spline::extents() const {
    // The curve lies in the hull of its control points.
    Extents3d e;
    for (const Point3d& p : controlPoints) e.add(p);
    // Fit points are measured only when there are no control points.
    if (controlPoints.empty())
        for (const Point3d& p : fitPoints) e.add(p);
    // No points of either kind gives no extents.
    if (!e.valid()) return std::nullopt;
    return e;
}

}  // namespace cad
