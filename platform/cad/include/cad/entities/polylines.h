#pragma once
// 2-D polylines with their vertices, and lightweight polylines.
#include <vector>

#include "cad/entity.h"

namespace cad {

// VERTEX of a 2-D polyline; owned by its polyline.
class Vertex2d : public ObjectOf<Vertex2d, Entity> {
public:
    static const ObjectSpec& classSpec();
    Point3d position;
    double startWidth = 0, endWidth = 0, bulge = 0;
    int flags = 0;
    double tangent = 0;
};

// SEQEND closing the vertices of a polyline or the attributes of a reference.
class SequenceEnd : public ObjectOf<SequenceEnd, Entity> {
public:
    static const ObjectSpec& classSpec();
};

class Polyline2d : public ObjectOf<Polyline2d, Entity> {
public:
    static const ObjectSpec& classSpec();
    bool transformBy(const Matrix3d& m) override;
    std::optional<Extents3d> extents() const override;
    void ownedObjects(std::vector<Handle>& out) const override;
    void forEachHandle(const std::function<void(Handle&)>& fn) override;
    bool closed() const { return (flags & 1) != 0; }
    void addVertex(std::unique_ptr<Vertex2d> v);
    // The extents of what it draws as m maps it: the arcs of its bulges too.
    // Its vertices come from db (those stored) and from those still pending.
    std::optional<Extents3d> pathExtents(const Database* db, const Matrix3d& m) const;
    int followFlag = 1;
    Point3d elevation;  // 10: (0, 0, elevation)
    double thickness = 0;
    int flags = 0;
    double defaultStartWidth = 0, defaultEndWidth = 0;
    int surfaceType = 0;
    Vector3d normal{0, 0, 1};
    std::vector<Handle> vertices;  // Vertex2d
    Handle seqend = 0;
};

class LwPolyline : public ObjectOf<LwPolyline, Entity> {
public:
    struct Vertex {
        double x = 0, y = 0;
        double startWidth = 0, endWidth = 0, bulge = 0;
        bool operator==(const Vertex&) const = default;
    };
    static const ObjectSpec& classSpec();
    size_t readHook(std::span<const Group> groups, size_t i, int version) override;
    void writeHook(int hook, DxfSink& out) const override;
    bool transformBy(const Matrix3d& m) override;
    std::optional<Extents3d> extents() const override;
    bool closed() const { return (flags & 1) != 0; }
    void setClosed(bool c) { flags = c ? (flags | 1) : (flags & ~1); }
    int flags = 0;
    double constantWidth = 0;
    double elevation = 0;
    double thickness = 0;
    Vector3d normal{0, 0, 1};
    std::vector<Vertex> points;
};

}  // namespace cad
