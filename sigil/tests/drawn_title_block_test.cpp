// A title block drawn as a user draws one, carried through every step that
// follows: CSTAMP makes the template of the ten drawings, the project's set
// is stored as the administration program stores it, STAMP places a frame
// with typed values on a drawing, FSTAMP is opened and closed and then checks
// the frame in. What is stored is what the drawing holds: every entity inside
// the frame window in the frame's file, the project's and the typed values in
// DrAttributes and in the stored name. zCopy then copies the frame by the
// displacement asked. On both engines.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/editor.h"
#include "cad/entities.h"
#include "cad/operations.h"
#include "checkin_dialog.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/statements.h"
#include "frame_edit.h"
#include "frame_fixture.h"
#include "frame_request_dialog.h"
#include "frames.h"
#include "host.h"
#include "sigil_support.h"
#include "title_block_road.h"
#include "template_creation_dlg.h"
#include "template_list.h"
#include "testing/fit_watch.h"
#include "testing/frame_drawings.h"
#include "testing/fixtures.h"
#include "testing/python.h"
#include "testing/system_catalog.h"
#include "ui/app.h"
#include "ui/controls.h"
#include "ui/list_ctrl.h"
#include "ui/test_driver.h"

namespace {

using namespace sigiltest;

constexpr const char* kProject = kRoadProject;
constexpr const char* kNumber = kRoadNumber;
constexpr const char* kKind = kRoadKind;
constexpr const char* kName = kRoadName;
constexpr const char* kDrawingNo = kRoadDrawingNo;

class DrawnTitleBlockTest : public TitleBlockRoad {
protected:
    // The stored frame file as an independent reader counts its model space.
    std::string storedEntityCount() {
        const std::string path = dir.file("stored.dxf");
        if (!writeStoredDrawing(path)) return "not one row";
        std::string out;
        zt::RunPython({"-c",
                       "import ezdxf,sys; d=ezdxf.readfile(sys.argv[1]); print(len(d.modelspace()))", path},
                      &out);
        return out;
    }

    void walk(Outline outline, SetHandles handles) {
        // A walk that checks every dialog and box it meets, whole.
        std::unique_ptr<zt::FitWatch> watch;
        if (checkFit) watch = std::make_unique<zt::FitWatch>(driver, false);
        struct Report {
            std::unique_ptr<zt::FitWatch>& watch;
            ~Report() {
                if (!watch) return;
                watch->Report();
                EXPECT_TRUE(watch->seen().count("CCheckinDlg"));
                EXPECT_GE(watch->boxes(), 1);
            }
        } report{watch};
        drawFiles(outline);
        ASSERT_EQ(host.modules().load(sigiltest::PluginPath("Sigil2000.so")), cad::RTNORM) << host.editor().history();
        auto& ed = host.editor();
        ASSERT_EQ(ed.openDocument(drawing), cad::RTNORM);
        createTemplate();
        EXPECT_FALSE(ed.document()->modified()) << "CSTAMP leaves the drawing as its file holds it";
        storeProjectSet(handles);

        // STAMP: an A1 sheet at 1 : 100 with its lower right corner at
        // (84100, 0), the drawing's name and number typed.
        std::map<std::string, std::string> offered = placeFrame();
        EXPECT_EQ(offered["项目名称"], kProject);
        EXPECT_EQ(offered["项目编号"], kNumber);
        EXPECT_EQ(offered["设计人"], "李四");
        cad::BlockReference* frame = onlyFrame();
        ASSERT_TRUE(frame) << ed.history();
        const auto sheet = cad::geometricExtents(*ed.database(), frame->id());
        ASSERT_TRUE(sheet);
        EXPECT_NEAR(sheet->min.x, 0, 1e-6);
        EXPECT_NEAR(sheet->max.x, 84100, 1e-6);
        const auto texts = sigiltest::BlockTexts(*ed.database(), frame->name);
        for (const char* typed : {kName, kDrawingNo, "李四"})
            EXPECT_NE(std::find(texts.begin(), texts.end(), typed), texts.end()) << typed;

        // FSTAMP opened and closed again: nothing of the frame changes.
        const auto before = FrameState(*ed.database(), *frame);
        const std::string frameHandle = std::to_string(frame->handle);
        driver.QueueDialog("CCheckinDlg", [](ui::Dialog& d) { d.PressButton(ui::IDCANCEL); });
        driver.Answers({ui::IDOK, ui::IDOK});
        ASSERT_EQ(ed.runCommand("FSTAMP"), cad::RTNORM) << ed.history();
        EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
        frame = onlyFrame();
        ASSERT_TRUE(frame);
        EXPECT_EQ(FrameState(*ed.database(), *frame), before);
        EXPECT_EQ(count("drfiles"), 0);
        EXPECT_FALSE(ed.document()->modified()) << "saved by FSTAMP, changed by nothing since";
        driver.ClearMessages();

        // FSTAMP checks the frame in.
        const int inside = entitiesInside(*sheet);
        EXPECT_EQ(inside, 1 + 2 + (outline == Outline::FourLines ? 4 : 1) + 1);
        const std::vector<std::string> said = checkInFrames();
        ASSERT_FALSE(said.empty());
        EXPECT_EQ(said.back(), "1 图框入库");
        EXPECT_EQ(storedEntityCount(), std::to_string(inside) + "\n");
        // The drawing FSTAMP left saved goes without a question; opened
        // again, it is the one checked in.
        int asked = 0;
        ed.askSaveChanges = [&asked](const std::string&) {
            ++asked;
            return cad::Editor::SaveAnswer::Cancel;
        };
        ed.input().pushScript("OPEN\n" + drawing + "\n");
        EXPECT_EQ(ed.runQueued(), cad::RTNORM) << ed.history();
        ed.askSaveChanges = nullptr;
        EXPECT_EQ(asked, 0);
        EXPECT_EQ(row("SELECT a1, a2, a6, a7, a8, a5 FROM drattributes", 6),
                  (std::vector<std::string>{kProject, kNumber, kKind, kDrawingNo, kName, "李四"}));
        const std::string fid = row("SELECT fid FROM drfiles", 1).at(0);
        EXPECT_EQ(row("SELECT name FROM drfiles", 1).at(0),
                  std::string(kProject) + "_" + kKind + "_" + kName + "_" + fid);
        // The drawing keeps its values; the frame now names its stored
        // drawing and is marked as chosen for check-in.
        frame = onlyFrame();
        ASSERT_TRUE(frame);
        EXPECT_EQ(std::to_string(frame->handle), frameHandle);
        auto after = FrameState(*ed.database(), *frame);
        for (auto& s : after) {
            if (s == "File=" + fid) s = "File=0";
            if (s == "Flag=4") s = "Flag=0";
        }
        EXPECT_EQ(after, before);
        driver.ClearMessages();

        // zCopy of the frame from (0, 0) to (50000, 0).
        const cad::ObjectId source = frame->id();
        ed.setImpliedSelection({source});
        ed.input().pushPoint({0, 0, 0});
        ed.input().pushPoint({50000, 0, 0});
        driver.QueueDialog("CFrameEditDlg", [](ui::Dialog& d) { d.PressButton(ui::IDOK); });
        ASSERT_EQ(ed.runCommand("zCopy"), cad::RTNORM) << ed.history();
        EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
        cad::BlockReference* copy = nullptr;
        auto* db = ed.database();
        for (cad::Handle h : db->modelSpace()->entities)
            if (auto* r = db->get<cad::BlockReference>(h); r && r->name.rfind("_TOLVA_", 0) == 0 && r->id() != source)
                copy = r;
        ASSERT_TRUE(copy) << ed.history();
        const auto copied = cad::geometricExtents(*db, copy->id());
        ASSERT_TRUE(copied);
        EXPECT_NEAR(copied->min.x - sheet->min.x, 50000, 1e-6);
        EXPECT_NEAR(copied->min.y - sheet->min.y, 0, 1e-6);
        EXPECT_NEAR(copied->max.x - sheet->max.x, 50000, 1e-6);
        EXPECT_NEAR(copied->max.y - sheet->max.y, 0, 1e-6);
    }

    bool checkFit = false;
};

TEST_P(DrawnTitleBlockTest, AClosedRectangleWithTheSetOfAnOlderAdministration) {
    walk(Outline::ClosedPolyline, SetHandles::ZeroForTheRest);
}

TEST_P(DrawnTitleBlockTest, FourLinesWithTheSetStoredToday) { walk(Outline::FourLines, SetHandles::NoneForTheRest); }

// The same road with every dialog (the check-in list with its frame's
// values) and every box ("1 图框入库") checked whole.
TEST_P(DrawnTitleBlockTest, EveryDialogAndBoxOfTheRoadReadsWhole) {
    checkFit = true;
    walk(Outline::FourLines, SetHandles::NoneForTheRest);
}

// Two old-style polylines with an arc each drawn on the road's drawing: the
// one whose arc hangs out under the sheet (its points inside it) stays out
// of the stored drawing, the one wholly inside goes in, as an independent
// reader reads the stored file.
TEST_P(DrawnTitleBlockTest, APolylineWhoseArcHangsOutOfTheSheetStaysOut) {
    drawFiles(Outline::FourLines);
    {
        auto plan = cad::readDxfFile(drawing);
        // Each arc sags 5000 below its chord.
        for (double y : {1100.0, 50000.0}) zt::AddArcPolyline(*plan, {20000, y, 0}, {30000, y, 0}, 1);
        cad::writeDxfFile(*plan, drawing);
    }
    ASSERT_EQ(host.modules().load(sigiltest::PluginPath("Sigil2000.so")), cad::RTNORM) << host.editor().history();
    ASSERT_EQ(host.editor().openDocument(drawing), cad::RTNORM);
    createTemplate();
    storeProjectSet(SetHandles::NoneForTheRest);
    sigil::ModuleTemplateList().clear();
    placeFrame();
    const std::vector<std::string> said = checkInFrames();
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back(), "1 图框入库");
    const std::string path = dir.file("stored.dxf");
    ASSERT_TRUE(writeStoredDrawing(path));
    std::string out;
    zt::RunPython({"-c",
                   "import ezdxf,sys\n"
                   "m=ezdxf.readfile(sys.argv[1]).modelspace()\n"
                   "print([[round(v.dxf.location.y) for v in p.vertices] for p in m.query('POLYLINE')])\n",
                   path},
                  &out);
    EXPECT_EQ(out, "[[50000, 50000]]\n");
}

ZT_INSTANTIATE_ENGINES(DrawnTitleBlockTest);

}  // namespace
