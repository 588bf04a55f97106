/*
 * Builds or edits the title block of a project: a tree of library templates on the left, a grid of
 * attributes and values on the right. Selecting a template sets m_nSid, and FillRows then fills
 * the grid from the project's fields and that template's stored values. OnOK gathers the grid into
 * one save request and acts on its result. m_nMode separates creation, where the tree is open and
 * cancel is disabled, from editing, where the tree is locked; some save results switch the mode
 * while the dialog stays open.
 */
#include "projects/project_stamp_dlg.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

#include "admin/catalog_reach.h"
#include "admin/lookups.h"
#include "dbops/templates/stamp_templates.h"
#include "projects/project_stamp.h"
#include "projects/stamp_template_dlg.h"
#include "projects/work_stages.h"
#include "shell/form_view.h"
#include "shell/helm_app.h"
#include "ui/grid_ctrl.h"

namespace helmapp {

namespace {

constexpr const char* kInfoCaption = "提示信息";
constexpr const char* kNoSystemTemplate = "请先用CStamp建立一个图签，才能建立项目图签!";
constexpr const char* kChooseTemplate = "请选择一个系统图签!";
constexpr const char* kSetMissing = "该项目图签模板不存在，是否重新生成？";
constexpr const char* kRemoveFailed = "修改项目图签失败!";
constexpr const char* kCreateFailed = "创建项目图签失败!";
constexpr const char* kSaved = "项目图签保存成功！";

}  // namespace

CProjectStampDlg::CProjectStampDlg(const std::string& topName, int projectId, const std::string& projectNumber,
                                   const std::string& projectName, const std::string& builderUnit,
                                   const std::string& leader, const std::string& originalName,
                                   const std::string& childNumber, ui::Wnd* parent)
    : Dialog("CProjectStampDlg", "建立项目图签", parent),
      m_strChildNumber(childNumber),
      m_strTopName(topName),
      m_nProjectId(projectId),
      m_strProjectNumber(projectNumber),
      m_strProjectName(projectName),
      m_strOriginalName(originalName),
      m_strBuilderUnit(builderUnit),
      m_strLeader(leader) {}

void CProjectStampDlg::CreateControls() {
    auto* top = new QVBoxLayout(widget());
    auto* body = new QHBoxLayout;
    m_tree = &Add<ui::TreeCtrl>(IDC_TREE, ui::TVS_HASLINES | ui::TVS_HASBUTTONS | ui::TVS_LINESATROOT |
                                              ui::TVS_SHOWSELALWAYS);
    body->addWidget(m_tree->widget(), 1);
    m_grid = &Add<ui::GridCtrl>(IDC_GRID);
    body->addWidget(m_grid->widget(), 2);
    top->addLayout(body, 1);
    auto* row = new QHBoxLayout;
    row->addWidget(Add<ui::Button>(IDC_LOAD_ORIGINAL, "载入原属性").widget());
    row->addStretch(1);
    row->addWidget(Add<ui::Button>(ui::IDOK, "保存").widget());
    row->addWidget(Add<ui::Button>(ui::IDCANCEL, "关闭").widget());
    top->addLayout(row);
    widget()->resize(600, 420);
    OnNotify(IDC_TREE, ui::TVN_SELCHANGED, [this](ui::NotifyInfo& info) { OnSelChangedTree(info.hItem); });
    OnCommand(IDC_LOAD_ORIGINAL, [this] { OnLoadOriginal(); });
}

void CProjectStampDlg::showAllRows() {
    // The dialog grows (within the screen) until the grid shows its last
    // attribute row whole.
    QWidget* grid = m_grid->widget();
    QWidget* window = widget();
    int rows = 0;
    for (int r = 0; r < m_grid->GetRowCount(); ++r) rows += m_grid->GetRowHeight(r);
    // Measures how much taller the grid must be. With 11 rows of 20 pixels and a frame width of 1,
    // 224 pixels are needed; a grid of 180 lacks 44, so a window of 420 grows to 464. On a screen
    // with 500 available pixels it stops at 440.
    const int lack = rows + 2 * grid->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 2 - grid->height();
    if (lack <= 0) return;
    int room = window->height() + lack;
    if (QScreen* screen = window->screen()) room = std::min(room, screen->availableGeometry().height() - 60);
    // The screen limit may lie below the present height, and the window is not made smaller for
    // it.
    if (room > window->height()) window->resize(window->width(), room);
    // Applies the layout at once, so the grid has its new height when this returns.
    if (window->layout()) window->layout()->activate();
}

// Tree items carry the sfid as their data, so the sid is kept in a map beside the tree. 0 means
// the item is not a library template, as for the root or no selection.
int CProjectStampDlg::SidOf(ui::HTREEITEM item) const {
    const auto it = m_sids.find(item);
    return it == m_sids.end() ? 0 : it->second;
}

bool CProjectStampDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    // Selection changes caused by the setup itself must not bring up the request to choose a
    // template. The flag stays set until the last SelectItem below is done.
    m_bInitializing = true;
    if (m_nMode != kEdit) GetDlgItem(IDC_LOAD_ORIGINAL)->ShowWindow(ui::SW_HIDE);
    if (!FillTemplateTree()) return false;
    ui::GridCtrl& g = *m_grid;
    g.SetColumnCount(2);
    g.SetFixedRowCount(1);
    g.SetFixedColumnCount(1);
    g.SetRowCount(1);
    g.SetItemText(0, 0, "属性名");
    g.SetItemText(0, 1, "图签上的关键字");
    g.SetFixedColumnSelection(false);
    // This must come before the grid is filled, because FillRows reads the remaining values from
    // the template in m_nSid.
    LoadTemplateId(m_tree->GetSelectedItem());
    if (!FillProjectValues()) return false;
    // The columns share the grid as it will be shown.
    if (widget()->layout()) widget()->layout()->activate();
    g.SetColumnWidth(0, 100);
    g.SetColumnWidth(1, 200);
    g.ExpandColumnsToFit();
    g.SetEditable(true);
    showAllRows();
    if (m_nMode == kEdit) {
        EnableDlgItem(ui::IDCANCEL, true);
        m_tree->EnableWindow(false);
    } else {
        // A creation cannot be left through the cancel button; the user is meant to store a set
        // for the project.
        EnableDlgItem(ui::IDCANCEL, false);
    }
    // A count of 2 is the root and a single template, which leaves nothing to choose. Otherwise
    // the template whose sfid matches the one found for the project is selected, and without a
    // match SelectItem(nullptr) leaves no template selected, so the user has to pick one before
    // saving.
    if (m_tree->GetCount() != 2) {
        dbops::Conn c = dbops::Conn::PerCall();
        const int parentSfid = c.ok() ? dbops::GetPrjSfid(c, m_nProjectId) : -1;
        ui::HTREEITEM chosen = nullptr;
        if (parentSfid != -1)
            for (ui::HTREEITEM h = m_tree->GetRootItem(); h && !chosen; h = m_tree->GetNextItemInOrder(h))
                if (m_tree->GetItemData(h) == parentSfid) chosen = h;
        m_tree->SelectItem(chosen);
    } else {
        m_tree->SetFocus();
    }
    m_bInitializing = false;
    return true;
}

bool CProjectStampDlg::FillTemplateTree() {
    ui::TreeCtrl& tree = *m_tree;
    // The handles in the map belong to the previous contents of the tree and would be stale after
    // it is rebuilt.
    m_sids.clear();
    std::vector<dbops::StampTemplateItem> list;
    ui::HTREEITEM root = StartTemplateTree(tree, m_images, kRootText, list);
    bool anySystem = false;
    for (const auto& t : list) {
        // Must stand before the tag test: the project's own set is not a library template and
        // would be skipped before its sfid was noted. OnOK passes m_nSfid on when the set is
        // rewritten.
        if (m_nMode == kEdit && t.pid == m_nProjectId) m_nSfid = t.sfid;
        if (t.tag != 0) continue;
        anySystem = true;
        ui::HTREEITEM item = tree.InsertItem(t.sname, 2, 2, root);
        tree.SetItemData(item, t.sfid);
        m_sids[item] = t.sid;
        tree.Expand(root, ui::TVE_EXPAND);
        // Each inserted template is selected in turn, so the last one in the list ends up
        // selected.
        if (m_nMode == kCreate) tree.SelectItem(item);
    }
    if (!anySystem) {
        MessageBox(kNoSystemTemplate, kInfoCaption, ui::MB_OK | ui::MB_ICONINFORMATION);
        EndDialog(0);
        return false;
    }
    return true;
}

// Chooses the template whose values fill the grid. In a creation an item without a sid leaves the
// earlier choice in place. In an edit the project's own set comes first; without one, and with
// m_nSid still 0, the newest library template serves, so own 0 and newest 12 give 12.
void CProjectStampDlg::LoadTemplateId(ui::HTREEITEM item) {
    if (m_nMode == kCreate) {
        if (const int sid = SidOf(item)) m_nSid = sid;
        return;
    }
    if (const int own = helm::ReadProjectSetSid(m_nProjectId); own > 0) m_nSid = own;
    if (m_nSid == 0) {
        const int newest = helm::ReadNewestSystemTemplateSid();
        if (newest > 0) m_nSid = newest;
    }
}

// Rebuilds the attribute rows. With fromProject, attributes with a required code take the
// project's current fields and the others the value stored in template m_nSid; without it, all
// values come from that template. It returns false before touching the grid when the attributes
// cannot be read.
bool CProjectStampDlg::FillRows(bool fromProject) {
    std::vector<dbops::IdNameItem> attributes;
    std::map<int, int> required;
    if (!helm::ReadAttributeNames(attributes) || !helm::ReadRequiredAttributeIds(required)) return false;
    // Searches the code-to-attribute map backwards. 0 means no code and leads to the default
    // branch below. The map is ordered by code, so the lowest code wins if two share an attribute.
    auto requiredOf = [&](int id) {
        for (const auto& [code, aid] : required)
            if (aid == id) return code;
        return 0;
    };
    const bool childNumbers = helm::hasPrjChildNumber() == 1;
    // What a save must find again: the set as it stands before its values are read.
    if (m_nMode == kEdit) m_loaded = helm::ProjectStampAsLoaded(m_nProjectId);
    ui::GridCtrl& g = *m_grid;
    g.SetRowCount(1);
    // Reset with the rows, since an old row number could now point at a different attribute.
    m_nChildNumberRow = -1;
    for (const auto& a : attributes) {
        // A name is shown up to its first blank, as the list has always read it.
        const std::string name = a.name.substr(0, a.name.find(' '));
        // A name that begins with a blank is cut to nothing and gets no row, so OnOK sends no
        // value for that attribute.
        if (name.empty()) continue;
        const int row = g.GetRowCount();
        g.SetRowCount(row + 1);
        g.SetItemText(row, 0, name);
        // OnOK takes the attribute id from here, because the visible name may be cut and cannot
        // identify the attribute.
        g.SetItemData(row, 0, a.id);
        std::string value;
        switch (fromProject ? requiredOf(a.id) : 0) {
        // Code 3 is the title block's second project-name attribute.
        case 1:
        case 3: value = m_strProjectName; break;
        case 2: value = m_strProjectNumber; break;
        case 4: value = m_strBuilderUnit; break;
        case 14: value = m_strTopName; break;
        case 7:
            // The sub-item number is taken from the project when the setting is 1. Otherwise the
            // attribute is treated like an ordinary one and shows the template's value.
            if (childNumbers) {
                value = m_strChildNumber;
                m_nChildNumberRow = row;
                break;
            }
            [[fallthrough]];
        default: value = helm::ReadTemplateValue(m_nSid, a.id);
        }
        g.SetItemText(row, 1, value);
    }
    // Loaded from the set, the sub-item number is still the project's to store.
    if (!fromProject && childNumbers)
        for (int r = 1; r < g.GetRowCount(); ++r)
            if (requiredOf(int(g.GetItemData(r, 0))) == 7) m_nChildNumberRow = r;
    g.Refresh();
    return true;
}

// A dialog whose attributes cannot be read has nothing to edit, so it closes itself and tells
// OnInitDialog to stop.
bool CProjectStampDlg::FillProjectValues() {
    if (FillRows(true)) return true;
    EndDialog(0);
    return false;
}

void CProjectStampDlg::FillTemplateValues() { FillRows(false); }

void CProjectStampDlg::OnSelChangedTree(ui::HTREEITEM item) {
    // The notified item: while a click is handled the tree has made it current
    // but not yet selected it.
    if ((item && m_tree->GetItemData(item) != -1) || m_bInitializing) {
        LoadTemplateId(item);
        FillProjectValues();
    } else if (m_nMode == kCreate) {
        MessageBox(kChooseTemplate, kInfoCaption, ui::MB_OK | ui::MB_ICONINFORMATION);
    }
}

// Replaces what the grid shows with the stored values, edits not saved yet included. The button is
// visible in edit mode, where LoadTemplateId prefers the project's own set.
void CProjectStampDlg::OnLoadOriginal() {
    LoadTemplateId(m_tree->GetSelectedItem());
    FillTemplateValues();
}

void CProjectStampDlg::ShowStoredSet() {
    // The project has the set another workstation stored: the dialog goes on
    // as an edit of it, which may be closed without losing the project.
    m_nMode = kEdit;
    // The mode is switched first because FillTemplateTree and LoadTemplateId both branch on it.
    // Clearing m_nSid drops the library template chosen for the creation, so it cannot be taken
    // for the project's set.
    m_nSid = 0;
    if (!FillTemplateTree()) return;
    LoadTemplateId(m_tree->GetSelectedItem());
    // Besides showing the stored values, this captures the set again in m_loaded, so the next save
    // is compared with what is stored now and not with the outdated state.
    FillTemplateValues();
    GetDlgItem(IDC_LOAD_ORIGINAL)->ShowWindow(ui::SW_SHOW);
    m_tree->EnableWindow(false);
    EnableDlgItem(ui::IDCANCEL, true);
}

void CProjectStampDlg::OnOK() {
    if (m_nMode == kCreate) {
        // The selection is read again at this point, since m_nSid can still hold an earlier
        // template when the root is selected.
        const int sid = SidOf(m_tree->GetSelectedItem());
        if (sid == 0) {
            MessageBox(kChooseTemplate, kInfoCaption, ui::MB_OK | ui::MB_ICONINFORMATION);
            return;
        }
        m_nSid = sid;
    }
    helm::ProjectStampSave save;
    save.editMode = m_nMode == kEdit;
    save.projectId = m_nProjectId;
    save.sid = m_nSid;
    save.sfid = m_nSfid;
    save.projectName = m_strProjectName;
    if (save.editMode) save.loaded = m_loaded;
    ui::GridCtrl& g = *m_grid;
    // Row 0 is the header. The save replaces the whole set, so the values of all attribute rows
    // are sent, changed or not.
    for (int r = 1; r < g.GetRowCount(); ++r) save.values.push_back({int(g.GetItemData(r, 0)), g.GetItemText(r, 1)});
    save.writeChildNumber = helm::hasPrjChildNumber() == 1;
    if (save.writeChildNumber && m_nChildNumberRow > 0 && m_nChildNumberRow < g.GetRowCount())
        save.childNumber = g.GetItemText(m_nChildNumberRow, 1);
    // After a failure the dialog stays open with the entered values, so the user can try again.
    switch (helm::SaveProjectStamp(save)) {
    case helm::ProjectStampResult::Saved:
        // The project form names the set's frame: it shows the one just stored.
        if (theApp.m_pHelmView) theApp.m_pHelmView->ShowStoredProject(m_nProjectId);
        MessageBox(kSaved, kInfoCaption, ui::MB_OK | ui::MB_ICONINFORMATION);
        EndDialog(ui::IDOK);
        return;
    case helm::ProjectStampResult::SetMissing:
        // Declining closes the dialog with IDOK, although nothing was stored.
        if (MessageBox(kSetMissing, kInfoCaption, ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES) {
            EndDialog(ui::IDOK);
            return;
        }
        // Agreeing does not save yet. The dialog turns into a creation: the user selects a
        // template in the unlocked tree and presses save again, and OnOK then takes the sid from
        // that selection.
        m_nMode = kCreate;
        m_tree->EnableWindow(true);
        EnableDlgItem(ui::IDCANCEL, false);
        return;
    case helm::ProjectStampResult::RemoveFailed:
        helm::TellWriteFailure(this, kRemoveFailed, kInfoCaption, ui::MB_OK | ui::MB_ICONERROR);
        return;
    case helm::ProjectStampResult::CreateFailed:
        helm::TellWriteFailure(this, kCreateFailed, kInfoCaption, ui::MB_OK | ui::MB_ICONERROR);
        return;
    case helm::ProjectStampResult::Changed:
        // This also covers a creation that met a set stored by another workstation; ShowStoredSet
        // then carries on as an edit of that set.
        helm::TellRecordChanged(this, kInfoCaption, [this] { ShowStoredSet(); });
        return;
    }
}

}  // namespace helmapp
