/*
 * Lets the user pick from everyone, moving names between a candidate list and a chosen list. The
 * candidates come either from the department and specialty filter, through RefreshCandidates, or
 * from an empty filter, through ListAllUsers. The dialog has its own confirm and cancel buttons,
 * and only OnConfirm copies the chosen list into m_selected.
 */
#include "people/select_from_all_users_dlg.h"

#include <QGridLayout>
#include <QHBoxLayout>

#include "controls/picker_ids.h"
#include "controls/picker_layout.h"
#include "people/user_dlg.h"
#include "people/user_lists.h"
#include "ui/controls.h"

namespace helmapp {

using namespace seldlg;
using namespace pickers;

CSelectUserDlg2::CSelectUserDlg2(ui::Wnd* parent)
    : CUserPickerDlg("CSelectUserDlg2", "选择用户", parent) {}

CSelectUserDlg2::~CSelectUserDlg2() = default;

void CSelectUserDlg2::CreateControls() {
    auto* lay = new QGridLayout(widget());
    layOutUserPicker(*this, lay, "部门：", "专业：", 0);
    auto* row = new QHBoxLayout;
    row->addWidget(Add<ui::Button>(IDC_LIST_ALL, "全体用户").widget());
    row->addStretch(1);
    row->addWidget(Add<ui::Button>(IDC_OK2, "确  定").widget());
    row->addWidget(Add<ui::Button>(IDC_CANCEL2, "取  消").widget());
    lay->addLayout(row, 3, 0, 1, 3);

    WireUserLists();
    OnCommand(IDC_LIST_ALL, [this] { ListAllUsers(); });
    // IDC_OK2 leads to OnConfirm, which keeps the choice, and not to OnOK, which ends with the
    // same IDOK but leaves m_selected as it was.
    OnCommand(IDC_OK2, [this] { OnConfirm(); });
    OnCommand(IDC_CANCEL2, [this] { EndDialog(ui::IDCANCEL); });
}

bool CSelectUserDlg2::OnInitDialog() {
    Dialog::OnInitDialog();
    ShowPresetUsers();
    CUserDlg::FillDepartmentCombo(*Item<ui::ComboBox>(IDC_DEPARTMENT), 0, 0);
    fillSpecialties(*Item<ui::ComboBox>(IDC_SPECIALTY));
    // Opens with the unfiltered list, whatever the two combos show.
    ListAllUsers();
    enableArrows(*this, IDC_REMOVE, IDC_REMOVE_ALL, true);
    return true;
}

// Candidates here may stand in the chosen list too.
void CSelectUserDlg2::RefreshCandidates() {
    if (listCandidates(*m_candidates, nullptr, usersOf(filterOf(*this), true, -1)))
        enableArrows(*this, IDC_ADD, IDC_ADD_ALL, true);
}

// Ignores the combos by passing a default Filter. The result of listCandidates switches the add
// arrows on or off.
void CSelectUserDlg2::ListAllUsers() {
    enableArrows(*this, IDC_ADD, IDC_ADD_ALL,
                 listCandidates(*m_candidates, nullptr, usersOf(Filter{}, true, -1)));
}

void CSelectUserDlg2::OnAddAll() {
    moveAll(*m_candidates, *m_chosen, false);
    enableArrows(*this, IDC_ADD, IDC_ADD_ALL, false);
    enableArrows(*this, IDC_REMOVE, IDC_REMOVE_ALL, true);
}

void CSelectUserDlg2::OnRemoveAll() {
    // Emptied first because a user can stand in both lists here; without this, someone coming back
    // from the chosen list could appear twice.
    m_candidates->ResetContent();
    moveAll(*m_chosen, *m_candidates, false);
    enableArrows(*this, IDC_REMOVE, IDC_REMOVE_ALL, false);
    enableArrows(*this, IDC_ADD, IDC_ADD_ALL, m_candidates->GetCount() > 0);
}

void CSelectUserDlg2::OnConfirm() {
    m_selected = entriesOf(*m_chosen);
    EndDialog(ui::IDOK);
}

// Enter: there is no OK button, so the dialog ends without a result.
void CSelectUserDlg2::OnOK() { EndDialog(ui::IDOK); }

}  // namespace helmapp
