/*
 * Adds a colour column to the shared category and item dialog and lets the user change a layer's
 * colour there. A click on a colour cell and the colour command both end in OnLayerColor, which
 * runs the chooser and writes the number against the one shown before. Each cell is filled from
 * the stored number, as text and as a swatch from the image list.
 */
#include "reference/std_layer_dlg.h"

#include <QPixmap>

#include "admin/catalog_reach.h"
#include "reference/colors.h"
#include "reference/select_color_dlg.h"
#include "shell/resource.h"

namespace helmapp {

int CStdLayerDlg::s_nCurLayerType = 1;

namespace {

// The values are matched by position, so their order must follow the fields of CategoryListKind.
// The address of s_nCurLayerType is handed over, so the current category outlives a single dialog.
const CategoryListKind kLayerKind{
    "CStdLayerDlg", "规范图层管理", &helm::kStandardLayers, &CStdLayerDlg::s_nCurLayerType,
    CStdLayerDlg::IDC_CATEGORIES, CStdLayerDlg::IDC_LAYERS, "类别", "图层名称",
    CStdLayerDlg::IDC_ADD_CATEGORY, CStdLayerDlg::IDC_MODIFY_CATEGORY, CStdLayerDlg::IDC_DELETE_CATEGORY,
    CStdLayerDlg::IDC_ADD_LAYER, CStdLayerDlg::IDC_MODIFY_LAYER, CStdLayerDlg::IDC_DELETE_LAYER,
    2, {ID_LAYER_CATEGORY_ADD, ID_LAYER_CATEGORY_MODIFY, ID_LAYER_CATEGORY_DELETE},
    1, {ID_LAYER_ADD, ID_LAYER_MODIFY, ID_LAYER_DELETE},
    "图层类别", 120, "图层名称", 140, "%d", true, 50, "超过最大长度50",
    "图层类别不能为空，请重新输入!", "图层名称不能为空，请重新输入!", "图层类别已经存在，请重新输入!",
    "图层名称已经存在，请重新输入!", "您确实要删除图层类别吗?", "图层类别", "您确实要删除图层名称吗?", "图层类别"};

}  // namespace

CStdLayerDlg::CStdLayerDlg() : CCategoryListDlg(kLayerKind) {}

void CStdLayerDlg::CreateControls() {
    CCategoryListDlg::CreateControls();
    OnCommand(ID_LAYER_COLOR, [this] {
        const std::vector<int> selected = list(false).m_list->GetSelectedItems();
        // With nothing selected, -1 makes OnLayerColor ask for a layer instead of opening the
        // chooser.
        OnLayerColor(selected.empty() ? -1 : selected.front());
    });
}

bool CStdLayerDlg::OnInitDialog() {
    // Images go in by swatch number from 0 up, because FillItemCells uses the swatch number as the
    // image index.
    for (int i = 0; i < helm::kSwatchCount; ++i) m_imageList.Add(QIcon(QPixmap::fromImage(SwatchImage(i))));
    return CCategoryListDlg::OnInitDialog();
}

void CStdLayerDlg::AddItemColumns(ui::ListCtrl& list) {
    list.SetExtendedStyle(list.GetExtendedStyle() | ui::LVS_EX_SUBITEMIMAGES);
    list.InsertColumn(kColorColumn, "图层颜色", ui::LVCFMT_LEFT, 60);
    list.SetImageList(&m_imageList);
}

void CStdLayerDlg::FillItemCells(int row, const helm::CategoryEntry& entry) {
    ui::ListCtrl& l = *list(false).m_list;
    const std::string text = helm::ColorNumberToText(entry.extra);
    l.SetItemText(row, kColorColumn, text);
    l.SetItemImage(row, kColorColumn, helm::ColorTextToImage(text));
}

void CStdLayerDlg::OnItemClick(int row, int column) {
    if (row < 0 || column != kColorColumn) return;
    // A layer still being named is stored first, so its colour has a record to go to;
    // the list is then read again, so the row is found again by its record.
    CCategoryList& l = list(false);
    int id = int(l.m_list->GetItemData(row));
    if (l.Pending()) {
        const bool edited = row == l.m_nEditItem;
        if (!EndEdit(l)) return;
        // A row just typed in may have had no id before, so the id comes from the store that
        // EndEdit made.
        if (edited) id = l.m_nLastStoredId;
    }
    const int now = l.m_list->FindItemByData(id);
    if (id > 0 && now >= 0) OnLayerColor(now);
}

void CStdLayerDlg::OnLayerColor(int row) {
    ui::ListCtrl& l = *list(false).m_list;
    if (row < 0 || row >= l.GetItemCount()) {
        MessageBox("请选择图层名称", "提示", ui::MB_OK | ui::MB_ICONINFORMATION);
        return;
    }
    CSelectColorDlg dlg;
    const std::string shown = l.GetItemText(row, kColorColumn);
    dlg.m_strColor = shown;
    if (dlg.DoModal() != ui::IDOK) return;
    const int number = helm::ColorTextToNumber(dlg.m_strColor);
    const int id = int(l.GetItemData(row));
    // The number shown before goes along as the expected old value, so a colour changed elsewhere
    // in the meantime answers Changed instead of being overwritten.
    switch (helm::SetCategoryItemExtra(*kind().tables, id, number, helm::ColorTextToNumber(shown))) {
    case helm::CategoryWrite::Done: FillItemCells(row, {id, l.GetItemText(row, 1), number}); return;
    case helm::CategoryWrite::Changed:
        helm::TellRecordChanged(this, "提示", [this] { FillList(false); });
        return;
    default:
        // The cell keeps the colour the table has.
        helm::TellWriteFailure(this, "保存失败！", "错误", ui::MB_OK | ui::MB_ICONERROR);
        return;
    }
}

}  // namespace helmapp
