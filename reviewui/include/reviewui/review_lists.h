#pragma once
// The lists of the review dialogs that both CAD modules show alike: the
// drawings waiting for a reviewer with the review levels to choose from, and
// the redline remark types with their stock remarks. Each module reads the
// rows its own way and hands them over.
#include <string>
#include <vector>

namespace ui {
class ComboBox;
class ListCtrl;
class Wnd;
}  // namespace ui

namespace reviewui {

// The drawings waiting for a reviewer, one entry per drawing in each column.
struct AuditDrawingRows {
    const std::vector<unsigned>& fids;
    const std::vector<std::string>& categories;
    const std::vector<std::string>& numbers;
    const std::vector<std::string>& names;
    const std::vector<std::string>& designers;
    const std::vector<std::string>& dates;
};

// The columns of a module's own record of those lists, by their field names.
template <class Lists>
AuditDrawingRows AuditDrawingRowsOf(const Lists& l) {
    return {l.fids, l.categories, l.numbers, l.names, l.designers, l.dates};
}

// Grid lines, full-row selection and the columns 序号, 图别, 图号, 图名,
// 设计人, 更新日期.
void AddAuditDrawingColumns(ui::ListCtrl& list);
// The list emptied and filled with a row per drawing, numbered from 1 and
// keeping the drawing's id; a column shorter than the ids leaves its cells
// empty. The first row is selected and has the focus.
void ShowAuditDrawings(ui::ListCtrl& list, const AuditDrawingRows& rows);
// The id of the drawing chosen in the list; without a choice the reviewer is
// told to choose one and the answer is false.
bool ChosenAuditDrawing(const ui::Wnd* owner, const ui::ListCtrl& list, long& fid);

// Each level's name with its code as the item's data, the first chosen; a
// name without a code is left out.
void ListReviewLevels(ui::ComboBox& levels, const std::vector<std::string>& names,
                      const std::vector<unsigned>& codes);

// Full-row selection, grid lines and the columns of the remark types (序号,
// 类型名称) and of the remarks (序号, 批注内容).
void AddRedlineColumns(ui::ListCtrl& types, ui::ListCtrl& remarks);
// A row per type, numbered from 1 and keeping the type's id (a name without
// an id is left out); the first row is selected and has the focus. False when
// no row was listed.
bool ListRemarkTypes(ui::ListCtrl& types, const std::vector<std::string>& names, const std::vector<unsigned>& ids);
// A row per remark, numbered from 1, into the emptied list.
void ListRemarks(ui::ListCtrl& remarks, const std::vector<std::string>& texts);

}  // namespace reviewui
