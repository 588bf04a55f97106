/*
 * Keeps the designer's ticks in StandardLayerList rather than in the list controls, so they
 * survive a switch of category. Opening the dialog reloads that list; a click on a category then
 * queries its layers and takes each check from the shared list, and a changed check is written
 * back by layer id. OnOK gathers the ticked layers of all categories and creates those the drawing
 * lacks. Code that refills rows sets m_filling meanwhile, so that the change handlers do not take
 * the filling for the user's clicks.
 */
#include "layers/make_layers_dlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QPixmap>
#include <QVBoxLayout>

#include "cad/editor.h"
#include "cad/view.h"
#include "dbops/sql/conn.h"
#include "dbops/templates/layer_colors.h"
#include "dbops/templates/standard_layers.h"
#include "dbops/text/trims.h"
#include "ui/controls.h"
#include "ui/message_box.h"

namespace folio {

namespace {


// The check state sits in the state-image bits; the mask drops the others, such as selection,
// before the comparison.
bool checkedState(unsigned state) { return (state & ui::LVIS_STATEIMAGEMASK) == ui::LVIS_CHECKED; }

}  // namespace

// One list for the whole process, built at the first call; its ticks last until OnInitDialog
// clears it.
std::vector<LayerItem>& StandardLayerList() {
    static std::vector<LayerItem> layers;
    return layers;
}

// Images are appended in the order of LayerSwatchColors, so the image list must be empty
// beforehand for the swatch indexes to match.
void AddColorSwatches(ui::ImageList& images) {
    for (int c : dbops::LayerSwatchColors()) images.Add(QIcon(cad::aciSwatch(c, 14, 16)));
}

CMakeLayersDlg::CMakeLayersDlg(ui::Wnd* parent) : Dialog("CMakeLayersDlg", "生成规范图层", parent) {}

void CMakeLayersDlg::CreateControls() {
    auto* lay = new QGridLayout(widget());
    const unsigned style = ui::LVS_SHOWSELALWAYS | ui::LVS_SINGLESEL;
    m_categoryList = &Add<CLayerCheckListCtrl>(IDC_CATEGORY_LIST, style);
    m_layerList = &Add<CLayerCheckListCtrl>(IDC_LAYER_LIST, style);
    auto* categories = new QGroupBox(QString::fromUtf8("图层类别"));
    (new QVBoxLayout(categories))->addWidget(m_categoryList->widget());
    auto* layers = new QGroupBox(QString::fromUtf8("选择图层"));
    (new QVBoxLayout(layers))->addWidget(m_layerList->widget());
    lay->addWidget(categories, 0, 0);
    lay->addWidget(layers, 0, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Add<ui::Button>(IDC_SHOW_SELECTED, "选中图层").widget());
    buttons->addStretch(1);
    buttons->addWidget(Add<ui::Button>(ui::IDOK, "生成").widget());
    buttons->addWidget(Add<ui::Button>(ui::IDCANCEL, "关闭").widget());
    lay->addLayout(buttons, 1, 0, 1, 2);
    // Both columns of the layer list in view: name (150) and colour (65).
    lay->setColumnStretch(0, 2);
    lay->setColumnStretch(1, 3);
    widget()->resize(600, 420);
    OnNotify(IDC_CATEGORY_LIST, ui::NM_CLICK, [this](ui::NotifyInfo&) { OnCategoryClick(); });
    OnNotify(IDC_CATEGORY_LIST, ui::LVN_ITEMCHANGED, [this](ui::NotifyInfo& n) { OnCategoryChanged(n); });
    OnNotify(IDC_CATEGORY_LIST, ui::LVN_COLUMNCLICK, [this](ui::NotifyInfo&) { OnCategoryHeaderClick(); });
    OnNotify(IDC_LAYER_LIST, ui::LVN_ITEMCHANGED, [this](ui::NotifyInfo& n) { OnLayerChanged(n); });
    OnNotify(IDC_LAYER_LIST, ui::LVN_COLUMNCLICK, [this](ui::NotifyInfo&) { OnLayerHeaderClick(); });
    OnCommand(IDC_SHOW_SELECTED, [this] { ShowSelectedLayers(); });
}

bool CMakeLayersDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    auto& list = StandardLayerList();
    list.clear();
    std::vector<dbops::LayerRow> rows;
    {
        // The inner block ends this connection before Sort below opens one of its own.
        auto conn = dbops::Conn::PerCall();
        dbops::getlayinfo(conn, rows);
    }
    // Each layer starts unticked, whatever was picked at an earlier opening.
    for (const auto& r : rows) list.push_back({r.id, r.layerName, r.layerColor, 0});
    const unsigned ex = ui::LVS_EX_CHECKBOXES | ui::LVS_EX_FULLROWSELECT;
    m_categoryList->SetExtendedStyle(ex);
    m_categoryList->InsertColumn(0, "图层类别", ui::LVCFMT_LEFT, 140);
    m_layerList->SetExtendedStyle(ex | ui::LVS_EX_SUBITEMIMAGES);
    m_layerList->InsertColumn(0, "图层名称", ui::LVCFMT_LEFT, 150);
    m_layerList->InsertColumn(1, "颜色", ui::LVCFMT_LEFT, 65);
    m_filling = true;
    // The first fill is unordered: the categories come as the server gives them, though the arrow
    // already shows ascending.
    m_categoryList->Sort(0, true, true);
    m_filling = false;
    AddColorSwatches(m_images);
    m_layerList->SetImageList(&m_images);
    return true;
}

// The pointer leads into the shared vector and holds only until that is cleared or grows; null for
// an id the list does not have.
LayerItem* CMakeLayersDlg::FindLayer(int id) {
    for (auto& l : StandardLayerList())
        if (l.id == id) return &l;
    return nullptr;
}

// Appends at the end and stores the layer id as item data, by which the change handlers find the
// layer again. Callers set m_filling first, because SetCheck here would otherwise count as a
// user's tick.
void CMakeLayersDlg::AddLayerRow(int id, const std::string& name, int color, bool checked) {
    const int row = m_layerList->InsertItem(m_layerList->GetItemCount(), name);
    m_layerList->SetItemData(row, id);
    m_layerList->SetItemText(row, 1, dbops::LayerColorText(color));
    m_layerList->SetItemImage(row, 1, dbops::LayerSwatchIndex(color));
    m_layerList->SetCheck(row, checked);
}

void CMakeLayersDlg::LoadCategoryLayers(int category) {
    m_filling = true;
    m_layerList->DeleteAllItems();
    std::vector<dbops::LayerListRow> rows;
    auto conn = dbops::Conn::PerCall();
    const bool read = dbops::getlayerlist(conn, rows, category, m_layerAscending, m_layerFirstLoad);
    if (!read) {
        // Released before the early return, or OnLayerChanged would ignore the user's later ticks.
        m_filling = false;
        ui::MessageBox(this, "读取图层失败", "提示", ui::MB_OK | ui::MB_ICONINFORMATION);
        return;
    }
    for (const auto& r : rows) {
        const LayerItem* item = FindLayer(r.id);
        // The check comes from the shared list, so ticks made earlier in this category show again;
        // a layer unknown there appears unticked.
        AddLayerRow(r.id, r.layerName, r.layerColor, item && item->checked);
    }
    m_filling = false;
}

void CMakeLayersDlg::OnCategoryClick() {
    int row = m_categoryList->GetLastCheckedItem();
    // A press on a check box need not select its row, so the row of the box goes before the
    // selected one.
    if (row < 0) row = m_categoryList->GetNextSelectedItem();
    if (row < 0) return;
    m_curCategory = static_cast<int>(m_categoryList->GetItemData(row));
    m_curCheck = m_categoryList->GetCheck(row) ? 1 : 0;
    LoadCategoryLayers(m_curCategory);
}

void CMakeLayersDlg::OnCategoryChanged(ui::NotifyInfo& info) {
    if (m_filling || info.item < 0) return;
    const unsigned oldCheck = info.oldState & ui::LVIS_STATEIMAGEMASK;
    const unsigned newCheck = info.newState & ui::LVIS_STATEIMAGEMASK;
    // The notification also comes for selection changes; equal check bits mean that no box was
    // toggled.
    if (oldCheck == newCheck) return;
    const bool on = checkedState(info.newState);
    const int category = static_cast<int>(m_categoryList->GetItemData(info.item));
    std::vector<dbops::LayerListRow> rows;
    auto conn = dbops::Conn::PerCall();
    // Ticking a category applies to its layers even when they are not on display, hence the query
    // instead of a walk over the shown rows. The order asked for is of no matter here.
    if (!dbops::getlayerlist(conn, rows, category, true, true)) return;
    for (const auto& r : rows) {
        if (LayerItem* item = FindLayer(r.id)) item->checked = on ? 1 : 0;
        // The shown row follows the shared list. OnLayerChanged may answer this with the same
        // value, which changes nothing.
        if (const int shown = m_layerList->FindItemByData(r.id); shown >= 0) m_layerList->SetCheck(shown, on);
    }
}

void CMakeLayersDlg::OnLayerChanged(ui::NotifyInfo& info) {
    if (m_filling || info.item < 0) return;
    if ((info.oldState & ui::LVIS_STATEIMAGEMASK) == (info.newState & ui::LVIS_STATEIMAGEMASK)) return;
    if (LayerItem* item = FindLayer(static_cast<int>(m_layerList->GetItemData(info.item))))
        item->checked = checkedState(info.newState) ? 1 : 0;
}

void CMakeLayersDlg::OnLayerHeaderClick() {
    // The first click keeps the server's order; later ones sort by name.
    m_layerAscending = !m_layerAscending;
    m_layerList->SetSortArrow(0, m_layerAscending);
    // Before a category was clicked only the arrow and the flags change.
    if (m_curCategory >= 0) LoadCategoryLayers(m_curCategory);
    m_layerFirstLoad = false;
}

void CMakeLayersDlg::OnCategoryHeaderClick() {
    m_filling = true;
    // The first click turns the arrow to descending but keeps the server's order; the second sorts
    // by name ascending, the third descending.
    m_categoryList->Sort(0, !m_categoryList->IsAscending(), m_categoryFirstLoad);
    m_filling = false;
    m_categoryFirstLoad = false;
}

// Replaces the rows with the ticked layers of all categories; m_curCategory stays, so a click on
// the header brings that category's layers back.
void CMakeLayersDlg::ShowSelectedLayers() {
    m_filling = true;
    m_layerList->DeleteAllItems();
    for (const auto& l : StandardLayerList())
        if (l.checked) AddLayerRow(l.id, l.layerName, l.layerColor, true);
    m_filling = false;
}

void CMakeLayersDlg::OnOK() {
    // Done first, because the loop below reads the rows of the control, which until now may show a
    // single category.
    ShowSelectedLayers();
    cad::Editor* ed = cad::Editor::current();
    cad::Database* db = ed ? ed->database() : nullptr;
    if (db) {
        bool added = false;
        for (int row = 0; row < m_layerList->GetItemCount(); ++row) {
            if (!m_layerList->GetCheck(row)) continue;
            // The colour is read back from the cell text that AddLayerRow wrote with
            // LayerColorText, so the two conversions must stay inverse to each other.
            const int color = dbops::LayerColorFromText(m_layerList->GetItemText(row, 1));
            const std::string name = dbops::TrimBlanksAndTabs(m_layerList->GetItemText(row, 0));
            // A layer the drawing has already keeps what it is.
            if (name.empty() || db->layer(name)) continue;
            if (cad::LayerTableRecord* layer = db->addLayer(name)) {
                layer->color = color;
                added = true;
            }
        }
        // The drawing counts as modified only when a layer was really added.
        if (added) ed->markModified();
    }
    // Without a current drawing the dialog closes all the same, having created nothing.
    EndDialog(ui::IDOK);
}

}  // namespace folio
