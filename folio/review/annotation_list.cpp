/*
 * Shows the drawing's annotations in a colour list and turns clicks into switching or blinking.
 * Setup must come first, since it stores the list that Fill and ShowAll use without a test. Fill
 * reads the rows from the drawing, and after that the time cell and the on/off image of a row
 * serve as its key and its state.
 */
#include "review/annotation_list.h"

#include "review/review_icons.h"

namespace folio {

void AnnotationList::Setup(ui::CColorListCtrl& list, const int widths[4], bool allCentred) {
    m_list = &list;
    list.SetExStyle(ui::LVS_EX_GRIDLINES | ui::LVS_EX_SUBITEMIMAGES | ui::LVS_EX_FULLROWSELECT);
    AddReferenceStateIcons(m_images);
    list.SetImageList(&m_images);
    const char* headings[4] = {"序号", "开", "批注内容", "批注时间"};
    for (int c = 0; c < 4; ++c)
        list.InsertColumn(c, headings[c], allCentred || c == kSwitchColumn ? ui::LVCFMT_CENTER : ui::LVCFMT_LEFT,
                          widths[c]);
}

const std::vector<AnnotationRow>& AnnotationList::Fill(cad::Editor& ed) {
    m_rows = ListAnnotations(ed);
    m_list->DeleteAllItems();
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const int row = m_list->InsertItem(static_cast<int>(i), std::to_string(i + 1));
        m_list->SetItemImage(row, kSwitchColumn, m_rows[i].visible ? kShown : kHidden);
        m_list->SetItemText(row, 2, m_rows[i].plainText);
        m_list->SetItemText(row, kTimeColumn, m_rows[i].stamp);
        // The item data is the index into m_rows, one less than the number shown in the first
        // column.
        m_list->SetItemData(row, static_cast<std::intptr_t>(i));
    }
    // The set widths are the least: a longer text (the time) widens its
    // column, and the list grows to show every column.
    for (int c = 0; c < 4; ++c) m_list->FitColumnToContents(c);
    m_list->FitColumns();
    return m_rows;
}

void AnnotationList::Click(cad::Editor& ed, int row, int subItem) {
    if (!m_list || row < 0 || row >= m_list->GetItemCount()) return;
    ed.command({"REDRAWALL"});
    // The stamp is read back from the cell, so the time column must hold it unaltered.
    const std::string stamp = m_list->GetItemText(row, kTimeColumn);
    const int image = m_list->GetItemImage(row, kSwitchColumn);
    if (subItem == kSwitchColumn) {
        const int next = image == kShown ? kHidden : kShown;
        m_list->SetItemImage(row, kSwitchColumn, next);
        ShowAnnotation(ed, stamp, next == kHidden);
        return;
    }
    // The state comes from the image, not from the drawing, and BlinkAnnotation ends by setting it
    // again.
    BlinkAnnotation(ed, stamp, image == kHidden);
}

void AnnotationList::ShowAll(cad::Editor& ed, bool hide) {
    ShowAllAnnotations(ed, hide);
    for (int r = 0; r < m_list->GetItemCount(); ++r) m_list->SetItemImage(r, kSwitchColumn, hide ? kHidden : kShown);
}

}  // namespace folio
