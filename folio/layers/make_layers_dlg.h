#pragma once
// Dialog 195 "生成规范图层": the designer picks standard layers by category
// from the institute's layer standard, and "生成" creates the picked layers
// with their colours in the working drawing.
#include <string>
#include <vector>

#include "layers/layer_check_list.h"
#include "ui/dialog.h"

namespace folio {

// A standard layer as the dialog keeps it, with its check state.
struct LayerItem {
    int id = 0;
    std::string layerName;
    int layerColor = 0;
    int checked = 0;
};

// The module's standard-layer list, reloaded at each opening of the dialog.
std::vector<LayerItem>& StandardLayerList();

// The swatch images, 14 x 16, each the host's colour of the index that
// dbops::LayerSwatchIndex places there.
void AddColorSwatches(ui::ImageList& images);

class CMakeLayersDlg : public ui::Dialog {
public:
    enum : int { IDC_LAYER_LIST = 1012, IDC_CATEGORY_LIST = 1126, IDC_SHOW_SELECTED = 1120 };
    explicit CMakeLayersDlg(ui::Wnd* parent = nullptr);

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void OnCategoryClick();
    void OnCategoryChanged(ui::NotifyInfo& info);
    void OnLayerChanged(ui::NotifyInfo& info);
    void OnLayerHeaderClick();
    void OnCategoryHeaderClick();
    void LoadCategoryLayers(int category);
    void ShowSelectedLayers();
    void AddLayerRow(int id, const std::string& name, int color, bool checked);
    LayerItem* FindLayer(int id);

    ui::ImageList m_images;
    int m_curCategory = -1;
    int m_curCheck = 0;
    bool m_layerAscending = true;
    bool m_categoryFirstLoad = true;
    bool m_layerFirstLoad = true;
    CLayerCheckListCtrl* m_layerList = nullptr;
    CLayerCheckListCtrl* m_categoryList = nullptr;
    bool m_filling = false;
};

}  // namespace folio
