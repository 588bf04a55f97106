/*
 * Shows the users of the chosen department and staff filters in a grid, one per row, and handles
 * adding, editing, deleting and finding them. The general work lies in CManageDlg: userLayout
 * hands it texts, ids and rights, and the overrides here supply the steps that concern a user.
 * Records live in m_users and are addressed by index, while the grid is addressed by row, with
 * RowOfIndex leading from one to the other. The rows coloured by a search are remembered outside
 * the dialog object and so outlast it.
 */
#include "people/user_manage_dlg.h"

#include <algorithm>

#include <QBoxLayout>
#include <QHBoxLayout>

#include "admin/system_settings.h"
#include "people/rights.h"
#include "people/role_lists.h"
#include "people/user_dlg.h"
#include "ui/controls.h"
#include "ui/grid_ctrl.h"

namespace helmapp {

namespace {

constexpr ui::COLORREF kMatch = ui::RGB(0, 0, 255);
constexpr ui::COLORREF kPlain = ui::RGB(0, 0, 0);
constexpr const char* kUserManageCaption = "用户管理";
constexpr size_t kMaxHighlighted = 512;

// Kept for the program's run, as the search left them.
std::vector<int> g_highlighted;
bool g_manageDepartmentsNotWidened = true;

ManageLayout userLayout() {
    ManageLayout l;
    l.gridId = CUserManageDlg::IDC_GRID;
    l.numberHeader = "";
    l.numberWidth = 38;
    // FillCells and colourRow address these as columns 1 to 4 in this order, so a change here has
    // to be made there too.
    l.columns = {{"姓名", 0}, {"登录名", 0}, {"专业", 0}, {"角色", 0}};
    l.buttons = {{CUserManageDlg::IDC_ADD, "新增", helm::rights::kUserAdd},
                 {CUserManageDlg::IDC_DELETE, "删除", helm::rights::kUserDelete},
                 {CUserManageDlg::IDC_MODIFY, "修改", helm::rights::kUserModify}};
    l.addId = CUserManageDlg::IDC_ADD;
    l.modifyId = CUserManageDlg::IDC_MODIFY;
    l.deleteId = CUserManageDlg::IDC_DELETE;
    l.closeId = CUserManageDlg::IDC_CLOSE;
    l.noSelection = "请先选择一个用户后再进行此操作!";
    l.deleteFailed = "删除用户失败!";
    return l;
}

void colourRow(ui::GridCtrl& g, int row, ui::COLORREF c) {
    // Starts at 1, so column 0 keeps its colour.
    for (int col = 1; col <= 4 && col < g.GetColumnCount(); ++col) g.SetItemFgColour(row, col, c);
}

}  // namespace

CUserManageDlg::CUserManageDlg(ui::Wnd* parent)
    : CManageDlg("CUserManageDlg", kUserManageCaption, userLayout(), parent) {}

CUserManageDlg::~CUserManageDlg() = default;

// Hands out the live vector, not a copy: the next search or department change alters what the
// caller sees.
const std::vector<int>& CUserManageDlg::HighlightedRows() { return g_highlighted; }

void CUserManageDlg::CreateExtras(QBoxLayout* top) {
    auto* row = new QHBoxLayout;
    row->addWidget(Add<ui::ComboBox>(IDC_DEPARTMENT, ui::CBS_DROPDOWNLIST).widget(), 1);
    row->addWidget(Add<ui::Button>(IDC_CURRENT, "在职员工", ui::BS_AUTOCHECKBOX).widget());
    row->addWidget(Add<ui::Button>(IDC_FORMER, "离职员工", ui::BS_AUTOCHECKBOX).widget());
    row->addWidget(Add<ui::Static>(0, "姓名：").widget());
    row->addWidget(Add<ui::Edit>(IDC_FIND_NAME).widget(), 1);
    top->addLayout(row);
    // The invisible default button: Enter anywhere in the dialog searches.
    SetDefID(IDC_FIND);
    OnCommand(IDC_FIND, [this] { OnFind(); });
    // Both boxes share one handler, which reads the two states afresh on each click.
    OnCommand(IDC_CURRENT, [this] { OnStaffFilter(); });
    OnCommand(IDC_FORMER, [this] { OnStaffFilter(); });
    OnNotify(IDC_DEPARTMENT, ui::CBN_SELCHANGE, [this](ui::NotifyInfo&) { OnDepartmentChange(); });
    OnNotify(IDC_DEPARTMENT, ui::CBN_DROPDOWN, [this](ui::NotifyInfo&) {
        CUserDlg::WidenDropDown(*Item<ui::ComboBox>(IDC_DEPARTMENT), g_manageDepartmentsNotWidened);
    });
    OnNotify(IDC_GRID, ui::NM_DBLCLK, [this](ui::NotifyInfo&) {
        // Double-clicking sends the same command as the modify button, so both ways into the
        // editor run the same code.
        if (HasRight(helm::rights::kUserModify)) OnCmdMsg(IDC_MODIFY);
    });
}

void CUserManageDlg::DoDataExchange(ui::DataExchange& dx) {
    dx.Check(IDC_CURRENT, m_bCurrent);
    dx.Check(IDC_FORMER, m_bFormer);
    dx.Text(IDC_FIND_NAME, m_strFindName);
}

bool CUserManageDlg::OnInitDialog() {
    // The department list must be there before the first load.
    CUserDlg::FillDepartmentCombo(*Item<ui::ComboBox>(IDC_DEPARTMENT), 0, 0);
    return CManageDlg::OnInitDialog();
}

int CUserManageDlg::SelectedDepartment() const {
    auto& list = *Item<ui::ComboBox>(IDC_DEPARTMENT);
    const int sel = list.GetCurSel();
    // Without a selection the result is 0, the item data that "所有部门" carries as well.
    return sel < 0 ? 0 : static_cast<int>(list.GetItemData(sel));
}

void CUserManageDlg::LoadRecords() {
    // The department comes straight from the list, but the two flags come from members, so
    // UpdateData(true) has to run before a reload that should see a new check mark.
    helm::LoadUsers(SelectedDepartment(), m_bCurrent != 0, m_bFormer != 0, m_users);
}

std::string CUserManageDlg::SpecialityNames(const helm::UserInfo& user) const {
    std::string text;
    for (unsigned id : user.specialities) {
        const std::string name = CUserDlg::SpecialityName(static_cast<int>(id));
        // An id without a name is left out. Each name brings its own comma, so "A,B," loses the
        // last one below.
        if (!name.empty()) text += name + ",";
    }
    if (!text.empty()) text.pop_back();
    return text;
}

void CUserManageDlg::FillCells(int row, int index) {
    ui::GridCtrl& g = Grid();
    const helm::UserInfo& u = m_users[size_t(index)];
    g.SetItemText(row, 1, u.firstName);
    g.SetItemText(row, 2, u.loginName);
    g.SetItemText(row, 3, SpecialityNames(u));
    std::vector<int> roles;
    std::string names;
    // The roles are not part of the user record, so filling a row queries them, and then each
    // role's name, separately.
    helm::getUserRoles(u.userId, roles);
    for (int role : roles) {
        std::string name;
        // A role whose name can't be read is skipped before the comma is added, so it leaves no
        // gap in the text.
        if (helm::getRoleName(role, name) != 1) continue;
        if (!names.empty()) names += ",";
        names += name;
    }
    g.SetItemText(row, 4, names);
}

// Later records move down by one: after index 1 is removed, the former index 2 is index 1.
void CUserManageDlg::RemoveRecord(int index) { m_users.erase(m_users.begin() + index); }

void CUserManageDlg::AddUserRow(const helm::UserInfo& user) {
    // AppendRow is given no record, so the user has to be in m_users before it runs.
    m_users.push_back(user);
    m_users.back().password.clear();
    AppendRow();
    helm::g_sysSettings.WriteSysLog(helm::g_sysSettings.m_strUserName, "添加用户<" + user.loginName + ">",
                                    "成功");
}

void CUserManageDlg::OnAdd() {
    CUserDlg dlg(this, nullptr, true);
    dlg.DoModal();
}

void CUserManageDlg::OnModify(int index) {
    if (!HasRight(helm::rights::kUserModify)) return;
    CUserDlg dlg(this, &m_users[size_t(index)], false);
    const bool saved = dlg.DoModal() == ui::IDOK;
    // The editor opens on the list's rows: after another workstation's change
    // the list reads them again, or the editor would open on the old row and
    // be refused at every save until the list was closed, and the editor
    // opens again on the user as stored.
    if (dlg.m_bRefusedAsChanged) {
        // The id is taken before Reload, which may leave another user, or none, at this index.
        const int userId = m_users[size_t(index)].userId;
        Reload();
        // Looks the user up again by id. If the current filters no longer list the user, the
        // editor stays closed and only the list is fresh.
        for (size_t i = 0; i < m_users.size(); ++i)
            if (m_users[i].userId == userId) return OnModify(int(i));
        return;
    }
    if (!saved) return;
    // Only this record and its row are renewed, without a new query, so a user moved to another
    // department stays in view until the next load.
    m_users[size_t(index)] = dlg.m_user;
    m_users[size_t(index)].password.clear();
    const int row = RowOfIndex(index);
    FillRow(row);
    Grid().AutoSizeRow(row);
    Grid().Refresh();
}

std::string CUserManageDlg::DeleteRefusal(int index, unsigned& icon) {
    const helm::UserInfo& u = m_users[size_t(index)];
    icon = ui::MB_ICONQUESTION;
    // Tested first, so the admin account gets this text even when it is the one logged in. An
    // empty result means there is no objection.
    if (u.loginName == helm::kAdminLogin) return "不能删除系统保留用户“admin”";
    if (u.userId == helm::g_sysSettings.m_nUserId) return "您不能删除自己!";
    return {};
}

std::string CUserManageDlg::DeleteQuestion(int index) {
    return "您确定要删除用户\"" + m_users[size_t(index)].loginName + "\"吗?";
}

std::string CUserManageDlg::InUseMessage(int index) {
    const int userId = m_users[size_t(index)].userId;
    // Anything but 0 counts as in use, a negative result included.
    if (helm::isUserInProject(userId) != 0) return "当前用户名还在使用,不能删除!";
    // The catalog keeps a moved-out project's rows as they are: the user's
    // rights there would outlive the user and pass to the next user of the id.
    const std::optional<std::string> project = helm::MovedOutProjectKeepingUser(userId);
    // Three outcomes: no value gives the general failure text, an empty name gives no message, and
    // a name is put into the text below.
    if (!project) return layout().deleteFailed;
    if (project->empty()) return {};
    return "该用户在已移出的项目“" + *project + "”中还有权限记录,不能删除!请先将该项目导回,删除该用户在其中的权限后再删除用户。";
}

bool CUserManageDlg::DeleteFromDatabase(int index) {
    // OnDeleted logs from this copy, so it doesn't matter whether the record has left m_users by
    // then.
    m_deletedLogin = m_users[size_t(index)].loginName;
    return helm::DeleteUser(helm::g_sysSettings.m_nUserId, m_users[size_t(index)].userId) ==
           helm::UserWrite::Done;
}

void CUserManageDlg::OnDeleted(int) {
    helm::g_sysSettings.WriteSysLog(helm::g_sysSettings.m_strUserName, "删除用户<" + m_deletedLogin + ">",
                                    "成功");
}

void CUserManageDlg::OnFind() {
    UpdateData(true);
    ui::GridCtrl& g = Grid();
    // An empty search text changes neither colours nor scroll position.
    if (!m_strFindName.empty() && g.GetRowCount() > 1) {
        int above = 0;
        bool found = false;
        // Row 0 is skipped, as the records start at row 1.
        for (int r = 1; r < g.GetRowCount(); ++r) {
            // Matches the text anywhere in the first name, with upper and lower case kept apart.
            if (g.GetItemText(r, 1).find(m_strFindName) != std::string::npos) {
                colourRow(g, r, kMatch);
                // A row found again is not remembered twice; past the room
                // left, a department change still clears every row.
                if (g_highlighted.size() < kMaxHighlighted &&
                    std::find(g_highlighted.begin(), g_highlighted.end(), r) == g_highlighted.end())
                    g_highlighted.push_back(r);
                found = true;
            } else {
                colourRow(g, r, kPlain);
                // Adds up the heights above the first match only. With rows 20 high and matches in
                // rows 4 and 7, rows 1 to 3 give 60, and rows 5 and 6 add nothing.
                if (!found) above += g.GetRowHeight(r);
            }
        }
        g.SetScrollPos(found ? above : 0);
        g.Refresh();
    }
    // Member and edit field are emptied together, so pressing Enter again finds no text and leaves
    // the result on screen.
    m_strFindName.clear();
    SetDlgItemText(IDC_FIND_NAME, "");
}

void CUserManageDlg::OnDepartmentChange() {
    ui::GridCtrl& g = Grid();
    // The remembered rows may come from a longer list, hence the check against the present row
    // count.
    for (int r : g_highlighted)
        if (r < g.GetRowCount()) colourRow(g, r, kPlain);
    // Row numbers mean other users once the list is reloaded, so they are forgotten first.
    g_highlighted.clear();
    for (int r = 1; r < g.GetRowCount(); ++r) colourRow(g, r, kPlain);
    Reload();
}

void CUserManageDlg::OnStaffFilter() {
    // Brings the check marks into the members that LoadRecords reads; without it the reload would
    // use the former filter.
    UpdateData(true);
    Reload();
}

}  // namespace helmapp
