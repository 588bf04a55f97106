// The reference tools in a headless host with the 2000 build loaded: MKXREF
// cuts a reference out of the open drawing and stores it with its layers and
// bases, GETXREF lists what was stored. Each step checks the rows, the stored
// file as the engine's own client gives it, and the mark in the drawing.
#include <QApplication>
#include <QWindow>
#include <filesystem>
#include <fstream>

#include "cad/editor.h"
#include "cad/entities/insert.h"
#include "cad/references.h"
#include "folio_support.h"
#include "cad/view.h"
#include "draft_window.h"
#include "host.h"
#include "host_window.h"
#include "testing/fixtures.h"
#include "testing/window_walk.h"
#include "ui/app.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/grid_ctrl.h"
#include "ui/list_ctrl.h"
#include "ui/test_driver.h"
#include "ui/tree_ctrl.h"
#include "xrefs/xref_maker.h"

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// Fixture whose SetUp seeds one project tree, two users, one region, two cleaning rules and one
// known layer, then writes the drawing and logs in as 901. A test calls start() for a host with
// the plug-in loaded and queues its dialog handlers, message answers and editor input before it
// runs a command, because the command takes its dialog to the end before runCommand returns. The
// literals checked in generate() and in the tests come from these rows, so changing a row means
// changing the expectations.
class XrefRoadTest : public zt::DataLayerTest {
protected:
    void SetUp() override {
        zt::DataLayerTest::SetUp();
        // A skip raised in the base SetUp leaves just that function, so this one has to stop by
        // itself before it sends SQL on a skipped run.
        if (IsSkipped()) return;
        sql("INSERT INTO users (userid, firstname, loginname, priority, specialty) VALUES (901, '王五', 'w5', 0, 1)");
        sql("INSERT INTO users (userid, firstname, loginname, priority, specialty) VALUES (902, '李四', 'l4', 0, 1)");
        // Ids 1 and 2 are cleared first, so the two inserts cannot collide with rows the catalog
        // already holds and the names are known.
        sql("DELETE FROM specialities WHERE id IN (1, 2)");
        sql("INSERT INTO specialities (id, name) VALUES (1, '建筑')");
        sql("INSERT INTO specialities (id, name) VALUES (2, '结构')");
        // Project 7 below the top level 3, which 王五 is not in.
        sql("INSERT INTO projects (id, name, pstatus) VALUES (3, 'Top', 0)");
        sql("INSERT INTO projects (id, name, pstatus) VALUES (7, 'Plant', 1)");
        // Parent code 0 puts project 3 at the top and project 7 names 3 as its parent, so the
        // GETXREF tree reads root, Top, Plant.
        sql("INSERT INTO project_levels (ccode, pcode, name) VALUES (3, 0, 'Top')");
        sql("INSERT INTO project_levels (ccode, pcode, name) VALUES (7, 3, 'Plant')");
        // Both users are in project 7 but with different specialities: MKXREF offers 901 one
        // speciality, GETXREF lists two. Without the second row the two dialogs would look alike.
        sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (7, 901, 1, 1)");
        sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (7, 902, 1, 2)");
        // The region's point is what the MKXREF dialog shows when it opens, as 12.500 and 7.250.
        sql("INSERT INTO xr_region (id, regionname, insertpntx, insertpnty, parentid, pid) "
            "VALUES (21, '一区', 12.5, 7.25, 0, 7)");
        // This rule is updated, not inserted, and the stored reference is later expected to name
        // it by id 1. It opens in the chosen list, while XG000001 opens in the other one.
        sql("UPDATE xr_gist SET name = '删除图框' WHERE number = 'XG000000'");
        sql("INSERT INTO xr_gist (id, name, number) VALUES (2, '删除标注', 'XG000001')");
        sql("INSERT INTO xr_layertype (id, name, remark) VALUES (5, '建筑', 'walls')");
        // WALL is the one layer given a type here, so its grid row reads 建筑 and is stored as type
        // 5. Layers 0 and MISC have no row and fall back to 未知类别图层, stored as type 0.
        sql("INSERT INTO xr_layermanager (id, layername, layertype, layercolor) VALUES (1, 'WALL', 5, 1)");
        drawing = dir.path() + "/plan.dxf";
        foliotest::WriteDrawing(drawing, 1);
        foliotest::MakeBackupFolder();
        foliotest::LogIn(901);
    }
    void TearDown() override {
        // The streamed text is evaluated when the check fails, so front() is not reached on an
        // empty list.
        EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
        zt::DataLayerTest::TearDown();
    }
    // Loads the plug-in before opening the drawing and hands the host to the test, whose local
    // pointer destroys it before TearDown runs. The checks are EXPECT because ASSERT cannot be
    // used in a function that returns a value.
    std::unique_ptr<cad::Host> start() {
        auto host = std::make_unique<cad::Host>(cad::HostOptions{});
        EXPECT_EQ(host->modules().load(foliotest::PluginPath("FolioArx2000.so")), cad::RTNORM)
            << host->editor().history();
        EXPECT_EQ(host->editor().openDocument(drawing), cad::RTNORM);
        return host;
    }
    // Frames and a holder block in model space, one frame inside the holder.
    static void drawFrames(cad::Database& db) {
        db.addLayer("WALL");
        db.addLayer("MISC");
        // Three near names to pin the frame pattern: the first has four numbers after _TOLVA_ and
        // is cut from the stored copy, the second has one number too few and the third another
        // prefix, so both must stay.
        for (const char* name : {"_TOLVA_1_2_3_4", "_TOLVA_1_2_3", "_TOLVAX_1_2_3_4"}) {
            db.addBlock(name);
            auto ref = std::make_unique<cad::BlockReference>();
            ref->name = name;
            db.appendEntity(std::move(ref));
        }
        cad::BlockTableRecord* holder = db.addBlock("HOLDER");
        // A frame nested in a block: the stored copy must still show an INSERT inside HOLDER, and
        // in the working drawing it makes the second of the two references counted to this name.
        auto inner = std::make_unique<cad::BlockReference>();
        inner->name = "_TOLVA_1_2_3_4";
        db.appendEntity(holder, std::move(inner));
        auto ref = std::make_unique<cad::BlockReference>();
        ref->name = "HOLDER";
        db.appendEntity(std::move(ref));
    }
    // The stored file of a reference, read with the engine's own client.
    std::string storedFile(int id) {
        const bool pg = catalog().kind() == zt::EngineKind::Postgres;
        // The engines spell the conversion differently, but both return the blob as hex text,
        // which a text client can pass on without damaging binary bytes.
        const std::string hex = catalog().clientQuery(
            (pg ? "SELECT encode(fblob, 'hex') FROM xr_cadxref WHERE id = " : "SELECT hex(fblob) FROM xr_cadxref WHERE id = ") +
            std::to_string(id));
        const std::string path = dir.path() + "/stored" + std::to_string(id) + ".dxf";
        const std::string bytes = foliotest::FromHex(hex);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the caller hands the path to ezdxf.
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // Checks dialog 170 as it opens, picks a point (cancelled first) and
    // generates.
    void generate(ui::Dialog& d, std::optional<cad::Point3d> pick, cad::Editor& ed) {
        auto* grid = d.Item<ui::GridCtrl>(1113);
        auto* chosen = d.Item<ui::ListBox>(1013);
        auto* others = d.Item<ui::ListBox>(1119);
        ASSERT_TRUE(grid && chosen && others);
        EXPECT_EQ(d.GetDlgItemText(1122), "plan");
        EXPECT_EQ(d.GetDlgItemText(1118), "12.500");  // the first region's point
        EXPECT_EQ(d.GetDlgItemText(1003), "7.250");
        ASSERT_EQ(chosen->GetCount(), 1);
        EXPECT_EQ(chosen->GetText(0), "删除图框");
        ASSERT_EQ(others->GetCount(), 1);
        EXPECT_EQ(others->GetText(0), "删除标注");
        Names rows;
        // Row 0 of the grid is its heading, so the layers start at row 1. The order found here is
        // also the order in which the layers are stored.
        for (int r = 1; r < grid->GetRowCount(); ++r) rows.push_back(grid->GetItemText(r, 0) + "=" + grid->GetItemText(r, 1));
        EXPECT_EQ(rows, (Names{"WALL=建筑", "0=未知类别图层", "MISC=未知类别图层"}));
        EXPECT_EQ(grid->GetCellOptions(1, 1), (Names{"建筑", "未知类别图层"}));
        auto* specialities = d.Item<ui::ListBox>(1010);
        ASSERT_EQ(specialities->GetCount(), 1);  // only the user's own
        EXPECT_EQ(specialities->GetText(0), "建筑");

        // The cancel must be queued before the button is pressed, since the button reads the
        // editor's input. A cancelled pick sets the point to 0.000 and does not go back to the
        // region's 12.500 and 7.250.
        ed.input().pushCancel();
        d.PressButton(1112);
        EXPECT_EQ(d.GetDlgItemText(1118), "0.000");
        EXPECT_EQ(d.GetDlgItemText(1003), "0.000");
        // Without a pick the zeros left by the cancel are what gets stored; the second generation
        // relies on this.
        if (pick) {
            ed.input().pushPoint(*pick);
            d.PressButton(1112);
        }
        d.PressButton(ui::IDOK);
    }
    zt::TempDir dir{"folio-xref-road"};
    std::string drawing;
    ui::TestDriver driver;
};

// Two generations in one host. The first stores a picked point, the second the zero point of a
// cancelled pick, and generate() checks the opening state both times, so nothing from the first
// run may linger in the dialog.
TEST_P(XrefRoadTest, MkxrefStoresTheCleanedCopyWithItsLayersAndMarksTheDrawing) {
    auto host = start();
    auto& ed = host->editor();
    drawFrames(*ed.database());
    // A copy left by an earlier generation must not be what is stored.
    std::ofstream(foliotest::TempFolder() + "zXref.dxf") << "stale";
    driver.OnDialog("CMakeXrefDlg", [&](ui::Dialog& d) { generate(d, cad::Point3d{3.14159, -2.5, 0}, ed); });
    // Queued ahead of the command, because the success message appears while MKXREF is still
    // running.
    driver.Answer(ui::IDOK);
    ASSERT_EQ(ed.runCommand("MKXREF"), cad::RTNORM) << ed.history();
    EXPECT_EQ(driver.MessageTexts(), Names{"生成参照图成功！"});

    EXPECT_EQ(row("SELECT version, name, pid, regionid, specid FROM xr_cadxref", 5),
              (Names{"0", "plan", "7", "21", "1"}));
    const Names point = row("SELECT insertpntx, insertpnty FROM xr_cadxref", 2);
    ASSERT_EQ(point.size(), 2u);
    // The stored point has the three decimals of the dialog's text: 3.14159 is shown as 3.142, and
    // 3.142 is what the row holds.
    EXPECT_DOUBLE_EQ(std::stod(point[0]), 3.142);
    EXPECT_DOUBLE_EQ(std::stod(point[1]), -2.5);
    const int id = std::stoi(column("SELECT id FROM xr_cadxref")[0]);
    // Sorting by id gives the order of insertion, which has to match the grid: WALL, 0, MISC. The
    // next query uses the same order, so the types line up with the names.
    EXPECT_EQ(column("SELECT layername FROM xr_xreflayermanager WHERE xrefid = ? ORDER BY id", {id}),
              (Names{"WALL", "0", "MISC"}));
    EXPECT_EQ(column("SELECT layertype FROM xr_xreflayermanager WHERE xrefid = ? ORDER BY id", {id}),
              (Names{"5", "0", "0"}));
    EXPECT_EQ(column("SELECT gistid FROM xr_xrefdelgistid WHERE xrefid = ?", {id}), Names{"1"});

    const std::string out = foliotest::EzdxfCheck(storedFile(id));
    // The names searched for below include their closing quote. Without it _TOLVA_1_2_3 would also
    // be found in _TOLVA_1_2_3_4 and the check for a kept block would prove nothing.
    EXPECT_NE(out.find("\"errors\": []"), std::string::npos) << out;
    EXPECT_EQ(out.find("\"name\": \"_TOLVA_1_2_3_4\""), std::string::npos) << out;
    for (const char* kept : {"\"name\": \"_TOLVA_1_2_3\"", "\"name\": \"_TOLVAX_1_2_3_4\"", "\"name\": \"HOLDER\""})
        EXPECT_NE(out.find(kept), std::string::npos) << kept << out;
    EXPECT_NE(out.find("\"HOLDER\": [\"INSERT\"]"), std::string::npos) << out;

    // The working drawing keeps its frame and carries the new reference's id.
    EXPECT_EQ(cad::blockReferencesTo(*ed.database(), "_TOLVA_1_2_3_4").size(), 2u);
    // The mark lists the reference id, version, project, region and speciality, the same values as
    // the row read above.
    EXPECT_EQ(folio::ReadXrefAttributes(*ed.database()), (std::vector<long>{id, 0, 7, 21, 1}));

    // A second generation stores another reference and the mark follows it.
    driver.ClearMessages();
    driver.OnDialog("CMakeXrefDlg", [&](ui::Dialog& d) { generate(d, std::nullopt, ed); });
    driver.Answer(ui::IDOK);
    ASSERT_EQ(ed.runCommand("MKXREF"), cad::RTNORM) << ed.history();
    EXPECT_EQ(driver.MessageTexts(), Names{"生成参照图成功！"});
    // Excluding the first id leaves the second row alone, and its x is 0 because that pick was
    // cancelled.
    EXPECT_EQ(std::stod(column("SELECT insertpntx FROM xr_cadxref WHERE id <> ?", {id})[0]), 0.0);
    const int second = std::stoi(column("SELECT id FROM xr_cadxref WHERE id <> ?", {id})[0]);
    EXPECT_EQ(second, id + 1);
    // The mark is replaced, not added to: still five values, now led by the second id.
    EXPECT_EQ(folio::ReadXrefAttributes(*ed.database()), (std::vector<long>{second, 0, 7, 21, 1}));
    EXPECT_EQ(count("xr_xreflayermanager", "xrefid = ?", {second}), 3);
}

// In drafthost's window: 拾取点 hands the pick to the host, the click in the
// drawing comes back as the dialog's point (the dialog where it stood), and
// the reference is stored there.
TEST_P(XrefRoadTest, InTheWindowThePickedPointComesBackAndIsStored) {
    // The order of events is spread over three places: walk.run() types the command, the queued
    // handler then works in the open dialog, and the step it adds clicks in the drawing while the
    // dialog waits for its point.
    auto host = start();
    auto& ed = host->editor();
    // Qt needs its application object before a widget is made, so this comes ahead of the host
    // window.
    ui::EnsureApplication();
    cad::HostWindow hw(*host);
    // A fixed size gives the view a known extent, so the point at 30 percent of its width and 60
    // percent of its height lies within it.
    hw.window().resize(900, 700);
    zt::WindowWalk walk(hw);
    walk.then([&] { walk.type("MKXREF"); });
    cad::Point3d picked;
    std::string shownX, shownY;
    bool hidden = false;
    QRect stood, back;
    driver.QueueDialog("CMakeXrefDlg", [&](ui::Dialog& d) {
        // This step has to be added before button 1112 is pressed: the press returns once the
        // point is there, so a step added after it would come too late to make the click.
        walk.then([&] {
            hidden = !d.dialogWidget()->isVisible();
            cad::DrawingView* v = hw.window().view();
            // The pixel is turned into drawing coordinates first and the click is made at that
            // world point, which gives the value to compare with the dialog's text.
            picked = v->viewTransform().toWorld(QPointF(v->width() * 0.3, v->height() * 0.6));
            walk.click(picked);
        });
        // The user had moved it aside, as the window manager moves a window.
        QWidget* w = d.dialogWidget();
        // The move goes through the native window, and the events are processed before the
        // geometry is read, so that stood is the position after the move.
        w->windowHandle()->setPosition(w->geometry().topLeft() + QPoint(47, 19));
        QApplication::processEvents();
        stood = w->geometry();
        d.PressButton(1112);  // 拾取点
        QApplication::processEvents();
        back = w->geometry();
        shownX = d.GetDlgItemText(1118);
        shownY = d.GetDlgItemText(1003);
        d.PressButton(ui::IDOK);
    });
    driver.Answer(ui::IDOK);
    walk.run();
    EXPECT_TRUE(hidden) << "the dialog steps aside for the pick";
    EXPECT_EQ(back, stood) << "and comes back where the user had it";
    // The expected texts are built with three decimals, as the dialog shows them. The stored row
    // is compared with these rounded texts, not with picked, which carries more digits.
    char x[64], y[64];
    std::snprintf(x, sizeof x, "%.3f", picked.x);
    std::snprintf(y, sizeof y, "%.3f", picked.y);
    EXPECT_EQ(shownX, x);
    EXPECT_EQ(shownY, y);
    EXPECT_EQ(driver.MessageTexts(), Names{"生成参照图成功！"}) << ed.history();
    const Names point = row("SELECT insertpntx, insertpnty FROM xr_cadxref", 2);
    ASSERT_EQ(point.size(), 2u);
    EXPECT_NEAR(std::stod(point[0]), std::stod(x), 1e-9);
    EXPECT_NEAR(std::stod(point[1]), std::stod(y), 1e-9);
    // Confirms that the queued steps were used up, so a click that was not made cannot pass
    // unnoticed.
    EXPECT_TRUE(walk.done());
}

TEST_P(XrefRoadTest, ACopyThatCannotBeWrittenStoresNothing) {
    auto host = start();
    auto& ed = host->editor();
    // A folder where the copy goes: it can be neither removed nor replaced.
    fs::create_directories(foliotest::TempFolder() + "zXref.dxf/inside");
    // The failed generation leaves the dialog open, so it has to be cancelled for MKXREF to
    // return, which it still does with RTNORM.
    driver.OnDialog("CMakeXrefDlg", [&](ui::Dialog& d) {
        d.PressButton(ui::IDOK);
        EXPECT_FALSE(d.isEnded());
        d.PressButton(ui::IDCANCEL);
    });
    driver.Answer(ui::IDOK);
    ASSERT_EQ(ed.runCommand("MKXREF"), cad::RTNORM) << ed.history();
    EXPECT_EQ(driver.MessageTexts(), Names{"处理参照删除依据失败！"});
    // Counts cannot be negative, so a sum of 0 means that none of the three tables got a row.
    EXPECT_EQ(count("xr_cadxref") + count("xr_xreflayermanager") + count("xr_xrefdelgistid"), 0);
    EXPECT_TRUE(folio::ReadXrefAttributes(*ed.database()).empty());
}

TEST_P(XrefRoadTest, TheDialogRefusesABlankNameAndMovesItsRules) {
    auto host = start();
    auto& ed = host->editor();
    driver.OnDialog("CMakeXrefDlg", [&](ui::Dialog& d) {
        auto* chosen = d.Item<ui::ListBox>(1013);
        auto* others = d.Item<ui::ListBox>(1119);
        // Moving everything across empties the other list, and the two buttons that take from it
        // are disabled. Button 1115 works on a selection, so it is checked after a rule has been
        // selected.
        d.PressButton(1116);  // >>
        EXPECT_EQ(chosen->GetCount(), 2);
        EXPECT_EQ(others->GetCount(), 0);
        EXPECT_FALSE(d.GetDlgItem(1116)->IsWindowEnabled());
        EXPECT_FALSE(d.GetDlgItem(1114)->IsWindowEnabled());
        EXPECT_TRUE(d.GetDlgItem(1117)->IsWindowEnabled());
        chosen->UserSelect(0);
        EXPECT_TRUE(d.GetDlgItem(1115)->IsWindowEnabled());
        d.PressButton(1115);  // <
        EXPECT_EQ(others->GetCount(), 1);
        EXPECT_EQ(others->GetText(0), "删除图框");
        // The region root is no region: the one chosen stays.
        auto* regions = d.Item<ui::TreeCtrl>(1111);
        // The click on the root brings the first of the two messages and the selection returns to
        // 一区.
        regions->UserClick(regions->GetRootItem());
        EXPECT_EQ(regions->GetItemText(regions->GetSelectedItem()), "一区");
        // Spaces alone count as no name: the message appears, the dialog stays open and nothing is
        // stored.
        d.SetDlgItemText(1122, "   ");
        d.PressButton(ui::IDOK);
        EXPECT_FALSE(d.isEnded());
        d.PressButton(ui::IDCANCEL);
    });
    // One answer for each message, in the order they come: the region root, then the blank name.
    driver.Answer(ui::IDOK);
    driver.Answer(ui::IDOK);
    ASSERT_EQ(ed.runCommand("MKXREF"), cad::RTNORM) << ed.history();
    EXPECT_EQ(driver.MessageTexts(), (Names{"请选择项目区域！", "生成的参照名称不能为空！"}));
    EXPECT_EQ(count("xr_cadxref"), 0);
}

TEST_P(XrefRoadTest, GetxrefListsTheStoredReferencesOfTheChosenProject) {
    // Two versions under the same id 4. The list must show one row, version 1 with its own name
    // and point, and carry the id 4 as item data.
    sql("INSERT INTO xr_cadxref (id, version, name, insertpntx, insertpnty, pid, regionid, specid) "
        "VALUES (4, 0, 'old', 1, 2, 7, 21, 1)");
    sql("INSERT INTO xr_cadxref (id, version, name, insertpntx, insertpnty, pid, regionid, specid) "
        "VALUES (4, 1, 'plan', 1234.5, -0.25, 7, 21, 1)");
    auto host = start();
    auto& ed = host->editor();
    driver.OnDialog("CGetXrefDlg", [&](ui::Dialog& d) {
        auto* tree = d.Item<ui::TreeCtrl>(1110);
        auto* list = d.Item<ui::ListCtrl>(1125);
        auto* specialities = d.Item<ui::ListBox>(1010);
        ASSERT_TRUE(tree && list && specialities);
        EXPECT_EQ(specialities->GetCount(), 2);  // every speciality of the project
        ASSERT_EQ(list->GetItemCount(), 1);
        EXPECT_EQ((Names{list->GetItemText(0, 0), list->GetItemText(0, 1), list->GetItemText(0, 2),
                         list->GetItemText(0, 3)}),
                  (Names{"1", "plan", "1234.500", "-0.250"}));
        EXPECT_EQ(list->GetItemData(0), 4);
        ui::HTREEITEM top = tree->GetChildItem(tree->GetRootItem());
        ui::HTREEITEM plant = tree->GetChildItem(top);
        // The refused click gives the message and puts the selection back on Plant, so OK is
        // pressed with a project the user belongs to.
        tree->UserClick(top);  // a level 王五 is not in
        EXPECT_EQ(tree->GetSelectedItem(), plant);
        d.PressButton(ui::IDOK);
    });
    driver.Answer(ui::IDOK);
    ASSERT_EQ(ed.runCommand("GETXREF"), cad::RTNORM) << ed.history();
    EXPECT_EQ(driver.MessageTexts(), Names{"请选择您参与的项目"});
    EXPECT_EQ(driver.Messages()[0].caption, "提示信息");

    // A user without projects sees the root alone.
    sql("INSERT INTO users (userid, firstname, loginname, priority, specialty) VALUES (903, '赵六', 'z6', 0, 1)");
    // The login changes while the host keeps running, so the second GETXREF has to read the
    // projects of the new user instead of showing those of 901.
    foliotest::LogIn(903);
    driver.OnDialog("CGetXrefDlg", [&](ui::Dialog& d) {
        auto* tree = d.Item<ui::TreeCtrl>(1110);
        EXPECT_EQ(tree->GetCount(), 1u);
        EXPECT_EQ(tree->GetItemText(tree->GetRootItem()), "项目结构树");
        EXPECT_EQ(d.Item<ui::ListCtrl>(1125)->GetItemCount(), 0);
        d.PressButton(ui::IDCANCEL);
    });
    ASSERT_EQ(ed.runCommand("GETXREF"), cad::RTNORM) << ed.history();
}

TEST_P(XrefRoadTest, OnlyThe2000BuildHasTheReferenceTools) {
    // This test builds its own host, because start() loads the 2000 plug-in.
    cad::HostOptions options;
    options.release = cad::Release::R2004;
    cad::Host host(options);
    ASSERT_EQ(host.modules().load(foliotest::PluginPath("FolioArx2004.so")), cad::RTNORM);
    ASSERT_EQ(host.editor().openDocument(drawing), cad::RTNORM);
    bool opened = false;
    for (const char* name : {"CMakeXrefDlg", "CGetXrefDlg"})
        driver.OnDialog(name, [&](ui::Dialog& d) {
            // Should a dialog open after all, it is noted and cancelled, so the test fails on the
            // flag instead of waiting in the dialog.
            opened = true;
            d.PressButton(ui::IDCANCEL);
        });
    for (const char* command : {"MKXREF", "GETXREF"}) EXPECT_NE(host.editor().runCommand(command), cad::RTNORM) << command;
    EXPECT_FALSE(opened);
}

// Parameterised tests run once they are instantiated; this line creates them for the engines.
ZT_INSTANTIATE_ENGINES(XrefRoadTest);

}  // namespace
