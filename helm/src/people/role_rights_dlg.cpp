/*
 * Shows the rights table as a check-box tree and turns its ticks into a list of right ids.
 * BuildTree makes the items and stores each right's id as item data; from then on loading a role,
 * loading a template and restoring the caller's choice all end in CheckOnly, which sets the ticks
 * by those ids. The caller sets the role, m_rightIds and m_bShowStoredRights before DoModal. OnOK
 * walks the tree and refills m_rightIds, while Cancel leaves the ids as they were given.
 */
#include "people/role_rights_dlg.h"

#include <algorithm>
#include <filesystem>

#include <QGridLayout>
#include <QHBoxLayout>

#include "controls/picker_layout.h"
#include "dbops/rights/roles.h"
#include "dbops/sql/conn.h"
#include "dbops/text/numbers.h"
#include "ini/ini_store.h"
#include "people/named_list_dlg.h"
#include "ui/choosers.h"
#include "ui/controls.h"
#include "ui/message_box.h"
#include "ui/tree_ctrl.h"

namespace helmapp {

namespace {

constexpr const char* kChecked = "Checked";
// Cleared when OK starts, set while collecting for every unticked item.
bool g_rightUnchecked = false;

bool containsRight(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

}  // namespace

CRoleRightsDlg::CRoleRightsDlg(ui::Wnd* parent) : Dialog("CRoleRightsDlg", "权限", parent) {}

CRoleRightsDlg::~CRoleRightsDlg() = default;

bool CRoleRightsDlg::SetRoleId(int roleId) {
    // An unreachable database does not refuse the role.
    if (roleExists(roleId) == 0) return false;
    m_roleId = roleId;
    return true;
}

void CRoleRightsDlg::CreateControls() {
    auto* lay = new QGridLayout(widget());
    lay->addWidget(Add<ui::Static>(0, "载入角色：").widget(), 0, 0);
    lay->addWidget(Add<ui::ComboBox>(IDC_ROLE, ui::CBS_DROPDOWNLIST | ui::CBS_SORT).widget(), 0, 1);
    m_tree = &Add<ui::CheckTreeCtrl>(IDC_TREE, ui::TVS_HASLINES | ui::TVS_HASBUTTONS | ui::TVS_LINESATROOT |
                                                   ui::TVS_SHOWSELALWAYS);
    lay->addWidget(m_tree->widget(), 1, 0, 1, 2);
    lay->addWidget(Add<ui::Static>(0, "描述：").widget(), 2, 0);
    auto& desc = Add<ui::Edit>(IDC_DESC, "", ui::ES_MULTILINE | ui::ES_READONLY);
    desc.SetLimitText(100);
    lay->addWidget(desc.widget(), 2, 1);
    auto* files = new QHBoxLayout;
    files->addWidget(Add<ui::Button>(IDC_LOAD_TEMPLATE, "载入模版").widget());
    files->addWidget(Add<ui::Button>(IDC_SAVE_TEMPLATE, "另存模版").widget());
    files->addStretch(1);
    lay->addLayout(files, 3, 0, 1, 2);
    lay->addLayout(pickers::okCancelRow(*this), 4, 0, 1, 2);
    OnNotify(IDC_ROLE, ui::CBN_SELCHANGE, [this](ui::NotifyInfo&) { OnSelchangeRole(); });
    OnNotify(IDC_TREE, ui::TVN_SELCHANGED, [this](ui::NotifyInfo& info) {
        OnSelchangedRightsTree(info.hItem);
        info.result = 0;
    });
    OnCommand(IDC_LOAD_TEMPLATE, [this] { OnLoadTemplate(); });
    OnCommand(IDC_SAVE_TEMPLATE, [this] { OnSaveTemplate(); });
}

void CRoleRightsDlg::DoDataExchange(ui::DataExchange& dx) {
    // Selects the role in the combo only when data goes to the controls and a name is known; for a
    // new role the combo is left without a choice.
    if (!dx.saving() && !m_strRoleName.empty()) Item<ui::ComboBox>(IDC_ROLE)->SelectString(-1, m_strRoleName);
    dx.Text(IDC_DESC, m_strRightDesc);
}

bool CRoleRightsDlg::OnInitDialog() {
    auto& roles = *Item<ui::ComboBox>(IDC_ROLE);
    std::vector<dbops::RoleInfo> all;
    dbops::Conn c = dbops::Conn::PerCall();
    if (c.ok() && dbops::getAllRoles(c, all) > 0)
        for (const auto& r : all) roles.AddString(r.name);
    BuildTree();
    // The tree has to exist by now, since CheckOnly can tick just the items BuildTree has
    // inserted.
    ShowRoleRights(m_roleId);
    std::string remark;
    if (c.ok() && m_roleId > 0 && dbops::getRole(c, m_roleId, m_strRoleName, remark) >= 1)
        SetWindowText("权限 - " + m_strRoleName);
    else
        SetWindowText("权限 - 新增");
    // Called after m_strRoleName has been read, so that the name is there when DoDataExchange
    // fills the controls.
    Dialog::OnInitDialog();
    // Replaces the stored ticks set above with the caller's own ids, so a choice confirmed earlier
    // but not yet saved is shown again.
    if (!m_bShowStoredRights) CheckOnly(m_rightIds);
    return true;
}

// Starts from the rights with pid 0 and lets InsertChildren add the levels below. For the rights 1
// (pid 0), 2 (pid 1) and 3 (pid 2), item 1 becomes a root, 2 hangs under 1 and 3 under 2. A right
// whose pid leads to no root gets no item.
void CRoleRightsDlg::BuildTree() {
    m_tree->DeleteAllItems();
    dbops::Conn c = dbops::Conn::PerCall();
    if (!c.ok() || dbops::getAllRights(c, m_rights) <= 0) {
        m_rights.clear();
        return;
    }
    for (const auto& r : m_rights) {
        if (r.pid != 0) continue;
        ui::HTREEITEM h = m_tree->InsertItem(r.name);
        m_tree->SetItemData(h, r.id);
        InsertChildren(r.id, h);
        m_tree->Expand(h, ui::TVE_EXPAND);
    }
}

// Scans the whole of m_rights at each level, so the table may list children before their parents.
// Siblings keep the order of the table.
void CRoleRightsDlg::InsertChildren(int parentRight, ui::HTREEITEM parent) {
    for (const auto& r : m_rights) {
        // A right that names itself would never end.
        if (r.pid != parentRight || r.id == parentRight) continue;
        ui::HTREEITEM h = m_tree->InsertItem(r.name, parent);
        m_tree->SetItemData(h, r.id);
        InsertChildren(r.id, h);
    }
}

// Sets every item both ways: an id in ids is ticked, the others are cleared, and an id without an
// item is ignored. An empty list therefore clears the tree.
void CRoleRightsDlg::CheckOnly(const std::vector<int>& ids) {
    for (ui::HTREEITEM h = m_tree->GetRootItem(); h; h = m_tree->GetNextItemInOrder(h))
        m_tree->SetCheck(h, containsRight(ids, static_cast<int>(m_tree->GetItemData(h))));
}

void CRoleRightsDlg::ShowRoleRights(int roleId) {
    std::vector<int> ids;
    dbops::Conn c = dbops::Conn::PerCall();
    if (c.ok()) dbops::getRoleRight(c, roleId, ids);
    CheckOnly(ids);
}

// Loads the chosen role's rights over the present ticks. A name that gives no positive id leaves
// both the ticks and m_roleId alone.
void CRoleRightsDlg::OnSelchangeRole() {
    m_strRoleName = GetDlgItemText(IDC_ROLE);
    dbops::Conn c = dbops::Conn::PerCall();
    const int id = c.ok() ? dbops::getRoleID(c, m_strRoleName) : -1;
    if (id <= 0) return;
    m_roleId = id;
    ShowRoleRights(id);
}

void CRoleRightsDlg::OnSelchangedRightsTree(ui::HTREEITEM item) {
    if (!item) return;
    // Selecting an item ticks its ancestors up to the root, though not the item itself: with 3
    // under 2 under 1, selecting 3 ticks 2 and 1.
    for (ui::HTREEITEM p = m_tree->GetParentItem(item); p; p = m_tree->GetParentItem(p)) m_tree->SetCheck(p, true);
    dbops::Conn c = dbops::Conn::PerCall();
    m_strRightDesc.clear();
    if (c.ok()) dbops::getRightDesc(c, static_cast<int>(m_tree->GetItemData(item)), m_strRightDesc);
    SetDlgItemText(IDC_DESC, m_strRightDesc);
}

void CRoleRightsDlg::OnOK() {
    g_rightUnchecked = false;
    // Emptied first, as the ids passed in by the caller are still there. The walk then puts the
    // ticked ids in tree order, parents before their children.
    m_rightIds.clear();
    for (ui::HTREEITEM h = m_tree->GetRootItem(); h; h = m_tree->GetNextItemInOrder(h)) {
        if (m_tree->IsItemChecked(h))
            m_rightIds.push_back(static_cast<int>(m_tree->GetItemData(h)));
        else
            g_rightUnchecked = true;
    }
    dbops::Conn c = dbops::Conn::PerCall();
    if (g_rightUnchecked && c.ok() && dbops::isSysRole(c, m_roleId) == 1)
        MessageBox("不能更新系统保留的角色", "权限", ui::MB_OK);
    EndDialog(ui::IDOK);
}

// Needs the tree to be built, because the ticks are set on its items. An unreadable file leaves
// the present ticks as they are.
bool CRoleRightsDlg::LoadTemplate(const std::string& path) {
    helm::CIniStore store(path);
    if (!store.ReadFile()) return false;
    ApplyTemplate(store);
    return true;
}

void CRoleRightsDlg::ApplyTemplate(const helm::CIniStore& store) {
    // Each section name is a right's id. Sections "12" with Checked=1 and "13" with Checked=0 give
    // {12}; a section without the Checked key counts as 0. CheckOnly then clears the rights not
    // collected.
    std::vector<int> ids;
    // By name: a section repeated later reads the first one's value.
    for (int i = 0; i < store.KeyCount(); ++i)
        if (store.GetValueI(store.KeyName(i), kChecked, 0) != 0) ids.push_back(dbops::AtoiLike(store.KeyName(i)));
    CheckOnly(ids);
}

// Writes unticked rights too, as 0, so the file has a section for each item of the tree. The
// section name is the id and not the shown name, so a renamed right still matches.
bool CRoleRightsDlg::SaveTemplate(const std::string& path) const {
    helm::CIniStore store(path);
    store.Erase();
    for (ui::HTREEITEM h = m_tree->GetRootItem(); h; h = m_tree->GetNextItemInOrder(h))
        store.SetValueI(std::to_string(m_tree->GetItemData(h)), kChecked, m_tree->IsItemChecked(h) ? 1 : 0);
    return store.WriteFile();
}

void CRoleRightsDlg::OnLoadTemplate() {
    ui::FileOpenDialog chooser(this);
    chooser.filter = kTemplateFilter;
    chooser.defaultExt = "rrt";
    if (chooser.DoModal() != ui::IDOK) return;
    // The overload with an error code does not throw; a path that cannot be examined is reported
    // like a missing file.
    std::error_code ec;
    if (!std::filesystem::exists(chooser.chosen, ec)) {
        MessageBox("模版文件不存在!!!", "错误", ui::MB_OK | ui::MB_ICONERROR);
        return;
    }
    // Read before the question below, so the user is asked only about a template that could be
    // read, and answering no leaves the ticks untouched.
    helm::CIniStore store(chooser.chosen);
    if (!store.ReadFile()) {
        MessageBox("无法载入模版文件!请重试", "错误", ui::MB_OK | ui::MB_ICONERROR);
        return;
    }
    if (MessageBox("确定载入当前工作任务模板？", "", ui::MB_YESNO) != ui::IDYES) return;
    {
        // The block ends the wait cursor before the success message appears.
        ui::WaitCursor wait;
        ApplyTemplate(store);
    }
    ui::AfxMessageBox("载入角色权限模板成功！");
}

void CRoleRightsDlg::OnSaveTemplate() {
    ui::FileSaveDialog chooser(this);
    chooser.filter = kTemplateFilter;
    chooser.defaultExt = "rrt";
    if (chooser.DoModal() != ui::IDOK) return;
    if (SaveTemplate(chooser.chosen))
        ui::AfxMessageBox("模板导出操作成功！");
    else
        MessageBox("导出模板失败，请重试！", "", ui::MB_OK | ui::MB_ICONWARNING);
}

}  // namespace helmapp
