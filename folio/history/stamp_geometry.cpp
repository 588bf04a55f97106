/*
 * Holds the arithmetic between drawing coordinates and template units, without touching the dialog
 * or the database. A frame is normalised first, its scale follows from its width and the sheet
 * size, and frame and boxes are then divided by that scale for storing or multiplied by it on
 * loading. Boxes are measured from corner1, the lower right corner.
 */
#include "history/stamp_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace folio {

namespace {

constexpr double kSizeTolerance = 10;

// Both corners of the box are tested, so their order does not matter, and a box on the border
// counts as inside.
bool inside(const StampFrame& f, const OldStampBox& b) {
    const double minX = f.corner2.x, maxX = f.corner1.x, minY = f.corner1.y, maxY = f.corner2.y;
    auto inX = [&](double x) { return x >= minX && x <= maxX; };
    auto inY = [&](double y) { return y >= minY && y <= maxY; };
    return inX(b.x1) && inX(b.x2) && inY(b.y1) && inY(b.y2);
}

std::string oneDecimal(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", v);
    return text;
}

}  // namespace

SheetSides StandardSheet(int sizeCode) {
    // Long side first, in millimetres, indexed by the size code from A0 to A4.
    static const SheetSides sheets[] = {{1189, 841}, {841, 594}, {594, 420}, {420, 297}, {297, 210}};
    return sizeCode >= 0 && sizeCode < 5 ? sheets[sizeCode] : SheetSides{};
}

// Picks (0, 0) and (420, 297) give corner1 (420, 0) and corner2 (0, 297), whichever came first.
StampFrame NormaliseFrame(const cad::Point3d& a, const cad::Point3d& b) {
    StampFrame f;
    f.corner1 = {std::max(a.x, b.x), std::min(a.y, b.y), 0};
    f.corner2 = {std::min(a.x, b.x), std::max(a.y, b.y), 0};
    return f;
}

double FrameScale(const StampFrame& f, int sizeCode) {
    const SheetSides s = StandardSheet(sizeCode);
    if (s.longSide <= 0) return 0;
    // A square frame counts as portrait. An A3 frame 840 wide and 594 high is landscape and gives
    // 840 / 420 = 2.
    const bool portrait = f.width() <= f.height();
    return f.width() / (portrait ? s.shortSide : s.longSide);
}

GeometryCheck CheckFrameAndBoxes(const StampFrame& f, int sizeCode, const std::vector<OldStampAttrRow>& rows,
                                 bool sizeAccepted) {
    GeometryCheck c;
    c.scale = FrameScale(f, sizeCode);
    if (!(c.scale > 0)) {
        c.result = GeometryCheck::NoScale;
        return c;
    }
    const SheetSides s = StandardSheet(sizeCode);
    const bool portrait = f.width() <= f.height();
    c.height = f.height() / c.scale;
    c.expected = portrait ? s.longSide : s.shortSide;
    // The scale comes from the width, so a wrong shape shows in the height: 640 at scale 2 is 320,
    // 23 more than the 297 of A3, and raises the question.
    if (!sizeAccepted && std::fabs(c.height - c.expected) > kSizeTolerance) {
        c.result = GeometryCheck::SizeQuestion;
        return c;
    }
    for (const auto& r : rows) {
        // Boxes not picked are skipped, and the first one outside ends the check with its
        // attribute's name.
        if (r.label.picked() && !inside(f, r.label)) {
            c.result = GeometryCheck::LabelOutside;
            c.attribute = r.name;
            return c;
        }
        if (r.value.picked() && !inside(f, r.value)) {
            c.result = GeometryCheck::ValueOutside;
            c.attribute = r.name;
            return c;
        }
    }
    return c;
}

std::string SizeQuestionText(int sizeCode, const StampFrame& f, double scale) {
    const SheetSides s = StandardSheet(sizeCode);
    char text[512];
    std::snprintf(text, sizeof text, "图签A%d的标准尺寸应为%fx%f, 现为%fx%f,　\n有较大误差，是否继续?", sizeCode,
                  s.longSide, s.shortSide, f.width() / scale, f.height() / scale);
    return text;
}

void ToTemplate(const StampFrame& f, double scale, dbops::HistoryTemplate& t) {
    t.xorigin = f.corner1.x / scale;
    t.yorigin = f.corner1.y / scale;
    // Negative for a normalised frame, as corner2 lies to the left: (0 - 840) / 2 = -420. The
    // scale must not be 0.
    t.xdist = (f.corner2.x - f.corner1.x) / scale;
    t.ydist = (f.corner2.y - f.corner1.y) / scale;
    t.scale = scale;
}

dbops::HistoryBox BoxToTemplate(const StampFrame& f, double scale, const OldStampBox& b) {
    if (!b.picked()) return {0, 0, 0, 0};
    return {(b.x1 - f.corner1.x) / scale, (b.y1 - f.corner1.y) / scale, (b.x2 - f.corner1.x) / scale,
            (b.y2 - f.corner1.y) / scale};
}

StampFrame FrameFromTemplate(const dbops::HistoryTemplate& t) {
    StampFrame f;
    f.corner1 = {t.xorigin * t.scale, t.yorigin * t.scale, 0};
    f.corner2 = {(t.xorigin + t.xdist) * t.scale, (t.yorigin + t.ydist) * t.scale, 0};
    return f;
}

OldStampBox BoxFromTemplate(const StampFrame& f, double scale, const dbops::HistoryBox& b) {
    // Four zeros are the stored mark for a box never picked, and must not turn into a box at
    // corner1.
    if (b[0] == 0 && b[1] == 0 && b[2] == 0 && b[3] == 0) return {};
    return {b[0] * scale + f.corner1.x, b[1] * scale + f.corner1.y, b[2] * scale + f.corner1.x,
            b[3] * scale + f.corner1.y};
}

OldStampBox MoveBox(const OldStampBox& b, const cad::Point3d& oldRef, const cad::Point3d& newRef, double ratio) {
    if (!b.picked()) return b;
    // Keeps the box's place relative to the frame, with its distances from the corner stretched by
    // the ratio.
    auto x = [&](double v) { return (v - oldRef.x) * ratio + newRef.x; };
    auto y = [&](double v) { return (v - oldRef.y) * ratio + newRef.y; };
    return {x(b.x1), y(b.y1), x(b.x2), y(b.y2)};
}

std::string BoxCellText(double x1, double y1, double x2, double y2, const char* separator) {
    return "x1=" + oneDecimal(x1) + " y1=" + oneDecimal(y1) + separator + "x2=" + oneDecimal(x2) +
           " y2=" + oneDecimal(y2);
}

}  // namespace folio
