// Modules in the host: a module's command driven by the input queue builds
// and saves a drawing; modules keep their own settings; demand loading from
// the registry store; a module's dialog under the test driver; the request
// loop of an IntelliCAD-style module; drafthost --script.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "cad/dxf.h"
#include "cad/modules.h"
#include "host.h"
#include "test_util.h"
#include "ui/app.h"
#include "ui/dialog.h"
#include "ui/test_driver.h"
#include "win/registry.h"
#include "testing/fixtures.h"

namespace {

// Loads modules built for the tests into a host, either in this process or through the drafthost
// program, and checks what they register, print, save and leave behind. The path built here is a
// full one, because the host refuses a bare file name. Most checks go through the editor's
// history, which is cleared after loading where the exact text of a command matters. The fixture
// points the registry store and the temporary directory at the test's own directory, and the
// drafthost processes inherit both settings.
std::string modulePath(const char* name) { return zt::BuildDir() + "test-modules/" + name + ".so"; }

// Both variables are set before a test body builds its Host or starts drafthost, so registry
// entries written by one test do not reach the next.
class ModulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = cadtest::tempDir();
        ::setenv("ZUNRO_REGISTRY_DIR", dir.c_str(), 1);
        ::setenv("ZUNRO_TEMP_DIR", dir.c_str(), 1);
    }
    std::string dir;
};

TEST_F(ModulesTest, BuilderCommandSavesADrawingThatReadsBackWithTheSameObjects) {
    cad::HostOptions opt;
    cad::Host host(opt);
    auto& ed = host.editor();
    ASSERT_EQ(host.modules().load(modulePath("cadtest_builder")), cad::RTNORM) << ed.history();
    // Without this check the empty list after the unload would prove nothing, since it could have
    // been empty all along.
    ASSERT_FALSE(ed.commands().commandsOf("CADTEST_BUILD").empty());

    std::string path = dir + "/built.dxf";
    // One line for each answer: the command, a point, a name and the path to save to. The name is
    // not ASCII on purpose of the later check, which looks for it unchanged in the saved file.
    ed.input().pushScript("buildit\n20,30\n张三\n" + path + "\n");
    EXPECT_EQ(ed.runQueued(), cad::RTNORM) << ed.history();
    EXPECT_EQ(*ed.sysvars().getInt("DWGTITLED"), 1);
    EXPECT_EQ(*ed.sysvars().getString("DWGNAME"), "built.dxf");

    // Pairs of handle and type, sorted on both sides so that the order in which objects are listed
    // does not matter. A handle changed by writing or reading makes the lists differ.
    std::vector<std::pair<cad::Handle, std::string>> before;
    for (auto* o : ed.database()->allObjects()) before.push_back({o->handle, std::string(o->dxfName())});
    std::sort(before.begin(), before.end());

    auto back = cad::readDxfFile(path);
    std::vector<std::pair<cad::Handle, std::string>> after;
    for (auto* o : back->allObjects()) after.push_back({o->handle, std::string(o->dxfName())});
    std::sort(after.begin(), after.end());
    EXPECT_EQ(before, after);

    // The record INFO lies in the dictionary ZUNRO of the drawing, and its value is kept as
    // extended data under the name Zunro.
    auto* xr = back->get<cad::XRecord>(back->subDictionary(back->namedObjects(), "ZUNRO", false)->find("INFO"));
    ASSERT_NE(xr, nullptr);
    EXPECT_EQ(xr->xdataFor("Zunro").at(0).value, "xrec");

    // A second opinion from ezdxf, a DXF library apart from the reader used above. A mistake made
    // alike in writing and reading would pass the comparison of handles but can show here.
    std::string json = cadtest::ezdxfCheck(path);
    EXPECT_NE(json.find("\"errors\": []"), std::string::npos) << json;
    EXPECT_NE(json.find("\"NAME\": \"张三\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"ZUNRO\""), std::string::npos) << json;
    EXPECT_NE(json.find("LWPOLYLINE"), std::string::npos) << json;

    // Unloading takes the module's command group along, so the name typed next is unknown and
    // gives an error.
    EXPECT_TRUE(host.modules().unload("cadtest_builder"));
    EXPECT_TRUE(ed.commands().commandsOf("CADTEST_BUILD").empty());
    EXPECT_EQ(ed.runCommand("buildit"), cad::RTERROR);
}

// Both modules stay loaded in one process while their commands run. If the setting of one were
// shared with the other, the same word would be printed twice instead of alpha and then beta.
TEST_F(ModulesTest, TwoBuildsOfOneModuleKeepTheirOwnSettings) {
    cad::Host host({});
    auto& ed = host.editor();
    ASSERT_EQ(host.modules().load(modulePath("cadtest_setting_a")), cad::RTNORM) << ed.history();
    ASSERT_EQ(host.modules().load(modulePath("cadtest_setting_b")), cad::RTNORM) << ed.history();
    ed.clearHistory();
    EXPECT_EQ(ed.command({"showa"}), cad::RTNORM);
    EXPECT_EQ(ed.command({"SHOWB"}), cad::RTNORM);
    EXPECT_EQ(ed.history(), "setting=alpha\nsetting=beta\n");
}

TEST_F(ModulesTest, ApiVersionMustMatchTheRunningRelease) {
    struct Case {
        cad::Release release;
        const char* module;
        bool loads;
    };
    // The release has to match, not merely be recent enough: the module that loads under R2000 is
    // refused by R2004, and the one for R14 is refused by R2000. Each case builds a new host,
    // since the release is given in its options.
    for (const Case& c : {Case{cad::Release::R2000, "cadtest_setting_a", true},
                          Case{cad::Release::R2004, "cadtest_setting_a", false},
                          Case{cad::Release::R14, "cadtest_r14", true},
                          Case{cad::Release::R2000, "cadtest_r14", false}}) {
        cad::HostOptions opt;
        opt.release = c.release;
        cad::Host host(opt);
        EXPECT_EQ(host.modules().load(modulePath(c.module)) == cad::RTNORM, c.loads) << c.module;
    }
}

TEST_F(ModulesTest, RelativePathsAreRefused) {
    cad::Host host({});
    EXPECT_EQ(host.modules().load("cadtest_setting_a.so"), cad::RTERROR);
    // A refused path must not leave an entry in the list of modules either.
    EXPECT_TRUE(host.modules().modules().empty());
}

TEST_F(ModulesTest, ModuleUnloadingItselfGoesWhenItsCommandReturns) {
    cad::Host host({});
    auto& ed = host.editor();
    ASSERT_EQ(host.modules().load(modulePath("cadtest_setting_a")), cad::RTNORM);
    ed.clearHistory();
    EXPECT_EQ(ed.command({"SHOWA_UNLOAD"}), cad::RTNORM);
    // The command asks for its own unloading and then goes on printing. The module may go only
    // after the command has returned, as its code is still being run until then; the order of the
    // two lines shows this.
    EXPECT_EQ(ed.history(), "still running\nunloaded alpha\n");
    EXPECT_EQ(host.modules().find("cadtest_setting_a"), nullptr);
}

TEST_F(ModulesTest, DemandLoadedModuleLoadsWhenItsCommandIsTyped) {
    namespace reg = win::reg;
    {
        cad::HostOptions opt;
        opt.release = cad::Release::R2004;
        cad::Host host(opt);
        cad::presentReleases("/opt/drafthost/");
    }
    // The keys checked here were written by presentReleases above, whose argument comes back as
    // AcadLocation. They outlast the host of that block, because they are in the registry store.
    std::string vk = cad::versionKey(cad::Release::R2004);
    EXPECT_EQ(reg::QueryString(reg::Hive::LocalMachine, vk, "ProductName"), "AutoCAD 2004");
    EXPECT_EQ(reg::QueryString(reg::Hive::LocalMachine, vk, "AcadLocation"), "/opt/drafthost/");
    EXPECT_TRUE(reg::QueryString(reg::Hive::CurrentUser, "Software\\Autodesk\\AutoCAD\\R16.0", "CurVer").has_value());

    // In the 2004 scheme LOADER names the library directly, and the commands are listed under the
    // application's own key.
    std::string app = vk + "\\Applications\\SETTINGC";
    reg::SetDWord(reg::Hive::LocalMachine, app, "LOADCTRLS", 4);
    reg::SetString(reg::Hive::LocalMachine, app, "LOADER", modulePath("cadtest_setting_c"));
    reg::SetString(reg::Hive::LocalMachine, app + "\\Commands", "SHOWC", "SHOWC");
    // The R14/2000 scheme, through REGPATH.
    std::string vk15 = cad::versionKey(cad::Release::R2000);
    reg::SetDWord(reg::Hive::LocalMachine, vk15 + "\\Applications\\SETTINGA", "LOADCTRLS", 4);
    // REGPATH sends the host to another key, written with two leading backslashes and the name of
    // the hive. Loader and Commands are then found under that key and not under Applications.
    reg::SetString(reg::Hive::LocalMachine, vk15 + "\\Applications\\SETTINGA", "REGPATH",
                   "\\\\HKEY_LOCAL_MACHINE\\" + vk15 + "\\ZunroApps\\SETTINGA");
    // The registry names an .arx file although the library on disk ends in .so. The loop below
    // finds the module under its .so name, so the host has to translate the ending.
    reg::SetString(reg::Hive::LocalMachine, vk15 + "\\ZunroApps\\SETTINGA\\Loader", "MODULE",
                   std::filesystem::path(modulePath("cadtest_setting_a")).replace_extension(".arx").string());
    reg::SetString(reg::Hive::LocalMachine, vk15 + "\\ZunroApps\\SETTINGA\\Commands", "SHOWA", "SHOWA");

    // Runs both schemes through the same steps. After start the module must still be absent;
    // typing its command loads it and runs it in one go, and showc in lower case matches the
    // registered SHOWC.
    for (auto [release, cmd, module, text] :
         {std::tuple{cad::Release::R2004, "showc", "cadtest_setting_c.so", "setting=gamma\n"},
          std::tuple{cad::Release::R2000, "SHOWA", "cadtest_setting_a.so", "setting=alpha\n"}}) {
        cad::HostOptions opt;
        opt.release = release;
        cad::Host host(opt);
        ASSERT_TRUE(host.start());
        EXPECT_EQ(host.modules().find(module), nullptr) << "loaded before its command";
        host.editor().clearHistory();
        EXPECT_EQ(host.editor().command({cmd}), cad::RTNORM) << host.editor().history();
        EXPECT_NE(host.modules().find(module), nullptr);
        EXPECT_EQ(host.editor().history(), text);
    }
}

TEST_F(ModulesTest, ModuleDialogIsAnsweredByTheTestDriver) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt picks its platform when the application is created, so the offscreen setting has to be in
    // place before this call.
    ui::EnsureApplication();
    ui::TestDriver driver;
    // The driver finds the dialog by its class name and ends it from inside, so the module's call
    // returns with IDOK, the number it then prints.
    driver.OnDialog("CCadTestDlg", [](ui::Dialog& d) { d.EndDialog(ui::IDOK); });
    cad::Host host({});
    ASSERT_EQ(host.modules().load(modulePath("cadtest_dialog")), cad::RTNORM) << host.editor().history();
    host.editor().clearHistory();
    EXPECT_EQ(host.editor().command({"showdlg"}), cad::RTNORM);
    EXPECT_EQ(host.editor().history(), "dialog=" + std::to_string(ui::IDOK) + "\n");
    ASSERT_EQ(driver.Dialogs().size(), 1u);
    EXPECT_EQ(driver.Dialogs()[0].caption, "测试");
    EXPECT_TRUE(driver.Faults().empty());
}

// A script cannot answer a dialog or a box: the command gets it dismissed at
// once, the host names the command and what it asked on standard error, and
// the rest of the script (here a line and a save) is not run.
TEST_F(ModulesTest, ScriptStopsAtADialogOrAMessageBox) {
    // For each command, what the host must name on standard error and the result the module prints
    // when its question is dismissed: 2 for the dialog, 7 for the box.
    const struct {
        const char* command;
        const char* asked;
        const char* answer;
    } cases[] = {
        {"SHOWDLG", "dialog 测试", "dialog=2"},
        {"SHOWMSG", "message 提示: 继续吗?", "message=7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const std::string script = dir + "/ask.scr", out = dir + "/ask.dxf";
        // Both cases save to the same path, so a file found after the run can only come from that
        // run.
        std::remove(out.c_str());
        cadtest::writeFile(script, std::string(c.command) + "\nline\n0,0\n10,10\n\nsaveas\n\n" + out + "\n");
        // The time limit keeps a dialog that is never dismissed from blocking the test. Its exit
        // status differs from the 1 expected below, so a hang cannot pass for a proper stop. The
        // two outputs go to separate files because the question is looked for in one and the
        // answer in the other.
        const std::string cmd = "timeout 60 " + zt::BinDir() + "drafthost --no-registered --load '" +
                                modulePath("cadtest_dialog") + "' --script '" + script + "' >'" + dir +
                                "/log.txt' 2>'" + dir + "/err.txt'";
        const int status = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1) << cadtest::readFile(dir + "/log.txt");
        const std::string err = cadtest::readFile(dir + "/err.txt");
        EXPECT_NE(err.find(c.command), std::string::npos) << err;
        EXPECT_NE(err.find(c.asked), std::string::npos) << err;
        EXPECT_NE(cadtest::readFile(dir + "/log.txt").find(c.answer), std::string::npos);
        EXPECT_FALSE(std::ifstream(out).good()) << "the script went on after the dialog";
    }
}

TEST_F(ModulesTest, SdsModuleRunsItsRequestLoopInsideTheHost) {
    cad::Host host({});
    auto& ed = host.editor();
    struct Watch : cad::EditorReactor {
        std::vector<std::string> events;
        void commandWillStart(const std::string& n) override { events.push_back("start " + n); }
        void commandEnded(const std::string& n) override { events.push_back("end " + n); }
        void commandFailed(const std::string& n) override { events.push_back("failed " + n); }
    } watch;
    ed.addReactor(&watch);
    // The loop runs the host inside its wait: the queued input runs during the load.
    ed.input().pushScript("sdshello\nWorld\nsdsfail\nsdsbad\nzoom\ne\n");
    // When load returns, the module has worked through the queue, ended its loop and been
    // unloaded. This is why the checks at the end find neither the module nor its command.
    EXPECT_EQ(host.modules().load(modulePath("cadtest_sds")), cad::RTNORM);
    EXPECT_EQ(ed.history().find("\nsds module loaded.\n"), 0u) << ed.history();
    EXPECT_NE(ed.history().find("hello World\n"), std::string::npos);
    EXPECT_NE(ed.history().find("Received nonexistent function code.\n"), std::string::npos);
    EXPECT_NE(ed.history().find("sds module unloading\n"), std::string::npos);
    // World has no event of its own, as it answers the prompt of SDSHELLO. The two failures do not
    // end the loop: the ZOOM queued after them still runs.
    EXPECT_EQ(watch.events, (std::vector<std::string>{"start SDSHELLO", "end SDSHELLO", "start SDSFAIL", "failed SDSFAIL",
                                                      "start SDSBAD", "failed SDSBAD", "start ZOOM", "end ZOOM"}));
    EXPECT_EQ(host.modules().find("cadtest_sds"), nullptr);
    EXPECT_EQ(ed.commands().lookup("sdshello"), nullptr);
    ed.removeReactor(&watch);
}

TEST_F(ModulesTest, DrafthostScriptOpensRunsCommandsAndSaves) {
    std::string in = dir + "/in.dxf", out = dir + "/out.dxf", script = dir + "/run.scr";
    {
        cad::Database db;
        auto c = std::make_unique<cad::Circle>();
        c->center = {10, 10, 0};
        c->radius = 5;
        db.appendEntity(std::move(c));
        cad::writeDxfFile(db, in);
    }
    // Copies the circle by 100 in x, then draws an ellipse with PELLIPSE at 1, giving its second
    // half axis as the number 5 instead of a point. The empty lines are Enter: one ends the
    // selection, the other accepts a default of saveas.
    cadtest::writeFile(script, "copy\nall\n\n0,0\n100,0\nsetvar\nPELLIPSE\n1\nellipse\nc\n50,50\n60,50\n5\n"
                               "cmdecho\noff\nsaveas\n\n" + out + "\n");
    std::string cmd = zt::BinDir() + "drafthost --release 2000 --open '" + in + "' --script '" + script + "' >'" +
                      dir + "/log.txt' 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cadtest::readFile(dir + "/log.txt");
    auto db = cad::readDxfFile(out);
    int circles = 0, polylines = 0;
    for (cad::Handle h : db->modelSpace()->entities) {
        // get returns null for an object of another type, so it serves as the type test. The
        // circle and its copy make 2, and the ellipse counts as the one polyline.
        if (db->get<cad::Circle>(h)) ++circles;
        if (db->get<cad::LwPolyline>(h)) ++polylines;
    }
    EXPECT_EQ(circles, 2);
    EXPECT_EQ(polylines, 1);

    cadtest::writeFile(script, "nosuchcommand\n");
    cmd = zt::BinDir() + "drafthost --script '" + script + "' >/dev/null 2>&1";
    // An unknown command in a script must show in the exit status, so that a calling program
    // notices it without reading the output.
    EXPECT_NE(std::system(cmd.c_str()), 0);
}

}  // namespace
