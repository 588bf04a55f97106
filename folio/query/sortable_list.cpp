/*
 * Keeps a record of cell texts and one caller value beside each row of the control, and sorts both
 * by one column. Inserting, changing and deleting go to the base list and to m_records together,
 * because a record is found by its row index alone. A header click ends in Sort, which orders rows
 * and records with CompareSortTexts. Columns should be inserted before rows, since a record gets
 * its number of texts from m_count when the row is added.
 */
#include "query/sortable_list.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <numeric>

#include <QString>

namespace folio {

namespace {

// True for an empty text as well, so an empty cell sorts as 0 among numbers. "-5" and "1.5" are
// not all digits and compare as texts.
bool allDigits(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// The value of the leading digits as the C conversion reads them, held at
// the largest int instead of overflowing.
long long leadingValue(const std::string& s) {
    long long v = 0;
    for (unsigned char c : s) {
        if (!std::isdigit(c)) break;
        // v is at most INT_MAX before each step, so the product fits a long long. "99999999999" is
        // held at 2147483647, and two such values compare as equal.
        v = std::min<long long>(v * 10 + (c - '0'), INT_MAX);
    }
    return v;
}

// Checks the shape only, which fixes the positions CompareSortTexts cuts at; "99/99/2020" passes.
bool isDayMonthYear(const std::string& s) {
    if (s.size() != 10 || s[2] != '/' || s[5] != '/') return false;
    for (size_t i : {0, 1, 3, 4, 6, 7, 8, 9})
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

int sign(long long v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

}  // namespace

int CompareSortTexts(const std::string& a, const std::string& b) {
    if (allDigits(a) && allDigits(b)) return sign(leadingValue(a) - leadingValue(b));
    if (isDayMonthYear(a) && isDayMonthYear(b)) {
        // Year, then month, then day: for "05/03/2021" against "20/01/2021" the years match and 3
        // - 1 decides, so the first is later.
        for (auto [pos, len] : {std::pair{6, 4}, std::pair{3, 2}, std::pair{0, 2}}) {
            const int d = std::stoi(a.substr(pos, len)) - std::stoi(b.substr(pos, len));
            if (d != 0) return sign(d);
        }
        return 0;
    }
    return sign(QString::localeAwareCompare(QString::fromStdString(a), QString::fromStdString(b)));
}

int CSortableListCtrl::InsertColumn(int col, std::string_view heading, int format, int width, int) {
    const int at = ui::ListCtrl::InsertColumn(col, heading, format, width);
    if (at >= 0 && at + 1 > m_count) m_count = at + 1;
    return at;
}

int CSortableListCtrl::AddItem(int row, std::string_view text) {
    const int at = ui::ListCtrl::InsertItem(row, text);
    if (at < 0) return -1;
    for (int c = 1; c < m_count; ++c) ui::ListCtrl::SetItemText(at, c, "");
    SortableRowRecord record;
    record.texts.assign(static_cast<size_t>(std::max(m_count, 1)), std::string());
    record.texts[0] = std::string(text);
    // The record goes where the control really put the row, held to the end of m_records if the
    // control has more rows than records.
    m_records.insert(m_records.begin() + std::min<size_t>(static_cast<size_t>(at), m_records.size()), std::move(record));
    return at;
}

bool CSortableListCtrl::SetItemText(int row, int col, std::string_view text) {
    if (!ui::ListCtrl::SetItemText(row, col, text)) return false;
    if (row >= 0 && static_cast<size_t>(row) < m_records.size() && col >= 0 &&
        static_cast<size_t>(col) < m_records[static_cast<size_t>(row)].texts.size())
        m_records[static_cast<size_t>(row)].texts[static_cast<size_t>(col)] = std::string(text);
    return true;
}

bool CSortableListCtrl::SetItemData(int row, unsigned value) {
    if (row < 0 || row >= GetItemCount() || static_cast<size_t>(row) >= m_records.size()) return false;
    m_records[static_cast<size_t>(row)].data = value;
    return true;
}

unsigned CSortableListCtrl::GetItemData(int row) const {
    if (row < 0 || static_cast<size_t>(row) >= m_records.size()) return 0;
    return m_records[static_cast<size_t>(row)].data;
}

const std::string& CSortableListCtrl::KeptText(int row, int col) const {
    // A static text, because the function returns a reference that must outlive the call.
    static const std::string none;
    if (row < 0 || static_cast<size_t>(row) >= m_records.size()) return none;
    const auto& texts = m_records[static_cast<size_t>(row)].texts;
    return col >= 0 && static_cast<size_t>(col) < texts.size() ? texts[static_cast<size_t>(col)] : none;
}

bool CSortableListCtrl::DeleteItem(int row) {
    if (!ui::ListCtrl::DeleteItem(row)) return false;
    if (row >= 0 && static_cast<size_t>(row) < m_records.size()) m_records.erase(m_records.begin() + row);
    return true;
}

bool CSortableListCtrl::DeleteAllItems() {
    m_records.clear();
    return ui::ListCtrl::DeleteAllItems();
}

bool CSortableListCtrl::Sort(int col, bool ascending) {
    sortColumn = col;
    sortAscending = ascending;
    SetSortArrow(col, ascending);
    std::vector<size_t> order(m_records.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Looks the texts up by row index, so m_records must stay in the old order until both sorts
    // are done.
    auto less = [&](int a, int b) {
        const int r = CompareSortTexts(KeptText(a, col), KeptText(b, col));
        return ascending ? r < 0 : r > 0;
    };
    // Equal texts keep their order here; SortItems has to treat them the same way for rows and
    // records to stay paired.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return less(static_cast<int>(a), static_cast<int>(b)); });
    ui::ListCtrl::SortItems(less);
    std::vector<SortableRowRecord> sorted;
    sorted.reserve(m_records.size());
    for (size_t i : order) sorted.push_back(std::move(m_records[i]));
    m_records = std::move(sorted);
    return true;
}

void CSortableListCtrl::OnColumnClick(int col) {
    // A column other than the last sorted one starts ascending. Sort stores column and direction,
    // so a sort started from code counts as the last one too.
    Sort(col, col == sortColumn ? !sortAscending : true);
}

}  // namespace folio
