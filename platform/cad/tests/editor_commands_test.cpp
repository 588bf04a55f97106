// The command stack and the host commands as modules drive them.
#include <gtest/gtest.h>

#include "cad/dxf.h"
#include "cad/editor.h"
#include "cad/entities.h"
#include "test_util.h"

namespace {

// Drives an Editor with lists of typed answers and checks return codes, history and the drawing
// behind it: command lookup across groups, the pick-first set, named viewports, and drawing
// commands on a small block and a line. Each test has an Editor of its own, so commands and
// drawings do not carry over between tests. Within a test the steps build on one another, so
// moving one changes what the later ones find.
TEST(EditorCommands, LookupIsCaseInsensitiveAndNewestGroupFirst) {
    cad::Editor ed;
    auto& cs = ed.commands();
    int which = 0;
    EXPECT_TRUE(cs.addCommand("G1", "TOLVA_STAMP", "STAMP", cad::ACRX_CMD_MODAL, [&] { which = 1; }));
    // Refused although the global name OTHER is new: the local name matches STAMP of the same
    // group without regard to case.
    EXPECT_FALSE(cs.addCommand("G1", "OTHER", "stamp", cad::ACRX_CMD_MODAL, [&] { which = 9; }));
    EXPECT_TRUE(cs.addCommand("G2", "G2_STAMP", "Stamp", cad::ACRX_CMD_MODAL, [&] { which = 2; }));
    EXPECT_EQ(ed.command({"sTaMp"}), cad::RTNORM);
    EXPECT_EQ(which, 2);
    // The underscore with the global name reaches the G1 command even while G2 hides its local
    // name.
    EXPECT_EQ(ed.command({"_tolva_stamp"}), cad::RTNORM);
    EXPECT_EQ(which, 1);
    // Group names ignore case as well. With G2 gone, the plain name finds the G1 command again.
    EXPECT_TRUE(cs.removeGroup("g2"));
    EXPECT_EQ(ed.command({"stamp"}), cad::RTNORM);
    EXPECT_EQ(which, 1);
    EXPECT_EQ(cs.lookup(".stamp"), nullptr) << "a leading dot reaches host commands only";
    EXPECT_NE(cs.lookup(".zoom"), nullptr);
    EXPECT_EQ(ed.command({"nosuch"}), cad::RTERROR);
}

// The pick-first set survives a command run from inside a command that takes
// it; a command of its own without the flag clears it.
TEST(EditorCommands, APickFirstCommandKeepsItsSetAcrossANestedCommand) {
    cad::Editor ed;
    auto& cs = ed.commands();
    ASSERT_TRUE(cs.addCommand("G", "PLAIN", "PLAIN", cad::ACRX_CMD_MODAL, [] {}));
    cad::SelectionSet seen;
    // PICKED reads the set only after PLAIN has returned, so a set cleared by the nested command
    // would show up here as empty.
    ASSERT_TRUE(cs.addCommand("G", "PICKED", "PICKED", cad::ACRX_CMD_MODAL | cad::ACRX_CMD_USEPICKSET, [&] {
        ed.command({"PLAIN"});
        seen = ed.impliedSelection();
    }));
    auto line = std::make_unique<cad::Line>();
    const cad::ObjectId id = ed.database()->appendEntity(std::move(line))->id();
    ed.setImpliedSelection({id});
    ASSERT_EQ(ed.command({"PICKED"}), cad::RTNORM);
    EXPECT_EQ(seen, (cad::SelectionSet{id}));
    EXPECT_EQ(ed.impliedSelection(), (cad::SelectionSet{id}));
    ASSERT_EQ(ed.command({"PLAIN"}), cad::RTNORM);
    EXPECT_TRUE(ed.impliedSelection().empty());
}

// A named viewport configuration keeps the view of model space: saved,
// written with the drawing, restored, deleted.
TEST(EditorCommands, ViewportConfigurationsKeepTheViewByName) {
    cad::Editor ed;
    ed.view().center = {100, 200, 0};
    ed.view().height = 50;
    ASSERT_EQ(ed.command({"-vports", "s", "Mine"}), cad::RTNORM);
    ASSERT_EQ(ed.command({"-vports", "si"}), cad::RTNORM);
    auto back = cad::readDxf(cad::writeDxf(*ed.database()));
    ASSERT_TRUE(back);
    const cad::SymbolTableRecord* kept = back->findRecord(cad::TableKind::VPort, "Mine");
    ASSERT_NE(kept, nullptr);
    bool height = false;
    // The height travels as extended data under ACAD. The loop accepts it anywhere in the list, as
    // long as a 1040 group holds 50.
    for (const cad::Group& g : kept->xdataFor("ACAD")) height = height || (g.code == 1040 && g.asReal() == 50);
    EXPECT_TRUE(height);

    // Moves the view away from what was saved, so a restore that did nothing would leave 0,0 and 9
    // and fail the checks for 100,200 and 50.
    ed.view().center = {0, 0, 0};
    ed.view().height = 9;
    ASSERT_EQ(ed.command({"-vports", "r", "Mine"}), cad::RTNORM);
    EXPECT_EQ(ed.view().center.x, 100);
    EXPECT_EQ(ed.view().center.y, 200);
    EXPECT_EQ(ed.view().height, 50);
    ASSERT_EQ(ed.command({"-vports", "d", "Mine"}), cad::RTNORM);
    EXPECT_EQ(ed.database()->findRecord(cad::TableKind::VPort, "Mine"), nullptr);
    EXPECT_EQ(ed.command({"-vports", "r", "Mine"}), cad::RTERROR);
}

// Gives each test the block TB with two attribute definitions, and one line in model space that
// ends at 10,10. The line is held by id, since the commands under test erase it and bring it back.
// db points at the editor's own drawing and is not owned here.
class HostCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = ed.database();
        auto* blk = db->addBlock("TB");
        auto def = std::make_unique<cad::AttributeDefinition>();
        def->tag = "SCALE";
        def->prompt = "Scale";
        def->text = "1:1";
        def->position = {1, 1, 0};
        db->appendEntity(blk, std::move(def));
        auto def2 = std::make_unique<cad::AttributeDefinition>();
        def2->tag = "NO";
        def2->text = "0";
        db->appendEntity(blk, std::move(def2));
        auto l = std::make_unique<cad::Line>();
        l->end = {10, 10, 0};
        line = ed.addEntity(std::move(l))->id();
    }
    // Built anew from the handle list of model space at each call, in the order of that list. Call
    // it again after a command rather than keeping the result.
    std::vector<cad::Entity*> model() {
        std::vector<cad::Entity*> out;
        for (cad::Handle h : db->modelSpace()->entities) out.push_back(db->get<cad::Entity>(h));
        return out;
    }
    cad::Editor ed;
    cad::Database* db = nullptr;
    cad::ObjectId line;
};

TEST_F(HostCommandsTest, InsertAsksScalesRotationAndAttributes) {
    // The block is found as tb. The empty answer after the scale 2 takes the same factor for the
    // next axis, 90 is in degrees, and the last two answers go to the attributes in the order they
    // were defined.
    ASSERT_EQ(ed.command({"INSERT", "tb", "100,50", "2", "", "90", "1:50", ""}), cad::RTNORM) << ed.history();
    auto* ref = dynamic_cast<cad::BlockReference*>(ed.lastEntity());
    ASSERT_NE(ref, nullptr);
    EXPECT_TRUE(cad::isEqual(ref->scale, {2, 2, 2}));
    EXPECT_NEAR(ref->rotation, cad::kPi / 2, 1e-12);
    auto atts = db->attributes(*ref);
    ASSERT_EQ(atts.size(), 2u);
    EXPECT_EQ(atts[0]->text, "1:50");
    EXPECT_EQ(atts[1]->text, "0") << "Enter keeps the default";
    // The definition sits at 1,1. Scaled by 2 it is at 2,2, turned by 90 degrees at -2,2, and
    // moved to 100,50 it ends at 98,52.
    EXPECT_TRUE(cad::isEqual(atts[0]->position, {98, 52, 0}, 1e-9));
    EXPECT_EQ(ed.command({"INSERT", "nosuchblock"}), cad::RTERROR);
    EXPECT_EQ(ed.command({"INSERT", "tb", "0,0", "x"}), cad::RTERROR) << "invalid scale";
}

TEST_F(HostCommandsTest, BlockWblockOopsGroupCopyEllipse) {
    std::string dir = cadtest::tempDir();
    // Taken before -block erases the line, so that the check after oops can tell the same entity
    // from a copy of it.
    cad::Handle lineHandle = db->handleOf(line);
    ASSERT_EQ(ed.command({"-block", "NEWB", "0,0", "all", ""}), cad::RTNORM) << ed.history();
    EXPECT_TRUE(model().empty());
    EXPECT_EQ(db->block("NEWB")->entities.size(), 1u);
    ASSERT_EQ(ed.command({"oops"}), cad::RTNORM);
    ASSERT_EQ(model().size(), 1u);
    EXPECT_EQ(model()[0]->handle, lineHandle) << "oops brings the entity back under its handle";

    std::string out = dir + "/w.dxf";
    // The base point 5,5 must come back as the insertion base of the written drawing. The line
    // leaves model space again, and the oops that follows restores it for the copy.
    ASSERT_EQ(ed.command({"-wblock", out, " ", "5,5", "all", "s", " "}), cad::RTNORM) << ed.history();
    EXPECT_TRUE(model().empty());
    auto w = cad::readDxfFile(out);
    EXPECT_EQ(w->modelSpace()->entities.size(), 1u);
    EXPECT_TRUE(cad::isEqual(w->insertionBase(), {5, 5, 0}));
    ed.command({"oops"});

    ASSERT_EQ(ed.command({"copy", "all", "", "0,0", "100,0"}), cad::RTNORM);
    ASSERT_EQ(model().size(), 2u);
    // The copy is added behind the original, so index 1 is the new line, moved by 100 in x. The
    // cast holds because model space has only lines at this point.
    EXPECT_TRUE(cad::isEqual(static_cast<cad::Line*>(model()[1])->start, {100, 0, 0}));

    ASSERT_EQ(ed.command({"-group", "c", "*", "", "all", ""}), cad::RTNORM) << ed.history();
    auto* groups = db->subDictionary(db->namedObjects(), "ACAD_GROUP", false);
    ASSERT_NE(groups, nullptr);
    // The name * asks for an unnamed group, which is filed under a generated name, here *A1.
    auto* g = db->get<cad::GroupObject>(groups->find("*A1"));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->unnamed, 1);
    EXPECT_EQ(g->entities.size(), 2u);

    // With PELLIPSE at 1 the ellipse is drawn as a closed polyline. From the centre 50,50 the half
    // axes are 10 and 5, so x starts at 40 and y ends at 55.
    ed.sysvars().set("PELLIPSE", 1);
    ASSERT_EQ(ed.command({"ellipse", "c", "50,50", "60,50", "50,55"}), cad::RTNORM) << ed.history();
    auto* pl = dynamic_cast<cad::LwPolyline*>(ed.lastEntity());
    ASSERT_NE(pl, nullptr);
    EXPECT_TRUE(pl->closed());
    auto ext = pl->extents();
    ASSERT_TRUE(ext);
    EXPECT_NEAR(ext->min.x, 40, 1e-6);
    EXPECT_NEAR(ext->max.y, 55, 1e-6);
    ed.sysvars().set("PELLIPSE", 0);
    ASSERT_EQ(ed.command({"ellipse", "0,0", "10,0", "2"}), cad::RTNORM);
    EXPECT_EQ(db->object(db->modelSpace()->entities.back())->dxfName(), "ELLIPSE");
    EXPECT_EQ(ed.command({"zoom", "e", "regen", "redrawall"}), cad::RTNORM);
    // The ^C arrives while the command still waits for objects. That is a cancel, which has a
    // return code apart from an error.
    EXPECT_EQ(ed.command({"-block", "X", "0,0", "^C"}), cad::RTCAN);
}

}  // namespace
