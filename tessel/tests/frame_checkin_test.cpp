// Check-in by frames walked in drafthost as IntelliCAD: frames placed by
// STAMP on a drawing with its own lines and references, FSTAMP checking one
// frame in, then both (the stored one as a new version); the rows, the stored
// frame files as an independent reader sees them, the archive and the
// working drawing read back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <functional>
#include <algorithm>
#include <fstream>
#include <memory>
#include <utility>

#include "adodb/adodb.h"
#include "adodb/trace.h"
#include "cad/dxf.h"
#include "cad/entities.h"
#include "cad/reactors.h"
#include "dbops/projects/moved_out.h"
#include "dbops/sql/write_refusal.h"
#include "frame_attr_edit_dlg.h"
#include "frame_checkin_dlg.h"
#include "frame_drawing.h"
#include "stamp_frame_dlg.h"
#include "tessel_support.h"
#include "testing/fit_watch.h"
#include "testing/frame_drawings.h"
#include "testing/python.h"
#include "testing/system_catalog.h"
#include "ui/controls.h"
#include "ui/grid_ctrl.h"
#include "ui/list_ctrl.h"
#include "win/paths.h"

namespace {

namespace fs = std::filesystem;
using cad::InputItem;

TEST(FrameExtents, EachBaseCornerAndOrientation) {
    // Border 800 x 500 lying (500 x 800 upright), margins g2..g5 = 25, 11, 12, 13.
    const tessel::FrameGeometry g{800, 500, 25, 11, 12, 13};
    const struct {
        int corner, orientation;
        double x1, y1, x2, y2;
    } cases[] = {
        {1, 0, 988, 1011, 488, 1811},   {1, 1, 989, 1013, 189, 1513},  {2, 0, 988, 975, 488, 175},
        {2, 1, 989, 988, 189, 488},     {3, 0, 1013, 1011, 1513, 1811}, {3, 1, 1025, 1013, 1825, 1513},
        {4, 0, 1013, 975, 1513, 175},   {4, 1, 1025, 988, 1825, 488},
    };
    for (const auto& c : cases) {
        cad::Point3d a, b;
        tessel::ComputeFrameExtents({1000, 1000, 0}, c.corner, c.orientation, g, a, b);
        SCOPED_TRACE(std::to_string(c.corner) + "/" + std::to_string(c.orientation));
        EXPECT_DOUBLE_EQ(a.x, c.x1);
        EXPECT_DOUBLE_EQ(a.y, c.y1);
        EXPECT_DOUBLE_EQ(b.x, c.x2);
        EXPECT_DOUBLE_EQ(b.y, c.y2);
    }
    // The same lying frame with base corner 1 and 3 at one height: lower edges level.
    cad::Point3d a1, b1, a3, b3;
    tessel::ComputeFrameExtents({5000, 0, 0}, 1, 1, g, a1, b1);
    tessel::ComputeFrameExtents({0, 0, 0}, 3, 1, g, a3, b3);
    EXPECT_DOUBLE_EQ(std::min(a1.y, b1.y), std::min(a3.y, b3.y));
}

// A drawing of one small line, the file a reference points to.
std::string smallDrawing(const std::string& path) {
    cad::Database db;
    auto l = std::make_unique<cad::Line>();
    l->start = {0, 0, 0};
    l->end = {100, 100, 0};
    db.appendEntity(std::move(l));
    cad::writeDxfFile(db, path);
    return path;
}

void addLine(cad::Database& db, double x, double y) {
    auto l = std::make_unique<cad::Line>();
    l->start = {x, y, 0};
    l->end = {x + 1000, y + 1000, 0};
    db.appendEntity(std::move(l));
}

void addReference(cad::Database& db, const std::string& name, const std::string& path, double x, double y) {
    cad::BlockTableRecord* b = db.addBlock(name);
    b->flags = 4;
    b->xrefPath = path;
    auto ref = std::make_unique<cad::BlockReference>();
    ref->name = name;
    ref->position = {x, y, 0};
    db.appendEntity(std::move(ref));
}

std::string fromHex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// Every model-space entity of a drawing as "TYPE x,y" (an insert with its
// block name), the FILE values and the reference paths.
QJsonObject readDrawing(const std::string& path) {
    const std::string script =
        "import ezdxf, json, sys\n"
        "d = ezdxf.readfile(sys.argv[1])\n"
        "b = d.header.get('$INSBASE', (0, 0, 0))\n"
        "out = {'entities': [], 'files': [], 'refs': {}, 'base': '%d,%d' % (b[0], b[1])}\n"
        "for e in d.modelspace():\n"
        "    p = e.dxf.start if e.dxftype() == 'LINE' else e.dxf.insert\n"
        "    name = ' ' + e.dxf.name if e.dxftype() == 'INSERT' else ''\n"
        "    out['entities'].append('%s%s %d,%d' % (e.dxftype(), name, p.x, p.y))\n"
        "    if e.dxftype() == 'INSERT':\n"
        "        out['files'] += [a.dxf.text for a in e.attribs if a.dxf.tag == 'FILE']\n"
        "out['titles'] = {}\n"
        "for b in d.blocks:\n"
        "    if b.block.dxf.flags & 4: out['refs'][b.name] = b.block.dxf.xref_path\n"
        "    if b.name.startswith('_TSEAS_'): out['titles'][b.name] = [t.dxf.text for t in b if t.dxftype() == 'TEXT']\n"
        "out['entities'].sort()\n"
        "print(json.dumps(out))\n";
    std::string out;
    zt::RunPython({"-c", script, path}, &out);
    return QJsonDocument::fromJson(QByteArray::fromStdString(out)).object();
}

std::vector<std::string> texts(const QJsonValue& v) {
    std::vector<std::string> out;
    for (const auto& e : v.toArray()) out.push_back(e.toString().toStdString());
    return out;
}

class FrameCheckin : public tt::TesselTest {
protected:
    void SetUp() override {
        TesselTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        sql("INSERT INTO projects (id, name, prjnumber, prjchildnumber, pstatus) VALUES (11, 'A', 'N', 'C', 0)");
        sql("INSERT INTO project_levels (ccode, pcode, name, flag) VALUES (11, 0, 'A', 0)");
        sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (11, 1, 1, 1)");
        sql("INSERT INTO users (userid, firstname, loginname, specialty, priority) VALUES (2, 'li', 'li', 0, 1)");
        sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (11, 2, 1, 1)");
        sql("INSERT INTO role_user (roleid, userid) VALUES (1, 2)");
        sql("INSERT INTO stemplates (sid, sname, pid, tag, sfid) VALUES (4, 'T', 11, 1, 8)");
        for (const char* a : {"5, 0", "7, 1", "15, 2"})
            sql(std::string("INSERT INTO stattribute (sid, aid, handle, dvalue) VALUES (4, ") + a + ", '')");
        const std::string title = blobLiteral(tt::TitleDrawing("S")), box = blobLiteral("-18000 0 0 5000 100 1");
        sql(tt::TemplateFilesSql(title, box, title, box, "0"));
        module = installModule(tt::Beside::Vaultdb);
        fs::copy_file(zt::BinDir() + "Sheetguard.so", fs::path(module).parent_path() / "Sheetguard.so");
    }

    // A drawing with lines inside the frames to come and outside them, a
    // reference inside the first frame, a review reference and a reference
    // whose file is gone inside the second.
    std::string workingDrawing() {
        cad::Database db;
        addLine(db, 10000, 10000);
        addLine(db, 110000, 10000);
        addLine(db, -5000, -5000);
        addReference(db, "REF1", smallDrawing(dir.file("ref1.dxf")), 30000, 30000);
        addReference(db, "_Strakvel_7_999", smallDrawing(dir.file("review.dxf")), 40000, 40000);
        addReference(db, "REF2", dir.file("gone.dxf"), 130000, 30000);
        const std::string path = dir.file("work.dxf");
        cad::writeDxfFile(db, path);
        return path;
    }

    void placeFrame(double x, const std::string& designer, const std::string& number) {
        tt::QueueA1Frame(ed(), *driver, x, designer, number);
    }

    // FSTAMP with the rows ticked and the mode button (0 none) pressed.
    void checkIn(std::vector<int> rows, int modeButton, std::vector<std::string>* labels = nullptr) {
        driver->QueueDialog("CFrameCheckinDlg", [=, this](ui::Dialog& d) {
            sheetguardLoaded = sheetguardMapped();
            openedWay = d.GetCheckedRadioButton(tessel::IDC_CHECKIN_NEW, tessel::IDC_CHECKIN_OVERWRITE);
            auto* list = d.Item<ui::ListCtrl>(tessel::IDC_CHECKIN_LIST);
            if (labels)
                for (int r = 0; r < list->GetItemCount(); ++r) labels->push_back(list->GetItemText(r, 0));
            if (modeButton) d.PressButton(modeButton);
            for (int r : rows) list->SetCheck(r, true);
            d.PressButton(ui::IDOK);
        });
        ed().input().pushScript("FSTAMP\n");
    }
    // Both frames of the open drawing checked in by Fstamp, new: the last
    // thing it said, "" when it said nothing or did not end normally.
    std::string checkInBothFrames() {
        driver->ClearMessages();
        checkIn({0, 1}, 0);
        const int result = run("", module);
        EXPECT_EQ(result, cad::RTNORM);
        const std::vector<std::string> said = driver->MessageTexts();
        return result != cad::RTNORM || said.empty() ? std::string() : said.back();
    }

    // The drawing opened, one frame placed and checked in alone; the messages of the check-in.
    std::vector<std::string> stampAndCheckIn(const std::string& drawing, const std::string& number) {
        EXPECT_EQ(ed().openDocument(drawing), cad::RTNORM);
        placeFrame(0, "系统管理员", number);
        EXPECT_EQ(run("", module), cad::RTNORM);
        driver->ClearMessages();
        checkIn({0}, 0);
        EXPECT_EQ(run("", module), cad::RTNORM);
        return driver->MessageTexts();
    }

    // The rights library beside the module is in the process.
    bool sheetguardMapped() const {
        std::ifstream maps("/proc/self/maps");
        const std::string wanted = (fs::path(module).parent_path() / "Sheetguard.so").string();
        for (std::string line; std::getline(maps, line);)
            if (line.find(wanted) != std::string::npos) return true;
        return false;
    }

    std::string query(const std::string& sqlText) { return catalog().clientQuery(sqlText); }
    std::string hexOf(const std::string& column) {
        return GetParam() == zt::EngineKind::Sqlite ? "hex(" + column + ")" : "encode(" + column + ", 'hex')";
    }
    // The stored file of the version, written out.
    std::string storedFrame(int fid, int version) {
        std::string hex = query("SELECT " + hexOf("fblob") + " FROM drfilehistory WHERE fid = " + std::to_string(fid) +
                                " AND version = " + std::to_string(version));
        while (!hex.empty() && (hex.back() == '\n' || hex.back() == '\r')) hex.pop_back();
        const std::string path = dir.file("stored" + std::to_string(fid) + "_" + std::to_string(version) + ".dxf");
        std::ofstream(path, std::ios::binary) << fromHex(hex);
        return path;
    }

    // The working drawing with two frames, saved as name: the drawing a check-in meets.
    std::string placedDrawing(const std::string& name) {
        newHost();
        EXPECT_EQ(ed().openDocument(workingDrawing()), cad::RTNORM);
        placeFrame(0, "系统管理员", "D-1");
        placeFrame(100000, "系统管理员", "D-2");
        const std::string placed = dir.file(name);
        ed().input().pushScript("SAVEAS\n\n" + placed + "\n");
        EXPECT_EQ(run("", module), cad::RTNORM);
        return placed;
    }
    // Stored drawings without their version's content or their source's.
    std::string halfStored() {
        return query("SELECT count(*) FROM drfiles f LEFT JOIN drfilehistory h ON h.fid = f.fid "
                     "LEFT JOIN drsrcfiles s ON s.id = f.srcfid WHERE h.fblob IS NULL OR s.srcfblob IS NULL");
    }
    void expectNothingStored() {
        for (const char* table : {"drfiles", "drfilehistory", "drattributes", "drsrcfiles", "drfilexref"})
            EXPECT_EQ(query(std::string("SELECT count(*) FROM ") + table), "0\n") << table;
    }

    std::string module;
    bool sheetguardLoaded = false;
    int openedWay = 0;  // the way chosen when the check-in dialog opened
};

// The attribute dialog of a row (double-click) takes a value with ">>": both
// it and the check-in dialog step aside for the pick, come back, and the
// value picked is what the check-in stores.
TEST_P(FrameCheckin, TakeTextInTheRowsDialogComesBackAndIsStored) {
    newHost();
    ASSERT_EQ(ed().openDocument(workingDrawing()), cad::RTNORM);
    placeFrame(0, "系统管理员", "D-1");
    auto text = std::make_unique<cad::Text>();
    text->position = {200000, 0, 0};
    text->text = "D-77";
    const cad::ObjectId picked = ed().database()->appendEntity(std::move(text))->id();
    std::string taken;
    bool callerBack = false, callerAside = false;
    driver->QueueDialog("CFrameCheckinDlg", [&](ui::Dialog& d) {
        auto* list = d.Item<ui::ListCtrl>(tessel::IDC_CHECKIN_LIST);
        driver->QueueDialog("CFrameAttrEditDlg", [&](ui::Dialog& e) {
            auto* grid = e.Item<ui::GridCtrl>(tessel::IDC_ATTR_EDIT_GRID);
            int row = 1;
            while (row < grid->GetRowCount() && grid->GetItemText(row, 1) != "D-1") ++row;
            ASSERT_LT(row, grid->GetRowCount());
            grid->UserClick(row, 1);
            // Asked of the host while both dialogs are out of the way.
            ed().input().push(cad::InputItem::selection({picked}));
            ed().input().push(cad::InputItem::enter());
            const size_t before = ed().prompts().size();
            e.PressButton(tessel::IDC_ATTR_EDIT_TAKE_TEXT);
            callerAside = ed().prompts().size() > before;
            callerBack = d.dialogWidget()->isVisible() && e.dialogWidget()->isVisible();
            taken = grid->GetItemText(row, 1);
            e.PressButton(ui::IDOK);
        });
        list->UserDoubleClick(0);
        list->SetCheck(0, true);
        d.PressButton(ui::IDOK);
    });
    driver->Answers({ui::IDOK, ui::IDOK});  // the summary, the count
    ed().input().pushScript("FSTAMP\n");
    ASSERT_EQ(run("", module), cad::RTNORM);
    EXPECT_TRUE(driver->Faults().empty()) << driver->Faults().front();
    EXPECT_TRUE(callerAside) << "the pick was asked of the host";
    EXPECT_TRUE(callerBack) << "both dialogs came back";
    EXPECT_EQ(taken, "D-77");
    EXPECT_EQ(driver->MessageTexts().back(), "入库图框数：1");
    EXPECT_EQ(query("SELECT a7 FROM drattributes"), "D-77\n");
}

TEST_P(FrameCheckin, StoredAndNewFramesAsANewVersion) {
    newHost();
    ASSERT_EQ(ed().openDocument(workingDrawing()), cad::RTNORM);
    placeFrame(0, "系统管理员", "D-1");
    placeFrame(100000, "系统管理员", "D-2");
    // The second frame alone first, a new drawing; nothing ticked keeps the dialog open.
    std::vector<std::string> refused;
    driver->QueueDialog("CFrameCheckinDlg", [&](ui::Dialog& d) {
        sheetguardLoaded = sheetguardMapped();
        // No stored frame: the way in force, new drawings, is shown chosen.
        EXPECT_EQ(d.GetCheckedRadioButton(tessel::IDC_CHECKIN_NEW, tessel::IDC_CHECKIN_OVERWRITE),
                  tessel::IDC_CHECKIN_NEW);
        d.PressButton(ui::IDOK);
        refused = driver->MessageTexts();
        EXPECT_FALSE(d.isEnded());
        d.Item<ui::ListCtrl>(tessel::IDC_CHECKIN_LIST)->SetCheck(1, true);
        d.PressButton(ui::IDOK);
    });
    ed().input().pushScript("FSTAMP\n");
    ASSERT_EQ(run("", module), cad::RTNORM);
    EXPECT_EQ(refused, std::vector<std::string>{"入库图档数为0！"});
    // The reference whose file is gone is reported and stays.
    EXPECT_NE(ed().history().find("参照文件不存在：" + dir.file("gone.dxf")), std::string::npos);
    const std::string placed = dir.file("placed.dxf");
    ASSERT_EQ(ed().saveAs(placed), cad::RTNORM);
    const std::vector<std::string> first = driver->MessageTexts();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.back(), "入库图框数：1");
    EXPECT_TRUE(sheetguardLoaded) << "loaded while the dialog is open";
    EXPECT_FALSE(sheetguardMapped()) << "released when it closes";
    const int stored = std::stoi(query("SELECT fid FROM drfiles"));
    const std::string storedText = std::to_string(stored);
    EXPECT_EQ(query("SELECT a7 FROM drattributes WHERE fid = " + storedText), "D-2\n");

    // Both, in a new module session: the list read from the drawing again.
    driver->ClearMessages();
    std::vector<std::string> labels;
    checkIn({0, 1}, tessel::IDC_CHECKIN_VERSION, &labels);
    ASSERT_EQ(run("", module), cad::RTNORM);
    // A stored frame in the list: labelled, and chosen, for a new version
    // from the start.
    EXPECT_EQ(labels, (std::vector<std::string>{"新图/新图", "新版本/旧图"}));
    EXPECT_EQ(openedWay, tessel::IDC_CHECKIN_VERSION);
    EXPECT_EQ(driver->MessageTexts().back(), "入库图框数：2") << driver->MessageTexts().front();
    // The host's write-block got the answers it asks for and no more.
    EXPECT_EQ(ed().history().find("*Invalid selection*"), std::string::npos) << ed().history();
    const std::string after = dir.file("after.dxf");
    ASSERT_EQ(ed().saveAs(after), cad::RTNORM);

    const std::string fresh = query("SELECT fid FROM drfiles WHERE fid <> " + storedText);
    ASSERT_FALSE(fresh.empty());
    const int added = std::stoi(fresh);
    EXPECT_EQ(query("SELECT a7 FROM drattributes WHERE fid = " + std::to_string(added)), "D-1\n");
    EXPECT_EQ(query("SELECT version FROM drfilehistory WHERE fid = " + storedText + " ORDER BY version"), "0\n1\n");
    EXPECT_EQ(query("SELECT lastversion FROM drfiles WHERE fid = " + storedText), "1\n");
    EXPECT_EQ(query("SELECT version FROM drfilehistory WHERE fid = " + std::to_string(added)), "0\n");
    // The bar code came from the counter and stands in the drawing.
    EXPECT_EQ(query("SELECT length(a15) FROM drattributes WHERE fid = " + std::to_string(added)), "13\n");

    // Each stored frame file holds what lies inside its border and its frame.
    const QJsonObject f1 = readDrawing(storedFrame(added, 0));
    const QJsonObject f2 = readDrawing(storedFrame(stored, 1));
    ASSERT_FALSE(f1.isEmpty());
    ASSERT_FALSE(f2.isEmpty());
    // The base point is the border's first corner; the review reference
    // stayed out, the reference whose file is gone has nothing to show.
    EXPECT_EQ(f1["base"].toString().toStdString(), "2500,1000");
    EXPECT_EQ(f2["base"].toString().toStdString(), "102500,1000");
    EXPECT_EQ(texts(f1["entities"]),
              (std::vector<std::string>{"INSERT REF1 30000,30000", "INSERT _TOLVA_4_0_84100_59400 0,0", "LINE 10000,10000"}));
    EXPECT_EQ(texts(f2["entities"]), (std::vector<std::string>{"INSERT _TOLVA_4_1_84100_59400 100000,0", "LINE 110000,10000"}));
    // The copy of the reference beside the file.
    const std::string copied = f1["refs"].toObject()["REF1"].toString().toStdString();
    EXPECT_EQ(copied.rfind("REF1_", 0), 0u) << copied;
    EXPECT_EQ(texts(f1["files"]), std::vector<std::string>{std::to_string(added)});

    // The source drawing of both runs; its newest archive holds this run's copy.
    const std::string source = query("SELECT srcfid FROM drfiles WHERE fid = " + std::to_string(added));
    const std::string zipHex = query("SELECT " + hexOf("fblob") + " FROM drfilexref WHERE fid = " + source.substr(0, source.size() - 1) +
                                     " ORDER BY id DESC");
    const std::string zipPath = dir.file("packed.zip");
    std::ofstream(zipPath, std::ios::binary) << fromHex(zipHex.substr(0, zipHex.find('\n')));
    std::string names;
    zt::RunPython({"-c", "import zipfile,sys; print(zipfile.ZipFile(sys.argv[1]).namelist()[0])", zipPath},
                  &names);
    EXPECT_EQ(names.substr(0, names.size() - 1), copied);
    EXPECT_NE(query("SELECT length(srcfblob) FROM drsrcfiles WHERE id = " + source.substr(0, source.size() - 1)), "\n");

    // The working drawing: the same entities and references, new FILE ids.
    const QJsonObject before = readDrawing(placed), now = readDrawing(after);
    EXPECT_EQ(now["entities"], before["entities"]);
    EXPECT_EQ(now["refs"], before["refs"]);
    EXPECT_EQ(texts(now["files"]), (std::vector<std::string>{std::to_string(added), storedText}));

    // The stored frame once more, overwriting its version: no new version, a new file.
    sql("UPDATE drfilehistory SET fblob = NULL WHERE fid = " + storedText + " AND version = 1");
    checkIn({1}, tessel::IDC_CHECKIN_OVERWRITE);
    ASSERT_EQ(run("", module), cad::RTNORM);
    EXPECT_EQ(driver->MessageTexts().back(), "入库图框数：1");
    EXPECT_EQ(query("SELECT version FROM drfilehistory WHERE fid = " + storedText + " ORDER BY version"), "0\n1\n");
    EXPECT_EQ(query("SELECT lastversion FROM drfiles WHERE fid = " + storedText), "1\n");
    EXPECT_EQ(texts(readDrawing(storedFrame(stored, 1))["entities"]), texts(f2["entities"]));

    // No mode button pressed with a stored frame ticked: a new version.
    checkIn({1}, 0);
    ASSERT_EQ(run("", module), cad::RTNORM);
    EXPECT_EQ(query("SELECT version FROM drfilehistory WHERE fid = " + storedText + " ORDER BY version"), "0\n1\n2\n");
}

struct RefusalCase {
    const char* name;
    const char* designer;
    const char* user;
    bool copyFrame;     // the frame copied with the host's COPY
    bool refuseStore;   // the engine refuses the frame file
    const char* message;
};

TEST_P(FrameCheckin, RefusedFramesLeaveTheLibraryAndTheDrawingAsTheyWere) {
    const RefusalCase cases[] = {
        {"copied frame", "系统管理员", "1", true, false, "图中高亮的为属性相同的图框，系统不能识别，\n请勿使用复制命令来复制图框！"},
        {"designer differs only by case", "Li", "2", false, false, "您不是此图的设计人员！"},
        {"frame file refused", "系统管理员", "1", false, true, "图框文件入库失败，图框未入库！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        login("1");
        newHost();
        ASSERT_EQ(ed().openDocument(workingDrawing()), cad::RTNORM);
        placeFrame(0, c.designer, "D-1");
        ASSERT_EQ(run("", module), cad::RTNORM);
        if (c.copyFrame) {
            cad::BlockReference* frame = nullptr;
            for (cad::Handle h : ed().database()->modelSpace()->entities)
                if (auto* r = ed().database()->get<cad::BlockReference>(h); r && r->name.rfind("_TOLVA_", 0) == 0) frame = r;
            ASSERT_TRUE(frame);
            ed().input().pushScript("COPY\n");
            ed().input().push(InputItem::selection({ed().database()->idOf(frame->handle)}));
            ed().input().push(InputItem::enter());
            ed().input().push(InputItem::point_({0, 0, 0}));
            ed().input().push(InputItem::point_({200000, 0, 0}));
            ed().input().push(InputItem::enter());
        }
        const std::string placed = dir.file(std::string("refused_") + (c.copyFrame ? "copy" : c.user) +
                                            (c.refuseStore ? "_store" : "") + ".dxf");
        // The drawing as the check-in meets it.
        ed().input().pushScript("SAVEAS\n\n" + placed + "\n");
        ASSERT_EQ(run("", module), cad::RTNORM);
        login(c.user);
        if (c.refuseStore) catalog().refuse("zt_refuse_frame", "UPDATE", "drfilehistory");
        driver->ClearMessages();
        if (c.copyFrame)
            ed().input().pushScript("FSTAMP\n");
        else
            checkIn({0}, 0);
        ASSERT_EQ(run("", module), cad::RTNORM);
        if (c.refuseStore) catalog().dropTrigger("zt_refuse_frame", "drfilehistory");
        const std::vector<std::string> messages = driver->MessageTexts();
        if (c.message) {
            EXPECT_NE(std::find(messages.begin(), messages.end(), c.message), messages.end());
        }
        EXPECT_EQ(std::count(messages.begin(), messages.end(), "入库图框数：1"), 0);
        EXPECT_EQ(query("SELECT count(*) FROM drfiles"), "0\n");
        EXPECT_EQ(query("SELECT count(*) FROM drfilehistory"), "0\n");
        EXPECT_EQ(query("SELECT count(*) FROM drattributes"), "0\n");
        // Nor a source drawing or packed references of a run that stored nothing.
        EXPECT_EQ(query("SELECT count(*) FROM drsrcfiles"), "0\n");
        EXPECT_EQ(query("SELECT count(*) FROM drfilexref"), "0\n");
        const std::string after = dir.file("refused_after.dxf");
        ASSERT_EQ(ed().saveAs(after), cad::RTNORM);
        const QJsonObject before = readDrawing(placed), now = readDrawing(after);
        ASSERT_FALSE(before.isEmpty());
        EXPECT_EQ(now, before);
        for (const auto& f : texts(now["files"])) EXPECT_EQ(f, "0");
    }
}

TEST_P(FrameCheckin, ATitleBlockWithoutABarCodeTextChecksInWithTheDesignersStage) {
    // The bar code's text position: past the title block's texts, or none.
    for (const char* handle : {"9", ""}) {
        SCOPED_TRACE(std::string("bar code text ") + handle);
        sql("DELETE FROM drfilehistory; DELETE FROM drattributes; DELETE FROM drfiles; DELETE FROM drsrcfiles");
        sql(std::string("UPDATE stattribute SET handle = '") + handle + "' WHERE sid = 4 AND aid = 15");
        login("1");
        newHost();
        const std::vector<std::string> messages = stampAndCheckIn(workingDrawing(), "D-1");
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back(), "入库图框数：1");
        EXPECT_EQ(std::count(messages.begin(), messages.end(), "修改条形码失败！"), 0);
        const std::string fid = query("SELECT fid FROM drfiles");
        ASSERT_NE(fid, "");
        const std::string id = fid.substr(0, fid.size() - 1);
        // The code is stored though the drawing shows it nowhere.
        EXPECT_EQ(query("SELECT length(a15) FROM drattributes WHERE fid = " + id), "13\n");
        // The stage the designer's check-in stores in the other host: 设计.
        EXPECT_EQ(query("SELECT wstage FROM drfiles WHERE fid = " + id), "1\n");
        EXPECT_EQ(query("SELECT wid FROM drfilehistory WHERE fid = " + id), "1\n");
        EXPECT_EQ(query("SELECT name FROM wstage WHERE id = 1"), "设计\n");
        EXPECT_EQ(query("SELECT count(*) FROM drsrcfiles"), "1\n");
    }
}

TEST_P(FrameCheckin, ANewVersionReadFromTheDrawingKeepsTheStoredValuesNoTextShows) {
    // An attribute of the template that no text of the title block shows.
    sql("INSERT INTO stattribute (sid, aid, handle, dvalue) VALUES (4, 8, '', '模板值')");
    newHost();
    const std::vector<std::string> first = stampAndCheckIn(workingDrawing(), "D-1");
    ASSERT_FALSE(first.empty());
    ASSERT_EQ(first.back(), "入库图框数：1");
    const std::string saved = dir.file("saved.dxf");
    ASSERT_EQ(ed().saveAs(saved), cad::RTNORM);
    const std::string fid = query("SELECT fid FROM drfiles");
    ASSERT_FALSE(fid.empty());
    const std::string id = fid.substr(0, fid.size() - 1);
    EXPECT_EQ(query("SELECT a8 FROM drattributes WHERE fid = " + id), "模板值\n");
    // Changed in the library since.
    sql("UPDATE drattributes SET a8 = '已改' WHERE fid = " + id);
    const std::string code = query("SELECT a15 FROM drattributes WHERE fid = " + id);

    // Another workstation opens a copy of the drawing: the frame list is read
    // from it. The frame carries the value it was placed with, as the stamp
    // module's frames do; a frame without it (placed before frames carried
    // such values) carries none.
    const std::string copy = dir.file("copy.dxf");
    {
        auto db = cad::readDxfFile(saved);
        ASSERT_TRUE(db);
        std::vector<std::string> carried;
        for (cad::Handle h : db->modelSpace()->entities)
            if (auto* r = db->get<cad::BlockReference>(h); r && r->name.rfind("_TOLVA_", 0) == 0) {
                const auto isA8 = [&](cad::Handle a) {
                    auto* e = db->get<cad::Text>(a);
                    auto* att = db->get<cad::Attribute>(a);
                    auto* def = db->get<cad::AttributeDefinition>(a);
                    if (att && att->tag == "A8") carried.push_back(att->text);
                    return e && ((att && att->tag == "A8") || (def && def->tag == "A8"));
                };
                std::erase_if(r->attributes, isA8);
                std::erase_if(db->block(r->name)->entities, isA8);
            }
        EXPECT_EQ(carried, std::vector<std::string>{"模板值"});
        cad::writeDxfFile(*db, copy);
    }
    newHost();
    ASSERT_EQ(ed().openDocument(copy), cad::RTNORM);
    driver->ClearMessages();
    checkIn({0}, tessel::IDC_CHECKIN_VERSION);
    ASSERT_EQ(run("", module), cad::RTNORM);
    ASSERT_FALSE(driver->MessageTexts().empty());
    EXPECT_EQ(driver->MessageTexts().back(), "入库图框数：1");
    EXPECT_EQ(query("SELECT version FROM drfilehistory WHERE fid = " + id + " ORDER BY version"), "0\n1\n");
    EXPECT_EQ(query("SELECT a8 FROM drattributes WHERE fid = " + id), "已改\n") << "not the template's";
    EXPECT_EQ(query("SELECT a7 FROM drattributes WHERE fid = " + id), "D-1\n") << "the drawing's own";
    EXPECT_EQ(query("SELECT a15 FROM drattributes WHERE fid = " + id), code) << "the bar code kept";
}

TEST_P(FrameCheckin, AFrameWithNothingInsideChecksIn) {
    newHost();
    const std::string empty = dir.file("empty.dxf");
    {
        cad::Database db;
        addLine(db, 200000, 200000);  // far outside the frame
        cad::writeDxfFile(db, empty);
    }
    const std::vector<std::string> messages = stampAndCheckIn(empty, "D-9");
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "入库图框数：1");
    const std::string fid = query("SELECT fid FROM drfiles");
    ASSERT_NE(fid, "");
    const int id = std::atoi(fid.c_str());
    // The frame alone: the line far outside stays out of its file.
    EXPECT_EQ(texts(readDrawing(storedFrame(id, 0))["entities"]),
              (std::vector<std::string>{"INSERT _TOLVA_4_0_84100_59400 0,0"}));
}

// Two old-style polylines with an arc each: the one whose arc hangs out
// under the frame stays out of the frame's file, the one wholly inside goes
// in, as an independent reader reads the file.
TEST_P(FrameCheckin, APolylineWhoseArcHangsOutOfTheFrameStaysOut) {
    newHost();
    const std::string drawing = dir.file("arcs.dxf");
    {
        cad::Database db;
        // Each arc sags 10000 below its chord.
        for (double y : {5000.0, 30000.0}) zt::AddArcPolyline(db, {20000, y, 0}, {40000, y, 0}, 1);
        cad::writeDxfFile(db, drawing);
    }
    const std::vector<std::string> messages = stampAndCheckIn(drawing, "D-8");
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "入库图框数：1");
    const int id = std::atoi(query("SELECT fid FROM drfiles").c_str());
    std::string out;
    zt::RunPython({"-c",
                   "import ezdxf,sys\n"
                   "m=ezdxf.readfile(sys.argv[1]).modelspace()\n"
                   "print(sorted(e.dxftype() for e in m))\n"
                   "print([[round(v.dxf.location.y) for v in p.vertices] for p in m.query('POLYLINE')])\n",
                   storedFrame(id, 0)},
                  &out);
    EXPECT_EQ(out, "['INSERT', 'POLYLINE']\n[[30000, 30000]]\n");
}

// A dimension and leaders read from the drawing's file and an ellipse drawn
// in the host, kept as read: those inside the frame go into its stored file,
// the dimension with its picture, and the leader outside stays out, as an
// independent reader and the host read the file.
TEST_P(FrameCheckin, EntitiesKeptAsReadInsideTheFrameAreStoredWithIt) {
    newHost();
    const std::string drawing = dir.file("kept.dxf");
    {
        cad::Database db;
        zt::AddDimension(db, {20000, 20000, 0}, {30000, 20000, 0}, 1500);
        for (double x : {40000.0, 300000.0}) zt::AddLeader(db, {x, 30000, 0}, {x + 5000, 35000, 0});
        cad::writeDxfFile(db, drawing);
    }
    ASSERT_EQ(ed().openDocument(drawing), cad::RTNORM);
    ed().input().pushScript("ELLIPSE\n50000,40000\n60000,40000\n2000\n");
    ASSERT_EQ(run("", module), cad::RTNORM) << ed().history();
    placeFrame(0, "系统管理员", "D-7");
    ASSERT_EQ(run("", module), cad::RTNORM);
    driver->ClearMessages();
    checkIn({0}, 0);
    ASSERT_EQ(run("", module), cad::RTNORM);
    ASSERT_FALSE(driver->MessageTexts().empty());
    EXPECT_EQ(driver->MessageTexts().back(), "入库图框数：1");
    const int id = std::atoi(query("SELECT fid FROM drfiles").c_str());
    const std::string stored = storedFrame(id, 0);
    std::string out;
    zt::RunPython({"-c",
                   "import ezdxf,sys\n"
                   "d=ezdxf.readfile(sys.argv[1]); m=d.modelspace()\n"
                   "print(sorted(e.dxftype() for e in m))\n"
                   "print([round(e.vertices[0][0]) for e in m.query('LEADER')])\n"
                   "dim=m.query('DIMENSION')[0]\n"
                   "print(sorted(e.dxftype() for e in d.blocks.get(dim.dxf.geometry)))\n",
                   stored},
                  &out);
    EXPECT_EQ(out, "['DIMENSION', 'ELLIPSE', 'INSERT', 'LEADER']\n[40000]\n['LINE', 'LINE', 'LINE']\n");
    const zt::KeptAsRead back = zt::KeptAsReadOf(*cad::readDxfFile(stored));
    EXPECT_EQ(back.types, (std::vector<std::string>{"DIMENSION", "ELLIPSE", "LEADER"}));
    EXPECT_EQ(back.pictureEntities, 3);
    // The working drawing keeps them all after the cut.
    EXPECT_EQ(zt::KeptAsReadOf(*ed().database()).types,
              (std::vector<std::string>{"DIMENSION", "ELLIPSE", "LEADER", "LEADER"}));
}

// The source drawing not stored, whether the catalog refuses its content or
// the module's temporary folder is a file by then: nothing of the run stays,
// the designer is told, and the drawing names no stored drawing.
TEST_P(FrameCheckin, ASourceDrawingThatCannotBeStoredStoresNothing) {
    const std::string temp = win::GetTolvarTempDir();
    ASSERT_FALSE(temp.empty());
    const std::string folder = temp.back() == '/' ? temp.substr(0, temp.size() - 1) : temp;
    for (const bool folderReplaced : {false, true}) {
        SCOPED_TRACE(folderReplaced ? "temporary folder replaced by a file" : "source content refused");
        const std::string placed = placedDrawing(folderReplaced ? "folder.dxf" : "refused.dxf");
        if (folderReplaced) {
            // Once the frames are in and the source's size is set, before its
            // content goes in, the folder goes and a file takes its place.
            adodb::SetStatementObserver([folder, done = false](std::string_view sqlText) mutable {
                if (done || sqlText.find("UPDATE drsrcfiles SET filesize") == std::string_view::npos) return;
                done = true;
                fs::rename(folder, folder + ".away");
                std::ofstream(folder) << "not a folder";
            });
        } else {
            catalog().refuse("zt_refuse_source", "UPDATE", "drsrcfiles");
        }
        driver->ClearMessages();
        checkIn({0, 1}, 0);
        ASSERT_EQ(run("", module), cad::RTNORM);
        adodb::SetStatementObserver(nullptr);
        if (folderReplaced) {
            std::error_code ec;
            ASSERT_TRUE(fs::is_directory(folder + ".away")) << "the frames were not stored first";
            fs::remove(folder, ec);
            fs::rename(folder + ".away", folder);
        } else {
            catalog().dropTrigger("zt_refuse_source", "drsrcfiles");
        }
        const std::vector<std::string> messages = driver->MessageTexts();
        EXPECT_NE(std::find(messages.begin(), messages.end(), "源图入库失败，图框未入库！"), messages.end());
        for (const std::string& m : messages) EXPECT_EQ(m.rfind("入库图框数", 0), std::string::npos) << m;
        expectNothingStored();
        // Neither the working drawing nor its file names a drawing.
        const std::string after = dir.file("source_after.dxf");
        ASSERT_EQ(ed().saveAs(after), cad::RTNORM);
        for (const std::string& path : {after, placed})
            for (const auto& f : texts(readDrawing(path)["files"])) EXPECT_EQ(f, "0") << path;
    }
}

// The run commits before the saved drawing takes its file's place: when the
// file cannot be replaced then, the stored drawings stay, the user is told
// that the drawing is not saved, and the drawing open still names what was
// stored, so the next save writes it.
TEST_P(FrameCheckin, AStoredRunWhoseDrawingCannotBeSavedSaysSo) {
    const std::string placed = placedDrawing("unsaved.dxf");
    // While the rows are written, a folder takes the drawing file's place.
    adodb::SetStatementObserver([placed, done = false](std::string_view sqlText) mutable {
        if (done || sqlText.find("drsrcfiles") == std::string_view::npos) return;
        done = true;
        fs::remove(placed);
        fs::create_directories(placed + "/held");
    });
    driver->ClearMessages();
    checkIn({0, 1}, 0);
    ASSERT_EQ(run("", module), cad::RTNORM);
    adodb::SetStatementObserver(nullptr);
    ASSERT_TRUE(fs::is_directory(placed)) << "the drawing's file was replaced before the rows";
    const std::vector<std::string> messages = driver->MessageTexts();
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        "图框已入库，但当前图未能保存，图中记下的入库图号尚未写入图形文件，请保存当前图！"),
              messages.end());
    EXPECT_NE(std::find(messages.begin(), messages.end(), "入库图框数：2"), messages.end());
    EXPECT_EQ(query("SELECT count(*) FROM drfiles"), "2\n");
    EXPECT_EQ(halfStored(), "0\n");
    // The drawing open names both stored drawings; saved, its file does too.
    EXPECT_TRUE(ed().document()->modified());
    fs::remove_all(placed);
    const std::string after = dir.file("unsaved_after.dxf");
    ASSERT_EQ(ed().saveAs(after), cad::RTNORM);
    const auto files = texts(readDrawing(after)["files"]);
    ASSERT_EQ(files.size(), 2u);
    for (const auto& f : files) EXPECT_NE(f, "0");
}

// A run that stores nothing says why, with the first reason of its own:
// the temporary folder unusable before the run, every frame's file refused,
// the packed references refused (on the server engine that statement would
// spoil the run's transaction for every frame after it). Nothing of the run
// stays, the drawing names no stored drawing, and the next run, in the same
// session, checks both frames in.
TEST_P(FrameCheckin, ARunThatStoresNothingSaysWhy) {
    const std::string temp = win::GetTolvarTempDir();
    ASSERT_FALSE(temp.empty());
    const std::string folder = temp.substr(0, temp.size() - 1);
    const struct {
        const char* name;
        std::string message;
        std::function<void()> spoil, mend;
    } cases[] = {
        {"a file in place of the temporary folder", "无法取得临时文件夹,不能入库!\n" + folder + "/",
         [&] {
             fs::rename(folder, folder + ".away");
             std::ofstream(folder) << "not a folder";
         },
         [&] {
             fs::remove(folder);
             fs::rename(folder + ".away", folder);
         }},
        {"every frame's file refused", "图框文件入库失败，图框未入库！",
         [&] { catalog().refuse("zt_refuse_frames", "UPDATE", "drfilehistory"); },
         [&] { catalog().dropTrigger("zt_refuse_frames", "drfilehistory"); }},
        {"the packed references refused", "写入参照文件记录失败，图框未入库！",
         [&] { catalog().refuse("zt_refuse_refs", "INSERT", "drfilexref"); },
         [&] { catalog().dropTrigger("zt_refuse_refs", "drfilexref"); }},
    };
    const std::string placed = placedDrawing("nothing.dxf");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil();
        driver->ClearMessages();
        checkIn({0, 1}, 0);
        const int result = run("", module);
        c.mend();
        ASSERT_EQ(result, cad::RTNORM);
        const std::vector<std::string> messages = driver->MessageTexts();
        EXPECT_EQ(std::count(messages.begin(), messages.end(), c.message), 1) << ::testing::PrintToString(messages);
        for (const std::string& m : messages) EXPECT_EQ(m.rfind("入库图框数", 0), std::string::npos) << m;
        expectNothingStored();
        const std::string after = dir.file("nothing_after.dxf");
        ASSERT_EQ(ed().saveAs(after), cad::RTNORM);
        for (const std::string& path : {after, placed})
            for (const auto& f : texts(readDrawing(path)["files"])) EXPECT_EQ(f, "0") << path;
        ASSERT_EQ(ed().openDocument(placed), cad::RTNORM);
    }
    EXPECT_EQ(checkInBothFrames(), "入库图框数：2");
    EXPECT_EQ(query("SELECT count(*) FROM drfiles"), "2\n");
    EXPECT_EQ(query("SELECT count(*) FROM drfilexref"), "1\n");
    // The release that checked the drawings in.
    EXPECT_EQ(query("SELECT DISTINCT cadversion FROM drfiles"), "IntelliCAD\n");
}

// A host started while the catalog takes no writes: the check-in stores
// nothing and says so; once the catalog takes writes again the next
// check-in of the same host stores each frame once, whole.
TEST_P(FrameCheckin, AHostStartedOnAReadOnlyCatalogStoresOnceTheCatalogTakesWrites) {
    const std::string placed = placedDrawing("readonly.dxf");
    catalog().setReadOnly(true);
    adodb::DrainPool();
    newHost();
    ASSERT_EQ(ed().openDocument(placed), cad::RTNORM);
    EXPECT_EQ(checkInBothFrames(), dbops::kCatalogReadOnlyRefusal);
    expectNothingStored();

    catalog().setReadOnly(false);
    EXPECT_EQ(checkInBothFrames(), "入库图框数：2");
    EXPECT_EQ(query("SELECT count(*) FROM drfiles"), "2\n");
    EXPECT_EQ(query("SELECT count(*) FROM drfilehistory"), "2\n");
    EXPECT_EQ(query("SELECT count(*) FROM drsrcfiles"), "1\n");
    EXPECT_EQ(halfStored(), "0\n");
}

// A check-in refused because its project was moved out, then, in the same
// run of the module, with the project imported back, one that meets another
// workstation's lock: the second is told as the busy catalog, not as the
// move-out, and stores nothing.
TEST_P(FrameCheckin, ABusyCatalogAfterAMovedOutRefusalIsToldAsBusy) {
    const std::string placed = placedDrawing("moved.dxf");
    ASSERT_EQ(ed().openDocument(placed), cad::RTNORM);
    tt::OtherWorkstationLock lock(GetParam());
    setMovedOut(11, 1);
    driver->ClearMessages();
    checkIn({0, 1}, 0);
    driver->QueueDialog("CFrameCheckinDlg", [&](ui::Dialog& d) {
        setMovedOut(11, 0);
        lock.take("drfiles");
        auto* list = d.Item<ui::ListCtrl>(tessel::IDC_CHECKIN_LIST);
        for (int r : {0, 1}) list->SetCheck(r, true);
        d.PressButton(ui::IDOK);
    });
    ed().input().pushScript("FSTAMP\n");
    ASSERT_EQ(run("", module), cad::RTNORM) << ed().history();
    const std::vector<std::string> said = driver->MessageTexts();
    const auto named = std::find_if(said.begin(), said.end(), [](const std::string& m) {
        return m.find(dbops::kMovedOutRefusal) != std::string::npos;
    });
    EXPECT_NE(named, said.end()) << ::testing::PrintToString(said);
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back(), dbops::kCatalogBusyRefusal);
    expectNothingStored();
}

// Fstamp asks what the other host's check-in asks before anything is
// written: the right to check drawings in, membership of the project, and
// for a new version or an overwrite the drawing's own write right. Each
// refusal is told and leaves the stored drawing as it was; with the write
// right given, the same user stores a new version and overwrites it.
TEST_P(FrameCheckin, FstampRefusesWhomTheOtherHostRefuses) {
    sql("INSERT INTO users (userid, firstname, loginname, specialty, priority) VALUES (3, 'wang', 'wang', 0, 1), "
        "(4, 'zhao', 'zhao', 0, 1)");
    sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (11, 3, 1, 1)");  // a member without the right
    sql("INSERT INTO role_user (roleid, userid) VALUES (1, 4)");                  // the right, not a member
    login("2");
    newHost();
    ASSERT_EQ(ed().openDocument(workingDrawing()), cad::RTNORM);
    placeFrame(0, "li", "D-1");
    ASSERT_EQ(run("", module), cad::RTNORM);
    checkIn({0}, 0);
    ASSERT_EQ(run("", module), cad::RTNORM);
    ASSERT_FALSE(driver->MessageTexts().empty());
    ASSERT_EQ(driver->MessageTexts().back(), "入库图框数：1");
    const std::string fid = query("SELECT fid FROM drfiles").substr(0, query("SELECT fid FROM drfiles").size() - 1);
    ASSERT_FALSE(fid.empty());
    // A secret drawing that li may only read.
    sql("UPDATE drfilehistory SET security = 1 WHERE fid = " + fid);
    sql("DELETE FROM security WHERE fid = " + fid);
    sql("INSERT INTO security (fid, userid, flag) VALUES (" + fid + ", 2, 0)");
    const auto content = [&] {
        return query("SELECT version, " + hexOf("fblob") + " FROM drfilehistory WHERE fid = " + fid +
                     " ORDER BY version") +
               query("SELECT lastversion FROM drfiles WHERE fid = " + fid) +
               query("SELECT a7, a15 FROM drattributes WHERE fid = " + fid) + query("SELECT count(*) FROM drsrcfiles");
    };
    const std::string before = content();
    const struct {
        const char* user;
        int modeButton;
        const char* message;
    } refusals[] = {
        {"3", tessel::IDC_CHECKIN_VERSION, "您无入库的权限"},
        {"4", tessel::IDC_CHECKIN_VERSION, "您不属于此项目！"},
        {"4", tessel::IDC_CHECKIN_OVERWRITE, "您不属于此项目！"},
        {"2", tessel::IDC_CHECKIN_VERSION, "图档安全：您无权写入库列表中的第 1 个图档"},
        {"2", tessel::IDC_CHECKIN_OVERWRITE, "图档安全：您无权写入库列表中的第 1 个图档"},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(std::string("user ") + r.user + (r.modeButton == tessel::IDC_CHECKIN_VERSION ? " 新版本" : " 覆盖"));
        login(r.user);
        driver->ClearMessages();
        // Without the right the dialog never opens to take a mode.
        if (std::string(r.user) == "3") ed().input().pushScript("FSTAMP\n");
        else checkIn({0}, r.modeButton);
        ASSERT_EQ(run("", module), cad::RTNORM);
        const std::vector<std::string> messages = driver->MessageTexts();
        EXPECT_EQ(std::count(messages.begin(), messages.end(), r.message), 1) << ::testing::PrintToString(messages);
        for (const std::string& m : messages) EXPECT_EQ(m.rfind("入库图框数", 0), std::string::npos) << m;
        EXPECT_EQ(content(), before);
    }
    // Given the write right, li checks in as before: a new version, then overwritten.
    sql("UPDATE security SET flag = 1 WHERE fid = " + fid);
    login("2");
    for (int button : {tessel::IDC_CHECKIN_VERSION, tessel::IDC_CHECKIN_OVERWRITE}) {
        driver->ClearMessages();
        checkIn({0}, button);
        ASSERT_EQ(run("", module), cad::RTNORM);
        ASSERT_FALSE(driver->MessageTexts().empty());
        EXPECT_EQ(driver->MessageTexts().back(), "入库图框数：1") << ::testing::PrintToString(driver->MessageTexts());
        EXPECT_EQ(query("SELECT version FROM drfilehistory WHERE fid = " + fid + " ORDER BY version"), "0\n1\n");
    }
    EXPECT_EQ(query("SELECT count(*) FROM drfilehistory WHERE fid = " + fid + " AND fblob IS NOT NULL"), "2\n");
}

// Stops the process when the working drawing's save (the run's commit) begins.
struct KillAtSave : cad::EditorReactor {
    std::string path;
    void beginSave(cad::Database*, const std::string& intendedName) override {
        if (intendedName == path) raise(SIGKILL);
    }
};

// At the working drawing's write, the run's last preparation, another
// workstation writes the catalog at once (the run has written nothing yet)
// and takes the drawing id the run cut its first frame with: the run
// prepares again, and the ids of the stored drawings are those their frame
// files and the saved drawing name; the other row stays.
struct AtSave : cad::EditorReactor {
    std::function<void()> what;
    void beginSave(cad::Database*, const std::string&) override {
        if (auto w = std::exchange(what, nullptr)) w();
    }
};

TEST_P(FrameCheckin, AnIdTakenWhileTheRunPreparesIsCutAgain) {
    const std::string placed = placedDrawing("taken.dxf");
    AtSave atSave;
    bool wrote = false;
    atSave.what = [&] {
        sql("INSERT INTO drfiles (fid, pid, filetype, name) VALUES (1, 11, 0, 'other')");
        wrote = true;
    };
    ed().addReactor(&atSave);
    driver->ClearMessages();
    checkIn({0, 1}, 0);
    ASSERT_EQ(run("", module), cad::RTNORM);
    ed().removeReactor(&atSave);
    EXPECT_TRUE(wrote);
    ASSERT_FALSE(driver->MessageTexts().empty());
    EXPECT_EQ(driver->MessageTexts().back(), "入库图框数：2");
    EXPECT_EQ(query("SELECT name FROM drfiles WHERE fid = 1"), "other\n");
    const std::string fids = query("SELECT fid FROM drfiles WHERE fid <> 1 ORDER BY fid");
    std::vector<std::string> named = texts(readDrawing(placed)["files"]);
    std::sort(named.begin(), named.end());
    std::string namedText, inFiles;
    for (const std::string& f : named) {
        namedText += f + "\n";
        const std::vector<std::string> own = texts(readDrawing(storedFrame(std::stoi(f), 0))["files"]);
        inFiles += (own.empty() ? std::string("none") : own.front()) + "\n";
    }
    EXPECT_EQ(namedText, fids);
    EXPECT_EQ(inFiles, fids);
    EXPECT_EQ(query("SELECT count(*) FROM drfilehistory WHERE fblob IS NOT NULL"), "2\n");
}

// A frame placed at 1 : 50 at a point typed on the command line: it stands
// at that point, and its scale attribute, stored with the drawing, says 1:50.
TEST_P(FrameCheckin, AFrameStandsWhereTypedAndKeepsItsScale) {
    // The scale shown in the title block's third text, the bar code in none.
    sql("UPDATE stattribute SET handle = '' WHERE sid = 4 AND aid = 15");
    sql("INSERT INTO stattribute (sid, aid, handle, dvalue) VALUES (4, 17, '2', '')");
    newHost();
    ASSERT_EQ(ed().openDocument(workingDrawing()), cad::RTNORM);
    std::string shownScale;
    driver->QueueDialog("CStampFrameDlg", [&](ui::Dialog& d) {
        d.PressButton(tessel::IDC_STAMP_SIZE_A0 + 1);
        d.PressButton(tessel::IDC_STAMP_LYING);
        d.Item<ui::ComboBox>(tessel::IDC_STAMP_CORNER)->SetCurSel(2);
        d.Item<ui::ComboBox>(tessel::IDC_STAMP_SCALE_FIRST)->SetWindowText("1");
        d.Item<ui::ComboBox>(tessel::IDC_STAMP_SCALE_SECOND)->SetWindowText("50");
        auto* grid = d.Item<ui::GridCtrl>(tessel::IDC_STAMP_GRID);
        for (int r = 1; r < grid->GetRowCount(); ++r) {
            const std::string name = grid->GetItemText(r, 0);
            if (name == "设计人") grid->UserEdit(r, 1, "系统管理员");
            if (name == "图号") grid->UserEdit(r, 1, "D-1");
            if (name == "比例") shownScale = grid->GetItemText(r, 1);
        }
        d.PressButton(ui::IDOK);
    });
    ed().input().pushScript("STAMP\n");
    ed().input().push(cad::InputItem::text_("2000,3000"));
    ASSERT_EQ(run("", module), cad::RTNORM);
    EXPECT_EQ(shownScale, "1:100") << "the template's value before the placement";
    const std::string placed = dir.file("typed.dxf");
    ASSERT_EQ(ed().saveAs(placed), cad::RTNORM);
    const std::vector<std::string> entities = texts(readDrawing(placed)["entities"]);
    EXPECT_NE(std::find(entities.begin(), entities.end(), "INSERT _TOLVA_4_0_84100_59400 2000,3000"), entities.end())
        << ::testing::PrintToString(entities);
    const std::vector<std::string> title = texts(readDrawing(placed)["titles"].toObject()["_TSEAS_4_0_1"]);
    EXPECT_NE(std::find(title.begin(), title.end(), "1:50"), title.end()) << ::testing::PrintToString(title);
    driver->ClearMessages();
    checkIn({0}, 0);
    ASSERT_EQ(run("", module), cad::RTNORM);
    ASSERT_FALSE(driver->MessageTexts().empty());
    EXPECT_EQ(driver->MessageTexts().back(), "入库图框数：1");
    EXPECT_EQ(query("SELECT a17 FROM drattributes"), "1:50\n");
}

// A new version prepared, and before it stores another workstation stores
// the drawing's next version with its own file: the run's version follows
// it under the next number, each keeps its own file, the versions are as
// public as the drawing, and the designer then overwrites it as before.
TEST_P(FrameCheckin, ANewVersionStoredMeanwhileIsKeptAndTheRunFollowsIt) {
    newHost();
    ASSERT_EQ(stampAndCheckIn(workingDrawing(), "D-1").back(), "入库图框数：1");
    const std::string fid = query("SELECT fid FROM drfiles").substr(0, query("SELECT fid FROM drfiles").size() - 1);
    ASSERT_FALSE(fid.empty());
    const std::string theirs = "the other workstation's version";
    AtSave atSave;
    atSave.what = [&] {
        sql("INSERT INTO drfilehistory (fid, version, currentuid, security, fblob) VALUES (" + fid + ", 1, 9, 0, " +
            blobLiteral(theirs) + ")");
        sql("UPDATE drfiles SET lastversion = 1 WHERE fid = " + fid);
    };
    ed().addReactor(&atSave);
    driver->ClearMessages();
    checkIn({0}, tessel::IDC_CHECKIN_VERSION);
    ASSERT_EQ(run("", module), cad::RTNORM);
    ed().removeReactor(&atSave);
    ASSERT_FALSE(driver->MessageTexts().empty());
    EXPECT_EQ(driver->MessageTexts().back(), "入库图框数：1");
    EXPECT_EQ(query("SELECT version FROM drfilehistory WHERE fid = " + fid + " ORDER BY version"), "0\n1\n2\n");
    EXPECT_EQ(query("SELECT currentuid FROM drfilehistory WHERE version = 1 AND fid = " + fid), "9\n");
    EXPECT_EQ(zt::ReadFile(storedFrame(std::stoi(fid), 1)), theirs);
    EXPECT_EQ(texts(readDrawing(storedFrame(std::stoi(fid), 2))["files"]), std::vector<std::string>{fid});
    EXPECT_EQ(query("SELECT lastversion FROM drfiles WHERE fid = " + fid), "2\n");
    // Stored as the drawing is: public, the next user left to the stage.
    EXPECT_EQ(query("SELECT security FROM drfilehistory WHERE version = 2 AND fid = " + fid), "0\n");
    EXPECT_EQ(query("SELECT nextuid FROM drfilehistory WHERE version <> 1 AND fid = " + fid + " ORDER BY version"),
              "-1\n-1\n");

    // The designer overwrites the newest version: allowed, no new version.
    driver->ClearMessages();
    checkIn({0}, tessel::IDC_CHECKIN_OVERWRITE);
    ASSERT_EQ(run("", module), cad::RTNORM);
    ASSERT_FALSE(driver->MessageTexts().empty());
    EXPECT_EQ(driver->MessageTexts().back(), "入库图框数：1") << ::testing::PrintToString(driver->MessageTexts());
    EXPECT_EQ(query("SELECT count(*) FROM drfilehistory WHERE fid = " + fid), "3\n");
    EXPECT_EQ(zt::ReadFile(storedFrame(std::stoi(fid), 1)), theirs);
}

// A stored drawing whose source drawing's record is gone: its new version
// goes in with a new source record, which the drawing names from then on.
TEST_P(FrameCheckin, ANewVersionOfADrawingWithoutItsSourceRecordMakesOne) {
    newHost();
    ASSERT_EQ(stampAndCheckIn(workingDrawing(), "D-1").back(), "入库图框数：1");
    const std::string fid = query("SELECT fid FROM drfiles").substr(0, query("SELECT fid FROM drfiles").size() - 1);
    const std::string gone = query("SELECT srcfid FROM drfiles WHERE fid = " + fid);
    sql("DELETE FROM drsrcfiles");
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        driver->ClearMessages();
        checkIn({0}, tessel::IDC_CHECKIN_VERSION);
        ASSERT_EQ(run("", module), cad::RTNORM);
        ASSERT_FALSE(driver->MessageTexts().empty());
        EXPECT_EQ(driver->MessageTexts().back(), "入库图框数：1") << ::testing::PrintToString(driver->MessageTexts());
        // Dated long ago: the next run's new source drawing dates it anew.
        if (attempt == 0) sql("UPDATE drsrcfiles SET updatedate = '2001-01-01 00:00:00'");
    }
    EXPECT_EQ(query("SELECT version FROM drfilehistory WHERE fblob IS NOT NULL AND fid = " + fid + " ORDER BY version"),
              "0\n1\n2\n");
    // One new record, made by the first run and named by the drawing; the second run stored into it.
    EXPECT_EQ(query("SELECT count(*) FROM drsrcfiles WHERE srcfblob IS NOT NULL"), "1\n");
    const std::string source = query("SELECT id FROM drsrcfiles");
    EXPECT_NE(source, gone);
    EXPECT_EQ(query("SELECT srcfid FROM drfiles WHERE fid = " + fid), source);
    EXPECT_EQ(query("SELECT count(*) FROM drsrcfiles WHERE updatedate < '2002-01-01 00:00:00'"), "0\n");
}

// A check-in killed at each point it passes (the source row, the packed
// references, after each frame's content, after the source's content, at
// the save that commits) leaves no stored drawing without its version's and
// its source's content; in fact nothing, and the drawing's file names
// nothing. Checked in after that, the frames make one drawing each; checked
// in again, new versions of the same drawings.
TEST_P(FrameCheckin, ACheckInKilledAnywhereLeavesNothingAndARetryMakesOneDrawingEach) {
    const std::string placed = placedDrawing("killed.dxf");
    const struct {
        const char* statement;  // null: the save that commits
        int passing;
    } kills[] = {
        {"INSERT INTO drsrcfiles", 1},
        {"INSERT INTO drfilexref", 1},
        {"UPDATE drfilehistory SET filesize", 1},
        {"UPDATE drfilehistory SET filesize", 2},
        {"UPDATE drsrcfiles SET filesize", 1},
        {nullptr, 1},
    };
    const bool pg = GetParam() == zt::EngineKind::Postgres;
    for (const auto& k : kills) {
        SCOPED_TRACE(std::string(k.statement ? k.statement : "the save") + " #" + std::to_string(k.passing));
        KillAtSave atSave;
        atSave.path = placed;
        killedAt(
            [&] {
                if (k.statement)
                    adodb::SetStatementObserver([&k, passed = 0](std::string_view sqlText) mutable {
                        if (sqlText.find(k.statement) != std::string_view::npos && ++passed == k.passing)
                            raise(SIGKILL);
                    });
                else
                    ed().addReactor(&atSave);
            },
            [&] {
                checkIn({0, 1}, 0);
                run("", module);
            });
        if (HasFatalFailure()) return;
        if (pg) {
            // The killed session ends once its server finds the client gone.
            constexpr int kPolls = 100000;
            int poll = 0;
            while (query("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND "
                         "state LIKE 'idle in transaction%'") != "0\n" &&
                   ++poll < kPolls) {
            }
            ASSERT_LT(poll, kPolls) << "the killed check-in's session stayed";
        } else {
            EXPECT_EQ(query("PRAGMA integrity_check"), "ok\n");
        }
        EXPECT_EQ(halfStored(), "0\n");
        expectNothingStored();
        for (const auto& f : texts(readDrawing(placed)["files"])) EXPECT_EQ(f, "0");
    }

    // The run once more, whole: one drawing per frame, named by the saved drawing.
    EXPECT_EQ(checkInBothFrames(), "入库图框数：2");
    EXPECT_EQ(halfStored(), "0\n");
    const std::string fids = query("SELECT fid FROM drfiles ORDER BY fid");
    std::vector<std::string> named = texts(readDrawing(placed)["files"]);
    std::sort(named.begin(), named.end());
    std::string namedText;
    for (const std::string& f : named) namedText += f + "\n";
    EXPECT_EQ(namedText, fids);
    EXPECT_EQ(query("SELECT count(*) FROM drsrcfiles"), "1\n");

    // Reopened and checked in again: new versions of the same drawings.
    newHost();
    ASSERT_EQ(ed().openDocument(placed), cad::RTNORM);
    checkIn({0, 1}, tessel::IDC_CHECKIN_VERSION);
    ASSERT_EQ(run("", module), cad::RTNORM);
    EXPECT_EQ(query("SELECT fid FROM drfiles ORDER BY fid"), fids);
    EXPECT_EQ(query("SELECT count(*) FROM drfilehistory WHERE version = 1 AND fblob IS NOT NULL"), "2\n");
    EXPECT_EQ(halfStored(), "0\n");
}

// A value the template fills with the stage's people ("name name ") is
// stored without the blank after it, for a new drawing and a new version.
TEST_P(FrameCheckin, ValuesAreStoredWithoutTheBlanksAroundThem) {
    sql("INSERT INTO stattribute (sid, aid, handle, dvalue) VALUES (4, 9, '', '')");
    sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (11, 1, 2, 1)");
    newHost();
    const std::vector<std::string> messages = stampAndCheckIn(workingDrawing(), "D-1");
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "入库图框数：1");
    EXPECT_EQ(query("SELECT a9 FROM drattributes"), "系统管理员\n");
    checkIn({0}, tessel::IDC_CHECKIN_VERSION);
    ASSERT_EQ(run("", module), cad::RTNORM);
    EXPECT_EQ(query("SELECT count(*) FROM drfilehistory WHERE version = 1"), "1\n");
    EXPECT_EQ(query("SELECT a9 FROM drattributes"), "系统管理员\n");
}

// Three frames with long values: the list shows every column's values
// whole, the caption the user's name.
TEST_P(FrameCheckin, TheCheckInListShowsLongValuesWhole) {
    newHost();
    ASSERT_EQ(ed().openDocument(workingDrawing()), cad::RTNORM);
    const char* numbers[] = {"JS-2026-办公楼-地下二层-001", "JS-2026-办公楼-地下二层-002",
                             "JS-2026-办公楼-屋顶机房层-003"};
    for (int i = 0; i < 3; ++i) placeFrame(i * 100000.0, "系统管理员", numbers[i]);
    ASSERT_EQ(run("", module), cad::RTNORM);
    zt::FitWatch watch(*driver, false);
    int rows = 0;
    driver->QueueDialog("CFrameCheckinDlg", [&](ui::Dialog& d) {
        rows = d.Item<ui::ListCtrl>(tessel::IDC_CHECKIN_LIST)->GetItemCount();
        watch.check(d, "frames listed");
        d.PressButton(ui::IDCANCEL);
    });
    ed().input().pushScript("FSTAMP\n");
    ASSERT_EQ(run("", module), cad::RTNORM);
    watch.Report();
    EXPECT_EQ(rows, 3) << ed().history();
}

// A frame clicked in the list shows highlighted while the dialog is open;
// closed by 关闭 or by a check-in, it leaves no frame highlighted.
TEST_P(FrameCheckin, AFrameClickedInTheListIsHighlightedUntilTheDialogCloses) {
    newHost();
    ASSERT_EQ(ed().openDocument(workingDrawing()), cad::RTNORM);
    placeFrame(0, "系统管理员", "D-1");
    placeFrame(100000, "系统管理员", "D-2");
    ASSERT_EQ(run("", module), cad::RTNORM);
    for (int button : {ui::IDCANCEL, ui::IDOK}) {
        SCOPED_TRACE(button == ui::IDOK ? "入 库" : "关闭");
        size_t litWhileOpen = 0;
        driver->QueueDialog("CFrameCheckinDlg", [&](ui::Dialog& d) {
            auto* list = d.Item<ui::ListCtrl>(tessel::IDC_CHECKIN_LIST);
            list->UserClick(1);
            litWhileOpen = ed().highlighted().size();
            if (button == ui::IDOK) list->SetCheck(1, true);
            d.PressButton(button);
        });
        if (button == ui::IDOK) driver->Answers({ui::IDOK, ui::IDOK});
        ed().input().pushScript("FSTAMP\n");
        ASSERT_EQ(run("", module), cad::RTNORM);
        EXPECT_TRUE(driver->Faults().empty()) << driver->Faults().front();
        EXPECT_EQ(litWhileOpen, 1u) << ed().history();
        EXPECT_TRUE(ed().highlighted().empty()) << "taken back with the dialog";
    }
}

ZT_INSTANTIATE_ENGINES(FrameCheckin);

}  // namespace
