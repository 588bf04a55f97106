// Window and crossing selections of block references: a reference is taken
// or left by one of its points where that decides, by its whole extents
// otherwise; the answer is the extents' own in every case, and follows the
// drawing when a reference moves, is erased, or its block changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cad/database.h"
#include "cad/editor.h"
#include "cad/operations.h"
#include "cad/references.h"

using namespace cad;

namespace {

Line* addLine(Database& db, BlockTableRecord* b, Point3d a, Point3d c) {
    auto l = std::make_unique<Line>();
    l->start = a;
    l->end = c;
    return static_cast<Line*>(db.appendEntity(b, std::move(l)));
}

BlockReference* addRef(Editor& ed, const std::string& block, Point3d at, double scale = 1, double turn = 0) {
    auto r = std::make_unique<BlockReference>();
    r->name = block;
    r->position = at;
    r->scale = {scale, scale, scale};
    r->rotation = turn;
    return static_cast<BlockReference*>(ed.addEntity(std::move(r)));
}

class WindowSelection : public ::testing::Test {
protected:
    void SetUp() override {
        db = ed.database();
        // SQUARE: a 10 x 10 outline whose first line starts at its base point.
        BlockTableRecord* sq = db->addBlock("SQUARE");
        addLine(*db, sq, {0, 0, 0}, {10, 0, 0});
        addLine(*db, sq, {10, 0, 0}, {10, 10, 0});
        // TAILED: its first line lies far out to the left of the rest.
        BlockTableRecord* tail = db->addBlock("TAILED");
        addLine(*db, tail, {-50, 5, 0}, {-40, 5, 0});
        addLine(*db, tail, {0, 0, 0}, {10, 10, 0});
        // NESTED: a SQUARE first, then a line of its own.
        BlockTableRecord* nest = db->addBlock("NESTED");
        auto inner = std::make_unique<BlockReference>();
        inner->name = "SQUARE";
        inner->position = {2, 2, 0};
        db->appendEntity(nest, std::move(inner));
        addLine(*db, nest, {0, 0, 0}, {20, 0, 0});
    }

    // What the extents say, entity by entity: the rule the selection keeps.
    std::vector<ObjectId> byExtents(const Point3d& a, const Point3d& b, bool crossing) {
        Extents3d box;
        box.add({std::min(a.x, b.x), std::min(a.y, b.y), -1e300});
        box.add({std::max(a.x, b.x), std::max(a.y, b.y), 1e300});
        std::vector<ObjectId> out;
        for (Handle h : db->modelSpace()->entities) {
            auto* e = db->get<Entity>(h);
            if (!e || e->erased) continue;
            auto x = geometricExtents(*db, *e);
            if (x && (crossing ? box.intersects(*x) : box.contains(*x))) out.push_back(e->id());
        }
        return out;
    }

    std::vector<ObjectId> select(const char* mode, const Point3d& a, const Point3d& b) {
        SelectionSet s;
        if (ed.ssget(mode, &a, &b, nullptr, s) != RTNORM) return {};
        return s;
    }

    void expectAsExtents(const std::string& what) {
        struct Window {
            Point3d a, b;
        };
        const Window windows[] = {
            {{-1, -1, 0}, {11, 11, 0}},    {{-60, -10, 0}, {30, 30, 0}}, {{5, 5, 0}, {200, 200, 0}},
            {{99, 99, 0}, {111, 111, 0}},  {{-45, 0, 0}, {0.5, 9, 0}},   {{0, 0, 0}, {10, 10, 0}},
            {{-1000, -1000, 0}, {1000, 1000, 0}}, {{150, -5, 0}, {400, 40, 0}},
        };
        for (const Window& w : windows)
            for (const char* mode : {"W", "C"}) {
                SCOPED_TRACE(what + " " + mode + " (" + std::to_string(w.a.x) + "," + std::to_string(w.a.y) + ")-(" +
                             std::to_string(w.b.x) + "," + std::to_string(w.b.y) + ")");
                EXPECT_EQ(select(mode, w.a, w.b), byExtents(w.a, w.b, mode[0] == 'C'));
            }
    }

    Editor ed;
    Database* db = nullptr;
};

TEST_F(WindowSelection, ReferencesAreTakenAsTheirExtentsSay) {
    addRef(ed, "SQUARE", {0, 0, 0});
    addRef(ed, "SQUARE", {100, 100, 0}, 1, 0.5);
    addRef(ed, "TAILED", {0, 0, 0});
    addRef(ed, "TAILED", {200, 0, 0}, 2);
    addRef(ed, "NESTED", {0, 0, 0});
    addRef(ed, "NESTED", {300, 10, 0}, 0.5, 3.0);
    addLine(*db, db->modelSpace(), {1, 1, 0}, {2, 2, 0});
    expectAsExtents("plain");

    // A clip can leave the first line out of what the reference shows.
    BlockReference* clipped = addRef(ed, "TAILED", {0, 0, 0});
    Extents3d rect;
    rect.add({-1, -1, 0});
    rect.add({11, 11, 0});
    ASSERT_TRUE(setReferenceClip(*db, *clipped, rect));
    expectAsExtents("clipped");
    // An array of SQUAREs reaches past its first cell.
    BlockReference* array = addRef(ed, "SQUARE", {0, 0, 0});
    array->rows = 3;
    array->columns = 2;
    array->rowSpacing = 40;
    array->columnSpacing = 40;
    expectAsExtents("array");
}

TEST_F(WindowSelection, FollowsTheDrawingAfterAMoveAnEraseOrABlockChange) {
    BlockReference* a = addRef(ed, "SQUARE", {0, 0, 0});
    const ObjectId aId = a->id();
    BlockReference* b = addRef(ed, "TAILED", {0, 0, 0});
    const ObjectId bId = b->id();
    const Point3d lo{-1, -1, 0}, hi{11, 11, 0};
    EXPECT_EQ(select("W", lo, hi), (std::vector<ObjectId>{aId}));
    EXPECT_EQ(select("C", lo, hi), (std::vector<ObjectId>{aId, bId}));

    ASSERT_TRUE(transformEntity(*db, aId, Matrix3d::translation({500, 0, 0})));
    EXPECT_EQ(select("C", lo, hi), (std::vector<ObjectId>{bId}));
    b->position = {0, 1000, 0};
    EXPECT_EQ(select("C", lo, hi), std::vector<ObjectId>{});
    b->position = {0, 0, 0};
    // The first line of the block moves into the window: the reference is wholly inside.
    Line* tail = db->get<Line>(db->block("TAILED")->entities.front());
    tail->start = {1, 1, 0};
    tail->end = {2, 2, 0};
    EXPECT_EQ(select("W", lo, hi), (std::vector<ObjectId>{bId}));
    // A new first entity far off takes it out again.
    BlockTableRecord* blk = db->block("TAILED");
    addLine(*db, blk, {900, 900, 0}, {901, 901, 0});
    std::rotate(blk->entities.begin(), blk->entities.end() - 1, blk->entities.end());
    EXPECT_EQ(select("W", lo, hi), std::vector<ObjectId>{});
    EXPECT_EQ(select("C", lo, hi), (std::vector<ObjectId>{bId}));

    db->erase(db->handleOf(bId));
    EXPECT_EQ(select("C", lo, hi), std::vector<ObjectId>{});
    expectAsExtents("after the changes");
}

}  // namespace
