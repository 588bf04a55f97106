/*
 * Collects a project, receivers, attached files and optionally the current drawing, stores them as
 * one exchange message and then notifies the receivers through m_channel. OnInitDialog opens the
 * channel and fills the projects and receivers; choosing another project refills the receivers and
 * drops the attachments. m_attachments holds the paths behind the names in the file list, so the
 * two must change together. OnOK validates, prepares the drawing copies, stores the message and
 * only then sends the notices. The channel stays with the dialog until DestroyWindow closes it.
 */
#include "collab/send_inter_dlg.h"

#include <algorithm>
#include <filesystem>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "cad/editor.h"
#include "collab/indented_list.h"
#include "collab/reference_files.h"
#include "dbops/drawings/stored_files.h"
#include "dbops/messages/messages.h"
#include "dbops/sql/statements.h"
#include "dbops/text/trims.h"
#include "query/catalogue_rows.h"
#include "query/file_state.h"
#include "query/people_lists.h"
#include "query/query_pattern.h"
#include "shell/login_values.h"
#include "ui/choosers.h"
#include "ui/controls.h"
#include "ui/message_box.h"
#include "win/paths.h"

namespace folio {

namespace {

namespace stmt = dbops::stmt;

constexpr const char* kProjectsFailed = "打开工程数据库失败，请联系澜舟软件公司以取得相关技术支持!";
constexpr const char* kInterDbFailed = "数据库操作失败，请联系澜舟软件公司以取得相关技术支持!";
constexpr const char* kBlobFailed = "写入二进制流文件失败，请联系澜舟软件公司以取得相关技术支持!";

// Widened once while the module is loaded.
bool g_widenProjects = true;

ui::ListBox& listOf(const ui::Dialog& d, int id) { return *d.Item<ui::ListBox>(id); }

}  // namespace

// Takes what follows the last dot: "plan.v2.doc" gives "doc", "README" gives "ttt", and a name
// ending in a dot gives an empty type.
std::string ExchangeFileType(const std::string& fileName) {
    const auto dot = fileName.rfind('.');
    return dot == std::string::npos ? std::string("ttt") : fileName.substr(dot + 1);
}

// Numbers the files from 1 in the order given: "a.doc" and "b.dxf" become the lines "1:a.doc" and
// "2:b.dxf". The remark heading is written even when the remark is empty.
std::string ExchangeMessageBody(const std::string& sender, const std::vector<std::string>& fileNames,
                                const std::string& remark) {
    std::string body = "用户 " + sender + " 给您发送了如下互提资料:\n\n互提文件: \n";
    int n = 1;
    for (const std::string& name : fileNames) body += std::to_string(n++) + ":" + name + "\n";
    return body + "\n备注: \n" + remark;
}

CSendInterDlg::CSendInterDlg(ui::Wnd* parent) : Dialog("CSendInterDlg", "互提资料发送", parent) {
    // Has to be set before OnInitDialog opens the channel, since Open connects to the port held at
    // that moment.
    m_channel.m_port = dbops::kNotifyPort;
}

void CSendInterDlg::CreateControls() {
    auto* lay = new QGridLayout(widget());
    lay->addWidget(new QLabel(QString::fromUtf8("所属工程")), 0, 0, 1, 2);
    lay->addWidget(Add<ui::ComboBox>(IDC_PROJECT, ui::CBS_DROPDOWNLIST).widget(), 1, 0, 1, 2);
    auto* drawing = new QHBoxLayout;
    drawing->addWidget(Add<ui::Button>(IDC_SEND_DRAWING, "互提当前图档：", ui::BS_AUTOCHECKBOX).widget());
    drawing->addWidget(Add<ui::Edit>(IDC_DRAWING_NAME).widget(), 1);
    lay->addLayout(drawing, 2, 0, 1, 2);
    auto* files = new QHBoxLayout;
    files->addWidget(new QLabel(QString::fromUtf8("互提附加文件：")));
    files->addWidget(Add<ui::Button>(IDC_ATTACH, "附加").widget());
    files->addWidget(Add<ui::Button>(IDC_REMOVE, "删除").widget());
    files->addStretch(1);
    lay->addLayout(files, 3, 0);
    lay->addWidget(new QLabel(QString::fromUtf8("接收用户：")), 3, 1);
    auto* left = new QVBoxLayout;
    left->addWidget(Add<ui::ListBox>(IDC_FILES, ui::LBS_SORT | ui::LBS_MULTIPLESEL).widget(), 1);
    left->addWidget(new QLabel(QString::fromUtf8("备注：")));
    auto& remark = Add<ui::Edit>(IDC_REMARK, "", ui::ES_MULTILINE);
    // The same limit of 255 is applied to the text again in DoDataExchange.
    remark.SetLimitText(255);
    left->addWidget(remark.widget(), 1);
    lay->addLayout(left, 4, 0);
    lay->addWidget(Add<ui::ListBox>(IDC_RECEIVERS, ui::LBS_SORT | ui::LBS_MULTIPLESEL).widget(), 4, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Add<ui::Button>(IDC_RECEIPT, "请求阅读收条", ui::BS_AUTOCHECKBOX).widget());
    buttons->addWidget(Add<ui::Button>(ui::IDOK, "发送", ui::BS_DEFPUSHBUTTON).widget());
    buttons->addWidget(Add<ui::Button>(ui::IDCANCEL, "关闭").widget());
    lay->addLayout(buttons, 5, 0, 1, 2);
    lay->setColumnStretch(0, 3);
    lay->setColumnStretch(1, 2);
    widget()->resize(560, 560);
    OnCommand(IDC_ATTACH, [this] { OnAddFile(); });
    OnCommand(IDC_REMOVE, [this] { OnDeleteFiles(); });
    OnCommand(IDC_SEND_DRAWING, [this] { OnCheckCurrentDrawing(); });
    OnNotify(IDC_PROJECT, ui::CBN_SELCHANGE, [this](ui::NotifyInfo&) { OnSelchangeProject(); });
    OnNotify(IDC_PROJECT, ui::CBN_DROPDOWN, [this](ui::NotifyInfo&) { OnDropdownProject(); });
}

// OnOK relies on this exchange to bring the remark and the receipt box into the members before it
// reads them.
void CSendInterDlg::DoDataExchange(ui::DataExchange& dx) {
    dx.Text(IDC_REMARK, m_strRemark);
    dx.MaxChars(m_strRemark, 255);
    dx.Check(IDC_RECEIPT, m_bReceipt);
}

int CSendInterDlg::tell(const std::string& text, const char* caption, unsigned flags) {
    return ui::MessageBox(this, text, caption, flags);
}

// Every failure below returns true after its message, if it has one, so the dialog still opens,
// only with less in its lists.
bool CSendInterDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    // The result needs no test, because Open answers true even without a connection. A server that
    // does not respond can hold up the dialog here for the length of the timeout.
    m_channel.Open();
    CheckDlgButton(IDC_SEND_DRAWING, 1);
    if (auto* ed = cad::Editor::current())
        SetDlgItemText(IDC_DRAWING_NAME, win::BaseName(ed->sysvars().getString("DWGNAME").value_or("")));
    listOf(*this, IDC_RECEIVERS).ResetContent();
    dbops::Conn conn = dbops::Conn::PerCall();
    if (!conn.ok()) return true;
    // Three outcomes are told apart: below 0 the query failed, 0 means the user has no project,
    // above 0 there is at least one.
    const int assigned = stmt::AnyRow(conn, "SELECT pid FROM assign WHERE userid = ?", {m_nUserId});
    if (assigned < 0) {
        tell(kProjectsFailed);
        return true;
    }
    if (assigned == 0) {
        tell("当前用户没有参与任何工程!");
        return true;
    }
    // The open ones among them, in id order; none when they cannot be read.
    std::vector<int> openIds;
    dbops::ReadUserProjectsByStatus(conn, openIds, m_nUserId, 0);
    const std::vector<unsigned> open(openIds.begin(), openIds.end());
    std::vector<unsigned> all;
    if (!GetProjectsWithAncestors(open, all)) {
        tell("获取多级项目失败!");
        return true;
    }
    // Every project below its parent, whatever their ids' order.
    std::vector<TreeRow> rows;
    // The names and the parents read once for the whole list.
    const auto names = GetPrjNames(all);
    // Without names the parents are not read at all; the loop below then skips every id, so the
    // empty optional is never dereferenced.
    const auto parents = names.empty() ? std::optional<dbops::ParentCodes>{} : ReadProjectParents();
    // Only a project with a name is listed, and only one listed needs its parent.
    if (!parents && std::any_of(names.begin(), names.end(), [](const auto& n) { return !n.second.empty(); })) {
        tell("读取数据库失败", "错误", ui::MB_ICONSTOP);
        return true;
    }
    for (unsigned id : all) {
        const auto named = names.find(static_cast<int>(id));
        if (named == names.end() || named->second.empty()) continue;
        const std::string& name = named->second;
        // The check before the loop guarantees that parents holds a value for any id with a
        // non-empty name, and only such ids get this far.
        const int parent = dbops::ParentOf(*parents, static_cast<int>(id));
        rows.push_back({static_cast<int>(id), name, parent});
        // Provisional: each listed project overwrites the last, until the selection below puts the
        // first open project in its place.
        m_nCurPrjId = static_cast<int>(id);
    }
    auto& projects = *Item<ui::ComboBox>(IDC_PROJECT);
    projects.ResetContent();
    for (const IndentedEntry& e : IndentTree(rows, 0, false)) {
        const int at = projects.InsertString(-1, e.text);
        // The id travels as item data because the shown text is laid out for the tree and does not
        // identify the project.
        projects.SetItemData(at, e.id);
    }
    // Selects the entry of the first open project: with open ids 12 and 30, the one whose item
    // data is 12. If that project was left out for want of a name, nothing is selected.
    for (int i = 0; !open.empty() && i < projects.GetCount(); ++i)
        if (projects.GetItemData(i) == static_cast<std::intptr_t>(open.front())) {
            projects.SetCurSel(i);
            m_nCurPrjId = static_cast<int>(open.front());
            m_strPrjText = projects.GetLBText(i);
            break;
        }
    fillReceivers(conn);
    UpdateData(false);
    return true;
}

// Works on the project in m_nCurPrjId and appends to the list, so callers set the id and empty the
// list beforehand. The caller's connection is used for the assignments and then for one name query
// per new user. A user whose name row cannot be read is left out without a message.
void CSendInterDlg::fillReceivers(dbops::Conn& conn) {
    auto& list = listOf(*this, IDC_RECEIVERS);
    const auto assigned = stmt::Rows(conn, "SELECT userid FROM assign WHERE pid = ?", {m_nCurPrjId}, 1);
    if (!assigned) {
        tell(kProjectsFailed);
        return;
    }
    if (assigned->empty()) {
        tell("该工程目前没有指定设计人员!");
        return;
    }
    for (const auto& r : *assigned) {
        const int uid = stmt::IntOf(r[0]);
        // The sender is not offered as a receiver.
        if (uid == m_nUserId) continue;
        bool held = false;
        // A user assigned to the project more than once is listed once; the search stops at the
        // first entry with the same id.
        for (int i = 0; i < list.GetCount() && !held; ++i) held = list.GetItemData(i) == uid;
        if (held) continue;
        const auto user = stmt::Rows(conn, "SELECT firstname FROM users WHERE userid = ?", {uid}, 1);
        if (!user || user->empty()) continue;
        // Kept by id: two users of one name are two receivers.
        const int at = list.AddString(dbops::TrimWhiteSpace(stmt::Text((*user)[0][0])));
        list.SetItemData(at, uid);
    }
}

// Both lists and the attachments are emptied before the new project is checked. If a check then
// fails, no receiver is left to select, and OnOK refuses to send.
void CSendInterDlg::OnSelchangeProject() {
    auto& projects = *Item<ui::ComboBox>(IDC_PROJECT);
    const int sel = projects.GetCurSel();
    if (sel < 0) return;
    m_strPrjText = projects.GetLBText(sel);
    listOf(*this, IDC_RECEIVERS).ResetContent();
    listOf(*this, IDC_FILES).ResetContent();
    UpdateData(false);
    m_attachments.clear();
    dbops::Conn conn = dbops::Conn::PerCall();
    if (!conn.ok()) return;
    m_nCurPrjId = static_cast<int>(projects.GetItemData(sel));
    // The list also holds projects fetched along with the user's open ones to complete the tree.
    // Those can be picked, but one the user has no part in is turned away here.
    if (!hasShowPrj(m_nUserId, m_nCurPrjId)) {
        tell("您未参与此项目!", "提示信息");
        return;
    }
    const auto found = stmt::Rows(conn, "SELECT id FROM projects WHERE id = ?", {m_nCurPrjId}, 1);
    if (!found) {
        tell(kProjectsFailed);
        return;
    }
    if (found->empty()) {
        tell("没有找到该工程对应信息!");
        return;
    }
    m_nCurPrjId = stmt::IntOf((*found)[0][0]);
    fillReceivers(conn);
}

void CSendInterDlg::OnDropdownProject() {
    // The flag is cleared only when widening returns true, so an attempt that returned false is
    // repeated at the next drop-down.
    if (g_widenProjects && WidenToLongestEntry(*Item<ui::ComboBox>(IDC_PROJECT))) g_widenProjects = false;
}

// The list shows the bare name while the node keeps the full path. Files of one name from
// different folders therefore give two equal entries and two nodes, which OnOK pairs off one by
// one.
void CSendInterDlg::OnAddFile() {
    ui::FileOpenDialog dlg(this);
    dlg.filter =
        "AutoCAD drawing (*.dxf)|*.dxf|Word 文档 (*.doc)|*.doc|PowerPoint 放映 (*.ppt)|*.ppt|Excel 工作薄 (*.xls)|*.xls|"
        "所有文件 (*.*)|*.*||";
    if (dlg.DoModal() != ui::IDOK || dlg.chosen.empty()) return;
    AttachmentNode node;
    node.filePath = dlg.chosen;
    node.fileName = win::BaseName(dlg.chosen);
    const auto dot = node.fileName.rfind('.');
    node.fileExt = dot == std::string::npos ? std::string() : node.fileName.substr(dot + 1);
    listOf(*this, IDC_FILES).AddString(node.fileName);
    m_attachments.push_back(node);
}

void CSendInterDlg::OnDeleteFiles() {
    auto& files = listOf(*this, IDC_FILES);
    std::vector<int> picked = files.GetSelItems();
    // Deleting from the highest position down keeps the remaining positions valid.
    std::sort(picked.rbegin(), picked.rend());
    for (int i : picked) {
        const std::string name = files.GetText(i);
        files.DeleteString(i);
        // One node is erased per deleted entry, so the list and m_attachments keep the same number
        // of files under each name.
        const auto node = std::find_if(m_attachments.begin(), m_attachments.end(),
                                       [&](const AttachmentNode& a) { return a.fileName == name; });
        if (node != m_attachments.end()) m_attachments.erase(node);
    }
}

void CSendInterDlg::OnCheckCurrentDrawing() {
    EnableDlgItem(IDC_DRAWING_NAME, IsDlgButtonChecked(IDC_SEND_DRAWING) != 0);
}

// The checks run from cheap to costly: the input, then the attached files, then the database and
// the drawing copies. Every return before EndDialog leaves the dialog open with its entries, so
// the user can correct them and send again.
void CSendInterDlg::OnOK() {
    if (!UpdateData(true)) return;
    const std::string drawingName = dbops::TrimWhiteSpace(GetDlgItemText(IDC_DRAWING_NAME));
    const std::string remark = dbops::TrimWhiteSpace(m_strRemark);
    const bool withDrawing = IsDlgButtonChecked(IDC_SEND_DRAWING) != 0;
    auto& receivers = listOf(*this, IDC_RECEIVERS);
    auto& files = listOf(*this, IDC_FILES);
    if (drawingName.empty()) {
        tell("请指定当前图档名称！");
        return;
    }
    if (m_strPrjText.empty()) {
        tell("请选择本次发送所属工程!");
        return;
    }
    std::vector<unsigned> ids;
    for (int i : receivers.GetSelItems()) ids.push_back(static_cast<unsigned>(receivers.GetItemData(i)));
    if (ids.empty()) {
        tell("请选择接收用户!");
        return;
    }
    if (m_attachments.empty() && !withDrawing) {
        tell("没有要发送的文件!");
        return;
    }
    // The files in list order, each with its own record.
    std::vector<dbops::ExchangeFile> items;
    std::vector<std::string> names;
    // Marks nodes already taken. With two attachments named "a.doc", the first list entry takes
    // node 0 and the second skips it and takes node 1, so each file goes out once with its own
    // path.
    std::vector<bool> used(m_attachments.size(), false);
    for (int i = 0; i < files.GetCount(); ++i) {
        const std::string name = files.GetText(i);
        for (size_t k = 0; k < m_attachments.size(); ++k) {
            if (used[k] || m_attachments[k].fileName != name) continue;
            used[k] = true;
            items.push_back({name, m_attachments[k].filePath, ExchangeFileType(name), 0});
            names.push_back(name);
            break;
        }
    }
    // Done before any copy is made or row is written, so one missing or open attachment stops the
    // whole sending with nothing to undo.
    for (const auto& f : items) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(f.filePath, ec) || IsFileInUse(f.filePath)) {
            tell("附件: " + f.filePath + " 正被打开使用！请关闭后再进行互提操作");
            return;
        }
    }
    dbops::Conn conn = dbops::Conn::PerCall();
    if (!conn.ok()) return;
    std::vector<std::string> references;
    if (withDrawing) {
        // The copies and the saved copy are made before the exchange's
        // transaction, named for the id its drawing row will get after the
        // attachments' rows.
        std::string copyPath;
        // The items hold only the attachments at this point. If the new id is 41 and two files are
        // attached, these take 41 and 42, and the reference copies are named for 43.
        if (!SaveDrawingForExchange(copyPath, references, GetTableNewId("ID", "intermsg_files") +
                                                              static_cast<int>(items.size()))) {
            tell(kBlobFailed);
            return;
        }
        // Must follow the attachments, because the id used for the copies assumes that the
        // drawing's row comes last. The final 1 sets it apart from attachments, which carry 0.
        items.push_back({drawingName, copyPath, dbops::kDrawingExt, 1});
        names.push_back(drawingName);
    }
    const int sender = ReadUID();
    std::string senderName;
    if (ReadUserFirstName(sender, senderName) != 0) return;
    dbops::OutgoingMessage message;
    message.senderId = sender;
    message.subject = "互提资料(工程名称:" + m_strPrjText + ")";
    message.kind = 1;
    message.text = ExchangeMessageBody(senderName, names, remark);
    // Only a result of 1 counts as stored. The notices wait for it, so no receiver is told of a
    // message that is not in the database.
    if (dbops::InsertMessageToDB(conn, items, XrefCopyPaths(references), message, ids, remark, m_nCurPrjId, m_bReceipt != 0,
                                 m_nUserId) != 1) {
        tell(kInterDbFailed);
        return;
    }
    // SendNotices returns -1 only for an empty receiver list, which was ruled out above. A notice
    // that cannot be sent is logged by the channel and still gives 0, so the success message below
    // speaks for the stored message, not for the notices.
    if (m_channel.SendNotices(sender, ids) == -1) {
        tell("发送提示消息失败！", "发送消息", ui::MB_ICONSTOP);
        return;
    }
    tell("互提资料成功!");
    m_attachments.clear();
    EndDialog(ui::IDOK);
}

void CSendInterDlg::OnCancel() {
    m_attachments.clear();
    EndDialog(ui::IDCANCEL);
}

// Ends the connection together with the window. The channel's destructor closes it once more,
// which then has no effect.
void CSendInterDlg::DestroyWindow() {
    m_channel.Close();
    Dialog::DestroyWindow();
}

}  // namespace folio
