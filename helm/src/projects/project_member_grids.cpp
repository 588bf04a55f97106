/*
 * Runs the task assignment group of a dialog: a role grid and a member grid, both filled from
 * m_arrMembers, with add and delete buttons. Loading fills the array and then the grids; user
 * edits live in the grids until CollectMembers reads them back, so that call must come before
 * ModifiedMembers or WriteMembers. Both grids share one set of handlers, told apart by grid id,
 * and one remembered cell position. m_loaded keeps the stored rows that a change is checked
 * against.
 */
#include "projects/project_member_grids.h"

#include <QGroupBox>
#include <QWidget>

#include "dbops/text/trims.h"
#include "shell/helm_app.h"
#include "shell/helm_pane.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/message_box.h"

namespace helmapp {

namespace {

// Places in the group "任务安排": the role grid on the left, the member grid
// beside it, the buttons below.
constexpr int kLeft = 10, kTop = 20, kGap = 10, kHeight = 160;
// Role grid, gap and member grid together fill exactly kMembersWideWidth, the width the member
// grid takes alone when the roles are hidden.
constexpr int kRolesWidth = CProjectMemberGrids::kMembersWideWidth - CProjectMemberGrids::kMembersWidth - kGap;
constexpr int kButtonTop = kTop + kHeight + 6;

ui::Rect placed(int left, int top, int width, int height) { return {left, top, left + width, top + height}; }

ui::Rect geometryOf(const ui::Wnd& w) {
    const QRect g = w.widget()->geometry();
    return placed(g.left(), g.top(), g.width(), g.height());
}

void settle(ui::GridCtrl& g) {
    g.SetFixedColumnSelection(false);
    g.SetFixedRowSelection(false);
    g.SetHeaderSort(false);
    g.SetSingleRowSelection(true);
    g.SetGridLines(true);
}

}  // namespace

CProjectMemberGrids::CProjectMemberGrids(ui::Dialog& dlg)
    : m_dlg(dlg), m_grids(m_gridMembers, IDC_GRID_MEMBERS, m_gridRoles, IDC_GRID_ROLES) {}

QWidget* CProjectMemberGrids::Create() {
    auto* group = new QGroupBox("任务安排");
    group->setMinimumSize(kLeft + kMembersWideWidth + kLeft, kButtonTop + 30);
    m_gridRoles.Create(m_dlg, IDC_GRID_ROLES);
    m_gridMembers.Create(m_dlg, IDC_GRID_MEMBERS);
    ui::Button& add = m_dlg.Add<ui::Button>(IDC_ADD, "添加");
    ui::Button& remove = m_dlg.Add<ui::Button>(IDC_DELETE, "删除");
    // Reparenting comes before the moves because the positions below are relative to the group.
    for (ui::Wnd* w : std::initializer_list<ui::Wnd*>{&m_gridRoles, &m_gridMembers, &add, &remove})
        w->widget()->setParent(group);
    m_gridRoles.MoveWindow(placed(kLeft, kTop, kRolesWidth, kHeight));
    m_gridMembers.MoveWindow(placed(kLeft + kRolesWidth + kGap, kTop, kMembersWidth, kHeight));
    // The buttons end at the grids' right edge: add covers -130 to -70 and remove -60 to 0,
    // leaving a gap of 10.
    add.MoveWindow(placed(kLeft + kMembersWideWidth - 130, kButtonTop, 60, 24));
    remove.MoveWindow(placed(kLeft + kMembersWideWidth - 60, kButtonTop, 60, 24));
    // Names reach the role grid through the user picker only: each name
    // there stays with its user's id.
    m_gridRoles.SetEditable(false);

    m_dlg.OnCommand(IDC_ADD, [this] { OnAddMembers(); });
    m_dlg.OnCommand(IDC_DELETE, [this] { OnDeleteMembers(); });
    for (int id : {int(IDC_GRID_MEMBERS), int(IDC_GRID_ROLES)}) {
        // The id is captured by value, since the handlers run long after this loop has ended.
        m_dlg.OnNotify(id, ui::NM_CLICK, [this, id](ui::NotifyInfo&) { OnGridClick(id); });
        m_dlg.OnNotify(id, ui::NM_DBLCLK,
                       [this, id](ui::NotifyInfo& n) { OnGridDblClick(id, n.row, n.column); });
        m_dlg.OnNotify(id, ui::GVN_SELCHANGED,
                       [this, id](ui::NotifyInfo& n) { OnGridSelChanged(id, n.row, n.column); });
    }
    ForwardFormEvents(group, nullptr, [this] { OnDeleteMembers(); },
                      {m_gridMembers.widget(), m_gridRoles.widget()});
    return group;
}

// Gives the width left over to the last column: columns of 300 in a client area of 360 widen it by
// 60. Columns that already fill the area are left alone.
void CProjectMemberGrids::fitColumns(ui::GridCtrl& g) {
    const int cols = g.GetColumnCount();
    // With no columns, cols - 1 below would name column -1.
    if (cols == 0) return;
    g.AutoSizeColumn(0);
    int used = 0;
    for (int c = 0; c < cols; ++c) used += g.GetColumnWidth(c);
    const int room = g.GetClientRect().Width() - used;
    if (room > 0) g.SetColumnWidth(cols - 1, g.GetColumnWidth(cols - 1) + room);
}

void CProjectMemberGrids::FillMemberGrids(bool relayout) {
    m_grids.FillMatrix(m_arrMembers);
    m_gridMembers.ExpandColumnsToFit();
    settle(m_gridMembers);
    fitColumns(m_gridMembers);
    m_gridMembers.Refresh();
    FillRoleGrid(relayout);
}

void CProjectMemberGrids::FillRoleGrid(bool relayout) {
    m_gridRoles.ShowWindow(ui::SW_SHOW);
    m_bRoleGridShown = true;
    if (relayout) LayoutMemberGrids();
    // FillList decides whether the role grid stays: on true the spare width goes to its second
    // column, on false the grid is hidden and the member grid laid out again.
    if (m_grids.FillList(m_arrMembers, 50, 80)) {
        settle(m_gridRoles);
        const int widths = m_gridRoles.GetColumnWidth(0) + m_gridRoles.GetColumnWidth(1);
        const int room = m_gridRoles.GetClientRect().Width() - widths;
        if (room > 0) m_gridRoles.SetColumnWidth(1, m_gridRoles.GetColumnWidth(1) + room);
        m_gridRoles.Refresh();
        return;
    }
    m_gridRoles.ShowWindow(ui::SW_HIDE);
    m_bRoleGridShown = false;
    if (relayout) LayoutMemberGrids();
}

void CProjectMemberGrids::LayoutMemberGrids() {
    const ui::Rect members = geometryOf(m_gridMembers);
    const int left = m_bRoleGridShown ? members.left : geometryOf(m_gridRoles).left;
    const int width = m_bRoleGridShown ? kMembersWidth : kMembersWideWidth;
    m_gridMembers.MoveWindow(placed(left, members.top, width, members.Height()));
    fitColumns(m_gridMembers);
}

void CProjectMemberGrids::LoadMembers(int projectId, int dialogProject) {
    // Only the dialog's own project refreshes m_loaded. Members taken from another project leave
    // it as it was, so a later change is still checked against the dialog project's rows.
    if (projectId == dialogProject) helm::getProjectMembers(projectId, m_arrMembers, &m_loaded);
    else helm::getProjectMembers(projectId, m_arrMembers);
    // Loading project 7 into the dialog of project 3 gives each item pid 3; with -1 for the dialog
    // project they get 7.
    for (helm::AssignItem& m : m_arrMembers) m.pid = dialogProject == -1 ? projectId : dialogProject;
    FillMemberGrids(false);
}

void CProjectMemberGrids::CollectMembers(int dialogProject) {
    m_arrMembers = m_grids.Collect(dialogProject, theApp.m_nCurProjectId);
}

namespace {

// The project dialog replaces a modified project's members and adds a new
// one's, logging only the members added.
helm::MemberWrite dialogWrite(bool modify) {
    helm::MemberWrite how;
    how.replace = modify;
    how.logReplace = false;
    how.grantDrawingRights = false;
    return how;
}

}  // namespace

// Hands out pointers into this object, which must therefore outlive the save. A stored project
// change puts its new rows into m_loaded through them, so the next save starts from there.
helm::ProjectMembersSave CProjectMemberGrids::ModifiedMembers() {
    return {&m_arrMembers, &m_loaded, dialogWrite(true)};
}

dbops::RowCheck CProjectMemberGrids::WriteMembers(int projectId, const std::string& projectName, bool modify) {
    // With an empty name nothing is written, yet the caller sees the same result as for a stored
    // write.
    if (projectName.empty()) return dbops::RowCheck::Unchanged;
    ui::WaitCursor wait;
    const helm::MemberWrite how = dialogWrite(modify);
    // A new project has no rows of its own to keep.
    dbops::LoadedRecord none;
    // Both choices are named objects of one type, so the expression stands for m_loaded itself and
    // not for a temporary copy.
    return helm::writeProjectMembers(projectId, projectName, m_arrMembers, modify ? m_loaded : none, how);
}

void CProjectMemberGrids::ClearMembers() {
    m_arrMembers.clear();
    m_loaded.clear();
    // Forgetting the last cell matters because OnGridSelChanged ignores a repeat of it; the first
    // selection after clearing must count as new.
    m_nSelRow = m_nSelCol = m_nLastRow = m_nLastCol = -1;
    FillMemberGrids(false);
}

std::string CProjectMemberGrids::lastSpecialty() const {
    // Covers the -1 that stands for no row yet, giving an empty specialty.
    if (!m_gridMembers.IsValid(m_nLastRow, 0)) return {};
    return dbops::TrimWhiteSpace(m_gridMembers.GetItemText(m_nLastRow, 0));
}

void CProjectMemberGrids::enableDelete(bool on) { m_dlg.EnableDlgItem(IDC_DELETE, on); }

// Keeps the selection in one grid at a time, so that OnDeleteMembers acts on the grid the user
// last clicked.
void CProjectMemberGrids::OnGridClick(int gridId) {
    ui::GridCtrl& other = m_grids.Grid(m_grids.OtherGrid(gridId));
    other.ClearSelection();
    other.SetFocusCell(-1, -1);
}

void CProjectMemberGrids::OnGridSelChanged(int gridId, int row, int col) {
    // The current cell is stored even when it is -1, while the last cell below only takes real
    // positions. Losing the selection thus leaves the last specialty known.
    m_nSelRow = row;
    m_nSelCol = col;
    if (row == -1 || col == -1) return;
    if (row == m_nLastRow && col == m_nLastCol) return;
    m_nLastRow = row;
    m_nLastCol = col;
    ui::GridCtrl& g = m_grids.Grid(gridId);
    const bool text = !dbops::TrimWhiteSpace(g.GetItemText(row, col)).empty();
    m_dlg.EnableDlgItem(IDC_ADD, true);
    enableDelete(text || m_gridMembers.GetSelectedCount() > 0 || m_gridRoles.GetSelectedCount() > 0);
    if (gridId == IDC_GRID_MEMBERS && g.IsValid(row, col) && !g.IsCellFixed(row, col)) {
        const unsigned state = g.GetItemState(row, col);
        // Only remark cells accept typing. Other cells are locked when selected, so their contents
        // change through the picker or the delete button.
        g.SetItemState(row, col, m_grids.IsRemarkCell(row, col) ? state & ~ui::GVIS_READONLY
                                                                : state | ui::GVIS_READONLY);
    }
}

CProjectMemberGrids::Picked CProjectMemberGrids::pickUsers(int gridId, int row, int col,
                                                          const std::string& specialty,
                                                          bool fromDoubleClick) {
    const int project = theApp.m_nCurProjectId;
    // The add button's picker starts on all users, as the double click's does.
    const auto chosen = m_grids.PickCellUsers(gridId, row, col, specialty, project, fromDoubleClick,
                                              fromDoubleClick || project != -1);
    // No value means the picker was cancelled; an empty list means it was confirmed with nobody
    // chosen.
    if (!chosen) return Picked::Cancelled;
    const bool none = chosen->empty();
    if (!none) return Picked::Users;
    m_grids.Grid(gridId).Refresh();
    enableDelete(false);
    return Picked::Nobody;
}

void CProjectMemberGrids::OnGridDblClick(int gridId, int row, int col) {
    // Read before m_nLastRow is replaced below, so it comes from the row remembered until now.
    std::string specialty = lastSpecialty();
    if (gridId == IDC_GRID_MEMBERS && m_grids.IsRemarkCell(row, col)) return;
    if (gridId == IDC_GRID_ROLES) specialty.clear();
    m_nLastRow = row;
    m_nLastCol = col;
    if (!m_grids.IsUserCell(gridId, row, col)) return;
    // pickUsers has already refreshed the grid and disabled delete for this outcome; going on
    // could enable it again.
    if (pickUsers(gridId, row, col, specialty, true) == Picked::Nobody) return;
    m_gridMembers.Refresh();
    m_gridRoles.Refresh();
    enableDelete(!lastSpecialty().empty());
}

void CProjectMemberGrids::OnAddMembers() {
    const std::string specialty = lastSpecialty();
    // The button serves the member grid only; roles are assigned by double click.
    if (!m_grids.IsUserCell(IDC_GRID_MEMBERS, m_nSelRow, m_nSelCol)) return;
    m_nLastRow = m_nSelRow;
    m_nLastCol = m_nSelCol;
    pickUsers(IDC_GRID_MEMBERS, m_nSelRow, m_nSelCol, specialty, false);
    m_gridMembers.Refresh();
    // Judged by the cell's text after the picker closes, which covers all three outcomes without
    // looking at the result.
    enableDelete(!dbops::TrimWhiteSpace(m_gridMembers.GetItemText(m_nSelRow, m_nSelCol)).empty());
}

void CProjectMemberGrids::OnDeleteMembers() {
    int gridId = IDC_GRID_MEMBERS;
    // A selection in the member grid comes first; the role grid is used only when the member grid
    // has none.
    if (m_gridMembers.GetSelectedCount() == 0) {
        if (m_gridRoles.GetSelectedCount() == 0) {
            ui::AfxMessageBox("未选择记录，无法删除！");
            return;
        }
        gridId = IDC_GRID_ROLES;
    }
    m_grids.ClearSelectedCells(gridId);
    m_grids.Grid(gridId).Refresh();
    enableDelete(false);
    // Add stays off until OnGridSelChanged sees a different cell selected.
    m_dlg.EnableDlgItem(IDC_ADD, false);
}

}  // namespace helmapp
