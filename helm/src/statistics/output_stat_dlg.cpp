/*
 * Lets the user tick projects in a tree and then shows an output register for them: heading rows,
 * then four grid rows per project. The first dialog borrows the main view's project query to fill
 * its tree and hands the ticked ids to the second. The second fills its grid from a saved report
 * file if that has the expected shape, taking blocks over by project name, and otherwise from the
 * database. The ids must be set before the register dialog runs, because it fills the grid while
 * it initialises. After cells are filled, FormatRegister has to follow, as it does the merging and
 * sizing.
 */
#include "statistics/output_stat_dlg.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <filesystem>
#include <map>
#include <optional>

#include "admin/catalog_reach.h"
#include "admin/db_connection.h"
#include "admin/system_settings.h"
#include "projects/project_tree.h"
#include "shell/form_view.h"
#include "shell/helm_app.h"
#include "statistics/stat_report.h"
#include "statistics/statistics.h"
#include "ui/message_box.h"
#include "ui/report_file.h"
#include "win/files.h"
#include "win/paths.h"

namespace helmapp {

// ---------------------------------------------------------------- project tree

COutputStatDlg::COutputStatDlg(ui::Wnd* parent) : Dialog("COutputStatDlg", "出图统计", parent) {}

void COutputStatDlg::CreateControls() {
    widget()->resize(360, 460);
    auto* lay = new QVBoxLayout(widget());
    auto* status = new QHBoxLayout;
    status->addWidget(Add<ui::Static>(0, "项目状态").widget());
    // Called before the three status buttons are added, so that they form one group and exclude
    // each other.
    NewRadioGroup();
    status->addWidget(Add<ui::Button>(IDC_IN_PROGRESS, "进行中", ui::BS_AUTORADIOBUTTON).widget());
    status->addWidget(Add<ui::Button>(IDC_ALL, "全部", ui::BS_AUTORADIOBUTTON).widget());
    status->addWidget(Add<ui::Button>(IDC_FINISHED, "已完成", ui::BS_AUTORADIOBUTTON).widget());
    lay->addLayout(status);
    lay->addWidget(Add<ui::Static>(0, "项目列表").widget());
    projectTree.Create(*this, IDC_TREE, ui::TVS_HASLINES | ui::TVS_HASBUTTONS | ui::TVS_LINESATROOT | ui::TVS_CHECKBOXES);
    lay->addWidget(projectTree.widget(), 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Add<ui::Button>(ui::IDOK, "统计", ui::BS_DEFPUSHBUTTON).widget());
    buttons->addWidget(Add<ui::Button>(ui::IDCANCEL, "关闭").widget());
    lay->addLayout(buttons);
    // These numbers are the values of statusFilter, and FillProjectTree uses them as an index and
    // in comparisons; a change here has to be made there too.
    const std::pair<int, int> radios[] = {{IDC_IN_PROGRESS, 0}, {IDC_ALL, 1}, {IDC_FINISHED, 2}};
    for (auto [id, value] : radios)
        OnCommand(id, [this, value = value] {
            // Set before the refill, which reads it. The refill ticks every listed project again,
            // so a change of status discards the user's own ticks.
            statusFilter = value;
            FillProjectTree();
        });
}

bool COutputStatDlg::OnInitDialog() {
    // Reads that meet the catalog gone end the dialog before it shows.
    const uint64_t openMark = helm::FailureMark();
    Dialog::OnInitDialog();
    // The filter and the marked button are set as a pair: 0 belongs to the in-progress button.
    statusFilter = 0;
    CheckDlgButton(IDC_IN_PROGRESS, 1);
    FillProjectTree();
    if (helm::EndedByLostCatalog(*this, openMark)) return false;
    return true;
}

// Rebuilds the tree from nothing for the current status. Without a main view, or when the parents
// cannot be read, just the root entry remains.
void COutputStatDlg::FillProjectTree() {
    // The main view's list for the status, under the view's own visibility rules.
    std::vector<std::pair<int, int>> items;
    std::map<int, std::string> texts;
    if (CHelmView* view = theApp.m_pHelmView) {
        // Query kinds by filter: 0 gives 3, 1 gives 5, 2 gives 4. The clamp below keeps the index
        // inside the table.
        const int kinds[] = {3, 5, 4};
        const int previous = view->m_nQueryKind;
        view->m_nQueryKind = kinds[std::clamp(statusFilter, 0, 2)];
        view->QueryProjects();
        // Copies, not references: the query is run again below to bring back the view's own list,
        // and it uses the same members.
        const std::vector<IdNameEntry> listed = view->m_arrProjects;
        const std::vector<StatusNameEntry> states = view->m_arrProjectStatus;
        // The view's kind is put back and queried again, so the main window goes on with the list
        // it had.
        view->m_nQueryKind = previous;
        view->QueryProjects();
        // The view lists the parents of what it finds too; the status filter
        // shows only projects of that status.
        std::vector<IdNameEntry> projects;
        // Status entries are matched to projects by index. Filter 1 keeps everything, 2 keeps
        // status 1 and 0 keeps status 0; a project beyond the end of the status list is kept as
        // well.
        for (size_t i = 0; i < listed.size(); ++i)
            if (statusFilter == 1 || i >= states.size() || states[i].status == (statusFilter == 2 ? 1 : 0))
                projects.push_back(listed[i]);
        // Every parent from one read of the level table; a project without a
        // level row stands at the top.
        const uint64_t mark = helm::FailureMark();
        // An empty project list gives an empty map without a read, so an empty result is not
        // mistaken for a failed one, which is the missing optional.
        const std::optional<dbops::ParentCodes> parents =
            projects.empty() ? dbops::ParentCodes{} : helm::ReadProjectParents();
        // A catalog away or busy is told as such, not as a failed read.
        if (!parents) {
            if (!helm::ReadRefusedSince(mark)) MessageBox("读取数据库失败", "错误", ui::MB_OK | ui::MB_ICONERROR);
        }
        else
            for (const IdNameEntry& p : projects) {
                const auto it = parents->find(p.id);
                items.push_back({p.id, it == parents->end() ? 0 : it->second});
                texts[p.id] = p.name;
            }
    }
    projectTree.DeleteAllItems();
    ui::HTREEITEM root = projectTree.InsertItem("项目根目录", 0, 1);
    // Project id 0 marks the root; the same 0 stands for "no parent" below.
    projectTree.SetItemData(root, 0);
    projectTree.SetCheck(root, true);
    std::map<int, ui::HTREEITEM> placed;
    // A sub-project stands below its parent whichever of them the list gives first.
    for (const helm::TreeEntry& e : helm::ArrangeTree(items, false, false)) {
        // An entry of depth 0 goes under the root whatever parent its item names, for instance one
        // that the status filter left out. For the others the parent is looked up in the items.
        const int parent = e.depth == 0 ? 0 : [&] {
            for (const auto& [id, p] : items)
                if (id == e.id) return p;
            return 0;
        }();
        // Relies on parents coming before their children in the arranged list, since placed holds
        // just the entries inserted so far.
        ui::HTREEITEM under = parent == 0 ? root : placed[parent];
        ui::HTREEITEM h = projectTree.InsertItem(texts[e.id], under);
        projectTree.SetItemData(h, e.id);
        // Ticked from the start, so confirming at once takes all the listed projects.
        projectTree.SetCheck(h, true);
        projectTree.Expand(under, ui::TVE_EXPAND);
        placed[e.id] = h;
    }
    projectTree.Expand(root, ui::TVE_EXPAND);
}

// The walk starts behind the root, whose own tick therefore adds no project 0 to the list. The ids
// come in tree order.
std::vector<unsigned> COutputStatDlg::TickedProjects() const {
    std::vector<unsigned> ids;
    ui::HTREEITEM root = projectTree.GetRootItem();
    for (ui::HTREEITEM h = projectTree.GetNextItemInOrder(root); h; h = projectTree.GetNextItemInOrder(h))
        if (projectTree.IsItemChecked(h)) ids.push_back(unsigned(projectTree.GetItemData(h)));
    return ids;
}

// Does not call the base OnOK, so this dialog stays open when the register closes and another
// selection can be made.
void COutputStatDlg::OnOK() {
    UpdateData(true);
    const std::vector<unsigned> ids = TickedProjects();
    if (ids.empty()) {
        MessageBox("请至少选择一个项目进行统计!", "", ui::MB_OK);
        return;
    }
    ui::WaitCursor wait;
    COutputRegisterDlg dlg;
    // Must precede DoModal: the register reads the ids while it initialises.
    dlg.SetProjectIds(ids);
    dlg.DoModal();
}

// ---------------------------------------------------------------- register

namespace {

// DT_NOPREFIX makes an "&" in a cell show as a character instead of underlining the one after it.
constexpr unsigned kCellFormat = ui::DT_CENTER | ui::DT_VCENTER | ui::DT_WORDBREAK | ui::DT_NOPREFIX;

// row and col are the top left cell, maxRow and maxCol the bottom right one, both inclusive; a
// single cell has equal pairs. {0, 13, 1, 13} covers rows 0 and 1 of column 13.
struct Heading {
    int row, col, maxRow, maxCol;
    const char* text;
};

// The heading texts with the area each covers.
const std::vector<Heading>& headings() {
    // Built on the first call and then shared by BuildRegisterHeader, which writes the texts, and
    // FormatRegister, which merges the areas. Together the areas cover rows 0 to 4 of columns 0 to
    // 25 without overlap; a changed area has to keep that.
    static const std::vector<Heading> h = [] {
        std::vector<Heading> v;
        const char* single[] = {"登记日期", "设计编号", "工程名称", "合  同",   "批  文",   "规划红线", "建筑红线",
                                "地质资料", "结构计算", "预算书",   "基础类型", "结构质式", "工程类型"};
        for (int c = 0; c < 13; ++c) v.push_back({0, c, 4, c, single[c]});
        const char* pairs[] = {"层数", "楼高", "建筑面积", "设计费用"};
        const char* lower[4][3] = {{"总", "地上", "地下"}, {"总", "地上", "地下"}, {"总", "地上", "地下"},
                                   {"总", "已收取", "未收取"}};
        // A title over two rows with three cells below it. For k = 3 this is column 16: 设计费用 in
        // rows 0 and 1, then 总, 已收取 and 未收取 in rows 2, 3 and 4.
        for (int k = 0; k < 4; ++k) {
            v.push_back({0, 13 + k, 1, 13 + k, pairs[k]});
            for (int r = 0; r < 3; ++r) v.push_back({2 + r, 13 + k, 2 + r, 13 + k, lower[k][r]});
        }
        v.push_back({0, 17, 1, 18, "工程负责人"});
        v.push_back({2, 17, 2, 18, "项目负责人"});
        v.push_back({3, 17, 3, 18, "注册工程师"});
        v.push_back({4, 17, 4, 17, "建"});
        v.push_back({4, 18, 4, 18, "结"});
        v.push_back({0, 19, 0, 23, "专业负责人"});
        v.push_back({1, 19, 1, 23, "审核人员"});
        v.push_back({2, 19, 2, 23, "校对人员"});
        v.push_back({3, 19, 3, 23, "设计人员"});
        const char* specs[] = {"建", "结", "水", "电", "暖"};
        for (int k = 0; k < 5; ++k) v.push_back({4, 19 + k, 4, 19 + k, specs[k]});
        v.push_back({0, 24, 4, 24, "出图时间"});
        v.push_back({0, 25, 4, 25, "备注"});
        return v;
    }();
    return h;
}

}  // namespace

COutputRegisterDlg::COutputRegisterDlg(ui::Wnd* parent)
    : Dialog("COutputRegisterDlg", "出 图 登 记", parent), registerPath(RegisterPath()) {}

// One file serves every selection of projects, which is why InitRegister picks blocks out of it by
// project name instead of taking it whole.
std::string COutputRegisterDlg::RegisterPath() {
    return win::ConfigDirFor(helm::g_sysSettings.m_strAppDir) + "report.dat";
}

// Replaces the earlier list and returns its length. A grid already filled does not change until it
// is built again.
int COutputRegisterDlg::SetProjectIds(const std::vector<unsigned>& ids) {
    projectIds = ids;
    return int(projectIds.size());
}

void COutputRegisterDlg::CreateControls() {
    widget()->resize(1000, 560);
    auto* lay = new QVBoxLayout(widget());
    grid.Create(*this, IDC_GRID);
    lay->addWidget(grid.widget(), 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Add<ui::Button>(IDC_REFRESH, "重新统计").widget());
    buttons->addStretch(1);
    buttons->addWidget(Add<ui::Button>(IDC_SAVE, "保存报表(&S)").widget());
    buttons->addWidget(Add<ui::Button>(IDC_LOAD, "载入报表(&S)").widget());
    buttons->addWidget(Add<ui::Button>(IDC_PRINT, "打印报表(&P)").widget());
    buttons->addWidget(Add<ui::Button>(ui::IDOK, "关闭").widget());
    lay->addLayout(buttons);
    // Passes true so that the user is asked first: a rebuild discards what was typed into the
    // grid.
    OnCommand(IDC_REFRESH, [this] { BuildRegister(true); });
    OnCommand(IDC_SAVE, [this] { SaveStatReport(*this, grid); });
    OnCommand(IDC_LOAD, [this] {
        // Formatted after a successful load only; FormatRegister itself leaves a report with
        // another number of columns as it was loaded.
        if (LoadStatReport(*this, grid, 1000)) FormatRegister();
    });
    OnCommand(IDC_PRINT, [this] { PrintStatReport(*this, grid, GetWindowText()); });
}

bool COutputRegisterDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    InitRegister();
    return true;
}

void COutputRegisterDlg::OnOK() {
    // The answer decides about saving alone; the dialog closes either way. The comma has to match
    // the separator InitRegister parses with.
    if (MessageBox("是否保存本次报表,供下次统计时使用?", "提示信息：", ui::MB_YESNO | ui::MB_ICONQUESTION) == ui::IDYES)
        grid.Save(registerPath, ',');
    Dialog::OnOK();
}

// Three projects need kHeadRows + 12 rows; a negative count is taken as none.
void COutputRegisterDlg::SetRowsFor(int blocks) { grid.SetRowCount(kHeadRows + 4 * std::max(0, blocks)); }

// Empties the grid and leaves the heading rows, with each text in the top left cell of its area.
// Nothing is merged yet.
void COutputRegisterDlg::BuildRegisterHeader() {
    grid.DeleteAllItems();
    grid.SetColumnCount(kColumns);
    grid.SetRowCount(kHeadRows);
    grid.SetFixedRowCount(kHeadRows);
    grid.SetFixedColumnCount(0);
    grid.SetEditable(true);
    for (const Heading& h : headings()) grid.SetItemText(h.row, h.col, h.text);
}

// b is the first of a project's four rows. Columns 0 to 12, 24 and 25 become one cell each; 13 to
// 16 join the upper two rows and keep two single cells below; 17 and 18 join across for three rows
// and stay apart in the fourth. Columns 19 to 23 are left unmerged, one cell per row.
void COutputRegisterDlg::MergeBlock(int b) {
    // A loaded report may end inside a block, so the merges are cut at the last row.
    const int last = grid.GetRowCount() - 1;
    if (b > last) return;
    auto merge = [&](int r0, int c0, int r1, int c1) { grid.MergeCells(r0, c0, std::min(r1, last), c1); };
    for (int c = 0; c <= 12; ++c) merge(b, c, b + 3, c);
    for (int c = 13; c <= 16; ++c) merge(b, c, b + 1, c);
    merge(b, 17, b + 1, 18);
    // Needs its own test: this merge starts below b, and cutting its end alone could put the end
    // above the start.
    if (b + 2 <= last) merge(b + 2, 17, b + 2, 18);
    merge(b, 24, b + 3, 24);
    merge(b, 25, b + 3, 25);
}

void COutputRegisterDlg::FormatRegister() {
    // A grid of another shape is left untouched, since the merges below assume these columns.
    if (grid.GetRowCount() < kHeadRows || grid.GetColumnCount() != kColumns) return;
    grid.SetFixedRowCount(kHeadRows);
    grid.SetFixedColumnCount(0);
    // Old merges go first, because this also runs on a grid that was formatted before.
    grid.UnMergeAll();
    const int height = grid.GetRowHeight(0);
    for (int r = 0; r < grid.GetRowCount(); ++r) {
        grid.SetRowHeight(r, height);
        for (int c = 0; c < kColumns; ++c) grid.SetItemFormat(r, c, kCellFormat);
    }
    // Headings of one cell are skipped, as there is nothing to merge.
    for (const Heading& h : headings())
        if (h.maxRow > h.row || h.maxCol > h.col) grid.MergeCells(h.row, h.col, h.maxRow, h.maxCol);
    grid.SetColumnWidth(0, 50);
    grid.SetColumnWidth(1, 50);
    grid.SetColumnWidth(2, 150);
    for (int c = 3; c <= 9; ++c) grid.SetColumnWidth(c, 25);
    for (int b = kHeadRows; b < grid.GetRowCount(); b += 4) MergeBlock(b);
    grid.SetEditable(true);
    grid.Refresh();
}

// Rows that would fall below the end of the grid are dropped. A row holds 26 texts, so kColumns
// must not exceed that.
void COutputRegisterDlg::FillBlock(int b, const std::vector<std::array<std::string, 26>>& rows) {
    for (size_t r = 0; r < rows.size() && b + int(r) < grid.GetRowCount(); ++r)
        for (int c = 0; c < kColumns; ++c) grid.SetItemText(b + int(r), c, rows[r][size_t(c)]);
}

void COutputRegisterDlg::BuildRegister(bool ask) {
    if (ask && MessageBox("您是否要从数据库中重新取出数据,并对数据进行统计?\n注意:在本报表中已经手工输入的数据将会丢失!",
                          "提示信息：", ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES)
        return;
    BuildRegisterHeader();
    std::vector<helm::RegisterProject> projects;
    helm::GetRegisterProjects(projectIds, projects);
    // Sized by the projects that were found, not by the ids asked for, so an id without a result
    // leaves no empty block.
    SetRowsFor(int(projects.size()));
    for (size_t k = 0; k < projects.size(); ++k)
        FillBlock(kHeadRows + 4 * int(k), {projects[k].block.begin(), projects[k].block.end()});
    FormatRegister();
}

// Reuses the saved register where it can, so values typed in earlier come back. A missing,
// unreadable or misshapen file leads to a build from the database without a question, as there is
// nothing in the grid to lose yet.
void COutputRegisterDlg::InitRegister() {
    if (!std::filesystem::exists(registerPath)) {
        BuildRegister(false);
        return;
    }
    // The saved register, read as the grid would load it.
    const std::optional<std::string> bytes = win::ReadRegularFile(registerPath);
    if (!bytes) MessageBox("无法访问文件 " + registerPath + "。", "", ui::MB_OK | ui::MB_ICONEXCLAMATION);
    const ui::ReportRows saved = bytes ? ui::ParseReport(*bytes, ',') : ui::ReportRows{};
    const int rows = int(saved.size());
    // Gives an empty text for a cell outside the saved data, so short rows need no checks in the
    // loops below. Rows after index 1000 read as empty too.
    auto text = [&](int r, int c) {
        return r < rows && r <= 1000 && c < int(saved[size_t(r)].size()) ? saved[size_t(r)][size_t(c)] : std::string();
    };
    // The test for no rows comes first because the next one looks at saved[0]. What follows the
    // headings has to be whole blocks: kHeadRows + 8 rows pass as two projects, kHeadRows + 9 do
    // not.
    if (rows == 0 || int(saved[0].size()) != kColumns || rows < 6 || (rows - kHeadRows) % 4 != 0) {
        BuildRegister(false);
        return;
    }
    BuildRegisterHeader();
    std::vector<std::string> names;
    // If the names cannot be read the list stays empty, and the register shows its headings
    // without any project.
    if (auto found = helm::GetProjectNames(projectIds)) names = *found;
    else MessageBox("读取数据库失败", "错误", ui::MB_OK | ui::MB_ICONERROR);
    SetRowsFor(int(names.size()));
    // The saved headings replace the built-in ones, so edited heading texts survive.
    for (int r = 0; r < kHeadRows; ++r)
        for (int c = 0; c < kColumns; ++c) grid.SetItemText(r, c, text(r, c));
    for (size_t k = 0; k < names.size(); ++k) {
        const int b = kHeadRows + 4 * int(k);
        int from = -1;
        // Column 2 of a block's first row holds the project name, and the first block with that
        // name is taken. A project renamed since the save finds none and is read afresh.
        for (int s = kHeadRows; s + 3 < rows; s += 4)
            if (text(s, 2) == names[k]) {
                from = s;
                break;
            }
        // Starts as four empty rows, so a project with neither a saved nor a fresh block still
        // keeps its place in the grid.
        std::vector<std::array<std::string, 26>> block(4);
        if (from >= 0) {
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < kColumns; ++c) block[size_t(r)][size_t(c)] = text(from + r, c);
        } else if (auto fresh = helm::GetRegisterBlockByName(names[k])) {
            block.assign(fresh->begin(), fresh->end());
        }
        FillBlock(b, block);
    }
    // Comes last, once the rows exist, because it merges block by block down to the final row.
    FormatRegister();
}

}  // namespace helmapp
