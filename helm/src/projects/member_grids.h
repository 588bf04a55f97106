#pragma once
// Who works on a project, as two grids show it: a matrix of speciality by
// work stage with a remark column, and a list of the stages without
// speciality. Each cell keeps the users it shows with their ids, so users who
// share a first name stay apart; the records are rebuilt from those ids.
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dbops/org/lists.h"
#include "projects/project_members.h"
#include "ui/grid_ctrl.h"

namespace helmapp {

class CMemberGrids {
public:
    // The grids stay their owner's; the ids tell one from the other in the
    // calls below.
    CMemberGrids(ui::GridCtrl& matrix, int matrixId, ui::GridCtrl& list, int listId);

    ui::GridCtrl& Grid(int gridId) { return gridId == m_matrixId ? m_matrix : m_list; }
    const ui::GridCtrl& Grid(int gridId) const { return gridId == m_matrixId ? m_matrix : m_list; }
    int OtherGrid(int gridId) const { return gridId == m_matrixId ? m_listId : m_matrixId; }

    // The matrix rebuilt from the members: specialities by id as rows, the
    // stages with speciality by id as columns, then "备注" with the row's
    // distinct remarks joined by ", ". Name cells are read-only; the caller
    // sizes the columns.
    void FillMatrix(const std::vector<helm::AssignItem>& members);
    // The list rebuilt with its two columns of the given widths: false when
    // there is no stage without speciality (or it could not be read), and the
    // list is left empty for its owner to hide.
    bool FillList(const std::vector<helm::AssignItem>& members, int stageWidth, int usersWidth);
    // Both grids emptied, with every cell's users; or the matrix alone.
    void Clear();
    void ClearMatrix();

    // A cell that holds users: not fixed, and in the matrix not the remark column.
    bool IsUserCell(int gridId, int row, int col) const;
    bool IsRemarkCell(int row, int col) const;
    // The users a member cell shows, with their ids; empty for another cell.
    std::vector<dbops::IdNameItem> CellUsers(int gridId, int row, int col) const;
    // The cell shows the users joined by ",", as a choice of the picker.
    void SetCellUsers(int gridId, int row, int col, std::vector<dbops::IdNameItem> users);
    void ClearCell(int gridId, int row, int col) { SetCellUsers(gridId, row, col, {}); }
    // The user picker run for a user cell, on all users, for the speciality
    // and project; preset puts the cell's users in the choice first. On OK the
    // choice replaces the cell's users and is returned; nothing when cancelled.
    std::optional<std::vector<dbops::IdNameItem>> PickCellUsers(int gridId, int row, int col,
                                                                const std::string& specialty,
                                                                int project, bool fromDoubleClick,
                                                                bool preset);
    // Empties the selected user cells of the grid.
    void ClearSelectedCells(int gridId);

    // The members the grids show, each (user, stage, speciality) once: the
    // matrix's with matrixProject and the row's remark, the list's with
    // listProject, speciality -1 and no remark. Each name is the one stored
    // now; a user deleted meanwhile is dropped.
    std::vector<helm::AssignItem> Collect(int matrixProject, int listProject) const;

private:
    using CellKey = std::pair<int, int>;
    using CellUsersMap = std::map<CellKey, std::vector<dbops::IdNameItem>>;
    CellUsersMap& cellMap(int gridId) { return gridId == m_matrixId ? m_matrixUsers : m_listUsers; }
    const CellUsersMap& cellMap(int gridId) const {
        return gridId == m_matrixId ? m_matrixUsers : m_listUsers;
    }
    void addCellUser(int gridId, int row, int col, const dbops::IdNameItem& user);

    ui::GridCtrl& m_matrix;
    ui::GridCtrl& m_list;
    int m_matrixId, m_listId;
    std::vector<int> m_rowSpecialtyIds, m_colStageIds;
    CellUsersMap m_matrixUsers, m_listUsers;
};

}  // namespace helmapp
