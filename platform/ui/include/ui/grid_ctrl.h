#pragma once
// The editable grid: fixed header row and column, cells with text, item data,
// format, colours and read-only state, list mode with whole-row selection,
// in-place edit and combo cells, and the notifications its owners handle.
// Cells are addressed as (row, column) including the fixed ones.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/wnd.h"

class QTableView;
class QModelIndex;

namespace ui {

// Cell states.
inline constexpr unsigned GVIS_FOCUSED = 0x1;
inline constexpr unsigned GVIS_SELECTED = 0x2;
inline constexpr unsigned GVIS_READONLY = 0x8;
inline constexpr unsigned GVIS_FIXED = 0x10;
inline constexpr unsigned GVIS_MODIFIED = 0x80;

enum class GridCellType { Text, Combo };

struct CellID {
    int row = -1, col = -1;
    bool IsValid() const { return row >= 0 && col >= 0; }
    friend bool operator==(const CellID&, const CellID&) = default;
};

struct GridCellRange {
    int minRow = -1, minCol = -1, maxRow = -1, maxCol = -1;
    bool IsValid() const { return minRow >= 0 && minCol >= 0 && maxRow >= minRow && maxCol >= minCol; }
};

class GridModel;

class GridCtrl : public Wnd {
public:
    GridCtrl();
    ~GridCtrl() override;

    void Create(Wnd& parent, int id);
    // The cell area: the widget without its frame and vertical scroll bar.
    Rect GetClientRect() const override;

    // Shape.
    bool SetRowCount(int rows);
    bool SetColumnCount(int cols);
    bool SetFixedRowCount(int rows);
    bool SetFixedColumnCount(int cols);
    int GetRowCount() const;
    int GetColumnCount() const;
    int GetFixedRowCount() const;
    int GetFixedColumnCount() const;
    // Inserts a row before `before` (-1: at the end) with text in column 0;
    // returns its index, -1 on failure.
    int InsertRow(std::string_view heading, int before = -1);
    bool DeleteRow(int row);
    bool DeleteNonFixedRows();
    void DeleteAllItems();
    bool SwapRows(int a, int b);

    // Cells.
    bool SetItemText(int row, int col, std::string_view text);
    std::string GetItemText(int row, int col) const;
    bool SetItemData(int row, int col, std::intptr_t data);
    std::intptr_t GetItemData(int row, int col) const;
    bool SetItemFormat(int row, int col, unsigned format);
    unsigned GetItemFormat(int row, int col) const;
    bool SetItemState(int row, int col, unsigned state);
    unsigned GetItemState(int row, int col) const;
    bool SetItemFgColour(int row, int col, COLORREF c = CLR_DEFAULT);
    bool SetItemBkColour(int row, int col, COLORREF c = CLR_DEFAULT);
    COLORREF GetItemFgColour(int row, int col) const;
    COLORREF GetItemBkColour(int row, int col) const;
    bool SetCellType(int row, int col, GridCellType type);
    GridCellType GetCellType(int row, int col) const;
    // Options of a combo cell; dropDownList: only an option may be chosen.
    bool SetCellOptions(int row, int col, std::vector<std::string> options, bool dropDownList = true);
    std::vector<std::string> GetCellOptions(int row, int col) const;
    bool IsCellFixed(int row, int col) const;
    bool IsValid(int row, int col) const;

    // Geometry in pixels.
    bool SetColumnWidth(int col, int width);
    int GetColumnWidth(int col) const;
    // The width the grid needs to show every column whole: the columns, its
    // frame and the room of a vertical scroll bar.
    int ColumnsExtent() const;
    bool SetRowHeight(int row, int height);
    int GetRowHeight(int row) const;
    void SetDefCellHeight(int height);
    int GetDefCellHeight() const { return m_defHeight; }
    // Widen the columns (and rows) so that they fill the client area; never
    // narrows.
    void ExpandColumnsToFit(bool expandFixed = true);
    void ExpandRowsToFit(bool expandFixed = true);
    void ExpandToFit(bool expandFixed = true);
    void AutoSizeRows();
    bool AutoSizeRow(int row);
    void AutoSizeColumns();
    bool AutoSizeColumn(int col);
    // Vertical scroll position: pixels of the non-fixed rows above the view.
    int GetScrollPos(bool vertical = true) const;
    void SetScrollPos(int pos, bool vertical = true);
    void EnsureVisible(int row, int col);

    // Behaviour.
    void SetEditable(bool editable = true);
    bool IsEditable() const { return m_editable; }
    void SetListMode(bool listMode = true);
    bool GetListMode() const { return m_listMode; }
    void SetSingleRowSelection(bool single = true);
    bool GetSingleRowSelection() const { return m_singleRow; }
    void SetFixedColumnSelection(bool on = true);
    void SetFixedRowSelection(bool on = true);
    void SetGridLines(bool on = true);
    void SetHeaderSort(bool) {}

    // Focus and selection.
    CellID GetFocusCell() const { return m_focus; }
    void SetFocusCell(int row, int col);
    void SetSelectedRange(int minRow, int minCol, int maxRow, int maxCol);
    GridCellRange GetSelectedCellRange() const;
    bool IsCellSelected(int row, int col) const;
    int GetSelectedCount() const;
    std::vector<int> GetSelectedRows() const;
    void ClearSelection();
    void Refresh();

    // Merged cells: the range shows as one cell with the text of its top-left
    // cell. A merge replaces the merges it overlaps; a merge that reaches into
    // the fixed rows (columns) shows those rows (columns) as ordinary cells.
    bool MergeCells(int minRow, int minCol, int maxRow, int maxCol);
    void UnMergeAll();
    // The merge holding the cell, or the cell alone.
    GridCellRange GetMergedRange(int row, int col) const;
    bool IsMergedCell(int row, int col) const;

    // Report files (ui/report_file.h). Save: every row, the heading rows
    // first; false (after the file-error message) when the file cannot be
    // written. Load: the grid is rebuilt from the file with room for
    // `rows` data rows (lines beyond get no text), one fixed row, rows sized
    // and columns widened; false (after the message, the grid unchanged) when
    // the file cannot be read.
    bool Save(const std::string& path, char separator = ',') const;
    bool Load(const std::string& path, char separator = ',', int rows = 1000);
    // The texts of every row, without the message of a failure.
    std::vector<std::vector<std::string>> RowTexts() const;

    // Printing through the print dialog: the title bold and centred at the
    // top of every page with the application's title at its right, "Page %d
    // of %d" and the date and time at the foot; the fixed rows repeat on every
    // page. Returns the pages printed, 0 when cancelled.
    void SetTitle(std::string title) { m_title = std::move(title); }
    const std::string& GetTitle() const { return m_title; }
    int Print(Wnd* parent = nullptr);

    // What a user does, through the same paths as mouse and keyboard: a
    // click is the mouse's events on the cell (scrolled to first) or on its
    // title in the header.
    bool UserClick(int row, int col);
    bool UserDoubleClick(int row, int col);
    bool UserRightClick(int row, int col);
    // Edits a cell in place as if typed and confirmed; false when the cell
    // cannot be edited (or the begin-edit handler refuses).
    bool UserEdit(int row, int col, std::string_view text);

    // Used by the in-place editor and the view.
    bool beginEdit(int row, int col);
    void endEdit(int row, int col, const std::string& text);
    // An editor the view closed with this text: the owner hears of it once
    // the view is done, or as soon as anything reads or reshapes the grid
    // (a button pressed while the editor showed reads the typed text, as the
    // editor lost the focus first).
    void editorClosed(int row, int col, std::string text);
    void settleEdit() const;
    void onPressed(int row, int col, bool fromUser);
    void onClicked(int row, int col);
    void onDoubleClicked(int row, int col);
    void onRightClicked(int row, int col, Point p);
    QTableView* view() const;
    QModelIndex indexOf(int row, int col) const;
    std::pair<int, int> cellOf(const QModelIndex& index) const;
    bool cellEditable(int row, int col) const;
    bool cellDropList(int row, int col) const;

private:
    void applySelectionMode();
    void applyGeometry();
    void selectForFocus(int row, int col);
    bool clickCell(int row, int col, int how);
    void applySpans();
    void clipMergesAndHeads();
    std::string m_title;
    std::unique_ptr<GridModel> m_model;
    CellID m_focus;
    int m_defHeight = 20;
    bool m_editable = true;
    bool m_listMode = false;
    bool m_singleRow = false;
    bool m_fixedColSel = true;
    bool m_fixedRowSel = true;
    bool m_inEdit = false;
    bool m_quiet = false;
    struct ClosedEdit {
        int row, col;
        std::string text;
    };
    mutable std::optional<ClosedEdit> m_closedEdit;
};

}  // namespace ui
