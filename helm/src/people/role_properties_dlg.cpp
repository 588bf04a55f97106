/*
 * Edits one role in memory and stores it in a single step. ShowStored fills the fields, the member
 * list and m_rightIds from the database, the add, remove and rights buttons change just those
 * copies, and OnOK gathers them into a RoleSave for helm::SaveRole. A positive m_roleId means an
 * existing role, and -1 a new one. SetRoleId has to run before DoModal for an existing role, since
 * OnInitDialog picks the title and the enabled controls by m_roleId.
 */
#include "people/role_properties_dlg.h"

#include "admin/catalog_reach.h"
#include "admin/system_settings.h"
#include "dbops/rights/roles.h"
#include "dbops/sql/conn.h"
#include "dbops/text/trims.h"
#include "dbops/users/users.h"
#include "people/named_list_dlg.h"
#include "people/rights.h"
#include "people/role_admin.h"
#include "people/role_rights_dlg.h"
#include "people/select_from_all_users_dlg.h"
#include "ui/controls.h"
#include "ui/list_ctrl.h"

namespace helmapp {

namespace {
constexpr const char* kRoleCaption = "角色";
}  // namespace

CRolePropertiesDlg::CRolePropertiesDlg(ui::Wnd* parent) : Dialog("CRolePropertiesDlg", "角色属性", parent) {}

CRolePropertiesDlg::~CRolePropertiesDlg() = default;

// Any answer but 1 is refused, a failed look-up included, whereas CRoleRightsDlg::SetRoleId
// refuses only 0. m_roleId is then left as it was, and with -1 the dialog would open for a new
// role.
bool CRolePropertiesDlg::SetRoleId(int roleId) {
    if (roleExists(roleId) != 1) return false;
    m_roleId = roleId;
    return true;
}

void CRolePropertiesDlg::CreateControls() {
    m_users = layOutNamedSet(*this, {"角色名：", IDC_NAME, 50, IDC_DESC, 100, "用户：", IDC_USERS,
                                     {{IDC_ADD_USERS, "添加"}, {IDC_REMOVE_USERS, "删除"}, {IDC_RIGHTS, "权限"}}});
    OnCommand(IDC_ADD_USERS, [this] { OnAddUsers(); });
    OnCommand(IDC_REMOVE_USERS, [this] { OnRemoveUsers(); });
    OnCommand(IDC_RIGHTS, [this] { OnRights(); });
}

void CRolePropertiesDlg::DoDataExchange(ui::DataExchange& dx) {
    dx.Text(IDC_DESC, m_strDesc);
    dx.Text(IDC_NAME, m_strName);
}

bool CRolePropertiesDlg::OnInitDialog() {
    const int me = helm::g_sysSettings.m_nUserId;
    m_users->InsertColumn(0, "用户名", ui::LVCFMT_LEFT, 200);
    SetWindowText("角色属性 - 新增");
    if (helm::checkUserRight(me, helm::rights::kRoleAdd) < 1) EnableDlgItem(ui::IDOK, false);
    if (m_roleId > 0) {
        EnableDlgItem(IDC_NAME, false);
        const bool mayChange = helm::checkUserRight(me, helm::rights::kRoleProperties) >= 1;
        // For an existing role this replaces the answer given above for kRoleAdd: a user with just
        // the add right finds OK disabled, one with just the properties right finds it enabled.
        EnableDlgItem(ui::IDOK, mayChange);
        EnableDlgItem(IDC_RIGHTS, mayChange);
    }
    ShowStored();
    return true;
}

void CRolePropertiesDlg::ShowStored() {
    if (m_roleId > 0) {
        // Taken before the fields, users and rights are read. If another workstation changes the
        // role in between, m_loaded is the older state and the save can notice the change; taken
        // afterwards, it could be newer than what is shown.
        m_loaded = helm::RoleAsLoaded(m_roleId);
        m_users->DeleteAllItems();
        m_rightIds.clear();
        dbops::Conn c = dbops::Conn::PerCall();
        if (c.ok() && dbops::getRole(c, m_roleId, m_strName, m_strDesc) > 0)
            SetWindowText("角色属性 - " + m_strName);
        std::vector<int> users;
        if (c.ok()) dbops::getRoleUsers(c, m_roleId, users);
        for (int id : users) {
            std::string first, login;
            if (dbops::GetNameOfUser(c, id, first, login) == 1) AddUser(id, first);
        }
        if (c.ok()) dbops::getRoleRight(c, m_roleId, m_rightIds);
    }
    // While this is true, the rights dialog ticks what is stored for the role and not m_rightIds.
    m_bRightsUntouched = true;
    UpdateData(false);
}

void CRolePropertiesDlg::AddUser(int id, const std::string& name) {
    // The row's item data holds the user id, so picking someone who is already a member adds no
    // second row, and OnOK collects no id twice.
    if (m_users->FindItemByData(id) >= 0) return;
    const int row = m_users->InsertItem(m_users->GetItemCount(), name);
    m_users->SetItemData(row, id);
}

bool CRolePropertiesDlg::IsSystemRole() const {
    dbops::Conn c = dbops::Conn::PerCall();
    return m_roleId > 0 && c.ok() && dbops::isSysRole(c, m_roleId) == 1;
}

void CRolePropertiesDlg::OnAddUsers() {
    CSelectUserDlg2 picker;
    if (picker.DoModal() != ui::IDOK) return;
    std::vector<dbops::IdNameItem> chosen;
    picker.GetSelectedUsers(chosen);
    for (const auto& u : chosen) AddUser(u.id, u.name);
}

void CRolePropertiesDlg::OnRemoveUsers() {
    const bool sys = IsSystemRole();
    dbops::Conn c = dbops::Conn::PerCall();
    const std::vector<int> rows = m_users->GetSelectedItems();
    // From the last selected row to the first, because deleting a row moves up those below it.
    // With rows 1 and 3 selected, deleting 1 first would turn 3 into row 2.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const int user = static_cast<int>(m_users->GetItemData(*it));
        if (sys && c.ok() && dbops::isAdminUser(c, user) == 1) {
            MessageBox("该角色保留admin", kRoleCaption, ui::MB_OK | ui::MB_ICONINFORMATION);
            continue;
        }
        m_users->DeleteItem(*it);
    }
}

void CRolePropertiesDlg::OnRights() {
    CRoleRightsDlg dlg;
    dlg.SetRoleId(m_roleId);
    dlg.m_bShowStoredRights = m_bRightsUntouched;
    dlg.m_rightIds = m_rightIds;
    if (dlg.DoModal() == ui::IDOK) m_bRightsUntouched = false;
    // Harmless after Cancel: CRoleRightsDlg rewrites its m_rightIds only in OnOK, so the same ids
    // come back that were passed in.
    m_rightIds = dlg.m_rightIds;
}

void CRolePropertiesDlg::OnOK() {
    if (!UpdateData(true)) return;
    m_strName = dbops::TrimWhiteSpace(m_strName);
    m_strDesc = dbops::TrimWhiteSpace(m_strDesc);
    if (m_strName.empty()) {
        MessageBox("角色名不能为空", kRoleCaption, ui::MB_OK | ui::MB_ICONINFORMATION);
        return;
    }
    helm::RoleSave save;
    save.roleId = m_roleId;
    save.name = m_strName;
    save.remark = m_strDesc;
    save.rightIds = m_rightIds;
    save.loaded = m_loaded;
    // The rows on screen are the member list to be stored; added and removed users have no effect
    // on the database before this save.
    for (int i = 0; i < m_users->GetItemCount(); ++i) save.userIds.push_back(static_cast<int>(m_users->GetItemData(i)));
    const bool isNew = m_roleId < 1;
    switch (helm::SaveRole(helm::g_sysSettings.m_nUserId, save)) {
    case helm::RoleWrite::Done:
        break;
    case helm::RoleWrite::NameUsed:
        MessageBox("角色名已存在", kRoleCaption, ui::MB_OK | ui::MB_ICONINFORMATION);
        return;
    case helm::RoleWrite::NotAllowed:
        MessageBox(helm::kNoRightMessage, kRoleCaption, ui::MB_OK | ui::MB_ICONINFORMATION);
        return;
    case helm::RoleWrite::Failed:
        helm::TellWriteFailure(this, isNew ? "创建角色失败" : "编辑角色失败", kRoleCaption, ui::MB_OK | ui::MB_ICONINFORMATION);
        return;
    case helm::RoleWrite::Changed:
        // Stays true even if the user cancels afterwards, so that CRoleManageDlg::OnProperties
        // still returns true. ShowStored then replaces the edits made here and renews m_loaded for
        // the next try.
        m_bRefused = true;
        helm::TellRecordChanged(this, kRoleCaption, [this] { ShowStored(); });
        return;
    }
    if (!isNew) {
        EndDialog(ui::IDOK);
        return;
    }
    // Ready for the next new role, with the rights chosen so far.
    m_strName.clear();
    m_strDesc.clear();
    m_users->DeleteAllItems();
    // With -1 the next OK creates another role. m_bRightsUntouched is not reset either: after
    // rights 3 and 5 were confirmed for one role, the rights dialog opens with 3 and 5 ticked for
    // the next.
    m_roleId = -1;
    UpdateData(false);
}

}  // namespace helmapp
