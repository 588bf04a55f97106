// The real host program, headless with a script: ZADD of the 2000 build
// walks its prompts, and the frame leaves its log and backup.
#include <filesystem>

#include "folio_support.h"
#include "testing/fixtures.h"
#include "testing/system_catalog.h"

namespace {

namespace fs = std::filesystem;

class DrafthostTest : public zt::DataLayerTest {};

TEST_P(DrafthostTest, AScriptedZaddSelectsAndTakesTheOriginAsBase) {
    sql("INSERT INTO users (userid, firstname, loginname, priority) VALUES (901, '王五', 'w', 1)");
    foliotest::LogIn(901);
    zt::TempDir dir{"folio-drafthost"};
    const std::string drawing = dir.path() + "/plan.dxf";
    foliotest::WriteDrawing(drawing, 3);
    const std::string backups = foliotest::MakeBackupFolder();
    const std::string script = dir.path() + "/zadd.scr";
    // The command, all objects, the end of the selection, Enter at the base point.
    zt::WriteFile(script, "ZADD\nALL\n\n\n");
    std::string out;
    const int rc = zt::RunProgram({zt::BinDir() + "drafthost", "--release", "2000", "--no-registered", "--load",
                                   foliotest::PluginPath("FolioArx2000.so"), "--open", drawing, "--script", script},
                                  &out);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("选取成功\n"), std::string::npos) << out;
    EXPECT_NE(out.find("所选的对象数为: 3 \n"), std::string::npos) << out;
    EXPECT_NE(out.find("请选择基点[原点]:"), std::string::npos) << out;
    EXPECT_NE(zt::ReadFile(foliotest::TempFolder() + "arxErrorLog.txt").find("命令: Folio 命令\n"), std::string::npos);
    EXPECT_EQ(foliotest::LineCount(backups + "plan.dxf"), 3);
}

ZT_INSTANTIATE_ENGINES(DrafthostTest);

}  // namespace
