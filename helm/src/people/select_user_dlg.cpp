/*
 * Picks users from the current project or from everyone, narrowed by department and specialty.
 * Changing the range goes through RefreshCandidates, which lists the candidates anew with the
 * combos' filter and is also given the chosen list. OnOK copies the chosen users to m_selected. If
 * m_bSaveDepartment is 1, the department is also remembered in the profile, and the next opening
 * selects it again.
 */
#include "people/select_user_dlg.h"

#include <QGridLayout>
#include <QHBoxLayout>

#include "controls/picker_ids.h"
#include "controls/picker_layout.h"
#include "dbops/sql/generic.h"
#include "dbops/text/numbers.h"
#include "dbops/text/trims.h"
#include "people/user_dlg.h"
#include "people/user_lists.h"
#include "ui/app.h"
#include "ui/controls.h"

namespace helmapp {

using namespace seldlg;
using namespace pickers;

namespace {

constexpr const char* kProfileSection = "config";
constexpr const char* kProfileDepartment = "DepartmentID1";
constexpr const char* kProfileForWhich = "ForWhich";

}  // namespace

// The specialty is trimmed because OnInitDialog looks for it as a whole name, which surrounding
// blanks would spoil.
CSelectUserDlg::CSelectUserDlg(ui::Wnd* parent, const std::string& specialty)
    : CUserPickerDlg("CSelectUserDlg", "选择用户", parent), m_strSpecialty(dbops::TrimWhiteSpace(specialty)) {}

CSelectUserDlg::~CSelectUserDlg() = default;

void CSelectUserDlg::CreateControls() {
    auto* lay = new QGridLayout(widget());
    auto* range = new QHBoxLayout;
    range->addWidget(
        Add<ui::Button>(IDC_RANGE_PROJECT, "当前项目人员", ui::BS_AUTORADIOBUTTON | ui::WS_GROUP)
            .widget());
    range->addWidget(Add<ui::Button>(IDC_RANGE_ALL, "全体用户", ui::BS_AUTORADIOBUTTON).widget());
    range->addStretch(1);
    lay->addLayout(range, 0, 0, 1, 3);
    layOutUserPicker(*this, lay, "部门:", "专业:", 1);
    lay->addLayout(okCancelRow(*this), 4, 0, 1, 3);

    WireUserLists();
    OnCommand(IDC_RANGE_PROJECT, [this] { OnRange(0); });
    OnCommand(IDC_RANGE_ALL, [this] { OnRange(1); });
}

bool CSelectUserDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    CheckRadioButton(IDC_RANGE_PROJECT, IDC_RANGE_ALL,
                     m_nUserRange == 0 ? IDC_RANGE_PROJECT : IDC_RANGE_ALL);
    // Read before FillDepartmentCombo, which takes both values. With nothing stored yet they are
    // 0.
    if (m_bSaveDepartment == 1) {
        m_nSavedDepartment = ui::GetProfileInt(kProfileSection, kProfileDepartment, 0);
        m_nForWhich = ui::GetProfileInt(kProfileSection, kProfileForWhich, 0);
    }
    auto& departments = *Item<ui::ComboBox>(IDC_DEPARTMENT);
    auto& specialties = *Item<ui::ComboBox>(IDC_SPECIALTY);
    CUserDlg::FillDepartmentCombo(departments, m_nForWhich, m_nSavedDepartment);
    fillSpecialties(specialties);
    // Fills the chosen list before RefreshCandidates below passes it to listCandidates.
    ShowPresetUsers();

    if (!m_strSpecialty.empty()) {
        // Whole names only: a fixed specialty that merely begins a listed
        // name leaves the list on "所有专业".
        const int i = specialties.FindStringExact(-1, m_strSpecialty);
        if (i >= 0) specialties.SetCurSel(i);
        // Locked even when the name was not found, as the caller has fixed the specialty.
        specialties.EnableWindow(false);
    }
    // The remembered department is found by its id: two departments may
    // share a name under different parents.
    if (m_bSaveDepartment == 1 && m_nForWhich == 1 && m_nSavedDepartment > 0) {
        for (int i = 0; i < departments.GetCount(); ++i)
            if (departments.GetItemData(i) == m_nSavedDepartment) {
                departments.SetCurSel(i);
                break;
            }
    }
    // Runs after both combos are set, since filterOf takes the filter from the dialog as it
    // stands.
    RefreshCandidates();
    enableArrows(*this, IDC_REMOVE, IDC_REMOVE_ALL, true);
    return true;
}

void CSelectUserDlg::RefreshCandidates() {
    if (listCandidates(*m_candidates, m_chosen,
                       usersOf(filterOf(*this), m_nUserRange == 1, m_nProjectID)))
        enableArrows(*this, IDC_ADD, IDC_ADD_ALL, true);
}

// 0 is the current project and 1 everyone, the value RefreshCandidates tests for.
void CSelectUserDlg::OnRange(int range) {
    m_nUserRange = range;
    RefreshCandidates();
}

void CSelectUserDlg::OnAddAll() {
    moveAll(*m_candidates, *m_chosen, true);
    enableArrows(*this, IDC_ADD, IDC_ADD_ALL, false);
    enableArrows(*this, IDC_REMOVE, IDC_REMOVE_ALL, true);
}

void CSelectUserDlg::OnRemoveAll() {
    // The candidates are not emptied first, unlike in CSelectUserDlg2, so users already listed
    // there stay.
    moveAll(*m_chosen, *m_candidates, true);
    enableArrows(*this, IDC_REMOVE, IDC_REMOVE_ALL, false);
    // If both lists were empty there is nothing to add, and the add arrows are left as they are.
    if (m_candidates->GetCount() > 0) enableArrows(*this, IDC_ADD, IDC_ADD_ALL, true);
}

void CSelectUserDlg::OnOK() {
    m_selected = entriesOf(*m_chosen);
    // The profile is written on OK only; Cancel keeps the department remembered before.
    if (m_bSaveDepartment == 1) {
        // Stored by the entry's own id (0 for "所有部门"), not looked up again
        // by its shown name.
        ui::WriteProfileInt(kProfileSection, kProfileDepartment,
                            selectedDepartmentId(*Item<ui::ComboBox>(IDC_DEPARTMENT)));
        ui::WriteProfileInt(kProfileSection, kProfileForWhich, 1);
    }
    EndDialog(ui::IDOK);
}

}  // namespace helmapp
