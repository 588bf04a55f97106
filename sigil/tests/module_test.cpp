// The stamp module inside a headless host: its commands, the automatic-save
// setting, the saves it follows and the layer locks of its commands.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "cad/editor.h"
#include "host.h"
#include "sigil_support.h"
#include "testing/fixtures.h"
#include "ui/test_driver.h"
#include "win/paths.h"
#include "win/registry.h"

namespace {

namespace fs = std::filesystem;
namespace reg = win::reg;
using sigiltest::PluginPath;

// A null argument leaves that value unwritten, so a caller can build a key that lacks one of the
// two values; the key itself is created either way. Values from an earlier call are not cleared,
// so a caller that loops over cases has to delete the key first.
void setAutoSave(const char* on, const char* minutes) {
    const char* key = "SOFTWARE\\Tolvar\\Zunro\\AutoSave";
    reg::CreateKey(reg::Hive::LocalMachine, key);
    if (on) reg::SetString(reg::Hive::LocalMachine, key, "bAutoSave", on);
    if (minutes) reg::SetString(reg::Hive::LocalMachine, key, "ZunroSaveTime", minutes);
}

// Members are built before SetUp runs, so the temporary folder already exists when its path is
// handed to UseFolders.
class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        sigiltest::UseFolders(dir.path());
    }
    zt::TempDir dir{"sigil-module"};
};

// Loads each build into a host of the matching release and checks three stages in order: the
// commands it registers, one command answering, and the group being gone after unload.
TEST_F(ModuleTest, EachBuildRegistersTheSevenCommandsAndUnloadRemovesThem) {
    struct Case {
        cad::Release release;
        const char* plugin;
    };
    for (const Case& c : {Case{cad::Release::R14, "Sigil.so"}, Case{cad::Release::R2000, "Sigil2000.so"},
                          Case{cad::Release::R2004, "Sigil2004.so"}}) {
        cad::HostOptions opt;
        opt.release = c.release;
        // A new host for each build, so commands registered by the previous one cannot satisfy the
        // comparison.
        cad::Host host(opt);
        auto& ed = host.editor();
        ASSERT_EQ(host.modules().load(PluginPath(c.plugin)), cad::RTNORM) << c.plugin << ed.history();
        std::vector<std::pair<std::string, std::string>> names;
        for (const auto* cmd : ed.commands().commandsOf("TOLVA_STAMP")) names.push_back({cmd->localName, cmd->globalName});
        // Sorting makes the comparison independent of registration order. The order is by byte
        // value, capitals before small letters: "FSTAMP" comes before "Folio" because 'S' is less
        // than 'o', and "zCopy" comes last. The list below has to keep that order.
        std::sort(names.begin(), names.end());
        const std::vector<std::pair<std::string, std::string>> want{
            {"CSTAMP", "TOLVA_CSTAMP"}, {"FSTAMP", "TOLVA_FSTAMP"}, {"Folio", "TOLVA_BOOKSHELF"},
            {"MSTAMP", "TOLVA_MSTAMP"}, {"STAMP", "TOLVA_STAMP"},   {"ZUNROER", "TOLVA_ZUNROER"},
            {"zCopy", "TOLVA_ZCOPY"}};
        EXPECT_EQ(names, want) << c.plugin;
        // Compared for equality, so an additional flag fails as surely as a missing one.
        EXPECT_EQ(ed.commands().lookupGlobal("TOLVA_MSTAMP")->flags, cad::ACRX_CMD_USEPICKSET | cad::ACRX_CMD_REDRAW);
        // Nobody is logged in: the command answers with its message.
        ui::TestDriver driver;
        // The answer has to be in place before runCommand, because the message box opens and must
        // be closed during that call.
        driver.Answer(ui::IDOK);
        EXPECT_EQ(ed.runCommand("CSTAMP"), cad::RTNORM) << ed.history();
        EXPECT_EQ(driver.Messages().size(), 1u) << c.plugin;
        EXPECT_TRUE(host.modules().unload(c.plugin));
        EXPECT_TRUE(ed.commands().commandsOf("TOLVA_STAMP").empty()) << c.plugin;
        EXPECT_EQ(ed.runCommand("FSTAMP"), cad::RTERROR);
    }
}

// Covers the values that decide the interval: "1" with 25 minutes gives 25, "1" without minutes
// gives 5, and "0", "2" or no switch at all leave the host's 10.
TEST_F(ModuleTest, SaveTimeFollowsTheAutoSaveSettingAndComesBackAtUnload) {
    struct Case {
        const char* on;
        const char* minutes;
        // SAVETIME expected between load and unload; before and after, it is 10 in each case.
        int whileLoaded;
    };
    // The host starts with SAVETIME 10.
    for (const Case& c : {Case{"1", "25", 25}, Case{"1", nullptr, 5}, Case{"0", "25", 10}, Case{"2", "25", 10},
                          Case{nullptr, "25", 10}}) {
        // Without this the second case, which writes no minutes, would still find the "25" of the
        // first and not reach the default of 5.
        reg::DeleteKey(reg::Hive::LocalMachine, "SOFTWARE\\Tolvar\\Zunro\\AutoSave");
        setAutoSave(c.on, c.minutes);
        cad::Host host({});
        auto& ed = host.editor();
        ASSERT_EQ(*ed.sysvars().getInt("SAVETIME"), 10);
        // The second round loads into the same host, so a value remembered wrongly from the first
        // load and unload would show here.
        for (int round = 0; round < 2; ++round) {
            ASSERT_EQ(host.modules().load(PluginPath("Sigil2000.so")), cad::RTNORM) << ed.history();
            EXPECT_EQ(*ed.sysvars().getInt("SAVETIME"), c.whileLoaded) << (c.on ? c.on : "-") << " round " << round;
            EXPECT_TRUE(host.modules().unload("Sigil2000.so"));
            EXPECT_EQ(*ed.sysvars().getInt("SAVETIME"), 10);
        }
    }
}

TEST_F(ModuleTest, WithoutTheAutoSaveKeySaveTimeIsLeftAlone) {
    cad::Host host({});
    auto& ed = host.editor();
    // 42 differs from the host's 10 and from the default of 5, so a write by the module on load
    // would be noticed.
    ed.sysvars().set("SAVETIME", 42);
    ASSERT_EQ(host.modules().load(PluginPath("Sigil2000.so")), cad::RTNORM);
    EXPECT_EQ(*ed.sysvars().getInt("SAVETIME"), 42);
    // Changed while the module is loaded. After unload it must still be 7: with no setting applied
    // there is nothing to put back, neither 42 nor 10.
    ed.sysvars().set("SAVETIME", 7);
    EXPECT_TRUE(host.modules().unload("Sigil2000.so"));
    EXPECT_EQ(*ed.sysvars().getInt("SAVETIME"), 7);
}

TEST_F(ModuleTest, LayerLocksComeBackByNameAfterACommand) {
    cad::Host host({});
    auto& ed = host.editor();
    ASSERT_EQ(ed.newDocument(), cad::RTNORM);
    // Saved before the module is loaded, so this save does not pass through the module.
    ASSERT_EQ(ed.saveAs(dir.path() + "/layers.dxf"), cad::RTNORM);
    auto* db = ed.database();
    for (const char* name : {"A", "B", "C"}) db->addLayer(name);
    // Bit 4 of the layer flags is the lock that isLocked reads. B stays unlocked, so a command
    // that ended by locking every layer would fail as well as one that left them all open.
    db->layer("A")->flags |= 4;
    db->layer("C")->flags |= 4;
    ASSERT_EQ(host.modules().load(PluginPath("Sigil2000.so")), cad::RTNORM);
    ui::TestDriver driver;
    // The commands share one database, so each starts from the locks the one before it left
    // behind.
    for (const char* cmd : {"STAMP", "FSTAMP", "MSTAMP"}) {
        driver.Answer(ui::IDOK);  // nobody is logged in
        EXPECT_EQ(ed.runCommand(cmd), cad::RTNORM) << ed.history();
        EXPECT_TRUE(db->layer("A")->isLocked()) << cmd;
        EXPECT_FALSE(db->layer("B")->isLocked()) << cmd;
        EXPECT_TRUE(db->layer("C")->isLocked()) << cmd;
    }
}

// Uses a named pipe as the sign of life: the started script writes a word into it and the test
// waits for that word. Afterwards the same host is asked for a program that is absent and for one
// that cannot be run.
TEST_F(ModuleTest, LauncherStartsTheProgramBesideTheModuleAndTellsWhenItCannot) {
    // A copy of the plug-in in a folder of its own, with the programs beside it.
    const std::string folder = dir.path() + "/install/";
    fs::create_directories(folder);
    fs::copy_file(PluginPath("Sigil2000.so"), folder + "Sigil2000.so");
    const std::string fifo = dir.path() + "/started";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    {
        std::ofstream script(folder + "Zunroer");
        script << "#!/bin/sh\necho zunroer > '" << fifo << "'\n";
    }
    // The script needs the execute permission, which a file made through ofstream does not get.
    fs::permissions(folder + "Zunroer", fs::perms::owner_all);

    cad::Host host({});
    auto& ed = host.editor();
    ASSERT_EQ(host.modules().load(folder + "Sigil2000.so"), cad::RTNORM) << ed.history();
    // Opened before the command runs. O_NONBLOCK lets the open return although there is no writer
    // yet, and the script's own open then finds a reader instead of waiting for one.
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    ui::TestDriver driver;
    ed.clearHistory();
    EXPECT_EQ(ed.runCommand("ZUNROER"), cad::RTNORM);
    pollfd p{fd, POLLIN, 0};
    // The script is a separate process and may write after the command has returned, so the test
    // waits, for a minute at the longest.
    ASSERT_EQ(::poll(&p, 1, 60000), 1) << "the program did not start";
    char buf[16] = {};
    // One byte is held back so that the zeroed buffer stays terminated for the string comparison.
    EXPECT_GT(::read(fd, buf, sizeof buf - 1), 0);
    EXPECT_STREQ(buf, "zunroer\n");
    ::close(fd);
    EXPECT_TRUE(driver.Messages().empty());

    // A program that is not there, and one that is there but cannot run.
    struct Case {
        const char* command;
        // Whether the program file is created before the command. The absent case has to come
        // first, since the file stays in the folder once written.
        bool present;
        std::string message;
    } cases[] = {
        {"Folio", false, "找不到程序 " + folder + "Folio !"},
        {"Folio", true, "启动程序 " + folder + "Folio 失败!"},
    };
    for (const Case& c : cases) {
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before the command runs. It has no execute permission, which makes the start fail
        // although the file is found.
        if (c.present) std::ofstream(folder + "Folio") << "not a program\n";
        driver.ClearMessages();
        driver.Answer(ui::IDOK);
        EXPECT_EQ(ed.runCommand(c.command), cad::RTNORM);
        // An assertion that stops the test, because the next line reads the first message.
        ASSERT_EQ(driver.MessageTexts(), std::vector<std::string>{c.message});
        EXPECT_EQ(driver.Messages()[0].caption, "Dalvec");
    }
    EXPECT_TRUE(host.modules().unload("Sigil2000.so"));
}

// Saves with a logged-in user whose local work folder is set.
class SaveTest : public zt::DataLayerTest {
protected:
    void SetUp() override {
        zt::DataLayerTest::SetUp();
        // A skip inside the base SetUp returns from that function alone, so this one has to stop
        // by itself before it touches the database.
        if (IsSkipped()) return;
        sql("INSERT INTO users (userid, firstname, loginname, priority) VALUES (901, '李四', 'lisi', 0)");
        reg::SetString(reg::Hive::LocalMachine, "SOFTWARE\\Tolvar\\Zunro\\UID", "", "901");
        work = dir.path() + "/work";
        // The value's name is the user id, so the path applies to the user named under UID above.
        reg::SetString(reg::Hive::LocalMachine, "SOFTWARE\\Tolvar\\Zunro\\localWorkPath", "901", work);
        // The folder name contains the first name from the users row, so it has to match the row
        // inserted above.
        copies = work + "/Zunro Local Work Directory(李四)/临时工作目录/";
        temp = win::GetTolvarTempDir();
    }
    zt::TempDir dir{"sigil-save"};
    // work is the configured root and is not created here; copies is the folder below it where
    // user saves should appear; temp is the root of the automatic-save backups.
    std::string work, copies, temp;
};

TEST_P(SaveTest, OwnSavesAreNotCopiedUserSavesAreAndAutoSavesGoToTheBackup) {
    setAutoSave("1", "3");
    cad::Host host({});
    auto& ed = host.editor();
    cad::ManualClock clock;
    // With a manual clock the save interval passes when the test says so, without waiting.
    ed.setClock(&clock);
    ed.sysvars().set("SAVEFILEPATH", dir.path());
    ASSERT_EQ(host.modules().load(PluginPath("Sigil2000.so")), cad::RTNORM) << ed.history();
    ASSERT_EQ(ed.newDocument(), cad::RTNORM);

    // The module's own save: the flag is cleared and nothing is copied.
    reg::SetString(reg::Hive::LocalMachine, "SOFTWARE\\Tolvar\\Zunro\\SaveAs", "", "1");
    ASSERT_EQ(ed.saveAs(dir.path() + "/own.dxf"), cad::RTNORM) << ed.history();
    EXPECT_FALSE(fs::exists(copies + "own.dxf"));
    // The flag covers one save. Were it still "1", the next save would count as the module's own
    // too and would not be copied.
    EXPECT_EQ(reg::QueryString(reg::Hive::LocalMachine, "SOFTWARE\\Tolvar\\Zunro\\SaveAs", ""), "0");

    // The user's save.
    ASSERT_EQ(ed.saveAs(dir.path() + "/site.plan.dxf"), cad::RTNORM);
    EXPECT_TRUE(fs::exists(copies + "site.plan.dxf"));

    // An automatic save is no user save: it is backed up, not copied.
    ed.addEntity(std::make_unique<cad::Line>());
    ed.markModified();
    // Four minutes exceed the interval of 3 set at the start, so the timer is due at the next
    // poll.
    clock.advance(std::chrono::minutes(4));
    ASSERT_TRUE(ed.pollTimers());
    const std::string autosaved = cad::Editor::autosaveName(dir.path(), "site.plan.dxf");
    // stem() drops just the last extension, so the inner dot of the drawing name survives, and the
    // backup then gets .dxf in place of the automatic save's own extension.
    const std::string backup = temp + "autoSave/" + fs::path(autosaved).stem().string() + ".dxf";
    EXPECT_TRUE(fs::exists(backup)) << backup;
    EXPECT_FALSE(fs::exists(copies + fs::path(autosaved).stem().string() + ".dxf"));

    // The next user save removes the backup copy.
    ASSERT_EQ(ed.save(), cad::RTNORM);
    EXPECT_FALSE(fs::exists(backup));
    EXPECT_TRUE(host.modules().unload("Sigil2000.so"));
}

// User 77 has a work path in the registry but no users row, so there is no first name to build the
// folder from. The save itself still succeeds, and not even the root folder appears.
TEST_P(SaveTest, AUserWhoNamesNoUserRowHasNoLocalWorkFolder) {
    reg::SetString(reg::Hive::LocalMachine, "SOFTWARE\\Tolvar\\Zunro\\UID", "", "77");
    reg::SetString(reg::Hive::LocalMachine, "SOFTWARE\\Tolvar\\Zunro\\localWorkPath", "77", work);
    cad::Host host({});
    auto& ed = host.editor();
    ASSERT_EQ(host.modules().load(PluginPath("Sigil2000.so")), cad::RTNORM);
    ASSERT_EQ(ed.newDocument(), cad::RTNORM);
    ASSERT_EQ(ed.saveAs(dir.path() + "/a.dxf"), cad::RTNORM);
    EXPECT_FALSE(fs::exists(work));
}

// Tests written with TEST_P run only for the parameters an instantiation supplies, so without this
// line the suite would have no cases.
ZT_INSTANTIATE_ENGINES(SaveTest);

}  // namespace
