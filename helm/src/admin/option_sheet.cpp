#include "admin/option_sheet.h"

#include <QGridLayout>
#include <QHBoxLayout>

#include "admin/catalog_reach.h"
#include "admin/system_settings.h"
#include "people/rights.h"
#include "ui/controls.h"

namespace helmapp {

namespace {

enum : int {
    IDC_NOTIFY_FREQ = 1064, IDC_NOTIFY_SPIN = 1062, IDC_LOG_RESPONSE = 1212, IDC_LOG_DAYS_ONLY = 1213,
    IDC_NO_LOG = 1047, IDC_LOG_DAYS = 1052, IDC_LOG_SPIN = 1051, IDC_CLEANUP = 1065, IDC_CLEANUP_SPIN = 1063,
    IDC_CLEAR_LOG = 1044, IDC_DEFAULTS = 1053,
};
constexpr const char* kOptionsCaption = "系统配置";
constexpr const char* kOptionsSaveFailed = "保存失败!";

}  // namespace

using helm::g_sysSettings;

bool MayClearLog(int userId) {
    if (helm::IsSysManager(userId) == 1) return true;
    for (int right : {helm::rights::kSystemLogDelete, helm::rights::kProjectLogDelete,
                      helm::rights::kBorrowLogDelete})
        if (helm::checkUserRight(userId, right) < 1) return false;
    return true;
}

CPropOption::CPropOption() : PropertyPage("CPropOption", "常规") {}

void CPropOption::CreateControls() {
    auto* lay = new QGridLayout(widget());
    // The arrows sit at the right of their field, not where a control
    // without a place would land (over the first label).
    auto spin = [this](int editId, int spinId) {
        auto& edit = Add<ui::Edit>(editId);
        auto* pair = new QHBoxLayout;
        pair->setSpacing(0);
        pair->addWidget(edit.widget(), 1);
        pair->addWidget(Add<ui::SpinButtonCtrl>(spinId, &edit).widget());
        return pair;
    };
    lay->addWidget(Add<ui::Static>(0, "任务通知刷新频率设置").widget(), 0, 0, 1, 3);
    lay->addWidget(Add<ui::Static>(0, "系统用户每").widget(), 1, 0);
    lay->addLayout(spin(IDC_NOTIFY_FREQ, IDC_NOTIFY_SPIN), 1, 1);
    lay->addWidget(Add<ui::Static>(0, "秒向服务器取新任务通知").widget(), 1, 2);
    lay->addWidget(Add<ui::Static>(0, "日志参数设置").widget(), 2, 0, 1, 3);
    NewRadioGroup();
    lay->addWidget(Add<ui::Button>(IDC_LOG_RESPONSE, "日志大小无限制.", ui::BS_AUTORADIOBUTTON).widget(), 3, 0, 1, 3);
    lay->addWidget(Add<ui::Button>(IDC_LOG_DAYS_ONLY, "仅保存", ui::BS_AUTORADIOBUTTON).widget(), 4, 0);
    lay->addLayout(spin(IDC_LOG_DAYS, IDC_LOG_SPIN), 4, 1);
    lay->addWidget(Add<ui::Static>(0, "天内的日志").widget(), 4, 2);
    lay->addWidget(Add<ui::Button>(IDC_NO_LOG, "无日志(对系统的所有操作将没有日志记录,不推荐使用)",
                                   ui::BS_AUTORADIOBUTTON).widget(), 5, 0, 1, 3);
    lay->addWidget(Add<ui::Static>(0, "临时文件设置").widget(), 6, 0, 1, 3);
    lay->addWidget(Add<ui::Static>(0, "临时文件可使用户快速访问最近打开的图档.临时文件保存的天数:").widget(), 7, 0, 1, 2);
    lay->addLayout(spin(IDC_CLEANUP, IDC_CLEANUP_SPIN), 7, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Add<ui::Button>(IDC_CLEAR_LOG, "清除日志").widget());
    buttons->addWidget(Add<ui::Button>(IDC_DEFAULTS, "还原为默认值").widget());
    lay->addLayout(buttons, 8, 0, 1, 3);
    OnCommand(IDC_DEFAULTS, [this] { OnRestoreDefaults(); });
    OnCommand(IDC_CLEAR_LOG, [this] { OnClearLog(); });
    for (int id : {IDC_LOG_RESPONSE, IDC_LOG_DAYS_ONLY, IDC_NO_LOG}) OnCommand(id, [this] { SetModified(); });
    for (int id : {IDC_NOTIFY_FREQ, IDC_LOG_DAYS, IDC_CLEANUP})
        OnNotify(id, ui::EN_CHANGE, [this](ui::NotifyInfo&) { SetModified(); });
}

bool CPropOption::OnInitDialog() {
    PropertyPage::OnInitDialog();
    Item<ui::SpinButtonCtrl>(IDC_NOTIFY_SPIN)->SetRange(30, 300);
    Item<ui::SpinButtonCtrl>(IDC_LOG_SPIN)->SetRange(1, 360);
    Item<ui::SpinButtonCtrl>(IDC_CLEANUP_SPIN)->SetRange(0, 360);
    ShowStored();
    // Emptying the whole log takes every log's deletion right.
    if (!MayClearLog(g_sysSettings.m_nUserId)) EnableDlgItem(IDC_CLEAR_LOG, false);
    return true;
}

void CPropOption::ShowStored() {
    // The settings as stored now, not as they were at the login: a save
    // writes what the user changed from these, so another workstation's
    // save since the login is kept.
    m_bRead = g_sysSettings.ReadOptions(m_read, m_loaded);
    if (m_bRead) {
        g_sysSettings.m_nLogMaxSize = m_read.logMaxSize;
        g_sysSettings.m_nLogResponse = m_read.logResponse;
        g_sysSettings.m_nTaskNotifyFreq = m_read.taskNotifyFreq;
        g_sysSettings.m_nCleanUpPeriod = m_read.cleanUpPeriod;
    }
    m_nLogMaxSize = g_sysSettings.m_nLogMaxSize;
    m_nLogResponse = g_sysSettings.m_nLogResponse;
    m_nTaskNotifyFreq = std::max(30, g_sysSettings.m_nTaskNotifyFreq);
    m_nCleanUpPeriod = g_sysSettings.m_nCleanUpPeriod;
    UpdateData(false);
    // A save compares what is typed with what the page shows, not with the
    // stored value it came from: a frequency stored as 0 shows as 30.
    if (m_bRead) m_read = helm::OptionValues{m_nLogMaxSize, m_nLogResponse, m_nTaskNotifyFreq, m_nCleanUpPeriod};
    SetModified(false);
}

void CPropOption::DoDataExchange(ui::DataExchange& dx) {
    dx.Text(IDC_NOTIFY_FREQ, m_nTaskNotifyFreq);
    dx.MinMaxInt(m_nTaskNotifyFreq, 30, 300);
    dx.Radio(IDC_LOG_RESPONSE, m_nLogResponse);
    dx.Text(IDC_LOG_DAYS, m_nLogMaxSize);
    dx.MinMaxInt(m_nLogMaxSize, 1, 360);
    dx.Text(IDC_CLEANUP, m_nCleanUpPeriod);
    dx.MinMaxInt(m_nCleanUpPeriod, 0, 360);
}

void CPropOption::OnRestoreDefaults() {
    m_nTaskNotifyFreq = 30;
    m_nCleanUpPeriod = 30;
    m_nLogMaxSize = g_sysSettings.m_nLogMaxSize;
    m_nLogResponse = g_sysSettings.m_nLogResponse;
    UpdateData(false);
    SetModified();
}

void CPropOption::OnClearLog() {
    if (!MayClearLog(g_sysSettings.m_nUserId)) return;
    EnableDlgItem(IDC_CLEAR_LOG, false);
    g_sysSettings.ClearLog();
    // The emptied log keeps one row: who emptied it.
    g_sysSettings.WriteSysLog(g_sysSettings.m_strUserName, "清除日志", "成功");
}

bool CPropOption::OnApply() {
    const helm::OptionValues typed{m_nLogMaxSize, m_nLogResponse, m_nTaskNotifyFreq, m_nCleanUpPeriod};
    // A refused or failed save keeps the sheet open, on what is stored after
    // another workstation's change, else on what was typed; a lost catalog is
    // told by the watch.
    const uint64_t mark = helm::FailureMark();
    switch (g_sysSettings.SaveOptions(typed, m_read, m_loaded)) {
    case dbops::RowCheck::Unchanged: return PropertyPage::OnApply();
    case dbops::RowCheck::Changed:
        helm::TellRecordChanged(this, kOptionsCaption, [this] { ShowStored(); });
        return false;
    case dbops::RowCheck::Failed: break;
    }
    if (!helm::ToldCatalogLost(mark)) helm::TellWriteFailure(this, kOptionsSaveFailed, kOptionsCaption, ui::MB_OK | ui::MB_ICONERROR);
    return false;
}

CPropSheetOption::CPropSheetOption(std::string title, ui::Wnd* parent, int startPage)
    : PropertySheet("CPropSheetOption", std::move(title), parent, startPage) {
    AddPage(&m_page);
}

bool CPropSheetOption::OnInitDialog() {
    // The page reads the settings as it opens: without them the sheet does
    // not open on values that would pass for the stored ones.
    const uint64_t openMark = helm::FailureMark();
    PropertySheet::OnInitDialog();
    if (helm::EndedByLostCatalog(*this, openMark)) return false;
    if (!m_page.HasRead()) {
        helm::ReadRefusedSince(openMark);
        EndDialog(ui::IDCANCEL);
        return false;
    }
    return true;
}

}  // namespace helmapp
