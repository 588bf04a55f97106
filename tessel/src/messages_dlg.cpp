/*
 * Runs the command that sends a message from the drawing to other users: a send dialog, and a
 * second dialog opened from it for choosing receivers. The chooser reads users by department and
 * specialty and collects the picks in chosen, which AddReceivers merges into the send dialog's
 * receivers. In both dialogs a vector stands beside each list of people, and row i of the control
 * must match entry i of the vector. Sending checks the fields, puts any attachment into a
 * temporary file and passes the record with the receivers' ids to the database call; a failed send
 * leaves the dialog open.
 */
#include "messages_dlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <utility>

#include "cad/sds_resbuf.h"
#include "app.h"
#include "dbops/messages/messages.h"
#include "drawing_walk.h"
#include "module_icons.h"
#include "ui/choosers.h"
#include "ui/controls.h"
#include "ui/message_box.h"
#include "vaultdb_binding.h"
#include "win/gbk.h"
#include "win/paths.h"

namespace tessel {

namespace sds = cad::sds;
namespace fs = std::filesystem;

namespace {

constexpr const char* kSendCaption = "发送消息";
constexpr const char* kAllDepartments = "所有部门";
constexpr const char* kAllSpecialties = "所有专业";

// An empty string stands for a variable that cannot be read, so the caller can join results
// without a test.
std::string variable(const char* name) {
    ResBuf v;
    return sds::getvar(name, v) == RTNORM && !v.empty() ? v.items()[0].text() : std::string();
}

void setEcho(bool on) { sds::setvar("CMDECHO", sds::Item(sds::RTSHORT, on ? 1 : 0)); }

// Works for different row types through the id and name functions passed in. Numeric ids become
// decimal text, so 17 is kept as key "17", and IdOfText turns it back into a number when sending.
template <class Item, class Id, class Name>
std::vector<ReceiverEntry> entries(const std::vector<Item>& items, Id id, Name name) {
    std::vector<ReceiverEntry> out;
    for (const Item& i : items) out.push_back({std::to_string(id(i)), name(i)});
    return out;
}

// Compares keys, not names, so two users of the same name count as different people.
bool heldKey(const std::vector<ReceiverEntry>& list, const std::string& key) {
    return std::any_of(list.begin(), list.end(), [&](const ReceiverEntry& e) { return e.key == key; });
}

// Moves the selected rows of one box (or all of them) to the other, keeping each box's entries in
// step with its rows; with skipHeld a receiver the target already has is only taken out. Says
// whether there was anything to move.
bool moveRows(ui::ListBox& from, std::vector<ReceiverEntry>& fromEntries, ui::ListBox& to,
              std::vector<ReceiverEntry>& toEntries, bool all, bool skipHeld) {
    std::vector<int> rows;
    if (all) {
        for (int i = 0; i < from.GetCount(); ++i) rows.push_back(i);
    } else {
        rows = from.GetSelItems();
    }
    // From the last to the first, so the indexes of the rest stay good.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        // Copied before the erase below, which would leave a reference pointing at the wrong
        // entry.
        const ReceiverEntry e = fromEntries[static_cast<size_t>(*it)];
        fromEntries.erase(fromEntries.begin() + *it);
        from.DeleteString(*it);
        if (skipHeld && heldKey(toEntries, e.key)) continue;
        // Rows are appended in the order they are taken, last first: moving A, B and C to an empty
        // box gives C, B, A there.
        to.AddString(e.name);
        toEntries.push_back(e);
    }
    // True even if every row was dropped as already held, since the source box has changed all the
    // same.
    return !rows.empty();
}

}  // namespace

int ZmsgCommand() {
    CMessageSendDlg dlg(MainWnd());
    dlg.DoModal();
    return RTNORM;
}

std::string SubjectFromContent(const std::string& content) { return win::gbkTruncate(content, 10); }

// ---------------------------------------------------------------- receivers

CReceiverSelectDlg::CReceiverSelectDlg(ui::Wnd* parent) : Dialog("CReceiverSelectDlg", "选择接收人", parent) {}

void CReceiverSelectDlg::CreateControls() {
    auto* lay = new QGridLayout(widget());
    lay->addWidget(new QLabel("部门："), 0, 0);
    lay->addWidget(Add<ui::ComboBox>(IDC_RCV_DEPARTMENT, ui::CBS_DROPDOWNLIST).widget(), 0, 1);
    lay->addWidget(new QLabel("专业："), 0, 2);
    lay->addWidget(Add<ui::ComboBox>(IDC_RCV_SPECIALTY, ui::CBS_DROPDOWNLIST).widget(), 0, 3);
    lay->addWidget(Add<ui::ListBox>(IDC_RCV_AVAILABLE, ui::LBS_EXTENDEDSEL).widget(), 1, 0, 1, 2);
    auto* moves = new QVBoxLayout;
    moves->addStretch(1);
    moves->addWidget(Add<ui::Button>(IDC_RCV_ONE, ">").widget());
    moves->addWidget(Add<ui::Button>(IDC_RCV_ALL, ">>").widget());
    moves->addWidget(Add<ui::Button>(IDC_RCV_BACK_ONE, "<").widget());
    moves->addWidget(Add<ui::Button>(IDC_RCV_BACK_ALL, "<<").widget());
    moves->addStretch(1);
    lay->addLayout(moves, 1, 2);
    lay->addWidget(Add<ui::ListBox>(IDC_RCV_CHOSEN, ui::LBS_EXTENDEDSEL).widget(), 1, 3);
    auto* bottom = new QHBoxLayout;
    QButtonGroup* group = NewRadioGroup();
    bottom->addWidget(Add<ui::Button>(IDC_RCV_MEMBERS, "参与人员", ui::BS_AUTORADIOBUTTON, group).widget());
    bottom->addWidget(Add<ui::Button>(IDC_RCV_EVERYONE, "全体用户", ui::BS_AUTORADIOBUTTON, group).widget());
    bottom->addStretch(1);
    bottom->addWidget(Add<ui::Button>(ui::IDOK, "确定", ui::BS_DEFPUSHBUTTON).widget());
    bottom->addWidget(Add<ui::Button>(ui::IDCANCEL, "关闭").widget());
    lay->addLayout(bottom, 2, 0, 1, 4);
    widget()->resize(560, 380);

    OnNotify(IDC_RCV_DEPARTMENT, ui::CBN_SELCHANGE, [this](ui::NotifyInfo&) { RefillReceiverList(); });
    OnNotify(IDC_RCV_SPECIALTY, ui::CBN_SELCHANGE, [this](ui::NotifyInfo&) { RefillReceiverList(); });
    OnNotify(IDC_RCV_DEPARTMENT, ui::CBN_DROPDOWN, [this](ui::NotifyInfo&) {
        auto& box = *Item<ui::ComboBox>(IDC_RCV_DEPARTMENT);
        size_t longest = 0;
        for (int i = 0; i < box.GetCount(); ++i) longest = std::max(longest, win::gbkLength(box.GetLBText(i)));
        const int width = box.widget()->width();
        // Allows 6.5 pixels for each unit of GBK length. For a box 130 wide the limit is 20, so a
        // name of length 30 widens the list to 195, and one of 20 changes nothing.
        if (longest > width / 6.5) box.SetDroppedWidth(static_cast<int>(6.5 * longest));
    });
    OnCommand(IDC_RCV_MEMBERS, [this] { RefillReceiverList(); });
    OnCommand(IDC_RCV_EVERYONE, [this] { RefillReceiverList(); });
    OnCommand(IDC_RCV_ONE, [this] { moveToChosen(false); });
    OnCommand(IDC_RCV_ALL, [this] { moveToChosen(true); });
    OnCommand(IDC_RCV_BACK_ONE, [this] { moveBack(false); });
    OnCommand(IDC_RCV_BACK_ALL, [this] { moveBack(true); });
    OnNotify(IDC_RCV_AVAILABLE, ui::LBN_DBLCLK, [this](ui::NotifyInfo&) { moveToChosen(false); });
    OnNotify(IDC_RCV_CHOSEN, ui::LBN_DBLCLK, [this](ui::NotifyInfo&) { moveBack(false); });
}

bool CReceiverSelectDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    m_uid = ReadUIDText();
    auto& departments = *Item<ui::ComboBox>(IDC_RCV_DEPARTMENT);
    auto& specialties = *Item<ui::ComboBox>(IDC_RCV_SPECIALTY);
    // The row for all carries -1; the rows added later carry an index into m_departments or
    // m_specialties, which RefillReceiverList uses to find the key. If a read fails, its box
    // offers the row for all alone.
    departments.SetItemData(departments.AddString(kAllDepartments), -1);
    specialties.SetItemData(specialties.AddString(kAllSpecialties), -1);
    std::vector<vaultdb::TextPairItem> pairs;
    if (Vaultdb().getAlldepartments(pairs))
        for (const auto& p : pairs) m_departments.push_back({p.first, p.second});
    pairs.clear();
    if (Vaultdb().getAllSpecial(pairs))
        for (const auto& p : pairs) m_specialties.push_back({p.first, p.second});
    for (size_t i = 0; i < m_departments.size(); ++i)
        departments.SetItemData(departments.AddString(m_departments[i].name), static_cast<std::intptr_t>(i));
    for (size_t i = 0; i < m_specialties.size(); ++i)
        specialties.SetItemData(specialties.AddString(m_specialties[i].name), static_cast<std::intptr_t>(i));
    departments.SetCurSel(0);
    specialties.SetCurSel(0);
    CheckRadioButton(IDC_RCV_MEMBERS, IDC_RCV_EVERYONE, IDC_RCV_MEMBERS);
    // Needs m_uid, both boxes and the radio button set before it, as it reads all of them.
    RefillReceiverList();
    return true;
}

// Picks one query from the radio button and the two boxes, then replaces the available list. There
// are eight cases: everyone or the participants, each with no filter, a department, a specialty or
// both. It does not touch chosen, so picks survive a change of filter.
void CReceiverSelectDlg::RefillReceiverList() {
    auto& list = *Item<ui::ListBox>(IDC_RCV_AVAILABLE);
    list.ResetContent();
    const bool everyone = IsDlgButtonChecked(IDC_RCV_EVERYONE) == 1;
    auto& dBox = *Item<ui::ComboBox>(IDC_RCV_DEPARTMENT);
    auto& sBox = *Item<ui::ComboBox>(IDC_RCV_SPECIALTY);
    const std::intptr_t d = dBox.GetCurSel() >= 0 ? dBox.GetItemData(dBox.GetCurSel()) : -1;
    // -1, for the row of all or no selection, and an index beyond the vector both mean no filter.
    const bool department = d >= 0 && static_cast<size_t>(d) < m_departments.size();
    const int departmentId = department ? IdOfText(m_departments[static_cast<size_t>(d)].key) : -1;
    const std::intptr_t s = sBox.GetCurSel() >= 0 ? sBox.GetItemData(sBox.GetCurSel()) : -1;
    const bool specialty = sBox.GetWindowText() != kAllSpecialties && s >= 0 &&
                           static_cast<size_t>(s) < m_specialties.size();
    // The specialty goes to the queries as its text key, the department as a number.
    const std::string specialtyName = specialty ? m_specialties[static_cast<size_t>(s)].key : std::string();

    VaultdbSlots& v = Vaultdb();
    std::vector<vaultdb::IdNameItem> items;
    auto ofItems = [](const std::vector<vaultdb::IdNameItem>& l) {
        return entries(l, [](const auto& i) { return i.id; }, [](const auto& i) { return i.name; });
    };
    std::vector<ReceiverEntry> found;
    bool read = false;
    if (everyone && !department && !specialty) {
        std::vector<vaultdb::UserNameItem> users;
        // Zero users is a good answer; only a negative result counts as failure.
        read = v.getAllUsers(users) >= 0;
        // Built by hand rather than by entries() because the user's own id is left out here.
        for (const auto& u : users)
            if (std::to_string(u.userid) != m_uid) found.push_back({std::to_string(u.userid), u.firstname});
    } else if (everyone) {
        read = (department && specialty ? v.getUsersOfSpecAndDepartment(items, specialtyName, departmentId)
                : department           ? v.getDepartmentUsers(items, departmentId)
                                       : v.getSpecUsers(items, specialtyName)) >= 0;
        found = ofItems(items);
    } else if (!department && !specialty) {
        // This query fills IdNameEntry rows rather than IdNameItem, so ofItems cannot convert
        // them.
        std::vector<vaultdb::IdNameEntry> users;
        read = v.GetAllJoinUsers(users) >= 0;
        found = entries(users, [](const auto& i) { return i.id; }, [](const auto& i) { return i.name; });
    } else {
        read = (department && specialty ? v.GetJoinUsersOfSpecAndDepartment(items, specialtyName, departmentId)
                : department           ? v.GetDepartmentJoinUsers(items, departmentId)
                                       : v.GetSpecJoinUsers(items, specialtyName)) >= 0;
        found = ofItems(items);
    }
    // Rows delivered before a failure are dropped, so the box never shows a partial list.
    if (!read) found.clear();
    // The same order goes into the box and into m_available; moveRows uses row numbers as indexes
    // into it.
    for (const ReceiverEntry& e : found) list.AddString(e.name);
    m_available = std::move(found);
    enableMoves();
}

// A refill can list someone already chosen; skipHeld then takes the row out of the left box
// without adding the person twice.
void CReceiverSelectDlg::moveToChosen(bool all) {
    if (moveRows(*Item<ui::ListBox>(IDC_RCV_AVAILABLE), m_available, *Item<ui::ListBox>(IDC_RCV_CHOSEN), chosen,
                 all, true))
        enableMoves();
}

void CReceiverSelectDlg::moveBack(bool all) {
    if (moveRows(*Item<ui::ListBox>(IDC_RCV_CHOSEN), chosen, *Item<ui::ListBox>(IDC_RCV_AVAILABLE), m_available,
                 all, false))
        enableMoves();
}

void CReceiverSelectDlg::enableMoves() {
    EnableDlgItem(IDC_RCV_ONE, !m_available.empty());
    EnableDlgItem(IDC_RCV_ALL, !m_available.empty());
    EnableDlgItem(IDC_RCV_BACK_ONE, !chosen.empty());
    EnableDlgItem(IDC_RCV_BACK_ALL, !chosen.empty());
}

// An empty choice keeps the dialog open; after IDOK the opener reads chosen.
void CReceiverSelectDlg::OnOK() {
    if (chosen.empty()) {
        ui::MessageBox(this, "请至少要选择一个接收人", "选择接收人", ui::MB_OK);
        return;
    }
    EndDialog(ui::IDOK);
}

// ---------------------------------------------------------------- message

CMessageSendDlg::CMessageSendDlg(ui::Wnd* parent) : Dialog("CMessageSendDlg", "消息发送", parent) {}

void CMessageSendDlg::CreateControls() {
    auto* lay = new QGridLayout(widget());
    int row = 0;
    // label puts its text in the current row without moving on; the row++ belongs to the last item
    // added to a row.
    auto label = [&](const char* text) { lay->addWidget(new QLabel(text), row, 0); };
    label("发送人：");
    lay->addWidget(Add<ui::Edit>(IDC_MSG_SENDER, "", ui::ES_READONLY).widget(), row++, 1, 1, 2);
    label("消息类型：");
    lay->addWidget(Add<ui::ComboBox>(IDC_MSG_TYPE, ui::CBS_DROPDOWNLIST).widget(), row++, 1, 1, 2);
    label("接收人：");
    lay->addWidget(Add<ui::ListCtrl>(IDC_MSG_RECEIVERS, ui::LVS_SHOWSELALWAYS).widget(), row, 1);
    auto* side = new QVBoxLayout;
    side->addWidget(Add<ui::Button>(IDC_MSG_ADD, "添加").widget());
    side->addWidget(Add<ui::Button>(IDC_MSG_DELETE, "删除").widget());
    side->addStretch(1);
    lay->addLayout(side, row++, 2);
    label("主 题：");
    lay->addWidget(Add<ui::Edit>(IDC_MSG_SUBJECT).widget(), row++, 1, 1, 2);
    label("附 件：");
    lay->addWidget(Add<ui::Edit>(IDC_MSG_ATTACHMENT).widget(), row, 1);
    auto* files = new QHBoxLayout;
    files->addWidget(Add<ui::Button>(IDC_MSG_BROWSE, "浏览...").widget());
    files->addWidget(Add<ui::Button>(IDC_MSG_CLEAR, "清除").widget());
    lay->addLayout(files, row++, 2);
    label("内 容：");
    lay->addWidget(Add<ui::Edit>(IDC_MSG_CONTENT, "", ui::ES_MULTILINE).widget(), row++, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Add<ui::Button>(ui::IDOK, "发送", ui::BS_DEFPUSHBUTTON).widget());
    buttons->addWidget(Add<ui::Button>(ui::IDCANCEL, "关闭").widget());
    lay->addLayout(buttons, row, 0, 1, 3);
    widget()->resize(620, 520);

    OnCommand(IDC_MSG_ADD, [this] {
        CReceiverSelectDlg dlg(this);
        if (dlg.DoModal() == ui::IDOK) AddReceivers(dlg.chosen);
    });
    OnCommand(IDC_MSG_DELETE, [this] { onDelete(); });
    OnCommand(IDC_MSG_BROWSE, [this] {
        ui::FileOpenDialog dlg(this);
        dlg.filter = "All Files (*.*)|*.*|";
        if (dlg.DoModal() == ui::IDOK) SetDlgItemText(IDC_MSG_ATTACHMENT, dlg.chosen);
    });
    OnCommand(IDC_MSG_CLEAR, [this] { SetDlgItemText(IDC_MSG_ATTACHMENT, ""); });
    OnNotify(IDC_MSG_RECEIVERS, ui::NM_CLICK, [this](ui::NotifyInfo&) {
        // The delete button starts disabled and is enabled by a click that leaves something
        // selected; onDelete disables it again.
        if (Item<ui::ListCtrl>(IDC_MSG_RECEIVERS)->GetSelectedCount() > 0) EnableDlgItem(IDC_MSG_DELETE, true);
    });
}

bool CMessageSendDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    m_uid = ReadUIDText();
    std::string login, name;
    std::string uid = m_uid;
    Vaultdb().getUserInformation(uid, login, name, 0);
    SetDlgItemText(IDC_MSG_SENDER, name);
    Item<ui::Edit>(IDC_MSG_SUBJECT)->SetLimitText(100);
    // No more than the message row holds: a longer text could only be refused.
    Item<ui::Edit>(IDC_MSG_CONTENT)->SetLimitText(dbops::MessageTextWidth());
    auto& types = *Item<ui::ComboBox>(IDC_MSG_TYPE);
    // The texts double as keys: SendMessageWithAttachment finds the code by comparing the chosen
    // text with this same table.
    for (const MessageType& t : kMessageTypes) types.AddString(t.text);
    types.SetCurSel(0);
    auto& list = *Item<ui::ListCtrl>(IDC_MSG_RECEIVERS);
    list.InsertColumn(0, "用户", ui::LVCFMT_LEFT, 478);
    // The first image added has index 0, which AddReceivers passes for each row.
    m_icons.Add(ModuleIcon(212, 16));
    list.SetImageList(&m_icons);
    EnableDlgItem(IDC_MSG_DELETE, false);
    // DWGPREFIX ends with a separator, so "/jobs/" and "plan.dwg" join to "/jobs/plan.dwg".
    // prepareAttachment compares the attachment field with this to recognise the open drawing.
    m_drawingPath = variable("DWGPREFIX") + variable("DWGNAME");
    return true;
}

// Appends to the control and to receivers together; someone already in the list is skipped, so
// adding the same person twice leaves one entry.
void CMessageSendDlg::AddReceivers(const std::vector<ReceiverEntry>& users) {
    auto& list = *Item<ui::ListCtrl>(IDC_MSG_RECEIVERS);
    for (const ReceiverEntry& u : users) {
        if (heldKey(receivers, u.key)) continue;
        list.InsertItem(list.GetItemCount(), u.name, 0);
        receivers.push_back(u);
    }
}

void CMessageSendDlg::onDelete() {
    auto& list = *Item<ui::ListCtrl>(IDC_MSG_RECEIVERS);
    const std::vector<int> rows = list.GetSelectedItems();
    // From the last row to the first, so that removing one does not shift the indexes still to
    // come.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        list.DeleteItem(*it);
        receivers.erase(receivers.begin() + *it);
    }
    EnableDlgItem(IDC_MSG_DELETE, false);
}

// Leaves a temporary file to send in path: an export when the field names the open drawing, a copy
// otherwise. path is set before the checks, so it means something only when the result is true.
bool CMessageSendDlg::prepareAttachment(std::string& path) {
    const std::string field = GetDlgItemText(IDC_MSG_ATTACHMENT);
    std::string temp;
    Vaultdb().GetZTempPath(260, temp);
    path = temp + LocalTimeText("%Y-%m-%d-%H-%M-%S") + "_inter.dxf";
    // The open drawing is exported from the editor, so the message carries its present state, not
    // the last saved file.
    if (win::textEqualsNoCase(field, m_drawingPath)) {
        setEcho(false);
        const int r = sds::command(ResBuf{sds::Item(sds::RTSTR, "_EXPORT"), sds::Item(sds::RTSTR, path)});
        setEcho(true);
        // A drawing that could not be written is no attachment to send.
        if (r != RTNORM || !fs::is_regular_file(path)) {
            ui::MessageBox(this, "无法找到附件，请检查路径是否正确", kSendCaption, ui::MB_OK | ui::MB_ICONINFORMATION);
            return false;
        }
        return true;
    }
    // The error_code overloads report a bad path as a result instead of throwing out of the
    // dialog.
    std::error_code ec;
    if (!fs::is_regular_file(field, ec)) {
        ui::MessageBox(this, "无法找到附件，请检查路径是否正确", kSendCaption, ui::MB_OK | ui::MB_ICONINFORMATION);
        return false;
    }
    // The name is built from the time down to the second, so a second try within that second meets
    // its own file; overwrite_existing lets it through.
    fs::copy_file(field, path, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        ui::MessageBox(this, "无法找到附件，请检查路径是否正确", kSendCaption, ui::MB_OK | ui::MB_ICONINFORMATION);
        return false;
    }
    return true;
}

// The field checks come first and the attachment after them, so no export or copy is made for a
// message that they would refuse anyway.
bool CMessageSendDlg::SendMessageWithAttachment() {
    auto tell = [this](const char* text) {
        ui::MessageBox(this, text, kSendCaption, ui::MB_OK | ui::MB_ICONINFORMATION);
        return false;
    };
    const std::string typeText = Item<ui::ComboBox>(IDC_MSG_TYPE)->GetWindowText();
    if (typeText.empty()) return tell("消息类型不能为空");
    int code = -1;
    for (const MessageType& t : kMessageTypes)
        if (typeText == t.text) code = t.code;
    if (code < 0) return false;
    if (receivers.empty()) return tell("接收人不能为空");
    std::string subject = Trimmed(GetDlgItemText(IDC_MSG_SUBJECT));
    std::string content = GetDlgItemText(IDC_MSG_CONTENT);
    // For "ab" followed by two spaces the last kept index is 1 and the erase starts at 2. For text
    // of blanks alone npos + 1 wraps to 0, and the whole string is erased.
    content.erase(content.find_last_not_of(" \t\r\n") + 1);
    if (subject.empty() && content.empty()) return tell("主题和内容不能都为空");
    if (subject.empty()) subject = SubjectFromContent(content);
    // Runs after the subject has been derived, so it measures the text that is really sent.
    if (const std::string why = dbops::MessageTooWideText(subject, content); !why.empty()) return tell(why.c_str());
    vaultdb::MessageRecord m;
    if (!Trimmed(GetDlgItemText(IDC_MSG_ATTACHMENT)).empty()) {
        if (!prepareAttachment(m.attachmentPath)) return false;
        m.hasAttachment = true;
    }
    m.senderId = IdOfText(m_uid);
    m.subject = subject;
    m.kind = code;
    m.text = content;
    std::vector<unsigned> keys;
    for (const ReceiverEntry& r : receivers) keys.push_back(static_cast<unsigned>(IdOfText(r.key)));
    // A result other than zero means sent; it also decides in OnOK whether the dialog closes.
    const bool sent = Vaultdb().SendZmsg(m, keys) != 0;
    ui::MessageBox(this, sent ? "发送成功！" : "发送失败！", "提示", ui::MB_OK);
    // A failed send keeps what the user wrote, to send again.
    return sent;
}

void CMessageSendDlg::OnOK() {
    if (SendMessageWithAttachment()) EndDialog(ui::IDOK);
}

}  // namespace tessel
