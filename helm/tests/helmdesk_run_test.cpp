// The administration program as a person meets it: the real program started on
// a display of its own, driven by keys through the X server, from the login to
// a new project that shows in the tree.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "export_fixture.h"
#include "program_run.h"
#include "testing/system_catalog.h"
#include "win/datetime.h"

namespace ht {
namespace {

class HelmdeskRunTest : public ProgramRunTest {
protected:
    void SetUp() override {
        ProgramRunTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The choices the form offers, with names that can be typed.
        addUser(40, "wang", "pw", "Wang", {});
        exec("INSERT INTO basetype (id, name) VALUES (3, 'Pile')");
        exec("INSERT INTO stemplates (sid, sname, description, tag, sfid, pid) VALUES (2, 'Frame', ' ', 0, 12, 0)");
    }
};

TEST_P(HelmdeskRunTest, LoginAddAProjectAndFindItInTheTree) {
    ASSERT_TRUE(startAsAdmin());
    EXPECT_EQ(registryValue("UID"), "1");

    // 项目管理(&P) / 添加项目(&I)
    ASSERT_TRUE(display_->Keys({"alt+p", "i"}));
    ASSERT_TRUE(window("添加新项目"));
    // Number, name, builder unit, leader; the project type stays empty; the base type.
    ASSERT_TRUE(display_->Type("P-1"));
    ASSERT_TRUE(display_->Keys({"Tab"}));
    ASSERT_TRUE(display_->Type("A"));
    ASSERT_TRUE(display_->Keys({"Tab"}));
    ASSERT_TRUE(display_->Type("Works"));
    ASSERT_TRUE(display_->Keys({"Tab", "W", "Tab", "Tab", "P", "Return"}));

    // The title-block step: saved, and its message confirmed.
    ASSERT_TRUE(window("建立项目图签"));
    ASSERT_TRUE(display_->Keys({"Return"}));
    ASSERT_TRUE(window("提示信息"));
    ASSERT_TRUE(display_->Keys({"Return"}));

    ASSERT_TRUE(rowsAppear("project_rights", "userid = 1", 6)) << zt::ReadFile(log_);
    const auto id = column("SELECT id FROM projects WHERE name = 'A'");
    ASSERT_EQ(id.size(), 1u);
    EXPECT_EQ(row("SELECT prjnumber, builderunit, manager, organizer, basetype, pstatus FROM projects WHERE name = 'A'", 6),
              (std::vector<std::string>{"P-1", "Works", "1", "40", "3", "0"}));
    EXPECT_EQ(count("project_levels", "ccode = ? AND pcode = 0 AND name = 'A'", {std::stoi(id[0])}), 1);
    EXPECT_EQ(column("SELECT funid FROM project_rights WHERE pid = ? AND userid = 1 ORDER BY funid", {std::stoi(id[0])}),
              (std::vector<std::string>{"72", "73", "74", "78", "84", "180"}));
    EXPECT_EQ(count("zunro_log", "projname = 'A' AND operate = '创建项目' AND state = '成功'"), 1);

    // The form stays open for the next project; closing it shows the tree.
    ASSERT_TRUE(window("添加新项目"));
    ASSERT_TRUE(display_->Keys({"Escape"}));
    EXPECT_TRUE(zt::PollUntil([&] { return display_->FindWindow("添加新项目") == 0; }, kWindowWait));
    EXPECT_TRUE(savePicture("helmdesk_run"));

    // In the tree the new project follows the root item; going down to it and
    // opening it for change shows that project: its unchanged save is logged
    // under its name.
    ASSERT_TRUE(window("Zunro管理工具"));
    ASSERT_TRUE(display_->Keys({"Down", "alt+p", "m"}));
    ASSERT_TRUE(window("修改项目"));
    ASSERT_TRUE(display_->Keys({"Return"}));
    EXPECT_TRUE(rowsAppear("zunro_log", "projname = 'A' AND operate = '修改项目' AND state = '成功'", 1))
        << zt::ReadFile(log_);
    EXPECT_EQ(count("projects", "name = 'A' AND prjnumber = 'P-1' AND organizer = 40"), 1);
}

TEST_P(HelmdeskRunTest, ExportADemoProjectFromTheMenu) {
    SeedExportProjects([this](const std::string& s, const adodb::Params& p) { exec(s, p); },
                       [](const std::string&, const adodb::Params&) {});
    const std::string folder = tmp_.file("export");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_TRUE(startAsAdmin());

    // 系统管理(&F) / 图档导出(&M)
    ASSERT_TRUE(display_->Keys({"alt+f", "m"}));
    ASSERT_TRUE(window("图档导出"));
    // In the tree: the first project, ticked with its child; then over the
    // enabled controls to the folder box; Enter starts.
    ASSERT_TRUE(display_->Keys({"Down", "space", "Tab", "Tab", "Tab", "Tab"}));
    ASSERT_TRUE(display_->Type(folder));
    ASSERT_TRUE(display_->Keys({"Return"}));

    ASSERT_TRUE(window("图档备份与移出报告"));
    EXPECT_TRUE(savePicture("drawing_export_report"));
    ASSERT_TRUE(display_->Keys({"Return"}));
    EXPECT_TRUE(rowsAppear("zunro_log", "operate LIKE '系统数据复制至%' AND state = '成功'", 2)) << zt::ReadFile(log_);
    EXPECT_EQ(zt::ReadFile(folder + "/总院楼/项目图档/建筑/N1.dxf"), DxfText(1012));
    EXPECT_EQ(zt::ReadFile(folder + "/总院楼/门诊部/项目图档/建筑/A_B_C.dxf"), DxfText(1111));
    ASSERT_TRUE(window("图档导出"));
    ASSERT_TRUE(display_->Keys({"Escape"}));
    EXPECT_TRUE(zt::PollUntil([&] { return display_->FindWindow("图档导出") == 0; }, kWindowWait));
}

TEST_P(HelmdeskRunTest, PreviewAndPrintTheProjectInformation) {
    exec("INSERT INTO projects (id, name, prjnumber, pstatus, organizer, begintime) VALUES (7, '印刷楼', 'Y-7', 0, 40, ?)",
         {adodb::Variant::Date(*win::DateTime::Parse("2026-03-05 00:00:00"))});
    exec("INSERT INTO project_levels (ccode, pcode, name) VALUES (7, 0, '印刷楼')");
    const std::string pdf = tmp_.file("project.pdf");
    // The installation with the audit centre has the command in its menu.
    setSetting("AuditCenter", "1");
    ASSERT_TRUE(startAsAdmin());

    // The project under the root item, then 项目管理(&P) / 打印项目信息, the
    // second item from the menu's end.
    ASSERT_TRUE(display_->Keys({"Down", "alt+p", "Up", "Up", "Return"}));
    const unsigned long preview = window("打印预览");
    ASSERT_TRUE(preview);
    EXPECT_TRUE(display_->FillScreen(preview));
    const zt::VirtualDisplay::Picture page1 = settledPicture("project_info_preview_page1");
    ASSERT_TRUE(display_->Keys({"Next"}));
    settledPicture("project_info_preview_page2", &page1);

    // Print: the dialog without a printer asks for the file name first.
    ASSERT_TRUE(display_->Keys({"ctrl+p"}));
    ASSERT_TRUE(windowTitled("打印"));
    ASSERT_TRUE(display_->Type(pdf));
    settledPicture("project_info_print_dialog");
    ASSERT_TRUE(display_->Keys({"Return"}));
    ASSERT_TRUE(zt::PollUntil([&] { return PdfPages(pdf) == 2 || !program_.Running(); }, kWindowWait)) << zt::ReadFile(log_);
    EXPECT_NE(PdfText(pdf, 1).find("印刷楼-项目信息"), std::string::npos) << PdfText(pdf, 1);
    EXPECT_NE(PdfText(pdf, 1).find("Y-7"), std::string::npos);
    EXPECT_NE(PdfText(pdf, 2).find("图档统计："), std::string::npos);

    ASSERT_TRUE(display_->Focus(preview));
    ASSERT_TRUE(display_->Keys({"Escape"}));
    EXPECT_TRUE(zt::PollUntil([&] { return display_->FindWindow("打印预览") == 0; }, kWindowWait));
    EXPECT_TRUE(program_.Running());
}

// Escape in the department editor, of a rename and of a new department, as a
// person presses it: the edit is given up without a word, the name stays, and
// the program goes on (the dialog opens again and stores a rename).
TEST_P(HelmdeskRunTest, EscapeInTheDepartmentEditorKeepsTheNameAndTheProgramGoesOn) {
    exec("DELETE FROM department");
    exec("INSERT INTO department (id, name, pid) VALUES (5, 'One', -1)");
    ASSERT_TRUE(startAsAdmin());
    // 系统管理(&F) / 部门管理(&D): the tree has the keyboard, the root selected.
    ASSERT_TRUE(display_->Keys({"alt+f", "d"}));
    ASSERT_TRUE(window("部门管理"));
    // Down to One; 修改 is the third button after the tree; a name typed, then Escape.
    ASSERT_TRUE(display_->Keys({"Down", "Tab", "Tab", "Tab", "space"}));
    ASSERT_TRUE(display_->Type("Two"));
    ASSERT_TRUE(display_->Keys({"Escape"}));
    // The tree has the keyboard again: 新增 under One, its editor given up
    // at once; the new item stays unstored.
    ASSERT_TRUE(display_->Keys({"Tab", "space"}));
    ASSERT_TRUE(display_->Keys({"Escape"}));
    settledPicture("department_escape");
    EXPECT_TRUE(program_.Running()) << zt::ReadFile(log_);
    EXPECT_EQ(column("SELECT name FROM department ORDER BY id"), std::vector<std::string>{"One"});

    // The dialog closes and opens again; a rename of One is stored.
    ASSERT_TRUE(window("部门管理"));
    ASSERT_TRUE(display_->Keys({"Escape"}));
    ASSERT_TRUE(zt::PollUntil([&] { return display_->FindWindow("部门管理") == 0 || !program_.Running(); }, kWindowWait));
    ASSERT_TRUE(window("Zunro管理工具"));
    ASSERT_TRUE(display_->Keys({"alt+f", "d"}));
    ASSERT_TRUE(window("部门管理"));
    ASSERT_TRUE(display_->Keys({"Down", "Tab", "Tab", "Tab", "space"}));
    ASSERT_TRUE(display_->Keys({"ctrl+a"}));
    ASSERT_TRUE(display_->Type("Two"));
    ASSERT_TRUE(display_->Keys({"Return"}));
    EXPECT_TRUE(rowsAppear("department", "id = 5 AND name = 'Two'", 1)) << zt::ReadFile(log_);
    EXPECT_TRUE(program_.Running());
}

// Two clones of the system on one display, as two make runs under two homes
// start them: each a tree with its own catalog, registry store and config,
// and temp folders derived as an installation's are. The second start runs a
// program of its own on its own catalog, beside the first, and neither
// meets the other's temp folder.
TEST_P(HelmdeskRunTest, TwoClonesOnOneDisplayRunSideBySideEachOnItsOwnCatalog) {
    zt::SystemCatalog other(GetParam());
    ASSERT_TRUE(other.available());
    other.execRaw("UPDATE users SET firstname = 'Clone' WHERE userid = 1");
    const std::string runtime = tmp_.file("runtime");
    for (const std::string& d : {runtime, tmp_.file("home1"), tmp_.file("home2"), tmp_.file("registry2")})
        ASSERT_EQ(::mkdir(d.c_str(), 0700), 0) << d;
    const std::vector<std::string> shared = {display_->displayEnv(), "QT_QPA_PLATFORM=xcb", "ZUNRO_TEMP_DIR=",
                                             "XDG_RUNTIME_DIR=" + runtime};
    auto env = [&](std::vector<std::string> own) {
        own.insert(own.end(), shared.begin(), shared.end());
        return own;
    };
    auto login = [&] {
        return display_->Type("admin") && display_->Keys({"Tab"}) && display_->Type(zt::kTestAdminPassword) &&
               display_->Keys({"Return"});
    };
    log_ = tmp_.file("helmdesk.log");
    ASSERT_TRUE(program_.Start({zt::BinDir() + "Helmdesk"}, env({"HOME=" + tmp_.file("home1")}), log_));
    ASSERT_TRUE(window("用户登录"));
    ASSERT_TRUE(login());
    ASSERT_TRUE(window("Zunro管理工具(当前用户: 系统管理员)"));

    zt::ChildProcess clone;
    const std::string cloneLog = tmp_.file("clone.log");
    ASSERT_TRUE(clone.Start({zt::BinDir() + "Helmdesk"},
                            env({"HOME=" + tmp_.file("home2"), "ZUNRO_CONFIG_DIR=" + other.configDir(),
                                 "ZUNRO_REGISTRY_DIR=" + tmp_.file("registry2")}),
                            cloneLog));
    unsigned long w = 0;
    zt::PollUntil([&] { return (w = display_->FindWindow("用户登录")) != 0 || !clone.Running(); }, kWindowWait);
    ASSERT_NE(w, 0u) << "the second clone's program: running " << clone.Running() << "\n" << zt::ReadFile(cloneLog);
    ASSERT_TRUE(display_->Focus(w));
    ASSERT_TRUE(login());
    zt::PollUntil([&] { return display_->FindWindow("当前用户: Clone") != 0 || !clone.Running(); }, kWindowWait);
    EXPECT_NE(display_->FindWindow("Zunro管理工具(当前用户: Clone)"), 0u) << zt::ReadFile(cloneLog);
    EXPECT_NE(display_->FindWindow("Zunro管理工具(当前用户: 系统管理员)"), 0u);
    EXPECT_TRUE(program_.Running()) << zt::ReadFile(log_);
    EXPECT_TRUE(clone.Running()) << zt::ReadFile(cloneLog);
    // Each remembers its login in its own store; their temp folders are two.
    EXPECT_EQ(registryValue("UID"), "1");
    EXPECT_NE(zt::ReadFile(tmp_.file("registry2") + "/user.reg").find("UID"), std::string::npos);
    int folders = 0;
    for (const auto& e : std::filesystem::directory_iterator(runtime + "/zunro")) folders += e.is_directory();
    EXPECT_EQ(folders, 2);
    clone.Stop();
}

ZT_INSTANTIATE_ENGINES(HelmdeskRunTest);

}  // namespace
}  // namespace ht
