// The frame of an old title block against its sheet, the boxes inside it,
// and template units to and from drawing coordinates.
#include <gtest/gtest.h>

#include "history/stamp_geometry.h"

namespace {

using folio::GeometryCheck;
using folio::OldStampAttrRow;
using folio::StampFrame;

TEST(HistoryGeometry, FramesAgainstTheirSheets) {
    struct Case {
        const char* what;
        cad::Point3d a, b;
        int size;
        GeometryCheck::Result result;
        double scale;
    };
    // The scale is the drawn size over the sheet's: 4200 / 420 = 10 for A3. An A1 sheet is 594
    // high, so at scale 1 the heights 585 and 604 are 9 and 10 off and pass, while 580 and 608 are
    // 14 off and ask. The order in which the corners were picked must not matter, and size -1 has
    // no sheet to take a scale from.
    const Case cases[] = {
        {"A3 landscape", {0, 0, 0}, {4200, 2970, 0}, 3, GeometryCheck::Ok, 10},
        {"A3 corners picked the other way", {4200, 0, 0}, {0, 2970, 0}, 3, GeometryCheck::Ok, 10},
        {"A4 portrait", {0, 0, 0}, {2100, 2970, 0}, 4, GeometryCheck::Ok, 10},
        {"A1 height 580 asks", {0, 0, 0}, {841, 580, 0}, 1, GeometryCheck::SizeQuestion, 1},
        {"A1 height 608 asks", {0, 0, 0}, {841, 608, 0}, 1, GeometryCheck::SizeQuestion, 1},
        {"A1 height 585 passes", {0, 0, 0}, {841, 585, 0}, 1, GeometryCheck::Ok, 1},
        {"A1 height 604 passes", {0, 0, 0}, {841, 604, 0}, 1, GeometryCheck::Ok, 1},
        {"no sheet", {0, 0, 0}, {841, 594, 0}, -1, GeometryCheck::NoScale, 0},
    };
    for (const Case& c : cases) {
        const StampFrame f = folio::NormaliseFrame(c.a, c.b);
        const GeometryCheck g = folio::CheckFrameAndBoxes(f, c.size, {}, false);
        EXPECT_EQ(g.result, c.result) << c.what;
        EXPECT_DOUBLE_EQ(g.scale, c.scale) << c.what;
        // The last argument stands for a user who agreed to go on: the same frame then passes.
        if (c.result == GeometryCheck::SizeQuestion) {
            EXPECT_EQ(folio::CheckFrameAndBoxes(f, c.size, {}, true).result, GeometryCheck::Ok) << c.what;
        }
    }
    const StampFrame f = folio::NormaliseFrame({0, 0, 0}, {841, 580, 0});
    EXPECT_EQ(folio::SizeQuestionText(1, f, 1),
              "图签A1的标准尺寸应为841.000000x594.000000, 现为841.000000x580.000000,　\n有较大误差，是否继续?");
}

TEST(HistoryGeometry, BoxesMustLieInTheFrameBoundsIncluded) {
    const StampFrame f = folio::NormaliseFrame({0, 0, 0}, {4200, 2970, 0});
    struct Case {
        const char* what;
        folio::OldStampBox label, value;
        GeometryCheck::Result result;
    };
    // The limits are x 0 to 4200 and y 0 to 2970, both ends included, with no tolerance: 4201, -1
    // and 2971 already fail. A box may give its corners in either order. Only a box of four zeros
    // counts as not picked; a single zero coordinate is an ordinary position.
    const Case cases[] = {
        {"inside", {10, 10, 20, 20}, {30, 10, 40, 20}, GeometryCheck::Ok},
        {"on the frame line", {0, 0, 4200, 2970}, {4200, 2970, 0, 0}, GeometryCheck::Ok},
        {"a corner at x 0 is tested", {0, 10, 20, 20}, {}, GeometryCheck::Ok},
        {"not picked", {}, {}, GeometryCheck::Ok},
        {"label 1 unit right", {4180, 10, 4201, 20}, {}, GeometryCheck::LabelOutside},
        {"label 1 unit below", {10, -1, 20, 20}, {}, GeometryCheck::LabelOutside},
        {"value 1 unit above", {10, 10, 20, 20}, {30, 10, 40, 2971}, GeometryCheck::ValueOutside},
    };
    for (const Case& c : cases) {
        // The first row has no boxes, so the attribute reported must come from the row that
        // failed, not simply from the first.
        OldStampAttrRow first{1, "工程名称", {}, {}, 0, 0}, row{7, "图号", c.label, c.value, 0, 0};
        const GeometryCheck g = folio::CheckFrameAndBoxes(f, 3, {first, row}, false);
        EXPECT_EQ(g.result, c.result) << c.what;
        if (c.result != GeometryCheck::Ok) {
            EXPECT_EQ(g.attribute, "图号") << c.what;
        }
    }
}

TEST(HistoryGeometry, TemplateUnitsFromTheLowerRightCornerAndBack) {
    // A3 landscape drawn 4200 x 2970 at the origin.
    StampFrame f = folio::NormaliseFrame({0, 2970, 0}, {4200, 0, 0});
    // Template units are drawing units divided by the scale. The origin is the lower right corner,
    // so the distance to the opposite corner is negative in x: -4200 / 10 = -420, and 2970 / 10 =
    // 297 in y.
    dbops::HistoryTemplate t;
    folio::ToTemplate(f, 10, t);
    EXPECT_DOUBLE_EQ(t.xorigin, 420);
    EXPECT_DOUBLE_EQ(t.yorigin, 0);
    EXPECT_DOUBLE_EQ(t.xdist, -420);
    EXPECT_DOUBLE_EQ(t.ydist, 297);
    // The lower right corner at (12000, 500), scale 100.
    f = folio::NormaliseFrame({12000 - 84100, 500 + 59400, 0}, {12000, 500, 0});
    folio::ToTemplate(f, 100, t);
    EXPECT_DOUBLE_EQ(t.xorigin, 120);
    EXPECT_DOUBLE_EQ(t.yorigin, 5);

    // Boxes are stored relative to the lower right corner: (11000 - 12000) / 100 = -10 and (600 -
    // 500) / 100 = 1, likewise -5 and 4 for the other corner.
    const folio::OldStampBox box{11000, 600, 11500, 900};
    const dbops::HistoryBox stored = folio::BoxToTemplate(f, 100, box);
    EXPECT_EQ(stored, (dbops::HistoryBox{-10, 1, -5, 4}));
    // An unpicked box must stay all zeros; converted like the others it would become -120 and -5
    // and look picked.
    EXPECT_EQ(folio::BoxToTemplate(f, 100, {}), (dbops::HistoryBox{0, 0, 0, 0}));
    // The frame comes back from the template alone, without a scale argument, so the template has
    // to carry the scale as well.
    const StampFrame back = folio::FrameFromTemplate(t);
    EXPECT_DOUBLE_EQ(back.corner1.x, 12000);
    EXPECT_DOUBLE_EQ(back.corner2.y, 59900);
    const folio::OldStampBox again = folio::BoxFromTemplate(back, 100, stored);
    EXPECT_DOUBLE_EQ(again.x1, 11000);
    EXPECT_DOUBLE_EQ(again.y2, 900);
    EXPECT_FALSE(folio::BoxFromTemplate(back, 100, {0, 0, 0, 0}).picked());

    // A frame twice as wide: the box twice as far from the new corner.
    const folio::OldStampBox moved = folio::MoveBox(box, {12000, 500, 0}, {30000, 1000, 0}, 2);
    EXPECT_DOUBLE_EQ(moved.x1, 30000 - 2000);
    EXPECT_DOUBLE_EQ(moved.y1, 1000 + 200);
    // Cell texts keep one decimal, so 4.04 shows as 4.0.
    EXPECT_EQ(folio::BoxCellText(-10, 1, -5, 4.04, "\n"), "x1=-10.0 y1=1.0\nx2=-5.0 y2=4.0");
}

}  // namespace
