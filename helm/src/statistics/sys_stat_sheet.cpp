/*
 * Builds the statistics property sheet: one page counting projects over the whole system, or two
 * pages reporting on one chosen project. The project pages share a base that fills the project
 * list, checks the user's right and derives the heading from the column switches; each derived
 * page fetches its own rows. A refresh goes from the controls to a helm query and then to
 * FillStatGrid, so the order of switches, headings and cells has to agree. Saving, loading and
 * printing work on whatever the grid holds.
 */
#include "statistics/sys_stat_sheet.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <map>
#include <optional>
#include <set>

#include "admin/db_connection.h"
#include "admin/lookups.h"
#include "admin/system_settings.h"
#include "dbops/sql/statements.h"
#include "dbops/text/numbers.h"
#include "dbops/text/trims.h"
#include "projects/project_records.h"
#include "projects/project_tree.h"
#include "statistics/stat_report.h"
#include "statistics/statistics.h"
#include "ui/message_box.h"
#include "win/gbk.h"

namespace helmapp {

namespace {

// Only creates the buttons and lays them out; the page that calls this has to bind the commands
// itself.
QHBoxLayout* reportButtons(ui::Dialog& d, int printId) {
    auto* row = new QHBoxLayout;
    row->addWidget(d.Add<ui::Button>(IDC_STAT_REFRESH, "重新统计").widget());
    row->addStretch(1);
    row->addWidget(d.Add<ui::Button>(IDC_STAT_SAVE, "保存报表(&S)").widget());
    row->addWidget(d.Add<ui::Button>(IDC_STAT_LOAD, "载入报表(&S)").widget());
    row->addWidget(d.Add<ui::Button>(printId, "打印报表(&P)").widget());
    return row;
}

}  // namespace

// ---------------------------------------------------------------- project count

CPropSysStatPage1::CPropSysStatPage1() : PropertyPage("CPropSysStatPage1", "项目数量统计") {}

void CPropSysStatPage1::CreateControls() {
    widget()->resize(640, 460);
    auto* lay = new QVBoxLayout(widget());
    lay->addWidget(Add<ui::Static>(IDC_STAT_TITLE, "系统项目统计报告").widget());
    auto* cond = new QHBoxLayout;
    cond->addWidget(Add<ui::Static>(0, "统计条件").widget());
    // Opens the group that the next two radio buttons belong to, so that checking one clears the
    // other.
    NewRadioGroup();
    cond->addWidget(Add<ui::Button>(IDC_IN_RANGE, "项目创建时间在", ui::BS_AUTORADIOBUTTON).widget());
    cond->addWidget(Add<ui::DateTimeCtrl>(IDC_FROM).widget());
    cond->addWidget(Add<ui::Static>(0, "至").widget());
    cond->addWidget(Add<ui::DateTimeCtrl>(IDC_TO).widget());
    cond->addWidget(Add<ui::Button>(IDC_ALL_PROJECTS, "全部项目", ui::BS_AUTORADIOBUTTON).widget());
    cond->addStretch(1);
    lay->addLayout(cond);
    // The grid has to be created before its widget can be put in the layout.
    grid.Create(*this, IDC_STAT_GRID);
    lay->addWidget(grid.widget(), 1);
    lay->addLayout(reportButtons(*this, IDC_STAT_PRINT));
    OnCommand(IDC_STAT_REFRESH, [this] { OnRefresh(); });
    OnCommand(IDC_STAT_SAVE, [this] { SaveStatReport(*this, grid); });
    OnCommand(IDC_STAT_LOAD, [this] { LoadStatReport(*this, grid, 1000); });
    OnCommand(IDC_STAT_PRINT, [this] { PrintStatReport(*this, grid, GetDlgItemText(IDC_STAT_TITLE)); });
}

bool CPropSysStatPage1::OnInitDialog() {
    PropertyPage::OnInitDialog();
    win::DateTime today;
    // The server's date is preferred because the creation times are stored there; this machine's
    // clock is used only when it cannot be had.
    if (!helm::GetServerTime(today)) today = win::DateTime::Now();
    today = win::DateTime{today.year, today.month, today.day};
    Item<ui::DateTimeCtrl>(IDC_FROM)->SetTime(today);
    Item<ui::DateTimeCtrl>(IDC_TO)->SetTime(today);
    // Starts with all projects, so the two dates have no effect until the range is chosen.
    CheckRadioButton(IDC_ALL_PROJECTS, IDC_IN_RANGE, IDC_ALL_PROJECTS);
    FillStatGrid(grid, {"序号", "项目名/项目号", "创建时间", "创建人", "图档数量"}, {});
    grid.SetColumnWidth(0, 25);
    OnRefresh();
    return true;
}

void CPropSysStatPage1::OnRefresh() {
    const bool inRange = GetCheckedRadioButton(IDC_ALL_PROJECTS, IDC_IN_RANGE) == IDC_IN_RANGE;
    win::DateTime from, to;
    Item<ui::DateTimeCtrl>(IDC_FROM)->GetTime(from);
    Item<ui::DateTimeCtrl>(IDC_TO)->GetTime(to);
    helm::StatRows rows;
    // After a failure the rows are empty, so the fill below leaves just the heading and no earlier
    // figures under the new condition.
    if (!helm::GetProjectCountRows(inRange, from, to, rows))
        MessageBox("读取数据库失败", "错误", ui::MB_OK | ui::MB_ICONERROR);
    FillStatGrid(grid, {"序号", "项目名/项目号", "创建时间", "创建人", "图档数量"}, rows);
}

// ---------------------------------------------------------------- project pages

CProjStatPage::CProjStatPage(std::string className, std::string caption, std::string title,
                             std::vector<Switch> switches)
    : PropertyPage(std::move(className), std::move(caption)), m_switches(std::move(switches)), m_title(std::move(title)) {}

// The switches come from the derived page's constructor, so both project pages are built by this
// one method.
void CProjStatPage::CreateControls() {
    widget()->resize(680, 480);
    auto* lay = new QVBoxLayout(widget());
    auto* top = new QHBoxLayout;
    top->addWidget(Add<ui::Static>(0, "请指定项目名称:").widget());
    auto& combo = Add<ui::ComboBox>(IDC_STAT_PROJECT);
    top->addWidget(combo.widget(), 1);
    top->addWidget(Add<ui::Static>(IDC_STAT_TITLE, m_title).widget());
    lay->addLayout(top);
    auto* boxes = new QGridLayout;
    boxes->addWidget(Add<ui::Static>(0, "请选择统计表列").widget(), 0, 0, 1, 5);
    int i = 0;
    for (const Switch& s : m_switches) {
        // Five boxes to a row below the caption in row 0: the sixth, i = 5, stands in row 2,
        // column 0.
        boxes->addWidget(Add<ui::Button>(s.id, s.caption, ui::BS_AUTOCHECKBOX).widget(), 1 + i / 5, i % 5);
        ++i;
    }
    lay->addLayout(boxes);
    grid.Create(*this, IDC_STAT_GRID);
    lay->addWidget(grid.widget(), 1);
    lay->addLayout(reportButtons(*this, IDC_STAT_PRINT));
    OnCommand(IDC_STAT_REFRESH, [this] { OnRefresh(); });
    OnCommand(IDC_STAT_SAVE, [this] { SaveStatReport(*this, grid); });
    OnCommand(IDC_STAT_LOAD, [this] {
        // A loaded report brings its own texts, so the columns are sized again, but only if
        // something was read.
        if (LoadStatReport(*this, grid, 1000)) grid.AutoSizeColumns();
    });
    OnCommand(IDC_STAT_PRINT, [this] {
        auto* combo = Item<ui::ComboBox>(IDC_STAT_PROJECT);
        const int sel = combo->GetCurSel();
        // List entries are indented by their depth in the tree, and the title should not carry
        // those blanks. With nothing selected the title starts with "[]".
        const std::string entry = sel >= 0 ? dbops::TrimWhiteSpace(combo->GetLBText(sel)) : std::string();
        PrintStatReport(*this, grid, "[" + entry + "]" + GetDlgItemText(IDC_STAT_TITLE));
    });
    OnNotify(IDC_STAT_PROJECT, ui::CBN_DROPDOWN, [this](ui::NotifyInfo&) { OnComboDropDown(); });
}

// The switches are set before the first OnRefresh, which reads them to choose the columns.
bool CProjStatPage::OnInitDialog() {
    PropertyPage::OnInitDialog();
    for (const Switch& s : m_switches) CheckDlgButton(s.id, s.initially ? 1 : 0);
    grid.SetListMode(true);
    grid.SetEditable(false);
    if (!FillProjectCombo()) {
        MessageBox("对不起,您目前还未创建任何项目!系统无法帮您进行项目统计!", "图档统计",
                   ui::MB_OK | ui::MB_ICONINFORMATION);
        // With nothing to choose from the whole sheet is closed, and the return skips the refresh.
        if (GetSheet()) GetSheet()->EndDialog(ui::IDCANCEL);
        return true;
    }
    OnRefresh();
    return true;
}

// Gets the ids the user may pick, widens them through getPrjAncestorIds, reads names and parents
// for the whole set, and lists the result as an indented tree. Returns whether the list holds
// anything, also after a failed read.
bool CProjStatPage::FillProjectCombo() {
    auto* combo = Item<ui::ComboBox>(IDC_STAT_PROJECT);
    const auto ids = helm::GetStatProjectIds(allProjects, helm::g_sysSettings.m_nUserId);
    if (!ids) {
        MessageBox("读取数据库失败", "错误", ui::MB_OK | ui::MB_ICONERROR);
        return combo->GetCount() > 0;
    }
    std::vector<unsigned> set;
    if (!helm::getPrjAncestorIds(*ids, set)) {
        MessageBox("获取多级项目失败!", "错误", ui::MB_OK | ui::MB_ICONERROR);
        return combo->GetCount() > 0;
    }
    // The old entries are dropped only now, so a failure in the two reads above leaves the list as
    // it was.
    combo->ResetContent();
    std::vector<std::pair<int, int>> items;
    std::map<int, std::string> names;
    // Every parent from one read of the level table; a project without a
    // level row stands at the top.
    const std::optional<dbops::ParentCodes> parents = set.empty() ? dbops::ParentCodes{} : helm::ReadProjectParents();
    // The names of the whole set in one read; a project without a row is left out.
    std::map<int, std::string> found;
    if (!set.empty()) {
        std::vector<std::string> values;
        if (!helm::g_dbConnection.GetFieldsValues(
                2, "SELECT id, name FROM projects WHERE id IN (" + dbops::stmt::IdList(set) + ")", values) ||
            !parents) {
            MessageBox("读取数据库失败", "错误", ui::MB_OK | ui::MB_ICONERROR);
            return combo->GetCount() > 0;
        }
        // The values come as one flat list of id and name in turn: "7", "Bridge", "9", "Tower"
        // makes two entries. The bound i + 1 keeps a single leftover value from being read as a
        // pair.
        for (size_t i = 0; i + 1 < values.size(); i += 2) found.emplace(dbops::AtoiLike(values[i]), values[i + 1]);
    }
    for (unsigned id : set) {
        const auto name = found.find(int(id));
        // Children of a project left out here are not lost: ArrangeTree is called with
        // topWithoutParent and puts them at the top.
        if (name == found.end()) continue;
        names[int(id)] = name->second;
        // parents holds a value here: a failed read has returned above, and with an empty set this
        // loop does not run.
        items.push_back({int(id), dbops::ParentOf(*parents, int(id))});
    }
    // Each project once below its parent, whatever order the set lists them in.
    for (const helm::TreeEntry& e : helm::ArrangeTree(items, true, true)) {
        // Four blanks for each level, so depth 2 is indented by 8. The id is kept as item data
        // because the text alone does not identify the project.
        const int at = combo->AddString(std::string(size_t(e.depth) * 4, ' ') + names[e.id]);
        combo->SetItemData(at, e.id);
    }
    // Selects the first project the user may pick, not the first line, which can be a parent added
    // for the tree.
    if (!ids->empty())
        for (int i = 0; i < combo->GetCount(); ++i)
            if (combo->GetItemData(i) == std::intptr_t(ids->front())) combo->SetCurSel(i);
    return combo->GetCount() > 0;
}

// Returns -1 without a selection, which CheckedProject passes on.
int CProjStatPage::ChosenProject() const {
    auto* combo = Item<ui::ComboBox>(IDC_STAT_PROJECT);
    const int sel = combo->GetCurSel();
    return sel < 0 ? -1 : int(combo->GetItemData(sel));
}

bool CProjStatPage::IsSwitchOn(int id) const { return IsDlgButtonChecked(id) == 1; }

// The list can hold parents that the user neither manages nor organises, so the right is checked
// when a report is asked for. -1 tells the caller to stop; a message is shown only for the missing
// right.
int CProjStatPage::CheckedProject() {
    const int project = ChosenProject();
    if (project < 0) return -1;
    if (!allProjects && !helm::isPrjManagerOrOrganizer(helm::g_sysSettings.m_nUserId, project)) {
        MessageBox("该项目您无权统计!", "", ui::MB_OK);
        return -1;
    }
    return project;
}

void CProjStatPage::OnComboDropDown() {
    static std::set<std::string> widened;  // once per page class while the program runs
    auto* combo = Item<ui::ComboBox>(IDC_STAT_PROJECT);
    size_t longest = 0;
    for (int i = 0; i < combo->GetCount(); ++i) longest = std::max(longest, win::gbkLength(combo->GetLBText(i)));
    const int width = combo->GetDroppedWidth();
    // Reckons 6.5 pixels per unit of length: a list 260 wide has room for 40, so an entry of 50
    // widens it to 325. The indent counts, being part of the text.
    if (double(longest) > width / 6.5 && widened.insert(className()).second)
        combo->SetDroppedWidth(int(double(longest) * 6.5));
}

// Adds the captions of the checked switches in the order they were declared, which has to be the
// order of the cells in a row. 1034 is skipped because the member rows have no cell for it.
std::vector<std::string> CProjStatPage::Heading(std::vector<std::string> fixed) const {
    for (const Switch& s : m_switches)
        if (s.id != 1034 && IsSwitchOn(s.id)) fixed.push_back(s.caption);
    return fixed;
}

// The nine switches stand in the order of the DrawingColumn enum; OnRefresh pairs them by
// position, so one moved here would switch the wrong column.
CPropProjStatPage1::CPropProjStatPage1()
    : CProjStatPage("CPropProjStatPage1", "图档统计", "项目图档统计报告",
                    {{1107, "创建者姓名", true}, {1108, "创建时间", true}, {1109, "最后版本创建时间", true},
                     {1110, "最后版本创建者", true}, {1111, "项目角色", true}, {1112, "归档时间", true},
                     {1113, "经历时间", true}, {1114, "最后版本号", true}, {1106, "专业", true}}) {}

void CPropProjStatPage1::OnRefresh() {
    const int project = CheckedProject();
    if (project < 0) return;
    helm::DrawingColumns on{};
    for (size_t i = 0; i < on.size(); ++i) on[i] = IsSwitchOn(m_switches[i].id);
    helm::StatRows rows;
    if (!helm::GetProjectDrawingRows(project, on, rows))
        MessageBox("读取数据库失败", "错误", ui::MB_OK | ui::MB_ICONERROR);
    // The running number goes in front, starting at 1, to match the first fixed heading.
    for (size_t i = 0; i < rows.size(); ++i) rows[i].insert(rows[i].begin(), std::to_string(i + 1));
    FillStatGrid(grid, Heading({"序号", "图档文件名"}), rows);
}

// The order follows the cells of a member row: login, specialty, project count, role, drawing
// count, project name. Here OnRefresh asks for the switches by id, but Heading still relies on the
// order.
CPropProjStatPage2::CPropProjStatPage2()
    : CProjStatPage("CPropProjStatPage2", "人员统计", "项目人员统计报告",
                    {{1115, "登录名", true}, {1106, "专业", true}, {1116, "参与的项目数", false},
                     {1111, "项目中的角色", true}, {1118, "参与的图档数量", true}, {1117, "参与的项目名称", false},
                     {1034, "用户类别", false}}) {}

void CPropProjStatPage2::OnRefresh() {
    const int project = CheckedProject();
    if (project < 0) return;
    ui::WaitCursor wait;
    helm::MemberColumns columns;
    columns.loginName = IsSwitchOn(1115);
    columns.specialty = IsSwitchOn(1106);
    columns.projectCount = IsSwitchOn(1116);
    columns.role = IsSwitchOn(1111);
    columns.drawingCount = IsSwitchOn(1118);
    columns.allProjects = IsSwitchOn(1117);
    helm::StatRows rows;
    // When the lookup fails the grid keeps what it showed before.
    if (!helm::GetProjectMemberRows(project, columns, rows)) return;
    for (size_t i = 0; i < rows.size(); ++i) rows[i].insert(rows[i].begin(), std::to_string(i + 1));
    FillStatGrid(grid, Heading({"序号", "姓名"}), rows);
}

// ---------------------------------------------------------------- the sheet

CPropSysStat::CPropSysStat(const std::string& caption, ui::Wnd* parent, int startPage, bool allProjects)
    : PropertySheet("CPropSysStat", caption, parent, startPage) {
    // The caption decides which pages the sheet gets, so changing this text has to go together
    // with the callers that pass it. In this case allProjects is not used.
    if (caption == "系统统计") {
        AddPage(&m_sysPage1);
        return;
    }
    // Set before the pages are initialised, since filling the project list and checking the right
    // both read it.
    m_projPage1.allProjects = m_projPage2.allProjects = allProjects;
    // The member page comes first, and startPage has to be chosen with that order in mind.
    AddPage(&m_projPage2);
    AddPage(&m_projPage1);
}

bool CPropSysStat::OnInitDialog() {
    // Room for the report: the sheet is not shrunk to its pages' least size.
    widget()->resize(780, 560);
    PropertySheet::OnInitDialog();
    // The pages have no edits to apply or cancel, so one button is left and it is labelled as
    // closing the sheet.
    if (ui::Wnd* b = GetDlgItem(ui::ID_APPLY_NOW)) b->ShowWindow(ui::SW_HIDE);
    if (ui::Wnd* b = GetDlgItem(ui::IDCANCEL)) b->ShowWindow(ui::SW_HIDE);
    if (ui::Wnd* b = GetDlgItem(ui::IDOK)) b->SetWindowText("关闭");
    return true;
}

}  // namespace helmapp
