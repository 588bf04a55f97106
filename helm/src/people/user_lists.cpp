/*
 * Moves user entries between list boxes and turns the pickers' two filter lists into one user
 * query. Data runs from filterOf, which reads the drop-downs into a Filter, through usersOf, which
 * picks the query that fits it, to listCandidates, which lists the result less the users already
 * chosen. The item data of an entry is its id, and that id, not the shown name, decides whether
 * two entries are the same user.
 */
#include "people/user_lists.h"

#include "controls/picker_ids.h"
#include "dbops/org/lists.h"
#include "dbops/sql/conn.h"
#include "people/role_lists.h"
#include "ui/controls.h"
#include "ui/dialog.h"

namespace helmapp::pickers {

using namespace seldlg;
using dbops::IdNameItem;

namespace {

// filterOf tells the "all" entry by this exact text, so it must stay the same as what the
// department filler writes.
constexpr const char* kAllDepartments = "所有部门";
constexpr const char* kAllSpecialties = "所有专业";

int idAt(const ui::ListBox& list, int index) { return static_cast<int>(list.GetItemData(index)); }

bool holdsId(const ui::ListBox& list, int id) {
    for (int i = 0; i < list.GetCount(); ++i)
        if (idAt(list, i) == id) return true;
    return false;
}

// Inserts by position instead of through AddString, so the entry is at index 0 and its id goes
// there too.
void addAtTop(ui::ListBox& list, const std::string& name, int id) {
    list.InsertString(0, name);
    list.SetItemData(0, id);
}

// Moves the entry at index out of from; it joins to (sorted or on top) unless
// to already holds its user.
void moveEntry(ui::ListBox& from, int index, ui::ListBox& to, bool atTop) {
    // Name and id are read before the deletion, after which the index would stand for the next
    // entry.
    const std::string name = from.GetText(index);
    const int id = idAt(from, index);
    from.DeleteString(index);
    if (holdsId(to, id)) return;
    if (atTop) addAtTop(to, name, id);
    else addSorted(to, name, id);
}

}  // namespace

void addSorted(ui::ListBox& list, const std::string& name, int id) {
    // AddString returns where the entry landed, which in a sorted list need not be the end.
    const int at = list.AddString(name);
    list.SetItemData(at, id);
}

// Bottom up, so the indexes still to move stay valid.
void moveSelected(ui::ListBox& from, ui::ListBox& to) {
    // With 1 and 3 selected, 3 leaves first and 1 still names the same entry; the other way round,
    // the old 3 would have become 2.
    const std::vector<int> selected = from.GetSelItems();
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) moveEntry(from, *it, to, false);
}

bool moveCurrent(ui::ListBox& from, ui::ListBox& to) {
    const int sel = from.GetCurSel();
    if (sel < 0) return false;
    moveEntry(from, sel, to, false);
    return true;
}

void moveAll(ui::ListBox& from, ui::ListBox& to, bool atTop) {
    // With atTop, going upwards keeps the order: from A, B, C first C is put on top, then B, then
    // A.
    for (int i = from.GetCount() - 1; i >= 0; --i) moveEntry(from, i, to, atTop);
}

std::vector<IdNameItem> entriesOf(const ui::ListBox& list) {
    std::vector<IdNameItem> out;
    for (int i = 0; i < list.GetCount(); ++i) out.push_back({idAt(list, i), list.GetText(i)});
    return out;
}

bool listCandidates(ui::ListBox& candidates, const ui::ListBox* chosenToSkip,
                    const std::vector<IdNameItem>& users) {
    candidates.ResetContent();
    bool added = false;
    for (const auto& u : users) {
        // The second test drops a user whom the query returned twice.
        if ((chosenToSkip && holdsId(*chosenToSkip, u.id)) || holdsId(candidates, u.id)) continue;
        addSorted(candidates, u.name, u.id);
        added = true;
    }
    return added;
}

void fillSpecialties(ui::ComboBox& list) {
    std::vector<IdNameItem> specialties;
    if (helm::getSpecialities(specialties) < 0) return;
    list.AddString(kAllSpecialties);
    for (const auto& s : specialties) list.AddString(s.name);
    list.SetCurSel(0);
}

Filter filterOf(const ui::Dialog& dlg) {
    const ui::ComboBox& departments = *dlg.Item<ui::ComboBox>(IDC_DEPARTMENT);
    const ui::ComboBox& specialties = *dlg.Item<ui::ComboBox>(IDC_SPECIALTY);
    Filter f;
    if (int i = departments.GetCurSel(); i >= 0 && departments.GetLBText(i) != kAllDepartments) {
        // The department is kept by id but the specialty by its text, since fillSpecialties sets
        // no item data.
        f.allDepartments = false;
        f.departmentId = static_cast<int>(departments.GetItemData(i));
    }
    if (int i = specialties.GetCurSel(); i >= 0 && specialties.GetLBText(i) != kAllSpecialties) {
        f.allSpecialties = false;
        f.specialty = specialties.GetLBText(i);
    }
    return f;
}

std::vector<IdNameItem> usersOf(const Filter& f, bool allUsers, int projectId) {
    std::vector<IdNameItem> users;
    int n = -1;
    if (allUsers) {
        dbops::Conn c = dbops::Conn::PerCall();
        if (!c.ok()) return {};
        if (f.allDepartments && f.allSpecialties) {
            std::vector<dbops::UserNameItem> all;
            n = dbops::getAllUsers(c, all);
            for (const auto& u : all) users.push_back({u.userid, u.firstname});
        } else if (f.allDepartments) {
            n = dbops::getSpecUsers(c, users, f.specialty);
        } else if (f.allSpecialties) {
            n = dbops::getDepartmentUsers(c, users, f.departmentId);
        } else {
            n = dbops::getUsersOfSpecAndDepartment(c, users, f.specialty, f.departmentId);
        }
    } else if (f.allDepartments && f.allSpecialties) {
        dbops::Conn c = dbops::Conn::PerCall();
        if (!c.ok()) return {};
        n = dbops::getProjectUsers(c, users, projectId);
    } else if (f.allDepartments) {
        n = helm::GetPrjSpecUsers(users, projectId, f.specialty);
    } else if (f.allSpecialties) {
        // The two ids are both int and their order differs from call to call, so a swap would
        // still compile.
        n = helm::GetPrjDepartmentUsers(users, f.departmentId, projectId);
    } else {
        n = helm::GetPrjSpecDepartmentUsers(users, f.specialty, projectId, f.departmentId);
    }
    // Drops whatever a failed query had already added.
    if (n < 0) users.clear();
    return users;
}

int selectedDepartmentId(const ui::ComboBox& list) {
    const int i = list.GetCurSel();
    return i < 0 ? 0 : static_cast<int>(list.GetItemData(i));
}

}  // namespace helmapp::pickers
