#pragma once
// The group "任务安排" of the project dialog: who works on the project, in a
// project-wide role (the role grid) or by speciality and work stage (the
// member grid with its remark column), chosen with the user picker and
// written as the project's assign rows when the project is saved.
#include <string>
#include <vector>

#include "projects/member_grids.h"
#include "projects/project_members.h"
#include "ui/grid_ctrl.h"

class QWidget;

namespace ui {
class Dialog;
}

namespace helmapp {

class CProjectMemberGrids {
public:
    enum : int { IDC_GRID_MEMBERS = 1002, IDC_GRID_ROLES = 1092, IDC_ADD = 1033, IDC_DELETE = 1031 };
    // The member grid's width beside the role grid, and alone in its place.
    static constexpr int kMembersWidth = 570;
    static constexpr int kMembersWideWidth = 730;

    explicit CProjectMemberGrids(ui::Dialog& dlg);

    // The group with both grids and the buttons "添加" and "删除" below
    // them, for the dialog's layout; the grids' notices and the Delete key
    // reach the handlers below.
    QWidget* Create();

    // Both grids built from the member records; relayout lets the role grid
    // move grid 1002 when it is shown or hidden.
    void FillMemberGrids(bool relayout);
    void FillRoleGrid(bool relayout);
    void LayoutMemberGrids();
    // The records become the project's assign rows and the grids show them;
    // dialogProject is the dialog's m_projectId (-1: the project itself).
    // The dialog's own project's rows are what a save must find unchanged;
    // members taken from another project leave that as it was.
    void LoadMembers(int projectId, int dialogProject);
    // The records rebuilt from the grids, then written for the project.
    void CollectMembers(int dialogProject);
    // Unchanged when written; else the stored ones stay, Changed when another
    // workstation changed them since they were loaded.
    dbops::RowCheck WriteMembers(int projectId, const std::string& projectName, bool modify);
    // A modified project's collected members, written with its row over the
    // rows as loaded (which a stored save advances).
    helm::ProjectMembersSave ModifiedMembers();
    // After a confirmed or undone add: both grids built again without members,
    // ready for the next project.
    void ClearMembers();

    void OnAddMembers();
    void OnDeleteMembers();
    void OnGridClick(int gridId);
    void OnGridDblClick(int gridId, int row, int col);
    void OnGridSelChanged(int gridId, int row, int col);

    // The users a cell shows, with their ids.
    std::vector<dbops::IdNameItem> CellUsers(int gridId, int row, int col) const {
        return m_grids.CellUsers(gridId, row, col);
    }

    std::vector<helm::AssignItem> m_arrMembers;
    ui::GridCtrl m_gridMembers, m_gridRoles;
    bool m_bRoleGridShown = true;
    int m_nSelRow = -1, m_nSelCol = -1;
    int m_nLastRow = -1, m_nLastCol = -1;

private:
    // The specialty in column 0 of grid 1002 at the last handled row.
    std::string lastSpecialty() const;
    // The picker run for a cell: cancelled, or OK with nobody (the cell is
    // emptied) or with users (they replace the cell's).
    enum class Picked { Cancelled, Nobody, Users };
    Picked pickUsers(int gridId, int row, int col, const std::string& specialty, bool fromDoubleClick);
    // Column 0 sized to its contents and the last column widened to fill.
    static void fitColumns(ui::GridCtrl& g);
    void enableDelete(bool on);

    ui::Dialog& m_dlg;
    CMemberGrids m_grids;
    dbops::LoadedRecord m_loaded;
};

}  // namespace helmapp
