// The frame of the drawing commands, run in a headless host: the command
// log, the save and backup, the foreign-frame refusal, the login check, and
// the exception path with its backup copy and error report.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <stdexcept>

#include "cad/dxf.h"
#include "cad/entities/curves.h"
#include "command_frame.h"
#include "frame_fixture.h"
#include "frames.h"
#include "host.h"
#include "module.h"
#include "sigil_support.h"
#include "template_list.h"
#include "testing/fixtures.h"
#include "testing/loopback_listener.h"
#include "ui/test_driver.h"
#include "win/registry.h"
#include "workstation.h"

namespace {

namespace fs = std::filesystem;
using sigiltest::InsertFrame;
using sigiltest::PluginPath;
using sigiltest::TempFolder;

constexpr const char* kLoginFirst = "在使用此命令之前,需要首先登陆系统";
constexpr const char* kNoCheckInRight = "您无入库的权限";
const char* const kFrameCommands[] = {"STAMP", "FSTAMP", "MSTAMP", "zCopy"};

// A drawing with one line, saved where the test says.
void writeDrawing(const std::string& path, int lines = 1, bool foreignFrames = false) {
    cad::Database db;
    for (int i = 0; i < lines; ++i) {
        auto line = std::make_unique<cad::Line>();
        line->end = {10.0 + i, 10, 0};
        db.appendEntity(std::move(line));
    }
    if (foreignFrames) {
        // One placement and two copies made with the host's own commands.
        sigiltest::AddFrameBlock(db, "_TOLVA_12_1_84100_59400", {0, 0}, {840, 594}, {});
        for (double x : {0.0, 1000.0, 2000.0}) InsertFrame(db, db.modelSpace(), "_TOLVA_12_1_84100_59400", {x, 0});
    }
    cad::writeDxfFile(db, path);
}

int lineCount(const std::string& path) {
    auto db = cad::readDxfFile(path);
    int n = 0;
    for (cad::Handle h : db->modelSpace()->entities)
        if (db->get<cad::Line>(h)) ++n;
    return n;
}

// The log's text with its date cut out (the server's clock decides it).
std::string logWithoutDate(std::string& date) {
    std::string text = zt::ReadFile(TempFolder() + "arxErrorLog.txt");
    std::smatch m;
    static const std::regex dateLine("日期: ([^\n]*)\n");
    if (std::regex_search(text, m, dateLine)) {
        date = m[1];
        text = m.prefix().str() + "日期: <date>\n" + m.suffix().str();
    }
    return text;
}

class CommandFrameTest : public zt::DataLayerTest {
protected:
    void SetUp() override {
        zt::DataLayerTest::SetUp();
        if (IsSkipped()) return;
        sql("INSERT INTO users (userid, firstname, loginname, priority) VALUES (901, '李四', 'lisi', 0)");
        drawing = dir.path() + "/plan.dxf";
        writeDrawing(drawing);
    }
    void startHost(cad::Host& host, const std::string& path) {
        ASSERT_EQ(host.modules().load(PluginPath("Sigil2000.so")), cad::RTNORM) << host.editor().history();
        ASSERT_EQ(host.editor().openDocument(path), cad::RTNORM);
    }
    zt::TempDir dir{"sigil-frame"};
    std::string drawing;
    ui::TestDriver driver;
};

TEST_P(CommandFrameTest, TwoCommandsInARowLeaveOnlyTheSecondCommandsLog) {
    sigiltest::LogIn(901);
    cad::Host host({});
    startHost(host, drawing);
    auto& ed = host.editor();
    ASSERT_EQ(ed.runCommand("FSTAMP"), cad::RTNORM) << ed.history();
    std::string date;
    EXPECT_NE(logWithoutDate(date).find("fstamp 命令"), std::string::npos);
    ASSERT_EQ(ed.runCommand("MSTAMP"), cad::RTNORM) << ed.history();
    EXPECT_EQ(logWithoutDate(date), "\n************ ARX错误日志 ************\n\n日期: <date>\n\n命令: mstamp 命令\n\n图名: " +
                                        drawing + "\n\n");
    EXPECT_TRUE(std::regex_match(date, std::regex(R"(\d{4}-\d{1,2}-\d{1,2} \d{1,2}:\d{2}:\d{2})"))) << date;
    // The drawing was saved and copied into the backup folder.
    EXPECT_TRUE(fs::exists(TempFolder() + "autoSave/plan.dxf"));
    // Past the frame only FSTAMP's own first check spoke (the user may not check in).
    EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{kNoCheckInRight});
    EXPECT_TRUE(host.modules().unload("Sigil2000.so"));
}

TEST_P(CommandFrameTest, ADrawingNeverSavedIsSavedUnderItsFolderAndNameFirst) {
    sigiltest::LogIn(901);
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());  // an untitled drawing lies in the current folder
    cad::Host host({});
    ASSERT_EQ(host.modules().load(PluginPath("Sigil2000.so")), cad::RTNORM);
    auto& ed = host.editor();
    ASSERT_EQ(ed.newDocument(), cad::RTNORM);
    const std::string untitled = *ed.sysvars().getString("DWGPREFIX") + *ed.sysvars().getString("DWGNAME");
    EXPECT_EQ(ed.runCommand("FSTAMP"), cad::RTNORM) << ed.history();
    fs::current_path(before);
    EXPECT_TRUE(fs::exists(untitled)) << untitled;
    EXPECT_EQ(ed.sysvars().getInt("DWGTITLED"), 1);
    EXPECT_TRUE(fs::exists(TempFolder() + "autoSave/" + fs::path(untitled).filename().string()));
    EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{kNoCheckInRight});
}

TEST_P(CommandFrameTest, WithoutAKnownUserTheFrameCommandsEndAfterTheLogAndTheBackup) {
    struct Case {
        const char* uid;  // null: no value at all
    } cases[] = {{nullptr}, {"77"}, {"0"}, {"abc"}};
    cad::Host host({});
    startHost(host, drawing);
    auto& ed = host.editor();
    for (const Case& c : cases) {
        win::reg::DeleteKey(win::reg::Hive::LocalMachine, "SOFTWARE\\Tolvar\\Zunro\\UID");
        if (c.uid) win::reg::SetString(win::reg::Hive::LocalMachine, "SOFTWARE\\Tolvar\\Zunro\\UID", "", c.uid);
        for (const char* cmd : kFrameCommands) {
            fs::remove(TempFolder() + "arxErrorLog.txt");
            fs::remove(TempFolder() + "autoSave/plan.dxf");
            driver.ClearMessages();
            driver.Answer(ui::IDOK);
            ASSERT_EQ(ed.runCommand(cmd), cad::RTNORM) << ed.history();
            ASSERT_EQ(driver.Messages().size(), 1u) << cmd;
            EXPECT_EQ(driver.Messages()[0].text, kLoginFirst) << cmd;
            EXPECT_EQ(driver.Messages()[0].caption, "Dalvec");
            EXPECT_TRUE(fs::exists(TempFolder() + "arxErrorLog.txt")) << cmd;
            EXPECT_TRUE(fs::exists(TempFolder() + "autoSave/plan.dxf")) << cmd;
        }
    }
    // Template creation checks the login inside its own work, after the
    // frame's log: one message, from the work itself.
    driver.ClearMessages();
    driver.Answer(ui::IDOK);
    ASSERT_EQ(ed.runCommand("CSTAMP"), cad::RTNORM);
    ASSERT_EQ(driver.Messages().size(), 1u);
    EXPECT_EQ(driver.Messages()[0].text, kLoginFirst);
    std::string date;
    EXPECT_NE(logWithoutDate(date).find("命令: stamp 命令"), std::string::npos);
    EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
}

TEST_P(CommandFrameTest, FramesCopiedWithTheHostsCommandsAreRefusedAndStayHighlighted) {
    sigiltest::LogIn(901);
    const std::string copied = dir.path() + "/copied.dxf";
    writeDrawing(copied, 1, true);
    cad::Host host({});
    startHost(host, copied);
    auto& ed = host.editor();
    for (const char* cmd : kFrameCommands) {
        driver.ClearMessages();
        driver.Answer(ui::IDOK);
        ASSERT_EQ(ed.runCommand(cmd), cad::RTNORM) << ed.history();
        ASSERT_EQ(driver.Messages().size(), 1u) << cmd;
        const auto& m = driver.Messages()[0];
        EXPECT_EQ(m.text.rfind("图中高亮显示的图框不是通过系统生成的图框，系统无法识别！", 0), 0u) << cmd;
        EXPECT_EQ(m.caption, "提示信息");
        EXPECT_EQ(m.icon(), ui::MB_ICONINFORMATION);
        EXPECT_EQ(ed.highlighted().size(), 2u) << cmd;
        EXPECT_TRUE(fs::exists(TempFolder() + "autoSave/copied.dxf"));
    }
    // Template creation does not look at the drawing's frames: it goes on to
    // its own checks (this user may not create templates).
    driver.ClearMessages();
    driver.Answer(ui::IDOK);
    ASSERT_EQ(ed.runCommand("CSTAMP"), cad::RTNORM);
    EXPECT_EQ(driver.MessageTexts(), (std::vector<std::string>{"您无创建图签的权限"}));
}

// With the server down, a logged-in user is told once per command that the
// catalog cannot be reached (not to log in), and the command asks the server
// once: as often as one connection of the test's own does.
TEST_P(CommandFrameTest, WithTheServerDownEachCommandSaysSoOnceAndAsksOnce) {
    sigiltest::LogIn(901);
    zt::CountingRefuser server;
    const int oneConnect = takeServerDown(server);
    ASSERT_GT(oneConnect, 0);

    cad::Host host({});
    startHost(host, drawing);
    auto& ed = host.editor();
    for (const char* cmd : {"FSTAMP", "STAMP", "CSTAMP", "FSTAMP"}) {
        SCOPED_TRACE(cmd);
        const int before = server.accepted();
        driver.ClearMessages();
        driver.Answer(ui::IDOK);
        ASSERT_EQ(ed.runCommand(cmd), cad::RTNORM) << ed.history();
        ASSERT_EQ(driver.Messages().size(), 1u) << driver.MessageTexts().back();
        EXPECT_EQ(driver.Messages()[0].text, "无法连接到数据库,请检查数据库设置或网络连接!");
        EXPECT_EQ(driver.Messages()[0].caption, "提示信息");
        EXPECT_EQ(server.accepted() - before, oneConnect);
        // The frame's own steps still ran.
        EXPECT_TRUE(fs::exists(TempFolder() + "arxErrorLog.txt"));
    }
    EXPECT_TRUE(host.modules().unload("Sigil2000.so"));
}

ZT_INSTANTIATE_ENGINES(CommandFrameTest);

// The exception path, with the frame run in this process.
class CommandExceptionTest : public zt::DataLayerTest {
protected:
    void SetUp() override {
        zt::DataLayerTest::SetUp();
        if (IsSkipped()) return;
        sql("INSERT INTO users (userid, firstname, loginname, priority) VALUES (901, '李四', 'lisi', 0)");
        sigiltest::LogIn(901);
        drawing = dir.path() + "/user.dxf";
        writeDrawing(drawing);
        ASSERT_EQ(host.editor().openDocument(drawing), cad::RTNORM);
        host.editor().database()->addLayer("locked")->flags |= 4;
        sigil::State() = sigil::ModuleState{};
    }
    void TearDown() override {
        sigil::State() = sigil::ModuleState{};
        zt::DataLayerTest::TearDown();
    }
    // The module as if it lay in folder, with a rights library stand-in (a
    // test module, or none) beside it.
    void installBeside(const std::string& folder, const char* library) {
        fs::create_directories(folder);
        if (library) fs::copy_file(zt::BuildDir() + "test-modules/" + library, folder + "/Sheetguard.so");
        sigil::State().modulePath = folder + "/Sigil2000.so";
        sigil::State().fileNamePos = folder.size() + 1;
    }
    zt::TempDir dir{"sigil-exception"};
    cad::Host host{cad::HostOptions{}};
    std::string drawing;
    ui::TestDriver driver;
};

TEST_P(CommandExceptionTest, AnExceptionSavesIntoTheBackupFolderOnlyRestoresTheUsersStateAndOffersTheReport) {
    struct Case {
        const char* what;
        const char* library;  // beside the module
        std::vector<std::string> messages;
        bool reportShown;
    } cases[] = {
        {"no rights library", nullptr, {sigil::kExceptionMessage, sigil::kNoErrorReportMessage}, false},
        {"a library without the report", "sigiltest_noreport.so",
         {sigil::kExceptionMessage, sigil::kNoErrorReportMessage}, false},
        {"the report", "sigiltest_report.so", {sigil::kExceptionMessage}, true},
    };
    const std::string marker = std::string(std::getenv("ZUNRO_TEMP_DIR")) + "/report-shown";
    auto& ed = host.editor();
    int n = 0;
    for (const Case& c : cases) {
        installBeside(dir.path() + "/install" + std::to_string(++n), c.library);
        win::reg::SetString(win::reg::Hive::LocalMachine, "SOFTWARE\\Tolvar\\Zunro\\SaveAs", "", "0");
        fs::remove(marker);
        driver.ClearMessages();
        driver.Answers({ui::IDOK, ui::IDOK});
        sigil::State().currentDrawingPath = drawing;
        sigil::RunStampCommand(sigil::StampCommand::CheckIn, [&] {
            EXPECT_FALSE(ed.database()->layer("locked")->isLocked());
            auto line = std::make_unique<cad::Line>();
            line->end = {99, 99, 0};
            ed.database()->appendEntity(std::move(line));
            cad::Ucs turned;
            turned.origin = {5, 5, 0};
            ed.setUcs(turned);
            ed.sysvars().set("UCSFOLLOW", 1);
            throw std::runtime_error("body failed");
        });
        EXPECT_EQ(driver.MessageTexts(), c.messages) << c.what;
        ASSERT_FALSE(driver.Messages().empty());
        EXPECT_EQ(driver.Messages()[0].caption, "错误");
        EXPECT_EQ(driver.Messages()[0].icon(), ui::MB_ICONERROR);
        if (driver.Messages().size() > 1) {
            EXPECT_EQ(driver.Messages()[1].caption, "提示信息");
        }
        EXPECT_EQ(fs::exists(marker), c.reportShown) << c.what;
        // The layer locks, the coordinate system and the view's following of
        // it came back before the copy was made.
        EXPECT_TRUE(ed.database()->layer("locked")->isLocked()) << c.what;
        EXPECT_TRUE(cad::isEqual(ed.ucs().origin, {0, 0, 0})) << c.what;
        EXPECT_EQ(ed.sysvars().getInt("UCSFOLLOW"), 0);
        // The user's file keeps what the command's start saved; the backup
        // folder holds that copy and, beside it, the state at the failure.
        EXPECT_EQ(lineCount(drawing), n) << c.what;
        EXPECT_EQ(lineCount(TempFolder() + "autoSave/user.dxf"), n);
        EXPECT_EQ(lineCount(TempFolder() + "autoSave/user_error.dxf"), n + 1);
        EXPECT_EQ(sigil::ReadSaveAsFlag(), 1);  // the copy was the module's own save
        EXPECT_EQ(ed.document()->path(), drawing);
        EXPECT_EQ(sigil::State().currentDrawingPath, drawing);
        EXPECT_EQ(sigil::State().backupCopyPath, TempFolder() + "autoSave/user.dxf");
    }
    EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
}

ZT_INSTANTIATE_ENGINES(CommandExceptionTest);

}  // namespace

namespace {

// The frame's steps in this process, where the frame list can be seen.
TEST(CommandFrameSteps, TheFramesAreCollectedBeforeTheLoginCheckEndsTheCommand) {
    zt::TempDir dir{"sigil-steps"};
    sigiltest::UseFolders(dir.path());
    const std::string path = dir.path() + "/framed.dxf";
    {
        cad::Database db;
        sigiltest::AddFrameBlock(db, "_TOLVA_12_4_84100_59400", {0, 0}, {84100, 59400},
                                 sigiltest::TemplateTwelveTexts("S-01", "甲", "乙"));
        InsertFrame(db, db.modelSpace(), "_TOLVA_12_4_84100_59400", {0, 0}, {{"Flag", "0"}, {"File", "0"}});
        cad::writeDxfFile(db, path);
    }
    zt::WriteFile(TempFolder() + "S12_0.pt", "0 84100 0 59400 100 1\n");
    cad::Host host({});
    ASSERT_EQ(host.editor().openDocument(path), cad::RTNORM);
    sigil::State() = sigil::ModuleState{};
    sigil::State().framesCollected = true;  // the template's files are here already
    sigil::ModuleTemplateList() = {sigiltest::TemplateTwelve()};
    sigil::ClearFrameList();
    ui::TestDriver driver;
    driver.Answer(ui::IDOK);
    bool bodyRan = false;
    sigil::RunStampCommand(sigil::StampCommand::PlaceFrame, [&] { bodyRan = true; });
    EXPECT_FALSE(bodyRan);
    EXPECT_EQ(driver.MessageTexts(), (std::vector<std::string>{kLoginFirst}));
    ASSERT_EQ(sigil::FrameList().size(), 1u);
    EXPECT_EQ(sigil::FrameList()[0].values[1], "S-01");
    EXPECT_EQ(sigil::State().drawingPathVars, path);
    EXPECT_TRUE(fs::exists(TempFolder() + "arxErrorLog.txt"));
    EXPECT_TRUE(fs::exists(TempFolder() + "autoSave/framed.dxf"));
    sigil::ModuleTemplateList().clear();
    sigil::ClearFrameList();
    sigil::State() = sigil::ModuleState{};
}

}  // namespace
