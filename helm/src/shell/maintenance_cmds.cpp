// The frame's commands for the catalog's upkeep: the logs, the options, the
// storage servers, backup and restore, moving projects out and importing them.
#include "admin/backup_sheet.h"
#include "admin/catalog_reach.h"
#include "admin/move_out_dlg.h"
#include "admin/option_sheet.h"
#include "admin/project_import_dlg.h"
#include "admin/server_list_dlg.h"
#include "admin/sys_log_dlg.h"
#include "shell/main_frame.h"

namespace helmapp {

void CMainFrame::OnSystemLog() {
    CSysLogDlg dlg(this, nullptr, nullptr);
    dlg.DoModal();
}

void CMainFrame::OnBorrowLog() {
    CSysLogDlg dlg(this, kBorrowLogKind, "");
    dlg.DoModal();
}

void CMainFrame::OnSystemOption() {
    CPropSheetOption sheet("系统配置", this);
    sheet.DoModal();
}

void CMainFrame::OnServerList() {
    CServerListDlg dlg;
    dlg.DoModal();
}

// Backup, restore, moving out and import touch the whole catalog: the handlers
// check the system manager themselves, whatever menu offered the command. A
// check that could not be read for the lost catalog says so, rather than
// doing nothing without a word.
bool CMainFrame::mayTouchWholeCatalog() const {
    const uint64_t mark = helm::FailureMark();
    if (isSystemManager()) return true;
    helm::ToldCatalogLost(mark);
    return false;
}

void CMainFrame::OnDataBackup() {
    if (!mayTouchWholeCatalog()) return;
    CPropSheetBackup sheet("数据备份与还原", this);
    sheet.DoModal();
}

void CMainFrame::OnMoveOut() {
    if (!mayTouchWholeCatalog()) return;
    CMoveOutDlg dlg(this);
    dlg.DoModal();
}

void CMainFrame::OnProjectImport() {
    if (!mayTouchWholeCatalog()) return;
    CProjectImportDlg dlg(this);
    dlg.DoModal();
}

}  // namespace helmapp
