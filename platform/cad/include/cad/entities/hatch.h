#pragma once
// Hatches.
#include <string>
#include <vector>

#include "cad/entities/polylines.h"
#include "cad/entity.h"

namespace cad {

class Hatch : public ObjectOf<Hatch, Entity> {
public:
    struct Edge {
        int type = 1;  // 1 line, 2 arc, 3 elliptic arc, 4 spline
        Point3d p1, p2;  // line ends; centre and major axis end of an ellipse
        double radius = 0, startAngle = 0, endAngle = 0;  // degrees as in the file
        int ccw = 1;
        // A spline edge: a B-spline (rational when it has weights) in the
        // hatch's plane; fit data and tangents as a newer file gives them.
        int degree = 3;
        bool rational = false, periodic = false;
        std::vector<double> knots, weights;
        std::vector<Point3d> controlPoints, fitPoints;
        bool hasTangents = false;
        Vector3d startTangent, endTangent;
        // Points along a spline edge, ends included (its control points when
        // the knots do not fit them).
        std::vector<Point3d> splinePoints(int perSpan = 16) const;
    };
    struct Loop {
        int flags = 2;  // bit 2 (2): polyline loop
        bool hasBulge = false;
        bool closed = true;
        std::vector<LwPolyline::Vertex> points;
        std::vector<Edge> edges;
        std::vector<Handle> sources;
    };
    static const ObjectSpec& classSpec();
    size_t readHook(std::span<const Group> groups, size_t i, int version) override;
    void writeHook(int hook, DxfSink& out) const override;
    void forEachHandle(const std::function<void(Handle&)>& fn) override;
    bool transformBy(const Matrix3d& m) override;
    std::optional<Extents3d> extents() const override;
    // Adds a loop bounded by the entities (lines, arcs, splines and
    // lightweight polylines, end to end): one lightweight polyline alone
    // gives a polyline loop, anything else edges. false, nothing added, for
    // another kind of entity or one that is missing.
    bool appendLoop(const Database& db, const std::vector<ObjectId>& boundary, int flags = 1);
    Point3d elevation;
    Vector3d normal{0, 0, 1};
    std::string pattern = "SOLID";
    int solid = 1;
    int associative = 0;
    std::vector<Loop> loops;
    int style = 0;
    int patternType = 1;
    std::vector<Group> patternData;  // angle, scale, lines of a pattern fill
    std::vector<Point3d> seeds;
};

}  // namespace cad
