#pragma once
// Dialog 108 "申请图框": the template, paper size, orientation, scale, base
// corner, insertion point and attribute values of a new frame. Its choices
// live in the module's dialog state (FrameDialog()), the typed values in the
// template entries.
#include <string>
#include <vector>

#include "template_list.h"
#include "value_controls.h"
#include "ui/dialog.h"

namespace ui {
class ComboBox;
class Edit;
class ListBox;
class ListCtrl;
}  // namespace ui

namespace sigil {

// How the dialog ended.
inline constexpr int kFrameDialogOk = 0;
inline constexpr int kFrameDialogCancel = -1;
inline constexpr int kFrameDialogDrag = 1;       // "在视图上选"
inline constexpr int kFrameDialogPickText = 2;   // ">>"
inline constexpr int kFrameDialogPickPoint = 3;  // "选择输入点"

// Control ids of the dialog.
enum FrameDialogControl {
    IDC_MODE_ONGOING = 1107, IDC_MODE_MINE = 1109, IDC_MODE_ALL = 1108,
    IDC_PROJECT = 1057, IDC_DESCRIPTION = 1009,
    IDC_SIZE_A0 = 1021, IDC_SIZE_A4 = 1025, IDC_SIZE_CUSTOM = 1055, IDC_SIZE_LIST = 1056,
    IDC_HEIGHT = 1026, IDC_WIDTH = 1027,
    IDC_UPRIGHT = 1028, IDC_LYING = 1029, IDC_NINETY = 1139, IDC_RULER = 1140,
    IDC_SCALE_LEFT = 1035, IDC_SCALE_RIGHT = 1124,
    IDC_CORNER_UL = 1112, IDC_CORNER_LL = 1113, IDC_CORNER_UR = 1114, IDC_CORNER_LR = 1111,
    IDC_X = 1032, IDC_Y = 1033, IDC_PICK_POINT = 1110, IDC_DRAG = 1034,
    IDC_ATTRIBUTES = 1040, IDC_ATTR_NAME = 1058, IDC_VALUE = 1059, IDC_VALUE2 = 1060, IDC_VALUE3 = 1061,
    IDC_VALUE4 = 1062, IDC_PICK_TEXT = 1087, IDC_SPECIAL = 1144, IDC_CHARMAP = 1138,
};

// Rows of the attribute list beyond the template's attributes, when the
// template offers file states.
inline constexpr const char* kFileStateRow = "图纸类型";
inline constexpr const char* kEnglishNameRow = "英文名称";

// The value of attribute list row into the entry: the attribute's value, the
// chosen file state, or the English name.
void StoreAttributeRowValue(StampTemplateEntry& entry, int row, const std::string& value);
// The row's value as the list shows it (a composite value without brackets).
std::string AttributeRowText(const StampTemplateEntry& entry, int row);

class CFrameRequestDlg : public ui::Dialog {
public:
    CFrameRequestDlg(std::vector<StampTemplateEntry>& list, ui::Wnd* parent);
    ~CFrameRequestDlg() override;
    // DoModal as the command's loop reads it: one of kFrameDialog*.
    int Run();

    // What a test or a handler reaches.
    ui::ListCtrl& attributeList() const { return *m_attributes; }

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    StampTemplateEntry* entry() const;
    ValueControls valueControls() const;
    void fillProjects();
    void fillSizeList();
    void showRowSizes();
    void fillAttributes();
    void selectAttribute(int row);
    void onValueEdited();
    void onModeChosen(int mode);
    bool onScaleEdited(int id);
    void storeCustomSizes();
    void updatePreview();
    void readPoint();

    std::vector<StampTemplateEntry>& m_list;
    ui::ComboBox* m_projects = nullptr;
    ui::ListBox* m_sizes = nullptr;
    ui::ListCtrl* m_attributes = nullptr;
    ui::ComboBox* m_value = nullptr;
    ui::Edit* m_parts[3] = {nullptr, nullptr, nullptr};
    bool m_filling = false;
    std::string m_scaleText[2];
};

}  // namespace sigil
