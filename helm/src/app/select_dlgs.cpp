/*
 * Runs the modal pickers for a project, for roles and for users. Each builds its controls in
 * CreateControls, fills them in OnInitDialog and, on confirmation, copies the choice into members
 * before ending with IDOK. Both user pickers share CUserPickerDlg, which moves entries between a
 * candidate list and a chosen list. Their candidates come from the two filter lists by way of
 * filterOf, usersOf and listCandidates. Entries carry ids as item data, and users are told apart
 * by id, not by name.
 */
#include "select_dlgs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "dbops/conn.h"
#include "dbops/generic.h"
#include "dbops/organisation.h"
#include "dbops/project_records.h"
#include "dbops/roles.h"
#include "helm/role_lists.h"
#include "ui/app.h"
#include "ui/controls.h"
#include "ui/list_ctrl.h"
#include "ui/message_box.h"
#include "user_dlg.h"

namespace helmapp {

using namespace seldlg;
using dbops::IdNameItem;

namespace {

// Must equal the text CUserDlg::FillDepartmentCombo inserts, because filterOf recognises the
// unrestricted entry by its wording.
constexpr const char* kAllDepartments = "所有部门";
constexpr const char* kAllSpecialties = "所有专业";
constexpr const char* kEmptyChoice = "选择不能为空";
constexpr const char* kProfileSection = "config";
constexpr const char* kProfileDepartment = "DepartmentID1";
constexpr const char* kProfileForWhich = "ForWhich";

// ---- the two user lists: every entry carries its user id ----------------

int idAt(const ui::ListBox& list, int index) { return static_cast<int>(list.GetItemData(index)); }

// Compares ids because two users may share a name.
bool holdsId(const ui::ListBox& list, int id) {
    for (int i = 0; i < list.GetCount(); ++i)
        if (idAt(list, i) == id) return true;
    return false;
}

void addSorted(ui::ListBox& list, const std::string& name, int id) {
    // A sorted list chooses the position itself, so the id has to go to the index AddString
    // returns.
    const int at = list.AddString(name);
    list.SetItemData(at, id);
}

void addAtTop(ui::ListBox& list, const std::string& name, int id) {
    list.InsertString(0, name);
    list.SetItemData(0, id);
}

// Moves the entry at index out of from; it joins to (sorted or on top) unless
// to already holds its user.
void moveEntry(ui::ListBox& from, int index, ui::ListBox& to, bool atTop) {
    // Name and id are read before the deletion; afterwards the same index belongs to the next
    // entry or to none.
    const std::string name = from.GetText(index);
    const int id = idAt(from, index);
    from.DeleteString(index);
    if (holdsId(to, id)) return;
    if (atTop) addAtTop(to, name, id);
    else addSorted(to, name, id);
}

// Bottom up, so the indexes still to move stay valid.
void moveSelected(ui::ListBox& from, ui::ListBox& to) {
    const std::vector<int> selected = from.GetSelItems();
    // Relies on GetSelItems giving ascending indexes.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) moveEntry(from, *it, to, false);
}

// Walks from the last entry to the first. With atTop the order survives: from A, B, C first C is
// inserted, then B above it, then A above both.
void moveAll(ui::ListBox& from, ui::ListBox& to, bool atTop) {
    for (int i = from.GetCount() - 1; i >= 0; --i) moveEntry(from, i, to, atTop);
}

std::vector<IdNameItem> entriesOf(const ui::ListBox& list) {
    std::vector<IdNameItem> out;
    for (int i = 0; i < list.GetCount(); ++i) out.push_back({idAt(list, i), list.GetText(i)});
    return out;
}

// Lists the users as the only candidates, each user once and, with
// chosenToSkip, none that list holds; whether any was listed.
bool listCandidates(ui::ListBox& candidates, const ui::ListBox* chosenToSkip,
                    const std::vector<IdNameItem>& users) {
    candidates.ResetContent();
    bool added = false;
    for (const auto& u : users) {
        // With users 4, 7, 4 and user 7 already chosen, only a single 4 is listed. If every user
        // is skipped the result is false, just as for an empty input.
        if ((chosenToSkip && holdsId(*chosenToSkip, u.id)) || holdsId(candidates, u.id)) continue;
        addSorted(candidates, u.name, u.id);
        added = true;
    }
    return added;
}

// ---- filters --------------------------------------------------------------

// A read that failed leaves the list without even "所有专业".
void fillSpecialties(ui::ComboBox& list) {
    std::vector<IdNameItem> specialties;
    // The list then has no selection, which filterOf reads as no restriction on the specialty.
    if (helm::getSpecialities(specialties) < 0) return;
    list.AddString(kAllSpecialties);
    for (const auto& s : specialties) list.AddString(s.name);
    list.SetCurSel(0);
}

// The default object restricts nothing, which is how ListAllUsers uses it. departmentId and
// specialty count only while their flag is false.
struct Filter {
    bool allDepartments = true;
    int departmentId = 0;
    bool allSpecialties = true;
    std::string specialty;
};

// The picker's two filter lists; a list without a selection counts as "all".
Filter filterOf(const ui::Dialog& dlg) {
    const ui::ComboBox& departments = *dlg.Item<ui::ComboBox>(IDC_DEPARTMENT);
    const ui::ComboBox& specialties = *dlg.Item<ui::ComboBox>(IDC_SPECIALTY);
    Filter f;
    // The index is tested first, so GetLBText is not asked for entry -1. Departments are passed on
    // by id because their shown names are indented and may repeat.
    if (int i = departments.GetCurSel(); i >= 0 && departments.GetLBText(i) != kAllDepartments) {
        f.allDepartments = false;
        f.departmentId = static_cast<int>(departments.GetItemData(i));
    }
    if (int i = specialties.GetCurSel(); i >= 0 && specialties.GetLBText(i) != kAllSpecialties) {
        f.allSpecialties = false;
        // Specialties were added without item data, so their text is the key for the query.
        f.specialty = specialties.GetLBText(i);
    }
    return f;
}

// The users a filter gives among all users or among the members of the
// project; empty when a read fails.
std::vector<IdNameItem> usersOf(const Filter& f, bool allUsers, int projectId) {
    std::vector<IdNameItem> users;
    // Each branch below stores its result here, and a negative one means the read failed.
    int n = -1;
    if (allUsers) {
        dbops::Conn c = dbops::Conn::PerCall();
        if (!c.ok()) return {};
        if (f.allDepartments && f.allSpecialties) {
            std::vector<dbops::UserNameItem> all;
            n = dbops::getAllUsers(c, all);
            // This query has a row type of its own, so its rows are converted, with firstname as
            // the shown name. Its result is checked only at the end, where rows of a failed read
            // are dropped.
            for (const auto& u : all) users.push_back({u.userid, u.firstname});
        } else if (f.allDepartments) {
            n = dbops::getSpecUsers(c, users, f.specialty);
        } else if (f.allSpecialties) {
            n = dbops::getDepartmentUsers(c, users, f.departmentId);
        } else {
            n = dbops::getUsersOfSpecAndDepartment(c, users, f.specialty, f.departmentId);
        }
    } else if (f.allDepartments && f.allSpecialties) {
        // A connection is opened only in the branches whose query takes one; the helm functions
        // below are called without.
        dbops::Conn c = dbops::Conn::PerCall();
        if (!c.ok()) return {};
        n = dbops::getProjectUsers(c, users, projectId);
    } else if (f.allDepartments) {
        n = helm::GetPrjSpecUsers(users, projectId, f.specialty);
    } else if (f.allSpecialties) {
        n = helm::GetPrjDepartmentUsers(users, f.departmentId, projectId);
    } else {
        n = helm::GetPrjSpecDepartmentUsers(users, f.specialty, projectId, f.departmentId);
    }
    // Drops whatever a failed read has already delivered, so callers never see a partial list.
    if (n < 0) users.clear();
    return users;
}

// The text and the widget of a labelled control, for the layouts.
QWidget* labelled(ui::Dialog& dlg, const char* text, QWidget* control) {
    auto* box = new QWidget(dlg.widget());
    auto* lay = new QVBoxLayout(box);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(dlg.Add<ui::Static>(0, text).widget());
    // The control was created under the dialog; adding it to this layout makes the box its parent.
    lay->addWidget(control);
    return box;
}

// "确定" (the default button) and "取消" at the right end of a row.
QHBoxLayout* okCancelRow(ui::Dialog& dlg) {
    // The row has no parent yet; the layout the caller adds it to takes it over.
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(dlg.Add<ui::Button>(ui::IDOK, "确定", ui::BS_DEFPUSHBUTTON).widget());
    row->addWidget(dlg.Add<ui::Button>(ui::IDCANCEL, "取消").widget());
    return row;
}

// The body of the project and role pickers: the list over the OK/Cancel row.
ui::ListCtrl* layOutListPicker(ui::Dialog& dlg, int listId) {
    auto* lay = new QVBoxLayout(dlg.widget());
    ui::ListCtrl* list = &dlg.Add<ui::ListCtrl>(listId, ui::LVS_SHOWSELALWAYS);
    lay->addWidget(list->widget());
    lay->addLayout(okCancelRow(dlg));
    return list;
}

// The picker body shared by both user templates: filters on top, the two
// lists with the arrow buttons between them.
void layOutUserPicker(ui::Dialog& dlg, QGridLayout* lay, const char* departmentText,
                      const char* specialtyText, int firstRow) {
    // The picker takes up three grid rows from firstRow on, so a caller's own next row is firstRow
    // + 3: row 4 when it starts at 1, row 3 when it starts at 0.
    lay->addWidget(dlg.Add<ui::Static>(0, "可根据以下两个条件选择用户:").widget(), firstRow, 0, 1, 3);
    auto* filters = new QHBoxLayout;
    filters->addWidget(dlg.Add<ui::Static>(0, departmentText).widget());
    filters->addWidget(dlg.Add<ui::ComboBox>(IDC_DEPARTMENT, ui::CBS_DROPDOWNLIST).widget(), 1);
    filters->addWidget(dlg.Add<ui::Static>(0, specialtyText).widget());
    filters->addWidget(dlg.Add<ui::ComboBox>(IDC_SPECIALTY, ui::CBS_DROPDOWNLIST).widget(), 1);
    lay->addLayout(filters, firstRow + 1, 0, 1, 3);

    // Both lists sort and allow multiple selection, which is why moving works on a set of indexes.
    const unsigned listStyle = ui::LBS_SORT | ui::LBS_MULTIPLESEL;
    lay->addWidget(labelled(dlg, "列表中选择用户:",
                            dlg.Add<ui::ListBox>(IDC_CANDIDATES, listStyle).widget()),
                   firstRow + 2, 0);
    auto* arrows = new QVBoxLayout;
    arrows->addStretch(1);
    // The arrows start disabled and are switched on once there is something to move or the dialog
    // has been initialised.
    arrows->addWidget(dlg.Add<ui::Button>(IDC_ADD, ">", ui::WS_DISABLED).widget());
    arrows->addWidget(dlg.Add<ui::Button>(IDC_ADD_ALL, ">>", ui::WS_DISABLED).widget());
    arrows->addWidget(dlg.Add<ui::Button>(IDC_REMOVE, "<", ui::WS_DISABLED).widget());
    arrows->addWidget(dlg.Add<ui::Button>(IDC_REMOVE_ALL, "<<", ui::WS_DISABLED).widget());
    arrows->addStretch(1);
    lay->addLayout(arrows, firstRow + 2, 1);
    lay->addWidget(labelled(dlg, "已选择用户:", dlg.Add<ui::ListBox>(IDC_CHOSEN, listStyle).widget()),
                   firstRow + 2, 2);
}

void enableArrows(ui::Dialog& dlg, int first, int second, bool enable) {
    dlg.EnableDlgItem(first, enable);
    dlg.EnableDlgItem(second, enable);
}

// The department entry that is selected, by its id: 0 for "所有部门" and when
// nothing is selected.
int selectedDepartmentId(const ui::ComboBox& list) {
    const int i = list.GetCurSel();
    return i < 0 ? 0 : static_cast<int>(list.GetItemData(i));
}

}  // namespace

// ============================================================ project picker

CSelectProjectDlg::CSelectProjectDlg(ui::Wnd* parent)
    : Dialog("CSelectProjectDlg", "选择项目", parent) {}

CSelectProjectDlg::~CSelectProjectDlg() = default;

void CSelectProjectDlg::CreateControls() {
    m_list = layOutListPicker(*this, IDC_PROJECT_LIST);
    // A double click confirms like the OK button, including the message when no row is selected.
    OnNotify(IDC_PROJECT_LIST, ui::NM_DBLCLK, [this](ui::NotifyInfo&) { OnOK(); });
}

// Lists the parent project first and its children below it. The two reads are independent: if the
// parent's name cannot be read, the children are still listed, and the other way round.
bool CSelectProjectDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    m_list->InsertColumn(0, "项目名称", ui::LVCFMT_LEFT, 300);
    std::string name;
    {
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
    // Without a selection the dialog stays open and m_nSelectedProject is not touched.
    if (row < 0) {
        MessageBox(kEmptyChoice, "选择项目", ui::MB_OK | ui::MB_ICONINFORMATION);
        return;
    }
    m_nSelectedProject = static_cast<int>(m_list->GetItemData(row));
    EndDialog(ui::IDOK);
}

// =============================================================== role picker

CSelectRoleDlg::CSelectRoleDlg(ui::Wnd* parent) : Dialog("CSelectRoleDlg", "选择角色", parent) {}

CSelectRoleDlg::~CSelectRoleDlg() = default;

void CSelectRoleDlg::CreateControls() { m_list = layOutListPicker(*this, IDC_ROLE_LIST); }

bool CSelectRoleDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    // The choice is made by check boxes; OnOK looks at the ticks, not at the highlighted row.
    m_list->SetExtendedStyle(ui::LVS_EX_CHECKBOXES | ui::LVS_EX_FULLROWSELECT);
    m_list->InsertColumn(0, "名称", ui::LVCFMT_LEFT, 100);
    m_list->InsertColumn(1, "描述", ui::LVCFMT_LEFT, 200);
    std::vector<dbops::RoleInfo> roles;
    dbops::Conn c = dbops::Conn::PerCall();
    // A failed read still opens the dialog, only with an empty list.
    if (!c.ok() || dbops::getAllRoles(c, roles) < 0) return true;
    for (const auto& role : roles) {
        const int row = m_list->InsertItem(m_list->GetItemCount(), role.name);
        m_list->SetItemText(row, 1, role.remark);
        m_list->SetItemData(row, role.id);
    }
    return true;
}

void CSelectRoleDlg::OnOK() {
    // Collects the id of every ticked row, so several roles can be returned at once.
    for (int row = 0; row < m_list->GetItemCount(); ++row)
        if (m_list->GetCheck(row)) m_roleIds.push_back(static_cast<int>(m_list->GetItemData(row)));
    if (m_roleIds.empty()) {
        MessageBox(kEmptyChoice, "选择角色", ui::MB_OK | ui::MB_ICONINFORMATION);
        return;
    }
    EndDialog(ui::IDOK);
}

// ==================================================== the user pickers' lists

int CUserPickerDlg::SetPresetUsers(const std::vector<IdNameItem>& users) {
    // Kept until ShowPresetUsers copies it into the chosen list during OnInitDialog, so it has to
    // be set before the dialog is opened.
    m_preset = users;
    return static_cast<int>(m_preset.size());
}

int CUserPickerDlg::GetSelectedUsers(std::vector<IdNameItem>& users) const {
    // m_selected is filled on confirmation, by OnOK in CSelectUserDlg and by OnConfirm in
    // CSelectUserDlg2.
    users = m_selected;
    return static_cast<int>(users.size());
}

// Has to run after layOutUserPicker, since it looks up the list boxes by id and keeps the pointers
// for all later moves. The two pickers bring their own RefreshCandidates, OnAddAll and
// OnRemoveAll.
void CUserPickerDlg::WireUserLists() {
    m_candidates = Item<ui::ListBox>(IDC_CANDIDATES);
    m_chosen = Item<ui::ListBox>(IDC_CHOSEN);
    OnNotify(IDC_DEPARTMENT, ui::CBN_SELCHANGE, [this](ui::NotifyInfo&) { RefreshCandidates(); });
    OnNotify(IDC_SPECIALTY, ui::CBN_SELCHANGE, [this](ui::NotifyInfo&) { RefreshCandidates(); });
    OnCommand(IDC_ADD, [this] { OnAdd(); });
    OnCommand(IDC_REMOVE, [this] { OnRemove(); });
    OnCommand(IDC_ADD_ALL, [this] { OnAddAll(); });
    OnCommand(IDC_REMOVE_ALL, [this] { OnRemoveAll(); });
    OnNotify(IDC_CANDIDATES, ui::LBN_DBLCLK, [this](ui::NotifyInfo&) { OnAdd(); });
    OnNotify(IDC_CHOSEN, ui::LBN_DBLCLK, [this](ui::NotifyInfo&) { OnRemove(); });
}

void CUserPickerDlg::ShowPresetUsers() {
    // Starts from an empty list, so repeated calls do not pile up entries.
    m_chosen->ResetContent();
    for (const auto& u : m_preset) addSorted(*m_chosen, u.name, u.id);
}

// ">" and "<", with the arrows that follow.
void CUserPickerDlg::OnAdd() {
    // A candidate who is already chosen leaves the candidate list without being added a second
    // time.
    moveSelected(*m_candidates, *m_chosen);
    if (m_candidates->GetCount() == 0) enableArrows(*this, IDC_ADD, IDC_ADD_ALL, false);
    enableArrows(*this, IDC_REMOVE, IDC_REMOVE_ALL, true);
}

void CUserPickerDlg::OnRemove() {
    // Removed users return to the candidates whether or not they match the current filter; the
    // next refresh applies it again.
    moveSelected(*m_chosen, *m_candidates);
    if (m_chosen->GetCount() == 0) enableArrows(*this, IDC_REMOVE, IDC_REMOVE_ALL, false);
    // Checked by count, because with nothing selected the move changes nothing and the candidates
    // may still be empty.
    if (m_candidates->GetCount() > 0) enableArrows(*this, IDC_ADD, IDC_ADD_ALL, true);
}

// =============================================================== user picker

CSelectUserDlg::CSelectUserDlg(ui::Wnd* parent, const std::string& specialty)
    : CUserPickerDlg("CSelectUserDlg", "选择用户", parent), m_strSpecialty(dbops::Trim(specialty)) {}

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

    // The controls exist from here on, as WireUserLists requires.
    WireUserLists();
    // Range 0 offers the members of m_nProjectID, range 1 all users.
    OnCommand(IDC_RANGE_PROJECT, [this] { OnRange(0); });
    OnCommand(IDC_RANGE_ALL, [this] { OnRange(1); });
}

bool CSelectUserDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    CheckRadioButton(IDC_RANGE_PROJECT, IDC_RANGE_ALL,
                     m_nUserRange == 0 ? IDC_RANGE_PROJECT : IDC_RANGE_ALL);
    // Read before the department list is filled, because m_nForWhich is passed on as its mode: 0
    // drops the first department, 1 keeps it. OnOK stores 1, so later openings show the full tree
    // and restore the department.
    if (m_bSaveDepartment == 1) {
        m_nSavedDepartment = ui::GetProfileInt(kProfileSection, kProfileDepartment, 0);
        m_nForWhich = ui::GetProfileInt(kProfileSection, kProfileForWhich, 0);
    }
    auto& departments = *Item<ui::ComboBox>(IDC_DEPARTMENT);
    auto& specialties = *Item<ui::ComboBox>(IDC_SPECIALTY);
    CUserDlg::FillDepartmentCombo(departments, m_nForWhich, m_nSavedDepartment);
    fillSpecialties(specialties);
    // The chosen list has to be filled before RefreshCandidates, which leaves out the users it
    // holds.
    ShowPresetUsers();

    if (!m_strSpecialty.empty()) {
        // Whole names only: a fixed specialty that merely begins a listed
        // name leaves the list on "所有专业".
        const int i = specialties.FindStringExact(-1, m_strSpecialty);
        if (i >= 0) specialties.SetCurSel(i);
        // A fixed specialty locks the list even when its name was not found.
        specialties.EnableWindow(false);
    }
    // The remembered department is found by its id: two departments may
    // share a name under different parents.
    if (m_bSaveDepartment == 1 && m_nForWhich == 1 && m_nSavedDepartment > 0) {
        // If the stored id no longer occurs, the selection stays on the first entry, where
        // FillDepartmentCombo put it.
        for (int i = 0; i < departments.GetCount(); ++i)
            if (departments.GetItemData(i) == m_nSavedDepartment) {
                departments.SetCurSel(i);
                break;
            }
    }
    // Runs last, once both filters have their final selection, so the first listing already
    // respects the fixed specialty and the remembered department.
    RefreshCandidates();
    enableArrows(*this, IDC_REMOVE, IDC_REMOVE_ALL, true);
    return true;
}

void CSelectUserDlg::RefreshCandidates() {
    // A listing that adds someone enables the add arrows; an empty one leaves them as they are.
    if (listCandidates(*m_candidates, m_chosen,
                       usersOf(filterOf(*this), m_nUserRange == 1, m_nProjectID)))
        enableArrows(*this, IDC_ADD, IDC_ADD_ALL, true);
}

void CSelectUserDlg::OnRange(int range) {
    // Stored before the refresh, which reads it to choose between project members and all users.
    m_nUserRange = range;
    RefreshCandidates();
}

void CSelectUserDlg::OnAddAll() {
    // Inserting on top keeps the order the candidates had and puts them above the users chosen
    // earlier.
    moveAll(*m_candidates, *m_chosen, true);
    enableArrows(*this, IDC_ADD, IDC_ADD_ALL, false);
    enableArrows(*this, IDC_REMOVE, IDC_REMOVE_ALL, true);
}

void CSelectUserDlg::OnRemoveAll() {
    moveAll(*m_chosen, *m_candidates, true);
    enableArrows(*this, IDC_REMOVE, IDC_REMOVE_ALL, false);
    // Enabled by what the candidate list now holds, since it may have had entries before the move.
    if (m_candidates->GetCount() > 0) enableArrows(*this, IDC_ADD, IDC_ADD_ALL, true);
}

void CSelectUserDlg::OnOK() {
    // An empty choice is accepted here, unlike in the project and role pickers, and is returned as
    // an empty list with IDOK.
    m_selected = entriesOf(*m_chosen);
    if (m_bSaveDepartment == 1) {
        // Stored by the entry's own id (0 for "所有部门"), not looked up again
        // by its shown name.
        ui::WriteProfileInt(kProfileSection, kProfileDepartment,
                            selectedDepartmentId(*Item<ui::ComboBox>(IDC_DEPARTMENT)));
        // The next opening needs this 1 as well as the id: the stored department is selected only
        // when both are present.
        ui::WriteProfileInt(kProfileSection, kProfileForWhich, 1);
    }
    EndDialog(ui::IDOK);
}

// ======================================================== second user picker

CSelectUserDlg2::CSelectUserDlg2(ui::Wnd* parent)
    : CUserPickerDlg("CSelectUserDlg2", "选择用户", parent) {}

CSelectUserDlg2::~CSelectUserDlg2() = default;

void CSelectUserDlg2::CreateControls() {
    auto* lay = new QGridLayout(widget());
    // Starting at row 0, the shared part ends at row 2, so the buttons below go into row 3.
    layOutUserPicker(*this, lay, "部门：", "专业：", 0);
    auto* row = new QHBoxLayout;
    row->addWidget(Add<ui::Button>(IDC_LIST_ALL, "全体用户").widget());
    row->addStretch(1);
    // Confirm and cancel have ids of their own instead of IDOK and IDCANCEL, so they are wired by
    // hand below and only the confirm button reaches OnConfirm.
    row->addWidget(Add<ui::Button>(IDC_OK2, "确  定").widget());
    row->addWidget(Add<ui::Button>(IDC_CANCEL2, "取  消").widget());
    lay->addLayout(row, 3, 0, 1, 3);

    WireUserLists();
    OnCommand(IDC_LIST_ALL, [this] { ListAllUsers(); });
    OnCommand(IDC_OK2, [this] { OnConfirm(); });
    OnCommand(IDC_CANCEL2, [this] { EndDialog(ui::IDCANCEL); });
}

bool CSelectUserDlg2::OnInitDialog() {
    Dialog::OnInitDialog();
    ShowPresetUsers();
    // Mode 0 leaves out the first department, and no remembered department is restored here.
    CUserDlg::FillDepartmentCombo(*Item<ui::ComboBox>(IDC_DEPARTMENT), 0, 0);
    fillSpecialties(*Item<ui::ComboBox>(IDC_SPECIALTY));
    // Also settles the state of the add arrows for the first display.
    ListAllUsers();
    enableArrows(*this, IDC_REMOVE, IDC_REMOVE_ALL, true);
    return true;
}

// Candidates here may stand in the chosen list too.
void CSelectUserDlg2::RefreshCandidates() {
    // The project id is irrelevant here, because allUsers is true; -1 only fills the parameter. As
    // no chosen list is passed, moveEntry is what keeps a user from being chosen twice.
    if (listCandidates(*m_candidates, nullptr, usersOf(filterOf(*this), true, -1)))
        enableArrows(*this, IDC_ADD, IDC_ADD_ALL, true);
}

void CSelectUserDlg2::ListAllUsers() {
    // Ignores both filter lists without resetting them. The listing runs first as an argument and
    // its result switches the add arrows on or off.
    enableArrows(*this, IDC_ADD, IDC_ADD_ALL,
                 listCandidates(*m_candidates, nullptr, usersOf(Filter{}, true, -1)));
}

void CSelectUserDlg2::OnAddAll() {
    // Entries are sorted in among those already chosen, not put on top as in CSelectUserDlg.
    moveAll(*m_candidates, *m_chosen, false);
    enableArrows(*this, IDC_ADD, IDC_ADD_ALL, false);
    enableArrows(*this, IDC_REMOVE, IDC_REMOVE_ALL, true);
}

void CSelectUserDlg2::OnRemoveAll() {
    // Emptied first because candidates may also stand in the chosen list. Afterwards the
    // candidates are exactly the users just removed, whatever the filters say.
    m_candidates->ResetContent();
    moveAll(*m_chosen, *m_candidates, false);
    enableArrows(*this, IDC_REMOVE, IDC_REMOVE_ALL, false);
    enableArrows(*this, IDC_ADD, IDC_ADD_ALL, m_candidates->GetCount() > 0);
}

void CSelectUserDlg2::OnConfirm() {
    // The only place where this picker takes over the chosen users; they are copied before the
    // dialog ends.
    m_selected = entriesOf(*m_chosen);
    EndDialog(ui::IDOK);
}

// Enter: there is no OK button, so the dialog ends without a result.
void CSelectUserDlg2::OnOK() { EndDialog(ui::IDOK); }

}  // namespace helmapp
