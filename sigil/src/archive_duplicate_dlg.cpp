/*
 * Asks the user how to archive a drawing whose attributes match stored ones. Three radio buttons
 * in one group offer the ways, and OnOK turns the checked one into the number that
 * ShowArchiveDuplicateDialog returns once the modal loop ends.
 */
#include "archive_duplicate_dlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/controls.h"

namespace sigil {

CArchiveDuplicateDlg::CArchiveDuplicateDlg(ui::Wnd* parent, int duplicates)
    : ui::Dialog("CArchiveDuplicateDlg", "图形已经存在", parent), m_duplicates(duplicates) {}

void CArchiveDuplicateDlg::CreateControls() {
    QWidget* w = widget();
    auto* lay = new QVBoxLayout(w);
    lay->addWidget(new QLabel(QString::fromUtf8("已有 %1 张图形的属性与此图相同：").arg(m_duplicates), w));
    NewRadioGroup();
    lay->addWidget(Add<ui::Button>(IDC_AS_NEW, "作为一张新图", ui::BS_AUTORADIOBUTTON, currentRadioGroup()).widget());
    lay->addWidget(
        Add<ui::Button>(IDC_AS_VERSION, "作为已有图形的新版本", ui::BS_AUTORADIOBUTTON, currentRadioGroup()).widget());
    lay->addWidget(
        Add<ui::Button>(IDC_OVERWRITE, "覆盖已有图形(版本号不变)", ui::BS_AUTORADIOBUTTON, currentRadioGroup()).widget());
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Add<ui::Button>(ui::IDOK, "确定", ui::BS_DEFPUSHBUTTON).widget());
    buttons->addWidget(Add<ui::Button>(ui::IDCANCEL, "取消").widget());
    lay->addLayout(buttons);
}

bool CArchiveDuplicateDlg::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    // The first and last ids bound the group, so the three must stay consecutive (1095 to 1097).
    CheckRadioButton(IDC_AS_NEW, IDC_OVERWRITE, IDC_AS_NEW);
    return true;
}

void CArchiveDuplicateDlg::OnOK() {
    const int checked = GetCheckedRadioButton(IDC_AS_NEW, IDC_OVERWRITE);
    // Checked id 1097 gives 3; no checked button falls through to 1, a new drawing.
    m_choice = checked == IDC_AS_VERSION ? 2 : checked == IDC_OVERWRITE ? 3 : 1;
    EndDialog(ui::IDOK);
}

int ShowArchiveDuplicateDialog(ui::Wnd* parent, int duplicates) {
    CArchiveDuplicateDlg dlg(parent, duplicates);
    // Any result but IDOK gives -1, whichever button was checked.
    return dlg.DoModal() == ui::IDOK ? dlg.choice() : -1;
}

}  // namespace sigil
