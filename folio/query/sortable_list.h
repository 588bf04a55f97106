#pragma once
// A report list that keeps a copy of every row's cell texts and a value of
// the caller's, and sorts its rows by one column when its header is clicked:
// whole numbers by value, day/month/year dates by date, other texts as texts.
#include <string>
#include <string_view>
#include <vector>

#include "ui/list_ctrl.h"

namespace folio {

class CSortableListCtrl : public ui::ListCtrl {
public:
    // The column is inserted; count grows to cover it.
    int InsertColumn(int col, std::string_view heading, int format = ui::LVCFMT_LEFT, int width = 80,
                     int subItem = -1);
    // A row with text in column 0 and empty texts in the others; its index,
    // -1 when it cannot be inserted.
    int AddItem(int row, std::string_view text);
    bool SetItemText(int row, int col, std::string_view text);
    // false for a row that does not exist.
    bool SetItemData(int row, unsigned value);
    unsigned GetItemData(int row) const;
    bool DeleteItem(int row);
    bool DeleteAllItems();
    // Sorts by the column and shows the direction in the header.
    bool Sort(int col, bool ascending);
    // The header click: the same column again reverses the order.
    void OnColumnClick(int col);
    // The kept text of a cell ("" outside the kept columns).
    const std::string& KeptText(int row, int col) const;

    int sortColumn = -1;
    bool sortAscending = true;

private:
    struct SortableRowRecord {
        std::vector<std::string> texts;
        unsigned data = 0;
    };
    int m_count = 0;
    // In row order: a row's record moves with the row.
    std::vector<SortableRowRecord> m_records;
};

// How two kept texts compare in the list's sort: <0, 0, >0.
int CompareSortTexts(const std::string& a, const std::string& b);

}  // namespace folio
