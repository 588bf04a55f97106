// Every dialog the module's commands open in the host, and every box they
// show, reads whole at the platform's default font.
#include <gtest/gtest.h>

#include <string>

#include "cad/editor.h"
#include "folio_support.h"
#include "host.h"
#include "shell/module.h"
#include "testing/data_layer_test.h"
#include "testing/fixtures.h"
#include "testing/fit_watch.h"
#include "ui/app.h"
#include "ui/test_driver.h"

namespace {

// Runs twelve module commands in a host that has the plugin loaded and a drawing open, while a
// watcher checks the texts of the dialogs they bring up. SetUp seeds a user, a project and the
// assignment between them, logs that user in and resets the module state before the plugin loads.
// TearDown unloads the plugin first and resets the state after it.
class FolioDialogFit : public zt::DataLayerTest {
protected:
    void SetUp() override {
        zt::DataLayerTest::SetUp();
        // A skip raised in the base SetUp returns only from that function, so this stops the
        // seeding too.
        if (IsSkipped()) return;
        sql("INSERT INTO users (userid, firstname, loginname, priority, specialty) VALUES "
            "(702, '李工', 'li', 1, 1)");
        sql("INSERT INTO projects (id, name, pstatus) VALUES (40, '示范工程综合办公楼', 0)");
        sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (40, 702, 1, 1)");
        ui::EnsureApplication();
        foliotest::LogIn(702);
        foliotest::MakeBackupFolder();
        folio::State() = folio::ModuleState{};
        foliotest::WriteDrawing(drawing, 0);
        ASSERT_EQ(host.modules().load(foliotest::PluginPath("FolioArx2000.so")), cad::RTNORM)
            << host.editor().history();
        ASSERT_EQ(host.editor().openDocument(drawing), cad::RTNORM);
    }
    void TearDown() override {
        if (!IsSkipped()) host.modules().unload("FolioArx2000.so");
        folio::State() = folio::ModuleState{};
        zt::DataLayerTest::TearDown();
    }
    zt::TempDir dir{"folio-fit"};
    // Initialised from dir, which therefore has to be declared above it.
    std::string drawing = dir.file("work.dxf");
    ui::TestDriver driver;
    cad::Host host{cad::HostOptions{}};
};

TEST_P(FolioDialogFit, EveryCommandsDialogShowsItsTextsWhole) {
    zt::FitWatch watch(driver);
    auto& ed = host.editor();
    // Each command once, its dialogs cancelled and its prompts ended by an
    // empty line.
    for (const char* command : {"ZMSG", "ZINTER", "ZLIST", "ZDOC", "mkLayers", "mkAudit", "AUSTYLE", "SHAUDIT",
                                "COMXREF", "COSTAMP", "FOSTAMP", "FILESTAMP"}) {
        for (int i = 0; i < 4; ++i) ed.input().pushEnter();
        ed.runCommand(command);
        // Drops the empty lines a command left unread, so they cannot answer the next command's
        // prompts.
        ed.input().clear();
    }
    watch.Report();
    // Keeps the test from passing merely because no dialog opened.
    EXPECT_GE(watch.seen().size(), 3u);
}

ZT_INSTANTIATE_ENGINES(FolioDialogFit);

}  // namespace
