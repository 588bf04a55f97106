/*
 * Collects what is needed to publish the current drawing as a reference, then writes, stores and
 * marks it through m_maker. OnInitDialog binds the maker to the editor's database and fills the
 * layer grid, the two rule lists and the project tree, while the handlers wired in CreateControls
 * update the region, speciality, insertion point and rule lists as the user works. OnOK reads the
 * controls back, turns category and rule names into ids, and runs three steps in a fixed order:
 * the drawing copy, the database record, and the mark in the source drawing.
 */
#include "xrefs/make_xref_dlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

#include "cad/editor.h"
#include "dbops/sql/conn.h"
#include "dbops/templates/standard_layers.h"
#include "dbops/text/trims.h"
#include "dbops/xrefs/reference_drawings.h"
#include "layers/layer_type_dlg.h"
#include "ui/message_box.h"
#include "win/gbk.h"

namespace folio {

namespace {

// The box takes ownership of inner and becomes the parent of the widgets in it, so callers pass a
// layout that has no owner yet.
QGroupBox* group(const char* title, QLayout* inner) {
    auto* g = new QGroupBox(QString::fromUtf8(title));
    g->setLayout(inner);
    return g;
}

}  // namespace

CMakeXrefDlg::CMakeXrefDlg(ui::Wnd* parent) : CXrefToolDlg("CMakeXrefDlg", "参照生成工具", parent, false) {}

void CMakeXrefDlg::CreateControls() {
    // The tree and speciality pointers placed in the layout below must exist before they are
    // dereferenced, so this call stays first.
    CreateTrees();
    auto* lay = new QGridLayout(widget());
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QString::fromUtf8("参照名称：")));
    m_name = &Add<ui::Edit>(IDC_NAME);
    top->addWidget(m_name->widget(), 1);
    lay->addLayout(top, 0, 0, 1, 3);

    auto* trees = new QGridLayout;
    trees->addWidget(new QLabel(QString::fromUtf8("参与项目：")), 0, 0);
    trees->addWidget(m_projectTree->widget(), 1, 0);
    trees->addWidget(new QLabel(QString::fromUtf8("规划作图区域：")), 0, 1);
    trees->addWidget(m_regionTree->widget(), 1, 1);
    trees->addWidget(new QLabel(QString::fromUtf8("项目参与专业：")), 0, 2);
    trees->addWidget(m_specialities->widget(), 1, 2);
    lay->addLayout(trees, 1, 0, 1, 3);

    auto* point = new QHBoxLayout;
    point->addWidget(Add<ui::Button>(IDC_PICK, "拾取点(&K)").widget());
    // The labels' "&" marks the key that jumps to their edit.
    auto* xLabel = new QLabel(QString::fromUtf8("&X:"));
    m_x = &Add<ui::Edit>(IDC_X);
    xLabel->setBuddy(m_x->widget());
    point->addWidget(xLabel);
    point->addWidget(m_x->widget());
    auto* yLabel = new QLabel(QString::fromUtf8("&Y:"));
    m_y = &Add<ui::Edit>(IDC_Y);
    yLabel->setBuddy(m_y->widget());
    point->addWidget(yLabel);
    point->addWidget(m_y->widget());
    lay->addWidget(group("绑定插入点坐标", point), 2, 0);
    auto* version = new QVBoxLayout;
    version->addWidget(Add<ui::Button>(IDC_NEW, "新参照", ui::BS_AUTORADIOBUTTON).widget());
    version->addWidget(Add<ui::Button>(IDC_NEW_VERSION, "新版本参照", ui::BS_AUTORADIOBUTTON).widget());
    version->addWidget(Add<ui::Button>(IDC_OVERWRITE, "覆盖旧版本参照", ui::BS_AUTORADIOBUTTON).widget());
    lay->addWidget(group("版本控制", version), 2, 1);

    auto* layers = new QVBoxLayout;
    m_grid = &Add<ui::GridCtrl>(IDC_LAYER_GRID);
    layers->addWidget(m_grid->widget());
    auto* layerButtons = new QHBoxLayout;
    layerButtons->addWidget(Add<ui::Button>(IDC_SET_TYPE, "设置图层类别").widget());
    layerButtons->addWidget(Add<ui::Button>(IDC_SET_UNKNOWN, "设为未知类别").widget());
    layers->addLayout(layerButtons);
    lay->addWidget(group("图层管理", layers), 3, 0);

    auto* rules = new QGridLayout;
    rules->addWidget(new QLabel(QString::fromUtf8("所有依据：")), 0, 0);
    rules->addWidget(new QLabel(QString::fromUtf8("过滤依据：")), 0, 2);
    m_allRules = &Add<ui::ListBox>(IDC_ALL_RULES, ui::LBS_MULTIPLESEL);
    m_chosenRules = &Add<ui::ListBox>(IDC_CHOSEN_RULES, ui::LBS_MULTIPLESEL);
    rules->addWidget(m_allRules->widget(), 1, 0);
    auto* moves = new QVBoxLayout;
    // Spelling out std::pair in the first entry fixes the element type; the other braced entries
    // are converted to it.
    for (auto [id, text] : {std::pair{IDC_ADD, ">"}, {IDC_REMOVE, "<"}, {IDC_ADD_ALL, ">>"}, {IDC_REMOVE_ALL, "<<"}})
        moves->addWidget(Add<ui::Button>(id, text).widget());
    rules->addLayout(moves, 1, 1);
    rules->addWidget(m_chosenRules->widget(), 1, 2);
    lay->addWidget(group("依据", rules), 3, 1, 1, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Add<ui::Button>(IDC_PREVIEW, "预览参照").widget());
    buttons->addWidget(Add<ui::Button>(ui::IDOK, "生成参照").widget());
    buttons->addWidget(Add<ui::Button>(ui::IDCANCEL, "关闭").widget());
    lay->addLayout(buttons, 4, 0, 1, 3);
    widget()->resize(960, 680);

    OnNotify(IDC_REGION_TREE, ui::TVN_SELCHANGED, [this](ui::NotifyInfo& n) { OnRegionSelChanged(n); });
    OnNotify(IDC_SPECIALITY_LIST, ui::LBN_SELCHANGE, [this](ui::NotifyInfo&) {
        const int sel = m_specialities->GetCurSel();
        // A negative index means nothing is selected, and the last chosen speciality is then kept.
        if (sel >= 0) m_specialityId = static_cast<int>(m_specialities->GetItemData(sel));
    });
    OnCommand(IDC_PICK, [this] { PickPoint(); });
    OnCommand(IDC_ADD, [this] { MoveRules(*m_allRules, *m_chosenRules, false); });
    OnCommand(IDC_REMOVE, [this] { MoveRules(*m_chosenRules, *m_allRules, false); });
    OnCommand(IDC_ADD_ALL, [this] { MoveRules(*m_allRules, *m_chosenRules, true); });
    OnCommand(IDC_REMOVE_ALL, [this] { MoveRules(*m_chosenRules, *m_allRules, true); });
    // A double click moves the selected rules just as the single-arrow button does, so both go
    // through MoveRules.
    OnNotify(IDC_ALL_RULES, ui::LBN_DBLCLK, [this](ui::NotifyInfo&) { MoveRules(*m_allRules, *m_chosenRules, false); });
    OnNotify(IDC_CHOSEN_RULES, ui::LBN_DBLCLK,
             [this](ui::NotifyInfo&) { MoveRules(*m_chosenRules, *m_allRules, false); });
    OnNotify(IDC_ALL_RULES, ui::LBN_SELCHANGE, [this](ui::NotifyInfo&) { UpdateMoveButtons(); });
    OnNotify(IDC_CHOSEN_RULES, ui::LBN_SELCHANGE, [this](ui::NotifyInfo&) { UpdateMoveButtons(); });
    OnCommand(IDC_SET_UNKNOWN, [this] { SetSelectedCategories(dbops::kUnknownLayerType); });
    OnCommand(IDC_SET_TYPE, [this] {
        CLayerTypeDlg dlg(this);
        // Only a confirmed choice reaches the grid; leaving the type dialog any other way changes
        // no category.
        if (dlg.DoModal() == ui::IDOK) SetSelectedCategories(dlg.ChosenName());
    });
    OnCommand(IDC_PREVIEW, [this] { Tell("研发中......！"); });
}

void CMakeXrefDlg::Tell(const char* text) { ui::MessageBox(this, text, "提示信息", ui::MB_OK | ui::MB_ICONINFORMATION); }

// Each step that fails ends the filling early but still returns true, so the dialog opens with
// whatever was loaded up to then.
bool CMakeXrefDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    cad::Editor* ed = cad::Editor::current();
    // FillLayerGrid reads the layers through the maker, so the source database has to be set
    // before it runs.
    m_maker.SetSourceDatabase(ed ? ed->database() : nullptr);
    m_x->SetWindowText("0.0");
    m_y->SetWindowText("0.0");
    CheckRadioButton(IDC_NEW, IDC_OVERWRITE, IDC_NEW);
    // Without an editor or a drawing name the field starts empty, and OnOK refuses an empty name
    // until the user types one.
    std::string name = ed ? ed->sysvars().getString("DWGNAME").value_or("") : "";
    // The file name without its extension ("." and the three letters after it).
    if (const size_t dot = name.find('.'); dot != std::string::npos) name.erase(dot, 4);
    m_name->SetWindowText(name);
    if (!FillLayerGrid()) return true;
    std::vector<std::string> others, defaults;
    auto conn = dbops::Conn::PerCall();
    if (!dbops::GetXrefGistList(conn, 0, others, defaults)) return true;
    for (const auto& r : others) m_allRules->AddString(r);
    // The default rules start on the chosen side, so they are applied unless the user moves them
    // back.
    for (const auto& r : defaults) m_chosenRules->AddString(r);
    if (!LoadProjectTree()) return true;
    // This waits until both lists are filled, because the button states depend on their counts.
    UpdateMoveButtons();
    return true;
}

// Rebuilds the grid with one row per layer, sorted by category. It returns false if the layer
// names or their categories cannot be read, leaving only the header row.
bool CMakeXrefDlg::FillLayerGrid() {
    m_grid->DeleteAllItems();
    m_grid->SetColumnCount(2);
    // Row 0 is the fixed header, so layers start at row 1; OnOK and SetSelectedCategories loop
    // from 1 for that reason.
    m_grid->SetRowCount(1);
    m_grid->SetFixedRowCount(1);
    m_grid->SetFixedColumnCount(1);
    m_grid->SetColumnWidth(0, 163);
    m_grid->SetColumnWidth(1, 200);
    m_grid->SetItemText(0, 0, "图层名称");
    m_grid->SetItemText(0, 1, "所属图层类别");
    std::vector<std::string> layers, categories;
    if (!m_maker.GetLayerNames(layers)) return false;
    auto conn = dbops::Conn::PerCall();
    if (!dbops::GetLayerTypeOfLayer(conn, layers, categories)) return false;
    std::vector<std::string> options, remarks;
    std::vector<unsigned> ids;
    // The list already ends with the unknown category.
    dbops::GetLayerTypeList(conn, options, ids, remarks);
    // The empty test guards back(), and appending only when the last entry differs avoids listing
    // the unknown category twice at the end.
    if (options.empty() || options.back() != dbops::kUnknownLayerType) options.emplace_back(dbops::kUnknownLayerType);
    // Indices are sorted instead of the names, so each layer stays paired with its category. With
    // layers A, B, C in categories 2, 1, 2 the order becomes 1, 0, 2: B comes first, and the
    // stable sort keeps A ahead of C.
    std::vector<size_t> order(layers.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return win::gbkCompare(categories[a], categories[b]) < 0; });
    for (size_t i : order) {
        const int row = m_grid->InsertRow(layers[i]);
        // The flag is added to the existing state. The name must not be edited, because OnOK reads
        // it back as the layer's identity.
        m_grid->SetItemState(row, 0, m_grid->GetItemState(row, 0) | ui::GVIS_READONLY);
        m_grid->SetCellType(row, 1, ui::GridCellType::Combo);
        m_grid->SetCellOptions(row, 1, options, true);
        m_grid->SetItemText(row, 1, categories[i]);
    }
    return true;
}

void CMakeXrefDlg::LoadRegionTree() {
    // Reset before the first region is chosen, so that its point shows.
    m_x->SetWindowText("0.0");
    m_y->SetWindowText("0.0");
    CXrefToolDlg::LoadRegionTree();
}

// Takes over the newly selected region and shows its insertion point, replacing whatever was typed
// or picked before. The root entry is not a region, so it is refused and m_regionId stays as it
// was.
void CMakeXrefDlg::OnRegionSelChanged(ui::NotifyInfo& info) {
    int image = 0, selected = 0;
    m_regionTree->GetItemImage(info.hItem, image, selected);
    if (image == kRootImage) {
        Tell("请选择项目区域！");
        ui::HTREEITEM current = nullptr;
        m_regions.GetTreeItem(m_regionId, &current);
        // The selection goes back to the previous region only if there is one: an id of 0 means
        // none was chosen yet, and reselecting the clicked item would achieve nothing.
        if (current && current != info.hItem && m_regionId != 0) m_regionTree->SelectItem(current);
        return;
    }
    m_regionId = static_cast<int>(m_regionTree->GetItemData(info.hItem));
    // Both start at zero so that the edits get a defined value even if the lookup writes nothing.
    double x = 0, y = 0;
    m_regions.GetInsertPoint(m_regionId, &x, &y);
    m_x->SetWindowText(FixedThree(x));
    m_y->SetWindowText(FixedThree(y));
}

void CMakeXrefDlg::PickPoint() {
    cad::Editor* ed = cad::Editor::current();
    cad::Point3d p{0, 0, 0};
    // The dialog steps aside while the user points into the drawing.
    ShowWindow(ui::SW_HIDE);
    if (ed) {
        ed->initGet(0);
        // A cancelled or failed pick resets the point to the origin, and the edits then show zero,
        // not their former values.
        if (ed->getPoint("\n请点选绑定引用参照图的插入点：", nullptr, p) != cad::RTNORM) p = {0, 0, 0};
    }
    // Every path must reach this call, or the dialog would stay hidden while still running.
    ShowWindow(ui::SW_SHOW);
    m_x->SetWindowText(FixedThree(p.x));
    m_y->SetWindowText(FixedThree(p.y));
}

// Moves all rules, or just the selected ones, to the end of the other list. An empty selection
// moves nothing.
void CMakeXrefDlg::MoveRules(ui::ListBox& from, ui::ListBox& to, bool all) {
    std::vector<int> picked;
    if (all) {
        for (int i = 0; i < from.GetCount(); ++i) picked.push_back(i);
    } else {
        picked = from.GetSelItems();
    }
    // All texts are copied before anything is deleted, while the collected indices still match the
    // list.
    for (int i : picked) to.AddString(from.GetText(i));
    // Deleting from the highest index down keeps the remaining ones valid: for picks 1 and 3,
    // removing 3 first leaves 1 in place, whereas removing 1 first would shift 3 to 2. This relies
    // on picked being in ascending order.
    for (auto it = picked.rbegin(); it != picked.rend(); ++it) from.DeleteString(*it);
    UpdateMoveButtons();
}

// The double arrows need a non-empty source list, the single arrows a selection in it. It must run
// after each change of content or selection.
void CMakeXrefDlg::UpdateMoveButtons() {
    EnableDlgItem(IDC_ADD_ALL, m_allRules->GetCount() > 0);
    EnableDlgItem(IDC_REMOVE_ALL, m_chosenRules->GetCount() > 0);
    EnableDlgItem(IDC_REMOVE, m_chosenRules->GetSelCount() > 0);
    EnableDlgItem(IDC_ADD, m_allRules->GetSelCount() > 0);
}

void CMakeXrefDlg::SetSelectedCategories(const std::string& name) {
    for (int row = 1; row < m_grid->GetRowCount(); ++row)
        if (m_grid->IsCellSelected(row, 1)) m_grid->SetItemText(row, 1, name);
    m_grid->Refresh();
}

// Every check that fails reports its message and returns with the dialog still open, so the user
// can correct the input and try again.
void CMakeXrefDlg::OnOK() {
    const std::string name = dbops::TrimWhiteSpace(m_name->GetWindowText());
    if (name.empty()) return Tell("生成的参照名称不能为空！");
    std::vector<std::string> layers, categories;
    // Names and categories are gathered in the same row order, so entry i of both vectors
    // describes one layer.
    for (int row = 1; row < m_grid->GetRowCount(); ++row) {
        layers.push_back(m_grid->GetItemText(row, 0));
        categories.push_back(m_grid->GetItemText(row, 1));
    }
    std::vector<unsigned> categoryIds;
    {
        // The inner braces end this connection object's life before the next step, so it is not
        // held while the drawing is written.
        auto conn = dbops::Conn::PerCall();
        if (!dbops::GetLayerTypeId(conn, categories, categoryIds)) return Tell("获取图层类型ID值失败！");
    }
    std::vector<std::string> ruleNames, ruleNumbers;
    for (int i = 0; i < m_chosenRules->GetCount(); ++i) ruleNames.push_back(m_chosenRules->GetText(i));
    std::vector<unsigned> ruleIds;
    {
        auto conn = dbops::Conn::PerCall();
        // One lookup yields two results: the numbers select the filters to run on the copy, and
        // the ids are stored with the record.
        if (!dbops::GetXrefGist(conn, ruleNames, ruleNumbers, ruleIds)) return Tell("获取过滤依据编号失败！");
    }
    std::string path;
    // This must precede InsertCADXref, which takes the file path that the maker sets here.
    if (!m_maker.MakeXrefDrawing(ruleNumbers, path)) return Tell("处理参照删除依据失败！");
    m_maker.m_xrefId = m_xrefId;
    m_maker.m_version = m_xrefVersion;
    m_maker.m_projectId = m_projectId;
    m_maker.m_regionId = m_regionId;
    m_maker.m_specialtyId = m_specialityId;
    m_maker.m_name = name;
    // strtod reads the leading number and yields 0 for text that has none, so an empty edit counts
    // as 0.
    m_maker.m_insertX = std::strtod(m_x->GetWindowText().c_str(), nullptr);
    m_maker.m_insertY = std::strtod(m_y->GetWindowText().c_str(), nullptr);
    m_maker.m_layerNames = layers;
    m_maker.m_layerTypes = categoryIds;
    m_maker.m_deletedGistIds = ruleIds;
    int storedId = 0;
    if (!InsertCADXref(&m_maker, &storedId)) return Tell("上传参照图到服务器失败！");
    // The mark names the reference just stored, not the 0 that asked for it.
    if (m_maker.WriteXrefAttributes(storedId, m_xrefVersion, m_projectId, m_regionId, m_specialityId)) {
        Tell("生成参照图成功！");
        // The dialog closes with IDOK only once the reference is both stored and marked.
        EndDialog(ui::IDOK);
    }
}

}  // namespace folio
