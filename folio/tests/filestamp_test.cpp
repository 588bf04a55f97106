// FILESTAMP in a headless host with the 2000 build: the keyword page, the
// title blocks the finder reads from the saved drawing, and the check-in of
// each block with its rows and the drawing in the version row's BLOB.
#include <QWidget>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <functional>

#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/editor.h"
#include "cad/entities/text.h"
#include "dbops/settings/registry.h"
#include "folio_support.h"
#include "host.h"
#include "testing/fixtures.h"
#include "testing/python.h"
#include "testing/system_catalog.h"
#include "ui/grid_ctrl.h"
#include "ui/property_sheet.h"
#include "ui/controls.h"
#include "ui/test_driver.h"
#include "win/registry.h"

namespace {

constexpr int kUser = 601;
constexpr int kStampGrid = 1025;
constexpr int kNotify = 1028;
// Grid columns of the seeded attributes: 项目名称 (1), 图号 (7), 图名 (8).
constexpr int kProjectCol = 1, kNumberCol = 7, kNameCol = 8;

class FileStampTest : public zt::DataLayerTest {
protected:
    void SetUp() override {
        zt::DataLayerTest::SetUp();
        if (IsSkipped()) return;
        sql("INSERT INTO users (userid, firstname, loginname, priority, specialty) VALUES (601, '李工', 'li', 0, 0);"
            "INSERT INTO users (userid, firstname, loginname, priority, specialty) VALUES (602, '周工', 'zhou', 0, 0);"
            "INSERT INTO projects (id, name, pstatus) VALUES (40, '甲项目', 0);"
            "INSERT INTO projects (id, name, pstatus) VALUES (41, '乙项目', 0);"
            "INSERT INTO projects (id, name, pstatus) VALUES (42, '旧项目', 1);"
            "INSERT INTO assign (pid, userid, wid, specialty) VALUES (40, 601, 1, 0);"
            "INSERT INTO assign (pid, userid, wid, specialty) VALUES (41, 601, 1, 0);"
            "INSERT INTO assign (pid, userid, wid, specialty) VALUES (42, 601, 1, 0);"
            "INSERT INTO roles (id, name) VALUES (77, 'r77');"
            "INSERT INTO role_user (roleid, userid) VALUES (77, 601);"
            "INSERT INTO role_right (rightid, roleid) VALUES (112, 77)");
        foliotest::LogIn(kUser);
        foliotest::MakeBackupFolder();
        // Three title blocks side by side: project, drawing number, drawing name.
        cad::Database db;
        const char* names[] = {"平面图", "立面图", "剖面图"};
        for (int i = 0; i < 3; ++i) {
            const double x = 1000.0 * i;
            foliotest::AddText(db, "项目名称", x, 0);
            foliotest::AddText(db, "甲项目", x + 40, 0);
            foliotest::AddText(db, "图号", x, -10);
            foliotest::AddText(db, "S-0" + std::to_string(i + 1), x + 40, -10);
            foliotest::AddText(db, "图名", x, -20);
            foliotest::AddText(db, names[i], x + 40, -20);
        }
        drawing = dir.path() + "/plan.dxf";
        cad::writeDxfFile(db, drawing);
        ASSERT_EQ(host.modules().load(foliotest::PluginPath("FolioArx2000.so")), cad::RTNORM) << ed().history();
        ASSERT_EQ(ed().openDocument(drawing), cad::RTNORM);
    }
    cad::Editor& ed() { return host.editor(); }

    // One run of the wizard: Next on the keyword page, edit the found
    // blocks, then Finish; the summary is answered.
    struct Run {
        std::function<void(ui::PropertyPage& keywords)> onKeywords;
        std::function<void(ui::PropertyPage& stamp)> onBlocks;
    };
    void runFileStamp(const Run& run = {}) {
        driver.QueueDialog("CMyPropSheet", [&](ui::Dialog& d) {
            auto& sheet = dynamic_cast<ui::PropertySheet&>(d);
            ui::PropertyPage* keywords = sheet.GetPage(0);
            ASSERT_NE(keywords, nullptr);
            EXPECT_EQ(sheet.GetWizardButtons(), ui::PSWIZB_NEXT);
            if (run.onKeywords) run.onKeywords(*keywords);
            ASSERT_TRUE(sheet.PressButton(ui::ID_WIZNEXT));
            EXPECT_EQ(sheet.GetWizardButtons(), ui::PSWIZB_BACK | ui::PSWIZB_FINISH);
            ui::PropertyPage* stamp = sheet.GetActivePage();
            ASSERT_EQ(stamp, sheet.GetPage(1));
            if (run.onBlocks) run.onBlocks(*stamp);
            ASSERT_TRUE(sheet.PressButton(ui::ID_WIZFINISH));
        });
        driver.Answer(ui::IDOK);
        ASSERT_EQ(ed().runCommand("FILESTAMP"), cad::RTNORM) << ed().history();
        EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
    }
    // The catalog as before any check-in: no drawing, version or attribute row.
    void forgetDrawings() {
        for (const char* table : {"drfiles", "drfilehistory", "drattributes"}) exec(std::string("DELETE FROM ") + table);
    }
    static ui::TestDriver& driverOf() { return *ui::TestDriver::Active(); }
    static ui::GridCtrl& grid(ui::PropertyPage& page) { return *page.Item<ui::GridCtrl>(kStampGrid); }
    std::string lastMessage() const { return driver.Messages().empty() ? "" : driver.Messages().back().text; }

    zt::TempDir dir{"folio-filestamp"};
    std::string drawing;
    cad::Host host{cad::HostOptions{}};
    ui::TestDriver driver;
};

TEST_P(FileStampTest, ThreeTitleBlocksBecomeThreeDrawingsWithTheirRowsAndTheDrawingInTheBlob) {
    win::reg::SetString(win::reg::Hive::LocalMachine, dbops::kSaveAsKey, "", "0");
    runFileStamp({nullptr, [](ui::PropertyPage& stamp) {
                      ui::GridCtrl& g = grid(stamp);
                      ASSERT_EQ(g.GetRowCount(), 4);
                      EXPECT_EQ(g.GetItemText(1, kProjectCol), "甲项目");
                      EXPECT_EQ(g.GetItemText(2, kNumberCol), "S-02");
                      EXPECT_EQ(g.GetItemText(3, kNameCol), "剖面图");
                      // The second block moves to project 乙; the third, left empty, follows it.
                      g.SetItemText(2, kProjectCol, "乙项目");
                      g.SetItemText(3, kProjectCol, "");
                      // A cell chosen offers the words of its block; the one before is plain again.
                      ASSERT_TRUE(g.UserClick(1, kNameCol));
                      EXPECT_EQ(g.GetCellType(1, kNameCol), ui::GridCellType::Combo);
                      EXPECT_EQ(g.GetCellOptions(1, kNameCol),
                                (std::vector<std::string>{"项目名称", "甲项目", "图号", "S-01", "图名", "平面图"}));
                      ASSERT_TRUE(g.UserClick(2, kNameCol));
                      EXPECT_EQ(g.GetCellType(1, kNameCol), ui::GridCellType::Text);
                      EXPECT_EQ(g.GetCellOptions(2, kNameCol).back(), "立面图");
                      // The first selected row's number goes to every selected row.
                      g.SetSelectedRange(1, kNumberCol, 3, kNumberCol);
                      driverOf().ChooseMenuCommand(57666);
                      ASSERT_TRUE(g.UserRightClick(1, kNumberCol));
                  }});
    ASSERT_EQ(driver.Menus().size(), 1u);
    EXPECT_EQ(driver.Menus()[0].items, std::vector<std::string>{"所有行取相同值"});
    EXPECT_EQ(column("SELECT a7 FROM drattributes ORDER BY fid"), (std::vector<std::string>{"S-01", "S-01", "S-01"}));
    EXPECT_EQ(lastMessage(), "您的文件中总共有3个图签，全部入库成功");
    // The copy is a side file: the SaveAs marker, which tells the user's
    // saves of the drawing from the module's, is left as it was found.
    EXPECT_EQ(win::reg::QueryString(win::reg::Hive::LocalMachine, dbops::kSaveAsKey, "").value_or(""), "0");
    EXPECT_EQ(column("SELECT fid FROM drfiles ORDER BY fid"), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(column("SELECT pid FROM drfiles ORDER BY fid"), (std::vector<std::string>{"40", "41", "41"}));
    EXPECT_EQ(row("SELECT name, fileext, filetype, lastversion, cowner, spec, shelftype FROM drfiles WHERE fid = 1", 7),
              (std::vector<std::string>{"plan", "dxf", "0", "0", "601", "1", "0"}));
    // "<自动>" notifies nobody in particular.
    EXPECT_EQ(column("SELECT nextuid FROM drfilehistory ORDER BY fid"), (std::vector<std::string>{"-1", "-1", "-1"}));
    EXPECT_EQ(column("SELECT currentuid FROM drfilehistory WHERE version = 0 ORDER BY fid"),
              (std::vector<std::string>{"601", "601", "601"}));
    EXPECT_EQ(column("SELECT a8 FROM drattributes ORDER BY fid"),
              (std::vector<std::string>{"平面图", "立面图", "剖面图"}));
    EXPECT_EQ(column("SELECT a1 FROM drattributes ORDER BY fid"),
              (std::vector<std::string>{"甲项目", "乙项目", "乙项目"}));
    // An attribute the blocks do not show is kept as one blank.
    EXPECT_EQ(count("drattributes", "a2 = ' '"), 3);

    // The stored drawing, read with the engine's own client, is the whole
    // drawing and opens in an independent reader.
    const bool pg = catalog().kind() == zt::EngineKind::Postgres;
    const std::string bytes = foliotest::FromHex(catalog().clientQuery(
        pg ? "SELECT encode(fblob, 'hex') FROM drfilehistory WHERE fid = 2"
           : "SELECT hex(fblob) FROM drfilehistory WHERE fid = 2"));
    ASSERT_GT(bytes.size(), 100u);
    const std::string copy = dir.file("stored.dxf");
    std::ofstream(copy, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::string out;
    zt::RunPython({"-c",
                   "import ezdxf,sys\n"
                   "d=ezdxf.readfile(sys.argv[1])\n"
                   "print(len(d.audit().errors), len(d.modelspace().query('TEXT')))",
                   copy},
                  &out);
    EXPECT_EQ(out, "0 18\n");
}

// The seeded catalog names no server folder: the project log of the check-in
// stays with the catalog (beside an embedded catalog's file, in the user's
// data folder for a server), never at the filesystem root.
TEST_P(FileStampTest, TheProjectLogStaysWithTheCatalogWhenNoServerFolderIsSet) {
    ASSERT_EQ(column("SELECT zusys_value FROM setupdesk WHERE zusys_name = 'Server Dir'"), std::vector<std::string>{""});
    runFileStamp();
    ASSERT_EQ(lastMessage(), "您的文件中总共有3个图签，全部入库成功");
    const bool pg = catalog().kind() == zt::EngineKind::Postgres;
    std::string folder;
    if (pg) {
        folder = std::string(std::getenv("XDG_DATA_HOME")) + "/zunro/" + catalog().catalog();
    } else {
        std::string server = catalog().server();
        ASSERT_EQ(server.rfind("sqlite:", 0), 0u) << server;
        folder = server.substr(7) + "/" + catalog().catalog() + ".files";
    }
    const std::string log = zt::ReadFile(folder + "/zunroproj.log");
    size_t lines = 0;
    for (size_t at = 0; (at = log.find("\t文件plan.dxf入工作库\t成功\n", at)) != std::string::npos; ++at) ++lines;
    EXPECT_EQ(lines, 3u) << log;
    // The folder derived here is no setting for the other workstations.
    EXPECT_EQ(column("SELECT zusys_value FROM setupdesk WHERE zusys_name = 'Default Server Dir'"),
              std::vector<std::string>{""});
}

TEST_P(FileStampTest, TheChoiceForARepeatedBlockDecidesItsRows) {
    struct Case {
        const char* name;
        int button;  // 0: OK untouched; else the radio button
        bool cancel;
        bool secret;  // the stored drawings are secret and the user holds no right on them
        int drawings, versions, lastVersion;
        const char* summary;
        bool writer = false;  // secret, and the user may write them: the new versions are secret too
    } cases[] = {
        {"new drawing", 0, false, false, 6, 6, 0, "您的文件中总共有3个图签，全部入库成功"},
        {"new version", 1036, false, false, 3, 6, 1, "您的文件中总共有3个图签，全部入库成功"},
        {"overwrite", 1037, false, false, 3, 3, 0, "您的文件中总共有3个图签，全部入库成功"},
        {"cancel", 1036, true, false, 3, 3, 0, "您的文件中总共有3个图签，其中0个入库成功，3个入库失败"},
        {"new version without the right", 1036, false, true, 3, 3, 0, "您的文件中总共有3个图签，其中0个入库成功，3个入库失败"},
        {"overwrite without the right", 1037, false, true, 3, 3, 0, "您的文件中总共有3个图签，其中0个入库成功，3个入库失败"},
        {"new version of secret drawings with the right", 1036, false, true, 3, 6, 1, "您的文件中总共有3个图签，全部入库成功",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forgetDrawings();
        runFileStamp();
        exec("DELETE FROM security");
        if (c.secret) exec("UPDATE drfilehistory SET security = 1");
        if (c.writer) exec("INSERT INTO security (fid, userid, flag) SELECT fid, ?, 1 FROM drfiles", {kUser});
        driver.OnDialog("CDupAttrCheckInDlg", [&](ui::Dialog& d) {
            if (c.button) {
                EXPECT_TRUE(d.PressButton(c.button));
            }
            EXPECT_TRUE(d.PressButton(c.cancel ? ui::IDCANCEL : ui::IDOK));
        });
        runFileStamp({nullptr, [](ui::PropertyPage& stamp) {
                          auto* notify = stamp.Item<ui::ComboBox>(kNotify);
                          ASSERT_TRUE(notify->UserSelect(std::string_view("周工")));
                      }});
        EXPECT_EQ(lastMessage(), c.summary);
        EXPECT_EQ(count("drfiles"), c.drawings);
        EXPECT_EQ(count("drfilehistory"), c.versions);
        EXPECT_EQ(count("drattributes"), c.drawings);
        EXPECT_EQ(count("drfiles", "lastversion = ?", {c.lastVersion}), c.lastVersion ? 3 : c.drawings);
        // The second run's rows notify 周工; a refused run wrote none.
        EXPECT_EQ(count("drfilehistory", "nextuid = 602"), c.cancel || (c.secret && !c.writer) ? 0 : 3);
        EXPECT_EQ(count("drfilehistory", "fblob IS NULL"), 0);
        EXPECT_EQ(count("drfilehistory", "security = 1"), c.secret ? c.versions : 0);
    }
}

// Another workstation stores version 1 of the first drawing while the user
// chooses what its block becomes: a new version takes the number after it,
// an overwrite rewrites the version it named; the other's version stays as
// it was stored and stays the newest it is.
TEST_P(FileStampTest, AVersionStoredMeanwhileIsKeptAndTheBlockTakesTheNextNumber) {
    // An overwrite rewrites the version the user was shown only while it is
    // the newest: the one stored meanwhile is kept and the block refused, saying whose it is.
    struct Case {
        const char* name;
        int button;
        std::vector<std::string> versions;  // of drawing 1, with their writers
        std::vector<std::string> lastVersions;
        const char* summary;
        bool toldNewer;
    } cases[] = {
        {"new version", 1036, {"0 601", "1 602", "2 601"}, {"2", "1", "1"}, "您的文件中总共有3个图签，全部入库成功",
         false},
        {"overwrite", 1037, {"0 601", "1 602"}, {"1", "0", "0"}, "您的文件中总共有3个图签，其中2个入库成功，1个入库失败",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forgetDrawings();
        runFileStamp();
        ASSERT_EQ(lastMessage(), "您的文件中总共有3个图签，全部入库成功");
        int asked = 0;
        driver.OnDialog("CDupAttrCheckInDlg", [&](ui::Dialog& d) {
            if (++asked == 1) {
                exec("INSERT INTO drfilehistory (fid, version, currentuid, security, comment) "
                     "VALUES (1, 1, 602, 0, 'other')");
                exec("UPDATE drfiles SET lastversion = 1 WHERE fid = 1");
            }
            EXPECT_TRUE(d.PressButton(c.button));
            EXPECT_TRUE(d.PressButton(ui::IDOK));
        });
        driver.ClearMessages();
        if (c.toldNewer) driver.Answer(ui::IDOK);
        runFileStamp();
        EXPECT_EQ(asked, 3);
        EXPECT_EQ(lastMessage(), c.summary);
        const auto said = driver.MessageTexts();
        EXPECT_EQ(std::count_if(said.begin(), said.end(),
                                [](const std::string& m) { return m.find("已有更新的版本：第 1 版") != std::string::npos; }),
                  c.toldNewer ? 1 : 0)
            << ::testing::PrintToString(said);
        EXPECT_EQ(column("SELECT version || ' ' || currentuid FROM drfilehistory WHERE fid = 1 ORDER BY version"),
                  c.versions);
        EXPECT_EQ(row("SELECT comment, CASE WHEN fblob IS NULL THEN 1 ELSE 0 END FROM drfilehistory "
                      "WHERE fid = 1 AND version = 1",
                      2),
                  (std::vector<std::string>{"other", "1"}));
        EXPECT_EQ(column("SELECT lastversion FROM drfiles ORDER BY fid"), c.lastVersions);
        EXPECT_EQ(count("drfilehistory", "currentuid = 601 AND fblob IS NULL"), 0);
    }
}

TEST_P(FileStampTest, ANewProjectNeedsTheRightToCreateProjects) {
    for (bool mayCreate : {false, true}) {
        SCOPED_TRACE(mayCreate);
        forgetDrawings();
        if (mayCreate) exec("INSERT INTO role_right (rightid, roleid) VALUES (71, 77)");
        driver.ClearMessages();
        if (!mayCreate) driver.Answer(ui::IDOK);
        runFileStamp({nullptr, [](ui::PropertyPage& stamp) {
                          grid(stamp).SetItemText(1, kProjectCol, "新项目");
                          grid(stamp).SetItemText(2, kProjectCol, "新项目");
                      }});
        const std::vector<std::string> projects = column("SELECT id FROM projects WHERE name = '新项目'");
        if (mayCreate) {
            ASSERT_EQ(projects.size(), 1u);
            EXPECT_EQ(count("drfiles", "pid = ?", {std::stoi(projects[0])}), 2);
            EXPECT_EQ(lastMessage(), "您的文件中总共有3个图签，全部入库成功");
        } else {
            EXPECT_TRUE(projects.empty());
            // Told once for the name; the third block goes in.
            EXPECT_EQ(driver.MessageTexts(), (std::vector<std::string>{"获取项目失败",
                                                                        "您的文件中总共有3个图签，其中1个入库成功，2个入库失败"}));
            EXPECT_EQ(column("SELECT pid FROM drfiles"), std::vector<std::string>{"40"});
        }
    }
}

TEST_P(FileStampTest, ABlockThatCannotBeStoredLeavesNothingAndIsCounted) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<void(ui::PropertyPage&)> edit;
        std::vector<std::string> fids;
        const char* summary;
    } cases[] = {
        // The BLOB of every drawing after the first is refused.
        {"blob refused", [this] { catalog().refuse("no_blob", "UPDATE", "drfilehistory", "new.fid >= 2"); },
         nullptr, {"1"}, "您的文件中总共有3个图签，其中1个入库成功，2个入库失败"},
        // A finished project, and one the user has no part in.
        {"finished or foreign project",
         [this] {
             exec("INSERT INTO projects (id, name, pstatus) VALUES (43, '丙项目', 0)");
         },
         [](ui::PropertyPage& stamp) {
             grid(stamp).SetItemText(1, kProjectCol, "旧项目");
             grid(stamp).SetItemText(3, kProjectCol, "丙项目");
         },
         {"1"}, "您的文件中总共有3个图签，其中1个入库成功，2个入库失败"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        runFileStamp({nullptr, c.edit});
        EXPECT_EQ(lastMessage(), c.summary);
        EXPECT_EQ(column("SELECT fid FROM drfiles"), c.fids);
        EXPECT_EQ(count("drfilehistory"), static_cast<int>(c.fids.size()));
        EXPECT_EQ(count("drattributes"), static_cast<int>(c.fids.size()));
        if (std::string(c.name) == "blob refused") catalog().dropTrigger("no_blob", "drfilehistory");
        forgetDrawings();
    }
}

TEST_P(FileStampTest, WithoutATemporaryFolderEveryBlockFailsAndTheSummarySaysSo) {
    // A file where the folder should be: no copy of the drawing can be written.
    const std::string folder = foliotest::TempFolder();
    ASSERT_FALSE(folder.empty());
    std::filesystem::remove_all(folder);
    zt::WriteFile(folder.substr(0, folder.size() - 1), "not a folder");
    runFileStamp();
    EXPECT_EQ(lastMessage(), "您的文件中总共有3个图签，其中0个入库成功，3个入库失败");
    EXPECT_NE(ed().history().find("\n操作失败\n"), std::string::npos) << ed().history();
    EXPECT_EQ(count("drfiles"), 0);
    EXPECT_EQ(count("drfilehistory"), 0);
    std::filesystem::remove(folder.substr(0, folder.size() - 1));
}

// The wizard's title bar shows the caption of the page it shows, and Next
// leaves its size as it opened: the second page fits whole from the start.
TEST_P(FileStampTest, TheWizardIsTitledByItsPageAndKeepsItsSize) {
    struct Seen {
        std::string title;
        QSize size, page;
    } keywords, blocks;
    const auto look = [](ui::PropertyPage& page, Seen& seen) {
        QWidget* window = page.GetSheet()->widget();
        seen.title = window->windowTitle().toStdString();
        seen.size = window->size();
        seen.page = page.widget()->size();
        EXPECT_TRUE(page.widget()->isVisible());
        // Nothing of the page is squeezed below the least it needs.
        const QSize least = page.widget()->minimumSizeHint();
        EXPECT_GE(seen.page.width(), least.width());
        EXPECT_GE(seen.page.height(), least.height());
    };
    runFileStamp({[&](ui::PropertyPage& p) { look(p, keywords); }, [&](ui::PropertyPage& p) { look(p, blocks); }});
    EXPECT_EQ(keywords.title, "Step 1 of 2 选择关键字");
    EXPECT_EQ(blocks.title, "step 2 of 2 文件入工作库");
    EXPECT_EQ(blocks.size, keywords.size);
    EXPECT_EQ(blocks.page, keywords.page);
}

ZT_INSTANTIATE_ENGINES(FileStampTest);

}  // namespace
