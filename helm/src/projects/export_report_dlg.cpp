/*
 * Stacks a read-only multi-line text, which takes all spare height, above a single close button at
 * the right.
 */
#include "projects/export_report_dlg.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/controls.h"

namespace helmapp {

namespace {

// CreateControls makes the edit under this id and DoDataExchange looks it up by the same one, so
// both must use it for the report to appear.
enum : int { IDC_REPORT = 1127 };

}  // namespace

CExportReportDlg::CExportReportDlg(ui::Wnd* parent) : Dialog("CExportReportDlg", "图档备份与移出报告", parent) {}

void CExportReportDlg::CreateControls() {
    auto* lay = new QVBoxLayout(widget());
    auto& report = Add<ui::Edit>(IDC_REPORT, "", ui::ES_MULTILINE);
    report.SetReadOnly();
    lay->addWidget(report.widget(), 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(Add<ui::Button>(ui::IDOK, "关闭", ui::BS_DEFPUSHBUTTON).widget());
    lay->addLayout(row);
    // Room for the counts and a list of paths.
    widget()->resize(480, 320);
}

void CExportReportDlg::DoDataExchange(ui::DataExchange& dx) { dx.Text(IDC_REPORT, m_strReport); }

}  // namespace helmapp
