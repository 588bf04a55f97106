// The project tree's delete command: the selected project, after the user's
// yes, with every project below it.
#include <string>
#include <vector>

#include "admin/catalog_reach.h"
#include "admin/db_connection.h"
#include "admin/system_settings.h"
#include "dbops/projects/moved_out.h"
#include "projects/project_deletion.h"
#include "shell/form_view.h"
#include "shell/helm_app.h"
#include "shell/left_view.h"
#include "shell/project_list.h"
#include "ui/message_box.h"

namespace helmapp {

namespace {

// Whether the item's text is the project's label as the project list gives
// it: the name alone or with the project number before or after it.
bool showsProject(const std::string& text, const std::string& name, const std::string& number) {
    for (const char* showNumber : {"", "01", "10"})
        if (text == ProjectLabel(name, number, showNumber)) return true;
    return false;
}

}  // namespace

void CLeftView::OnDeleteProject() {
    if (m_pApp->m_nCurProjectId == -1) return;
    ui::HTREEITEM item = m_tree.GetSelectedItem();
    // Without a project item selected, the project the form shows is meant
    // (after a deletion the next project is current without a selection).
    if (!item || !m_tree.GetParentItem(item)) {
        item = m_tree.FindItemByData(m_pApp->m_nCurProjectId, m_tree.GetRootItem());
        if (!item || !m_tree.GetParentItem(item)) return;
        m_tree.SelectItem(item);
    }
    const int projectId = static_cast<int>(m_tree.GetItemData(item));
    const std::string text = m_tree.GetItemText(item);

    if (!helm::g_dbConnection.EnsureOpen()) return;
    std::vector<std::string> row;
    if (!helm::g_dbConnection.GetFieldsValues(2, "SELECT name, prjnumber FROM projects WHERE id = ?",
                                              row, {projectId}))
        return;
    if (row.size() < 2 || !showsProject(text, row[0], row[1])) {
        // Renamed or deleted meanwhile: the item no longer names what it showed.
        ui::MessageBox(this, text + ":信息已经被删除", "", ui::MB_OK);
        OnInitialUpdate();
        return;
    }
    const std::string name = row[0];
    m_pApp->m_nCurProjectId = projectId;

    if (ui::MessageBox(this, "确定删除项目: " + text + " 吗?", "项目管理",
                       ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES)
        return;

    const uint64_t mark = helm::FailureMark();
    const int result = helm::DeleteProject(m_pApp->m_nCurProjectId, this);
    std::string message;
    switch (result) {
    case helm::kProjectDeleted: message = "删除项目：" + text + "  成功！"; break;
    case helm::kProjectArchiveKept: message = "不能删除归档项目."; break;
    case helm::kProjectMovedOut: message = dbops::kMovedOutRefusal; break;
    case helm::kProjectDeleteDeclined: return;
    default: message = helm::WriteFailureText(mark, "数据库操作失败."); break;
    }

    if (result == helm::kProjectDeleted) {
        m_tree.DeleteItem(item);
        m_tree.Invalidate();
        // The project log is kept under the project's name, not its label.
        helm::g_sysSettings.DeleteZunroLog(helm::kProjLog, name);
        // The deleted project stays current only until another is found.
        m_pApp->m_nCurProjectId = -1;
        if (CHelmView* form = m_pApp->m_pHelmView) {
            form->QueryProjects();
            if (!form->m_arrProjects.empty()) {
                m_pApp->m_nCurProjectId = form->m_arrProjects.front().id;
                form->ShowProject();
            }
        }
    }
    ui::MessageBox(this, message, "提示", ui::MB_OK | ui::MB_ICONINFORMATION);
    helm::g_sysSettings.WriteSysLog(helm::g_sysSettings.m_strUserName, "删除项目<" + text + ">",
                                    message);
}

}  // namespace helmapp
