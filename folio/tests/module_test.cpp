// The module inside a headless host: what each build registers, the finder
// that decides FILESTAMP, unload and reload, and the drawing name the
// reactor follows.
#include <algorithm>
#include <filesystem>

#include "cad/editor.h"
#include "folio_support.h"
#include "host.h"
#include "shell/login_values.h"
#include "shell/module.h"
#include "testing/fixtures.h"
#include "ui/test_driver.h"

namespace {

namespace fs = std::filesystem;
using foliotest::Install;
using foliotest::TestModulePath;

// Loads the builds of the module into headless hosts and compares the commands in the group TOLVAR
// with the set expected for each release and finder. The helpers return sorted names, so the order
// of registration does not matter but a doubled command does. The first two tests load the plug-in
// files, the first of them from freshly installed folders. The last calls the module's start and
// end functions directly in the test process, so that it can read folio::State and follow the
// drawing name.
std::vector<std::string> registered(cad::Editor& ed) {
    std::vector<std::string> names;
    for (const auto* cmd : ed.commands().commandsOf("TOLVAR")) {
        EXPECT_EQ(cmd->globalName, cmd->localName);
        EXPECT_EQ(cmd->flags, cad::ACRX_CMD_TRANSPARENT) << cmd->globalName;
        names.push_back(cmd->globalName);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// The commands expected of each build. The cases add MKXREF and GETXREF for the 2000 build, and
// FILESTAMP wherever a finder is installed.
const std::vector<std::string> kCommon = {"ZADD",    "ZMSG",    "ZINTER",  "ZLIST",   "ZDOC",    "COSTAMP",
                                          "FOSTAMP", "mkLayers", "mkAudit", "AUSTYLE", "SHAUDIT", "COMXREF",
                                          "mdAudit", "auStamp", "updateDwg"};

// Works on a copy, so kCommon itself stays as it is, and sorts the result to match what registered
// returns.
std::vector<std::string> with(std::vector<std::string> base, std::initializer_list<const char*> more) {
    for (const char* m : more) base.push_back(m);
    return sorted(base);
}

class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override { foliotest::UseFolders(dir.path()); }
    zt::TempDir dir{"folio-module"};
    ui::TestDriver driver;
};

TEST_F(ModuleTest, EachBuildRegistersItsCommandsAndFileStampOnlyBesideAFinder) {
    struct Case {
        cad::Release release;
        const char* plugin;
        const char* finder;  // the test module standing beside it as SigilFnd.so
        std::vector<std::string> commands;
    };
    const std::string finder = foliotest::PluginPath("SigilFnd.so");
    const std::string partial = TestModulePath("foliotest_partial_finder.so");
    const Case cases[] = {
        {cad::Release::R2000, "FolioArx2000.so", nullptr, with(kCommon, {"MKXREF", "GETXREF"})},
        {cad::Release::R2000, "FolioArx2000.so", "full", with(kCommon, {"MKXREF", "GETXREF", "FILESTAMP"})},
        // A finder without one of its exports still binds.
        {cad::Release::R2000, "FolioArx2000.so", "partial", with(kCommon, {"MKXREF", "GETXREF", "FILESTAMP"})},
        {cad::Release::R2004, "FolioArx2004.so", "full", with(kCommon, {"FILESTAMP"})},
        {cad::Release::R2004, "FolioArx2004.so", nullptr, sorted(kCommon)},
        {cad::Release::R14, "FolioArx.so", "full", with(kCommon, {"FILESTAMP"})},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::vector<std::pair<std::string, std::string>> beside;
        // Either finder is installed under the name SigilFnd.so, so the two cases differ only in
        // what the file exports.
        if (c.finder) beside.push_back({std::string(c.finder) == "full" ? finder : partial, "SigilFnd.so"});
        // The counter gives each case a folder of its own; a finder from an earlier case would
        // otherwise still lie beside the plug-in.
        const std::string plugin = Install(dir.path() + "/install" + std::to_string(++n), c.plugin, beside);
        cad::HostOptions opt;
        opt.release = c.release;
        cad::Host host(opt);
        auto& ed = host.editor();
        ASSERT_EQ(host.modules().load(plugin), cad::RTNORM) << ed.history();
        EXPECT_EQ(registered(ed), c.commands) << c.plugin << " " << (c.finder ? c.finder : "no finder");
        if (!c.finder) {
            // A command that was not registered is an error for the editor, not a silent success.
            EXPECT_EQ(ed.runCommand("FILESTAMP"), cad::RTERROR);
        }
        // Unloaded and loaded again, every command is there once.
        EXPECT_TRUE(host.modules().unload(c.plugin));
        EXPECT_TRUE(ed.commands().commandsOf("TOLVAR").empty());
        ASSERT_EQ(host.modules().load(plugin), cad::RTNORM);
        // Names left over from the first load would appear twice in the list and fail the
        // comparison.
        EXPECT_EQ(registered(ed), c.commands) << c.plugin << " reloaded";
        EXPECT_TRUE(host.modules().unload(c.plugin));
    }
    EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
}

TEST_F(ModuleTest, TheR14BuildOnlyRefusesTheReviewCommands) {
    cad::HostOptions opt;
    opt.release = cad::Release::R14;
    cad::Host host(opt);
    auto& ed = host.editor();
    ASSERT_EQ(host.modules().load(foliotest::PluginPath("FolioArx.so")), cad::RTNORM) << ed.history();
    ASSERT_EQ(ed.newDocument(), cad::RTNORM);
    for (const char* cmd : {"mkAudit", "AUSTYLE", "SHAUDIT", "COMXREF", "mdAudit", "auStamp", "updateDwg"}) {
        // The log is removed before each command, so a file found afterwards can only come from
        // that command.
        fs::remove(foliotest::TempFolder() + "arxErrorLog.txt");
        driver.ClearMessages();
        // Supplies the answer to the message box that the refusal puts up.
        driver.Answer(ui::IDOK);
        EXPECT_EQ(ed.runCommand(cmd), cad::RTNORM) << cmd;
        EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{folio::kR14ReviewRefusal}) << cmd;
        // Not even the frame runs.
        EXPECT_FALSE(fs::exists(foliotest::TempFolder() + "arxErrorLog.txt")) << cmd;
    }
    EXPECT_TRUE(host.modules().unload("FolioArx.so"));
}

TEST_F(ModuleTest, TheDrawingNameFollowsTheWorkingDrawingOnly) {
    cad::Host host({});
    auto& ed = host.editor();
    // The state belongs to the whole process, so it is set back before the test and again at its
    // end.
    folio::State() = folio::ModuleState{};
    // Called directly rather than by loading a plug-in.
    folio::InitApplication();
    const std::string first = dir.path() + "/first.dxf", second = dir.path() + "/second.dxf";
    foliotest::WriteDrawing(first);
    ASSERT_EQ(ed.openDocument(first), cad::RTNORM);
    EXPECT_EQ(folio::State().currentDrawingName, first);
    ASSERT_EQ(ed.saveAs(second), cad::RTNORM);
    EXPECT_EQ(folio::State().currentDrawingName, second);
    // A drawing read in the background is no working drawing.
    cad::Database background;
    // Reported by hand for a database that the editor does not have open, so the name must stay at
    // the second drawing.
    folio::OnDrawingNamed(&background, dir.path() + "/background.dxf");
    EXPECT_EQ(folio::State().currentDrawingName, second);
    folio::UnloadApplication();
    EXPECT_TRUE(ed.commands().commandsOf("TOLVAR").empty());
    // Saving under the first name again would change the stored name if the reactor were still
    // attached.
    ASSERT_EQ(ed.saveAs(first), cad::RTNORM);
    EXPECT_EQ(folio::State().currentDrawingName, second);  // the reactor is gone
    folio::State() = folio::ModuleState{};
}

}  // namespace
