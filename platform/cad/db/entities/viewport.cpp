// Viewports of a layout.
#include "cad/entities/viewport.h"
#include "spec_registry.h"

namespace cad {

// ---- VIEWPORT
const ObjectSpec& Viewport::classSpec() {
    static const ObjectSpec s = makeSpec<Viewport>(
        "VIEWPORT", "AcDbViewport", true,
        concat(entityFields(),
               {subclass("AcDbViewport"), field<&Viewport::center>(10), field<&Viewport::width>(40),
                field<&Viewport::height>(41), field<&Viewport::status>(68), field<&Viewport::number>(69),
                point2Field<&Viewport::viewCenter>(12), point2Field<&Viewport::snapBase>(13),
                point2Field<&Viewport::snapSpacing>(14), point2Field<&Viewport::gridSpacing>(15),
                field<&Viewport::viewDirection>(16), field<&Viewport::viewTarget>(17),
                field<&Viewport::lensLength>(42), field<&Viewport::frontClip>(43), field<&Viewport::backClip>(44),
                field<&Viewport::viewHeight>(45), angleField<&Viewport::snapAngle>(50),
                angleField<&Viewport::twist>(51), field<&Viewport::circleZoom>(72), field<&Viewport::flags>(90),
                field<&Viewport::clipBoundary>(340, kSkipDefault), field<&Viewport::plotStyleSheet>(1),
                field<&Viewport::renderMode>(281), field<&Viewport::ucsPerViewport>(71),
                field<&Viewport::ucsIcon>(74)}));
    return s;
}
// Only the center goes through the whole matrix. The frame takes the single scale factor, so at
// factor 2 a 100 by 50 viewport becomes 200 by 100, and a turn leaves its sides parallel to the
// axes. The view fields keep their values: the frame moves on the sheet, not the view inside it.
bool Viewport::transformBy(const Matrix3d& m) {
    double s = m.scaleFactor();
    center = m.apply(center);
    width *= s;
    height *= s;
    return true;
}
// The box of the frame on the sheet, not of what the view shows: center (5, 4), width 10 and
// height 6 give (0, 1) to (10, 7). Both corners take the center's z.
std::optional<Extents3d> Viewport::extents() const {
    Extents3d e;
    e.add({center.x - width / 2, center.y - height / 2, center.z});
    e.add({center.x + width / 2, center.y + height / 2, center.z});
    return e;
}

}  // namespace cad
