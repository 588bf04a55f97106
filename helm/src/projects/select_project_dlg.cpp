/*
 * Offers a parent project and its children in a one-column list and keeps the id of the chosen
 * row. Each row carries its project id as item data, which OnOK reads back; a double-click takes
 * the same path. SetParentProject must come before DoModal, because the list is filled while the
 * dialog opens.
 */
#include "projects/select_project_dlg.h"

#include <string>
#include <vector>

#include "controls/picker_ids.h"
#include "controls/picker_layout.h"
#include "dbops/projects/records.h"
#include "dbops/sql/conn.h"
#include "people/role_lists.h"
#include "ui/list_ctrl.h"
#include "ui/message_box.h"

namespace helmapp {

using namespace seldlg;
using namespace pickers;
using dbops::IdNameItem;

CSelectProjectDlg::CSelectProjectDlg(ui::Wnd* parent)
    : Dialog("CSelectProjectDlg", "选择项目", parent) {}

CSelectProjectDlg::~CSelectProjectDlg() = default;

void CSelectProjectDlg::CreateControls() {
    m_list = layOutListPicker(*this, IDC_PROJECT_LIST);
    OnNotify(IDC_PROJECT_LIST, ui::NM_DBLCLK, [this](ui::NotifyInfo&) { OnOK(); });
}

bool CSelectProjectDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    m_list->InsertColumn(0, "项目名称", ui::LVCFMT_LEFT, 300);
    std::string name;
    {
        // The inner block releases this connection before the children are read. A parent whose
        // name cannot be read gets no row, and the children then start at row 0.
        dbops::Conn c = dbops::Conn::PerCall();
        if (c.ok() && dbops::getProjectName(c, m_nParentProject, name) == 1) {
            const int row = m_list->InsertItem(0, name);
            m_list->SetItemData(row, m_nParentProject);
        }
    }
    std::vector<IdNameItem> children;
    if (helm::getChildProjects(m_nParentProject, children) > 0) {
        for (const auto& child : children) {
            const int row = m_list->InsertItem(m_list->GetItemCount(), child.name);
            m_list->SetItemData(row, child.id);
        }
    }
    return true;
}

void CSelectProjectDlg::OnOK() {
    const int row = m_list->GetNextSelectedItem();
    // The dialog stays open without a choice.
    if (row < 0) {
        MessageBox(kEmptyChoice, "选择项目", ui::MB_OK | ui::MB_ICONINFORMATION);
        return;
    }
    m_nSelectedProject = static_cast<int>(m_list->GetItemData(row));
    EndDialog(ui::IDOK);
}

}  // namespace helmapp
