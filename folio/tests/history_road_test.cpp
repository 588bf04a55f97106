// Old title-block templates and the archive of drawings without a frame, in
// a headless host with the 2000 build loaded: COSTAMP's list opens the
// modeless editor, whose picks in the drawing come from the input queue; the
// template it saves is what FOSTAMP's modeless archive works with. Each step
// checks the stored rows, and the archived drawing is read back by ezdxf.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTreeView>
#include <QWindow>

#include <filesystem>
#include <fstream>

#include "cad/document.h"
#include "cad/dxf.h"
#include "cad/editor.h"
#include "cad/entities/curves.h"
#include "dbops/sql/write_refusal.h"
#include "draft_window.h"
#include "folio_support.h"
#include "host.h"
#include "testing/fixtures.h"
#include "testing/held_catalog.h"
#include "testing/system_catalog.h"
#include "testing/widget_fit.h"
#include "ui/app.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/grid_ctrl.h"
#include "ui/list_ctrl.h"
#include "ui/test_driver.h"

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;
using cad::Point3d;

constexpr int kGrid = 1025, kFrame = 1088, kPickFrame = 1087, kPickBox = 1090, kAddAttr = 1014, kNewAttr = 1092,
              kDeleteAttr = 1089, kSize = 1000, kName = 1008, kMinMatch = 1106, kExploded = 1095;

// How a window stands: shown or hidden, and minimised.
std::string windowState(const QWidget* w) {
    if (!w) return "none";
    return std::string(w->isVisible() ? "shown" : "hidden") + (w->isMinimized() ? " minimised" : "");
}

// Answers the prompts itself, noting at each how the dialog (and the host
// window, when there is one) stood.
class WatchingInput : public cad::InputSource {
public:
    std::optional<cad::InputItem> next(const cad::PromptRequest& req) override {
        if (points.empty() || req.kind == cad::PromptKind::Command) return std::nullopt;
        prompts.push_back(req.prompt);
        if (dialog) states.push_back(windowState(dialog->dialogWidget()) + (host ? ", host " + windowState(host) : ""));
        auto p = points.front();
        points.erase(points.begin());
        return cad::InputItem::point_(p);
    }
    std::vector<Point3d> points;
    ui::Dialog* dialog = nullptr;
    const QWidget* host = nullptr;
    Names prompts;
    Names states;
};

class HistoryRoadTest : public zt::DataLayerTest {
protected:
    void SetUp() override {
        zt::DataLayerTest::SetUp();
        if (IsSkipped()) return;
        sql("INSERT INTO users (userid, firstname, loginname, priority, specialty) VALUES (901, '王五', 'w5', 0, 1)");
        sql("INSERT INTO roles (id, name) VALUES (77, 'r77')");
        sql("INSERT INTO role_user (roleid, userid) VALUES (77, 901)");
        sql("INSERT INTO role_right (rightid, roleid) VALUES (121, 77)");
        sql("INSERT INTO projects (id, name, pstatus, prjnumber) VALUES (7, 'Plant', 0, 'P-007')");
        sql("INSERT INTO projects (id, name, pstatus, prjnumber) VALUES (8, 'Other', 0, 'P-008')");
        // Three attributes with gaps in their ids: 项目编号 (2, the project
        // number), 图号 (7) and 日期 (18).
        sql("DELETE FROM attributes WHERE id NOT IN (2, 7, 18)");
        drawing = dir.path() + "/old.dxf";
        writeOldDrawing(drawing);
        foliotest::MakeBackupFolder();
        foliotest::LogIn(901);
        host = std::make_unique<cad::Host>(cad::HostOptions{});
        ASSERT_EQ(host->modules().load(foliotest::PluginPath("FolioArx2000.so")), cad::RTNORM)
            << host->editor().history();
        ASSERT_EQ(host->editor().openDocument(drawing), cad::RTNORM);
        ed().setClock(&clock);
    }
    void TearDown() override {
        if (host) {
            ed().setInputSource(nullptr);
            ed().setClock(nullptr);
            EXPECT_TRUE(host->modules().unload("FolioArx2000.so"));
            EXPECT_TRUE(ui::Dialog::ModelessDialogs().empty()) << "the module's windows go with it";
            host.reset();
        }
        EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
        zt::DataLayerTest::TearDown();
    }
    cad::Editor& ed() { return host->editor(); }

    // An A1 frame drawn at scale 10 from (1000, 500) to (9410, 6440), two
    // labels with their values, and a text outside the frame.
    static void writeOldDrawing(const std::string& path) {
        cad::Database db;
        const Point3d corners[] = {{1000, 500, 0}, {9410, 500, 0}, {9410, 6440, 0}, {1000, 6440, 0}};
        for (int i = 0; i < 4; ++i) {
            auto line = std::make_unique<cad::Line>();
            line->start = corners[i];
            line->end = corners[(i + 1) % 4];
            db.appendEntity(std::move(line));
        }
        foliotest::AddText(db, "图 号", 8500, 700);
        foliotest::AddText(db, "J-01", 8900, 700);
        foliotest::AddText(db, "日 期", 8500, 900);
        foliotest::AddText(db, "外面", 20000, 20000);
        cad::writeDxfFile(db, path);
    }

    ui::Dialog* modeless(const char* cls) { return ui::Dialog::FindModeless(cls); }
    int openCount(const char* cls) {
        int n = 0;
        for (auto* d : ui::Dialog::ModelessDialogs()) n += d->className() == cls;
        return n;
    }
    // Two corners answered from the queue, then the button.
    void pick(ui::Dialog& d, int button, Point3d a, Point3d b) {
        ed().input().pushPoint(a);
        ed().input().pushPoint(b);
        ASSERT_TRUE(d.PressButton(button));
        EXPECT_TRUE(ed().input().empty());
    }
    void pickCell(ui::Dialog& d, int row, int col, Point3d a, Point3d b) {
        ASSERT_TRUE(d.Item<ui::GridCtrl>(kGrid)->UserClick(row, col));
        pick(d, kPickBox, a, b);
    }
    Names gridColumn(ui::Dialog& d, int col, int grid = kGrid) {
        auto* g = d.Item<ui::GridCtrl>(grid);
        Names out;
        for (int r = 1; r < g->GetRowCount(); ++r) out.push_back(g->GetItemText(r, col));
        return out;
    }
    // The stored drawing of a version, written out of its BLOB.
    std::string storedFile(int fid, int version) {
        const bool pg = catalog().kind() == zt::EngineKind::Postgres;
        const std::string where = " FROM drfilehistory WHERE fid = " + std::to_string(fid) +
                                  " AND version = " + std::to_string(version);
        const std::string hex =
            catalog().clientQuery((pg ? "SELECT encode(fblob, 'hex')" : "SELECT hex(fblob)") + where);
        const std::string path = dir.path() + "/stored" + std::to_string(fid) + "_" + std::to_string(version) + ".dxf";
        const std::string bytes = foliotest::FromHex(hex);
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // The new template of the road: the frame, the label and value boxes of
    // 图号 as its title-block key, 项目编号 as project key and one added
    // attribute. Its id.
    int createTemplate() {
        driver.QueueDialog("COldStampListDlg", [](ui::Dialog& d) {
            EXPECT_EQ(d.Item<ui::ListCtrl>(1089)->GetItemCount(), 0);
            d.PressButton(1086);
        });
        EXPECT_EQ(ed().runCommand("COSTAMP"), cad::RTNORM) << ed().history();
        ui::Dialog* d = modeless("COldStampDefDlg");
        if (!d) {
            ADD_FAILURE() << "no editor";
            return -1;
        }
        EXPECT_EQ(d->caption(), "选择属性名和属性值坐标");
        EXPECT_EQ(d->GetDlgItemText(kMinMatch), "3");
        EXPECT_EQ(d->IsDlgButtonChecked(kExploded), 0);
        EXPECT_EQ(d->Item<ui::ComboBox>(kSize)->GetCurSel(), 0);
        EXPECT_EQ(gridColumn(*d, 0), (Names{"项目编号", "图号", "日期"}));

        // The frame, picked while the editor is out of the way.
        WatchingInput user;
        user.dialog = d;
        user.points = {{1000, 6440, 0}, {9410, 500, 0}};
        ed().setInputSource(&user);
        EXPECT_TRUE(d->PressButton(kPickFrame));
        ed().setInputSource(nullptr);
        EXPECT_EQ(user.prompts, (Names{"请选择一个顶点:", "请选择另一个顶点:"}));
        EXPECT_EQ(user.states, (Names{"hidden", "hidden"}));
        EXPECT_EQ(windowState(d->dialogWidget()), "shown");
        EXPECT_EQ(d->GetDlgItemText(kFrame), "x1=1000.000000 y1=6440.000000 \nx2=9410.000000 y2=500.000000");

        // 图号's label box finds its text; a box around nothing leaves 日期.
        pickCell(*d, 2, 2, {8490, 690, 0}, {8600, 720, 0});
        pickCell(*d, 2, 4, {8890, 690, 0}, {9100, 720, 0});
        pickCell(*d, 3, 2, {5000, 3000, 0}, {5100, 3100, 0});
        EXPECT_EQ(gridColumn(*d, 1), (Names{"项目编号", "图 号", "日期"}));
        EXPECT_EQ(gridColumn(*d, 3), (Names{"项目编号", "J-01", "日期"}));
        EXPECT_EQ(d->Item<ui::GridCtrl>(kGrid)->GetItemText(2, 2), "x1=8490.0 y1=690.0 \nx2=8600.0 y2=720.0");
        // With column 3 current a pick does nothing.
        d->Item<ui::GridCtrl>(kGrid)->UserClick(2, 3);
        ed().input().pushPoint({0, 0, 0});
        EXPECT_TRUE(d->PressButton(kPickBox));
        EXPECT_EQ(ed().input().size(), 1u);
        ed().input().clear();
        // A click on a picked box flashes it: 15 inversions 20 ms apart.
        const int before = ed().inversionCount();
        const auto paused = clock.paused();
        d->Item<ui::GridCtrl>(kGrid)->UserClick(2, 4);
        EXPECT_EQ(ed().inversionCount() - before, 15);
        EXPECT_EQ(clock.paused() - paused, std::chrono::milliseconds(280));

        // An attribute whose column is already there adds no row; the next
        // one comes with its row and column.
        exec("ALTER TABLE drattributes ADD a19 VARCHAR(10)");
        d->SetDlgItemText(kNewAttr, "旧图号");
        driver.Answer(ui::IDOK);
        EXPECT_TRUE(d->PressButton(kAddAttr));
        EXPECT_EQ(driver.MessageTexts(), Names{"增加属性失败!"});
        EXPECT_EQ(d->Item<ui::GridCtrl>(kGrid)->GetRowCount(), 4);
        EXPECT_EQ(count("attributes", "name = '旧图号'"), 0);
        exec("ALTER TABLE drattributes DROP COLUMN a19");
        driver.ClearMessages();
        EXPECT_TRUE(d->PressButton(kAddAttr));
        EXPECT_TRUE(driver.Messages().empty());
        EXPECT_EQ(gridColumn(*d, 0), (Names{"项目编号", "图号", "日期", "旧图号"}));
        EXPECT_EQ(row("SELECT id, dvalue, length FROM attributes WHERE name = '旧图号'", 3), (Names{"19", "旧图号", "100"}));

        // Keys, name and sheet; OK asks about the rows left incomplete.
        auto* g = d->Item<ui::GridCtrl>(kGrid);
        EXPECT_TRUE(g->UserEdit(1, 5, "True"));
        driver.Answer(ui::IDOK);
        EXPECT_TRUE(d->PressButton(ui::IDOK));
        EXPECT_EQ(driver.MessageTexts().back(), "请输入图签名字!");
        d->SetDlgItemText(kName, "旧A1");
        d->Item<ui::ComboBox>(kSize)->UserSelect("A1");
        driver.Answer(ui::IDOK);
        EXPECT_TRUE(d->PressButton(ui::IDOK));
        EXPECT_EQ(driver.MessageTexts().back(), "请选择图签主键!");
        EXPECT_TRUE(g->UserEdit(2, 6, "True"));
        driver.ClearMessages();
        driver.Answers({ui::IDYES, ui::IDOK});
        EXPECT_TRUE(d->PressButton(ui::IDOK));
        EXPECT_EQ(driver.MessageTexts(),
                  (Names{"属性名和坐标数据没填完整,\n会影响入库识别精度,\n您想保存并退出吗?", "成功创建历史图签模板!"}));
        EXPECT_EQ(modeless("COldStampDefDlg"), nullptr) << "the editor closes after saving";
        const Names ids = column("SELECT id FROM oldstamp");
        return ids.size() == 1 ? std::stoi(ids[0]) : -1;
    }

    zt::TempDir dir{"folio-history-road"};
    std::string drawing;
    ui::TestDriver driver;
    cad::ManualClock clock;
    std::unique_ptr<cad::Host> host;
};

double num(const std::string& s) { return std::stod(s); }

TEST_P(HistoryRoadTest, TheEditorSavesATemplateInTemplateUnitsAndOpensItAgain) {
    const int id = createTemplate();
    ASSERT_EQ(id, 1);
    Names t = row("SELECT name, stamp_size, xorigin, yorigin, xdist, ydist, scale, min_attr_number, "
                  "attrname_is_exploded FROM oldstamp",
                  9);
    ASSERT_EQ(t.size(), 9u);
    EXPECT_EQ(t[0], "旧A1");
    EXPECT_EQ(t[1], "1");
    EXPECT_DOUBLE_EQ(num(t[2]), 941);
    EXPECT_DOUBLE_EQ(num(t[3]), 50);
    EXPECT_DOUBLE_EQ(num(t[4]), -841);
    EXPECT_DOUBLE_EQ(num(t[5]), 594);
    EXPECT_DOUBLE_EQ(num(t[6]), 10);
    EXPECT_EQ(t[7], "3");
    EXPECT_EQ(t[8], "0");
    EXPECT_EQ(column("SELECT aid FROM oldstattributes ORDER BY aid"), (Names{"2", "7", "18", "19"}));
    EXPECT_EQ(column("SELECT is_proj_key || ':' || is_stamp_key FROM oldstattributes ORDER BY aid"),
              (Names{"1:0", "0:1", "0:0", "0:0"}));
    Names box = row("SELECT attri_name_x1, attri_name_y1, attri_name_x2, attri_name_y2, attri_value_x2 "
                    "FROM oldstattributes WHERE aid = 7",
                    5);
    ASSERT_EQ(box.size(), 5u);
    EXPECT_DOUBLE_EQ(num(box[0]), -92);
    EXPECT_DOUBLE_EQ(num(box[1]), 19);
    EXPECT_DOUBLE_EQ(num(box[2]), -81);
    EXPECT_DOUBLE_EQ(num(box[3]), 22);
    EXPECT_DOUBLE_EQ(num(box[4]), -31);
    EXPECT_DOUBLE_EQ(num(column("SELECT attri_name_x1 FROM oldstattributes WHERE aid = 2")[0]), 0);

    // The list shows the sheet as A1 and opens the editor on it.
    driver.QueueDialog("COldStampListDlg", [](ui::Dialog& d) {
        auto* list = d.Item<ui::ListCtrl>(1089);
        ASSERT_EQ(list->GetItemCount(), 1);
        EXPECT_EQ(list->GetItemText(0, 1), "旧A1");
        EXPECT_EQ(list->GetItemText(0, 2), "A1");
        list->SetItemSelected(0);
        d.PressButton(1087);
    });
    ASSERT_EQ(ed().runCommand("COSTAMP"), cad::RTNORM);
    ui::Dialog* d = modeless("COldStampDefDlg");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->Item<ui::ComboBox>(kSize)->GetCurSel(), 2);
    EXPECT_TRUE(d->Item<ui::Edit>(kName)->IsReadOnly());
    EXPECT_EQ(d->GetDlgItemText(kFrame), "x1=9410.000000 y1=500.000000 \nx2=1000.000000 y2=6440.000000");
    auto* g = d->Item<ui::GridCtrl>(kGrid);
    EXPECT_TRUE(d->PressButton(kDeleteAttr));
    EXPECT_EQ(g->GetRowCount(), 5) << "no attribute row current: nothing deleted";
    EXPECT_EQ(g->GetItemText(2, 2), "x1=-92.0 y1=19.0\nx2=-81.0 y2=22.0");
    EXPECT_EQ(g->GetItemText(2, 6), "TRUE");
    EXPECT_EQ(g->GetItemText(1, 2), "") << "a box never picked";

    // The frame picked again twice as wide: the boxes go with it and the
    // cells keep their template units.
    std::vector<int> widths;
    for (int c = 0; c < g->GetColumnCount(); ++c) widths.push_back(g->GetColumnWidth(c));
    pick(*d, kPickFrame, {0, 0, 0}, {16820, 11880, 0});
    EXPECT_EQ(g->GetItemText(2, 2), "x1=-92.0 y1=19.0\n x2=-81.0 y2=22.0");
    // The coordinate cells read whole, both lines, in columns the pick left as they were.
    for (const auto& problem : zt::FitProblems(*d->widget()->window())) ADD_FAILURE() << problem;
    EXPECT_GE(g->GetRowHeight(2), 2 * QFontMetrics(g->widget()->font()).lineSpacing());
    for (int c = 0; c < g->GetColumnCount(); ++c) EXPECT_EQ(g->GetColumnWidth(c), widths[size_t(c)]) << c;
    // At the editor's least size every column shows whole, 图签主键 the last.
    QWidget* window = d->widget()->window();
    window->resize(window->minimumSizeHint());
    if (window->layout()) window->layout()->activate();
    EXPECT_GE(g->widget()->width(), g->ColumnsExtent());
    // A key cell opens its list on the value it holds, whatever its case.
    ASSERT_EQ(g->GetItemText(1, 6), "FALSE");
    ASSERT_TRUE(g->UserClick(1, 6));
    QKeyEvent edit(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    QApplication::sendEvent(g->widget(), &edit);
    auto* list = g->widget()->findChild<QComboBox*>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->currentText().toStdString(), "False");
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(list, &escape);
    QApplication::processEvents();
    EXPECT_EQ(g->GetItemText(1, 6), "FALSE");
    g->UserClick(1, 0);

    // A row removed makes the save write the rows anew; the third row
    // refused leaves the stored template as it was and the editor open.
    const Names before = column("SELECT id || ':' || aid FROM oldstattributes ORDER BY id");
    g->UserClick(4, 0);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(g->widget(), &del);
    EXPECT_EQ(gridColumn(*d, 0), (Names{"项目编号", "图号", "日期"}));
    catalog().refuse("third", "INSERT", "oldstattributes", "new.aid = 18");
    driver.ClearMessages();
    driver.Answers({ui::IDYES, ui::IDOK});
    EXPECT_TRUE(d->PressButton(ui::IDOK));
    EXPECT_EQ(driver.MessageTexts().back(), "保存数据出错!");
    EXPECT_EQ(column("SELECT id || ':' || aid FROM oldstattributes ORDER BY id"), before);
    EXPECT_DOUBLE_EQ(num(column("SELECT scale FROM oldstamp")[0]), 10);
    ASSERT_EQ(modeless("COldStampDefDlg"), d) << "the editor stays with its picks";
    catalog().dropTrigger("third", "oldstattributes");
    driver.ClearMessages();
    driver.Answers({ui::IDYES, ui::IDOK});
    EXPECT_TRUE(d->PressButton(ui::IDOK));
    EXPECT_EQ(driver.MessageTexts().back(), "成功创建历史图签模板!");
    EXPECT_EQ(column("SELECT aid FROM oldstattributes ORDER BY aid"), (Names{"2", "7", "18"}));
    t = row("SELECT xorigin, yorigin, scale FROM oldstamp", 3);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_DOUBLE_EQ(num(t[0]), 841);
    EXPECT_DOUBLE_EQ(num(t[1]), 0);
    EXPECT_DOUBLE_EQ(num(t[2]), 20);
    EXPECT_DOUBLE_EQ(num(column("SELECT attri_name_x1 FROM oldstattributes WHERE aid = 7")[0]), -92);
}

// In drafthost's window: the editor belongs to the host window, and while a
// pick runs only the editor steps aside; the host window, with the drawing
// to pick in, stays shown and is never minimised. The editor comes back
// where the user had put it.
TEST_P(HistoryRoadTest, APickHidesTheEditorAloneAndTheHostWindowStays) {
    ui::EnsureApplication();
    cad::DraftWindow win;
    win.resize(1000, 760);
    win.show();
    QApplication::processEvents();
    host->modules().setMainWindow(static_cast<QWidget*>(&win));
    driver.QueueDialog("COldStampListDlg", [](ui::Dialog& d) { d.PressButton(1086); });
    ASSERT_EQ(ed().runCommand("COSTAMP"), cad::RTNORM) << ed().history();
    ui::Dialog* d = modeless("COldStampDefDlg");
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->dialogWidget(), nullptr);
    EXPECT_EQ(d->dialogWidget()->parentWidget(), &win);
    WatchingInput user;
    user.dialog = d;
    user.host = &win;
    user.points = {{1000, 6440, 0}, {9410, 500, 0}, {8490, 690, 0}, {8600, 720, 0}};
    ed().setInputSource(&user);
    // The user had moved it aside, as the window manager moves a window.
    QWidget* w = d->dialogWidget();
    w->windowHandle()->setPosition(w->geometry().topLeft() + QPoint(41, 29));
    QApplication::processEvents();
    const QRect stood = w->geometry();
    EXPECT_TRUE(d->PressButton(kPickFrame));
    QApplication::processEvents();
    EXPECT_EQ(w->geometry(), stood) << "back where it stood";
    ASSERT_TRUE(d->Item<ui::GridCtrl>(kGrid)->UserClick(2, 2));
    EXPECT_TRUE(d->PressButton(kPickBox));
    QApplication::processEvents();
    EXPECT_EQ(w->geometry(), stood);
    ed().setInputSource(nullptr);
    EXPECT_EQ(user.states, Names(4, "hidden, host shown"));
    EXPECT_EQ(windowState(d->dialogWidget()), "shown");
    EXPECT_EQ(windowState(&win), "shown");
    EXPECT_EQ(d->Item<ui::GridCtrl>(kGrid)->GetItemText(2, 1), "图 号");
    d->PressButton(ui::IDCANCEL);
    EXPECT_EQ(modeless("COldStampDefDlg"), nullptr);
    host->modules().setMainWindow(nullptr);
}

TEST_P(HistoryRoadTest, TheListDeletesEverySelectedTemplateAndKeepsOneThatFails) {
    // A desktop of a larger font than the platform's default.
    const QFont font = QApplication::font();
    QFont larger = font;
    larger.setPointSize(14);
    QApplication::setFont(larger);
    struct Restore {
        QFont font;
        ~Restore() { QApplication::setFont(font); }
    } restore{font};
    for (int i = 1; i <= 3; ++i)
        exec("INSERT INTO oldstamp (id, name, stamp_size, create_date) VALUES (?, ?, 3, '2026-01-01')",
             {i, "T" + std::to_string(i)});
    exec("INSERT INTO oldstattributes (id, oid, aid) VALUES (1, 1, 7)");
    catalog().refuse("keep2", "DELETE", "oldstamp", "old.id = 2");
    driver.QueueDialog("COldStampListDlg", [](ui::Dialog& d) {
        auto* list = d.Item<ui::ListCtrl>(1089);
        ASSERT_EQ(list->GetItemCount(), 3);
        EXPECT_EQ(list->GetItemText(2, 2), "A3");
        // Each heading reads whole, at the user's larger font too.
        auto* view = qobject_cast<QTreeView*>(list->widget());
        ASSERT_TRUE(view);
        for (int c = 0; c < 5; ++c) {
            EXPECT_GE(view->header()->sectionSize(c), view->header()->sectionSizeHint(c)) << c;
        }
        d.PressButton(1087);  // nothing selected
        for (int r = 0; r < 3; ++r) list->SetItemSelected(r);
        d.PressButton(1088);
        ASSERT_EQ(list->GetItemCount(), 1);
        EXPECT_EQ(list->GetItemText(0, 1), "T2");
        d.PressButton(ui::IDCANCEL);
    });
    driver.Answers({ui::IDOK, ui::IDOK});
    ASSERT_EQ(ed().runCommand("COSTAMP"), cad::RTNORM);
    EXPECT_EQ(driver.MessageTexts(), (Names{"请选择一项再修改", "删除图框失败: T2"}));
    EXPECT_EQ(column("SELECT id FROM oldstamp"), Names{"2"});
    EXPECT_EQ(count("oldstattributes"), 0);

    // With two rows selected the editor opens on the first, its sheet chosen.
    exec("INSERT INTO oldstamp (id, name, stamp_size, create_date) VALUES (5, 'T5', 4, '2026-01-02')");
    driver.QueueDialog("COldStampListDlg", [](ui::Dialog& d) {
        auto* list = d.Item<ui::ListCtrl>(1089);
        list->SetItemSelected(1);
        list->SetItemSelected(0);
        d.PressButton(1087);
    });
    ASSERT_EQ(ed().runCommand("COSTAMP"), cad::RTNORM);
    ui::Dialog* editor = modeless("COldStampDefDlg");
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->GetDlgItemText(kName), "T2");
    EXPECT_EQ(editor->Item<ui::ComboBox>(kSize)->GetCurSel(), 4);
}

TEST_P(HistoryRoadTest, TheArchiveStoresPickedRegionsAsDrawingsAndVersions) {
    const int tpl = createTemplate();
    ASSERT_EQ(tpl, 1);
    // Drawing 49 is archived; 50 is a document filed into the project, with
    // no attribute row: the next drawing must not take its id.
    exec("INSERT INTO drfiles (fid, name, filetype, pid, lastversion) VALUES (49, 'd', 0, 8, 0)");
    exec("INSERT INTO drattributes (fid, sid, pid) VALUES (49, 0, 8)");
    exec("INSERT INTO drfiles (fid, name, filetype, pid, lastversion) VALUES (50, 'doc', 1, 7, 0)");

    // Every FOSTAMP opens one more window and returns at once.
    ASSERT_EQ(ed().runCommand("FOSTAMP"), cad::RTNORM);
    ASSERT_EQ(ed().runCommand("FOSTAMP"), cad::RTNORM);
    EXPECT_EQ(ed().commandDepth(), 0);
    EXPECT_EQ(openCount("CNoFrameArchiveDlg"), 2);
    modeless("CNoFrameArchiveDlg")->PressButton(ui::IDCANCEL);
    ui::Dialog* d = modeless("CNoFrameArchiveDlg");
    ASSERT_TRUE(d);
    EXPECT_EQ(openCount("CNoFrameArchiveDlg"), 1);
    auto* g = d->Item<ui::GridCtrl>(1095);
    EXPECT_EQ(g->GetRowCount(), 1);
    ASSERT_TRUE(d->Item<ui::ComboBox>(1001)->UserSelect("旧A1"));
    ASSERT_TRUE(d->Item<ui::ComboBox>(1000)->UserSelect("Plant"));
    EXPECT_EQ(gridColumn(*d, 0, 1095), (Names{"项目编号", "图号", "日期", "旧图号"}));
    EXPECT_EQ(gridColumn(*d, 1, 1095), (Names{"P-007", "", "", ""}));
    EXPECT_EQ(gridColumn(*d, 3, 1095), (Names{"False", "True", "False", "False"}));

    driver.Answer(ui::IDOK);
    d->PressButton(ui::IDOK);
    EXPECT_EQ(driver.MessageTexts().back(), "请选择图形范围!");
    // Escape at the first corner ends the pick with nothing kept.
    ed().input().pushCancel();
    d->PressButton(1090);
    EXPECT_EQ(d->GetDlgItemText(1088), "");
    EXPECT_TRUE(d->dialogWidget()->isVisible());
    // An empty window asks again; the frame and its texts are kept.
    driver.Answer(ui::IDOK);
    ed().input().pushPoint({30000, 30000, 0});
    ed().input().pushPoint({31000, 31000, 0});
    pick(*d, 1090, {900, 400, 0}, {9500, 6500, 0});
    EXPECT_EQ(driver.MessageTexts().back(), "所选区域没有图元对象，请重新选取!");
    EXPECT_EQ(d->GetDlgItemText(1088), "x1 = 900.00, y1 = 400.00; x2 = 9500.00, y2 = 6500.00");
    EXPECT_EQ(ed().highlighted().size(), 7u);

    driver.Answer(ui::IDOK);
    d->PressButton(ui::IDOK);
    EXPECT_EQ(driver.MessageTexts().back(), "主键属性值不能为空!");
    ASSERT_TRUE(g->UserEdit(2, 1, "J-01"));
    driver.ClearMessages();
    const int locks = ed().document()->locksTaken();
    driver.Answers({ui::IDYES, ui::IDOK});
    d->PressButton(ui::IDOK);
    EXPECT_EQ(driver.MessageTexts(), (Names{"属性值数据没填完整,\n您想保存吗?", "图档成功入库!"}));
    EXPECT_EQ(ed().document()->locksTaken(), locks + 1);
    EXPECT_FALSE(ed().document()->writeLocked());
    EXPECT_EQ(d->GetDlgItemText(1088), "");
    EXPECT_EQ(ed().highlighted().size(), 7u) << "the pick stays highlighted";
    EXPECT_EQ(row("SELECT fid, name, pid, lastversion, wstage, shelftype, filetype FROM drfiles WHERE fid > 50", 7),
              (Names{"51", "F51", "7", "0", "1", "1", "0"}));
    // Public, as a drawing of the archive without rights rows is.
    EXPECT_EQ(row("SELECT version, oid, currentuid, security FROM drfilehistory WHERE fid = 51", 4),
              (Names{"0", "1", "901", "0"}));
    EXPECT_EQ(row("SELECT sid, pid, a2, a7, a18, a19 FROM drattributes WHERE fid = 51", 6),
              (Names{"0", "7", "P-007", "J-01", "", ""}));
    const std::string out = foliotest::EzdxfCheck(storedFile(51, 0));
    EXPECT_NE(out.find("\"errors\": []"), std::string::npos) << out;
    std::size_t entities = 0;
    for (auto at = out.find("\"handle\""); at != std::string::npos; at = out.find("\"handle\"", at + 1)) ++entities;
    EXPECT_EQ(entities, 7u) << out;
    EXPECT_NE(out.find("J-01"), std::string::npos);
    EXPECT_EQ(out.find("外面"), std::string::npos);

    // A second OK needs a new pick; the same key again is version 1.
    driver.ClearMessages();
    driver.Answer(ui::IDOK);
    d->PressButton(ui::IDOK);
    EXPECT_EQ(driver.MessageTexts(), Names{"请选择图形范围!"});
    pick(*d, 1090, {8400, 600, 0}, {9300, 800, 0});
    driver.ClearMessages();
    driver.Answers({ui::IDYES, ui::IDOK});
    d->PressButton(ui::IDOK);
    EXPECT_EQ(driver.MessageTexts().back(), "图档成功入库!");
    EXPECT_EQ(column("SELECT version FROM drfilehistory WHERE fid = 51 ORDER BY version"), (Names{"0", "1"}));
    EXPECT_EQ(column("SELECT lastversion FROM drfiles WHERE fid = 51"), Names{"1"});
    EXPECT_EQ(column("SELECT security FROM drfilehistory WHERE fid = 51 ORDER BY version"), (Names{"0", "0"}));
    EXPECT_TRUE(fs::exists(foliotest::TempFolder() + "F51_1.dxf"));
    EXPECT_NE(foliotest::EzdxfCheck(storedFile(51, 1)).find("\"errors\": []"), std::string::npos);

    // Another workstation's archive holds the catalog: this one says so and stores nothing.
    pick(*d, 1090, {8400, 600, 0}, {9300, 800, 0});
    {
        const zt::HeldCatalog other(GetParam(), "drfiles, drfilehistory");
        ASSERT_TRUE(other.held());
        driver.ClearMessages();
        driver.Answers({ui::IDYES, ui::IDOK});
        d->PressButton(ui::IDOK);
    }
    EXPECT_EQ(driver.MessageTexts().back(), dbops::kCatalogBusyRefusal);
    EXPECT_EQ(column("SELECT version FROM drfilehistory WHERE fid = 51 ORDER BY version"), (Names{"0", "1"}));

    // The same key in another project is another drawing.
    ASSERT_TRUE(d->Item<ui::ComboBox>(1000)->UserSelect("Other"));
    EXPECT_EQ(g->GetItemText(1, 1), "P-008");
    pick(*d, 1090, {8400, 600, 0}, {9300, 800, 0});
    driver.ClearMessages();
    driver.Answers({ui::IDYES, ui::IDOK});
    d->PressButton(ui::IDOK);
    EXPECT_EQ(driver.MessageTexts().back(), "图档成功入库!");
    EXPECT_EQ(column("SELECT fid FROM drfiles WHERE pid = 8 AND fid > 50"), Names{"52"});
    EXPECT_EQ(count("drfilehistory", "fid = 50"), 0);

    // Back to no project: OK says so.
    ASSERT_TRUE(d->Item<ui::ComboBox>(1000)->UserSelect("请选择工程"));
    driver.ClearMessages();
    driver.Answer(ui::IDOK);
    d->PressButton(ui::IDOK);
    EXPECT_EQ(driver.MessageTexts(), Names{"请选择工程!"});
}

ZT_INSTANTIATE_ENGINES(HistoryRoadTest);

}  // namespace
