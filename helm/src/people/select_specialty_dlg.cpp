/*
 * Converts between a comma-joined string of speciality names and ticks in a list. OnInitDialog
 * splits the string from SetSelection and ticks the matching rows, and OnOK builds a new string
 * from the ticked ones. The same member carries input and output, so SetSelection has to come
 * before DoModal and GetSelection after IDOK.
 */
#include "people/select_specialty_dlg.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWidget>

#include "dbops/text/trims.h"
#include "people/role_lists.h"
#include "win/gbk.h"

namespace helmapp {

CSelectSpecialtyDlg::CSelectSpecialtyDlg(ui::Wnd* parent) : Dialog("CSelectSpecialtyDlg", "选择相关专业", parent) {}

void CSelectSpecialtyDlg::CreateControls() {
    auto* top = new QVBoxLayout(widget());
    m_list = &Add<ui::ListCtrl>(IDC_LIST, ui::LVS_SINGLESEL);
    top->addWidget(m_list->widget(), 1);
    auto* row = new QHBoxLayout;
    row->addWidget(Add<ui::Button>(IDC_INVERT, "反 选").widget());
    row->addWidget(Add<ui::Button>(IDC_ALL, "全 选").widget());
    row->addStretch(1);
    row->addWidget(Add<ui::Button>(ui::IDOK, "确 定").widget());
    row->addWidget(Add<ui::Button>(ui::IDCANCEL, "取 消").widget());
    top->addLayout(row);
    widget()->resize(220, 320);
    OnCommand(IDC_ALL, [this] {
        for (int i = 0; i < m_list->GetItemCount(); ++i) m_list->SetCheck(i, true);
    });
    OnCommand(IDC_INVERT, [this] {
        for (int i = 0; i < m_list->GetItemCount(); ++i) m_list->SetCheck(i, !m_list->GetCheck(i));
    });
}

bool CSelectSpecialtyDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    m_list->SetExtendedStyle(m_list->GetExtendedStyle() | ui::LVS_EX_CHECKBOXES | ui::LVS_EX_FULLROWSELECT);
    m_list->InsertColumn(0, "", ui::LVCFMT_CENTER, 20);
    m_list->InsertColumn(1, "专业名称", ui::LVCFMT_CENTER, 120);
    std::vector<dbops::IdNameItem> items;
    // A negative count is a failed read and ends the start-up with a message; an empty table gives
    // 0 and an empty list.
    if (helm::getSpecialities(items) < 0) {
        MessageBox("读取数据库失败", "错误", ui::MB_OK | ui::MB_ICONERROR);
        m_strSelection.clear();
        return false;
    }
    for (const auto& s : items) {
        const int i = m_list->InsertItem(m_list->GetItemCount(), "");
        m_list->SetItemText(i, 1, s.name);
        m_list->SetItemData(i, s.id);
    }
    // For "A, B" the first pass takes "A" and moves start to 2, the second takes " B", trimmed to
    // "B", and stops as no comma follows. After a trailing comma start equals the size, which
    // substr still accepts, and CheckName ignores the empty name.
    for (size_t start = 0; start <= m_strSelection.size();) {
        const size_t comma = m_strSelection.find(',', start);
        CheckName(dbops::TrimWhiteSpace(m_strSelection.substr(start, comma == std::string::npos ? std::string::npos
                                                                                                : comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // From here until OK the string is empty, so after Cancel GetSelection does not return the
    // names that were given.
    m_strSelection.clear();
    return true;
}

// Compares without regard to case and ticks the first match only. A name not in the list is
// dropped, and so is missing from the string OnOK builds.
void CSelectSpecialtyDlg::CheckName(const std::string& name) {
    if (name.empty()) return;
    for (int i = 0; i < m_list->GetItemCount(); ++i)
        if (win::textEqualsNoCase(m_list->GetItemText(i, 1), name)) {
            m_list->SetCheck(i, true);
            return;
        }
}

void CSelectSpecialtyDlg::OnOK() {
    m_strSelection.clear();
    for (int i = 0; i < m_list->GetItemCount(); ++i) {
        if (!m_list->GetCheck(i)) continue;
        if (!m_strSelection.empty()) m_strSelection += ",";
        // Names are joined as they are, so one that contains a comma would be read as two names by
        // OnInitDialog. With nothing ticked the result is an empty string, still with IDOK.
        m_strSelection += m_list->GetItemText(i, 1);
    }
    EndDialog(ui::IDOK);
}

}  // namespace helmapp
