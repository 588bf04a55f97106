/*
 * Collects a problem description, the reporter's details and attachments, packs them into a zip
 * and uploads it through the transfer dialog. OnInitDialog prefills the fields and fetches the
 * server address, and ends the dialog if there is none. OnSend depends on its order: the user log
 * is written before packing, the logs are deleted only once the zip is written, and the zip is
 * deleted only once the transfer dialog has returned IDOK.
 */
#include "error_report_dlg.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "attachment_dlg.h"
#include "dbops/settings/workstation.h"
#include "dbops/text/trims.h"
#include "ftp_transfer_dlg.h"
#include "library.h"
#include "report_package.h"
#include "ui/message_box.h"
#include "upload_account.h"
#include "win/files.h"
#include "win/paths.h"
#include "zip/zip_utility.h"

namespace sheetguard {

namespace {

// The log goes into the report only as a regular file: a FIFO in its place
// would hang the packing.
bool exists(const std::string& path) { return win::IsInputFile(path); }

}  // namespace

CErrorReportDlg::CErrorReportDlg(ui::Wnd* parent) : ui::Dialog("CErrorReportDlg", "错误报告", parent) {}

void CErrorReportDlg::CreateControls() {
    QWidget* w = widget();
    // 300 x 205 dialog units at the dialog font.
    w->resize(450, 333);
    auto* lay = new QVBoxLayout(w);
    lay->addWidget(new QLabel(QString::fromUtf8("请您尽量详细说明您遇到的问题和需要我们提供的帮助\n我们将尽快与您取得联系\n"), w));
    auto* fields = new QGridLayout;
    m_name.Create(*this, IDC_NAME);
    m_department.Create(*this, IDC_DEPARTMENT);
    m_email.Create(*this, IDC_EMAIL);
    m_phone.Create(*this, IDC_PHONE);
    fields->addWidget(new QLabel(QString::fromUtf8("姓名:"), w), 0, 0);
    fields->addWidget(m_name.widget(), 0, 1);
    fields->addWidget(new QLabel(QString::fromUtf8("部门:"), w), 0, 2);
    fields->addWidget(m_department.widget(), 0, 3);
    fields->addWidget(new QLabel(QString::fromUtf8("Email:"), w), 1, 0);
    fields->addWidget(m_email.widget(), 1, 1);
    fields->addWidget(new QLabel(QString::fromUtf8("电话:"), w), 1, 2);
    fields->addWidget(m_phone.widget(), 1, 3);
    lay->addLayout(fields);
    auto* group = new QGroupBox(QString::fromUtf8("描述与说明"), w);
    auto* groupLay = new QVBoxLayout(group);
    m_description.Create(*this, IDC_DESCRIPTION, {}, ui::ES_MULTILINE);
    groupLay->addWidget(m_description.widget());
    lay->addWidget(group, 1);
    auto* linkRow = new QHBoxLayout;
    linkRow->addWidget(new QLabel(QString::fromUtf8("您可以点击"), w));
    m_link.Create(*this, IDC_LINK, "这里");
    linkRow->addWidget(m_link.widget());
    linkRow->addWidget(new QLabel(QString::fromUtf8("附加相关文件发送给我们"), w));
    linkRow->addStretch(1);
    lay->addLayout(linkRow);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Add<ui::Button>(IDC_SEND, "发送", ui::BS_DEFPUSHBUTTON).widget());
    buttons->addWidget(Add<ui::Button>(ui::IDCANCEL, "不发送").widget());
    lay->addLayout(buttons);
    SetDefID(IDC_SEND);
    OnCommand(IDC_SEND, [this] { OnSend(); });
    // The attachment dialog holds a reference to this one and edits m_attachments in place, so
    // nothing has to be copied back after DoModal.
    OnCommand(IDC_LINK, [this] {
        CAttachmentDlg attachments(*this);
        attachments.DoModal();
    });
    m_link.PreSubclassWindow();
}

bool CErrorReportDlg::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    std::string name, department, email, phone1, phone2;
    ReadReporterInfo(ReadUID(), name, department, email, phone1, phone2);
    m_name.SetWindowText(name);
    m_email.SetWindowText(email);
    m_department.SetWindowText(department);
    // The separator stays even when a number is empty: "555" and "" show as "555 / ".
    m_phone.SetWindowText(phone1 + " / " + phone2);
    m_link.SetTipText("点击此处添加附件");
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // frameGeometry includes the title bar and border, and move places that same outer frame,
        // so the window as a whole is centred.
        QRect r = widget()->frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        widget()->move(r.topLeft());
    }
    SetWindowText("错误报告");
    // Fills the host and port that OnSend later hands to the transfer.
    if (!ReadReportServer(m_serverHost, m_serverPort)) {
        ui::AfxMessageBox("无法获得错误报告服务器地址！", ui::MB_ICONWARNING);
        EndDialog(ui::IDCANCEL);
    }
    return true;
}

void CErrorReportDlg::OnSend() {
    // A description of nothing but white space counts as empty, and the check comes before any
    // file is touched.
    const std::string description = dbops::TrimWhiteSpace(m_description.GetWindowText());
    if (description.empty()) {
        MessageBox("请描述您遇到的问题或需要我们提供何种帮助", "提示信息", ui::MB_ICONINFORMATION);
        GotoDlgCtrl(IDC_DESCRIPTION);
        return;
    }
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    // If ReadCompanyName leaves this value alone, the trim below still turns it into "UnKnown" for
    // the zip name.
    std::string company = "UnKnown ";
    ReadCompanyName(company);
    company = dbops::TrimWhiteSpace(company);

    std::string temp;
    const bool haveTemp = dbops::GetZTempPath(260, temp) > 0;
    // The mask keeps the random part within 0 to 32767 whatever RAND_MAX is; 40000 would become
    // 7232.
    const std::string zipName = ReportZipName(company, utc, std::rand() & 0x7FFF);
    // The names are appended without a separator, so temp has to end in one.
    const std::string zipPath = temp + zipName;
    const std::string commandLog = temp + kCommandLogFile;
    const std::string userLog = temp + kUserLogFile;

    ziputil::ZipUtility zip;
    zip.SetFolder(temp);
    zip.SetTempFolder(temp);
    zip.SetZipPath(zipPath);
    // A report from a program whose commands write no log still goes.
    if (exists(commandLog)) zip.AddFile(kCommandLogFile, kCommandLogFile);
    // Each attachment may lie in a different folder, so the zip's folder is switched for each file
    // and the entry is named by the base name alone: "/home/a/x.dwg" goes in as "x.dwg".
    for (const std::string& path : m_attachments) {
        const auto cut = path.find_last_of("/\\");
        zip.SetFolder(cut == std::string::npos ? std::string() : path.substr(0, cut));
        zip.AddFile(win::BaseName(path), win::BaseName(path));
    }
    // Cleared so that an old error isn't reported as the cause. With no temp folder ReplaceFile is
    // not called at all, and an errno still at 0 is shown as ENOENT.
    errno = 0;
    // Mode 0600 limits the file to its owner, as it holds the reporter's name, phone and email.
    const bool wrote = haveTemp && win::ReplaceFile(userLog,
                                                    UserLogBytes(description, m_name.GetWindowText(),
                                                                 m_department.GetWindowText(),
                                                                 m_phone.GetWindowText(), m_email.GetWindowText()),
                                                    0600);
    // The attachment loop may have moved the folder; without this reset the user log would be
    // looked for beside the last attachment.
    zip.SetFolder(temp);
    zip.AddFile(kUserLogFile, kUserLogFile);
    if (!wrote || !zip.Write()) {
        // The logs stay where they are: nothing holds them yet.
        const int error = !wrote ? (errno ? errno : ENOENT) : zip.error();
        ui::AfxMessageBox(TransferText(30, std::to_string(error)), ui::MB_ICONEXCLAMATION);
        EndDialog(ui::IDOK);
        return;
    }
    // Both logs are in the zip by now if they existed, and remove merely fails for a missing
    // command log. The attachments are the user's own files and stay.
    std::remove(userLog.c_str());
    std::remove(commandLog.c_str());

    const UploadAccount account = ReadUploadAccount();
    CFTPTransferDlg transfer(this);
    transfer.m_download = false;
    transfer.m_server = dbops::TrimWhiteSpace(m_serverHost);
    transfer.m_port = static_cast<uint16_t>(m_serverPort);
    transfer.m_remoteFile = zipName;
    transfer.m_localFile = zipPath;
    transfer.m_userName = account.user;
    transfer.m_password = account.password;
    transfer.m_binary = true;
    transfer.m_allowPlainFtp = account.allowPlainFtp;
    transfer.m_caFile = account.caFile;
    // On any other result the zip stays in the temp folder and no thanks are shown, but the dialog
    // still closes with IDOK.
    if (transfer.DoModal() == ui::IDOK) {
        MessageBox("已发送错误报告至澜舟公司,非常感谢您的协助", "提示信息", ui::MB_ICONINFORMATION);
        std::remove(zipPath.c_str());
    }
    EndDialog(ui::IDOK);
}

}  // namespace sheetguard
