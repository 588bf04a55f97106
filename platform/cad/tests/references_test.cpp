// Layouts, external references with their clip boundaries and binding,
// image clip boundaries and viewport clips: in memory, through the file and
// through an independent reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "cad/dxf.h"
#include "cad/editor.h"
#include "cad/entities/curves.h"
#include "cad/layouts.h"
#include "cad/operations.h"
#include "cad/references.h"
#include "test_util.h"

namespace {

class ReferencesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = cadtest::tempDir();
        // The drafthost it starts keeps its registry here, never the user's
        // that other tests and programs share.
        ::setenv("ZUNRO_REGISTRY_DIR", dir.c_str(), 1);
        ::setenv("ZUNRO_TEMP_DIR", dir.c_str(), 1);
        // The referenced drawing: a 100 x 50 rectangle of lines on layer PART.
        cad::Database part;
        part.addLayer("PART");
        for (auto [a, b] : {std::pair{cad::Point3d{0, 0}, cad::Point3d{100, 0}}, {{100, 0}, {100, 50}},
                            {{100, 50}, {0, 50}}, {{0, 50}, {0, 0}}}) {
            auto l = std::make_unique<cad::Line>();
            l->start = a;
            l->end = b;
            l->layer = "PART";
            part.appendEntity(std::move(l));
        }
        cad::writeDxfFile(part, dir + "/part.dxf");
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    cad::BlockReference* insert(cad::Database& db, cad::BlockTableRecord* space, const std::string& name,
                                cad::Point3d at) {
        auto r = std::make_unique<cad::BlockReference>();
        r->name = name;
        r->position = at;
        return static_cast<cad::BlockReference*>(db.appendEntity(space, std::move(r)));
    }
    std::string dir;
};

TEST_F(ReferencesTest, LayoutsSwitchTheirBlocksAndTheEditorFollows) {
    cad::Editor ed;
    ASSERT_EQ(ed.newDocument(), cad::RTNORM);
    cad::Database& db = *ed.database();
    cad::Layout* second = cad::createLayout(db, "Sheet2");
    ASSERT_TRUE(second);
    EXPECT_FALSE(cad::createLayout(db, "Sheet2"));  // a name is one layout
    auto line = std::make_unique<cad::Line>();
    line->end = {10, 10};
    cad::Entity* onSecond = db.appendEntity(cad::layoutBlock(db, *second), std::move(line));

    EXPECT_EQ(cad::activePaperLayout(db), "Layout1");
    ed.sysvars().set("CTAB", std::string("Sheet2"));
    EXPECT_EQ(ed.sysvars().getString("CTAB"), "Sheet2");
    EXPECT_EQ(db.paperSpace(), cad::layoutBlock(db, *second));
    EXPECT_EQ(db.paperSpace()->entities, std::vector<cad::Handle>{onSecond->handle});
    EXPECT_FALSE(cad::eraseLayout(db, "Sheet2"));  // not the active one
    EXPECT_FALSE(cad::activateLayout(db, "Model"));

    std::vector<std::string> names;
    for (cad::Layout* l : cad::layouts(db)) names.push_back(l->name);
    EXPECT_EQ(names, (std::vector<std::string>{"Model", "Layout1", "Sheet2"}));

    // Through the file: the active layout's entities are the paper space of ENTITIES.
    ASSERT_EQ(ed.saveAs(dir + "/layouts.dxf"), cad::RTNORM);
    auto back = cad::readDxfFile(dir + "/layouts.dxf");
    EXPECT_EQ(cad::activePaperLayout(*back), "Sheet2");
    EXPECT_EQ(back->paperSpace()->entities.size(), 1u);
    const std::string check = cadtest::ezdxfCheck(dir + "/layouts.dxf");
    EXPECT_NE(check.find(R"("errors": [])"), std::string::npos) << check;
    EXPECT_NE(check.find(R"("layouts": ["Layout1", "Model", "Sheet2"])"), std::string::npos) << check;

    ASSERT_TRUE(cad::activateLayout(db, "Layout1"));
    EXPECT_TRUE(cad::eraseLayout(db, "Sheet2"));
    EXPECT_FALSE(db.layout("Sheet2"));
    EXPECT_FALSE(db.object(onSecond->handle));
}

TEST_F(ReferencesTest, AnExternalReferenceLoadsOnOpenClipsAndBinds) {
    {
        cad::Database db;
        ASSERT_TRUE(cad::attachXref(db, "PART", dir + "/part.dxf"));
        insert(db, db.modelSpace(), "PART", {1000, 0});
        cad::writeDxfFile(db, dir + "/host.dxf");
    }
    // The file keeps the reference, not its content.
    EXPECT_TRUE(cad::readDxfFile(dir + "/host.dxf")->block("PART")->entities.empty());

    cad::Editor ed;
    ASSERT_EQ(ed.openDocument(dir + "/host.dxf"), cad::RTNORM);
    cad::Database& db = *ed.database();
    cad::BlockTableRecord* block = db.block("PART");
    ASSERT_TRUE(block && block->isXref());
    EXPECT_EQ(block->entities.size(), 4u);
    auto* ref = db.get<cad::BlockReference>(db.modelSpace()->entities.front());
    ASSERT_TRUE(ref);
    EXPECT_EQ(cad::xrefBlockOf(db, *ref), block);

    // Clipped to its left half, it shows only that.
    cad::Extents3d rect;
    rect.add({990, -10, 0});
    rect.add({1040, 60, 0});
    ASSERT_TRUE(cad::setReferenceClip(db, *ref, rect));
    auto x = cad::geometricExtents(db, ref->id());
    ASSERT_TRUE(x);
    EXPECT_DOUBLE_EQ(x->min.x, 1000);
    EXPECT_DOUBLE_EQ(x->max.x, 1040);
    EXPECT_DOUBLE_EQ(x->max.y, 50);
    // The boundary moves with the reference.
    ASSERT_TRUE(cad::transformEntity(db, ref->id(), cad::Matrix3d::translation({0, 100, 0})));
    x = cad::geometricExtents(db, ref->id());
    EXPECT_DOUBLE_EQ(x->min.y, 100);
    EXPECT_DOUBLE_EQ(x->max.x, 1040);

    // The boundary survives the file and an independent reader accepts it.
    ASSERT_EQ(ed.saveAs(dir + "/clipped.dxf"), cad::RTNORM);
    const std::string check = cadtest::ezdxfCheck(dir + "/clipped.dxf");
    EXPECT_NE(check.find(R"("errors": [])"), std::string::npos) << check;
    {
        cad::Editor other;
        ASSERT_EQ(other.openDocument(dir + "/clipped.dxf"), cad::RTNORM);
        cad::Database& odb = *other.database();
        auto* oref = odb.get<cad::BlockReference>(odb.modelSpace()->entities.front());
        ASSERT_TRUE(cad::referenceClip(odb, *oref));
        auto ox = cad::geometricExtents(odb, oref->id());
        ASSERT_TRUE(ox);
        EXPECT_DOUBLE_EQ(ox->max.x, 1040);
        EXPECT_TRUE(cad::removeReferenceClip(odb, *oref));
        EXPECT_DOUBLE_EQ(cad::geometricExtents(odb, oref->id())->max.x, 1100);
    }

    // Bound, the content is the drawing's own and goes into the file.
    ASSERT_TRUE(cad::bindXref(db, *block));
    EXPECT_FALSE(block->isXref());
    EXPECT_FALSE(cad::bindXref(db, *block));
    ASSERT_EQ(ed.saveAs(dir + "/bound.dxf"), cad::RTNORM);
    EXPECT_EQ(cad::readDxfFile(dir + "/bound.dxf")->block("PART")->entities.size(), 4u);

    // A reference whose file is gone stays, unresolved.
    std::filesystem::remove(dir + "/part.dxf");
    EXPECT_EQ(ed.openDocument(dir + "/host.dxf"), cad::RTNORM);
    EXPECT_TRUE(ed.database()->block("PART")->entities.empty());
    EXPECT_NE(ed.history().find("External references not found: 1"), std::string::npos);
}

TEST_F(ReferencesTest, ImageClipBoundariesMapBetweenPixelsAndTheDrawing) {
    cad::RasterImage image;
    image.position = {100, 200, 0};
    image.u = {2, 0, 0};  // a pixel is 2 x 2 drawing units
    image.v = {0, 2, 0};
    image.imageSize = {50, 40};
    struct Case {
        cad::Point3d pixel, world;
    };
    for (const Case& c : {Case{{-0.5, 39.5}, {100, 200}}, Case{{49.5, -0.5}, {200, 280}}, Case{{9.5, 19.5}, {120, 240}}}) {
        EXPECT_TRUE(cad::isEqual(cad::imagePixelToWorld(image, c.pixel), c.world)) << c.pixel.x << "," << c.pixel.y;
        EXPECT_TRUE(cad::isEqual(cad::imageWorldToPixel(image, c.world), c.pixel)) << c.world.x << "," << c.world.y;
    }
    cad::Extents3d rect;
    rect.add({150, 250, 0});
    rect.add({300, 100, 0});
    cad::setImageClip(image, rect);
    auto x = image.extents();
    ASSERT_TRUE(x);
    // The boundary reaches beyond the image; what shows is what both cover.
    EXPECT_TRUE(cad::isEqual(x->min, {150, 200}));
    EXPECT_TRUE(cad::isEqual(x->max, {200, 250}));
    // A boundary wholly off the image shows nothing.
    cad::Extents3d away;
    away.add({0, 0, 0});
    away.add({50, 50, 0});
    cad::setImageClip(image, away);
    EXPECT_FALSE(image.extents());
    cad::resetImageClip(image);
    x = image.extents();
    EXPECT_DOUBLE_EQ(x->min.x, 100);
    EXPECT_DOUBLE_EQ(x->max.x, 200);
}

TEST_F(ReferencesTest, ACutViewportShowsTheModelWhereItWasOnTheSheet) {
    cad::Database db;
    auto vp = std::make_unique<cad::Viewport>();
    vp->center = {100, 100, 0};
    vp->width = 200;
    vp->height = 100;
    vp->viewCenter = {5000, 3000, 0};
    vp->viewHeight = 1000;  // 1 paper unit shows 10 model units
    auto* v = static_cast<cad::Viewport*>(db.appendEntity(db.paperSpace(), std::move(vp)));
    // The paper point (150, 120) shows model (5500, 3200) before and after.
    auto modelAt = [](const cad::Viewport& p, cad::Point3d paper) {
        const double s = p.viewHeight / p.height;
        return cad::Point3d{p.viewCenter.x + (paper.x - p.center.x) * s, p.viewCenter.y + (paper.y - p.center.y) * s};
    };
    EXPECT_TRUE(cad::isEqual(modelAt(*v, {150, 120}), {5500, 3200}));
    ASSERT_TRUE(cad::clipViewport(db, *v, {{120, 80}, {180, 80}, {180, 140}, {120, 140}}));
    EXPECT_TRUE(db.get<cad::LwPolyline>(v->clipBoundary));
    const cad::Handle boundary = v->clipBoundary;
    ASSERT_TRUE(cad::deleteViewportClip(db, *v));
    EXPECT_FALSE(db.object(boundary));
    EXPECT_EQ(v->clipBoundary, 0u);
    // The rectangle of the boundary.
    EXPECT_TRUE(cad::isEqual(v->center, {150, 110}));
    EXPECT_DOUBLE_EQ(v->width, 60);
    EXPECT_DOUBLE_EQ(v->height, 60);
    EXPECT_TRUE(cad::isEqual(modelAt(*v, {150, 120}), {5500, 3200}));
    cad::Extents3d w = cad::viewportModelWindow(*v);
    EXPECT_TRUE(cad::isEqual(w.min, {5200, 2800}));
    EXPECT_TRUE(cad::isEqual(w.max, {5800, 3400}));
}

}  // namespace

namespace {

TEST_F(ReferencesTest, TheCommandsAttachClipBindAndSwitchLayouts) {
    cad::Editor ed;
    ASSERT_EQ(ed.newDocument(), cad::RTNORM);
    cad::Database& db = *ed.database();
    ASSERT_EQ(ed.command({"-XREF", "", dir + "/part.dxf", "10,20"}), cad::RTNORM) << ed.history();
    auto* ref = dynamic_cast<cad::BlockReference*>(ed.lastEntity());
    ASSERT_TRUE(ref);
    EXPECT_TRUE(db.block("part")->isXref());

    ASSERT_EQ(ed.command({cad::InputItem::text_("XCLIP"), cad::InputItem::selection({ref->id()}), cad::InputItem::enter(),
                          cad::InputItem::text_("N"), cad::InputItem::text_("R"), cad::InputItem::text_("0,0"),
                          cad::InputItem::text_("60,100")}),
              cad::RTNORM)
        << ed.history();
    EXPECT_DOUBLE_EQ(cad::geometricExtents(db, ref->id())->max.x, 60);
    ASSERT_EQ(ed.command({cad::InputItem::text_("XCLIP"), cad::InputItem::selection({ref->id()}), cad::InputItem::enter(),
                          cad::InputItem::text_("D")}),
              cad::RTNORM);
    EXPECT_DOUBLE_EQ(cad::geometricExtents(db, ref->id())->max.x, 110);

    ASSERT_EQ(ed.command({"-XREF", "B", "part"}), cad::RTNORM) << ed.history();
    EXPECT_FALSE(db.block("part")->isXref());
    EXPECT_EQ(ed.command({"-XREF", "B", "nosuch"}), cad::RTERROR);

    ASSERT_EQ(ed.command({"-LAYOUT", "N", "Sheet2"}), cad::RTNORM);
    ASSERT_EQ(ed.command({"-LAYOUT", "S", "Sheet2"}), cad::RTNORM);
    EXPECT_EQ(ed.sysvars().getString("CTAB"), "Sheet2");
    EXPECT_EQ(ed.command({"-LAYOUT", "S", "nosuch"}), cad::RTERROR);
    EXPECT_EQ(ed.sysvars().getString("CTAB"), "Sheet2");

    auto vp = std::make_unique<cad::Viewport>();
    vp->center = {100, 100};
    vp->width = vp->height = 100;
    vp->viewHeight = 100;
    auto* v = static_cast<cad::Viewport*>(db.appendEntity(db.paperSpace(), std::move(vp)));
    ASSERT_EQ(ed.command({cad::InputItem::text_("VPCLIP"), cad::InputItem::pick(v->id()), cad::InputItem::text_("P"),
                          cad::InputItem::text_("60,60"), cad::InputItem::text_("120,60"),
                          cad::InputItem::text_("120,90"), cad::InputItem::text_("C")}),
              cad::RTNORM)
        << ed.history();
    EXPECT_TRUE(v->clipBoundary);
    ASSERT_EQ(ed.command({cad::InputItem::text_("VPCLIP"), cad::InputItem::pick(v->id()), cad::InputItem::text_("D")}),
              cad::RTNORM);
    EXPECT_DOUBLE_EQ(v->width, 60);
    EXPECT_DOUBLE_EQ(v->height, 30);

    // The release before layouts has neither layouts nor viewport clips.
    cad::Editor r14(cad::Release::R14);
    EXPECT_EQ(r14.command({"-LAYOUT", "N", "Sheet2"}), cad::RTERROR);
    EXPECT_EQ(r14.command({"VPCLIP"}), cad::RTERROR);
    EXPECT_EQ(r14.command({"-XREF", "", dir + "/part.dxf", "0,0"}), cad::RTNORM);
}

}  // namespace

namespace {

// An external reference whose block came with entities of its own (its file
// not loaded in) keeps them through the file; only content loaded from the
// referenced file is left to that file.
TEST_F(ReferencesTest, AnExternalReferenceThatCameWithEntitiesKeepsThem) {
    const std::string first = dir + "/own.dxf", second = dir + "/own2.dxf";
    {
        cad::Database db;
        cad::BlockTableRecord* block = db.addBlock("PLAN");
        block->flags |= 4;
        block->xrefPath = dir + "/gone.dxf";
        auto l = std::make_unique<cad::Line>();
        l->end = {30, 40};
        db.appendEntity(block, std::move(l));
        insert(db, db.modelSpace(), "PLAN", {5, 5});
        cad::writeDxfFile(db, first);
    }
    auto read = cad::readDxfFile(first);
    ASSERT_TRUE(read->block("PLAN") && read->block("PLAN")->isXref());
    EXPECT_EQ(read->block("PLAN")->entities.size(), 1u);
    const std::string check = cadtest::ezdxfCheck(first);
    EXPECT_NE(check.find(R"("errors": [])"), std::string::npos) << check;
    EXPECT_NE(check.find(R"("PLAN": ["LINE"])"), std::string::npos) << check;

    // Opened in the editor, whose file is missing, and saved again: still there.
    cad::Editor ed;
    ASSERT_EQ(ed.openDocument(first), cad::RTNORM);
    EXPECT_EQ(ed.database()->block("PLAN")->entities.size(), 1u);
    ASSERT_EQ(ed.saveAs(second), cad::RTNORM);
    auto again = cad::readDxfFile(second);
    ASSERT_EQ(again->block("PLAN")->entities.size(), 1u);
    auto* line = again->get<cad::Line>(again->block("PLAN")->entities.front());
    ASSERT_TRUE(line);
    EXPECT_DOUBLE_EQ(line->end.y, 40);
    EXPECT_NE(cadtest::ezdxfCheck(second).find(R"("PLAN": ["LINE"])"), std::string::npos);

    // Content loaded from a referenced file stays that file's, even after the
    // block is copied out with its reference.
    cad::Database host;
    ASSERT_TRUE(cad::attachXref(host, "PART", dir + "/part.dxf"));
    auto* ref = insert(host, host.modelSpace(), "PART", {0, 0});
    auto out = cad::wblock(host, {ref->id()}, {0, 0, 0});
    ASSERT_TRUE(out && out->block("PART"));
    cad::writeDxfFile(*out, dir + "/copied.dxf");
    EXPECT_TRUE(cad::readDxfFile(dir + "/copied.dxf")->block("PART")->entities.empty());
}

// Unloaded and saved, the reference opens unloaded: its file is not read
// again, and another reader takes the drawing as it is. Reloaded and saved,
// it opens loaded.
TEST_F(ReferencesTest, AnUnloadedReferenceStaysUnloadedThroughTheFile) {
    const std::string unloaded = dir + "/unloaded.dxf", reloaded = dir + "/reloaded.dxf";
    {
        cad::Editor ed;
        ASSERT_EQ(ed.newDocument(), cad::RTNORM);
        cad::Database& db = *ed.database();
        cad::BlockTableRecord* block = cad::attachXref(db, "PART", dir + "/part.dxf");
        ASSERT_TRUE(block);
        insert(db, db.modelSpace(), "PART", {0, 0});
        ASSERT_TRUE(cad::unloadXref(db, *block));
        ASSERT_EQ(ed.saveAs(unloaded), cad::RTNORM);
    }
    const std::string check = cadtest::ezdxfCheck(unloaded);
    EXPECT_NE(check.find(R"("errors": [])"), std::string::npos) << check;
    {
        cad::Editor ed;
        ASSERT_EQ(ed.openDocument(unloaded), cad::RTNORM);
        cad::BlockTableRecord* block = ed.database()->block("PART");
        ASSERT_TRUE(block && block->isXref());
        EXPECT_TRUE(block->xrefUnloaded);
        EXPECT_TRUE(block->entities.empty());
        // The marker is the file's, not the drawing's own extended data.
        EXPECT_TRUE(block->xdata.empty());
        ASSERT_TRUE(cad::reloadXref(*ed.database(), *block));
        ASSERT_EQ(ed.saveAs(reloaded), cad::RTNORM);
    }
    cad::Editor ed;
    ASSERT_EQ(ed.openDocument(reloaded), cad::RTNORM);
    EXPECT_FALSE(ed.database()->block("PART")->xrefUnloaded);
    EXPECT_EQ(ed.database()->block("PART")->entities.size(), 4u);
}

// A detached reference takes along the definitions its drawing brought, at
// any depth, but not one the drawing itself still uses.
TEST_F(ReferencesTest, ADetachedReferenceTakesTheDefinitionsItBrought) {
    {
        cad::Database part;
        for (const char* name : {"INNER", "SHARED"}) {
            auto l = std::make_unique<cad::Line>();
            l->end = {1, 1};
            part.appendEntity(part.addBlock(name), std::move(l));
        }
        insert(part, part.addBlock("OUTER"), "INNER", {0, 0});
        insert(part, part.modelSpace(), "OUTER", {0, 0});
        insert(part, part.modelSpace(), "SHARED", {5, 0});
        cad::writeDxfFile(part, dir + "/nested.dxf");
    }
    cad::Database db;
    ASSERT_TRUE(cad::attachXref(db, "NESTED", dir + "/nested.dxf"));
    insert(db, db.modelSpace(), "NESTED", {0, 0});
    ASSERT_TRUE(db.block("OUTER") && db.block("INNER") && db.block("SHARED"));
    insert(db, db.modelSpace(), "SHARED", {50, 0});
    ASSERT_TRUE(cad::detachXref(db, "NESTED"));
    EXPECT_FALSE(db.block("NESTED"));
    EXPECT_FALSE(db.block("OUTER"));
    EXPECT_FALSE(db.block("INNER"));
    EXPECT_TRUE(db.block("SHARED"));
    EXPECT_EQ(cad::blockReferencesTo(db, "SHARED").size(), 1u);
}

// A name the drawing already has is not loaded from the reference's file, so
// the content uses the drawing's own definition: a detach leaves that one (a
// library block nothing inserts) and takes only what the loads added, nested
// ones too, however the content came to be loaded.
TEST_F(ReferencesTest, ADetachLeavesTheDrawingsOwnDefinitionOfANameTheContentUses) {
    auto lineIn = [](cad::Database& db, cad::BlockTableRecord* b, cad::Point3d end) {
        auto l = std::make_unique<cad::Line>();
        l->end = end;
        db.appendEntity(b, std::move(l));
    };
    const std::string part = dir + "/doors.dxf";
    {
        cad::Database d;
        lineIn(d, d.addBlock("DOOR"), {1, 1});
        lineIn(d, d.addBlock("HINGE"), {2, 2});
        insert(d, d.addBlock("FRAME"), "HINGE", {0, 0});
        insert(d, d.modelSpace(), "DOOR", {0, 0});
        insert(d, d.modelSpace(), "FRAME", {10, 0});
        cad::writeDxfFile(d, part);
    }
    // The user's DOOR: a line to (9, 9), inserted nowhere.
    auto userDoor = [&](cad::Database& db) { lineIn(db, db.addBlock("DOOR"), {9, 9}); };
    auto attached = [&](cad::Database& db) {
        userDoor(db);
        ASSERT_TRUE(cad::attachXref(db, "DOORS", part));
        insert(db, db.modelSpace(), "DOORS", {0, 0});
    };
    auto detach = [](cad::Editor& ed) { ASSERT_TRUE(cad::detachXref(*ed.database(), "DOORS")); };
    struct Case {
        const char* what;
        std::function<void(cad::Editor&)> load, detach;
        bool addedGo;  // FRAME and HINGE leave with the reference
    } cases[] = {
        {"attached", [&](cad::Editor& ed) { attached(*ed.database()); }, detach, true},
        {"attached and reloaded",
         [&](cad::Editor& ed) {
             attached(*ed.database());
             ASSERT_TRUE(cad::reloadXref(*ed.database(), *ed.database()->block("DOORS")));
         },
         detach, true},
        {"loaded as the drawing opens, detached by the command",
         [&](cad::Editor& ed) {
             cad::Database db;
             userDoor(db);
             cad::BlockTableRecord* x = db.addBlock("DOORS");
             x->flags |= 4;
             x->xrefPath = part;
             insert(db, db.modelSpace(), "DOORS", {0, 0});
             cad::writeDxfFile(db, dir + "/host.dxf");
             ASSERT_EQ(ed.openDocument(dir + "/host.dxf"), cad::RTNORM);
             ASSERT_EQ(ed.database()->block("DOORS")->entities.size(), 2u);
         },
         [](cad::Editor& ed) { ASSERT_EQ(ed.command({"-XREF", "D", "DOORS"}), cad::RTNORM) << ed.history(); },
         true},
        // Saved with what its load added: reopened, those are the drawing's.
        {"attached, saved and reopened",
         [&](cad::Editor& ed) {
             attached(*ed.database());
             ASSERT_EQ(ed.saveAs(dir + "/saved.dxf"), cad::RTNORM);
             ASSERT_EQ(ed.openDocument(dir + "/saved.dxf"), cad::RTNORM);
         },
         detach, false},
    };
    // A lambda, so that a failed case stops only itself.
    auto run = [](const Case& c) {
        cad::Editor ed;
        ASSERT_EQ(ed.newDocument(), cad::RTNORM);
        c.load(ed);
        cad::Database& db = *ed.database();
        ASSERT_TRUE(db.block("FRAME") && db.block("HINGE"));
        c.detach(ed);
        EXPECT_FALSE(db.block("DOORS"));
        if (c.addedGo) {
            EXPECT_FALSE(db.block("FRAME"));
            EXPECT_FALSE(db.block("HINGE"));
        }
        cad::BlockTableRecord* door = db.block("DOOR");
        ASSERT_TRUE(door);
        ASSERT_EQ(door->entities.size(), 1u);
        auto* line = db.get<cad::Line>(door->entities.front());
        ASSERT_TRUE(line);
        EXPECT_DOUBLE_EQ(line->end.x, 9);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run(c);
    }
}

// A drawing attached or reloaded with references of its own shows them at
// once, not only after the drawing is opened again: part.dxf, referenced by
// site.dxf from another folder, is in the content; loop.dxf's reference back
// to site.dxf, the file being loaded, stays empty and the load ends; a detach
// takes the nested definitions too.
TEST_F(ReferencesTest, AnAttachedDrawingBringsTheReferencesItHolds) {
    std::filesystem::create_directories(dir + "/site");
    const std::string site = dir + "/site/site.dxf", loop = dir + "/site/loop.dxf", empty = dir + "/empty.dxf";
    for (const std::string& file : {empty, loop}) {
        cad::Database blank;
        cad::writeDxfFile(blank, file);
    }
    auto referencing = [&](const std::string& file, const std::vector<std::pair<std::string, std::string>>& refs) {
        cad::Database d;
        for (const auto& [name, path] : refs) {
            ASSERT_TRUE(cad::attachXref(d, name, path));
            insert(d, d.modelSpace(), name, {0, 0});
        }
        cad::writeDxfFile(d, file);
    };
    ASSERT_NO_FATAL_FAILURE(referencing(site, {{"PART", dir + "/part.dxf"}, {"LOOP", loop}}));
    ASSERT_NO_FATAL_FAILURE(referencing(loop, {{"AGAIN", site}}));
    for (bool reload : {false, true}) {
        SCOPED_TRACE(reload ? "reloaded" : "attached");
        cad::Database db;
        ASSERT_TRUE(cad::attachXref(db, "SITE", reload ? empty : site));
        if (reload) {
            ASSERT_FALSE(db.block("PART"));
            ASSERT_TRUE(cad::reloadXref(db, *db.block("SITE"), site));
        }
        insert(db, db.modelSpace(), "SITE", {0, 0});
        for (auto [name, count] : {std::pair{"PART", 4u}, {"LOOP", 1u}, {"AGAIN", 0u}}) {
            cad::BlockTableRecord* b = db.block(name);
            ASSERT_TRUE(b && b->isXref()) << name;
            EXPECT_EQ(b->entities.size(), count) << name;
        }
        ASSERT_TRUE(cad::detachXref(db, "SITE"));
        for (const char* name : {"PART", "LOOP", "AGAIN"}) EXPECT_FALSE(db.block(name)) << name;
    }
}

TEST_F(ReferencesTest, DrafthostRunsTheReferenceCommandsFromAScript) {
    const std::string out = dir + "/out.dxf", script = dir + "/run.scr";
    cadtest::writeFile(script, "-xref\n\n" + dir + "/part.dxf\n10,20\nxclip\nL\n\nN\nR\n0,0\n60,100\n-layout\nN\nSheet2\n"
                               "-layout\nS\nSheet2\nsaveas\n\n" + out + "\n");
    const std::string cmd = zt::BinDir() + "drafthost --release 2000 --script '" + script + "' >'" + dir +
                            "/log.txt' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cadtest::readFile(dir + "/log.txt");
    cad::Editor ed;
    ASSERT_EQ(ed.openDocument(out), cad::RTNORM);
    cad::Database& db = *ed.database();
    EXPECT_TRUE(db.block("part")->isXref());
    EXPECT_EQ(db.block("part")->entities.size(), 4u);  // loaded again from its file
    auto* ref = db.get<cad::BlockReference>(db.modelSpace()->entities.front());
    ASSERT_TRUE(ref && cad::referenceClip(db, *ref));
    EXPECT_DOUBLE_EQ(cad::geometricExtents(db, ref->id())->max.x, 60);
    EXPECT_EQ(cad::activePaperLayout(db), "Sheet2");
    const std::string check = cadtest::ezdxfCheck(out);
    EXPECT_NE(check.find(R"("errors": [])"), std::string::npos) << check;
}

}  // namespace
