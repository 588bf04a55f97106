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

    static bool within(std::vector<ObjectId> part, std::vector<ObjectId> whole) {
        std::sort(part.begin(), part.end());
        std::sort(whole.begin(), whole.end());
        return std::includes(whole.begin(), whole.end(), part.begin(), part.end());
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

// Inside a command the selection looks through an index of where the
// entities lie; what it takes is what it takes at the command prompt, where
// every entity is tested, and what the extents say. A drawing of every kind the windows meet: small
// entities spread over a wide field, references of each block (turned,
// scaled, clipped, an array), one line across the whole field, entities far
// beyond the rest and one without extents.
TEST_F(WindowSelection, WithinACommandTheSameEntitiesAreTakenAsAtThePrompt) {
    BlockTableRecord* ms = db->modelSpace();
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 25; ++j) {
            const double x = 37.0 * i, y = 41.0 * j;
            switch ((i + j) % 4) {
                case 0: addLine(*db, ms, {x, y, 0}, {x + 5 + j, y + 3, 0}); break;
                case 1: {
                    auto c = std::make_unique<Circle>();
                    c->center = {x, y, 0};
                    c->radius = 1 + i % 7;
                    db->appendEntity(std::move(c));
                    break;
                }
                case 2: {
                    auto t = std::make_unique<Text>();
                    t->position = {x, y, 0};
                    t->text = "T" + std::to_string(i);
                    db->appendEntity(std::move(t));
                    break;
                }
                default: addRef(ed, (i % 3 == 0) ? "SQUARE" : (i % 3 == 1) ? "TAILED" : "NESTED", {x, y, 0}, 1 + j % 3, 0.3 * i);
            }
        }
    addLine(*db, ms, {-100, 500, 0}, {2000, 520, 0});
    addLine(*db, ms, {1e12, 1e12, 0}, {1e12 + 5, 1e12 + 5, 0});
    addLine(*db, ms, {-1e12, 0, 0}, {-1e12 + 5, 5, 0});
    db->appendEntity(std::make_unique<Text>());  // empty: no extents
    BlockReference* clipped = addRef(ed, "TAILED", {400, 400, 0});
    Extents3d rect;
    rect.add({399, 399, 0});
    rect.add({411, 411, 0});
    ASSERT_TRUE(setReferenceClip(*db, *clipped, rect));
    BlockReference* array = addRef(ed, "SQUARE", {600, 100, 0});
    array->rows = 4;
    array->columns = 3;
    array->rowSpacing = 60;
    array->columnSpacing = 45;

    struct Window {
        Point3d a, b;
    };
    std::vector<Window> windows = {
        {{-1, -1, 0}, {11, 11, 0}},          {{0, 0, 0}, {37, 41, 0}},  // on the entities' own corners
        {{-1e13, -1e13, 0}, {1e13, 1e13, 0}}, {{-200, -200, 0}, {2500, 1200, 0}},
        {{1e12 - 1, 1e12 - 1, 0}, {1e12 + 6, 1e12 + 6, 0}}, {{395, 395, 0}, {415, 415, 0}},
        {{590, 90, 0}, {800, 400, 0}},       {{3000, 3000, 0}, {3100, 3100, 0}},
        {{0, 510, 0}, {1, 511, 0}},          {{500, 500, 0}, {500, 500, 0}},
    };
    std::uint64_t seed = 12345;
    auto next = [&seed](double range) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(seed >> 11) / static_cast<double>(1ull << 53) * range - range * 0.1;
    };
    for (int k = 0; k < 60; ++k) {
        const Point3d a{next(1600), next(1100), 0};
        windows.push_back({a, {a.x + next(300), a.y + next(300), 0}});
    }
    std::vector<std::vector<ObjectId>> atPrompt;
    for (const Window& w : windows)
        for (const char* mode : {"W", "C"}) atPrompt.push_back(select(mode, w.a, w.b));

    std::vector<std::vector<ObjectId>> inCommand;
    ASSERT_TRUE(ed.commands().addCommand("T", "PROBE", "PROBE", ACRX_CMD_MODAL, [&] {
        for (const Window& w : windows)
            for (const char* mode : {"W", "C"}) inCommand.push_back(select(mode, w.a, w.b));
    }));
    ASSERT_EQ(ed.command({"PROBE"}), RTNORM);
    ASSERT_EQ(inCommand.size(), atPrompt.size());
    for (size_t i = 0; i < atPrompt.size(); ++i) {
        const Window& w = windows[i / 2];
        SCOPED_TRACE(std::string(i % 2 ? "C" : "W") + " (" + std::to_string(w.a.x) + "," + std::to_string(w.a.y) +
                     ")-(" + std::to_string(w.b.x) + "," + std::to_string(w.b.y) + ")");
        EXPECT_EQ(inCommand[i], atPrompt[i]);
        // And both as the extents say: a box a walk kept for one reference
        // answers later ones as it was made (loose or not). A crossing takes
        // what lies wholly inside and, of what the extents meet, only what
        // its geometry meets: between the two.
        if (i % 2 == 0) {
            EXPECT_EQ(atPrompt[i], byExtents(w.a, w.b, false));
            continue;
        }
        const std::vector<ObjectId> inside = byExtents(w.a, w.b, false), meeting = byExtents(w.a, w.b, true);
        EXPECT_TRUE(within(atPrompt[i], meeting));
        EXPECT_TRUE(within(inside, atPrompt[i]));
    }
}

// Selections of one command see what changed between them: an entity
// changed and named, one erased and brought back (a write-block and oops),
// one added with or without a word, a block's contents changed or erased,
// and whatever a command run inside it did.
TEST_F(WindowSelection, WithinACommandEachSelectionSeesTheChangesBeforeIt) {
    BlockTableRecord* ms = db->modelSpace();
    for (int i = 0; i < 30; ++i) addLine(*db, ms, {20.0 * i, 0, 0}, {20.0 * i + 5, 5, 0});
    Line* mover = addLine(*db, ms, {1000, 1000, 0}, {1001, 1001, 0});
    addRef(ed, "SQUARE", {300, 0, 0});
    const Point3d lo{-1, -1, 0}, hi{100, 20, 0}, far{290, -1, 0}, farHi{320, 20, 0};
    // The linear rule: every entity of the space through the same window test.
    auto truth = [&](const Point3d& a, const Point3d& b, bool crossing) {
        Extents3d box;
        box.add({std::min(a.x, b.x), std::min(a.y, b.y), -1e300});
        box.add({std::max(a.x, b.x), std::max(a.y, b.y), 1e300});
        return crossing ? entitiesCrossing(*db, *ms, box) : entitiesInside(*db, *ms, box);
    };
    ASSERT_TRUE(ed.commands().addCommand("T", "SHIFT", "SHIFT", ACRX_CMD_MODAL, [&] {
        // Changed without a word to the editor: the command's end says enough.
        mover->start = {50, 10, 0};
        mover->end = {51, 11, 0};
    }));
    std::vector<std::string> failures;
    auto check = [&](const std::string& step) {
        for (const auto& [a, b] : {std::pair{lo, hi}, std::pair{far, farHi}})
            for (bool crossing : {false, true})
                if (select(crossing ? "C" : "W", a, b) != truth(a, b, crossing))
                    failures.push_back(step + (crossing ? " C" : " W") + " at " + std::to_string(a.x));
    };
    ASSERT_TRUE(ed.commands().addCommand("T", "PROBE", "PROBE", ACRX_CMD_MODAL, [&] {
        check("first");
        // Changed in place and named, as a module's entmod does.
        Line* l = db->get<Line>(ms->entities[3]);
        l->start = {900, 900, 0};
        l->end = {905, 905, 0};
        ed.markModified(*l);
        check("named change");
        // Erased and brought back under new ids.
        SelectionSet some(truth(lo, hi, false));
        some.resize(2);
        ed.eraseForOops(some);
        check("erased");
        ed.oops();
        check("restored");
        // Added with a word and without one.
        addLine(*db, ms, {2, 2, 0}, {3, 3, 0});
        check("appended");
        auto c = std::make_unique<Circle>();
        c->center = {10, 10, 0};
        c->radius = 2;
        ed.addEntity(std::move(c));
        check("added");
        // One kept as read, stored as ELLIPSE stores it.
        auto ellipse = std::make_unique<RawObject>("ELLIPSE", true);
        ellipse->groups = {Group::str(8, "0"), Group::real(10, 30), Group::real(20, 10), Group::real(30, 0),
                           Group::real(11, 6), Group::real(21, 0), Group::real(31, 0), Group::real(40, 0.5)};
        ms->entities.push_back(db->add(std::move(ellipse), ms->handle)->handle);
        check("an ellipse appended");
        // The block's contents move: the reference far off follows.
        Line* first = db->get<Line>(db->block("SQUARE")->entities.front());
        first->start = {-300, 5, 0};
        ed.markModified();
        check("block changed");
        db->erase(db->block("SQUARE")->entities.front());
        check("block entity erased");
        ASSERT_EQ(ed.command({"SHIFT"}), RTNORM);
        check("after a command inside");
    }));
    ASSERT_EQ(ed.command({"PROBE"}), RTNORM);
    EXPECT_EQ(failures, std::vector<std::string>{});
    // The changes did reach the selections (the steps were not all alike).
    SelectionSet s;
    ASSERT_EQ(ed.ssget("W", &lo, &hi, nullptr, s), RTNORM);
    EXPECT_TRUE(std::find(s.begin(), s.end(), mover->id()) != s.end());
}

}  // namespace
