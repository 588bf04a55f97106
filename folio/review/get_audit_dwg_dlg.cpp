/*
 * Lets the reviewer choose a design drawing by project and review level and attaches it to the
 * open drawing. OnInitDialog builds the project tree, the levels and the list columns, then
 * selects a first project. That selection, a later one, or a change of level runs LoadList, which
 * queries with m_userId, m_projectId and the level. OnOK clears the old review marks, attaches the
 * chosen drawing, writes the level mark and links the reviewer to the drawing, in that order.
 */
#include "review/get_audit_dwg_dlg.h"

#include <QGridLayout>
#include <QLabel>

#include "cad/editor.h"
#include "query/project_trees.h"
#include "query/review_records.h"
#include "review/review_icons.h"
#include "review/review_marks.h"
#include "review/review_references.h"
#include "reviewui/review_lists.h"
#include "shell/build.h"
#include "shell/login_values.h"
#include "ui/message_box.h"

namespace folio {

namespace {
// Both numbers are image indexes that also serve as state: OnTreeSelChanged tells a project that
// may be chosen from one that may not by the image of its item. Changing the order of the icons
// therefore changes what can be selected.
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
    // Without a project tree the dialog still opens, with the root item alone; the levels and list
    // columns are not set up.
    if (!GetUserProjectTree(m_userId, &m_projects)) return true;
    // The array stands in parent order: each node goes under the item its
    // parent was given, the top ones under the root.
    m_projects.SetTreeItem(0, m_root);
    ui::HTREEITEM first = nullptr;
    for (int i = 0; i < m_projects.GetCount(); ++i) {
        const ProjectNode node = m_projects.GetAt(i);
        ui::HTREEITEM item = m_tree->InsertItem(node.name, node.status, node.status, node.hParentItem);
        // The id stored here becomes m_projectId on selection. The root carries 0, which LoadList
        // takes as no project chosen.
        m_tree->SetItemData(item, node.id);
        m_projects.SetTreeItem(node.id, item);
        // Expanding waits until the child is in, since a tree item without children has nothing to
        // expand.
        if (node.hParentItem != ui::TVI_ROOT) m_tree->Expand(node.hParentItem, ui::TVE_EXPAND);
        if (!first && node.status != kNotAssignedImage) first = item;
    }
    std::vector<std::string> names;
    std::vector<unsigned> levels;
    if (GetRequiredAndName(names, levels)) reviewui::ListReviewLevels(*m_level, names, levels);
    reviewui::AddAuditDrawingColumns(*m_list);
    // Comes last because the selection notice leads to LoadList, which needs the levels and the
    // columns. If no project is assigned to the user, nothing is selected here.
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
        // m_projectId still holds the last accepted project at this point. With 0 there is none to
        // return to, and the test against info.hItem keeps the handler from selecting the same
        // item again.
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
    // Without a selected level the query runs with level 0; OnOK uses the same rule, so the list
    // and the mark agree.
    const int level = sel >= 0 ? static_cast<int>(m_level->GetItemData(sel)) : 0;
    AuditDwgList found;
    if (!GetMyAuditDwgList(m_userId, static_cast<int>(m_projectId), level, found)) {
        // The rows shown before stay in the list when the query fails.
        ui::MessageBox(this, "获取待较审图档失败", "提示信息", ui::MB_OK);
        return;
    }
    reviewui::ShowAuditDrawings(*m_list, reviewui::AuditDrawingRowsOf(found));
}

void CGetAuditDwg::OnOK() {
    long fid = 0;
    if (!reviewui::ChosenAuditDrawing(this, *m_list, fid)) return;
    const int sel = m_level->GetCurSel();
    const int level = sel >= 0 ? static_cast<int>(m_level->GetItemData(sel)) : 0;
    // The question appears only if this user has reviewed the drawing at this level before. An
    // answer other than yes returns to the open dialog with the drawing unchanged.
    if (CheckAuditedBefor(m_userId, static_cast<int>(fid), level) &&
        ui::MessageBox(this,
                       "您已经对这张设计图进行校审过，请从本机中或工作台中打开继续校审，否则之前的校审内容将被覆盖，"
                       "是否继续？",
                       "提示信息", ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES)
        return;
    cad::Editor* ed = cad::Editor::current();
    if (!ed || !ed->database()) return;
    // Must come before WriteReviewMark below, or the new level would be removed along with the
    // marks of an earlier review.
    RemoveReviewMarks(*ed->database());
    const bool notice = ThisBuild().reviewAttachNotice;
    const bool attached = AttachReviewReference(*ed, fid, kDesignLevel, true);
    if (notice) {
        // A failed attachment does not end the method: the level mark is still written and the
        // dialog closes with IDOK, but the reviewer is not linked to the drawing.
        if (!attached) ed->print("您所校审的是系统不兼容的文件\n");
        else ed->command({"zoom", "e"});
    }
    WriteReviewMark(*ed->database(), kReviewLevelKey, level);
    // The reviewer is linked to the design drawing, so that its next version
    // flags the link, tells the reviewer and is brought in by updateDwg.
    if (attached) UpdateRelationXrefUser(fid, 1, 1);
    if (!notice) ed->command({"zoom", "e"});
    EndDialog(ui::IDOK);
}

}  // namespace folio
