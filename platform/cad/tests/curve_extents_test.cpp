// Window and crossing selections and extents take an entity by the curves
// it draws: an old-style 2-D polyline by the arcs of its bulges as its
// lightweight twin is, a donut by both its halves, a polyline and an
// ellipse kept as read inside a block through the reference (a stretched
// one too).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "cad/database.h"
#include "cad/editor.h"
#include "cad/operations.h"

using namespace cad;

namespace {

// A 2-D polyline through the points, each with the bulge of the segment it starts.
std::unique_ptr<Polyline2d> oldPolyline(std::vector<std::pair<Point3d, double>> points, int flags = 0) {
    auto pl = std::make_unique<Polyline2d>();
    pl->flags = flags;
    for (auto [p, bulge] : points) {
        auto v = std::make_unique<Vertex2d>();
        v->position = p;
        v->bulge = bulge;
        pl->addVertex(std::move(v));
    }
    return pl;
}

class CurveExtents : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(ed.newDocument(), RTNORM);
        db = ed.database();
        // The arc of each polyline hangs 5000 below its two vertices.
        named["old"] = ed.addEntity(oldPolyline({{{20000, 1100, 0}, 1}, {{30000, 1100, 0}, 0}}))->id();
        auto lw = std::make_unique<LwPolyline>();
        lw->points = {{20000, 21100, 0, 0, 1}, {30000, 21100, 0, 0, 0}};
        named["light"] = ed.addEntity(std::move(lw))->id();
        // A donut: two points, closed, the second half its closing arc (x 50000 to 60000).
        auto donut = std::make_unique<LwPolyline>();
        donut->points = {{50000, 1100, 0, 0, 1}, {60000, 1100, 0, 0, 1}};
        donut->setClosed(true);
        named["donut"] = ed.addEntity(std::move(donut))->id();
        // A block of the same polyline and an ellipse kept as read, placed
        // at (0, 40000) and stretched twice along x at (100000, 40000).
        BlockTableRecord* blk = db->addBlock("HANGING");
        db->appendEntity(blk, oldPolyline({{{0, 0, 0}, 1}, {{10000, 0, 0}, 0}}));
        auto ellipse = std::make_unique<RawObject>("ELLIPSE", true);
        ellipse->groups = {Group::str(8, "0"),   Group::real(10, 5000), Group::real(20, 10000), Group::real(30, 0),
                           Group::real(11, 2000), Group::real(21, 0),     Group::real(31, 0),     Group::real(40, 0.5)};
        blk->entities.push_back(db->add(std::move(ellipse), blk->handle)->handle);
        for (auto [name, x, sx] : {std::tuple{"placed", 0.0, 1.0}, std::tuple{"stretched", 100000.0, 2.0}}) {
            auto r = std::make_unique<BlockReference>();
            r->name = "HANGING";
            r->position = {x, 40000, 0};
            r->scale = {sx, 1, 1};
            named[name] = ed.addEntity(std::move(r))->id();
        }
    }

    std::vector<std::string> select(const char* mode, Point3d a, Point3d b) {
        SelectionSet s;
        std::vector<std::string> out;
        if (ed.ssget(mode, &a, &b, nullptr, s) != RTNORM) return out;
        for (auto& [name, id] : named)
            if (std::find(s.begin(), s.end(), id) != s.end()) out.push_back(name);
        return out;
    }

    Editor ed;
    Database* db = nullptr;
    std::map<std::string, ObjectId> named;
};

TEST_F(CurveExtents, ExtentsReachTheLowestPointOfEachArc) {
    const struct {
        const char* name;
        double minX, minY, maxX, maxY;
    } cases[] = {
        {"old", 20000, -3900, 30000, 1100},
        {"light", 20000, 16100, 30000, 21100},
        {"donut", 50000, -3900, 60000, 6100},
        // The polyline's arc down to -5000 and the ellipse up to 11000 (x 3000 to 7000).
        {"placed", 0, 35000, 10000, 51000},
        {"stretched", 100000, 35000, 120000, 51000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto x = geometricExtents(*db, named[c.name]);
        ASSERT_TRUE(x);
        EXPECT_NEAR(x->min.x, c.minX, 1e-6);
        EXPECT_NEAR(x->min.y, c.minY, 1e-6);
        EXPECT_NEAR(x->max.x, c.maxX, 1e-6);
        EXPECT_NEAR(x->max.y, c.maxY, 1e-6);
    }
}

TEST_F(CurveExtents, WindowsAndCrossingsTakeWhatTheArcsDraw) {
    using Names = std::vector<std::string>;
    const struct {
        const char* mode;
        Point3d a, b;
        Names taken;
    } cases[] = {
        // Only the arc of the old polyline, and of its twin: crossed.
        {"C", {24000, -4000}, {26000, -3000}, {"old"}},
        {"C", {24000, 16000}, {26000, 17000}, {"light"}},
        // Round the vertices, the arcs left out: no window takes them.
        {"W", {19000, 0}, {31000, 2000}, {}},
        {"W", {19000, 20000}, {31000, 22000}, {}},
        {"W", {19000, -4000}, {31000, 2000}, {"old"}},
        // The donut's closing half alone is crossed; a window round its first half is not enough.
        {"C", {54000, 5000}, {56000, 7000}, {"donut"}},
        {"W", {49000, -4000}, {61000, 1200}, {}},
        {"W", {49000, -4000}, {61000, 6200}, {"donut"}},
        // Through the references: the arc of the block's polyline and its ellipse.
        {"C", {4000, 34900}, {6000, 35500}, {"placed"}},
        {"C", {109000, 50500}, {111000, 51500}, {"stretched"}},
        {"C", {4000, 50500}, {6000, 51500}, {"placed"}},
        {"W", {-1000, 39000}, {11000, 52000}, {}},
        {"W", {-1000, 34000}, {11000, 52000}, {"placed"}},
        {"W", {99000, 34000}, {119000, 52000}, {}},
        {"W", {99000, 34000}, {121000, 52000}, {"stretched"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.a.x) + "," + std::to_string(c.a.y));
        EXPECT_EQ(select(c.mode, c.a, c.b), c.taken);
    }
}

// A 3-D polyline is drawn straight through its points, its height too; a
// 2-D one lies at its elevation.
TEST(CurveExtentsOfPolylines, ThreeDimensionalPointsAndTheElevation) {
    Database db;
    auto solid = oldPolyline({{{0, 0, 5}, 1}, {{10, 0, -5}, 0}}, 8);
    auto flat = oldPolyline({{{0, 0, 0}, 1}, {{10, 0, 0}, 0}});
    flat->elevation = {0, 0, 7};
    const ObjectId a = db.appendEntity(std::move(solid))->id(), b = db.appendEntity(std::move(flat))->id();
    const auto x3 = geometricExtents(db, a), x2 = geometricExtents(db, b);
    ASSERT_TRUE(x3 && x2);
    EXPECT_NEAR(x3->min.y, 0, 1e-9);
    EXPECT_NEAR(x3->min.z, -5, 1e-9);
    EXPECT_NEAR(x3->max.z, 5, 1e-9);
    EXPECT_NEAR(x2->min.y, -5, 1e-9);
    EXPECT_NEAR(x2->min.z, 7, 1e-9);
    EXPECT_NEAR(x2->max.z, 7, 1e-9);
}

}  // namespace
