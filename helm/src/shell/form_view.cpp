// The project form view: the current project's record, its members in the
// speciality-by-stage matrix and the list of stages without speciality, the
// member edits and their save, and the single-project status change.
#include <QWidget>
#include <algorithm>
#include <ctime>

#include "admin/catalog_reach.h"
#include "admin/db_connection.h"
#include "admin/lookups.h"
#include "admin/storage_servers.h"
#include "admin/sys_log_dlg.h"
#include "admin/system_settings.h"
#include "adodb/sql.h"
#include "dbops/org/lists.h"
#include "dbops/projects/moved_out.h"
#include "dbops/projects/records.h"
#include "dbops/sql/generic.h"
#include "dbops/sql/statements.h"
#include "dbops/templates/stamp_templates.h"
#include "dbops/text/numbers.h"
#include "dbops/text/trims.h"
#include "people/rights.h"
#include "people/role_lists.h"
#include "people/user_manage_dlg.h"
#include "plans/project_plan_dlg.h"
#include "projects/design_fee_dlg.h"
#include "projects/project_dlg.h"
#include "projects/project_query_dlg.h"
#include "projects/project_records.h"
#include "projects/project_rights_dlg.h"
#include "projects/project_role_dlg.h"
#include "shell/form_view.h"
#include "shell/helm_app.h"
#include "shell/main_frame.h"
#include "shell/resource.h"
#include "ui/message_box.h"
#include "win/gbk.h"

namespace helmapp {
namespace {

using helm::g_dbConnection;
namespace stmt = dbops::stmt;

// What 状态 shows of a stored status.
const char* formStatusText(int status) { return status == 0 ? "进行" : "完成"; }

// Marks a label that the view never looks up again; Create leaves such labels out of m_fields.
constexpr int kStatic = -1;
constexpr const char* kNoProject = "请选择一个工程!";

// The fields of the record, three to a row in this order: the label (with its
// id when the view changes it), the field and the text it shows.
struct RecordField {
    int labelId;
    const char* label;
    int id;
    // A pointer to the view's string member lets clearFields and showFields run over the table, so
    // a new field needs an entry here and no code of its own there.
    std::string CHelmView::*text;
};
// The position in the table decides the place on the form. The child number is the thirteenth
// entry, index 12, and so stands alone in the fifth row, where hiding it leaves no gap between
// other fields.
const RecordField kRecordFields[] = {
    {kStatic, "项目名称：", CHelmView::IDC_PROJECT_NAME, &CHelmView::m_strProjectName},
    {kStatic, "工程编号：", CHelmView::IDC_PRJ_NUMBER, &CHelmView::m_strPrjNumber},
    {kStatic, "立项时间：", CHelmView::IDC_BEGIN_TIME, &CHelmView::m_strBeginTime},
    {CHelmView::IDC_BUILDER_LABEL, "建设单位：", CHelmView::IDC_BUILDER_UNIT,
     &CHelmView::m_strBuilderUnit},
    {kStatic, "工程负责人：", CHelmView::IDC_ORGANIZER, &CHelmView::m_strOrganizer},
    {kStatic, "状    态：", CHelmView::IDC_STATUS, &CHelmView::m_strStatus},
    {kStatic, "工程类型：", CHelmView::IDC_PROJECT_TYPE, &CHelmView::m_strProjectType},
    {kStatic, "基础类型：", CHelmView::IDC_BASE_TYPE, &CHelmView::m_strBaseType},
    {kStatic, "结构质式：", CHelmView::IDC_STRUCT_TYPE, &CHelmView::m_strStructType},
    {kStatic, "创 建 人：", CHelmView::IDC_MANAGER, &CHelmView::m_strManager},
    {kStatic, "所在服务器：", CHelmView::IDC_SERVER, &CHelmView::m_strServer},
    {kStatic, "系统图框：", CHelmView::IDC_SYSTEM_FRAME, &CHelmView::m_strSystemFrame},
    {CHelmView::IDC_CHILD_LABEL, "子项编号：", CHelmView::IDC_CHILD_NUMBER,
     &CHelmView::m_strChildNumber},
};

ui::Rect rectOf(const QWidget* w) {
    const QRect g = w->geometry();
    // QRect::right() is left + width - 1, so the edges are computed from the size to get a right
    // and bottom just past the widget.
    return {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

// A form smaller than its fixed parts gives negative sizes, which become 0 here: a width of 80 -
// 142 = -62 yields an empty rectangle and not a reversed one.
ui::Rect sized(int left, int top, int width, int height) {
    return {left, top, left + std::max(0, width), top + std::max(0, height)};
}

}  // namespace

CHelmView::CHelmView(CHelmDoc* doc) : CHelmPane(doc), m_pApp(&theApp) {
    OnCommand(IDC_BTN_ADD, [this] { OnBtnAdd(); });
    OnCommand(IDC_BTN_SAVE, [this] { OnBtnSave(); });
    OnCommand(IDC_BTN_DELETE, [this] { OnBtnDelete(); });
    OnCommand(IDC_BTN_CANCEL, [this] { OnBtnCancel(); });
    OnCommand(IDC_BTN_PRINT, [this] { OnBtnPrint(); });
    // Both grids share the same handlers, and the captured id tells them which grid sent the
    // notice.
    for (int id : {int(IDC_GRID_MEMBERS), int(IDC_GRID_ROLES)}) {
        OnNotify(id, ui::NM_CLICK, [this, id](ui::NotifyInfo&) { OnGridClick(id); });
        OnNotify(id, ui::NM_DBLCLK,
                 [this, id](ui::NotifyInfo& n) { OnGridDblClick(id, n.row, n.column); });
        OnNotify(id, ui::GVN_SELCHANGED,
                 [this, id](ui::NotifyInfo& n) { OnGridSelChanged(id, n.row, n.column); });
    }
    OnNotify(IDC_GRID_MEMBERS, ui::GVN_ENDLABELEDIT, [this](ui::NotifyInfo&) { OnGridEndEdit(); });

    OnCommand(ID_PROJECT_ADD, [this] { OnProjectAdd(); });
    OnCommand(ID_PROJECT_STATUS, [this] { OnProjectStatus(); });
    OnCommand(ID_PROJECT_DELETE, [] {});  // deleting is the tree's
    OnCommand(ID_USER_MANAGE, [this] { OnUserManage(); });
    OnCommand(ID_PROJECT_ROLE, [this] { OnProjectRoleManage(); });
    OnCommand(ID_PROJECT_MODIFY, [this] { OnProjectModify(); });
    OnCommand(ID_PROJECT_QUERY, [this] { OnProjectQuery(); });
    OnCommand(ID_DESIGN_FEE, [this] { OnDesignFee(); });
    OnCommand(ID_PROJECT_PLAN, [this] { OnProjectPlan(); });
    OnCommand(32821, [this] { OnRightsLikeCurrent(); });
    OnCommand(ID_PROJECT_RIGHTS, [this] { OnProjectRights(); });
}

CHelmView::~CHelmView() = default;

// Builds the controls in stacking order, then places them. The fields must exist before
// placeRecordFields, and the grids and buttons before ArrangeControls, which moves them all.
bool CHelmView::Create(QWidget* parent) {
    QWidget* form = AttachForm(parent);

    // The group boxes first, so the fields lie above them.
    m_groupRecord = std::make_unique<ui::Button>();
    m_groupRecord->Create(*this, IDC_GROUP_RECORD, "项目资料", ui::BS_GROUPBOX);
    m_groupRecord->MoveWindow(sized(5, 2, 600, 136));
    m_groupMembers = std::make_unique<ui::Button>();
    m_groupMembers->Create(*this, IDC_GROUP_MEMBERS, "任务安排", ui::BS_GROUPBOX);
    m_groupMembers->MoveWindow(sized(5, 142, 600, 200));

    for (const RecordField& f : kRecordFields) {
        auto label = std::make_unique<ui::Static>();
        label->Create(*this, f.labelId, f.label);
        auto field = std::make_unique<ui::Static>();
        field->Create(*this, f.id);
        m_fields[f.id] = field.get();
        if (f.labelId != kStatic) m_fields[f.labelId] = label.get();
        // Labels are collected in table order, as placeRecordFields pairs label i with entry i of
        // kRecordFields.
        m_recordLabels.push_back(label.get());
        // Moving the owner into m_statics does not move the control itself, so the plain pointers
        // kept in m_fields and m_recordLabels stay valid as long as m_statics holds it.
        m_statics.push_back(std::move(label));
        m_statics.push_back(std::move(field));
    }
    placeRecordFields();
    // The child number stays hidden until OnInitialUpdate finds that this catalog has one.
    m_fields[IDC_CHILD_LABEL]->ShowWindow(ui::SW_HIDE);
    m_fields[IDC_CHILD_NUMBER]->ShowWindow(ui::SW_HIDE);

    m_gridMembers.Create(*this, IDC_GRID_MEMBERS);
    m_gridRoles.Create(*this, IDC_GRID_ROLES);
    // Names reach the stage list through the user chooser only: each name
    // there stays with its user's id.
    m_gridRoles.SetEditable(false);

    m_btnAdd.Create(*this, IDC_BTN_ADD, "添加");
    m_btnDelete.Create(*this, IDC_BTN_DELETE, "删除");
    m_btnSave.Create(*this, IDC_BTN_SAVE, "保存");
    m_btnCancel.Create(*this, IDC_BTN_CANCEL, "取消");
    // Nothing is selected or edited yet. OnGridSelChanged enables adding and deleting, and
    // enableEditing the other two.
    for (ui::Button* b : {&m_btnAdd, &m_btnDelete, &m_btnSave, &m_btnCancel})
        b->EnableWindow(false);
    m_btnPrint.Create(*this, IDC_BTN_PRINT, "打印");
    m_btnPrint.ShowWindow(ui::SW_HIDE);
    m_btnLoad = std::make_unique<ui::Button>();
    m_btnLoad->Create(*this, IDC_BTN_LOAD, "载入");
    m_btnLoad->ShowWindow(ui::SW_HIDE);

    // Resizes and the Delete key of the form and its grids reach the view.
    ForwardFormEvents(
        form, [this] { OnSize(); }, [this] { OnKeyDown(kKeyDelete); },
        {m_gridMembers.widget(), m_gridRoles.widget()});
    ArrangeControls();
    return true;
}

void CHelmView::OnInitialUpdate() {
    ArrangeControls();
    Invalidate();
    if (m_pApp->m_nCurProjectId == -1) {
        m_btnDelete.EnableWindow(false);
        m_btnSave.EnableWindow(false);
    }
    if (helm::hasPrjChildNumber() == 1) {
        m_fields[IDC_CHILD_LABEL]->ShowWindow(ui::SW_SHOW);
        m_fields[IDC_CHILD_NUMBER]->ShowWindow(ui::SW_SHOW);
    }
    std::string label = "建设单位";
    // The label's wording can be set in the attributes table, where the row with the lowest id
    // wins. A failed read or an empty result keeps the built-in wording.
    std::vector<std::string> names;
    if (g_dbConnection.GetFieldsValues(
            1, "SELECT name FROM attributes WHERE required = 4 ORDER BY id", names) &&
        !names.empty())
        label = names.front();
    m_fields[IDC_BUILDER_LABEL]->SetWindowText(label + "：");
}

void CHelmView::OnSize() {
    // A resize can arrive while the form is still being built, before the grids have windows to
    // move.
    if (!m_gridMembers.IsWindow()) return;
    ArrangeControls();
    Invalidate();
}

void CHelmView::OnKeyDown(int key) {
    if (key == kKeyDelete) OnBtnDelete();
}

// ---------------------------------------------------------------- lists

void CHelmView::LoadUserLists() {
    // Without a connection the lists are emptied, whereas a read that is refused on an open
    // connection keeps the old ones.
    if (!g_dbConnection.EnsureOpen()) {
        m_arrUsers.clear();
        m_strUserNames.clear();
        m_strSpecialties.clear();
        return;
    }
    // The mark has to be taken before the first read, so that the test below covers both queries.
    // Their results stay in locals until then, and the three lists are replaced together or not at
    // all.
    const uint64_t mark = helm::FailureMark();
    dbops::Conn c = g_dbConnection.Use();
    const auto users = stmt::Rows(c,
                                  "SELECT userid, firstname FROM users WHERE specialty = 0 ORDER BY " +
                                      adodb::sql::GbkOrder(c.engine(), "firstname"),
                                  {}, 2);
    std::vector<dbops::IdNameItem> specialties;
    dbops::getSpecialities(c, specialties);
    // A catalog that cannot answer leaves the lists as they were.
    if (helm::ReadRefusedSince(mark)) return;
    m_arrUsers.clear();
    m_strUserNames.clear();
    m_strSpecialties.clear();
    if (users) {
        for (const stmt::Row& r : *users) {
            m_arrUsers.push_back({stmt::IntOf(r[0]), stmt::Text(r[1])});
            // Names and users are filled in the same order, so an index fits both here.
            // chooseUsers later appends to m_arrUsers alone, which breaks no index already handed
            // out.
            m_strUserNames.push_back(stmt::Text(r[1]));
        }
    }
    for (const dbops::IdNameItem& s : specialties) m_strSpecialties.push_back(s.name);
}

// m_membersLoaded keeps the state this read found; OnBtnSave hands it back so the write can notice
// another workstation's change.
void CHelmView::LoadMembers() { helm::getProjectMembers(m_pApp->m_nCurProjectId, m_arrMembers, &m_membersLoaded); }

// ---------------------------------------------------------------- record

void CHelmView::clearFields() {
    for (const RecordField& f : kRecordFields) (this->*f.text).clear();
}

void CHelmView::showFields() {
    for (const RecordField& f : kRecordFields) m_fields[f.id]->SetWindowText(this->*f.text);
    // Column widths depend on the texts just set, so placing comes last.
    placeRecordFields();
}

// Three columns of label and field: a column is as wide as its widest label
// and its widest text with a little room after it (at least 80 and 115
// pixels), and the next starts after it, so a long value (a server's address
// with its name) never runs under the label beside it.
void CHelmView::placeRecordFields() {
    constexpr int kColumns = 3;
    int labelWidth[kColumns] = {80, 80, 80}, fieldWidth[kColumns] = {115, 115, 115};
    const size_t n = std::size(kRecordFields);
    for (size_t i = 0; i < n && i < m_recordLabels.size(); ++i) {
        const size_t col = i % kColumns;
        labelWidth[col] = std::max(labelWidth[col], m_recordLabels[i]->widget()->sizeHint().width());
        // The ten pixels are the room left after the text. A text of 150 gives a field of 160,
        // while one of 90 gives 100 and stays at the minimum of 115.
        fieldWidth[col] =
            std::max(fieldWidth[col], m_fields[kRecordFields[i].id]->widget()->sizeHint().width() + 10);
    }
    int left[kColumns] = {15};
    // With all columns at their minimum they start at 15, 215 and 415, each 80 + 115 + 5 after the
    // one before.
    for (int c = 1; c < kColumns; ++c) left[c] = left[c - 1] + labelWidth[c - 1] + fieldWidth[c - 1] + 5;
    for (size_t i = 0; i < n && i < m_recordLabels.size(); ++i) {
        const size_t col = i % kColumns;
        // Rows are 22 pixels apart from 22 down: index 4 lies in the second row at 44, index 12 in
        // the fifth at 110.
        const int y = 22 + static_cast<int>(i / kColumns) * 22;
        m_recordLabels[i]->MoveWindow(sized(left[col], y, labelWidth[col], 20));
        m_fields[kRecordFields[i].id]->MoveWindow(sized(left[col] + labelWidth[col], y, fieldWidth[col], 20));
    }
}

// Reads what the control displays, not the string member behind it. An id that is not in m_fields
// gives an empty text.
std::string CHelmView::FieldText(int id) const {
    auto it = m_fields.find(id);
    return it == m_fields.end() ? std::string() : it->second->GetWindowText();
}

// Reads and shows the current project in two phases, first all main reads into locals, then the
// change of the view. False means that a read was refused and nothing shown has changed. True
// means that the view was redrawn, which includes the case of a missing record, where everything
// is blanked.
bool CHelmView::ShowProject() {
    const int project = m_pApp->m_nCurProjectId;
    // Read before anything shown changes: a catalog that cannot answer
    // leaves the view showing what it showed.
    const uint64_t mark = helm::FailureMark();
    // Without a project the right is not asked for at all. Any answer other than 1 counts as no
    // right to edit.
    const bool mayEdit = project != -1 && helm::checkPrjFunRight2(project, helm::g_sysSettings.m_nUserId,
                                                                  helm::rights::kProjectModify) == 1;
    std::vector<helm::AssignItem> members;
    dbops::LoadedRecord membersLoaded;
    helm::getProjectMembers(project, members, &membersLoaded);
    const bool child = helm::hasPrjChildNumber() == 1;
    std::vector<std::string> v;
    // The values are used by position further down, so a column added in the middle shifts every
    // index after it. The child number is asked for only where the catalog has it, and goes last
    // for that reason.
    const bool read = g_dbConnection.GetAllFieldsValue(
        std::string("SELECT name, prjnumber, pstatus, manager, begintime, builderunit, organizer, "
                    "type, charge, nocharge, uplevels, downlevels, upfloor, downfloor, uparea, "
                    "downarea, marks, basetype, structtype") +
            (child ? ", prjchildnumber" : "") + " FROM projects WHERE id = ?",
        v, {project});
    if (helm::ReadRefusedSince(mark)) return false;

    if (project == -1) {
        m_btnDelete.EnableWindow(false);
        m_btnSave.EnableWindow(false);
    } else {
        // Without the modify right the buttons are hidden as well as disabled, so
        // IsSaveButtonActive cannot answer true. Adding and deleting come back with the next
        // selection.
        for (ui::Button* b : {&m_btnAdd, &m_btnDelete, &m_btnSave, &m_btnCancel}) {
            b->ShowWindow(mayEdit ? ui::SW_SHOW : ui::SW_HIDE);
            b->EnableWindow(false);
        }
    }
    // From here on the view changes. The members and the state they were loaded in are replaced
    // together, as a save compares one against the other.
    m_arrMembers = std::move(members);
    m_membersLoaded = std::move(membersLoaded);
    m_nEditRow = m_nEditCol = -1;
    CHelmView2* stats = m_pApp->GetMainFrame() ? m_pApp->GetMainFrame()->GetView2() : nullptr;
    // The count is tested before any index is used: 19 columns, or 20 with the child number. A
    // project that no longer exists, or the id -1, is expected to end here too.
    if (!read || v.size() != (child ? 20u : 19u)) {
        // No stale values: the record and every member cell go.
        clearFields();
        m_arrMembers.clear();
        m_grids.Clear();
        m_gridMembers.Refresh();
        m_gridRoles.ShowWindow(ui::SW_HIDE);
        // The stage list has just been hidden, and the matrix takes over its width.
        ArrangeControls();
        if (stats) stats->Refresh();
        showFields();
        return true;
    }
    m_strProjectName = v[0];
    m_strPrjNumber = v[1];
    m_strBuilderUnit = v[5];
    // Each looked-up text is cleared first, so that a lookup that fills in nothing cannot leave
    // the previous project's value on show.
    m_strOrganizer.clear();
    helm::getUserName(dbops::AtoiLike(v[6]), m_strOrganizer);
    {
        dbops::Conn c = dbops::Conn::PerCall();
        m_strProjectType.clear();
        m_strBaseType.clear();
        m_strStructType.clear();
        dbops::getProjectTypename(c, dbops::AtoiLike(v[7]), m_strProjectType);
        dbops::getBasetypeName(c, dbops::AtoiLike(v[17]), m_strBaseType);
        dbops::getStructtypeName(c, dbops::AtoiLike(v[18]), m_strStructType);
        m_strSystemFrame.clear();
        if (!dbops::getStampName(c, project, m_strSystemFrame)) m_strSystemFrame.clear();
    }
    m_strBeginTime = v[4];
    m_strStatus = formStatusText(dbops::AtoiLike(v[2]));
    if (child) m_strChildNumber = v[19];
    m_strManager.clear();
    helm::getUserName(dbops::AtoiLike(v[3]), m_strManager);
    m_strServer.clear();
    helm::getDbLinkName(project, m_strServer);

    showFields();
    // The cells are drawn from m_arrMembers, which was replaced above, so edits that were not
    // saved are gone after this.
    FillMemberGrids();
    if (stats) stats->Refresh();
    return true;
}

// ---------------------------------------------------------------- member grids

std::vector<dbops::IdNameItem> CHelmView::CellUsers(int gridId, int row, int col) const {
    return m_grids.CellUsers(gridId, row, col);
}

void CHelmView::FillMemberGrids() {
    ui::GridCtrl& g = m_gridMembers;
    // Both grids are filled from m_arrMembers, the matrix here and the stage list through
    // FillRoleGrid. ArrangeControls must follow, because FillRoleGrid decides whether the stage
    // list takes up room.
    m_grids.FillMatrix(m_arrMembers);
    g.AutoSizeColumns();
    g.SetGridLines(true);
    g.Refresh();

    FillRoleGrid();
    ArrangeControls();
}

void CHelmView::FillRoleGrid() {
    // Made visible before filling and hidden again when FillList reports nothing to show, so a
    // list hidden for one project returns for the next.
    m_gridRoles.ShowWindow(ui::SW_SHOW);
    if (!m_grids.FillList(m_arrMembers, 80, 50)) {
        m_gridRoles.ShowWindow(ui::SW_HIDE);
        return;
    }
    m_gridRoles.Refresh();
}

// Stretches both group boxes to the form's right edge, and the lower one to its bottom as well.
// The grids and the button column are then placed inside the lower box, so the order of the moves
// matters.
void CHelmView::ArrangeControls() {
    QWidget* form = widget();
    if (!form || !m_groupRecord || !m_groupMembers) return;
    const int right = form->width() - 5, bottom = form->height() - 2;
    const ui::Rect record = rectOf(m_groupRecord->widget());
    m_groupRecord->MoveWindow(
        {record.left, record.top, std::max(record.left, right), record.bottom});
    ui::Rect box = rectOf(m_groupMembers->widget());
    box = {box.left, box.top, std::max(box.left, right), std::max(box.top, bottom)};
    m_groupMembers->MoveWindow(box);

    const int left = box.left + 2, top = box.top + 15;
    // The 61 pixels are kept for the buttons. In a box 600 wide, 539 remain: 397 for the matrix, a
    // gap of 2 and 140 for the stage list. The buttons follow 5 pixels later, each 50 wide.
    const int width = box.Width() - 61, height = box.Height() - 17;
    if (m_gridRoles.IsWindowVisible()) {
        m_gridMembers.MoveWindow(sized(left, top, width - 142, height));
        m_gridRoles.MoveWindow(sized(left + width - 140, top, 140, height));
    } else {
        m_gridMembers.MoveWindow(sized(left, top, width, height));
    }
    int y = top;
    for (ui::Button* b : {&m_btnAdd, &m_btnDelete, &m_btnSave, &m_btnCancel}) {
        b->MoveWindow(sized(left + std::max(0, width) + 5, y, 50, 20));
        y += 22;
    }
}

// ---------------------------------------------------------------- editing

void CHelmView::enableEditing(bool saveAndCancel) {
    m_btnSave.EnableWindow(saveAndCancel);
    m_btnCancel.EnableWindow(saveAndCancel);
}

// Serves as the view's sign of unsaved edits: typing, choosing and deleting all end in
// enableEditing(true), while a save, a cancel or a reload turns the button off.
bool CHelmView::IsSaveButtonActive() const {
    return m_btnSave.IsWindowVisible() && m_btnSave.IsWindowEnabled();
}

void CHelmView::ShowStoredProject(int projectId) {
    // Reloads when the project is the one on show and nothing is waiting to be saved, as
    // ShowProject would discard the edits.
    if (m_pApp->m_nCurProjectId == projectId && projectId != -1 && !IsSaveButtonActive()) ShowProject();
}

void CHelmView::OnGridClick(int gridId) {
    // The other grid lets go of its selection and its focus cell, so the
    // buttons act on the grid clicked last.
    ui::GridCtrl& other = grid(gridId == IDC_GRID_MEMBERS ? IDC_GRID_ROLES : IDC_GRID_MEMBERS);
    other.ClearSelection();
    other.SetFocusCell(-1, -1);
}

void CHelmView::OnGridSelChanged(int gridId, int row, int col) {
    m_nSelRow = row;
    m_nSelCol = col;
    ui::GridCtrl& g = grid(gridId);
    if (g.IsValid(row, col) && (row != m_nEditRow || col != m_nEditCol)) {
        m_nEditRow = row;
        m_nEditCol = col;
    }
    const bool text = !dbops::TrimWhiteSpace(g.GetItemText(row, col)).empty();
    // Deleting is offered for a cell with text, and also while either grid has selected cells,
    // since a selection can span more than the current cell.
    m_btnDelete.EnableWindow(text || m_gridMembers.GetSelectedCount() > 0 ||
                             m_gridRoles.GetSelectedCount() > 0);
    m_btnAdd.EnableWindow(true);
}

void CHelmView::OnGridDblClick(int gridId, int row, int col) {
    chooseUsers(gridId, row, col, true);
}

// Typing is possible in the matrix alone, so this is the one end-of-edit notice the view listens
// to.
void CHelmView::OnGridEndEdit() { enableEditing(true); }

void CHelmView::OnBtnAdd() {
    int gridId = IDC_GRID_MEMBERS;
    // The matrix is asked first. That finds the right grid because OnGridClick takes the focus
    // cell away from the grid not clicked.
    ui::CellID cell = m_gridMembers.GetFocusCell();
    if (!cell.IsValid()) {
        gridId = IDC_GRID_ROLES;
        cell = m_gridRoles.GetFocusCell();
    }
    if (!cell.IsValid()) return;
    chooseUsers(gridId, cell.row, cell.col, false);
}

// Common end of the add button and the double click. The chosen users go into the grid cell and
// not yet into the catalog; saving is a step of its own.
void CHelmView::chooseUsers(int gridId, int row, int col, bool fromDoubleClick) {
    // Heading cells and others that hold no users are passed over without a message.
    if (!m_grids.IsUserCell(gridId, row, col)) return;
    const int project = m_pApp->m_nCurProjectId;
    if (project == -1) {
        ui::AfxMessageBox(kNoProject);
        return;
    }
    ui::GridCtrl& g = grid(gridId);
    if (const auto chosen = m_grids.PickCellUsers(gridId, row, col,
                                                  dbops::TrimWhiteSpace(g.GetItemText(row, 0)),
                                                  project, fromDoubleClick, true)) {
        // Picked users are appended without a test for duplicates, so one id can occur several
        // times in m_arrUsers.
        for (const dbops::IdNameItem& u : *chosen) m_arrUsers.push_back({u.id, u.name});
        enableEditing(true);
    }
    g.Refresh();
    // Runs after a cancelled choice as well, so the delete button always follows the text the cell
    // now has.
    m_btnDelete.EnableWindow(!dbops::TrimWhiteSpace(g.GetItemText(row, col)).empty());
}

// Reached from the button and from the Delete key. Cells are emptied on screen and the change is
// stored by a later save; until then a cancel can still redraw them.
void CHelmView::OnBtnDelete() {
    const bool matrix = m_gridMembers.GetSelectedCount() > 0;
    if (!matrix && m_gridRoles.GetSelectedCount() == 0) {
        ui::MessageBox(this, "未选择记录，无法删除！", "", ui::MB_OK);
        return;
    }
    // When both grids have a selection the matrix wins, and the stage list is left as it is.
    const int gridId = matrix ? IDC_GRID_MEMBERS : IDC_GRID_ROLES;
    ui::GridCtrl& g = grid(gridId);
    m_grids.ClearSelectedCells(gridId);
    g.Refresh();
    enableEditing(true);
    m_btnDelete.EnableWindow(false);
    m_btnSave.SetFocus();
}

void CHelmView::OnBtnCancel() {
    // Editing a cell leaves m_arrMembers alone, so drawing the grids from it again takes the edits
    // back without reading the catalog.
    FillMemberGrids();
    enableEditing(false);
}

void CHelmView::CollectMembers() {
    const int project = m_pApp->m_nCurProjectId;
    // Replaces the loaded members with what the grids hold now. m_membersLoaded is left untouched,
    // as the save still needs the state before the edits.
    m_arrMembers = m_grids.Collect(project, project);
}

// Collects the grids, writes them against the state last loaded, and shows the stored record
// again. The reload also renews m_membersLoaded; without it the next save would compare against a
// state that this one has replaced.
void CHelmView::OnBtnSave() {
    if (m_pApp->m_nCurProjectId == -1) return;
    ui::WaitCursor wait;
    CollectMembers();
    // Taken before the write, so that the failure text is chosen by what went wrong during this
    // save and not by an earlier failure.
    const uint64_t mark = helm::FailureMark();
    const dbops::RowCheck stored =
        helm::writeProjectMembers(m_pApp->m_nCurProjectId, m_strProjectName, m_arrMembers, m_membersLoaded);
    // Refused, the grids show what is stored and the next save starts from it.
    if (stored == dbops::RowCheck::Changed) {
        helm::TellRecordChanged(this, "提示", [this] { ShowStoredRecord(); });
        return;
    }
    // Unchanged is the success case: the stored rows were still as loaded and the write went
    // through. On any other result the edits stay in the grids and the save button stays active
    // for another try.
    if (stored != dbops::RowCheck::Unchanged) {
        ui::MessageBox(this, helm::WriteFailureText(mark, "数据库操作失败!"), "提示",
                       ui::MB_OK | ui::MB_ICONEXCLAMATION);
        return;
    }
    ShowStoredRecord();
    ui::MessageBox(this, "保存成功！", "", ui::MB_OK | ui::MB_ICONINFORMATION);
    // Needed although ShowProject turns the buttons off, because the reload may have been refused
    // and have taken the path that leaves them alone.
    enableEditing(false);
}

void CHelmView::ShowStoredRecord() {
    // The whole record as stored, another workstation's changes of its
    // fields included; 添加 stays as it was.
    const bool adding = m_btnAdd.IsWindowEnabled();
    if (ShowProject()) {
        m_btnAdd.EnableWindow(adding);
    } else {
        // The full record could not be read, so the members alone are tried and the fields keep
        // what they show.
        LoadMembers();
        FillMemberGrids();
    }
}

// The member matrix on paper under the project's header; the button stays hidden.
void CHelmView::OnBtnPrint() {
    char today[64] = {};
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    // The date takes the form of the program's current C locale, so its order and separators can
    // vary.
    std::strftime(today, sizeof today, "%x", &local);
    m_gridMembers.SetTitle("项目编号:" + m_strPrjNumber + "  项目名称:" + m_strProjectName + "  创 建 人:" + m_strManager +
                           "  打印日期:" + today);
    m_gridMembers.Print(this);
}

// ---------------------------------------------------------------- commands

void CHelmView::OnProjectStatus(std::optional<int> from) {
    // Kept in a local because the current project is reset at the end, while the write and the
    // callback below need its id.
    const int project = m_pApp->m_nCurProjectId;
    int stored = 0;
    // A caller that already knows the status passes it in, and the change is then checked against
    // that value. Otherwise the stored one is read now, and a failed read ends the command before
    // anything is written.
    if (from) {
        stored = *from;
    } else if (!ReadProjectPStatus(project, stored)) {
        ui::MessageBox(this, kNoProjectStatus, "项目管理", ui::MB_OK | ui::MB_ICONINFORMATION);
        return;
    }
    // Any status other than 0 counts as finished and goes back to 0, the same split that
    // formStatusText makes.
    const int status = stored == 0 ? 1 : 0;
    // Never a toggle of what another workstation stored since: that status
    // refuses the change.
    switch (helm::changePrjStates(project, stored, {project}, status)) {
    case dbops::RowCheck::Unchanged:
        // Set before the log entry, whose wording includes the new status text.
        m_strStatus = formStatusText(status);
        helm::g_sysSettings.WriteProjLogAsUser(m_strProjectName,
                                               "修改项目为" + m_strStatus + "状态", "成功");
        m_fields[IDC_STATUS]->SetWindowText(m_strStatus);
        break;
    case dbops::RowCheck::Changed:
        helm::TellRecordChanged(this, "项目管理", [&] { ShowStoredStatus(project); });
        break;
    case dbops::RowCheck::Failed:
        // The catalog keeps a moved-out project as it is.
        if (dbops::RefusedAsMovedOut())
            ui::MessageBox(this, dbops::kMovedOutRefusal, "项目管理", ui::MB_OK | ui::MB_ICONINFORMATION);
        break;
    }
    if (m_pApp->m_pLeftView) m_pApp->m_pLeftView->FillProjectTree();
    // Applies after a refused or failed change too: no project is current any more, and commands
    // that need one wait for a new choice in the tree.
    m_pApp->m_nCurProjectId = -1;
}

void CHelmView::ShowStoredStatus(int project) {
    int stored = 0;
    // A status that cannot be read leaves the one on show, and no other field is touched in either
    // case.
    if (!ReadProjectPStatus(project, stored)) return;
    m_strStatus = formStatusText(stored);
    m_fields[IDC_STATUS]->SetWindowText(m_strStatus);
}

// The dialogs of these commands come with the user, project and plan
// management; the form view's own part is the check before them.
void CHelmView::OnProjectAdd() {
    CProjectDlg dlg(this);
    dlg.DoModal();
}
void CHelmView::OnProjectModify() {
    // Returns without a message, unlike the plan and rights commands, which tell the user to
    // choose a project.
    if (m_pApp->m_nCurProjectId == -1) return;
    CProjectDlg dlg(this);
    dlg.m_bModify = true;
    dlg.m_projectId = m_pApp->m_nCurProjectId;
    dlg.DoModal();
}
void CHelmView::OnProjectQuery() {
    // An answer below 1 stops the command, whatever the reason for it.
    if (helm::checkUserRight(helm::g_sysSettings.m_nUserId, helm::rights::kProjectQuery) < 1) return;
    CProjectQueryDlg dlg(this);
    dlg.DoModal();
}
void CHelmView::OnDesignFee() {
    if (m_pApp->m_nCurProjectId == -1) return;
    CDesignFeeDlg dlg(this);
    dlg.m_projectId = m_pApp->m_nCurProjectId;
    dlg.DoModal();
}
void CHelmView::ShowProjectLog() {
    // The log is opened by the project's name as the form holds it, not by its id.
    CSysLogDlg dlg(nullptr, kProjectLogKind, m_strProjectName.c_str());
    dlg.DoModal();
}

void CHelmView::OnProjectPlan() {
    if (m_pApp->m_nCurProjectId == -1) {
        ui::AfxMessageBox(kNoProject);
        return;
    }
    CProjectPlanDlg dlg(this);
    dlg.m_projectId = m_pApp->m_nCurProjectId;
    dlg.DoModal();
}
void CHelmView::OnRightsLikeCurrent() {
    if (m_pApp->m_nCurProjectId == -1) ui::AfxMessageBox(kNoProject);
}
void CHelmView::OnProjectRights() {
    if (m_pApp->m_nCurProjectId == -1) {
        ui::AfxMessageBox(kNoProject);
        return;
    }
    CProjectRightsDlg dlg;
    dlg.m_projectId = m_pApp->m_nCurProjectId;
    dlg.DoModal();
}

void CHelmView::OnUserManage() {
    // The mark precedes the check of the right, so that ToldCatalogLost can judge whether a
    // failure happened during it. A plain refusal ends the command without opening the dialog.
    const uint64_t mark = helm::FailureMark();
    if (helm::checkUserRight(helm::g_sysSettings.m_nUserId, helm::rights::kUserManage) < 1) {
        // A right that could not be read for want of the server is no refusal.
        helm::ToldCatalogLost(mark);
        return;
    }
    CUserManageDlg dlg;
    dlg.DoModal();
}

void CHelmView::OnProjectRoleManage() {
    // Same order as in OnUserManage: mark, check, then the dialog for a user whose right was read
    // and found.
    const uint64_t mark = helm::FailureMark();
    if (helm::checkUserRight(helm::g_sysSettings.m_nUserId, helm::rights::kProjectRoleManage) < 1) {
        // A right that could not be read for want of the server is no refusal.
        helm::ToldCatalogLost(mark);
        return;
    }
    CProjectRoleDlg dlg(this);
    dlg.DoModal();
}

}  // namespace helmapp
