#include "review/get_audit_dwg_dlg.h"

#include <QGridLayout>
#include <QLabel>
#include <filesystem>

#include "app.h"
#include "cad/sds_resbuf.h"
#include "review/annotations.h"
#include "review/report_list.h"
#include "reviewui/review_lists.h"
#include "ui/controls.h"
#include "ui/message_box.h"
#include "vaultdb_binding.h"

namespace tessel {

namespace sds = cad::sds;
namespace fs = std::filesystem;

namespace {

constexpr int kRootIcon = 4;
// A project the user is not assigned to (a parent shown for the tree's sake).
constexpr int kNotAssignedIcon = 3;
constexpr int kAuditDesignVersion = 999;

}  // namespace

CGetAuditDwg::CGetAuditDwg(const std::string& userId, ui::Wnd* parent)
    : Dialog("CGetAuditDwg", "选取待批注图档", parent), m_userId(userId) {}

void CGetAuditDwg::CreateControls() {
    auto* lay = new QGridLayout(widget());
    m_tree = &Add<ui::TreeCtrl>(IDC_PROJECTS, ui::TVS_HASLINES | ui::TVS_HASBUTTONS | ui::TVS_LINESATROOT |
                                                  ui::TVS_SHOWSELALWAYS);
    lay->addWidget(new QLabel(QString::fromUtf8("参与项目")), 0, 0);
    lay->addWidget(m_tree->widget(), 1, 0, 3, 1);
    m_role = &Add<ui::ComboBox>(IDC_ROLE, ui::CBS_DROPDOWNLIST);
    lay->addWidget(m_role->widget(), 0, 1);
    lay->addWidget(new QLabel(QString::fromUtf8("待较审图档：")), 1, 1);
    m_list = &Add<ui::ListCtrl>(IDC_DRAWINGS, ui::LVS_SINGLESEL | ui::LVS_SHOWSELALWAYS);
    lay->addWidget(m_list->widget(), 2, 1, 1, 2);
    lay->addWidget(Add<ui::Button>(ui::IDOK, "确定").widget(), 3, 1);
    lay->addWidget(Add<ui::Button>(ui::IDCANCEL, "关闭").widget(), 3, 2);
    lay->setColumnStretch(1, 1);
    widget()->resize(760, 420);
    OnNotify(IDC_PROJECTS, ui::TVN_SELCHANGED, [this](ui::NotifyInfo& n) { projectChanged(n.hItem); });
    OnNotify(IDC_ROLE, ui::CBN_SELCHANGE, [this](ui::NotifyInfo&) { listDrawings(); });
}

bool CGetAuditDwg::OnInitDialog() {
    Dialog::OnInitDialog();
    // Icons 179..182 for the project states 0..3, then 178 for the root.
    for (int id : {179, 180, 181, 182, 178}) AddResourceImages(id, m_images);
    m_tree->SetImageList(&m_images);
    ui::HTREEITEM root = m_tree->InsertItem("项目结构树", kRootIcon, kRootIcon);
    m_items["0"] = root;
    if (!Vaultdb().GetMyChildProjects(IdOfText(m_userId), m_nodes)) return true;
    ui::HTREEITEM first = nullptr;
    for (size_t i = 0; i < m_nodes.nodes.size(); ++i) {
        const vaultdb::ProjectNodeItem& node = m_nodes.nodes[i];
        const auto parent = m_items.find(std::to_string(node.parentCode));
        ui::HTREEITEM under = parent != m_items.end() ? parent->second : ui::TVI_ROOT;
        const int icon = static_cast<int>(node.status);
        ui::HTREEITEM item = m_tree->InsertItem(node.name, icon, icon, under);
        m_tree->SetItemData(item, static_cast<std::intptr_t>(i));
        m_items[std::to_string(node.id)] = item;
        if (under != ui::TVI_ROOT) m_tree->Expand(under, ui::TVE_EXPAND);
        if (!first && icon != kNotAssignedIcon) first = item;
    }
    std::vector<std::string> names;
    std::vector<unsigned> codes;
    if (Vaultdb().GetRequiredAndName(names, codes)) {
        reviewui::ListReviewLevels(*m_role, names, codes);
        reviewui::AddAuditDrawingColumns(*m_list);
    }
    if (first) m_tree->SelectItem(first);
    return true;
}

int CGetAuditDwg::role() const {
    const int sel = m_role->GetCurSel();
    return sel >= 0 ? static_cast<int>(m_role->GetItemData(sel)) : 0;
}

void CGetAuditDwg::projectChanged(ui::HTREEITEM item) {
    int icon = 0, selected = 0;
    m_tree->GetItemImage(item, icon, selected);
    if (icon == kNotAssignedIcon || icon == kRootIcon) {
        const auto current = m_items.find(m_projectId);
        if (m_projectId != "0" && current != m_items.end() && current->second != item) m_tree->SelectItem(current->second);
        return;
    }
    const auto index = static_cast<size_t>(m_tree->GetItemData(item));
    if (index >= m_nodes.nodes.size()) return;
    m_projectId = std::to_string(m_nodes.nodes[index].id);
    listDrawings();
}

void CGetAuditDwg::listDrawings() {
    if (!m_tree->GetSelectedItem() || m_list->GetColumnCount() == 0) return;
    ui::WaitCursor wait;
    vaultdb::AuditDwgLists found;
    if (!Vaultdb().GetMyAuditDwgList(IdOfText(m_userId), IdOfText(m_projectId), role(), &found)) {
        ui::MessageBox(this, "获取待较审图档失败", "提示信息", ui::MB_OK);
        return;
    }
    reviewui::ShowAuditDrawings(*m_list, reviewui::AuditDrawingRowsOf(found));
}

void CGetAuditDwg::OnOK() {
    long fid = 0;
    if (!reviewui::ChosenAuditDrawing(this, *m_list, fid)) return;
    const int code = role();
    if (Vaultdb().CheckAuditedBefor(IdOfText(m_userId), static_cast<int>(fid), code) &&
        ui::MessageBox(this,
                       "    您已经对这张设计图进行校审过,\r\n  请从本机中或工作台中打开继续校审,\r\n"
                       "否则之前的校审内容将被覆盖，是否继续？",
                       "提示信息", ui::MB_YESNO) != ui::IDYES)
        return;
    // The design drawing is fetched before the drawing changes: a failed
    // fetch leaves the drawing as it was.
    std::string folder;
    Vaultdb().GetZTempPath(260, folder);
    const std::string name = "_Strakvel_" + std::to_string(fid) + "_" + std::to_string(kAuditDesignVersion);
    const std::string local = folder + name + ".dxf";
    char fetched[1024] = {};
    std::error_code ec;
    bool ok = !folder.empty() && Vaultdb().ReadXrefFromDb(fid, kAuditDesignVersion, fetched) && fetched[0];
    if (ok && fs::path(fetched) != fs::path(local)) {
        fs::copy_file(fetched, local, fs::copy_options::overwrite_existing, ec);
        ok = !ec;
        fs::remove(fetched, ec);
    }
    if (!ok) {
        ui::MessageBox(this, "获取设计图档失败！", "提示信息", ui::MB_OK | ui::MB_ICONINFORMATION);
        return;
    }
    for (const char* key : {"VOVUZ_ERAVEDEDI", "REQUIRED", "UIDREQUIRE"}) RemoveReviewMark(key);
    if (AttachReviewReference(local, name)) {
        sds::entmake(ResBuf{sds::Item(0, "INSERT"), sds::Item(2, name), sds::Item(10, cad::Point3d{}),
                            sds::Item(41, 1.0), sds::Item(42, 1.0), sds::Item(43, 1.0), sds::Item(50, 0.0)});
        // The reviewer is linked to the design drawing, so that its next
        // version flags the link, tells the reviewer and is brought in by
        // UPDATEDWG.
        Vaultdb().UpdateRelationXrefUser(fid, 1, 1);
    }
    WriteReviewMark("REQUIRED", std::to_string(code));
    sds::command(ResBuf{sds::Item(sds::RTSTR, "zoom"), sds::Item(sds::RTSTR, "e")});
    EndDialog(ui::IDOK);
}

}  // namespace tessel
