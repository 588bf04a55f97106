/*
 * Builds a dialog around one list and passes its clicks and the all-rows buttons on to m_rows,
 * which works on the current drawing. CreateControls must have set m_list before OnInitDialog sets
 * up and fills the rows. The editor is looked up again at each use, and without an open drawing
 * the rows are neither filled nor changed.
 */
#include "review/sh_audit_dlg.h"

#include <QGridLayout>

namespace folio {

CSHAuditDlg::CSHAuditDlg(ui::Wnd* parent) : Dialog("CSHAuditDlg", "红线批注管理", parent) {}

void CSHAuditDlg::CreateControls() {
    auto* lay = new QGridLayout(widget());
    m_list = &Add<ui::CColorListCtrl>(IDC_LIST, ui::LVS_SINGLESEL | ui::LVS_SHOWSELALWAYS);
    lay->addWidget(m_list->widget(), 0, 0, 1, 4);
    lay->addWidget(Add<ui::Button>(IDC_ALL_ON, "全开").widget(), 1, 0);
    lay->addWidget(Add<ui::Button>(IDC_ALL_OFF, "全关").widget(), 1, 1);
    lay->addWidget(Add<ui::Button>(ui::IDOK, "确定").widget(), 1, 2);
    lay->addWidget(Add<ui::Button>(ui::IDCANCEL, "关闭").widget(), 1, 3);
    widget()->resize(420, 320);
    OnNotify(IDC_LIST, ui::NM_CLICK, [this](ui::NotifyInfo& n) {
        const int row = m_list->GetNextSelectedItem();
        if (cad::Editor* ed = cad::Editor::current(); ed && ed->database() && row >= 0) m_rows.Click(*ed, row, n.subItem);
    });
    // The flag means hide, so IDC_ALL_ON carries false and IDC_ALL_OFF true. The init-capture
    // copies it, as the loop variable is gone when a button is pressed.
    for (auto [id, hide] : {std::pair{int(IDC_ALL_ON), false}, std::pair{int(IDC_ALL_OFF), true}})
        OnCommand(id, [this, hide = hide]() {
            if (cad::Editor* ed = cad::Editor::current(); ed && ed->database()) m_rows.ShowAll(*ed, hide);
        });
}

bool CSHAuditDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    const int widths[4] = {40, 24, 160, 130};
    m_rows.Setup(*m_list, widths, false);
    if (cad::Editor* ed = cad::Editor::current(); ed && ed->database()) m_rows.Fill(*ed);
    return true;
}

}  // namespace folio
