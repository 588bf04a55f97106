// The project roles driven from the menu: the three ways a row is written,
// the name check, the right to change stored roles, deletion refused while
// assigned, and the frame's list of roles kept in step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "projects/project_role_dlg.h"
#include "shell/helm_app.h"
#include "shell/main_frame.h"
#include "shell/resource.h"
#include "shell_fixture.h"
#include "ui/grid_ctrl.h"

namespace ht {
namespace {

using helmapp::CProjectRoleDlg;

constexpr int kBoss = 10;     // 15 to 18
constexpr int kAdder = 20;    // may add, may not change stored roles

class ProjectRolesTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        if (IsSkipped()) return;
        exec("DELETE FROM wstage");
        exec("INSERT INTO wstage (id, name, attrid, isspecsmapping) VALUES (1, '设计', 5, 1), (2, '校对', 0, NULL), "
             "(4, '审定', 10, 0)");
        exec("INSERT INTO assign (pid, userid, wid, specialty) VALUES (1, 10, 1, 1)");
        exec("INSERT INTO drfiles (fid, name, wstage) VALUES (1, 'a.dxf', 4)");
        addUser(kBoss, "boss", "pw", "管理员", {1, 15, 16, 17, 18});
        addUser(kAdder, "adder", "pw", "新人", {1, 15, 16});
    }

    std::vector<std::string> stored(int id) { return row("SELECT name, attrid, isspecsmapping FROM wstage WHERE id = ?", 3, {id}); }
    static std::vector<std::string> frameNames() {
        std::vector<std::string> names;
        for (const auto& e : helmapp::theApp.GetMainFrame()->WorkStages()) names.push_back(std::to_string(e.id) + e.name);
        return names;
    }
};

TEST_P(ProjectRolesTest, VariantsStoreAsTheirTableSaysAndTheFrameListFollows) {
    startAs(kBoss);
    EXPECT_EQ(frameNames(), (std::vector<std::string>{"1设计", "2校对", "4审定"}));
    withDialog(helmapp::ID_PROJECT_ROLE, "CProjectRoleDlg", [&](ui::Dialog& d) {
        auto& g = *d.Item<ui::GridCtrl>(CProjectRoleDlg::IDC_GRID);
        ASSERT_EQ(g.GetRowCount(), 4);
        EXPECT_EQ(g.GetItemText(1, 2), "设计人");
        EXPECT_EQ(g.GetItemText(1, 3), "否");
        EXPECT_EQ(g.GetItemText(2, 3), "否");  // a stored null
        EXPECT_EQ(g.GetItemText(3, 3), "是");

        // A: the flag chosen before the name stores the row with an empty name.
        ASSERT_TRUE(d.PressButton(CProjectRoleDlg::IDC_NEW));
        EXPECT_TRUE(g.UserEdit(4, 3, "是"));
        EXPECT_EQ(stored(5), (std::vector<std::string>{"", "NULL", "0"}));
        EXPECT_TRUE(g.UserEdit(4, 1, " 制图 "));
        EXPECT_EQ(column("SELECT name FROM wstage WHERE id = 5 AND name = ' 制图 '").size(), 1u);

        // C: an attribute chosen before the name is refused; with the name it is written.
        ASSERT_TRUE(d.PressButton(CProjectRoleDlg::IDC_NEW));
        driver_->Answer(ui::IDOK);
        EXPECT_TRUE(g.UserEdit(5, 2, "审核人"));
        EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{"先填好项目角色"});
        EXPECT_EQ(count("wstage"), 4);
        EXPECT_TRUE(g.UserEdit(5, 1, "审核"));
        EXPECT_EQ(stored(6), (std::vector<std::string>{"审核", "NULL", "1"}));
        EXPECT_TRUE(g.UserEdit(5, 2, "审核人"));
        EXPECT_EQ(stored(6), (std::vector<std::string>{"审核", "11", "1"}));
        EXPECT_TRUE(g.UserEdit(5, 2, ""));
        EXPECT_EQ(stored(6), (std::vector<std::string>{"审核", "0", "1"}));

        // B: with an attribute the name is trimmed and checked; an existing
        // role's attribute stays, and its own name is no duplicate.
        EXPECT_TRUE(g.UserEdit(3, 3, "否"));
        EXPECT_EQ(stored(4), (std::vector<std::string>{"审定", "10", "1"}));
        EXPECT_TRUE(g.UserEdit(3, 1, "  审定人 "));
        EXPECT_EQ(stored(4), (std::vector<std::string>{"审定人", "10", "1"}));
        driver_->ClearMessages();
        driver_->Answer(ui::IDOK);
        EXPECT_TRUE(g.UserEdit(3, 1, "设计"));
        EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{"该项目角色已存在"});
        EXPECT_EQ(stored(4), (std::vector<std::string>{"审定人", "10", "1"}));
        EXPECT_EQ(g.GetItemText(3, 1), "审定人");

        // A new row with an attribute and a taken name is dropped unstored.
        ASSERT_TRUE(d.PressButton(CProjectRoleDlg::IDC_NEW));
        const int rows = g.GetRowCount();
        g.SetItemText(rows - 1, 2, "校对人");
        driver_->Answer(ui::IDOK);
        EXPECT_TRUE(g.UserEdit(rows - 1, 1, "校对"));
        EXPECT_EQ(g.GetRowCount(), rows - 1);
        EXPECT_EQ(count("wstage"), 5);
        d.PressButton(CProjectRoleDlg::IDC_CLOSE);
    });
    EXPECT_EQ(frameNames(), (std::vector<std::string>{"1设计", "2校对", "4审定人", "5 制图 ", "6审核"}));
}

TEST_P(ProjectRolesTest, StoredRolesNeedTheEditRightAndAssignedOnesStay) {
    startAs(kAdder);
    withDialog(helmapp::ID_PROJECT_ROLE, "CProjectRoleDlg", [&](ui::Dialog& d) {
        auto& g = *d.Item<ui::GridCtrl>(CProjectRoleDlg::IDC_GRID);
        EXPECT_FALSE(d.PressButton(CProjectRoleDlg::IDC_DELETE));
        // After "新增", a stored role still cannot be changed without the edit right.
        ASSERT_TRUE(d.PressButton(CProjectRoleDlg::IDC_NEW));
        EXPECT_TRUE(g.UserEdit(2, 1, "复核"));
        EXPECT_EQ(stored(2)[0], "校对");
        EXPECT_EQ(g.GetItemText(2, 1), "校对");
        // The new row itself is stored.
        EXPECT_TRUE(g.UserEdit(4, 1, "制图"));
        EXPECT_EQ(stored(5)[0], "制图");
        d.PressButton(CProjectRoleDlg::IDC_CLOSE);
    });
    stop();

    startAs(kBoss);
    withDialog(helmapp::ID_PROJECT_ROLE, "CProjectRoleDlg", [&](ui::Dialog& d) {
        auto& g = *d.Item<ui::GridCtrl>(CProjectRoleDlg::IDC_GRID);
        driver_->Answer(ui::IDOK);
        g.SetFocusCell(1, 1);
        ASSERT_TRUE(d.PressButton(CProjectRoleDlg::IDC_DELETE));
        EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{"对不起,该项目角色正在使用中,不能删除!"});
        EXPECT_EQ(count("wstage", "id = 1"), 1);
        // A drawing waiting at the stage keeps it too.
        driver_->ClearMessages();
        driver_->Answer(ui::IDOK);
        g.SetFocusCell(3, 1);
        ASSERT_TRUE(d.PressButton(CProjectRoleDlg::IDC_DELETE));
        EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{"对不起,该项目角色正在使用中,不能删除!"});
        EXPECT_EQ(count("wstage", "id = 4"), 1);
        g.SetFocusCell(2, 1);
        ASSERT_TRUE(d.PressButton(CProjectRoleDlg::IDC_DELETE));
        EXPECT_EQ(count("wstage", "id = 2"), 0);
        EXPECT_EQ(g.GetItemText(2, 1), "审定");
        d.PressButton(CProjectRoleDlg::IDC_CLOSE);
    });
    EXPECT_EQ(frameNames(), (std::vector<std::string>{"1设计", "4审定", "5制图"}));
}

ZT_INSTANTIATE_ENGINES(ProjectRolesTest);

}  // namespace
}  // namespace ht
