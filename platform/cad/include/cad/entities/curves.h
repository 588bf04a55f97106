/*
 * Four simple drawing entities held as public data, each handing its own type to ObjectOf and
 * overriding the transform and extents calls. The fields have no setters, so writing one tells
 * nobody: code that edits an entity of the open drawing has to report it itself, for instance
 * through Editor::markModified.
 */
#pragma once
// Lines, circles, arcs and points.
#include "cad/entity.h"

namespace cad {

class Line : public ObjectOf<Line, Entity> {
public:
    static const ObjectSpec& classSpec();
    bool transformBy(const Matrix3d& m) override;
    // The result may be empty, so test it before reading the box.
    std::optional<Extents3d> extents() const override;
    Point3d start, end;
    double thickness = 0;
    Vector3d normal{0, 0, 1};
};

class Circle : public ObjectOf<Circle, Entity> {
public:
    static const ObjectSpec& classSpec();
    bool transformBy(const Matrix3d& m) override;
    std::optional<Extents3d> extents() const override;
    Point3d center;
    // Starts at 1, so a circle not yet filled in is not degenerate.
    double radius = 1;
    double thickness = 0;
    Vector3d normal{0, 0, 1};
};

// A sibling of Circle, not a subclass: a cast or type test for Circle does not catch arcs.
class Arc : public ObjectOf<Arc, Entity> {
public:
    static const ObjectSpec& classSpec();
    bool transformBy(const Matrix3d& m) override;
    std::optional<Extents3d> extents() const override;
    Point3d center;
    double radius = 1;
    double thickness = 0;
    Vector3d normal{0, 0, 1};
    double startAngle = 0, endAngle = 0;  // radians
};

class PointEntity : public ObjectOf<PointEntity, Entity> {
public:
    static const ObjectSpec& classSpec();
    bool transformBy(const Matrix3d& m) override;
    std::optional<Extents3d> extents() const override;
    Point3d position;
    double thickness = 0;
    Vector3d normal{0, 0, 1};
    double xAxisAngle = 0;
};

}  // namespace cad
