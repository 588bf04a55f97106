// The frame of every command, run in a headless host with the 2000 build:
// the command log, the save and backup, the command connection, the login
// and the rights; then the exception path, run in this process.
#include <filesystem>
#include <map>
#include <regex>
#include <stdexcept>

#include "cad/editor.h"
#include "cad/entities/curves.h"
#include "folio_support.h"
#include "host.h"
#include "shell/command_frame.h"
#include "shell/module.h"
#include "testing/fixtures.h"
#include "testing/loopback_listener.h"
#include "ui/app.h"
#include "ui/dialog.h"
#include "ui/test_driver.h"

namespace {

namespace fs = std::filesystem;
using foliotest::TempFolder;

struct Titled {
    const char* command;
    const char* title;
};
const Titled kTitles[] = {
    {"ZADD", "Folio 命令"},        {"ZMSG", "zMsg 命令"},         {"ZINTER", "zInter 命令"},
    {"ZLIST", "zList 命令"},       {"ZDOC", "zDoc 命令"},         {"COSTAMP", "coStamp 命令"},
    {"FOSTAMP", "foStamp 命令"},   {"MKXREF", "mkXref 命令"},     {"GETXREF", "getXref 命令"},
    {"mkLayers", "mkLayers 命令"}, {"mkAudit", "mkAudit 命令"},   {"AUSTYLE", "AUSTYLE 命令"},
    {"SHAUDIT", "SHAUDIT 命令"},   {"COMXREF", "COMXREF 命令"},   {"mdAudit", "mdAudit 命令"},
    {"auStamp", "auStamp 命令"},   {"updateDwg", "updateDwg 命令"}, {"FILESTAMP", "fstamp 命令 —— 无图框"},
};

std::string logText() { return zt::ReadFile(TempFolder() + "arxErrorLog.txt"); }

// The log with its date line's value cut out into date.
std::string logWithoutDate(std::string& date) {
    std::string text = logText();
    std::smatch m;
    static const std::regex dateLine("日期: ([^\n]*)\n");
    if (std::regex_search(text, m, dateLine)) {
        date = m[1];
        text = m.prefix().str() + "日期: <date>\n" + m.suffix().str();
    }
    return text;
}

std::string expectedLog(const std::string& date, const std::string& title, const std::string& drawing) {
    return "\n************ ARX错误日志 ************\n\n日期: " + date + "\n\n命令: " + title + "\n\n图名: " +
           drawing + "\n\n";
}

class FolioFrameTest : public zt::DataLayerTest {
protected:
    void SetUp() override {
        zt::DataLayerTest::SetUp();
        if (IsSkipped()) return;
        sql("INSERT INTO users (userid, firstname, loginname, priority, specialty) VALUES (901, '王五', 'wangwu', 1, 0)");
        sql("INSERT INTO users (userid, firstname, loginname, priority, specialty) VALUES (902, '赵六', 'zhaoliu', 0, 0)");
        drawing = dir.path() + "/plan.dxf";
        foliotest::WriteDrawing(drawing);
        backups = foliotest::MakeBackupFolder();
        // ZMSG's dialog closes at once: these tests look at its frame.
        driver.OnDialog("CSendMsgDlg", [](ui::Dialog& d) { d.PressButton(ui::IDCANCEL); });
    }
    void start(cad::Host& host, const std::string& path) {
        ASSERT_EQ(host.modules().load(foliotest::PluginPath("FolioArx2000.so")), cad::RTNORM) << host.editor().history();
        if (!path.empty()) {
            ASSERT_EQ(host.editor().openDocument(path), cad::RTNORM);
        }
    }
    zt::TempDir dir{"folio-frame"};
    std::string drawing, backups;
    ui::TestDriver driver;
};

TEST_P(FolioFrameTest, EveryCommandRewritesTheLogSavesAndBacksUpBeforeItsBody) {
    ui::EnsureApplication();  // the commands' dialogs run on either engine
    foliotest::LogIn(901);
    cad::Host host({});
    start(host, drawing);
    auto& ed = host.editor();
    // mkAudit offers the pick-drawing dialog in a drawing without review
    // references, and COMXREF says it finds no drawing to relate.
    driver.OnDialog("CGetAuditDwg", [](ui::Dialog& d) { d.PressButton(ui::IDCANCEL); });
    // FILESTAMP's wizard is left at its first page, ZDOC's dialog (with a
    // project to offer), the reference tools and the standard layers at once.
    sql("INSERT INTO projects (id, name, pstatus) VALUES (1, 'P', 0)");
    // ZINTER's dialog, for a user who shares that project.
    sql("INSERT INTO project_levels (ccode, pcode, name) VALUES (1, 0, 'P')");
    sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (1, 901, 1, 1)");
    sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (1, 902, 1, 1)");
    for (const char* dialog : {"CMyPropSheet", "CDocManageDlg", "CAuditStyleDlg", "CSHAuditDlg", "CMakeXrefDlg",
                               "CGetXrefDlg", "CMakeLayersDlg", "CSendInterDlg", "COldStampListDlg"})
        driver.OnDialog(dialog, [](ui::Dialog& d) { d.PressButton(ui::IDCANCEL); });
    // mdAudit and auStamp refuse a drawing that is no review copy.
    driver.OnDialog("CAuditStampDlg", [](ui::Dialog&) {});
    const std::map<std::string, std::string> refusals{
        {"COMXREF", "无法从图中取得相图档关联ID，请确认图档的正确性！"},
        {"mdAudit", "图中不含批注信息，无法使用该命令！"},
        {"auStamp", "当前图档不包含设校审信息，不能入库"}};
    for (const Titled& t : kTitles) {
        fs::remove(backups + "plan.dxf");
        driver.ClearMessages();
        ed.input().pushCancel();  // ZADD's selection
        const auto refusal = refusals.find(t.command);
        if (refusal != refusals.end()) driver.Answer(ui::IDOK);
        ASSERT_EQ(ed.runCommand(t.command), cad::RTNORM) << t.command << ed.history();
        if (refusal != refusals.end()) {
            EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{refusal->second});
            driver.ClearMessages();
        }
        std::string date;
        std::string log = logWithoutDate(date);
        // The sending dialogs add that no notification server answered.
        if (std::string(t.command) == "ZMSG" || std::string(t.command) == "ZINTER")
            log = log.substr(0, log.find("通知服务器: "));
        EXPECT_EQ(log, expectedLog("<date>", t.title, drawing)) << t.command;
        EXPECT_TRUE(std::regex_match(date, std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})"))) << date;
        EXPECT_TRUE(fs::exists(backups + "plan.dxf")) << t.command;
        EXPECT_TRUE(driver.Messages().empty()) << t.command << ": " << driver.MessageTexts().front();
    }
    EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
    EXPECT_TRUE(host.modules().unload("FolioArx2000.so"));
}

TEST_P(FolioFrameTest, BackupsKeepTheTitleAndAnUntitledDrawingNeverReplacesAnotherFile) {
    foliotest::LogIn(901);
    cad::Host host({});
    start(host, "");
    auto& ed = host.editor();
    // Only the last extension is cut; a later command overwrites the copy.
    const std::string dotted = dir.path() + "/a.b.dxf";
    foliotest::WriteDrawing(dotted, 1);
    ASSERT_EQ(ed.openDocument(dotted), cad::RTNORM);
    ASSERT_EQ(ed.runCommand("ZMSG"), cad::RTNORM) << ed.history();
    EXPECT_EQ(foliotest::LineCount(backups + "a.b.dxf"), 1);
    ed.addEntity(std::make_unique<cad::Line>());
    ASSERT_EQ(ed.runCommand("ZMSG"), cad::RTNORM);
    EXPECT_EQ(foliotest::LineCount(backups + "a.b.dxf"), 2);  // the titled drawing was saved in place
    EXPECT_EQ(foliotest::LineCount(dotted), 2);

    // An untitled drawing whose name is taken in its folder and in the backup
    // folder: both copies take the next free name. It lies in the current folder.
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    ASSERT_EQ(ed.newDocument(), cad::RTNORM);
    const std::string prefix = *ed.sysvars().getString("DWGPREFIX");
    const std::string title = fs::path(*ed.sysvars().getString("DWGNAME")).stem().string();
    foliotest::WriteDrawing(prefix + title + ".dxf", 5);
    foliotest::WriteDrawing(backups + title + ".dxf", 6);
    ASSERT_EQ(ed.runCommand("ZMSG"), cad::RTNORM) << ed.history();
    EXPECT_EQ(foliotest::LineCount(prefix + title + ".dxf"), 5);
    EXPECT_EQ(foliotest::LineCount(backups + title + ".dxf"), 6);
    EXPECT_EQ(foliotest::LineCount(prefix + title + "-1.dxf"), 0);
    EXPECT_TRUE(fs::exists(backups + title + "-1.dxf"));
    EXPECT_EQ(ed.sysvars().getInt("DWGTITLED"), 1);
    fs::current_path(before);

    // Without the backup folder the command runs and no copy is made.
    fs::remove_all(backups);
    ASSERT_EQ(ed.openDocument(dotted), cad::RTNORM);
    driver.ClearMessages();
    ASSERT_EQ(ed.runCommand("ZMSG"), cad::RTNORM);
    EXPECT_FALSE(fs::exists(backups));
    EXPECT_TRUE(driver.Messages().empty());
}

TEST_P(FolioFrameTest, WithTheDatabaseDownTheLogHasNoDateAndTheCommandEnds) {
    foliotest::LogIn(901);
    zt::WriteDatabaseConfig(catalog().configDir(), catalog().downServerName(), "", "dalvecer", "x");
    cad::Host host({});
    start(host, drawing);
    auto& ed = host.editor();
    driver.Answer(ui::IDOK);
    ASSERT_EQ(ed.runCommand("ZMSG"), cad::RTNORM);
    EXPECT_EQ(logText(), expectedLog("", "zMsg 命令", drawing));
    EXPECT_TRUE(fs::exists(backups + "plan.dxf"));
    ASSERT_EQ(driver.MessageTexts(), std::vector<std::string>{folio::kConnectFailedMessage});
    EXPECT_EQ(driver.Messages()[0].caption, "提示信息");
    EXPECT_EQ(driver.Messages()[0].icon(), ui::MB_ICONINFORMATION);

    // FILESTAMP has no command connection: the catalog the log's date could
    // not be read from is told once, as unreachable (the user is logged in),
    // and the host keeps running.
    for (int round = 0; round < 2; ++round) {
        driver.ClearMessages();
        driver.Answers({ui::IDOK, ui::IDOK});
        ASSERT_EQ(ed.runCommand("FILESTAMP"), cad::RTNORM);
        EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{"无法连接到数据库,请检查数据库设置或网络连接!"}) << round;
    }
    EXPECT_TRUE(host.modules().unload("FolioArx2000.so"));
}

// With the server down each command asks it once, as often as one connection
// of the test's own does, and says so once; the next command asks again.
TEST_P(FolioFrameTest, WithTheServerDownEachCommandAsksTheServerOnce) {
    foliotest::LogIn(901);
    zt::CountingRefuser server;
    const int oneConnect = takeServerDown(server);
    ASSERT_GT(oneConnect, 0);
    cad::Host host({});
    start(host, drawing);
    auto& ed = host.editor();
    struct Case {
        const char* command;
        const char* message;
    };
    for (const Case& c : {Case{"FILESTAMP", "无法连接到数据库,请检查数据库设置或网络连接!"},
                          Case{"ZMSG", folio::kConnectFailedMessage}, Case{"ZLIST", folio::kConnectFailedMessage},
                          Case{"FILESTAMP", "无法连接到数据库,请检查数据库设置或网络连接!"}}) {
        SCOPED_TRACE(c.command);
        const int before = server.accepted();
        driver.ClearMessages();
        driver.Answers({ui::IDOK, ui::IDOK});
        ASSERT_EQ(ed.runCommand(c.command), cad::RTNORM);
        EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{c.message});
        EXPECT_EQ(server.accepted() - before, oneConnect);
        EXPECT_NE(logText().find("日期: \n"), std::string::npos);
    }
    EXPECT_TRUE(host.modules().unload("FolioArx2000.so"));
}

TEST_P(FolioFrameTest, WithoutAKnownUserEveryCommandIsRefused) {
    cad::Host host({});
    start(host, drawing);
    auto& ed = host.editor();
    for (const char* uid : {static_cast<const char*>(nullptr), "0", "", "abc", "-5", "777"}) {
        foliotest::LogIn(uid);
        for (const Titled& t : kTitles) {
            driver.ClearMessages();
            driver.Answer(ui::IDOK);
            ASSERT_EQ(ed.runCommand(t.command), cad::RTNORM) << t.command;
            EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{folio::kLoginFirstMessage})
                << t.command << " uid " << (uid ? uid : "none");
        }
    }
}

TEST_P(FolioFrameTest, FiveCommandsNeedTheirRight) {
    struct Case {
        const char* command;
        int right;
        const char* refusal;
    } cases[] = {
        {"ZLIST", 83, "您无权限绘制图纸目录"},
        {"ZINTER", 82, "您无权限发送互提资料"},
        {"COSTAMP", 121, "您无权限创建历史图归档模板！"},
        {"FOSTAMP", 121, "您无权限进行无图框历史图归档！"},
        {"FILESTAMP", 112, "您无权限新增图档"},
    };
    foliotest::LogIn(902);
    cad::Host host({});
    start(host, drawing);
    auto& ed = host.editor();
    for (const Case& c : cases) {
        driver.ClearMessages();
        driver.Answer(ui::IDOK);
        ASSERT_EQ(ed.runCommand(c.command), cad::RTNORM);
        ASSERT_EQ(driver.MessageTexts(), std::vector<std::string>{c.refusal}) << c.command;
        EXPECT_EQ(driver.Messages()[0].caption, "提示信息");
    }
    // With a role that holds the right the command goes on. ZINTER's dialog
    // opens without a word for a user who shares a project, and closes.
    sql("INSERT INTO projects (id, name, pstatus) VALUES (1, 'P', 0)");
    sql("INSERT INTO project_levels (ccode, pcode, name) VALUES (1, 0, 'P')");
    sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (1, 901, 1, 1)");
    sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (1, 902, 1, 1)");
    driver.OnDialog("CSendInterDlg", [](ui::Dialog& d) { d.PressButton(ui::IDCANCEL); });
    sql("INSERT INTO roles (id, name) VALUES (77, 'r77')");
    sql("INSERT INTO role_user (roleid, userid) VALUES (77, 902)");
    for (const Case& c : cases) {
        sql("INSERT INTO role_right (rightid, roleid) VALUES (" + std::to_string(c.right) + ", 77)");
        driver.ClearMessages();
        ASSERT_EQ(ed.runCommand(c.command), cad::RTNORM);
        EXPECT_TRUE(driver.Messages().empty()) << c.command << ": " << driver.MessageTexts().front();
        sql("DELETE FROM role_right WHERE roleid = 77");
    }
    // The other commands ask for no right.
    driver.ClearMessages();
    ed.input().pushCancel();
    ASSERT_EQ(ed.runCommand("ZADD"), cad::RTNORM);
    EXPECT_TRUE(driver.Messages().empty());
}

ZT_INSTANTIATE_ENGINES(FolioFrameTest);

// The exception path, with the frame run in this process.
class FolioExceptionTest : public FolioFrameTest {
protected:
    void SetUp() override {
        FolioFrameTest::SetUp();
        if (IsSkipped()) return;
        foliotest::LogIn(901);
        folio::State() = folio::ModuleState{};
        ASSERT_EQ(host.editor().openDocument(drawing), cad::RTNORM);
    }
    void TearDown() override {
        folio::State() = folio::ModuleState{};
        FolioFrameTest::TearDown();
    }
    cad::Host host{cad::HostOptions{}};
};

TEST_P(FolioExceptionTest, AnExceptionSavesAgainKeepsTheFirstBackupAndOffersTheReport) {
    struct Case {
        const char* what;
        const char* library;  // beside the module as Sheetguard.so
        std::vector<std::string> messages;
        bool reportShown;
    } cases[] = {
        {"no rights library", nullptr, {folio::kExceptionMessage, folio::kNoErrorReportMessage}, false},
        {"a library without the report", "sigiltest_noreport.so",
         {folio::kExceptionMessage, folio::kNoErrorReportMessage}, false},
        {"the report", "sigiltest_report.so", {folio::kExceptionMessage}, true},
    };
    const std::string marker = std::string(std::getenv("ZUNRO_TEMP_DIR")) + "/report-shown";
    auto& ed = host.editor();
    const folio::CommandSpec* zmsg = folio::FindCommand("ZMSG");
    ASSERT_NE(zmsg, nullptr);
    int n = 0;
    for (const Case& c : cases) {
        const std::string folder = dir.path() + "/install" + std::to_string(++n);
        fs::create_directories(folder);
        if (c.library) fs::copy_file(foliotest::TestModulePath(c.library), folder + "/Sheetguard.so");
        folio::State().modulePath = folder + "/FolioArx2000.so";
        fs::remove(marker);
        for (const auto& e : fs::directory_iterator(backups)) fs::remove(e.path());
        driver.ClearMessages();
        driver.Answers({ui::IDOK, ui::IDOK});
        const int before = foliotest::LineCount(drawing);
        folio::RunFolioCommand(*zmsg, [&](folio::FrameContext& context) {
            EXPECT_EQ(context.settings.userId, 901);
            EXPECT_NE(context.connection, nullptr);
            ed.addEntity(std::make_unique<cad::Line>());
            throw std::runtime_error("body failed");
        });
        EXPECT_EQ(driver.MessageTexts(), c.messages) << c.what;
        ASSERT_FALSE(driver.Messages().empty());
        EXPECT_EQ(driver.Messages()[0].caption, "错误");
        EXPECT_EQ(driver.Messages()[0].icon(), ui::MB_ICONERROR);
        EXPECT_EQ(fs::exists(marker), c.reportShown) << c.what;
        // The drawing was saved a second time; the start's copy stayed.
        EXPECT_EQ(foliotest::LineCount(drawing), before + 1) << c.what;
        EXPECT_EQ(foliotest::LineCount(backups + "plan.dxf"), before) << c.what;
        EXPECT_EQ(foliotest::LineCount(backups + "plan-1.dxf"), before + 1) << c.what;
    }
    EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
}

ZT_INSTANTIATE_ENGINES(FolioExceptionTest);

}  // namespace
