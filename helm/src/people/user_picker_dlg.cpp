/*
 * Moves users between a candidate list and a chosen list and keeps the arrow buttons in step with
 * what the lists hold. A derived dialog supplies the candidates and the "all" moves. WireUserLists
 * has to run before ShowPresetUsers or a move, since both list pointers are null until then.
 */
#include "people/user_picker_dlg.h"

#include "controls/picker_ids.h"
#include "controls/picker_layout.h"
#include "people/user_lists.h"
#include "ui/controls.h"

namespace helmapp {

using namespace seldlg;
using namespace pickers;
using dbops::IdNameItem;

int CUserPickerDlg::SetPresetUsers(const std::vector<IdNameItem>& users) {
    m_preset = users;
    return static_cast<int>(m_preset.size());
}

// Reads the stored m_selected, not the list box, so the answer does not depend on the controls.
int CUserPickerDlg::GetSelectedUsers(std::vector<IdNameItem>& users) const {
    users = m_selected;
    return static_cast<int>(users.size());
}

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

// Empties the list first, so a second call does not show the preset users twice.
void CUserPickerDlg::ShowPresetUsers() {
    m_chosen->ResetContent();
    for (const auto& u : m_preset) addSorted(*m_chosen, u.name, u.id);
}

// ">" and "<", with the arrows that follow.
void CUserPickerDlg::OnAdd() {
    moveSelected(*m_candidates, *m_chosen);
    if (m_candidates->GetCount() == 0) enableArrows(*this, IDC_ADD, IDC_ADD_ALL, false);
    enableArrows(*this, IDC_REMOVE, IDC_REMOVE_ALL, true);
}

// Unlike in OnAdd, the other list is counted before its arrows are enabled: while it is empty they
// stay as they were.
void CUserPickerDlg::OnRemove() {
    moveSelected(*m_chosen, *m_candidates);
    if (m_chosen->GetCount() == 0) enableArrows(*this, IDC_REMOVE, IDC_REMOVE_ALL, false);
    if (m_candidates->GetCount() > 0) enableArrows(*this, IDC_ADD, IDC_ADD_ALL, true);
}

}  // namespace helmapp
