/*
 * Builds the indented department tree inside a drop-down list, using the list itself as the only
 * index. Each department looks up its parent's entry there, so a parent has to come before its
 * children in the rows read.
 */
#include "dialogs/user_dlg.h"

#include <string>
#include <vector>

#include "dbops/sql/conn.h"
#include "dbops/org/lists.h"
#include "ui/controls.h"

namespace helmapp {

namespace {
constexpr int kIndent = 4;  // blanks per level of the tree
}

CUserDlg::CUserDlg(ui::Wnd* parent) : Dialog("CUserDlg", "新用户", parent) {}

void CUserDlg::FillDepartmentCombo(ui::ComboBox& list, int mode, int /*departmentId*/) {
    std::vector<dbops::DepartmentRow> rows;
    {
        dbops::Conn c = dbops::Conn::PerCall();
        if (!c.ok() || dbops::getDepartmentTree(c, rows) < 0) return;
    }
    list.InsertString(0, "所有部门");
    list.SetItemData(0, 0);
    for (const auto& row : rows) {
        int depth = 0;
        // Every pid of 0 or less marks the top, whichever writer stored it.
        int pos = row.pid <= 0 ? -1 : FindDepartmentPos(list, row.pid, depth);
        const std::string text = std::string(static_cast<size_t>(depth * kIndent), ' ') + row.name;
        // Children go directly behind their parent, so of two siblings the later row stands above
        // the earlier. Position -1 appends at the end.
        int at = list.InsertString(pos, text);
        list.SetItemData(at, row.id);
    }
    if (mode == 0) list.DeleteString(1);
    list.SetCurSel(0);
}

int CUserDlg::FindDepartmentPos(ui::ComboBox& list, int departmentId, int& depth) {
    const int n = list.GetCount();
    for (int i = 0; i < n; ++i) {
        if (list.GetItemData(i) != departmentId) continue;
        const std::string text = list.GetLBText(i);
        const size_t blanks = text.find_first_not_of(' ');
        // The depth is read back from the indent: a parent with 4 blanks gives 4 / 4 + 1 = 2, so
        // its child gets 8.
        depth = static_cast<int>(blanks == std::string::npos ? text.size() : blanks) / kIndent + 1;
        return i + 1;
    }
    depth = 0;
    return -1;
}

}  // namespace helmapp
