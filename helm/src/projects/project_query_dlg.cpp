/*
 * Lets the user set criteria for projects and runs them as a query on the main view, as often as
 * wanted while the dialog stays open. CreateControls builds the controls, OnInitDialog fills the
 * lists and starting values, and a department change refills the lists of people. The range edits
 * and the status radios travel through DoDataExchange into members, whereas lists and date pickers
 * are read straight from their controls. OnOK joins both in Criteria, has the clause built from it
 * and hands that to the view before the tree is refilled.
 */
#include "projects/project_query_dlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>
#include <vector>

#include "admin/db_connection.h"
#include "admin/lookups.h"
#include "people/user_dlg.h"
#include "shell/form_view.h"
#include "shell/helm_app.h"
#include "shell/left_view.h"
#include "shell/main_frame.h"
#include "ui/controls.h"
#include "ui/message_box.h"

namespace helmapp {

namespace {

// Entry 0 of the lists. Choice goes by that position and not by this text, so it has to stay
// first.
constexpr const char* kAny = "所有";
// Ceiling that OnLeaveRange puts on the upper level bound.
constexpr int kMaxQueryLevels = 1073741824;
// Status bar texts indexed by m_nStatusGroup, so their order must follow the radio buttons in
// CreateControls.
constexpr const char* kGroupTexts[] = {"进行中的项目", "已完成的项目", "所有的项目", "已导出的项目"};

// A range edit and the message shown when a negative number is entered in it.
struct RangeField {
    int id;
    const char* refusal;
};
// Drives both the connections in CreateControls and the lookup in OnLeaveRange. An edit added here
// also needs its member in the pointer choices of OnLeaveRange, which dereferences one of them for
// each id listed.
constexpr RangeField kRanges[] = {
    {CProjectQueryDlg::IDC_MIN_LEVELS, "最小层数不能小于0!"},
    {CProjectQueryDlg::IDC_MAX_LEVELS, "最大层数不能小于0!"},
    {CProjectQueryDlg::IDC_MIN_HEIGHT, "最小楼高不能小于0!"},
    {CProjectQueryDlg::IDC_MAX_HEIGHT, "最大楼高不能小于0!"},
    {CProjectQueryDlg::IDC_MIN_AREA, "最小面积不能小于0!"},
    {CProjectQueryDlg::IDC_MAX_AREA, "最大面积不能小于0!"},
};

}  // namespace

CProjectQueryDlg::CProjectQueryDlg(ui::Wnd* parent) : Dialog("CProjectQueryDlg", "查询项目", parent) {}

void CProjectQueryDlg::CreateControls() {
    auto* lay = new QVBoxLayout(widget());
    auto* criteria = new QGroupBox("选择查询条件");
    auto* g = new QGridLayout(criteria);
    // A label and its control take two grid columns: col 1 puts the label in column 2 and the
    // control in column 3.
    auto field = [&](int row, int col, const char* label, QWidget* w) {
        g->addWidget(Add<ui::Static>(0, label).widget(), row, col * 2);
        g->addWidget(w, row, col * 2 + 1);
    };
    field(0, 0, "部    门:", Add<ui::ComboBox>(IDC_DEPARTMENT).widget());
    field(0, 1, "参与人员:", Add<ui::ComboBox>(IDC_PARTICIPANT).widget());
    field(1, 0, "工程类型:", Add<ui::ComboBox>(IDC_TYPE).widget());
    field(1, 1, "工程负责人:", Add<ui::ComboBox>(IDC_LEADER).widget());
    field(2, 0, "基础类型:", Add<ui::ComboBox>(IDC_BASE).widget());
    field(2, 1, "创 建 人:", Add<ui::ComboBox>(IDC_CREATOR).widget());
    field(3, 0, "建设单位:", Add<ui::ComboBox>(IDC_BUILDER).widget());
    field(3, 1, "结构质式:", Add<ui::ComboBox>(IDC_STRUCT).widget());
    // Both edits share one cell that spans columns 1 to 3, which lines the row up with the two
    // pairs of the rows above.
    auto range = [&](int row, const char* label, int low, int high) {
        auto* pair = new QHBoxLayout;
        pair->addWidget(Add<ui::Edit>(low).widget());
        pair->addWidget(Add<ui::Static>(0, " ---").widget());
        pair->addWidget(Add<ui::Edit>(high).widget());
        g->addWidget(Add<ui::Static>(0, label).widget(), row, 0);
        g->addLayout(pair, row, 1, 1, 3);
    };
    range(4, "层数(层):", IDC_MIN_LEVELS, IDC_MAX_LEVELS);
    range(5, "楼高(米):", IDC_MIN_HEIGHT, IDC_MAX_HEIGHT);
    range(6, "建筑面积(平方米)", IDC_MIN_AREA, IDC_MAX_AREA);
    auto* dates = new QHBoxLayout;
    for (int id : {IDC_FIRST_DATE, IDC_LAST_DATE}) {
        auto& picker = Add<ui::DateTimeCtrl>(id);
        picker.SetFormat("yyyy'年'M'月'd'日'");
        if (id == IDC_LAST_DATE) dates->addWidget(Add<ui::Static>(0, "至").widget());
        dates->addWidget(picker.widget());
    }
    g->addWidget(Add<ui::Static>(0, "立项时间:").widget(), 7, 0);
    g->addLayout(dates, 7, 1, 1, 3);
    lay->addWidget(criteria);

    auto* groups = new QGroupBox("选择项目类型");
    auto* r = new QHBoxLayout(groups);
    NewRadioGroup();
    const char* radios[] = {"进行项目", "完成项目", "全部项目", "导出项目"};
    // The ids are counted up from IDC_ONGOING, so the four radio ids must stay consecutive and in
    // the order of the texts: i = 2 gives 1204, IDC_ALL.
    for (int i = 0; i < 4; ++i)
        r->addWidget(Add<ui::Button>(IDC_ONGOING + i, radios[i], ui::BS_AUTORADIOBUTTON).widget());
    lay->addWidget(groups);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Add<ui::Button>(ui::IDOK, "查询", ui::BS_DEFPUSHBUTTON).widget());
    buttons->addWidget(Add<ui::Button>(ui::IDCANCEL, "关闭").widget());
    lay->addLayout(buttons);

    OnNotify(IDC_DEPARTMENT, ui::CBN_SELCHANGE, [this](ui::NotifyInfo&) { OnDepartmentChange(); });
    // The id is captured by value because the handler runs long after this loop. With the edit as
    // context object, the connection ends when the edit is destroyed.
    for (const auto& f : kRanges)
        if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(f.id)->widget()))
            QObject::connect(edit, &QLineEdit::editingFinished, edit, [this, id = f.id] { OnLeaveRange(id); });
}

void CProjectQueryDlg::DoDataExchange(ui::DataExchange& dx) {
    dx.Radio(IDC_ONGOING, m_nStatusGroup);
    dx.Text(IDC_MAX_LEVELS, m_nMaxLevels);
    dx.Text(IDC_MIN_LEVELS, m_nMinLevels);
    dx.Text(IDC_MAX_HEIGHT, m_fMaxHeight);
    dx.Text(IDC_MIN_HEIGHT, m_fMinHeight);
    dx.Text(IDC_MAX_AREA, m_fMaxArea);
    dx.Text(IDC_MIN_AREA, m_fMinArea);
}

// The values are fetched before the list is touched, which is what keeps the old entries when the
// query fails. After a successful fill the earlier choice is gone and entry 0 is selected.
void CProjectQueryDlg::FillList(int id, const std::string& sql, const adodb::Params& params) {
    std::vector<std::string> values;
    if (!helm::GetAFieldValue(sql, values, params)) return;
    auto& box = *Item<ui::ComboBox>(id);
    box.ResetContent();
    box.InsertString(0, kAny);
    box.SetCurSel(0);
    for (const std::string& v : values) box.AddString(v);
}

bool CProjectQueryDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    CHelmView* view = theApp.m_pHelmView;
    // Starts with the status group of the view's last query, which OnOK stores there.
    if (view) m_nStatusGroup = view->m_nQueryState;
    // Only the upper bounds are looked up; the lower ones keep their initial 0.
    m_nMaxLevels = helm::GetMax1();
    m_fMaxHeight = helm::GetMax2();
    m_fMaxArea = helm::GetMax3();
    UpdateData(false);

    // These names come from the view, without a query. The first department change replaces them
    // with names read from the users table.
    auto& participants = *Item<ui::ComboBox>(IDC_PARTICIPANT);
    participants.InsertString(0, kAny);
    participants.SetCurSel(0);
    if (view)
        for (const std::string& name : view->m_strUserNames) participants.AddString(name);
    FillList(IDC_TYPE, "SELECT name FROM projecttype");
    FillList(IDC_BASE, "SELECT name FROM basetype");
    // Leaders are the users some project names as organizer, creators those named as manager, so
    // users without such a project are not offered.
    FillList(IDC_LEADER, "SELECT DISTINCT firstname FROM users WHERE userid IN (SELECT organizer FROM projects)");
    FillList(IDC_CREATOR, "SELECT DISTINCT firstname FROM users WHERE userid IN (SELECT manager FROM projects)");
    FillList(IDC_BUILDER, "SELECT DISTINCT builderunit FROM projects WHERE builderunit <> ''");
    FillList(IDC_STRUCT, "SELECT DISTINCT name FROM structtype WHERE id IN (SELECT structtype FROM projects)");

    auto& departments = *Item<ui::ComboBox>(IDC_DEPARTMENT);
    CUserDlg::FillDepartmentCombo(departments, 0, 0);
    // Item data -1 on the first entry means no department; OnDepartmentChange and Criteria both
    // read it that way.
    departments.SetItemData(0, -1);
    departments.SetCurSel(0);

    win::DateTime today = win::DateTime::Now();
    today = win::DateTime{today.year, today.month, today.day};
    helm::GetServerTime(today);
    // A year back on the same day; the 29th of February runs on into March.
    const win::DateTime yearAgo =
        win::DateTime::FromTimeT(win::DateTime{today.year - 1, today.month, today.day}.ToTimeT());
    Item<ui::DateTimeCtrl>(IDC_FIRST_DATE)->SetTime(yearAgo);
    Item<ui::DateTimeCtrl>(IDC_LAST_DATE)->SetTime(today);
    UpdateData(false);
    return true;
}

// Narrows the three lists of people to the chosen department. Each refilled list falls back to its
// first entry, so a person chosen before must be chosen again; the other lists keep their
// selection.
void CProjectQueryDlg::OnDepartmentChange() {
    auto& departments = *Item<ui::ComboBox>(IDC_DEPARTMENT);
    const int at = departments.GetCurSel();
    const int department = at < 0 ? -1 : static_cast<int>(departments.GetItemData(at));
    const bool one = department != -1;
    // The parameter and the placeholder in the SQL depend on the same flag, so they appear
    // together or not at all.
    const adodb::Params params = one ? adodb::Params{department} : adodb::Params{};
    FillList(IDC_PARTICIPANT,
             std::string("SELECT firstname FROM users") + (one ? " WHERE department = ?" : ""), params);
    // The leader and creator queries already have a WHERE, hence AND here where the participant
    // query adds its own WHERE.
    FillList(IDC_LEADER,
             std::string("SELECT DISTINCT firstname FROM users WHERE userid IN (SELECT organizer FROM projects)") +
                 (one ? " AND department = ?" : ""),
             params);
    FillList(IDC_CREATOR,
             std::string("SELECT DISTINCT firstname FROM users WHERE userid IN (SELECT manager FROM projects)") +
                 (one ? " AND department = ?" : ""),
             params);
}

// Takes over what was typed, or puts the previous value back if it is negative. With a minimum of
// 5 levels and -3 typed, the message appears, the member returns to 5 and the edit shows 5 again.
void CProjectQueryDlg::OnLeaveRange(int id) {
    const RangeField* field = nullptr;
    for (const auto& f : kRanges)
        if (f.id == id) field = &f;
    if (!field) return;
    const bool whole = id == IDC_MIN_LEVELS || id == IDC_MAX_LEVELS;
    // For an id in kRanges exactly one of the two pointers is set, and level is the one exactly
    // when whole is true; the sign test below relies on this.
    int* level = id == IDC_MIN_LEVELS ? &m_nMinLevels : id == IDC_MAX_LEVELS ? &m_nMaxLevels : nullptr;
    double* real = id == IDC_MIN_HEIGHT  ? &m_fMinHeight
                   : id == IDC_MAX_HEIGHT ? &m_fMaxHeight
                   : id == IDC_MIN_AREA   ? &m_fMinArea
                   : id == IDC_MAX_AREA   ? &m_fMaxArea
                                          : nullptr;
    // Saved now because UpdateData(true) overwrites the members.
    const int oldLevel = level ? *level : 0;
    const double oldReal = real ? *real : 0;
    UpdateData(true);
    const bool negative = whole ? *level < 0 : *real < 0;
    if (negative) {
        ui::MessageBox(this, field->refusal, "提示信息：", ui::MB_OK | ui::MB_ICONINFORMATION);
        if (level) *level = oldLevel;
        if (real) *real = oldReal;
    }
    // Comes after the negative test and before the edits are refreshed, so the user sees the
    // capped number: 2000000000 becomes 1073741824.
    if (id == IDC_MAX_LEVELS && m_nMaxLevels > kMaxQueryLevels) m_nMaxLevels = kMaxQueryLevels;
    UpdateData(false);
}

// Index 0 and the -1 of no selection both fail the test, so either gives an empty string.
std::string CProjectQueryDlg::Choice(int id) const {
    auto* box = Item<ui::ComboBox>(id);
    const int at = box ? box->GetCurSel() : -1;
    return at > 0 ? box->GetLBText(at) : std::string();
}

// Ranges and status group come from the members, so UpdateData(true) has to run before this, as
// OnOK does. The department goes in as its id, the other lists as their text.
helm::ProjectCriteria CProjectQueryDlg::Criteria() {
    helm::ProjectCriteria c;
    auto& departments = *Item<ui::ComboBox>(IDC_DEPARTMENT);
    const int at = departments.GetCurSel();
    c.department = at < 0 ? -1 : static_cast<int>(departments.GetItemData(at));
    c.projectType = Choice(IDC_TYPE);
    c.participant = Choice(IDC_PARTICIPANT);
    c.baseType = Choice(IDC_BASE);
    c.leader = Choice(IDC_LEADER);
    c.creator = Choice(IDC_CREATOR);
    c.builderUnit = Choice(IDC_BUILDER);
    c.structure = Choice(IDC_STRUCT);
    Item<ui::DateTimeCtrl>(IDC_FIRST_DATE)->GetTime(c.first);
    Item<ui::DateTimeCtrl>(IDC_LAST_DATE)->GetTime(c.last);
    c.minLevels = m_nMinLevels;
    c.maxLevels = m_nMaxLevels;
    c.minHeight = m_fMinHeight;
    c.maxHeight = m_fMaxHeight;
    c.minArea = m_fMinArea;
    c.maxArea = m_fMaxArea;
    c.statusGroup = m_nStatusGroup;
    return c;
}

// Does not call the base class's OnOK, which keeps the dialog open. Without a view there is
// nothing to query and it returns at once.
void CProjectQueryDlg::OnOK() {
    CHelmView* view = theApp.m_pHelmView;
    if (!view) return;
    view->m_nQueryKind = 7;
    // A field that does not read as a number has had its message; the query
    // runs with the values last accepted.
    UpdateData(true);
    helm::ProjectClause clause = helm::ProjectQueryClause(Criteria());
    // Text and parameters belong together and must both be in the view before the tree or the view
    // runs the query below.
    view->m_strQueryText = std::move(clause.sql);
    view->m_queryParams = std::move(clause.params);
    if (theApp.m_pLeftView) theApp.m_pLeftView->FillProjectTree();
    else view->QueryProjects();
    // Taken from the list only after the query has run; -1 stands for an empty result. It is set
    // before ShowProject is called.
    theApp.m_nCurProjectId = view->m_arrProjects.empty() ? -1 : static_cast<int>(view->m_arrProjects.front().id);
    view->m_nQueryState = m_nStatusGroup;
    view->ShowProject();
    // The range test protects the index into the four texts when no radio button is selected.
    if (CMainFrame* frame = theApp.GetMainFrame(); frame && m_nStatusGroup >= 0 && m_nStatusGroup < 4)
        frame->SetIdleMessage(kGroupTexts[m_nStatusGroup]);
}

}  // namespace helmapp
