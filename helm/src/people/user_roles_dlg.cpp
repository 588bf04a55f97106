/*
 * Fills two sorted lists, the user's roles and the remaining ones, and moves roles between them by
 * button or double click. OnInitDialog reads the caller's m_userId and m_roleIds, each entry keeps
 * its role id as item data, and OnOK rebuilds m_roleIds from the user's list. For an admin user
 * the system role stays put: both ways of giving a role back ask SelectedIsKeptRole first.
 */
#include "people/user_roles_dlg.h"

#include <algorithm>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "controls/picker_layout.h"
#include "dbops/rights/roles.h"
#include "dbops/sql/conn.h"
#include "dbops/users/users.h"
#include "people/user_lists.h"
#include "ui/app.h"
#include "ui/controls.h"
#include "ui/message_box.h"

namespace helmapp {

CUserRolesDlg::CUserRolesDlg(ui::Wnd* parent) : Dialog("CUserRolesDlg", "用户角色", parent) {}

void CUserRolesDlg::CreateControls() {
    auto* lay = new QGridLayout(widget());
    lay->addWidget(Add<ui::Static>(0, "用户所属角色").widget(), 0, 0);
    lay->addWidget(Add<ui::Static>(0, "系统角色").widget(), 0, 2);
    lay->addWidget(Add<ui::ListBox>(IDC_USER_ROLES, ui::LBS_SORT).widget(), 1, 0);
    auto* arrows = new QVBoxLayout;
    arrows->addStretch(1);
    arrows->addWidget(Add<ui::Button>(IDC_TAKE, "<<", ui::WS_DISABLED).widget());
    arrows->addWidget(Add<ui::Button>(IDC_GIVE_BACK, ">>", ui::WS_DISABLED).widget());
    arrows->addStretch(1);
    lay->addLayout(arrows, 1, 1);
    lay->addWidget(Add<ui::ListBox>(IDC_OTHER_ROLES, ui::LBS_SORT).widget(), 1, 2);
    lay->addLayout(pickers::okCancelRow(*this), 2, 0, 1, 3);
    OnCommand(IDC_TAKE, [this] { OnTakeRole(); });
    OnCommand(IDC_GIVE_BACK, [this] { OnGiveBackRole(); });
    OnNotify(IDC_OTHER_ROLES, ui::LBN_SELCHANGE, [this](ui::NotifyInfo&) {
        EnableDlgItem(IDC_TAKE, Item<ui::ListBox>(IDC_OTHER_ROLES)->GetCurSel() >= 0);
    });
    OnNotify(IDC_OTHER_ROLES, ui::LBN_DBLCLK, [this](ui::NotifyInfo&) { OnTakeRole(); });
    OnNotify(IDC_USER_ROLES, ui::LBN_SELCHANGE, [this](ui::NotifyInfo&) { OnUserRoleSelected(); });
    OnNotify(IDC_USER_ROLES, ui::LBN_DBLCLK, [this](ui::NotifyInfo&) { OnUserRoleDoubleClick(); });
}

bool CUserRolesDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    dbops::Conn c = dbops::Conn::PerCall();
    if (!c.ok()) return true;
    std::string login;
    // An id of 0 or less stands for a new user. A failed lookup gets the same caption, and
    // m_bAdmin then keeps its value.
    if (m_userId > 0 && dbops::GetNameOfUser(c, m_userId, m_strUserName, login) == 1) {
        SetWindowText("用户角色 - " + m_strUserName);
        // By login name: the first name of "admin" is any text.
        m_bAdmin = dbops::isAdminUser(c, m_userId) == 1;
    } else {
        SetWindowText("用户角色 - 新增用户");
    }
    auto& mine = *Item<ui::ListBox>(IDC_USER_ROLES);
    auto& others = *Item<ui::ListBox>(IDC_OTHER_ROLES);
    std::vector<int> listed;
    for (unsigned id : m_roleIds) {
        std::string name, remark;
        if (dbops::getRole(c, static_cast<int>(id), name, remark) < 1) continue;
        // The list sorts itself, so AddString returns where the entry landed, and the id has to be
        // set at that position.
        mine.SetItemData(mine.AddString(name), static_cast<int>(id));
        listed.push_back(static_cast<int>(id));
    }
    // The right list gets the stored roles whose ids were not listed on the left, so a role shows
    // up in one list only.
    std::vector<dbops::RoleInfo> roles;
    if (dbops::getAllRoles(c, roles) > 0)
        for (const auto& r : roles)
            if (std::find(listed.begin(), listed.end(), r.id) == listed.end())
                others.SetItemData(others.AddString(r.name), r.id);
    return true;
}

// The role is recognised by its entry text. The selection is tested before GetText, so no text is
// asked for when nothing is selected.
bool CUserRolesDlg::SelectedIsKeptRole() const {
    const auto& mine = *Item<ui::ListBox>(IDC_USER_ROLES);
    const int sel = mine.GetCurSel();
    return m_bAdmin && sel >= 0 && mine.GetText(sel) == dbops::kSysRoleName;
}

// When nothing was moved the button is disabled; the next selection change decides about it again.
void CUserRolesDlg::OnTakeRole() {
    if (!pickers::moveCurrent(*Item<ui::ListBox>(IDC_OTHER_ROLES), *Item<ui::ListBox>(IDC_USER_ROLES)))
        EnableDlgItem(IDC_TAKE, false);
}

// The kept-role test comes first and ends the condition, so the move is not even tried for that
// role.
void CUserRolesDlg::OnGiveBackRole() {
    if (SelectedIsKeptRole() ||
        !pickers::moveCurrent(*Item<ui::ListBox>(IDC_USER_ROLES), *Item<ui::ListBox>(IDC_OTHER_ROLES)))
        EnableDlgItem(IDC_GIVE_BACK, false);
}

void CUserRolesDlg::OnUserRoleSelected() {
    const int sel = Item<ui::ListBox>(IDC_USER_ROLES)->GetCurSel();
    EnableDlgItem(IDC_GIVE_BACK, sel >= 0 && !SelectedIsKeptRole());
}

// A double click does not pass through the disabled ">>" button, so the kept role is caught here
// as well, this time with the reason told.
void CUserRolesDlg::OnUserRoleDoubleClick() {
    if (SelectedIsKeptRole()) {
        ui::AfxMessageBox("所登陆的用户为超级管理员，不能删除“系统管理员”角色！");
        return;
    }
    OnGiveBackRole();
}

void CUserRolesDlg::OnOK() {
    const auto& mine = *Item<ui::ListBox>(IDC_USER_ROLES);
    // The old ids are replaced, so the result follows the order of the sorted list and not the
    // order the caller gave.
    m_roleIds.clear();
    for (int i = 0; i < mine.GetCount(); ++i) m_roleIds.push_back(static_cast<unsigned>(mine.GetItemData(i)));
    EndDialog(ui::IDOK);
}

}  // namespace helmapp
