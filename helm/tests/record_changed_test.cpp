// The management dialogs that write back a record they loaded: another
// workstation changes it while the dialog is open, the dialog's save is
// refused with the text, and the other workstation's value is what stays.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "admin/catalog_reach.h"
#include "people/department_dlg.h"
#include "people/group_property_dlg.h"
#include "people/role_manage_dlg.h"
#include "people/role_properties_dlg.h"
#include "people/specialty_dlg.h"
#include "people/user_dlg.h"
#include "people/user_manage_dlg.h"
#include "people/user_roles_dlg.h"
#include "projects/project_dlg.h"
#include "projects/project_form.h"
#include "reference/drawing_type_dlg.h"
#include "projects/project_role_dlg.h"
#include "projects/stamp_template_dlg.h"
#include "projects/stamp_attr_value_dlg.h"
#include "reference/dictionary_dlg.h"
#include "reference/std_layer_dlg.h"
#include "shell/form_view.h"
#include "shell/helm_app.h"
#include "shell/resource.h"
#include "tree_fixture.h"
#include "ui/controls.h"
#include "ui/grid_ctrl.h"
#include "ui/list_ctrl.h"
#include "ui/tree_ctrl.h"

namespace ht {
namespace {

using namespace helmapp;

// A table of entries drives the first test: each names a command, the dialog it opens, an SQL
// change and a function that edits and saves. The loop opens the dialog and passes that function a
// callback which commits the change, then expects exactly one message beginning with
// helm::kRecordChanged and the other workstation's value in the database. The entries share one
// database and one running application, so a later entry sees what earlier ones left behind. The
// second test makes the same check on the member grid of the project form.
constexpr int kBoss = 10;  // every right the dialogs ask for

// Searches column 1 for the first exact match. Row 0 is the heading, so a found row is at least 1
// and callers can test for a result above 0; -1 means the text is not shown.
int gridRowOf(ui::GridCtrl& g, const std::string& text) {
    for (int r = 1; r < g.GetRowCount(); ++r)
        if (g.GetItemText(r, 1) == text) return r;
    return -1;
}

// Unlike the grid search this starts at row 0, since a list control's heading is not one of its
// items. A result of 0 is therefore a valid row, and only -1 means not found.
int listRowOf(ui::ListCtrl& l, int column, const std::string& text) {
    for (int r = 0; r < l.GetItemCount(); ++r)
        if (l.GetItemText(r, column) == text) return r;
    return -1;
}

// Selects the row showing text in column, and only it; false when none does.
bool selectListRow(ui::ListCtrl& l, int column, const std::string& text) {
    const int at = listRowOf(l, column, text);
    // When the text is missing, at is -1 and equals no row, so the loop clears the whole selection
    // instead of leaving an old one in place.
    for (int r = 0; r < l.GetItemCount(); ++r) l.SetItemSelected(r, r == at);
    return at >= 0;
}

// Stores one record for each dialog in the table, with ids the entries use directly in their SQL.
// Settings that a command depends on are switched on here too, before startAs runs in the test.
class RecordChangedTest : public TreeTest {
protected:
    void SetUp() override {
        TreeTest::SetUp();
        if (IsSkipped()) return;
        addUser(kBoss, "boss", "pw", "管理员", {}, 1);
        addProject({1, "办公楼", 0, 0, "P-01"});
        // The project's charge equals the single payment of 10000 stored next. The first test ends
        // by checking that charge is still 10000, so the two amounts have to be kept in step.
        exec("UPDATE projects SET charge = 10000, nocharge = 50000 WHERE id = 1");
        exec("INSERT INTO project_account (id, pid, dtime, money, userid) VALUES (1, 1, ?, 10000, ?)",
             {win::DateTime{2004, 3, 5}, kBoss});
        exec("INSERT INTO department (id, name, pid) VALUES (5, '一所', -1)");
        exec("INSERT INTO projecttype (id, name) VALUES (4, '住宅')");
        exec("INSERT INTO specialities (id, name) VALUES (77, '测绘')");
        exec("INSERT INTO wstage (id, name, isspecsmapping) VALUES (90, '校审', 1)");
        exec("INSERT INTO roles (id, name, remark) VALUES (60, '设计', '旧')");
        exec("INSERT INTO groups (id, name, remark) VALUES (7, '一组', '旧')");
        exec("INSERT INTO xr_layertype (id, name, remark) VALUES (31, '给排水', '')");
        exec("INSERT INTO xr_layermanager (id, layername, layertype, layercolor, remark) VALUES (31, '管线', 31, 1, '')");
        // This is a static member, so its value outlives a dialog and a test; it is pointed at the
        // seeded category 31 for every run.
        CStdLayerDlg::s_nCurLayerType = 31;
        setSetting("AuditCenter", "1");  // the standard layers' command
        // Attribute 5 with specialty 0: the stamp value entry reaches this row through the first
        // specialty choice and the fifth attribute.
        exec("INSERT INTO specialty_details (id, specialty, aid, name, flag) VALUES (1, 0, 5, '张三', 1)");
        exec("INSERT INTO stemplates (sid, sname, description, tag, sfid, pid) VALUES (2, '图框B', ' ', 0, 12, 0)");
        // The project saves as it stands; its one member has a remark.
        exec("INSERT INTO basetype (id, name) VALUES (3, '桩基')");
        // type 4 and basetype 3 are the rows seeded above. upfloor 30 is the number the project
        // entry tries to replace with 45 and must find again after the refusal.
        exec("UPDATE projects SET organizer = ?, type = 4, basetype = 3, upfloor = 30 WHERE id = 1", {kBoss});
        // The member refers to role 90 and speciality 77 by id, so the entries that rename those
        // two rows do not disturb it.
        exec("INSERT INTO assign (pid, userid, wid, specialty, remark) VALUES (1, ?, 90, 77, '旧')", {kBoss});
        addUser(41, "li", "pw", "李工", {});
        // This number has to come back when the user editor opens again after its refused save.
        exec("UPDATE Users SET Phone1 = '1111' WHERE UserId = 41");
        setSetting("ShowPaperSype", "1");
        // sfid 12 ties these parameters to template 2 above. stleft and stright both start at 5,
        // so a later difference shows which workstation's value was kept.
        exec("INSERT INTO stconfig (id, sfid, dwgflag, stleft, stright, sttop, stbottom, stinside, stoutside, "
             "stposition) VALUES (1, 12, 0, 5, 5, 5, 5, 1, 2, 0)");
        exec("INSERT INTO filestate (filestateid, fsname, fsbz, flag) VALUES (50, '施工图', '施工图', 1)");
        exec("INSERT INTO dbconfig (id, serverip, servername, remark) VALUES (3, '10.0.0.3', '存储甲', '旧')");
        setSetting("dbLink", "1");  // the storage servers' command
    }
};

// Order inside an entry matters: the dialog must have loaded its record before other() runs, and
// the save must come after it. Were other() called before the record is loaded, the dialog would
// start from the new value and there would be nothing to refuse.
TEST_P(RecordChangedTest, ASaveOverAnotherWorkstationsChangeIsRefused) {
    startAs(kBoss);
    select(1);
    theApp.m_nCurProjectId = 1;
    struct Case {
        const char* what;
        int command;
        const char* dialog;
        const char* other;  // the other workstation's change, committed while the dialog is open
        // Loads what the user changes, lets the other workstation change it,
        // and saves; the boxes it meets are answered OK.
        std::function<void(ui::Dialog&, const std::function<void()>& other)> save;
        // Must yield exactly one row with one column; the loop stops the test at any other size
        // before it reads the value.
        const char* stored;  // read back: the other workstation's value
        // Compared as text. When it is empty the loop reads the stored value as a number instead
        // and expects 20000, which only the payment entry uses.
        const char* expected;
    } cases[] = {
        {"修改项目 任务安排", ID_PROJECT_MODIFY, "CProjectDlg", "UPDATE assign SET remark = '新' WHERE pid = 1",
         [this](ui::Dialog& d, const std::function<void()>& other) {
             // The other workstation touches only the member row and the user only the floor
             // count. The save is refused all the same, because it covers the project and its
             // members together.
             other();
             d.Item<ui::Edit>(CProjectDlg::IDC_UP_FLOOR)->UserType("45");
             ASSERT_TRUE(d.PressButton(CProjectDlg::IDC_SAVE));
             // Neither the project's row nor its members are written, as the text says; the dialog shows what is stored.
             EXPECT_EQ(driver_->MessageTexts(),
                       std::vector<std::string>{std::string(helm::kRecordChanged) + helm::kProjectNotStored});
             // The column reads back as text with six decimals, while the dialog shows the same
             // number as 30.
             EXPECT_EQ(row("SELECT upfloor FROM projects WHERE id = 1", 1), std::vector<std::string>{"30.000000"});
             EXPECT_EQ(d.GetDlgItemText(CProjectDlg::IDC_UP_FLOOR), "30");
             // The next save starts from what is stored: it goes through and keeps the other workstation's member.
             d.Item<ui::Edit>(CProjectDlg::IDC_UP_FLOOR)->UserType("45");
             // A save that goes through leads on to the title block dialog, which is modal, so its
             // handler has to be queued before the button is pressed.
             driver_->QueueDialog("CProjectStampDlg", [](ui::Dialog& s) { s.PressButton(ui::IDCANCEL); });
             // The messages are not cleared before this second save, so the loop's count of
             // exactly one refusal also covers it: another refusal here would make two.
             ASSERT_TRUE(d.PressButton(CProjectDlg::IDC_SAVE));
             EXPECT_EQ(std::stod(row("SELECT upfloor FROM projects WHERE id = 1", 1).at(0)), 45);
             d.PressButton(CProjectDlg::IDC_CLOSE);
         },
         "SELECT remark FROM assign WHERE pid = 1", "新"},
        {"部门管理 rename", ID_DEPARTMENT, "CDepartmentDlg", "UPDATE department SET name = '甲所' WHERE id = 5",
         [this](ui::Dialog& d, const std::function<void()>& other) {
             auto& t = *d.Item<ui::TreeCtrl>(CDepartmentDlg::IDC_TREE);
             ui::HTREEITEM item = t.FindItemByData(5);
             ASSERT_NE(item, nullptr);
             t.SelectItem(item);
             // Starting the rename writes nothing yet. The name is sent when the label edit is
             // finished below, which leaves room for the other workstation's change in between.
             ASSERT_TRUE(d.PressButton(CDepartmentDlg::IDC_RENAME));
             other();
             // The other workstation also adds a department of its own.
             exec("INSERT INTO department (id, name, pid) VALUES (6, '二所', -1)");
             // Finishing the label is the save. The handle item is not used after it, because the
             // tree is filled again from the database. Department 6, added just before, shows that
             // the tree was really read again and not merely given its old label back.
             t.UserEditLabel(item, "乙所");
             // The tree shows the departments as stored.
             std::vector<std::string> shown;
             // Items whose data is not positive stand for no department and are left out, so the
             // names can be compared with the table. Both lists are sorted because the tree's
             // order is not what is checked.
             for (ui::HTREEITEM h = t.GetRootItem(); h; h = t.GetNextItemInOrder(h))
                 if (t.GetItemData(h) > 0) shown.push_back(t.GetItemText(h));
             std::sort(shown.begin(), shown.end());
             auto stored = column("SELECT name FROM department");
             std::sort(stored.begin(), stored.end());
             EXPECT_EQ(shown, stored);
         },
         "SELECT name FROM department WHERE id = 5", "甲所"},
        {"编辑用户 角色", ID_USER_MANAGE, "CUserManageDlg", "INSERT INTO role_user (roleid, userid) VALUES (60, 41)",
         [this](ui::Dialog& d, const std::function<void()>& other) {
             auto& list = dynamic_cast<CUserManageDlg&>(d);
             // Checks inside a queued handler prove nothing if its dialog never opens. This flag,
             // tested after the double click, makes sure that the second editor really appeared.
             bool reopened = false;
             driver_->QueueDialog("CUserDlg", [&](ui::Dialog& u) {
                 // The role list confirmed as read, then the other workstation gives a role.
                 driver_->QueueDialog("CUserRolesDlg", [&](ui::Dialog& r) { ASSERT_TRUE(r.PressButton(ui::IDOK)); });
                 // Confirming the list unchanged still matters: the editor now holds the roles as
                 // they were read, and the role given next makes that copy out of date.
                 ASSERT_TRUE(u.PressButton(CUserDlg::IDC_ROLES));
                 other();
                 u.Item<ui::Edit>(CUserDlg::IDC_PHONE1)->UserType("3333");
                 // The editor ends and opens again on the user as stored.
                 driver_->QueueDialog("CUserDlg", [&](ui::Dialog& again) {
                     reopened = true;
                     EXPECT_EQ(again.GetDlgItemText(CUserDlg::IDC_PHONE1), "1111");
                     std::vector<std::string> roles;
                     driver_->QueueDialog("CUserRolesDlg", [&](ui::Dialog& r) {
                         auto& l = *r.Item<ui::ListBox>(CUserRolesDlg::IDC_USER_ROLES);
                         std::vector<int> ids;
                         for (int i = 0; i < l.GetCount(); ++i) ids.push_back(int(l.GetItemData(i)));
                         // Sorted as numbers before they become text, to match ORDER BY roleid.
                         // Sorted as text, 100 would come before 60.
                         std::sort(ids.begin(), ids.end());
                         for (int id : ids) roles.push_back(std::to_string(id));
                         r.PressButton(ui::IDCANCEL);
                     });
                     ASSERT_TRUE(again.PressButton(CUserDlg::IDC_ROLES));
                     EXPECT_EQ(roles, column("SELECT roleid FROM role_user WHERE userid = 41 ORDER BY roleid"));
                     again.PressButton(ui::IDCANCEL);
                 });
                 ASSERT_TRUE(u.PressButton(ui::IDOK));
                 EXPECT_TRUE(u.isEnded());
             });
             int login = -1;
             // The login name stands in column 2, so gridRowOf, which looks only at column 1,
             // cannot find it.
             for (int r = 1; r < list.Grid().GetRowCount(); ++r)
                 if (list.Grid().GetItemText(r, 2) == "li") login = r;
             ASSERT_TRUE(list.Grid().UserDoubleClick(login, 1));
             EXPECT_TRUE(reopened);
             list.PressButton(CUserManageDlg::IDC_CLOSE);
         },
         "SELECT roleid FROM role_user WHERE userid = 41 AND roleid = 60", "60"},
        {"图纸类型管理", ID_DRAWING_TYPE, "CDrawingTypeDlg",
         "UPDATE filestate SET fsname = '竣工图', fsbz = '竣工图' WHERE filestateid = 50",
         [](ui::Dialog& d, const std::function<void()>& other) {
             auto& g = *d.Item<ui::GridCtrl>(CDrawingTypeDlg::IDC_GRID);
             const int row = gridRowOf(g, "施工图");
             ASSERT_GT(row, 0);
             // In this dialog an edited cell waits for the save button, so the other change can
             // fall between the edit and the save.
             EXPECT_TRUE(g.UserEdit(row, 1, "方案图"));
             other();
             ASSERT_TRUE(d.PressButton(CDrawingTypeDlg::IDC_SAVE));
             // The grid shows what is stored, not the refused name.
             EXPECT_EQ(gridRowOf(g, "方案图"), -1);
             EXPECT_GT(gridRowOf(g, "竣工图"), 0);
         },
         "SELECT fsname FROM filestate WHERE filestateid = 50", "竣工图"},
        {"工程类型管理", ID_PROJECT_TYPE, "CProjectTypeDlg", "UPDATE projecttype SET name = '商业' WHERE id = 4",
         [](ui::Dialog& d, const std::function<void()>& other) {
             auto& g = *d.Item<ui::GridCtrl>(CDictionaryDlg::IDC_GRID);
             const int row = gridRowOf(g, "住宅");
             ASSERT_GT(row, 0);
             other();
             // There is no save button to press here: finishing the cell edit writes the name at
             // once, so other() has to come first. The edit returns true even though the write is
             // refused; the refusal shows only in the message and in the grid.
             EXPECT_TRUE(g.UserEdit(row, 1, "工业"));
             // The grid shows what is stored, not the refused name.
             EXPECT_EQ(gridRowOf(g, "工业"), -1);
             EXPECT_GT(gridRowOf(g, "商业"), 0);
         },
         "SELECT name FROM projecttype WHERE id = 4", "商业"},
        {"专业管理", ID_SPECIALTY, "CSpecialtyDlg", "UPDATE specialities SET name = '测量' WHERE id = 77",
         [](ui::Dialog& d, const std::function<void()>& other) {
             auto& g = *d.Item<ui::GridCtrl>(CSpecialtyDlg::IDC_GRID);
             const int row = gridRowOf(g, "测绘");
             ASSERT_GT(row, 0);
             other();
             // Written as soon as the edit ends, like the project types, so the change from the
             // other workstation again comes before it.
             EXPECT_TRUE(g.UserEdit(row, 1, "勘测"));
             // The grid shows what is stored, not the refused name.
             EXPECT_EQ(gridRowOf(g, "勘测"), -1);
             // Searched by name and not by the earlier row number, so the check does not depend on
             // the order in which the grid is filled again.
             EXPECT_GT(gridRowOf(g, "测量"), 0);
             d.PressButton(CSpecialtyDlg::IDC_CLOSE);
         },
         "SELECT name FROM specialities WHERE id = 77", "测量"},
        {"项目角色管理", ID_PROJECT_ROLE, "CProjectRoleDlg", "UPDATE wstage SET name = '审定人' WHERE id = 90",
         [](ui::Dialog& d, const std::function<void()>& other) {
             auto& g = *d.Item<ui::GridCtrl>(CProjectRoleDlg::IDC_GRID);
             const int row = gridRowOf(g, "校审");
             ASSERT_GT(row, 0);
             other();
             // The result is looked up at the same row number as before the edit, so here the role
             // must also keep its place in the grid.
             EXPECT_TRUE(g.UserEdit(row, 1, "审核"));
             // The row shows what is stored, not the refused name.
             EXPECT_EQ(g.GetItemText(row, 1), "审定人");
             d.PressButton(CProjectRoleDlg::IDC_CLOSE);
         },
         "SELECT name FROM wstage WHERE id = 90", "审定人"},
        {"角色属性", ID_ROLE_MANAGE, "CRoleManageDlg", "UPDATE roles SET remark = '新' WHERE id = 60",
         [this](ui::Dialog& list, const std::function<void()>& other) {
             auto& roles = *list.Item<ui::ListCtrl>(CRoleManageDlg::IDC_LIST);
             // The handler is queued first because the properties dialog is modal: the double
             // click below returns only after the handler has run and the dialog has closed.
             driver_->QueueDialog("CRolePropertiesDlg", [&](ui::Dialog& d) {
                 EXPECT_EQ(d.GetDlgItemText(CRolePropertiesDlg::IDC_DESC), "旧");
                 other();
                 d.Item<ui::Edit>(CRolePropertiesDlg::IDC_DESC)->UserType("改");
                 ASSERT_TRUE(d.PressButton(ui::IDOK));
                 // The properties stay open on what is stored.
                 EXPECT_FALSE(d.isEnded());
                 // What appears is the other workstation's text, neither the old one loaded at the
                 // start nor the one just typed.
                 EXPECT_EQ(d.GetDlgItemText(CRolePropertiesDlg::IDC_DESC), "新");
                 // The refused save did not end the dialog, so the handler has to close it;
                 // otherwise the modal call behind the double click would not return.
                 d.PressButton(ui::IDCANCEL);
             });
             ASSERT_TRUE(roles.UserDoubleClick(listRowOf(roles, 0, "设计")));
             // The list is read again: the other workstation's description shows.
             EXPECT_EQ(roles.GetItemText(listRowOf(roles, 0, "设计"), 1), "新");
         },
         "SELECT remark FROM roles WHERE id = 60", "新"},
        {"组属性", ID_ROLE_GROUP, "CRoleGroupDlg", "UPDATE groups SET remark = '新' WHERE id = 7",
         [this](ui::Dialog& list, const std::function<void()>& other) {
             auto& groups = *list.Item<ui::ListCtrl>(CRoleGroupDlg::IDC_LIST);
             driver_->QueueDialog("CGroupPropertyDlg", [&](ui::Dialog& d) {
                 EXPECT_EQ(d.GetDlgItemText(CGroupPropertyDlg::IDC_DESC), "旧");
                 // The changed remark is what makes the group's record differ from the one loaded.
                 // The role added after it serves another check: that the refused save also reads
                 // the group's role list again.
                 other();
                 // The other workstation also gives the group a role.
                 exec("INSERT INTO group_role (groupid, roleid) VALUES (7, 60)");
                 d.Item<ui::Edit>(CGroupPropertyDlg::IDC_DESC)->UserType("改");
                 ASSERT_TRUE(d.PressButton(ui::IDOK));
                 // The properties stay open on what is stored.
                 EXPECT_FALSE(d.isEnded());
                 EXPECT_EQ(d.GetDlgItemText(CGroupPropertyDlg::IDC_DESC), "新");
                 auto& roles = *d.Item<ui::ListCtrl>(CGroupPropertyDlg::IDC_ROLES);
                 // An ASSERT, because the next line reads item 0. The group had no role when the
                 // dialog opened, so a count of 1 can only come from reading again.
                 ASSERT_EQ(roles.GetItemCount(), 1);
                 EXPECT_EQ(roles.GetItemText(0, 0), "设计");
                 d.PressButton(ui::IDCANCEL);
             });
             ASSERT_TRUE(groups.UserDoubleClick(listRowOf(groups, 0, "一组")));
         },
         "SELECT remark FROM groups WHERE id = 7", "新"},
        {"标准图层 rename", ID_STD_LAYER, "CStdLayerDlg", "UPDATE xr_layermanager SET layername = '管道' WHERE id = 31",
         [this](ui::Dialog& base, const std::function<void()>& other) {
             auto& d = dynamic_cast<CStdLayerDlg&>(base);
             auto& cats = *d.Item<ui::ListCtrl>(CStdLayerDlg::IDC_CATEGORIES);
             auto& layers = *d.Item<ui::ListCtrl>(CStdLayerDlg::IDC_LAYERS);
             // The category is selected first because the second list shows the layers of the
             // selected category; the layer could not be found there otherwise.
             ASSERT_TRUE(selectListRow(cats, 1, "给排水"));
             ASSERT_TRUE(selectListRow(layers, 1, "管线"));
             ASSERT_TRUE(d.PressButton(CStdLayerDlg::IDC_MODIFY_LAYER));
             other();
             // The other workstation also adds a layer to the category.
             exec("INSERT INTO xr_layermanager (id, layername, layertype, layercolor, remark) "
                  "VALUES (32, '阀门', 31, 2, '')");
             d.Editor(false).SetWindowText("水管");
             // Enter ends the inline edit and sends the name, so it plays the part of the save
             // button. The argument false of Editor and EditPending picks the layer list's edit in
             // both entries for this dialog.
             d.PressEnter();
             // The edit has ended and the list shows the category's layers as stored.
             EXPECT_FALSE(d.EditPending(false));
             std::vector<std::string> shown;
             for (int r = 0; r < layers.GetItemCount(); ++r) shown.push_back(layers.GetItemText(r, 1));
             // Both sides are sorted, so only the set of names counts. It must hold the other
             // workstation's new name and its added layer, and not the name typed here.
             std::sort(shown.begin(), shown.end());
             auto stored = column("SELECT layername FROM xr_layermanager WHERE layertype = 31");
             std::sort(stored.begin(), stored.end());
             EXPECT_EQ(shown, stored);
         },
         "SELECT layername FROM xr_layermanager WHERE id = 31", "管道"},
        {"标准图层 add to a category deleted elsewhere", ID_STD_LAYER, "CStdLayerDlg",
         "DELETE FROM xr_layertype WHERE id = 31",
         [this](ui::Dialog& base, const std::function<void()>& other) {
             // Has to stay after the rename entry, which needs category 31 that this one deletes.
             // The layers that entry left behind also mean the list is not empty beforehand, so
             // the count of 0 below says something.
             auto& d = dynamic_cast<CStdLayerDlg&>(base);
             auto& cats = *d.Item<ui::ListCtrl>(CStdLayerDlg::IDC_CATEGORIES);
             auto& layers = *d.Item<ui::ListCtrl>(CStdLayerDlg::IDC_LAYERS);
             ASSERT_TRUE(selectListRow(cats, 1, "给排水"));
             ASSERT_TRUE(d.PressButton(CStdLayerDlg::IDC_ADD_LAYER));
             // A new layer has no earlier version to compare with. What has changed here is the
             // category it would belong to, so the refusal depends on that row still being there.
             other();
             d.Editor(false).SetWindowText("消防");
             d.PressEnter();
             // The category is gone from the list, and with it its layers.
             EXPECT_FALSE(d.EditPending(false));
             EXPECT_EQ(listRowOf(cats, 1, "给排水"), -1);
             EXPECT_EQ(layers.GetItemCount(), 0);
             // No layer may be stored under a category that no longer exists.
             EXPECT_EQ(column("SELECT id FROM xr_layermanager WHERE layername = '消防'"), std::vector<std::string>{});
         },
         "SELECT COUNT(*) FROM xr_layertype WHERE id = 31", "0"},
        {"图签属性值设置", ID_STAMP_ATTR_VALUE, "CStampAttrValueDlg",
         "UPDATE specialty_details SET name = '李四' WHERE id = 1",
         [this](ui::Dialog& d, const std::function<void()>& other) {
             auto& g = *d.Item<ui::GridCtrl>(CStampAttrValueDlg::IDC_GRID);
             // Every speciality's list of attribute 5 (the attributes are listed by id).
             d.Item<ui::ComboBox>(CStampAttrValueDlg::IDC_SPECIALTY)->UserSelect(0);
             // List positions start at 0, so position 4 is the fifth attribute, id 5, to which the
             // seeded value belongs.
             d.Item<ui::ListBox>(CStampAttrValueDlg::IDC_ATTRIBUTES)->UserSelect(4);
             ASSERT_EQ(g.GetItemText(1, 1), "张三");
             other();
             EXPECT_TRUE(g.UserEdit(1, 1, "王五"));
             ASSERT_TRUE(d.PressButton(CStampAttrValueDlg::IDC_SAVE));
             // The list shows what is stored, and closing asks nothing more.
             EXPECT_EQ(g.GetItemText(1, 1), "李四");
             d.PressButton(ui::IDCANCEL);
             // Compares the whole list of messages, where the loop counts only those with the
             // refusal's text. A question about unsaved changes on closing would add a second
             // message and fail here.
             EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{helm::kRecordChanged});
         },
         "SELECT name FROM specialty_details WHERE id = 1", "李四"},
        {"图签参数设置", ID_STAMP_TEMPLATE, "CStampTemplateDlg",
         "UPDATE stconfig SET stleft = 9 WHERE sfid = 12 AND dwgflag = 0",
         [this](ui::Dialog& d, const std::function<void()>& other) {
             auto& t = *d.Item<ui::TreeCtrl>(CStampTemplateDlg::IDC_TREE);
             ui::HTREEITEM item = nullptr;
             for (ui::HTREEITEM h = t.GetRootItem(); h && !item; h = t.GetNextItemInOrder(h))
                 if (t.GetItemText(h) == "图框B") item = h;
             ASSERT_NE(item, nullptr);
             // The user edits stright while the other workstation changes stleft. The refusal
             // therefore shows that the record is compared as a whole and not only in the field
             // being edited.
             const int right = CStampConfigDlg::kControls[0][1];
             bool shown = false;
             driver_->QueueDialog("CStampConfigDlg", [&](ui::Dialog& c) {
                 shown = true;
                 EXPECT_EQ(c.GetDlgItemText(CStampConfigDlg::kControls[0][0]), "5");
                 other();
                 c.Item<ui::Edit>(right)->UserType("7");
                 ASSERT_TRUE(c.PressButton(ui::IDOK));
                 // The parameters stay open on what is stored.
                 EXPECT_FALSE(c.isEnded());
                 // The other workstation's 9 appears and the typed 7 is dropped in favour of the
                 // stored 5: the two changes are not merged by the refused save.
                 EXPECT_EQ(c.GetDlgItemText(CStampConfigDlg::kControls[0][0]), "9");
                 EXPECT_EQ(c.GetDlgItemText(right), "5");
                 // The next save starts from what is stored and goes through.
                 c.Item<ui::Edit>(right)->UserType("7");
                 ASSERT_TRUE(c.PressButton(ui::IDOK));
                 EXPECT_TRUE(c.isEnded());
                 // With the second save both values stand: 9 from the other workstation, loaded
                 // after the refusal, and 7 typed again on top of it.
                 EXPECT_EQ(row("SELECT stleft, stright FROM stconfig WHERE sfid = 12 AND dwgflag = 0", 2),
                           (std::vector<std::string>{"9", "7"}));
             });
             t.UserClick(item);
             ASSERT_TRUE(d.PressButton(CStampTemplateDlg::IDC_MODIFY));
             // Fails if the button opened no parameter dialog, in which case none of the checks in
             // the handler would have run.
             EXPECT_TRUE(shown);
         },
         "SELECT stleft FROM stconfig WHERE sfid = 12 AND dwgflag = 0", "9"},
        {"图签模板管理 rename", ID_STAMP_TEMPLATE, "CStampTemplateDlg",
         "UPDATE stemplates SET sname = '图框乙' WHERE sid = 2",
         [](ui::Dialog& d, const std::function<void()>& other) {
             // Has to stay after the parameter entry, which finds the same template by the name
             // 图框B that this one replaces.
             auto& t = *d.Item<ui::TreeCtrl>(CStampTemplateDlg::IDC_TREE);
             ui::HTREEITEM item = nullptr;
             for (ui::HTREEITEM h = t.GetRootItem(); h && !item; h = t.GetNextItemInOrder(h))
                 if (t.GetItemText(h) == "图框B") item = h;
             ASSERT_NE(item, nullptr);
             other();
             // The label edit is the whole save here, with no button before or after it. The names
             // below come from a new walk through the tree, so the old handle is not relied on.
             t.UserEditLabel(item, "图框丙");
             // The tree shows the stored name.
             std::vector<std::string> names;
             for (ui::HTREEITEM h = t.GetRootItem(); h; h = t.GetNextItemInOrder(h)) names.push_back(t.GetItemText(h));
             // Exactly one, so the stored name replaced the old item and was not added beside it.
             EXPECT_EQ(std::count(names.begin(), names.end(), "图框乙"), 1);
             EXPECT_EQ(std::count(names.begin(), names.end(), "图框丙"), 0);
             EXPECT_EQ(std::count(names.begin(), names.end(), "图框B"), 0);
         },
         "SELECT sname FROM stemplates WHERE sid = 2", "图框乙"},
        {"分布IP更新 修改", ID_SERVER_LIST, "CServerListDlg", "UPDATE dbconfig SET servername = '存储乙' WHERE id = 3",
         [this](ui::Dialog& list, const std::function<void()>& other) {
             auto& rows = *list.Item<ui::ListCtrl>(1271);
             // Column 2 of this list shows the server name and column 3 the remark, the two fields
             // changed by the two workstations.
             const int at = listRowOf(rows, 2, "存储甲");
             ASSERT_GE(at, 0);
             rows.UserClick(at);
             driver_->QueueDialog("CServerEditDlg", [&](ui::Dialog& d) {
                 other();
                 // Only the remark is changed here.
                 d.SetDlgItemText(1173, "新");
                 ASSERT_TRUE(d.PressButton(ui::IDOK));
                 // Unlike the role and group properties, this dialog ends although its save was
                 // refused; the list behind it is where the stored values appear.
                 EXPECT_TRUE(d.isEnded());
             });
             ASSERT_TRUE(list.PressButton(1211));
             // The server name differed and the remark did not, yet the new remark is not written
             // either: the record is refused whole.
             EXPECT_EQ(row("SELECT remark FROM dbconfig WHERE id = 3", 1), std::vector<std::string>{"旧"});
             // The list shows what is stored.
             ASSERT_EQ(rows.GetItemCount(), 1);
             EXPECT_EQ(rows.GetItemText(0, 2), "存储乙");
             EXPECT_EQ(rows.GetItemText(0, 3), "旧");
         },
         "SELECT servername FROM dbconfig WHERE id = 3", "存储乙"},
        {"设计费用管理 修改", ID_DESIGN_FEE, "CDesignFeeDlg",
         "UPDATE project_account SET money = 20000 WHERE id = 1 AND pid = 1",
         [this](ui::Dialog& d, const std::function<void()>& other) {
             auto& list = *d.Item<ui::ListCtrl>(1275);
             ASSERT_EQ(list.GetItemCount(), 1);
             // The payment to modify is the one selected in the list, so the row is clicked before
             // the button is pressed.
             list.UserClick(0);
             driver_->QueueDialog("CPaymentDlg", [&](ui::Dialog& p) {
                 other();
                 p.SetDlgItemText(1171, "0.5");
                 ASSERT_TRUE(p.PressButton(ui::IDOK));
                 // The payment ends; the list shows what is stored.
                 EXPECT_TRUE(p.isEnded());
             });
             ASSERT_TRUE(d.PressButton(1211));
             ASSERT_EQ(list.GetItemCount(), 1);
             // The list shows amounts in units of ten thousand: the other workstation's 20000
             // appears as 2, where the amount loaded at first would be 1.
             EXPECT_EQ(std::stod(list.GetItemText(0, 1)), 2);
         },
         "SELECT money FROM project_account WHERE id = 1 AND pid = 1", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Messages are cleared for each entry so that the count below covers one dialog only. The
        // answer is given in advance because the refusal box is modal and appears in the middle of
        // the save.
        driver_->ClearMessages();
        driver_->Answer(ui::IDOK);
        // The change is wrapped in a callback so that each entry picks its own moment for it. An
        // ASSERT that fails inside save leaves only the function it stands in, so the checks below
        // still run and report as well.
        withDialog(k.command, k.dialog, [&](ui::Dialog& d) { k.save(d, [&] { exec(k.other); }); });
        const auto texts = driver_->MessageTexts();
        // Tests for the text at the start of a message, not for equality, because the project
        // dialog adds a sentence of its own after it. A count of 0 would mean that a save was not
        // refused with this text, 2 that a later save was refused too.
        EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                                [](const std::string& t) { return t.rfind(helm::kRecordChanged, 0) == 0; }),
                  1)
            << (texts.empty() ? "" : texts.front());
        const auto stored = row(k.stored, 1);
        ASSERT_EQ(stored.size(), 1u);
        if (*k.expected) EXPECT_EQ(stored[0], k.expected);
        else EXPECT_EQ(std::stod(stored[0]), 20000);
    }
    // The payment's totals stayed as they were: nothing of the refused change moved them.
    EXPECT_EQ(std::stod(row("SELECT charge FROM projects WHERE id = 1", 1).at(0)), 10000);
}

// The project form's 任务安排 rewrites the project's assign rows as its
// dialog does, and is refused the same way.
TEST_P(RecordChangedTest, TheProjectFormsMemberSaveOverAnotherWorkstationsChangeIsRefused) {
    startAs(kBoss);
    select(1);
    auto& f = form();
    auto& g = f.m_gridMembers;
    // The cell is found by its text before the edit changes that text, and its position is used
    // again after the refusal. The name row hides the fixture's row() from here on, so the queries
    // below use column().
    const auto [row, col] = memberCellOf("旧");
    ASSERT_GT(row, 0);
    ASSERT_TRUE(g.UserEdit(row, col, "改"));
    // The edit above is still only in the grid, as the form writes it when its save button is
    // clicked, so this change arrives between loading and saving.
    exec("UPDATE assign SET remark = '新' WHERE pid = 1");
    driver_->ClearMessages();
    driver_->Answer(ui::IDOK);
    // Click returns true although the save is refused: it tells that the button was pressed, not
    // that anything was stored.
    ASSERT_TRUE(f.m_btnSave.Click());
    EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{helm::kRecordChanged});
    EXPECT_EQ(column("SELECT remark FROM assign WHERE pid = 1"), std::vector<std::string>{"新"});
    // The grid shows what is stored, and the next save starts from it.
    EXPECT_EQ(g.GetItemText(row, col), "新");
    ASSERT_TRUE(g.UserEdit(row, col, "改"));
    // Without clearing, the first refusal would still be in the list; now the single success text
    // shows that the second save met no refusal.
    driver_->ClearMessages();
    ASSERT_TRUE(f.m_btnSave.Click());
    EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{"保存成功！"});
    EXPECT_EQ(column("SELECT remark FROM assign WHERE pid = 1"), std::vector<std::string>{"改"});
}

// Tests written with TEST_P run only once they are instantiated with parameters, so without this
// line neither test above would run.
ZT_INSTANTIATE_ENGINES(RecordChangedTest);

}  // namespace
}  // namespace ht
