// The department tree driven from the menu: a table listing children before
// their parents, adding and renaming in place, and deletions refused while
// anything still refers to the department.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>

#include <string>
#include <vector>

#include "people/department_dlg.h"
#include "admin/catalog_reach.h"
#include "people/departments.h"
#include "shell/resource.h"
#include "shell_fixture.h"

namespace ht {
namespace {

using helmapp::CDepartmentDlg;

constexpr int kDepartmentsBoss = 10;   // every right of the dialog
constexpr int kClerk = 20;  // may open it only

class DepartmentsTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        if (IsSkipped()) return;
        exec("DELETE FROM department");
        // Children come before their parents; 孤儿 names a parent that is not there.
        exec("INSERT INTO department (id, name, pid) VALUES (5, '结构室', 9), (3, '孤儿', 42), "
             "(8, '建筑室', 9), (9, '一所', -1), (7, '二所', 0)");
        addUser(kDepartmentsBoss, "boss", "pw", "管理员", {1, 7, 8, 9, 10});
        addUser(kClerk, "clerk", "pw", "职员", {1, 7});
        exec("UPDATE users SET department = 8 WHERE userid = ?", {kClerk});
    }

    static ui::HTREEITEM find(ui::TreeCtrl& t, const std::string& text) {
        for (ui::HTREEITEM h = t.GetRootItem(); h; h = t.GetNextItemInOrder(h))
            if (t.GetItemText(h) == text) return h;
        return nullptr;
    }
    static std::vector<std::string> childrenOf(ui::TreeCtrl& t, ui::HTREEITEM h) {
        std::vector<std::string> names;
        for (ui::HTREEITEM c = t.GetChildItem(h); c; c = t.GetNextSiblingItem(c)) names.push_back(t.GetItemText(c));
        return names;
    }
    // 新增 under the named department: the new item, its editor open.
    static ui::HTREEITEM addUnder(ui::Dialog& d, ui::TreeCtrl& t, const std::string& parent) {
        t.SelectItem(find(t, parent));
        EXPECT_TRUE(d.PressButton(CDepartmentDlg::IDC_ADD));
        EXPECT_TRUE(t.IsEditing());
        return t.GetSelectedItem();
    }
    std::string parentOf(const std::string& name) {
        const auto v = column("SELECT pid FROM department WHERE name = ?", {name});
        return v.size() == 1 ? v[0] : "<" + std::to_string(v.size()) + " rows>";
    }
};

TEST_P(DepartmentsTest, ChildBeforeParentTableGivesTheWholeTreeWithoutOrphans) {
    std::vector<dbops::DepartmentRow> rows;
    ASSERT_TRUE(helm::ReadDepartments(rows));
    std::vector<int> order;
    for (const auto& r : helm::PlaceDepartments(rows)) order.push_back(r.id);
    // Parents first; the orphan is left out.
    EXPECT_EQ(order, (std::vector<int>{7, 9, 5, 8}));

    startAs(kDepartmentsBoss);
    withDialog(helmapp::ID_DEPARTMENT, "CDepartmentDlg", [&](ui::Dialog& d) {
        auto& t = *d.Item<ui::TreeCtrl>(CDepartmentDlg::IDC_TREE);
        ui::HTREEITEM root = t.GetRootItem();
        EXPECT_EQ(t.GetItemText(root), CDepartmentDlg::kRootText);
        EXPECT_EQ(t.GetItemData(root), -1);
        EXPECT_EQ(childrenOf(t, root), (std::vector<std::string>{"二所", "一所"}));
        EXPECT_EQ(childrenOf(t, find(t, "一所")), (std::vector<std::string>{"结构室", "建筑室"}));
        EXPECT_EQ(find(t, "孤儿"), nullptr);
        EXPECT_EQ(t.GetItemData(find(t, "建筑室")), 8);
    });
}

TEST_P(DepartmentsTest, AddAndRenameInPlace) {
    startAs(kDepartmentsBoss);
    withDialog(helmapp::ID_DEPARTMENT, "CDepartmentDlg", [&](ui::Dialog& d) {
        auto& t = *d.Item<ui::TreeCtrl>(CDepartmentDlg::IDC_TREE);
        // Under the root: stored at the top with pid -1 and the next id.
        t.SelectItem(t.GetRootItem());
        ASSERT_TRUE(d.PressButton(CDepartmentDlg::IDC_ADD));
        ui::HTREEITEM added = t.GetSelectedItem();
        EXPECT_EQ(t.GetItemText(added), CDepartmentDlg::kNewText);
        EXPECT_EQ(t.GetItemData(added), 0);
        EXPECT_EQ(count("department", "name = '三所'"), 0);
        t.UserEditLabel(added, "三所");
        EXPECT_EQ(parentOf("三所"), "-1");
        EXPECT_EQ(t.GetItemData(added), 10);
        EXPECT_EQ(t.GetItemText(added), "三所");

        // A sibling's name, then no name, are refused with their messages; nothing is stored.
        t.SelectItem(find(t, "一所"));
        ASSERT_TRUE(d.PressButton(CDepartmentDlg::IDC_ADD));
        added = t.GetSelectedItem();
        driver_->Answers({ui::IDOK, ui::IDOK});
        t.UserEditLabel(added, "结构室");
        t.UserEditLabel(added, "");
        EXPECT_EQ(driver_->MessageTexts(),
                  (std::vector<std::string>{"已有相同部门名字, 请重新输入!", "部门名称不能为空，请重新输入!"}));
        EXPECT_EQ(count("department", "name = '结构室'"), 1);
        EXPECT_EQ(t.GetItemData(added), 0);
        t.UserEditLabel(added, "电气室");
        EXPECT_EQ(parentOf("电气室"), "9");

        // A department under one not yet stored (its own name was refused)
        // would land at the top: refused.
        ui::HTREEITEM pending = t.InsertItem(CDepartmentDlg::kNewText, find(t, "二所"));
        t.SetItemData(pending, 0);
        ui::HTREEITEM grandChild = t.InsertItem(CDepartmentDlg::kNewText, pending);
        t.SetItemData(grandChild, 0);
        t.SelectItem(grandChild);
        driver_->ClearMessages();
        driver_->Answer(ui::IDOK);
        t.UserEditLabel(grandChild, "小组");
        EXPECT_EQ(driver_->MessageTexts(), (std::vector<std::string>{"上级部门尚未保存, 请先输入上级部门的名称!"}));
        EXPECT_EQ(count("department", "name = '小组'"), 0);

        // Renaming a stored department to a sibling's name is stored.
        ui::HTREEITEM architecture = find(t, "建筑室");
        t.SelectItem(architecture);
        ASSERT_TRUE(d.PressButton(CDepartmentDlg::IDC_RENAME));
        t.UserEditLabel(architecture, "结构室");
        EXPECT_EQ(column("SELECT name FROM department WHERE id = 8"), std::vector<std::string>{"结构室"});
    });
}

// A refused name leaves the editor open on the item, so the user's next Enter
// ends the edit and not the dialog, and the corrected name is stored.
TEST_P(DepartmentsTest, ARefusedNameKeepsTheEditorOpenOnTheItem) {
    startAs(kDepartmentsBoss);
    withDialog(helmapp::ID_DEPARTMENT, "CDepartmentDlg", [&](ui::Dialog& d) {
        auto& t = *d.Item<ui::TreeCtrl>(CDepartmentDlg::IDC_TREE);
        ui::HTREEITEM added = addUnder(d, t, "一所");
        for (const char* refused : {"结构室", ""}) {
            SCOPED_TRACE(refused);
            driver_->Answer(ui::IDOK);
            t.UserEditLabel(added, refused);
            // The next turn of the event loop, before the user types again.
            QCoreApplication::processEvents();
            EXPECT_TRUE(t.IsEditing());
            EXPECT_EQ(t.GetSelectedItem(), added);
        }
        EXPECT_EQ(driver_->MessageTexts(),
                  (std::vector<std::string>{"已有相同部门名字, 请重新输入!", "部门名称不能为空，请重新输入!"}));
        t.UserEditLabel(added, "电气室");
        EXPECT_FALSE(t.IsEditing());
        EXPECT_EQ(parentOf("电气室"), "9");
        EXPECT_EQ(t.GetItemText(added), "电气室");
    });
}

struct DeleteCase {
    const char* name;
    const char* message;  // "" when the department goes
    int answer;           // to the question, when it comes
};

TEST_P(DepartmentsTest, DeleteIsRefusedWhileChildrenUsersOrProjectsReferToIt) {
    exec("INSERT INTO project_departments (pid, departmentid) VALUES (1, 7)");
    const DeleteCase cases[] = {
        {"一所", "有子部门, 不能删除!", 0},
        {"建筑室", "该部门还有用户, 不能删除!", 0},
        {"二所", "该部门已参与项目, 不能删除!", 0},
        {"结构室", "", ui::IDCANCEL},
        {"结构室", "", ui::IDOK},
    };
    startAs(kDepartmentsBoss);
    withDialog(helmapp::ID_DEPARTMENT, "CDepartmentDlg", [&](ui::Dialog& d) {
        auto& t = *d.Item<ui::TreeCtrl>(CDepartmentDlg::IDC_TREE);
        for (const DeleteCase& k : cases) {
            SCOPED_TRACE(std::string(k.name) + " " + std::to_string(k.answer));
            const int before = count("department");
            driver_->ClearMessages();
            driver_->Answer(k.answer ? k.answer : ui::IDOK);
            t.SelectItem(find(t, k.name));
            ASSERT_TRUE(d.PressButton(CDepartmentDlg::IDC_DELETE));
            ASSERT_EQ(driver_->Messages().size(), 1u);
            if (*k.message) {
                EXPECT_EQ(driver_->MessageTexts()[0], k.message);
                EXPECT_EQ(count("department"), before);
                EXPECT_NE(find(t, k.name), nullptr);
            } else {
                EXPECT_EQ(driver_->Messages()[0].caption, "警告");
                const bool gone = k.answer == ui::IDOK;
                EXPECT_EQ(count("department", "name = ?", {k.name}), gone ? 0 : 1);
                EXPECT_EQ(find(t, k.name) == nullptr, gone);
            }
        }
        // The root stands for no department: deleting it touches nothing.
        driver_->ClearMessages();
        t.SelectItem(t.GetRootItem());
        ASSERT_TRUE(d.PressButton(CDepartmentDlg::IDC_DELETE));
        EXPECT_TRUE(driver_->Messages().empty());
        EXPECT_EQ(count("department"), 4);
    });
    EXPECT_EQ(column("SELECT department FROM users WHERE userid = ?", {kClerk}), std::vector<std::string>{"8"});
}

TEST_P(DepartmentsTest, TheDeleteChecksAgainWhenItRunsAndRightsDisableTheButtons) {
    // Something that arrived after the dialog's check still keeps the row.
    EXPECT_EQ(helm::DeleteDepartment(8), helm::kDepartmentHasUsers);
    EXPECT_EQ(helm::DeleteDepartment(9), helm::kDepartmentHasChildren);
    EXPECT_EQ(helm::DeleteDepartment(99), -1);
    EXPECT_EQ(count("department"), 5);
    EXPECT_EQ(helm::DeleteDepartment(5), 0);
    EXPECT_EQ(count("department", "id = 5"), 0);

    startAs(kClerk);
    withDialog(helmapp::ID_DEPARTMENT, "CDepartmentDlg", [&](ui::Dialog& d) {
        for (int id : {CDepartmentDlg::IDC_ADD, CDepartmentDlg::IDC_DELETE, CDepartmentDlg::IDC_RENAME})
            EXPECT_FALSE(d.PressButton(id)) << id;
    });
}

// Escape in the name editor gives the edit up: nothing is said or stored,
// the label keeps its name, and the dialog goes on.
TEST_P(DepartmentsTest, EscapeInTheNameEditorKeepsTheNameAndSaysNothing) {
    startAs(kDepartmentsBoss);
    withDialog(helmapp::ID_DEPARTMENT, "CDepartmentDlg", [&](ui::Dialog& d) {
        auto& t = *d.Item<ui::TreeCtrl>(CDepartmentDlg::IDC_TREE);
        driver_->ClearMessages();
        ui::HTREEITEM architecture = find(t, "建筑室");
        t.SelectItem(architecture);
        ASSERT_TRUE(d.PressButton(CDepartmentDlg::IDC_RENAME));
        ASSERT_TRUE(t.IsEditing());
        ASSERT_TRUE(t.UserEditLabel(architecture, "", true));
        ui::HTREEITEM added = addUnder(d, t, "一所");
        ASSERT_TRUE(t.UserEditLabel(added, "结构", true));
        QCoreApplication::processEvents();
        EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{});
        EXPECT_FALSE(t.IsEditing());
        EXPECT_EQ(t.GetItemText(architecture), "建筑室");
        EXPECT_EQ(t.GetItemText(added), CDepartmentDlg::kNewText);
        EXPECT_EQ(t.GetItemData(added), 0);
        EXPECT_EQ(column("SELECT name FROM department ORDER BY id"),
                  (std::vector<std::string>{"孤儿", "结构室", "二所", "建筑室", "一所"}));
        // The dialog goes on: the next rename is stored.
        t.SelectItem(architecture);
        ASSERT_TRUE(d.PressButton(CDepartmentDlg::IDC_RENAME));
        ASSERT_TRUE(t.UserEditLabel(architecture, "建筑一室"));
        EXPECT_EQ(column("SELECT name FROM department WHERE id = 8"), std::vector<std::string>{"建筑一室"});
        EXPECT_TRUE(driver_->Faults().empty());
    });
}

// A name refused as a sibling's stays on the label and in the editor that
// comes back; a rename refused over another workstation's rename shows the
// tree as stored, and one the catalog refuses leaves the label on what is stored.
TEST_P(DepartmentsTest, ARefusedNameStaysOnTheLabelToCorrect) {
    startAs(kDepartmentsBoss);
    withDialog(helmapp::ID_DEPARTMENT, "CDepartmentDlg", [&](ui::Dialog& d) {
        auto& t = *d.Item<ui::TreeCtrl>(CDepartmentDlg::IDC_TREE);
        ui::HTREEITEM added = addUnder(d, t, "一所");
        driver_->Answer(ui::IDOK);
        ASSERT_TRUE(t.UserEditLabel(added, "结构室"));
        QCoreApplication::processEvents();
        ASSERT_TRUE(t.IsEditing());
        EXPECT_EQ(t.GetItemText(added), "结构室");
        auto* editor = t.widget()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text().toStdString(), "结构室");
        ASSERT_TRUE(t.UserEditLabel(added, "结构二室"));
        EXPECT_EQ(parentOf("结构二室"), "9");

        exec("UPDATE department SET name = '建筑部' WHERE id = 8");
        ui::HTREEITEM architecture = find(t, "建筑室");
        t.SelectItem(architecture);
        driver_->ClearMessages();
        driver_->Answer(ui::IDOK);
        ASSERT_TRUE(d.PressButton(CDepartmentDlg::IDC_RENAME));
        ASSERT_TRUE(t.UserEditLabel(architecture, "建筑设计室"));
        EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{helm::kRecordChanged});
        // The tree is read again: the department shows under its stored name.
        architecture = t.FindItemByData(8);
        ASSERT_NE(architecture, nullptr);
        EXPECT_EQ(t.GetItemText(architecture), "建筑部");
        EXPECT_EQ(column("SELECT name FROM department WHERE id = 8"), std::vector<std::string>{"建筑部"});
        // Tried again over the name now shown: stored.
        ASSERT_TRUE(d.PressButton(CDepartmentDlg::IDC_RENAME));
        ASSERT_TRUE(t.UserEditLabel(architecture, "建筑设计室"));
        EXPECT_EQ(driver_->MessageTexts().size(), 1u);
        EXPECT_EQ(column("SELECT name FROM department WHERE id = 8"), std::vector<std::string>{"建筑设计室"});

        // The catalog refuses the rename and a new department: the stored
        // name and the new one's placeholder show.
        catalog().refuse("zt_refuse_department", "UPDATE", "department");
        catalog().refuse("zt_refuse_department_new", "INSERT", "department");
        driver_->ClearMessages();
        driver_->Answer(ui::IDOK);
        ASSERT_TRUE(d.PressButton(CDepartmentDlg::IDC_RENAME));
        ASSERT_TRUE(t.UserEditLabel(architecture, "给排水室"));
        EXPECT_EQ(driver_->MessageTexts().size(), 1u);
        EXPECT_EQ(t.GetItemText(architecture), "建筑设计室");
        ui::HTREEITEM fresh = addUnder(d, t, "一所");
        driver_->Answer(ui::IDOK);
        ASSERT_TRUE(t.UserEditLabel(fresh, "暖通室"));
        EXPECT_EQ(driver_->MessageTexts().size(), 2u);
        EXPECT_EQ(t.GetItemText(fresh), CDepartmentDlg::kNewText);
        EXPECT_EQ(t.GetItemData(fresh), 0);
        EXPECT_EQ(count("department", "name IN ('给排水室', '暖通室')"), 0);
    });
}

ZT_INSTANTIATE_ENGINES(DepartmentsTest);

}  // namespace
}  // namespace ht
