#pragma once
// The standard layers "规范图层管理": layer categories and their layers with
// the colour each layer is created in.
#include "reference/category_list_dlg.h"

namespace helmapp {

class CStdLayerDlg : public CCategoryListDlg {
public:
    enum : int {
        IDD = 282,
        IDC_LAYERS = 61211,
        IDC_CATEGORIES = 61212,
        IDC_ADD_CATEGORY = 1194,
        IDC_MODIFY_CATEGORY = 1482,
        IDC_DELETE_CATEGORY = 1274,
        IDC_ADD_LAYER = 1455,
        IDC_MODIFY_LAYER = 1456,
        IDC_DELETE_LAYER = 1457
    };
    static constexpr int kColorColumn = 2;
    CStdLayerDlg();

    // The category whose layers are shown and to which new layers go.
    static int s_nCurLayerType;

    // The colour command on a row: the chooser, then the stored number.
    void OnLayerColor(int row);

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void AddItemColumns(ui::ListCtrl& list) override;
    void FillItemCells(int row, const helm::CategoryEntry& entry) override;
    void OnItemClick(int row, int column) override;

private:
    ui::ImageList m_imageList;
};

}  // namespace helmapp
