#include "review/get_audit_dwg_dlg.h"

#include <QGridLayout>
#include <QLabel>

#include "cad/editor.h"
#include "query/project_trees.h"
#include "query/review_records.h"
#include "review/review_icons.h"
#include "review/review_marks.h"
#include "review/review_references.h"
#include "shell/build.h"
#include "shell/login_values.h"
#include "ui/message_box.h"

namespace folio {

namespace {
constexpr int kRootImage = 4;
constexpr int kNotAssignedImage = 3;
}  // namespace

CGetAuditDwg::CGetAuditDwg(ui::Wnd* parent) : Dialog("CGetAuditDwg", "选取待批注图档", parent) {}

void CGetAuditDwg::CreateControls() {
    auto* lay = new QGridLayout(widget());
    m_tree = &Add<ui::TreeCtrl>(IDC_PROJECT_TREE, ui::TVS_HASLINES | ui::TVS_HASBUTTONS | ui::TVS_LINESATROOT |
                                                       ui::TVS_SHOWSELALWAYS);
    lay->addWidget(m_tree->widget(), 0, 0, 3, 1);
    lay->addWidget(new QLabel(QString::fromUtf8("校审级别")), 0, 1);
    m_level = &Add<ui::ComboBox>(IDC_LEVEL, ui::CBS_DROPDOWNLIST);
    lay->addWidget(m_level->widget(), 0, 2);
    m_list = &Add<ui::ListCtrl>(IDC_DWG_LIST, ui::LVS_SINGLESEL | ui::LVS_SHOWSELALWAYS);
    lay->addWidget(m_list->widget(), 1, 1, 1, 3);
    lay->addWidget(Add<ui::Button>(ui::IDOK, "确定").widget(), 2, 2);
    lay->addWidget(Add<ui::Button>(ui::IDCANCEL, "关闭").widget(), 2, 3);
    lay->setColumnStretch(1, 1);
    widget()->resize(760, 420);
    OnNotify(IDC_PROJECT_TREE, ui::TVN_SELCHANGED, [this](ui::NotifyInfo& n) { OnTreeSelChanged(n); });
    OnNotify(IDC_LEVEL, ui::CBN_SELCHANGE, [this](ui::NotifyInfo&) { LoadList(); });
}

bool CGetAuditDwg::OnInitDialog() {
    Dialog::OnInitDialog();
    AddProjectTreeIcons(m_images);
    m_tree->SetImageList(&m_images);
    m_root = m_tree->InsertItem("项目结构树", kRootImage, kRootImage);
    m_tree->SetItemData(m_root, 0);
    m_userId = ReadUID();
    if (!GetUserProjectTree(m_userId, &m_projects)) return true;
    // The array stands in parent order: each node goes under the item its
    // parent was given, the top ones under the root.
    m_projects.SetTreeItem(0, m_root);
    ui::HTREEITEM first = nullptr;
    for (int i = 0; i < m_projects.GetCount(); ++i) {
        const ProjectNode node = m_projects.GetAt(i);
        ui::HTREEITEM item = m_tree->InsertItem(node.name, node.status, node.status, node.hParentItem);
        m_tree->SetItemData(item, node.id);
        m_projects.SetTreeItem(node.id, item);
        if (node.hParentItem != ui::TVI_ROOT) m_tree->Expand(node.hParentItem, ui::TVE_EXPAND);
        if (!first && node.status != kNotAssignedImage) first = item;
    }
    std::vector<std::string> names;
    std::vector<unsigned> levels;
    const bool levelsRead = GetRequiredAndName(names, levels);
    if (levelsRead) {
        for (size_t i = 0; i < names.size(); ++i) m_level->SetItemData(m_level->AddString(names[i]), levels[i]);
        if (!names.empty()) m_level->SetCurSel(0);
    }
    m_list->SetExtendedStyle(ui::LVS_EX_GRIDLINES | ui::LVS_EX_FULLROWSELECT);
    const struct {
        const char* heading;
        int width;
    } columns[] = {{"序号", 40}, {"图别", 50}, {"图号", 60}, {"图名", 120}, {"设计人", 60}, {"更新日期", 120}};
    for (int c = 0; c < 6; ++c) m_list->InsertColumn(c, columns[c].heading, ui::LVCFMT_LEFT, columns[c].width);
    if (first) m_tree->SelectItem(first);
    return true;
}

void CGetAuditDwg::OnTreeSelChanged(ui::NotifyInfo& info) {
    int image = 0, selected = 0;
    m_tree->GetItemImage(info.hItem, image, selected);
    if (image == kNotAssignedImage || image == kRootImage) {
        // Not a project to choose: back to the one chosen before.
        ui::HTREEITEM previous = nullptr;
        m_projects.GetTreeItem(static_cast<int>(m_projectId), &previous);
        if (previous && previous != info.hItem && m_projectId != 0) m_tree->SelectItem(previous);
        return;
    }
    m_projectId = static_cast<unsigned>(m_tree->GetItemData(info.hItem));
    LoadList();
}

void CGetAuditDwg::LoadList() {
    if (!m_tree->GetSelectedItem() || m_projectId == 0) return;
    ui::WaitCursor wait;
    const int sel = m_level->GetCurSel();
    const int level = sel >= 0 ? static_cast<int>(m_level->GetItemData(sel)) : 0;
    AuditDwgList found;
    if (!GetMyAuditDwgList(m_userId, static_cast<int>(m_projectId), level, found)) {
        ui::MessageBox(this, "获取待较审图档失败", "提示信息", ui::MB_OK);
        return;
    }
    m_list->DeleteAllItems();
    for (size_t i = 0; i < found.fids.size(); ++i) {
        const int row = m_list->InsertItem(static_cast<int>(i), std::to_string(i + 1));
        auto at = [&](const std::vector<std::string>& v) { return i < v.size() ? v[i] : std::string(); };
        m_list->SetItemText(row, 1, at(found.categories));
        m_list->SetItemText(row, 2, at(found.numbers));
        m_list->SetItemText(row, 3, at(found.names));
        m_list->SetItemText(row, 4, at(found.designers));
        m_list->SetItemText(row, 5, at(found.dates));
        m_list->SetItemData(row, found.fids[i]);
    }
    if (m_list->GetItemCount() > 0) {
        m_list->SetItemSelected(0, true);
        m_list->SetFocusItem(0);
    }
}

void CGetAuditDwg::OnOK() {
    const int row = m_list->GetNextSelectedItem();
    if (row < 0) {
        ui::MessageBox(this, "请选择待较审的设计图档！", "提示信息", ui::MB_OK | ui::MB_ICONINFORMATION);
        return;
    }
    const long fid = static_cast<long>(m_list->GetItemData(row));
    const int sel = m_level->GetCurSel();
    const int level = sel >= 0 ? static_cast<int>(m_level->GetItemData(sel)) : 0;
    if (CheckAuditedBefor(m_userId, static_cast<int>(fid), level) &&
        ui::MessageBox(this,
                       "您已经对这张设计图进行校审过，请从本机中或工作台中打开继续校审，否则之前的校审内容将被覆盖，"
                       "是否继续？",
                       "提示信息", ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES)
        return;
    cad::Editor* ed = cad::Editor::current();
    if (!ed || !ed->database()) return;
    RemoveReviewMarks(*ed->database());
    const bool notice = ThisBuild().reviewAttachNotice;
    const bool attached = AttachReviewReference(*ed, fid, kDesignLevel, true);
    if (notice) {
        if (!attached) ed->print("您所校审的是系统不兼容的文件\n");
        else ed->command({"zoom", "e"});
    }
    WriteReviewMark(*ed->database(), kReviewLevelKey, level);
    if (!notice) ed->command({"zoom", "e"});
    EndDialog(ui::IDOK);
}

}  // namespace folio
