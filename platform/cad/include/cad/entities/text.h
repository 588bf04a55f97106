#pragma once
// Texts and mtexts.
#include <array>
#include <string>
#include <vector>

#include "cad/entity.h"

namespace cad {

// Horizontal and vertical alignment of a text (DXF 72 and 73/74).
enum TextHAlign { kTextLeft = 0, kTextCenter = 1, kTextRight = 2, kTextAligned = 3, kTextMiddle = 4, kTextFit = 5 };
enum TextVAlign { kTextBase = 0, kTextBottom = 1, kTextVMid = 2, kTextTop = 3 };

class Text : public ObjectOf<Text, Entity> {
public:
    static const ObjectSpec& classSpec();
    bool transformBy(const Matrix3d& m) override;
    std::optional<Extents3d> extents() const override;
    // The four corners of the text box by the metrics rule, counterclockwise
    // from the lower left.
    std::array<Point3d, 4> box() const;
    double thickness = 0;
    Point3d position;
    double height = 2.5;
    std::string text;
    double rotation = 0;
    double widthFactor = 1;
    double oblique = 0;
    std::string style = "Standard";
    int generation = 0;
    int hAlign = 0;
    Point3d alignmentPoint;
    Vector3d normal{0, 0, 1};
    int vAlign = 0;
};

// Attachment point of an mtext, 1..9 (top left .. bottom right).
enum MTextAttachment { kTopLeft = 1, kTopCenter, kTopRight, kMiddleLeft, kMiddleCenter, kMiddleRight, kBottomLeft, kBottomCenter, kBottomRight };

class MText : public ObjectOf<MText, Entity> {
public:
    static const ObjectSpec& classSpec();
    size_t readHook(std::span<const Group> groups, size_t i, int version) override;
    void writeHook(int hook, DxfSink& out) const override;
    bool transformBy(const Matrix3d& m) override;
    std::optional<Extents3d> extents() const override;

    // Layout by the metrics rule, with the x scale of the mtext's text style
    // (1 when the mtext is in no drawing or its style is missing).
    struct Line {
        std::string text;
        Point3d position;  // start of the baseline
        double width = 0;
        double widthFactor = 1;  // of the style; a piece made from the line carries it
    };
    std::vector<Line> layoutLines() const;
    double styleWidthFactor() const;
    double actualWidthByRule() const;
    double actualHeightByRule() const;
    double directionAngle() const;

    Point3d location;
    double height = 2.5;
    double width = 0;  // box width, 0 without a box
    int attachment = kTopLeft;
    int drawingDirection = 1;
    std::string contents;
    std::string style = "Standard";
    Vector3d normal{0, 0, 1};
    Vector3d direction{1, 0, 0};
    double actualWidth = 0;
    double actualHeight = 0;
    double rotation = 0;
    int lineSpacingStyle = 1;
    double lineSpacingFactor = 1;
};

}  // namespace cad
