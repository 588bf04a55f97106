// Block-write, insert as a block, explode, extents, transforms, purge, deep copy.
#include <gtest/gtest.h>

#include <cmath>

#include "cad/dxf.h"
#include "cad/metrics.h"
#include "cad/operations.h"
#include "test_util.h"

using namespace cad;

namespace {

// Two regions: what lies inside (0,0)-(100,100) and what lies outside.
struct Scene {
    // The ids below belong to this database, so a test has to use them with it and not with a
    // copy.
    std::unique_ptr<Database> db = std::make_unique<Database>();
    ObjectId inLine, inText, inRef, outCircle, crossing;
};

// Builds a drawing in which some records are reached directly, some through another record and
// some not at all, so that tests can tell which ones a block-write or a purge should keep.
Scene makeScene() {
    Scene s;
    Database& db = *s.db;
    db.addLayer("WALL")->color = 1;
    db.addLayer("NOTE");
    db.addLayer("UNUSED");
    auto dashed = std::make_unique<LinetypeTableRecord>();
    dashed->name = "DASH2";
    // A dash of 1 and a gap of 1, which gives the total length of 2 set below.
    dashed->elements = {{1, 0, {}}, {-1, 0, {}}};
    dashed->totalLength = 2;
    db.addRecord(TableKind::LineType, std::move(dashed));
    // DASH2 is used by no entity directly. It is reached through the layer WALL, on which the line
    // lies.
    db.layer("WALL")->linetype = "DASH2";
    db.addTextStyle("HZ")->bigFont = "gbcbig.shx";
    db.addTextStyle("OTHER");

    // INNER is inserted only inside OUTER, and its circle is the only entity on layer NOTE. Both
    // are therefore found only by following nested blocks.
    BlockTableRecord* inner = db.addBlock("INNER");
    auto c = std::make_unique<Circle>();
    c->radius = 1;
    c->layer = "NOTE";
    db.appendEntity(inner, std::move(c));
    BlockTableRecord* outer = db.addBlock("OUTER");
    auto ir = std::make_unique<BlockReference>();
    ir->name = "INNER";
    ir->position = {2, 2, 0};
    db.appendEntity(outer, std::move(ir));
    // No reference names this block, so a block-write must leave it out and a purge must erase it.
    db.addBlock("ORPHAN");

    auto l = std::make_unique<Line>();
    l->start = {10, 10, 0};
    l->end = {50, 10, 0};
    l->layer = "WALL";
    l->setXdata("Zunro", {Group::str(1000, "x")});
    // The id is taken from the stored entity, as l is empty after the move.
    s.inLine = db.appendEntity(std::move(l))->id();
    auto t = std::make_unique<Text>();
    t->text = "图号A1";  // 4 + 2 bytes: 3 heights wide at factor 1
    t->height = 5;
    t->position = {20, 40, 0};
    t->style = "HZ";
    s.inText = db.appendEntity(std::move(t))->id();
    auto r = std::make_unique<BlockReference>();
    r->name = "OUTER";
    r->position = {60, 60, 0};
    auto a = std::make_unique<Attribute>();
    a->tag = "NO";
    a->text = "1";
    a->position = {60, 60, 0};
    r->addAttribute(std::move(a));
    s.inRef = db.appendEntity(std::move(r))->id();
    auto far = std::make_unique<Circle>();
    far->center = {300, 300, 0};
    far->radius = 10;
    s.outCircle = db.appendEntity(std::move(far))->id();
    // Starts inside the region at x = 90 and ends outside at x = 150, to show that crossing the
    // edge is not enough to be selected.
    auto x = std::make_unique<Line>();
    x->start = {90, 90, 0};
    x->end = {150, 90, 0};
    s.crossing = db.appendEntity(std::move(x))->id();
    return s;
}

// Gives the names in the order of the table's records.
std::vector<std::string> recordNames(const Database& db, TableKind k) {
    std::vector<std::string> names;
    for (Handle h : db.table(k)->records) names.push_back(db.get<SymbolTableRecord>(h)->name);
    return names;
}

bool hasName(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

}  // namespace

TEST(BlockWrite, WindowSelectionKeepsCoordinatesAndBringsItsDependencies) {
    Scene s = makeScene();
    Extents3d window;
    window.add({0, 0, 0});
    window.add({100, 100, 0});
    std::vector<ObjectId> picked = entitiesInside(*s.db, *s.db->modelSpace(), window);
    // The result follows the order in which the entities were appended. The circle outside and the
    // crossing line are missing.
    EXPECT_EQ(picked, (std::vector<ObjectId>{s.inLine, s.inText, s.inRef}));

    std::unique_ptr<Database> out = wblock(*s.db, picked, {5, 5, 0});
    EXPECT_EQ(out->insertionBase(), (Point3d{5, 5, 0}));
    auto layers = recordNames(*out, TableKind::Layer);
    // WALL comes from the picked line itself, NOTE only from the circle two blocks down.
    EXPECT_TRUE(hasName(layers, "WALL") && hasName(layers, "NOTE") && hasName(layers, "0"));
    EXPECT_FALSE(hasName(layers, "UNUSED"));
    // DASH2 must come along with the layer WALL, although no picked entity names it.
    EXPECT_TRUE(hasName(recordNames(*out, TableKind::LineType), "DASH2"));
    EXPECT_TRUE(hasName(recordNames(*out, TableKind::Style), "HZ"));
    EXPECT_FALSE(hasName(recordNames(*out, TableKind::Style), "OTHER"));
    // The application name is needed because the line carries extended data under it.
    EXPECT_TRUE(hasName(recordNames(*out, TableKind::AppId), "Zunro"));
    EXPECT_NE(out->block("OUTER"), nullptr);
    EXPECT_NE(out->block("INNER"), nullptr) << "nested blocks come along";
    EXPECT_EQ(out->block("ORPHAN"), nullptr);

    const auto& ents = out->modelSpace()->entities;
    ASSERT_EQ(ents.size(), 3u);
    auto* line = out->get<Line>(ents[0]);
    ASSERT_NE(line, nullptr);
    // The base point (5,5) is recorded in the new drawing but not subtracted from the coordinates,
    // so the line still starts at (10,10).
    EXPECT_EQ(line->start, (Point3d{10, 10, 0}));
    EXPECT_EQ(line->owner, out->modelSpace()->handle);
    auto* ref = out->get<BlockReference>(ents[2]);
    ASSERT_NE(ref, nullptr);
    ASSERT_EQ(out->attributes(*ref).size(), 1u);
    // Owners must point to the copied objects: the attribute belongs to the new reference, as the
    // line above belongs to the new model space.
    EXPECT_EQ(out->attributes(*ref)[0]->owner, ref->handle);

    // The result is a drawing of its own: it saves and reads again, and ezdxf accepts it.
    std::string dir = cadtest::tempDir();
    writeDxfFile(*out, dir + "/cut.dxf");
    std::string json = cadtest::ezdxfCheck(dir + "/cut.dxf");
    EXPECT_NE(json.find("\"errors\": []"), std::string::npos) << json;

    // Inserting that file into another drawing gives the same entities as a block.
    Database other;
    BlockTableRecord* blk = insertFileAsBlock(other, dir + "/cut.dxf", "CUT");
    ASSERT_NE(blk, nullptr);
    // The insertion base of the file becomes the base point of the block, so the coordinates can
    // again stay as they are.
    EXPECT_EQ(blk->basePoint, (Point3d{5, 5, 0}));
    ASSERT_EQ(blk->entities.size(), 3u);
    std::vector<std::string> types;
    for (Handle h : blk->entities) types.emplace_back(other.object(h)->className());
    EXPECT_EQ(types, (std::vector<std::string>{"AcDbLine", "AcDbText", "AcDbBlockReference"}));
    EXPECT_EQ(other.get<Line>(blk->entities[0])->end, (Point3d{50, 10, 0}));
    EXPECT_EQ(other.get<Text>(blk->entities[1])->text, "图号A1");
    // Blocks and layers that the inserted entities depend on must arrive in the target drawing
    // too.
    EXPECT_NE(other.block("INNER"), nullptr);
    EXPECT_NE(other.layer("WALL"), nullptr);
    EXPECT_EQ(insertAsBlock(other, *out, "CUT"), nullptr) << "a taken name is refused";
    std::filesystem::remove_all(dir);
}

TEST(BlockWrite, WholeDrawingIsADeepCopyWithTheSameHandles) {
    Scene s = makeScene();
    std::unique_ptr<Database> copy = wblock(*s.db);
    // Equal text means that handles, order and contents are the same, unused records such as
    // ORPHAN included.
    EXPECT_EQ(writeDxf(*copy), writeDxf(*s.db));
    // The copy is independent of the source.
    Line* src = s.db->get<Line>(s.inLine);
    // The handle finds the twin in the copy, while the ids differ, as checked below.
    Line* dup = copy->get<Line>(src->handle);
    ASSERT_NE(dup, nullptr);
    dup->start = {-1, -1, 0};
    EXPECT_EQ(src->start, (Point3d{10, 10, 0}));
    EXPECT_NE(dup->id(), src->id());
}

TEST(Explode, TwoParagraphMtextGivesTwoTextsAtTheMetricsPositions) {
    Database db;
    auto mt = std::make_unique<MText>();
    mt->location = {100, 200, 0};
    mt->height = 3;
    mt->contents = "{\\f宋体|b0|i0|c134|p0;第一行\\P第二行AB}";
    mt->layer = "0";
    mt->style = "Standard";
    // The expected points are text baselines. For kMiddleRight the block of height 8 is centred on
    // y = 200, so its top is 204, the first baseline 204 - 3 = 201 and the second 5 lower at 196.
    // Right alignment puts the starts at 100 - 9 = 91 and 100 - 12 = 88.
    struct Case {
        int attachment;
        Point3d first, second;
    };
    // Line 2 is 8 bytes (4 heights x 0.5 -> 12 wide), line 1 six bytes (9 wide);
    // two lines are 3 + 5 = 8 high.
    const Case cases[] = {
        {kTopLeft, {100, 197, 0}, {100, 192, 0}},
        {kTopCenter, {95.5, 197, 0}, {94, 192, 0}},
        {kMiddleRight, {91, 201, 0}, {88, 196, 0}},
        {kBottomLeft, {100, 205, 0}, {100, 200, 0}},
    };
    for (const Case& c : cases) {
        mt->attachment = c.attachment;
        // Each case stores its own clone, so mt can be changed and used again. release() and the
        // cast are needed because clone() does not return an Entity pointer.
        Entity* stored = db.appendEntity(std::unique_ptr<Entity>(static_cast<Entity*>(mt->clone().release())));
        auto pieces = explode(db, stored->id());
        ASSERT_EQ(pieces.size(), 2u) << c.attachment;
        auto* t1 = dynamic_cast<Text*>(pieces[0].get());
        auto* t2 = dynamic_cast<Text*>(pieces[1].get());
        ASSERT_TRUE(t1 && t2);
        EXPECT_EQ(t1->text, "第一行");
        EXPECT_EQ(t2->text, "第二行AB");
        EXPECT_TRUE(isEqual(t1->position, c.first)) << c.attachment << ": " << t1->position.x << "," << t1->position.y;
        EXPECT_TRUE(isEqual(t2->position, c.second)) << c.attachment << ": " << t2->position.x << "," << t2->position.y;
        EXPECT_DOUBLE_EQ(t1->height, 3);

        // The extents of the mtext by the same rule: 12 wide, 8 high.
        auto e = geometricExtents(db, stored->id());
        ASSERT_TRUE(e.has_value());
        EXPECT_NEAR(e->max.x - e->min.x, 12, 1e-9);
        EXPECT_NEAR(e->max.y - e->min.y, 8, 1e-9);
        // The first baseline lies one text height of 3 below the top.
        EXPECT_NEAR(e->max.y, c.first.y + 3, 1e-9) << "the first line's top is the block's top";
        // Each piece's own extents sit inside the mtext's.
        for (auto& p : pieces) {
            auto pe = p->extents();
            ASSERT_TRUE(pe);
            // The box is shrunk by 1e-9 on each side in x and y, since a piece may share an edge
            // with the mtext and rounding could put it just outside.
            pe->min = pe->min + Vector3d(1e-9, 1e-9, 0);
            pe->max = pe->max - Vector3d(1e-9, 1e-9, 0);
            EXPECT_TRUE(e->contains(*pe)) << c.attachment;
        }
    }
}

TEST(Explode, MtextWrapsAtTheBoxWidthBetweenCharacters) {
    Database db;
    auto mt = std::make_unique<MText>();
    mt->height = 2;
    mt->width = 7;  // three Chinese characters (2 each) and one half-width do not fit
    mt->contents = "一二三四ab五";
    Entity* e = db.appendEntity(std::move(mt));
    auto pieces = explode(db, e->id());
    std::vector<std::string> lines;
    for (auto& p : pieces) lines.push_back(static_cast<Text&>(*p).text);
    // Three full-width characters take 6 of the 7 units and a fourth would need 8, so the line
    // breaks there. The rest takes 2 + 1 + 1 + 2 = 6 and fits.
    EXPECT_EQ(lines, (std::vector<std::string>{"一二三", "四ab五"}));
    // The first baseline lies one height below the top, at -2. The next is 5/3 of the height
    // lower, which gives about -5.33.
    EXPECT_DOUBLE_EQ(static_cast<Text&>(*pieces[1]).position.y, -2 - 2 * 5.0 / 3.0);
}

TEST(Explode, BlockReferenceGivesTransformedCopiesOfItsBlock) {
    Database db;
    BlockTableRecord* b = db.addBlock("B");
    // A base point away from the origin shows that it is subtracted before scaling and rotating.
    b->basePoint = {1, 0, 0};
    auto l = std::make_unique<Line>();
    l->start = {1, 0, 0};
    l->end = {2, 0, 0};
    db.appendEntity(b, std::move(l));
    auto ad = std::make_unique<AttributeDefinition>();
    ad->tag = "T";
    db.appendEntity(b, std::move(ad));
    auto r = std::make_unique<BlockReference>();
    r->name = "B";
    r->position = {10, 10, 0};
    r->scale = {2, 2, 2};
    r->rotation = kPi / 2;
    auto a = std::make_unique<Attribute>();
    a->tag = "T";
    a->text = "AB";
    a->position = {10, 10, 0};
    r->addAttribute(std::move(a));
    Entity* ref = db.appendEntity(std::move(r));
    auto pieces = explode(db, ref->id());
    ASSERT_EQ(pieces.size(), 2u) << "the line and the attribute definition; attributes are dropped";
    auto* line = dynamic_cast<Line*>(pieces[0].get());
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(isEqual(line->start, {10, 10, 0}));
    // The end (2,0) less the base (1,0) is (1,0). Scaled by 2 it is (2,0), turned by 90 degrees
    // (0,2), and moved to the insertion point (10,12).
    EXPECT_TRUE(isEqual(line->end, {10, 12, 0}));
    EXPECT_EQ(line->handle, 0u) << "pieces are not stored";
    EXPECT_EQ(dynamic_cast<AttributeDefinition*>(pieces[1].get())->tag, "T");
    auto e = geometricExtents(db, ref->id());
    ASSERT_TRUE(e);
    // The line (10,10)-(10,12) and the attribute's box (10,10)-(12.5,12.5).
    EXPECT_TRUE(isEqual(e->min, {10, 10, 0}));
    // "AB" is two half-width characters, so its box is as wide as it is high, 2.5 each way.
    EXPECT_TRUE(isEqual(e->max, {12.5, 12.5, 0}));
}

TEST(Transform, MovesAStoredEntityWithItsParts) {
    Scene s = makeScene();
    // The right-hand matrix acts first: (60,60) moves to (61,60), and the quarter turn about
    // (60,60) takes that to (60,61). In the other order the result would be (61,60).
    Matrix3d m = Matrix3d::rotation(kPi / 2, {0, 0, 1}, {60, 60, 0}) * Matrix3d::translation({1, 0, 0});
    ASSERT_TRUE(transformEntity(*s.db, s.inRef, m));
    auto* ref = s.db->get<BlockReference>(s.inRef);
    EXPECT_TRUE(isEqual(ref->position, {60, 61, 0}));
    EXPECT_NEAR(ref->rotation, kPi / 2, 1e-12);
    // The attribute is an object of its own with its own position, so it has to be transformed
    // together with its reference.
    EXPECT_TRUE(isEqual(s.db->attributes(*ref)[0]->position, {60, 61, 0}));
    // A circle cannot follow a non-uniform scale: nothing changes.
    EXPECT_FALSE(transformEntity(*s.db, s.outCircle, Matrix3d::scaling(2, 1, 1)));
    // The radius shows that the refused transform left the circle untouched.
    EXPECT_DOUBLE_EQ(s.db->get<Circle>(s.outCircle)->radius, 10);
}

TEST(Purge, ErasesUnusedBlocksUntilNoneIsLeft) {
    Scene s = makeScene();
    EXPECT_EQ(purgeBlocks(*s.db), 1);  // ORPHAN only: OUTER is inserted, INNER is in OUTER
    EXPECT_EQ(s.db->block("ORPHAN"), nullptr);
    // With the only reference to OUTER gone, the next purge can start on it.
    s.db->erase(s.db->handleOf(s.inRef));
    // INNER becomes unused only once OUTER is erased, so a single pass over the blocks would not
    // be enough to reach 2.
    EXPECT_EQ(purgeBlocks(*s.db), 2);  // then OUTER, and so INNER
    EXPECT_EQ(s.db->block("INNER"), nullptr);
    // No reference names the model space either, yet a purge must keep it.
    EXPECT_NE(s.db->modelSpace(), nullptr);
    std::unique_ptr<Database> back = readDxf(writeDxf(*s.db));
    // The erased block must not return through the saved text.
    EXPECT_EQ(back->block("OUTER"), nullptr);
}
