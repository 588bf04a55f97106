// STAMP and FSTAMP in a headless host with Sigil2000.so: the point from the input
// queue, dialog 108 answered by the driver, the frame with its defaults and
// bar code in the drawing, the next drawing number offered by the next
// STAMP, a cancel that leaves everything as it was; the saved drawing read by
// ezdxf and shown in drafthost's window. FSTAMP through dialogs 111 and 123:
// the rows and the stored files, the modes, the refusals. On both engines.
#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QStatusBar>
#include <QTreeWidget>
#include <QWindow>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>


#include "adodb/adodb.h"
#include "adodb/trace.h"
#include "cad/dxf.h"
#include "cad/editor.h"
#include "cad/entities.h"
#include "cad/operations.h"
#include "cad/references.h"
#include "cad/view.h"
#include "checkin_command.h"
#include "checkin_dialog.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/statements.h"
#include "draft_window.h"
#include "frame_cut.h"
#include "frame_fixture.h"
#include "frames.h"
#include "frame_request_dialog.h"
#include "host.h"
#include "reference_clip.h"
#include "sigil_support.h"
#include "template_files.h"
#include "testing/fixtures.h"
#include "testing/frame_drawings.h"
#include "testing/python.h"
#include "testing/system_catalog.h"
#include "ui/app.h"
#include "ui/controls.h"
#include "ui/list_ctrl.h"
#include "ui/test_driver.h"

namespace {

namespace fs = std::filesystem;

// What python3 with these arguments prints, errors included.
std::string python(const std::vector<std::string>& args) {
    std::string out;
    zt::RunPython(args, &out);
    return out;
}

// Template 12's files for each of its five sizes: the title block (texts 0
// and 1 are labels, 2 the drawing number, 3 the bar code, 4 the designer, 5 a
// note) and its seal, each with its box.
void writeTemplateSet() {
    const std::string folder = sigiltest::TempFolder();
    for (int k = 0; k < 5; ++k) {
        cad::Database s;
        zt::DrawTitleBlock(s);
        const std::string n = std::to_string(k);
        cad::writeDxfFile(s, folder + "S12_" + n + ".stp");
        zt::WriteFile(folder + "S12_" + n + ".pt", "0 18000 0 5000 100 1\n");
        cad::Database l;
        zt::DrawSeal(l);
        cad::writeDxfFile(l, folder + "L12_" + n + ".stp");
        zt::WriteFile(folder + "L12_" + n + ".pt", "0 2000 0 3000 100 1\n");
    }
}

// Where the pictures of the run are kept.
fs::path artifactDir() {
    const char* env = std::getenv("ZUNRO_ARTIFACT_DIR");
    const fs::path dir = env && *env ? env : "artifacts/sigil";
    fs::create_directories(dir);
    return dir;
}

// A user's coordinate system turned a quarter about (50, 60), followed by
// the view; what a command must give back.
cad::Ucs turnUcs(cad::Editor& ed) {
    cad::Ucs turned;
    turned.origin = {50, 60, 0};
    turned.xAxis = {0, 1, 0};
    turned.yAxis = {-1, 0, 0};
    ed.setUcs(turned);
    ed.sysvars().set("UCSFOLLOW", 1);
    return turned;
}

int rowNamed(ui::ListCtrl& list, const std::string& name) {
    for (int r = 0; r < list.GetItemCount(); ++r)
        if (list.GetItemText(r, 0) == name) return r;
    return -1;
}

class StampCommandTest : public zt::DataLayerTest {
protected:
    // The build under test and the host release it belongs to.
    explicit StampCommandTest(const char* build = "Sigil2000.so", cad::Release release = cad::Release::R2000)
        : plugin(build), host{hostOf(release)} {}
    static cad::HostOptions hostOf(cad::Release release) {
        cad::HostOptions o;
        o.release = release;
        return o;
    }
    void SetUp() override {
        zt::DataLayerTest::SetUp();
        if (IsSkipped()) return;
        ui::EnsureApplication();
        for (const char* t : {"projects", "project_levels", "stemplates", "stattribute", "stfiles", "stconfig"})
            sql(std::string("DELETE FROM ") + t);
        sql("INSERT INTO users (userid, firstname, loginname, priority) VALUES (901, '李四', 'lisi', 0)");
        sql("INSERT INTO projects (id, name, prjnumber, prjchildnumber, pstatus) VALUES (10, '总院', 'P-10', '', 0)");
        sql("INSERT INTO project_levels (ccode, pcode) VALUES (10, 0)");
        sql("INSERT INTO stemplates (sid, sname, description, tag, sfid, pid) VALUES (12, '标准图框', '院标', 1, 40, 10)");
        // Drawing number, bar code and designer grabbed into texts 2, 3 and 4.
        sql("INSERT INTO stattribute (sid, aid, handle, dvalue) VALUES (12, 7, 2, '01')");
        sql("INSERT INTO stattribute (sid, aid, handle, dvalue) VALUES (12, 15, 3, '')");
        sql("INSERT INTO stattribute (sid, aid, handle, dvalue) VALUES (12, 5, 4, '')");
        sql("INSERT INTO stfiles (id) VALUES (40)");
        sql("UPDATE code_rule SET newvalue = '123' WHERE id = 1");
        setSetting("ShowPaperSype", "0");
        setSetting("ProjChildNumber", "0");
        sigiltest::LogIn(901);
        sigiltest::SetSpecialty("3");
        writeTemplateSet();
        {
            auto c = dbops::Conn::PerCall();
            ASSERT_TRUE(c.ok());
            ASSERT_TRUE(sigil::SaveTemplateFilesToDb(c.db(), 12, 40));
        }
        drawing = dir.path() + "/plan.dxf";
        cad::Database db;
        auto line = std::make_unique<cad::Line>();
        line->end = {500, 500, 0};
        db.appendEntity(std::move(line));
        cad::writeDxfFile(db, drawing);
        ASSERT_EQ(host.modules().load(sigiltest::PluginPath(plugin)), cad::RTNORM) << host.editor().history();
        ASSERT_EQ(host.editor().openDocument(drawing), cad::RTNORM);
    }
    void TearDown() override {
        host.modules().unload(plugin);
        zt::DataLayerTest::TearDown();
    }
    // Runs STAMP with the insertion point and the dialog's handler.
    int stamp(cad::Point3d at, ui::TestDriver::DialogHandler handler) {
        driver.QueueDialog("CFrameRequestDlg", std::move(handler));
        host.editor().input().pushPoint(at);
        return host.editor().runCommand("STAMP");
    }
    std::vector<cad::BlockReference*> frames() const {
        std::vector<cad::BlockReference*> out;
        auto* db = host.editor().database();
        for (cad::Handle h : db->modelSpace()->entities)
            if (auto* r = db->get<cad::BlockReference>(h); r && r->name.rfind("_TOLVA_", 0) == 0) out.push_back(r);
        return out;
    }

    const char* plugin;
    zt::TempDir dir{"sigil-stamp"};
    std::string drawing;
    ui::TestDriver driver;
    mutable cad::Host host;
};

TEST_P(StampCommandTest, AScriptedStampPlacesTheFrameAndTheNextOffersTheNextNumber) {
    std::vector<std::string> offered;
    const int rc = stamp({1000, 2000, 0}, [&](ui::Dialog& d) {
        auto& list = *d.Item<ui::ListCtrl>(sigil::IDC_ATTRIBUTES);
        for (int r = 0; r < list.GetItemCount(); ++r) offered.push_back(list.GetItemText(r, 0) + "=" + list.GetItemText(r, 1));
        EXPECT_EQ(d.GetDlgItemText(sigil::IDC_X), "1000.00");
        EXPECT_EQ(d.GetDlgItemText(sigil::IDC_Y), "2000.00");
        // A lying A1: as wide as its long side, as Tessel shows it.
        EXPECT_EQ(d.GetDlgItemText(sigil::IDC_HEIGHT), "594");
        EXPECT_EQ(d.GetDlgItemText(sigil::IDC_WIDTH), "841");
        // The drawing number typed.
        list.UserClick(rowNamed(list, "图号"));
        d.Item<ui::ComboBox>(sigil::IDC_VALUE)->UserType("05");
        EXPECT_EQ(list.GetItemText(rowNamed(list, "图号"), 1), "05");
        // The dialog as the user sees it, with the test artifacts.
        d.widget()->adjustSize();
        QApplication::processEvents();
        const fs::path shots = artifactDir();
        EXPECT_TRUE(d.widget()->grab().save(
            QString::fromStdString((shots / ("stamp_dialog_" + std::string(zt::EngineName(GetParam())) + ".png")).string())));
        EXPECT_TRUE(d.PressButton(ui::IDOK));
    });
    ASSERT_EQ(rc, cad::RTNORM) << host.editor().history();
    EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
    EXPECT_TRUE(driver.Messages().empty()) << driver.MessageTexts().front();
    EXPECT_EQ(offered, (std::vector<std::string>{"设计人=李四", "图号=01", "条形码=*0000000123*"}));

    // Lying A1 at 1 : 100 with its lower right corner on the point.
    auto placed = frames();
    ASSERT_EQ(placed.size(), 1u);
    auto* ref = placed[0];
    EXPECT_EQ(ref->name, "_TOLVA_12_1_84100_59400");
    EXPECT_EQ(ref->scale, (cad::Vector3d{1, 1, 1}));
    EXPECT_EQ(ref->position, (cad::Point3d{1000, 2000, 0}));
    auto* db = host.editor().database();
    EXPECT_EQ(sigiltest::BlockTexts(*db, ref->name),
              (std::vector<std::string>{"图号:", "设计:", "05", "*0000000123*", "李四", "说明"}));
    // The counter moved on, and the drawing keeps the values for the next frame.
    EXPECT_EQ(row("SELECT newvalue FROM code_rule WHERE id = 1", 1)[0], "0000000124");

    // The next STAMP offers the next drawing number of the same template.
    std::string number;
    ASSERT_EQ(stamp({0, 0, 0}, [&](ui::Dialog& d) {
                  auto& list = *d.Item<ui::ListCtrl>(sigil::IDC_ATTRIBUTES);
                  number = list.GetItemText(rowNamed(list, "图号"), 1);
                  d.PressButton(ui::IDOK);
              }),
              cad::RTNORM);
    EXPECT_EQ(number, "06");
    EXPECT_EQ(frames().size(), 2u);
    EXPECT_EQ(frames()[1]->name, "_TOLVA_12_2_84100_59400");

    // Saved and read by an independent reader without audit errors.
    ASSERT_EQ(host.editor().save(), cad::RTNORM);
    const std::string check = python({zt::SourcePath("platform/cad/tests") + "/ezdxf_check.py", drawing});
    EXPECT_NE(check.find("\"errors\": []"), std::string::npos) << check;
    EXPECT_NE(check.find("\"name\": \"_TOLVA_12_1_84100_59400\""), std::string::npos) << check;
    const std::string texts = python(
        {"-c",
         "import ezdxf,sys; d=ezdxf.readfile(sys.argv[1]); "
         "print([e.dxf.text for e in d.blocks.get('_TOLVA_12_1_84100_59400') if e.dxftype()=='TEXT'])",
         drawing});
    EXPECT_EQ(texts, "['图号:', '设计:', '05', '*0000000123*', '李四', '说明']\n");

    // The frame in drafthost's window, kept with the test artifacts.
    auto back = cad::readDxfFile(drawing);
    cad::DraftWindow win;
    win.resize(1000, 760);
    win.setDatabase(back.get(), "plan.dxf");
    win.show();
    QApplication::processEvents();
    win.view()->zoomExtents();
    QApplication::processEvents();
    const fs::path artifacts = artifactDir();
    const QImage shot = win.grab().toImage();
    ASSERT_TRUE(shot.save(QString::fromStdString((artifacts / ("stamp_frame_" + std::string(zt::EngineName(GetParam())) + ".png")).string())));
    // Something of the frame is drawn: the view is not a blank background.
    const QImage viewShot = win.view()->grab().toImage();
    const QRgb background = viewShot.pixel(1, 1);
    int drawn = 0;
    for (int y = 0; y < viewShot.height(); y += 3)
        for (int x = 0; x < viewShot.width(); x += 3) drawn += viewShot.pixel(x, y) != background;
    EXPECT_GT(drawn, 100);
}

// The 字符 button of a STAMP: the picker of the rights library beside the
// module puts its code where the caret stands in the drawing number, and the
// frame carries the value so composed.
TEST_P(StampCommandTest, TheCharacterButtonsCodeLandsAtTheCaretInThePlacedFrame) {
    sql("INSERT INTO stconfig (id, sfid, dwgflag, sttexttype) VALUES (1, 40, 1, 1)");
    const int rc = stamp({1000, 2000, 0}, [&](ui::Dialog& d) {
        auto& list = *d.Item<ui::ListCtrl>(sigil::IDC_ATTRIBUTES);
        list.UserClick(rowNamed(list, "图号"));
        d.Item<ui::ComboBox>(sigil::IDC_VALUE)->UserType("A05");
        qobject_cast<QComboBox*>(d.GetDlgItem(sigil::IDC_VALUE)->widget())->lineEdit()->setCursorPosition(1);
        driver.QueueDialog("CTitleCharDlg", [](ui::Dialog& picker) {
            EXPECT_TRUE(picker.PressButton(2000 + 32));  // ±
            EXPECT_TRUE(picker.PressButton(ui::IDOK));
        });
        EXPECT_TRUE(d.PressButton(sigil::IDC_SPECIAL));
        EXPECT_EQ(list.GetItemText(rowNamed(list, "图号"), 1), "A%%12805");
        EXPECT_TRUE(d.PressButton(ui::IDOK));
    });
    ASSERT_EQ(rc, cad::RTNORM) << host.editor().history();
    EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
    EXPECT_EQ(driver.Dialogs().size(), 2u);
    auto placed = frames();
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(sigiltest::BlockTexts(*host.editor().database(), placed[0]->name),
              (std::vector<std::string>{"图号:", "设计:", "A%%12805", "*0000000123*", "李四", "说明"}));
    // As an independent reader finds it in the saved drawing.
    ASSERT_EQ(host.editor().save(), cad::RTNORM);
    const std::string texts = python(
        {"-c",
         "import ezdxf,sys; d=ezdxf.readfile(sys.argv[1]); "
         "print([e.dxf.text for e in d.blocks.get(sys.argv[2]) if e.dxftype()=='TEXT'][2])",
         drawing, placed[0]->name});
    EXPECT_EQ(texts, "A%%12805\n");
}

TEST_P(StampCommandTest, CancelRestoresTheUcsAndLeavesTheDrawingUnchanged) {
    auto& ed = host.editor();
    const cad::Ucs turned = turnUcs(ed);
    const size_t entities = ed.database()->modelSpace()->entities.size();
    const size_t blocks = ed.database()->table(cad::TableKind::BlockRecord)->records.size();
    bool worldInDialog = false;
    ASSERT_EQ(stamp({1000, 2000, 0}, [&](ui::Dialog& d) {
                  worldInDialog = cad::isEqual(cad::Editor::current()->ucs().xAxis, {1, 0, 0});
                  d.PressButton(ui::IDCANCEL);
              }),
              cad::RTNORM);
    EXPECT_TRUE(worldInDialog);
    EXPECT_TRUE(cad::isEqual(ed.ucs().origin, turned.origin));
    EXPECT_TRUE(cad::isEqual(ed.ucs().xAxis, turned.xAxis));
    EXPECT_EQ(ed.sysvars().getInt("UCSFOLLOW"), 1);
    EXPECT_EQ(ed.database()->modelSpace()->entities.size(), entities);
    EXPECT_EQ(ed.database()->table(cad::TableKind::BlockRecord)->records.size(), blocks);
    EXPECT_TRUE(frames().empty());
    EXPECT_TRUE(driver.Messages().empty());
}

TEST_P(StampCommandTest, WithoutTemplatesTheCommandEndsWithItsMessage) {
    sql("DELETE FROM stemplates");
    ASSERT_EQ(host.editor().runCommand("STAMP"), cad::RTNORM);
    ASSERT_EQ(driver.MessageTexts(), std::vector<std::string>{"没有图框被定义"});
    EXPECT_EQ(driver.Messages()[0].caption, "Dalvec");
    EXPECT_TRUE(driver.Dialogs().empty());
}

// FSTAMP: the user may check in (right 112) and designs project 10.
class CheckinCommandTest : public StampCommandTest {
protected:
    using StampCommandTest::StampCommandTest;
    void SetUp() override {
        StampCommandTest::SetUp();
        if (IsSkipped()) return;
        sql("INSERT INTO role_user (roleid, userid) VALUES (77, 901)");
        sql("INSERT INTO role_right (roleid, rightid) VALUES (77, 112)");
        sql("INSERT INTO assign (pid, userid, wid, specialty) SELECT 10, 901, id, 3 FROM wstage WHERE attrid IN "
            "(SELECT id FROM attributes WHERE required = 5)");
    }
    int count(const std::string& table) { return std::stoi(row("SELECT COUNT(*) FROM " + table, 1).at(0)); }
    // FSTAMP of a drawing begun in the host and saved with SAVEAS in each format.
    void checkInSavedAs();
    // A block of that many horizontal lines filling the unit square.
    static cad::BlockTableRecord* addLinesBlock(cad::Database& db, const std::string& name, int lines) {
        cad::BlockTableRecord* block = db.addBlock(name);
        for (int i = 0; i < lines; ++i) {
            auto l = std::make_unique<cad::Line>();
            l->start = {0, i * 1.0 / lines, 0};
            l->end = {1, i * 1.0 / lines, 0};
            db.appendEntity(block, std::move(l));
        }
        return block;
    }
    // FSTAMP with every frame of the drawing ticked and every box answered
    // OK: the texts said.
    std::vector<std::string> checkInAll() {
        driver.ClearMessages();
        driver.QueueDialog("CCheckinDlg", [&](ui::Dialog& d) {
            d.PressButton(sigil::IDC_CI_ALL);
            d.PressButton(ui::IDOK);
        });
        driver.Answers({ui::IDOK, ui::IDOK, ui::IDOK});
        EXPECT_EQ(host.editor().runCommand("FSTAMP"), cad::RTNORM) << host.editor().history();
        return driver.MessageTexts();
    }
    // What the script prints of the newest stored frame (sys.argv[1] its
    // file, then the arguments).
    std::string newestFrameSays(const std::string& script, const std::vector<std::string>& args = {}) {
        auto c = dbops::Conn::PerCall();
        const auto rows = dbops::stmt::Rows(c, "SELECT fblob FROM drfilehistory ORDER BY fid DESC, version DESC", {}, 1);
        if (!rows || rows->empty()) return "no row";
        const auto bytes = (*rows)[0][0].AsBytes();
        const std::string path = dir.path() + "/blob.dxf";
        zt::WriteFile(path, std::string(bytes.begin(), bytes.end()));
        std::vector<std::string> command{"-c", "import ezdxf,sys\nd=ezdxf.readfile(sys.argv[1])\n" + script, path};
        command.insert(command.end(), args.begin(), args.end());
        return python(command);
    }
    // The BLOB of the first row, written to a file and read back by ezdxf:
    // its entity types, or the reader's complaint.
    std::string blobEntities(const std::string& query) {
        auto c = dbops::Conn::PerCall();
        const auto rows = dbops::stmt::Rows(c, query, {}, 1);
        if (!rows || rows->empty()) return "no row";
        const auto bytes = (*rows)[0][0].AsBytes();
        const std::string path = dir.path() + "/blob.dxf";
        zt::WriteFile(path, std::string(bytes.begin(), bytes.end()));
        return python({"-c",
                       "import ezdxf,sys; d=ezdxf.readfile(sys.argv[1]); "
                       "print(sorted(set(e.dxftype() for e in d.modelspace())))",
                       path});
    }
    // Whether an independent reader finds the text among the texts,
    // attributes and multi-line texts of every block and layout of the file.
    bool fileHasText(const std::string& path, const std::string& text) {
        const std::string script =
            "import ezdxf,sys\n"
            "d=ezdxf.readfile(sys.argv[1]); found=set()\n"
            "for b in d.blocks:\n"
            "  for e in b:\n"
            "    t=e.dxftype()\n"
            "    if t in ('TEXT','ATTRIB','ATTDEF'): found.add(e.dxf.text)\n"
            "    if t=='MTEXT': found.add(e.text)\n"
            "    if t=='INSERT': found.update(a.dxf.text for a in e.attribs)\n"
            "print('yes' if sys.argv[2] in found else 'no')\n";
        std::string out;
        zt::RunPython({"-c", script, path, text}, &out);
        EXPECT_TRUE(out == "yes\n" || out == "no\n") << out;
        return out == "yes\n";
    }
    bool blobHasText(const std::string& query, const std::string& text) {
        auto c = dbops::Conn::PerCall();
        const auto rows = dbops::stmt::Rows(c, query, {}, 1);
        if (!rows || rows->empty()) return false;
        const auto bytes = (*rows)[0][0].AsBytes();
        const std::string path = dir.path() + "/blob.dxf";
        zt::WriteFile(path, std::string(bytes.begin(), bytes.end()));
        return fileHasText(path, text);
    }
    // The working drawing as it stands, saved where the reader finds it.
    bool drawingHasText(const std::string& text) {
        const std::string path = dir.path() + "/working.dxf";
        cad::writeDxfFile(*host.editor().database(), path);
        return fileHasText(path, text);
    }
};

TEST_P(CheckinCommandTest, AFrameOfStampIsCheckedInWithItsSourceDrawing) {
    // The drawing comes from an R14 file.
    std::string text = zt::ReadFile(drawing);
    const size_t at = text.find("AC1015");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 6, "AC1014");
    zt::WriteFile(drawing, text);
    ASSERT_EQ(host.editor().openDocument(drawing), cad::RTNORM);
    ASSERT_EQ(host.editor().database()->readVersion, 1014);
    ASSERT_EQ(stamp({1000, 2000, 0}, [](ui::Dialog& d) { d.PressButton(ui::IDOK); }), cad::RTNORM);
    ASSERT_EQ(frames().size(), 1u);
    std::string modeText, title;
    driver.QueueDialog("CCheckinDlg", [&](ui::Dialog& d) {
        auto& list = *d.Item<ui::ListCtrl>(sigil::IDC_CI_FRAMES);
        modeText = list.GetItemText(0, 0);
        title = d.GetWindowText();
        EXPECT_EQ(d.GetDlgItemText(sigil::IDC_CI_PROJECT), "") << "no project chosen yet";
        d.PressButton(sigil::IDC_CI_ALL);
        d.PressButton(ui::IDOK);
    });
    driver.Answers({ui::IDOK, ui::IDOK});  // the count of modes, then the count stored
    ASSERT_EQ(host.editor().runCommand("FSTAMP"), cad::RTNORM) << host.editor().history();
    EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
    EXPECT_EQ(modeText, "新图/新图");
    EXPECT_EQ(title, "为文件选图框, 当前用户为: 李四");
    const auto texts = driver.MessageTexts();
    ASSERT_EQ(texts.size(), 2u) << (texts.empty() ? "" : texts.back());
    EXPECT_NE(texts[0].find("总入库图数：1\n1、新图：1\n"), std::string::npos) << texts[0];
    EXPECT_EQ(texts[1], "1 图框入库");

    // The drawing's format is said on the command line, and stored in the row.
    EXPECT_NE(host.editor().history().find("\nR14 (final version).\n"), std::string::npos) << host.editor().history();
    EXPECT_EQ(count("drfiles"), 1);
    // The version text keeps its trailing blank (the row helper trims, the bar shows the end).
    EXPECT_EQ(row("SELECT pid, cadversion || '|' FROM drfiles", 2), (std::vector<std::string>{"10", "AutoCAD R14 |"}));
    EXPECT_EQ(count("drfilehistory"), 1);
    EXPECT_EQ(count("drsrcfiles"), 1);
    // The frame file and the whole drawing, as an independent reader sees them.
    EXPECT_NE(blobEntities("SELECT fblob FROM drfilehistory").find("INSERT"), std::string::npos);
    EXPECT_NE(blobEntities("SELECT srcfblob FROM drsrcfiles").find("LINE"), std::string::npos);
    // The frame names its drawing in the saved file.
    const std::string fid = row("SELECT fid FROM drfiles", 1).at(0);
    const std::string file = python(
        {"-c",
         "import ezdxf,sys; d=ezdxf.readfile(sys.argv[1]); "
         "print([a.dxf.text for r in d.modelspace().query('INSERT') for a in r.attribs if a.dxf.tag=='File'])",
         drawing});
    EXPECT_EQ(file, "['" + fid + "']\n");

    // Checked in again: the stored drawing takes the mode chosen for all
    // frames, a new version, and then, chosen on its row, overwrites it.
    struct Again {
        const char* what;
        std::function<void(ui::Dialog&)> choose;
        const char* shown;
        int radio;
        std::vector<std::string> versions;
    } again[] = {
        {"new version", [](ui::Dialog& d) { d.PressButton(sigil::IDC_CI_VERSION); }, "新版本/旧图", sigil::IDC_CI_VERSION, {"0", "1"}},
        {"overwrite",
         [&](ui::Dialog& d) {
             driver.ChooseMenuCommand(40003);
             d.Item<ui::ListCtrl>(sigil::IDC_CI_FRAMES)->UserRightClick(0);
         },
         "覆盖/旧图", sigil::IDC_CI_OVERWRITE, {"0", "1"}},
    };
    // The drawing is secured, and its author may write it: the next
    // check-ins are not refused.
    EXPECT_EQ(row("SELECT security FROM drfilehistory", 1).at(0), "1");
    EXPECT_EQ(row("SELECT flag FROM security WHERE userid = 901 AND fid = ?", 1, {std::stoi(fid)}),
              std::vector<std::string>{"1"});
    for (const Again& k : again) {
        SCOPED_TRACE(k.what);
        driver.ClearMessages();
        std::string shown;
        driver.QueueDialog("CCheckinDlg", [&](ui::Dialog& d) {
            auto& list = *d.Item<ui::ListCtrl>(sigil::IDC_CI_FRAMES);
            // A collected frame of a stored drawing starts as a new version.
            EXPECT_EQ(list.GetItemText(0, 0), "新版本/旧图");
            EXPECT_TRUE(list.GetCheck(0));
            // The mode column shows its text whole, and the radios the
            // selected row's mode.
            const QTreeWidget& tree = *static_cast<QTreeWidget*>(list.widget());
            EXPECT_GE(list.GetColumnWidth(0), tree.fontMetrics().horizontalAdvance("新版本/旧图") + 8);
            EXPECT_EQ(d.GetCheckedRadioButton(sigil::IDC_CI_NEW, sigil::IDC_CI_OVERWRITE), sigil::IDC_CI_VERSION);
            k.choose(d);
            shown = list.GetItemText(0, 0);
            EXPECT_EQ(d.GetCheckedRadioButton(sigil::IDC_CI_NEW, sigil::IDC_CI_OVERWRITE), k.radio);
            d.PressButton(ui::IDOK);
        });
        driver.Answers({ui::IDOK, ui::IDOK});
        ASSERT_EQ(host.editor().runCommand("FSTAMP"), cad::RTNORM) << host.editor().history();
        EXPECT_EQ(shown, k.shown);
        EXPECT_EQ(driver.MessageTexts().back(), "1 图框入库");
        EXPECT_EQ(count("drfiles"), 1);
        std::vector<std::string> versions;
        auto c = dbops::Conn::PerCall();
        if (const auto rows = dbops::stmt::Rows(c, "SELECT version FROM drfilehistory ORDER BY version", {}, 1))
            for (const auto& r : *rows) versions.push_back(std::to_string(dbops::stmt::IntOf(r[0])));
        EXPECT_EQ(versions, k.versions);
    }
}

// Checked in, saved and opened again: the next FSTAMP finds the stored
// drawings by their frames and updates them; no drawing is stored twice.
TEST_P(CheckinCommandTest, AReopenedDrawingChecksItsFramesInAsNewVersions) {
    for (cad::Point3d at : {cad::Point3d{1000, 2000, 0}, cad::Point3d{100000, 2000, 0}})
        ASSERT_EQ(stamp(at, [](ui::Dialog& d) { d.PressButton(ui::IDOK); }), cad::RTNORM);
    ASSERT_EQ(frames().size(), 2u);
    auto checkIn = [&](const std::function<void(ui::Dialog&)>& choose) {
        driver.ClearMessages();
        driver.QueueDialog("CCheckinDlg", [&](ui::Dialog& d) {
            d.PressButton(sigil::IDC_CI_ALL);
            choose(d);
            d.PressButton(ui::IDOK);
        });
        driver.Answers({ui::IDOK, ui::IDOK});
        EXPECT_EQ(host.editor().runCommand("FSTAMP"), cad::RTNORM) << host.editor().history();
        EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
        return driver.MessageTexts();
    };
    EXPECT_EQ(checkIn([](ui::Dialog&) {}).back(), "2 图框入库");
    const auto stored = row("SELECT MIN(fid), MAX(fid) FROM drfiles", 2);
    ASSERT_EQ(host.editor().save(), cad::RTNORM);

    struct Again {
        const char* what;
        int button;
        std::vector<std::string> versions;
    } again[] = {{"new version", sigil::IDC_CI_VERSION, {"0", "0", "1", "1"}},
                 {"overwrite", sigil::IDC_CI_OVERWRITE, {"0", "0", "1", "1"}}};
    for (const Again& k : again) {
        SCOPED_TRACE(k.what);
        ASSERT_EQ(host.editor().closeDocument(), cad::RTNORM);
        ASSERT_EQ(host.editor().openDocument(drawing), cad::RTNORM);
        const auto texts = checkIn([&](ui::Dialog& d) { d.PressButton(k.button); });
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.back(), "2 图框入库");
        for (const std::string& t : texts) EXPECT_EQ(t.find("已经存在图号"), std::string::npos) << t;
        EXPECT_EQ(count("drfiles"), 2);
        EXPECT_EQ(row("SELECT MIN(fid), MAX(fid) FROM drfiles", 2), stored);
        std::vector<std::string> versions;
        auto c = dbops::Conn::PerCall();
        if (const auto rows = dbops::stmt::Rows(c, "SELECT version FROM drfilehistory ORDER BY version", {}, 1))
            for (const auto& r : *rows) versions.push_back(std::to_string(dbops::stmt::IntOf(r[0])));
        EXPECT_EQ(versions, k.versions);
    }
}

// A drawing begun in the host and saved there with SAVEAS was never read from
// a file: FSTAMP says the format it was saved in on the command line and
// stores its name, whichever format SAVEAS was given.
void CheckinCommandTest::checkInSavedAs() {
    struct Case {
        const char* format;  // SAVEAS's answer
        const char* acadver;
        const char* line;    // printed by FSTAMP
        const char* stored;  // drfiles.cadversion, as the row helper reads it (trimmed)
    } cases[] = {
        {"R14", "AC1014", "\nR14 (final version).\n", "AutoCAD R14"},
        {"2000", "AC1015", "\nR15 final version (AutoCAD 2000 or above).\n", "AutoCAD 2000/2002"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // Each drawing is the catalog's first, so no number of an earlier one is asked about.
        for (const char* table : {"drattributes", "drfilehistory", "drfiles"}) sql(std::string("DELETE FROM ") + table);
        cad::Editor& ed = host.editor();
        ASSERT_EQ(ed.newDocument(), cad::RTNORM);
        auto line = std::make_unique<cad::Line>();
        line->end = {500, 500, 0};
        ed.database()->appendEntity(std::move(line));
        const std::string begun = dir.path() + "/begun-" + c.format + ".dxf";
        ed.input().pushText(c.format);
        ed.input().pushText(begun);
        ASSERT_EQ(ed.runCommand("SAVEAS"), cad::RTNORM) << ed.history();
        ASSERT_NE(zt::ReadFile(begun).find(c.acadver), std::string::npos);
        ASSERT_EQ(stamp({1000, 2000, 0}, [](ui::Dialog& d) { d.PressButton(ui::IDOK); }), cad::RTNORM);
        driver.QueueDialog("CCheckinDlg", [](ui::Dialog& d) {
            d.PressButton(sigil::IDC_CI_ALL);
            d.PressButton(ui::IDOK);
        });
        driver.Answers({ui::IDOK, ui::IDOK});
        const size_t before = ed.history().size();
        ASSERT_EQ(ed.runCommand("FSTAMP"), cad::RTNORM) << ed.history();
        EXPECT_EQ(driver.MessageTexts().back(), "1 图框入库");
        EXPECT_NE(ed.history().find(c.line, before), std::string::npos) << ed.history().substr(before);
        EXPECT_EQ(row("SELECT cadversion FROM drfiles", 1), std::vector<std::string>{c.stored});
    }
}

TEST_P(CheckinCommandTest, ADrawingSavedAsAFormatIsStoredAndSaidAsThatFormat) { checkInSavedAs(); }

// The R14 build's check-in of the same drawings.
class CheckinR14CommandTest : public CheckinCommandTest {
protected:
    CheckinR14CommandTest() : CheckinCommandTest("Sigil.so", cad::Release::R14) {}
};

TEST_P(CheckinR14CommandTest, ADrawingSavedAsAFormatIsStoredAndSaidAsThatFormat) { checkInSavedAs(); }

// In drafthost's window: the bar in the status bar, beside the coordinates
// and leaving them whole, steps once per frame while the window holds the
// mouse; the count is shown with the mouse given back and the bar still
// there, and then the bar goes.
TEST_P(CheckinCommandTest, InTheWindowTheBarStepsPerFrameWhileTheMouseIsHeld) {
    cad::DraftWindow win;
    win.resize(1000, 760);
    win.show();
    QApplication::processEvents();
    host.modules().setMainWindow(static_cast<QWidget*>(&win));
    ASSERT_EQ(stamp({1000, 2000, 0}, [](ui::Dialog& d) { d.PressButton(ui::IDOK); }), cad::RTNORM);
    ASSERT_EQ(frames().size(), 1u);
    sigiltest::BarWatch watch(&win);  // STAMP's fetch of the template files had a bar of its own
    driver.QueueDialog("CCheckinDlg", [&](ui::Dialog& d) {
        d.PressButton(sigil::IDC_CI_ALL);
        d.PressButton(ui::IDOK);
    });
    QRect atCount, coordinates;
    bool heldAtCount = true, inStatusBar = false;
    QLabel* coordinatesLabel = nullptr;
    for (QLabel* l : win.statusBar()->findChildren<QLabel*>())
        if (l->minimumWidth() > 0 && !coordinatesLabel) coordinatesLabel = l;
    ASSERT_TRUE(coordinatesLabel);
    driver.OnMessage([&](const ui::MessageRecord& m) {
        if (m.text != "1 图框入库") return;
        if (auto* bar = win.findChild<QProgressBar*>()) {
            QApplication::processEvents();
            atCount = QRect(bar->mapTo(&win, QPoint()), bar->size());
            inStatusBar = bar->parentWidget() == win.statusBar();
        }
        coordinates = QRect(coordinatesLabel->mapTo(&win, QPoint()), coordinatesLabel->size());
        heldAtCount = QWidget::mouseGrabber() != nullptr;
    });
    driver.Answers({ui::IDOK, ui::IDOK});
    ASSERT_EQ(host.editor().runCommand("FSTAMP"), cad::RTNORM) << host.editor().history();
    host.modules().setMainWindow(nullptr);
    driver.OnMessage({});
    EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
    EXPECT_EQ(driver.MessageTexts().back(), "1 图框入库");
    EXPECT_EQ(count("drfiles"), 1);
    EXPECT_EQ(watch.range, (std::pair<int, int>{0, 1}));
    EXPECT_EQ(watch.steps, (std::vector<std::pair<int, bool>>{{1, true}}));
    EXPECT_TRUE(inStatusBar);
    EXPECT_EQ(atCount.height(), ui::ScrollArrowHeight());
    EXPECT_GT(atCount.width(), 0);
    EXPECT_FALSE(atCount.intersects(coordinates)) << "the coordinates stay whole";
    EXPECT_FALSE(heldAtCount);
    EXPECT_EQ(win.findChild<QProgressBar*>(), nullptr);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

// STAMP of one frame and FSTAMP of it in a fresh drawing cost the same
// statements whether the catalog holds 3 projects or 30, each with its own
// template and the user on it: the list of templates is read in a few
// statements, not a few per project.
TEST_P(CheckinCommandTest, StampAndFstampOfOneFrameCostTheSameWhateverTheProjects) {
    const auto addProjects = [&](int from, int to) {
        std::string rows;
        for (int p = from; p < to; ++p) {
            const std::string id = std::to_string(p), sid = std::to_string(p + 1000);
            rows += "INSERT INTO projects (id, name, prjnumber, prjchildnumber, pstatus) VALUES (" + id + ", '项目" +
                    id + "', 'P-" + id + "', '', 0);";
            // Every third project is a sub-project of the one before.
            rows += "INSERT INTO project_levels (ccode, pcode) VALUES (" + id + ", " +
                    (p % 3 ? std::to_string(p - 1) : "0") + ");";
            rows += "INSERT INTO stemplates (sid, sname, description, tag, sfid, pid) VALUES (" + sid + ", '图框" +
                    id + "', '', 1, 40, " + id + ");";
            rows += "INSERT INTO stattribute (sid, aid, handle, dvalue) VALUES (" + sid + ", 7, 2, '01');";
            rows += "INSERT INTO stattribute (sid, aid, handle, dvalue) VALUES (" + sid + ", 5, 4, '');";
            rows += "INSERT INTO assign (pid, userid, wid, specialty) VALUES (" + id + ", 901, 1, 3);";
        }
        sql(rows);
    };
    int round = 0;
    // One frame stamped into a blank drawing and checked in: the statements of each.
    const auto costs = [&](std::vector<std::string>& seen) {
        const std::string fresh = dir.path() + "/round" + std::to_string(++round) + ".dxf";
        fs::copy_file(drawing, fresh);
        EXPECT_EQ(host.editor().closeDocument(), cad::RTNORM);
        EXPECT_EQ(host.editor().openDocument(fresh), cad::RTNORM);
        seen.clear();
        adodb::SetStatementObserver([&](std::string_view text) { seen.emplace_back(text); });
        const uint64_t before = adodb::StatementsSent();
        EXPECT_EQ(stamp({1000, 2000, 0}, [](ui::Dialog& d) { d.PressButton(ui::IDOK); }), cad::RTNORM);
        const uint64_t stamped = adodb::StatementsSent();
        const auto texts = checkInAll();
        const uint64_t checkedIn = adodb::StatementsSent();
        adodb::SetStatementObserver(nullptr);
        EXPECT_FALSE(texts.empty() || texts.back() != "1 图框入库") << (texts.empty() ? "" : texts.back());
        // The next round's frame takes the same drawing number.
        sql("DELETE FROM drfiles; DELETE FROM drfilehistory; DELETE FROM drsrcfiles; DELETE FROM drattributes");
        return std::pair{stamped - before, checkedIn - stamped};
    };
    std::vector<std::string> warm, small, large;
    addProjects(11, 13);
    costs(warm);  // the first round fetches what the module keeps
    const auto atThree = costs(small);
    addProjects(13, 40);
    const auto atThirty = costs(large);
    EXPECT_EQ(count("projects"), 30);
    EXPECT_EQ(atThirty.first, atThree.first) << "STAMP";
    EXPECT_EQ(atThirty.second, atThree.second) << "FSTAMP";
    if (small.size() != large.size()) {
        std::string both;
        for (size_t i = 0; i < std::max(small.size(), large.size()); ++i)
            both += (i < small.size() ? small[i] : "-") + "\n    " + (i < large.size() ? large[i] : "-") + "\n";
        ADD_FAILURE() << "the statements at 3 and at 30 projects:\n" << both;
    }
}

// Three frames of one template in a drawing opened afresh: FSTAMP fetches
// the template's files once (the fetch steps its bar once per paper), not
// once per frame.
TEST_P(CheckinCommandTest, TheTemplatesFilesAreFetchedOnceWhateverItsFrames) {
    for (double x : {1000.0, 100000.0, 200000.0})
        ASSERT_EQ(stamp({x, 2000, 0}, [](ui::Dialog& d) { d.PressButton(ui::IDOK); }), cad::RTNORM);
    ASSERT_EQ(frames().size(), 3u);
    ASSERT_EQ(host.editor().save(), cad::RTNORM);
    ASSERT_EQ(host.editor().closeDocument(), cad::RTNORM);
    ASSERT_EQ(host.editor().openDocument(drawing), cad::RTNORM);
    cad::DraftWindow win;
    win.resize(1000, 760);
    win.show();
    QApplication::processEvents();
    host.modules().setMainWindow(static_cast<QWidget*>(&win));
    sigiltest::BarWatch watch(&win);
    size_t listed = 0;
    driver.QueueDialog("CCheckinDlg", [&](ui::Dialog& d) {
        listed = static_cast<size_t>(d.Item<ui::ListCtrl>(sigil::IDC_CI_FRAMES)->GetItemCount());
        d.PressButton(ui::IDCANCEL);
    });
    ASSERT_EQ(host.editor().runCommand("FSTAMP"), cad::RTNORM) << host.editor().history();
    host.modules().setMainWindow(nullptr);
    EXPECT_EQ(listed, 3u);
    EXPECT_EQ(watch.range, (std::pair<int, int>{0, 5}));
    EXPECT_EQ(watch.steps.size(), 5u);
}

TEST_P(CheckinCommandTest, ADrawingWithoutFramesIsStoredForTheChosenProject) {
    std::vector<std::string> offered;
    driver.QueueDialog("CBackupDlg", [&](ui::Dialog& d) {
        auto& box = *d.Item<ui::ComboBox>(sigil::IDC_CI_PROJECT);
        for (int k = 0; k < box.GetCount(); ++k) offered.push_back(box.GetLBText(k));
        d.PressButton(ui::IDOK);
    });
    driver.Answer(ui::IDOK);
    ASSERT_EQ(host.editor().runCommand("FSTAMP"), cad::RTNORM) << host.editor().history();
    EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
    EXPECT_EQ(offered, std::vector<std::string>{"总院"});
    EXPECT_EQ(driver.MessageTexts(),
              std::vector<std::string>{"文件入库成功!\n\r以后可在工作台对应工程项目里找该文件!"});
    const auto temp = row("SELECT uid, pid, fname FROM drtempfiles", 3);
    ASSERT_EQ(temp.size(), 3u);
    EXPECT_EQ(temp[0], "901");
    EXPECT_EQ(temp[1], "10");
    EXPECT_EQ(temp[2], drawing);
    EXPECT_EQ(blobEntities("SELECT srcfblob FROM drtempfiles"), "['LINE']\n");
    EXPECT_EQ(count("drfiles"), 0);

    // Closing the dialog stores nothing more; the dialog ran in world
    // coordinates with every layer unlocked, and the user's state comes back.
    auto& ed = host.editor();
    const cad::Ucs turned = turnUcs(ed);
    auto* locked = ed.database()->addLayer("锁定");
    locked->flags |= 4;
    driver.ClearMessages();
    bool worldAndUnlocked = false;
    driver.QueueDialog("CBackupDlg", [&](ui::Dialog& d) {
        worldAndUnlocked = cad::isEqual(cad::Editor::current()->ucs().xAxis, {1, 0, 0}) &&
                           cad::Editor::current()->sysvars().getInt("UCSFOLLOW") == 0 &&
                           !cad::Editor::current()->database()->layer("锁定")->isLocked();
        d.PressButton(ui::IDCANCEL);
    });
    ASSERT_EQ(ed.runCommand("FSTAMP"), cad::RTNORM);
    EXPECT_TRUE(worldAndUnlocked);
    EXPECT_TRUE(driver.Messages().empty());
    EXPECT_EQ(count("drtempfiles"), 1);
    EXPECT_TRUE(cad::isEqual(ed.ucs().xAxis, turned.xAxis));
    EXPECT_EQ(ed.sysvars().getInt("UCSFOLLOW"), 1);
    EXPECT_TRUE(ed.database()->layer("锁定")->isLocked());
}

TEST_P(CheckinCommandTest, TheReferenceCopiesOfADrawingWithoutFramesCarryItsRowsId) {
    // The drawing refers to part.dxf beside it.
    cad::Database part;
    auto line = std::make_unique<cad::Line>();
    line->end = {100, 50, 0};
    part.appendEntity(std::move(line));
    cad::writeDxfFile(part, dir.path() + "/part.dxf");
    auto& ed = host.editor();
    ASSERT_TRUE(cad::attachXref(*ed.database(), "part", dir.path() + "/part.dxf"));
    auto ref = std::make_unique<cad::BlockReference>();
    ref->name = "part";
    ed.database()->appendEntity(std::move(ref));
    ASSERT_EQ(ed.save(), cad::RTNORM);
    // An earlier row of someone else, so that the row's id is not the first.
    sql("INSERT INTO drtempfiles (id, uid, pid, fname) VALUES (3, 7, 10, 'other.dxf')");

    driver.QueueDialog("CBackupDlg", [](ui::Dialog& d) { d.PressButton(ui::IDOK); });
    driver.Answer(ui::IDOK);
    ASSERT_EQ(ed.runCommand("FSTAMP"), cad::RTNORM) << ed.history();
    ASSERT_EQ(driver.MessageTexts(),
              std::vector<std::string>{"文件入库成功!\n\r以后可在工作台对应工程项目里找该文件!"});
    const std::string id = row("SELECT id FROM drtempfiles WHERE uid = 901", 1).at(0);
    EXPECT_EQ(row("SELECT COUNT(*) FROM drfilexref WHERE flag = 2 AND fid = ?", 1, {std::stoi(id)}).at(0), "1");
    // The stored drawing points at a copy named for that same row.
    auto c = dbops::Conn::PerCall();
    const auto rows = dbops::stmt::Rows(c, "SELECT srcfblob FROM drtempfiles WHERE id = ?", {std::stoi(id)}, 1);
    ASSERT_TRUE(rows && rows->size() == 1);
    const auto bytes = (*rows)[0][0].AsBytes();
    const std::string stored = dir.path() + "/stored.dxf";
    zt::WriteFile(stored, std::string(bytes.begin(), bytes.end()));
    const std::string copy = fs::path(cad::readDxfFile(stored)->block("part")->xrefPath).filename().string();
    EXPECT_EQ(copy, sigil::SystematicCopyName("part.dxf", false, true, std::stol(id), 0, 0));
}

// A review reference loaded into the drawing leaves it at FSTAMP with all it
// brought: the stored drawing and the one on screen hold neither the
// reference's definition nor the design drawing's frame block.
TEST_P(CheckinCommandTest, AReviewReferenceLeavesWithTheDefinitionsItBrought) {
    const std::string design = dir.path() + "/_Strakvel_12_999.dxf";
    {
        cad::Database d;
        d.addBlock("_TOLVA_12_3_84100_59400");
        auto frame = std::make_unique<cad::BlockReference>();
        frame->name = "_TOLVA_12_3_84100_59400";
        d.appendEntity(std::move(frame));
        cad::writeDxfFile(d, design);
    }
    auto& ed = host.editor();
    ASSERT_TRUE(cad::attachXref(*ed.database(), "_Strakvel_12_999", design));
    auto ref = std::make_unique<cad::BlockReference>();
    ref->name = "_Strakvel_12_999";
    ed.database()->appendEntity(std::move(ref));
    ASSERT_TRUE(ed.database()->block("_TOLVA_12_3_84100_59400"));
    ASSERT_EQ(ed.save(), cad::RTNORM);

    driver.QueueDialog("CBackupDlg", [](ui::Dialog& d) { d.PressButton(ui::IDOK); });
    driver.Answer(ui::IDOK);
    ASSERT_EQ(ed.runCommand("FSTAMP"), cad::RTNORM) << ed.history();
    ASSERT_EQ(driver.MessageTexts(),
              std::vector<std::string>{"文件入库成功!\n\r以后可在工作台对应工程项目里找该文件!"});
    for (const char* name : {"_Strakvel_12_999", "_TOLVA_12_3_84100_59400"}) EXPECT_FALSE(ed.database()->block(name)) << name;
    auto c = dbops::Conn::PerCall();
    const auto rows = dbops::stmt::Rows(c, "SELECT srcfblob FROM drtempfiles WHERE uid = 901", {}, 1);
    ASSERT_TRUE(rows && rows->size() == 1);
    const auto bytes = (*rows)[0][0].AsBytes();
    const std::string stored = dir.path() + "/stored.dxf";
    zt::WriteFile(stored, std::string(bytes.begin(), bytes.end()));
    auto back = cad::readDxfFile(stored);
    for (const char* name : {"_Strakvel_12_999", "_TOLVA_12_3_84100_59400"}) EXPECT_FALSE(back->block(name)) << name;
}

TEST_P(CheckinCommandTest, ARefusedDrawingShowsOnlyItsMessage) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* message;
    } cases[] = {
        {"no right", [&] { sql("DELETE FROM role_right"); }, "您无入库的权限"},
        {"opened read-only", [&] { ASSERT_EQ(host.editor().openDocument(drawing, true), cad::RTNORM); },
         "当前图以只读方式打开, 无法进行入库操作!"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        sql("DELETE FROM role_right");
        sql("INSERT INTO role_right (roleid, rightid) VALUES (77, 112)");
        ASSERT_EQ(host.editor().openDocument(drawing), cad::RTNORM);
        k.arrange();
        driver.ClearMessages();
        const size_t dialogs = driver.Dialogs().size();
        ASSERT_EQ(host.editor().runCommand("FSTAMP"), cad::RTNORM);
        EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{k.message});
        EXPECT_EQ(driver.Dialogs().size(), dialogs);
        EXPECT_EQ(count("drtempfiles"), 0);
        EXPECT_EQ(count("drfiles"), 0);
    }

    // A file marked read-only on disk (the host's own save would replace it,
    // so the check is asked directly).
    ASSERT_EQ(host.editor().openDocument(drawing), cad::RTNORM);
    fs::permissions(drawing, fs::perms::owner_write, fs::perm_options::remove);
    driver.ClearMessages();
    EXPECT_FALSE(sigil::CheckDrawingWritable());
    fs::permissions(drawing, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{"当前图为只读状态, 无法进行入库操作!"});
}

// A drawing file marked read-only after it was opened, with unsaved changes:
// FSTAMP's own save at its start must not put a new file in its place. The
// refusal is the only message, nothing is stored, and the file keeps its
// bytes, its inode and its mode, for each read-only mode.
TEST_P(CheckinCommandTest, FstampOnADrawingFileMadeReadOnlyLeavesTheFileAsItWas) {
    for (const fs::perms mode : {fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                                 fs::perms::owner_read}) {
        SCOPED_TRACE(static_cast<int>(mode));
        ASSERT_EQ(host.editor().openDocument(drawing), cad::RTNORM);
        auto line = std::make_unique<cad::Line>();
        line->end = {100, 100, 0};
        host.editor().database()->appendEntity(std::move(line));
        fs::permissions(drawing, mode);
        const std::string bytes = zt::ReadFile(drawing);
        struct stat before {};
        ASSERT_EQ(::stat(drawing.c_str(), &before), 0);
        driver.ClearMessages();
        const size_t dialogs = driver.Dialogs().size();
        ASSERT_EQ(host.editor().runCommand("FSTAMP"), cad::RTNORM);
        EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{"当前图为只读状态, 无法进行入库操作!"});
        EXPECT_EQ(driver.Dialogs().size(), dialogs);
        struct stat after {};
        ASSERT_EQ(::stat(drawing.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(fs::status(drawing).permissions(), mode);
        EXPECT_EQ(zt::ReadFile(drawing), bytes);
        EXPECT_EQ(count("drtempfiles"), 0);
        EXPECT_EQ(count("drfiles"), 0);
        fs::permissions(drawing, fs::perms::owner_read | fs::perms::owner_write);
    }
}

// The private temporary folder cannot be used (a file in its place, a folder
// of another user's): FSTAMP of a reopened drawing, whose frames are collected
// afresh, says it cannot read the template's files and ends; it stores
// nothing and never takes the framed drawing for one without frames. With
// the folder back, the frame checks in; spoiled again with the drawing kept
// open, FSTAMP says the folder cannot be had and stores nothing more.
TEST_P(CheckinCommandTest, WithoutItsPrivateFolderFstampStoresNothing) {
    ASSERT_EQ(stamp({1000, 2000, 0}, [](ui::Dialog& d) { d.PressButton(ui::IDOK); }), cad::RTNORM);
    ASSERT_EQ(frames().size(), 1u);
    ASSERT_EQ(host.editor().save(), cad::RTNORM);
    std::string folder = sigiltest::TempFolder();
    folder.pop_back();
    const std::string kept = folder + ".kept";
    struct Case {
        const char* what;
        std::function<void()> spoil;
    } cases[] = {
        {"a file in its place", [&] { zt::WriteFile(folder, "not a folder"); }},
        {"another user's folder",
         [&] {
             fs::create_directory(folder);
             ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_EQ(host.editor().closeDocument(), cad::RTNORM);
        ASSERT_EQ(host.editor().openDocument(drawing), cad::RTNORM);
        fs::rename(folder, kept);
        k.spoil();
        driver.ClearMessages();
        const size_t dialogs = driver.Dialogs().size();
        driver.Answers({ui::IDOK, ui::IDOK});
        EXPECT_EQ(host.editor().runCommand("FSTAMP"), cad::RTNORM) << host.editor().history();
        fs::remove_all(folder);
        fs::rename(kept, folder);
        EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{"读取图签文件失败"});
        EXPECT_EQ(driver.Dialogs().size(), dialogs) << "no check-in or backup dialog";
        for (const char* table : {"drtempfiles", "drfiles", "drfilehistory", "drsrcfiles"})
            EXPECT_EQ(count(table), 0) << table;
    }
    EXPECT_EQ(checkInAll().back(), "1 图框入库");
    EXPECT_EQ(count("drfiles"), 1);
    EXPECT_EQ(count("drtempfiles"), 0);
    // The drawing kept open, its frames collected already: the check-in
    // itself finds the folder unusable (a file, or a folder it cannot
    // write), says so and stores nothing more.
    const int histories = count("drfilehistory"), sources = count("drsrcfiles");
    const struct {
        const char* what;
        std::function<void()> spoil;
    } kept_open[] = {
        {"a file in its place", [&] { zt::WriteFile(folder, "not a folder"); }},
        {"a folder it cannot write",
         [&] {
             fs::create_directory(folder);
             fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
         }},
    };
    for (const auto& k : kept_open) {
        SCOPED_TRACE(std::string("kept open: ") + k.what);
        if (::geteuid() == 0 && std::string(k.what) != "a file in its place") continue;  // root writes anywhere
        fs::rename(folder, kept);
        k.spoil();
        driver.ClearMessages();
        driver.Answers({ui::IDOK, ui::IDOK});
        EXPECT_EQ(host.editor().runCommand("FSTAMP"), cad::RTNORM) << host.editor().history();
        std::error_code ec;
        fs::permissions(folder, fs::perms::owner_all, ec);
        fs::remove_all(folder);
        fs::rename(kept, folder);
        EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{"无法取得临时文件夹,不能入库!\n" + folder + "/"});
        EXPECT_EQ(count("drfiles"), 1);
        EXPECT_EQ(count("drtempfiles"), 0);
        EXPECT_EQ(count("drfilehistory"), histories);
        EXPECT_EQ(count("drsrcfiles"), sources);
    }
}

// Of two frames the second is refused under the write lock: the run stores
// the first and saves the drawing. The host's lines never say the drawing
// was not saved, and the refusal is told once, in the summary.
TEST_P(CheckinCommandTest, ARefusalUnderTheLockIsToldOnceAndTheSavedDrawingIsNotCalledUnsaved) {
    for (cad::Point3d at : {cad::Point3d{1000, 2000, 0}, cad::Point3d{100000, 2000, 0}})
        ASSERT_EQ(stamp(at, [](ui::Dialog& d) { d.PressButton(ui::IDOK); }), cad::RTNORM);
    ASSERT_EQ(frames().size(), 2u);
    catalog().refuse("second_frame", "INSERT", "drattributes", "new.fid > 1");
    const std::vector<std::string> texts = checkInAll();
    catalog().dropTrigger("second_frame", "drattributes");
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "1 图框入库\n1 个图框未入库：\n第 2 个图框：写入图档记录失败，图框未入库");
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "写入图档记录失败，图框未入库"), 0);
    EXPECT_EQ(host.editor().history().find("Not saved"), std::string::npos) << host.editor().history();
    EXPECT_EQ(count("drfiles"), 1);
    // The saved drawing names the stored frame.
    const std::string fid = row("SELECT fid FROM drfiles", 1).at(0);
    const std::string file = python(
        {"-c",
         "import ezdxf,sys; d=ezdxf.readfile(sys.argv[1]); "
         "print(sorted(a.dxf.text for r in d.modelspace().query('INSERT') for a in r.attribs if a.dxf.tag=='File'))",
         drawing});
    EXPECT_EQ(file, "['0', '" + fid + "']\n");
}

// A plan of many references to a large block: the frame's file holds every
// reference inside the frame, none outside. A block nesting past the depth
// a walk follows inside the frame fails the check-in with its message and
// stores nothing.
TEST_P(CheckinCommandTest, EveryReferenceInsideTheFrameIsStoredOrNothingIs) {
    struct Case {
        const char* what;
        int inside, outside, blockEntities;
        bool tooDeep;
    } cases[] = {
        {"a thousand references to a 400-line block", 880, 120, 400, false},
        {"five thousand references to a 2000-entity block", 4400, 600, 2000, false},
        {"a block nesting forty deep", 10, 0, 20, true},
    };
    ASSERT_EQ(stamp({1000, 2000, 0}, [](ui::Dialog& d) { d.PressButton(ui::IDOK); }), cad::RTNORM);
    // The frame's border, as the cut takes it.
    sigil::ExtentsBox border;
    ASSERT_FALSE(sigil::FrameBoxForCut(border, frames().at(0)->id()));
    const std::optional<cad::Extents3d> frame = cad::Extents3d{{border.minX, border.minY, 0}, {border.maxX, border.maxY, 0}};
    const std::string plan = dir.path() + "/frame.dxf";
    cad::writeDxfFile(*host.editor().database(), plan);
    int stored = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_EQ(host.editor().openDocument(plan), cad::RTNORM);
        cad::Database& db = *host.editor().database();
        const std::string name = "ROOM" + std::to_string(k.blockEntities);
        cad::BlockTableRecord* block = addLinesBlock(db, name, k.blockEntities);
        for (int level = 0; k.tooDeep && level < 40; ++level) {
            auto inner = std::make_unique<cad::BlockReference>();
            inner->name = "DEEP" + std::to_string(level);
            cad::BlockTableRecord* next = db.addBlock(inner->name);
            db.appendEntity(block, std::move(inner));
            auto l = std::make_unique<cad::Line>();
            l->end = {1, 1, 0};
            db.appendEntity(next, std::move(l));
            block = next;
        }
        // A grid inside the frame's inner part, the rest to its right.
        const double w = frame->max.x - frame->min.x, h = frame->max.y - frame->min.y;
        const int side = static_cast<int>(std::ceil(std::sqrt(k.inside)));
        const double step = std::min(w, h) * 0.8 / side;
        for (int i = 0; i < k.inside + k.outside; ++i) {
            auto r = std::make_unique<cad::BlockReference>();
            r->name = name;
            r->scale = {step * 0.6, step * 0.6, 1};
            const int j = i < k.inside ? i : i - k.inside;
            const double x0 = i < k.inside ? frame->min.x + w * 0.1 : frame->max.x + w;
            r->position = {x0 + step * (j % side), frame->min.y + h * 0.1 + step * (j / side), 0};
            db.appendEntity(std::move(r));
        }
        const int drawings = count("drfiles");
        const auto texts = checkInAll();
        ASSERT_FALSE(texts.empty());
        if (k.tooDeep) {
            EXPECT_NE(std::find(texts.begin(), texts.end(), sigil::kFrameWalkCut), texts.end()) << texts.back();
            EXPECT_EQ(count("drfiles"), drawings);
            EXPECT_EQ(count("drfilehistory"), stored);
            continue;
        }
        ++stored;
        EXPECT_EQ(texts.back(), "1 图框入库");
        ASSERT_EQ(count("drfilehistory"), stored);
        // The stored frame read by an independent reader: its references to the block.
        EXPECT_EQ(newestFrameSays("print(len(d.modelspace().query('INSERT[name==\"%s\"]' % sys.argv[2])))\n", {name}),
                  std::to_string(k.inside) + "\n");
    }
}

// A designer's ellipse drawn in the host and a dimension and leaders read
// from the drawing's file, kept as read: those inside the frame are stored
// with it, the dimension with its picture, and one outside stays out, as an
// independent reader and the host read the stored file.
TEST_P(CheckinCommandTest, EntitiesKeptAsReadInsideTheFrameAreStoredWithIt) {
    ASSERT_EQ(stamp({1000, 2000, 0}, [](ui::Dialog& d) { d.PressButton(ui::IDOK); }), cad::RTNORM);
    sigil::ExtentsBox border;
    ASSERT_FALSE(sigil::FrameBoxForCut(border, frames().at(0)->id()));
    const double w = border.maxX - border.minX, h = border.maxY - border.minY;
    auto at = [&](double fx, double fy) { return cad::Point3d{border.minX + w * fx, border.minY + h * fy, 0}; };
    {
        cad::Database& db = *host.editor().database();
        zt::AddDimension(db, at(0.2, 0.2), at(0.4, 0.2), h * 0.05);
        zt::AddLeader(db, at(0.5, 0.5), at(0.6, 0.6));
        // Right of the frame: not the frame's.
        zt::AddLeader(db, at(1.2, 0.5), at(1.3, 0.6));
        const std::string file = dir.path() + "/kept.dxf";
        cad::writeDxfFile(db, file);
        ASSERT_EQ(host.editor().openDocument(file), cad::RTNORM);
    }
    auto& input = host.editor().input();
    input.pushPoint(at(0.6, 0.3));
    input.pushPoint(at(0.8, 0.3));
    input.pushText(std::to_string(h * 0.05));
    ASSERT_EQ(host.editor().runCommand("ELLIPSE"), cad::RTNORM) << host.editor().history();

    const auto texts = checkInAll();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "1 图框入库");
    EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
    ASSERT_EQ(count("drfilehistory"), 1);
    // The independent reader: the kinds in model space, the leaders' first
    // points, and what the dimension's picture holds.
    EXPECT_EQ(newestFrameSays("m=d.modelspace()\n"
                              "print(sorted(e.dxftype() for e in m if e.dxftype()!='INSERT'))\n"
                              "print(len(m.query('LEADER')))\n"
                              "dim=m.query('DIMENSION')[0]\n"
                              "print(sorted(e.dxftype() for e in d.blocks.get(dim.dxf.geometry)))\n"
                              "print(d.dimstyles.has_entry(dim.dxf.dimstyle))\n"),
              "['DIMENSION', 'ELLIPSE', 'LEADER']\n1\n['LINE', 'LINE', 'LINE']\nTrue\n");
    // The host reads the stored file back with the same entities.
    auto c = dbops::Conn::PerCall();
    const auto rows = dbops::stmt::Rows(c, "SELECT fblob FROM drfilehistory", {}, 1);
    ASSERT_TRUE(rows && rows->size() == 1u);
    const auto bytes = (*rows)[0][0].AsBytes();
    const std::string blob = dir.path() + "/stored.dxf";
    zt::WriteFile(blob, std::string(bytes.begin(), bytes.end()));
    const zt::KeptAsRead back = zt::KeptAsReadOf(*cad::readDxfFile(blob));
    EXPECT_EQ(back.types, (std::vector<std::string>{"DIMENSION", "ELLIPSE", "LEADER"}));
    EXPECT_EQ(back.pictureEntities, 3);
}

// One array reference (MINSERT) of a 400-line block inside the frame, read
// from the drawing the host wrote: the frame is stored with the array, and
// ZOOM E says nothing is left out. An array of two million cells is refused
// with its size and nothing is stored.
TEST_P(CheckinCommandTest, AFrameHoldingAnArrayOfBlocksIsStoredOrRefusedBySize) {
    struct Case {
        const char* what;
        int rows, columns;
        bool refused;
    } cases[] = {
        {"two million cells", 1000, 2000, true},
        {"a thousand seats in one array", 25, 40, false},
    };
    ASSERT_EQ(stamp({1000, 2000, 0}, [](ui::Dialog& d) { d.PressButton(ui::IDOK); }), cad::RTNORM);
    sigil::ExtentsBox border;
    ASSERT_FALSE(sigil::FrameBoxForCut(border, frames().at(0)->id()));
    const std::string framed = dir.path() + "/framed.dxf";
    cad::writeDxfFile(*host.editor().database(), framed);
    int stored = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The array drawn into the frame's drawing and written by the host.
        ASSERT_EQ(host.editor().openDocument(framed), cad::RTNORM);
        {
            cad::Database& db = *host.editor().database();
            addLinesBlock(db, "SEAT", 400);
            const double w = border.maxX - border.minX, h = border.maxY - border.minY;
            auto r = std::make_unique<cad::BlockReference>();
            r->name = "SEAT";
            r->rows = k.rows;
            r->columns = k.columns;
            r->position = {border.minX + w * 0.1, border.minY + h * 0.1, 0};
            r->columnSpacing = w * 0.8 / k.columns;
            r->rowSpacing = h * 0.8 / k.rows;
            r->scale = {r->columnSpacing * 0.6, r->rowSpacing * 0.6, 1};
            db.appendEntity(std::move(r));
        }
        const std::string seats = dir.path() + "/seats.dxf";
        cad::writeDxfFile(*host.editor().database(), seats);
        ASSERT_EQ(host.editor().openDocument(seats), cad::RTNORM);
        const size_t said = host.editor().history().size();
        ASSERT_EQ(host.editor().command({"ZOOM", "E"}), cad::RTNORM);
        const std::string zoomed = host.editor().history().substr(said);
        EXPECT_EQ(zoomed.find("nest too often"), std::string::npos) << zoomed;
        EXPECT_EQ(zoomed.find("an array of 1000 x 2000 cells, too large to walk") != std::string::npos, k.refused)
            << zoomed;

        const int drawings = count("drfiles");
        const auto texts = checkInAll();
        ASSERT_FALSE(texts.empty());
        if (k.refused) {
            const std::string named = "图框内的块阵列过大（1000行×2000列，共2000000个），无法完整切出图框，该图框未入库";
            EXPECT_NE(std::find(texts.begin(), texts.end(), named), texts.end())
                << ::testing::PrintToString(texts);
            EXPECT_EQ(count("drfiles"), drawings);
            EXPECT_EQ(count("drfilehistory"), stored);
            continue;
        }
        ++stored;
        EXPECT_EQ(texts.back(), "1 图框入库");
        ASSERT_EQ(count("drfilehistory"), stored);
        // The stored frame read by an independent reader: the one array, whole.
        EXPECT_EQ(newestFrameSays("a=d.modelspace().query('INSERT[name==\"SEAT\"]')\n"
                                  "print(len(a), a[0].dxf.row_count, a[0].dxf.column_count, len(d.blocks.get('SEAT')))\n"),
                  "1 25 40 400\n");
    }
}

TEST_P(CheckinCommandTest, AValueEditedForTheDrawingReachesTheStoreAndTheWorkingDrawing) {
    ASSERT_EQ(stamp({1000, 2000, 0}, [](ui::Dialog& d) { d.PressButton(ui::IDOK); }), cad::RTNORM);
    host.editor().zoomExtents();
    const auto box = cad::geometricExtents(*host.editor().database(), *frames().at(0));
    ASSERT_TRUE(box);
    std::vector<std::string> seen;
    driver.QueueDialog("CCheckinDlg", [&](ui::Dialog& d) {
        // The drawing shows the selected frame.
        const cad::ViewState& view = host.editor().view();
        const double tolerance = (box->max.x - box->min.x) / 100;
        EXPECT_NEAR(view.center.x, (box->min.x + box->max.x) / 2, tolerance);
        EXPECT_NEAR(view.center.y, (box->min.y + box->max.y) / 2, tolerance);
        auto& attrs = *d.Item<ui::ListCtrl>(sigil::IDC_CI_ATTRS);
        auto& frameRows = *d.Item<ui::ListCtrl>(sigil::IDC_CI_FRAMES);
        // Reduced until "编辑"; then every attribute of the catalog, until
        // the drawing is to be edited: the frame's own three.
        EXPECT_FALSE(attrs.IsWindowVisible());
        EXPECT_TRUE(d.PressButton(sigil::IDC_CI_EDIT));
        EXPECT_TRUE(attrs.IsWindowVisible());
        EXPECT_EQ(attrs.GetItemCount(), 18);
        EXPECT_TRUE(d.PressButton(sigil::IDC_CI_UPDATE));
        EXPECT_EQ(attrs.GetItemCount(), 3);
        attrs.UserClick(rowNamed(attrs, "图号"));
        EXPECT_EQ(d.GetDlgItemText(sigil::IDC_CI_ATTR_NAME), "图号");
        d.Item<ui::ComboBox>(sigil::IDC_CI_VALUE)->UserType("S-42");
        seen = {attrs.GetItemText(rowNamed(attrs, "图号"), 1), frameRows.GetColumnText(7), frameRows.GetItemText(0, 7)};
        d.PressButton(sigil::IDC_CI_ALL);
        d.PressButton(ui::IDOK);
    });
    driver.Answers({ui::IDOK, ui::IDOK});
    ASSERT_EQ(host.editor().runCommand("FSTAMP"), cad::RTNORM) << host.editor().history();
    EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
    EXPECT_EQ(seen, (std::vector<std::string>{"S-42", "图号", "S-42"}));
    EXPECT_EQ(driver.MessageTexts().back(), "1 图框入库");
    EXPECT_EQ(row("SELECT a7 FROM drattributes", 1).at(0), "S-42");
    EXPECT_TRUE(blobHasText("SELECT fblob FROM drfilehistory", "S-42"));
    EXPECT_TRUE(blobHasText("SELECT srcfblob FROM drsrcfiles", "S-42"));
    EXPECT_TRUE(drawingHasText("S-42"));
}

TEST_P(CheckinCommandTest, AValueEditedOnlyForTheStoreIsWhatTheDesignerCheckReads) {
    ASSERT_EQ(stamp({1000, 2000, 0}, [](ui::Dialog& d) { d.PressButton(ui::IDOK); }), cad::RTNORM);
    std::vector<std::string> seen;
    driver.QueueDialog("CCheckinDlg", [&](ui::Dialog& d) {
        auto& attrs = *d.Item<ui::ListCtrl>(sigil::IDC_CI_ATTRS);
        d.PressButton(sigil::IDC_CI_EDIT);
        attrs.UserClick(4);  // the catalog's fifth attribute
        seen = {d.GetDlgItemText(sigil::IDC_CI_ATTR_NAME), d.GetDlgItemText(sigil::IDC_CI_VALUE)};
        d.Item<ui::ComboBox>(sigil::IDC_CI_VALUE)->UserType("王五");
        seen.push_back(d.Item<ui::ListCtrl>(sigil::IDC_CI_FRAMES)->GetItemText(0, 5));
        d.PressButton(sigil::IDC_CI_ALL);
        // The difference is asked about: "返回" stays, "确定" goes on.
        d.PressButton(ui::IDOK);
        EXPECT_FALSE(d.isEnded());
        d.PressButton(ui::IDOK);
    });
    std::string asked;
    driver.QueueDialog("CCheckinDiffDlg", [](ui::Dialog& d) { d.PressButton(ui::IDCANCEL); });
    driver.QueueDialog("CCheckinDiffDlg", [&](ui::Dialog& d) {
        asked = d.GetWindowText();
        d.PressButton(ui::IDOK);
    });
    driver.Answers({ui::IDOK, ui::IDOK, ui::IDOK, ui::IDOK});
    ASSERT_EQ(host.editor().runCommand("FSTAMP"), cad::RTNORM) << host.editor().history();
    EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
    EXPECT_EQ(seen, (std::vector<std::string>{"设计人", "李四", "王五"}));
    EXPECT_EQ(asked, "DALVEC");
    // The refusal is told once, in the summary with the frame's line.
    const std::vector<std::string> texts = driver.MessageTexts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "您不是该图档的设计人，无法入库！"), 0);
    EXPECT_EQ(texts.back(), "0 图框入库\n1 个图框未入库：\n第 1 个图框：您不是该图档的设计人，无法入库！");
    EXPECT_EQ(count("drfiles"), 0);
    EXPECT_TRUE(drawingHasText("李四"));
    EXPECT_FALSE(drawingHasText("王五"));
}

// A ">>" pick leaves the dialog as the user had it: the 更新 box as it was,
// the picked value in the list and in the frame's row alike, the window
// where the user moved it; with the box ticked an edit after the pick is
// stored, and the picked value with it.
TEST_P(CheckinCommandTest, APickedTextBecomesTheSelectedAttributesValue) {
    ASSERT_EQ(stamp({1000, 2000, 0}, [](ui::Dialog& d) { d.PressButton(ui::IDOK); }), cad::RTNORM);
    auto& ed = host.editor();
    auto text = std::make_unique<cad::Text>();
    text->text = "S-77";
    auto* picked = ed.database()->appendEntity(std::move(text));
    struct Case {
        const char* what;
        bool update;
    } cases[] = {{"unticked", false}, {"ticked", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ed.input().push(cad::InputItem::selection({picked->id()}));
        ed.input().pushEnter();
        QRect stood, back;
        driver.QueueDialog("CCheckinDlg", [&](ui::Dialog& d) {
            auto& attrs = *d.Item<ui::ListCtrl>(sigil::IDC_CI_ATTRS);
            // Enlarged once, the dialog opens enlarged.
            if (!attrs.IsWindowVisible()) d.PressButton(sigil::IDC_CI_EDIT);
            if (c.update) d.PressButton(sigil::IDC_CI_UPDATE);
            attrs.UserClick(rowNamed(attrs, "图号"));
            // The user had moved it aside, as the window manager moves a window.
            QWidget* w = d.dialogWidget();
            QApplication::processEvents();
            w->windowHandle()->setPosition(w->geometry().topLeft() + QPoint(43, 31));
            QApplication::processEvents();
            stood = w->geometry();
            d.PressButton(sigil::IDC_CI_PICK);
        });
        std::vector<std::string> seen;
        bool ticked = !c.update;
        driver.QueueDialog("CCheckinDlg", [&](ui::Dialog& d) {
            QApplication::processEvents();
            back = d.dialogWidget()->geometry();
            ticked = d.IsDlgButtonChecked(sigil::IDC_CI_UPDATE) != 0;
            auto& attrs = *d.Item<ui::ListCtrl>(sigil::IDC_CI_ATTRS);
            auto& frameRows = *d.Item<ui::ListCtrl>(sigil::IDC_CI_FRAMES);
            seen = {attrs.IsWindowVisible() ? "shown" : "hidden", attrs.GetItemText(rowNamed(attrs, "图号"), 1),
                    frameRows.GetItemText(0, 7)};
            if (!c.update) {
                d.PressButton(ui::IDCANCEL);
                return;
            }
            // An edit after the pick goes where the box says.
            attrs.UserClick(rowNamed(attrs, "条形码"));
            d.Item<ui::ComboBox>(sigil::IDC_CI_VALUE)->UserType("BC-2046");
            d.PressButton(sigil::IDC_CI_ALL);
            d.PressButton(ui::IDOK);
        });
        if (c.update) driver.Answers({ui::IDOK, ui::IDOK});
        ed.runCommand("FSTAMP");
        EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
        EXPECT_EQ(ticked, c.update) << "the box as the user left it";
        EXPECT_EQ(seen, (std::vector<std::string>{"shown", "S-77", "S-77"})) << ed.history();
        EXPECT_EQ(back, stood) << "opened again where the user had it";
    }
    EXPECT_EQ(row("SELECT a7 FROM drattributes", 1).at(0), "S-77");
    EXPECT_TRUE(blobHasText("SELECT fblob FROM drfilehistory", "S-77"));
    EXPECT_TRUE(blobHasText("SELECT fblob FROM drfilehistory", "BC-2046")) << "the edit after the pick is stored";
    EXPECT_EQ(row("SELECT a15 FROM drattributes", 1).at(0), "BC-2046");
    EXPECT_TRUE(drawingHasText("BC-2046"));
}

TEST_P(CheckinCommandTest, TheFrameListKeepsItsColumnWidthsAndOrder) {
    ASSERT_EQ(stamp({1000, 2000, 0}, [](ui::Dialog& d) { d.PressButton(ui::IDOK); }), cad::RTNORM);
    driver.QueueDialog("CCheckinDlg", [&](ui::Dialog& d) {
        auto& frameRows = *d.Item<ui::ListCtrl>(sigil::IDC_CI_FRAMES);
        frameRows.SetColumnWidth(1, 77);
        frameRows.UserMoveColumn(0, 2);
        d.PressButton(ui::IDCANCEL);
    });
    std::vector<int> seen;
    driver.QueueDialog("CCheckinDlg", [&](ui::Dialog& d) {
        auto& frameRows = *d.Item<ui::ListCtrl>(sigil::IDC_CI_FRAMES);
        seen = {frameRows.GetColumnWidth(1), frameRows.GetColumnOrderArray().at(2)};
        d.PressEscape();  // the close box keeps them too
    });
    ASSERT_EQ(host.editor().runCommand("FSTAMP"), cad::RTNORM);
    ASSERT_EQ(host.editor().runCommand("FSTAMP"), cad::RTNORM);
    EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
    EXPECT_EQ(seen, (std::vector<int>{77, 0}));
    EXPECT_EQ(count("drfiles"), 0);

    // A column the user left at the width of its texts fits the next run's:
    // a frame numbered "R14 copy" after one numbered "01" shows it whole.
    ASSERT_EQ(stamp({3000, 2000, 0}, [](ui::Dialog& d) {
        auto& list = *d.Item<ui::ListCtrl>(sigil::IDC_ATTRIBUTES);
        list.UserClick(rowNamed(list, "图号"));
        d.Item<ui::ComboBox>(sigil::IDC_VALUE)->UserType("R14 copy");
        d.PressButton(ui::IDOK);
    }), cad::RTNORM);
    int shown = 0, needed = 0;
    driver.QueueDialog("CCheckinDlg", [&](ui::Dialog& d) {
        auto& frameRows = *d.Item<ui::ListCtrl>(sigil::IDC_CI_FRAMES);
        auto* tree = static_cast<QTreeWidget*>(frameRows.widget());
        for (int c = 1; c < frameRows.GetColumnCount(); ++c)
            for (int r = 0; r < frameRows.GetItemCount(); ++r)
                if (frameRows.GetItemText(r, c) == "R14 copy") {
                    shown = frameRows.GetColumnWidth(c);
                    needed = tree->sizeHintForIndex(tree->model()->index(r, c)).width();
                }
        EXPECT_EQ(frameRows.GetColumnWidth(1), 77) << "the width the user chose stays";
        d.PressButton(ui::IDCANCEL);
    });
    ASSERT_EQ(host.editor().runCommand("FSTAMP"), cad::RTNORM);
    EXPECT_GT(needed, 0);
    EXPECT_GE(shown, needed);
}

TEST_P(CheckinCommandTest, BothDialogsWidenTheirProjectDropDownAndShowTheCheckInHelp) {
    // 27 characters of two bytes each.
    const std::string name = "第一设计院第二设计院第三设计院第四设计院第五设计院第六";
    {
        auto c = dbops::Conn::PerCall();
        ASSERT_TRUE(dbops::stmt::Run(
            c, "INSERT INTO projects (id, name, prjnumber, prjchildnumber, pstatus) VALUES (11, ?, 'P-11', '', 0)", {name}));
    }
    sql("INSERT INTO project_levels (ccode, pcode) VALUES (11, 0)");
    sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (11, 901, 1, 3)");
    // Beyond 20 bytes the check-in's widens, beyond 48 the backup's, each by
    // the longest name's share of that.
    auto widened = [](ui::Dialog& d, std::vector<int>& seen) {
        auto& box = *d.Item<ui::ComboBox>(sigil::IDC_CI_PROJECT);
        const int first = box.GetDroppedWidth();
        box.UserDropDown();
        box.ShowDropDown(false);
        box.UserDropDown();
        box.ShowDropDown(false);
        seen = {first, box.GetDroppedWidth()};
        d.PressHelp();
        d.PressButton(ui::IDCANCEL);
    };
    std::vector<int> backup, checkin;
    driver.QueueDialog("CBackupDlg", [&](ui::Dialog& d) { widened(d, backup); });
    ASSERT_EQ(host.editor().runCommand("FSTAMP"), cad::RTNORM);
    ASSERT_EQ(stamp({1000, 2000, 0}, [](ui::Dialog& d) { d.PressButton(ui::IDOK); }), cad::RTNORM);
    driver.QueueDialog("CCheckinDlg", [&](ui::Dialog& d) { widened(d, checkin); });
    ASSERT_EQ(host.editor().runCommand("FSTAMP"), cad::RTNORM);
    EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
    ASSERT_EQ(backup.size(), 2u);
    ASSERT_EQ(checkin.size(), 2u);
    EXPECT_EQ(backup[1], backup[0] * 54 / 48);
    EXPECT_EQ(checkin[1], checkin[0] * 54 / 20);
    // F1 in either: the module's help file at the check-in's topic.
    const auto& help = driver.HelpRequests();
    ASSERT_EQ(help.size(), 2u);
    for (const auto& h : help) {
        EXPECT_EQ(h.topic, "HID_DIR_FSTAMP");
        EXPECT_EQ(fs::path(h.helpFile).filename(), "ZUNRO.HLP");
        EXPECT_EQ(fs::path(h.helpFile).parent_path(), fs::path(sigiltest::PluginPath("Sigil2000.so")).parent_path());
    }
}

ZT_INSTANTIATE_ENGINES(StampCommandTest);
// The 2004 build's rights step, pressed in the check-in dialog while the
// private temporary folder cannot be had: a result file planted in the
// working folder is neither read nor removed, and the drawing is checked in
// with the rights it would have had without the step.
class Checkin2004CommandTest : public CheckinCommandTest {
protected:
    Checkin2004CommandTest() : CheckinCommandTest("Sigil2004.so", cad::Release::R2004) {}
};

TEST_P(Checkin2004CommandTest, TheRightsStepWithoutThePrivateFolderReadsNothingPlanted) {
    ASSERT_EQ(stamp({1000, 2000, 0}, [](ui::Dialog& d) { d.PressButton(ui::IDOK); }), cad::RTNORM);
    zt::TempDir work{"sigil-planted"};
    zt::WriteFile(work.file("parent"), "");
    const std::string planted = work.file("SheetguardTemp.txt");
    const std::string answer = "record=0\nu@0@666\nf@1@3\n";
    zt::WriteFile(planted, answer);
    const std::string temp = std::getenv("ZUNRO_TEMP_DIR");
    const auto cwd = fs::current_path();
    driver.QueueDialog("CCheckinDlg", [&](ui::Dialog& d) {
        ::setenv("ZUNRO_TEMP_DIR", work.file("parent/tmp").c_str(), 1);
        fs::current_path(work.path());
        d.PressButton(sigil::IDC_CI_RIGHTS);
        fs::current_path(cwd);
        ::setenv("ZUNRO_TEMP_DIR", temp.c_str(), 1);
        d.PressButton(sigil::IDC_CI_ALL);
        d.PressButton(ui::IDOK);
    });
    driver.Answers({ui::IDOK, ui::IDOK, ui::IDOK});
    ASSERT_EQ(host.editor().runCommand("FSTAMP"), cad::RTNORM) << host.editor().history();
    EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
    const auto texts = driver.MessageTexts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "无法取得临时文件夹,不能设置图档安全!");
    EXPECT_EQ(texts[2], "1 图框入库");
    EXPECT_EQ(zt::ReadFile(planted), answer);
    EXPECT_EQ(count("drfiles"), 1);
    EXPECT_EQ(row("SELECT COUNT(*) FROM security WHERE userid = 666", 1).at(0), "0");
    EXPECT_EQ(row("SELECT flag FROM security WHERE userid = 901", 1), std::vector<std::string>{"1"});
}

ZT_INSTANTIATE_ENGINES(CheckinCommandTest);
ZT_INSTANTIATE_ENGINES(Checkin2004CommandTest);
ZT_INSTANTIATE_ENGINES(CheckinR14CommandTest);

}  // namespace
