// The whole-drawing operations: the source-drawing record, the path
// variables, model-space extents, frames copied outside the system, the
// pruning of the frame list and the layout tabs.
#include <gtest/gtest.h>

#include <cstdio>

#include "cad/dxf.h"
#include "cad/entities/curves.h"
#include "drawing_ops.h"
#include "frame_fixture.h"
#include "frames.h"
#include "host.h"
#include "sigil_support.h"
#include "testing/fixtures.h"
#include "testing/python.h"
#include "ui/test_driver.h"
#include "workstation.h"

namespace {

using sigiltest::InsertFrame;

// Each test gets its own temporary folder, host and empty drawing. Members are built in
// declaration order and destroyed in reverse, so the folder outlives the host that has files in
// it.
class DrawingOpsTest : public ::testing::Test {
protected:
    void SetUp() override {
        sigiltest::UseFolders(dir.path());
        // A fatal failure here keeps the test body from running, which matters because db()
        // dereferences the editor's database without a check.
        ASSERT_EQ(ed().newDocument(), cad::RTNORM);
    }
    cad::Editor& ed() { return host.editor(); }
    cad::Database& db() { return *ed().database(); }
    zt::TempDir dir{"sigil-drawing"};
    cad::Host host{cad::HostOptions{}};
    ui::TestDriver driver;
};

TEST_F(DrawingOpsTest, TheMotherIdIsOneRecordThatSurvivesTheFile) {
    EXPECT_EQ(sigil::ReadMotherId(), -1);
    EXPECT_FALSE(db().namedObjects()->find("DALVEC_DICT"));  // reading creates nothing
    // Two different values are written so that the single entry and the 31 read below prove the
    // second write replaces the first instead of adding a record.
    sigil::WriteMotherId(db(), 12);
    sigil::WriteMotherId(db(), 31);
    auto* dict = db().get<cad::Dictionary>(db().namedObjects()->find("DALVEC_DICT"));
    ASSERT_TRUE(dict);
    ASSERT_EQ(dict->entries.size(), 1u);
    EXPECT_EQ(sigil::ReadMotherId(), 31);
    auto* rec = db().get<cad::XRecord>(dict->find("MOTHERID_REC"));
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->data, (std::vector<cad::Group>{cad::Group::integer(90, 31)}));

    const std::string path = dir.file("mother.dxf");
    ASSERT_TRUE(sigil::SaveWorkingDrawingAs(path));
    EXPECT_EQ(sigil::ReadSaveAsFlag(), 1);  // marked as the module's own save
    auto back = cad::readDxfFile(path);
    // This overload reads the database just loaded from the file, so the value cannot come from
    // the drawing still open in the editor.
    EXPECT_EQ(sigil::ReadMotherId(*back), 31);
    // An independent reader finds the record where other programs look.
    const std::string script = "import ezdxf,sys; d=ezdxf.readfile(sys.argv[1]); "
                               "r=d.rootdict['DALVEC_DICT']['MOTHERID_REC']; print([tuple(t) for t in r.tags])";
    std::string out;
    zt::RunPython({"-c", script, path}, &out);
    EXPECT_EQ(out, "[(90, 31)]\n");

    // A record without its value reads as none.
    rec->data.clear();
    EXPECT_EQ(sigil::ReadMotherId(), -1);
}

// The return value tells the state of the drawing, not success: 1 while it has never been saved, 0
// once it has a file. The path is filled in both cases, at first from DWGPREFIX and DWGNAME
// joined.
TEST_F(DrawingOpsTest, PathVariablesTellANeverSavedDrawing) {
    std::string path;
    EXPECT_EQ(sigil::GetDwgPathVars(path), 1);
    EXPECT_EQ(path, *ed().sysvars().getString("DWGPREFIX") + *ed().sysvars().getString("DWGNAME"));
    ASSERT_EQ(ed().saveAs(dir.file("named.dxf")), cad::RTNORM);
    EXPECT_EQ(sigil::GetDwgPathVars(path), 0);
    EXPECT_EQ(path, dir.file("named.dxf"));
}

TEST_F(DrawingOpsTest, ModelSpaceExtentsMergeEveryEntity) {
    sigil::ExtentsBox box{1, 2, 3, 4};
    // False comes back for an empty model space as well as for a measured one, so a caller can't
    // tell from the result whether the box was filled.
    EXPECT_FALSE(sigil::GetModelSpaceExtents(db(), box));
    EXPECT_EQ(box.minX, 1);  // empty: untouched
    auto line = std::make_unique<cad::Line>();
    line->start = {-5, 10, 0};
    line->end = {20, 30, 0};
    db().appendEntity(std::move(line));
    auto circle = std::make_unique<cad::Circle>();
    circle->center = {100, 0, 0};
    circle->radius = 5;
    db().appendEntity(std::move(circle));
    ASSERT_FALSE(sigil::GetModelSpaceExtents(db(), box));
    // The line covers x -5 to 20 and y 10 to 30, the circle x 95 to 105 and y -5 to 5. Their union
    // takes minX and maxY from the line, maxX and minY from the circle.
    EXPECT_EQ(std::vector<double>({box.minX, box.maxX, box.minY, box.maxY}), std::vector<double>({-5, 105, -5, 30}));
    EXPECT_TRUE(driver.Messages().empty());
}

TEST_F(DrawingOpsTest, FurtherReferencesOfOneFrameBlockAreForeignAndStayHighlighted) {
    sigiltest::AddFrameBlock(db(), "_TOLVA_12_1_84100_59400", {0, 0}, {840, 594}, {});
    sigiltest::AddFrameBlock(db(), "_TOLVA_12_2_84100_59400", {0, 0}, {840, 594}, {});
    sigiltest::AddFrameBlock(db(), "LOGO", {0, 0}, {10, 10}, {});
    auto* placed = InsertFrame(db(), db().modelSpace(), "_TOLVA_12_1_84100_59400", {0, 0});
    auto* copyA = InsertFrame(db(), db().modelSpace(), "_TOLVA_12_1_84100_59400", {1000, 0});
    auto* other = InsertFrame(db(), db().modelSpace(), "_TOLVA_12_2_84100_59400", {0, 1000});
    auto* logoA = InsertFrame(db(), db().modelSpace(), "LOGO", {0, 0});
    auto* logoB = InsertFrame(db(), db().modelSpace(), "LOGO", {5, 0});
    auto* copyB = InsertFrame(db(), db().paperSpace(), "_TOLVA_12_1_84100_59400", {0, 0});
    ed().highlight(placed->id(), true);  // a highlight left from before is cleared

    std::vector<cad::ObjectId> foreign;
    sigil::FindForeignFrames(foreign);
    const auto frameBlock = db().block("_TOLVA_12_1_84100_59400")->id();
    // The list receives the id of the block definition, once for each further reference, so two
    // copies give the same id twice. The paper space copy counts like the one in model space,
    // while the second LOGO does not.
    EXPECT_EQ(foreign, (std::vector<cad::ObjectId>{frameBlock, frameBlock}));
    EXPECT_TRUE(ed().isHighlighted(copyA->id()));
    EXPECT_TRUE(ed().isHighlighted(copyB->id()));
    for (auto* ref : {placed, other, logoA, logoB}) EXPECT_FALSE(ed().isHighlighted(ref->id()));
    EXPECT_EQ(ed().highlighted().size(), 2u);

    // Two frames of their own blocks are no foreign frames.
    db().erase(copyA->handle);
    db().erase(copyB->handle);
    // Emptied first, so that the check below speaks only for the second search.
    foreign.clear();
    sigil::FindForeignFrames(foreign);
    EXPECT_TRUE(foreign.empty());
}

TEST_F(DrawingOpsTest, PruningDropsFramesWhoseReferenceIsGoneAndKeepsTheOrder) {
    sigiltest::AddFrameBlock(db(), "B", {0, 0}, {1, 1}, {});
    std::vector<cad::BlockReference*> refs;
    for (int i = 0; i < 4; ++i) refs.push_back(InsertFrame(db(), db().modelSpace(), "B", {double(i), 0}));
    // The frame list is reached through free functions and is not part of the fixture, so the test
    // empties it before use and again at the end, leaving no ids of this drawing behind.
    sigil::ClearFrameList();
    for (auto* r : refs) {
        sigil::FrameRecord rec;
        rec.blockRefId = r->id();
        sigil::AppendFrameRecord(rec);
    }
    // The first and third of four go, so the survivors are not neighbours and the check shows both
    // that they stay and that their order holds.
    db().erase(refs[0]->handle);
    db().erase(refs[2]->handle);
    sigil::PruneFrameArray();
    std::vector<cad::ObjectId> left;
    for (const auto& f : sigil::FrameList()) left.push_back(f.blockRefId);
    EXPECT_EQ(left, (std::vector<cad::ObjectId>{refs[1]->id(), refs[3]->id()}));
    sigil::ClearFrameList();
}

TEST_F(DrawingOpsTest, TheLayoutTabSwitchesWithEchoOffAndEchoComesBack) {
    std::string name;
    sigil::GetActiveLayoutName(name);
    EXPECT_EQ(name, "Model");
    // Echo is switched on beforehand, so a tab switch that left it off would show in the check for
    // 1 below.
    ed().sysvars().set("CMDECHO", 1);
    sigil::SetCurrentTab("Layout1");
    sigil::GetActiveLayoutName(name);
    EXPECT_EQ(name, "Layout1");
    EXPECT_EQ(ed().sysvars().getInt("CMDECHO"), 1);
    sigil::SetCurrentTab("Model");
    sigil::GetActiveLayoutName(name);
    EXPECT_EQ(name, "Model");
    EXPECT_FALSE(sigil::IsValidObjectId({}));
    EXPECT_TRUE(sigil::IsValidObjectId(db().modelSpace()->id()));
}

// Here true reports failure: a null id gives true. A reference to another block gives false yet
// leaves the box as it was, so false alone does not mean that extents were written.
TEST_F(DrawingOpsTest, FrameExtentsByIdNeedAReferenceAndLeaveOtherBlocksAlone) {
    sigiltest::AddFrameBlock(db(), "_TOLVA_12_1_1_1", {0, 0}, {400, 300}, {});
    sigiltest::AddFrameBlock(db(), "PLAIN", {0, 0}, {400, 300}, {});
    auto* frame = InsertFrame(db(), db().modelSpace(), "_TOLVA_12_1_1_1", {10, 20});
    auto* plain = InsertFrame(db(), db().modelSpace(), "PLAIN", {10, 20});
    // No expected extent is -1, so a box that still holds it was not written.
    sigil::ExtentsBox box{-1, -1, -1, -1};
    EXPECT_TRUE(sigil::GetFrameExtentsById(box, {}));
    EXPECT_EQ(box.minX, -1);
    EXPECT_FALSE(sigil::GetFrameExtentsById(box, plain->id()));
    EXPECT_EQ(box.minX, -1);
    EXPECT_FALSE(sigil::GetFrameExtentsById(box, frame->id()));
    // The 400 by 300 block inserted at (10, 20) reaches 10 + 400 = 410 in x and 20 + 300 = 320 in
    // y.
    EXPECT_EQ(std::vector<double>({box.minX, box.maxX, box.minY, box.maxY}), std::vector<double>({10, 410, 20, 320}));
    EXPECT_TRUE(sigil::WriteFrameBox(box, frame->id()) == false);  // no Box attribute to write
}

}  // namespace
