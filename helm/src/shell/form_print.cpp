// The form's texts as the printed project report takes them.
#include "shell/form_view.h"

#include "shell/helm_app.h"

namespace helmapp {

// Texts come from the fields and grids as they stand on screen, so unsaved member edits are
// included. The two halves of a line are joined by "^^", which the reader of these lists must
// split on.
void CHelmView::GetPrintData(std::vector<std::string>& info, std::vector<std::string>& tasks,
                             std::vector<std::string>& roles) const {
    roles.clear();
    if (m_pApp->m_nCurProjectId == -1) return;
    const std::pair<std::string, std::string> pairs[] = {
        {"工程编号：    " + FieldText(IDC_PRJ_NUMBER), "项目名称：    " + FieldText(IDC_PROJECT_NAME)},
        {"工程负责人：  " + FieldText(IDC_ORGANIZER), "工程类型：    " + FieldText(IDC_PROJECT_TYPE)},
        {"建设单位：\t   " + FieldText(IDC_BUILDER_UNIT), "基础类型：    " + FieldText(IDC_BASE_TYPE)},
        {"结构质式：\t   " + FieldText(IDC_STRUCT_TYPE), "立项时间：    " + FieldText(IDC_BEGIN_TIME)},
        {"创 建 人：\t   " + FieldText(IDC_MANAGER), "状    态：    " + FieldText(IDC_STATUS)},
        {"所在服务器：  " + FieldText(IDC_SERVER), "系统图框：    " + FieldText(IDC_SYSTEM_FRAME)},
    };
    // Six lines are appended, and info is not cleared here, unlike the other two lists.
    for (const auto& [a, b] : pairs) info.push_back(a + "^^" + b);
    tasks.clear();
    const ui::GridCtrl& members = m_gridMembers;
    for (int r = 0; r < members.GetRowCount(); ++r) {
        std::string line;
        // The last column is left out: with five columns, 0 to 3 are joined. Row 0, the heading,
        // is kept.
        for (int c = 0; c + 1 < members.GetColumnCount(); ++c) {
            if (c > 0) line += "^^";
            line += members.GetItemText(r, c);
        }
        tasks.push_back(line);
    }
    const ui::GridCtrl& roleGrid = m_gridRoles;
    // Starts at 1, so this grid's first row is not passed on.
    for (int r = 1; r < roleGrid.GetRowCount(); ++r)
        roles.push_back(roleGrid.GetItemText(r, 0) + "^^" + roleGrid.GetItemText(r, 1));
}

}  // namespace helmapp
