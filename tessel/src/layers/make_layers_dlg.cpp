/*
 * Lists the standard layers by category with check boxes and, on confirmation, creates the ticked
 * ones in the drawing. The ticks live in the value field of the shared StandardLayers list: the
 * tick handlers write it, and the layer rows are refilled from it when another category, a new
 * order or the ticked view is shown. m_filling is raised around refills so that the notifications
 * they cause are not taken for user clicks. OnOK switches to the ticked view first and then makes
 * the layers from its rows.
 */
#include "layers/make_layers_dlg.h"

#include <QGridLayout>
#include <QLabel>

#include "app.h"
#include "cad/sds_resbuf.h"
#include "dbops/templates/layer_colors.h"
#include "drawing_walk.h"
#include "ui/controls.h"
#include "ui/message_box.h"
#include "vaultdb_binding.h"

namespace tessel {

namespace sds = cad::sds;

namespace {

bool tickedState(unsigned state) { return (state & ui::LVIS_STATEIMAGEMASK) == ui::LVIS_CHECKED; }

void readFailed(ui::Wnd* owner) { ui::MessageBox(owner, "读取图层失败", "提示", ui::MB_OK | ui::MB_ICONINFORMATION); }

}  // namespace

// Built on first use and shared by the module; OnInitDialog empties and reloads it, so pointers
// from layer() must not be kept across that.
std::vector<vaultdb::LayerItem>& StandardLayers() {
    static std::vector<vaultdb::LayerItem> layers;
    return layers;
}

void CLayerCheckListCtrl::Create(ui::Wnd& parent, int id, unsigned style) {
    ui::ListCtrl::Create(parent, id, style);
    m_header.SubclassList(*this);
}

void CLayerCheckListCtrl::SortList(int column, bool ascending) {
    m_header.SetSortImage(column, ascending);
    m_sortColumn = column;
    m_ascending = ascending;
    // Any other list just keeps the order and shows the arrow; its owner refills it, as the dialog
    // does with listLayers.
    if (GetDlgCtrlID() != kCategoryListId) return;
    DeleteAllItems();
    std::vector<vaultdb::LayerTypeItem> types;
    if (!Vaultdb().getLayername(types, ascending, false)) {
        readFailed(GetParent());
        return;
    }
    for (size_t i = 0; i < types.size(); ++i) {
        const int row = InsertItem(static_cast<int>(i), types[i].name);
        SetItemData(row, types[i].id);
    }
}

CMakeLayersDlg::CMakeLayersDlg(ui::Wnd* parent) : Dialog("CMakeLayersDlg", "生成规范图层", parent) {}

void CMakeLayersDlg::CreateControls() {
    auto* lay = new QGridLayout(widget());
    const unsigned style = ui::LVS_SHOWSELALWAYS | ui::LVS_SINGLESEL;
    m_categories = &Add<CLayerCheckListCtrl>(IDC_CATEGORIES, style);
    m_layers = &Add<CLayerCheckListCtrl>(IDC_LAYERS, style);
    lay->addWidget(m_categories->widget(), 0, 0, 1, 2);
    lay->addWidget(m_layers->widget(), 0, 2, 1, 2);
    lay->addWidget(Add<ui::Button>(IDC_SHOW_TICKED, "选中图层").widget(), 1, 0);
    lay->addWidget(Add<ui::Button>(ui::IDOK, "生成").widget(), 1, 2);
    lay->addWidget(Add<ui::Button>(ui::IDCANCEL, "关闭").widget(), 1, 3);
    lay->setColumnStretch(0, 2);
    lay->setColumnStretch(2, 3);
    widget()->resize(600, 420);
    OnNotify(IDC_CATEGORIES, ui::NM_CLICK, [this](ui::NotifyInfo& n) { listCategoryLayers(n.item); });
    OnNotify(IDC_CATEGORIES, ui::LVN_ITEMCHANGED, [this](ui::NotifyInfo& n) { categoryTicked(n); });
    OnNotify(IDC_LAYERS, ui::LVN_ITEMCHANGED, [this](ui::NotifyInfo& n) { layerTicked(n); });
    OnNotify(IDC_CATEGORIES, ui::LVN_COLUMNCLICK, [this](ui::NotifyInfo& n) {
        if (n.subItem != 0) return;
        m_filling = true;
        // A repeated click on the sorted column turns the order round. The list opens sorted
        // ascending on column 0, so the first click sorts descending.
        m_categories->SortList(0, m_categories->SortedColumn() == 0 ? !m_categories->IsAscending() : true);
        m_filling = false;
    });
    OnNotify(IDC_LAYERS, ui::LVN_COLUMNCLICK, [this](ui::NotifyInfo& n) {
        // Only the name sorts; a click on "颜色" does nothing.
        if (n.subItem != 0) return;
        m_layerAscending = m_layers->SortedColumn() == 0 ? !m_layers->IsAscending() : true;
        m_layers->SortList(0, m_layerAscending);
        listLayers();
    });
    OnCommand(IDC_SHOW_TICKED, [this] { showTicked(); });
}

bool CMakeLayersDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    auto& layers = StandardLayers();
    layers.clear();
    Vaultdb().getlayinfo(layers);
    // Ticks start empty at each opening, whatever value the catalog call delivered.
    for (auto& l : layers) l.value = 0;
    m_categories->SetExtendedStyle(ui::LVS_EX_CHECKBOXES | ui::LVS_EX_FULLROWSELECT);
    m_categories->InsertColumn(0, "图层类别", ui::LVCFMT_LEFT, 140);
    m_layers->SetExtendedStyle(ui::LVS_EX_CHECKBOXES | ui::LVS_EX_SUBITEMIMAGES | ui::LVS_EX_FULLROWSELECT);
    m_layers->InsertColumn(0, "图层名称", ui::LVCFMT_LEFT, 150);
    m_layers->InsertColumn(1, "颜色", ui::LVCFMT_LEFT, 65);
    m_filling = true;
    m_categories->SortList(0, true);
    m_filling = false;
    m_layers->SortList(0, true);
    AddResourceImages(IDB_SWATCHES_FIRST, m_swatches);
    m_layers->SetImageList(&m_swatches);
    return true;
}

vaultdb::LayerItem* CMakeLayersDlg::layer(int id) {
    for (auto& l : StandardLayers())
        if (l.id == id) return &l;
    return nullptr;
}

void CMakeLayersDlg::addLayerRow(int id, const std::string& name, int color, bool ticked) {
    const int row = m_layers->InsertItem(m_layers->GetItemCount(), name);
    m_layers->SetItemData(row, id);
    m_layers->SetItemText(row, 1, dbops::LayerColorText(color));
    m_layers->SetItemImage(row, 1, dbops::LayerSwatchIndex(color));
    m_layers->SetCheck(row, ticked);
}

void CMakeLayersDlg::listCategoryLayers(int row) {
    // A click beside the rows can bring a negative row, and then the selected category is used.
    if (row < 0) row = m_categories->GetNextSelectedItem();
    if (row < 0) return;
    m_category = static_cast<int>(m_categories->GetItemData(row));
    m_categoryTick = m_categories->GetCheck(row) ? 1 : 0;
    listLayers();
}

void CMakeLayersDlg::listLayers() {
    if (m_category < 0) return;
    m_filling = true;
    m_layers->DeleteAllItems();
    std::vector<vaultdb::LayerListItem> rows;
    if (!Vaultdb().getlayerlist(rows, m_category, m_layerAscending, false)) {
        // The failure path has to lower m_filling too, or later ticks would be ignored.
        m_filling = false;
        readFailed(this);
        return;
    }
    for (const auto& r : rows) {
        // A layer the catalog lists but StandardLayers does not hold is shown unticked.
        const vaultdb::LayerItem* item = layer(r.id);
        addLayerRow(r.id, r.layerName, r.layerColor, item && item->value);
    }
    m_filling = false;
}

void CMakeLayersDlg::categoryTicked(ui::NotifyInfo& info) {
    if (m_filling || info.item < 0) return;
    // The notification also comes for selection and focus changes; comparing the check-box bits of
    // both states lets through real ticks alone.
    if ((info.oldState & ui::LVIS_STATEIMAGEMASK) == (info.newState & ui::LVIS_STATEIMAGEMASK)) return;
    const bool on = tickedState(info.newState);
    // The ticked category's own layers follow its box, wherever the layer
    // list stands.
    std::vector<vaultdb::LayerListItem> rows;
    if (!Vaultdb().getlayerlist(rows, static_cast<int>(m_categories->GetItemData(info.item)), true, true)) return;
    m_filling = true;
    for (const auto& r : rows) {
        if (vaultdb::LayerItem* item = layer(r.id)) item->value = on ? 1 : 0;
        // Rows of another category may be on show; a layer without a row gets its tick in the
        // shared list alone.
        if (const int shown = m_layers->FindItemByData(r.id); shown >= 0) m_layers->SetCheck(shown, on);
    }
    m_filling = false;
}

void CMakeLayersDlg::layerTicked(ui::NotifyInfo& info) {
    if (m_filling || info.item < 0) return;
    if ((info.oldState & ui::LVIS_STATEIMAGEMASK) == (info.newState & ui::LVIS_STATEIMAGEMASK)) return;
    if (vaultdb::LayerItem* item = layer(static_cast<int>(m_layers->GetItemData(info.item))))
        item->value = tickedState(info.newState) ? 1 : 0;
}

// m_category stays as it was, so a click on the name header afterwards goes back to that
// category's layers.
void CMakeLayersDlg::showTicked() {
    m_filling = true;
    m_layers->DeleteAllItems();
    for (const auto& l : StandardLayers())
        if (l.value) addLayerRow(l.id, l.layerName, l.layerColor, true);
    m_filling = false;
}

void CMakeLayersDlg::OnOK() {
    // The layer list may be showing one category; refilling it first brings the ticked layers of
    // all categories into the rows read below.
    showTicked();
    for (int row = 0; row < m_layers->GetItemCount(); ++row) {
        if (!m_layers->GetCheck(row)) continue;
        const std::string name = Trimmed(m_layers->GetItemText(row, 0));
        // A name met twice is made once, as the second search finds the layer just created.
        ResBuf found;
        // A layer the drawing has already stays as it is.
        if (name.empty() || sds::tblsearch("LAYER", name, false, found) == RTNORM) continue;
        // A layer's colour is 1 to 255; any other value the catalog holds
        // (256 is "by layer") gives the colour of a new layer, white.
        int color = dbops::LayerColorFromText(m_layers->GetItemText(row, 1));
        if (color < 1 || color > 255) color = 7;
        // Group 2 is the name, 70 the flags, 62 the colour and 6 the linetype.
        sds::entmake(ResBuf{sds::Item(0, "LAYER"), sds::Item(2, name), sds::Item(70, 0), sds::Item(62, color),
                            sds::Item(6, "Continuous")});
    }
    EndDialog(ui::IDOK);
}

}  // namespace tessel
