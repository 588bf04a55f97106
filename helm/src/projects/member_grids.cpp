/*
 * Fills two grids from assignment records, lets their cells be changed through the user picker,
 * and turns the grids back into records. A user cell has two sides that must change together: the
 * joined names on screen and, in a map keyed by row and column, the users with their ids. The
 * matrix also leans on two id vectors that run parallel to its rows and columns, less the fixed
 * first ones. FillMatrix and FillList set this up; Collect later takes users and ids from it, and
 * of the typed text only the remark.
 */
#include "projects/member_grids.h"

#include <algorithm>

#include "admin/db_connection.h"
#include "dbops/text/numbers.h"
#include "dbops/text/trims.h"
#include "people/role_lists.h"
#include "people/select_user_dlg.h"
#include "win/gbk.h"

namespace helmapp {

namespace {

constexpr unsigned kCentred = ui::DT_CENTER | ui::DT_VCENTER | ui::DT_SINGLELINE | ui::DT_NOPREFIX |
                              ui::DT_END_ELLIPSIS;

std::string joinNames(const std::vector<dbops::IdNameItem>& users, const char* separator) {
    std::string text;
    for (const dbops::IdNameItem& u : users) {
        if (!text.empty()) text += separator;
        text += u.name;
    }
    return text;
}

// The work stages with (1) or without (0) speciality, by id; false when the
// query failed.
bool stagesOf(int specsMapping, std::vector<dbops::IdNameItem>& out) {
    // Emptied before the query, so a failure leaves no stages. FillMatrix ignores the result and
    // relies on this: it then shows no stage columns.
    out.clear();
    std::vector<std::string> values;
    if (!helm::g_dbConnection.GetFieldsValues(
            2, "SELECT id, name FROM wstage WHERE isspecsmapping = ? ORDER BY id", values,
            {specsMapping}))
        return false;
    // The values come flat, id and name in turn: four values give i = 0 and 2, hence two stages.
    // The bound on i + 1 keeps a last id without a name from being read as a pair.
    for (size_t i = 0; i + 1 < values.size(); i += 2)
        out.push_back({dbops::AtoiLike(values[i]), values[i + 1]});
    return true;
}

int indexOf(const std::vector<int>& ids, int id) {
    auto it = std::find(ids.begin(), ids.end(), id);
    return it == ids.end() ? -1 : int(it - ids.begin());
}

// The remark cell with the remark added, unless the cell holds it already,
// whole or as one of its joined parts: a joined remark saved to every member
// of the row comes back as it went.
std::string withRemark(const std::string& cell, const std::string& remark) {
    if (cell.empty()) return remark;
    // The whole cell is compared as well as its parts because a remark may hold a comma itself:
    // "a,b" is split into "a" and "b", and neither equals it. This test ignores case, the one on
    // the parts does not.
    bool present = win::textEqualsNoCase(cell, remark);
    for (const std::string& piece : dbops::SplitText(cell, ','))
        present = present || piece == remark;
    return present ? cell : cell + ", " + remark;
}

}  // namespace

CMemberGrids::CMemberGrids(ui::GridCtrl& matrix, int matrixId, ui::GridCtrl& list, int listId)
    : m_matrix(matrix), m_list(list), m_matrixId(matrixId), m_listId(listId) {}

void CMemberGrids::Clear() {
    ClearMatrix();
    m_listUsers.clear();
    m_list.DeleteAllItems();
}

// Ids, users and cells go together. The users are keyed by position, so any left behind would turn
// up under whatever speciality and stage next take that row and column.
void CMemberGrids::ClearMatrix() {
    m_rowSpecialtyIds.clear();
    m_colStageIds.clear();
    m_matrixUsers.clear();
    m_matrix.DeleteAllItems();
}

bool CMemberGrids::IsUserCell(int gridId, int row, int col) const {
    const ui::GridCtrl& g = Grid(gridId);
    if (!g.IsValid(row, col) || g.IsCellFixed(row, col)) return false;
    // With three stages the matrix has five columns: 0 is the fixed speciality name, 1 to 3 hold
    // users, and 4, the last, is the remark.
    if (gridId == m_matrixId) return col < g.GetColumnCount() - 1;
    return col == 1;
}

bool CMemberGrids::IsRemarkCell(int row, int col) const {
    return m_matrix.IsValid(row, col) && !m_matrix.IsCellFixed(row, col) &&
           col == m_matrix.GetColumnCount() - 1;
}

std::vector<dbops::IdNameItem> CMemberGrids::CellUsers(int gridId, int row, int col) const {
    const CellUsersMap& map = cellMap(gridId);
    // A lookup with find adds no entry for a cell without users, and the caller gets a copy, so
    // changing it leaves the grid as it was.
    auto it = map.find({row, col});
    return it == map.end() ? std::vector<dbops::IdNameItem>() : it->second;
}

namespace {
// A column given longer names grows to show them; it never shrinks here.
void widenToCells(ui::GridCtrl& g, int col) {
    const int before = g.GetColumnWidth(col);
    g.AutoSizeColumn(col);
    if (g.GetColumnWidth(col) < before) g.SetColumnWidth(col, before);
}
}  // namespace

// Appends one user to what the cell has, in the map and in the text alike, without looking for
// duplicates; Collect drops repeats.
void CMemberGrids::addCellUser(int gridId, int row, int col, const dbops::IdNameItem& user) {
    ui::GridCtrl& g = Grid(gridId);
    cellMap(gridId)[{row, col}].push_back(user);
    const std::string text = dbops::TrimWhiteSpace(g.GetItemText(row, col));
    g.SetItemText(row, col, text.empty() ? user.name : text + ", " + user.name);
    widenToCells(g, col);
}

void CMemberGrids::SetCellUsers(int gridId, int row, int col, std::vector<dbops::IdNameItem> users) {
    Grid(gridId).SetItemText(row, col, joinNames(users, ","));
    widenToCells(Grid(gridId), col);
    // The names were joined above, before the vector is moved from. A cell without users has no
    // map entry rather than an empty one.
    if (users.empty())
        cellMap(gridId).erase({row, col});
    else
        cellMap(gridId)[{row, col}] = std::move(users);
}

std::optional<std::vector<dbops::IdNameItem>> CMemberGrids::PickCellUsers(
    int gridId, int row, int col, const std::string& specialty, int project, bool fromDoubleClick,
    bool preset) {
    CSelectUserDlg dlg(nullptr, specialty);
    dlg.m_nProjectID = project;
    dlg.m_nUserRange = 1;
    dlg.m_bSaveDepartment = fromDoubleClick ? 1 : 0;
    if (preset) dlg.SetPresetUsers(CellUsers(gridId, row, col));
    // Cancelling returns nullopt and leaves the cell alone, whereas OK with nobody chosen returns
    // an empty vector and empties the cell. Callers must keep the two apart.
    if (dlg.DoModal() != ui::IDOK) return std::nullopt;
    std::vector<dbops::IdNameItem> chosen;
    dlg.GetSelectedUsers(chosen);
    SetCellUsers(gridId, row, col, chosen);
    return chosen;
}

// The loops run over headings and remarks too; IsUserCell filters them out, so clearing a fully
// selected matrix row keeps its remark.
void CMemberGrids::ClearSelectedCells(int gridId) {
    ui::GridCtrl& g = Grid(gridId);
    for (int r = 0; r < g.GetRowCount(); ++r)
        for (int c = 0; c < g.GetColumnCount(); ++c)
            if (g.IsCellSelected(r, c) && IsUserCell(gridId, r, c)) ClearCell(gridId, r, c);
}

void CMemberGrids::FillMatrix(const std::vector<helm::AssignItem>& members) {
    ClearMatrix();
    ui::GridCtrl& g = m_matrix;
    std::vector<dbops::IdNameItem> specialties, stages;
    helm::getSpecialities(specialties);
    stagesOf(1, stages);
    // One extra row for the headings, and two extra columns for the speciality names and the
    // remark: four specialities and three stages make a grid of 5 by 5.
    const int rows = int(specialties.size()) + 1, cols = int(stages.size()) + 2;
    g.SetColumnCount(cols);
    g.SetRowCount(rows);
    g.SetFixedRowCount(1);
    g.SetFixedColumnCount(1);
    for (int j = 1; j <= int(stages.size()); ++j) {
        g.SetItemText(0, j, stages[j - 1].name);
        g.SetItemFormat(0, j, kCentred);
        // Pushed in column order, so column j has its stage id at index j - 1. The speciality ids
        // below follow the rows in the same way, and Collect depends on both.
        m_colStageIds.push_back(stages[j - 1].id);
    }
    g.SetItemText(0, cols - 1, "备注");
    g.SetItemFormat(0, cols - 1, kCentred);
    for (int i = 1; i < rows; ++i) {
        g.SetItemText(i, 0, specialties[i - 1].name);
        g.SetItemFormat(i, 0, kCentred);
        m_rowSpecialtyIds.push_back(specialties[i - 1].id);
        // Only the remark is typed in place; names come from the user picker.
        for (int j = 1; j < cols - 1; ++j) g.SetItemState(i, j, ui::GVIS_READONLY);
    }
    for (const helm::AssignItem& m : members) {
        const int si = indexOf(m_rowSpecialtyIds, m.specialty);
        const int wi = indexOf(m_colStageIds, m.wid);
        // A member whose speciality or stage has no row or column here is not shown, so Collect
        // will not bring it back from the matrix either.
        if (si < 0 || wi < 0) continue;
        const int row = si + 1;
        addCellUser(m_matrixId, row, wi + 1, {m.userid, m.firstName});
        const std::string remark = dbops::TrimWhiteSpace(m.remark);
        if (remark.empty()) continue;
        g.SetItemText(row, cols - 1,
                      withRemark(dbops::TrimWhiteSpace(g.GetItemText(row, cols - 1)), remark));
    }
}

bool CMemberGrids::FillList(const std::vector<helm::AssignItem>& members, int stageWidth,
                            int usersWidth) {
    ui::GridCtrl& g = m_list;
    m_listUsers.clear();
    g.DeleteAllItems();
    g.SetColumnCount(2);
    g.SetRowCount(1);
    g.SetFixedRowCount(1);
    g.SetFixedColumnCount(1);
    g.SetItemText(0, 1, "人员");
    g.SetItemFormat(0, 0, kCentred);
    g.SetItemFormat(0, 1, kCentred);
    g.SetColumnWidth(0, stageWidth);
    g.SetColumnWidth(1, usersWidth);
    std::vector<dbops::IdNameItem> stages;
    // The heading row and widths are already set and the old users gone, so on this return no
    // stage row is left for Collect to read.
    if (!stagesOf(0, stages) || stages.empty()) return false;
    g.SetRowCount(int(stages.size()) + 1);
    for (int i = 1; i <= int(stages.size()); ++i) {
        g.SetItemText(i, 0, stages[i - 1].name);
        // The list has no parallel id vector: the stage id travels in the item data of column 0,
        // where the matching below and Collect read it.
        g.SetItemData(i, 0, stages[i - 1].id);
    }
    for (const helm::AssignItem& m : members) {
        // Members with a speciality belong to the matrix; the list takes only those marked -1, the
        // value Collect writes back for it.
        if (m.specialty != -1) continue;
        for (int i = 1; i < g.GetRowCount(); ++i)
            if (g.GetItemData(i, 0) == m.wid) {
                addCellUser(m_listId, i, 1, {m.userid, m.firstName});
                break;
            }
    }
    return true;
}

std::vector<helm::AssignItem> CMemberGrids::Collect(int matrixProject, int listProject) const {
    std::vector<helm::AssignItem> members;
    auto add = [&](int project, const dbops::IdNameItem& user, int stage, int specialty,
                   const std::string& remark) {
        // The first record with the same user, stage and speciality wins. The project and the
        // remark are not compared, so a repeat that differs only in these is dropped.
        for (const helm::AssignItem& m : members)
            if (m.userid == user.id && m.wid == stage && m.specialty == specialty) return;
        std::string name;
        if (!helm::g_dbConnection.GetUserFirstName(user.id, name)) return;
        members.push_back({project, user.id, stage, specialty, name, remark});
    };
    const ui::GridCtrl& g = m_matrix;
    const int remarkCol = g.GetColumnCount() - 1;
    // The second bound keeps r - 1 inside the speciality ids, and the one on c does the same for
    // the stages, even if the grid has more rows or columns than ids.
    for (int r = 1; r < g.GetRowCount() && r - 1 < int(m_rowSpecialtyIds.size()); ++r) {
        const std::string remark = dbops::TrimWhiteSpace(g.GetItemText(r, remarkCol));
        for (int c = 1; c < remarkCol && c - 1 < int(m_colStageIds.size()); ++c)
            for (const dbops::IdNameItem& u : CellUsers(m_matrixId, r, c))
                add(matrixProject, u, m_colStageIds[c - 1], m_rowSpecialtyIds[r - 1], remark);
    }
    for (int r = 1; r < m_list.GetRowCount(); ++r)
        for (const dbops::IdNameItem& u : CellUsers(m_listId, r, 1))
            add(listProject, u, int(m_list.GetItemData(r, 0)), -1, "");
    return members;
}

}  // namespace helmapp
