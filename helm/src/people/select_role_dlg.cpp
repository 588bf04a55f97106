/*
 * Lists the roles with check boxes and returns the ids of the ticked ones. OnInitDialog stores
 * each role's id as item data, and OnOK reads it back, so shown names play no part in the result.
 */
#include "people/select_role_dlg.h"

#include "controls/picker_ids.h"
#include "controls/picker_layout.h"
#include "dbops/org/lists.h"
#include "dbops/rights/roles.h"
#include "dbops/sql/conn.h"
#include "ui/list_ctrl.h"
#include "ui/message_box.h"

namespace helmapp {

using namespace seldlg;
using namespace pickers;

CSelectRoleDlg::CSelectRoleDlg(ui::Wnd* parent) : Dialog("CSelectRoleDlg", "选择角色", parent) {}

CSelectRoleDlg::~CSelectRoleDlg() = default;

void CSelectRoleDlg::CreateControls() { m_list = layOutListPicker(*this, IDC_ROLE_LIST); }

bool CSelectRoleDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    m_list->SetExtendedStyle(ui::LVS_EX_CHECKBOXES | ui::LVS_EX_FULLROWSELECT);
    m_list->InsertColumn(0, "名称", ui::LVCFMT_LEFT, 100);
    m_list->InsertColumn(1, "描述", ui::LVCFMT_LEFT, 200);
    std::vector<dbops::RoleInfo> roles;
    dbops::Conn c = dbops::Conn::PerCall();
    // A missing connection or a failed read still opens the dialog, with an empty list. A count of
    // 0 passes this test and simply adds no rows.
    if (!c.ok() || dbops::getAllRoles(c, roles) < 0) return true;
    for (const auto& role : roles) {
        const int row = m_list->InsertItem(m_list->GetItemCount(), role.name);
        m_list->SetItemText(row, 1, role.remark);
        m_list->SetItemData(row, role.id);
    }
    return true;
}

void CSelectRoleDlg::OnOK() {
    for (int row = 0; row < m_list->GetItemCount(); ++row)
        if (m_list->GetCheck(row)) m_roleIds.push_back(static_cast<int>(m_list->GetItemData(row)));
    // With nothing ticked the dialog stays open, so after IDOK the list holds at least one id.
    if (m_roleIds.empty()) {
        MessageBox(kEmptyChoice, "选择角色", ui::MB_OK | ui::MB_ICONINFORMATION);
        return;
    }
    EndDialog(ui::IDOK);
}

}  // namespace helmapp
