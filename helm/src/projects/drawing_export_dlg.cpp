/*
 * Lets the user choose projects, organizers, a date range, specialties and a target folder, then
 * runs helm::DrawingExport on that choice behind a progress window and shows its report.
 * OnInitDialog fills the tree and the specialty list, and the item data set there is what OnOK
 * later reads back as project, user and specialty ids. OnOK narrows the choice by questions to the
 * user, builds the filter, counts the files to size the progress bar, and only then exports,
 * chosen projects before organizers. The folder and the two check boxes live both in controls and
 * in members, so a handler calls UpdateData(true) before reading the members and UpdateData(false)
 * after changing them.
 */
#include "projects/drawing_export_dlg.h"

#include <algorithm>

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QStyle>
#include <QVBoxLayout>

#include "admin/catalog_reach.h"
#include "admin/db_connection.h"
#include "admin/system_settings.h"
#include "controls/progress_wnd.h"
#include "dbops/projects/records.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/statements.h"
#include "dbops/text/trims.h"
#include "projects/export_report_dlg.h"
#include "projects/project_tree.h"
#include "shell/form_view.h"
#include "shell/main_frame.h"
#include "ui/choosers.h"
#include "ui/controls.h"
#include "ui/tree_ctrl.h"

namespace helmapp {

namespace {

enum : int {
    IDC_TREE = 1076,
    IDC_USE_DATE = 1077,
    IDC_DATE_KIND = 1492,
    IDC_DATE_LABEL = 1493,
    IDC_FIRST_DATE = 1027,
    IDC_RELATION = 1082,
    IDC_SECOND_DATE = 1028,
    IDC_BETWEEN = 1083,
    IDC_ALL_SPECIALTIES = 1496,
    IDC_SPECIALTIES = 1495,
    IDC_FOLDER = 1066,
    IDC_BROWSE = 1056,
};

// Item data of the two top nodes, negative so that they stay apart from the project and user ids
// stored in the items below them.
constexpr std::intptr_t kProjectRoot = -1;
constexpr std::intptr_t kOrganizerRoot = -2;
// In the order of ExportDateColumn: readFilter casts the index found here straight to that enum,
// so the two must change together.
constexpr const char* kDateKinds[] = {"创建时间", "归档时间", "最后入库时间"};

namespace stmt = dbops::stmt;

// The export's progress through the progress window.
class WindowProgress : public helm::ExportProgress {
public:
    // Holds references only, so the window and the status string must outlive this object.
    WindowProgress(CProgressWnd& wnd, std::string& status) : m_wnd(wnd), m_status(status) {}
    // The text is kept in the dialog's status string as well as shown, so the last message remains
    // once the window is gone.
    void SetText(const std::string& text) override {
        m_status = text;
        m_wnd.SetText(text);
    }
    void StepIt() override { m_wnd.StepIt(); }
    void PumpMessages() override { m_wnd.PumpMessages(true); }
    void Hide() override { m_wnd.Hide(); }

private:
    CProgressWnd& m_wnd;
    std::string& m_status;
};

// True only for an explicit Yes. It just asks; nothing on disk is touched here, and OnOK drops the
// entry from the run on any other answer.
bool askReplace(ui::Dialog& dlg, const std::string& path) {
    return dlg.MessageBox("已存在同名文件：“" + path + "”，是否覆盖！", "提示",
                          ui::MB_YESNO | ui::MB_ICONWARNING) == ui::IDYES;
}

// False on a bad connection or when the lookup does not yield a value; name is then left as it
// was.
bool firstNameOf(dbops::Conn& c, int user, std::string& name) {
    adodb::Variant v;
    if (!c.ok() || stmt::FirstValue(c, "select firstname from users where userid = ?", {user}, v) != 1)
        return false;
    name = stmt::Text(v);
    return true;
}

}  // namespace

// The relation words stand in the order of ExportDateRelation, because the selected index becomes
// the enum value: 0 Before, 1 After, 2 Between.
CDrawingExportDlg::CDrawingExportDlg(ui::Wnd* parent)
    : Dialog("CDrawingExportDlg", "图档导出", parent), m_relationWords{"之前", "之后", "与"} {}

CDrawingExportDlg::~CDrawingExportDlg() = default;

void CDrawingExportDlg::CreateControls() {
    auto* lay = new QVBoxLayout(widget());
    lay->addWidget(Add<ui::Static>(0, "单击复选框,选择要导出的图档应符合的条件。").widget());
    auto* frame = new QGroupBox;
    auto* g = new QGridLayout(frame);
    m_tree = &Add<ui::CheckTreeCtrl>(IDC_TREE);
    g->addWidget(m_tree->widget(), 0, 0, 4, 1);

    auto* dates = new QHBoxLayout;
    dates->addWidget(Add<ui::Button>(IDC_USE_DATE, "入库时间在", ui::BS_AUTOCHECKBOX).widget());
    // The box sorts its entries, so a position in it says nothing about the index in kDateKinds;
    // selecting and reading both go by text instead.
    auto& kind = Add<ui::ComboBox>(IDC_DATE_KIND, ui::CBS_DROPDOWNLIST | ui::CBS_SORT);
    kind.widget()->setMinimumWidth(110);
    for (const char* k : kDateKinds) kind.AddString(k);
    dates->addWidget(kind.widget());
    dates->addWidget(Add<ui::Static>(IDC_DATE_LABEL, "在").widget());
    dates->addStretch(1);
    g->addLayout(dates, 0, 1);
    auto* range = new QHBoxLayout;
    // The relation box is added between the two pickers, so that the row reads as a phrase: first
    // date, relation, second date and the closing word.
    for (int id : {IDC_FIRST_DATE, IDC_SECOND_DATE}) {
        auto& picker = Add<ui::DateTimeCtrl>(id);
        picker.SetFormat("yyyy-M-d");
        picker.SetTime(win::DateTime::Now());
        picker.widget()->setMinimumWidth(110);
        if (id == IDC_FIRST_DATE) {
            range->addWidget(picker.widget());
            // A drop list: only the three relations can be chosen.
            auto& relation = Add<ui::ComboBox>(IDC_RELATION, ui::CBS_DROPDOWNLIST);
            relation.widget()->setMinimumWidth(64);
            range->addWidget(relation.widget());
        } else {
            range->addWidget(picker.widget());
            range->addWidget(Add<ui::Static>(IDC_BETWEEN, "之间").widget());
        }
    }
    range->addStretch(1);
    g->addLayout(range, 1, 1);
    g->addWidget(Add<ui::Button>(IDC_ALL_SPECIALTIES, "全部专业", ui::BS_AUTOCHECKBOX).widget(), 2, 1);
    m_specialties = &Add<ui::ListCtrl>(IDC_SPECIALTIES, ui::LVS_SHOWSELALWAYS);
    g->addWidget(m_specialties->widget(), 3, 1);
    lay->addWidget(frame, 1);

    auto* folder = new QHBoxLayout;
    folder->addWidget(Add<ui::Static>(0, "导出至：").widget());
    folder->addWidget(Add<ui::Edit>(IDC_FOLDER).widget(), 1);
    folder->addWidget(Add<ui::Button>(IDC_BROWSE, "浏览").widget());
    lay->addLayout(folder);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Add<ui::Button>(ui::IDOK, "开始", ui::BS_DEFPUSHBUTTON).widget());
    buttons->addWidget(Add<ui::Button>(ui::IDCANCEL, "取消").widget());
    lay->addLayout(buttons);
    widget()->resize(672, 574);

    OnCommand(IDC_BROWSE, [this] { OnBrowse(); });
    OnCommand(IDC_USE_DATE, [this] { OnUseDate(); });
    OnCommand(IDC_ALL_SPECIALTIES, [this] { OnAllSpecialties(); });
    OnNotify(IDC_RELATION, ui::CBN_SELCHANGE, [this](ui::NotifyInfo&) { OnRelationChange(); });
}

// Only these three controls are exchanged with members; the tree, the lists, the dates and the
// combo boxes are read directly where they are needed.
void CDrawingExportDlg::DoDataExchange(ui::DataExchange& dx) {
    dx.Text(IDC_FOLDER, m_folder);
    dx.Check(IDC_USE_DATE, m_useDate);
    dx.Check(IDC_ALL_SPECIALTIES, m_allSpecialties);
}

bool CDrawingExportDlg::OnInitDialog() {
    // Reads that meet the catalog gone end the dialog before it shows.
    const uint64_t openMark = helm::FailureMark();
    Dialog::OnInitDialog();
    auto& relation = *Item<ui::ComboBox>(IDC_RELATION);
    relation.ResetContent();
    for (const std::string& w : m_relationWords) relation.AddString(w);
    relation.SetCurSel(0);
    OnRelationChange();
    // The last check-in date is preselected, found by its text because the box is sorted.
    Item<ui::ComboBox>(IDC_DATE_KIND)->SetCurSel(Item<ui::ComboBox>(IDC_DATE_KIND)->FindStringExact(-1, kDateKinds[2]));
    UpdateData(false);
    // Needs m_useDate already in step with its check box, hence after UpdateData.
    enableDateControls();

    QStyle* style = QApplication::style();
    m_imageList.clear();
    // The position in this list is the image index FillTree passes: 0 and 1 for the folders, 4 and
    // 5 for organizers. Reordering it changes the tree's icons.
    for (QStyle::StandardPixmap p : {QStyle::SP_DirClosedIcon, QStyle::SP_DirOpenIcon, QStyle::SP_FileIcon,
                                     QStyle::SP_FileIcon, QStyle::SP_DirHomeIcon, QStyle::SP_DirHomeIcon})
        m_imageList.Add(style->standardIcon(p));
    m_tree->SetImageList(&m_imageList);
    FillTree();
    FillSpecialties();
    // Takes the controls' present values first, so that writing back below changes nothing but the
    // "all specialties" box.
    UpdateData(true);
    m_allSpecialties = true;
    UpdateData(false);
    // Setting the member does not tick the rows, so they are ticked here, after FillSpecialties
    // has created them.
    for (int i = 0; i < m_specialties->GetItemCount(); ++i) m_specialties->SetCheck(i, true);
    if (helm::EndedByLostCatalog(*this, openMark)) return false;
    return true;
}

// Builds two branches: projects nested below their parents, and organizers as a flat list. The
// branch titles come from the database, and without exactly two of them, or without an attribute
// with required = 1, the tree stays empty.
void CDrawingExportDlg::FillTree() {
    m_rootNames.clear();
    helm::g_sysSettings.GetAFieldValue("SELECT name FROM attributes WHERE required = 1 OR required = 3 ORDER BY id",
                                       m_rootNames);
    if (m_rootNames.size() != 2) return;
    std::vector<std::string> first;
    helm::g_sysSettings.GetAFieldValue("SELECT id FROM attributes WHERE required = 1", first);
    if (first.empty()) return;

    const ui::HTREEITEM root = m_tree->InsertItem(m_rootNames[0], 0, 1);
    m_tree->SetItemData(root, kProjectRoot);
    dbops::Conn c = dbops::Conn::PerCall();
    if (CHelmView* view = CMainFrame::GetProjectFormView()) {
        view->QueryProjects();
        for (const IdNameEntry& p : view->m_arrProjects) {
            // -1 stands for both a bad connection and a failed read. Such a project is reported
            // and still listed, directly under the project root like one without a parent (0).
            const int parent = c.ok() ? helm::getParentProject(c, p.id) : -1;
            std::vector<ui::HTREEITEM> under;
            if (parent == -1) MessageBox("读取数据库失败", "错误", ui::MB_OK);
            if (parent <= 0) {
                under.push_back(root);
            } else {
                // Finds the parent among the items inserted so far, so a parent has to precede its
                // children in m_arrProjects; a project whose parent has no item gets none either.
                // Organizers are added only after this loop, so a user id equal to a project id
                // cannot match here.
                for (ui::HTREEITEM h = m_tree->GetRootItem(); h; h = m_tree->GetNextItemInOrder(h))
                    if (m_tree->GetItemData(h) == parent) under.push_back(h);
            }
            // The matches were collected beforehand, so inserting does not disturb the walk over
            // the tree.
            for (ui::HTREEITEM h : under) {
                const ui::HTREEITEM item = m_tree->InsertItem(p.name, 0, 0, h);
                m_tree->SetItemData(item, p.id);
                m_tree->Expand(h, ui::TVE_EXPAND);
                m_tree->Expand(item, ui::TVE_EXPAND);
            }
        }
    }
    m_tree->Expand(root, ui::TVE_EXPAND);
    const ui::HTREEITEM organizers = m_tree->InsertItem(m_rootNames[1], 0, 1);
    m_tree->SetItemData(organizers, kOrganizerRoot);
    const auto rows = c.ok() ? stmt::Rows(c, "select distinct [organizer] from projects", {}, 1) : std::nullopt;
    if (rows) {
        std::vector<int> users;
        for (const auto& r : *rows) {
            // Rows with an empty or blank organizer are skipped rather than turned into a user id.
            const std::string value = dbops::TrimWhiteSpace(stmt::Text(r[0]));
            if (!value.empty()) users.push_back(stmt::IntOf(r[0]));
        }
        // Sorted as numbers, so user 9 comes before user 10.
        std::sort(users.begin(), users.end());
        for (int user : users) {
            std::string name;
            if (!firstNameOf(c, user, name)) continue;
            const ui::HTREEITEM item = m_tree->InsertItem(name, 4, 5, organizers);
            m_tree->SetItemData(item, user);
        }
    }
    m_tree->EnsureVisible(m_tree->GetRootItem());
}

// Fills the list with one row per specialty, its id as item data. A failed read leaves the list
// empty, which readFilter then reports as not all specialties chosen.
void CDrawingExportDlg::FillSpecialties() {
    m_specialties->SetExtendedStyle(ui::LVS_EX_GRIDLINES | ui::LVS_EX_CHECKBOXES | ui::LVS_EX_FULLROWSELECT);
    m_specialties->InsertColumn(0, "专业名称", ui::LVCFMT_CENTER, 200);
    std::vector<std::string> values;
    if (!helm::g_dbConnection.GetFieldsValues(2, "SELECT [ID], Name FROM Specialities ORDER BY [ID]", values)) return;
    // The values come flat, two per row: {"3", "A", "7", "B"} gives row A with id 3 and row B with
    // id 7. The bound i + 1 keeps an odd last value from being read as a pair.
    for (size_t i = 0; i + 1 < values.size(); i += 2) {
        const int row = m_specialties->InsertItem(m_specialties->GetItemCount(), values[i + 1]);
        m_specialties->SetItemData(row, std::atoi(values[i].c_str()));
    }
}

// --- control events ---------------------------------------------------------------

void CDrawingExportDlg::OnBrowse() {
    ui::FolderChooser chooser(this);
    chooser.start = m_folder;
    if (chooser.DoModal() != ui::IDOK) return;
    // Saves the check boxes' state first; otherwise the UpdateData(false) below would put back
    // older values along with the new folder.
    UpdateData(true);
    m_folder = chooser.chosen;
    UpdateData(false);
}

// The second date and its closing word matter only for Between (index 2), so they are hidden for
// the other relations. OnInitDialog calls this too, to match the first selection.
void CDrawingExportDlg::OnRelationChange() {
    const bool between = Item<ui::ComboBox>(IDC_RELATION)->GetCurSel() == 2;
    GetDlgItem(IDC_SECOND_DATE)->ShowWindow(between ? ui::SW_SHOW : ui::SW_HIDE);
    GetDlgItem(IDC_BETWEEN)->ShowWindow(between ? ui::SW_SHOW : ui::SW_HIDE);
}

// Works from m_useDate and not from the check box, so callers bring the member up to date first.
void CDrawingExportDlg::enableDateControls() {
    for (int id : {IDC_FIRST_DATE, IDC_SECOND_DATE, IDC_RELATION, IDC_DATE_KIND, IDC_DATE_LABEL, IDC_BETWEEN})
        EnableDlgItem(id, m_useDate);
}

void CDrawingExportDlg::OnUseDate() {
    UpdateData(true);
    enableDateControls();
}

// Copies the box's state to every row. It works one way: ticking single rows does not come back
// here, which is why readFilter counts the rows instead of trusting the box.
void CDrawingExportDlg::OnAllSpecialties() {
    UpdateData(true);
    for (int i = 0; i < m_specialties->GetItemCount(); ++i) m_specialties->SetCheck(i, m_allSpecialties);
}

void CDrawingExportDlg::clearTreeChecks() {
    for (ui::HTREEITEM h = m_tree->GetRootItem(); h; h = m_tree->GetNextItemInOrder(h)) m_tree->SetCheck(h, false);
}

// Turns the controls into the export's filter. Both dates are read even when the date filter is
// off; useDate alone decides whether they count.
helm::ExportFilter CDrawingExportDlg::readFilter() {
    helm::ExportFilter f;
    f.useDate = m_useDate;
    const std::string kind = Item<ui::ComboBox>(IDC_DATE_KIND)->GetWindowText();
    for (int i = 0; i < 3; ++i)
        if (kind == kDateKinds[i]) f.column = helm::ExportDateColumn(i);
    const int relation = Item<ui::ComboBox>(IDC_RELATION)->GetCurSel();
    // No selection (-1) is taken as Before, so the cast stays within the enum.
    f.relation = helm::ExportDateRelation(relation < 0 ? 0 : relation);
    Item<ui::DateTimeCtrl>(IDC_FIRST_DATE)->GetTime(f.first);
    Item<ui::DateTimeCtrl>(IDC_SECOND_DATE)->GetTime(f.second);
    m_dateFrom = f.first;
    m_dateTo = f.second;
    const int rows = m_specialties->GetItemCount();
    for (int i = 0; i < rows; ++i)
        if (m_specialties->GetCheck(i)) f.specialties.push_back(int(m_specialties->GetItemData(i)));
    // With 5 rows, 5 ticks give true and 4 give false; an empty list gives false. True also lets
    // through files that have no specialty.
    f.allSpecialties = rows > 0 && int(f.specialties.size()) == rows;
    return f;
}

// --- the export ------------------------------------------------------------------

void CDrawingExportDlg::OnOK() {
    UpdateData(true);
    dbops::TrimTrailingBlanks(m_folder);
    if (m_folder.empty()) {
        MessageBox("导出目录不能为空", "提示", ui::MB_OK | ui::MB_ICONINFORMATION);
        return;
    }
    // The export expects a root ending in exactly one '/'. "D:/out//" becomes "D:/out/", and a
    // bare "/" is stripped to nothing and comes back as "/".
    std::string root = m_folder;
    while (!root.empty() && (root.back() == '/' || root.back() == '\\')) root.pop_back();
    root += "/";

    dbops::Conn c = dbops::Conn::PerCall();
    std::vector<int> projects, organizers;
    for (ui::HTREEITEM h = m_tree->GetRootItem(); h; h = m_tree->GetNextItemInOrder(h)) {
        const std::intptr_t data = m_tree->GetItemData(h);
        if (data == kProjectRoot || data == kOrganizerRoot || !m_tree->IsItemChecked(h)) continue;
        const ui::HTREEITEM parent = m_tree->GetParentItem(h);
        // Item data alone cannot tell a user id from a project id, since both are plain numbers;
        // the parent node decides.
        if (parent && m_tree->GetItemData(parent) == kOrganizerRoot) {
            organizers.push_back(int(data));
            continue;
        }
        // Only a definite "no row" (0) drops the project as deleted. If the check itself fails,
        // the project stays in the run.
        if (c.ok() && stmt::AnyRow(c, "select id from projects where id = ?", {int(data)}) == 0) {
            MessageBox(m_tree->GetItemText(h) + ":信息已经被删除", "", ui::MB_OK);
            continue;
        }
        projects.push_back(int(data));
    }

    // Runs backwards so that an erase moves only entries already handled. The test i-- > 0 also
    // ends correctly for an empty list, although i is unsigned.
    for (size_t i = projects.size(); i-- > 0;) {
        std::string names;
        if (helm::getProjNames(projects[i], names) != 1) {
            MessageBox("读取项目名称失败", "提示", ui::MB_OK);
            return;
        }
        // The part after the last '^' names the top folder: "c^b^a" gives "a", and a name without
        // '^' is used whole.
        const auto cut = names.rfind('^');
        const std::string top = dbops::TrimWhiteSpace(cut == std::string::npos ? names : names.substr(cut + 1));
        const std::string path = root + helm::ExportFolderPart(top);
        if (helm::IsExistedFile(path) && !askReplace(*this, path)) projects.erase(projects.begin() + long(i));
    }
    for (size_t i = organizers.size(); i-- > 0;) {
        std::string name;
        if (!firstNameOf(c, organizers[i], name)) {
            MessageBox("读取项目负责人失败", "提示", ui::MB_OK);
            return;
        }
        // Organizers' projects go below a folder with the user's first name, so that folder is
        // what is checked for an existing one.
        const std::string path = root + helm::ExportFolderPart(name);
        if (helm::IsExistedFile(path) && !askReplace(*this, path)) organizers.erase(organizers.begin() + long(i));
    }

    helm::ExportFilter filter = readFilter();
    // Each project is pre-counted once, even if it was chosen directly and also belongs to a
    // chosen organizer.
    std::vector<int> counted = projects;
    int ledProjects = 0;
    for (int user : organizers) {
        std::vector<int> led;
        if (c.ok()) dbops::getOrganizerPID(c, led, user);
        // Counts every led project, including ones already in the list, because the organizer pass
        // exports them again under its own folder.
        ledProjects += int(led.size());
        for (int p : led)
            if (std::find(counted.begin(), counted.end(), p) == counted.end()) counted.push_back(p);
    }

    // The sink refers to the window and the export to the sink, so this order of declaration lets
    // them be destroyed in reverse, users first.
    CProgressWnd progress;
    WindowProgress sink(progress, m_statusText);
    helm::DrawingExport run(filter, sink);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    run.CountProjectFiles(counted);
    QApplication::restoreOverrideCursor();
    // Clears the found and written counts but not the pre-counts, which the progress range below
    // still needs.
    run.StartRun();
    progress.Create(this, "备份进度", true);
    // The dialog goes off first, so that the progress window it owns is
    // enabled again by its modal start.
    EnableWindow(false);
    progress.BeginModal("备份进度", true);
    // With 40 files pre-counted, 2 chosen projects and 3 led ones, the range is 40 + 8 * 5 = 80.
    progress.SetRange(0, run.m_counters.preCount() + 8 * (int(projects.size()) + ledProjects), 1);
    progress.PumpMessages(true);

    bool ok = run.ExportProjects(root, projects);
    // The organizer pass starts only if the project pass succeeded; a failure in either ends the
    // run.
    if (ok && !run.ExportByOrganizer(root, organizers)) {
        // The folder box shows the last project folder the export reached.
        m_folder = run.m_folder;
        UpdateData(false);
        ok = false;
    }
    // Copied before the outcome is looked at, so the dialog holds the figures of a failed run too.
    m_counters = run.m_counters;
    m_failedFiles = run.m_failedFiles;
    if (!ok) {
        progress.DestroyWindow();
        EnableWindow(true);
        // What was written before the failure is reported too.
        if (run.m_counters.found() > 0) report(run);
        return;
    }
    // The progress window is hidden and the dialog enabled before the report opens over it; the
    // window itself is destroyed only after the report closes.
    progress.Hide();
    progress.PumpMessages(false);
    EnableWindow(true);
    report(run);
    progress.DestroyWindow();
}

// Shows the result, then resets the dialog for another run unless the report returns 0, in which
// case the choices stay. The reset clears folder, date filter and tree ticks but keeps the
// specialties. It applies after a failed run as well.
void CDrawingExportDlg::report(const helm::DrawingExport& run) {
    m_report = run.ReportText();
    CExportReportDlg dlg(this);
    dlg.m_strReport = m_report;
    if (dlg.DoModal() == 0) return;
    m_folder.clear();
    m_useDate = false;
    enableDateControls();
    clearTreeChecks();
    m_statusText = "尚未进行";
    UpdateData(false);
}

}  // namespace helmapp
