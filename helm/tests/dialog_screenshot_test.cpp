// Pictures of the user list and the role dialogs as the program opens them
// from its menu, for a person to look at. Needs a display (the test run
// provides one).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <QApplication>
#include <QPixmap>
#include <QWidget>

#include "people/role_manage_dlg.h"
#include "people/user_manage_dlg.h"
#include "shell/helm_app.h"
#include "shell/main_frame.h"
#include "shell/resource.h"
#include "shell_fixture.h"
#include "ui/app.h"
#include "ui/grid_ctrl.h"
#include "ui/list_ctrl.h"

namespace ht {
namespace {

// Passes the test parameter on with each picture's name, so a picture is saved for the engine the
// test runs on.
class DialogPictureTest : public ShellTest {
protected:
    bool save(ui::Dialog& d, const std::string& name, int width, int height) {
        return SaveDialogPicture(d, name, GetParam(), width, height);
    }
};

// Each dialog is opened by its menu command and handled by a function queued beforehand, which
// takes the picture and then closes it.
TEST_P(DialogPictureTest, UserListAndRoleDialogs) {
    // The null check has to come first, since the second test reads the first character; an empty
    // DISPLAY counts as none.
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    ui::PinFonts();
    exec("INSERT INTO department (id, name, pid) VALUES (2, '建筑所', 1), (3, '结构所', 1)");
    addUser(10, "zhang", "pw", "张三", {3, 4, 5, 6}, 0, {1});
    addUser(11, "li", "pw", "李四", {1}, 0, {2, 4});
    addUser(12, "wang", "pw", "王五", {1}, 0, {1});
    exec("UPDATE users SET department = 2 WHERE userid IN (10, 12)");
    exec("INSERT INTO roles (id, name, remark) VALUES (60, '设计', '设计人员'), (61, '校对', '校对人员')");
    exec("INSERT INTO role_user (roleid, userid) VALUES (60, 10), (60, 12), (61, 11)");
    storeUid(1);
    ASSERT_TRUE(start());

    // Set only inside the handlers, so a dialog that never opened fails the checks at the end just
    // as a failed save does.
    bool userShot = false, listShot = false, roleShot = false;
    driver_->QueueDialog("CUserManageDlg", [&](ui::Dialog& d) {
        auto& grid = *d.Item<ui::GridCtrl>(helmapp::CUserManageDlg::IDC_GRID);
        // Clicks a cell before the picture is taken, so the list is shown with a row chosen.
        grid.UserClick(2, 1);
        userShot = save(d, "user_dialog", 640, 420);
        EXPECT_GT(grid.GetColumnWidth(1), 100);
        d.EndDialog(ui::IDCANCEL);
    });
    ASSERT_TRUE(helmapp::theApp.GetMainFrame()->UserCommand(helmapp::ID_USER_MANAGE));

    driver_->QueueDialog("CRoleManageDlg", [&](ui::Dialog& d) {
        auto& list = *d.Item<ui::ListCtrl>(helmapp::CRoleManageDlg::IDC_LIST);
        listShot = save(d, "role_list_dialog", 460, 320);
        // Finds the role by its name, so the test does not depend on the order of the list.
        for (int r = 0; r < list.GetItemCount(); ++r)
            if (list.GetItemText(r, 0) == "设计") list.UserClick(r);
        // Queued inside the outer handler, before the properties button is pressed, because the
        // role dialog opens on top of the list and must close before the press returns.
        driver_->QueueDialog("CRolePropertiesDlg", [&](ui::Dialog& p) {
            roleShot = save(p, "role_dialog", 420, 360);
            p.EndDialog(ui::IDCANCEL);
        });
        d.PressButton(helmapp::CRoleManageDlg::IDC_PROPERTIES);
        d.EndDialog(ui::IDCANCEL);
    });
    ASSERT_TRUE(helmapp::theApp.GetMainFrame()->UserCommand(helmapp::ID_ROLE_MANAGE));
    EXPECT_TRUE(userShot);
    EXPECT_TRUE(listShot);
    EXPECT_TRUE(roleShot);
    EXPECT_TRUE(driver_->Faults().empty());
}

ZT_INSTANTIATE_ENGINES(DialogPictureTest);

}  // namespace
}  // namespace ht
