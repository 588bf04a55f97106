/*
 * Shows and edits the attachment list of an error report. It works directly on the report dialog's
 * m_attachments, so an added or removed file counts at once and closing the dialog undoes nothing.
 * OnInitDialog fills the rows from that vector, and OnAdd and OnRemove then change vector and rows
 * together. m_rowPaths runs parallel to the rows and holds the full path behind each displayed
 * base name; it can be shorter than m_attachments, because a file whose length can't be read gets
 * no row.
 */
#include "attachment_dlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLayout>
#include <QLabel>
#include <QString>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "error_report_dlg.h"
#include "ui/choosers.h"
#include "ui/message_box.h"
#include "win/paths.h"

namespace sheetguard {

namespace {

constexpr long long kLargestAttachment = 5859375;  // 6000 / 0.001024

// The length of a regular file; -1 when there is none.
long long fileLength(const std::string& path) {
    // The error_code overloads report failure here instead of throwing, and a file that disappears
    // between the two calls still yields -1.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return -1;
    const auto n = std::filesystem::file_size(path, ec);
    return ec ? -1 : static_cast<long long>(n);
}

std::string folderOf(const std::string& path) {
    // Accepts both separators: "/a/b.txt" gives "/a", while "b.txt" and "/b.txt" both give an
    // empty string.
    const auto cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

}  // namespace

std::string AttachmentSizeText(long long bytes) {
    double size = double(bytes) * 0.001024;
    // The unit is chosen before rounding: 976,562 bytes print as "1000.00 KB", one byte more as
    // "1.00 MB".
    const bool mb = size > 1000;
    if (mb) size *= 0.001;
    char buf[64];
    std::snprintf(buf, sizeof buf, mb ? "%0.2f MB" : "%0.2f KB", size);
    return buf;
}

// Compared in whole bytes: the product in floating point lands a hair above
// 6000 for the largest length that is allowed.
bool AttachmentTooLarge(long long bytes) { return bytes > kLargestAttachment; }

CAttachmentDlg::CAttachmentDlg(CErrorReportDlg& report)
    : ui::Dialog("CAttachmentDlg", "附件文件浏览", &report), m_report(report) {}

void CAttachmentDlg::CreateControls() {
    QWidget* w = widget();
    // 288 x 155 dialog units at the dialog font.
    w->resize(432, 252);
    auto* lay = new QVBoxLayout(w);
    m_list.Create(*this, IDC_LIST, ui::LVS_SHOWSELALWAYS);
    lay->addWidget(m_list.widget(), 1);
    auto* path = new QHBoxLayout;
    path->addWidget(new QLabel(QString::fromUtf8("文件路径："), w));
    m_folder.Create(*this, IDC_FOLDER);
    path->addWidget(m_folder.widget(), 1);
    lay->addLayout(path);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Add<ui::Button>(IDC_ADD, "添加").widget());
    buttons->addWidget(Add<ui::Button>(IDC_REMOVE, "删除").widget());
    buttons->addStretch(1);
    buttons->addWidget(Add<ui::Button>(ui::IDOK, "关闭", ui::BS_DEFPUSHBUTTON).widget());
    lay->addLayout(buttons);
    OnCommand(IDC_ADD, [this] { OnAdd(); });
    OnCommand(IDC_REMOVE, [this] { OnRemove(); });
    OnNotify(IDC_LIST, ui::LVN_ITEMCHANGED, [this](ui::NotifyInfo& info) { OnItemChanged(info); });
}

bool CAttachmentDlg::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    // The list has its width only once the layout has placed it.
    if (QLayout* l = widget()->layout()) l->activate();
    // Integer shares of the laid-out width: 400 pixels give columns of 266 and 133.
    const int width = m_list.widget()->width();
    m_list.InsertColumn(0, "文件名", ui::LVCFMT_LEFT, width * 2 / 3);
    m_list.InsertColumn(1, "文件大小", ui::LVCFMT_LEFT, width / 3);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | ui::LVS_EX_GRIDLINES | ui::LVS_EX_FULLROWSELECT);
    for (const std::string& path : m_report.m_attachments) AddFileRow(path);
    return true;
}

void CAttachmentDlg::AddFileRow(const std::string& path) {
    const long long length = fileLength(path);
    if (length < 0) return;
    const int row = m_list.InsertItem(m_list.GetItemCount(), win::BaseName(path));
    m_list.SetItemText(row, 1, AttachmentSizeText(length));
    // Inserted at the index the list returned, and before the row is selected, since OnItemChanged
    // looks the path up here when a selection change is reported.
    m_rowPaths.insert(m_rowPaths.begin() + row, path);
    // Clears the earlier selection so that the new file ends up as the only selected row.
    for (int r : m_list.GetSelectedItems()) m_list.SetItemSelected(r, false);
    m_list.SetItemSelected(row, true);
    m_list.SetFocus();
}

void CAttachmentDlg::OnAdd() {
    ui::FileOpenDialog open(this);
    open.title = "请选择要附加的文件";
    if (open.DoModal() != ui::IDOK) return;
    const std::string path = open.chosen;
    const QString q = QString::fromStdString(path);
    // Paths differing only in case count as the same file, and a repeat is dropped without a
    // message.
    for (const std::string& have : m_report.m_attachments)
        if (QString::fromStdString(have).compare(q, Qt::CaseInsensitive) == 0) return;
    const long long length = fileLength(path);
    if (length >= 0 && AttachmentTooLarge(length)) {
        MessageBox("附件大于6m，因为带宽和服务器资源的限制，无法接受超过6m的附件\r\n\r\n"
                   "请您将问题尽量详细描述下来，我们会尽快与您联系",
                   "", ui::MB_OK | ui::MB_EMPTYCAPTION);
        return;
    }
    m_report.m_attachments.push_back(path);
    AddFileRow(path);
}

void CAttachmentDlg::OnRemove() {
    const int row = m_list.GetNextSelectedItem();
    if (row < 0 || row >= static_cast<int>(m_rowPaths.size())) return;
    char text[1024];
    // snprintf cuts an overlong name to the buffer and still terminates the text.
    std::snprintf(text, sizeof text, "确认移除当前文件:%s?", m_list.GetItemText(row, 0).c_str());
    if (MessageBox(text, "", ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_EMPTYCAPTION) != ui::IDYES) return;
    // By path, not by index: a file that vanished has an entry but no row.
    auto& a = m_report.m_attachments;
    // The report's entry goes first because it is found through m_rowPaths[row], which the next
    // step erases.
    if (auto it = std::find(a.begin(), a.end(), m_rowPaths[row]); it != a.end()) a.erase(it);
    m_rowPaths.erase(m_rowPaths.begin() + row);
    m_list.DeleteItem(row);
    m_list.SetFocus();
    // The following file has moved up to this index. Of three rows, removing row 1 selects the
    // former row 2; removing row 2 selects nothing.
    if (row < m_list.GetItemCount()) m_list.SetItemSelected(row, true);
}

void CAttachmentDlg::OnItemChanged(const ui::NotifyInfo& info) {
    const int row = info.item;
    // A notification may carry an index without a path, such as a negative one; the folder text is
    // then cleared rather than left showing an old folder.
    if (row < 0 || row >= static_cast<int>(m_rowPaths.size())) {
        m_folder.SetWindowText("");
        return;
    }
    m_folder.SetWindowText(folderOf(m_rowPaths[row]));
}

}  // namespace sheetguard
