/*
 * Lets the user sort drawings into a public and a secret list and edit who may read or write the
 * secret ones. The secret list drives the rest: after a move, SyncRights brings m_rights in line
 * with it, and clicking a secret row shows that drawing's entry in the two user lists. The
 * settings dialog starts from those displayed lists, and its result goes back into m_rights.
 * Saving waits for OnOK, which stores m_rights in mode 0 or turns it into the securities flags in
 * mode 1. Rows carry their drawing or user id as item data, which links them to the rights.
 */
#include "security_dlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

#include "library.h"
#include "org_lists.h"
#include "secrecy_dlg.h"
#include "ui/frame.h"
#include "ui/message_box.h"

namespace sheetguard {

namespace {

constexpr ui::COLORREF kUserListGrey = ui::RGB(212, 208, 200);

// Sort key of a drawing row. Column 0 is compared as a number, because as text "10" would come
// before "2".
int numberOf(const ui::ListCtrl& list, int row) { return std::atoi(list.GetItemText(row, 0).c_str()); }

// Adding inner to the layout makes the box its Qt parent, and the box belongs to parent, so
// nothing has to be deleted here.
QGroupBox* securityGroupAround(QWidget* parent, const char* title, QWidget* inner) {
    auto* box = new QGroupBox(QString::fromUtf8(title), parent);
    auto* lay = new QVBoxLayout(box);
    lay->addWidget(inner);
    return box;
}

// Both drawing lists need the same column order: MoveRow copies columns by index and numberOf
// reads column 0. Only the width of the last two columns differs.
void setUpDrawingList(ui::ListCtrl& list, int otherWidth) {
    list.SetExtendedStyle(ui::LVS_EX_FULLROWSELECT | ui::LVS_EX_GRIDLINES);
    list.InsertColumn(0, "序号", ui::LVCFMT_CENTER, 40);
    list.InsertColumn(1, "图名", ui::LVCFMT_CENTER, 80);
    list.InsertColumn(2, "图别", ui::LVCFMT_CENTER, otherWidth);
    list.InsertColumn(3, "图号", ui::LVCFMT_CENTER, otherWidth);
}

}  // namespace

CDrawingSecurityDlg::CDrawingSecurityDlg() : Dialog("CDrawingSecurityDlg", "图纸安全设置") {}

// The four move buttons start disabled; OnInitDialog and UpdateButtons enable them according to
// what the lists hold.
void CDrawingSecurityDlg::CreateControls() {
    QWidget* w = widget();
    // 452 x 284 dialog units at the dialog font.
    w->resize(678, 462);
    // The drawing lists allow one selected row, so the move handlers take the first selected row
    // as the whole selection. The selection stays visible when focus goes elsewhere.
    m_publicList.Create(*this, IDC_PUBLIC_LIST, ui::LVS_SINGLESEL | ui::LVS_SHOWSELALWAYS);
    m_secretList.Create(*this, IDC_SECRET_LIST, ui::LVS_SINGLESEL | ui::LVS_SHOWSELALWAYS);
    m_readOnlyList.Create(*this, IDC_READONLY_LIST);
    m_readWriteList.Create(*this, IDC_READWRITE_LIST);

    auto* lay = new QGridLayout(w);
    lay->addWidget(securityGroupAround(w, "公开", m_publicList.widget()), 0, 0, 2, 1);
    auto* moves = new QVBoxLayout;
    moves->addStretch(1);
    moves->addWidget(Add<ui::Button>(IDC_MOVE_RIGHT, "->", ui::WS_DISABLED).widget());
    moves->addWidget(Add<ui::Button>(IDC_MOVE_LEFT, "<-", ui::WS_DISABLED).widget());
    moves->addWidget(Add<ui::Button>(IDC_MOVE_ALL_RIGHT, "=>>", ui::WS_DISABLED).widget());
    moves->addWidget(Add<ui::Button>(IDC_MOVE_ALL_LEFT, "<<=", ui::WS_DISABLED).widget());
    moves->addStretch(1);
    lay->addLayout(moves, 0, 1, 2, 1);
    lay->addWidget(securityGroupAround(w, "保密", m_secretList.widget()), 0, 2, 2, 1);

    auto* users = new QGridLayout;
    users->addWidget(new QLabel(QString::fromUtf8("只读用户"), w), 0, 0);
    users->addWidget(m_readOnlyList.widget(), 1, 0);
    users->addWidget(new QLabel(QString::fromUtf8("读写用户"), w), 0, 1);
    users->addWidget(m_readWriteList.widget(), 1, 1);
    lay->addLayout(users, 2, 0, 1, 3);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QString::fromUtf8("默认状态的图纸为保密，只有本项目人员具有读或写的权限"), w));
    bottom->addStretch(1);
    bottom->addWidget(Add<ui::Button>(ui::IDOK, "确定", ui::BS_DEFPUSHBUTTON).widget());
    bottom->addWidget(Add<ui::Button>(ui::IDCANCEL, "关闭").widget());
    lay->addLayout(bottom, 3, 0, 1, 3);

    OnCommand(IDC_MOVE_RIGHT, [this] { OnMoveRight(); });
    OnCommand(IDC_MOVE_LEFT, [this] { OnMoveLeft(); });
    // The popup menu has command ids of its own, so its entries are bound here to the same
    // handlers as the buttons.
    OnCommand(ID_MENU_MOVE_LEFT, [this] { OnMoveLeft(); });
    OnCommand(IDC_MOVE_ALL_RIGHT, [this] { OnMoveAllRight(); });
    OnCommand(IDC_MOVE_ALL_LEFT, [this] { OnMoveAllLeft(); });
    OnCommand(ID_MENU_MOVE_ALL_LEFT, [this] { OnMoveAllLeft(); });
    OnCommand(ID_MENU_SECRECY, [this] { OnSecrecySettings(); });
    OnNotify(IDC_PUBLIC_LIST, ui::NM_DBLCLK, [this](ui::NotifyInfo&) { OnMoveRight(); });
    OnNotify(IDC_PUBLIC_LIST, ui::LVN_ITEMCHANGED, [this](ui::NotifyInfo&) { UpdateButtons(); });
    OnNotify(IDC_SECRET_LIST, ui::LVN_ITEMCHANGED, [this](ui::NotifyInfo&) { UpdateButtons(); });
    OnNotify(IDC_SECRET_LIST, ui::NM_CLICK, [this](ui::NotifyInfo&) { OnSecretClick(); });
    OnNotify(IDC_SECRET_LIST, ui::NM_RCLICK, [this](ui::NotifyInfo& n) { OnSecretRClick(n); });
    OnNotify(IDC_SECRET_LIST, ui::NM_DBLCLK, [this](ui::NotifyInfo&) { OnSecrecySettings(); });
}

bool CDrawingSecurityDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    setUpDrawingList(m_publicList, 50);
    setUpDrawingList(m_secretList, 80);
    // fids sets the number of rows. The other vectors run parallel to it, and one that is too
    // short gives blank cells instead of a read past its end.
    for (size_t i = 0; i < fids.size(); ++i) {
        // A drawing is public only if its security value is present and 0; a missing value counts
        // as secret. With three fids and securities {0, 1}, row 1 is public and rows 2 and 3 are
        // secret.
        ui::ListCtrl& list = (i < securities.size() && securities[i] == 0) ? m_publicList : m_secretList;
        // The number is the position in fids plus one, not the position in the list. It stays with
        // the drawing through later moves and lets MoveRow restore the original order.
        const int row = list.InsertItem(list.GetItemCount(), std::to_string(i + 1));
        list.SetItemText(row, 1, i < names.size() ? names[i] : std::string());
        list.SetItemText(row, 2, i < types.size() ? types[i] : std::string());
        list.SetItemText(row, 3, i < numbers.size() ? numbers[i] : std::string());
        list.SetItemData(row, static_cast<std::intptr_t>(fids[i]));
    }
    // Only the move-all buttons are decided here; the single-move buttons stay disabled until a
    // selection change runs UpdateButtons.
    EnableDlgItem(IDC_MOVE_ALL_RIGHT, m_publicList.GetItemCount() > 0);
    EnableDlgItem(IDC_MOVE_ALL_LEFT, m_secretList.GetItemCount() > 0);

    for (ui::ListCtrl* list : {&m_readOnlyList, &m_readWriteList}) {
        SetUpUserList(*list, 120, false);
        list->SetBkColor(kUserListGrey);
    }

    // While m_loaded is 0, SyncRights in mode 0 reads stored rights; once it is 1, newly secret
    // drawings get default rights. The flag must therefore be set after this first call.
    m_loaded = 0;
    SyncRights();
    m_loaded = 1;
    return true;
}

// The pointer leads into m_rights, so it must not be kept across SyncRights, which erases and
// appends entries.
const RightsEntry* CDrawingSecurityDlg::FindEntry(unsigned fid) const {
    for (const RightsEntry& e : m_rights)
        if (static_cast<unsigned>(e.fid) == fid) return &e;
    return nullptr;
}

void CDrawingSecurityDlg::UpdateButtons() {
    EnableDlgItem(IDC_MOVE_ALL_RIGHT, m_publicList.GetItemCount() > 0);
    EnableDlgItem(IDC_MOVE_ALL_LEFT, m_secretList.GetItemCount() > 0);
    EnableDlgItem(IDC_MOVE_RIGHT, m_publicList.GetSelectedCount() > 0);
    EnableDlgItem(IDC_MOVE_LEFT, m_secretList.GetSelectedCount() > 0);
}

// Copies a row to its sorted place in the other list and leaves the source row alone; the caller
// deletes it. With select set, the copy becomes the sole selection of the target list and takes
// the focus.
void CDrawingSecurityDlg::MoveRow(ui::ListCtrl& from, ui::ListCtrl& to, int row, bool select) {
    const int n = numberOf(from, row);
    int at = to.GetItemCount();
    // Finds the first row whose number is not smaller. Moving number 4 into rows 1, 3, 5 stops at
    // index 2 and gives 1, 3, 4, 5; without such a row the copy goes to the end.
    for (int r = 0; r < to.GetItemCount(); ++r) {
        if (numberOf(to, r) >= n) {
            at = r;
            break;
        }
    }
    const int inserted = to.InsertItem(at, from.GetItemText(row, 0));
    for (int c = 1; c < 4; ++c) to.SetItemText(inserted, c, from.GetItemText(row, c));
    to.SetItemData(inserted, from.GetItemData(row));
    if (select) {
        for (int r : to.GetSelectedItems()) to.SetItemSelected(r, false);
        to.SetItemSelected(inserted, true);
        to.SetFocusItem(inserted);
        to.SetFocus();
        to.EnsureVisible(inserted);
    }
}

void CDrawingSecurityDlg::OnMoveRight() {
    const int row = m_publicList.GetNextSelectedItem();
    if (row < 0) return;
    MoveRow(m_publicList, m_secretList, row, true);
    // The row goes only after it has been copied, and both lists must be final before
    // UpdateButtons counts them and SyncRights reads the secret list.
    m_publicList.DeleteItem(row);
    UpdateButtons();
    SyncRights();
}

void CDrawingSecurityDlg::OnMoveLeft() {
    const int row = m_secretList.GetNextSelectedItem();
    if (row < 0) return;
    MoveRow(m_secretList, m_publicList, row, true);
    m_secretList.DeleteItem(row);
    UpdateButtons();
    SyncRights();
}

void CDrawingSecurityDlg::OnMoveAllRight() {
    // MoveRow removes nothing from the source, so r stays valid through the loop and the source is
    // emptied in one go afterwards.
    for (int r = 0; r < m_publicList.GetItemCount(); ++r) MoveRow(m_publicList, m_secretList, r, false);
    m_publicList.DeleteAllItems();
    UpdateButtons();
    SyncRights();
}

void CDrawingSecurityDlg::OnMoveAllLeft() {
    for (int r = 0; r < m_secretList.GetItemCount(); ++r) MoveRow(m_secretList, m_publicList, r, false);
    m_secretList.DeleteAllItems();
    UpdateButtons();
    SyncRights();
}

// Gets users and flags from the project defaults or from the stored rights, and returns true only
// if the called function reports 1. The timeLimits argument is used for stored rights alone, so it
// may be null with fromDefaults and is then left as it was.
bool CDrawingSecurityDlg::LoadRights(unsigned fid, std::vector<unsigned>& users,
                                     std::vector<unsigned>& flags, bool fromDefaults,
                                     std::vector<std::string>* timeLimits) {
    users.clear();
    int projectId = -1;
    for (size_t i = 0; i < fids.size(); ++i) {
        if (fids[i] == fid) {
            // Stays -1 if the fid is not listed or has no project id. Only the default rights use
            // it.
            projectId = i < projectIds.size() ? static_cast<int>(projectIds[i]) : -1;
            break;
        }
    }
    if (fromDefaults)
        return GetDefaultRights(projectId, users, flags, ReadUID(), static_cast<int>(fid)) == 1;
    int security = -1;
    return ReadStoredRights(static_cast<int>(fid), security, users, flags, timeLimits) == 1;
}

// Matches m_rights to the secret list: entries of drawings no longer there are dropped, existing
// ones keep their edits, and missing ones are loaded. With 11 and 12 secret and entries for 10 and
// 11, 10 goes, 11 stays untouched and 12 is loaded.
void CDrawingSecurityDlg::SyncRights() {
    std::vector<unsigned> secret;
    for (int r = 0; r < m_secretList.GetItemCount(); ++r)
        secret.push_back(static_cast<unsigned>(m_secretList.GetItemData(r)));
    auto listed = [&secret](unsigned fid) {
        return std::find(secret.begin(), secret.end(), fid) != secret.end();
    };
    // Runs backwards so that an erase shifts only entries already checked.
    for (size_t k = m_rights.size(); k-- > 0;)
        if (!listed(static_cast<unsigned>(m_rights[k].fid))) m_rights.erase(m_rights.begin() + long(k));

    for (unsigned fid : secret) {
        if (FindEntry(fid)) continue;
        RightsEntry entry;
        entry.fid = static_cast<int>(fid);
        if (m_mode == 0) {
            // The first load shows what is stored, limits included; a drawing
            // made secret later starts from its default users.
            std::vector<unsigned> flags;
            // Default rights leave entry.timeLimits empty, which makes OnSecretClick look the
            // limits up user by user.
            if (!LoadRights(fid, entry.userIds, flags, m_loaded != 0, &entry.timeLimits)) return;
            entry.flags = flags;
        } else {
            FileRightsRecord* record = nullptr;
            // There is no break, so with several records for one fid the last one counts. Null
            // records are skipped.
            for (FileRightsRecord* r : m_records)
                if (r && static_cast<unsigned>(r->fid) == fid) record = r;
            if (record) {
                m_loaded = 1;
                std::vector<unsigned> users, flags;
                if (!LoadRights(fid, users, flags, true, nullptr)) return;
                // Values the record already has win over the defaults. Gaps are filled through the
                // pointer, so the record in m_records changes too, not just the entry.
                if (record->userIds.empty()) record->userIds = users;
                if (record->flags.empty()) record->flags = flags;
                entry.userIds = record->userIds;
                entry.flags = record->flags;
                // Limits the record came with stay with its users.
                if (record->timeLimits.size() == record->userIds.size())
                    entry.timeLimits = record->timeLimits;
            }
        }
        // In mode 1 a drawing without a record still gets an entry holding just its fid, so OnOK
        // counts it as secret while its user lists stay empty.
        m_rights.push_back(std::move(entry));
    }
}

bool CDrawingSecurityDlg::FillUserLists(const std::vector<unsigned>& users,
                                        const std::vector<unsigned>& flags,
                                        const std::vector<std::string>& times) {
    m_readOnlyList.DeleteAllItems();
    m_readWriteList.DeleteAllItems();
    for (size_t i = 0; i < users.size(); ++i) {
        std::string roles, name;
        if (!GetUserRolesAndName(static_cast<int>(users[i]), roles, name)) return false;
        // Flag 0 means read-only and any other value read-write; a missing flag counts as
        // read-only.
        const unsigned flag = i < flags.size() ? flags[i] : 0u;
        ui::ListCtrl& list = flag == 0 ? m_readOnlyList : m_readWriteList;
        // Each list numbers its own users from 1, whatever their position in users.
        const int row = list.InsertItem(list.GetItemCount(), std::to_string(list.GetItemCount() + 1));
        list.SetItemText(row, 1, roles);
        list.SetItemText(row, 2, name);
        list.SetItemText(row, 3, i < times.size() ? times[i] : std::string());
        list.SetItemData(row, static_cast<std::intptr_t>(users[i]));
    }
    return true;
}

// Shows the rights held in m_rights for the selected secret drawing. Without a selection or an
// entry both user lists are emptied, so no other drawing's users remain on display.
void CDrawingSecurityDlg::OnSecretClick() {
    const int row = m_secretList.GetNextSelectedItem();
    if (row < 0) {
        m_readOnlyList.DeleteAllItems();
        m_readWriteList.DeleteAllItems();
        return;
    }
    const unsigned fid = static_cast<unsigned>(m_secretList.GetItemData(row));
    const RightsEntry* entry = FindEntry(fid);
    if (!entry) {
        m_readOnlyList.DeleteAllItems();
        m_readWriteList.DeleteAllItems();
        return;
    }
    std::vector<std::string> times;
    for (size_t i = 0; i < entry->userIds.size(); ++i) {
        std::string text;
        // An empty vector means no limits are held in the entry, so each is read separately. After
        // the settings dialog the vector has one text per user, even if blank, so a cleared limit
        // is not replaced by a stored one.
        if (!entry->timeLimits.empty()) {
            text = i < entry->timeLimits.size() ? entry->timeLimits[i] : std::string();
        } else {
            ReadTimeLimit(entry->fid, static_cast<int>(entry->userIds[i]),
                          i < entry->flags.size() ? static_cast<int>(entry->flags[i]) : 0, text);
        }
        times.push_back(text);
    }
    FillUserLists(entry->userIds, entry->flags, times);
}

void CDrawingSecurityDlg::FillSelectedFids() {
    m_selectedFids.clear();
    for (int r : m_secretList.GetSelectedItems())
        m_selectedFids.push_back(static_cast<unsigned>(m_secretList.GetItemData(r)));
}

void CDrawingSecurityDlg::OnSecretRClick(const ui::NotifyInfo& info) {
    // Refreshes the user lists first, because the settings command in this menu starts from what
    // they show.
    OnSecretClick();
    ui::MenuHolder menu({ui::Popup("pop", {ui::Command(ID_MENU_MOVE_LEFT, "左移"),
                                           ui::Command(ID_MENU_MOVE_ALL_LEFT, "全部左移"),
                                           ui::Command(ID_MENU_SECRECY, "图纸保密设置")})});
    FillSelectedFids();
    ui::Menu popup = menu.GetSubMenu(0);
    if (m_selectedFids.size() != 1) popup.EnableMenuItem(ID_MENU_MOVE_LEFT, ui::MF_GRAYED);
    if (m_selectedFids.empty()) popup.EnableMenuItem(ID_MENU_SECRECY, ui::MF_GRAYED);
    if (m_secretList.GetItemCount() == 0) popup.EnableMenuItem(ID_MENU_MOVE_ALL_LEFT, ui::MF_GRAYED);
    // The click point is relative to the list but the menu needs screen coordinates; a rectangle
    // of zero size carries the point through ClientToScreen.
    ui::Rect at{info.point.x, info.point.y, info.point.x, info.point.y};
    m_secretList.ClientToScreen(at);
    popup.TrackPopupMenu({at.left, at.top}, this);
}

void CDrawingSecurityDlg::OnSecrecySettings() {
    FillSelectedFids();
    if (m_selectedFids.empty()) {
        MessageBox("请选择一条记录，双击进入图纸保密设置！", "提示信息", ui::MB_ICONINFORMATION);
        return;
    }
    CDrawingSecrecyDlg dlg;
    dlg.m_mode = m_mode;
    // Flattens each displayed user list into five texts per row, the fifth being the user id from
    // the item data. The nested dialog thus starts from the users on screen.
    for (auto [list, rows] : {std::pair{&m_readOnlyList, &dlg.m_readOnlyRows},
                              std::pair{&m_readWriteList, &dlg.m_readWriteRows}}) {
        for (int r = 0; r < list->GetItemCount(); ++r) {
            for (int c = 0; c < 4; ++c) rows->push_back(list->GetItemText(r, c));
            rows->push_back(std::to_string(static_cast<unsigned>(list->GetItemData(r))));
        }
    }
    dlg.m_fids = m_selectedFids;
    // On cancel m_rights and the displayed lists stay as they were.
    if (dlg.DoModal() != ui::IDOK) return;

    // Joins both results into parallel vectors, read-only users first. Read-only {7} and
    // read-write {9, 12} become users {7, 9, 12} with flags {0, 1, 1}.
    std::vector<unsigned> users, flags;
    std::vector<std::string> times;
    for (size_t i = 0; i < dlg.m_readOnlyIds.size(); ++i) {
        users.push_back(dlg.m_readOnlyIds[i]);
        flags.push_back(0);
        times.push_back(i < dlg.m_readOnlyTimes.size() ? dlg.m_readOnlyTimes[i] : std::string());
    }
    for (size_t i = 0; i < dlg.m_readWriteIds.size(); ++i) {
        users.push_back(dlg.m_readWriteIds[i]);
        flags.push_back(1);
        times.push_back(i < dlg.m_readWriteTimes.size() ? dlg.m_readWriteTimes[i] : std::string());
    }
    // The selected drawings all get the same users, flags and limits, replacing their previous
    // ones. A fid without an entry in m_rights is passed over.
    for (unsigned fid : m_selectedFids) {
        for (RightsEntry& e : m_rights) {
            if (static_cast<unsigned>(e.fid) != fid) continue;
            e.userIds = users;
            e.flags = flags;
            e.timeLimits = times;
        }
    }
    FillUserLists(users, flags, times);
}

// In mode 0 a failed save keeps the dialog open with the edits intact. Mode 1 stores nothing and
// hands its result back in securities.
void CDrawingSecurityDlg::OnOK() {
    if (m_mode == 0) {
        if (SaveRightsWithTimeLimits(fids, m_rights) == 1) {
            EndDialog(ui::IDOK);
            return;
        }
        MessageBox("图纸安全设置失败！", "错误", ui::MB_ICONSTOP);
        return;
    }
    securities.resize(fids.size());
    // Having an entry in m_rights is what marks a drawing as secret here. With fids {10, 11, 12}
    // and an entry for 11 alone, securities becomes {0, 1, 0}.
    for (size_t i = 0; i < fids.size(); ++i) securities[i] = FindEntry(fids[i]) ? 1u : 0u;
    EndDialog(ui::IDOK);
}

}  // namespace sheetguard
