// Frame placement walked in drafthost as IntelliCAD: STAMP, the start pick
// through the input queue, dialog 133 driven, then the saved drawing read by
// an independent reader and the remembered choices read back.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>
#include <QWindow>
#include <filesystem>
#include <fstream>
#include <memory>

#include "adodb/adodb.h"
#include "cad/dxf.h"
#include "cad/entities.h"
#include "cad/operations.h"
#include "cad/view.h"
#include "dbops/settings/workstation.h"
#include "draft_window.h"
#include "host_window.h"
#include "frame_drawing.h"
#include "modify_frame_attr_dlg.h"
#include "stamp_frame_dlg.h"
#include "tessel_support.h"
#include "testing/python.h"
#include "testing/system_catalog.h"
#include "testing/window_walk.h"
#include "ui/controls.h"
#include "ui/grid_ctrl.h"
#include "ui/list_ctrl.h"
#include "ui/tree_ctrl.h"

namespace {

QJsonObject dumpFrames(const std::string& path, const std::vector<std::string>& blocks) {
    std::vector<std::string> args{zt::SourcePath("tessel/tests") + "/frame_dump.py", path};
    args.insert(args.end(), blocks.begin(), blocks.end());
    std::string out;
    zt::RunPython(args, &out);
    return QJsonDocument::fromJson(QByteArray::fromStdString(out)).object();
}

std::string text(const QJsonValue& v) { return v.toString().toStdString(); }

class FramePlacement : public tt::TesselTest {
protected:
    void SetUp() override {
        TesselTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // A (top), B under A, C under B, D (top); each with a template of set 8.
        const char* projects[][3] = {{"11", "A", "0"}, {"12", "B", "11"}, {"13", "C", "12"}, {"14", "D", "0"}};
        int sid = 4;
        for (const auto& p : projects) {
            sql(std::string("INSERT INTO projects (id, name, prjnumber, prjchildnumber, pstatus) VALUES (") + p[0] +
                ", '" + p[1] + "', 'N', 'C', 0)");
            sql(std::string("INSERT INTO project_levels (ccode, pcode, name, flag) VALUES (") + p[0] + ", " + p[2] +
                ", '" + p[1] + "', 0)");
            sql(std::string("INSERT INTO assign (pid, userid, wid, specialty) VALUES (") + p[0] + ", 1, 1, 1)");
            sql("INSERT INTO stemplates (sid, sname, pid, tag, sfid) VALUES (" + std::to_string(sid) + ", 'T', " + p[0] +
                ", 1, 8)");
            // designer (text 0), drawing number (text 1), bar code (text 2)
            for (const char* a : {"5, 0", "7, 1", "15, 2"})
                sql("INSERT INTO stattribute (sid, aid, handle, dvalue) VALUES (" + std::to_string(sid) + ", " + a +
                    ", '')");
            ++sid;
        }
        sql(tt::TemplateFilesSql(blobLiteral(tt::TitleDrawing("S")), blobLiteral("-18000 0 0 5000 100 1"),
                                 blobLiteral(tt::TitleDrawing("L")), blobLiteral("-3000 0 0 2000 100 1"), position));
        module = installModule(tt::Beside::Vaultdb);
    }

    std::string settingsText() {
        std::string folder;
        dbops::GetZTempPath(500, folder);
        std::ifstream in(folder + "/zStampTemp.txt");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // drafthost as IntelliCAD with the module, a drawing with the designer's
    // name 赵工 as a text 4000 by 2000 at the point.
    void startWithName(const cad::Point3d& at) {
        cad::HostOptions opt;
        opt.release = cad::Release::IntelliCAD;
        opt.registered = false;
        opt.load = {module};
        host_ = std::make_unique<cad::Host>(opt);
        ASSERT_TRUE(host_->start());
        auto name = std::make_unique<cad::Text>();
        name->position = at;
        name->height = 2000;
        name->text = "赵工";
        ed().database()->appendEntity(std::move(name));
    }

    const char* position = "0";
    std::string module;
};

struct PlaceCase {
    const char* name;
    int size;  // size button 0..5
    int variant;
    const char* width;  // typed for the custom size, else nullptr
    const char* height;
    bool upright;
    int corner;
    const char* first;
    const char* second;
    std::vector<cad::InputItem> pick;  // the start pick
    bool ruler;
    int stposition;
    double titleX, titleY, titleRotation;  // the title insert in the frame block
    const char* block;
    const char* title;
    const char* box;
    const char* desc;
    const char* vertical;
    const char* scale;
    const char* dists;
    const char* settings;
};

TEST_P(FramePlacement, PlacedFramesHoldTheirBlockBoxAndTitleBlock) {
    using cad::InputItem;
    const PlaceCase cases[] = {
        {"A1-0 1:100 lying lower left at the origin", 1, 0, nullptr, nullptr, false, 2, "1", "100",
         {InputItem::motion({50, 50, 0}), InputItem::point_({0, 0, 0})}, false, 0, 83100, 1000, 0, "_TOLVA_4_0_84100_59400",
         "_TSEAS_4_0_1", "0.000000,0.000000,84100.000000,59400.000000", "1,3", "0.000000", "1.000000",
         "2500,1000,1000,1000", "0\n1\n0\n1\n0\n0\n1\n100\n2\n1\n"},
        {"A3-0 1:50 upright lower right at (1000,1000)", 3, 0, nullptr, nullptr, true, 0, "1", "50",
         // stposition 1: the title block at the inner upper right, turned by 90
         {InputItem::point_({1000, 1000, 0})}, true, 1, 0, 29700, 90, "_TOLVA_4_0_42000_29700", "_TSEAS_4_0_3",
         "1000.000000,1000.000000,-13850.000000,22000.000000", "0,1", "-90.000000", "0.500000",
         "2500,1000,1000,1000", "0\n3\n0\n0\n1\n0\n1\n50\n0\n1\n"},
        // The right button ends the pick where the cursor is.
        {"custom 700 x 500 at 1:1, right button", 5, 0, "700", "500", false, 3, "1", "1",
         {InputItem::motion({5, 5, 0}), InputItem::enter()}, false, 0, 69005, -48995, 0, "_TOLVA_4_0_70000_50000", "_TSEAS_4_0_2",
         "5.000000,5.000000,705.000000,-495.000000", "1,4", "0.000000", "0.010000", "2500,1000,1000,1000",
         "0\n5\n0\n1\n0\n0\n1\n1\n3\n1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        newHost();
        sql("UPDATE stconfig SET stposition = " + std::to_string(c.stposition));
        const std::string path = dir.file(std::string("placed") + std::to_string(c.size) + ".dxf");
        driver->QueueDialog("CStampFrameDlg", [&](ui::Dialog& d) {
            d.PressButton(tessel::IDC_STAMP_SIZE_A0 + c.size);
            d.Item<ui::ListBox>(tessel::IDC_STAMP_VARIANTS)->SetCurSel(c.variant);
            if (c.width) {
                d.SetDlgItemText(tessel::IDC_STAMP_WIDTH, c.width);
                d.SetDlgItemText(tessel::IDC_STAMP_HEIGHT, c.height);
            }
            d.PressButton(c.upright ? tessel::IDC_STAMP_UPRIGHT : tessel::IDC_STAMP_LYING);
            d.CheckDlgButton(tessel::IDC_STAMP_RULER, c.ruler ? 1 : 0);
            d.Item<ui::ComboBox>(tessel::IDC_STAMP_CORNER)->SetCurSel(c.corner);
            d.Item<ui::ComboBox>(tessel::IDC_STAMP_SCALE_FIRST)->SetWindowText(c.first);
            d.Item<ui::ComboBox>(tessel::IDC_STAMP_SCALE_SECOND)->SetWindowText(c.second);
            auto* grid = d.Item<ui::GridCtrl>(tessel::IDC_STAMP_GRID);
            ASSERT_EQ(grid->GetRowCount(), 4);
            grid->UserEdit(1, 1, " Li\\Wei ");
            d.PressButton(ui::IDOK);
        });
        ed().input().pushScript("STAMP\n");
        for (const auto& i : c.pick) ed().input().push(i);
        ASSERT_EQ(run("", module), cad::RTNORM);
        EXPECT_TRUE(driver->Messages().empty()) << driver->MessageTexts().front();
        EXPECT_TRUE(ed().screenVectors().empty()) << "the placing outline is gone with the dialog";
        ASSERT_EQ(ed().saveAs(path), cad::RTNORM);

        const QJsonObject got = dumpFrames(path, {c.block, c.title});
        ASSERT_FALSE(got.isEmpty());
        EXPECT_EQ(got["errors"].toInt(), 0);
        const QJsonArray inserts = got["inserts"].toArray();
        ASSERT_EQ(inserts.size(), 1) << QJsonDocument(got).toJson().toStdString();
        const QJsonObject frame = inserts[0].toObject();
        EXPECT_EQ(text(frame["name"]), c.block);
        const QJsonObject attribs = frame["attribs"].toObject();
        EXPECT_EQ(text(attribs["Box"]), c.box);
        EXPECT_EQ(text(attribs["Desc"]), c.desc);
        EXPECT_EQ(text(attribs["VERTICAL"]), c.vertical);
        EXPECT_EQ(text(attribs["SCALE"]), c.scale);
        EXPECT_EQ(text(attribs["stamp_dists"]), c.dists);
        EXPECT_EQ(text(attribs["FILE"]), "0");
        EXPECT_EQ(text(attribs["Flag"]), "0");
        EXPECT_DOUBLE_EQ(frame["rotation"].toDouble(), c.upright ? -90 : 0);

        const QJsonArray block = got["blocks"].toObject()[c.block].toArray();
        std::vector<std::string> types, tags;
        for (const auto& e : block) {
            const QJsonArray a = e.toArray();
            types.push_back(text(a[0]));
            if (text(a[0]) == "ATTDEF") {
                tags.push_back(text(a[1]));
                EXPECT_EQ(a[3].toInt() & 1, 1) << text(a[1]) << " is invisible";
            }
        }
        std::vector<std::string> expected{"POLYLINE"};
        if (c.ruler) expected.insert(expected.end(), 9, "LINE");
        for (const char* t : {"POLYLINE", "INSERT", "INSERT", "ATTDEF", "ATTDEF", "ATTDEF", "ATTDEF", "ATTDEF", "ATTDEF",
                              "ATTDEF"})
            expected.push_back(t);
        EXPECT_EQ(types, expected);
        EXPECT_EQ(tags, (std::vector<std::string>{"Flag", "FILE", "SCALE", "stamp_dists", "Box", "Desc", "VERTICAL"}));
        // The title block nested by name; its texts hold the values, the typed one trimmed with "\" doubled.
        const size_t inner = c.ruler ? 10 : 1;
        ASSERT_GT(block.size(), static_cast<int>(inner + 1));
        const QJsonArray titleInsert = block[static_cast<int>(inner + 1)].toArray();
        EXPECT_EQ(text(titleInsert[1]), c.title);
        EXPECT_DOUBLE_EQ(titleInsert[2].toArray()[0].toDouble(), c.titleX);
        EXPECT_DOUBLE_EQ(titleInsert[2].toArray()[1].toDouble(), c.titleY);
        EXPECT_DOUBLE_EQ(titleInsert[4].toDouble(), c.titleRotation);
        const QJsonArray title = got["blocks"].toObject()[c.title].toArray();
        ASSERT_EQ(title.size(), 4);
        EXPECT_EQ(title[0].toArray()[0].toString(), "LINE");
        EXPECT_EQ(text(title[1].toArray()[1]), "Li\\\\Wei");
        EXPECT_EQ(settingsText(), c.settings);

        if (c.size == 1) {
            // The placed A1 frame in drafthost's window, kept with the test artifacts.
            auto back = cad::readDxfFile(path);
            cad::DraftWindow win;
            win.resize(1000, 760);
            win.setDatabase(back.get(), "placed.dxf");
            win.show();
            QApplication::processEvents();
            win.view()->zoomExtents();
            QApplication::processEvents();
            const char* env = std::getenv("ZUNRO_ARTIFACT_DIR");
            const std::string folder = env && *env ? env : "artifacts/tessel";
            std::filesystem::create_directories(folder);
            EXPECT_TRUE(win.grab().save(QString::fromStdString(folder + "/stamp_a1_frame_" +
                                                               std::string(zt::EngineName(GetParam())) + ".png")));
            const QImage view = win.view()->grab().toImage();
            int drawn = 0;
            for (int y = 0; y < view.height(); y += 3)
                for (int x = 0; x < view.width(); x += 3) drawn += view.pixel(x, y) != view.pixel(1, 1);
            EXPECT_GT(drawn, 100) << "the frame is drawn";
        }
    }
}

TEST(TitleBlockFactor, SmallerBlocksKeepTheirSizeNearOnesFillTheRoom) {
    const struct {
        double side, room, factor;
    } cases[] = {{180, 190, 190.0 / 180}, {150, 190, 1}, {200, 190, 0.95}, {190, 190, 1}, {171, 190, 1}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(tessel::TitleBlockFactor(c.side, c.room), c.factor) << c.side;
}

// A title block drawn from its own origin with three texts, and a
// countersign, as the template wizard of the other host stores them.
std::string drawnFromOrigin(double width, double height, int texts) {
    cad::Database db;
    auto line = std::make_unique<cad::Line>();
    line->end = {width, height, 0};
    db.appendEntity(std::move(line));
    for (int i = 0; i < texts; ++i) {
        auto t = std::make_unique<cad::Text>();
        t->text = "T" + std::to_string(i);
        t->position = {500, 500.0 + 1000 * i, 0};
        t->height = 300;
        db.appendEntity(std::move(t));
    }
    return cad::writeDxf(db);
}

TEST_P(FramePlacement, TheTemplateBoxPutsTheTitleBlockInsideAndZcopyCopiesTheFrameWhole) {
    sql("DELETE FROM stfiles; DELETE FROM stconfig");
    sql(tt::TemplateFilesSql(blobLiteral(drawnFromOrigin(18000, 5000, 3)), blobLiteral("0 18000 0 5000 100 1"),
                             blobLiteral(drawnFromOrigin(2000, 3000, 0)), blobLiteral("0 2000 0 3000 100 1"), "0"));
    newHost();
    tt::QueueA1Frame(ed(), *driver, 0, "系统管理员", "D-1");
    ASSERT_EQ(run("", module), cad::RTNORM);
    EXPECT_TRUE(driver->Messages().empty()) << driver->MessageTexts().front();

    // ZCOPY of the placed frame, 100000 to the right; its attribute dialog follows.
    cad::ObjectId frame;
    for (cad::Handle h : ed().database()->modelSpace()->entities)
        if (auto* r = ed().database()->get<cad::BlockReference>(h); r && r->name.rfind("_TOLVA_", 0) == 0)
            frame = ed().database()->idOf(h);
    ASSERT_TRUE(frame);
    int edited = 0;
    tt::QueueFrameCopy(ed(), *driver, {frame}, "0,0\n100000,0\n", edited);
    ASSERT_EQ(run("", module), cad::RTNORM);
    EXPECT_EQ(edited, 1) << ed().history();
    EXPECT_EQ(ed().history().find("not found"), std::string::npos) << ed().history();
    const std::string path = dir.file("copied.dxf");
    ASSERT_EQ(ed().saveAs(path), cad::RTNORM);

    const char* placed = "_TOLVA_4_0_84100_59400";
    const char* copy = "_TOLVA_4_1_84100_59400";
    const QJsonObject got = dumpFrames(path, {placed, copy, "_TSEAS_4_1_1", "_TSEAL_4_1_1"});
    ASSERT_FALSE(got.isEmpty());
    EXPECT_EQ(got["errors"].toInt(), 0);
    EXPECT_EQ(got["inserts"].toArray().size(), 2);
    for (const char* block : {placed, copy}) {
        SCOPED_TRACE(block);
        const QJsonArray entities = got["blocks"].toObject()[block].toArray();
        ASSERT_EQ(entities.size(), 11) << QJsonDocument(got).toJson().toStdString();
        // Outer and inner border whole, with their four vertices.
        EXPECT_EQ(QJsonDocument(entities[0].toArray()[1].toArray()).toJson(QJsonDocument::Compact).toStdString(),
                  "[[84100,0],[84100,59400],[0,59400],[0,0]]");
        EXPECT_EQ(QJsonDocument(entities[1].toArray()[1].toArray()).toJson(QJsonDocument::Compact).toStdString(),
                  "[[83100,1000],[83100,58400],[2500,58400],[2500,1000]]");
        // The title block's box ends on the inner lower right corner; the
        // countersign's on the inner upper left, in the binding margin: both
        // inside the outer border (0..84100 x 0..59400).
        const QJsonArray title = entities[2].toArray(), seal = entities[3].toArray();
        EXPECT_EQ(text(title[0]), "INSERT");
        EXPECT_DOUBLE_EQ(title[2].toArray()[0].toDouble(), 65100);
        EXPECT_DOUBLE_EQ(title[2].toArray()[1].toDouble(), 1000);
        EXPECT_EQ(text(seal[0]), "INSERT");
        EXPECT_DOUBLE_EQ(seal[2].toArray()[0].toDouble(), 500);
        EXPECT_DOUBLE_EQ(seal[2].toArray()[1].toDouble(), 55400);
    }
    const QJsonArray copied = got["blocks"].toObject()[copy].toArray();
    ASSERT_EQ(copied.size(), 11);
    EXPECT_EQ(text(copied[2].toArray()[1]), "_TSEAS_4_1_1");
    EXPECT_EQ(text(copied[3].toArray()[1]), "_TSEAL_4_1_1");
    EXPECT_EQ(got["blocks"].toObject()["_TSEAS_4_1_1"].toArray().size(), 4);
    EXPECT_EQ(got["blocks"].toObject()["_TSEAL_4_1_1"].toArray().size(), 1);
}

TEST_P(FramePlacement, ProjectTreeAndTheOpeningValues) {
    // The bar code shown at opening is made with size index 1 although A3 is remembered.
    sql("INSERT INTO stattribute (sid, aid, handle, dvalue) VALUES (4, 1, 3, '')");
    std::string folder;
    dbops::GetZTempPath(500, folder);
    {
        std::ofstream out(folder + "/zStampTemp.txt");
        out << "0\r\n3\n2\n0\n1\n1\n1\n50\n1\n0\n";
    }
    newHost();
    std::string tree;
    std::vector<std::string> names, readOnly;
    driver->QueueDialog("CStampFrameDlg", [&](ui::Dialog& d) {
        auto* t = d.Item<ui::TreeCtrl>(tessel::IDC_STAMP_PROJECTS);
        tree = tt::TreeText(*t, t->GetRootItem());
        auto* grid = d.Item<ui::GridCtrl>(tessel::IDC_STAMP_GRID);
        for (int r = 1; r < grid->GetRowCount(); ++r) {
            names.push_back(grid->GetItemText(r, 0));
            if (grid->GetItemState(r, 1) & ui::GVIS_READONLY) readOnly.push_back(grid->GetItemText(r, 0));
        }
        EXPECT_EQ(d.Item<ui::ListBox>(tessel::IDC_STAMP_VARIANTS)->GetCurSel(), 2);
        EXPECT_EQ(d.GetDlgItemText(tessel::IDC_STAMP_WIDTH), "841");  // A3-2
        EXPECT_EQ(d.IsDlgButtonChecked(tessel::IDC_STAMP_UPRIGHT), 1);
        EXPECT_EQ(d.IsDlgButtonChecked(tessel::IDC_STAMP_RULER), 1);
        EXPECT_EQ(d.IsDlgButtonChecked(tessel::IDC_STAMP_BAND), 0);
        EXPECT_EQ(d.Item<ui::ComboBox>(tessel::IDC_STAMP_CORNER)->GetCurSel(), 1);
        EXPECT_EQ(d.Item<ui::ComboBox>(tessel::IDC_STAMP_SCALE_SECOND)->GetWindowText(), "50");
        EXPECT_EQ(d.GetDlgItemText(tessel::IDC_STAMP_X), "7.000");  // the start pick
        d.PressButton(ui::IDCANCEL);
    });
    ed().input().pushScript("STAMP\n");
    ed().input().push(cad::InputItem::point_({7, 8, 0}));
    ASSERT_EQ(run("", module), cad::RTNORM);
    EXPECT_EQ(tree, "项目(A(B(C)),D)");
    EXPECT_EQ(names, (std::vector<std::string>{"项目名称", "设计人", "图号", "条形码"}));
    EXPECT_EQ(readOnly, (std::vector<std::string>{"项目名称", "条形码"}));
    // Cancelled: nothing placed, the remembered choices unchanged.
    EXPECT_TRUE(ed().database()->block("_TOLVA_4_0_84100_59400") == nullptr);
    EXPECT_EQ(settingsText(), "0\r\n3\n2\n0\n1\n1\n1\n50\n1\n0\n");
}

// 盖图框 opens at the next STAMP where the user left it, at the size the user
// gave it.
TEST_P(FramePlacement, TheNextStampOpensTheDialogWhereTheUserLeftIt) {
    newHost();
    QRect placed, reopened;
    driver->QueueDialog("CStampFrameDlg", [&](ui::Dialog& d) {
        placed = QRect(QPoint(163, 59), d.widget()->size() + QSize(70, 30));
        d.widget()->setGeometry(placed);
        d.PressButton(ui::IDCANCEL);
    });
    driver->QueueDialog("CStampFrameDlg", [&](ui::Dialog& d) {
        reopened = d.widget()->geometry();
        d.PressButton(ui::IDCANCEL);
    });
    for (int opening = 0; opening < 2; ++opening) {
        ed().input().pushScript("STAMP\n");
        ed().input().push(cad::InputItem::point_({7, 8, 0}));
        ASSERT_EQ(run("", module), cad::RTNORM);
    }
    EXPECT_EQ(reopened, placed);
}

// The dialog's project tree costs the same statements whether the user
// takes part in 4 projects or 40: their templates and parents are read in a
// few statements, not a few per project.
TEST_P(FramePlacement, TheProjectTreeCostsTheSameStatementsWhateverTheProjects) {
    auto opening = [&] {
        newHost();
        std::string tree;
        driver->QueueDialog("CStampFrameDlg", [&](ui::Dialog& d) {
            auto* t = d.Item<ui::TreeCtrl>(tessel::IDC_STAMP_PROJECTS);
            tree = tt::TreeText(*t, t->GetRootItem());
            d.PressButton(ui::IDCANCEL);
        });
        ed().input().pushScript("STAMP\n");
        ed().input().push(cad::InputItem::point_({7, 8, 0}));
        const uint64_t before = adodb::StatementsSent();
        EXPECT_EQ(run("", module), cad::RTNORM);
        return std::pair{adodb::StatementsSent() - before, tree};
    };
    opening();  // the first opening reads what the module keeps
    const auto atFour = opening();
    EXPECT_EQ(atFour.second, "项目(A(B(C)),D)");
    std::string rows;
    for (int p = 20; p < 56; ++p) {
        const std::string id = std::to_string(p), sid = std::to_string(p + 100);
        // Each a sub-project of D or of the one before it.
        rows += "INSERT INTO projects (id, name, prjnumber, prjchildnumber, pstatus) VALUES (" + id + ", 'P" + id +
                "', 'N', 'C', 0);";
        rows += "INSERT INTO project_levels (ccode, pcode, name, flag) VALUES (" + id + ", " +
                (p % 2 ? std::to_string(p - 1) : "14") + ", 'P" + id + "', 0);";
        rows += "INSERT INTO assign (pid, userid, wid, specialty) VALUES (" + id + ", 1, 1, 1);";
        rows += "INSERT INTO stemplates (sid, sname, pid, tag, sfid) VALUES (" + sid + ", 'T', " + id + ", 1, 8);";
        rows += "INSERT INTO stattribute (sid, aid, handle, dvalue) VALUES (" + sid + ", 5, 0, '');";
    }
    sql(rows);
    const auto atForty = opening();
    EXPECT_EQ(atForty.first, atFour.first) << "statements at 4 and at 40 projects";
    EXPECT_NE(atForty.second.find("D(P20(P21),P22(P23)"), std::string::npos) << atForty.second;
}

// In drafthost's window, the designer's own road: the frame follows the
// mouse before the dialog shows, the pick button right of Y takes it to a
// second click (of the right button), ">>" takes the designer's name from a text clicked in the
// drawing; each time the dialog comes back with the value, and the frame
// stands where it was last picked with the name taken.
TEST_P(FramePlacement, InTheWindowEachPickComesBackWithItsValue) {
    startWithName({20000, 20000, 0});
    if (HasFatalFailure()) return;
    cad::HostWindow hw(*host_);
    hw.window().resize(900, 700);
    zt::WindowWalk walk(hw);
    // Points the view shows: a fifth and two fifths across its middle.
    auto shown = [&](double fx) {
        cad::DrawingView* v = hw.window().view();
        return v->viewTransform().toWorld(QPointF(v->width() * fx, v->height() / 2.0));
    };
    cad::Point3d first, second;
    std::string openedAt, pickedAt, designer;
    bool hiddenWhilePicking = false;
    // Where the dialog stood before each pick (the user moved it aside), and after it.
    std::vector<QRect> before, after;
    size_t trackedVectors = 0, trackedRects = 0, previewVectors = 0;
    bool lit = true;
    walk.then([&] { walk.type("STAMP"); });
    walk.then([&] {
        first = shown(0.2);
        walk.click(first);
    });
    driver->QueueDialog("CStampFrameDlg", [&](ui::Dialog& d) {
        openedAt = d.GetDlgItemText(tessel::IDC_STAMP_X) + "," + d.GetDlgItemText(tessel::IDC_STAMP_Y);
        walk.then([&] {
            hiddenWhilePicking = !d.dialogWidget()->isVisible();
            second = shown(0.4);
            walk.moveTo(shown(0.3));
        });
        walk.then([&] {
            trackedVectors = ed().screenVectors().size();
            trackedRects = ed().invertedRects().size();
            // Either button ends the outline's pick.
            walk.rightClick(second);
        });
        QWidget* w = d.dialogWidget();
        auto standAside = [&] {
            // As a window manager moves it: the window moves, the widget follows.
            w->windowHandle()->setPosition(w->geometry().topLeft() + QPoint(37, 23));
            QApplication::processEvents();
            before.push_back(w->geometry());
        };
        standAside();
        // The pick buttons show what they do.
        for (int id : {tessel::IDC_STAMP_PICK, tessel::IDC_STAMP_TAKE_TEXT}) {
            auto* button = qobject_cast<QAbstractButton*>(d.Item<ui::Button>(id)->widget());
            EXPECT_TRUE(button && !button->icon().isNull()) << id;
        }
        d.PressButton(tessel::IDC_STAMP_PICK);
        QApplication::processEvents();
        after.push_back(w->geometry());
        previewVectors = ed().screenVectors().size();
        pickedAt = d.GetDlgItemText(tessel::IDC_STAMP_X) + "," + d.GetDlgItemText(tessel::IDC_STAMP_Y);
        auto* grid = d.Item<ui::GridCtrl>(tessel::IDC_STAMP_GRID);
        int row = 1;
        while (row < grid->GetRowCount() && grid->GetItemText(row, 0) != "设计人") ++row;
        ASSERT_LT(row, grid->GetRowCount());
        grid->UserClick(row, 1);
        walk.then([&] { walk.click({20000 + 1000, 20000 + 1000, 0}); });
        walk.then([&] { walk.type(""); });
        standAside();
        d.PressButton(tessel::IDC_STAMP_TAKE_TEXT);
        QApplication::processEvents();
        after.push_back(w->geometry());
        lit = !ed().highlighted().empty();
        designer = grid->GetItemText(row, 1);
        d.PressButton(ui::IDOK);
    });
    walk.run();
    EXPECT_TRUE(driver->Faults().empty()) << driver->Faults().front();
    EXPECT_TRUE(walk.done());
    auto fmt3 = [](const cad::Point3d& p) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "%.3f,%.3f", p.x, p.y);
        return std::string(buf);
    };
    EXPECT_EQ(openedAt, fmt3(first));
    EXPECT_TRUE(hiddenWhilePicking);
    EXPECT_EQ(pickedAt, fmt3(second));
    EXPECT_EQ(designer, "赵工");
    // Back from each pick where the user had put it, at its size.
    EXPECT_EQ(after, before);
    // While the outline follows the mouse it is its rectangle inverted, alone,
    // the last preview gone; after the pick only the new place's preview is
    // drawn; the text taken is no longer highlighted.
    EXPECT_EQ(trackedVectors, 0u) << "no preview lines while tracking";
    EXPECT_EQ(trackedRects, 1u) << "the outline's inverted rectangle";
    EXPECT_EQ(previewVectors, 4u);
    EXPECT_FALSE(lit);
    // What was placed: the frame at the second point, the name in its title block.
    cad::Database& db = *ed().database();
    cad::BlockReference* frame = nullptr;
    for (cad::Handle h : db.modelSpace()->entities)
        if (auto* r = db.get<cad::BlockReference>(h); r && r->name.rfind("_TOLVA_", 0) == 0) frame = r;
    ASSERT_TRUE(frame) << ed().history();
    EXPECT_EQ(fmt3(frame->position), fmt3(second));
    std::vector<std::string> texts;
    if (cad::BlockTableRecord* title = db.block("_TSEAS_4_0_1"))
        for (cad::Handle h : title->entities)
            if (auto* t = db.get<cad::Text>(h)) texts.push_back(t->text);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "赵工"), texts.end());
}

// In the window, on a drawing framed by STAMP over a text: Mstamp takes the
// frame by a click on its border, and its ">>" the value of the text clicked
// inside the frame; 确定 writes it into the title block.
TEST_P(FramePlacement, InTheWindowMstampTakesTheTextClickedInsideTheFrame) {
    startWithName({-60000, 20000, 0});
    if (HasFatalFailure()) return;
    cad::HostWindow hw(*host_);
    hw.window().resize(900, 700);
    zt::WindowWalk walk(hw);
    for (const char* line : {"ZOOM", "W", "-100000,-20000", "20000,80000", "STAMP"})
        walk.then([&walk, line] { walk.type(line); });
    walk.then([&] { walk.click({0, 0, 0}); });
    driver->QueueDialog("CStampFrameDlg", [](ui::Dialog& d) { d.PressButton(ui::IDOK); });
    // The frame placed: its right border, and the text under it.
    cad::ObjectId frameId;
    cad::Point3d border;
    bool textInside = false;
    walk.then([&] {
        cad::Database& db = *ed().database();
        for (cad::Handle h : db.modelSpace()->entities)
            if (auto* r = db.get<cad::BlockReference>(h); r && r->name.rfind("_TOLVA_", 0) == 0) frameId = r->id();
        if (const auto ext = frameId ? cad::geometricExtents(db, frameId) : std::nullopt) {
            border = {ext->max.x, (ext->min.y + ext->max.y) / 2, 0};
            textInside = ext->min.x < -60000 && ext->max.x > -56000 && ext->min.y < 20000 && ext->max.y > 22000;
        }
        walk.type("MSTAMP");
    });
    walk.then([&] { walk.click(border); });
    walk.then([&] { walk.type(""); });
    std::string taken;
    driver->QueueDialog("CModifyFrameAttrDlg", [&](ui::Dialog& d) {
        auto* list = d.Item<ui::ListCtrl>(tessel::IDC_MODIFY_LIST);
        int row = 0;
        while (row < list->GetItemCount() && list->GetItemText(row, 0) != "设计人") ++row;
        ASSERT_LT(row, list->GetItemCount());
        list->UserClick(row);
        walk.then([&] { walk.click({-58000, 21000, 0}); });  // the middle of 赵工
        walk.then([&] { walk.type(""); });
        d.PressButton(tessel::IDC_MODIFY_TAKE_TEXT);
        taken = d.GetDlgItemText(tessel::IDC_MODIFY_TEXT);
        d.PressButton(ui::IDOK);
    });
    walk.run();
    EXPECT_TRUE(driver->Faults().empty()) << driver->Faults().front();
    EXPECT_TRUE(walk.done()) << ed().history();
    EXPECT_TRUE(textInside) << "the frame lies over the text";
    EXPECT_TRUE(driver->Messages().empty()) << driver->MessageTexts().front();
    EXPECT_EQ(taken, "赵工") << ed().history();
    std::vector<std::string> texts;
    if (cad::BlockTableRecord* title = ed().database()->block("_TSEAS_4_0_1"))
        for (cad::Handle h : title->entities)
            if (auto* t = ed().database()->get<cad::Text>(h)) texts.push_back(t->text);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "赵工"), texts.end()) << ::testing::PrintToString(texts);
}

ZT_INSTANTIATE_ENGINES(FramePlacement);

}  // namespace
