/*
 * Builds and fills a dialog that lists stored reference drawings with their names and insertion
 * points. CreateControls lays out the inherited project, region and speciality pickers beside a
 * list and a layer grid; OnInitDialog then loads the project tree, adds the list columns and calls
 * LoadXrefList. That method queries by the ids the base class holds and rebuilds the list from
 * scratch.
 */
#include "xrefs/get_xref_dlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "dbops/sql/conn.h"
#include "dbops/xrefs/reference_drawings.h"
#include "ui/message_box.h"

namespace folio {

CGetXrefDlg::CGetXrefDlg(ui::Wnd* parent) : CXrefToolDlg("CGetXrefDlg", "引用参照工具", parent, true) {}

void CGetXrefDlg::CreateControls() {
    // CreateTrees must come first, since the layout below dereferences the tree and speciality
    // pointers, which nothing else here sets.
    CreateTrees();
    auto* lay = new QGridLayout(widget());
    lay->addWidget(new QLabel(QString::fromUtf8("参与项目：")), 0, 0);
    lay->addWidget(m_projectTree->widget(), 1, 0);
    lay->addWidget(new QLabel(QString::fromUtf8("规划作图区域：")), 0, 1);
    lay->addWidget(m_regionTree->widget(), 1, 1);
    auto* specGroup = new QGroupBox(QString::fromUtf8("项目参与专业"));
    (new QVBoxLayout(specGroup))->addWidget(m_specialities->widget());
    lay->addWidget(specGroup, 1, 2);
    auto* listGroup = new QGroupBox(QString::fromUtf8("待引用参照图"));
    m_xrefs = &Add<ui::ListCtrl>(IDC_XREF_LIST, ui::LVS_SINGLESEL | ui::LVS_SHOWSELALWAYS);
    (new QVBoxLayout(listGroup))->addWidget(m_xrefs->widget());
    lay->addWidget(listGroup, 2, 0, 1, 2);
    auto* gridBox = new QVBoxLayout;
    gridBox->addWidget(new QLabel(QString::fromUtf8("图层管理：")));
    m_layers = &Add<ui::GridCtrl>(IDC_LAYER_GRID);
    gridBox->addWidget(m_layers->widget());
    lay->addLayout(gridBox, 2, 2);
    auto* buttons = new QHBoxLayout;
    const struct {
        int id;
        const char* text;
    } list[] = {{1120, "开"}, {1121, "关"}, {1122, "全开"}, {1123, "全关"}, {IDC_PREVIEW, "预览参照"},
                {ui::IDOK, "引用参照"}, {ui::IDCANCEL, "关闭"}};
    for (const auto& b : list) buttons->addWidget(Add<ui::Button>(b.id, b.text).widget());
    lay->addLayout(buttons, 3, 0, 1, 3);
    widget()->resize(900, 560);
    OnCommand(IDC_PREVIEW, [this] { ui::MessageBox(this, "研发中......！", "提示信息", ui::MB_OK | ui::MB_ICONINFORMATION); });
    for (int id : {1120, 1121, 1122, 1123}) OnCommand(id, [] {});
}

bool CGetXrefDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    // Without a project tree the dialog still opens, but its list gets neither columns nor rows.
    if (!LoadProjectTree()) return true;
    m_xrefs->SetExtendedStyle(ui::LVS_EX_GRIDLINES | ui::LVS_EX_FULLROWSELECT);
    const struct {
        const char* heading;
        int width;
    } columns[] = {{"序号", 50}, {"名称", 270}, {"插入点X坐标", 100}, {"插入点Y坐标", 100}};
    // LoadXrefList writes its texts by these same indices 0 to 3, so the column order must match
    // it.
    for (int c = 0; c < 4; ++c) m_xrefs->InsertColumn(c, columns[c].heading, ui::LVCFMT_LEFT, columns[c].width);
    LoadXrefList();
    return true;
}

void CGetXrefDlg::LoadXrefList() {
    m_xrefs->DeleteAllItems();
    std::vector<unsigned> ids;
    std::vector<std::string> names;
    std::vector<double> xs, ys;
    auto conn = dbops::Conn::PerCall();
    // A failed query leaves the list empty, because the old rows are already gone.
    if (!dbops::GetCADXrefList(conn, m_projectId, m_regionId, m_specialityId, ids, names, xs, ys)) return;
    // The four vectors run in parallel, so names, xs and ys must be at least as long as ids.
    for (size_t i = 0; i < ids.size(); ++i) {
        const int row = m_xrefs->InsertItem(static_cast<int>(i), std::to_string(i + 1));
        m_xrefs->SetItemText(row, 1, names[i]);
        m_xrefs->SetItemText(row, 2, FixedThree(xs[i]));
        m_xrefs->SetItemText(row, 3, FixedThree(ys[i]));
        // Column 0 shows only the position, "1" for the first row, so the drawing's id is kept as
        // item data.
        m_xrefs->SetItemData(row, ids[i]);
    }
}

}  // namespace folio
