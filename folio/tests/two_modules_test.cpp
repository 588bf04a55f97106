// The stamp module and the catalogue module in one host process: each keeps
// its own data-access values, here the catalog it opens when config.ini names
// none (the stamp module's "Zunro1.6", the catalogue module's "Zunro21").
#include <filesystem>

#include "adodb/adodb.h"
#include "cad/editor.h"
#include "folio_support.h"
#include "host.h"
#include "shell/command_frame.h"
#include "testing/system_catalog.h"
#include "ui/dialog.h"
#include "ui/test_driver.h"

namespace {

namespace fs = std::filesystem;

TEST(TwoModules, EachModuleOpensItsOwnDefaultCatalog) {
    zt::SystemCatalog catalog(zt::EngineKind::Sqlite);
    ASSERT_TRUE(catalog.available());
    catalog.isolate();
    const std::string folder = catalog.server().substr(std::string("sqlite:").size());
    const std::string original = folder + "/" + catalog.catalog() + ".sqlite";
    // The user is known in the catalogue module's catalog only.
    catalog.execRaw("INSERT INTO users (userid, firstname, loginname, priority) VALUES (901, '王五', 'w', 1)");
    adodb::DrainPool();
    fs::copy_file(original, folder + "/Zunro21.sqlite");
    catalog.execRaw("DELETE FROM users WHERE userid = 901");
    fs::copy_file(original, folder + "/Zunro1.6.sqlite");
    zt::WriteDatabaseConfig(catalog.configDir(), catalog.server(), "", "dalvecer", "x");
    foliotest::LogIn(901);

    zt::TempDir dir{"folio-two"};
    const std::string drawing = dir.path() + "/plan.dxf";
    foliotest::WriteDrawing(drawing);
    cad::Host host({});
    auto& ed = host.editor();
    ASSERT_EQ(host.modules().load(foliotest::PluginPath("Sigil2000.so")), cad::RTNORM) << ed.history();
    ASSERT_EQ(host.modules().load(foliotest::PluginPath("FolioArx2000.so")), cad::RTNORM) << ed.history();
    ASSERT_EQ(ed.openDocument(drawing), cad::RTNORM);
    ui::TestDriver driver;
    driver.OnDialog("CSendMsgDlg", [](ui::Dialog& d) { d.PressButton(ui::IDCANCEL); });
    for (int round = 0; round < 2; ++round) {
        driver.ClearMessages();
        ASSERT_EQ(ed.runCommand("ZMSG"), cad::RTNORM) << ed.history();
        EXPECT_TRUE(driver.Messages().empty()) << driver.MessageTexts().front();
        driver.Answer(ui::IDOK);
        ASSERT_EQ(ed.runCommand("FSTAMP"), cad::RTNORM) << ed.history();
        EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{"在使用此命令之前,需要首先登陆系统"}) << round;
    }
    EXPECT_TRUE(host.modules().unload("FolioArx2000.so"));
    EXPECT_TRUE(host.modules().unload("Sigil2000.so"));
    adodb::DrainPool();
}

}  // namespace
