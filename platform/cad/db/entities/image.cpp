// Raster images and their clip boundary.
#include <algorithm>

#include "cad/dxf.h"
#include "cad/entities/image.h"
#include "cad/references.h"
#include "common.h"
#include "spec_registry.h"

namespace cad {

// ---- IMAGE
const ObjectSpec& RasterImage::classSpec() {
    static const ObjectSpec s = makeSpec<RasterImage>(
        "IMAGE", "AcDbRasterImage", true,
        concat(entityFields(),
               {subclass("AcDbRasterImage"), field<&RasterImage::classVersion>(90),
                field<&RasterImage::position>(10), field<&RasterImage::u>(11), field<&RasterImage::v>(12),
                point2Field<&RasterImage::imageSize>(13), field<&RasterImage::imageDef>(340),
                field<&RasterImage::display>(70), field<&RasterImage::clipping>(280),
                field<&RasterImage::brightness>(281), field<&RasterImage::contrast>(282),
                field<&RasterImage::fade>(283), field<&RasterImage::imageDefReactor>(360),
                field<&RasterImage::clipType>(71), hook(1)}));
    return s;
}
// The vertex count in 91 is consumed but not kept, because writeHook derives it from the list.
// Each 14 adds one vertex, and readPoint tells how many groups that took.
size_t RasterImage::readHook(std::span<const Group> g, size_t i, int) {
    if (g[i].code == 91) return 1;
    if (g[i].code == 14) {
        Point3d p;
        size_t n = readPoint(g, i, p);
        clipVertices.push_back(p);
        return n;
    }
    return 0;
}
void RasterImage::writeHook(int, DxfSink& out) const {
    // Works on a copy, so the default rectangle is written without being stored in the image. For
    // 640 by 480 pixels it runs from (-0.5, -0.5) to (639.5, 479.5).
    std::vector<Point3d> clip = clipVertices;
    if (clip.empty()) {
        // The whole image: its pixel rectangle, corners on the pixel edges.
        clip = {{-0.5, -0.5}, {imageSize.x - 0.5, imageSize.y - 0.5}};
    }
    out.integer(91, static_cast<long long>(clip.size()));
    for (const Point3d& p : clip) out.point(14, p, false);
}
void RasterImage::referencedObjects(std::vector<Handle>& out) const {
    // The definition is reported as a reference and the reactor, below, as owned; null handles are
    // left out of both lists.
    if (imageDef) out.push_back(imageDef);
}
void RasterImage::ownedObjects(std::vector<Handle>& out) const {
    if (imageDefReactor) out.push_back(imageDefReactor);
}
bool RasterImage::transformBy(const Matrix3d& m) {
    position = m.apply(position);
    // u and v are the steps of one pixel, so they are mapped without the translation. The clip
    // vertices are in pixels and need no change.
    u = m.applyVector(u);
    v = m.applyVector(v);
    return true;
}
std::optional<Extents3d> RasterImage::extents() const {
    Extents3d e;
    // The clip counts only if clipping is on, bit 4 of display is set and there are vertices;
    // otherwise the full image is measured.
    if (clipping && (display & 4) && !clipVertices.empty()) {
        // What a clipped image shows: its boundary in drawing coordinates.
        std::vector<Point3d> pts = clipVertices;
        // Two vertices are opposite corners of a rectangle. All four are needed, since in a
        // rotated image the other two may reach further out.
        if (pts.size() == 2) pts = {pts[0], {pts[1].x, pts[0].y, 0}, pts[1], {pts[0].x, pts[1].y, 0}};
        for (const Point3d& p : pts) e.add(imagePixelToWorld(*this, p));
        // A boundary may reach beyond the image: what shows is what both cover.
        Extents3d whole;
        whole.add(position);
        whole.add(position + u * imageSize.x + v * imageSize.y);
        whole.add(position + u * imageSize.x);
        whole.add(position + v * imageSize.y);
        // A boundary wholly outside the image shows nothing, so there are no extents. Otherwise
        // the two boxes are cut down to their common part.
        if (!e.intersects(whole)) return std::nullopt;
        e.min = {std::max(e.min.x, whole.min.x), std::max(e.min.y, whole.min.y), std::max(e.min.z, whole.min.z)};
        e.max = {std::min(e.max.x, whole.max.x), std::min(e.max.y, whole.max.y), std::min(e.max.z, whole.max.z)};
        return e;
    }
    Vector3d du = u * imageSize.x, dv = v * imageSize.y;
    e.add(position);
    e.add(position + du);
    e.add(position + dv);
    e.add(position + du + dv);
    return e;
}

}  // namespace cad
