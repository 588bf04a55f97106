#pragma once
// The bodies the pickers share: the OK/Cancel row, the list of the project
// and role pickers, the two lists and filters of the user pickers, and the
// arrow buttons between those lists.
class QGridLayout;
class QHBoxLayout;

namespace ui {
class Dialog;
class ListCtrl;
}  // namespace ui

namespace helmapp::pickers {

// What a list picker says when OK finds nothing chosen.
inline constexpr const char* kEmptyChoice = "选择不能为空";

// "确定" (the default button) and "取消" at the right end of a row.
QHBoxLayout* okCancelRow(ui::Dialog& dlg);

// The body of the project and role pickers: the list over the OK/Cancel row.
ui::ListCtrl* layOutListPicker(ui::Dialog& dlg, int listId);

// The picker body shared by both user templates: filters on top, the two
// lists with the arrow buttons between them.
void layOutUserPicker(ui::Dialog& dlg, QGridLayout* lay, const char* departmentText,
                      const char* specialtyText, int firstRow);

void enableArrows(ui::Dialog& dlg, int first, int second, bool enable);

}  // namespace helmapp::pickers
