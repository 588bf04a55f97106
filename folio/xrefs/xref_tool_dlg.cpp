/*
 * Fills the project tree, the region tree and the speciality list, and keeps the three chosen ids
 * in step. CreateTrees comes first, since it makes the controls that LoadProjectTree and
 * LoadRegionTree write to and hooks the project tree's selection change. From then on
 * OnProjectSelChanged drives everything: it refuses nodes that cannot be chosen, stores the
 * project id, reloads regions and specialities, and calls OnProjectChosen last. Both trees share
 * m_images, and the node arrays remember which tree item each id was given.
 */
#include "xrefs/xref_tool_dlg.h"

#include <QPainter>
#include <QPixmap>

#include <cstdio>

#include "query/project_trees.h"
#include "review/review_icons.h"
#include "shell/login_values.h"
#include "ui/message_box.h"

namespace folio {

namespace {

QIcon regionIcon() {
    QPixmap pm(16, 16);
    // A new QPixmap holds undefined pixels, so it is cleared before the shape is drawn.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(0x1B, 0x5E, 0x20));
    p.setBrush(QColor(0xA5, 0xD6, 0xA7));
    p.drawPolygon(QPolygon({QPoint(2, 13), QPoint(6, 3), QPoint(13, 5), QPoint(11, 13)}));
    return QIcon(pm);
}

}  // namespace

// 12.34567 gives "12.346". A text longer than 63 characters is cut to fit the buffer.
std::string FixedThree(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

CXrefToolDlg::CXrefToolDlg(std::string className, std::string caption, ui::Wnd* parent, bool allUsers)
    : Dialog(std::move(className), std::move(caption), parent), m_allUsers(allUsers) {}

void CXrefToolDlg::CreateTrees() {
    const unsigned style = ui::TVS_HASLINES | ui::TVS_HASBUTTONS | ui::TVS_LINESATROOT | ui::TVS_SHOWSELALWAYS;
    m_projectTree = &Add<ui::TreeCtrl>(IDC_PROJECT_TREE, style);
    m_regionTree = &Add<ui::TreeCtrl>(IDC_REGION_TREE, style);
    m_specialities = &Add<ui::ListBox>(IDC_SPECIALITY_LIST);
    // Only the project tree is listened to here. A project change sets the region and speciality
    // ids to the first entries; later picks in those two controls do not reach this class.
    OnNotify(IDC_PROJECT_TREE, ui::TVN_SELCHANGED, [this](ui::NotifyInfo& n) { OnProjectSelChanged(n); });
}

bool CXrefToolDlg::LoadProjectTree() {
    m_userId = ReadUID();
    m_images.clear();
    AddProjectTreeIcons(m_images);
    // kRegionImage is this icon's index only as long as AddProjectTreeIcons adds exactly five
    // images before it.
    m_images.Add(regionIcon());
    m_projectTree->SetImageList(&m_images);
    ui::HTREEITEM root = m_projectTree->InsertItem("项目结构树", kRootImage, kRootImage);
    m_projectTree->SetItemData(root, 0);
    if (!GetUserProjectTree(m_userId, &m_projects)) return false;
    // Parents stand before their children: each node goes under the item its
    // parent was given, the top ones under the root.
    m_projects.SetTreeItem(0, root);
    ui::HTREEITEM first = nullptr;
    for (int i = 0; i < m_projects.GetCount(); ++i) {
        // Fetched inside the loop, because the parent's item is filled in by SetTreeItem on an
        // earlier pass.
        const ProjectNode node = m_projects.GetAt(i);
        const ui::HTREEITEM parent = node.hParentItem == ui::TVI_ROOT ? root : node.hParentItem;
        // The status doubles as the image index, and OnProjectSelChanged reads that image back to
        // decide whether the node may be chosen.
        ui::HTREEITEM item = m_projectTree->InsertItem(node.name, node.status, node.status, parent);
        m_projectTree->SetItemData(item, node.id);
        m_projects.SetTreeItem(node.id, item);
        m_projectTree->Expand(parent, ui::TVE_EXPAND);
        if (!first && node.status != kNotAssignedImage) first = item;
    }
    if (first) m_projectTree->SelectItem(first);
    return true;
}

void CXrefToolDlg::LoadRegionTree() {
    m_regionTree->DeleteAllItems();
    m_regionTree->SetImageList(&m_images);
    ui::HTREEITEM root = m_regionTree->InsertItem("项目区域结构树", kRootImage, kRootImage);
    m_regionTree->SetItemData(root, 0);
    m_regions.RemoveAll();
    // Cleared before the read, so a project whose regions cannot be read is left with the bare
    // root and region 0, not the previous project's region.
    m_regionId = 0;
    if (!GetRegionTree(m_projectId, &m_regions)) return;
    m_regions.SetTreeItem(0, root);
    ui::HTREEITEM first = nullptr;
    for (int i = 0; i < m_regions.GetCount(); ++i) {
        const RegionNode node = m_regions.GetAt(i);
        const ui::HTREEITEM parent = node.hParentItem == ui::TVI_ROOT ? root : node.hParentItem;
        ui::HTREEITEM item = m_regionTree->InsertItem(node.name, kRegionImage, kRegionImage, parent);
        m_regionTree->SetItemData(item, node.id);
        m_regions.SetTreeItem(node.id, item);
        m_regionTree->Expand(parent, ui::TVE_EXPAND);
        if (!first) first = item;
    }
    if (first) {
        m_regionTree->SelectItem(first);
        m_regionId = static_cast<int>(m_regionTree->GetItemData(first));
    }
}

void CXrefToolDlg::OnProjectSelChanged(ui::NotifyInfo& info) {
    int image = 0, selected = 0;
    m_projectTree->GetItemImage(info.hItem, image, selected);
    // A tree of the root alone (a user in no project) has nothing to choose:
    // the root taking the focus as the dialog opens is no wrong choice.
    if (image == kRootImage && m_projects.GetCount() == 0) return;
    if (image == kNotAssignedImage || image == kRootImage) {
        ui::MessageBox(this, "请选择您参与的项目", "提示信息", ui::MB_OK | ui::MB_ICONINFORMATION);
        ui::HTREEITEM current = nullptr;
        // Goes back to the last accepted project. Id 0 is left out because it was given the root
        // item, and selecting that would only be refused again.
        m_projects.GetTreeItem(m_projectId, &current);
        if (current && current != info.hItem && m_projectId != 0) m_projectTree->SelectItem(current);
        return;
    }
    // Must be set before LoadRegionTree and the speciality query, which both read it.
    m_projectId = static_cast<int>(m_projectTree->GetItemData(info.hItem));
    LoadRegionTree();
    m_specialities->ResetContent();
    m_specialityId = 0;
    std::vector<std::string> names;
    std::vector<unsigned> ids;
    if (GetProjectSpecialities(m_userId, m_projectId, names, ids, m_allUsers)) {
        // names and ids run in parallel; each id is stored at the row InsertString returns.
        for (size_t i = 0; i < names.size(); ++i)
            m_specialities->SetItemData(m_specialities->InsertString(static_cast<int>(i), names[i]), ids[i]);
        if (!names.empty()) {
            m_specialities->SetCurSel(0);
            m_specialityId = static_cast<int>(ids[0]);
        }
    }
    // Called last, so an override finds the project, region and speciality ids already set.
    OnProjectChosen();
}

}  // namespace folio
