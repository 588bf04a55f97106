/*
 * Lets the user pick a catalog of the main server and brings the projects moved out into it back
 * into the working catalog. Opening first settles runs left unfinished, then fills the list. OK
 * checks the choice, asks before going on and runs ImportProjects, a second time if the user
 * chooses to keep contents rewritten since the move-out. The ImportCheck that a run fills decides
 * which message ends the attempt, and the dialog stays open afterwards.
 */
#include "admin/project_import_dlg.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "admin/catalog_reach.h"
#include "admin/catalogs.h"
#include "admin/project_move.h"
#include "controls/picker_layout.h"
#include "ui/controls.h"

namespace helmapp {

namespace {

enum : int { IDC_IMPORT_PROGRESS = 1384, IDC_DATABASES = 1385 };

std::string lowerImportName(std::string s) {
    // Taken as unsigned char because tolower is undefined for negative values, which the bytes of
    // non-ASCII names would be where char is signed.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

}  // namespace

CProjectImportDlg::CProjectImportDlg(ui::Wnd* parent) : Dialog("CProjectImportDlg", "项目导入", parent) {}

void CProjectImportDlg::CreateControls() {
    auto* lay = new QVBoxLayout(widget());
    lay->addWidget(Add<ui::Static>(0, "选择要导入的数据库").widget());
    m_list = &Add<ui::ComboBox>(IDC_DATABASES);
    lay->addWidget(m_list->widget());
    lay->addWidget(Add<ui::Static>(0, "注：请选择Zunro导出的数据库").widget());
    m_progress = &Add<ui::ProgressCtrl>(IDC_IMPORT_PROGRESS);
    lay->addWidget(m_progress->widget());
    lay->addLayout(pickers::okCancelRow(*this));
}

bool CProjectImportDlg::OnInitDialog() {
    // Reads that meet the catalog gone end the dialog before it shows.
    const uint64_t openMark = helm::FailureMark();
    Dialog::OnInitDialog();
    m_progress->ShowWindow(ui::SW_HIDE);
    m_list->ResetContent();
    // A run killed or failed on its way is finished or taken back first.
    const std::vector<std::string> settled = helm::SettleUnfinishedRuns([this](const std::string& question) {
        // The default button is No, so a careless Enter does not take over an import that another
        // machine may still be running.
        return MessageBox(question, "项目导入", ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2) == ui::IDYES;
    });
    if (helm::EndedByLostCatalog(*this, openMark)) return false;
    for (const std::string& text : settled) MessageBox(text, "", ui::MB_OK);
    helm::MainServer server;
    std::vector<std::string> names;
    if (!helm::ReadMainServer(server) || !helm::ListCatalogs(server, names)) {
        if (helm::EndedByLostCatalog(*this, openMark)) return false;
        MessageBox("Connecting to server fail or server doesn't exist!", "", ui::MB_OK);
        return true;
    }
    for (const std::string& n : names) m_list->AddString(n);
    if (m_list->GetCount() > 0) m_list->SetCurSel(0);
    return true;
}

void CProjectImportDlg::DoDataExchange(ui::DataExchange& dx) { dx.CBString(IDC_DATABASES, m_strDatabase); }

void CProjectImportDlg::OnOK() {
    if (helm::ProjectMoveRunning() || !UpdateData(true)) return;
    if (m_strDatabase.empty()) {
        MessageBox("数据库不能为空!", "", ui::MB_OK);
        GotoDlgCtrl(IDC_DATABASES);
        return;
    }
    helm::MainServer server;
    // Compared without regard to ASCII case, so ABC is refused where the working catalog is abc.
    // When the settings cannot be read this test is passed over, and ImportProjects makes both
    // checks again itself.
    if (helm::ReadMainServer(server) && lowerImportName(m_strDatabase) == lowerImportName(server.catalog)) {
        MessageBox("不能从本数据库导入!", "", ui::MB_OK);
        GotoDlgCtrl(IDC_DATABASES);
        return;
    }
    if (MessageBox("还原项目将覆盖系统中的同名项目,　是否继续?", "项目还原", ui::MB_YESNO | ui::MB_ICONQUESTION) !=
        ui::IDYES)
        return;
    m_progress->ShowWindow(ui::SW_SHOW);
    helm::ImportCheck check;
    const helm::MoveProgress progressTo = [this](int done, int total) {
        // The total counts the working catalog's tables plus the content tables to refill. With 40
        // and 5 the bar climbs from 0 to 5 of 45 during the refill, then jumps to 45 once the
        // marks are set.
        m_progress->SetRange(0, total);
        m_progress->SetPos(done);
    };
    const std::function<bool()> confirm = [this] {
        return MessageBox("该数据库没有移出时的文件清单，无法校验其中的图档是否完整。仍要导入吗？", "项目还原",
                          ui::MB_YESNO | ui::MB_ICONEXCLAMATION | ui::MB_DEFBUTTON2) == ui::IDYES;
    };
    int r = helm::ImportProjects(progressTo, m_strDatabase, &check, confirm);
    m_progress->SetPos(0);
    // Contents written since the move-out are never overwritten: the user
    // may keep them and have the rest back, or settle them first.
    if (r != 1 && !check.declined && !check.conflicts.empty() &&
        MessageBox("项目还原失败!\n" + check.reason + "\n\n是否保留这些行现在的内容,导入其余内容?", "项目还原",
                   ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2) == ui::IDYES) {
        check = helm::ImportCheck();
        // The failed run has already tried to empty what it filled, so this one starts over; the
        // last argument lets it finish with the rewritten contents left as they are. A source
        // without a list asks for confirmation again.
        r = helm::ImportProjects(progressTo, m_strDatabase, &check, confirm, true);
        m_progress->SetPos(0);
    } else if (r != 1 && !check.conflicts.empty()) {
        // The question just declined already showed the reason, so no failure message follows.
        m_progress->ShowWindow(ui::SW_HIDE);
        return;
    }
    // Declined and altered imports also return 0, so both are tested before the general failure.
    if (check.declined) {
        // Nothing was imported; the dialog is as before.
    } else if (check.check == helm::ContentCheck::kAltered) {
        MessageBox("数据库" + m_strDatabase + "中的图档已损坏或被改动,没有导入任何项目!\n以下图档与移出时不同:" +
                       helm::AlteredNames(check.altered),
                   "", ui::MB_OK | ui::MB_ICONEXCLAMATION);
    } else if (r != 1) {
        MessageBox("项目还原失败!\n" + check.reason, "", ui::MB_OK | ui::MB_ICONEXCLAMATION);
    } else if (check.check == helm::ContentCheck::kUnchecked) {
        MessageBox("所选项目成功还原至当前数据库!\n该数据库没有文件清单,导入的图档未经校验。" + helm::ImportKeptText(check), "",
                   ui::MB_OK);
    } else {
        MessageBox("所选项目成功还原至当前数据库!" + helm::ImportKeptText(check), "", ui::MB_OK);
    }
    m_progress->ShowWindow(ui::SW_HIDE);
}

}  // namespace helmapp
