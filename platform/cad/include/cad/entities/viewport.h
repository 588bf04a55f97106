/*
 * Describes a window on a layout: a frame on the sheet, and the view of the drawing seen through
 * it.
 */
#pragma once
// Viewports of a layout.
#include <string>

#include "cad/entity.h"

namespace cad {

class Viewport : public ObjectOf<Viewport, Entity> {
public:
    static const ObjectSpec& classSpec();
    bool transformBy(const Matrix3d& m) override;
    std::optional<Extents3d> extents() const override;
    Point3d center;
    double width = 0, height = 0;
    int status = 1;
    int number = 1;
    Point3d viewCenter;  // 2-D
    Point3d snapBase, snapSpacing{10, 10}, gridSpacing{10, 10};
    Vector3d viewDirection{0, 0, 1};
    Point3d viewTarget;
    // No view width is stored, as it follows from the frame's proportions: a 300 by 200 frame with
    // viewHeight 100 shows 150 by 100.
    double lensLength = 50, frontClip = 0, backClip = 0, viewHeight = 1;
    double snapAngle = 0, twist = 0;
    int circleZoom = 1000;
    int flags = 32864;
    Handle clipBoundary = 0;
    std::string plotStyleSheet;
    int renderMode = 0;
    int ucsPerViewport = 0;
    int ucsIcon = 0;
};

}  // namespace cad
