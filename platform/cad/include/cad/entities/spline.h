/*
 * Holds a spline curve as a drawing entity, with its B-spline data and its fit data side by side.
 */
#pragma once
// Splines.
#include <vector>

#include "cad/entity.h"

namespace cad {

class Spline : public ObjectOf<Spline, Entity> {
public:
    static const ObjectSpec& classSpec();
    size_t readHook(std::span<const Group> groups, size_t i, int version) override;
    void writeHook(int hook, DxfSink& out) const override;
    bool transformBy(const Matrix3d& m) override;
    std::optional<Extents3d> extents() const override;
    Vector3d normal{0, 0, 1};
    int flags = 8;
    int degree = 3;
    double knotTolerance = 1e-10, controlTolerance = 1e-10, fitTolerance = 1e-10;
    Vector3d startTangent, endTangent;
    // A B-spline needs one knot per control point plus degree + 1: 4 control points at degree 3
    // take 8 knots.
    std::vector<double> knots, weights;
    std::vector<Point3d> controlPoints, fitPoints;
};

}  // namespace cad
