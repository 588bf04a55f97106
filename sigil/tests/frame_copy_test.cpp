// The names of copied frames.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>

#include <QWidget>

#include "cad/editor.h"
#include "cad/entities.h"
#include "cad/dxf.h"
#include "cad/operations.h"
#include "cad/references.h"
#include "sigil_support.h"
#include "frame_copy.h"
#include "frame_edit.h"
#include "frame_fixture.h"
#include "frames.h"
#include "host.h"
#include "module.h"
#include "sigil_support.h"
#include "testing/fixtures.h"
#include "ui/app.h"
#include "ui/test_driver.h"
#include "win/registry.h"
#include "workstation.h"

namespace {

namespace fs = std::filesystem;

// The serial is the number after the template's: "_TOLVA_12_3_84100_59400" with 9 as the next
// serial gives "_TOLVA_12_9_84100_59400", with template and sizes kept. A seal's name or a serial
// that is no number is refused, and a refusal leaves the next serial alone.
TEST(FrameCopyName, TheSerialIsReplacedByTheNextAndTheNextRaised) {
    struct Case {
        const char* source;
        long next;
        bool ok;
        const char* copy;
    } cases[] = {
        {"_TOLVA_12_3_84100_59400", 9, true, "_TOLVA_12_9_84100_59400"},
        {"_TOLVA_7_120_59400_84100", 121, true, "_TOLVA_7_121_59400_84100"},
        {"_TSEAL_12_3", 9, false, ""},
        {"_TOLVA_12_x_84100_59400", 9, false, ""},
    };
    for (const Case& c : cases) {
        sigil::NextFrameSerial() = c.next;
        // Both strings are new in every case, so a refused name cannot show a copy left over from
        // the case before.
        std::string source, copy;
        EXPECT_EQ(sigil::MakeCopyFrameName(c.source, source, copy), c.ok) << c.source;
        EXPECT_EQ(copy, c.copy) << c.source;
        EXPECT_EQ(sigil::NextFrameSerial(), c.ok ? c.next + 1 : c.next) << c.source;
        if (c.ok) {
            EXPECT_EQ(source, c.source);
        }
    }
    // The serial is shared by the whole process, so it is put back for the tests that follow.
    sigil::NextFrameSerial() = 1;
}

// A new drawing holding frame _TOLVA_12_3 of the template, scanned; the
// template's placement record beside it.
cad::Database* sourceFrameDrawing(cad::Host& host, const sigil::StampTemplateEntry& entry,
                                  const std::vector<std::pair<std::string, std::string>>& attributes) {
    // Failures are reported as a null pointer, because a function with a result cannot use ASSERT.
    // Callers assert the pointer.
    if (host.editor().newDocument() != cad::RTNORM) return nullptr;
    cad::Database* db = host.editor().database();
    sigil::ModuleTemplateList() = {entry};
    sigil::State().framesCollected = true;
    sigil::ClearFrameList();
    // The record describes a sheet of 84100 by 59400 at 100 units to the millimetre, the same size
    // as the frame block added below.
    std::ofstream(sigiltest::TempFolder() + "S12_0.pt") << "0 84100 0 59400 100 1\n";
    sigiltest::AddFrameBlock(*db, "_TOLVA_12_3_84100_59400", {0, 0, 0}, {84100, 59400, 0},
                             sigiltest::TemplateTwelveTexts("S-01", "张三", "李四"));
    sigiltest::InsertFrame(*db, db->modelSpace(), "_TOLVA_12_3_84100_59400", {0, 0}, attributes);
    // The scan returns true when something went wrong. Asking for exactly one frame lets the tests
    // rely on index 0 being the source.
    if (sigil::ScanFramesInDatabase(*db) || sigil::FrameList().size() != 1) return nullptr;
    return db;
}

class FrameCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folders have to be set before the source drawing is made, since the helper writes
        // the placement record into the temporary folder.
        sigiltest::UseFolders(dir.path());
        // A frame already checked in (File 77).
        db = sourceFrameDrawing(host, sigiltest::TemplateTwelve(),
                                {{"Flag", "1"}, {"File", "77"}, {"Desc", ""}, {"A501", "某工程"}});
        ASSERT_TRUE(db);
        // With 9 far from the source's 3, the copy's name cannot be confused with the source's,
        // and a test can predict it.
        sigil::NextFrameSerial() = 9;
    }
    void TearDown() override {
        sigil::ModuleTemplateList().clear();
        sigil::ClearFrameList();
        sigil::NextFrameSerial() = 1;
    }
    // The directory is declared first and is therefore removed last, after the host and its
    // drawing are gone.
    zt::TempDir dir{"sigil-frame-copy"};
    cad::Host host{cad::HostOptions{}};
    cad::Database* db = nullptr;
    ui::TestDriver driver;
};

TEST_F(FrameCopyTest, ACopyIsAFrameOfItsOwnWithTheValuesAndNoCheckIn) {
    // The copy file is a side file: the SaveAs marker, which tells the
    // user's saves of the drawing from the module's, stays as it was.
    win::reg::SetString(win::reg::Hive::LocalMachine, sigil::kSaveAsKey, "", "0");
    // CopyFrame takes the index of the source and the displacement and returns the index of the
    // copy in the frame list. With a single frame present the copy is at 1.
    const int copy = sigil::CopyFrame(0, 100000, 0);
    ASSERT_EQ(copy, 1);
    EXPECT_EQ(sigil::ReadSaveAsFlag(), 0);
    EXPECT_TRUE(driver.Messages().empty());
    EXPECT_EQ(sigil::NextFrameSerial(), 10);
    EXPECT_TRUE(fs::exists(sigiltest::TempFolder() + "CopyBlock.dxf"));
    EXPECT_EQ(sigiltest::BlockTexts(*db, "_TOLVA_12_9_84100_59400"),
              (std::vector<std::string>{"图号:", "设计:", "S-01", "张三", "李四", "说明"}));
    // The scan finds both, the copy moved and not checked in.
    ASSERT_FALSE(sigil::ScanFramesInDatabase(*db));
    // The list is built anew from the drawing, so the checks below see what was really stored in
    // the copy and not just what CopyFrame kept in memory.
    ASSERT_EQ(sigil::FrameList().size(), 2u);
    const auto& c = sigil::FrameList()[1];
    auto* ref = db->get<cad::BlockReference>(c.blockRefId);
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->name, "_TOLVA_12_9_84100_59400");
    EXPECT_EQ(ref->position.x, 100000);
    // The source was checked in as 77. The copy starts at 0, so it does not pass for the same
    // checked-in file.
    EXPECT_EQ(c.fid, 0u);
    // The two signers come from two separate texts and are joined into one bracketed value, the
    // reverse of what building a frame does.
    EXPECT_EQ(c.values, (std::vector<std::string>{"某工程", "S-01", "[张三],[李四]"}));

    // The attribute editing that follows a copy edits the copy.
    driver.QueueDialog("CFrameEditDlg", [](ui::Dialog& d) {
        // Row 1 is the drawing number, the second value of the template. The handler is queued
        // before the command, because the dialog runs inside it.
        d.Item<ui::ListCtrl>(sigil::CFrameEditDlg::IDC_LIST)->UserClick(1);
        d.Item<ui::Edit>(sigil::CFrameEditDlg::IDC_VALUE)->UserType("S-02");
        d.PressButton(ui::IDOK);
    });
    sigil::EditFrameAttributes(true);
    EXPECT_EQ(sigiltest::BlockTexts(*db, "_TOLVA_12_9_84100_59400")[2], "S-02");
    // The source keeps its text because the copy has a definition of its own. A second reference
    // to the same block would have changed both.
    EXPECT_EQ(sigiltest::BlockTexts(*db, "_TOLVA_12_3_84100_59400")[2], "S-01");
}

// The builder bases a frame block on a corner of its outer border; the copy
// lands exactly the asked displacement away whatever that corner is.
TEST_F(FrameCopyTest, TheCopyLiesTheAskedDisplacementFromItsSource) {
    const cad::Point3d corners[] = {{84100, 0, 0}, {0, 59400, 0}, {84100, 59400, 0}, {0, 0, 0}};
    for (const cad::Point3d& corner : corners) {
        // Moving the base point shifts the drawn source, because its insertion point stays at the
        // origin. With (84100, 0) the source covers x from -84100 to 0, and the copy must cover
        // -34100 to 50000.
        db->block("_TOLVA_12_3_84100_59400")->basePoint = corner;
        const int copy = sigil::CopyFrame(0, 50000, -20000);
        ASSERT_GE(copy, 1);
        // The extents are compared, not the insertion points, since what has to be right is where
        // the sheets lie. Every round adds one more copy, so the returned index is used and not a
        // fixed 1.
        const auto source = cad::geometricExtents(*db, sigil::FrameList()[0].blockRefId);
        const auto copied = cad::geometricExtents(*db, sigil::FrameList()[static_cast<size_t>(copy)].blockRefId);
        ASSERT_TRUE(source && copied);
        EXPECT_NEAR(copied->min.x - source->min.x, 50000, 1e-6) << corner.x << "," << corner.y;
        EXPECT_NEAR(copied->min.y - source->min.y, -20000, 1e-6) << corner.x << "," << corner.y;
        EXPECT_NEAR(copied->max.x - source->max.x, 50000, 1e-6) << corner.x << "," << corner.y;
    }
}

TEST_F(FrameCopyTest, TwoFramesAndALineAreCopiedWithoutAttributeEditing) {
    sigiltest::AddFrameBlock(*db, "_TOLVA_12_4_84100_59400", {0, 0, 0}, {84100, 59400, 0},
                             sigiltest::TemplateTwelveTexts("S-04", "甲", "乙"));
    auto* second = sigiltest::InsertFrame(*db, db->modelSpace(), "_TOLVA_12_4_84100_59400", {0, 100000},
                                          {{"Flag", "0"}, {"File", "0"}, {"Desc", ""}});
    auto line = std::make_unique<cad::Line>();
    line->end = {10, 10, 0};
    auto* l = db->appendEntity(std::move(line));
    // The second frame was put into the drawing directly, so the list learns of it through this
    // scan.
    ASSERT_FALSE(sigil::ScanFramesInDatabase(*db));
    sigil::NextFrameSerial() = 9;
    auto& ed = host.editor();
    const cad::ObjectId first = sigil::FrameList()[0].blockRefId;
    // The inputs are queued in the order the command asks: the selection, an Enter that ends it,
    // the base point and the insertion point. The displacement is the difference of the last two,
    // here 500000 along x.
    ed.input().push(cad::InputItem::selection({first, second->id(), l->id()}));
    ed.input().pushEnter();
    ed.input().pushPoint({0, 0, 0});
    ed.input().pushPoint({500000, 0, 0});
    sigil::CopyFramesAndObjects();
    // The text after << is evaluated just when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
    // The insertion point is asked with the rubber band from the base point.
    const auto& prompts = ed.prompts();
    auto asked = std::find_if(prompts.begin(), prompts.end(),
                              [](const cad::PromptRecord& p) { return p.request.prompt == "\n请选择插入点:"; });
    ASSERT_NE(asked, prompts.end());
    ASSERT_TRUE(asked->request.base);
    EXPECT_EQ(*asked->request.base, (cad::Point3d{0, 0, 0}));
    // The two frames take serials 9 and 10 one after the other, which makes four frames together
    // with the sources.
    EXPECT_TRUE(db->block("_TOLVA_12_9_84100_59400"));
    EXPECT_TRUE(db->block("_TOLVA_12_10_84100_59400"));
    EXPECT_EQ(sigil::FrameList().size(), 4u);
    int lines = 0;
    for (cad::Handle h : db->modelSpace()->entities)
        if (auto* e = db->get<cad::Line>(h); e && !e->erased) {
            ++lines;
            // The copied line comes after the original in the model space, so the second one met
            // must end at 10 + 500000.
            if (lines == 2) {
                EXPECT_EQ(e->end.x, 500010);
            }
        }
    EXPECT_EQ(lines, 2);
}

// The copy's name is taken by a block left in the drawing: the internal
// error, and the command ends before the other objects are copied.
TEST_F(FrameCopyTest, ATakenCopyNameEndsTheCommand) {
    // The next serial is 9, so this empty block holds exactly the name the copy will ask for.
    db->addBlock("_TOLVA_12_9_84100_59400");
    auto line = std::make_unique<cad::Line>();
    line->end = {10, 10, 0};
    auto* l = db->appendEntity(std::move(line));
    auto& ed = host.editor();
    // The answer is prepared before the command, as the message waits for it in the middle of the
    // run.
    driver.Answer(ui::IDOK);
    ed.input().push(cad::InputItem::selection({sigil::FrameList()[0].blockRefId, l->id()}));
    ed.input().pushEnter();
    ed.input().pushPoint({0, 0, 0});
    ed.input().pushPoint({500000, 0, 0});
    sigil::CopyFramesAndObjects();
    EXPECT_EQ(driver.Messages().size(), 1u);
    EXPECT_TRUE(driver.Dialogs().empty());
    EXPECT_EQ(sigil::FrameList().size(), 1u);
    int lines = 0;
    for (cad::Handle h : db->modelSpace()->entities)
        if (auto* e = db->get<cad::Line>(h); e && !e->erased) ++lines;
    // One line means that the selected line was not copied: the failing frame ended the command
    // before its turn came.
    EXPECT_EQ(lines, 1);
}

// With a main window the mouse is held by it while the frames are copied,
// and given back also when a failing frame ends the command.
TEST_F(FrameCopyTest, TheMainWindowHoldsTheMouseWhileFramesAreCopied) {
    // Qt needs the application object before the first widget, and the window is shown because a
    // hidden widget cannot grab the mouse.
    ui::EnsureApplication();
    QWidget main;
    main.resize(400, 300);
    main.show();
    host.modules().setMainWindow(&main);
    // The taken name forces the error message, and that message is the one moment within the
    // copying at which the test can look at who holds the mouse.
    db->addBlock("_TOLVA_12_9_84100_59400");
    auto& ed = host.editor();
    bool held = false;
    driver.OnMessage([&](const ui::MessageRecord&) { held = QWidget::mouseGrabber() == &main; });
    driver.Answer(ui::IDOK);
    ed.input().push(cad::InputItem::selection({sigil::FrameList()[0].blockRefId}));
    ed.input().pushEnter();
    ed.input().pushPoint({0, 0, 0});
    ed.input().pushPoint({500000, 0, 0});
    sigil::CopyFramesAndObjects();
    // The window and the flag are local to this test, while the host and the driver live on until
    // the fixture ends. Both are detached here so that neither keeps a pointer to something gone.
    host.modules().setMainWindow(nullptr);
    driver.OnMessage({});
    ASSERT_EQ(driver.Messages().size(), 1u);
    EXPECT_TRUE(held);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST_F(FrameCopyTest, ACancelledPointCopiesNothing) {
    auto& ed = host.editor();
    ed.input().push(cad::InputItem::selection({sigil::FrameList()[0].blockRefId}));
    ed.input().pushEnter();
    // The cancel answers the first point request, after the selection was accepted, so the command
    // stops before a copy's name is made.
    ed.input().pushCancel();
    sigil::CopyFramesAndObjects();
    EXPECT_FALSE(db->block("_TOLVA_12_9_84100_59400"));
    EXPECT_NE(ed.history().find("操作取消"), std::string::npos);
}

// A copy stands as the sheet stands: turned a quarter turn clockwise when the
// source's box is taller than wide, but an A4-0 sheet built upright is
// turned when it lies. A frame turned by hand the other way comes out turned
// clockwise like every upright copy.
TEST(FrameCopyTurn, TheCopyIsTurnedByTheSourcesShape) {
    // The source's box decides. A frame of 84100 by 59400 turned either way is 59400 wide and
    // 84100 high, so its copy is turned by -90 degrees. For size code 40 with the vertical mark
    // the test is reversed: 21000 by 29700 standing upright gives 0, and laid down it gives -90
    // degrees. Without the mark the same sheet follows the general rule.
    struct Case {
        const char* what;
        cad::Point3d hi;
        double rotation;
        int sizeCode, vertical;
        double copyRotation;
    } cases[] = {
        {"lying A0", {84100, 59400, 0}, 0, 0, 0, 0},
        {"upright A0", {84100, 59400, 0}, -cad::kPi / 2, 0, 0, -cad::kPi / 2},
        {"upright A0 turned by hand", {84100, 59400, 0}, cad::kPi / 2, 0, 0, -cad::kPi / 2},
        {"A4-0 built upright", {21000, 29700, 0}, 0, 40, 1, 0},
        {"A4-0 built upright, laid down", {21000, 29700, 0}, -cad::kPi / 2, 40, 1, -cad::kPi / 2},
        {"A4-0 drawn upright without the option", {21000, 29700, 0}, 0, 40, 0, -cad::kPi / 2},
    };
    for (const Case& c : cases) {
        zt::TempDir dir{"sigil-frame-turn"};
        sigiltest::UseFolders(dir.path());
        cad::Host host{cad::HostOptions{}};
        ui::TestDriver driver;
        ASSERT_EQ(host.editor().newDocument(), cad::RTNORM);
        cad::Database* db = host.editor().database();
        sigil::ModuleTemplateList() = {sigiltest::TemplateTwelve()};
        sigil::State().framesCollected = true;
        sigil::ClearFrameList();
        std::ofstream(sigiltest::TempFolder() + "S12_0.pt") << "0 84100 0 59400 100 1\n";
        // The name has to carry the block's own sizes, because the copy's name is made from it by
        // changing the serial alone.
        const std::string name = "_TOLVA_12_3_" + std::to_string(long(c.hi.x)) + "_" + std::to_string(long(c.hi.y));
        sigiltest::AddFrameBlock(*db, name, {0, 0, 0}, c.hi, sigiltest::TemplateTwelveTexts("S-01", "张三", "李四"));
        sigiltest::InsertFrame(*db, db->modelSpace(), name, {0, 0, 0}, {{"Flag", "0"}, {"File", "0"}, {"Desc", ""}},
                               c.rotation);
        ASSERT_FALSE(sigil::ScanFramesInDatabase(*db)) << c.what;
        ASSERT_EQ(sigil::FrameList().size(), 1u) << c.what;
        // The inserted attributes say nothing about size code or the vertical mark, so both are
        // put into the record after the scan, which rebuilds the list.
        sigil::FrameList()[0].sizeCode = static_cast<uint8_t>(c.sizeCode);
        sigil::FrameList()[0].vertical = static_cast<uint8_t>(c.vertical);
        sigil::NextFrameSerial() = 9;
        ASSERT_EQ(sigil::CopyFrame(0, 100000, 0), 1) << c.what;
        auto* copy = db->get<cad::BlockReference>(sigil::FrameList()[1].blockRefId);
        ASSERT_TRUE(copy) << c.what;
        EXPECT_DOUBLE_EQ(copy->rotation, c.copyRotation) << c.what;
        EXPECT_EQ(copy->position.x, 100000) << c.what;
    }
    sigil::ModuleTemplateList().clear();
    sigil::ClearFrameList();
    sigil::NextFrameSerial() = 1;
}

// The review's link blocks leave the drawing from every space; others stay,
// the prefix compared as it is written.
TEST(ReviewReferenceBlocks, EveryLinkReferenceAndTheLinkBlockGo) {
    cad::Database db;
    for (const char* name : {"_Strakvel_", "_Strakvel_7", "_strakvel_8", "_TOLVA_12_3_84100_59400"}) db.addBlock(name);
    // The kept ids are looked up again after the removal, which shows that these very references
    // survived and not merely others with the same names.
    std::vector<cad::ObjectId> kept;
    sigiltest::InsertFrame(db, db.modelSpace(), "_Strakvel_", {0, 0, 0});
    sigiltest::InsertFrame(db, db.paperSpace(), "_Strakvel_7", {0, 0, 0});
    kept.push_back(sigiltest::InsertFrame(db, db.modelSpace(), "_strakvel_8", {0, 0, 0})->id());
    kept.push_back(sigiltest::InsertFrame(db, db.modelSpace(), "_TOLVA_12_3_84100_59400", {0, 0, 0})->id());
    sigiltest::InsertFrame(db, db.modelSpace(), "_Strakvel_7", {5, 5, 0});

    // The result counts removed references: one in model space to the plain block, and one in each
    // space to "_Strakvel_7". Definitions are not counted.
    EXPECT_EQ(sigil::RemoveReviewReferenceBlocks(db), 3);
    std::vector<std::string> left;
    for (auto* space : {db.modelSpace(), db.paperSpace()})
        for (cad::Handle h : space->entities)
            if (auto* r = db.get<cad::BlockReference>(h)) left.push_back(r->name);
    EXPECT_EQ(left, (std::vector<std::string>{"_strakvel_8", "_TOLVA_12_3_84100_59400"}));
    for (cad::ObjectId id : kept) EXPECT_TRUE(db.get<cad::BlockReference>(id));
    EXPECT_FALSE(db.block("_Strakvel_"));
    // The definition "_Strakvel_7" stays although its references are gone; of the two, just the
    // plain "_Strakvel_" is taken out with its reference.
    EXPECT_TRUE(db.block("_Strakvel_7"));
    // Nothing left to take: a second run changes nothing.
    EXPECT_EQ(sigil::RemoveReviewReferenceBlocks(db), 0);
}

// A loaded review reference leaves nothing behind: its definition and the
// definitions its drawing brought (the design drawing's frame) go with it.
TEST(ReviewReferenceBlocks, ALoadedReviewReferenceTakesItsDefinitionsAlong) {
    zt::TempDir dir("zunro-review-ref");
    const std::string design = dir.file("_Strakvel_12_999.dxf");
    {
        // The inner scope ends the design drawing once it is written, so what the other database
        // gets comes from the file.
        cad::Database d;
        d.addBlock("_TOLVA_12_3_84100_59400");
        sigiltest::InsertFrame(d, d.modelSpace(), "_TOLVA_12_3_84100_59400", {0, 0, 0});
        cad::writeDxfFile(d, design);
    }
    cad::Database db;
    ASSERT_TRUE(cad::attachXref(db, "_Strakvel_12_999", design));
    sigiltest::InsertFrame(db, db.modelSpace(), "_Strakvel_12_999", {0, 0, 0});
    // Attaching brings the design's frame in under its plain name. Without this check the later
    // absence of that block would prove nothing.
    ASSERT_TRUE(db.block("_TOLVA_12_3_84100_59400"));
    EXPECT_EQ(sigil::RemoveReviewReferenceBlocks(db), 1);
    EXPECT_FALSE(db.block("_Strakvel_12_999"));
    EXPECT_FALSE(db.block("_TOLVA_12_3_84100_59400"));
    EXPECT_TRUE(db.modelSpace()->entities.empty());
}

// The drawing's own frame block, which it defines but does not insert, is not
// the review drawing's: the design drawing's frame of that name was never
// loaded, and the check-in's cleanup leaves the drawing's.
TEST(ReviewReferenceBlocks, TheDrawingsOwnBlockOfTheSameNameStays) {
    zt::TempDir dir("zunro-review-ref");
    const std::string design = dir.file("_Strakvel_12_999.dxf");
    const std::string frame = "_TOLVA_12_3_84100_59400";
    {
        cad::Database d;
        d.addBlock(frame);
        sigiltest::InsertFrame(d, d.modelSpace(), frame, {0, 0, 0});
        cad::writeDxfFile(d, design);
    }
    cad::Database db;
    auto own = std::make_unique<cad::Line>();
    own->end = {420, 297, 0};
    // The drawing's own frame block must exist before the reference is attached, for then the name
    // is already taken and the design's block of that name is not loaded. The handle is kept to
    // recognise this very line later.
    const cad::Handle line = db.appendEntity(db.addBlock(frame), std::move(own))->handle;
    ASSERT_TRUE(cad::attachXref(db, "_Strakvel_12_999", design));
    sigiltest::InsertFrame(db, db.modelSpace(), "_Strakvel_12_999", {0, 0, 0});
    EXPECT_EQ(sigil::RemoveReviewReferenceBlocks(db), 1);
    EXPECT_FALSE(db.block("_Strakvel_12_999"));
    ASSERT_TRUE(db.block(frame));
    // The contents are compared and not just the name, so a block emptied or replaced by the
    // design's would be noticed.
    EXPECT_EQ(db.block(frame)->entities, std::vector<cad::Handle>{line});
}

// Bar codes are counted in the database, so this fixture needs an engine besides the drawing and
// the template.
class FrameCopyBarCodeTest : public zt::DataLayerTest {
protected:
    void SetUp() override {
        zt::DataLayerTest::SetUp();
        if (IsSkipped()) return;
        sql("DELETE FROM code_rule");
        // The counter starts from a short number, so the test also sees the padding: 123 becomes
        // 0000000123.
        sql("INSERT INTO code_rule (id, newvalue) VALUES (1, '123')");
        auto entry = sigiltest::TemplateTwelve();
        // The bar code is the template's fourth value, index 3 in a frame's values, and its "5"
        // points at the sixth text of the block.
        sigil::AddTemplateAttr(entry, "条形码", 520, "", "", "5", "0");
        db = sourceFrameDrawing(host, entry, {{"Flag", "0"}, {"File", "0"}, {"Desc", ""}});
        ASSERT_TRUE(db);
    }
    void TearDown() override {
        sigil::ModuleTemplateList().clear();
        sigil::ClearFrameList();
        sigil::NextFrameSerial() = 1;
        zt::DataLayerTest::TearDown();
    }
    cad::Host host{cad::HostOptions{}};
    cad::Database* db = nullptr;
    ui::TestDriver driver;
};

TEST_P(FrameCopyBarCodeTest, TheCopyGetsTheNextBarCode) {
    sigil::NextFrameSerial() = 9;
    ASSERT_EQ(sigil::CopyFrame(0, 0, 100000), 1);
    ASSERT_TRUE(db->block("_TOLVA_12_9_84100_59400"));
    EXPECT_TRUE(driver.Messages().empty());
    // The copy gets the stored number, filled up to ten digits and set between asterisks, as the
    // grabbed text shows it too.
    EXPECT_EQ(sigil::FrameList()[1].values[3], "*0000000123*");
    // The source's text keeps its own; the copy's grabbed text shows the new one.
    EXPECT_EQ(sigiltest::BlockTexts(*db, "_TOLVA_12_3_84100_59400")[5], "说明");
    EXPECT_EQ(sigiltest::BlockTexts(*db, "_TOLVA_12_9_84100_59400")[5], "*0000000123*");
    // The number is raised after it is given out, so the next copy cannot receive the same code.
    // It is stored with its leading zeros.
    EXPECT_EQ(column("SELECT newvalue FROM code_rule WHERE id = 1"), (std::vector<std::string>{"0000000124"}));
}

ZT_INSTANTIATE_ENGINES(FrameCopyBarCodeTest);

}  // namespace
