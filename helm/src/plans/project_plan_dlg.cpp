// The plan dialog's frame: its controls and their layout, the phase list,
// the summary panel, rights, saving and deleting a phase plan, and closing.
#include "plans/project_plan_dlg.h"

#include <QDialog>
#include <QEvent>
#include <QResizeEvent>
#include <QWidget>
#include <cstdio>

#include "admin/catalog_reach.h"
#include "admin/system_settings.h"
#include "controls/scroll_bar.h"
#include "people/rights.h"
#include "plans/plan_chart_area.h"
#include "ui/app.h"
#include "ui/controls.h"
#include "ui/message_box.h"
#include "win/gbk.h"

namespace helmapp {

namespace {

// Used as the window's title and, through ask, as the title of the plan's message boxes.
constexpr const char* kPlanCaption = "项目计划管理";
constexpr const char* kModified = "工程数据已修改! 是否进行保存?";
// The index ties together the box IDC_MEANS_FIRST + i, the member m_means[i] and this text. The
// text itself is what a summary's technique field holds, so a reworded entry no longer ticks its
// box for plans stored with the old wording.
constexpr const char* kMeans[4] = {"常规", "超常规", "编制统一技术措施", "外出考察"};

// Edges of a control that follow the dialog's right and bottom edges.
enum : unsigned { kLeft = 1, kRight = 2, kTop = 4, kBottom = 8 };

// The template's places in dialog units (580 x 371), as pixels at 1.5 per unit.
struct Place {
    // An id of 0 marks a row that layoutControls and recordLayout both pass over.
    int id;
    int l, t, r, b;
    // The edges that move when the dialog grows. 0 keeps the control where it is, kRight alone
    // stretches it, and kLeft with kRight shifts it at its old width; kTop and kBottom do the same
    // for the height.
    unsigned edges;
};
// Both side edges move together, so these controls slide with the right border and keep their
// width.
constexpr int kFollowRight = kLeft | kRight;
constexpr Place kPlaces[] = {
    {CProjectPlanDlg::IDC_SUMMARY_BOX, 7, 4, 573, 132, kRight},
    {CProjectPlanDlg::IDC_PHASES, 14, 16, 112, 126, 0},
    {0, 0, 0, 0, 0, 0},  // labels without ids are placed by the table below
    {CProjectPlanDlg::IDC_NUMBER, 172, 16, 310, 28, 0},
    {CProjectPlanDlg::IDC_NAME, 172, 32, 310, 44, 0},
    {CProjectPlanDlg::IDC_NOTIFY_LABEL, 120, 50, 172, 60, 0},
    {CProjectPlanDlg::IDC_NOTIFY, 172, 48, 205, 60, 0},
    {CProjectPlanDlg::IDC_NOTIFY_SPIN, 205, 48, 215, 60, 0},
    {CProjectPlanDlg::IDC_MEANS_LABEL, 120, 68, 172, 78, 0},
    {CProjectPlanDlg::IDC_MEANS_FIRST, 172, 66, 210, 78, 0},
    {CProjectPlanDlg::IDC_MEANS_FIRST + 1, 212, 66, 262, 78, 0},
    {CProjectPlanDlg::IDC_MEANS_FIRST + 2, 172, 82, 262, 94, 0},
    {CProjectPlanDlg::IDC_MEANS_LAST, 172, 98, 230, 110, 0},
    {CProjectPlanDlg::IDC_LEADER_LABEL, 322, 18, 374, 28, kFollowRight},
    {CProjectPlanDlg::IDC_LEADER, 376, 16, 566, 28, kFollowRight},
    {CProjectPlanDlg::IDC_EXAMINATOR_LABEL, 322, 34, 374, 44, kFollowRight},
    {CProjectPlanDlg::IDC_EXAMINATOR, 376, 32, 566, 44, kFollowRight},
    {CProjectPlanDlg::IDC_QUALITY_LABEL, 322, 50, 374, 60, kFollowRight},
    {CProjectPlanDlg::IDC_QUALITY, 376, 48, 566, 60, kFollowRight},
    {CProjectPlanDlg::IDC_REMARKS_LABEL, 322, 66, 374, 76, kFollowRight},
    {CProjectPlanDlg::IDC_REMARKS, 376, 64, 566, 126, kFollowRight},
    {CProjectPlanDlg::IDC_TASK_BOX, 7, 136, 573, 346, kRight | kBottom},
    {CProjectPlanDlg::IDC_GRID, 14, 148, 300, 320, kBottom},
    {CProjectPlanDlg::IDC_SPLITTER, 301, 148, 304, 320, kBottom},
    {CProjectPlanDlg::IDC_CHART, 305, 148, 566, 310, kRight | kBottom},
    {CProjectPlanDlg::IDC_CHART_SCROLL, 305, 310, 566, 320, kRight | kTop | kBottom},
    {CProjectPlanDlg::IDC_ADD, 14, 325, 54, 339, kTop | kBottom},
    {CProjectPlanDlg::IDC_DELETE_TASK, 58, 325, 98, 339, kTop | kBottom},
    {CProjectPlanDlg::IDC_UP, 102, 325, 142, 339, kTop | kBottom},
    {CProjectPlanDlg::IDC_DOWN, 146, 325, 186, 339, kTop | kBottom},
    {CProjectPlanDlg::IDC_SAVE_TEMPLATE, 196, 325, 252, 339, kTop | kBottom},
    {CProjectPlanDlg::IDC_LOAD_TEMPLATE, 256, 325, 306, 339, kTop | kBottom},
    {CProjectPlanDlg::IDC_SAVE_TASKS, 310, 325, 350, 339, kTop | kBottom},
    {CProjectPlanDlg::IDC_INSERT, 354, 325, 394, 339, 0},
    {CProjectPlanDlg::IDC_TOP, 398, 325, 438, 339, 0},
    {CProjectPlanDlg::IDC_BOTTOM, 442, 325, 482, 339, 0},
    {CProjectPlanDlg::IDC_DELETE_PLAN, 421, 351, 465, 365, kLeft | kRight | kTop | kBottom},
    {CProjectPlanDlg::IDC_SAVE_PLAN, 471, 351, 515, 365, kLeft | kRight | kTop | kBottom},
    {ui::IDCANCEL, 521, 351, 565, 365, kLeft | kRight | kTop | kBottom},
};
constexpr int kDialogWidth = 580, kDialogHeight = 371;
// Integer arithmetic that drops the half pixel: 580 units give 870 pixels, 371 give 556 and 7 give
// 10.
int px(int units) { return units * 3 / 2; }

// Labels that stay where the template puts them.
struct Label {
    // These labels are created with id 0 and have no row in kPlaces, so recordLayout never anchors
    // them and resizing leaves them alone.
    const char* text;
    int l, t, r, b;
};
constexpr Label kLabels[] = {{"工程编号：", 120, 18, 172, 28}, {"工程名称：", 120, 34, 172, 44}};

// Every dialog message box of the plan carries its caption.
int ask(const ui::Wnd& w, const std::string& text, unsigned flags) { return w.MessageBox(text, kPlanCaption, flags); }

}  // namespace

// ---- the resize watch ----

namespace {
// Tells a callback the new size of whatever widget it is installed on. The dialog uses one for
// itself and one for the chart area, whose width also changes when only the splitter moves.
class SizeWatch : public QObject {
public:
    explicit SizeWatch(std::function<void(int, int)> onSize) : m_onSize(std::move(onSize)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Resize) {
            const QSize s = static_cast<QResizeEvent*>(e)->size();
            m_onSize(s.width(), s.height());
        }
        // False passes the event on, so the widget still handles its own resize.
        return false;
    }

private:
    std::function<void(int, int)> m_onSize;
};
}  // namespace

CProjectPlanDlg::CProjectPlanDlg(ui::Wnd* parent) : Dialog("CProjectPlanDlg", kPlanCaption, parent) {}

// The filter's callback captures this dialog, so it is taken off the window before the members it
// works on are destroyed.
CProjectPlanDlg::~CProjectPlanDlg() {
    if (QWidget* w = widget(); w && m_sizeWatch) w->removeEventFilter(m_sizeWatch.get());
}

// Builds the controls, puts them at their template places and connects their handlers. No plan
// data is read here; OnInitDialog does that, and it relies on the pointers m_phases, m_grid,
// m_chartArea and m_scroll set here.
void CProjectPlanDlg::CreateControls() {
    QWidget* w = widget();
    if (QDialog* d = dialogWidget())
        d->setWindowFlags((d->windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint) &
                          ~Qt::WindowContextHelpButtonHint);
    w->resize(px(kDialogWidth), px(kDialogHeight));
    Add<ui::Button>(IDC_SUMMARY_BOX, "工程数据", ui::BS_GROUPBOX);
    m_phases = &Add<ui::ListBox>(IDC_PHASES);
    Add<ui::Static>(IDC_NUMBER);
    Add<ui::Static>(IDC_NAME);
    Add<ui::Static>(IDC_LEADER);
    Add<ui::Static>(IDC_LEADER_LABEL, "项目负责人：");
    Add<ui::Static>(IDC_NOTIFY_LABEL, "提前提醒天数：");
    // The reference is kept because the spin button on the next line is attached to this edit.
    auto& notify = Add<ui::Edit>(IDC_NOTIFY, "", ui::ES_NUMBER);
    Add<ui::SpinButtonCtrl>(IDC_NOTIFY_SPIN, &notify);
    Add<ui::Static>(IDC_MEANS_LABEL, "技术手段：");
    // The four ids follow one another from IDC_MEANS_FIRST; the loops over the boxes in this class
    // depend on that.
    for (int i = 0; i < 4; ++i) Add<ui::Button>(IDC_MEANS_FIRST + i, kMeans[i], ui::BS_AUTOCHECKBOX);
    Add<ui::Static>(IDC_EXAMINATOR_LABEL, "审批人：");
    Add<ui::Edit>(IDC_EXAMINATOR).SetLimitBytes(100);
    Add<ui::Static>(IDC_QUALITY_LABEL, "质量目标：");
    Add<ui::Edit>(IDC_QUALITY).SetLimitBytes(100);
    Add<ui::Static>(IDC_REMARKS_LABEL, "备注：");
    Add<ui::Edit>(IDC_REMARKS, "", ui::ES_MULTILINE).SetLimitBytes(300);
    Add<ui::Button>(IDC_TASK_BOX, "工作内容", ui::BS_GROUPBOX);
    m_grid = &Add<ui::GridCtrl>(IDC_GRID);
    Add<ui::Static>(IDC_SPLITTER);
    // Painting only draws the chart kept in m_graph. DrawChart has to run first for a change to
    // become visible.
    m_chartArea = &Add<CPlanChartArea>(IDC_CHART, [this](ui::DC& dc) { PaintChart(dc); });
    m_scroll = &Add<CScrollBarCtrl>(IDC_CHART_SCROLL);
    for (auto [id, text] : {std::pair<int, const char*>{IDC_ADD, "增加"}, {IDC_DELETE_TASK, "删除"}, {IDC_UP, "上移"},
                            {IDC_DOWN, "下移"}, {IDC_SAVE_TEMPLATE, "保存为模板"}, {IDC_LOAD_TEMPLATE, "载入模板"},
                            {IDC_INSERT, "插入"}, {IDC_TOP, "置顶"}, {IDC_BOTTOM, "置底"},
                            {IDC_DELETE_PLAN, "删除"}, {IDC_SAVE_PLAN, "保存"}, {ui::IDCANCEL, "关闭"}})
        Add<ui::Button>(id, text);
    // Created hidden but connected to SaveTasks below like a normal button.
    Add<ui::Button>(IDC_SAVE_TASKS, "保存", ui::WS_HIDDEN);
    for (const Label& l : kLabels)
        Add<ui::Static>(0, l.text).MoveWindow({px(l.l), px(l.t), px(l.r), px(l.b)});
    // Places come from a table keyed by id, so this can run only once the controls exist.
    layoutControls();
    if (auto* frame = GetDlgItem(IDC_SPLITTER); frame && frame->widget())
        frame->widget()->setStyleSheet("border: 1px groove gray;");

    OnNotify(IDC_PHASES, ui::LBN_SELCHANGE, [this](ui::NotifyInfo&) { OnSelChangePhase(); });
    OnNotify(IDC_PHASES, ui::LBN_DBLCLK, [this](ui::NotifyInfo&) { LoadSelectedPhase(); });
    OnCommand(IDC_SAVE_PLAN, [this] { OnSavePlan(); });
    OnCommand(IDC_DELETE_PLAN, [this] { OnDeletePlan(); });
    OnCommand(IDC_ADD, [this] { OnAddTask(); });
    OnCommand(IDC_DELETE_TASK, [this] { OnDeleteTask(); });
    OnCommand(IDC_SAVE_TASKS, [this] { SaveTasks(); });
    OnCommand(IDC_UP, [this] { OnMoveTask(-1); });
    OnCommand(IDC_DOWN, [this] { OnMoveTask(1); });
    OnCommand(IDC_SAVE_TEMPLATE, [this] { OnSaveTemplate(); });
    OnCommand(IDC_LOAD_TEMPLATE, [this] { OnLoadTemplate(); });
    // OnInitDialog hides these three buttons, and their commands do nothing.
    for (int id : {IDC_INSERT, IDC_TOP, IDC_BOTTOM}) OnCommand(id, [] {});
    // Ticks and text edits all end in SummaryChanged, which tells the user's changes from the
    // dialog's own by m_loading.
    for (int id = IDC_MEANS_FIRST; id <= IDC_MEANS_LAST; ++id) OnCommand(id, [this] { SummaryChanged(); });
    for (int id : {IDC_REMARKS, IDC_QUALITY, IDC_EXAMINATOR})
        OnNotify(id, ui::EN_CHANGE, [this](ui::NotifyInfo&) { SummaryChanged(); });
    // The day count has a second guard: changes made while the dialog is still being set up do not
    // count, whatever m_loading says.
    OnNotify(IDC_NOTIFY, ui::EN_CHANGE, [this](ui::NotifyInfo&) {
        if (m_initDone) SummaryChanged();
    });
    for (int code : {ui::NM_CLICK, ui::NM_DBLCLK})
        OnNotify(IDC_GRID, code, [this](ui::NotifyInfo& info) { OnGridClick(info.row, info.column); });
    OnNotify(IDC_GRID, ui::GVN_BEGINLABELEDIT, [this](ui::NotifyInfo& info) { OnBeginEdit(info); });
    // Only a user with the plan right moves the current cell by ending an edit.
    OnNotify(IDC_GRID, ui::GVN_ENDLABELEDIT, [this](ui::NotifyInfo& info) {
        if (hasPlanRight()) m_current = {info.row, info.column};
    });
    OnNotify(IDC_GRID, ui::GVN_SELCHANGED, [this](ui::NotifyInfo& info) { OnFocusChanged(info.row, info.column); });
    m_scroll->OnScroll([this](int request, int thumb) { OnHScroll(request, thumb); });
}

// Rows whose control does not exist are skipped, so the table may name more controls than were
// created.
void CProjectPlanDlg::layoutControls() {
    for (const Place& p : kPlaces)
        if (p.id != 0)
            if (ui::Wnd* c = GetDlgItem(p.id)) c->MoveWindow({px(p.l), px(p.t), px(p.r), px(p.b)});
}

// Keeps the client size and each control's rectangle as the base that OnSize calculates from.
// Until this has run m_anchors is empty, which OnSize and the chart's size watch both take as a
// sign to do nothing.
void CProjectPlanDlg::recordLayout() {
    m_anchors.clear();
    const ui::Rect client = GetClientRect();
    m_baseWidth = client.Width();
    m_baseHeight = client.Height();
    m_lastWidth = m_baseWidth;
    m_lastHeight = m_baseHeight;
    for (const Place& p : kPlaces) {
        ui::Wnd* c = p.id ? GetDlgItem(p.id) : nullptr;
        if (!c) continue;
        // The window rectangle is in screen coordinates and is converted in place, because OnSize
        // hands it to MoveWindow relative to the dialog.
        ui::Rect r = c->GetWindowRect();
        ScreenToClient(r);
        m_anchors.push_back({p.id, r, p.edges});
    }
}

// Places each control from its recorded rectangle plus the whole change since recordLayout, not
// from its last position, so repeated resizing adds up no error. With a base width of 870 and a
// new width of 970, dx is 100: a kRight control recorded from 10 to 859 then runs from 10 to 959.
void CProjectPlanDlg::OnSize(int width, int height) {
    // Showing the window reports the size it already has.
    if (m_anchors.empty() || (width == m_lastWidth && height == m_lastHeight)) return;
    m_lastWidth = width;
    m_lastHeight = height;
    const int dx = width - m_baseWidth, dy = height - m_baseHeight;
    for (const Anchor& a : m_anchors) {
        ui::Rect r = a.rect;
        if (a.edges & kLeft) r.left += dx;
        if (a.edges & kRight) r.right += dx;
        if (a.edges & kTop) r.top += dy;
        if (a.edges & kBottom) r.bottom += dy;
        if (ui::Wnd* c = GetDlgItem(a.id)) c->MoveWindow(r);
    }
    // A new size starts the chart again at the beginning of its range.
    ResetScroll();
    DrawChart();
    Invalidate();
}

// Asked anew at each call for the user in the system settings; nothing is cached in the dialog.
bool CProjectPlanDlg::hasPlanRight() const {
    return helm::checkUserRight(helm::g_sysSettings.m_nUserId, helm::rights::kPlanChange) >= 1;
}

// Runs in both directions: UpdateData(true) brings the controls into the members,
// UpdateData(false) writes the members out. Filling the controls can raise their change
// notifications, which is why the dialog's own UpdateData(false) calls stand between ++m_loading
// and --m_loading.
void CProjectPlanDlg::DoDataExchange(ui::DataExchange& dx) {
    dx.Text(IDC_QUALITY, m_qualityGoal);
    dx.Text(IDC_EXAMINATOR, m_examinator);
    dx.Text(IDC_REMARKS, m_remarks);
    for (int i = 0; i < 4; ++i) dx.Check(IDC_MEANS_FIRST + i, m_means[i]);
    // The up-down's range: an empty box or a long row of digits is no count of days.
    dx.Text(IDC_NOTIFY, m_notifyDays);
    dx.MinMaxInt(m_notifyDays, 1, 365);
    dx.Text(IDC_NUMBER, m_number);
    dx.Text(IDC_NAME, m_name);
    dx.Text(IDC_LEADER, m_leader);
}

// The order matters: the list is filled and a phase selected, rights are applied, the splitter
// places its controls, and only then is the layout recorded and watched. The plan itself is loaded
// last, from the selected list entry. m_loading stays raised through the setup so that filling the
// controls marks nothing as modified.
bool CProjectPlanDlg::OnInitDialog() {
    ++m_loading;
    Dialog::OnInitDialog();
    m_currentPhase = helm::FirstPlannedPhase(m_projectId);
    // A phase whose name cannot be found counts as no phase, so the list falls back to its first
    // entry below.
    if (m_currentPhase >= 0 && !helm::PlanPhaseName(m_currentPhase, m_phaseName)) m_currentPhase = -1;
    // The same range as the MinMaxInt check in DoDataExchange; change both together.
    Item<ui::SpinButtonCtrl>(IDC_NOTIFY_SPIN)->SetRange(1, 365);
    // A failed read is logged and the dialog opens all the same.
    if (!helm::ReadPlanProject(m_projectId, m_number, m_name, m_leader))
        helm::g_sysSettings.WriteProjLogAsUser(m_name, "项目计划", "失败");
    if (m_currentPhase >= 0) {
        helm::PlanSummary s;
        // Only the reminder days are taken here. The rest of the summary follows when
        // LoadSelectedPhase runs at the end.
        if (helm::ReadPlanSummary(m_projectId, m_currentPhase, s) == 1) m_notifyDays = s.notifyDays;
    }
    std::vector<helm::PlanPhase> phases;
    helm::ReadPlanPhases(phases);
    int selected = -1;
    for (const helm::PlanPhase& p : phases) {
        const int at = m_phases->AddString(p.name);
        m_phases->SetItemData(at, p.id);
        // Matched by name, and the first match wins.
        if (selected < 0 && m_currentPhase >= 0 && p.name == m_phaseName) selected = at;
    }
    // Without a planned phase the first entry is chosen; an empty list keeps -1, and
    // LoadSelectedPhase then returns at once.
    if (selected < 0 && m_phases->GetCount() > 0) selected = 0;
    m_phases->SetCurSel(selected);
    // The entry OnSelChangePhase goes back to when saving the old phase fails.
    m_previousIndex = selected;
    // Without the right the plan can still be viewed: the phase list and the close button stay
    // enabled, while the summary fields, the saving, deleting and moving buttons and the grid are
    // locked.
    if (!hasPlanRight()) {
        for (int id : {IDC_SAVE_PLAN, IDC_DELETE_PLAN, IDC_ADD, IDC_DELETE_TASK, IDC_SAVE_TASKS, IDC_UP, IDC_DOWN,
                       IDC_REMARKS, IDC_EXAMINATOR, IDC_QUALITY, IDC_NOTIFY})
            EnableDlgItem(id, false);
        for (int id = IDC_MEANS_FIRST; id <= IDC_MEANS_LAST; ++id) EnableDlgItem(id, false);
        m_grid->SetEditable(false);
    }
    SetupGrid();
    // The splitter bar is given the grid on its left and the chart with its scroll bar on its
    // right.
    m_splitter.BindToControl(this, IDC_SPLITTER);
    m_splitter.AddRightControl(IDC_CHART);
    m_splitter.AddRightControl(IDC_CHART_SCROLL);
    m_splitter.AddLeftControl(IDC_GRID);
    m_splitter.MoveControls();
    // Must follow MoveControls, so that the recorded rectangles are those the splitter has
    // settled.
    recordLayout();
    m_sizeWatch = std::make_unique<SizeWatch>([this](int w, int h) { OnSize(w, h); });
    widget()->installEventFilter(m_sizeWatch.get());
    // A chart made wider by the splitter shows more days: their bars are
    // drawn at once, not after the next scroll step.
    m_chartSizeWatch = std::make_unique<SizeWatch>([this](int w, int) {
        // A change of height alone, or a report of the width already known, does not rebuild the
        // chart.
        if (m_anchors.empty() || w == m_chartWidth) return;
        m_chartWidth = w;
        ResetScroll();
        DrawChart();
    });
    // Set before the filter goes in, so the first report of an unchanged width is ignored.
    m_chartWidth = m_chartArea->GetClientRect().Width();
    m_chartArea->widget()->installEventFilter(m_chartSizeWatch.get());
    for (auto [id, tip] : {std::pair<int, const char*>{IDC_PHASES, "双击选择项目角色"}, {IDC_SPLITTER, "左右拉伸调整大小"},
                           {IDC_GRID, "双击编辑工作任务数据"}, {IDC_CHART, "项目计划图表"},
                           {IDC_CHART_SCROLL, "图表滚动条"}, {ui::IDCANCEL, "退出"}, {IDC_SAVE_TASKS, "保存所有工作任务"},
                           {IDC_ADD, "增加新任务"}, {IDC_DELETE_TASK, "删除当前工作任务"},
                           {IDC_SAVE_PLAN, "保存当前项目角色数据"}, {IDC_DELETE_PLAN, "删除当前项目角色数据"},
                           {IDC_REMARKS, "备注"}, {IDC_QUALITY, "质量目标"}, {IDC_EXAMINATOR, "审批人"},
                           {IDC_LEADER, "负责人"}, {IDC_MEANS_LABEL, "技术手段"}, {IDC_NOTIFY, "计划提前提醒时间"}})
        if (ui::Wnd* c = GetDlgItem(id); c && c->widget()) c->widget()->setToolTip(QString::fromUtf8(tip));
    for (int id : {IDC_INSERT, IDC_TOP, IDC_BOTTOM}) GetDlgItem(id)->ShowWindow(ui::SW_HIDE);
    GetDlgItem(IDC_UP)->ShowWindow(ui::SW_SHOW);
    GetDlgItem(IDC_DOWN)->ShowWindow(ui::SW_SHOW);
    UpdateData(false);
    --m_loading;
    // From here on a changed day count can mark the summary as modified.
    m_initDone = true;
    // The dialog opens on the phase selected in the list, as the first paint
    // of the window loads it.
    ClearPanel();
    ClearGrid();
    LoadSelectedPhase();
    return true;
}

// ---- phases and the summary ----

void CProjectPlanDlg::LoadSelectedPhase() {
    const int sel = m_phases->GetCurSel();
    // With nothing selected the shown phase stays as it is.
    if (sel < 0) return;
    const std::string name = m_phases->GetText(sel);
    // The id is looked up by the entry's text, not taken from its item data.
    const int id = helm::PlanPhaseId(name);
    if (id < 0) {
        ask(*this, "无效设计阶段名!", ui::MB_ICONEXCLAMATION);
        return;
    }
    // Changed only once the id is known, so an invalid name leaves the former phase and its name
    // in force.
    m_currentPhase = id;
    m_phaseName = name;
    ShowStoredPhase();
}

// Replaces everything shown with the stored state of m_currentPhase. The scroll is reset before
// the chart is drawn, so drawing starts at the beginning of the range. LoadSummary fills only
// members; UpdateData(false) at the end brings them to the controls, with m_loading raised so that
// they do not count as edits.
void CProjectPlanDlg::ShowStoredPhase() {
    LoadSummary();
    ClearGrid();
    ClearChartArea();
    ResetScroll();
    DrawChart();
    LoadGrid();
    ++m_loading;
    UpdateData(false);
    --m_loading;
}

void CProjectPlanDlg::LoadSummary() {
    if (m_projectId < 0 || m_currentPhase < 0) return;
    helm::PlanSummary s;
    // Taken before the summary is read. If the stored plan changes between the two calls, this
    // record is older than what is shown, not newer.
    m_summaryLoaded = helm::PlanSummaryAsLoaded(m_projectId, m_currentPhase);
    // Any result but 1 gives an empty summary with its default values, so nothing of the former
    // phase remains in the panel.
    if (helm::ReadPlanSummary(m_projectId, m_currentPhase, s) != 1) s = helm::PlanSummary{};
    m_qualityGoal = s.qualityGoal;
    m_examinator = s.examinator;
    m_remarks = s.remarks;
    m_notifyDays = s.notifyDays;
    // A box is ticked by its label right after a separator: "|超常规" ticks
    // only 超常规.
    for (int i = 0; i < 4; ++i) m_means[i] = s.technique.find(std::string("|") + kMeans[i]) != std::string::npos;
}

// Empties the texts and ticks but not the number, name and leader, which belong to the project and
// hold for every phase.
void CProjectPlanDlg::ClearPanel() {
    ++m_loading;
    m_qualityGoal.clear();
    m_examinator.clear();
    m_remarks.clear();
    for (int& m : m_means) m = 0;
    UpdateData(false);
    --m_loading;
}

// m_loading is a counter, not a flag: loading sections may nest, and a change counts as the user's
// only when the outermost one has ended.
void CProjectPlanDlg::SummaryChanged() {
    if (m_loading == 0) m_summaryModified = true;
}

// The list already shows the new entry here while m_currentPhase still names the old phase, so a
// save goes to the phase the edits belong to. Answering no drops the edits.
void CProjectPlanDlg::OnSelChangePhase() {
    if (m_summaryModified || m_tasksModified) {
        if (ask(*this, kModified, ui::MB_YESNO | ui::MB_ICONEXCLAMATION) == ui::IDYES && !SavePlan(false)) {
            // The save failed: the list returns to the old entry, and the edits stay on screen
            // with their modified flags set.
            m_phases->SetCurSel(m_previousIndex);
            return;
        }
    }
    m_summaryModified = m_tasksModified = false;
    // Moved on only after the question is settled, since the failure branch above needs the old
    // index.
    m_previousIndex = m_phases->GetCurSel();
    const int days = m_notifyDays;
    ClearPanel();
    // The day count outlasts the clearing. LoadSummary replaces it with the new phase's value, and
    // it stays if the load ends early.
    m_notifyDays = days;
    ClearGrid();
    ClearChartArea();
    LoadSelectedPhase();
}

// Checks the members, not the controls, so UpdateData(true) must come first, as in SavePlan. The
// first failure shows its message, moves the focus to the control concerned and ends the check.
bool CProjectPlanDlg::CheckSummary() {
    if (m_currentPhase < 0) {
        ask(*this, "请选择一个设计阶段!", ui::MB_ICONINFORMATION);
        GotoDlgCtrl(IDC_PHASES);
        return false;
    }
    // Limits are in GBK bytes, where a Chinese character takes two and an ASCII character one: 300
    // bytes are the 150 characters the message speaks of.
    struct Limit {
        const std::string& text;
        size_t bytes;
        const char* message;
        int id;
    } limits[] = {{m_remarks, 300, "备注文字过长, 不能超过150字!", IDC_REMARKS},
                  {m_examinator, 1000, "审批人文字过长, 不能超过500字!", IDC_EXAMINATOR},
                  {m_qualityGoal, 100, "质量目标文字过长, 不能超过50字!", IDC_QUALITY}};
    for (const Limit& l : limits)
        if (win::gbkLength(l.text) > l.bytes) {
            ask(*this, l.message, ui::MB_ICONEXCLAMATION);
            GotoDlgCtrl(l.id);
            return false;
        }
    return true;
}

// The inverse of the tick test in LoadSummary. Ticks on the first and third box give
// "|常规|编制统一技术措施"; no ticks give an empty text. It uses the members as they were last exchanged.
helm::PlanSummary CProjectPlanDlg::TypedSummary() const {
    helm::PlanSummary s;
    for (int i = 0; i < 4; ++i)
        if (m_means[i]) s.technique += std::string("|") + kMeans[i];
    s.qualityGoal = m_qualityGoal;
    s.examinator = m_examinator;
    s.remarks = m_remarks;
    s.notifyDays = m_notifyDays;
    return s;
}

bool CProjectPlanDlg::SavePlan(bool reload) {
    // A summary that fails its checks stays out; the tasks are still stored.
    const bool withSummary = UpdateData(true) && CheckSummary();
    // Checked before SaveTasks, so a bad task row stops the save while nothing is written.
    if (withSummary && !CheckTasks()) return false;
    // The result speaks for the tasks: when the summary was left out, SavePlan still returns true
    // once they are stored.
    if (!SaveTasks(withSummary)) return false;
    // Only the save button asks for this. On a phase change or on closing, the saved phase is
    // about to leave the screen anyway.
    if (reload) LoadSelectedPhase();
    return true;
}

void CProjectPlanDlg::OnSavePlan() { SavePlan(true); }

// No is the default button, so pressing Enter deletes nothing. With no current phase the delete is
// skipped and the panel is simply cleared.
void CProjectPlanDlg::OnDeletePlan() {
    if (ask(*this, "确定要删除本工程计划数据?", ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2) != ui::IDYES)
        return;
    if (m_currentPhase >= 0 && !helm::DeletePhasePlan(m_projectId, m_currentPhase)) {
        helm::TellWriteFailure(this, "删除工程计划数据失败!", kPlanCaption, ui::MB_ICONEXCLAMATION);
        // The plan stays selected and on screen, so the user can try again.
        return;
    }
    // After a delete no phase is current; CheckSummary asks for one before a summary can be saved
    // again.
    m_currentPhase = -1;
    m_phases->SetCurSel(-1);
    ClearPanel();
    ClearGrid();
    ClearChartArea();
    ++m_loading;
    UpdateData(false);
    --m_loading;
}

// ---- closing ----

bool CProjectPlanDlg::AskAndSave(unsigned buttons, bool& end) {
    // end and the return value agree on each path. Unmodified data, an answer of no and a
    // successful save let the dialog close; cancel and a failed save keep it open.
    end = true;
    if (!m_summaryModified && !m_tasksModified) return true;
    const int answer = ask(*this, kModified, buttons | ui::MB_ICONEXCLAMATION);
    if (answer == ui::IDCANCEL) {
        end = false;
        return false;
    }
    if (answer == ui::IDYES && !SavePlan(false)) end = false;
    return end;
}

// Offers only yes and no, so here a failed save is the one thing that keeps the dialog open.
void CProjectPlanDlg::OnOK() {
    bool end = true;
    AskAndSave(ui::MB_YESNO, end);
    if (end) EndDialog(ui::IDOK);
}

// Adds a cancel button to the question, which returns the user to the dialog with the edits
// intact.
void CProjectPlanDlg::OnCancel() {
    bool end = true;
    AskAndSave(ui::MB_YESNOCANCEL, end);
    if (end) EndDialog(ui::IDCANCEL);
}

// Shows the messages one after another in the order they were collected. A plain one carries the
// application's name as its title instead of the plan caption.
void CProjectPlanDlg::showMessages(const std::vector<helm::PlanMessage>& shown) {
    for (const helm::PlanMessage& m : shown) {
        switch (m.kind) {
        case helm::PlanMessage::Exclamation: ask(*this, m.text, ui::MB_ICONEXCLAMATION); break;
        case helm::PlanMessage::Plain: MessageBox(m.text, ui::AppName(), 0); break;
        case helm::PlanMessage::YearStop: ask(*this, m.text, ui::MB_ICONSTOP); break;
        }
    }
}

}  // namespace helmapp
