/*
 * Creates a group of roles or edits an existing one. SetGroup before the dialog runs selects
 * editing; otherwise a new group is made. The role list is the working copy: each row carries its
 * role id as item data, and adding or removing rows writes nothing until OnOK gathers the ids and
 * hands them to SaveGroup with the state taken at loading.
 */
#include "people/group_property_dlg.h"

#include "admin/catalog_reach.h"
#include "dbops/rights/roles.h"
#include "dbops/sql/conn.h"
#include "dbops/text/trims.h"
#include "people/named_list_dlg.h"
#include "people/role_admin.h"
#include "people/role_lists.h"
#include "people/role_properties_dlg.h"
#include "people/select_role_dlg.h"
#include "ui/controls.h"
#include "ui/list_ctrl.h"

namespace helmapp {

namespace {
constexpr const char* kGroupCaption = "角色组";
}

CGroupPropertyDlg::CGroupPropertyDlg(ui::Wnd* parent) : Dialog("CGroupPropertyDlg", "新增组", parent) {}

CGroupPropertyDlg::~CGroupPropertyDlg() = default;

bool CGroupPropertyDlg::SetGroup(int groupId) {
    // Anything but a clear 1 is refused and m_groupId keeps its value, so the caller should not go
    // on to show the dialog as an edit.
    if (helm::isExistGroup(groupId) != 1) return false;
    m_groupId = groupId;
    return true;
}

void CGroupPropertyDlg::CreateControls() {
    m_roles = layOutNamedSet(*this, {"组名：", IDC_NAME, 50, IDC_DESC, 50, "角色：", IDC_ROLES,
                                     {{IDC_ADD, "添加"}, {IDC_REMOVE, "删除"}, {IDC_PROPERTIES, "属性"}}});
    OnCommand(IDC_ADD, [this] { OnAddRoles(); });
    OnCommand(IDC_REMOVE, [this] { OnRemoveRoles(); });
    OnCommand(IDC_PROPERTIES, [this] { ShowRole(m_roles->GetNextSelectedItem()); });
    OnNotify(IDC_ROLES, ui::NM_DBLCLK, [this](ui::NotifyInfo& info) { ShowRole(info.item); });
}

void CGroupPropertyDlg::DoDataExchange(ui::DataExchange& dx) {
    dx.Text(IDC_NAME, m_strName);
    dx.Text(IDC_DESC, m_strDesc);
}

bool CGroupPropertyDlg::OnInitDialog() {
    m_roles->InsertColumn(0, "角色名称", ui::LVCFMT_LEFT, 100);
    SetWindowText("组属性 - 新增");
    if (m_groupId > 0) EnableDlgItem(IDC_NAME, false);
    ShowStored();
    return true;
}

// Fills the dialog from the stored group, at opening and again after a save was refused as
// changed. For a new group it only puts the members into the controls.
void CGroupPropertyDlg::ShowStored() {
    if (m_groupId > 0) {
        // Taken before the name and roles are read, so a change falling between the reads leaves
        // this state older than what is shown, not newer.
        m_loaded = helm::GroupAsLoaded(m_groupId);
        m_roles->DeleteAllItems();
        dbops::Conn c = dbops::Conn::PerCall();
        if (c.ok() && dbops::getGroup(c, m_groupId, m_strName, m_strDesc) == 1)
            SetWindowText("组属性 - " + m_strName);
        std::vector<dbops::RoleInfo> roles;
        if (c.ok()) dbops::getGroupRoles(c, m_groupId, roles);
        for (const auto& r : roles) m_roles->SetItemData(m_roles->InsertItem(m_roles->GetItemCount(), r.name), r.id);
    }
    UpdateData(false);
}

void CGroupPropertyDlg::OnAddRoles() {
    CSelectRoleDlg picker;
    if (picker.DoModal() != ui::IDOK) return;
    dbops::Conn c = dbops::Conn::PerCall();
    for (int id : picker.GetSelectedRoles()) {
        std::string name, remark;
        // A role already listed is skipped, as is one that can no longer be read, so no id appears
        // twice.
        if (m_roles->FindItemByData(id) >= 0 || !c.ok() || dbops::getRole(c, id, name, remark) != 1) continue;
        m_roles->SetItemData(m_roles->InsertItem(m_roles->GetItemCount(), name), id);
    }
}

void CGroupPropertyDlg::OnRemoveRoles() {
    const std::vector<int> rows = m_roles->GetSelectedItems();
    // Deleted from the back, since each deletion moves the later rows up: with rows 1 and 3
    // selected, removing 1 first would turn 3 into 2.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) m_roles->DeleteItem(*it);
}

void CGroupPropertyDlg::ShowRole(int row) {
    // The button and the double click both pass their row unchecked; one outside the list is
    // dropped here.
    if (row < 0 || row >= m_roles->GetItemCount()) return;
    CRolePropertiesDlg dlg(this);
    if (dlg.SetRoleId(static_cast<int>(m_roles->GetItemData(row)))) dlg.DoModal();
}

void CGroupPropertyDlg::OnOK() {
    if (!UpdateData(true)) return;
    // Trimmed before the test below, so a name of blanks alone is refused as empty.
    m_strName = dbops::TrimWhiteSpace(m_strName);
    m_strDesc = dbops::TrimWhiteSpace(m_strDesc);
    if (m_strName.empty()) {
        MessageBox("组名不能为空", kGroupCaption, ui::MB_OK | ui::MB_ICONINFORMATION);
        return;
    }
    helm::GroupSave save;
    save.groupId = m_groupId;
    save.name = m_strName;
    save.remark = m_strDesc;
    save.loaded = m_loaded;
    // The whole list goes along, not the differences from what was loaded.
    for (int i = 0; i < m_roles->GetItemCount(); ++i) save.roleIds.push_back(static_cast<int>(m_roles->GetItemData(i)));
    const bool isNew = m_groupId < 1;
    switch (helm::SaveGroup(save)) {
    case helm::RoleWrite::Done:
        break;
    case helm::RoleWrite::NameUsed:
        MessageBox("组名已存在", kGroupCaption, ui::MB_OK | ui::MB_ICONINFORMATION);
        return;
    case helm::RoleWrite::NotAllowed:
    case helm::RoleWrite::Failed:
        helm::TellWriteFailure(this, isNew ? "创建组失败" : "编辑组失败", kGroupCaption, ui::MB_OK | ui::MB_ICONINFORMATION);
        return;
    case helm::RoleWrite::Changed:
        // Reading an existing group again replaces the name, description and role rows edited here
        // with the stored ones.
        helm::TellRecordChanged(this, kGroupCaption, [this] { ShowStored(); });
        return;
    }
    if (!isNew) {
        EndDialog(ui::IDOK);
        return;
    }
    // After a creation the dialog stays open, emptied for the next group; the id of -1 makes the
    // next OK create again.
    m_strName.clear();
    m_strDesc.clear();
    m_roles->DeleteAllItems();
    m_groupId = -1;
    UpdateData(false);
}

}  // namespace helmapp
