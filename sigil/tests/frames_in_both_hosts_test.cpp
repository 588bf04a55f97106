// One catalog, two hosts: a drawing framed and checked in by the stamp module
// in drafthost as AutoCAD is reviewed and related in drafthost as IntelliCAD
// by Tessel. The stamp module tags the frame's file id "File", Tessel its own
// frames "FILE"; each reads the other's frame. A reviewer checks a markup of
// the stored drawing in, the designer relates it to the stored drawing
// (COMXREF), the reviewer checks it in again and the designer's refresh
// (UPDATEDWG) fetches it; the reviewer's own check-in dialog finds its record
// of the design drawing through the frame (AUSTAMP). Each host checks the
// other's frames in: Tessel the stamp module's two sheets as new versions and
// overwrites, whole and with their own values; the stamp module Tessel's
// frame, after MSTAMP showed its values. A frame that cannot be read whole is
// refused by name. On both engines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "cad/document.h"
#include "cad/dxf.h"
#include "cad/editor.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/statements.h"
#include "framekit/frame_reading.h"
#include "checkin_dialog.h"
#include "frame_edit.h"
#include "frames.h"
#include "host.h"
#include "sigil_support.h"
#include "testing/dxf_dump.h"
#include "testing/widget_fit.h"
#include "template_list.h"
#include "both_hosts_road.h"
#include "title_block_road.h"
#include "ui/color_list_ctrl.h"
#include "ui/controls.h"
#include "ui/grid_ctrl.h"
#include "ui/dialog.h"

namespace {

using namespace sigiltest;

class FramesInBothHosts : public BothHostsRoad {
protected:
    // The road's drawing with a second sheet drawn above the first: an arc,
    // lines, a polyline, a circle and a text at y 70000 to 129400.
    void drawSecondSheet() {
        auto db = cad::readDxfFile(drawing);
        auto arc = std::make_unique<cad::Arc>();
        arc->center = {30000, 100000, 0};
        arc->radius = 8000;
        arc->startAngle = 0;
        arc->endAngle = M_PI;
        db->appendEntity(std::move(arc));
        AddRoadLine(*db, 5000, 80000, 60000, 80000);
        AddRoadLine(*db, 5000, 80000, 5000, 120000);
        AddRoadRectangle(*db, Outline::ClosedPolyline, 50000, 90000, 70000, 110000);
        auto circle = std::make_unique<cad::Circle>();
        circle->center = {40000, 110000, 0};
        circle->radius = 3000;
        db->appendEntity(std::move(circle));
        AddRoadText(*db, "卧室", 20000, 115000, 500);
        cad::writeDxfFile(*db, drawing);
    }

    // The stamp module's road with two lying A1 sheets, one above the other,
    // both checked in as drawings of their own; the drawing saved.
    void frameTwoSheetsAndCheckIn() {
        drawFiles(Outline::FourLines);
        drawSecondSheet();
        ASSERT_EQ(host.modules().load(PluginPath("Sigil2000.so")), cad::RTNORM) << host.editor().history();
        ASSERT_EQ(host.editor().openDocument(drawing), cad::RTNORM);
        createTemplate();
        storeProjectSet(SetHandles::NoneForTheRest);
        placeFrame();
        placeFrame({84100, 70000, 0}, "JS-02");
        const std::vector<std::string> said = checkInFrames();
        ASSERT_FALSE(said.empty());
        ASSERT_EQ(said.back(), "2 图框入库");
        ASSERT_EQ(host.editor().save(), cad::RTNORM);
        ASSERT_TRUE(host.modules().unload("Sigil2000.so"));
        driver.ClearMessages();
    }

    // Every drawing's attribute row, as text, by drawing.
    std::vector<std::vector<std::string>> attributeRows() {
        std::vector<std::vector<std::string>> out;
        std::string columns = "fid, sid, pid";
        for (const std::string& id : column("SELECT id FROM attributes ORDER BY id")) columns += ", a" + id;
        auto c = dbops::Conn::PerCall();
        const auto rows = dbops::stmt::Rows(c, "SELECT " + columns + " FROM drattributes ORDER BY fid", {},
                                            static_cast<int>(std::count(columns.begin(), columns.end(), ',')) + 1);
        if (!rows) return out;
        for (const auto& r : *rows) {
            std::vector<std::string> texts;
            for (const auto& v : r) texts.push_back(dbops::stmt::Text(v));
            out.push_back(texts);
        }
        return out;
    }

    // The types of the stored version's entities, sorted; "none" without the row.
    std::vector<std::string> storedTypes(int fid, int version) {
        const auto blob = OneBlob("SELECT fblob FROM drfilehistory WHERE fid = ? AND version = ?", {fid, version});
        if (!blob) return {"none"};
        const std::string path = dir.file("v" + std::to_string(fid) + "_" + std::to_string(version) + ".dxf");
        zt::WriteFile(path, *blob);
        const zt::DxfDump dump = zt::DumpDxf(path);
        EXPECT_EQ(dump.auditErrors, 0) << dump.error;
        std::vector<std::string> types;
        for (const auto& e : dump.entities) types.push_back(e.type);
        std::sort(types.begin(), types.end());
        return types;
    }

    // The sorted types of the open drawing's entities wholly inside the
    // border of the frame that names the drawing.
    std::vector<std::string> sheetTypes(int fid) {
        cad::Database& db = *ted().database();
        std::optional<cad::Extents3d> border;
        for (cad::Handle h : db.modelSpace()->entities)
            if (auto* r = db.get<cad::BlockReference>(h); r && !r->erased) {
                framekit::FrameReading f;
                std::string file;
                for (const cad::Attribute* a : db.attributes(*r))
                    if (cad::sameName(a->tag, "File")) file = a->text;
                if (framekit::ReadFrame(db, *r, f) && file == std::to_string(fid)) border = f.border;
            }
        if (!border) return {"no frame"};
        std::vector<std::string> types;
        for (cad::Handle h : db.modelSpace()->entities) {
            auto* e = db.get<cad::Entity>(h);
            if (!e || e->erased) continue;
            const auto ext = cad::geometricExtents(db, e->id());
            if (ext && border->contains(*ext)) {
                const std::string dxf = e->className() == "AcDbBlockReference" ? "INSERT"
                                        : e->className() == "AcDbPolyline"     ? "LWPOLYLINE"
                                                                               : std::string(e->className()).substr(4);
                std::string upper = dxf;
                for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                types.push_back(upper);
            }
        }
        std::sort(types.begin(), types.end());
        return types;
    }
};

TEST_P(FramesInBothHosts, TesselChecksTheStampModulesSheetsInWholeWithTheirOwnValues) {
    frameTwoSheetsAndCheckIn();
    if (HasFatalFailure()) return;
    const auto fids = column("SELECT fid FROM drfiles WHERE pid = 10 ORDER BY fid");
    ASSERT_EQ(fids.size(), 2u);
    const std::vector<std::vector<std::string>> stored = attributeRows();
    ASSERT_EQ(stored.size(), 2u);
    const std::string name = row("SELECT id FROM attributes WHERE name = '图名'", 1).at(0);
    const std::string code = row("SELECT id FROM attributes WHERE required = 90", 1).at(0);
    EXPECT_EQ(column("SELECT a" + name + " FROM drattributes WHERE fid IN (SELECT fid FROM drfiles WHERE pid = 10)"),
              (std::vector<std::string>{kRoadName, kRoadName}));
    const auto barCodes = column("SELECT a" + code + " FROM drattributes WHERE fid IN (SELECT fid FROM drfiles WHERE pid = 10) ORDER BY fid");
    ASSERT_EQ(barCodes.size(), 2u);
    EXPECT_FALSE(barCodes[0].empty()) << "the stamp module gave the drawing a bar code";

    // Tessel's Mstamp shows the frame's own values: texts of the frame block
    // and the stamp module's "A<id>" attributes.
    as(kRoadDesigner, drawing);
    std::string file;
    cad::BlockReference* first = frameOf("File", file);
    ASSERT_TRUE(first);
    std::map<std::string, std::string> shown;
    driver.QueueDialog("CModifyFrameAttrDlg", [&](ui::Dialog& d) {
        auto* list = d.Item<ui::ListCtrl>(1057);
        for (int r = 0; r < list->GetItemCount(); ++r) shown[list->GetItemText(r, 0)] = list->GetItemText(r, 1);
        d.PressButton(ui::IDOK);  // "完成": the values go back as they stand
    });
    ted().input().pushScript("MSTAMP\n");
    ted().input().push(cad::InputItem::selection({first->id()}));
    ted().input().push(cad::InputItem::enter());
    tessel("");
    EXPECT_EQ(shown["图名"], kRoadName);
    EXPECT_EQ(shown["图别"], kRoadKind);
    EXPECT_EQ(shown["项目名称"], kRoadProject);
    EXPECT_TRUE(shown["图号"] == kRoadDrawingNo || shown["图号"] == "JS-02") << shown["图号"];

    // 覆盖: the one version of each drawing is the whole sheet.
    for (const auto& [mode, version, said] : {std::tuple{1049, 0, "入库图框数：2"}, std::tuple{1048, 1, "入库图框数：2"}}) {
        const std::vector<std::string> messages = tesselCheckIn(mode);
        EXPECT_NE(std::find(messages.begin(), messages.end(), said), messages.end())
            << mode << ": " << (messages.empty() ? "" : messages.back());
        for (const std::string& fid : fids) {
            const std::vector<std::string> sheet = sheetTypes(std::stoi(fid));
            EXPECT_GE(sheet.size(), 5u) << fid;
            EXPECT_EQ(storedTypes(std::stoi(fid), version), sheet) << "drawing " << fid << ", version " << version;
        }
        EXPECT_EQ(attributeRows(), stored) << mode << ": the drawing's own values, its bar code kept";
        EXPECT_EQ(count("drfilehistory", "fid IN (SELECT fid FROM drfiles WHERE pid = 10)"), 2 * (version + 1));
    }
}

TEST_P(FramesInBothHosts, FramesWithoutTheirBordersAreRefusedByNameAndChangeNoRow) {
    frameTwoSheetsAndCheckIn();
    if (HasFatalFailure()) return;
    // The sheets' borders taken out of their frame blocks.
    std::vector<std::string> refusals;
    {
        auto db = cad::readDxfFile(drawing);
        for (cad::Handle h : db->modelSpace()->entities)
            if (auto* r = db->get<cad::BlockReference>(h); r && r->name.rfind("_TOLVA_", 0) == 0) {
                refusals.push_back("图框" + r->name + "的图框范围无法完整读取，该图框未入库！");
                auto& entities = db->block(r->name)->entities;
                std::erase_if(entities, [&](cad::Handle e) {
                    auto* pl = db->get<cad::Entity>(e);
                    return pl && (pl->className() == "AcDbPolyline" || pl->className() == "AcDb2dPolyline");
                });
            }
        cad::writeDxfFile(*db, drawing);
    }
    ASSERT_EQ(refusals.size(), 2u);
    const auto rows = attributeRows();
    const std::string versions = "SELECT fid || '/' || version || '/' || length(fblob) FROM drfilehistory ORDER BY fid, version";
    const auto history = column(versions);
    const std::vector<std::string> messages = tesselCheckIn(1049);
    for (const std::string& refusal : refusals)
        EXPECT_NE(std::find(messages.begin(), messages.end(), refusal), messages.end())
            << refusal << " / " << (messages.empty() ? "" : messages.front());
    EXPECT_EQ(attributeRows(), rows);
    EXPECT_EQ(column(versions), history);
    EXPECT_EQ(count("drsrcfiles"), 1) << "no source drawing either";
}

TEST_P(FramesInBothHosts, TheStampModuleEditsAndChecksInTesselsFrame) {
    // The template as the stamp module's CSTAMP makes it, the project's set.
    projectTemplate();
    if (HasFatalFailure()) return;

    // Tessel's STAMP: a lying A1 sheet at 1 : 100, its lower left corner at the origin.
    tesselFrame(1033, {0, 0, 0}, 100, kRoadDrawingNo);
    if (HasFatalFailure()) return;
    std::string desc;
    ASSERT_TRUE(frameOf("Desc", desc)) << ted().history();
    EXPECT_EQ(desc, "1,3") << "Tessel's frame says how it lies";

    // The stamp module in drafthost again (a host of its own, the only one
    // now): MSTAMP finds the frame and shows its values.
    intellicad.reset();
    const std::string framed = dir.file("framed.dxf");
    std::filesystem::copy_file(drawing, framed);
    cad::Host again{cad::HostOptions{}};
    ASSERT_EQ(again.modules().load(PluginPath("Sigil2000.so")), cad::RTNORM) << again.editor().history();
    cad::Editor& ed = again.editor();
    ASSERT_EQ(ed.openDocument(framed), cad::RTNORM);
    LogIn(kRoadDesigner);
    cad::Database& db = *ed.database();
    cad::BlockReference* frame = nullptr;
    for (cad::Handle h : db.modelSpace()->entities)
        if (auto* r = db.get<cad::BlockReference>(h); r && r->name.rfind("_TOLVA_", 0) == 0) frame = r;
    ASSERT_TRUE(frame);
    const cad::ObjectId frameId = frame->id();
    ed.setImpliedSelection({frameId});
    std::map<std::string, std::string> shown;
    driver.QueueDialog("CFrameEditDlg", [&](ui::Dialog& d) {
        auto* list = d.Item<ui::ListCtrl>(sigil::CFrameEditDlg::IDC_LIST);
        for (int r = 0; r < list->GetItemCount(); ++r) shown[list->GetItemText(r, 0)] = list->GetItemText(r, 1);
        d.PressButton(ui::IDOK);
    });
    driver.ClearMessages();
    ASSERT_EQ(ed.runCommand("MSTAMP"), cad::RTNORM) << ed.history();
    EXPECT_TRUE(driver.MessageTexts().empty()) << driver.MessageTexts().front();
    EXPECT_EQ(shown["图名"], kRoadName);
    EXPECT_EQ(shown["图号"], kRoadDrawingNo);
    EXPECT_EQ(shown["设计人"], "李四");

    // FSTAMP stores the whole sheet with the frame's own values.
    std::vector<std::string> sheet;
    for (cad::Handle h : db.modelSpace()->entities) {
        auto* e = db.get<cad::Entity>(h);
        const auto ext = e && !e->erased ? cad::geometricExtents(db, e->id()) : std::nullopt;
        if (ext && ext->max.x <= 84100 + 1e-6 && ext->max.y <= 59400 + 1e-6 && ext->min.x >= -1e-6 && ext->min.y >= -1e-6)
            sheet.push_back(std::string(e->className()));
    }
    // The project's name, which no text of Tessel's title block shows, is
    // the one chosen in the dialog: the designer goes on.
    driver.OnDialog("CCheckinDiffDlg", [](ui::Dialog& d) { d.PressButton(ui::IDOK); });
    std::string remark = "none";
    const auto fstamp = [&] {
        driver.ClearMessages();
        driver.QueueDialog("CCheckinDlg", [&remark](ui::Dialog& d) {
            remark = d.GetDlgItemText(sigil::IDC_CI_REMARK);
            d.PressButton(sigil::IDC_CI_ALL);
            d.PressButton(ui::IDOK);
        });
        driver.Answers({ui::IDOK, ui::IDOK});
        EXPECT_EQ(ed.runCommand("FSTAMP"), cad::RTNORM) << ed.history();
        EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
        return driver.MessageTexts();
    };
    const std::vector<std::string> said = fstamp();
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back(), "1 图框入库");
    const std::string name = row("SELECT id FROM attributes WHERE name = '图名'", 1).at(0);
    EXPECT_EQ(column("SELECT a" + name + " FROM drattributes WHERE fid IN (SELECT fid FROM drfiles WHERE pid = 10)"),
              std::vector<std::string>{kRoadName});
    const auto fid = column("SELECT fid FROM drfiles WHERE pid = 10");
    ASSERT_EQ(fid.size(), 1u);
    const std::vector<std::string> stored = storedTypes(std::stoi(fid[0]), 0);
    EXPECT_EQ(stored.size(), sheet.size()) << "every entity of the sheet";
    EXPECT_NE(std::find(stored.begin(), stored.end(), "CIRCLE"), stored.end());
    EXPECT_NE(std::find(stored.begin(), stored.end(), "LWPOLYLINE"), stored.end());
    std::string after = "none";
    if (auto* r = db.get<cad::BlockReference>(frameId))
        for (const cad::Attribute* a : db.attributes(*r))
            if (a->tag == "Desc") after = a->text;
    EXPECT_EQ(after, "1,3") << "the stamp module keeps the frame's Desc as it stands";
    // How Tessel's frame lies is no remark: neither shown nor stored as one.
    EXPECT_EQ(remark, "");
    EXPECT_EQ(column("SELECT remark FROM drfilehistory WHERE fid = ?", {std::stoi(fid[0])}),
              std::vector<std::string>{""});

    // A new version stores the frame's values: the client too, which no
    // text of the title block shows and the frame carries as placed, over a
    // value stored since; the other columns as they were.
    const std::string client = row("SELECT id FROM attributes WHERE name = '建设单位'", 1).at(0);
    const auto placed = column("SELECT a" + client + " FROM drattributes WHERE fid = ?", {std::stoi(fid[0])});
    ASSERT_EQ(placed.size(), 1u);
    exec("UPDATE drattributes SET a" + client + " = ? WHERE fid = ?", {std::string("滨江置业"), std::stoi(fid[0])});
    auto rows = attributeRows();
    ASSERT_EQ(rows.size(), 1u);
    rows[0].at(2 + static_cast<size_t>(std::stoi(client))) = placed[0];  // after fid, sid and pid
    const std::vector<std::string> second = fstamp();
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(second.back(), "1 图框入库");
    EXPECT_EQ(count("drfilehistory", "fid = ?", {std::stoi(fid[0])}), 2);
    EXPECT_EQ(attributeRows(), rows);
    ASSERT_TRUE(again.modules().unload("Sigil2000.so"));
}

// What Tessel's 盖图框 offered for the attributes no text of the title block
// shows (the project's sub-item and client from its set, the checker from
// the people of the stage) goes with the frame and with its copy: the stamp
// module's check-in lists it and stores it.
TEST_P(FramesInBothHosts, TheStampModuleListsWhatTesselsFrameWasPlacedWith) {
    projectTemplate();
    if (HasFatalFailure()) return;
    const std::string set = row("SELECT sid FROM stemplates WHERE tag = 1 AND pid = 10", 1).at(0);
    for (const auto& [name, value] : {std::pair{"子项名称", "门诊楼"}, std::pair{"建设单位", "滨江置业"}})
        exec("UPDATE stattribute SET dvalue = ? WHERE sid = ? AND aid IN (SELECT id FROM attributes WHERE name = ?)",
             {std::string(value), std::stoi(set), std::string(name)});
    std::map<std::string, std::string> offered;
    tesselFrame(1033, {0, 0, 0}, 100, kRoadDrawingNo, &offered);
    if (HasFatalFailure()) return;
    EXPECT_EQ(offered["子项名称"], "门诊楼");
    EXPECT_EQ(offered["建设单位"], "滨江置业");
    EXPECT_NE(offered["校对人"].find("王五"), std::string::npos) << offered["校对人"];
    // Tessel's ZCOPY of the frame to its right: the copy carries them too.
    std::string flag;
    cad::BlockReference* placed = frameOf("Flag", flag);
    ASSERT_TRUE(placed);
    driver.QueueDialog("CModifyFrameAttrDlg", [](ui::Dialog& d) { d.EndDialog(ui::IDCANCEL); });
    ted().input().pushScript("ZCOPY\n");
    ted().input().push(cad::InputItem::selection({placed->id()}));
    ted().input().pushScript("\n0,0\n100000,0\n");
    tessel("");
    ASSERT_EQ(insertsOf(placed->name).size(), 1u);
    ASSERT_EQ(ted().save(), cad::RTNORM);

    intellicad.reset();
    cad::Host again{cad::HostOptions{}};
    ASSERT_EQ(again.modules().load(PluginPath("Sigil2000.so")), cad::RTNORM) << again.editor().history();
    cad::Editor& ed = again.editor();
    ASSERT_EQ(ed.openDocument(drawing), cad::RTNORM);
    LogIn(kRoadDesigner);
    driver.OnDialog("CCheckinDiffDlg", [](ui::Dialog& d) { d.PressButton(ui::IDOK); });
    std::vector<std::map<std::string, std::string>> listed;
    driver.ClearMessages();
    driver.QueueDialog("CCheckinDlg", [&listed](ui::Dialog& d) {
        auto* list = d.Item<ui::ListCtrl>(sigil::IDC_CI_FRAMES);
        ASSERT_EQ(list->GetItemCount(), 2);
        for (int r = 0; r < list->GetItemCount(); ++r) {
            listed.emplace_back();
            for (int c = 1; c < list->GetColumnCount(); ++c) listed.back()[list->GetColumnText(c)] = list->GetItemText(r, c);
        }
        // The placed frame checked in; the copy shows the same drawing number.
        d.PressButton(sigil::IDC_CI_ALL);
        list->SetCheck(1, false);
        d.PressButton(ui::IDOK);
    });
    driver.Answers({ui::IDOK, ui::IDOK});
    ASSERT_EQ(ed.runCommand("FSTAMP"), cad::RTNORM) << ed.history();
    const std::vector<std::string> said = driver.MessageTexts();
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back(), "1 图框入库");
    ASSERT_EQ(listed.size(), 2u);
    for (const auto& frame : listed)
        for (const char* name : {"子项名称", "建设单位", "校对人", "图名", "设计人"})
            EXPECT_EQ(frame.at(name), offered[name]) << name;
    for (const char* name : {"子项名称", "建设单位"}) {
        const std::string id = row("SELECT id FROM attributes WHERE name = ?", 1, {std::string(name)}).at(0);
        EXPECT_EQ(column("SELECT a" + id + " FROM drattributes WHERE fid IN (SELECT fid FROM drfiles WHERE pid = 10)"),
                  std::vector<std::string>{offered[name]})
            << name;
    }
    ASSERT_TRUE(again.modules().unload("Sigil2000.so"));
}

ZT_INSTANTIATE_ENGINES(FramesInBothHosts);

}  // namespace
