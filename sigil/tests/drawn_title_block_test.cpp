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
#include "template_creation_dlg.h"
#include "template_list.h"
#include "testing/fit_watch.h"
#include "testing/fixtures.h"
#include "testing/system_catalog.h"
#include "ui/app.h"
#include "ui/controls.h"
#include "ui/list_ctrl.h"
#include "ui/test_driver.h"

namespace {

// How the title block's outline is drawn.
enum class Outline { ClosedPolyline, FourLines };
// How the administration program stored the project's set: an older one
// names text 0 for every attribute the template grabs nothing for.
enum class SetHandles { ZeroForTheRest, NoneForTheRest };

constexpr const char* kProject = "滨江花园";
constexpr const char* kNumber = "BJ-2024";
constexpr const char* kKind = "建施";
constexpr const char* kName = "一层平面图";
constexpr const char* kDrawingNo = "JS-01";

void addText(cad::Database& db, const std::string& text, double x, double y, double height) {
    auto t = std::make_unique<cad::Text>();
    t->text = text;
    t->position = {x, y, 0};
    t->height = height;
    db.appendEntity(std::move(t));
}

void addLine(cad::Database& db, double x1, double y1, double x2, double y2) {
    auto l = std::make_unique<cad::Line>();
    l->start = {x1, y1, 0};
    l->end = {x2, y2, 0};
    db.appendEntity(std::move(l));
}

void addRectangle(cad::Database& db, Outline outline, double x0, double y0, double x1, double y1) {
    if (outline == Outline::FourLines) {
        addLine(db, x0, y0, x1, y0);
        addLine(db, x1, y0, x1, y1);
        addLine(db, x1, y1, x0, y1);
        addLine(db, x0, y1, x0, y0);
        return;
    }
    auto pl = std::make_unique<cad::LwPolyline>();
    pl->points = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    pl->setClosed(true);
    db.appendEntity(std::move(pl));
}

// The title block of 180 x 50 mm at 1 : 100, in drawing units: its outline,
// two dividing lines, labels and the placeholders the template binds.
std::unique_ptr<cad::Database> titleBlock(Outline outline) {
    auto db = std::make_unique<cad::Database>();
    addRectangle(*db, outline, 0, 0, 18000, 5000);
    addLine(*db, 6000, 0, 6000, 5000);
    addLine(*db, 0, 2500, 18000, 2500);
    addText(*db, "第 1 版", 500, 500, 350);
    addText(*db, "日期", 500, 3000, 350);
    addText(*db, "设计", 6500, 500, 350);
    addText(*db, "图名", 6500, 3000, 500);
    addText(*db, "图号", 12500, 3000, 500);
    return db;
}

std::unique_ptr<cad::Database> countersign() {
    auto db = std::make_unique<cad::Database>();
    addRectangle(*db, Outline::FourLines, 0, 0, 2000, 3000);
    addText(*db, "会签", 200, 200, 300);
    return db;
}

int rowNamed(ui::ListCtrl& list, const std::string& name) {
    for (int r = 0; r < list.GetItemCount(); ++r)
        if (list.GetItemText(r, 0) == name) return r;
    return -1;
}

// Every attribute of a reference and every text of its block: what a
// command that only looks must leave as it was.
std::vector<std::string> frameState(const cad::Database& db, const cad::BlockReference& ref) {
    std::vector<std::string> state;
    for (const auto* a : db.attributes(ref)) state.push_back(a->tag + "=" + a->text);
    for (const auto& t : sigiltest::BlockTexts(db, ref.name)) state.push_back("text " + t);
    return state;
}

class DrawnTitleBlockTest : public zt::DataLayerTest {
protected:
    void SetUp() override {
        zt::DataLayerTest::SetUp();
        if (IsSkipped()) return;
        ui::EnsureApplication();
        for (const char* t : {"projects", "project_levels", "stemplates", "stattribute", "stfiles", "stconfig"})
            sql(std::string("DELETE FROM ") + t);
        sql("INSERT INTO users (userid, firstname, loginname, priority) VALUES (901, '李四', 'lisi', 0)");
        sql("INSERT INTO role_user (roleid, userid) VALUES (77, 901)");
        sql("INSERT INTO role_right (roleid, rightid) VALUES (77, 32)");
        sql("INSERT INTO role_right (roleid, rightid) VALUES (77, 112)");
        exec("INSERT INTO projects (id, name, prjnumber, prjchildnumber, pstatus) VALUES (10, ?, ?, '', 0)",
             {std::string(kProject), std::string(kNumber)});
        sql("INSERT INTO project_levels (ccode, pcode) VALUES (10, 0)");
        sql("INSERT INTO assign (pid, userid, wid, specialty) SELECT 10, 901, id, 3 FROM wstage WHERE attrid IN "
            "(SELECT id FROM attributes WHERE required = 5)");
        sql("UPDATE code_rule SET newvalue = '123' WHERE id = 1");
        setSetting("ShowPaperSype", "0");
        setSetting("ProjChildNumber", "0");
        sigiltest::LogIn(901);
        sigiltest::SetSpecialty("3");
    }
    void TearDown() override {
        host.modules().unload("Sigil2000.so");
        sigil::ModuleTemplateList().clear();
        sigil::ClearFrameList();
        zt::DataLayerTest::TearDown();
    }

    // The ten files, and the drawing to be stamped: a plan inside the sheet
    // and a note beside it.
    void drawFiles(Outline outline) {
        for (int k = 0; k < 5; ++k) {
            const std::string n = std::to_string(k);
            cad::writeDxfFile(*titleBlock(outline), dir.file("stamp_a" + n + ".dxf"));
            cad::writeDxfFile(*countersign(), dir.file("seal_a" + n + ".dxf"));
        }
        cad::Database plan;
        addRectangle(plan, Outline::ClosedPolyline, 10000, 10000, 40000, 40000);
        addRectangle(plan, outline, 45000, 10000, 60000, 30000);
        auto circle = std::make_unique<cad::Circle>();
        circle->center = {25000, 25000, 0};
        circle->radius = 5000;
        plan.appendEntity(std::move(circle));
        addText(plan, "客厅", 20000, 45000, 500);
        addLine(plan, 100000, 0, 110000, 10000);  // outside the sheet
        cad::writeDxfFile(plan, drawing);
    }

    // CSTAMP as a user walks it: the ten files, the parameters as offered,
    // 图名, 图号 and 设计人 bound to their placeholders.
    void createTemplate() {
        driver.QueueDialog("CTemplateNoticeDlg", [](ui::Dialog& d) { d.PressButton(ui::IDOK); });
        driver.QueueDialog("CTemplateFilesDlg", [this](ui::Dialog& d) {
            for (int k = 0; k < 5; ++k) {
                const std::string n = std::to_string(k);
                d.SetDlgItemText(sigil::CTemplateFilesDlg::kStampEdits[k], dir.file("stamp_a" + n + ".dxf"));
                d.SetDlgItemText(sigil::CTemplateFilesDlg::kSealEdits[k], dir.file("seal_a" + n + ".dxf"));
            }
            d.PressButton(ui::IDOK);
        });
        driver.QueueDialog("CTemplateParamsDlg", [](ui::Dialog& d) { d.PressButton(ui::IDOK); });
        driver.QueueDialog("CNewTemplateDlg", [](ui::Dialog& d) {
            auto& list = *d.Item<ui::ListCtrl>(sigil::CNewTemplateDlg::IDC_ATTRIBUTES);
            auto& values = *d.Item<ui::ListBox>(sigil::CNewTemplateDlg::IDC_VALUE_LIST);
            for (const auto& [attribute, text] : std::vector<std::pair<std::string, std::string>>{
                     {"图名", "图名"}, {"图号", "图号"}, {"设计人", "设计"}}) {
                list.UserClick(rowNamed(list, attribute));
                values.SetCurSel(values.FindStringExact(-1, text));
                d.PressButton(sigil::CNewTemplateDlg::IDC_ADD_VALUE);
                EXPECT_EQ(list.GetItemText(rowNamed(list, attribute), 1), text);
            }
            d.SetDlgItemText(sigil::CNewTemplateDlg::IDC_NAME, "院标准图框");
            d.PressButton(ui::IDOK);
        });
        driver.Answer(ui::IDOK);
        ASSERT_EQ(host.editor().runCommand("CSTAMP"), cad::RTNORM) << host.editor().history();
        ASSERT_EQ(driver.MessageTexts(), std::vector<std::string>{"创建图签模板成功"}) << host.editor().history();
        driver.ClearMessages();
    }

    // The project's set as the administration program stores it: one row per
    // attribute with the project's values, the template's handles for the
    // grabbed ones.
    void storeProjectSet(SetHandles handles) {
        const auto system = row("SELECT sid, sfid FROM stemplates WHERE tag = 0", 2);
        ASSERT_EQ(system.size(), 2u);
        const int sid = std::stoi(system[0]), sfid = std::stoi(system[1]);
        exec("INSERT INTO stemplates (sid, sname, description, tag, sfid, pid) VALUES (?, ?, ' ', 1, ?, 10)",
             {sid + 1, std::string(kProject), sfid});
        std::map<int, std::string> grabbed;
        {
            auto c = dbops::Conn::PerCall();
            const auto rows = dbops::stmt::Rows(c, "SELECT aid, handle FROM stattribute WHERE sid = ?", {sid}, 2);
            ASSERT_TRUE(rows);
            for (const auto& r : *rows) grabbed[dbops::stmt::IntOf(r[0])] = dbops::stmt::Text(r[1]);
        }
        ASSERT_EQ(grabbed.size(), 3u);
        const std::map<int, std::string> values = {{1, kProject}, {2, kNumber}, {6, kKind}};
        for (int aid = 1; aid <= 18; ++aid) {
            const auto g = grabbed.find(aid);
            const adodb::Variant handle = g != grabbed.end()                     ? adodb::Variant(g->second)
                                          : handles == SetHandles::ZeroForTheRest ? adodb::Variant(std::string("0"))
                                                                                  : adodb::Variant();
            const auto v = values.find(aid);
            exec("INSERT INTO stattribute (sid, aid, handle, dvalue) VALUES (?, ?, ?, ?)",
                 {sid + 1, aid, handle, v == values.end() ? std::string() : v->second});
        }
    }

    cad::BlockReference* onlyFrame() {
        cad::BlockReference* found = nullptr;
        auto* db = host.editor().database();
        for (cad::Handle h : db->modelSpace()->entities)
            if (auto* r = db->get<cad::BlockReference>(h); r && r->name.rfind("_TOLVA_", 0) == 0) {
                EXPECT_EQ(found, nullptr) << "a second frame";
                found = r;
            }
        return found;
    }

    // The entities of the working drawing's model space wholly inside the box.
    int entitiesInside(const cad::Extents3d& box) {
        auto* db = host.editor().database();
        int n = 0;
        for (cad::Handle h : db->modelSpace()->entities) {
            auto* e = db->get<cad::Entity>(h);
            if (!e || e->erased) continue;
            const auto ext = cad::geometricExtents(*db, e->id());
            if (ext && ext->min.x >= box.min.x - 1e-6 && ext->min.y >= box.min.y - 1e-6 &&
                ext->max.x <= box.max.x + 1e-6 && ext->max.y <= box.max.y + 1e-6)
                ++n;
        }
        return n;
    }

    // The stored frame file as an independent reader counts its model space.
    std::string storedEntityCount() {
        auto c = dbops::Conn::PerCall();
        const auto rows = dbops::stmt::Rows(c, "SELECT fblob FROM drfilehistory", {}, 1);
        if (!rows || rows->size() != 1) return "not one row";
        const auto bytes = (*rows)[0][0].AsBytes();
        const std::string path = dir.file("stored.dxf");
        zt::WriteFile(path, std::string(bytes.begin(), bytes.end()));
        std::string out;
        zt::RunProgram({"/usr/bin/python3", "-c",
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
        storeProjectSet(handles);

        // STAMP: an A1 sheet at 1 : 100 with its lower right corner at
        // (84100, 0), the drawing's name and number typed.
        std::map<std::string, std::string> offered;
        driver.QueueDialog("CFrameRequestDlg", [&](ui::Dialog& d) {
            auto& list = *d.Item<ui::ListCtrl>(sigil::IDC_ATTRIBUTES);
            for (int r = 0; r < list.GetItemCount(); ++r) offered[list.GetItemText(r, 0)] = list.GetItemText(r, 1);
            for (const auto& [attribute, value] : {std::pair{"图名", kName}, std::pair{"图号", kDrawingNo}}) {
                list.UserClick(rowNamed(list, attribute));
                d.Item<ui::ComboBox>(sigil::IDC_VALUE)->UserType(value);
            }
            d.PressButton(ui::IDOK);
        });
        ed.input().pushPoint({84100, 0, 0});
        ASSERT_EQ(ed.runCommand("STAMP"), cad::RTNORM) << ed.history();
        EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
        EXPECT_TRUE(driver.Messages().empty()) << driver.MessageTexts().front();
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
        const auto before = frameState(*ed.database(), *frame);
        const std::string frameHandle = std::to_string(frame->handle);
        driver.QueueDialog("CCheckinDlg", [](ui::Dialog& d) { d.PressButton(ui::IDCANCEL); });
        driver.Answers({ui::IDOK, ui::IDOK});
        ASSERT_EQ(ed.runCommand("FSTAMP"), cad::RTNORM) << ed.history();
        EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
        frame = onlyFrame();
        ASSERT_TRUE(frame);
        EXPECT_EQ(frameState(*ed.database(), *frame), before);
        EXPECT_EQ(count("drfiles"), 0);
        driver.ClearMessages();

        // FSTAMP checks the frame in.
        const int inside = entitiesInside(*sheet);
        EXPECT_EQ(inside, 1 + 2 + (outline == Outline::FourLines ? 4 : 1) + 1);
        driver.QueueDialog("CCheckinDlg", [](ui::Dialog& d) {
            d.PressButton(sigil::IDC_CI_ALL);
            d.PressButton(ui::IDOK);
        });
        driver.Answers({ui::IDOK, ui::IDOK});
        ASSERT_EQ(ed.runCommand("FSTAMP"), cad::RTNORM) << ed.history();
        EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
        ASSERT_FALSE(driver.MessageTexts().empty());
        EXPECT_EQ(driver.MessageTexts().back(), "1 图框入库");
        EXPECT_EQ(storedEntityCount(), std::to_string(inside) + "\n");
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
        auto after = frameState(*ed.database(), *frame);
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
    zt::TempDir dir{"sigil-drawn"};
    std::string drawing = dir.file("plan.dxf");
    ui::TestDriver driver;
    cad::Host host{cad::HostOptions{}};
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

ZT_INSTANTIATE_ENGINES(DrawnTitleBlockTest);

}  // namespace
