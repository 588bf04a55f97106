// The plan dialog's template buttons: the task grid written to a template
// file, and a template's tasks put into the grid with their end dates
// counted from today.
#include <QDir>
#include <filesystem>

#include "plans/project_plan_dlg.h"
#include "ui/app.h"
#include "ui/choosers.h"
#include "ui/message_box.h"

namespace helmapp {

namespace {

// Both choosers share this one string: a label, a bar, its pattern, and a double bar that closes
// the list.
constexpr const char* kFilter = "Zunro项目计划模版文件 (*.wst)|*.wst||";

// The folder the template choosers open in: the user's home the first time,
// then the folder of the last template chosen.
std::string& templateFolder() {
    // Built on the first call and returned by reference, so rememberFolder assigns through it and
    // saving and loading share one folder until the program ends.
    static std::string folder = QDir::homePath().toStdString();
    return folder;
}

void rememberFolder(const std::string& file) {
    const std::string parent = std::filesystem::path(file).parent_path().string();
    // A bare file name has no parent path; the folder kept so far then stays.
    if (!parent.empty()) templateFolder() = parent;
}

}  // namespace

void CProjectPlanDlg::OnSaveTemplate() {
    if (!CheckTasks()) return;
    ui::FileSaveDialog chooser(this);
    chooser.filter = kFilter;
    chooser.defaultExt = "wst";
    chooser.initialDir = templateFolder();
    if (chooser.DoModal() != ui::IDOK) return;
    // Remembered before the write, so the folder is kept even when the export fails.
    rememberFolder(chooser.chosen);
    std::vector<helm::PlanMessage> shown;
    const bool written = helm::WritePlanTemplate(chooser.chosen, gridRows(), shown);
    showMessages(shown);
    if (written) MessageBox("模版导出操作成功！", ui::AppName(), 0);
    else MessageBox("导出模版失败，请重试！", "", ui::MB_ICONEXCLAMATION);
}

void CProjectPlanDlg::OnLoadTemplate() {
    ui::FileOpenDialog chooser(this);
    chooser.filter = kFilter;
    chooser.defaultExt = "wst";
    chooser.initialDir = templateFolder();
    if (chooser.DoModal() != ui::IDOK) return;
    const std::string path = chooser.chosen;
    rememberFolder(path);
    std::error_code ec;
    // With the error_code overload a path that can't be examined gives false instead of throwing;
    // a directory is turned down as well.
    if (!std::filesystem::is_regular_file(path, ec)) {
        MessageBox("模版文件不存在!!!", "错误", ui::MB_ICONSTOP);
        return;
    }
    std::vector<helm::PlanTemplateTask> tasks;
    // The file is read in full before the question and before ClearGrid, so an unreadable template
    // or a "no" leaves the grid as it was.
    if (!helm::ReadPlanTemplate(path, tasks)) {
        MessageBox("无法载入模版文件!请重试", "错误", ui::MB_ICONSTOP);
        return;
    }
    if (MessageBox("确定载入当前工作任务模板？", "", ui::MB_YESNO) != ui::IDYES) return;
    ClearGrid();
    // One row more than the tasks, because row 0 is the header and task i goes to row i + 1.
    m_grid->SetRowCount(int(tasks.size()) + 1);
    const win::DateTime now = win::DateTime::Now();
    const win::DateTime today{now.year, now.month, now.day, 0, 0, 0, 0};
    for (size_t i = 0; i < tasks.size(); ++i) {
        const helm::PlanTemplateTask& t = tasks[i];
        const int row = int(i + 1);
        win::DateTime end = today;
        end.day += t.period;
        // The added period can push the day past the month's end: 25 January plus 10 is day 35,
        // which the trip through time_t turns into 4 February.
        end = win::DateTime::FromTimeT(end.ToTimeT());
        auto joined = [](const std::vector<std::string>& names) {
            std::string out;
            for (const std::string& n : names) out += (out.empty() ? "" : ",") + n;
            return out;
        };
        m_grid->SetItemText(row, 0, std::to_string(row));
        m_grid->SetItemText(row, 3, helm::PlanDateText(end));
        // Names without a user are dropped, so "A,X" with only A known gives "A". Column 2, the
        // start, is not written, as a template holds none.
        m_grid->SetItemText(row, 5, joined(helm::KnownUserNames(helm::SplitPlanNames(t.leader))));
        m_grid->SetItemText(row, 4, joined(helm::KnownSpecialtyNames(helm::SplitPlanNames(t.spec))));
        m_grid->SetItemText(row, 1, t.name);
        m_grid->SetItemText(row, 6, t.remarks);
    }
    m_grid->Refresh();
    MessageBox("模版导入操作成功！", ui::AppName(), 0);
}

}  // namespace helmapp
