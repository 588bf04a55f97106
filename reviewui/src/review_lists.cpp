/*
 * Fills the controls of the review dialogs from rows the caller has already read. The two Add
 * functions set up the columns and have to run before the filling functions, which write their
 * cells by column number. Rows come as parallel vectors matched by index. The first column shows a
 * running number, while the id travels as the item's data, and ChosenAuditDrawing takes it from
 * there.
 */
#include "reviewui/review_lists.h"

#include "ui/controls.h"
#include "ui/list_ctrl.h"
#include "ui/message_box.h"

namespace reviewui {

namespace {

// Needs at least one row; both callers check the count first.
void selectFirst(ui::ListCtrl& list) {
    list.SetItemSelected(0, true);
    list.SetFocusItem(0);
}

}  // namespace

void AddAuditDrawingColumns(ui::ListCtrl& list) {
    list.SetExtendedStyle(ui::LVS_EX_GRIDLINES | ui::LVS_EX_FULLROWSELECT);
    const struct {
        const char* heading;
        int width;
    } columns[] = {{"序号", 40}, {"图别", 50}, {"图号", 60}, {"图名", 120}, {"设计人", 60}, {"更新日期", 120}};
    for (int c = 0; c < 6; ++c) list.InsertColumn(c, columns[c].heading, ui::LVCFMT_LEFT, columns[c].width);
}

// The ids decide the number of rows: with 3 ids and 2 names, the third row appears with an empty
// name cell. Emptying the list first lets it be called again for a refresh.
void ShowAuditDrawings(ui::ListCtrl& list, const AuditDrawingRows& rows) {
    list.DeleteAllItems();
    for (size_t i = 0; i < rows.fids.size(); ++i) {
        auto at = [&](const std::vector<std::string>& v) { return i < v.size() ? v[i] : std::string(); };
        const int row = list.InsertItem(static_cast<int>(i), std::to_string(i + 1));
        list.SetItemText(row, 1, at(rows.categories));
        list.SetItemText(row, 2, at(rows.numbers));
        list.SetItemText(row, 3, at(rows.names));
        list.SetItemText(row, 4, at(rows.designers));
        list.SetItemText(row, 5, at(rows.dates));
        // The id stays with its row as item data, so the choice does not depend on the number
        // shown.
        list.SetItemData(row, rows.fids[i]);
    }
    // The set widths are the least: a longer value (a designer's names, the
    // date) widens its column, and the list grows to show every column.
    for (int c = 0; c < 6; ++c) list.FitColumnToContents(c);
    list.FitColumns();
    // An empty result leaves nothing selected, and ChosenAuditDrawing then asks for a choice.
    if (list.GetItemCount() > 0) selectFirst(list);
}

// fid is written only when a row is selected; on false it keeps the caller's value.
bool ChosenAuditDrawing(const ui::Wnd* owner, const ui::ListCtrl& list, long& fid) {
    const int row = list.GetNextSelectedItem();
    if (row < 0) {
        ui::MessageBox(owner, "请选择待较审的设计图档！", "提示信息", ui::MB_OK | ui::MB_ICONINFORMATION);
        return false;
    }
    fid = static_cast<long>(list.GetItemData(row));
    return true;
}

void ListReviewLevels(ui::ComboBox& levels, const std::vector<std::string>& names,
                      const std::vector<unsigned>& codes) {
    // The shorter vector sets the end: 4 names with 3 codes give 3 entries. The code is attached
    // at the index AddString returns, so it stays with its name wherever the box puts it.
    for (size_t i = 0; i < names.size() && i < codes.size(); ++i)
        levels.SetItemData(levels.AddString(names[i]), codes[i]);
    if (levels.GetCount() > 0) levels.SetCurSel(0);
}

void AddRedlineColumns(ui::ListCtrl& types, ui::ListCtrl& remarks) {
    for (ui::ListCtrl* l : {&types, &remarks}) l->SetExtendedStyle(ui::LVS_EX_FULLROWSELECT | ui::LVS_EX_GRIDLINES);
    types.InsertColumn(0, "序号", ui::LVCFMT_LEFT, 45);
    types.InsertColumn(1, "类型名称", ui::LVCFMT_LEFT, 125);
    remarks.InsertColumn(0, "序号", ui::LVCFMT_LEFT, 45);
    remarks.InsertColumn(1, "批注内容", ui::LVCFMT_LEFT, 190);
}

// Deletes nothing, unlike ShowAuditDrawings, and the answer comes from the list's own count, so
// rows already in it would count too.
bool ListRemarkTypes(ui::ListCtrl& types, const std::vector<std::string>& names, const std::vector<unsigned>& ids) {
    for (size_t i = 0; i < names.size() && i < ids.size(); ++i) {
        const int row = types.InsertItem(static_cast<int>(i), std::to_string(i + 1));
        types.SetItemText(row, 1, names[i]);
        types.SetItemData(row, static_cast<std::intptr_t>(ids[i]));
    }
    if (types.GetItemCount() == 0) return false;
    selectFirst(types);
    return true;
}

// The caller empties the list beforehand; when the remarks of another type are shown, the old rows
// are not removed here.
void ListRemarks(ui::ListCtrl& remarks, const std::vector<std::string>& texts) {
    for (size_t i = 0; i < texts.size(); ++i) {
        const int row = remarks.InsertItem(static_cast<int>(i), std::to_string(i + 1));
        remarks.SetItemText(row, 1, texts[i]);
    }
}

}  // namespace reviewui
