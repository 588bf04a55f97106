#pragma once
// Dialog 139: a small grid of one frame entry's attributes, opened for a row
// of the check-in dialog; each change goes straight back into its entry.
#include <vector>

#include "app.h"
#include "ui/dialog.h"
#include "ui/grid_ctrl.h"

namespace tessel {

enum : int { IDC_ATTR_EDIT_GRID = 1043, IDC_ATTR_EDIT_TAKE_TEXT = 1173 };

// The dialog that owns the frame entries the grid edits.
class FrameEntryOwner {
public:
    virtual ~FrameEntryOwner() = default;
    virtual std::vector<FrameEntry>& FrameEntries() = 0;
    virtual void RefreshFrameList() = 0;
    virtual ui::Wnd* OwnerWindow() = 0;
};

class CFrameAttrEditDlg : public ui::Dialog {
public:
    CFrameAttrEditDlg(FrameEntryOwner& owner, int entryIndex, int screenX, int screenY);

    FrameEntry entry;

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void writeBack();
    void onTakeText();

    FrameEntryOwner& m_owner;
    int m_index;
    int m_x, m_y;
    int m_clickedRow = -1;
    ui::GridCtrl m_grid;
};

}  // namespace tessel
