// Paper codes of frame sizes, and the frame copy walked in drafthost: the
// copy gets the running number after the frame list (placeholders
// included) and title-block and seal definitions of its own, which an
// independent reader finds in the saved file.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "app.h"
#include "cad/dxf.h"
#include "cad/entities.h"
#include "frame_drawing.h"
#include "tessel_support.h"
#include "testing/python.h"

namespace {

TEST(PaperCodes, ExactAndNearestSizes) {
    struct Case {
        int longSide, shortSide;
        const char* code;
        const char* digit;  // of a frame of these sides
    } cases[] = {
        {1189, 841, "00", "0"}, {1783, 841, "03", "0"}, {841, 594, "10", "1"}, {1682, 594, "14", "1"},
        {630, 297, "31", "3"},  {297, 210, "40", "4"},
        // Other sizes: the digit of the nearest sheet, the class by the short side.
        {700, 500, "58", "2"},  {841, 1189, "58", "0"}, {1300, 860, "58", "0"}, {300, 200, "58", "4"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tessel::PaperCodeForSize(c.longSide, c.shortSide), c.code) << c.longSide << " x " << c.shortSide;
        EXPECT_EQ(tessel::PaperDigit(c.longSide * 100, c.shortSide * 100), c.digit)
            << c.longSide << " x " << c.shortSide;
    }
    struct Nearest {
        int shortSide, longSide, code;
    } nearest[] = {
        {500, 700, 21},
        {717, 1189, 12},  // 717 is one nearer to 594 than to 841
        {507, 600, 20},   // 507 lies as near to 594 as to 420: the smaller sheet
        {590, 1700, 14},  // the last length wins against the first
        {300, 525, 30},   // 420 and 630 equally near: the first
        {297, 2000, 32},
        {100, 100, 40},
    };
    for (const auto& n : nearest)
        EXPECT_EQ(tessel::NearestPaperCode(n.shortSide, n.longSide), n.code) << n.shortSide << " x " << n.longSide;
}

class FrameCopy : public tt::TesselTest {};

TEST_P(FrameCopy, CopyGetsTheNextRunningNumberAndBlocksOfItsOwn) {
    sql("INSERT INTO stemplates (sid, sname, pid, tag) VALUES (3, 'T3', 1, 1)");
    const std::string module = installModule(tt::Beside::Vaultdb);
    newHost();
    const std::string path = dir.file("frames.dxf");
    ASSERT_EQ(ed().saveAs(path), cad::RTNORM);
    // The first frame block has the running number 3: three placeholders come first.
    tt::AddFrame(*ed().database(), 3, 0, "0");
    cad::ObjectId frame = ed().lastEntity()->id();
    int edited = 0;
    tt::QueueFrameCopy(ed(), *driver, {frame}, "0,0\n1000,0\n", edited);
    ASSERT_EQ(host_->modules().load(module), cad::RTNORM);
    EXPECT_EQ(ed().failedCommands(), 0) << ed().history();
    EXPECT_EQ(edited, 1) << "the frame attribute dialog follows the copy";
    EXPECT_TRUE(driver->Messages().empty()) << driver->MessageTexts().front();

    cad::Database& db = *ed().database();
    ASSERT_NE(db.block(tt::FrameBlockName(4)), nullptr) << ed().history();
    ASSERT_NE(db.block(tt::TitleBlockName(4)), nullptr);
    ASSERT_NE(db.block(tt::SealBlockName(4)), nullptr);
    ASSERT_EQ(ed().save(), cad::RTNORM);

    const std::string script =
        "import ezdxf,sys,json\n"
        "d=ezdxf.readfile(sys.argv[1])\n"
        "out={}\n"
        "for n in sys.argv[2:]:\n"
        "  b=d.blocks.get(n)\n"
        "  out[n]=[[e.dxftype(), e.dxf.name if e.dxftype()=='INSERT' else (e.dxf.text if e.dxftype()=='TEXT' else '')] for e in b] if b else None\n"
        "ins=[e for e in d.modelspace() if e.dxftype()=='INSERT' and e.dxf.name==sys.argv[2]]\n"
        "out['insert']=[list(ins[0].dxf.insert)[:2], {a.dxf.tag:a.dxf.text for a in ins[0].attribs}] if ins else None\n"
        "out['errors']=len(d.audit().errors)\n"
        "print(json.dumps(out, sort_keys=True))\n";
    std::string got;
    zt::RunPython({"-c", script, path, tt::FrameBlockName(4), tt::TitleBlockName(4), tt::SealBlockName(4),
                   tt::TitleBlockName(3)},
                  &got);
    // The new frame nests the new title block and the new seal.
    EXPECT_NE(got.find("\"" + tt::FrameBlockName(4) + "\": [[\"LINE\", \"\"], [\"INSERT\", \"" + tt::TitleBlockName(4) +
                       "\"], [\"INSERT\", \"" + tt::SealBlockName(4) + "\"]"),
              std::string::npos)
        << got;
    EXPECT_NE(got.find("\"" + tt::TitleBlockName(4) + "\": [[\"TEXT\", \"T0\"], [\"MTEXT\", \"\"], [\"TEXT\", \"T2\"]]"),
              std::string::npos)
        << got;
    EXPECT_NE(got.find("\"" + tt::TitleBlockName(3) + "\": [[\"TEXT\", \"T0\"]"), std::string::npos)
        << "the old title block keeps its entities " << got;
    EXPECT_NE(got.find("\"" + tt::SealBlockName(4) + "\": [[\"LINE\", \"\"]]"), std::string::npos) << got;
    EXPECT_NE(got.find("\"insert\": [[1000.0, 0.0], {"), std::string::npos) << got;
    EXPECT_NE(got.find("\"SCALE\": \"1.000000\""), std::string::npos) << got;
    EXPECT_NE(got.find("\"errors\": 0"), std::string::npos) << got;
}

TEST_P(FrameCopy, SelectionWithoutFramesAndCancelledPoints) {
    sql("INSERT INTO stemplates (sid, sname, pid, tag) VALUES (3, 'T3', 1, 1)");
    const std::string module = installModule(tt::Beside::Vaultdb);
    struct Case {
        const char* name;
        const char* points;  // after the selection
        bool frame;
        std::vector<std::string> messages;
        const char* printed;
    } cases[] = {
        {"no frame selected", "0,0\n10,0\n", false, {"您选择的实体不是系统图框！"}, nullptr},
        {"base point cancelled", "^C\n", true, {}, "操作取消\n"},
        {"insertion point empty", "0,0\n\n", true, {}, "操作取消\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        newHost();
        driver->ClearMessages();
        tt::AddFrame(*ed().database(), 0, 0, "0");
        cad::ObjectId picked = ed().lastEntity()->id();
        if (!c.frame) {
            auto line = std::make_unique<cad::Line>();
            line->end = {5, 5, 0};
            picked = ed().database()->appendEntity(std::move(line))->id();
        }
        ed().input().pushScript("ZCOPY\n");
        ed().input().push(cad::InputItem::selection({picked}));
        ed().input().pushScript(std::string("\n") + c.points);
        host_->modules().load(module);
        EXPECT_EQ(driver->MessageTexts(), c.messages);
        if (c.printed) {
            EXPECT_NE(ed().history().find(c.printed), std::string::npos) << ed().history();
        }
        EXPECT_EQ(ed().database()->block(tt::FrameBlockName(1)), nullptr);
    }
}

TEST_P(FrameCopy, AFailedCopyIsReportedAndAddsNoFrameListEntry) {
    sql("INSERT INTO stemplates (sid, sname, pid, tag) VALUES (3, 'T3', 1, 1)");
    const std::string module = installModule(tt::Beside::Vaultdb);
    newHost();
    cad::Database& db = *ed().database();
    // Frame 0 nests a seal with nothing to copy: its copy cannot be made.
    tt::AddFrame(db, 0, 0, "0");
    const cad::ObjectId broken = ed().lastEntity()->id();
    db.block(tt::SealBlockName(0))->entities.clear();
    tt::AddFrame(db, 1, 100000, "0");
    const cad::ObjectId good = ed().lastEntity()->id();
    int edited = 0;
    tt::QueueFrameCopy(ed(), *driver, {broken, good}, "0,0\n0,100000\n", edited);
    ASSERT_EQ(host_->modules().load(module), cad::RTNORM);
    EXPECT_NE(ed().history().find("图框" + tt::FrameBlockName(0) + "复制失败！"), std::string::npos) << ed().history();
    // The failed copy took no running number and left no blocks: the good
    // frame's copy is number 2, the entry after the two frames.
    EXPECT_NE(db.block(tt::FrameBlockName(2)), nullptr) << ed().history();
    EXPECT_NE(db.block(tt::TitleBlockName(2)), nullptr);
    EXPECT_EQ(db.block(tt::FrameBlockName(3)), nullptr);
    EXPECT_EQ(db.block(tt::TitleBlockName(3)), nullptr);
    EXPECT_EQ(db.block(tt::SealBlockName(3)), nullptr);
    int inserts = 0;
    for (cad::Handle h : db.modelSpace()->entities)
        if (auto* r = db.get<cad::BlockReference>(h); r && !r->erased && r->name.rfind("_TOLVA_", 0) == 0) ++inserts;
    EXPECT_EQ(inserts, 3);
    EXPECT_EQ(edited, 1) << "the attribute dialog follows the copy that was made";
    for (const auto& f : driver->Faults()) ADD_FAILURE() << f;
    EXPECT_TRUE(driver->Messages().empty()) << driver->MessageTexts().front();
}

ZT_INSTANTIATE_ENGINES(FrameCopy);

}  // namespace
