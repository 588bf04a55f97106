// The function rights of a project walked in the running program: the
// holders of a function, copying them to every function, removing them, and
// choosing them anew.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "admin/catalog_reach.h"
#include "controls/picker_ids.h"
#include "projects/project_functions.h"
#include "projects/project_rights_dlg.h"
#include "shell/helm_app.h"
#include "shell/main_frame.h"
#include "shell/resource.h"
#include "shell_fixture.h"
#include "ui/list_ctrl.h"

namespace ht {
namespace {

using namespace helmapp;
using Ids = std::set<int>;

class ProjectRightsTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        if (IsSkipped()) return;
        exec("DELETE FROM project_functions");
        exec("INSERT INTO project_functions (id, name) VALUES (72, '删除项目'), (73, '修改项目'), (78, '设计费用管理')");
        exec("INSERT INTO projects (id, name, pstatus) VALUES (1, '办公楼', 0), (2, '住宅', 0)");
        addUser(40, "a", "pw", "甲", {1});
        addUser(41, "b", "pw", "乙", {1});
        addUser(42, "c", "pw", "丙", {1});
        exec("INSERT INTO project_rights (pid, userid, funid) VALUES "
             "(1, 40, 72), (1, 41, 72), (1, 42, 73), (2, 42, 72)");
    }
    Ids holders(int project, int function) {
        Ids out;
        for (const auto& v : column("SELECT userid FROM project_rights WHERE pid = ? AND funid = ?",
                                    {project, function}))
            out.insert(std::stoi(v));
        return out;
    }
    Ids shown(ui::ListCtrl& list) {
        Ids out;
        for (int r = 0; r < list.GetItemCount(); ++r) out.insert(static_cast<int>(list.GetItemData(r)));
        return out;
    }
    int rowOf(ui::ListCtrl& functions, int id) {
        for (int r = 0; r < functions.GetItemCount(); ++r)
            if (static_cast<int>(functions.GetItemData(r)) == id) return r;
        return -1;
    }
    void popup(ui::ListCtrl& functions, int function, int command) {
        driver_->ChooseMenuCommand(command);
        ASSERT_TRUE(functions.UserRightClick(rowOf(functions, function)));
    }
};

TEST_P(ProjectRightsTest, HoldersAreShownCopiedRemovedAndChosen) {
    startAs(1);
    theApp.m_nCurProjectId = 1;
    withDialog(ID_PROJECT_RIGHTS, "CProjectRightsDlg", [&](ui::Dialog& d) {
        auto& functions = *d.Item<ui::ListCtrl>(1368);
        auto& users = *d.Item<ui::ListCtrl>(1369);
        ASSERT_EQ(functions.GetItemCount(), 3);
        EXPECT_EQ(users.GetItemCount(), 0);

        // A click shows the holders in the reverse of the database's order.
        std::vector<dbops::IdNameItem> read;
        ASSERT_TRUE(helm::ReadFunctionHolders(1, 72, read));
        ASSERT_EQ(read.size(), 2u);
        functions.UserClick(rowOf(functions, 72));
        ASSERT_EQ(users.GetItemCount(), 2);
        EXPECT_EQ(users.GetItemText(0, 0), read[1].name);
        EXPECT_EQ(static_cast<int>(users.GetItemData(1)), read[0].id);

        // Every function of this project, and only of this one, gets the same holders.
        popup(functions, 72, CProjectRightsDlg::ID_MENU_LIKE_CURRENT);
        for (int f : {72, 73, 78}) EXPECT_EQ(holders(1, f), (Ids{40, 41})) << f;
        EXPECT_EQ(holders(2, 72), Ids{42});
        EXPECT_EQ(shown(users), (Ids{40, 41}));

        // Removing needs no question.
        functions.UserClick(rowOf(functions, 73));
        popup(functions, 73, CProjectRightsDlg::ID_MENU_REMOVE_ALL);
        EXPECT_TRUE(holders(1, 73).empty());
        EXPECT_EQ(users.GetItemCount(), 0);

        // Choosing: a cancelled choice changes nothing; an empty one removes all.
        functions.UserClick(rowOf(functions, 78));
        driver_->QueueDialog("CSelectUserDlg", [](ui::Dialog& p) { p.PressButton(ui::IDCANCEL); });
        functions.UserDoubleClick(rowOf(functions, 78));
        EXPECT_EQ(holders(1, 78), (Ids{40, 41}));
        EXPECT_EQ(shown(users), (Ids{40, 41}));
        driver_->QueueDialog("CSelectUserDlg", [](ui::Dialog& p) {
            p.PressButton(seldlg::IDC_REMOVE_ALL);
            p.PressButton(ui::IDOK);
        });
        functions.UserDoubleClick(rowOf(functions, 78));
        EXPECT_TRUE(holders(1, 78).empty());
        EXPECT_EQ(users.GetItemCount(), 0);

        // Copying from a function without holders empties every function.
        functions.UserClick(rowOf(functions, 73));
        popup(functions, 73, CProjectRightsDlg::ID_MENU_LIKE_CURRENT);
        EXPECT_EQ(count("project_rights"), 1);  // project 2's row
    });
}

// Another workstation revokes a right while this one chooses the holders
// over the list as read: the choice is refused, the revoke stays, and the
// list shows the stored holders.
TEST_P(ProjectRightsTest, AChoiceOverAnotherWorkstationsRevokeIsRefused) {
    startAs(1);
    theApp.m_nCurProjectId = 1;
    withDialog(ID_PROJECT_RIGHTS, "CProjectRightsDlg", [&](ui::Dialog& d) {
        auto& functions = *d.Item<ui::ListCtrl>(1368);
        auto& users = *d.Item<ui::ListCtrl>(1369);
        functions.UserClick(rowOf(functions, 72));
        // The user confirms 甲 and 乙 as preset; meanwhile 乙's right is revoked.
        driver_->QueueDialog("CSelectUserDlg", [&](ui::Dialog& p) {
            exec("DELETE FROM project_rights WHERE pid = 1 AND funid = 72 AND userid = 41");
            p.PressButton(ui::IDOK);
        });
        driver_->ClearMessages();
        driver_->Answer(ui::IDOK);
        functions.UserDoubleClick(rowOf(functions, 72));
        EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{helm::kRecordChanged});
        EXPECT_EQ(holders(1, 72), Ids{40});
        EXPECT_EQ(shown(users), Ids{40});

        // Chosen again over what is stored, the choice is kept.
        driver_->QueueDialog("CSelectUserDlg", [&](ui::Dialog& p) {
            EXPECT_EQ(p.Item<ui::ListBox>(seldlg::IDC_CHOSEN)->GetCount(), 1);
            p.PressButton(ui::IDOK);
        });
        driver_->ClearMessages();
        exec("INSERT INTO project_rights (pid, userid, funid) VALUES (1, 42, 78)");  // another function's
        functions.UserDoubleClick(rowOf(functions, 72));
        EXPECT_TRUE(driver_->MessageTexts().empty());
        EXPECT_EQ(holders(1, 72), Ids{40});
        EXPECT_EQ(shown(users), Ids{40});
    });
}

TEST_P(ProjectRightsTest, AFailedReplacementKeepsTheEarlierHolders) {
    // The second grant of one user breaks the key: nothing of the change stays.
    EXPECT_FALSE(helm::ReplaceFunctionHolders(1, 72, {{42, "丙"}, {42, "丙"}}));
    EXPECT_EQ(holders(1, 72), (Ids{40, 41}));
    EXPECT_TRUE(helm::ReplaceFunctionHolders(1, 72, {{42, "丙"}}));
    EXPECT_EQ(holders(1, 72), Ids{42});
}

TEST_P(ProjectRightsTest, WithoutCurrentProjectNoDialogOpens) {
    startAs(1);
    theApp.m_nCurProjectId = -1;
    ASSERT_TRUE(theApp.GetMainFrame()->UserCommand(ID_PROJECT_RIGHTS));
    const auto texts = driver_->MessageTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "请选择一个工程!");
    for (const auto& dlg : driver_->Dialogs()) EXPECT_NE(dlg.className, "CProjectRightsDlg");
}

ZT_INSTANTIATE_ENGINES(ProjectRightsTest);

}  // namespace
}  // namespace ht
