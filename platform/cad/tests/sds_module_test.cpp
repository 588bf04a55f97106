// An IntelliCAD-style module driving the resbuf calls inside the host: its
// commands make a block with an attribute, a reference, a line with extended
// data and an xrecord, read them back through selection sets, and open a
// dialog that the test driver answers; the drawing saves and reads back.
#include <gtest/gtest.h>

#include <cstdlib>

#include "cad/dxf.h"
#include "host.h"
#include "test_util.h"
#include "ui/app.h"
#include "ui/dialog.h"
#include "ui/test_driver.h"
#include "testing/fixtures.h"

namespace {

TEST(SdsModule, CommandsRoundTripThroughEntmakeEntgetAndSsgetAndTheDialogIsDriven) {
    std::string dir = cadtest::tempDir();
    ::setenv("ZUNRO_REGISTRY_DIR", dir.c_str(), 1);
    ::setenv("ZUNRO_TEMP_DIR", dir.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ui::EnsureApplication();
    ui::TestDriver driver;
    driver.OnDialog("CSdsTestDlg", [](ui::Dialog& d) { d.EndDialog(ui::IDCANCEL); });

    cad::Host host({});
    auto& ed = host.editor();
    ed.input().pushScript("sdsmake\n40,50\n张三\nsdscheck\nsdsdlg\n");
    ASSERT_EQ(host.modules().load(zt::BuildDir() + "test-modules/cadtest_sdsapi.so"), cad::RTNORM) << ed.history();
    const std::string& h = ed.history();
    EXPECT_NE(h.find("made\n"), std::string::npos) << h;
    EXPECT_NE(h.find("insert SDSBLK at 40,50 on SDS_REFS\n"), std::string::npos) << h;
    EXPECT_NE(h.find("ATTRIB NAME=张三\n"), std::string::npos) << h;
    EXPECT_NE(h.find("window LINE xdata ZUNRO_SDS tagged 7\n"), std::string::npos) << h;
    EXPECT_NE(h.find("xrecord 张三 1.5\n"), std::string::npos) << h;
    EXPECT_NE(h.find("layer SDS_REFS\n"), std::string::npos) << h;
    EXPECT_NE(h.find("dialog=" + std::to_string(ui::IDCANCEL) + "\n"), std::string::npos) << h;
    EXPECT_EQ(ed.failedCommands(), 0) << h;
    ASSERT_EQ(driver.Dialogs().size(), 1u);
    EXPECT_TRUE(driver.Faults().empty());

    std::string path = dir + "/sds.dxf";
    ASSERT_EQ(ed.saveAs(path), cad::RTNORM);
    auto back = cad::readDxfFile(path);
    cad::BlockTableRecord* blk = back->block("SDSBLK");
    ASSERT_NE(blk, nullptr);
    EXPECT_EQ(blk->entities.size(), 2u);
    cad::BlockReference* ref = nullptr;
    cad::Line* tagged = nullptr;
    for (cad::Handle e : back->modelSpace()->entities) {
        if (auto* r = back->get<cad::BlockReference>(e)) ref = r;
        if (auto* l = back->get<cad::Line>(e)) tagged = l;
    }
    ASSERT_NE(ref, nullptr);
    auto atts = back->attributes(*ref);
    ASSERT_EQ(atts.size(), 1u);
    EXPECT_EQ(atts[0]->text, "张三");
    ASSERT_NE(tagged, nullptr);
    EXPECT_EQ(tagged->xdataFor("ZUNRO_SDS").at(0).value, "tagged");
    auto* xr = back->get<cad::XRecord>(back->namedObjects()->find("SDS_INFO"));
    ASSERT_NE(xr, nullptr);
    EXPECT_EQ(xr->owner, back->namedObjectsHandle());
}

}  // namespace
