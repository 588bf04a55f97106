// The print-selection dialog: the chosen sections' lines gathered from the
// form and the statistics view, previewed page by page.
#include "printing/print_select_dlg.h"

#include <QFont>

#include "printing/paged_report.h"
#include "printing/print_preview.h"
#include "shell/helm_app.h"
#include "shell/main_frame.h"
#include "ui/message_box.h"

namespace helmapp {

namespace {

// Dialog units of the template's 9-point font.
int du(int units) { return units * 3 / 2; }

}  // namespace

CPrintSelectDlg::CPrintSelectDlg(ui::Wnd* parent) : Dialog("CPrintSelectDlg", "打印项目信息", parent) {}

void CPrintSelectDlg::CreateControls() {
    QWidget* w = widget();
    w->setFont(QFont(QStringLiteral("宋体"), 9));
    w->setFixedSize(du(233), du(77));
    struct Place {
        int id;
        const char* text;
        unsigned style;
        int x, y, cx, cy;
    };
    const Place places[] = {
        {0, "打印内容", ui::BS_GROUPBOX, 7, 7, 219, 39},
        {IDC_BASIC, "项目基本资料", ui::BS_AUTOCHECKBOX, 21, 26, 64, 10},
        {IDC_TASKS, "任务安排", ui::BS_AUTOCHECKBOX, 100, 26, 48, 10},
        {IDC_STATS, "图档统计", ui::BS_AUTOCHECKBOX, 163, 26, 48, 10},
        {IDC_PRINT, "打印", ui::BS_PUSHBUTTON, 125, 56, 50, 14},
        {ui::IDCANCEL, "关闭", ui::BS_PUSHBUTTON, 176, 56, 50, 14},
    };
    // Both far edges are converted from the sum of position and size, so each edge is rounded
    // once: the group box, 7 plus 219 units, ends at du(226) = 339, while du(7) + du(219) would
    // give 338.
    for (const Place& p : places)
        Add<ui::Button>(p.id, p.text, p.style).MoveWindow({du(p.x), du(p.y), du(p.x + p.cx), du(p.y + p.cy)});
    OnCommand(IDC_PRINT, [this] { OnPrint(); });
}

void CPrintSelectDlg::DoDataExchange(ui::DataExchange& dx) {
    dx.Check(IDC_BASIC, m_bBasic);
    dx.Check(IDC_STATS, m_bStats);
    dx.Check(IDC_TASKS, m_bTasks);
}

// Collects the report lines afresh on each call, so the preview shows the form and the statistics
// view as they stand now. Both early returns come before the preview dialog is made.
bool CPrintSelectDlg::preview(bool printing) {
    // The flags tested below match the check boxes only after this transfer.
    UpdateData(true);
    m_nLastLine = 0;
    if (!m_bBasic && !m_bStats && !m_bTasks) {
        MessageBox("至少选择一项进行打印预览!", "提示", ui::MB_OK | ui::MB_ICONINFORMATION);
        return false;
    }
    m_arrInfo.clear();
    m_arrTasks.clear();
    m_arrStats.clear();
    std::vector<std::string> roles;
    if (CHelmView* form = CMainFrame::GetProjectFormView()) form->GetPrintData(m_arrInfo, m_arrTasks, roles);
    if (CMainFrame* frame = theApp.GetMainFrame(); frame && frame->GetView2())
        frame->GetView2()->GetPrintLines(m_arrStats);
    // The project lines are needed whichever sections are ticked; they also stay empty when there
    // is no form view.
    if (m_arrInfo.empty()) {
        MessageBox("请选择一个项目进行打印预览!", "提示", ui::MB_OK | ui::MB_ICONINFORMATION);
        return false;
    }
    // A line count turned into the index of the last line: 12 lines give 11.
    m_nLastLine = ProjectReportLineCount(m_bBasic, m_bStats, m_bTasks, m_arrTasks.size(), m_arrStats.size()) - 1;

    PreviewJob job;
    job.rows = ProjectReportRows(m_nLastLine, m_bBasic, m_bStats, m_bTasks, m_arrInfo, m_arrTasks, m_arrStats);
    job.page = 1;
    job.printing = printing ? 1 : 0;
    job.owner = this;
    CPrintPreviewDlg dlg;
    // The flags travel as the integers n1 to n3, in the same order as in the row count above:
    // basic, stats, tasks.
    dlg.SetPreviewData(DrawProjectReport, job, m_bBasic, m_bStats, m_bTasks, m_arrInfo, m_arrTasks, m_arrStats);
    dlg.DoModal();
    UpdateData(false);
    return true;
}

// The dialog closes only after a preview was shown; after a message it stays open for another
// choice.
void CPrintSelectDlg::OnOK() {
    if (preview(true)) EndDialog(ui::IDOK);
}

void CPrintSelectDlg::OnPrint() { preview(false); }

}  // namespace helmapp
