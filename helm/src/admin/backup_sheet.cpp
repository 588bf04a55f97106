/*
 * Puts backup and restore on two pages of one property sheet. Both pages share a base that holds
 * the folder and the radio choice, fills them from the controls with UpdateData(true), writes them
 * back with UpdateData(false), and owns the progress row. A start button validates the folder,
 * runs the matching call on g_sysSettings within the click handler, and passes it the progress bar
 * and a status callback. The returned result decides the message shown and the outcome written to
 * the system log.
 */
#include "admin/backup_sheet.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <filesystem>

#include "admin/catalogs.h"
#include "admin/content_list.h"
#include "admin/system_settings.h"
#include "ui/choosers.h"
#include "ui/controls.h"

namespace helmapp {

namespace {

enum : int { IDC_FOLDER = 1054, IDC_BROWSE = 1056, IDC_MODE = 1072, IDC_MODE2 = 1073, IDC_BACKUP = 1070,
             IDC_RESTORE = 1074 };
constexpr const char* kCaption = "提示";

// Removes trailing characters as long as the last one is in chars: "/bak/ /" with " \\/" becomes
// "/bak", and "/" becomes empty.
std::string trimRight(std::string s, const char* chars) {
    while (!s.empty() && std::string(chars).find(s.back()) != std::string::npos) s.pop_back();
    return s;
}

// The files that did not come through, for the message that reports them.
std::string listed(const std::vector<std::string>& files) {
    // Each name brings its own leading line break, so the result can follow a heading directly,
    // and an empty list adds nothing.
    std::string out;
    for (const auto& f : files) out += "\n" + f;
    return out;
}

}  // namespace

using helm::g_sysSettings;

CBackupPage::CBackupPage(std::string className, std::string title, std::string label, int defaultMode)
    : PropertyPage(std::move(className), std::move(title)), m_nMode(defaultMode), m_strLabel(std::move(label)) {}

// Each page calls this at the end of its own CreateControls. OnInitDialog uses the progress bar
// without a null check, so a page that skipped this call would fail there. The browse button is
// wired here because both pages carry one under the same id.
void CBackupPage::CreateStatus(QBoxLayout* lay) {
    auto* status = new QHBoxLayout;
    status->addWidget(Add<ui::Static>(IDC_STATUS_LABEL, m_strLabel).widget());
    auto& bar = Add<ui::ProgressCtrl>(IDC_STATUS_PROGRESS);
    status->addWidget(bar.widget(), 1);
    status->addWidget(Add<ui::Static>(IDC_STATUS_TEXT, "尚未进行").widget());
    lay->addLayout(status);
    OnCommand(IDC_BROWSE, [this] { OnBrowse(); });
}

bool CBackupPage::OnInitDialog() {
    PropertyPage::OnInitDialog();
    // A setting saved empty comes back as a lone slash: no folder is set.
    m_strFolder = trimRight(g_sysSettings.m_strAutoBackupDir, "\\/").empty() ? std::string()
                                                                            : g_sysSettings.m_strAutoBackupDir;
    // Backup and Restore report their progress as a percentage, so the bar's range has to stay 0
    // to 100.
    Progress()->SetRange(0, 100);
    Progress()->SetPos(0);
    UpdateData(false);
    return true;
}

// The radio value is the position within the group that starts at IDC_MODE: 0 for IDC_MODE, 1 for
// IDC_MODE2. The start handlers test for 0, so the buttons must keep their order.
void CBackupPage::DoDataExchange(ui::DataExchange& dx) {
    dx.Text(IDC_FOLDER, m_strFolder);
    dx.Radio(IDC_MODE, m_nMode);
}

void CBackupPage::OnBrowse() {
    // Takes in what was typed and chosen so far; otherwise the UpdateData(false) below would put
    // the older radio choice back.
    UpdateData(true);
    ui::FolderChooser dlg(this);
    dlg.start = m_strFolder;
    if (dlg.DoModal() != ui::IDOK) return;
    m_strFolder = dlg.chosen;
    UpdateData(false);
}

void CBackupPage::SetStatus(const std::string& text) { SetDlgItemText(IDC_STATUS_TEXT, text); }

ui::ProgressCtrl* CBackupPage::Progress() const { return Item<ui::ProgressCtrl>(IDC_STATUS_PROGRESS); }

// Starts with mode 1, the full backup of database and drawings that its label recommends.
CPropDataBackup::CPropDataBackup() : CBackupPage("CPropDataBackup", "备份", "备份进度:", 1) {}

void CPropDataBackup::CreateControls() {
    auto* lay = new QVBoxLayout(widget());
    auto* row = new QHBoxLayout;
    row->addWidget(Add<ui::Edit>(IDC_FOLDER).widget(), 1);
    row->addWidget(Add<ui::Button>(IDC_BROWSE, "浏览").widget());
    lay->addLayout(row);
    NewRadioGroup();
    lay->addWidget(Add<ui::Button>(IDC_MODE, "仅备份数据库文件.", ui::BS_AUTORADIOBUTTON).widget());
    lay->addWidget(Add<ui::Button>(IDC_MODE2, "备份数据库文件及所有图档(推荐).", ui::BS_AUTORADIOBUTTON).widget());
    lay->addWidget(Add<ui::Button>(IDC_BACKUP, "开始备份").widget());
    CreateStatus(lay);
    OnCommand(IDC_BACKUP, [this] { OnStart(); });
}

void CPropDataBackup::OnStart() {
    if (!UpdateData(true)) return;
    // Slashes are trimmed along with spaces before the empty test, so a lone "/" is refused here
    // and the root never becomes the backup folder.
    std::string folder = trimRight(m_strFolder, " \\/");
    if (folder.empty()) {
        MessageBox("备份目录不能为空!", kCaption, ui::MB_ICONEXCLAMATION);
        return;
    }
    folder += "/";
    std::error_code ec;
    // The error code overload keeps a failed creation from throwing; the check below judges by
    // whether the folder is there.
    std::filesystem::create_directories(folder, ec);
    if (!helm::IsExistedFile(folder + "*.*") && !std::filesystem::is_directory(folder)) {
        MessageBox("备份目录创建失败,请检查输入的数据是否有误!", kCaption, ui::MB_ICONEXCLAMATION);
        return;
    }
    // The button stays disabled while Backup runs and is enabled again before any of the outcomes
    // is handled, so the early return for an abandoned run cannot leave it dead.
    EnableDlgItem(IDC_BACKUP, false);
    const helm::BackupResult r = g_sysSettings.Backup(folder.c_str(), m_nMode == 0, Progress(),
                                                      [this](const std::string& t) { SetStatus(t); });
    EnableDlgItem(IDC_BACKUP, true);
    if (r.abandoned) return;  // the user gave up at the log's question
    // Success is reported only when every file came through.
    if (r.ok()) {
        SetStatus("本次备份已完成!");
    } else {
        // The parts are independent: a failed database copy, for example, leaves the log
        // unwritten, lists the catalog among the failed files and gives its error, all in one
        // message.
        std::string text = r.logWritten ? "" : "本次备份失败,备份目录中没有写入备份标志!\n";
        if (!r.failed.empty()) text += "以下文件备份失败:" + listed(r.failed);
        if (!r.databaseError.empty()) text += "\n数据库没有备份:" + r.databaseError;
        MessageBox(text, kCaption, ui::MB_ICONEXCLAMATION);
    }
    g_sysSettings.WriteSysLog(g_sysSettings.m_strUserName, "执行系统备份", r.ok() ? "成功" : "失败");
}

// Starts with mode 0, which leaves drawings already in the system as they are.
CPropDataRestore::CPropDataRestore() : CBackupPage("CPropDataRestore", "还原", "还原进度:", 0) {}

void CPropDataRestore::CreateControls() {
    auto* lay = new QVBoxLayout(widget());
    lay->addWidget(Add<ui::Static>(0, "请输入备份目录").widget());
    auto* row = new QHBoxLayout;
    row->addWidget(Add<ui::Edit>(IDC_FOLDER).widget(), 1);
    row->addWidget(Add<ui::Button>(IDC_BROWSE, "浏览").widget());
    lay->addLayout(row);
    lay->addWidget(Add<ui::Static>(0, "还原已在系统中的图档时").widget());
    NewRadioGroup();
    lay->addWidget(Add<ui::Button>(IDC_MODE, "不要替换系统中的图档(推荐).", ui::BS_AUTORADIOBUTTON).widget());
    lay->addWidget(Add<ui::Button>(IDC_MODE2, "无条件替换系统中的图档.", ui::BS_AUTORADIOBUTTON).widget());
    lay->addWidget(Add<ui::Button>(IDC_RESTORE, "开始还原").widget());
    CreateStatus(lay);
    OnCommand(IDC_RESTORE, [this] { OnStart(); });
}

void CPropDataRestore::OnStart() {
    if (!UpdateData(true)) return;
    // Only spaces go before the empty test, so "/" passes it; the next trim empties it and the
    // added slash makes it "/" again. The marker check then decides whether the folder is
    // accepted.
    std::string folder = trimRight(m_strFolder, " ");
    if (folder.empty()) {
        MessageBox("备份目录不能为空!", kCaption, ui::MB_ICONEXCLAMATION);
        return;
    }
    folder = trimRight(folder, "\\/") + "/";
    if (!helm::IsExistedFile(folder + g_sysSettings.m_strBackupMarker)) {
        MessageBox("您指定的备份目录没有备份标志,无法进行还原!", kCaption, ui::MB_ICONEXCLAMATION);
        return;
    }
    EnableDlgItem(IDC_RESTORE, false);
    // Mode 0 becomes keepExisting: a drawing whose target exists is skipped and not counted as
    // copied. The catalog is replaced in either mode.
    const helm::RestoreResult r = g_sysSettings.Restore(
        folder.c_str(), m_nMode == 0, Progress(), [this](const std::string& t) { SetStatus(t); },
        [this] {
            // Restore asks this when the backup folder has no file list, before it replaces
            // anything. The second button is the default, so pressing Enter does not agree to an
            // unchecked restore.
            return MessageBox("该备份没有文件清单，无法校验其中的图档是否完整。仍要还原吗？", kCaption,
                              ui::MB_YESNO | ui::MB_ICONEXCLAMATION | ui::MB_DEFBUTTON2) == ui::IDYES;
        });
    if (r.declined) {
        // Nothing was touched; the page is as before the button.
        EnableDlgItem(IDC_RESTORE, true);
        return;
    }
    const std::string count = "本次还原共恢复了" + std::to_string(r.copied) + "个文件!";
    // The percentage counts lines read; beside a refusal it would read as done.
    if (!r.whole()) SetStatus("还原未能全部完成!");
    const std::string unchecked = r.unchecked ? "\n该备份没有文件清单,还原的文件未经校验。" : "";
    // Success is told only when everything the backup holds came back;
    // otherwise what was not restored and why.
    if (!r.altered.empty()) {
        // With altered files Restore returns before its copy loop, so this message can say that
        // nothing was restored and needs no count.
        MessageBox("备份的文件已损坏或被改动,没有还原任何文件!\n以下图档或文件与备份时不同:" +
                       helm::AlteredNames(r.altered),
                   kCaption, ui::MB_ICONEXCLAMATION);
    } else if (r.whole()) {
        MessageBox("已成功还原,请重新运行本系统!\n" + count + unchecked, kCaption, ui::MB_ICONINFORMATION);
    } else {
        std::string text = "还原未能全部完成!\n" + count;
        if (!r.catalogRefusal.empty()) text += "\n" + r.catalogRefusal;
        if (!r.failed.empty()) text += "\n以下文件还原失败:" + listed(r.failed);
        if (!r.refused.empty()) text += "\n以下备份记录被拒绝:" + listed(r.refused);
        // Even a partial restore may have replaced the catalog or drawings under the running
        // program, so one copied file is enough to ask for a restart.
        if (r.copied > 0) text += "\n请重新运行本系统!";
        text += unchecked;
        MessageBox(text, kCaption, ui::MB_ICONEXCLAMATION);
    }
    EnableDlgItem(IDC_RESTORE, true);
    g_sysSettings.WriteSysLog(g_sysSettings.m_strUserName, "执行系统还原", r.whole() ? "成功" : "失败");
}

CPropSheetBackup::CPropSheetBackup(std::string title, ui::Wnd* parent, int startPage)
    : PropertySheet("CPropSheetBackup", std::move(title), parent, startPage) {
    // The sheet is handed pointers to its own member pages, so they live as long as it does.
    AddPage(&m_backup);
    AddPage(&m_restore);
}

bool CPropSheetBackup::OnInitDialog() {
    PropertySheet::OnInitDialog();
    // A sheet of two tools: only the close button stays.
    if (ui::Wnd* apply = GetDlgItem(ui::ID_APPLY_NOW)) apply->ShowWindow(ui::SW_HIDE);
    if (ui::Wnd* cancel = GetDlgItem(ui::IDCANCEL)) cancel->ShowWindow(ui::SW_HIDE);
    if (ui::Wnd* ok = GetDlgItem(ui::IDOK)) ok->SetWindowText("关闭");
    // What a backup killed on its way left in its folder goes now.
    helm::RemoveKilledBackupCopy();
    return true;
}

}  // namespace helmapp
