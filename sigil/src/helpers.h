#pragma once
// Interactive services of the commands and dialogs: the dialogs' list rows,
// the history drop-down under a value field, the frame outline shown in the
// drawing window, the drag of a frame's outline, the picks in the drawing,
// and the module's own log file.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QListWidget;

namespace ui {
class Dialog;
class ListCtrl;
class Wnd;
}  // namespace ui

namespace sigil {

// The platform's controls need no registration: 0.
int InitCommonControlClasses();

// Inserts a row with texts[0] and the item data at position; sub-items 1 ..
// columns-1 get the further texts, and with extra (and columns other than 2)
// sub-items columns and columns+1 get texts[columns] and texts[columns+1]. The
// index of the new row.
int InsertListRow(ui::ListCtrl& list, const std::vector<std::string>& texts, int image, int columns, int position,
                  bool checked, std::intptr_t itemData, bool extra);
void SetListItemText(ui::ListCtrl& list, int row, int subItem, const std::string& text);
void SelectListItem(ui::ListCtrl& list, int row);
// 0 when there is no such row.
std::intptr_t GetListItemData(const ui::ListCtrl& list, int row);

// A double click on the control opens the drop-down of the loaded typed-value
// history under it; the click still reaches the control.
void AttachHistoryList(ui::Wnd& control);
// What the double click does: false when a list is open already.
bool OpenHistoryList(ui::Wnd& control);
// The open list's owner and its list box (id 20000); null when closed.
ui::Wnd* HistoryListOwner();
QListWidget* HistoryListBox();
void CloseHistoryList();

// The outline preview of a frame in the drawing window.
void RememberPreviewViewport();
short PreviewViewport();
void SetPreviewFlash(bool on);
void ShowFrameOutlinePreview(double x1, double y1, double x2, double y2);
void EraseFrameOutlinePreview();
void ForgetFrameOutlinePreview();
bool FrameOutlineShown();

// Drags the outline of a frame of width x height world units from (x, y);
// the result is the corner named by corner (0 upper left, 1 lower left, 2
// upper right, 3 lower right) of the outline where the user clicked.
void DragFrameOutline(double& x, double& y, double width, double height, int corner);
// The world point under the cursor; the client area's lower-left pixel when
// the cursor is outside it.
void CursorWorldPoint(double& x, double& y);
// (0, 0) unless the user gives a point.
void PickInsertionPoint(double& x, double& y);
// The texts of the picked single-line and multi-line texts joined by ",";
// none when none was picked.
void PickTextValue(std::optional<std::string>& value);
// The index of the first picked frame of the frame list; -1 none, -2 cancelled.
int PickFrame();

// The first name of the logged-in user: false when found.
bool ReadCurrentUserName(std::string& name);
// Appends "user TAB time TAB operation TAB state" to zunrosys.log beside the
// module: false when written.
bool WriteModuleLog(const std::string& user, const std::string& operation, const std::string& state);
std::string ModuleLogPath();

}  // namespace sigil
