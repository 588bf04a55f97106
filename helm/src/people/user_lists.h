#pragma once
// The two lists and the two filters of the user pickers. Every list entry
// carries its user id, so two users of one first name stay two entries.
#include <string>
#include <vector>

#include "dbops/org/lists.h"
#include "dbops/rights/roles.h"

namespace ui {
class ComboBox;
class Dialog;
class ListBox;
}  // namespace ui

namespace helmapp::pickers {

void addSorted(ui::ListBox& list, const std::string& name, int id);
// The selected entries move from one list to the other; an entry whose user
// the other list holds already just leaves.
void moveSelected(ui::ListBox& from, ui::ListBox& to);
// The one selected entry of a single-selection list moves; false when none is.
bool moveCurrent(ui::ListBox& from, ui::ListBox& to);
// Every entry moves, sorted or each on top.
void moveAll(ui::ListBox& from, ui::ListBox& to, bool atTop);
std::vector<dbops::IdNameItem> entriesOf(const ui::ListBox& list);

// Lists the users as the only candidates, each user once and, with
// chosenToSkip, none that list holds; whether any was listed.
bool listCandidates(ui::ListBox& candidates, const ui::ListBox* chosenToSkip,
                    const std::vector<dbops::IdNameItem>& users);

// "所有专业" and the specialties. A read that failed leaves the list without
// even "所有专业".
void fillSpecialties(ui::ComboBox& list);

struct Filter {
    bool allDepartments = true;
    int departmentId = 0;
    bool allSpecialties = true;
    std::string specialty;
};

// The picker's two filter lists; a list without a selection counts as "all".
Filter filterOf(const ui::Dialog& dlg);

// The users a filter gives among all users or among the members of the
// project; empty when a read fails.
std::vector<dbops::IdNameItem> usersOf(const Filter& f, bool allUsers, int projectId);

// The department entry that is selected, by its id: 0 for "所有部门" and when
// nothing is selected.
int selectedDepartmentId(const ui::ComboBox& list);

}  // namespace helmapp::pickers
