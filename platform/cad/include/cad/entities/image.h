/*
 * Models a picture placed in the drawing: the entity holds its placement, display settings and
 * clip outline, and reaches the image definition and its reactor through handles.
 */
#pragma once
// Raster images.
#include <vector>

#include "cad/entity.h"

namespace cad {

class RasterImage : public ObjectOf<RasterImage, Entity> {
public:
    static const ObjectSpec& classSpec();
    size_t readHook(std::span<const Group> groups, size_t i, int version) override;
    void writeHook(int hook, DxfSink& out) const override;
    void referencedObjects(std::vector<Handle>& out) const override;
    void ownedObjects(std::vector<Handle>& out) const override;
    bool transformBy(const Matrix3d& m) override;
    std::optional<Extents3d> extents() const override;
    int classVersion = 0;
    Point3d position;
    // Each vector spans one pixel, so a u of (0.5, 0, 0) with 640 pixels across makes the picture
    // 320 units wide.
    Vector3d u{1, 0, 0}, v{0, 1, 0};
    Point3d imageSize{1, 1};  // pixels
    Handle imageDef = 0;
    int display = 7;
    int clipping = 0;
    int brightness = 50, contrast = 50, fade = 0;
    Handle imageDefReactor = 0;
    int clipType = 1;
    std::vector<Point3d> clipVertices;  // pixel coordinates
};

}  // namespace cad
