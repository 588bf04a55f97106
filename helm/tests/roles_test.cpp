// Roles, their rights tree and templates, and role groups, driven from the
// program's menus: roles with users and rights, the system role's
// protections, deletes that take the dependent rows, the check-box tree and
// the .rrt files, two groups in one run and a group's roles replaced.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "admin/system_settings.h"
#include "controls/picker_ids.h"
#include "people/group_property_dlg.h"
#include "people/role_admin.h"
#include "people/role_manage_dlg.h"
#include "people/role_properties_dlg.h"
#include "people/role_rights_dlg.h"
#include "shell/helm_app.h"
#include "shell/main_frame.h"
#include "shell/resource.h"
#include "shell_fixture.h"
#include "testing/fixtures.h"
#include "ui/choosers.h"
#include "ui/controls.h"
#include "ui/list_ctrl.h"
#include "ui/tree_ctrl.h"

namespace ht {
namespace {

using helmapp::CGroupPropertyDlg;
using helmapp::CRoleGroupDlg;
using helmapp::CRoleManageDlg;
using helmapp::CRolePropertiesDlg;
using helmapp::CRoleRightsDlg;

constexpr int kRolesBoss = 10;  // holds the role rights and the rights 3, 4
constexpr int kAdder = 20;  // holds right 48 alone (and the program's right 1)

// Binary mode keeps line ends as they are on disk, which the byte comparison of templates needs. A
// file that cannot be opened reads as an empty string.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A small rights tree of its own: 1 > (3 > 4, 5), 85 under 1, 47 > 48,
// and 90 whose parent does not exist.
class RolesTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        if (IsSkipped()) return;
        // Emptied first so that the tree holds just the rows below and its order can be stated in
        // full.
        exec("DELETE FROM rights");
        for (auto [id, name, pid, remark] :
             {std::tuple{1, "运行", 0, "运行管理程序"}, {3, "用户管理", 1, "打开用户管理"}, {4, "新增用户", 3, "r4"},
              {5, "删除用户", 1, ""}, {85, "项目权限分配", 1, ""}, {47, "角色管理", 0, ""},
              {48, "新增角色", 47, ""}, {49, "删除角色", 47, ""}, {50, "角色属性", 47, ""},
              {43, "角色组", 0, ""}, {44, "新增组", 43, ""}, {45, "删除组", 43, ""}, {46, "组属性", 43, ""},
              {90, "孤儿", 77, ""}})
            exec("INSERT INTO rights (id, name, pid, remark) VALUES (?, ?, ?, ?)", {id, name, pid, remark});
        // The rights listed here turn up in the tests as a role of the user's own, numbered 1000
        // plus the user id: 1010 for the boss.
        addUser(kRolesBoss, "boss", "pw", "管理员", {1, 3, 4, 43, 44, 45, 46, 47, 48, 49, 50});
        addUser(kAdder, "adder", "pw", "新手", {1, 47, 48});
        addUser(30, "zhang", "pw", "张三", {});
        addUser(31, "li", "pw", "李四", {});
    }

    // Gathers one column of whole numbers into a set, so neither row order nor repeated rows
    // matter in a comparison. Text that is no number makes stoi throw.
    std::set<int> ids(const std::string& sql, const adodb::Params& params = {}) {
        std::set<int> out;
        for (const auto& v : column(sql, params)) out.insert(std::stoi(v));
        return out;
    }
    std::set<int> rightsOf(int role) { return ids("SELECT rightid FROM role_right WHERE roleid = ?", {role}); }
    std::set<int> usersOf(int role) { return ids("SELECT userid FROM role_user WHERE roleid = ?", {role}); }
    // Gives -1 both for a name that is not there and for one that occurs more than once, so a
    // positive result also proves that the name is unique.
    int roleId(const std::string& name) {
        auto v = column("SELECT id FROM roles WHERE name = ?", {name});
        return v.size() == 1 ? std::stoi(v[0]) : -1;
    }

    // Tree items carry the right's id as their data, which lets the tests address an item by right
    // instead of by position.
    static ui::HTREEITEM itemOf(ui::CheckTreeCtrl& t, int right) { return t.FindItemByData(right); }
    // Walks the whole tree in display order, items under collapsed parents included, so ticks that
    // are not visible count too.
    static std::set<int> checked(ui::CheckTreeCtrl& t) {
        std::set<int> out;
        for (ui::HTREEITEM h = t.GetRootItem(); h; h = t.GetNextItemInOrder(h))
            if (t.IsItemChecked(h)) out.insert(int(t.GetItemData(h)));
        return out;
    }
    // Compares the first column exactly and returns the first match, or -1. Callers use -1 as the
    // proof that a row has gone.
    static int rowOf(ui::ListCtrl& list, const std::string& name) {
        for (int r = 0; r < list.GetItemCount(); ++r)
            if (list.GetItemText(r, 0) == name) return r;
        return -1;
    }
    // The user picker: the users chosen by id, confirmed.
    void queueUserPicker(const std::vector<int>& users) {
        // This only queues the script; it runs when a later button press opens the picker. The ids
        // are therefore captured by value, since the parameter is gone by then.
        driver_->QueueDialog("CSelectUserDlg2", [users](ui::Dialog& d) {
            auto& candidates = *d.Item<ui::ListBox>(helmapp::seldlg::IDC_CANDIDATES);
            // Candidates are matched by user id, not by row. An id that is not offered is passed
            // over here and shows up only in the later check of the role's members.
            for (int id : users)
                for (int i = 0; i < candidates.GetCount(); ++i)
                    if (candidates.GetItemData(i) == id) candidates.UserSelect(i);
            d.PressButton(helmapp::seldlg::IDC_ADD);
            d.PressButton(helmapp::seldlg::IDC_OK2);
        });
    }
    // The rights dialog: the rights ticked by a click on their boxes, confirmed.
    void queueRights(const std::vector<int>& rights) {
        // Captured by value for the same reason as in the user picker. A simulated click on a box
        // also ticks the subtree and the ancestors, so asking for 3 alone yields 1, 3 and 4.
        driver_->QueueDialog("CRoleRightsDlg", [rights](ui::Dialog& d) {
            auto& tree = *d.Item<ui::CheckTreeCtrl>(CRoleRightsDlg::IDC_TREE);
            for (int r : rights) tree.UserCheck(itemOf(tree, r), true);
            d.PressButton(ui::IDOK);
        });
    }
};

// Covers how ticks spread through the tree. UserCheck, UserClick and UserPressSpace act as the
// user would and cascade, while SetCheck changes a single item; the steps below rely on that
// difference.
TEST_P(RolesTest, RightsTreeLeavesOutRight85AndOrphansAndKeepsAncestorsTicked) {
    startAs(kRolesBoss);
    CRoleRightsDlg dlg;
    // The script has to be queued before DoModal, which runs it and returns once the script has
    // ended the dialog.
    driver_->QueueDialog("CRoleRightsDlg", [&](ui::Dialog& d) {
        auto& tree = *d.Item<ui::CheckTreeCtrl>(CRoleRightsDlg::IDC_TREE);
        EXPECT_EQ(d.GetWindowText(), "权限 - 新增");
        std::vector<int> order;
        for (ui::HTREEITEM h = tree.GetRootItem(); h; h = tree.GetNextItemInOrder(h))
            order.push_back(int(tree.GetItemData(h)));
        // Depth first: 1 with 3, 4 and 5, then 47 and 43 with their children. The top items follow
        // the order of insertion in SetUp, not their ids. Right 85 is missing although its parent
        // is shown, and 90 is missing because 77 does not exist.
        EXPECT_EQ(order, (std::vector<int>{1, 3, 4, 5, 47, 48, 49, 50, 43, 44, 45, 46}));
        EXPECT_TRUE(checked(tree).empty());
        // Only the top level is expanded.
        EXPECT_TRUE(tree.IsExpanded(itemOf(tree, 1)));
        EXPECT_FALSE(tree.IsExpanded(itemOf(tree, 3)));
        // Ticking a collapsed parent ticks what it hides; selecting it ticks
        // its ancestors. Unticking clears the subtree and leaves the parent.
        tree.UserCheck(itemOf(tree, 3), true);
        EXPECT_EQ(checked(tree), (std::set<int>{1, 3, 4}));
        tree.UserCheck(itemOf(tree, 3), false);
        EXPECT_EQ(checked(tree), (std::set<int>{1}));
        // Right 1 was still ticked from the step before. It is cleared so that its tick in the
        // next result can only come from the click on 4.
        tree.SetCheck(itemOf(tree, 1), false);
        // A click on the label of a deep item ticks its ancestors, not itself,
        // and shows its description.
        tree.UserClick(itemOf(tree, 4));
        EXPECT_EQ(checked(tree), (std::set<int>{1, 3}));
        EXPECT_EQ(d.GetDlgItemText(CRoleRightsDlg::IDC_DESC), "r4");
        // The space bar toggles the selected item with its subtree.
        ASSERT_TRUE(tree.UserClick(itemOf(tree, 47)));
        ASSERT_TRUE(tree.UserPressSpace());
        // Rights 1 and 3 remain from the click on 4; the space bar adds 47 and its children 48, 49
        // and 50.
        EXPECT_EQ(checked(tree), (std::set<int>{1, 3, 47, 48, 49, 50}));
        // These lookups move along the top level 1, 47, 43 only. After 1 comes 47, although 3 is
        // ticked below 1; after 47 comes nothing, as 43 is unticked; backwards from 43 the answer
        // is 47 again.
        EXPECT_EQ(tree.GetFirstCheckedItem(), itemOf(tree, 1));
        EXPECT_EQ(tree.GetNextCheckedItem(itemOf(tree, 1)), itemOf(tree, 47));
        EXPECT_EQ(tree.GetNextCheckedItem(itemOf(tree, 47)), nullptr);
        EXPECT_EQ(tree.GetPrevCheckedItem(itemOf(tree, 43)), itemOf(tree, 47));
        d.PressButton(ui::IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
    // OK hands over the ticks as they stand, so a parent may be listed without its child: 3 is
    // there, 4 is not.
    EXPECT_EQ(std::set<int>(dlg.m_rightIds.begin(), dlg.m_rightIds.end()), (std::set<int>{1, 3, 47, 48, 49, 50}));
    // Below the top level only: no checked item among the top ones.
    CRoleRightsDlg deep;
    driver_->QueueDialog("CRoleRightsDlg", [&](ui::Dialog& d) {
        auto& tree = *d.Item<ui::CheckTreeCtrl>(CRoleRightsDlg::IDC_TREE);
        // SetCheck does not tick the ancestors 3 and 1, which leaves a ticked item with nothing
        // ticked on the top level.
        tree.SetCheck(itemOf(tree, 4), true);
        EXPECT_EQ(tree.GetFirstCheckedItem(), nullptr);
        d.PressButton(ui::IDCANCEL);
    });
    deep.DoModal();
}

// Saves the ticks through the menu path, loads them back and compares the files, then feeds in
// hand-written files for the edge cases. All steps share one open dialog, so each starts from the
// ticks the last one left.
TEST_P(RolesTest, TemplatesRoundTripByteForByteAndTheFirstSectionCounts) {
    startAs(kRolesBoss);
    zt::TempDir dir;
    const std::string first = dir.file("a.rrt"), second = dir.file("b.rrt");
    CRoleRightsDlg dlg;
    driver_->QueueDialog("CRoleRightsDlg", [&](ui::Dialog& d) {
        // The script receives the base class; the cast reaches the template methods and throws if
        // another dialog was opened.
        auto& self = dynamic_cast<CRoleRightsDlg&>(d);
        auto& tree = self.Tree();
        tree.UserCheck(itemOf(tree, 3), true);
        tree.UserCheck(itemOf(tree, 49), true);
        // Rights 1, 3, 4, 47 and 49: ticking 3 brings its parent and child, ticking 49 brings its
        // parent 47.
        const std::set<int> ticked = checked(tree);
        // "另存模版" through the file chooser, a name without its extension.
        driver_->QueueDialog("CFileDialog", [&](ui::Dialog& f) {
            dynamic_cast<ui::PathChooser&>(f).Choose(dir.file("a"));
            f.PressButton(ui::IDOK);
        });
        driver_->Answer(ui::IDOK);
        d.PressButton(CRoleRightsDlg::IDC_SAVE_TEMPLATE);
        EXPECT_EQ(driver_->MessageTexts().back(), "模板导出操作成功！");
        // The first section takes 4 characters for its header line, 10 for "Checked=1" with its
        // line end and 1 for the blank line, 15 in all.
        EXPECT_EQ(readBytes(first).substr(0, 15), "[1]\nChecked=1\n\n");
        // Cleared, loaded back through "载入模版", saved again: the same bytes.
        for (ui::HTREEITEM h = tree.GetRootItem(); h; h = tree.GetNextItemInOrder(h)) tree.SetCheck(h, false);
        driver_->QueueDialog("CFileDialog", [&](ui::Dialog& f) {
            dynamic_cast<ui::PathChooser&>(f).Choose(first);
            f.PressButton(ui::IDOK);
        });
        // Answers are used up in order: Yes to the question before loading, then OK to the success
        // message.
        driver_->Answers({ui::IDYES, ui::IDOK});
        d.PressButton(CRoleRightsDlg::IDC_LOAD_TEMPLATE);
        EXPECT_EQ(driver_->MessageTexts().back(), "载入角色权限模板成功！");
        EXPECT_EQ(checked(tree), ticked);
        // Called directly, the save needs neither chooser nor message, and the path is given with
        // its extension.
        ASSERT_TRUE(self.SaveTemplate(second));
        EXPECT_EQ(readBytes(second), readBytes(first));

        // A right ticked in its section and cleared by a later section of the
        // same name ends unticked (the later entry lands in the first
        // section); a right the tree lacks is passed over.
        std::ofstream(dir.file("dup.rrt"))
            << "[4]\r\nChecked=1\r\n[4]\r\nChecked=0\r\n[999]\r\nChecked=1\r\n[5]\r\nChecked=1\r\n";
        // The temporary stream closes at the end of its statement, so the file is complete before
        // it is read. Right 4 reads 1 and then 0, 999 has no item, and 5 is ticked without its
        // parent 1. The earlier ticks are gone as well: loading replaces them and does not
        // cascade.
        ASSERT_TRUE(self.LoadTemplate(dir.file("dup.rrt")));
        EXPECT_EQ(checked(tree), (std::set<int>{5}));
        // A file of comments only is refused and the ticks stay.
        std::ofstream(dir.file("bad.rrt")) << ";nothing here\n";
        driver_->QueueDialog("CFileDialog", [&](ui::Dialog& f) {
            dynamic_cast<ui::PathChooser&>(f).Choose(dir.file("bad.rrt"));
            f.PressButton(ui::IDOK);
        });
        // One answer instead of two: a file without sections is turned down before the question is
        // asked.
        driver_->Answer(ui::IDOK);
        d.PressButton(CRoleRightsDlg::IDC_LOAD_TEMPLATE);
        EXPECT_EQ(driver_->MessageTexts().back(), "无法载入模版文件!请重试");
        EXPECT_EQ(checked(tree), (std::set<int>{5}));
        // A failed write is reported.
        EXPECT_FALSE(self.SaveTemplate(dir.path() + "/gone/x.rrt"));
        driver_->ClearMessages();
        d.PressButton(ui::IDCANCEL);
    });
    dlg.DoModal();
}

// Creates two roles in one run of the properties dialog and then edits the first. Scripts are
// nested as the dialogs are, from the list to the properties to the pickers, and each is queued
// just before the press that opens it.
TEST_P(RolesTest, ARoleWithUsersAndRightsAndTheNextRoleTakesTheSameRights) {
    startAs(kRolesBoss);
    withDialog(helmapp::ID_ROLE_MANAGE, "CRoleManageDlg", [&](ui::Dialog& list) {
        driver_->QueueDialog("CRolePropertiesDlg", [&](ui::Dialog& d) {
            EXPECT_EQ(d.GetWindowText(), "角色属性 - 新增");
            // The blanks around the name are dropped on saving; the lookup by the bare name
            // further down depends on that.
            d.Item<ui::Edit>(CRolePropertiesDlg::IDC_NAME)->UserType(" 设计 ");
            d.Item<ui::Edit>(CRolePropertiesDlg::IDC_DESC)->UserType("设计人员");
            queueUserPicker({30, 31});
            d.PressButton(CRolePropertiesDlg::IDC_ADD_USERS);
            queueRights({3});
            d.PressButton(CRolePropertiesDlg::IDC_RIGHTS);
            // For a new role, OK saves and keeps the dialog open with name and users cleared,
            // ready for the next one. It takes Cancel to leave.
            ASSERT_TRUE(d.PressButton(ui::IDOK));
            EXPECT_FALSE(d.isEnded());
            EXPECT_EQ(d.GetDlgItemText(CRolePropertiesDlg::IDC_NAME), "");
            EXPECT_EQ(d.Item<ui::ListCtrl>(CRolePropertiesDlg::IDC_USERS)->GetItemCount(), 0);
            // The second role gets the rights chosen for the first.
            d.Item<ui::Edit>(CRolePropertiesDlg::IDC_NAME)->UserType("校对");
            ASSERT_TRUE(d.PressButton(ui::IDOK));
            // A name in use.
            d.Item<ui::Edit>(CRolePropertiesDlg::IDC_NAME)->UserType("设计");
            // The clash is with the role saved moments ago in this same run, so the check must see
            // rows written since the dialog opened.
            driver_->Answer(ui::IDOK);
            d.PressButton(ui::IDOK);
            EXPECT_EQ(driver_->MessageTexts().back(), "角色名已存在");
            d.PressButton(ui::IDCANCEL);
        });
        list.PressButton(CRoleManageDlg::IDC_NEW);
        auto& roles = *list.Item<ui::ListCtrl>(CRoleManageDlg::IDC_LIST);
        // The list shows both roles without being opened again, so it is refilled once the
        // properties dialog closes.
        EXPECT_GE(rowOf(roles, "设计"), 0);
        EXPECT_GE(rowOf(roles, "校对"), 0);
    });
    // Looked up by name because the ids are given out on saving. The assertion stops the test if
    // the first role is missing, as -1 would make the checks after it meaningless.
    const int design = roleId("设计"), check = roleId("校对");
    ASSERT_GT(design, 0);
    EXPECT_EQ(usersOf(design), (std::set<int>{30, 31}));
    // The ancestor of a ticked right is ticked with it.
    EXPECT_EQ(rightsOf(design), (std::set<int>{1, 3, 4}));
    EXPECT_EQ(rightsOf(check), (std::set<int>{1, 3, 4}));
    // Only the rights pass to the next role; the members chosen for the first do not.
    EXPECT_TRUE(usersOf(check).empty());
    EXPECT_EQ(row("SELECT remark FROM roles WHERE id = ?", 1, {design}), std::vector<std::string>{"设计人员"});

    // Opened again: name fixed, members removed, rights kept untouched.
    withDialog(helmapp::ID_ROLE_MANAGE, "CRoleManageDlg", [&](ui::Dialog& list) {
        auto& roles = *list.Item<ui::ListCtrl>(CRoleManageDlg::IDC_LIST);
        driver_->QueueDialog("CRolePropertiesDlg", [&](ui::Dialog& d) {
            EXPECT_EQ(d.GetWindowText(), "角色属性 - 设计");
            EXPECT_FALSE(d.GetDlgItem(CRolePropertiesDlg::IDC_NAME)->IsWindowEnabled());
            auto& users = *d.Item<ui::ListCtrl>(CRolePropertiesDlg::IDC_USERS);
            // Selections add up, so a single press of the remove button takes out both members.
            for (int r = 0; r < users.GetItemCount(); ++r) users.SetItemSelected(r);
            d.PressButton(CRolePropertiesDlg::IDC_REMOVE_USERS);
            d.PressButton(ui::IDOK);
        });
        roles.UserDoubleClick(rowOf(roles, "设计"));
    });
    EXPECT_TRUE(usersOf(design).empty());
    // The rights dialog was not opened in this run. Saving must then keep the stored rights and
    // not write an empty set.
    EXPECT_EQ(rightsOf(design), (std::set<int>{1, 3, 4}));
}

// Tries each way of weakening role 1: deleting it, removing its members, unticking a right, and a
// direct save that goes round the dialogs.
TEST_P(RolesTest, TheSystemRoleKeepsItsRightsAndAdminAndCannotBeDeleted) {
    // Taken before anything is touched, as the rights of role 1 come from the base data and are
    // not spelled out in this test.
    const std::set<int> sysRights = rightsOf(1);
    // Gives the role a second member, so that removing all of them has something to remove besides
    // admin.
    exec("INSERT INTO role_user (roleid, userid) VALUES (1, 30)");
    startAs(kRolesBoss);
    withDialog(helmapp::ID_ROLE_MANAGE, "CRoleManageDlg", [&](ui::Dialog& list) {
        auto& roles = *list.Item<ui::ListCtrl>(CRoleManageDlg::IDC_LIST);
        const int row = rowOf(roles, "系统管理员");
        ASSERT_GE(row, 0);
        // Both the delete and the properties button work on the selected row; the selection made
        // here serves for both.
        roles.UserClick(row);
        driver_->Answer(ui::IDOK);
        list.PressButton(CRoleManageDlg::IDC_DELETE);
        // The whole list is compared, which shows that the refusal is the only message and no
        // question came before it.
        EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{"不能删除保留角色“系统管理员”"});
        EXPECT_EQ(driver_->Messages().back().caption, "角色管理");
        driver_->QueueDialog("CRolePropertiesDlg", [&](ui::Dialog& d) {
            auto& users = *d.Item<ui::ListCtrl>(CRolePropertiesDlg::IDC_USERS);
            for (int r = 0; r < users.GetItemCount(); ++r) users.SetItemSelected(r);
            driver_->Answer(ui::IDOK);
            d.PressButton(CRolePropertiesDlg::IDC_REMOVE_USERS);
            EXPECT_EQ(driver_->MessageTexts().back(), "该角色保留admin");
            // Two rows were selected; user 30 left the list and admin stayed.
            EXPECT_EQ(users.GetItemCount(), 1);
            // Unticking a right warns and still closes.
            driver_->QueueDialog("CRoleRightsDlg", [&](ui::Dialog& r) {
                auto& tree = *r.Item<ui::CheckTreeCtrl>(CRoleRightsDlg::IDC_TREE);
                // Clears 47 together with what lies below it, so the dialog holds a change to the
                // rights when OK is pressed.
                tree.UserCheck(itemOf(tree, 47), false);
                driver_->Answer(ui::IDOK);
                r.PressButton(ui::IDOK);
                EXPECT_TRUE(r.isEnded());
                EXPECT_EQ(driver_->MessageTexts().back(), "不能更新系统保留的角色");
            });
            d.PressButton(CRolePropertiesDlg::IDC_RIGHTS);
            d.PressButton(ui::IDOK);
        });
        list.PressButton(CRoleManageDlg::IDC_PROPERTIES);
    });
    EXPECT_EQ(count("roles", "id = 1"), 1);
    EXPECT_EQ(rightsOf(1), sysRights);
    // The removal of 30 was saved, whereas the changed rights were not.
    EXPECT_EQ(usersOf(1), std::set<int>{1});
    // Called directly: admin is kept, the rights stay.
    helm::RoleSave save{1, "系统管理员", "", {30}, {3}, {}};
    // The save leaves admin out and asks for right 3 alone, yet the result is Done: admin is added
    // back and the rights are passed over without an error. The first argument is the acting user.
    EXPECT_EQ(helm::SaveRole(1, save), helm::RoleWrite::Done);
    EXPECT_EQ(usersOf(1), (std::set<int>{1, 30}));
    EXPECT_EQ(rightsOf(1), sysRights);
}

TEST_P(RolesTest, DeletingARoleTakesItsMembersRightsAndGroupPlaces) {
    exec("INSERT INTO roles (id, name) VALUES (60, '临时')");
    exec("INSERT INTO role_user (roleid, userid) VALUES (60, 30), (60, 31)");
    exec("INSERT INTO role_right (roleid, rightid) VALUES (60, 3)");
    exec("INSERT INTO groups (id, name) VALUES (5, '组')");
    // Role 1 shares the group, so the final check can tell the removal of one link from the
    // clearing of the whole group.
    exec("INSERT INTO group_role (groupid, roleid) VALUES (5, 60), (5, 1)");
    startAs(kRolesBoss);
    withDialog(helmapp::ID_ROLE_MANAGE, "CRoleManageDlg", [&](ui::Dialog& list) {
        auto& roles = *list.Item<ui::ListCtrl>(CRoleManageDlg::IDC_LIST);
        roles.UserClick(rowOf(roles, "临时"));
        list.PressButton(CRoleManageDlg::IDC_DELETE);
        EXPECT_EQ(rowOf(roles, "临时"), -1);
        // No message at all: this deletion neither asks for confirmation nor reports an error.
        EXPECT_TRUE(driver_->MessageTexts().empty());
    });
    EXPECT_EQ(count("roles", "id = 60"), 0);
    EXPECT_EQ(count("role_user", "roleid = 60"), 0);
    EXPECT_EQ(count("role_right", "roleid = 60"), 0);
    EXPECT_EQ(ids("SELECT roleid FROM group_role WHERE groupid = 5"), std::set<int>{1});
}

// Makes the database refuse the deletion of dependent rows and checks that neither a delete nor a
// save leaves part of its work behind.
TEST_P(RolesTest, FailedSavesAndDeletesLeaveRolesAndGroupsAsTheyWere) {
    exec("INSERT INTO roles (id, name, remark) VALUES (60, '设计', '旧')");
    exec("INSERT INTO role_user (roleid, userid) VALUES (60, 30)");
    exec("INSERT INTO role_right (roleid, rightid) VALUES (60, 3)");
    exec("INSERT INTO groups (id, name, remark) VALUES (5, '组', '旧')");
    exec("INSERT INTO group_role (groupid, roleid) VALUES (5, 60)");
    // Set only after the rows exist, and limited to role 60 and group 5. Saving the role runs into
    // the same refusal as deleting it, because it also deletes member rows.
    catalog_->refuse("keep_members", "DELETE", "role_user", "old.roleid = 60");
    catalog_->refuse("keep_links", "DELETE", "group_role", "old.groupid = 5");
    startAs(kRolesBoss);
    withDialog(helmapp::ID_ROLE_MANAGE, "CRoleManageDlg", [&](ui::Dialog& list) {
        auto& roles = *list.Item<ui::ListCtrl>(CRoleManageDlg::IDC_LIST);
        roles.UserClick(rowOf(roles, "设计"));
        driver_->Answer(ui::IDOK);
        list.PressButton(CRoleManageDlg::IDC_DELETE);
        EXPECT_EQ(driver_->MessageTexts().back(), "删除角色失败!");
        EXPECT_GE(rowOf(roles, "设计"), 0);
        driver_->QueueDialog("CRolePropertiesDlg", [&](ui::Dialog& d) {
            d.Item<ui::Edit>(CRolePropertiesDlg::IDC_DESC)->UserType("新");
            driver_->Answer(ui::IDOK);
            d.PressButton(ui::IDOK);
            EXPECT_EQ(driver_->MessageTexts().back(), "编辑角色失败");
            // A failed save keeps the dialog open with the input, so the script has to cancel it.
            EXPECT_FALSE(d.isEnded());
            d.PressButton(ui::IDCANCEL);
        });
        list.PressButton(CRoleManageDlg::IDC_PROPERTIES);
    });
    EXPECT_EQ(row("SELECT remark FROM roles WHERE id = 60", 1), std::vector<std::string>{"旧"});
    EXPECT_EQ(usersOf(60), std::set<int>{30});
    EXPECT_EQ(rightsOf(60), std::set<int>{3});
    // The empty role list asks for the link to role 60 to be removed, which is the refused
    // deletion. The old remark afterwards shows that the new one was not kept.
    helm::GroupSave group{5, "组", "新", {}, {}};
    EXPECT_EQ(helm::SaveGroup(group), helm::RoleWrite::Failed);
    EXPECT_EQ(row("SELECT remark FROM groups WHERE id = 5", 1), std::vector<std::string>{"旧"});
    EXPECT_EQ(ids("SELECT roleid FROM group_role WHERE groupid = 5"), std::set<int>{60});
}

// Checks the limits twice, in the dialogs and in SaveRole itself, since a disabled button does not
// protect the function behind it.
TEST_P(RolesTest, AUserWithRight48AloneCannotCreateARoleWithRightsItLacks) {
    startAs(kAdder);
    withDialog(helmapp::ID_ROLE_MANAGE, "CRoleManageDlg", [&](ui::Dialog& list) {
        // Each button follows its own right: 48 for new, 49 for delete and 50 for properties. The
        // user holds only the first.
        EXPECT_TRUE(list.GetDlgItem(CRoleManageDlg::IDC_NEW)->IsWindowEnabled());
        EXPECT_FALSE(list.GetDlgItem(CRoleManageDlg::IDC_DELETE)->IsWindowEnabled());
        EXPECT_FALSE(list.GetDlgItem(CRoleManageDlg::IDC_PROPERTIES)->IsWindowEnabled());
        driver_->QueueDialog("CRolePropertiesDlg", [&](ui::Dialog& d) {
            d.Item<ui::Edit>(CRolePropertiesDlg::IDC_NAME)->UserType("越权");
            // Ticking 3 also brings 1 and 4. The user holds 1 but lacks the other two. Choosing
            // them is still possible; the refusal comes with OK on the properties dialog.
            queueRights({3});
            d.PressButton(CRolePropertiesDlg::IDC_RIGHTS);
            driver_->Answer(ui::IDOK);
            d.PressButton(ui::IDOK);
            EXPECT_EQ(driver_->MessageTexts().back(),
                      "对不起,您没有进行此项操作的权限!有问题请与系统管理员联系解决!");
            d.PressButton(ui::IDCANCEL);
        });
        list.PressButton(CRoleManageDlg::IDC_NEW);
    });
    EXPECT_EQ(roleId("越权"), -1);
    // Without right 50 an existing role opens but cannot be changed.
    CRolePropertiesDlg existing;
    // Role 1010, the boss's own, which SetUp created along with the user.
    ASSERT_TRUE(existing.SetRoleId(1000 + kRolesBoss));
    driver_->QueueDialog("CRolePropertiesDlg", [](ui::Dialog& d) {
        EXPECT_FALSE(d.GetDlgItem(ui::IDOK)->IsWindowEnabled());
        EXPECT_FALSE(d.GetDlgItem(CRolePropertiesDlg::IDC_RIGHTS)->IsWindowEnabled());
        d.PressButton(ui::IDCANCEL);
    });
    existing.DoModal();
    // An id without a role is refused before any dialog is shown.
    EXPECT_FALSE(CRolePropertiesDlg().SetRoleId(999));
    // Rights it holds it may give; members only to a role whose rights it holds.
    helm::RoleSave own{-1, "自有", "", {30}, {48}, {}};
    EXPECT_EQ(helm::SaveRole(kAdder, own), helm::RoleWrite::Done);
    // The role went in as -1 for a new one; SaveRole writes the id it was given back into the
    // struct.
    EXPECT_EQ(rightsOf(own.roleId), std::set<int>{48});
    // The rights are the role's present ones and only member 30 is new. It is still refused:
    // membership would hand out rights, such as 3, that the acting user lacks.
    helm::RoleSave addMember{1000 + kRolesBoss, "role boss", "", {kRolesBoss, 30}, {1, 3, 4, 43, 44, 45, 46, 47, 48, 49, 50}, {}};
    EXPECT_EQ(helm::SaveRole(kAdder, addMember), helm::RoleWrite::NotAllowed);
    EXPECT_EQ(usersOf(1000 + kRolesBoss), std::set<int>{kRolesBoss});
}

// Creates two groups without leaving the dialog, then edits the first and deletes it, checking the
// stored links after each stage.
TEST_P(RolesTest, TwoGroupsInOneRunAndAnExistingGroupsRolesReplaced) {
    exec("INSERT INTO roles (id, name) VALUES (60, '设计'), (61, '校对'), (62, '审核')");
    startAs(kRolesBoss);
    withDialog(helmapp::ID_ROLE_GROUP, "CRoleGroupDlg", [&](ui::Dialog& list) {
        driver_->QueueDialog("CGroupPropertyDlg", [&](ui::Dialog& d) {
            EXPECT_EQ(d.GetWindowText(), "组属性 - 新增");
            // Both passes use the same open dialog. What the first leaves behind, such as roles
            // still listed, would end up in the second group.
            for (auto [name, roles] : {std::pair{"一组", std::vector<std::string>{"设计", "校对"}},
                                       {"二组", std::vector<std::string>{"审核"}}}) {
                d.Item<ui::Edit>(CGroupPropertyDlg::IDC_NAME)->UserType(name);
                driver_->QueueDialog("CSelectRoleDlg", [roles](ui::Dialog& p) {
                    auto& list = *p.Item<ui::ListCtrl>(helmapp::seldlg::IDC_ROLE_LIST);
                    for (const auto& r : roles) list.UserCheck(rowOf(list, r), true);
                    p.PressButton(ui::IDOK);
                });
                d.PressButton(CGroupPropertyDlg::IDC_ADD);
                d.PressButton(ui::IDOK);
                EXPECT_FALSE(d.isEnded());
                EXPECT_EQ(d.GetWindowText(), "组属性 - 新增");
                EXPECT_EQ(d.Item<ui::ListCtrl>(CGroupPropertyDlg::IDC_ROLES)->GetItemCount(), 0);
            }
            // A name that differs only by blanks exists already.
            d.Item<ui::Edit>(CGroupPropertyDlg::IDC_NAME)->UserType(" 一组 ");
            // Queued for the message about the name; the typed blanks are ignored in the
            // comparison with the first group.
            driver_->Answer(ui::IDOK);
            d.PressButton(ui::IDOK);
            EXPECT_EQ(driver_->MessageTexts().back(), "组名已存在");
            d.PressButton(ui::IDCANCEL);
        });
        list.PressButton(CRoleGroupDlg::IDC_NEW);
        auto& groups = *list.Item<ui::ListCtrl>(CRoleGroupDlg::IDC_LIST);
        EXPECT_GE(rowOf(groups, "一组"), 0);
        EXPECT_GE(rowOf(groups, "二组"), 0);

        // The first group: its roles replaced by exactly the listed ones.
        driver_->QueueDialog("CGroupPropertyDlg", [&](ui::Dialog& d) {
            EXPECT_EQ(d.GetWindowText(), "组属性 - 一组");
            EXPECT_FALSE(d.GetDlgItem(CGroupPropertyDlg::IDC_NAME)->IsWindowEnabled());
            auto& roles = *d.Item<ui::ListCtrl>(CGroupPropertyDlg::IDC_ROLES);
            roles.SetItemSelected(rowOf(roles, "设计"));
            d.PressButton(CGroupPropertyDlg::IDC_REMOVE);
            driver_->QueueDialog("CSelectRoleDlg", [](ui::Dialog& p) {
                auto& list = *p.Item<ui::ListCtrl>(helmapp::seldlg::IDC_ROLE_LIST);
                list.UserCheck(rowOf(list, "校对"), true);  // listed already: not twice
                list.UserCheck(rowOf(list, "审核"), true);
                p.PressButton(ui::IDOK);
            });
            d.PressButton(CGroupPropertyDlg::IDC_ADD);
            // The group had 设计 and 校对. Removing the first leaves one, and the picker adds only 审核,
            // which makes two.
            EXPECT_EQ(roles.GetItemCount(), 2);
            // 50 bytes: 25 Chinese characters, not 26.
            std::string longText;
            for (int i = 0; i < 26; ++i) longText += "长";
            d.Item<ui::Edit>(CGroupPropertyDlg::IDC_DESC)->UserType(longText);
            // The limit counts two bytes for a Chinese character, while the string here uses three
            // in UTF-8. Of 26 characters typed, 25 stay, which is 75 bytes of this string.
            EXPECT_EQ(d.GetDlgItemText(CGroupPropertyDlg::IDC_DESC), longText.substr(0, 25 * 3));
            d.Item<ui::Edit>(CGroupPropertyDlg::IDC_DESC)->UserType("新描述");
            d.PressButton(ui::IDOK);
            // Saving an existing group closes the dialog, unlike saving a new one, so no Cancel
            // follows.
            EXPECT_TRUE(d.isEnded());
        });
        groups.UserDoubleClick(rowOf(groups, "一组"));
    });
    const auto one = column("SELECT id FROM groups WHERE name = '一组'");
    // Must hold before the id is read from the first element, here and at the end of the test.
    ASSERT_EQ(one.size(), 1u);
    // From 60 and 61 to 61 and 62: one link dropped, one kept, one added.
    EXPECT_EQ(ids("SELECT roleid FROM group_role WHERE groupid = ?", {std::stoi(one[0])}), (std::set<int>{61, 62}));
    EXPECT_EQ(row("SELECT remark FROM groups WHERE name = '一组'", 1), std::vector<std::string>{"新描述"});
    // The refused name with blanks has left no third group.
    EXPECT_EQ(count("groups"), 2);

    // Deleting a group takes its role links, not the roles.
    withDialog(helmapp::ID_ROLE_GROUP, "CRoleGroupDlg", [&](ui::Dialog& list) {
        auto& groups = *list.Item<ui::ListCtrl>(CRoleGroupDlg::IDC_LIST);
        groups.UserClick(rowOf(groups, "一组"));
        list.PressButton(CRoleGroupDlg::IDC_DELETE);
        EXPECT_EQ(rowOf(groups, "一组"), -1);
    });
    // The id was read before the deletion, since the name no longer leads to it.
    EXPECT_EQ(count("group_role", "groupid = ?", {std::stoi(one[0])}), 0);
    EXPECT_EQ(count("roles", "id IN (61, 62)"), 2);
}

ZT_INSTANTIATE_ENGINES(RolesTest);

}  // namespace
}  // namespace ht
