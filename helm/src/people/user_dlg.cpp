/*
 * Edits one user, or takes in new users one after another. OnInitDialog fills the controls from
 * m_user, the change handlers set m_bModified, and Save reads the controls back, checks them and
 * passes a UserSave to SaveNewUser or SaveUser. The specialities live in the item data of two list
 * boxes between which they move, and the roles in m_roleIds until the save. While m_bFilling is
 * set, changes made by the code itself do not count as edits.
 */
#include "people/user_dlg.h"

#include <algorithm>
#include <string>
#include <vector>

#include <QGridLayout>
#include <QHBoxLayout>

#include "admin/catalog_reach.h"
#include "admin/lookups.h"
#include "admin/system_settings.h"
#include "controls/picker_layout.h"
#include "dbops/org/lists.h"
#include "dbops/sql/conn.h"
#include "dbops/text/numbers.h"
#include "dbops/text/trims.h"
#include "dbops/users/users.h"
#include "people/rights.h"
#include "people/role_lists.h"
#include "people/user_lists.h"
#include "people/user_manage_dlg.h"
#include "people/user_roles_dlg.h"
#include "shell/helm_app.h"
#include "shell/main_frame.h"
#include "ui/controls.h"
#include "ui/message_box.h"
#include "win/gbk.h"

namespace helmapp {

namespace {

constexpr int kIndent = 4;  // blanks per level of the tree
// Said after a save whose role list named the managers' role without the box.
constexpr const char* kManagersRoleLeftOut =
    "“系统管理员”角色只随“系统管理员”选项授予（只有admin可以勾选该选项）。该选项没有勾选，"
    "所以没有保存此角色，其余内容已保存。";
bool g_departmentsNotWidened = true;

// 1 for admin, 0 for others, -1 on failure. The callers test for 1, so a failed read gives no
// admin controls.
int adminFlag(int userId) {
    dbops::Conn c = dbops::Conn::PerCall();
    return c.ok() ? dbops::isAdminUser(c, userId) : -1;
}

}  // namespace

CUserDlg::CUserDlg(ui::Wnd* parent) : Dialog("CUserDlg", "新用户", parent) {}

// The user is copied, so edits do not reach the caller's record. Without a user, or for a new one,
// m_user keeps its default values.
CUserDlg::CUserDlg(ui::Wnd* parent, const helm::UserInfo* user, bool isNew)
    : Dialog("CUserDlg", isNew ? "新用户" : "编辑用户", parent), m_bNew(isNew) {
    m_strCaption = isNew ? "新用户" : "编辑用户";
    if (!isNew && user) {
        m_user = *user;
        m_userId = user->userId;
    }
}

// Lays the department tree out as a flat list, each entry indented by its level and carrying its
// id as item data; "所有部门" comes first with 0. A parent has to be read before its children, or
// FindDepartmentPos cannot find it. Children go directly below the parent, so later siblings land
// above earlier ones: A, then its children B and C, end up as A, C, B. A failed read leaves the
// list without entries.
void CUserDlg::FillDepartmentCombo(ui::ComboBox& list, int /*mode*/, int /*departmentId*/) {
    std::vector<dbops::DepartmentRow> rows;
    {
        dbops::Conn c = dbops::Conn::PerCall();
        if (!c.ok() || dbops::getDepartmentTree(c, rows) < 0) return;
    }
    list.InsertString(0, "所有部门");
    list.SetItemData(0, 0);
    for (const auto& row : rows) {
        int depth = 0;
        // Every pid of 0 or less marks the top, whichever writer stored it.
        int pos = row.pid <= 0 ? -1 : FindDepartmentPos(list, row.pid, depth);
        // A depth of 2 gives eight blanks in front of the name. FindDepartmentPos reads the depth
        // back from these blanks.
        const std::string text = std::string(static_cast<size_t>(depth * kIndent), ' ') + row.name;
        int at = list.InsertString(pos, text);
        list.SetItemData(at, row.id);
    }
    list.SetCurSel(0);
}

// Gives the position just below the department and the depth of its children. An entry with four
// blanks is at level 1, so depth becomes 4 / 4 + 1 = 2. An unknown department gives -1 and depth
// 0, which puts the child at the end of the list without an indent.
int CUserDlg::FindDepartmentPos(ui::ComboBox& list, int departmentId, int& depth) {
    const int n = list.GetCount();
    for (int i = 0; i < n; ++i) {
        if (list.GetItemData(i) != departmentId) continue;
        const std::string text = list.GetLBText(i);
        const size_t blanks = text.find_first_not_of(' ');
        depth = static_cast<int>(blanks == std::string::npos ? text.size() : blanks) / kIndent + 1;
        return i + 1;
    }
    depth = 0;
    return -1;
}

// Reckons 6.5 pixels for each unit of text length. A width of 130 holds 20 units; a longest entry
// of 30 exceeds that and sets the width to 30 * 6.5 + 8 = 203. The flag is cleared only when the
// list was widened, so until then each opening measures again.
void CUserDlg::WidenDropDown(ui::ComboBox& list, bool& notWidened) {
    if (!notWidened) return;
    const int width = list.GetDroppedWidth();
    size_t longest = 0;
    for (int i = 0; i < list.GetCount(); ++i) longest = std::max(longest, win::gbkLength(list.GetLBText(i)));
    if (double(longest) > width * 2.0 / 13.0) {
        list.SetDroppedWidth(static_cast<int>(double(longest) * 6.5 + 8));
        notWidened = false;
    }
}

// Asks the main frame's list when there is a frame and reads the database only without one. An id
// that is not found gives an empty name.
std::string CUserDlg::SpecialityName(int id) {
    std::string name;
    if (CMainFrame* frame = theApp.GetMainFrame()) {
        frame->GetSpecialityName(id, name);
        return name;
    }
    std::vector<dbops::IdNameItem> all;
    helm::getSpecialities(all);
    for (const auto& s : all)
        if (s.id == id) return s.name;
    return name;
}

// Builds the controls first and connects the handlers last, as these look the controls up by id.
// row counts the layout lines used so far, and the specialty lists take their height from it.
void CUserDlg::CreateControls() {
    auto* lay = new QGridLayout(widget());
    struct Field {
        const char* label;
        int id;
        int limit;
        unsigned style;
    };
    const Field fields[] = {
        {"用户姓名：", IDC_NAME, 50, 0},       {"登陆用户名：", IDC_LOGIN, 20, 0},
        {"登陆密码：", IDC_PASSWORD, 20, ui::ES_PASSWORD | ui::WS_DISABLED},
        {"确认密码：", IDC_CONFIRM, 20, ui::ES_PASSWORD | ui::WS_DISABLED},
        {"电话(1)：", IDC_PHONE1, 20, 0},     {"电话(2)：", IDC_PHONE2, 20, 0},
        {"电子邮箱：", IDC_EMAIL, 50, 0},      {"联系地址：", IDC_ADDRESS, 50, 0},
    };
    int row = 0;
    for (const Field& f : fields) {
        lay->addWidget(Add<ui::Static>(0, f.label).widget(), row, 0);
        auto& edit = Add<ui::Edit>(f.id, "", f.style);
        // The limit counts bytes, not characters, so a Chinese name reaches it sooner than a Latin
        // one.
        edit.SetLimitBytes(f.limit);
        lay->addWidget(edit.widget(), row, 1);
        ++row;
    }
    // Has no visible place but takes part in the data exchange, so the stored last name passes
    // through an edit and is written back unchanged.
    Add<ui::Edit>(IDC_LAST_NAME, "", ui::WS_HIDDEN | ui::WS_DISABLED);
    lay->addWidget(Add<ui::Static>(0, "所属部门：").widget(), row, 0);
    lay->addWidget(Add<ui::ComboBox>(IDC_DEPARTMENT, ui::CBS_DROPDOWNLIST).widget(), row++, 1);
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(Add<ui::Button>(IDC_HAS_LEFT, "已离职", ui::BS_AUTOCHECKBOX).widget());
    boxes->addWidget(Add<ui::Button>(IDC_SYS_MANAGER, "系统管理员", ui::BS_AUTOCHECKBOX | ui::WS_DISABLED).widget());
    boxes->addWidget(Add<ui::Button>(IDC_ROLES, "角色 ->>").widget());
    lay->addLayout(boxes, row++, 0, 1, 2);

    lay->addWidget(Add<ui::Static>(0, "所属专业：").widget(), 0, 2);
    lay->addWidget(Add<ui::Static>(0, "所有专业：").widget(), 0, 4);
    lay->addWidget(Add<ui::ListBox>(IDC_MY_SPECIALTIES, ui::LBS_SORT).widget(), 1, 2, row - 1, 1);
    auto* arrows = new QVBoxLayout;
    arrows->addStretch(1);
    arrows->addWidget(Add<ui::Button>(IDC_TAKE, "<<", ui::WS_DISABLED).widget());
    arrows->addWidget(Add<ui::Button>(IDC_GIVE_BACK, ">>", ui::WS_DISABLED).widget());
    arrows->addStretch(1);
    lay->addLayout(arrows, 1, 3, row - 1, 1);
    lay->addWidget(Add<ui::ListBox>(IDC_ALL_SPECIALTIES, ui::LBS_SORT).widget(), 1, 4, row - 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Add<ui::Button>(ui::IDOK, "保存", ui::BS_DEFPUSHBUTTON).widget());
    buttons->addWidget(Add<ui::Button>(ui::IDCANCEL, "关闭").widget());
    lay->addLayout(buttons, row, 0, 1, 5);

    OnCommand(IDC_TAKE, [this] { OnTakeSpecialty(); });
    OnCommand(IDC_GIVE_BACK, [this] { OnGiveBackSpecialty(); });
    OnCommand(IDC_ROLES, [this] { OnRoles(); });
    OnNotify(IDC_ALL_SPECIALTIES, ui::LBN_DBLCLK, [this](ui::NotifyInfo&) { OnTakeSpecialty(); });
    OnNotify(IDC_MY_SPECIALTIES, ui::LBN_DBLCLK, [this](ui::NotifyInfo&) { OnGiveBackSpecialty(); });
    // The arrow is enabled only while an entry is selected, here and for the other list below.
    OnNotify(IDC_ALL_SPECIALTIES, ui::LBN_SELCHANGE, [this](ui::NotifyInfo&) {
        EnableDlgItem(IDC_TAKE, Item<ui::ListBox>(IDC_ALL_SPECIALTIES)->GetCurSel() >= 0);
    });
    OnNotify(IDC_MY_SPECIALTIES, ui::LBN_SELCHANGE, [this](ui::NotifyInfo&) {
        EnableDlgItem(IDC_GIVE_BACK, Item<ui::ListBox>(IDC_MY_SPECIALTIES)->GetCurSel() >= 0);
    });
    // The login name is left out of the loop below because OnChangeLogin marks the change itself.
    OnNotify(IDC_LOGIN, ui::EN_CHANGE, [this](ui::NotifyInfo&) { OnChangeLogin(); });
    for (int id : {IDC_NAME, IDC_PASSWORD, IDC_CONFIRM, IDC_PHONE1, IDC_PHONE2, IDC_EMAIL, IDC_ADDRESS})
        OnNotify(id, ui::EN_CHANGE, [this](ui::NotifyInfo&) { MarkModified(); });
    OnCommand(IDC_HAS_LEFT, [this] { MarkModified(); });
    OnCommand(IDC_SYS_MANAGER, [this] { MarkModified(); });
    OnNotify(IDC_DEPARTMENT, ui::CBN_SELCHANGE, [this](ui::NotifyInfo&) { MarkModified(); });
    OnNotify(IDC_DEPARTMENT, ui::CBN_DROPDOWN, [this](ui::NotifyInfo&) {
        WidenDropDown(*Item<ui::ComboBox>(IDC_DEPARTMENT), g_departmentsNotWidened);
    });
}

// Serves both directions: UpdateData(false) shows the members and UpdateData(true) reads them
// back. The department and the specialities are not exchanged here; Save takes them from their
// lists.
void CUserDlg::DoDataExchange(ui::DataExchange& dx) {
    dx.Text(IDC_NAME, m_strName);
    dx.Text(IDC_LOGIN, m_strLogin);
    dx.Text(IDC_PASSWORD, m_strPassword);
    dx.Text(IDC_CONFIRM, m_strConfirm);
    dx.Text(IDC_PHONE1, m_strPhone1);
    dx.Text(IDC_PHONE2, m_strPhone2);
    dx.Text(IDC_EMAIL, m_strEmail);
    dx.Text(IDC_ADDRESS, m_strAddress);
    dx.Text(IDC_LAST_NAME, m_strLastName);
    dx.Check(IDC_HAS_LEFT, m_bHasLeft);
    dx.Check(IDC_SYS_MANAGER, m_bSysManager);
}

void CUserDlg::EnablePasswords(bool enable) {
    EnableDlgItem(IDC_PASSWORD, enable);
    EnableDlgItem(IDC_CONFIRM, enable);
}

int CUserDlg::Message(const std::string& text, unsigned icon) {
    return MessageBox(text, m_strCaption, ui::MB_OK | icon);
}

// The order matters: the general enabling of the box and the password fields comes first, and the
// rules for editing "admin" then override it. The members are shown in the end with
// UpdateData(false).
bool CUserDlg::OnInitDialog() {
    // Filling the controls sends the same change notifications as typing; without this flag an
    // untouched dialog would count as modified.
    m_bFilling = true;
    Dialog::OnInitDialog();
    // For a new user the save button waits for the first change, when MarkModified enables it.
    if (m_bNew) EnableDlgItem(ui::IDOK, false);

    if (CMainFrame* frame = theApp.GetMainFrame()) frame->LoadSpecialities();
    auto& all = *Item<ui::ListBox>(IDC_ALL_SPECIALTIES);
    auto& mine = *Item<ui::ListBox>(IDC_MY_SPECIALTIES);
    std::vector<dbops::IdNameItem> specs;
    helm::getSpecialities(specs);
    // The list sorts its entries, so the id is attached at the index AddString returns, not at a
    // counted one.
    for (const auto& s : specs) all.SetItemData(all.AddString(s.name), s.id);

    auto& departments = *Item<ui::ComboBox>(IDC_DEPARTMENT);
    FillDepartmentCombo(departments, 0, 0);

    const int me = helm::g_sysSettings.m_nUserId;
    const bool meAdmin = adminFlag(me) == 1;
    if (meAdmin) EnableDlgItem(IDC_SYS_MANAGER, true);

    // A new user always gets a password; an existing one only where the
    // installation lets the administrator type it.
    int mail = -1;
    std::string value;
    if (helm::ReadSetupdeskValue("zMail", value)) mail = dbops::AtoiLike(value);
    EnablePasswords(m_bNew || mail == 0);

    if (!m_bNew) {
        m_strName = m_user.firstName;
        m_strLastName = m_user.lastName;
        m_strLogin = m_user.loginName;
        m_strPhone1 = m_user.phone1;
        m_strPhone2 = m_user.phone2;
        m_strEmail = m_user.email;
        m_strAddress = m_user.address;
        m_bHasLeft = m_user.hasLeft != 0;
        // Stops at the first match. If no entry has the department, -1 leaves the box without a
        // choice, and Save then keeps the stored department.
        int entry = -1;
        for (int i = 0; i < departments.GetCount() && entry < 0; ++i)
            if (departments.GetItemData(i) == m_user.department) entry = i;
        departments.SetCurSel(entry);
        for (unsigned id : m_user.specialities) {
            const std::string name = SpecialityName(static_cast<int>(id));
            if (name.empty()) continue;
            mine.SetItemData(mine.AddString(name), static_cast<int>(id));
            // A speciality is shown on one side only, so it leaves the list of all. The loop ends
            // right after the deletion, which shifts the later indexes.
            for (int i = 0; i < all.GetCount(); ++i)
                if (all.GetItemData(i) == static_cast<int>(id)) {
                    all.DeleteString(i);
                    break;
                }
        }
        std::vector<int> roles;
        m_user.loadedRoles = helm::UserRolesAsLoaded(m_userId, roles);
        for (int r : roles) m_roleIds.push_back(static_cast<unsigned>(r));
        m_bSysManager = helm::IsSysManager(m_userId) == 1;
        if (adminFlag(m_userId) == 1) {
            // This also turns off the manager box that was enabled above for an acting admin:
            // neither it nor the login name can be changed for "admin".
            for (int id : {IDC_LOGIN, IDC_SYS_MANAGER, IDC_HAS_LEFT, IDC_NAME}) EnableDlgItem(id, false);
            EnablePasswords(true);
            // Only "admin" may change "admin".
            if (!meAdmin)
                for (int id : std::initializer_list<int>{IDC_PASSWORD, IDC_CONFIRM, IDC_DEPARTMENT, IDC_PHONE1, IDC_PHONE2, IDC_EMAIL,
                               IDC_ADDRESS, IDC_MY_SPECIALTIES, IDC_ALL_SPECIALTIES, ui::IDOK})
                    EnableDlgItem(id, false);
        }
        UpdateData(false);
    }
    // With the button hidden the role dialog cannot be confirmed, so m_bRolesChosen stays false
    // and the save leaves the role list alone.
    if (helm::checkUserRight(me, helm::rights::kRoleManage) < 1) GetDlgItem(IDC_ROLES)->ShowWindow(ui::SW_HIDE);
    m_bRolesNotLoaded = true;
    m_bFilling = false;
    return true;
}

// Ignores changes made while the code fills the controls. Otherwise it notes that closing has to
// ask first and, for a new user, makes saving possible.
void CUserDlg::MarkModified() {
    if (m_bFilling) return;
    m_bModified = true;
    if (m_bNew) EnableDlgItem(ui::IDOK, true);
}

// The reserved login name is recognised in any case and with blanks around it, so " Admin " also
// opens the password fields.
void CUserDlg::OnChangeLogin() {
    if (m_bFilling) return;
    MarkModified();
    std::string login = dbops::TrimWhiteSpace(GetDlgItemText(IDC_LOGIN));
    std::transform(login.begin(), login.end(), login.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    if (login == helm::kAdminLogin) EnablePasswords(true);
}

// When nothing could be moved, the arrow is turned off and the dialog is not marked as modified.
void CUserDlg::OnTakeSpecialty() {
    if (!pickers::moveCurrent(*Item<ui::ListBox>(IDC_ALL_SPECIALTIES), *Item<ui::ListBox>(IDC_MY_SPECIALTIES))) {
        EnableDlgItem(IDC_TAKE, false);
        return;
    }
    MarkModified();
}

void CUserDlg::OnGiveBackSpecialty() {
    if (!pickers::moveCurrent(*Item<ui::ListBox>(IDC_MY_SPECIALTIES), *Item<ui::ListBox>(IDC_ALL_SPECIALTIES))) {
        EnableDlgItem(IDC_GIVE_BACK, false);
        return;
    }
    MarkModified();
}

// Reads the stored roles only on the first opening since the dialog started or last saved, so a
// second opening shows the choice made in the first. A user without an id is not read. Cancelling
// the role dialog leaves both the list and m_bRolesChosen as they were.
void CUserDlg::OnRoles() {
    if (m_bRolesNotLoaded) {
        std::vector<int> roles;
        // The role dialog starts from the roles as they are now: they are what
        // the save must find.
        if (m_userId > 0) m_user.loadedRoles = helm::UserRolesAsLoaded(m_userId, roles);
        if (!roles.empty()) {
            m_roleIds.clear();
            for (int r : roles) m_roleIds.push_back(static_cast<unsigned>(r));
        }
        m_bRolesNotLoaded = false;
    }
    CUserRolesDlg dlg(this);
    dlg.m_userId = m_userId;
    dlg.m_roleIds = m_roleIds;
    if (dlg.DoModal() == ui::IDOK) {
        m_roleIds = dlg.m_roleIds;
        m_bRolesChosen = true;
        MarkModified();
    }
}

// Takes the ids from the item data, so neither the sorting nor the names shown affect what is
// stored.
std::vector<unsigned> CUserDlg::ChosenSpecialities() const {
    std::vector<unsigned> ids;
    const auto& mine = *Item<ui::ListBox>(IDC_MY_SPECIALTIES);
    for (int i = 0; i < mine.GetCount(); ++i) ids.push_back(static_cast<unsigned>(mine.GetItemData(i)));
    return ids;
}

// Checks the fields, stores the user and shows a message for each refusal. It returns false
// whenever nothing was stored, and the typed values stay in the dialog. After an edit m_user takes
// over the stored state; after a new user the fields are emptied for the next one.
bool CUserDlg::Save() {
    if (!UpdateData(true)) return false;
    const auto& departments = *Item<ui::ComboBox>(IDC_DEPARTMENT);
    const int sel = departments.GetCurSel();
    // No entry chosen keeps the stored department.
    m_departmentId = sel >= 0 ? static_cast<int>(departments.GetItemData(sel)) : m_user.department;
    m_strLogin = dbops::TrimWhiteSpace(m_strLogin);
    m_strName = dbops::TrimWhiteSpace(m_strName);
    if (m_strLogin.empty()) {
        Message("用户名不能为空!", ui::MB_ICONINFORMATION);
        return false;
    }
    if (m_strPassword != m_strConfirm) {
        Message("密码未被确认，请确保密码与确认密码完全相符。", ui::MB_ICONERROR);
        return false;
    }
    if (m_strName.empty()) {
        Message("姓名不能为空!", ui::MB_ICONINFORMATION);
        return false;
    }
    helm::UserSave save;
    // A reference, so the new id and the advanced snapshots that the save writes into save.user
    // can be read through u afterwards.
    helm::UserInfo& u = save.user;
    u.userId = m_userId;
    u.firstName = m_strName;
    u.lastName = m_strLastName;
    u.specialities = ChosenSpecialities();
    u.department = m_departmentId;
    u.password = m_strPassword;
    u.loginName = m_strLogin;
    u.email = m_strEmail;
    u.phone1 = m_strPhone1;
    u.phone2 = m_strPhone2;
    u.address = m_strAddress;
    u.hasLeft = m_bHasLeft ? 1 : 0;
    // The snapshots must go along: SaveUser compares only those that are loaded and would
    // otherwise not notice a change made elsewhere.
    u.loaded = m_user.loaded;
    u.loadedSpecialities = m_user.loadedSpecialities;
    u.loadedRoles = m_user.loadedRoles;
    // For a new user the tick counts only if the box is enabled, which takes an acting admin. For
    // an existing user a disabled box still passes its state on: if it were dropped, a system
    // manager edited by someone else would look as if the role were being taken away, and the save
    // would be refused.
    save.sysManager = m_bSysManager && (!m_bNew || GetDlgItem(IDC_SYS_MANAGER)->IsWindowEnabled());
    save.rolesChosen = m_bRolesChosen;
    save.roleIds = m_roleIds;

    const int me = helm::g_sysSettings.m_nUserId;
    const helm::UserWrite done = m_bNew ? helm::SaveNewUser(me, save) : helm::SaveUser(me, save);
    switch (done) {
    case helm::UserWrite::Done:
        break;
    case helm::UserWrite::LoginUsed:
        if (m_bNew)
            Message("用户名已被使用,请更换.", ui::MB_ICONINFORMATION);
        else
            Message("当前用户名已被使用，请重输入其它名称。", ui::MB_ICONERROR);
        return false;
    case helm::UserWrite::EmptyPassword:
        Message("密码不能为空!", ui::MB_ICONINFORMATION);
        return false;
    case helm::UserWrite::NotAllowed:
    case helm::UserWrite::Reserved:
        Message(helm::kNoRightMessage, ui::MB_ICONINFORMATION);
        return false;
    case helm::UserWrite::Failed:
        helm::TellWriteFailure(this, "数据库操作发生意外.", m_strCaption, ui::MB_OK | ui::MB_ICONERROR);
        return false;
    case helm::UserWrite::Changed:
        // The editor was given the user as the list loaded it: it ends, and
        // the list opens it again on the user as stored.
        m_bRefusedAsChanged = true;
        helm::TellRecordChanged(this, m_strCaption, [this] { EndDialog(ui::IDCANCEL); });
        return false;
    case helm::UserWrite::Gone:
        Message(helm::kRecordDeleted, ui::MB_ICONEXCLAMATION);
        return false;
    }
    if (save.managersRoleLeftOut) Message(kManagersRoleLeftOut, ui::MB_ICONINFORMATION);
    // Cleared before u is copied to m_user or handed to the list, so neither gets the typed
    // password.
    u.password.clear();
    // The roles are forgotten so that the next opening of the role dialog reads them afresh, and a
    // later save without that dialog does not apply them again.
    m_roleIds.clear();
    m_bRolesChosen = false;
    m_bRolesNotLoaded = true;
    m_bModified = false;
    if (!m_bNew) {
        // This brings along the snapshots as SaveUser left them, so another save would compare
        // with what this one stored.
        m_user = u;
        return true;
    }
    // Only the user list as parent gets a new row; under another parent the user is stored all the
    // same.
    if (auto* list = dynamic_cast<CUserManageDlg*>(GetParent())) list->AddUserRow(u);
    // Ready for the next user; the specialty lists keep what they hold.
    m_bFilling = true;
    m_strName.clear();
    m_strLogin.clear();
    m_strPassword.clear();
    m_strConfirm.clear();
    m_strPhone1.clear();
    m_strPhone2.clear();
    m_strEmail.clear();
    m_strAddress.clear();
    m_strLastName.clear();
    m_bHasLeft = 0;
    m_departmentId = 0;
    m_userId = 0;
    // Emptying the fields sends change notifications, so the flag set above is taken back only
    // after this call.
    UpdateData(false);
    m_bFilling = false;
    EnableDlgItem(ui::IDOK, false);
    return true;
}

// A failed save keeps the dialog open for correction, and a successful one closes it only when
// editing; a new user leaves it open for the next.
void CUserDlg::OnOK() {
    if (Save() && !m_bNew) EndDialog(ui::IDOK);
}

// Answering no drops the changes, while a save that fails keeps the dialog open. After a save an
// edit ends with IDOK; a new user ends with IDCANCEL, as Save has already given its row to the
// list.
void CUserDlg::OnCancel() {
    if (m_bModified &&
        MessageBox("您还未保存所作的修改,是否现在保存?", m_strCaption, ui::MB_YESNO | ui::MB_ICONQUESTION) ==
            ui::IDYES) {
        if (!Save()) return;
        EndDialog(m_bNew ? ui::IDCANCEL : ui::IDOK);
        return;
    }
    EndDialog(ui::IDCANCEL);
}

}  // namespace helmapp
