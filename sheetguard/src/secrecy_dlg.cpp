/*
 * Runs the dialog that sorts users into a read-only and a read-write list and gives them time
 * limits. OnInitDialog fills both lists from prepared rows and builds a tree of users by project,
 * role and department; the add handlers then copy users from the tree into a list. The user id
 * travels as item data in the tree and the lists alike, and column 3 of a list holds the time
 * limit as text. OnOK finally copies ids and limits from the lists into the result vectors, so
 * until then the lists themselves are the working state.
 */
#include "secrecy_dlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

#include "dbops/rights/drawing_rights.h"
#include "library.h"
#include "org_lists.h"
#include "rights_store.h"
#include "ui/message_box.h"

namespace sheetguard {

namespace {

// Item data of a tree branch, which stands for no user. OnAdd and CollectTreeUsers tell branches
// from users by this value alone, so every branch must carry it.
constexpr std::intptr_t kNoUser = -1;

QGroupBox* groupAround(QWidget* parent, const char* title, QWidget* inner) {
    auto* box = new QGroupBox(QString::fromUtf8(title), parent);
    auto* lay = new QVBoxLayout(box);
    lay->addWidget(inner);
    return box;
}

// The id is cast just as AddUser casts it when storing the row's data, so the two compare equal.
bool listHolds(const ui::ListCtrl& list, unsigned userId) {
    return list.FindItemByData(static_cast<std::intptr_t>(userId)) >= 0;
}

// Drops the old selection first, so that the given row ends up as the only selected one.
void showRow(ui::ListCtrl& list, int row) {
    for (int r : list.GetSelectedItems()) list.SetItemSelected(r, false);
    list.SetItemSelected(row, true);
    list.SetFocusItem(row);
    list.EnsureVisible(row);
}

}  // namespace

// The column order is fixed by the code that uses it: cell 3 is read and written as the time
// limit, and the prepared rows follow the same order.
void SetUpUserList(ui::ListCtrl& list, int roleWidth, bool centreNumber) {
    list.SetExtendedStyle(ui::LVS_EX_FULLROWSELECT | ui::LVS_EX_GRIDLINES);
    list.InsertColumn(0, "序号", centreNumber ? ui::LVCFMT_CENTER : ui::LVCFMT_LEFT, 40);
    list.InsertColumn(1, "角色", ui::LVCFMT_LEFT, roleWidth);
    list.InsertColumn(2, "用户", ui::LVCFMT_LEFT, 60);
    list.InsertColumn(3, "时效", ui::LVCFMT_LEFT, 120);
}

// Column 0 shows only the position, so it has to be rewritten after rows are deleted. The user is
// identified by the item data, not by this number.
void Renumber(ui::ListCtrl& list) {
    for (int r = 0; r < list.GetItemCount(); ++r) list.SetItemText(r, 0, std::to_string(r + 1));
}

CDrawingSecrecyDlg::CDrawingSecrecyDlg() : Dialog("CDrawingSecrecyDlg", "图纸保密设置") {}

void CDrawingSecrecyDlg::CreateControls() {
    QWidget* w = widget();
    // 426 x 288 dialog units at the dialog font.
    w->resize(640, 468);
    m_tree.Create(*this, IDC_USER_TREE,
                  ui::TVS_HASBUTTONS | ui::TVS_HASLINES | ui::TVS_LINESATROOT | ui::TVS_SHOWSELALWAYS);
    m_readOnlyList.Create(*this, IDC_READONLY_LIST, ui::LVS_SHOWSELALWAYS);
    m_readWriteList.Create(*this, IDC_READWRITE_LIST, ui::LVS_SHOWSELALWAYS);
    m_datePicker.Create(*this, IDC_LIMIT_DATE);
    m_datePicker.SetFormat("yyyy'年'M'月'd'日'");
    m_timePicker.Create(*this, IDC_LIMIT_TIME, ui::DateTimeCtrl::DTS_TIMEFORMAT);

    auto* lay = new QGridLayout(w);
    lay->addWidget(groupAround(w, "系统用户清单", m_tree.widget()), 0, 0, 2, 1);
    auto* ro = new QVBoxLayout;
    ro->addStretch(1);
    // The four arrow buttons start disabled. A tree selection enables the add pair; a click in a
    // list, or an add that leaves a row selected, enables that list's remove button.
    ro->addWidget(Add<ui::Button>(IDC_ADD_READONLY, "->", ui::WS_DISABLED).widget());
    ro->addWidget(Add<ui::Button>(IDC_REMOVE_READONLY, "<-", ui::WS_DISABLED).widget());
    ro->addStretch(1);
    lay->addLayout(ro, 0, 1);
    lay->addWidget(groupAround(w, "只读用户清单", m_readOnlyList.widget()), 0, 2);
    auto* rw = new QVBoxLayout;
    rw->addStretch(1);
    rw->addWidget(Add<ui::Button>(IDC_ADD_READWRITE, "->", ui::WS_DISABLED).widget());
    rw->addWidget(Add<ui::Button>(IDC_REMOVE_READWRITE, "<-", ui::WS_DISABLED).widget());
    rw->addStretch(1);
    lay->addLayout(rw, 1, 1);
    lay->addWidget(groupAround(w, "读写用户清单", m_readWriteList.widget()), 1, 2);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_datePicker.widget());
    bottom->addWidget(m_timePicker.widget());
    bottom->addWidget(Add<ui::Button>(IDC_APPLY_LIMIT, "确定").widget());
    bottom->addWidget(Add<ui::Button>(IDC_CLEAR_LIMIT, "清除").widget());
    bottom->addStretch(1);
    bottom->addWidget(Add<ui::Button>(ui::IDOK, "保  存", ui::BS_DEFPUSHBUTTON).widget());
    bottom->addWidget(Add<ui::Button>(ui::IDCANCEL, "关  闭").widget());
    lay->addLayout(bottom, 2, 0, 1, 3);

    // Control events are bound here to the handlers below; the two lists have handlers of their
    // own so that each click can mark its list as the active one.
    OnNotify(IDC_USER_TREE, ui::TVN_SELCHANGED, [this](ui::NotifyInfo&) { OnTreeSelChanged(); });
    OnCommand(IDC_ADD_READONLY, [this] { OnAddReadOnly(); });
    OnCommand(IDC_ADD_READWRITE, [this] { OnAddReadWrite(); });
    OnCommand(IDC_REMOVE_READONLY, [this] { OnRemoveReadOnly(); });
    OnCommand(IDC_REMOVE_READWRITE, [this] { OnRemoveReadWrite(); });
    OnNotify(IDC_READONLY_LIST, ui::NM_CLICK, [this](ui::NotifyInfo&) { OnReadOnlyClick(); });
    OnNotify(IDC_READWRITE_LIST, ui::NM_CLICK, [this](ui::NotifyInfo&) { OnReadWriteClick(); });
    OnNotify(IDC_READONLY_LIST, ui::LVN_ITEMCHANGED, [this](ui::NotifyInfo&) { OnReadOnlyItemChanged(); });
    OnNotify(IDC_READWRITE_LIST, ui::LVN_ITEMCHANGED, [this](ui::NotifyInfo&) { OnReadWriteItemChanged(); });
    OnCommand(IDC_APPLY_LIMIT, [this] { OnApplyTimeLimit(); });
    OnCommand(IDC_CLEAR_LIMIT, [this] { OnClearTimeLimit(); });
    OnCommand(ui::IDOK, [this] { OnSave(); });
}

bool CDrawingSecrecyDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    for (auto [list, rows] : {std::pair{&m_readOnlyList, &m_readOnlyRows},
                              std::pair{&m_readWriteList, &m_readWriteRows}}) {
        SetUpUserList(*list, 105, true);
        // The rows come as one flat run of five strings each: number, roles, name, time limit,
        // user id. Ten strings give rows at r = 0 and r = 5; with seven, the second pass fails 10
        // <= 7 and the two left over are ignored.
        for (size_t r = 0; r + 5 <= rows->size(); r += 5) {
            const int row = list->InsertItem(list->GetItemCount(), (*rows)[r]);
            for (int c = 1; c < 4; ++c) list->SetItemText(row, c, (*rows)[r + size_t(c)]);
            // The fifth string is not shown; it becomes the item data by which the row's user is
            // found.
            list->SetItemData(row, std::atoi((*rows)[r + 4].c_str()));
        }
    }
    // The local clock is only the fallback: GetServerTime overwrites it when it can, and without a
    // connection the pickers start from local time.
    win::DateTime now = win::DateTime::Now();
    GetServerTime(now);
    m_datePicker.SetTime(now);
    m_timePicker.SetTime(now);
    return FillUserTree();
}

// Builds three root branches, so one user may appear in several places. The first list that cannot
// be read ends the work with false, which OnInitDialog passes on; the nodes inserted so far stay
// in the tree.
bool CDrawingSecrecyDlg::FillUserTree() {
    auto addUsers = [this](ui::HTREEITEM parent, const IdList& ids, const NameList& names) {
        for (size_t i = 0; i < ids.size(); ++i) {
            ui::HTREEITEM h = m_tree.InsertItem(names[i], parent);
            // Only user nodes get an id here, the mark that makes them addable one by one.
            m_tree.SetItemData(h, static_cast<std::intptr_t>(ids[i]));
        }
    };
    auto branch = [this](const std::string& text, ui::HTREEITEM parent) {
        ui::HTREEITEM h = m_tree.InsertItem(text, parent);
        m_tree.SetItemData(h, kNoUser);
        return h;
    };

    ui::HTREEITEM projects = branch("当前参与项目组", ui::TVI_ROOT);
    {
        IdList ids;
        NameList names;
        if (!GetMyProjectList(ids, names)) return false;
        for (size_t i = 0; i < ids.size(); ++i) {
            ui::HTREEITEM p = branch(names[i], projects);
            IdList users;
            NameList firstNames;
            if (!GetProjectUserList(static_cast<int>(ids[i]), users, firstNames)) return false;
            addUsers(p, users, firstNames);
            m_tree.Expand(p, ui::TVE_EXPAND);
        }
        m_tree.Expand(projects, ui::TVE_EXPAND);
    }

    ui::HTREEITEM rights = branch("用户权限结构", ui::TVI_ROOT);
    {
        IdList groups;
        NameList groupNames;
        if (!GetGroupList(groups, groupNames)) return false;
        for (size_t g = 0; g < groups.size(); ++g) {
            ui::HTREEITEM gi = branch(groupNames[g], rights);
            IdList roles;
            NameList roleNames;
            if (!GetGroupRoleList(static_cast<int>(groups[g]), roles, roleNames)) return false;
            for (size_t r = 0; r < roles.size(); ++r) {
                ui::HTREEITEM ri = branch(roleNames[r], gi);
                IdList users;
                NameList firstNames;
                if (!GetRoleUserList(static_cast<int>(roles[r]), users, firstNames)) return false;
                addUsers(ri, users, firstNames);
            }
        }
        m_tree.Expand(rights, ui::TVE_EXPAND);
    }

    ui::HTREEITEM organisation = branch("企业组织结构", ui::TVI_ROOT);
    {
        IdList departments;
        NameList departmentNames;
        if (!GetDepartmentList(departments, departmentNames)) return false;
        for (size_t d = 0; d < departments.size(); ++d) {
            ui::HTREEITEM di = branch(departmentNames[d], organisation);
            IdList users;
            NameList firstNames;
            if (!GetDepartmentUserList(static_cast<int>(departments[d]), users, firstNames)) return false;
            addUsers(di, users, firstNames);
        }
        m_tree.Expand(organisation, ui::TVE_EXPAND);
    }
    return true;
}

// A branch counts as a selection too, since adding it adds the users below it.
void CDrawingSecrecyDlg::OnTreeSelChanged() {
    const bool selected = m_tree.GetSelectedItem() != nullptr;
    EnableDlgItem(IDC_ADD_READONLY, selected);
    EnableDlgItem(IDC_ADD_READWRITE, selected);
}

// Walks the subtree depth first and appends each user once, however many branches hold them: user
// 7 under two roles of a group gives a single 7. The item itself is not looked at, so OnAdd
// handles a selected user node on its own.
void CDrawingSecrecyDlg::CollectTreeUsers(ui::HTREEITEM item, std::vector<unsigned>& ids) const {
    for (ui::HTREEITEM c = m_tree.GetChildItem(item); c; c = m_tree.GetNextSiblingItem(c)) {
        const std::intptr_t data = m_tree.GetItemData(c);
        if (data == kNoUser) {
            CollectTreeUsers(c, ids);
            continue;
        }
        const unsigned id = static_cast<unsigned>(data);
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    }
}

// A branch is first flattened to ids, then added user by user. When AddUser fails, the rest is
// dropped, while rows added before it stay.
void CDrawingSecrecyDlg::OnAdd(bool toReadOnly) {
    ui::HTREEITEM item = m_tree.GetSelectedItem();
    if (!item) return;
    const std::intptr_t data = m_tree.GetItemData(item);
    if (data == kNoUser) {
        std::vector<unsigned> ids;
        CollectTreeUsers(item, ids);
        for (unsigned id : ids)
            if (!AddUser(id, toReadOnly)) return;
    } else if (!AddUser(static_cast<unsigned>(data), toReadOnly)) {
        return;
    }
    ui::ListCtrl& target = toReadOnly ? m_readOnlyList : m_readWriteList;
    // AddUser selects its row from code, without the click that would refresh the remove button,
    // so the button is brought up to date here.
    EnableDlgItem(toReadOnly ? IDC_REMOVE_READONLY : IDC_REMOVE_READWRITE,
                  target.GetSelectedCount() > 0 && target.GetItemCount() > 0);
}

// Keeps a user out of both lists at once. False means only that the user's roles and name could
// not be read; a user already in the other list brings a warning and true, so that adding a branch
// goes on with the next user.
bool CDrawingSecrecyDlg::AddUser(unsigned userId, bool toReadOnly) {
    std::string roles, name;
    if (!GetUserRolesAndName(static_cast<int>(userId), roles, name)) return false;
    ui::ListCtrl& target = toReadOnly ? m_readOnlyList : m_readWriteList;
    ui::ListCtrl& other = toReadOnly ? m_readWriteList : m_readOnlyList;
    if (listHolds(other, userId)) {
        char text[512];
        std::snprintf(text, sizeof text,
                      toReadOnly ? "用户：%s 已经添加至可读写用户清单中！" : "用户：%s 已经添加至只读用户清单中！",
                      name.c_str());
        MessageBox(text, "警告", ui::MB_ICONEXCLAMATION);
        return true;
    }
    // A user already in this list gets no second row and keeps the time limit; the existing row is
    // only selected and scrolled into view.
    int row = target.FindItemByData(static_cast<std::intptr_t>(userId));
    if (row < 0) {
        // Both arguments use the count before the insertion: with three rows present, the new one
        // has index 3 and shows "4".
        row = target.InsertItem(target.GetItemCount(), std::to_string(target.GetItemCount() + 1));
        target.SetItemText(row, 1, roles);
        target.SetItemText(row, 2, name);
        target.SetItemText(row, 3, "");
        target.SetItemData(row, static_cast<std::intptr_t>(userId));
    }
    showRow(target, row);
    return true;
}

void CDrawingSecrecyDlg::OnRemoveReadOnly() {
    const std::vector<int> rows = m_readOnlyList.GetSelectedItems();
    // Deleting from the last selected row upwards keeps the remaining indexes valid: of rows 1 and
    // 3, removing 1 first would move 3 to 2.
    for (auto r = rows.rbegin(); r != rows.rend(); ++r) m_readOnlyList.DeleteItem(*r);
    Renumber(m_readOnlyList);
    EnableDlgItem(IDC_REMOVE_READONLY, false);
}

// Sorts the selected rows before deleting any, since a deletion would shift the indexes still to
// be checked. Each row that must stay brings its own message, and the others are removed all the
// same.
void CDrawingSecrecyDlg::OnRemoveReadWrite() {
    // Only the first drawing is asked about, even when several are being set; -1 stands for no
    // drawing.
    const int fid = m_fids.empty() ? -1 : static_cast<int>(m_fids.front());
    const int current = m_mode == 1 ? ReadUID() : 0;
    std::vector<int> removable;
    for (int r : m_readWriteList.GetSelectedItems()) {
        const int userId = static_cast<int>(m_readWriteList.GetItemData(r));
        // Both conditions must hold. CanRemoveReadWriteUser answers 0 without a database, so the
        // user then stays; in mode 1 the current user cannot be removed either.
        const bool mayLeave =
            CanRemoveReadWriteUser(userId, fid) == 1 && (m_mode != 1 || userId != current);
        if (mayLeave) {
            removable.push_back(r);
        } else {
            MessageBox("不能删除默认可读写的人员！", "图纸安全设置", ui::MB_ICONINFORMATION);
        }
    }
    for (auto r = removable.rbegin(); r != removable.rend(); ++r) m_readWriteList.DeleteItem(*r);
    Renumber(m_readWriteList);
    EnableDlgItem(IDC_REMOVE_READWRITE, false);
}

// The last list clicked becomes the active one, and OnApplyTimeLimit writes only to that list. The
// two flags must change together, or a limit could reach the selected rows of both lists.
void CDrawingSecrecyDlg::OnReadOnlyClick() {
    EnableDlgItem(IDC_REMOVE_READONLY,
                  m_readOnlyList.GetSelectedCount() > 0 && m_readOnlyList.GetItemCount() > 0);
    m_readOnlyActive = true;
    m_readWriteActive = false;
}

void CDrawingSecrecyDlg::OnReadWriteClick() {
    EnableDlgItem(IDC_REMOVE_READWRITE,
                  m_readWriteList.GetSelectedCount() > 0 && m_readWriteList.GetItemCount() > 0);
    m_readWriteActive = true;
    m_readOnlyActive = false;
}

// Brings the pickers to the selected row's limit. A row without a limit, or with a text that does
// not parse, leaves them as they were, so the last time shown can be applied to the next row.
void CDrawingSecrecyDlg::OnItemChanged(ui::ListCtrl& list) {
    const int row = list.GetNextSelectedItem();
    if (row < 0) return;
    const std::string text = list.GetItemText(row, 3);
    if (text.empty()) return;
    if (auto t = dbops::ParseTimeLimit(text)) {
        m_datePicker.SetTime(*t);
        m_timePicker.SetTime(*t);
    }
}

void CDrawingSecrecyDlg::OnApplyTimeLimit() {
    win::DateTime date, time;
    if (!m_datePicker.GetTime(date) || !m_timePicker.GetTime(time)) return;
    char text[64];
    // The day comes from one picker and the time of day from the other. Nothing is padded: 5 March
    // 2024 at 09:07:00 becomes "2024-3-5 9:7:0", a text OnItemChanged later gives to
    // ParseTimeLimit.
    std::snprintf(text, sizeof text, "%d-%d-%d %d:%d:%d", date.year, date.month, date.day, time.hour,
                  time.minute, time.second);
    auto apply = [&text](ui::ListCtrl& list, bool active) {
        if (!active) return;
        // A limit is set only where IsSystemManager answers exactly 0; with any other answer the
        // row keeps its text.
        for (int r : list.GetSelectedItems())
            if (IsSystemManager(static_cast<int>(list.GetItemData(r))) == 0) list.SetItemText(r, 3, text);
    };
    apply(m_readOnlyList, m_readOnlyActive);
    apply(m_readWriteList, m_readWriteActive);
}

// Unlike applying, clearing ignores which list is active and empties the limit of the selected
// rows in both.
void CDrawingSecrecyDlg::OnClearTimeLimit() {
    for (ui::ListCtrl* list : {&m_readOnlyList, &m_readWriteList})
        for (int r : list->GetSelectedItems()) list->SetItemText(r, 3, "");
}

// Ids and times are appended in step, so the same index in both vectors means the same user; a row
// without a limit still adds an empty text to keep them aligned.
void CDrawingSecrecyDlg::OnOK() {
    for (int r = 0; r < m_readOnlyList.GetItemCount(); ++r) {
        m_readOnlyIds.push_back(static_cast<unsigned>(m_readOnlyList.GetItemData(r)));
        m_readOnlyTimes.push_back(m_readOnlyList.GetItemText(r, 3));
    }
    for (int r = 0; r < m_readWriteList.GetItemCount(); ++r) {
        m_readWriteIds.push_back(static_cast<unsigned>(m_readWriteList.GetItemData(r)));
        m_readWriteTimes.push_back(m_readWriteList.GetItemText(r, 3));
    }
    EndDialog(ui::IDOK);
}

}  // namespace sheetguard
