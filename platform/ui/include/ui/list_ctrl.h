#pragma once
// The report list: columns, rows with item data, check boxes, images per
// cell, grid lines, full-row selection, per-cell colours, a sort arrow in the
// header and hit testing. The list keeps rows in the order they are shown.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <QIcon>

#include "ui/wnd.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace ui {
namespace detail {
class DragTracker;
}

inline constexpr unsigned LVS_EX_GRIDLINES = 0x1;
inline constexpr unsigned LVS_EX_CHECKBOXES = 0x4;
inline constexpr unsigned LVS_EX_FULLROWSELECT = 0x20;
inline constexpr unsigned LVS_EX_SUBITEMIMAGES = 0x2;

enum : unsigned {
    LVS_SINGLESEL = 1u << 4,
    LVS_NOCOLUMNHEADER = 1u << 5,
    LVS_SHOWSELALWAYS = 1u << 6,
    LVS_NOSORTHEADER = 1u << 7,  // header items are not buttons
    LVS_EDITLABELS = 1u << 8,
};

// An ordered set of small images, addressed by index.
class ImageList {
public:
    int Add(const QIcon& icon) { m_icons.push_back(icon); return int(m_icons.size()) - 1; }
    // A row of square images cut from one picture, with a transparent colour.
    int AddStrip(const QPixmap& strip, int size, COLORREF mask = CLR_DEFAULT);
    int GetImageCount() const { return int(m_icons.size()); }
    QIcon icon(int index) const;
    void clear() { m_icons.clear(); }

private:
    std::vector<QIcon> m_icons;
};

struct LvHitTest {
    int item = -1, subItem = -1;
    bool onCheckBox = false;
};

class ListCtrl : public Wnd {
public:
    void Create(Wnd& parent, int id, unsigned style = 0);

    void SetExtendedStyle(unsigned ex);
    unsigned GetExtendedStyle() const { return m_ex; }
    void SetImageList(ImageList* images);

    int InsertColumn(int col, std::string_view heading, int format = LVCFMT_LEFT, int width = 80);
    bool DeleteColumn(int col);
    int GetColumnCount() const;
    bool SetColumnWidth(int col, int width);
    int GetColumnWidth(int col) const;
    std::string GetColumnText(int col) const;
    // The header's display order: element i is the column shown at place i.
    std::vector<int> GetColumnOrderArray() const;
    // A list that is no permutation of the columns changes nothing: false.
    bool SetColumnOrderArray(const std::vector<int>& order);
    // What a user does: drag the column's header to the place.
    bool UserMoveColumn(int col, int place);

    int InsertItem(int row, std::string_view text, int image = -1);
    bool DeleteItem(int row);
    bool DeleteAllItems();
    int GetItemCount() const;
    bool SetItemText(int row, int col, std::string_view text);
    std::string GetItemText(int row, int col) const;
    bool SetItemData(int row, std::intptr_t data);
    std::intptr_t GetItemData(int row) const;
    int FindItemByData(std::intptr_t data) const;
    bool SetItemImage(int row, int col, int image);
    int GetItemImage(int row, int col) const;
    bool SetCheck(int row, bool checked = true);
    bool GetCheck(int row) const;
    bool SetCellColors(int row, int col, COLORREF text, COLORREF back);
    COLORREF GetCellTextColor(int row, int col) const;
    COLORREF GetCellBkColor(int row, int col) const;
    void SetTextColor(COLORREF c);
    void SetBkColor(COLORREF c);

    // Selection and focus.
    bool SetItemSelected(int row, bool selected = true);
    bool IsItemSelected(int row) const;
    int GetSelectedCount() const;
    std::vector<int> GetSelectedItems() const;  // in list order
    int GetNextSelectedItem(int after = -1) const;  // -1 when none
    int GetSelectionMark() const;
    void SetFocusItem(int row);
    int GetFocusItem() const;
    bool EnsureVisible(int row);
    // The least size of the list: every column whole beside a vertical
    // scroll bar, and the header with that many rows below it.
    void FitColumns();
    // The last column takes whatever width the list has beyond the others,
    // as the list widens with its dialog: no blank strip at its right.
    void StretchLastColumn();
    // Widens the column to show its header and every row's text whole; it
    // keeps at least the width it has.
    void FitColumnToContents(int col);
    void ShowRows(int rows);
    int GetTopIndex() const;

    // Sorting: the arrow in the header (-1 column: none) and a stable sort of
    // the rows by a comparer of row indexes (rows move with their data,
    // checks, images, colours and selection).
    void SetSortArrow(int col, bool ascending);
    int GetSortArrowColumn() const { return m_sortCol; }
    bool GetSortArrowAscending() const { return m_sortAsc; }
    void SortItems(const std::function<bool(int, int)>& less);

    // Label edit (LVS_EDITLABELS): a click on the selected row, F2 or
    // EditLabel opens the editor of the row's first column. LVN_BEGINLABELEDIT
    // goes first (a nonzero result refuses the edit); the end sends
    // LVN_ENDLABELEDIT with the typed text or as cancelled, and the list
    // keeps the text when the handler's result is nonzero.
    bool EditLabel(int row);
    bool IsEditing() const;
    void EndEditLabelNow(bool cancel);

    // Dragging rows: a press on a row and a short move with the button held
    // send LVN_BEGINDRAG; a handler that takes the drag answers nonzero. The
    // list then holds the mouse and sends DL_DRAGGING for each move (the
    // answer is the cursor, DL_*CURSOR) and DL_DROPPED at the release, item
    // the dragged row and point the cursor in screen coordinates.
    long GetDragCursor() const;

    LvHitTest HitTest(Point p) const;  // p in the control's client coordinates
    Rect GetSubItemRect(int row, int col) const;

    // What a user does, as the events the mouse sends (a row that is not
    // shown is scrolled to first; row -1: below the last row).
    bool UserClick(int row, int col = 0);
    bool UserDoubleClick(int row, int col = 0);
    bool UserRightClick(int row, int col = 0);
    bool UserCheck(int row, bool checked);
    bool UserClickHeader(int col);
    // Typed into the list: its keys one after the other, or the word an
    // input method hands over whole.
    bool UserType(std::string_view text, bool asOneWord = false);
    // What a click on a column's title tells the owner (LVN_COLUMNCLICK); a
    // header put in the list's place sends it too.
    void NotifyColumnClick(int col);
    // Opens the row's editor, types the text and confirms it (cancel: Escape).
    bool UserEditLabel(int row, std::string_view text, bool cancel = false);
    // Drags the row with the mouse to a point of a window's client area;
    // false when no drag began.
    bool UserDrag(int row, const Wnd& over, Point clientPoint);

    QTreeWidget* tree() const;
    void itemChanged(QTreeWidgetItem* item, int col);
    void selectionChanged();

private:
    QTreeWidgetItem* row(int r) const;
    void notifyClick(int code, int row, int col, Point p);
    bool clickRow(int row, int col, int how);
    bool onBeginEdit(QTreeWidgetItem* it);
    void onEndEdit(QTreeWidgetItem* it, const std::string& text, bool cancelled);
    unsigned stateOf(int row) const;
    unsigned m_style = 0;
    unsigned m_ex = 0;
    ImageList* m_images = nullptr;
    int m_sortCol = -1;
    bool m_sortAsc = true;
    bool m_quiet = false;
    std::vector<unsigned> m_lastStates;
    detail::DragTracker* m_drag = nullptr;
};

}  // namespace ui
