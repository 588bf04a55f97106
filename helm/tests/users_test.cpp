// The user list and the user editor, driven from the program's menu: the
// filters, the numbering, the search, the deletes with their refusals, new
// users one after another and changed users; and the savers called directly,
// which refuse what the disabled controls refuse.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "admin/catalog_reach.h"
#include "admin/system_settings.h"
#include "adodb/adodb.h"
#include "dbops/users/login.h"
#include "people/user_admin.h"
#include "people/user_dlg.h"
#include "people/user_manage_dlg.h"
#include "people/user_roles_dlg.h"
#include "shell/helm_app.h"
#include "shell/main_frame.h"
#include "shell/resource.h"
#include "shell_fixture.h"
#include "ui/controls.h"
#include "ui/grid_ctrl.h"

namespace ht {
namespace {

using helmapp::CUserDlg;
using helmapp::CUserManageDlg;
using helmapp::CUserRolesDlg;
using helm::UserWrite;

// Each test seeds a catalog, queues a handler for a dialog and then performs the action that opens
// it, because the handler runs while that modal call is still going on. Dialogs opened from
// another dialog are queued inside the outer handler, and answers to message boxes before the
// click that raises them. Checks on the grid and the fields are made inside the handlers; the
// stored rows are read by SQL, mostly after the list is closed. The refusal tests rest on this
// user being neither "admin" nor a holder of right 71.
constexpr int kUsersBoss = 10;  // the administrator who works in these tests

// Row 0 is the header and is left out, so entry i of the result belongs to grid row i + 1. A grid
// with the header alone gives an empty vector.
std::vector<std::string> columnOf(const ui::GridCtrl& g, int col) {
    std::vector<std::string> out;
    for (int r = 1; r < g.GetRowCount(); ++r) out.push_back(g.GetItemText(r, col));
    return out;
}

// Drops the order and any duplicates; where a doubled row would matter, the caller has to check
// the row count as well.
std::set<std::string> setOf(const std::vector<std::string>& v) { return {v.begin(), v.end()}; }

// Department tree 设计院 > 建筑所, 结构所; the administrator 10 with the user
// rights and the roles right; staff 11 to 13 and the leaver 14; roles 50
// (rights 3, 4) and 51 (right 71).
class UsersTest : public ShellTest {
protected:
    // A skip in the base SetUp ends just that function, so IsSkipped() is asked before anything is
    // written.
    void SetUp() override {
        ShellTest::SetUp();
        if (IsSkipped()) return;
        exec("INSERT INTO department (id, name, pid) VALUES (2, '建筑所', 1), (3, '结构所', 1)");
        // Rights 3 and 4 cover role 50, while 71 is left out so that granting role 51 can be
        // refused.
        addUser(kUsersBoss, "boss", "pw", "管理员", {1, 3, 4, 5, 6, 47});
        struct U {
            int id;
            const char* login;
            const char* name;
            // left goes into users.specialty, which is the has-left mark here: 1 for zhao, 0 for
            // the other three. The specialities themselves are rows of user_specialities.
            int department, left;
        };
        for (const U& u : {U{11, "li", "李娜", 2, 0}, U{12, "wang", "王芳", 3, 0}, U{13, "zhang", "张伟", 2, 0},
                           U{14, "zhao", "赵强", 2, 1}})
            exec("INSERT INTO users (userid, firstname, loginname, pswd, department, specialty, priority) "
                 "VALUES (?, ?, ?, ?, ?, ?, 0)",
                 {u.id, u.name, u.login, SeedPasswordHash("old"), u.department, u.left});
        // Puts boss in the root department, where the filter test expects him beside admin.
        exec("UPDATE users SET department = 1 WHERE userid = ?", {kUsersBoss});
        // Three rows, of which the list can name two, since speciality 99 does not exist. The
        // failed-delete test counts on all three being there.
        exec("INSERT INTO user_specialities (userid, specialty) VALUES (11, 1), (11, 99), (11, 2)");
        exec("INSERT INTO roles (id, name) VALUES (50, '设计'), (51, '项目')");
        exec("INSERT INTO role_right (roleid, rightid) VALUES (50, 3), (50, 4), (51, 71)");
        exec("INSERT INTO role_user (roleid, userid) VALUES (50, 11), (51, 11)");
        storeUid(kUsersBoss);
        // Comes last, so the program starts on a complete catalog with the user id already stored.
        ASSERT_TRUE(start());
    }

    // Opens the user list from the menu and runs body on it.
    void withUserList(const std::function<void(CUserManageDlg&)>& body) {
        // Shows that the menu command really opened the list; without it, a handler that was not
        // called would let the checks in body go unmade and the test pass.
        bool ran = false;
        driver_->QueueDialog("CUserManageDlg", [&](ui::Dialog& d) {
            ran = true;
            body(dynamic_cast<CUserManageDlg&>(d));
            // The modal call returns only once the dialog has ended, so the list is closed here
            // unless body has done it.
            if (!d.isEnded()) d.PressButton(CUserManageDlg::IDC_CLOSE);
        });
        ASSERT_TRUE(helmapp::theApp.GetMainFrame()->UserCommand(helmapp::ID_USER_MANAGE));
        ASSERT_TRUE(ran);
        // The text after << is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(driver_->Faults().empty()) << driver_->Faults().front();
    }

    // Compares the item data, not the text, because the entries are indented by their depth; id 0
    // is the entry for all departments. A failed ASSERT or FAIL leaves this helper but not the
    // calling test, which goes on with the failure recorded.
    static void pickDepartment(CUserManageDlg& d, int id) {
        auto& list = *d.Item<ui::ComboBox>(CUserManageDlg::IDC_DEPARTMENT);
        for (int i = 0; i < list.GetCount(); ++i)
            if (list.GetItemData(i) == id) {
                ASSERT_TRUE(list.UserSelect(i));
                return;
            }
        FAIL() << "no department " << id;
    }

    // Returns the grid row, counted past the header, or -1 when the login is not listed. The
    // comparison is exact, including case.
    static int rowOfLogin(const CUserManageDlg& d, const std::string& login) {
        const auto logins = columnOf(d.Grid(), 2);
        for (size_t i = 0; i < logins.size(); ++i)
            if (logins[i] == login) return int(i) + 1;
        return -1;
    }

    static void typeInto(ui::Dialog& d, int id, const std::string& text) {
        d.Item<ui::Edit>(id)->UserType(text);
    }

    // Types a new user into the editor.
    static void typeUser(ui::Dialog& d, const std::string& login, const std::string& name,
                         const std::string& password) {
        typeInto(d, CUserDlg::IDC_LOGIN, login);
        typeInto(d, CUserDlg::IDC_NAME, name);
        typeInto(d, CUserDlg::IDC_PASSWORD, password);
        // The confirmation gets the same text, so a save is not held up by a mismatch. An empty
        // password leaves both fields empty, which the second new user relies on.
        typeInto(d, CUserDlg::IDC_CONFIRM, password);
    }

    // The ids come back as text, so expectations are written as strings. A user without roles and
    // a user who is gone both give the empty set.
    std::set<std::string> rolesOf(int user) {
        auto v = column("SELECT roleid FROM role_user WHERE userid = ?", {user});
        return setOf(v);
    }
};

// All cases run on one open dialog, so each starts from the filters the previous one left. That
// also tests every change from one filter state to the next, not just the state after opening.
TEST_P(UsersTest, GridFollowsTheDepartmentAndStaffFilters) {
    // Department 2 holds li, zhang and the leaver zhao: current staff alone gives two logins, both
    // boxes ticked give three. With neither box ticked nobody is listed, whatever the department.
    struct Case {
        int department;  // 0: 所有部门
        bool current, former;
        std::set<std::string> logins;
    } cases[] = {
        {0, true, false, {"admin", "boss", "li", "wang", "zhang"}},
        {0, false, true, {"zhao"}},
        {0, true, true, {"admin", "boss", "li", "wang", "zhang", "zhao"}},
        {0, false, false, {}},
        // The first department read is offered like every other.
        {1, true, false, {"admin", "boss"}},
        {2, true, false, {"li", "zhang"}},
        {2, true, true, {"li", "zhang", "zhao"}},
        {3, false, true, {}},
    };
    withUserList([&](CUserManageDlg& d) {
        auto* current = d.Item<ui::Button>(CUserManageDlg::IDC_CURRENT);
        auto* former = d.Item<ui::Button>(CUserManageDlg::IDC_FORMER);
        for (const Case& c : cases) {
            pickDepartment(d, c.department);
            // A click toggles the box, so it is made only when the state differs from the wanted
            // one; a click without this test would undo a box that is already right.
            if ((current->GetCheck() == 1) != c.current) current->Click();
            if ((former->GetCheck() == 1) != c.former) former->Click();
            EXPECT_EQ(setOf(columnOf(d.Grid(), 2)), c.logins) << c.department << c.current << c.former;
            // The set above would hide a user listed twice, so the rows are counted too: the
            // logins plus the header, hence 1 for an empty list.
            EXPECT_EQ(d.Grid().GetRowCount(), int(c.logins.size()) + 1);
        }
        // 李娜: a specialty that no longer exists is left out; roles by name.
        if (current->GetCheck() != 1) current->Click();
        // The last case left the box for former staff ticked, so zhao is listed here as well and
        // the rows are looked up by login, not by position.
        pickDepartment(d, 2);
        const int row = rowOfLogin(d, "li");
        ASSERT_GT(row, 0);
        EXPECT_EQ(d.Grid().GetItemText(row, 3), "建筑,结构");
        // The order of the role names is not fixed, so either order passes.
        const std::string roles = d.Grid().GetItemText(row, 4);
        EXPECT_TRUE(roles == "设计,项目" || roles == "项目,设计") << roles;
        EXPECT_EQ(d.Grid().GetItemText(rowOfLogin(d, "zhang"), 3), "");
        // The password hash never reaches the list's records.
        for (const auto& u : d.Users()) EXPECT_EQ(u.password, "") << u.loginName;
    });
}

TEST_P(UsersTest, RowNumbersKeepTheirPadding) {
    // The blanks shrink as the digits grow: two on each side for one digit, one for two digits,
    // none from three on. So 9 becomes five characters and 10 becomes four.
    const std::pair<int, const char*> cases[] = {{1, "  1  "}, {9, "  9  "}, {10, " 10 "}, {99, " 99 "},
                                                 {100, "100"}, {1234, "1234"}};
    for (auto [row, text] : cases) EXPECT_EQ(CUserManageDlg::RowNumberText(row), text) << row;
    withUserList([&](CUserManageDlg& d) {
        // Five rows, because the list opens on all departments with current staff only: admin,
        // boss, li, wang and zhang, without zhao.
        EXPECT_EQ(columnOf(d.Grid(), 0), (std::vector<std::string>{"  1  ", "  2  ", "  3  ", "  4  ", "  5  "}));
        EXPECT_EQ(d.Grid().GetColumnWidth(0), 38);
    });
}

TEST_P(UsersTest, SearchColoursMatchesBlueScrollsAndADepartmentChangeRestoresBlack) {
    // The first match below the top, enough rows under it to scroll it up.
    for (int i = 0; i < 30; ++i)
        exec("INSERT INTO users (userid, firstname, loginname, department, specialty, priority) "
             "VALUES (?, ?, ?, 1, 0, 0)",
             {100 + i, "赵" + std::to_string(100 + i), "a" + std::to_string(i)});
    // Puts the searched character second in the name, so a comparison with the start of the name
    // would find one row instead of two.
    exec("UPDATE users SET firstname = '乙张' WHERE userid = 12");
    withUserList([&](CUserManageDlg& d) {
        ui::GridCtrl& g = d.Grid();
        const auto names = columnOf(g, 1);
        // Adds up the heights of the rows before the first match, without the header. That sum is
        // the scroll position which brings the match to the top: for a first match in row 4, the
        // heights of rows 1 to 3.
        int above = 0, first = -1;
        for (int r = 1; r < g.GetRowCount(); ++r) {
            if (names[size_t(r - 1)].find("张") != std::string::npos) {
                if (first < 0) first = r;
            } else if (first < 0) {
                above += g.GetRowHeight(r);
            }
        }
        // With the match in row 1 the expected position would be 0, which a view that did not
        // scroll at all would show too.
        ASSERT_GT(first, 1);
        d.SetDlgItemText(CUserManageDlg::IDC_FIND_NAME, "张");
        ASSERT_TRUE(d.PressEnter());
        std::set<int> blue;
        for (int r = 1; r < g.GetRowCount(); ++r) {
            const bool match = names[size_t(r - 1)].find("张") != std::string::npos;
            // Column 0 is left out: the colours are checked for the data columns 1 to 4, not for
            // the row number.
            for (int c = 1; c <= 4; ++c)
                EXPECT_EQ(g.GetItemFgColour(r, c), match ? ui::RGB(0, 0, 255) : ui::RGB(0, 0, 0)) << r;
            if (match) blue.insert(r);
        }
        EXPECT_EQ(blue.size(), 2u);
        // HighlightedRows() is static, so the marked rows are kept outside the dialog object and
        // could outlast one filling of the grid; the end of this test checks that they do not.
        EXPECT_EQ(std::set<int>(CUserManageDlg::HighlightedRows().begin(), CUserManageDlg::HighlightedRows().end()),
                  blue);
        EXPECT_EQ(g.GetScrollPos(), above);
        // The search empties its field, which is why the text is set again before each further
        // Enter.
        EXPECT_EQ(d.GetDlgItemText(CUserManageDlg::IDC_FIND_NAME), "");
        // A case-sensitive plain substring: nothing matches, the view goes back up.
        d.SetDlgItemText(CUserManageDlg::IDC_FIND_NAME, "Li");
        d.PressEnter();
        EXPECT_EQ(g.GetScrollPos(), 0);
        d.SetDlgItemText(CUserManageDlg::IDC_FIND_NAME, "张");
        d.PressEnter();
        // Goes to another department and back, so the same matching rows are listed again and a
        // colour or mark kept from the search would show.
        pickDepartment(d, 2);
        pickDepartment(d, 0);
        EXPECT_TRUE(CUserManageDlg::HighlightedRows().empty());
        for (int r = 1; r < g.GetRowCount(); ++r)
            for (int c = 1; c <= 4; ++c) EXPECT_NE(g.GetItemFgColour(r, c), ui::RGB(0, 0, 255)) << r;
    });
}

TEST_P(UsersTest, DeleteRefusesAdminOneselfAndProjectMembers) {
    // Makes wang a project member, which is enough for the refusal; li and zhang are held back by
    // other rows.
    exec("INSERT INTO assign (pid, userid, wid, specialty) VALUES (7, 12, 1, 1)");
    // li and zhang are no members, but keep rights in a project that is moved
    // out (its own rights, a right to one of its drawings); another project's
    // rights let nobody stay.
    exec("INSERT INTO projects (id, name, md_status) VALUES (8, '旧厂房', 0), (9, '新厂房', 0)");
    exec("INSERT INTO drfiles (fid, name, pid) VALUES (80, 'a.dxf', 8)");
    exec("INSERT INTO project_rights (pid, userid, funid) VALUES (8, 11, 72), (9, 11, 72)");
    exec("INSERT INTO security (fid, userid, flag) VALUES (80, 13, 1)");
    // From here on li's right in project 8 blocks his deletion, while the one in project 9 does
    // not. zhang has no project right at all and is held by the right to drawing 80 alone.
    exec("UPDATE projects SET md_status = 1 WHERE id = 8");
    const std::string keptText =
        "该用户在已移出的项目“旧厂房”中还有权限记录,不能删除!请先将该项目导回,删除该用户在其中的权限后再删除用户。";
    // answers holds the replies to the confirming question. It is empty where the refusal comes
    // before any question, as for "admin" and for the user's own account.
    struct Case {
        const char* login;
        std::vector<int> answers;
        std::vector<std::string> messages;
    } cases[] = {
        {"admin", {}, {"不能删除系统保留用户“admin”"}},
        {"boss", {}, {"您不能删除自己!"}},
        {"wang", {ui::IDYES}, {"您确定要删除用户\"wang\"吗?", "当前用户名还在使用,不能删除!"}},
        {"zhang", {ui::IDNO}, {"您确定要删除用户\"zhang\"吗?"}},
        {"li", {ui::IDYES}, {"您确定要删除用户\"li\"吗?", keptText}},
        {"zhang", {ui::IDYES}, {"您确定要删除用户\"zhang\"吗?", keptText}},
    };
    withUserList([&](CUserManageDlg& d) {
        for (const Case& c : cases) {
            driver_->ClearMessages();
            for (int a : c.answers) driver_->Answer(a);
            // A refusal shows a box of its own that needs an OK. It comes at once when there is no
            // question, and after a Yes; after a No nothing more is shown, so no answer is queued.
            if (c.answers.empty() || c.answers.back() == ui::IDYES) driver_->Answer(ui::IDOK);
            const int row = rowOfLogin(d, c.login);
            ASSERT_GT(row, 0) << c.login;
            ASSERT_TRUE(d.Grid().UserClick(row, 1));
            ASSERT_TRUE(d.PressButton(CUserManageDlg::IDC_DELETE));
            EXPECT_EQ(driver_->MessageTexts(), c.messages) << c.login;
            for (const auto& m : driver_->Messages()) EXPECT_EQ(m.caption, "用户管理");
            // Not only is the user still listed, the row is the same, so nothing above it was
            // removed or moved.
            EXPECT_EQ(rowOfLogin(d, c.login), row) << c.login;
        }
        // Nothing chosen.
        d.Grid().ClearSelection();
        driver_->ClearMessages();
        driver_->Answer(ui::IDOK);
        d.PressButton(CUserManageDlg::IDC_DELETE);
        EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{"请先选择一个用户后再进行此操作!"});
    });
    // admin, boss, li, wang, zhang and zhao: not one of the refused or declined deletes removed a
    // user.
    EXPECT_EQ(count("users"), 6);
    // Both rights of li are left, so the refusal came before any of his rows was touched.
    EXPECT_EQ(count("project_rights", "userid = 11"), 2);
    EXPECT_EQ(count("zunro_log", "operate LIKE '删除用户%'"), 0);
}

// One row for li is put into each table that SetUp left without one, so that a zero count
// afterwards proves a delete and not merely an empty table.
TEST_P(UsersTest, DeleteTakesEveryRowThatNamesTheUserAndRenumbersTheGrid) {
    exec("INSERT INTO userrights (userid, actionid) VALUES (11, 1)");
    exec("INSERT INTO project_rights (pid, userid, funid) VALUES (7, 11, 2)");
    exec("INSERT INTO security (fid, userid, flag) VALUES (70, 11, 1)");
    withUserList([&](CUserManageDlg& d) {
        const auto before = columnOf(d.Grid(), 2);
        const int row = rowOfLogin(d, "li");
        ASSERT_TRUE(d.Grid().UserClick(row, 1));
        // Only the question is answered, as a delete that succeeds is expected to show no second
        // box.
        driver_->Answer(ui::IDYES);
        ASSERT_TRUE(d.PressButton(CUserManageDlg::IDC_DELETE));
        auto expected = before;
        // The vector has no header entry, so grid row r is element r - 1.
        expected.erase(expected.begin() + (row - 1));
        EXPECT_EQ(columnOf(d.Grid(), 2), expected);
        // Each row keeps its number and still opens its own user.
        for (int r = 1; r < d.Grid().GetRowCount(); ++r) {
            EXPECT_EQ(d.Grid().GetItemText(r, 0), CUserManageDlg::RowNumberText(r));
            // IndexOfRow() leads from a grid row to its record in Users(). Both must close the gap
            // together; otherwise a row below the deleted one would open its neighbour's record.
            EXPECT_EQ(d.Users()[size_t(d.IndexOfRow(r))].loginName, d.Grid().GetItemText(r, 2));
        }
    });
    for (const char* table : {"users", "user_specialities", "role_user", "userrights", "project_rights", "security"})
        EXPECT_EQ(count(table, "userid = 11"), 0) << table;
    EXPECT_EQ(count("zunro_log", "operate = ? AND state = '成功'", {"删除用户<li>"}), 1);

    // The highest id gone, a new user takes it and inherits nothing.
    exec("INSERT INTO role_user (roleid, userid) VALUES (50, 14)");
    exec("INSERT INTO security (fid, userid, flag) VALUES (71, 14, 1)");
    // With 14 gone the highest id left is 13, so the next new user gets 14 again. A role or
    // drawing right left behind would then pass to a stranger.
    ASSERT_EQ(helm::DeleteUser(kUsersBoss, 14), UserWrite::Done);
    helm::UserSave fresh;
    fresh.user.loginName = "new";
    fresh.user.firstName = "新人";
    fresh.user.password = "pw";
    ASSERT_EQ(helm::SaveNewUser(kUsersBoss, fresh), UserWrite::Done);
    // SaveNewUser writes the id it gave into the struct that was passed in.
    EXPECT_EQ(fresh.user.userId, 14);
    EXPECT_TRUE(rolesOf(14).empty());
    EXPECT_EQ(count("security", "userid = 14"), 0);
}

TEST_P(UsersTest, AFailedDeleteSaysSoAndLeavesTheUserWhole) {
    exec("INSERT INTO security (fid, userid, flag) VALUES (70, 11, 1)");
    // The refusal applies to rows of user 11 in security only. Deletes made in other tables before
    // it must therefore be undone together, which the counts after the dialog check.
    catalog_->refuse("keep11", "DELETE", "security", "old.userid = 11");
    withUserList([&](CUserManageDlg& d) {
        const auto before = columnOf(d.Grid(), 2);
        d.Grid().UserClick(rowOfLogin(d, "li"), 1);
        // Yes is for the question, OK for the message that the delete failed.
        driver_->Answers({ui::IDYES, ui::IDOK});
        d.PressButton(CUserManageDlg::IDC_DELETE);
        EXPECT_EQ(driver_->MessageTexts().back(), "删除用户失败!");
        EXPECT_EQ(columnOf(d.Grid(), 2), before);
    });
    // The rows deleted before the refusal are back.
    EXPECT_EQ(count("users", "userid = 11"), 1);
    // All three rows from SetUp, the one for the missing speciality 99 included.
    EXPECT_EQ(count("user_specialities", "userid = 11"), 3);
    EXPECT_EQ(rolesOf(11), setOf({"50", "51"}));
    EXPECT_EQ(count("zunro_log", "operate LIKE '删除用户%'"), 0);
}

TEST_P(UsersTest, TwoNewUsersInARowStayIndependent) {
    // Without this setting the password fields are disabled for an existing user, so their being
    // enabled below is due to the user being new.
    exec("DELETE FROM setupdesk WHERE zusys_name = 'zMail'");
    withUserList([&](CUserManageDlg& list) {
        driver_->QueueDialog("CUserDlg", [&](ui::Dialog& d) {
            EXPECT_EQ(d.GetWindowText(), "新用户");
            EXPECT_FALSE(d.GetDlgItem(ui::IDOK)->IsWindowEnabled());
            // A new user gets a password whatever the installation says.
            EXPECT_TRUE(d.GetDlgItem(CUserDlg::IDC_PASSWORD)->IsWindowEnabled());
            // The first: a specialty, role 50, and "已离职" ticked.
            typeUser(d, " first ", "第一", "s3cret");
            auto& all = *d.Item<ui::ListBox>(CUserDlg::IDC_ALL_SPECIALTIES);
            all.UserSelect(all.FindStringExact(-1, "结构"));
            d.PressButton(CUserDlg::IDC_TAKE);
            // The tick has no effect on a new user: the row read at the end holds 0 in specialty.
            d.Item<ui::Button>(CUserDlg::IDC_HAS_LEFT)->Click();
            // Queued before the roles button is pressed, since the roles dialog runs inside that
            // press.
            driver_->QueueDialog("CUserRolesDlg", [&](ui::Dialog& r) {
                EXPECT_EQ(r.GetWindowText(), "用户角色 - 新增用户");
                auto& others = *r.Item<ui::ListBox>(CUserRolesDlg::IDC_OTHER_ROLES);
                others.UserDoubleClick(others.FindStringExact(-1, "设计"));
                r.PressButton(ui::IDOK);
            });
            d.PressButton(CUserDlg::IDC_ROLES);
            ASSERT_TRUE(d.PressButton(ui::IDOK));
            // After storing a new user the editor stays open with empty fields, whereas it ends
            // after changing an existing one. The chosen roles must be cleared as well, or the
            // second user would be stored with role 50.
            EXPECT_FALSE(d.isEnded());
            EXPECT_EQ(d.GetDlgItemText(CUserDlg::IDC_LOGIN), "");
            // The second: no roles, no password first.
            typeUser(d, "second", "第二", "");
            driver_->ClearMessages();
            driver_->Answer(ui::IDOK);
            d.PressButton(ui::IDOK);
            EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{"密码不能为空!"});
            typeInto(d, CUserDlg::IDC_PASSWORD, "pw2");
            typeInto(d, CUserDlg::IDC_CONFIRM, "pw2");
            // Saves the second user with the login and name typed before the refusal, which shows
            // that a refused save keeps the input.
            d.PressButton(ui::IDOK);
            // A login name in use.
            typeUser(d, "LI", "重名", "x");
            driver_->ClearMessages();
            driver_->Answer(ui::IDOK);
            d.PressButton(ui::IDOK);
            // "LI" is refused because "li" exists, so login names are compared without regard to
            // case.
            EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{"用户名已被使用,请更换."});
            // The refused input is still in the fields, so cancelling asks whether to save it; No
            // drops it.
            driver_->Answer(ui::IDNO);
            d.PressButton(ui::IDCANCEL);
        });
        ASSERT_TRUE(list.PressButton(CUserManageDlg::IDC_ADD));
        // Both rows appended at the end, numbered on.
        const int rows = list.Grid().GetRowCount();
        // The blanks typed around " first " are gone. The last row is rows - 1, as the header
        // counts as a row.
        EXPECT_EQ(list.Grid().GetItemText(rows - 2, 2), "first");
        EXPECT_EQ(list.Grid().GetItemText(rows - 1, 2), "second");
        EXPECT_EQ(list.Grid().GetItemText(rows - 1, 0), CUserManageDlg::RowNumberText(rows - 1));
    });
    const auto first = row("SELECT userid, specialty, pswd FROM users WHERE loginname = 'first'", 3);
    const auto second = row("SELECT userid, specialty, pswd FROM users WHERE loginname = 'second'", 3);
    ASSERT_EQ(first.size(), 3u);
    ASSERT_EQ(second.size(), 3u);
    EXPECT_NE(first[0], second[0]);
    EXPECT_EQ(first[1], "0");  // stored as current staff
    EXPECT_TRUE(dbops::IsPasswordHash(first[2]));
    EXPECT_TRUE(dbops::PasswordMatches(first[2], "s3cret"));
    EXPECT_TRUE(dbops::PasswordMatches(second[2], "pw2"));
    EXPECT_EQ(rolesOf(std::stoi(first[0])), setOf({"50"}));
    EXPECT_TRUE(rolesOf(std::stoi(second[0])).empty());
    // Speciality 2 is the 结构 taken in the editor, and the only one stored.
    EXPECT_EQ(column("SELECT specialty FROM user_specialities WHERE userid = ?", {std::stoi(first[0])}),
              std::vector<std::string>{"2"});
    EXPECT_EQ(count("zunro_log", "operate IN ('添加用户<first>', '添加用户<second>')"), 2);
}

// An untouched part of the editor must not be taken for an emptied one. The first pass saves with
// no department selected and the roles dialog unopened, and both stay as stored; the second
// confirms an empty roles dialog, which does remove the roles.
TEST_P(UsersTest, ModifyKeepsRolesAndDepartmentUnlessChanged) {
    const std::string oldHash = row("SELECT pswd FROM users WHERE userid = 11", 1).at(0);
    withUserList([&](CUserManageDlg& list) {
        const int row = rowOfLogin(list, "li");
        driver_->QueueDialog("CUserDlg", [&](ui::Dialog& d) {
            EXPECT_EQ(d.GetWindowText(), "编辑用户");
            // The field opens empty instead of showing anything of the stored password, and a save
            // that leaves it empty keeps the old hash.
            EXPECT_EQ(d.GetDlgItemText(CUserDlg::IDC_PASSWORD), "");
            // No entry chosen in the department list.
            d.Item<ui::ComboBox>(CUserDlg::IDC_DEPARTMENT)->SetCurSel(-1);
            typeInto(d, CUserDlg::IDC_NAME, "李娜娜");
            ASSERT_TRUE(d.PressButton(ui::IDOK));
            EXPECT_TRUE(d.isEnded());
        });
        ASSERT_TRUE(list.Grid().UserDoubleClick(row, 1));
        // The open list shows the new name in the same row, without being opened again.
        EXPECT_EQ(list.Grid().GetItemText(row, 1), "李娜娜");
    });
    EXPECT_EQ(row("SELECT firstname, department FROM users WHERE userid = 11", 2),
              (std::vector<std::string>{"李娜娜", "2"}));
    EXPECT_EQ(rolesOf(11), setOf({"50", "51"}));
    EXPECT_EQ(row("SELECT pswd FROM users WHERE userid = 11", 1).at(0), oldHash);

    // The role dialog emptied: no roles left; a typed password is hashed.
    withUserList([&](CUserManageDlg& list) {
        driver_->QueueDialog("CUserDlg", [&](ui::Dialog& d) {
            driver_->QueueDialog("CUserRolesDlg", [&](ui::Dialog& r) {
                auto& mine = *r.Item<ui::ListBox>(CUserRolesDlg::IDC_USER_ROLES);
                // Each role given back shortens the list, so the first entry is taken until none
                // is left; counting an index upwards would skip every second role.
                while (mine.GetCount() > 0) {
                    mine.UserSelect(0);
                    r.PressButton(CUserRolesDlg::IDC_GIVE_BACK);
                }
                r.PressButton(ui::IDOK);
            });
            d.PressButton(CUserDlg::IDC_ROLES);
            d.PressButton(ui::IDOK);
        });
        list.Grid().UserClick(rowOfLogin(list, "li"), 1);
        list.PressButton(CUserManageDlg::IDC_MODIFY);
    });
    EXPECT_TRUE(rolesOf(11).empty());
}

// A user another workstation deleted while the editor is open: the save is
// refused with the text that says so, and no row comes back.
TEST_P(UsersTest, AUserDeletedElsewhereIsRefusedAsDeleted) {
    // Only the users row is deleted below, so the speciality rows stay behind. An unchanged count
    // shows that the refused save neither replaced nor added any.
    const int specialities = count("user_specialities", "userid = 11");
    withUserList([&](CUserManageDlg& list) {
        driver_->QueueDialog("CUserDlg", [&](ui::Dialog& d) {
            exec("DELETE FROM users WHERE userid = 11");
            typeInto(d, CUserDlg::IDC_NAME, "李娜娜");
            driver_->ClearMessages();
            driver_->Answer(ui::IDOK);
            ASSERT_TRUE(d.PressButton(ui::IDOK));
            EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{helm::kRecordDeleted});
            EXPECT_FALSE(d.isEnded());
            // The typed name is still unsaved after the refusal, so closing the editor brings the
            // question about saving.
            driver_->Answer(ui::IDNO);
            d.PressButton(ui::IDCANCEL);
        });
        ASSERT_TRUE(list.Grid().UserDoubleClick(rowOfLogin(list, "li"), 1));
    });
    EXPECT_EQ(count("users", "userid = 11"), 0);
    EXPECT_EQ(count("user_specialities", "userid = 11"), specialities) << "nothing written for the user";
}

// A role picked with "<<" and confirmed is stored by 保存 (the managers'
// role alone follows the 系统管理员 box, as the other tests show).
TEST_P(UsersTest, RolesTakenWithTheArrowAreStoredBySave) {
    ASSERT_EQ(rolesOf(11), setOf({"50", "51"}));
    // A role without rights: anyone who edits users may grant it.
    exec("INSERT INTO roles (id, name) VALUES (52, '校对')");
    // This is the name of role 52 inserted above, not of the managers' role.
    const std::string managers = "校对";
    withUserList([&](CUserManageDlg& list) {
        driver_->QueueDialog("CUserDlg", [&](ui::Dialog& d) {
            ASSERT_FALSE(d.Item<ui::Button>(CUserDlg::IDC_SYS_MANAGER)->GetCheck());
            driver_->QueueDialog("CUserRolesDlg", [&](ui::Dialog& r) {
                auto& others = *r.Item<ui::ListBox>(CUserRolesDlg::IDC_OTHER_ROLES);
                others.UserSelect(others.FindStringExact(-1, managers));
                // The arrow button has to be enabled by the selection, before it is pressed.
                ASSERT_TRUE(r.GetDlgItem(CUserRolesDlg::IDC_TAKE)->IsWindowEnabled());
                ASSERT_TRUE(r.PressButton(CUserRolesDlg::IDC_TAKE));
                ASSERT_TRUE(r.PressButton(ui::IDOK));
            });
            ASSERT_TRUE(d.PressButton(CUserDlg::IDC_ROLES));
            ASSERT_TRUE(d.PressButton(ui::IDOK));
            EXPECT_TRUE(d.isEnded());
        });
        list.Grid().UserClick(rowOfLogin(list, "li"), 1);
        ASSERT_TRUE(list.PressButton(CUserManageDlg::IDC_MODIFY));
    });
    EXPECT_EQ(rolesOf(11), setOf({"50", "51", "52"}));
}

// The managers' role goes with the 系统管理员 box: chosen in the role list
// without the box, it is not stored, and the editor says why; the rest of the
// save stands. With the box (only "admin" can tick it) it is stored.
TEST_P(UsersTest, TheManagersRoleChosenWithoutTheBoxIsNotStoredAndTheEditorSaysWhy) {
    // The first two cases differ in the actor alone: even "admin", who may tick the box, does not
    // store the role without it. The third ticks it and gets both role 1 and priority 1.
    struct Case {
        int actor;
        bool tick;
        bool told;
        std::set<std::string> roles;
        const char* priority;
    } cases[] = {
        {1, false, true, {"50", "51"}, "0"},
        {kUsersBoss, false, true, {"50", "51"}, "0"},
        {1, true, false, {"1", "50", "51"}, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.actor);
        // Puts back what an earlier case stored, so that each case has to write phone2, the
        // priority and role 1 itself.
        exec("UPDATE users SET priority = 0, phone2 = '' WHERE userid = 11");
        exec("DELETE FROM role_user WHERE userid = 11 AND roleid = 1");
        // SetUp started the program as boss; the actor can be changed only by stopping it and
        // starting again.
        stop();
        startAs(c.actor);
        withUserList([&](CUserManageDlg& list) {
            driver_->QueueDialog("CUserDlg", [&](ui::Dialog& d) {
                auto& box = *d.Item<ui::Button>(CUserDlg::IDC_SYS_MANAGER);
                EXPECT_EQ(box.IsWindowEnabled(), c.actor == 1);
                if (c.tick) {
                    ASSERT_TRUE(box.Click());
                }
                driver_->QueueDialog("CUserRolesDlg", [&](ui::Dialog& r) {
                    auto& others = *r.Item<ui::ListBox>(CUserRolesDlg::IDC_OTHER_ROLES);
                    ASSERT_TRUE(others.UserSelect(others.FindStringExact(-1, "系统管理员")));
                    ASSERT_TRUE(r.PressButton(CUserRolesDlg::IDC_TAKE));
                    ASSERT_TRUE(r.PressButton(ui::IDOK));
                });
                ASSERT_TRUE(d.PressButton(CUserDlg::IDC_ROLES));
                typeInto(d, CUserDlg::IDC_PHONE2, "5550002");
                driver_->ClearMessages();
                // An answer is queued only where a message is expected; the ticked case must save
                // without any.
                if (c.told) driver_->Answer(ui::IDOK);
                ASSERT_TRUE(d.PressButton(ui::IDOK));
                EXPECT_TRUE(d.isEnded());
                if (c.told) {
                    ASSERT_EQ(driver_->MessageTexts().size(), 1u);
                    EXPECT_NE(driver_->MessageTexts()[0].find("所以没有保存此角色"), std::string::npos);
                } else {
                    EXPECT_TRUE(driver_->MessageTexts().empty());
                }
            });
            list.Grid().UserClick(rowOfLogin(list, "li"), 1);
            ASSERT_TRUE(list.PressButton(CUserManageDlg::IDC_MODIFY));
        });
        EXPECT_EQ(rolesOf(11), c.roles);
        // The phone number typed along with the role is stored in every case, so leaving out the
        // role does not stop the rest of the save.
        EXPECT_EQ(row("SELECT priority, phone2 FROM users WHERE userid = 11", 2),
                  (std::vector<std::string>{c.priority, "5550002"}));
    }
}

// Another workstation holds the users table: 保存 says the busy text once
// and stores nothing; once it is done, 保存 in the same editor stores.
TEST_P(UsersTest, ASaveRefusedByALockHeldElsewhereSaysBusyAndTheSameEditorSavesLater) {
    ShortLockWait shortWait;
    withUserList([&](CUserManageDlg& list) {
        driver_->QueueDialog("CUserDlg", [&](ui::Dialog& d) {
            typeInto(d, CUserDlg::IDC_PHONE2, "5550003");
            // The lock is taken after the editor has loaded the user, so what it stops is the save
            // and not the opening. GetParam() makes it fit the engine under test.
            auto other = std::make_unique<OtherWorkstationLock>(GetParam(), std::vector<std::string>{"users"});
            driver_->ClearMessages();
            driver_->Answer(ui::IDOK);
            ASSERT_TRUE(d.PressButton(ui::IDOK));
            EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{helm::kCatalogBusyWrite});
            EXPECT_FALSE(d.isEnded());
            other->letGo();
            driver_->ClearMessages();
            // Nothing is typed again: the phone number stored in the end is the one kept in the
            // field through the refusal.
            ASSERT_TRUE(d.PressButton(ui::IDOK));
            EXPECT_TRUE(d.isEnded());
            EXPECT_TRUE(driver_->MessageTexts().empty());
        });
        list.Grid().UserClick(rowOfLogin(list, "wang"), 1);
        ASSERT_TRUE(list.PressButton(CUserManageDlg::IDC_MODIFY));
    });
    adodb::BeginUserAction();
    EXPECT_EQ(row("SELECT phone2 FROM users WHERE userid = 12", 1), std::vector<std::string>{"5550003"});
}

// A user of the first department read sees it in 所属部门, and a save that
// does not touch the list keeps it.
TEST_P(UsersTest, TheEditorShowsTheUsersDepartmentEvenTheFirst) {
    for (int who : {kUsersBoss, 12}) {
        SCOPED_TRACE(who);
        const std::string login = who == kUsersBoss ? "boss" : "wang";
        // A department at depth 1 is shown with four blanks in front, the root with none, so the
        // whole text is compared.
        const std::string shown = who == kUsersBoss ? "设计院" : "    结构所";
        withUserList([&](CUserManageDlg& list) {
            driver_->QueueDialog("CUserDlg", [&](ui::Dialog& d) {
                auto& box = *d.Item<ui::ComboBox>(CUserDlg::IDC_DEPARTMENT);
                // Index 0 is a valid choice; only a negative index means that no department is
                // shown.
                ASSERT_GE(box.GetCurSel(), 0);
                EXPECT_EQ(box.GetLBText(box.GetCurSel()), shown);
                typeInto(d, CUserDlg::IDC_PHONE1, "5551234");
                ASSERT_TRUE(d.PressButton(ui::IDOK));
                EXPECT_TRUE(d.isEnded());
            });
            ASSERT_TRUE(list.Grid().UserDoubleClick(rowOfLogin(list, login), 1));
        });
        EXPECT_EQ(row("SELECT department, phone1 FROM users WHERE loginname = ?", 2, {login}),
                  (std::vector<std::string>{who == kUsersBoss ? "1" : "3", "5551234"}));
    }
}

TEST_P(UsersTest, ClosingWithUnsavedChangesAsksAndSavesOnYes) {
    // No comes first because it must find and leave 王芳. After the Yes case the row already holds
    // the typed name, and a discarded change could not be told from a saved one.
    struct Case {
        int answer;
        const char* stored;
    } cases[] = {{ui::IDNO, "王芳"}, {ui::IDYES, "王小芳"}};
    for (const Case& c : cases) {
        withUserList([&](CUserManageDlg& list) {
            driver_->QueueDialog("CUserDlg", [&](ui::Dialog& d) {
                typeInto(d, CUserDlg::IDC_NAME, "王小芳");
                driver_->Answer(c.answer);
                d.PressButton(ui::IDCANCEL);
                EXPECT_TRUE(d.isEnded());
                // Closing with Yes ends the editor as a save does, with IDOK, so the caller sees
                // no difference between the two ways.
                EXPECT_EQ(d.result(), c.answer == ui::IDYES ? ui::IDOK : ui::IDCANCEL);
                EXPECT_EQ(driver_->MessageTexts().back(), "您还未保存所作的修改,是否现在保存?");
            });
            list.Grid().UserClick(rowOfLogin(list, "wang"), 1);
            list.PressButton(CUserManageDlg::IDC_MODIFY);
        });
        EXPECT_EQ(row("SELECT firstname FROM users WHERE userid = 12", 1), std::vector<std::string>{c.stored});
    }
}

TEST_P(UsersTest, TheDepartmentListWidensOnceForItsLongestEntry) {
    // 60 bytes, and four blanks in front at depth 1: 64 bytes need 424 pixels.
    std::string longName;
    // The count takes two bytes for each character, as in GBK: 30 * 2 + 4 blanks = 64, and 64 *
    // 6.5 + 8 = 416 + 8 = 424.
    for (int i = 0; i < 30; ++i) longName += "院";
    exec("UPDATE department SET name = ? WHERE id = 3", {longName});
    withUserList([&](CUserManageDlg& d) {
        auto& list = *d.Item<ui::ComboBox>(CUserManageDlg::IDC_DEPARTMENT);
        // Passed by reference: the call that widens the list sets it to false, and one that finds
        // enough room leaves it true.
        bool notWidened = true;
        list.SetDroppedWidth(1000);  // room enough: nothing happens
        CUserDlg::WidenDropDown(list, notWidened);
        EXPECT_TRUE(notWidened);
        EXPECT_EQ(list.GetDroppedWidth(), 1000);
        list.SetDroppedWidth(300);
        CUserDlg::WidenDropDown(list, notWidened);
        EXPECT_FALSE(notWidened);
        EXPECT_EQ(list.GetDroppedWidth(), int(64 * 6.5 + 8));
        // Once widened, never again.
        list.SetDroppedWidth(300);
        // The flag is false by now, so the width must stay at 300 although the longest entry still
        // needs 424.
        const int before = list.GetDroppedWidth();
        CUserDlg::WidenDropDown(list, notWidened);
        EXPECT_EQ(list.GetDroppedWidth(), before);
    });
}

TEST_P(UsersTest, AdminKeepsTheSystemRoleInTheRoleDialog) {
    // The roles dialog is run here without the editor: the user and the roles go in through its
    // members before DoModal(), and the outcome is read from m_roleIds afterwards.
    CUserRolesDlg dlg;
    dlg.m_userId = 1;
    dlg.m_roleIds = {1, 50};
    driver_->QueueDialog("CUserRolesDlg", [&](ui::Dialog& d) {
        EXPECT_EQ(d.GetWindowText(), "用户角色 - 系统管理员");
        auto& mine = *d.Item<ui::ListBox>(CUserRolesDlg::IDC_USER_ROLES);
        auto& others = *d.Item<ui::ListBox>(CUserRolesDlg::IDC_OTHER_ROLES);
        // A role the user already has is not offered among the others.
        EXPECT_EQ(others.FindStringExact(-1, "系统管理员"), ui::LB_ERR);
        mine.UserSelect(mine.FindStringExact(-1, "系统管理员"));
        EXPECT_FALSE(d.GetDlgItem(CUserRolesDlg::IDC_GIVE_BACK)->IsWindowEnabled());
        driver_->Answer(ui::IDOK);
        // The disabled button does not cover the double click, which is a second way to give a
        // role back; it must be refused with a message.
        mine.UserDoubleClick(mine.FindStringExact(-1, "系统管理员"));
        EXPECT_EQ(driver_->MessageTexts().back(), "所登陆的用户为超级管理员，不能删除“系统管理员”角色！");
        mine.UserSelect(mine.FindStringExact(-1, "设计"));
        EXPECT_TRUE(d.GetDlgItem(CUserRolesDlg::IDC_GIVE_BACK)->IsWindowEnabled());
        d.PressButton(CUserRolesDlg::IDC_GIVE_BACK);
        d.PressButton(ui::IDOK);
    });
    ASSERT_EQ(dlg.DoModal(), ui::IDOK);
    // {1, 50} without the 设计 role given back leaves {1}.
    EXPECT_EQ(dlg.m_roleIds, std::vector<unsigned>{1});
}

TEST_P(UsersTest, PasswordFieldsOfAnExistingUserFollowTheInstallation) {
    struct Case {
        const char* zMail;  // nullptr: no such setting
        // The fields are disabled for a missing setting and for "1"; an empty value and text that
        // is no number count like "0" and enable them.
        bool enabled;
    } cases[] = {{nullptr, false}, {"0", true}, {"", true}, {"abc", true}, {"1", false}};
    for (const Case& c : cases) {
        if (c.zMail)
            setSetting("zMail", c.zMail);
        else
            removeSetting("zMail");
        withUserList([&](CUserManageDlg& list) {
            driver_->QueueDialog("CUserDlg", [&](ui::Dialog& d) {
                EXPECT_EQ(d.GetDlgItem(CUserDlg::IDC_PASSWORD)->IsWindowEnabled(), c.enabled) << c.zMail;
                EXPECT_EQ(d.GetDlgItem(CUserDlg::IDC_CONFIRM)->IsWindowEnabled(), c.enabled) << c.zMail;
                if (!c.enabled) {
                    // Typing the reserved login enables the password field even where the
                    // installation disables it. Blanks around the name and the case of its letters
                    // make no difference.
                    typeInto(d, CUserDlg::IDC_LOGIN, "  AdMin ");
                    EXPECT_TRUE(d.GetDlgItem(CUserDlg::IDC_PASSWORD)->IsWindowEnabled());
                }
                // Ends the editor directly, past the question about unsaved changes that the
                // cancel button can bring.
                d.EndDialog(ui::IDCANCEL);
            });
            list.Grid().UserClick(rowOfLogin(list, "wang"), 1);
            list.PressButton(CUserManageDlg::IDC_MODIFY);
        });
    }
}

// First the disabled controls are checked, then the same changes are handed straight to the
// savers, which must refuse them without any dialog in between. Later the same structs are saved
// by user 1, so the refusals are due to who is acting and not to the data.
TEST_P(UsersTest, TheSaversRefuseWhatTheControlsRefuse) {
    // The user editor opened on "admin" by someone else can change nothing.
    withUserList([&](CUserManageDlg& list) {
        driver_->QueueDialog("CUserDlg", [&](ui::Dialog& d) {
            for (int id : {int(CUserDlg::IDC_LOGIN), int(CUserDlg::IDC_NAME), int(CUserDlg::IDC_PASSWORD),
                           int(CUserDlg::IDC_DEPARTMENT), int(CUserDlg::IDC_SYS_MANAGER), int(ui::IDOK)})
                EXPECT_FALSE(d.GetDlgItem(id)->IsWindowEnabled()) << id;
            d.EndDialog(ui::IDCANCEL);
        });
        list.Grid().UserClick(rowOfLogin(list, "admin"), 1);
        list.PressButton(CUserManageDlg::IDC_MODIFY);
    });

    auto existing = [&](int id, const std::string& login) {
        helm::UserSave s;
        s.user.userId = id;
        s.user.loginName = login;
        s.user.firstName = "某人";
        return s;
    };
    helm::UserSave admin = existing(1, "admin");
    admin.sysManager = true;
    admin.user.password = "taken-over";
    helm::UserSave promote = existing(12, "wang");
    promote.sysManager = true;
    helm::UserSave grant = existing(12, "wang");
    // roleIds counts only when this is set; a save without it leaves the stored roles alone.
    grant.rolesChosen = true;
    grant.roleIds = {51};  // right 71, which the administrator lacks
    helm::UserSave newManager;
    newManager.user.loginName = "mgr";
    newManager.user.firstName = "经理";
    newManager.user.password = "pw";
    newManager.sysManager = true;
    // Copied from newManager with the manager mark taken off, so role 51 is the one reason left
    // for refusing it.
    helm::UserSave newWithRole = newManager;
    newWithRole.sysManager = false;
    newWithRole.rolesChosen = true;
    newWithRole.roleIds = {51};

    EXPECT_EQ(helm::SaveUser(kUsersBoss, admin), UserWrite::NotAllowed);
    EXPECT_EQ(helm::SaveUser(kUsersBoss, promote), UserWrite::NotAllowed);
    EXPECT_EQ(helm::SaveUser(kUsersBoss, grant), UserWrite::NotAllowed);
    EXPECT_EQ(helm::SaveNewUser(kUsersBoss, newManager), UserWrite::NotAllowed);
    EXPECT_EQ(helm::SaveNewUser(kUsersBoss, newWithRole), UserWrite::NotAllowed);
    EXPECT_EQ(helm::DeleteUser(kUsersBoss, 1), UserWrite::Reserved);
    EXPECT_EQ(helm::DeleteUser(kUsersBoss, kUsersBoss), UserWrite::Reserved);
    // A refusal code alone would not prove that nothing was written, so the password, the
    // priority, the roles and the new login are read back.
    EXPECT_FALSE(dbops::PasswordMatches(row("SELECT pswd FROM users WHERE userid = 1", 1).at(0), "taken-over"));
    EXPECT_EQ(row("SELECT priority FROM users WHERE userid = 12", 1), std::vector<std::string>{"0"});
    EXPECT_TRUE(rolesOf(12).empty());
    EXPECT_EQ(count("users", "loginname = 'mgr'"), 0);

    // Role 50 holds only rights the administrator has: granted.
    grant.roleIds = {50};
    EXPECT_EQ(helm::SaveUser(kUsersBoss, grant), UserWrite::Done);
    EXPECT_EQ(rolesOf(12), setOf({"50"}));

    // "admin" itself may do all of it; the managers' role follows the
    // priority after the role list, whatever the list says.
    EXPECT_EQ(helm::SaveUser(1, promote), UserWrite::Done);
    EXPECT_EQ(rolesOf(12), setOf({"1", "50"}));
    helm::UserSave demote = existing(12, "wang");
    demote.rolesChosen = true;
    // The list replaces the stored roles, so 50 goes and 51 comes. Role 1 is named in it but
    // dropped, because the manager mark is not set: {51} remains.
    demote.roleIds = {1, 51};
    EXPECT_EQ(helm::SaveUser(1, demote), UserWrite::Done);
    EXPECT_EQ(rolesOf(12), setOf({"51"}));
    // The very struct refused for boss above. The id it receives here is used in the next check.
    EXPECT_EQ(helm::SaveNewUser(1, newManager), UserWrite::Done);
    EXPECT_EQ(rolesOf(newManager.user.userId), setOf({"1"}));
    EXPECT_EQ(helm::SaveUser(1, admin), UserWrite::Done);
    EXPECT_TRUE(dbops::PasswordMatches(row("SELECT pswd FROM users WHERE userid = 1", 1).at(0), "taken-over"));
    EXPECT_EQ(rolesOf(1), setOf({"1"}));
}

// The TEST_P bodies run only for the parameters supplied here, once for each engine; GetParam()
// returns the current one.
ZT_INSTANTIATE_ENGINES(UsersTest);

}  // namespace
}  // namespace ht
