// Mtexts laid out by the x scale of their text style, and hatches whose
// loops come from boundary entities, with spline edges modelled, written,
// scaled and drawn along the curve.
#include <gtest/gtest.h>

#include <QImage>

#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/entities.h"
#include "cad/operations.h"
#include "cad/tables.h"
#include "cad/view.h"
#include "test_util.h"
#include "testing/dxf_dump.h"
#include "ui/app.h"

namespace {

using namespace cad;

// Tests two things: how the width factor of a text style reaches the layout, extents, exploded
// pieces and DXF of an mtext, and how Hatch::appendLoop turns boundary entities into loop edges.
// The mtext tests build their entity with addMText, which centres it on (100, 50), so an expected
// start is 100 less half the line's width. The hatch tests with a spline share Arch, whose
// database already holds the boundary. Where a hatch has to be scaled, written or drawn, it is
// appended to that same database and the boundary entities are erased first.
MText* addMText(Database& db, const std::string& style, const std::string& contents, double boxWidth) {
    auto m = std::make_unique<MText>();
    m->contents = contents;
    m->attachment = kMiddleCenter;
    m->location = {100, 50, 0};
    m->height = 4;
    m->width = boxWidth;
    m->style = style;
    return static_cast<MText*>(db.appendEntity(std::move(m)));
}

TEST(StyleScaledMText, LayoutExtentsAndExplodeFollowTheStylesXScale) {
    // At height 4 a full-width character is 4 units wide at factor 1 and 3 units at 0.75. In a box
    // of 9, three characters of 3 fill the line exactly and must still fit, so the text breaks 3 +
    // 1. At factor 1 a third character would reach 12, so it breaks 2 + 2.
    struct Case {
        double styleFactor;
        double boxWidth;
        std::vector<std::string> lines;
        double firstX;  // the first piece's start when centred on x 100
    } cases[] = {
        // 图纸目录: 8 half-widths of 2 x factor each.
        {0.75, 0, {"图纸目录"}, 100 - 8 * 2 * 0.75 / 2},
        {1.0, 0, {"图纸目录"}, 100 - 8.0},
        {0.75, 9, {"图纸目", "录"}, 100 - 4.5},
        {1.0, 9, {"图纸", "目录"}, 100 - 4.0},
    };
    for (const auto& c : cases) {
        Database db;
        // The factor is stored on the style record and the mtext holds only the style's name, so
        // the layout has to look it up in the database the mtext was appended to.
        db.addTextStyle("zList")->widthFactor = c.styleFactor;
        MText* m = addMText(db, "zList", "图纸目录", c.boxWidth);
        const auto lines = m->layoutLines();
        ASSERT_EQ(lines.size(), c.lines.size()) << c.styleFactor << " " << c.boxWidth;
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].text, c.lines[i]);
            EXPECT_DOUBLE_EQ(lines[i].widthFactor, c.styleFactor);
        }
        // Exploding gives one Text per laid out line, in line order, so pieces[0] is the top line
        // that firstX describes.
        const auto pieces = explode(db, m->id());
        ASSERT_EQ(pieces.size(), c.lines.size());
        auto* first = dynamic_cast<Text*>(pieces[0].get());
        ASSERT_TRUE(first);
        EXPECT_NEAR(first->position.x, c.firstX, 1e-9) << c.styleFactor << " " << c.boxWidth;
        EXPECT_DOUBLE_EQ(first->widthFactor, c.styleFactor) << "the piece carries the factor";
        // The piece's own box ends where the mtext's line does: centred.
        const auto box = first->extents();
        ASSERT_TRUE(box);
        EXPECT_NEAR((box->min.x + box->max.x) / 2, 100, 1e-9);
        const auto ext = m->extents();
        ASSERT_TRUE(ext);
        EXPECT_NEAR(ext->max.x - ext->min.x, m->actualWidthByRule(), 1e-9);
        // The actual width is that of the widest line. Comparing with lines[0] works because no
        // case has a second line wider than its first: 9 against 3, and 8 against 8.
        EXPECT_NEAR(m->actualWidthByRule(), lines[0].width, 1e-9);
    }
    // Without a style of that name, or outside a drawing, the factor is 1.
    Database db;
    // This second database never gets a style called "none", and the loose mtext below is never
    // appended, so the lookup fails once for want of a style and once for want of a database.
    MText* m = addMText(db, "none", "目录", 0);
    EXPECT_DOUBLE_EQ(m->styleWidthFactor(), 1.0);
    MText loose;
    loose.style = "zList";
    EXPECT_DOUBLE_EQ(loose.styleWidthFactor(), 1.0);
}

TEST(StyleScaledMText, TheWrittenWidthIsTheScaledOne) {
    Database db;
    db.addTextStyle("zList")->widthFactor = 0.75;
    addMText(db, "zList", "图纸目录", 0);
    const std::string dxf = writeDxf(db);
    const size_t at = dxf.find("AcDbMText");
    ASSERT_NE(at, std::string::npos);
    // The search starts at the AcDbMText marker because other records of a DXF file use group code
    // 42 too. The code is padded to three characters, which is why a space stands before it.
    const size_t w = dxf.find("\n 42\n", at);
    ASSERT_NE(w, std::string::npos) << dxf.substr(at, 400);
    // The matched text is 5 characters long, so w + 5 is the start of the value line, and stod
    // stops at the line's end. Four characters of 4 units at factor 0.75 make 12.
    EXPECT_NEAR(std::stod(dxf.substr(w + 5, 20)), 12.0, 1e-9);
}

// A region: a spline arch over a base line, as a boundary drawn for a hatch.
struct Arch {
    Database db;
    // The ids in drawing order, spline then line; the edges of the loop come out in the same
    // order.
    std::vector<ObjectId> boundary;
    Arch() {
        auto sp = std::make_unique<Spline>();
        sp->degree = 2;
        sp->flags = 8;
        // Three control points at degree 2 need 3 + 2 + 1 = 6 knots. With both ends repeated three
        // times the curve starts and ends on its outer control points.
        sp->knots = {0, 0, 0, 1, 1, 1};
        sp->controlPoints = {{0, 0, 0}, {10, 20, 0}, {20, 0, 0}};
        boundary.push_back(db.appendEntity(std::move(sp))->id());
        auto line = std::make_unique<Line>();
        // The line runs back from the spline's end to its start, so the two boundary pieces join
        // head to tail.
        line->start = {20, 0, 0};
        line->end = {0, 0, 0};
        boundary.push_back(db.appendEntity(std::move(line))->id());
    }
};

TEST(HatchFromBoundary, SplineEdgesAreModelledFromTheCurve) {
    Arch arch;
    Hatch h;
    ASSERT_TRUE(h.appendLoop(arch.db, arch.boundary));
    ASSERT_EQ(h.loops.size(), 1u);
    const auto& edges = h.loops[0].edges;
    ASSERT_EQ(edges.size(), 2u);
    // The edge types seen in these tests are 1 for a line, 2 for an arc and 4 for a spline.
    EXPECT_EQ(edges[0].type, 4);
    EXPECT_EQ(edges[0].degree, 2);
    EXPECT_EQ(edges[0].controlPoints.size(), 3u);
    EXPECT_EQ(edges[1].type, 1);
    // Two steps give three points, the middle one at parameter 0.5. There the control point's y of
    // 20 weighs 2 x 0.5 x 0.5, which gives 10.
    const auto pts = edges[0].splinePoints(2);
    ASSERT_EQ(pts.size(), 3u);
    EXPECT_NEAR(pts[1].x, 10, 1e-9);
    EXPECT_NEAR(pts[1].y, 10, 1e-9) << "on the curve, not at the control point";
    // Something that is no boundary adds nothing.
    auto circle = std::make_unique<Circle>();
    const ObjectId c = arch.db.appendEntity(std::move(circle))->id();
    // The spline comes first and is acceptable by itself, so this also checks that a failed call
    // leaves no half-built loop behind.
    EXPECT_FALSE(h.appendLoop(arch.db, {arch.boundary[0], c}));
    EXPECT_EQ(h.loops.size(), 1u);
}

TEST(HatchFromBoundary, PolylinesGiveAPolylineLoopAloneAndLineOrArcEdgesInCompany) {
    Database db;
    auto pl = std::make_unique<LwPolyline>();
    // The fifth value of a vertex is the bulge of the segment that starts there, so the side from
    // (10, 0) to (10, 10) is the curved one.
    pl->points = {{0, 0, 0, 0, 0}, {10, 0, 0, 0, 1}, {10, 10, 0, 0, 0}};
    pl->setClosed(true);
    const ObjectId plId = db.appendEntity(std::move(pl))->id();
    Hatch alone;
    ASSERT_TRUE(alone.appendLoop(db, {plId}));
    // Bit 2 of the flags marks a loop kept as polyline points with bulges instead of separate
    // edges.
    EXPECT_EQ(alone.loops[0].flags & 2, 2);
    EXPECT_TRUE(alone.loops[0].hasBulge);
    auto line = std::make_unique<Line>();
    line->start = {0, 0, 0};
    line->end = {0, -5, 0};
    const ObjectId lineId = db.appendEntity(std::move(line))->id();
    Hatch mixed;
    ASSERT_TRUE(mixed.appendLoop(db, {plId, lineId}));
    const auto& e = mixed.loops[0].edges;
    // The closed polyline has three sides, counting the one back to its first vertex, and the line
    // adds the fourth edge. The line need not close the region for the call to succeed.
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].type, 1);
    EXPECT_EQ(e[1].type, 2) << "the bulge of 1 is a half circle";
    EXPECT_NEAR(e[1].radius, 5, 1e-9);
    EXPECT_NEAR(e[1].p1.x, 10, 1e-9);
    EXPECT_NEAR(e[1].p1.y, 5, 1e-9);
}

TEST(HatchFromBoundary, ASplineEdgeIsWrittenReadBackAndScaledWithTheHatch) {
    Arch arch;
    auto h = std::make_unique<Hatch>();
    ASSERT_TRUE(h->appendLoop(arch.db, arch.boundary));
    const ObjectId id = arch.db.appendEntity(std::move(h))->id();
    // With its boundary gone the hatch has to be scaled and written from the edges it holds
    // itself.
    for (ObjectId b : arch.boundary) arch.db.erase(arch.db.handleOf(b));
    ASSERT_TRUE(transformEntity(arch.db, id, Matrix3d::scaling(2, 2, 2, {0, 0, 0})));
    const std::string dir = cadtest::tempDir();
    const std::string path = dir + "/hatch.dxf";
    writeDxfFile(arch.db, path);
    const auto dump = zt::DumpDxf(path);
    ASSERT_EQ(dump.auditErrors, 0) << dump.error;
    const auto hatches = dump.ofType("HATCH");
    ASSERT_EQ(hatches.size(), 1u);
    // Each control point is doubled about the origin: (10, 20) becomes (20, 40). The line edge
    // still runs back to the spline's start.
    EXPECT_EQ(hatches[0]->get("paths"), "edges:spline:0,0|20,40|40,0 line:40,0|0,0");
    auto back = readDxfFile(path);
    // The pointer refers to an entity owned by the database in back, which therefore has to stay
    // alive until the last check.
    const Hatch* read = nullptr;
    for (Handle hd : back->modelSpace()->entities)
        if (auto* x = back->get<Hatch>(hd)) read = x;
    ASSERT_TRUE(read);
    const auto& edge = read->loops.at(0).edges.at(0);
    // Knots are parameters along the curve, not lengths, so scaling leaves them alone while the
    // control points move.
    EXPECT_EQ(edge.knots, (std::vector<double>{0, 0, 0, 1, 1, 1}));
    EXPECT_EQ(edge.controlPoints.at(1), (Point3d{20, 40, 0}));
    std::filesystem::remove_all(dir);
}

TEST(HatchFromBoundary, TheViewFillsAlongTheCurve) {
    ui::EnsureApplication();
    Arch arch;
    auto h = std::make_unique<Hatch>();
    ASSERT_TRUE(h->appendLoop(arch.db, arch.boundary));
    arch.db.appendEntity(std::move(h));
    // Without this the outlines of the spline and the line would be drawn as well and could colour
    // the pixels sampled below.
    for (ObjectId b : arch.boundary) arch.db.erase(arch.db.handleOf(b));
    RenderOptions opts;
    opts.background = Background::White;
    // 10 pixels a unit: x 0..20 to pixels 0..200, y 0..20 to 200..0.
    const QImage img = renderImage(arch.db, {200, 200}, Extents3d{{0, 0, 0}, {20, 20, 0}}, opts);
    // Samples one pixel in drawing units: (10, 5) is the pixel (100, 150). A y of 0 would be row
    // 200, just outside the image, so the samples stay above it.
    auto filled = [&](double x, double y) {
        return img.pixelColor(static_cast<int>(x * 10), static_cast<int>(200 - y * 10)) != QColor(Qt::white);
    };
    EXPECT_TRUE(filled(10, 5));
    // The crest of the curve is at y 10, so this sample lies just under it.
    EXPECT_TRUE(filled(10, 9.5));
    EXPECT_FALSE(filled(10, 12)) << "above the curve, below the control point";
    // At x 1 the parameter is 0.05 and the curve is 2 x 0.05 x 0.95 x 20 = 1.9 high, so y 3 lies
    // above it.
    EXPECT_FALSE(filled(1, 3)) << "outside the curve near its end";
}

}  // namespace
