/*
 * Offers users in one list and moves them to and from a second list of receivers, which OnOK
 * copies into m_receivers for GetReceivers to hand out. Both lists carry the user id as item data,
 * and the id, not the name, decides whether two entries are the same user. m_nChoice picks the
 * source of the users, and OnSelchangeFilter combines it with the department and speciality boxes
 * to refill the first list, leaving the receivers as they are. The add and remove buttons are
 * switched along with the contents of the lists.
 */
#include "collab/sel_receiver_dlg.h"

#include <algorithm>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "dbops/sql/conn.h"
#include "query/people_lists.h"
#include "shell/login_values.h"
#include "ui/controls.h"
#include "ui/message_box.h"

namespace folio {

namespace {

constexpr const char* kAllDepartments = "所有部门";
constexpr const char* kAllSpecialities = "所有专业";

ui::ListBox& box(const ui::Dialog& d, int id) { return *d.Item<ui::ListBox>(id); }

// A sorted list puts the new entry where its name belongs, so the id must be attached at the
// position AddString returns, not at the end.
void addEntry(ui::ListBox& list, const std::string& name, unsigned id) {
    const int at = list.AddString(name);
    list.SetItemData(at, static_cast<std::intptr_t>(id));
}

// Compares ids because two users may share a name.
bool holds(const ui::ListBox& list, unsigned id) {
    for (int i = 0; i < list.GetCount(); ++i)
        if (list.GetItemData(i) == static_cast<std::intptr_t>(id)) return true;
    return false;
}

// A negative count is raised to 0 first; converted to size_t it would ask for an enormous vector.
std::vector<int> allEntries(const ui::ListBox& list) {
    std::vector<int> at(static_cast<size_t>(std::max(0, list.GetCount())));
    for (size_t i = 0; i < at.size(); ++i) at[i] = static_cast<int>(i);
    return at;
}

// Moves the entries at those positions from one list to the other, walking
// from the last; an entry whose user the other list holds just leaves.
void moveEntries(ui::ListBox& from, ui::ListBox& to, std::vector<int> at) {
    // Deleting an entry shifts the later ones up by one. For positions 1 and 3, 3 goes first and 1
    // still names the right entry; the other way round, 3 would then mean the entry that was at 4.
    std::sort(at.rbegin(), at.rend());
    for (int i : at) {
        // Name and id must be read before the deletion, after which position i belongs to another
        // entry.
        const std::string name = from.GetText(i);
        const auto id = static_cast<unsigned>(from.GetItemData(i));
        from.DeleteString(i);
        if (!holds(to, id)) addEntry(to, name, id);
    }
}

}  // namespace

std::vector<DepartmentEntry> IndentDepartments(const std::vector<dbops::DepartmentRow>& rows) {
    std::vector<TreeRow> tree;
    for (const auto& r : rows) tree.push_back({r.id, r.name, r.pid});
    return IndentTree(tree, 1, true);
}

CSelReceiverDlg::CSelReceiverDlg(ui::Wnd* parent) : Dialog("CSelReceiverDlg", "选择接收人", parent) {}

void CSelReceiverDlg::CreateControls() {
    auto* lay = new QGridLayout(widget());
    lay->addWidget(new QLabel(QString::fromUtf8("可根据以下两个条件选择用户:")), 0, 0, 1, 3);
    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QString::fromUtf8("部门:")));
    filters->addWidget(Add<ui::ComboBox>(IDC_DEPARTMENT, ui::CBS_DROPDOWNLIST).widget(), 1);
    filters->addWidget(new QLabel(QString::fromUtf8("专业:")));
    filters->addWidget(Add<ui::ComboBox>(IDC_SPECIALITY, ui::CBS_DROPDOWNLIST).widget(), 1);
    lay->addLayout(filters, 1, 0, 1, 3);
    lay->addWidget(new QLabel(QString::fromUtf8("列表中选择用户:")), 2, 0);
    lay->addWidget(new QLabel(QString::fromUtf8("消息接收人:")), 2, 2);
    lay->addWidget(Add<ui::ListBox>(IDC_USERS, ui::LBS_SORT).widget(), 3, 0);
    auto* moves = new QVBoxLayout;
    moves->addStretch(1);
    for (auto [id, text] : {std::pair{IDC_ADD, ">"}, {IDC_ADD_ALL, ">>"}, {IDC_REMOVE, "<"}, {IDC_REMOVE_ALL, "<<"}})
        moves->addWidget(Add<ui::Button>(id, text).widget());
    moves->addStretch(1);
    lay->addLayout(moves, 3, 1);
    // Only this list has the multiple-selection style, so several receivers can be marked and
    // taken out together.
    lay->addWidget(Add<ui::ListBox>(IDC_RECEIVERS, ui::LBS_SORT | ui::LBS_MULTIPLESEL).widget(), 3, 2);
    auto* bottom = new QHBoxLayout;
    NewRadioGroup();
    bottom->addWidget(Add<ui::Button>(IDC_MEMBERS, "参与人员", ui::BS_AUTORADIOBUTTON | ui::WS_GROUP).widget());
    bottom->addWidget(Add<ui::Button>(IDC_ALL_USERS, "全体用户", ui::BS_AUTORADIOBUTTON).widget());
    bottom->addStretch(1);
    bottom->addWidget(Add<ui::Button>(ui::IDOK, "确定", ui::BS_DEFPUSHBUTTON).widget());
    bottom->addWidget(Add<ui::Button>(ui::IDCANCEL, "关闭").widget());
    lay->addLayout(bottom, 4, 0, 1, 3);
    widget()->resize(540, 460);

    OnNotify(IDC_DEPARTMENT, ui::CBN_SELCHANGE, [this](ui::NotifyInfo&) { OnSelchangeFilter(); });
    OnNotify(IDC_SPECIALITY, ui::CBN_SELCHANGE, [this](ui::NotifyInfo&) { OnSelchangeFilter(); });
    OnNotify(IDC_DEPARTMENT, ui::CBN_DROPDOWN, [this](ui::NotifyInfo&) { OnDropdownDepartment(); });
    OnCommand(IDC_MEMBERS, [this] { OnMembersRadio(); });
    OnCommand(IDC_ALL_USERS, [this] { OnAllUsersRadio(); });
    OnCommand(IDC_ADD, [this] { OnAdd(); });
    OnCommand(IDC_ADD_ALL, [this] { OnAddAll(); });
    OnCommand(IDC_REMOVE, [this] { OnRemove(); });
    OnCommand(IDC_REMOVE_ALL, [this] { OnRemoveAll(); });
    OnNotify(IDC_USERS, ui::LBN_DBLCLK, [this](ui::NotifyInfo&) { OnAdd(); });
    OnNotify(IDC_RECEIVERS, ui::LBN_DBLCLK, [this](ui::NotifyInfo&) { OnRemove(); });
}

// Sets both buttons each time, so a choice of -1 leaves neither marked.
void CSelReceiverDlg::showChoice() {
    Item<ui::Button>(IDC_MEMBERS)->SetCheck(m_nChoice == 0 ? 1 : 0);
    Item<ui::Button>(IDC_ALL_USERS)->SetCheck(m_nChoice == 1 ? 1 : 0);
}

bool CSelReceiverDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    showChoice();
    // Must come before the first fill, because listUsers leaves the sender out by comparing with
    // m_userId.
    m_userId = ReadUID();
    FillDepartments();
    std::vector<IdNameEntry> specialities;
    auto& spec = *Item<ui::ComboBox>(IDC_SPECIALITY);
    if (getSpecialities(specialities) == 0) {
        spec.InsertString(0, kAllSpecialities);
        for (const auto& s : specialities) spec.InsertString(-1, s.name);
        spec.SetCurSel(0);
    }
    // Any choice but 1 starts with the project partners, so the list is filled even while no radio
    // button is marked.
    const int listed = m_nChoice == 1 ? FillAllUsers() : FillMemberUsers();
    if (listed == 0) enableAdding(false);
    enableRemoving(false);
    return true;
}

// The connection lives only in the inner block and is released before the list is built. When the
// departments cannot be read, the function returns before touching the box.
void CSelReceiverDlg::FillDepartments() {
    auto& list = *Item<ui::ComboBox>(IDC_DEPARTMENT);
    std::vector<dbops::DepartmentRow> rows;
    {
        dbops::Conn c = dbops::Conn::PerCall();
        if (!c.ok() || dbops::getDepartmentTree(c, rows) < 0) return;
    }
    list.ResetContent();
    list.InsertString(0, kAllDepartments);
    // The id 0 stands for no department filter; OnSelchangeFilter treats only ids above 0 as a
    // department.
    list.SetItemData(0, 0);
    for (const DepartmentEntry& e : IndentDepartments(rows)) {
        const int at = list.InsertString(-1, e.text);
        list.SetItemData(at, e.id);
    }
    list.SetCurSel(0);
}

void CSelReceiverDlg::enableAdding(bool on) {
    EnableDlgItem(IDC_ADD, on);
    EnableDlgItem(IDC_ADD_ALL, on);
}

void CSelReceiverDlg::enableRemoving(bool on) {
    EnableDlgItem(IDC_REMOVE, on);
    EnableDlgItem(IDC_REMOVE_ALL, on);
}

// Appends to the list, so callers empty it first. With users 3, 7 and 9 and the sender 7, two are
// added and 2 is returned. Receivers already chosen are not filtered out here; moveEntries drops
// the second entry when such a user is moved. The buttons are only ever switched on here, never
// off.
int CSelReceiverDlg::listUsers(const std::vector<IdNameEntry>& users) {
    auto& list = box(*this, IDC_USERS);
    int added = 0;
    for (const auto& u : users) {
        if (static_cast<int>(u.id) == m_userId) continue;
        addEntry(list, u.name, u.id);
        ++added;
    }
    if (added > 0) enableAdding(true);
    return added;
}

// A failed query returns 0 like an empty result, and the list stays empty because it was cleared
// beforehand.
int CSelReceiverDlg::FillAllUsers() {
    box(*this, IDC_USERS).ResetContent();
    std::vector<IdNameEntry> users;
    if (getAllUsers(users) < 0) return 0;
    return listUsers(users);
}

int CSelReceiverDlg::FillMemberUsers() {
    box(*this, IDC_USERS).ResetContent();
    std::vector<IdNameEntry> users;
    if (GetAllJoinUsers(users) < 0) return 0;
    return listUsers(users);
}

// Clears the user list first, so a failed query or a choice that is neither 0 nor 1 leaves it
// empty instead of showing users of the previous filter.
void CSelReceiverDlg::OnSelchangeFilter() {
    auto& departments = *Item<ui::ComboBox>(IDC_DEPARTMENT);
    auto& specialities = *Item<ui::ComboBox>(IDC_SPECIALITY);
    box(*this, IDC_USERS).ResetContent();
    const int sel = departments.GetCurSel();
    // No selection counts as department 0, which means all of them.
    const int departmentId = sel < 0 ? 0 : static_cast<int>(departments.GetItemData(sel));
    const int specSel = specialities.GetCurSel();
    const std::string speciality = specSel < 0 ? std::string() : specialities.GetLBText(specSel);
    const bool oneDepartment = departmentId > 0;
    // The speciality box holds names without ids, so the filter is recognised by comparing its
    // text with the entry for all specialities.
    const bool oneSpeciality = speciality != kAllSpecialities;
    if (m_nChoice != 0 && m_nChoice != 1) return;
    const bool all = m_nChoice == 1;
    if (!oneDepartment && !oneSpeciality) {
        all ? FillAllUsers() : FillMemberUsers();
        return;
    }
    // The source by choice, department and speciality.
    std::vector<IdNameEntry> users;
    int rc = -1;
    // Here at least one filter is set, so the last branch can rely on a speciality being given.
    // With choice 1, department 12 and all specialities, the second branch calls
    // GetDepartmentUsers with 12.
    if (oneDepartment && oneSpeciality)
        rc = all ? GetSpecialityDepartmentUsers(users, speciality, departmentId)
                 : GetJoinSpecialityDepartmentUsers(users, speciality, departmentId);
    else if (oneDepartment)
        rc = all ? GetDepartmentUsers(users, departmentId) : GetJoinDepartmentUsers(users, departmentId);
    else
        rc = all ? GetSpecialityUsers(users, speciality) : GetJoinSpecialityUsers(users, speciality);
    if (rc < 0) return;
    listUsers(users);
}

void CSelReceiverDlg::OnDropdownDepartment() { WidenToLongestEntry(*Item<ui::ComboBox>(IDC_DEPARTMENT)); }

// The choice is set before the refill, which reads it. The department and speciality selected stay
// in force for the new source.
void CSelReceiverDlg::OnMembersRadio() {
    m_nChoice = 0;
    OnSelchangeFilter();
    showChoice();
}

void CSelReceiverDlg::OnAllUsersRadio() {
    m_nChoice = 1;
    OnSelchangeFilter();
    showChoice();
}


void CSelReceiverDlg::OnAdd() {
    auto& users = box(*this, IDC_USERS);
    moveEntries(users, box(*this, IDC_RECEIVERS), users.GetSelItems());
    // The list would hand the selection on to a neighbour nobody picked.
    users.SetCurSel(-1);
    // Adding is switched off only once the last user has left the list.
    if (users.GetCount() == 0) enableAdding(false);
    enableRemoving(true);
}

// The positions are collected before anything moves; users already among the receivers simply
// leave this list, so it ends up empty.
void CSelReceiverDlg::OnAddAll() {
    auto& users = box(*this, IDC_USERS);
    moveEntries(users, box(*this, IDC_RECEIVERS), allEntries(users));
    enableRemoving(true);
    enableAdding(false);
}

void CSelReceiverDlg::OnRemove() {
    auto& users = box(*this, IDC_USERS);
    auto& chosen = box(*this, IDC_RECEIVERS);
    // A refill may list the user already: once is enough.
    moveEntries(chosen, users, chosen.GetSelItems());
    // An index of -1 addresses every entry, as with LB_SETSEL, so nothing stays selected after the
    // move.
    chosen.SetSel(-1, false);
    if (chosen.GetCount() == 0) enableRemoving(false);
    if (users.GetCount() > 0) enableAdding(true);
}

void CSelReceiverDlg::OnRemoveAll() {
    auto& users = box(*this, IDC_USERS);
    auto& chosen = box(*this, IDC_RECEIVERS);
    // Emptied before the move, so the list then shows exactly the former receivers, whatever
    // filter is set, until the next refill.
    users.ResetContent();
    moveEntries(chosen, users, allEntries(chosen));
    enableRemoving(false);
    if (users.GetCount() > 0) enableAdding(true);
}

// An empty receiver list keeps the dialog open and m_receivers unchanged. Otherwise ids and names
// are copied out of the control, so GetReceivers does not depend on the window still existing.
void CSelReceiverDlg::OnOK() {
    auto& chosen = box(*this, IDC_RECEIVERS);
    if (chosen.GetCount() == 0) {
        ui::MessageBox(this, "请至少要选择一个接收人", "选择接收人", ui::MB_ICONINFORMATION);
        return;
    }
    m_receivers.clear();
    for (int i = 0; i < chosen.GetCount(); ++i)
        m_receivers.push_back({static_cast<unsigned>(chosen.GetItemData(i)), chosen.GetText(i)});
    EndDialog(ui::IDOK);
}

// Replaces whatever the caller's vector held; the result is empty if OnOK has never accepted a
// choice.
void CSelReceiverDlg::GetReceivers(std::vector<IdNameEntry>& out) const {
    out.clear();
    out.insert(out.end(), m_receivers.begin(), m_receivers.end());
}

}  // namespace folio
