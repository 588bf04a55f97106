#pragma once
// Editing the attribute values of one system frame of the drawing, with the
// checked attributes carried over to the drawing's other frames.
#include <string>
#include <vector>

#include "frames.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/list_ctrl.h"
#include "value_controls.h"

namespace sigil {

// What the dialog edits, one element per attribute of the frame's template.
struct FrameEditState {
    int frameIndex = -1;
    bool accepted = false;
    std::vector<std::string> values;
    std::vector<double> heights, spacings, widths;
    std::string remark;
    std::vector<int> checked;  // attribute positions
    int current = -1;
    bool remarkHidden = true;
    bool filling = false;
};

// Dialog 116 "修改图框属性".
class CFrameEditDlg : public ui::Dialog {
public:
    enum : int {
        IDC_LIST = 1040, IDC_NAME = 1058, IDC_VALUE = 1065, IDC_PART2 = 1063, IDC_PART3 = 1064, IDC_PART4 = 1066,
        IDC_PICK = 1087, IDC_SYMBOL = 1144, IDC_HEIGHT = 1067, IDC_SPACING = 1068, IDC_WIDTH = 1069,
        IDC_TASKS = 1115, IDC_REMARK_TOGGLE = 1119, IDC_REMARK_LABEL = 1121, IDC_REMARK = 1120,
        IDC_CHARMAP = 1138
    };
    // The value area the part edits share, in pixels.
    static constexpr int kValueAreaWidth = 300;
    // Not 2: that is what closing the window ends a dialog with, and a
    // closed dialog must not start a pick.
    static constexpr int kPickCode = 100;

    CFrameEditDlg(ui::Wnd* parent, FrameEditState& state, const StampTemplateEntry& entry);

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;
    // However the dialog ends, the history lets go of the value edit
    // before it is destroyed.
    void OnDestroy() override;

private:
    void fillList(bool withTasks);
    void showAttribute(int position);
    void onValueEdited();
    void collectChecked();
    void showRemark();
    void layOutParts(int parts);
    bool symbolIntoValue();
    ValueControls valueControls();

    FrameEditState& m_state;
    const StampTemplateEntry& m_entry;
    ui::ListCtrl m_list;
    ui::Rect m_valueArea;
};

// Runs the dialog for the frame, again after each pick of a text; true when
// it was accepted. The state holds what was edited.
bool RunFrameEditDialog(ui::Wnd* owner, int frameIndex, FrameEditState& state);

// Every other frame of the list with a valid reference takes the edited
// frame's values of the checked attributes. A frame of another template
// takes them by attribute id, into the attributes it has of those ids.
void PropagateCheckedAttributes(int editedIndex, const std::vector<int>& checkedPositions);

// The command body: the frame from the pick-first selection (with fromCopy
// the last frame of the list), else picked; its dialog; the accepted values
// into the drawing and the other frames.
void EditFrameAttributes(bool fromCopy);

}  // namespace sigil
