#pragma once
// The geometry of an old title-block template: the frame picked in a drawing
// against the standard sheets, and the conversion between drawing
// coordinates and template units. The reference corner is the frame's lower
// right corner (greatest x, least y); template units are drawing units
// divided by the scale, boxes taken from the reference corner.
#include <string>
#include <vector>

#include "cad/geom.h"
#include "dbops/templates/history_templates.h"

namespace folio {

// A rectangle as picked: two opposite corners; all zero when not picked.
struct OldStampBox {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool picked() const { return x1 != 0 || y1 != 0 || x2 != 0 || y2 != 0; }
};

// One attribute row of the template editor.
struct OldStampAttrRow {
    int id = 0;  // Attributes.id
    std::string name;
    OldStampBox label;
    OldStampBox value;
    int projKey = 0;
    int stampKey = 0;
};

struct SheetSides {
    double longSide = 0, shortSide = 0;
};
// ISO 216 in millimetres for the size codes 0 (A0) to 4 (A4); zeros outside.
SheetSides StandardSheet(int sizeCode);

// The frame with its corners normalised: corner1 the reference corner
// (max x, min y), corner2 the opposite one (min x, max y).
struct StampFrame {
    cad::Point3d corner1, corner2;
    double width() const { return corner1.x - corner2.x; }
    double height() const { return corner2.y - corner1.y; }
};
StampFrame NormaliseFrame(const cad::Point3d& a, const cad::Point3d& b);
// The frame's width over the sheet's long side (landscape) or short side
// (portrait: width not above height); 0 for a size code outside 0 .. 4.
double FrameScale(const StampFrame& f, int sizeCode);

// What the check found.
struct GeometryCheck {
    enum Result { Ok, SizeQuestion, LabelOutside, ValueOutside, NoScale } result = Ok;
    double scale = 0;
    double height = 0;   // the normalised height: height / scale
    double expected = 0; // the sheet side it is compared with
    std::string attribute;  // the system name of the box outside the frame
};
// The frame against its sheet (more than 10 units off asks), then every
// picked box inside the frame, bounds included, label before value, row by
// row. With sizeAccepted the size question counts as answered Yes.
GeometryCheck CheckFrameAndBoxes(const StampFrame& f, int sizeCode, const std::vector<OldStampAttrRow>& rows,
                                 bool sizeAccepted);
// The question of a frame whose height is off its sheet.
std::string SizeQuestionText(int sizeCode, const StampFrame& f, double scale);

// Drawing coordinates to template units: the template's frame values and
// its attribute rows (boxes not picked stay zero).
void ToTemplate(const StampFrame& f, double scale, dbops::HistoryTemplate& t);
dbops::HistoryBox BoxToTemplate(const StampFrame& f, double scale, const OldStampBox& b);
// And back, for a stored template the editor opens.
StampFrame FrameFromTemplate(const dbops::HistoryTemplate& t);
OldStampBox BoxFromTemplate(const StampFrame& f, double scale, const dbops::HistoryBox& b);
// A box moved with its frame: from the old reference corner to the new one,
// its distances times ratio (the new frame's width over the old).
OldStampBox MoveBox(const OldStampBox& b, const cad::Point3d& oldRef, const cad::Point3d& newRef, double ratio);

// The cell texts of a box: "x1=%s y1=%s<sep>x2=%s y2=%s", each number with
// one decimal.
std::string BoxCellText(double x1, double y1, double x2, double y2, const char* separator);

}  // namespace folio
