/*
 * Takes a title block from ten template files through template creation, framing and check-in by
 * running the real host commands, with queued handlers answering the dialogs. The fixture's setup
 * seeds one project, one designer and that designer's rights. After that, each step leaves its
 * result in the temporary folder, the database or the host's open drawing, where the next step
 * picks it up. The steps therefore run in a fixed order: files, module, open drawing, system
 * template, project set, frame, check-in. Handlers and answers are queued before the command that
 * uses them.
 */
#include "title_block_road.h"

#include <gtest/gtest.h>

#include "cad/dxf.h"
#include "cad/editor.h"
#include "cad/operations.h"
#include "checkin_dialog.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/statements.h"
#include "frame_fixture.h"
#include "frame_request_dialog.h"
#include "frames.h"
#include "sigil_support.h"
#include "template_creation_dlg.h"
#include "template_list.h"
#include "ui/app.h"
#include "ui/controls.h"
#include "ui/dialog.h"

namespace sigiltest {

void AddRoadText(cad::Database& db, const std::string& text, double x, double y, double height) {
    auto t = std::make_unique<cad::Text>();
    t->text = text;
    t->position = {x, y, 0};
    t->height = height;
    db.appendEntity(std::move(t));
}

void AddRoadLine(cad::Database& db, double x1, double y1, double x2, double y2) {
    auto l = std::make_unique<cad::Line>();
    l->start = {x1, y1, 0};
    l->end = {x2, y2, 0};
    db.appendEntity(std::move(l));
}

// Both forms have the same corners but differ in entity count: four separate lines, or one
// polyline.
void AddRoadRectangle(cad::Database& db, Outline outline, double x0, double y0, double x1, double y1) {
    if (outline == Outline::FourLines) {
        AddRoadLine(db, x0, y0, x1, y0);
        AddRoadLine(db, x1, y0, x1, y1);
        AddRoadLine(db, x1, y1, x0, y1);
        AddRoadLine(db, x0, y1, x0, y0);
        return;
    }
    auto pl = std::make_unique<cad::LwPolyline>();
    pl->points = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    // Only four vertices are listed, so the side from x0, y1 back to x0, y0 exists through this
    // flag alone.
    pl->setClosed(true);
    db.appendEntity(std::move(pl));
}

int RowNamed(ui::ListCtrl& list, const std::string& name) {
    for (int r = 0; r < list.GetItemCount(); ++r)
        if (list.GetItemText(r, 0) == name) return r;
    return -1;
}

// Attributes come first as tag=text, then the block's own texts behind the prefix "text ", so one
// comparison of two vectors shows a change of either kind.
std::vector<std::string> FrameState(const cad::Database& db, const cad::BlockReference& ref) {
    std::vector<std::string> state;
    for (const auto* a : db.attributes(ref)) state.push_back(a->tag + "=" + a->text);
    for (const auto& t : BlockTexts(db, ref.name)) state.push_back("text " + t);
    return state;
}

namespace {

// The title block of 180 x 50 mm at 1 : 100, in drawing units: its outline,
// two dividing lines, labels and the placeholders the template binds.
std::unique_ptr<cad::Database> titleBlock(Outline outline) {
    auto db = std::make_unique<cad::Database>();
    AddRoadRectangle(*db, outline, 0, 0, 18000, 5000);
    AddRoadLine(*db, 6000, 0, 6000, 5000);
    AddRoadLine(*db, 0, 2500, 18000, 2500);
    // Of these five texts createTemplate binds 图名, 图号 and 设计; the other two stay plain texts of
    // the block.
    AddRoadText(*db, "第 1 版", 500, 500, 350);
    AddRoadText(*db, "日期", 500, 3000, 350);
    AddRoadText(*db, "设计", 6500, 500, 350);
    AddRoadText(*db, "图名", 6500, 3000, 500);
    AddRoadText(*db, "图号", 12500, 3000, 500);
    return db;
}

std::unique_ptr<cad::Database> countersign() {
    auto db = std::make_unique<cad::Database>();
    AddRoadRectangle(*db, Outline::FourLines, 0, 0, 2000, 3000);
    AddRoadText(*db, "会签", 200, 200, 300);
    return db;
}

}  // namespace

void TitleBlockRoad::SetUp() {
    zt::DataLayerTest::SetUp();
    // A skip inside the base's SetUp only returns from that function, so this one has to stop by
    // itself before it touches the database.
    if (IsSkipped()) return;
    ui::EnsureApplication();
    // With these tables empty, project id 10 cannot collide and the tag 0 row that storeProjectSet
    // looks up is the one CSTAMP wrote.
    for (const char* t : {"projects", "project_levels", "stemplates", "stattribute", "stfiles", "stconfig"})
        sql(std::string("DELETE FROM ") + t);
    sql("INSERT INTO users (userid, firstname, loginname, priority) VALUES (901, '李四', 'lisi', 0)");
    // Rights reach user 901 by way of role 77: role_user ties the user to the role, role_right
    // ties the role to its rights.
    sql("INSERT INTO role_user (roleid, userid) VALUES (77, 901)");
    sql("INSERT INTO role_right (roleid, rightid) VALUES (77, 32)");
    sql("INSERT INTO role_right (roleid, rightid) VALUES (77, 112)");
    exec("INSERT INTO projects (id, name, prjnumber, prjchildnumber, pstatus) VALUES (10, ?, ?, '', 0)",
         {std::string(kRoadProject), std::string(kRoadNumber)});
    sql("INSERT INTO project_levels (ccode, pcode) VALUES (10, 0)");
    // Adds one assignment for each stage whose attribute has required = 5, so the stage data
    // decides the number of rows.
    sql("INSERT INTO assign (pid, userid, wid, specialty) SELECT 10, 901, id, 3 FROM wstage WHERE attrid IN "
        "(SELECT id FROM attributes WHERE required = 5)");
    sql("UPDATE code_rule SET newvalue = '123' WHERE id = 1");
    setSetting("ShowPaperSype", "0");
    setSetting("ProjChildNumber", "0");
    LogIn(kRoadDesigner);
    SetSpecialty("3");
}

// Runs after a skipped SetUp too, when no module was loaded. The template and frame lists are
// reached through free functions and not through the fixture, so they are emptied here to keep one
// test's entries from the next.
void TitleBlockRoad::TearDown() {
    host.modules().unload("Sigil2000.so");
    sigil::ModuleTemplateList().clear();
    sigil::ClearFrameList();
    zt::DataLayerTest::TearDown();
}

void TitleBlockRoad::drawFiles(Outline outline) {
    // Gives stamp_a0 to stamp_a4 and seal_a0 to seal_a4. createTemplate builds the same names
    // again, so the two loops must stay in step.
    for (int k = 0; k < 5; ++k) {
        const std::string n = std::to_string(k);
        cad::writeDxfFile(*titleBlock(outline), dir.file("stamp_a" + n + ".dxf"));
        cad::writeDxfFile(*countersign(), dir.file("seal_a" + n + ".dxf"));
    }
    cad::Database plan;
    // This rectangle is a closed polyline in either case while the next one follows outline, so
    // with FourLines the plan holds both kinds.
    AddRoadRectangle(plan, Outline::ClosedPolyline, 10000, 10000, 40000, 40000);
    AddRoadRectangle(plan, outline, 45000, 10000, 60000, 30000);
    auto circle = std::make_unique<cad::Circle>();
    circle->center = {25000, 25000, 0};
    circle->radius = 5000;
    plan.appendEntity(std::move(circle));
    AddRoadText(plan, "客厅", 20000, 45000, 500);
    AddRoadLine(plan, 100000, 0, 110000, 10000);  // outside the sheet
    cad::writeDxfFile(plan, drawing);
}

// Queues a handler for each of CSTAMP's four dialogs, then runs the command, which calls them as
// the dialogs open. The document to work on must be open and the module loaded.
void TitleBlockRoad::createTemplate() {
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
        // Each pair is an attribute and the placeholder text to bind to it. They differ for the
        // last one: attribute 设计人 takes the text drawn as 设计.
        for (const auto& [attribute, text] : std::vector<std::pair<std::string, std::string>>{
                 {"图名", "图名"}, {"图号", "图号"}, {"设计人", "设计"}}) {
            list.UserClick(RowNamed(list, attribute));
            values.SetCurSel(values.FindStringExact(-1, text));
            d.PressButton(sigil::CNewTemplateDlg::IDC_ADD_VALUE);
            // The row is looked up by name again, so the check does not depend on the list keeping
            // its order after the button.
            EXPECT_EQ(list.GetItemText(RowNamed(list, attribute), 1), text);
        }
        d.SetDlgItemText(sigil::CNewTemplateDlg::IDC_NAME, "院标准图框");
        d.PressButton(ui::IDOK);
    });
    // Answers the one message box that the assertion on the message texts below allows.
    driver.Answer(ui::IDOK);
    ASSERT_EQ(host.editor().runCommand("CSTAMP"), cad::RTNORM) << host.editor().history();
    ASSERT_EQ(driver.MessageTexts(), std::vector<std::string>{"创建图签模板成功"}) << host.editor().history();
    driver.ClearMessages();
}

// Derives the project's set from the system template, the row with tag 0: a new row with sid + 1,
// tag 1 and the same sfid, then one attribute row for each aid from 1 to 18. It needs
// createTemplate's result, and sid + 1 must still be free.
void TitleBlockRoad::storeProjectSet(SetHandles handles) {
    const auto system = row("SELECT sid, sfid FROM stemplates WHERE tag = 0", 2);
    ASSERT_EQ(system.size(), 2u);
    const int sid = std::stoi(system[0]), sfid = std::stoi(system[1]);
    exec("INSERT INTO stemplates (sid, sname, description, tag, sfid, pid) VALUES (?, ?, ' ', 1, ?, 10)",
         {sid + 1, std::string(kRoadProject), sfid});
    std::map<int, std::string> grabbed;
    {
        // The inner block ends this connection's life before the inserts below.
        auto c = dbops::Conn::PerCall();
        const auto rows = dbops::stmt::Rows(c, "SELECT aid, handle FROM stattribute WHERE sid = ?", {sid}, 2);
        ASSERT_TRUE(rows);
        for (const auto& r : *rows) grabbed[dbops::stmt::IntOf(r[0])] = dbops::stmt::Text(r[1]);
    }
    // createTemplate binds three attributes, so another count means the template was not stored as
    // bound.
    ASSERT_EQ(grabbed.size(), 3u);
    const std::map<int, std::string> values = {{1, kRoadProject}, {2, kRoadNumber}, {6, kRoadKind}};
    for (int aid = 1; aid <= 18; ++aid) {
        const auto g = grabbed.find(aid);
        // A handle grabbed by the template wins. With three grabbed, the other fifteen of the
        // eighteen rows get the text 0 or an unset variant, as handles says.
        const adodb::Variant handle = g != grabbed.end()                     ? adodb::Variant(g->second)
                                      : handles == SetHandles::ZeroForTheRest ? adodb::Variant(std::string("0"))
                                                                              : adodb::Variant();
        const auto v = values.find(aid);
        // Only aid 1, 2 and 6 carry a value; the others are stored with an empty string.
        exec("INSERT INTO stattribute (sid, aid, handle, dvalue) VALUES (?, ?, ?, ?)",
             {sid + 1, aid, handle, v == values.end() ? std::string() : v->second});
    }
}

std::map<std::string, std::string> TitleBlockRoad::placeFrame(cad::Point3d corner, const std::string& number) {
    std::map<std::string, std::string> offered;
    // The handler refers to offered and number, which end with this call, so the STAMP run below
    // has to use it up.
    driver.QueueDialog("CFrameRequestDlg", [&](ui::Dialog& d) {
        auto& list = *d.Item<ui::ListCtrl>(sigil::IDC_ATTRIBUTES);
        // Read before anything is typed, so the result holds the dialog's own proposals and not
        // the road's name and number.
        for (int r = 0; r < list.GetItemCount(); ++r) offered[list.GetItemText(r, 0)] = list.GetItemText(r, 1);
        for (const auto& [attribute, value] :
             {std::pair<std::string, std::string>{"图名", kRoadName}, std::pair<std::string, std::string>{"图号", number}}) {
            list.UserClick(RowNamed(list, attribute));
            d.Item<ui::ComboBox>(sigil::IDC_VALUE)->UserType(value);
        }
        d.PressButton(ui::IDOK);
    });
    auto& ed = host.editor();
    ed.input().pushPoint(corner);
    EXPECT_EQ(ed.runCommand("STAMP"), cad::RTNORM) << ed.history();
    // The streamed front() is evaluated only when the expectation fails, that is when the list has
    // an entry, so it is not called on an empty list.
    EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
    EXPECT_TRUE(driver.Messages().empty()) << driver.MessageTexts().front();
    return offered;
}

void TitleBlockRoad::projectTemplate() {
    drawFiles(Outline::FourLines);
    ASSERT_EQ(host.modules().load(PluginPath("Sigil2000.so")), cad::RTNORM) << host.editor().history();
    ASSERT_EQ(host.editor().openDocument(drawing), cad::RTNORM);
    createTemplate();
    // Needs the handles CSTAMP has just stored, so it cannot come before createTemplate.
    storeProjectSet(SetHandles::NoneForTheRest);
    // The project's set was inserted straight into the database, so a list filled before that
    // would lack it.
    sigil::ModuleTemplateList().clear();
}

void TitleBlockRoad::frameTheDrawing() {
    projectTemplate();
    // A fatal assertion leaves only the function it stands in, so projectTemplate returns here
    // normally even after a failure.
    if (::testing::Test::HasFatalFailure()) return;
    placeFrame();
}

std::vector<std::string> TitleBlockRoad::checkInFrames() {
    // Clears what earlier steps showed, so the texts returned belong to FSTAMP alone.
    driver.ClearMessages();
    driver.QueueDialog("CCheckinDlg", [](ui::Dialog& d) {
        d.PressButton(sigil::IDC_CI_ALL);
        d.PressButton(ui::IDOK);
    });
    driver.Answers({ui::IDOK, ui::IDOK});
    auto& ed = host.editor();
    EXPECT_EQ(ed.runCommand("FSTAMP"), cad::RTNORM) << ed.history();
    EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
    return driver.MessageTexts();
}

// Searches for references whose name begins with _TOLVA_ and gives null when there is none. A
// second match is reported as a failure without ending the search, and the last one found is
// returned.
cad::BlockReference* TitleBlockRoad::onlyFrame() {
    cad::BlockReference* found = nullptr;
    auto* db = host.editor().database();
    for (cad::Handle h : db->modelSpace()->entities)
        if (auto* r = db->get<cad::BlockReference>(h); r && r->name.rfind("_TOLVA_", 0) == 0) {
            EXPECT_EQ(found, nullptr) << "a second frame";
            found = r;
        }
    return found;
}

int TitleBlockRoad::entitiesInside(const cad::Extents3d& box) {
    auto* db = host.editor().database();
    int n = 0;
    for (cad::Handle h : db->modelSpace()->entities) {
        auto* e = db->get<cad::Entity>(h);
        // A handle may give no entity or an erased one; neither counts.
        if (!e || e->erased) continue;
        // Entities without extents are left out. The tolerance of 1e-6 lets one that touches the
        // box's edge count as inside, while one that crosses the edge does not. Only x and y are
        // compared.
        const auto ext = cad::geometricExtents(*db, e->id());
        if (ext && ext->min.x >= box.min.x - 1e-6 && ext->min.y >= box.min.y - 1e-6 &&
            ext->max.x <= box.max.x + 1e-6 && ext->max.y <= box.max.y + 1e-6)
            ++n;
    }
    return n;
}

std::optional<std::string> OneBlob(const std::string& query, const adodb::Params& params) {
    auto c = dbops::Conn::PerCall();
    const auto rows = dbops::stmt::Rows(c, query, params, 1);
    // A failed query, no row and several rows all give the same empty result.
    if (!rows || rows->size() != 1) return std::nullopt;
    const auto bytes = (*rows)[0][0].AsBytes();
    // Built from the byte range, so zero bytes inside the file survive.
    return std::string(bytes.begin(), bytes.end());
}

bool TitleBlockRoad::writeStoredDrawing(const std::string& path) {
    // The query has no condition, so it works only while drfilehistory holds a single row in all.
    // With a second version stored, nothing is written and the result is false.
    const auto blob = OneBlob("SELECT fblob FROM drfilehistory");
    if (!blob) return false;
    zt::WriteFile(path, *blob);
    return true;
}

}  // namespace sigiltest
