/*
 * Shows the layer categories in a numbered list and hands back the name of the selected one.
 * OnInitDialog fills the rows from the database, and OnOK copies the name out of the list before
 * the dialog ends, so ChosenName stays usable afterwards.
 */
#include "layers/layer_type_dlg.h"

#include <QGridLayout>

#include "dbops/sql/conn.h"
#include "dbops/templates/standard_layers.h"
#include "ui/controls.h"

namespace folio {

CLayerTypeDlg::CLayerTypeDlg(ui::Wnd* parent) : Dialog("CLayerTypeDlg", "图层类型", parent) {}

void CLayerTypeDlg::CreateControls() {
    auto* lay = new QGridLayout(widget());
    m_list = &Add<ui::ListCtrl>(IDC_TYPE_LIST, ui::LVS_SINGLESEL | ui::LVS_SHOWSELALWAYS);
    lay->addWidget(m_list->widget(), 0, 0, 1, 3);
    lay->addWidget(Add<ui::Button>(ui::IDOK, "确定").widget(), 1, 1);
    lay->addWidget(Add<ui::Button>(ui::IDCANCEL, "关闭").widget(), 1, 2);
    lay->setColumnStretch(0, 1);
    widget()->resize(280, 300);
    // A double click goes through OnOK, so it meets the same selection test as the button.
    OnNotify(IDC_TYPE_LIST, ui::NM_DBLCLK, [this](ui::NotifyInfo&) { OnOK(); });
}

bool CLayerTypeDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    m_list->SetExtendedStyle(ui::LVS_EX_GRIDLINES | ui::LVS_EX_FULLROWSELECT);
    m_list->InsertColumn(0, "序号", ui::LVCFMT_LEFT, 40);
    m_list->InsertColumn(1, "名称", ui::LVCFMT_LEFT, 80);
    m_list->InsertColumn(2, "备注", ui::LVCFMT_LEFT, 115);
    std::vector<std::string> names, remarks;
    std::vector<unsigned> ids;
    auto conn = dbops::Conn::PerCall();
    // After a failed read the dialog still opens, with an empty list.
    if (!dbops::GetLayerTypeList(conn, names, ids, remarks)) return true;
    // The unknown category the list ends with is no choice here.
    for (size_t i = 0; i + 1 < names.size(); ++i) {
        // Of five names read, rows numbered 1 to 4 appear.
        const int row = m_list->InsertItem(static_cast<int>(i), std::to_string(i + 1));
        m_list->SetItemText(row, 1, names[i]);
        m_list->SetItemText(row, 2, remarks[i]);
        m_list->SetItemData(row, ids[i]);
    }
    return true;
}

void CLayerTypeDlg::OnOK() {
    const int row = m_list->GetNextSelectedItem();
    // Without a selected row the dialog stays open and the name unchanged.
    if (row < 0) return;
    m_chosenName = m_list->GetItemText(row, 1);
    EndDialog(ui::IDOK);
}

}  // namespace folio
