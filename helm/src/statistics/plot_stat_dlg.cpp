/*
 * Sums batch print records by sheet size, prices the sums and lists the records behind them. In
 * the summary dialog the kind, the ticked tree items and the two dates make up one query, which
 * feeds the totals and, with the selected sizes added, the detail dialog. The detail dialog keeps
 * that query fixed and varies only a text filter on top of it. Sheet prices are read again at each
 * summary, while the price dialog writes only what differs from the prices it loaded.
 */
#include "statistics/plot_stat_dlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cstdlib>
#include <map>

#include "admin/catalog_reach.h"
#include "admin/lookups.h"
#include "statistics/stat_report.h"
#include "ui/message_box.h"
#include "ui/typed_number.h"

namespace helmapp {

namespace {

// The position is the link between size, grid row and price: index k stands for grid row k + 1 and
// for element k of the price arrays. Changing the order here would put sums and prices on the
// wrong size.
const char* const kSizes[] = {"A0", "A1", "A2", "A3", "A4"};

}  // namespace

// ---------------------------------------------------------------- summary

CPlotStatDlg::CPlotStatDlg(ui::Wnd* parent) : Dialog("CPlotStatDlg", "图纸批量打印次数统计", parent) {}

void CPlotStatDlg::CreateControls() {
    widget()->resize(760, 480);
    auto* lay = new QHBoxLayout(widget());
    auto* left = new QVBoxLayout;
    left->addWidget(Add<ui::Static>(0, "查询条件").widget());
    auto* dates = new QHBoxLayout;
    dates->addWidget(Add<ui::DateTimeCtrl>(IDC_FROM).widget());
    dates->addWidget(Add<ui::Static>(0, "至").widget());
    dates->addWidget(Add<ui::DateTimeCtrl>(IDC_TO).widget());
    left->addLayout(dates);
    left->addWidget(Add<ui::ComboBox>(IDC_KIND).widget());
    conditionTree.Create(*this, IDC_TREE,
                         ui::TVS_HASLINES | ui::TVS_HASBUTTONS | ui::TVS_LINESATROOT | ui::TVS_CHECKBOXES);
    left->addWidget(conditionTree.widget(), 1);
    auto* picks = new QHBoxLayout;
    picks->addWidget(Add<ui::Button>(IDC_SELECT_ALL, "全 选").widget());
    picks->addWidget(Add<ui::Button>(IDC_INVERT, "反 选").widget());
    picks->addWidget(Add<ui::Button>(IDC_SUMMARIZE, "统 计").widget());
    left->addLayout(picks);
    lay->addLayout(left, 2);
    auto* right = new QVBoxLayout;
    grid.Create(*this, IDC_GRID);
    right->addWidget(grid.widget(), 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Add<ui::Button>(IDC_PAPER_COST, "设置纸张成本").widget());
    buttons->addStretch(1);
    buttons->addWidget(Add<ui::Button>(IDC_DETAILS, "查看明细").widget());
    buttons->addWidget(Add<ui::Button>(IDC_PRINT, "打 印").widget());
    buttons->addWidget(Add<ui::Button>(ui::IDOK, "关 闭").widget());
    right->addLayout(buttons);
    lay->addLayout(right, 3);
    OnNotify(IDC_KIND, ui::CBN_SELCHANGE, [this](ui::NotifyInfo&) { OnKindChanged(); });
    // Changing a date clears the figures and disables details and print until the next summary, so
    // old sums don't stand under a new period.
    OnNotify(IDC_FROM, ui::DTN_DATETIMECHANGE, [this](ui::NotifyInfo&) { ResetSummary(); });
    OnNotify(IDC_TO, ui::DTN_DATETIMECHANGE, [this](ui::NotifyInfo&) { ResetSummary(); });
    OnCommand(IDC_SELECT_ALL, [this] {
        for (ui::HTREEITEM h = conditionTree.GetRootItem(); h; h = conditionTree.GetNextItemInOrder(h))
            conditionTree.SetCheck(h, true);
    });
    OnCommand(IDC_INVERT, [this] {
        for (ui::HTREEITEM h = conditionTree.GetRootItem(); h; h = conditionTree.GetNextItemInOrder(h))
            conditionTree.SetCheck(h, !conditionTree.GetCheck(h));
    });
    OnCommand(IDC_SUMMARIZE, [this] { OnSummarize(); });
    OnCommand(IDC_DETAILS, [this] { OnShowDetails(); });
    OnCommand(IDC_PRINT, [this] { PrintStatReport(*this, grid, "批量打印次数统计"); });
    OnCommand(IDC_PAPER_COST, [] {
        CPaperCostDlg dlg;
        dlg.DoModal();
    });
}

bool CPlotStatDlg::OnInitDialog() {
    // Reads that meet the catalog gone end the dialog before it shows.
    const uint64_t openMark = helm::FailureMark();
    Dialog::OnInitDialog();
    auto* kind = Item<ui::ComboBox>(IDC_KIND);
    for (const char* k : {"按项目进行统计", "按专业进行统计", "按部门进行统计", "按人员进行统计"}) kind->AddString(k);
    kind->SetCurSel(0);
    // The server clock sets the default period; the local clock steps in when the server gives no
    // time.
    const win::DateTime now = helm::GetServerNow().value_or(win::DateTime::Now());
    // OLE dates count in days, so subtracting 90.0 goes back 90 days at the same time of day.
    Item<ui::DateTimeCtrl>(IDC_FROM)->SetTime(win::DateTime::FromOle(now.ToOle() - 90.0));
    Item<ui::DateTimeCtrl>(IDC_TO)->SetTime(now);
    // Fills the tree for the preselected kind and, through ResetSummary, lays out the grid before
    // the dialog shows.
    OnKindChanged();
    if (helm::EndedByLostCatalog(*this, openMark)) return false;
    return true;
}

// Rebuilds the condition tree for the chosen kind with nothing ticked. When the conditions can't
// be read the tree stays empty, and the summary is still reset.
void CPlotStatDlg::OnKindChanged() {
    conditionTree.DeleteAllItems();
    // The list index is cast straight to PlotKind, so the strings added in OnInitDialog must keep
    // the order of its values. No selection gives a negative index and falls back to the first
    // kind.
    const int kind = std::max(0, Item<ui::ComboBox>(IDC_KIND)->GetCurSel());
    if (auto items = helm::GetPlotConditions(helm::PlotKind(kind))) {
        std::vector<std::pair<int, int>> pairs;
        // The pointers refer to elements of items, so they hold only while that list lives and
        // isn't changed.
        std::map<int, const helm::PlotCondition*> byId;
        for (const auto& c : *items) {
            pairs.push_back({c.id, c.parent});
            byId[c.id] = &c;
        }
        std::map<int, ui::HTREEITEM> placed;
        // The loop needs each parent to come before its children, because a child looks up its
        // parent's handle in placed. A parent not yet placed would yield a null handle.
        for (const helm::TreeEntry& e : helm::ArrangeTree(pairs, false, false)) {
            const helm::PlotCondition& c = *byId[e.id];
            ui::HTREEITEM under = e.depth == 0 ? ui::TVI_ROOT : placed[c.parent];
            ui::HTREEITEM h = conditionTree.InsertItem(c.text, under);
            conditionTree.SetItemData(h, c.id);
            conditionTree.SetCheck(h, false);
            // Expanding waits until the child is inserted, when the parent has something to show.
            if (e.depth > 0) conditionTree.Expand(under, ui::TVE_EXPAND);
            placed[c.id] = h;
        }
    }
    if (ui::HTREEITEM first = conditionTree.GetRootItem()) conditionTree.EnsureVisible(first);
    ResetSummary();
}

// Lays out seven rows: the heading, the five sizes in rows 1 to 5, and row 6, which stays blank
// until OnSummarize writes the grand total there. Only a completed summary enables details and
// print again.
void CPlotStatDlg::ResetSummary() {
    grid.DeleteAllItems();
    grid.SetColumnCount(5);
    grid.SetRowCount(7);
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(1);
    grid.SetListMode(true);
    grid.SetEditable(false);
    const char* heads[] = {"", "批量打印次数", "总张数", "单张成本", "总金额"};
    for (int c = 0; c < 5; ++c) grid.SetItemText(0, c, heads[c]);
    for (int r = 1; r <= 5; ++r) grid.SetItemText(r, 0, kSizes[r - 1]);
    grid.AutoSizeColumns();
    grid.SetColumnWidth(1, 120);
    grid.SetColumnWidth(3, 100);
    grid.SetColumnWidth(4, 100);
    EnableDlgItem(IDC_DETAILS, false);
    EnableDlgItem(IDC_PRINT, false);
}

std::vector<int> CPlotStatDlg::TickedIds() const {
    std::vector<int> ids;
    for (ui::HTREEITEM h = conditionTree.GetRootItem(); h; h = conditionTree.GetNextItemInOrder(h))
        if (conditionTree.IsItemChecked(h)) ids.push_back(int(conditionTree.GetItemData(h)));
    return ids;
}

// Reads the controls anew at each call and leaves sizes empty; OnShowDetails adds the sizes
// itself.
helm::PlotQuery CPlotStatDlg::Query() const {
    helm::PlotQuery q;
    q.kind = helm::PlotKind(std::max(0, Item<ui::ComboBox>(IDC_KIND)->GetCurSel()));
    q.ids = TickedIds();
    Item<ui::DateTimeCtrl>(IDC_FROM)->GetTime(q.from);
    Item<ui::DateTimeCtrl>(IDC_TO)->GetTime(q.to);
    return q;
}

void CPlotStatDlg::OnSummarize() {
    const helm::PlotQuery q = Query();
    if (q.ids.empty()) {
        MessageBox("未选中任何条件，无法进行统计！", "", ui::MB_OK);
        return;
    }
    // Both reads come before any cell is written, so a failure leaves the grid as it was.
    const auto prices = helm::ReadPaperCosts();
    const auto totals = helm::GetPlotSummary(q);
    if (!prices || !totals) {
        MessageBox("打开数据库出错，无法进行数据统计", "", ui::MB_OK);
        return;
    }
    // Every size starts at zero, since a size without records need not appear in totals and would
    // otherwise keep the figures of an earlier run.
    for (int r = 1; r <= 5; ++r) {
        grid.SetItemText(r, 1, "0");
        grid.SetItemText(r, 2, "0");
        grid.SetItemText(r, 3, helm::FormatMoneyText((*prices)[size_t(r - 1)]));
        grid.SetItemText(r, 4, "0");
    }
    double total = 0;
    for (const helm::PlotSizeTotal& t : *totals)
        for (int k = 0; k < 5; ++k) {
            // A size that matches none of the five names gets no row and adds nothing to the
            // total. A2 matches k = 2, which is row 3 and price 2: 10 sheets at 1.5 give 15. The
            // cells are overwritten while total accumulates, so the two agree only with one entry
            // per size.
            if (t.size != kSizes[k]) continue;
            const double amount = t.sheets * (*prices)[size_t(k)];
            grid.SetItemText(k + 1, 1, std::to_string(t.records));
            grid.SetItemText(k + 1, 2, std::to_string(t.sheets));
            grid.SetItemText(k + 1, 4, helm::FormatMoneyText(amount) + "元");
            total += amount;
        }
    grid.SetItemBkColour(6, 4, kTotalColour);
    grid.SetItemFgColour(6, 4, 0);
    grid.SetItemText(6, 4, "合计:" + helm::FormatMoneyText(total) + "元");
    grid.AutoSizeColumns();
    grid.SetColumnWidth(1, 120);
    // The money columns may grow with their text but not shrink below 100: a fitted width of 70
    // becomes 100, one of 140 stays.
    for (int c : {3, 4}) grid.SetColumnWidth(c, std::max(100, grid.GetColumnWidth(c)));
    grid.Refresh();
    MessageBox("批量打印数据统计完毕！", "", ui::MB_OK);
    EnableDlgItem(IDC_DETAILS, true);
    EnableDlgItem(IDC_PRINT, true);
}

// Opens the records behind the selected size rows. A row of this grid has five cells, so a
// selection of at most five that includes cell (6, 4) is taken as the total row alone and refused,
// since it stands for no size.
void CPlotStatDlg::OnShowDetails() {
    const ui::GridCellRange sel = grid.GetSelectedCellRange();
    const int count = grid.GetSelectedCount();
    const ui::CellID focus = grid.GetFocusCell();
    if (!sel.IsValid() || count == 0 ||
        (count <= grid.GetColumnCount() && grid.IsCellSelected(6, 4))) {
        MessageBox("未选中打印信息记录，无法查看明细", "", ui::MB_OK);
        return;
    }
    helm::PlotQuery q = Query();
    // Column 1 stands for the whole row. The test comes before the break, so the focused row is
    // included: rows 2 to 4 selected with the focus on 4 give A1, A2 and A3.
    for (int r = 1; r <= 5; ++r) {
        if (grid.IsCellSelected(r, 1)) q.sizes.push_back(kSizes[r - 1]);
        if (r == focus.row) break;
    }
    if (q.ids.empty()) {
        MessageBox("没有统计数据可以显示！", "", ui::MB_OK);
        return;
    }
    CPrintDetailDlg dlg(q);
    dlg.DoModal();
}

// ---------------------------------------------------------------- details

CPrintDetailDlg::CPrintDetailDlg(helm::PlotQuery query, ui::Wnd* parent)
    : Dialog("CPrintDetailDlg", "图档打印明细", parent), baseQuery(std::move(query)) {}

void CPrintDetailDlg::CreateControls() {
    widget()->resize(900, 480);
    auto* lay = new QVBoxLayout(widget());
    auto* filters = new QHBoxLayout;
    filters->addWidget(Add<ui::Static>(0, "图档名").widget());
    filters->addWidget(Add<ui::Edit>(IDC_NAME).widget());
    filters->addWidget(Add<ui::Static>(0, "项目名称").widget());
    filters->addWidget(Add<ui::Edit>(IDC_PROJECT).widget());
    filters->addWidget(Add<ui::Static>(0, "专业名称").widget());
    filters->addWidget(Add<ui::Edit>(IDC_SPECIALTY).widget());
    filters->addWidget(Add<ui::Button>(IDC_FILTER, "过　滤").widget());
    lay->addLayout(filters);
    grid.Create(*this, IDC_GRID);
    lay->addWidget(grid.widget(), 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Add<ui::Static>(IDC_TOTAL, "").widget(), 1);
    buttons->addWidget(Add<ui::Button>(IDC_PRINT, "打　印").widget());
    buttons->addWidget(Add<ui::Button>(ui::IDOK, "关　闭").widget());
    lay->addLayout(buttons);
    OnCommand(IDC_FILTER, [this] { OnFilter(); });
    OnCommand(IDC_PRINT, [this] { PrintStatReport(*this, grid, "图档打印明细列表"); });
}

bool CPrintDetailDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    FillDetails();
    return true;
}

// Reads and shows the records for the fixed query and the current filter. A failed read is treated
// as an empty list, leaving just the headings and a total of zero.
void CPrintDetailDlg::FillDetails() {
    const auto details = helm::GetPlotDetails(baseQuery, filter);
    helm::StatRows rows;
    double total = 0;
    for (const helm::PlotDetail& d : details.value_or(std::vector<helm::PlotDetail>{})) {
        // The cost is per sheet, so 3 sheets at 0.5 make 1.5. The total adds these numbers, not
        // their formatted texts.
        const double amount = d.sheets * d.cost;
        total += amount;
        // The values must follow the order of the headings passed to FillStatGrid, which pairs
        // them by position.
        rows.push_back({d.name, d.project, d.specialty, std::to_string(d.sheets), d.size, d.drawingSize, d.user,
                        d.printTime, helm::FormatMoneyText(amount) + "元"});
    }
    FillStatGrid(grid, {"图档名", "所属项目", "所属专业", "打印张数", "打印尺寸", "图档尺寸", "打印人", "打印时间", "纸张成本"},
                 rows);
    SetDlgItemText(IDC_TOTAL, "纸张成本合计: " + helm::FormatMoneyText(total) + "元");
}

// Replaces the whole filter and leaves baseQuery alone, so successive filters don't pile up and
// each one starts from the full query.
void CPrintDetailDlg::OnFilter() {
    filter.name = GetDlgItemText(IDC_NAME);
    filter.project = GetDlgItemText(IDC_PROJECT);
    filter.specialty = GetDlgItemText(IDC_SPECIALTY);
    FillDetails();
}

// ---------------------------------------------------------------- paper costs

CPaperCostDlg::CPaperCostDlg(ui::Wnd* parent) : Dialog("CPaperCostDlg", "配置纸张成本(单位:元)", parent) {}

void CPaperCostDlg::CreateControls() {
    widget()->resize(260, 260);
    auto* lay = new QVBoxLayout(widget());
    grid.Create(*this, IDC_GRID);
    lay->addWidget(grid.widget(), 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Add<ui::Button>(ui::IDOK, "保 存").widget());
    buttons->addWidget(Add<ui::Button>(ui::IDCANCEL, "关 闭").widget());
    lay->addLayout(buttons);
}

bool CPaperCostDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    grid.SetColumnCount(2);
    grid.SetRowCount(6);
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(1);
    grid.SetListMode(true);
    grid.SetEditable(true);
    grid.SetItemText(0, 0, "类型");
    grid.SetItemText(0, 1, "价格");
    // Prices that cannot be read for the lost catalog end the dialog before it shows.
    const uint64_t openMark = helm::FailureMark();
    for (int r = 1; r <= 5; ++r) grid.SetItemText(r, 0, kSizes[r - 1]);
    ShowStoredPrices();
    grid.SetColumnWidth(0, 50);
    grid.SetColumnWidth(1, 150);
    if (helm::EndedByLostCatalog(*this, openMark)) return false;
    return true;
}

// Makes the stored prices the new baseline and overwrites typed ones. If the read fails the
// baseline is empty and the cells stay as they are; SavePrices then tries to load it again.
void CPaperCostDlg::ShowStoredPrices() {
    m_loaded = helm::LoadPaperCosts();
    if (!m_loaded) return;
    for (int r = 1; r <= 5; ++r) grid.SetItemText(r, 1, helm::FormatMoneyText(m_loaded->prices[size_t(r - 1)]));
    grid.Refresh();
}

// Goes through all five rows even after a bad one. Unreadable text becomes 0 and fails the same
// test as a typed 0: cells 2, 1, abc, 0.5, 3 give 2, 1, 0, 0.5, 3 and the result 0.
int CPaperCostDlg::ReadPrices(std::array<double, 5>& prices) const {
    int ok = 1;
    for (int r = 1; r <= 5; ++r) {
        // Infinity, an exponent or hex would price every sheet beyond the currency.
        const std::optional<double> price = ui::ReadTypedNumber(grid.GetItemText(r, 1), 0, helm::kCurrencyLimit);
        prices[size_t(r - 1)] = price.value_or(0);
        if (!(prices[size_t(r - 1)] > 0)) ok = 0;
    }
    return ok;
}

// Returns 1 when the prices were saved or none had changed, and 0 for bad input, a declined
// question, a refusal or an error.
int CPaperCostDlg::SavePrices(bool ask) {
    std::array<double, 5> entered{};
    if (!ReadPrices(entered)) {
        MessageBox("您输入的价格有误！请检查！!", "", ui::MB_OK);
        return 0;
    }
    // What the user changed from the prices the dialog loaded.
    if (!m_loaded) m_loaded = helm::LoadPaperCosts();
    if (!m_loaded) {
        MessageBox("打开数据库出错，无法保存！", "错误", ui::MB_OK | ui::MB_ICONSTOP);
        return 0;
    }
    std::array<bool, 5> changed{};
    bool any = false;
    // With 3, 2, 1, 0.5, 0.25 loaded and 1.2 typed for A2, only changed[2] is set.
    for (size_t i = 0; i < 5; ++i) {
        changed[i] = m_loaded->prices[i] != entered[i];
        any = any || changed[i];
    }
    if (!any) return 1;
    if (ask && MessageBox("您修改了价格数据，保存当前修改？", "保存确认", ui::MB_YESNO) != ui::IDYES) return 0;
    // All the changed prices or none of them.
    const int saved = helm::SavePaperCosts(entered, changed, *m_loaded);
    // This code must be tested before the general negative case, which would report it as a write
    // error and leave m_bRefused unset.
    if (saved == -3) {
        m_bRefused = true;
        helm::TellRecordChanged(this, "", [this] { ShowStoredPrices(); });
        return 0;
    }
    if (saved == 0) {
        MessageBox("打开数据库出错，无法保存！", "错误", ui::MB_OK | ui::MB_ICONSTOP);
        return 0;
    }
    if (saved < 0) {
        helm::TellWriteFailure(this, "更新价格数据出错，请重试", "错误", ui::MB_OK | ui::MB_ICONSTOP);
        return 0;
    }
    MessageBox("保存操作成功！", "", ui::MB_OK);
    return 1;
}

// The flag is cleared first so that an earlier refusal can't hold the dialog open. It alone
// decides, not the result of SavePrices.
bool CPaperCostDlg::SaveAndStay(bool ask) {
    m_bRefused = false;
    SavePrices(ask);
    return m_bRefused;
}

void CPaperCostDlg::OnOK() {
    if (!SaveAndStay(false)) EndDialog(ui::IDOK);
}

// Closing asks before it saves changed prices, while the save button doesn't; declining drops the
// edits and closes.
void CPaperCostDlg::OnCancel() {
    if (!SaveAndStay(true)) EndDialog(ui::IDCANCEL);
}

}  // namespace helmapp
