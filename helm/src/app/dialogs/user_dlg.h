#pragma once
// The user editor. Its department list filler also serves the user list, the
// user pickers and the project query, which call it on drop-down lists of
// their own.
#include "ui/dialog.h"

namespace ui {
class ComboBox;
}

namespace helmapp {

class CUserDlg : public ui::Dialog {
public:
    enum : int { IDD = 136, IDC_DEPARTMENT = 1194 };

    explicit CUserDlg(ui::Wnd* parent = nullptr);

    // Fills a drop-down list with "所有部门" (item data 0) and the department
    // tree below it: a child directly behind its parent, four blanks per level
    // in front of its name, the department id as item data. Mode 0 leaves out
    // the first department behind "所有部门"; either mode then selects
    // "所有部门". departmentId changes nothing. When the departments cannot be
    // read the list is left as it was.
    static void FillDepartmentCombo(ui::ComboBox& list, int mode, int departmentId);
    // The position just behind the entry whose item data is departmentId, with
    // depth set to the depth of a child of that entry; -1 and depth 0 when no
    // entry has it.
    static int FindDepartmentPos(ui::ComboBox& list, int departmentId, int& depth);
};

}  // namespace helmapp
