/*
 * Shows one of three operation logs in a list and lets a user who holds the matching right delete
 * chosen rows or the whole log. The constructor settles which log it is through two flags, and the
 * right, the reads and the deletion all follow from them. Rows come one at a time from
 * g_sysSettings, and each list row keeps the id of its log row, which the deletion of chosen rows
 * sends back. After a deletion the list is read again.
 */
#include "admin/sys_log_dlg.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "admin/catalog_reach.h"
#include "admin/system_settings.h"
#include "people/rights.h"
#include "ui/controls.h"
#include "ui/list_ctrl.h"

namespace helmapp {

namespace {

enum : int { IDC_LOG_LIST = 1039, IDC_DELETE_ALL = 1040, IDC_DELETE_SELECTED = 1041 };
constexpr const char* kSysLogCaption = "系统日志";

}  // namespace

using helm::g_sysSettings;

CSysLogDlg::CSysLogDlg(ui::Wnd* parent, const char* kind, const char* projName)
    : Dialog("CSysLogDlg", "", parent), m_strProjName(projName ? projName : "") {
    const std::string k = kind ? kind : "";
    if (k == kProjectLogKind) {
        m_bProjectLog = true;
        // For project A the title reads 项目日志<项目名称:A>.
        m_strCaption = k + "<项目名称:" + m_strProjName + ">";
    } else if (k == kBorrowLogKind) {
        m_bBorrowLog = true;
        m_strCaption = k + m_strProjName;
    } else {
        m_strCaption = "系统日志";
    }
}

int CSysLogDlg::LogKind() const {
    // The constructor sets at most one of the flags, so the order of the tests does not matter;
    // with neither set it is the system log.
    return m_bProjectLog ? helm::kProjLog : m_bBorrowLog ? helm::kBorrowLog : helm::kSysLog;
}

void CSysLogDlg::CreateControls() {
    auto* lay = new QVBoxLayout(widget());
    m_list = &Add<ui::ListCtrl>(IDC_LOG_LIST, ui::LVS_SHOWSELALWAYS);
    lay->addWidget(m_list->widget(), 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Add<ui::Button>(IDC_DELETE_ALL, "删除全部").widget());
    buttons->addWidget(Add<ui::Button>(IDC_DELETE_SELECTED, "删除选定").widget());
    buttons->addWidget(Add<ui::Button>(ui::IDOK, "关闭").widget());
    lay->addLayout(buttons);
    OnCommand(IDC_DELETE_SELECTED, [this] { OnDeleteSelected(); });
    OnCommand(IDC_DELETE_ALL, [this] { OnDeleteAll(); });
}

bool CSysLogDlg::OnInitDialog() {
    // Reads that meet the catalog gone end the dialog before it shows, rather
    // than open on an empty log.
    const uint64_t openMark = helm::FailureMark();
    // The mark is taken before this call, so a catalog lost anywhere from here to the end of Fill
    // is still noticed by the check at the bottom.
    Dialog::OnInitDialog();
    const int right = m_bProjectLog  ? helm::rights::kProjectLogDelete
                      : m_bBorrowLog ? helm::rights::kBorrowLogDelete
                                     : helm::rights::kSystemLogDelete;
    // Without the right the log can still be read; just the two deletion buttons are disabled.
    if (helm::checkUserRight(g_sysSettings.m_nUserId, right) < 1) {
        EnableDlgItem(IDC_DELETE_ALL, false);
        EnableDlgItem(IDC_DELETE_SELECTED, false);
    }
    SetWindowText(m_strCaption);
    m_list->InsertColumn(0, "操作人", ui::LVCFMT_LEFT, 100);
    m_list->InsertColumn(1, "操作", ui::LVCFMT_LEFT, 250);
    m_list->InsertColumn(2, "时间", ui::LVCFMT_LEFT, 122);
    m_list->InsertColumn(3, "标志", ui::LVCFMT_CENTER, 50);
    m_list->SetExtendedStyle(ui::LVS_EX_FULLROWSELECT | ui::LVS_EX_GRIDLINES);
    Fill();
    if (helm::EndedByLostCatalog(*this, openMark)) return false;
    return true;
}

void CSysLogDlg::Fill() {
    m_list->DeleteAllItems();
    std::string who, what, when, state;
    int id = 0;
    // id is the cursor: the First call starts it at 0, and each Next call gets the id left by the
    // row before.
    bool more = m_bProjectLog  ? g_sysSettings.ReadFirstProjLogRow(m_strProjName, who, what, when, state, &id)
                : m_bBorrowLog ? g_sysSettings.ReadFirstBorrowLogRow(m_strProjName, who, what, when, state, &id)
                               : g_sysSettings.ReadFirstSysLogRow(who, what, when, state, &id);
    while (more) {
        const int row = m_list->InsertItem(m_list->GetItemCount(), who);
        m_list->SetItemData(row, id);
        m_list->SetItemText(row, 1, what);
        m_list->SetItemText(row, 2, when);
        m_list->SetItemText(row, 3, state);
        more = m_bProjectLog  ? g_sysSettings.ReadNextProjLogRow(who, what, when, state, &id)
               : m_bBorrowLog ? g_sysSettings.ReadNextBorrowLogRow(who, what, when, state, &id)
                              : g_sysSettings.ReadNextSysLogRow(who, what, when, state, &id);
    }
}

void CSysLogDlg::OnDeleteSelected() {
    const std::vector<int> rows = m_list->GetSelectedItems();
    if (rows.empty()) return;
    std::vector<int> ids;
    // The selection gives positions in the list while DeleteLogRows takes log ids, so the
    // positions are translated before Fill replaces the rows.
    for (int r : rows) ids.push_back(static_cast<int>(m_list->GetItemData(r)));
    if (!g_sysSettings.DeleteLogRows(ids.data(), static_cast<int>(ids.size()))) {
        helm::TellWriteFailure(this, "删除失败!", kSysLogCaption, ui::MB_ICONINFORMATION);
        return;
    }
    Fill();
}

void CSysLogDlg::OnDeleteAll() {
    // An empty list ends here, before the user is asked anything.
    if (m_list->GetItemCount() == 0) return;
    if (MessageBox("您确实要删除全部日志吗?", kSysLogCaption, ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES) return;
    g_sysSettings.DeleteZunroLog(LogKind(), m_strProjName);
    Fill();
}

}  // namespace helmapp
