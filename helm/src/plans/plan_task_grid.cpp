// The plan dialog's task grid: loading and storing the tasks, the pickers
// behind the date, specialty and leader cells, and the row buttons.
#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QTableView>

#include "admin/lookups.h"
#include "admin/catalog_reach.h"
#include "controls/date_picker_dlg.h"
#include "people/select_specialty_dlg.h"
#include "people/select_user_dlg.h"
#include "plans/project_plan_dlg.h"
#include "ui/app.h"
#include "ui/message_box.h"
#include "win/gbk.h"

namespace helmapp {

namespace {

constexpr const char* kPlanGridCaption = "项目计划管理";
constexpr unsigned kDataFormat = ui::DT_LEFT | ui::DT_VCENTER | ui::DT_WORDBREAK | ui::DT_END_ELLIPSIS;
constexpr unsigned kNumberFormat = ui::DT_CENTER | ui::DT_VCENTER | ui::DT_SINGLELINE;
// The grid columns, in the order of the headings in SetupGrid and of the cells in putRow; a new or
// moved column has to change in all three.
enum : int { kNumber = 0, kName = 1, kStart = 2, kEnd = 3, kSpec = 4, kLeader = 5, kRemarks = 6 };

std::string join(const std::vector<std::string>& names, const char* separator) {
    std::string out;
    for (const std::string& n : names) {
        if (!out.empty()) out += separator;
        out += n;
    }
    return out;
}

}  // namespace

// Row 0 holds the headings and column 0 the row numbers, both fixed, so tasks begin at row 1
// throughout the dialog.
void CProjectPlanDlg::SetupGrid() {
    m_grid->DeleteAllItems();
    m_grid->SetRowCount(1);
    m_grid->SetColumnCount(7);
    m_grid->SetFixedRowCount(1);
    m_grid->SetFixedColumnCount(1);
    m_grid->SetRowHeight(0, 32);
    static constexpr std::pair<const char*, int> kColumns[] = {{"序号", 40},       {"任务名称", 80},
                                                               {"计划开始日期", 100}, {"计划结束日期", 100},
                                                               {"专业", 80},        {"负责人", 80},
                                                               {"备注", 300}};
    for (int c = 0; c < 7; ++c) {
        m_grid->SetItemText(0, c, kColumns[c].first);
        m_grid->SetItemFormat(0, c, kNumberFormat);
        m_grid->SetColumnWidth(c, kColumns[c].second);
    }
    m_grid->SetFixedColumnSelection(false);
    m_current = {};
    // Scrolling the grid redraws the chart from the first visible task. The view is the
    // connection's context, so the connection ends with it.
    if (QTableView* v = m_grid->view())
        QObject::connect(v->verticalScrollBar(), &QScrollBar::valueChanged, v, [this] { OnVScroll(); });
}

// The row has to exist already; its position is also the number shown in the first column.
void CProjectPlanDlg::putRow(int row, const helm::PlanRow& r) {
    const std::string cells[7] = {std::to_string(row), r.name, r.start, r.end, r.spec, r.leader, r.remarks};
    for (int c = 0; c < 7; ++c) {
        m_grid->SetItemText(row, c, cells[c]);
        m_grid->SetItemFormat(row, c, kDataFormat);
    }
}

void CProjectPlanDlg::LoadGrid() {
    if (m_projectId < 0 || m_currentPhase < 0) return;
    std::vector<helm::PlanRow> rows;
    // Taken before the rows are read. SaveTasks hands it to SavePhasePlan, which can answer
    // Changed; a change stored between the two reads then still differs from this state.
    m_tasksLoaded = helm::PlanTasksAsLoaded(m_projectId, m_currentPhase);
    if (!helm::ReadPlanTasks(m_projectId, m_currentPhase, rows)) return;
    m_grid->SetRowCount(int(rows.size()) + 1);
    for (size_t i = 0; i < rows.size(); ++i) putRow(int(i + 1), rows[i]);
    m_current = {};
    m_grid->Refresh();
}

// The rows refer to m_leaderSets by position, so the sets can go only together with the rows.
void CProjectPlanDlg::ClearGrid() {
    m_grid->SetRowCount(1);
    m_current = {};
    m_focus = {};
    m_leaderSets.clear();
}

// Task row r becomes element r - 1. The cells are given in the order of PlanRow's fields, and the
// row number is left out.
std::vector<helm::PlanRow> CProjectPlanDlg::gridRows() const {
    std::vector<helm::PlanRow> rows;
    for (int r = 1; r < m_grid->GetRowCount(); ++r)
        rows.push_back({m_grid->GetItemText(r, kName), m_grid->GetItemText(r, kStart), m_grid->GetItemText(r, kEnd),
                        m_grid->GetItemText(r, kSpec), m_grid->GetItemText(r, kLeader),
                        m_grid->GetItemText(r, kRemarks)});
    return rows;
}

void CProjectPlanDlg::dropEmptyRows() {
    // Runs from the bottom up, because a deleted row moves the later ones up. Only a truly empty
    // name counts here; a name of blanks stays and is refused by CheckPlanRows.
    for (int r = m_grid->GetRowCount() - 1; r >= 1; --r)
        if (m_grid->GetItemText(r, kName).empty()) {
            m_grid->DeleteRow(r);
            m_grid->Refresh();
        }
}

// The messages are shown whatever the result, since a passed check can still have one to tell.
bool CProjectPlanDlg::CheckTasks() {
    std::vector<helm::PlanMessage> shown;
    const bool ok = helm::CheckPlanRows(gridRows(), shown);
    showMessages(shown);
    return ok;
}

// Drops unnamed rows, checks the rest, stores, then redraws the chart. Nothing is written before
// the check has passed, and true means the plan is stored. Without withSummary the typed summary
// is not stored and its modified mark stays.
bool CProjectPlanDlg::SaveTasks(bool withSummary) {
    dropEmptyRows();
    if (m_currentPhase < 0 || m_projectId < 0) return false;
    if (!CheckTasks()) return false;
    const helm::PlanSummary summary = TypedSummary();
    helm::PlanPart failed = helm::PlanPart::None;
    // The summary and the tasks are stored together or not at all, and one
    // box says which.
    const helm::PlanWrite stored = helm::SavePhasePlan(m_projectId, m_currentPhase, withSummary ? &summary : nullptr,
                                                       m_summaryLoaded, gridRows(), m_tasksLoaded, failed);
    if (stored == helm::PlanWrite::Changed) {
        // The phase shows what is stored, and the next save starts from it.
        helm::TellRecordChanged(this, kPlanGridCaption, [this] {
            ShowStoredPhase();
            m_summaryModified = m_tasksModified = false;
        });
        return false;
    }
    if (stored != helm::PlanWrite::Done) {
        // The earlier plan is still stored; the dialog keeps what was typed.
        char text[300];
        // The store names the part that failed, and the message follows it: either the summary or
        // the tasks.
        if (failed == helm::PlanPart::Summary)
            std::snprintf(text, sizeof text, "\"%s\" 项目角色数据保存失败!", m_phaseName.c_str());
        else
            std::snprintf(text, sizeof text, "%s", "工作任务保存失败! 原有的计划数据未被改动。");
        helm::TellWriteFailure(this, text, kPlanGridCaption, ui::MB_ICONEXCLAMATION);
        return false;
    }
    m_tasksModified = false;
    if (withSummary) {
        m_summaryModified = false;
        char text[300];
        std::snprintf(text, sizeof text, "\"%s\" 项目角色数据已保存!", m_phaseName.c_str());
        MessageBox(text, kPlanGridCaption, ui::MB_ICONINFORMATION);
    }
    // Comes before DrawChart, so that the scroll range is measured for the dates just stored and
    // not taken from the chart before.
    ResetScroll();
    DrawChart();
    return true;
}

// ---- notifications ----

ui::Point CProjectPlanDlg::cellScreenPoint(int row, int col) const {
    int x = 0, y = 0;
    for (int r = 0; r < row; ++r) y += m_grid->GetRowHeight(r);
    for (int c = 0; c < col; ++c) x += m_grid->GetColumnWidth(c);
    ui::Rect r{x, y, x, y};
    m_grid->ClientToScreen(r);
    return {r.left, r.top};
}

void CProjectPlanDlg::OnGridClick(int row, int col) {
    if (!hasPlanRight()) return;
    if (row < 1 || col < 0) return;
    // The row buttons work on the cell remembered here.
    m_current = {row, col};
    switch (col) {
    case kName: {
        // The result set in this info is not used; the call is made for its phase check and for
        // the modified mark.
        ui::NotifyInfo info;
        OnBeginEdit(info);
        break;
    }
    case kStart:
    case kEnd: PickDate(row, col); break;
    case kSpec: PickSpecialties(row); break;
    case kLeader: PickLeaders(row); break;
    default: break;
    }
}

void CProjectPlanDlg::OnBeginEdit(ui::NotifyInfo& info) {
    if (!hasPlanRight()) return;
    UpdateData(true);
    if (m_currentPhase < 0) {
        MessageBox("请选择一个设计阶段!", kPlanGridCaption, ui::MB_ICONEXCLAMATION);
        GotoDlgCtrl(IDC_PHASES);
        info.result = -1;  // nothing typed without a phase to store it in
        return;
    }
    m_tasksModified = true;
}

// The pickers mark their cell read-only. The mark is taken off the cell being left, and off a date
// or remarks cell being entered, so that those can be typed in.
void CProjectPlanDlg::OnFocusChanged(int row, int col) {
    if (!hasPlanRight()) return;
    // The remembered cell may have gone with a deleted row, so it is checked before its state is
    // touched.
    auto plain = [this](int r, int c) {
        if (m_grid->IsValid(r, c) && !m_grid->IsCellFixed(r, c))
            m_grid->SetItemState(r, c, m_grid->GetItemState(r, c) & ~ui::GVIS_READONLY);
    };
    if (m_focus.IsValid() && !(m_focus == ui::CellID{row, col})) plain(m_focus.row, m_focus.col);
    if (col == kStart || col == kEnd || col == kRemarks) plain(row, col);
    m_focus = {row, col};
}

void CProjectPlanDlg::PickDate(int row, int col) {
    m_grid->SetItemState(row, col, m_grid->GetItemState(row, col) | ui::GVIS_READONLY);
    win::DateTime day;
    bool have = false;
    if (col == kStart) {
        // An empty or unreadable start date falls back to the row's end date. The failed first
        // read leaves the variable untouched.
        have = helm::ReadPlanDate(m_grid->GetItemText(row, kStart), day) == helm::PlanDate::Ok ||
               helm::ReadPlanDate(m_grid->GetItemText(row, kEnd), day) == helm::PlanDate::Ok;
    } else {
        const helm::PlanDate r = helm::ReadPlanDate(m_grid->GetItemText(row, kEnd), day);
        if (r == helm::PlanDate::BadYear) MessageBox(helm::kPlanYearMessage, kPlanGridCaption, ui::MB_ICONSTOP);
        have = r == helm::PlanDate::Ok;
    }
    // Without a date in either cell the calendar starts on today.
    if (!have) day = win::DateTime::Now();
    const ui::Point at = cellScreenPoint(row, col);
    CDatePickerDlg picker(this, col == kStart);
    // The point is the cell's own corner on the screen; the anchor the
    // picker takes lies its offset before it, so the calendar opens at the
    // cell rather than a grid's height below it.
    picker.SetPlacement(at.x - CDatePickerDlg::kAnchorOffsetX, at.y - CDatePickerDlg::kAnchorOffsetY, day.ToTimeT());
    // OK without a change leaves the cell and the modified mark alone. A picked date of 0 empties
    // the cell.
    if (picker.DoModal() == ui::IDOK && picker.m_bChanged) {
        m_grid->SetItemText(row, col,
                            picker.m_date == 0 ? std::string() : helm::PlanDateText(win::DateTime::FromTimeT(picker.m_date)));
        m_tasksModified = true;
    }
    m_grid->Refresh();
}

void CProjectPlanDlg::PickSpecialties(int row) {
    m_grid->SetItemState(row, kSpec, m_grid->GetItemState(row, kSpec) | ui::GVIS_READONLY);
    const std::string cell = m_grid->GetItemText(row, kSpec);
    CSelectSpecialtyDlg picker(this);
    picker.SetSelection(cell);
    if (picker.DoModal() != ui::IDOK) return;
    const std::string chosen = picker.GetSelection();
    // Choosing nothing clears the cell but leaves the leaders in place; it counts as a change only
    // if the cell had text.
    if (chosen.empty()) {
        if (!cell.empty()) m_tasksModified = true;
        m_grid->SetItemText(row, kSpec, "");
        m_grid->Refresh();
        return;
    }
    // The same choice, whatever its case, ends here, so leaders taken out of the row by hand are
    // not added again.
    if (win::textEqualsNoCase(chosen, cell)) return;
    m_grid->SetItemText(row, kSpec, chosen);
    m_tasksModified = true;
    // The leaders of the chosen specialities join the row's leaders.
    std::vector<std::string> leaders;
    // If the leaders cannot be read, the chosen specialities stay in the cell and the leader cell
    // is left as it is.
    if (!helm::ReadSpecialtyLeaders(m_projectId, helm::SplitPlanNames(chosen), leaders)) return;
    std::vector<std::string> names = helm::SplitPlanNames(m_grid->GetItemText(row, kLeader));
    for (const std::string& l : leaders) {
        bool known = false;
        // Names are compared without regard to case. With "Wang, Li" in the cell, leaders "li" and
        // "Zhao" give "Wang, Li, Zhao". Nobody is removed, so leaders of a speciality no longer
        // chosen remain.
        for (const std::string& n : names) known = known || win::textEqualsNoCase(n, l);
        if (!known) names.push_back(l);
    }
    m_grid->SetItemText(row, kLeader, join(names, ", "));
    m_grid->Refresh();
}

void CProjectPlanDlg::PickLeaders(int row) {
    m_grid->SetItemState(row, kLeader, m_grid->GetItemState(row, kLeader) | ui::GVIS_READONLY);
    const std::string cell = m_grid->GetItemText(row, kLeader);
    // The users chosen before in this dialog keep their ids; names typed or
    // loaded are looked up.
    std::vector<dbops::IdNameItem> preset;
    const auto kept = m_grid->GetItemData(row, kLeader);
    // The item data is the position in m_leaderSets plus one, so 0 can mean that no set is kept.
    // The third set is stored as 3 and read back as element 2.
    if (kept > 0 && size_t(kept) <= m_leaderSets.size()) {
        std::vector<std::string> names;
        for (const auto& u : m_leaderSets[size_t(kept - 1)]) names.push_back(u.name);
        // The kept ids count only while the cell still shows exactly these names; after typing, or
        // after PickSpecialties has joined several names with ", ", the names are looked up
        // instead.
        if (join(names, ",") == cell) preset = m_leaderSets[size_t(kept - 1)];
    }
    // A name without a user is left out of the preset, so it is gone from the cell after OK unless
    // it is chosen again.
    if (preset.empty())
        for (const std::string& name : helm::SplitPlanNames(cell))
            if (const int id = helm::PlanUserIdByName(name); id >= 0) preset.push_back({id, name});
    CSelectUserDlg picker(this, "");
    picker.m_nProjectID = m_projectId;
    picker.m_nUserRange = 0;
    picker.SetPresetUsers(preset);
    if (picker.DoModal() != ui::IDOK) return;
    std::vector<dbops::IdNameItem> chosen;
    picker.GetSelectedUsers(chosen);
    std::vector<std::string> names;
    for (const auto& u : chosen) names.push_back(u.name);
    const std::string text = join(names, ",");
    if (text != cell) m_tasksModified = true;
    m_grid->SetItemText(row, kLeader, text);
    if (chosen.empty()) {
        m_grid->SetItemData(row, kLeader, 0);
    } else {
        // Sets are only appended here, never replaced, so the positions held by other rows stay
        // right. The size is read after the append and is therefore the new set's number.
        m_leaderSets.push_back(std::move(chosen));
        m_grid->SetItemData(row, kLeader, std::intptr_t(m_leaderSets.size()));
    }
    m_grid->Refresh();
}

// ---- row buttons ----

void CProjectPlanDlg::OnAddTask() {
    // An earlier row left without a name goes first, so pressing the button repeatedly does not
    // pile up empty rows.
    dropEmptyRows();
    win::DateTime today;
    // Today comes from the server; this computer's clock is used only if the server gives no time.
    if (helm::GetServerTime(today) != 1) today = win::DateTime::Now();
    // The heading is part of the row count, so with three tasks the count is 4, the number of the
    // new one.
    const int row = m_grid->InsertRow(std::to_string(m_grid->GetRowCount()));
    if (row < 0) return;
    m_grid->SetRowHeight(row, m_newRowHeight);
    // The end date is filled in because CheckPlanRows refuses a row without one; the start date
    // may stay empty.
    m_grid->SetItemText(row, kEnd, helm::PlanDateText(today));
    m_grid->SetItemFormat(row, kNumber, kNumberFormat);
    m_grid->SetItemFormat(row, kEnd, kNumberFormat);
    m_grid->EnsureVisible(row, kNumber);
    m_grid->Refresh();
}

void CProjectPlanDlg::OnDeleteTask() {
    const int row = m_current.row;
    // The remembered row may be past the end by now, since dropEmptyRows can shorten the grid.
    if (row < 1 || row >= m_grid->GetRowCount()) {
        MessageBox("您没有选中任何行!", kPlanGridCaption, ui::MB_ICONINFORMATION);
        return;
    }
    char text[96];
    std::snprintf(text, sizeof text, "您确定要删除第%d栏的数据?", row);
    // The second button, No, is the default, so Enter alone deletes nothing.
    if (MessageBox(text, kPlanGridCaption, ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2) != ui::IDYES) return;
    m_tasksModified = true;
    m_grid->DeleteRow(row);
    // Forgotten, so that a second press does not go on to the row that has moved up into this
    // place.
    m_current = {};
    m_grid->Refresh();
}

void CProjectPlanDlg::OnMoveTask(int step) {
    const int row = m_current.row;
    if (row < 1 || row >= m_grid->GetRowCount()) {
        MessageBox("你还没有选中一行!", ui::AppName(), 0);
        return;
    }
    const int other = row + step;
    // Moving the first task up or the last one down does nothing, and nothing is stored.
    if (other < 1 || other >= m_grid->GetRowCount()) return;
    m_grid->SwapRows(row, other);
    // The numbers are written again from the positions, whatever the swap carried along.
    for (int r = 1; r < m_grid->GetRowCount(); ++r) {
        m_grid->SetItemText(r, kNumber, std::to_string(r));
        m_grid->SetItemFormat(r, kNumber, kNumberFormat);
    }
    m_grid->SetFocusCell(other, kNumber);
    // The selection goes with the moved task, so pressing again moves the same one further.
    m_current = {other, kNumber};
    // A move is stored at once; when the store fails the change stays marked.
    UpdateData(true);
    m_tasksModified = true;
    // When CheckSummary answers false, the tasks are stored without the summary.
    SaveTasks(CheckSummary());
}

// Finds the first task row not scrolled out completely, for BuildChart to start from. With rows 20
// high and a position of 45 the sums are 20, 40 and 60; 60 is the first beyond 45, so the chart
// starts at row 3.
void CProjectPlanDlg::OnVScroll() {
    const int pos = m_grid->GetScrollPos(true);
    int first = 1, sum = 0;
    for (int r = 1; r < m_grid->GetRowCount(); ++r) {
        sum += m_grid->GetRowHeight(r);
        if (sum > pos) break;
        first = r + 1;
    }
    m_firstTaskRow = first;
    DrawChart();
}

}  // namespace helmapp
