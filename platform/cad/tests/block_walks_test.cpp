// Walks through many references to large blocks: extents, the view, ZOOM E
// and window selections take every reference whole and say nothing is left
// out; pathological blocks (inserting themselves, nesting past the depth
// followed) still finish and say so, without costing their neighbours.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/editor.h"
#include "cad/operations.h"
#include "cad/view.h"
#include "test_util.h"

using namespace cad;

namespace {

void ensureApp() {
    if (QApplication::instance()) return;
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "block_walks_test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// A block of `lines` entities filling a 10 by 10 square: horizontal lines,
// every tenth a circle, one text.
BlockTableRecord* addPlanBlock(Database& db, const std::string& name, int lines) {
    BlockTableRecord* b = db.addBlock(name);
    for (int k = 0; k < lines; ++k) {
        const double y = 10.0 * k / std::max(1, lines - 1);
        if (k % 10 == 5) {
            auto c = std::make_unique<Circle>();
            c->center = {5, y, 0};
            c->radius = 0.5;
            db.appendEntity(b, std::move(c));
            continue;
        }
        auto l = std::make_unique<Line>();
        l->start = {0, y, 0};
        l->end = {10, y, 0};
        l->color = 0;  // ByBlock: the picture depends on the reference
        db.appendEntity(b, std::move(l));
    }
    auto t = std::make_unique<Text>();
    t->position = {1, 1, 0};
    t->height = 2;
    t->text = "A1";
    db.appendEntity(b, std::move(t));
    return b;
}

struct Plan {
    std::unique_ptr<Database> db = std::make_unique<Database>();
    std::vector<BlockReference*> refs;
};

// References in a square grid 15 units apart; some turned, some coloured,
// as furniture is: more turns than a walk keeps boxes for.
Plan makePlan(int references, int blockEntities) {
    Plan p;
    addPlanBlock(*p.db, "ROOM", blockEntities);
    const int side = static_cast<int>(std::ceil(std::sqrt(references)));
    for (int i = 0; i < references; ++i) {
        auto r = std::make_unique<BlockReference>();
        r->name = "ROOM";
        r->position = {15.0 * (i % side), 15.0 * (i / side), 0};
        if (i % 7 == 3) r->rotation = 0.05 * (i % 40);
        if (i % 11 == 4) r->color = 1 + i % 6;
        p.refs.push_back(static_cast<BlockReference*>(p.db->appendEntity(std::move(r))));
    }
    return p;
}

// The reference's box from its exploded pieces, not from any block box.
Extents3d explodedBox(const Database& db, const BlockReference& ref) {
    Extents3d out;
    for (auto& piece : explode(db, ref.id()))
        if (auto x = piece->extents()) out.add(*x);
    return out;
}

struct PlanCase {
    int references;
    int blockEntities;
};

class ManyReferences : public ::testing::TestWithParam<PlanCase> {};

TEST_P(ManyReferences, EveryWalkTakesEveryReferenceWhole) {
    ensureApp();
    Plan plan = makePlan(GetParam().references, GetParam().blockEntities);
    Database& db = *plan.db;
    Extents3d truth;
    std::vector<Extents3d> boxes;
    // Exploded once per turn (the pieces are many), moved for the others.
    std::map<double, std::pair<Point3d, Extents3d>> byTurn;
    for (BlockReference* r : plan.refs) {
        auto [it, fresh] = byTurn.try_emplace(r->rotation);
        if (fresh) it->second = {r->position, explodedBox(db, *r)};
        const Vector3d d = r->position - it->second.first;
        boxes.push_back({it->second.second.min + d, it->second.second.max + d});
        truth.add(boxes.back());
    }

    // Extents: every reference, nothing said to be left out.
    std::optional<Extents3d> ext = drawingExtents(db);
    ASSERT_TRUE(ext);
    EXPECT_NEAR(ext->min.x, truth.min.x, 1e-6);
    EXPECT_NEAR(ext->min.y, truth.min.y, 1e-6);
    EXPECT_NEAR(ext->max.x, truth.max.x, 1e-6);
    EXPECT_NEAR(ext->max.y, truth.max.y, 1e-6);

    // A window over part of the plan takes exactly the references its
    // contents lie in, turned ones included.
    const Extents3d window{{truth.min.x + 100, truth.min.y + 100, -1}, {truth.max.x - 90, truth.max.y - 120, 1}};
    std::set<ObjectId> expected, crossing;
    for (size_t i = 0; i < plan.refs.size(); ++i) {
        if (window.contains(boxes[i])) expected.insert(plan.refs[i]->id());
        if (window.intersects(boxes[i])) crossing.insert(plan.refs[i]->id());
    }
    ASSERT_FALSE(expected.empty());
    std::vector<ObjectId> open;
    std::vector<ObjectId> inside = entitiesInside(db, *db.modelSpace(), window, &open);
    EXPECT_EQ(std::set<ObjectId>(inside.begin(), inside.end()), expected);
    std::vector<ObjectId> met = entitiesCrossing(db, *db.modelSpace(), window, &open);
    EXPECT_EQ(std::set<ObjectId>(met.begin(), met.end()), crossing);
    EXPECT_TRUE(open.empty());

    // The picture: every reference shows something in its place, no note.
    RenderOptions opts;
    opts.background = Background::White;
    opts.antialias = false;
    QImage img = renderImage(db, {900, 900}, std::nullopt, opts);
    const ViewTransform view = ViewTransform::fit(*ext, img.size());
    int blank = 0;
    for (const Extents3d& b : boxes) {
        const QRect r = QRectF(view.toDevice(b.min), view.toDevice(b.max)).normalized().toAlignedRect() & img.rect();
        bool drawn = false;
        for (int y = r.top(); y <= r.bottom() && !drawn; ++y)
            for (int x = r.left(); x <= r.right() && !drawn; ++x) drawn = img.pixel(x, y) != qRgb(255, 255, 255);
        blank += drawn ? 0 : 1;
    }
    EXPECT_EQ(blank, 0);
    EXPECT_FALSE(db.walkCut());

    // In the editor: ZOOM E fits them all and says nothing; ERASE W over
    // everything erases every reference.
    const std::string dir = cadtest::tempDir();
    writeDxfFile(db, dir + "/plan.dxf");
    Editor ed;
    ASSERT_EQ(ed.openDocument(dir + "/plan.dxf"), RTNORM);
    ASSERT_EQ(ed.command({"ZOOM", "E"}), RTNORM);
    EXPECT_NEAR(ed.view().center.x, (truth.min.x + truth.max.x) / 2, 1e-6);
    EXPECT_NEAR(ed.view().center.y, (truth.min.y + truth.max.y) / 2, 1e-6);
    EXPECT_EQ(ed.history().find("nest too often"), std::string::npos) << ed.history();
    ASSERT_EQ(ed.command({"ERASE", "W", "-100,-100", "1e6,1e6", ""}), RTNORM);
    size_t left = 0;
    for (Handle h : ed.database()->modelSpace()->entities) {
        auto* e = ed.database()->get<Entity>(h);
        left += e && !e->erased ? 1 : 0;
    }
    EXPECT_EQ(left, 0u) << ed.history().substr(ed.history().size() > 400 ? ed.history().size() - 400 : 0);
    std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Plans, ManyReferences,
                         ::testing::Values(PlanCase{1000, 400}, PlanCase{5000, 2000}));

// Dark pixels of a with none in b within two pixels: a picture is placed to
// the nearest pixel, and a line's end may fall into the next one.
int unmatched(const QImage& a, const QImage& b) {
    int n = 0;
    const QRgb white = qRgb(255, 255, 255);
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) == white) continue;
            bool near = false;
            for (int dy = -2; dy <= 2 && !near; ++dy)
                for (int dx = -2; dx <= 2 && !near; ++dx)
                    near = b.valid(x + dx, y + dy) && b.pixel(x + dx, y + dy) != white;
            n += near ? 0 : 1;
        }
    }
    return n;
}

TEST(BlockPictures, ReferencesDrawnFromAPictureLookAsTheirPiecesDo) {
    ensureApp();
    Plan plan = makePlan(60, 300);
    // The same drawing with every reference exploded into its pieces.
    Database pieces;
    for (BlockReference* r : plan.refs) {
        for (auto& piece : explode(*plan.db, r->id())) {
            if (piece->color == 0) piece->color = r->color == 256 ? 7 : r->color;
            pieces.appendEntity(std::move(piece));
        }
    }
    RenderOptions opts;
    opts.background = Background::White;
    opts.antialias = false;
    const std::optional<Extents3d> ext = drawingExtents(*plan.db);
    ASSERT_TRUE(ext);
    for (QSize size : {QSize(240, 240), QSize(700, 500)}) {
        SCOPED_TRACE(size.width());
        QImage a = renderImage(*plan.db, size, *ext, opts);
        QImage b = renderImage(pieces, size, *ext, opts);
        EXPECT_EQ(unmatched(a, b), 0);
        EXPECT_EQ(unmatched(b, a), 0);
    }
}

// A block that inserts itself, and one whose references fan out in two down
// forty levels, beside a plain block referenced many times.
std::unique_ptr<Database> pathological(bool selfInserting) {
    auto db = std::make_unique<Database>();
    addPlanBlock(*db, "ROOM", 50);
    for (int i = 0; i < 300; ++i) {
        auto r = std::make_unique<BlockReference>();
        r->name = "ROOM";
        r->position = {15.0 * (i % 20), 15.0 * (i / 20), 0};
        db->appendEntity(std::move(r));
    }
    const int levels = selfInserting ? 1 : 40;
    for (int k = levels - 1; k >= 0; --k) {
        BlockTableRecord* b = db->addBlock("L" + std::to_string(k));
        auto line = std::make_unique<Line>();
        line->end = {1, 1, 0};
        db->appendEntity(b, std::move(line));
        const std::string inner = selfInserting ? "L0" : "L" + std::to_string(k + 1);
        if (!selfInserting && k == levels - 1) continue;
        for (int f = 0; f < 2; ++f) {
            auto r = std::make_unique<BlockReference>();
            r->name = inner;
            r->position = {static_cast<double>(f), 0, 0};
            db->appendEntity(b, std::move(r));
        }
    }
    auto top = std::make_unique<BlockReference>();
    top->name = "L0";
    top->position = {-50, -50, 0};
    db->appendEntity(std::move(top));
    return db;
}

TEST(PathologicalBlocks, FinishSayWhatIsLeftOutAndCostNothingToTheirNeighbours) {
    ensureApp();
    for (bool selfInserting : {true, false}) {
        SCOPED_TRACE(selfInserting ? "inserts itself" : "fan-out two, forty deep");
        std::unique_ptr<Database> db = pathological(selfInserting);
        const std::string dir = cadtest::tempDir();
        writeDxfFile(*db, dir + "/bad.dxf");

        WalkBudget walk;
        auto* top = db->get<BlockReference>(db->modelSpace()->entities.back());
        ASSERT_TRUE(geometricExtents(*db, *top, &walk));
        EXPECT_TRUE(walk.cut());
        EXPECT_TRUE(db->walkCut());

        // The window takes every reference by what it saw; the one cut short
        // is open (what was left out of it might lie outside), one that only
        // meets itself again is not (nothing walkable was left out).
        const Extents3d everything{{-1e6, -1e6, -1}, {1e6, 1e6, 1}};
        std::vector<ObjectId> open;
        EXPECT_EQ(entitiesInside(*db, *db->modelSpace(), everything, &open).size(), 301u);
        EXPECT_EQ(open, selfInserting ? std::vector<ObjectId>{} : std::vector<ObjectId>{top->id()});
        open.clear();
        EXPECT_EQ(entitiesCrossing(*db, *db->modelSpace(), everything, &open).size(), 301u);
        EXPECT_TRUE(open.empty());

        // The picture is drawn and says it is incomplete.
        std::unique_ptr<Database> again = readDxfFile(dir + "/bad.dxf");
        QImage img = renderImage(*again, {320, 240});
        EXPECT_FALSE(img.isNull());
        EXPECT_TRUE(again->walkCut());

        Editor ed;
        ASSERT_EQ(ed.openDocument(dir + "/bad.dxf"), RTNORM);
        ASSERT_EQ(ed.command({"ZOOM", "E"}), RTNORM);
        EXPECT_NE(ed.history().find("nest too often or refer to themselves"), std::string::npos) << ed.history();
        std::filesystem::remove_all(dir);
    }
}

// One array reference (MINSERT) of a 400-line block: its cells show one
// pass of the block each, summed up once, so a thousand seats cost what a
// thousand references do and nothing is said to be left out. Only an array
// of millions of cells is cut short, and named by its size.
TEST(BlockArrays, AnArrayIsChargedByItsCellsAndItsBlockOnce) {
    ensureApp();
    struct Case {
        int rows, columns;
        bool refused;
    } cases[] = {{25, 40, false}, {1, 1000, false}, {300, 300, false}, {1000, 2000, true}, {32767, 32767, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.rows) + " x " + std::to_string(k.columns));
        Database db;
        addPlanBlock(db, "SEAT", 400);
        auto r = std::make_unique<BlockReference>();
        r->name = "SEAT";
        r->position = {100, 50, 0};
        r->rows = k.rows;
        r->columns = k.columns;
        r->rowSpacing = 12;
        r->columnSpacing = 15;
        const ObjectId array = db.appendEntity(std::move(r))->id();
        auto l = std::make_unique<Line>();
        l->start = {-5, -5, 0};
        l->end = {0, 0, 0};
        const ObjectId neighbour = db.appendEntity(std::move(l))->id();
        // The corner cells bound them all: one cell's box is that of a
        // plain reference taken from its pieces.
        Extents3d one;
        {
            Database single;
            addPlanBlock(single, "SEAT", 400);
            auto plain = std::make_unique<BlockReference>();
            plain->name = "SEAT";
            plain->position = {100, 50, 0};
            one = explodedBox(single, *static_cast<BlockReference*>(single.appendEntity(std::move(plain))));
        }
        const Extents3d truth{one.min, {one.max.x + 15.0 * (k.columns - 1), one.max.y + 12.0 * (k.rows - 1), 0}};

        WalkBudget walk;
        std::optional<Extents3d> box = geometricExtents(db, array, &walk);
        EXPECT_EQ(walk.cut(), k.refused);
        EXPECT_EQ(db.walkCut(), k.refused);
        const std::string named = "an array of " + std::to_string(k.rows) + " x " + std::to_string(k.columns) + " cells";
        EXPECT_EQ(refusedArrayText(walk), k.refused ? named : "");
        if (k.refused) {
            // Walked only as far as the budget goes: the first cells, not
            // the last; its neighbour costs nothing of it.
            ASSERT_TRUE(box);
            EXPECT_TRUE(box->contains(one));
            EXPECT_LT(box->max.y, truth.max.y);
            EXPECT_TRUE(geometricExtents(db, neighbour, &walk));
        } else {
            ASSERT_TRUE(box);
            EXPECT_NEAR(box->min.x, truth.min.x, 1e-6);
            EXPECT_NEAR(box->min.y, truth.min.y, 1e-6);
            EXPECT_NEAR(box->max.x, truth.max.x, 1e-6);
            EXPECT_NEAR(box->max.y, truth.max.y, 1e-6);
        }

        // A window round the whole array takes it, with nothing open; one
        // that cuts through it does not take it, and meets it.
        const Extents3d all{{-10, -10, -1}, {truth.max.x + 1, truth.max.y + 1, 1}};
        const Extents3d part{{-10, -10, -1}, {130, 70, 1}};
        std::vector<ObjectId> open;
        const std::vector<ObjectId> inside = entitiesInside(db, *db.modelSpace(), all, &open);
        if (k.refused) {
            // Taken by what was seen, and open: the rest might lie anywhere.
            EXPECT_EQ(open, std::vector<ObjectId>{array});
            EXPECT_EQ(inside, (std::vector<ObjectId>{array, neighbour}));
            continue;
        }
        EXPECT_EQ(inside, (std::vector<ObjectId>{array, neighbour}));
        EXPECT_EQ(entitiesInside(db, *db.modelSpace(), part, &open), std::vector<ObjectId>{neighbour});
        EXPECT_EQ(entitiesCrossing(db, *db.modelSpace(), part, &open), (std::vector<ObjectId>{array, neighbour}));
        EXPECT_TRUE(open.empty());
        if (k.rows * k.columns > 1000) continue;

        // The picture: every cell drawn, no note.
        RenderOptions opts;
        opts.background = Background::White;
        opts.antialias = false;
        QImage img = renderImage(db, {900, 900}, std::nullopt, opts);
        const ViewTransform view = ViewTransform::fit(*drawingExtents(db), img.size());
        int blank = 0;
        for (int row = 0; row < k.rows; ++row) {
            for (int col = 0; col < k.columns; ++col) {
                const Point3d lo{100 + 15.0 * col, 50 + 12.0 * row, 0}, hi{lo.x + 10, lo.y + 10, 0};
                const QRect cell = QRectF(view.toDevice(lo), view.toDevice(hi)).normalized().toAlignedRect() & img.rect();
                bool drawn = false;
                for (int y = cell.top(); y <= cell.bottom() && !drawn; ++y)
                    for (int x = cell.left(); x <= cell.right() && !drawn; ++x)
                        drawn = img.pixel(x, y) != qRgb(255, 255, 255);
                blank += drawn ? 0 : 1;
            }
        }
        EXPECT_EQ(blank, 0);
        EXPECT_FALSE(db.walkCut());
    }
}

TEST(BlockArrays, APlainReferencePastItsBudgetIsNoArrayToName) {
    Database db;
    addPlanBlock(db, "SEAT", 400);
    auto r = std::make_unique<BlockReference>();
    r->name = "SEAT";
    const ObjectId id = db.appendEntity(std::move(r))->id();
    WalkBudget tiny(2);
    static_cast<void>(geometricExtents(db, id, &tiny));
    EXPECT_TRUE(tiny.cut());
    EXPECT_EQ(refusedArrayText(tiny), "");
}

// In the host, read from the DXF it wrote: ZOOM E fits the array and says
// nothing; of a huge one it takes what the budget walks, and names it.
TEST(BlockArrays, ZoomExtentsTakesTheArrayOrNamesTheOneItRefuses) {
    ensureApp();
    for (const auto& [rows, columns] : {std::pair{25, 40}, std::pair{1000, 2000}}) {
        const bool refused = rows * columns > 1000;
        SCOPED_TRACE(rows * columns);
        Database db;
        addPlanBlock(db, "SEAT", 400);
        auto r = std::make_unique<BlockReference>();
        r->name = "SEAT";
        r->rows = rows;
        r->columns = columns;
        r->rowSpacing = 12;
        r->columnSpacing = 15;
        db.appendEntity(std::move(r));
        auto l = std::make_unique<Line>();
        l->start = {-50, -50, 0};
        l->end = {-40, -40, 0};
        db.appendEntity(std::move(l));
        const std::string dir = cadtest::tempDir();
        writeDxfFile(db, dir + "/seats.dxf");
        Editor ed;
        ASSERT_EQ(ed.openDocument(dir + "/seats.dxf"), RTNORM);
        auto* read = ed.database()->get<BlockReference>(ed.database()->modelSpace()->entities.front());
        ASSERT_TRUE(read);
        EXPECT_EQ(read->rows, rows);
        EXPECT_EQ(read->columns, columns);
        ASSERT_EQ(ed.command({"ZOOM", "E"}), RTNORM);
        const std::string named = "an array of " + std::to_string(rows) + " x " + std::to_string(columns) + " cells";
        EXPECT_EQ(ed.history().find("nest too often"), std::string::npos) << ed.history();
        EXPECT_EQ(ed.history().find(named) != std::string::npos, refused) << ed.history();
        // Fitted to the line and what was walked of the array: its first
        // row at least, every column.
        EXPECT_NEAR(ed.view().center.x, (-50 + 15.0 * (columns - 1) + 10) / 2, 1e-6);
        std::filesystem::remove_all(dir);
    }
}

TEST(BlockBoxes, AWalkAfterABlockChangedSeesTheChange) {
    ensureApp();
    Plan plan = makePlan(20, 300);
    Database& db = *plan.db;
    // A block nesting the plain one: its box follows the inner block too.
    BlockTableRecord* wing = db.addBlock("WING");
    auto inner = std::make_unique<BlockReference>();
    inner->name = "ROOM";
    db.appendEntity(wing, std::move(inner));
    auto w = std::make_unique<BlockReference>();
    w->name = "WING";
    w->position = {-100, 0, 0};
    Entity* wingRef = db.appendEntity(std::move(w));

    WalkBudget walk;
    ASSERT_DOUBLE_EQ(geometricExtents(db, *wingRef, &walk)->max.x, -90);
    QImage before = renderImage(db, {200, 200});

    auto far = std::make_unique<Line>();
    far->start = {0, 0, 0};
    far->end = {30, 0, 0};
    db.appendEntity(db.block("ROOM"), std::move(far));
    EXPECT_DOUBLE_EQ(geometricExtents(db, *wingRef)->max.x, -70);
    EXPECT_DOUBLE_EQ(drawingExtents(db)->max.x, plan.refs.back()->position.x + 30);
    EXPECT_NE(renderImage(db, {200, 200}), before);
}

}  // namespace
