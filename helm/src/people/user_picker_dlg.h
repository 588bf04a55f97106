#pragma once
// What the two user pickers share. A caller constructs one on its stack,
// prepares it, runs DoModal and reads the result after IDOK. Users travel
// with their ids, so two users of one first name stay two entries from the
// lists to the result.
#include <vector>

#include "dbops/org/lists.h"
#include "dbops/rights/roles.h"
#include "ui/dialog.h"

namespace ui {
class ListBox;
}  // namespace ui

namespace helmapp {

// What the two user pickers share: the candidate and chosen lists, whose
// entries carry their user ids, the preset users and the result.
class CUserPickerDlg : public ui::Dialog {
public:
    // Replaces the preset users (listed as chosen at opening) with copies;
    // their number.
    int SetPresetUsers(const std::vector<dbops::IdNameItem>& users);
    // Clears users and appends copies of the chosen users (id and first name)
    // in the chosen list's order, top to bottom; their number. After IDOK.
    int GetSelectedUsers(std::vector<dbops::IdNameItem>& users) const;

protected:
    using ui::Dialog::Dialog;
    // Binds the two lists, the filters and the four arrows once the controls
    // exist.
    void WireUserLists();
    // Lists the preset users as chosen.
    void ShowPresetUsers();
    virtual void RefreshCandidates() = 0;
    virtual void OnAddAll() = 0;
    virtual void OnRemoveAll() = 0;
    void OnAdd();
    void OnRemove();

    ui::ListBox* m_candidates = nullptr;
    ui::ListBox* m_chosen = nullptr;
    std::vector<dbops::IdNameItem> m_selected;
    std::vector<dbops::IdNameItem> m_preset;
};

}  // namespace helmapp
