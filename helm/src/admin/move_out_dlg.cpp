#include "admin/move_out_dlg.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QVBoxLayout>

#include "admin/catalog_reach.h"
#include "admin/project_move.h"
#include "admin/system_settings.h"
#include "controls/picker_layout.h"
#include "dbops/projects/status.h"
#include "dbops/sql/conn.h"
#include "projects/project_tree.h"
#include "shell/form_view.h"
#include "shell/main_frame.h"
#include "ui/controls.h"
#include "ui/tree_ctrl.h"

namespace helmapp {

namespace {

enum : int { IDC_PROGRESS = 1384, IDC_BACKUP_ONLY = 1131, IDC_TREE = 1076 };

}  // namespace

using helm::g_sysSettings;

CMoveOutDlg::CMoveOutDlg(ui::Wnd* parent) : Dialog("CMoveOutDlg", "已完成项目的移出", parent) {}
CMoveOutDlg::~CMoveOutDlg() { OnDestroy(); }

void CMoveOutDlg::CreateControls() {
    auto* lay = new QVBoxLayout(widget());
    lay->addWidget(Add<ui::Static>(0, "选择要移出的项目").widget());
    m_tree = &Add<ui::CheckTreeCtrl>(IDC_TREE);
    lay->addWidget(m_tree->widget(), 1);
    lay->addWidget(Add<ui::Button>(IDC_BACKUP_ONLY, "备份(服务器保留项目的副本)", ui::BS_AUTOCHECKBOX).widget());
    m_progress = &Add<ui::ProgressCtrl>(IDC_PROGRESS);
    lay->addWidget(m_progress->widget());
    lay->addLayout(pickers::okCancelRow(*this));
}

bool CMoveOutDlg::OnInitDialog() {
    // Reads that meet the catalog gone end the dialog before it shows.
    const uint64_t openMark = helm::FailureMark();
    Dialog::OnInitDialog();
    m_progress->ShowWindow(ui::SW_HIDE);
    CheckDlgButton(IDC_BACKUP_ONLY, 1);
    // A run killed or failed on its way is finished or taken back first.
    const std::vector<std::string> settled = helm::SettleUnfinishedRuns([this](const std::string& question) {
        return MessageBox(question, "已完成项目的移出", ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2) == ui::IDYES;
    });
    if (helm::EndedByLostCatalog(*this, openMark)) return false;
    for (const std::string& text : settled) MessageBox(text, "", ui::MB_OK);
    FillTree();
    if (helm::EndedByLostCatalog(*this, openMark)) return false;
    return true;
}

void CMoveOutDlg::FillTree() {
    // The project tree is named by the two attributes that identify a project.
    g_sysSettings.GetAFieldValue("SELECT name FROM attributes WHERE required = 1 OR required = 3 ORDER BY id",
                                 m_arrAttrNames);
    if (m_arrAttrNames.size() != 2) return;
    std::vector<std::string> ids;
    g_sysSettings.GetAFieldValue("SELECT id FROM attributes WHERE required = 1", ids);
    if (ids.empty()) return;

    m_pView = CMainFrame::GetProjectFormView();
    if (!m_pView) return;
    m_nSavedQueryKind = m_pView->m_nQueryKind;
    m_bKindSaved = true;
    m_pView->m_nQueryKind = 4;
    m_pView->QueryProjects();
    // The root is the column's title, not a project: without a finished
    // project the tree lists nothing.
    if (m_pView->m_arrProjects.empty()) return;
    const ui::HTREEITEM root = m_tree->InsertItem(m_arrAttrNames[0]);
    m_tree->SetCheck(root, true);
    m_tree->SetItemData(root, -1);
    dbops::Conn c = dbops::Conn::PerCall();
    // Every project's parent from one read, not one statement per project.
    const auto parents = c.ok() ? dbops::ReadAllParentCodes(c) : std::nullopt;
    for (const IdNameEntry& p : m_pView->m_arrProjects) {
        const int parent = parents ? dbops::ParentOf(*parents, p.id) : -1;
        if (parent == -1) {
            MessageBox("读取数据库失败", "错误", ui::MB_OK);
            continue;
        }
        std::vector<ui::HTREEITEM> under;
        if (parent == 0) {
            under.push_back(root);
        } else {
            for (ui::HTREEITEM h = root; h; h = m_tree->GetNextItemInOrder(h))
                if (m_tree->GetItemData(h) == parent) under.push_back(h);
        }
        for (ui::HTREEITEM h : under) {
            const ui::HTREEITEM item = m_tree->InsertItem(p.name, h);
            m_tree->SetCheck(item, false);
            m_tree->SetItemData(item, p.id);
            m_tree->Expand(h, ui::TVE_EXPAND);
        }
    }
    m_tree->Expand(root, ui::TVE_EXPAND);
}

void CMoveOutDlg::OnOK() {
    if (helm::ProjectMoveRunning()) return;
    std::vector<int> ids;
    dbops::Conn c = dbops::Conn::PerCall();
    for (ui::HTREEITEM h = m_tree->GetRootItem(); h; h = m_tree->GetNextItemInOrder(h)) {
        const int id = static_cast<int>(m_tree->GetItemData(h));
        if (id < 0 || !m_tree->GetCheck(h)) continue;
        std::string serial;
        if (c.ok() && dbops::CheckProjectBackup(c, id, serial) == 1) {
            MessageBox("项目'" + m_tree->GetItemText(h) + "'已经移出至" + serial + "!", "", ui::MB_OK);
            continue;
        }
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    }
    if (ids.empty()) {
        MessageBox("请选择至少一个项目!", "", ui::MB_OK);
        return;
    }
    // The bar repaints itself as it moves; no other window message is let
    // in while the run goes (a timer's or a queued box's work would run in
    // the middle of it), as in the import. So the dialog is laid out and
    // painted with the bar now.
    m_progress->ShowWindow(ui::SW_SHOW);
    if (QLayout* layout = widget()->layout()) layout->activate();
    widget()->repaint();
    std::string name, reason;
    const int r = helm::MoveOutProjects(
        [this](int done, int total) {
            m_progress->SetRange(0, total);
            m_progress->SetPos(done);
        },
        name, ids, IsDlgButtonChecked(IDC_BACKUP_ONLY) == 1, &reason);
    m_progress->SetPos(0);
    if (r == 1) MessageBox("所选项目成功备份至新数据库: " + name + "!", "", ui::MB_OK);
    else helm::TellWriteFailure(this, "项目备份失败!\n" + reason, "", ui::MB_OK);
    m_progress->ShowWindow(ui::SW_HIDE);
}

void CMoveOutDlg::OnDestroy() {
    if (m_pView && m_bKindSaved) m_pView->m_nQueryKind = m_nSavedQueryKind;
    m_bKindSaved = false;
}

}  // namespace helmapp
