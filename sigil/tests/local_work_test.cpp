// Local work folders that mirror the project tree, the copy of a stored
// source drawing into them and the backup copy, on both engines.
#include <filesystem>
#include <string>

#include "local_work.h"
#include "sigil_support.h"
#include "win/registry.h"
#include "workstation.h"

namespace {

namespace fs = std::filesystem;
namespace reg = win::reg;

using zt::ReadFile;
using zt::WriteFile;

class LocalWorkTest : public zt::DataLayerTest {
protected:
    void SetUp() override {
        zt::DataLayerTest::SetUp();
        if (IsSkipped()) return;
        sql("DELETE FROM projects");
        sql("DELETE FROM project_levels");
        sql("DELETE FROM drfiles");
        // 10 院区 ── 11 一期 ── 12 住宅楼;  20 厂房 (top)
        struct P {
            int id, parent;
            const char* name;
        };
        for (const P& p : {P{10, 0, "院区"}, P{11, 10, "一期"}, P{12, 11, "住宅楼"}, P{20, 0, "厂房"}}) {
            sql("INSERT INTO projects (id, name, pstatus) VALUES (" + std::to_string(p.id) + ", '" + p.name + "', 0)");
            sql("INSERT INTO project_levels (ccode, pcode) VALUES (" + std::to_string(p.id) + ", " +
                std::to_string(p.parent) + ")");
        }
        sql("INSERT INTO users (userid, firstname, loginname, priority) VALUES (901, '李四', 'lisi', 0)");
        sigiltest::LogIn(901);
        reg::SetString(reg::Hive::LocalMachine, sigil::kLocalWorkPathKey, "901", dir.path());
        root = dir.path() + "/Zunro Local Work Directory(李四)/";
        temp = sigiltest::TempFolder();
    }
    zt::TempDir dir{"sigil-local"};
    std::string root, temp;
};

TEST_P(LocalWorkTest, ProjectFoldersMirrorTheTree) {
    std::string chain = "x:";
    sigil::BuildProjectFolderPath(12, chain);
    EXPECT_EQ(chain, "x:住宅楼^一期^院区");

    std::string folder = "stale";
    sigil::MakeProjectWorkFolder(12, folder);
    EXPECT_EQ(folder, root + "院区/一期/住宅楼/");
    EXPECT_TRUE(fs::is_directory(folder));
    // A top-level project is a single level; an existing folder is fine.
    sigil::MakeProjectWorkFolder(20, folder);
    EXPECT_EQ(folder, root + "厂房/");
    sigil::MakeProjectWorkFolder(20, folder);
    EXPECT_EQ(folder, root + "厂房/");
    // No row, no chain, no folder.
    sigil::MakeProjectWorkFolder(99, folder);
    EXPECT_EQ(folder, "");

    // Without a local work path there is no folder at all.
    reg::DeleteValue(reg::Hive::LocalMachine, sigil::kLocalWorkPathKey, "901");
    sigil::MakeProjectWorkFolder(12, folder);
    EXPECT_EQ(folder, "");
}

TEST_P(LocalWorkTest, ProjectNamesStayInsideTheirParentFolder) {
    struct Case {
        const char* name;
        const char* folder;  // below the root; nullptr: none
    };
    // A level without a name adds no folder.
    for (const Case& c : {Case{"../../escape", "院区/escape/"}, Case{"二期\\A区", "院区/A区/"}, Case{"..", nullptr},
                          Case{".", nullptr}, Case{"", "院区/"}, Case{"a\tb", nullptr}}) {
        sql(std::string("UPDATE projects SET name = '") + c.name + "' WHERE id = 11");
        std::string folder = "stale";
        sigil::MakeProjectWorkFolder(11, folder);
        EXPECT_EQ(folder, c.folder ? root + c.folder : std::string()) << c.name;
    }
    EXPECT_FALSE(fs::exists(dir.path() + "/escape"));
    EXPECT_FALSE(fs::exists(root + "escape"));

    // The user's name is a folder name too: one that is not makes no folder.
    sql("UPDATE users SET firstname = '../李四' WHERE userid = 901");
    std::string folder;
    sigil::GetLocalWorkFolder(folder);
    EXPECT_EQ(folder, "");
}

TEST_P(LocalWorkTest, SourceDrawingGoesToTheProjectOfItsDrawings) {
    sql("INSERT INTO drfiles (fid, srcfid, pid) VALUES (3, 5, 12)");
    sql("INSERT INTO drfiles (fid, srcfid, pid) VALUES (4, 5, 20)");
    WriteFile(temp + "S5_0.dxf", "first");
    sigil::CopySrcToProjectWork(5, "site.plan.dxf");
    const std::string target = root + "院区/一期/住宅楼/site.plan_5.dxf";
    EXPECT_EQ(ReadFile(target), "first");
    // Copying again replaces the earlier copy.
    WriteFile(temp + "S5_0.dxf", "second");
    sigil::CopySrcToProjectWork(5, "site.plan.dxf");
    EXPECT_EQ(ReadFile(target), "second");
    // The drawing's name is reduced to a file name of that folder.
    sigil::CopySrcToProjectWork(5, "../../up.dxf");
    EXPECT_EQ(ReadFile(root + "院区/一期/住宅楼/up_5.dxf"), "second");

    // No drawing made from the source, or one without a project: no copy.
    WriteFile(temp + "S6_0.dxf", "x");
    sigil::CopySrcToProjectWork(6, "a.dxf");
    sql("INSERT INTO drfiles (fid, srcfid, pid) VALUES (7, 6, 0)");
    sigil::CopySrcToProjectWork(6, "a.dxf");
    size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) ++files;
    EXPECT_EQ(files, 2u);
}

TEST_P(LocalWorkTest, BackupCopyKeepsEveryButTheLastExtension) {
    const std::string drawing = dir.file("site.plan.dxf");
    WriteFile(drawing, "v1");
    std::string backup = "untouched";
    ASSERT_NE(sigil::BackupDrawingCopy(drawing, backup), 0);
    EXPECT_EQ(backup, temp + "autoSave/site.plan.dxf");
    WriteFile(drawing, "v2");
    ASSERT_NE(sigil::BackupDrawingCopy(drawing, backup), 0);
    EXPECT_EQ(ReadFile(backup), "v2");
    backup = "untouched";
    EXPECT_EQ(sigil::BackupDrawingCopy(dir.file("missing.dxf"), backup), 0);
    EXPECT_EQ(backup, "untouched");
}

ZT_INSTANTIATE_ENGINES(LocalWorkTest);

}  // namespace
