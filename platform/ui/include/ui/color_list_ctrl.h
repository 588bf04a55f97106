#pragma once
// A report list with a record of its own per row (the caller's
// value and each cell's text and background colour), rows sorted on a header
// click by comparing cell texts as hexadecimal numbers, decimal numbers,
// dates or plain texts, row counts and deletion by state, and check boxes
// under a check mode.
#include <cstdint>
#include <string_view>
#include <vector>

#include "ui/list_ctrl.h"

class QLineEdit;

namespace ui {

// Row state bits of GetItemCount, DeleteItems and SetRowsState; a mask asks
// for all its bits, 1 for any row.
enum : unsigned {
    RC_ANY = 1,
    RC_SELECTED = 2,
    RC_UNSELECTED = 4,
    RC_CHECKED = 8,
    RC_UNCHECKED = 16,
    RC_FOCUSED = 32,
    RC_UNFOCUSED = 64,
};

// What the list tells its parent.
enum : int {
    UWM_LIST_CHECKCHANGED = 0xA710,  // item: the row
    UWM_LIST_SORTED = 0xA711,        // subItem: the column, result of the handler returned by SortColumn
    UWM_LIST_CELLCHANGED = 0xA712,   // item, subItem: the cell an edit changed
};

class CColorListCtrl : public ListCtrl {
public:
    struct ColorRowRecord {
        std::intptr_t data = 0;
        std::vector<COLORREF> textColors, backColors;
        bool checked = false;  // the check state the rule last saw
    };

    CColorListCtrl() = default;
    ~CColorListCtrl() override;

    // Report view with both scroll bars, no label editing.
    void Create(Wnd& parent, int id, unsigned style = 0);
    // The extended style always holds full-row select and sub-item images.
    void SetExStyle(unsigned style);
    int InsertColumn(int col, std::string_view heading, int format = LVCFMT_LEFT, int width = 80);
    int InsertItem(int row, std::string_view text);
    bool SetItemText(int row, int col, std::string_view text);
    // The caller's value of the row; 0 for a row without a record.
    bool SetItemData(int row, std::intptr_t data);
    std::intptr_t GetItemData(int row) const;
    int GetItemImage(int row, int col) const;  // -1 when the cell cannot be read
    // All rows for RC_ANY, else the rows whose state holds every bit.
    int GetItemCount(unsigned mask = RC_ANY) const;
    int DeleteItems(unsigned mask);
    // Sorts by the column; the parent's answer to UWM_LIST_SORTED, 0 when the
    // column is not valid.
    long SortColumn(int col, bool ascending);
    int SortedColumn() const { return m_sortColumn; }
    bool SortedAscending() const { return m_sortAscending; }
    // < 0, 0, > 0: hexadecimal, then decimal (a final % allowed), then dates,
    // then texts (GBK order).
    static int CompareTexts(std::string_view a, std::string_view b);

    unsigned GetRowState(int row) const;

    // In-place editing (off unless m_editEnabled): an editor over the cell
    // that Tab, Enter, Escape, Up and Down move or end. A click on the row
    // that is selected and focused opens it on the clicked cell.
    bool EditCell(int row, int col);
    // With keep, a changed text goes into the cell. true when a cell changed.
    bool EndEdit(bool keep);
    bool IsEditing() const;
    bool m_editEnabled = false;
    // 0 none, 1 a checked row becomes the selected one, 2 one checked row
    // only, 3 check boxes locked.
    int m_checkMode = 1;

private:
    // Sees the list's own notifications first (the reflected column click
    // and clicks on check boxes) and hands them on to the owner.
    class Reflector : public CmdTarget {
    public:
        explicit Reflector(CColorListCtrl& list) : m_list(list) {}
        bool OnNotifyMsg(NotifyInfo& info) override;
        CmdTarget* owner = nullptr;

    private:
        CColorListCtrl& m_list;
    };
    friend class ColorListKeys;
    ColorRowRecord* record(int row) const;
    void clearSort();
    bool onKey(int key, bool inEditor);
    bool applyCheckRule(int row);  // true when the rule acted
    long tellOwner(NotifyInfo& info);
    Reflector m_reflector{*this};
    unsigned m_listStyle = 0;
    int m_editRow = -1, m_editColumn = -1;
    int m_armedRow = -1;  // the row a click left selected and focused
    QLineEdit* m_editor = nullptr;
    int m_sortColumn = -1;
    bool m_sortAscending = true;
};

}  // namespace ui
