#pragma once
// Dialog 174 "生成规范图层": the institute's standard layers ticked by
// category or one by one, and "生成" making the ticked layers with their
// standard colours in the open drawing.
#include <string>
#include <vector>

#include "review/report_list.h"
#include "ui/dialog.h"
#include "ui/list_ctrl.h"
#include "vaultdb_exports.h"

namespace tessel {

// A list with check boxes and the sort-arrow header; the category list
// (1010) fills itself again when sorted.
class CLayerCheckListCtrl : public ui::ListCtrl {
public:
    static constexpr int kCategoryListId = 1010;
    void Create(ui::Wnd& parent, int id, unsigned style = 0);
    // Shows the arrow and stores the order; the category list reloads.
    void SortList(int column, bool ascending);
    int SortedColumn() const { return m_sortColumn; }
    bool IsAscending() const { return m_ascending; }

private:
    CSortHeaderCtrl m_header;
    int m_sortColumn = 0;
    bool m_ascending = true;
};

// The standard layers with their ticks, one list for the module.
std::vector<vaultdb::LayerItem>& StandardLayers();

class CMakeLayersDlg : public ui::Dialog {
public:
    enum : int { IDC_CATEGORIES = 1010, IDC_LAYERS = 1011, IDC_SHOW_TICKED = 1108 };
    explicit CMakeLayersDlg(ui::Wnd* parent = nullptr);

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void listCategoryLayers(int row);
    void listLayers();
    void addLayerRow(int id, const std::string& name, int color, bool ticked);
    void categoryTicked(ui::NotifyInfo& info);
    void layerTicked(ui::NotifyInfo& info);
    void showTicked();
    vaultdb::LayerItem* layer(int id);

    CLayerCheckListCtrl* m_categories = nullptr;
    CLayerCheckListCtrl* m_layers = nullptr;
    ui::ImageList m_swatches;
    int m_category = -1;
    int m_categoryTick = 0;
    bool m_layerAscending = true;
    bool m_filling = false;
};

}  // namespace tessel
