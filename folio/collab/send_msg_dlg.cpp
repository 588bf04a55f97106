/*
 * Takes a message from typed input to a stored and announced one. OnInitDialog opens the notice
 * channel first and fills in the sender, the receiver column and the types only if that succeeds;
 * m_opened records this, and OnOK finds no type without it. The receiver list control is itself
 * the store of receivers: the user ids sit in its item data, AddReceivers keeps them unique and
 * ReceiverIds reads them back. OnOK checks the input, has prepareAttachment settle the file,
 * writes the message and only then sends the notices.
 */
#include "collab/send_msg_dlg.h"

#include <filesystem>
#include <random>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/editor.h"
#include "collab/reference_files.h"
#include "collab/sel_receiver_dlg.h"
#include "dbops/messages/messages.h"
#include "dbops/settings/registry.h"
#include "dbops/sql/conn.h"
#include "dbops/text/trims.h"
#include "query/file_state.h"
#include "query/people_lists.h"
#include "query/query_pattern.h"
#include "shell/login_values.h"
#include "shell/module.h"
#include "ui/choosers.h"
#include "ui/controls.h"
#include "ui/list_ctrl.h"
#include "ui/message_box.h"
#include "win/gbk.h"
#include "win/paths.h"

namespace folio {

namespace {

constexpr const char* kCaption = "发送消息";
// Has to equal the name of type 4 in MsgTypeTable, as OnSelchangeMsgType compares the box's text
// with it.
constexpr const char* kFileType = "文件";

ui::ListCtrl& receivers(ui::Dialog& d) { return *d.Item<ui::ListCtrl>(CSendMsgDlg::IDC_RECEIVERS); }

// The working drawing's full path as the host names it.
std::string workingDrawingPath() {
    // Without a current editor the path is empty, and prepareAttachment then skips its read-only
    // question.
    auto* ed = cad::Editor::current();
    if (!ed) return {};
    return ed->sysvars().getString("DWGPREFIX").value_or("") + ed->sysvars().getString("DWGNAME").value_or("");
}

}  // namespace

// A count of zero or less is caught before the cast, which would turn a negative one into a huge
// size. Ten bytes hold five Chinese characters; three bytes hold one, the half of the second being
// dropped.
std::string LeftMbcs(const std::string& text, int n) {
    return n <= 0 ? std::string() : win::gbkTruncate(text, static_cast<size_t>(n));
}

// The port is set here so that it is in place when OnInitDialog opens the channel.
CSendMsgDlg::CSendMsgDlg(ui::Wnd* parent) : Dialog("CSendMsgDlg", "消息发送", parent) { m_channel.m_port = 6666; }

// Compares without regard to case and returns the table's number, 4 for "文件"; an unknown name
// gives -1, on which OnOK stops.
int CSendMsgDlg::GetMsgTypeId(const std::string& name) {
    for (const MsgType& t : MsgTypeTable)
        if (win::textEqualsNoCase(name, t.name)) return t.number;
    return -1;
}

void CSendMsgDlg::CreateControls() {
    auto* lay = new QGridLayout(widget());
    // The row counter moves on with the last widget of a row, so rows with buttons at the side
    // raise it only after those are placed.
    int row = 0;
    auto label = [&](const char* text) { lay->addWidget(new QLabel(text), row, 0); };
    label("发送人:");
    lay->addWidget(Add<ui::Edit>(IDC_SENDER, "", ui::ES_READONLY).widget(), row++, 1, 1, 2);
    label("消息类型:");
    lay->addWidget(Add<ui::ComboBox>(IDC_TYPE, ui::CBS_DROPDOWNLIST).widget(), row++, 1, 1, 2);
    label("接收人:");
    lay->addWidget(Add<ui::ListCtrl>(IDC_RECEIVERS, ui::LVS_SHOWSELALWAYS).widget(), row, 1);
    auto* side = new QVBoxLayout;
    side->addWidget(Add<ui::Button>(IDC_ADD, "添加").widget());
    side->addWidget(Add<ui::Button>(IDC_DELETE, "删除").widget());
    side->addStretch(1);
    lay->addLayout(side, row++, 2);
    label("主  题:");
    lay->addWidget(Add<ui::Edit>(IDC_SUBJECT).widget(), row++, 1, 1, 2);
    label("附  件:");
    lay->addWidget(Add<ui::Edit>(IDC_ATTACHMENT).widget(), row, 1);
    auto* files = new QHBoxLayout;
    files->addWidget(Add<ui::Button>(IDC_BROWSE, "浏览...").widget());
    files->addWidget(Add<ui::Button>(IDC_CLEAR, "清除").widget());
    lay->addLayout(files, row++, 2);
    label("内  容:");
    lay->addWidget(Add<ui::Edit>(IDC_CONTENT, "", ui::ES_MULTILINE).widget(), row++, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Add<ui::Button>(ui::IDOK, "发送", ui::BS_DEFPUSHBUTTON).widget());
    buttons->addWidget(Add<ui::Button>(ui::IDCANCEL, "关闭").widget());
    lay->addLayout(buttons, row, 0, 1, 3);
    widget()->resize(620, 520);
    OnCommand(IDC_ADD, [this] { OnAddReceivers(); });
    OnCommand(IDC_DELETE, [this] { OnDeleteReceivers(); });
    OnCommand(IDC_BROWSE, [this] { OnBrowseAttachment(); });
    OnCommand(IDC_CLEAR, [this] { SetDlgItemText(IDC_ATTACHMENT, ""); });
    OnNotify(IDC_TYPE, ui::CBN_SELCHANGE, [this](ui::NotifyInfo&) { OnSelchangeMsgType(); });
    // A click can only switch the delete button on; OnDeleteReceivers switches it off once the
    // chosen rows are gone.
    OnNotify(IDC_RECEIVERS, ui::NM_CLICK, [this](ui::NotifyInfo&) {
        if (receivers(*this).GetSelectedCount() > 0) Item<ui::Button>(IDC_DELETE)->EnableWindow(true);
    });
}

bool CSendMsgDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    Item<ui::Button>(IDC_DELETE)->EnableWindow(false);
    Item<ui::Edit>(IDC_SUBJECT)->SetLimitText(100);
    // No more than the message row holds: a longer text could only be refused.
    Item<ui::Edit>(IDC_CONTENT)->SetLimitText(dbops::MessageTextWidth());
    // A channel that fails to open still leaves the dialog up, but with an empty type box, so OnOK
    // refuses to send.
    if (!m_channel.Open()) return true;
    m_opened = true;
    m_userId = ReadUID();
    std::string sender;
    ReadUserFirstName(m_userId, sender);
    SetDlgItemText(IDC_SENDER, sender);
    receivers(*this).InsertColumn(0, "用户", ui::LVCFMT_LEFT, 478);
    auto& types = *Item<ui::ComboBox>(IDC_TYPE);
    types.ResetContent();
    for (const MsgType& t : MsgTypeTable) types.AddString(t.name);
    // The names go in by table order, so index 2 preselects "留言".
    types.SetCurSel(2);
    // Kept as the attachment name to offer when the shared state names no current drawing.
    m_strDwgFileName = win::BaseName(workingDrawingPath());
    return true;
}

// Each user is checked against the live list, so repeats within the argument are dropped too: a
// list holding 7, given 7, 9, 9, ends as 7, 9.
void CSendMsgDlg::AddReceivers(const std::vector<std::pair<unsigned, std::string>>& users) {
    auto& list = receivers(*this);
    for (const auto& [id, name] : users) {
        bool held = false;
        for (int i = 0; i < list.GetItemCount() && !held; ++i) held = list.GetItemData(i) == id;
        if (held) continue;
        const int at = list.InsertItem(list.GetItemCount(), name, 0);
        list.SetItemData(at, id);
    }
}

std::vector<unsigned> CSendMsgDlg::ReceiverIds() const {
    auto& list = *Item<ui::ListCtrl>(IDC_RECEIVERS);
    std::vector<unsigned> ids;
    for (int i = 0; i < list.GetItemCount(); ++i) ids.push_back(static_cast<unsigned>(list.GetItemData(i)));
    return ids;
}

void CSendMsgDlg::OnAddReceivers() {
    CSelReceiverDlg chooser(nullptr);
    chooser.m_nChoice = 0;
    if (chooser.DoModal() != ui::IDOK) return;
    std::vector<IdNameEntry> chosen;
    chooser.GetReceivers(chosen);
    std::vector<std::pair<unsigned, std::string>> users;
    for (const auto& e : chosen) users.emplace_back(e.id, e.name);
    AddReceivers(users);
}

// Collects ids before deleting, because row numbers shift: with rows 1 and 2 chosen, deleting row
// 1 moves the other to row 1. Each id is then looked up afresh.
void CSendMsgDlg::OnDeleteReceivers() {
    auto& list = receivers(*this);
    std::vector<std::intptr_t> chosen;
    for (int i : list.GetSelectedItems()) chosen.push_back(list.GetItemData(i));
    if (chosen.empty()) return;
    for (std::intptr_t id : chosen)
        for (int i = 0; i < list.GetItemCount(); ++i)
            if (list.GetItemData(i) == id) {
                list.DeleteItem(i);
                // One hit is enough, since AddReceivers lets an id in once.
                break;
            }
    Item<ui::Button>(IDC_DELETE)->EnableWindow(false);
}

// Choosing the file type replaces the attachment field with the drawing's name; the other types
// leave the field as it stands.
void CSendMsgDlg::OnSelchangeMsgType() {
    if (Item<ui::ComboBox>(IDC_TYPE)->GetWindowText() != kFileType) return;
    const std::string& named = State().currentDrawingName;
    SetDlgItemText(IDC_ATTACHMENT, named.empty() ? m_strDwgFileName : named);
}

void CSendMsgDlg::OnBrowseAttachment() {
    ui::FileOpenDialog dlg(this);
    dlg.filter = "All Files (*.*)|*.*|";
    if (dlg.DoModal() == ui::IDOK) SetDlgItemText(IDC_ATTACHMENT, dlg.chosen);
}

int CSendMsgDlg::tell(const std::string& text, unsigned flags) {
    return ui::MessageBox(this, text, kCaption, flags);
}

// An empty field is a valid send without attachment. The drawing's name leads to a copy of the
// drawing, and other text is taken as the path of a file on disk. The has flag turns true only
// once path is ready.
bool CSendMsgDlg::prepareAttachment(std::string& path, bool& has) {
    has = false;
    const std::string field = GetDlgItemText(IDC_ATTACHMENT);
    if (field.empty()) return true;
    const std::string& named = State().currentDrawingName;
    // Picks the name by the same rule as OnSelchangeMsgType, so the text filled in there is
    // recognised as the drawing.
    const bool drawing = win::textEqualsNoCase(field, named.empty() ? m_strDwgFileName : named);
    if (drawing) {
        const std::string source = workingDrawingPath();
        // A drawing not yet on disk has no read-only attribute to ask about, so the question is
        // skipped.
        if (!source.empty() && std::filesystem::exists(source) && IsFileReadOnly(source) &&
            tell("附件为只读属性，是否继续发送！", ui::MB_YESNO | 0x40) != ui::IDYES)
            return false;
        if (!SaveWorkingDrawingCopy(path)) {
            tell("读取附件失败！");
            return false;
        }
        has = true;
        return true;
    }
    // With the error code a failing lookup gives false instead of throwing; a directory is turned
    // down as well.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(field, ec)) {
        tell("无法找到附件，请检查路径是否正确");
        return false;
    }
    // Only read: a read-only file is asked about and never made writable.
    if (IsFileReadOnly(field)) {
        if (tell("附件为只读属性，是否继续发送！", ui::MB_YESNO | 0x40) != ui::IDYES) return false;
    } else if (IsFileInUse(field)) {
        tell("附件正被打开使用，请关闭后再发送！");
        return false;
    }
    path = field;
    has = true;
    return true;
}

// Every failed check returns with the dialog open, so the input is kept for another try. The
// attachment comes after the text checks, since it may ask questions and make a copy.
void CSendMsgDlg::OnOK() {
    std::string subject = GetDlgItemText(IDC_SUBJECT);
    std::string content = GetDlgItemText(IDC_CONTENT);
    const std::string typeText = m_opened ? Item<ui::ComboBox>(IDC_TYPE)->GetWindowText() : std::string();
    if (typeText.empty()) {
        tell("消息类型不能为空");
        return;
    }
    const int type = GetMsgTypeId(typeText);
    if (type < 0) return;
    const std::vector<unsigned> ids = ReceiverIds();
    if (ids.empty()) {
        tell("接收人不能为空");
        return;
    }
    subject = dbops::TrimWhiteSpace(subject);
    // Only the end is trimmed, so an indented first line stays as typed.
    content = dbops::TrimWhiteSpace(content, dbops::TrimEnds::Trailing);
    if (subject.empty() && content.empty()) {
        tell("主题和内容不能都为空");
        return;
    }
    // A text of eight Chinese characters without a subject gets its first five, ten bytes, as the
    // subject.
    if (subject.empty()) subject = LeftMbcs(content, 10);
    // Measured after trimming and after the subject is derived, so the check sees exactly what
    // will be stored.
    if (const std::string why = dbops::MessageTooWideText(subject, content); !why.empty()) {
        tell(why);
        return;
    }
    dbops::OutgoingMessage message;
    if (!prepareAttachment(message.attachmentPath, message.hasAttachment)) return;
    message.senderId = m_userId;
    message.subject = subject;
    message.kind = type;
    message.text = content;
    int msgId = -1;
    dbops::Conn c = dbops::Conn::PerCall();
    if (dbops::SendZmsg(c, message, m_userId, ids, 0, msgId) != 1) {
        tell("写数据库失败！", ui::MB_ICONSTOP);
        return;
    }
    // The message is already stored at this point; -1 means that the announcement failed, not the
    // storing.
    if (m_channel.SendNotices(m_userId, ids) == -1) {
        tell("发送提示消息失败！", ui::MB_ICONSTOP);
        return;
    }
    ui::MessageBox(this, "发送成功！", kCaption, ui::MB_OK);
    EndDialog(ui::IDOK);
}

// The channel is closed before the base class takes the window down, whether or not it had opened.
void CSendMsgDlg::DestroyWindow() {
    m_channel.Close();
    Dialog::DestroyWindow();
}

}  // namespace folio
