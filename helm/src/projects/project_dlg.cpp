#include "projects/project_dlg.h"
#include "admin/catalog_reach.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstdio>
#include <optional>
#include <type_traits>
#include <cstdlib>
#include <vector>

#include "admin/lookups.h"
#include "admin/storage_servers.h"
#include "admin/system_settings.h"
#include "dbops/projects/tree.h"
#include "dbops/servers/storage_servers.h"
#include "dbops/sql/conn.h"
#include "people/rights.h"
#include "projects/project_fees.h"
#include "projects/project_records.h"
#include "projects/project_stamp_dlg.h"
#include "projects/select_project_dlg.h"
#include "shell/form_view.h"
#include "shell/helm_app.h"
#include "shell/left_view.h"
#include "shell/resource.h"
#include "ui/controls.h"
#include "ui/message_box.h"
#include "ui/tree_ctrl.h"
#include "ui/typed_number.h"

namespace helmapp {

namespace {

// A box of a number that may be unset: unset shows an empty box, and an
// empty box (blanks only) reads back unset instead of 0.
bool emptyBox(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }
int boxValue(int v) { return v; }
double boxValue(float v) { return helm::SizeAsShown(v); }
template <class T>
void optionalNumber(ui::DataExchange& dx, int id, std::optional<T>& value) {
    if (dx.saving() ? emptyBox(dx.dialog().GetDlgItemText(id)) : !value) {
        if (!dx.saving()) dx.dialog().SetDlgItemText(id, "");
        value.reset();
        return;
    }
    auto v = boxValue(value.value_or(T{}));
    dx.Text(id, v);
    // Heights and areas are held in single precision: beyond it they would be stored infinite.
    if constexpr (std::is_same_v<T, float>) dx.MinMaxDouble(v, -FLT_MAX, FLT_MAX);
    if (!dx.failed()) value = static_cast<T>(v);
}

// The document flags, one check box per byte of marks: a save rewrites only
// the flags the user ticked or cleared, so bytes nobody touched (an unset
// text, or one that holds no flags) stay as stored. A flag set on a text that
// holds no flags gives the seven flags the boxes show.
void exchangeFlags(ui::DataExchange& dx, std::string& marks) {
    auto isFlag = [](char c) { return c == '0' || c == '1'; };
    const bool flags = std::all_of(marks.begin(), marks.begin() + static_cast<long>(std::min<size_t>(marks.size(), 7)), isFlag);
    std::string boxes(7, '0');
    bool touched = false;
    for (size_t i = 0; i < 7; ++i) {
        const bool was = i < marks.size() && marks[i] == '1';
        bool on = was;
        dx.Check(CProjectDlg::IDC_FLAG_FIRST + static_cast<int>(i), on);
        boxes[i] = on ? '1' : '0';
        touched = touched || on != was;
    }
    if (!dx.saving() || !touched) return;
    if (!flags) {
        marks = boxes;
        return;
    }
    if (marks.size() < 7) marks.resize(7, '0');
    marks.replace(0, 7, boxes);
}

// The edits whose negative entry is refused, with the total they add up to.
struct SizeField {
    int id, total, other;
    bool whole;
    const char* refusal;
};
constexpr SizeField kSizes[] = {
    {CProjectDlg::IDC_UP_LEVELS, CProjectDlg::IDC_LEVELS, CProjectDlg::IDC_DOWN_LEVELS, true, "上层数不能小于0!"},
    {CProjectDlg::IDC_DOWN_LEVELS, CProjectDlg::IDC_LEVELS, CProjectDlg::IDC_UP_LEVELS, true, "下层数不能小于0!"},
    {CProjectDlg::IDC_UP_FLOOR, CProjectDlg::IDC_FLOOR, CProjectDlg::IDC_DOWN_FLOOR, false, "上楼高不能小于0!"},
    {CProjectDlg::IDC_DOWN_FLOOR, CProjectDlg::IDC_FLOOR, CProjectDlg::IDC_UP_FLOOR, false, "下楼高不能小于0!"},
    {CProjectDlg::IDC_UP_AREA, CProjectDlg::IDC_AREA, CProjectDlg::IDC_DOWN_AREA, false, "上面积不能小于0!"},
    {CProjectDlg::IDC_DOWN_AREA, CProjectDlg::IDC_AREA, CProjectDlg::IDC_UP_AREA, false, "下面积不能小于0!"},
};
constexpr int kMaxLevels = 536870912;
constexpr const char* kInfo = "提示信息：";

std::string numberText(double v, bool whole) {
    return whole ? std::to_string(static_cast<long long>(v)) : helm::FeeText(v);
}

// A storey count as the data exchange reads it (an int), a height or area as
// its single-precision field holds it.
std::optional<double> sizeOf(const std::string& text, bool whole) {
    if (whole) {
        const std::optional<long long> n = ui::ReadTypedInteger(text, INT_MIN, INT_MAX);
        return n ? std::optional<double>(double(*n)) : std::nullopt;
    }
    return ui::ReadTypedNumber(text, -FLT_MAX, FLT_MAX);
}

constexpr const char* kFlags[] = {"合同", "批文", "规划红线", "建筑红线", "地质资料", "结构计算", "预算书"};

// A combo box's empty prefix would select its first entry: an unset name
// shows no entry and reads back empty.
void optionalName(ui::DataExchange& dx, int id, std::string& value) {
    auto* box = dx.saving() || !value.empty() ? nullptr : dx.dialog().Item<ui::ComboBox>(id);
    if (box) box->SetCurSel(-1);
    else dx.CBString(id, value);
}

}  // namespace

CProjectDlg::CProjectDlg(ui::Wnd* parent) : Dialog("CProjectDlg", "添加新项目", parent) {}

void CProjectDlg::CreateControls() {
    auto* lay = new QVBoxLayout(widget());
    auto* basics = new QGroupBox("工程基本资料");
    auto* b = new QGridLayout(basics);
    auto field = [&](QGridLayout* g, int row, int col, int labelId, const char* label, QWidget* w) {
        g->addWidget(Add<ui::Static>(labelId, label).widget(), row, col * 2);
        g->addWidget(w, row, col * 2 + 1);
    };
    field(b, 0, 0, 0, "工程编号：", Add<ui::Edit>(IDC_NUMBER).widget());
    field(b, 0, 1, 0, "项目名称：", Add<ui::Edit>(IDC_NAME).widget());
    field(b, 0, 2, IDC_BUILDER_LABEL, "建设单位：", Add<ui::Edit>(IDC_BUILDER).widget());
    constexpr unsigned kSorted = ui::CBS_DROPDOWNLIST | ui::CBS_SORT;
    field(b, 1, 0, 0, "工程负责人：", Add<ui::ComboBox>(IDC_LEADER, kSorted).widget());
    field(b, 1, 1, 0, "工程类型：", Add<ui::ComboBox>(IDC_TYPE, kSorted).widget());
    field(b, 1, 2, 0, "基础类型：", Add<ui::ComboBox>(IDC_BASE, kSorted).widget());
    field(b, 1, 3, 0, "结构质式：", Add<ui::ComboBox>(IDC_STRUCT, kSorted).widget());
    lay->addWidget(basics);

    auto* others = new QGroupBox("其它");
    auto* o = new QHBoxLayout(others);
    for (int i = 0; i < 7; ++i)
        o->addWidget(Add<ui::Button>(IDC_FLAG_FIRST + i, kFlags[i], ui::BS_AUTOCHECKBOX).widget());
    lay->addWidget(others);

    auto* sizes = new QHBoxLayout;
    auto group = [&](const char* title, const int ids[3]) {
        auto* box = new QGroupBox(title);
        auto* g = new QGridLayout(box);
        const char* labels[] = {"总：", "上：", "下："};
        for (int i = 0; i < 3; ++i) field(g, i, 0, 0, labels[i], Add<ui::Edit>(ids[i]).widget());
        sizes->addWidget(box);
    };
    const int fee[] = {IDC_TOTAL, IDC_RECEIVED, IDC_OUTSTANDING};
    const int levels[] = {IDC_LEVELS, IDC_UP_LEVELS, IDC_DOWN_LEVELS};
    const int floors[] = {IDC_FLOOR, IDC_UP_FLOOR, IDC_DOWN_FLOOR};
    const int areas[] = {IDC_AREA, IDC_UP_AREA, IDC_DOWN_AREA};
    group("设计费用（万元）", fee);
    group("层数（层）", levels);
    group("楼高（米）", floors);
    group("建筑面积（平方米）", areas);
    lay->addLayout(sizes);

    auto* more = new QGridLayout;
    field(more, 0, 0, 0, "立项时间：", Add<ui::DateTimeCtrl>(IDC_DATE).widget());
    field(more, 0, 1, IDC_CHILD_LABEL, "子项编号：", Add<ui::Edit>(IDC_CHILD).widget());
    field(more, 0, 2, IDC_SERVER_LABEL, "数据存储服务器：", Add<ui::ComboBox>(IDC_SERVER, kSorted).widget());
    // Filled but never shown or saved.
    QWidget* departmentLabel = Add<ui::Static>(0, "所属部门：").widget();
    departmentLabel->hide();
    more->addWidget(departmentLabel, 0, 6);
    more->addWidget(Add<ui::ComboBox>(IDC_DEPARTMENT, kSorted).widget(), 0, 7);
    lay->addLayout(more);
    lay->addWidget(m_members.Create());

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Add<ui::Static>(IDC_STATUS, "").widget());
    buttons->addStretch(1);
    buttons->addWidget(Add<ui::Button>(IDC_LOAD, "载入项目资料").widget());
    buttons->addWidget(Add<ui::Button>(IDC_TITLE_BLOCK, "更新项目图签").widget());
    buttons->addWidget(Add<ui::Button>(IDC_SAVE, "保存", ui::BS_DEFPUSHBUTTON).widget());
    buttons->addWidget(Add<ui::Button>(IDC_CLOSE, "关闭").widget());
    lay->addLayout(buttons);

    for (int id : {IDC_LEVELS, IDC_FLOOR, IDC_AREA, IDC_RECEIVED, IDC_OUTSTANDING})
        EnableDlgItem(id, false);
    for (int id : {IDC_CHILD_LABEL, IDC_CHILD, IDC_SERVER_LABEL, IDC_SERVER, IDC_STATUS, IDC_DEPARTMENT})
        GetDlgItem(id)->ShowWindow(ui::SW_HIDE);

    // Leaving an edit checks it, as the user moves on.
    auto onLeave = [this](int id, auto handler) {
        if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(id)->widget()))
            QObject::connect(edit, &QLineEdit::editingFinished, edit, handler);
    };
    onLeave(IDC_TOTAL, [this] { OnLeaveTotal(); });
    for (const auto& f : kSizes) onLeave(f.id, [this, id = f.id] { OnLeaveSize(id); });
    OnCommand(IDC_SAVE, [this] { OnSave(); });
    OnCommand(IDC_CLOSE, [this] { EndDialog(ui::IDCANCEL); });
    OnCommand(IDC_TITLE_BLOCK, [this] { OnUpdateTitleBlock(); });
    OnCommand(IDC_LOAD, [this] { OnLoadFromProject(); });
}

void CProjectDlg::DoDataExchange(ui::DataExchange& dx) {
    auto& f = m_form;
    dx.Text(IDC_NUMBER, f.number);
    dx.MaxChars(f.number, 200);
    dx.Text(IDC_NAME, f.name);
    dx.MaxChars(f.name, 200);
    dx.Text(IDC_BUILDER, f.builderUnit);
    dx.MaxChars(f.builderUnit, 200);
    dx.Text(IDC_CHILD, f.childNumber);
    dx.MaxChars(f.childNumber, 200);
    dx.CBString(IDC_LEADER, f.leaderName);
    dx.MaxChars(f.leaderName, 50);
    // The project type, base type and structure form may be unset: shown
    // unset, since a selected first entry would be stored by any save.
    optionalName(dx, IDC_TYPE, f.typeName);
    dx.MaxChars(f.typeName, 200);
    optionalName(dx, IDC_BASE, f.baseTypeName);
    dx.MaxChars(f.baseTypeName, 50);
    optionalName(dx, IDC_STRUCT, f.structName);
    dx.MaxChars(f.structName, 50);
    dx.Text(IDC_TOTAL, m_total);
    dx.Text(IDC_RECEIVED, f.received);
    dx.Text(IDC_OUTSTANDING, f.outstanding);
    optionalNumber(dx, IDC_UP_LEVELS, f.upLevels);
    optionalNumber(dx, IDC_DOWN_LEVELS, f.downLevels);
    optionalNumber(dx, IDC_UP_FLOOR, f.upFloor);
    optionalNumber(dx, IDC_DOWN_FLOOR, f.downFloor);
    optionalNumber(dx, IDC_UP_AREA, f.upArea);
    optionalNumber(dx, IDC_DOWN_AREA, f.downArea);
    if (!dx.saving()) {
        // The totals: empty while both parts are unset.
        auto sum = [](const auto& up, const auto& down) {
            using T = std::decay_t<decltype(*up)>;
            return up || down ? std::optional<T>(up.value_or(0) + down.value_or(0)) : std::nullopt;
        };
        std::optional<int> levels = sum(f.upLevels, f.downLevels);
        std::optional<float> floor = sum(f.upFloor, f.downFloor), area = sum(f.upArea, f.downArea);
        optionalNumber(dx, IDC_LEVELS, levels);
        optionalNumber(dx, IDC_FLOOR, floor);
        optionalNumber(dx, IDC_AREA, area);
    }
    exchangeFlags(dx, f.marks);
    if (auto* date = dx.dialog().Item<ui::DateTimeCtrl>(IDC_DATE)) {
        if (dx.saving()) date->GetTime(f.begin);
        else date->SetTime(f.begin);
    }
    for (const auto& size : kSizes) m_sizes[size.id] = GetDlgItemText(size.id);
}

void CProjectDlg::FillLists() {
    struct List {
        int id;
        const char* sql;
    };
    const List lists[] = {{IDC_LEADER, "SELECT firstname FROM users WHERE specialty = 0"},
                          {IDC_TYPE, "SELECT name FROM projecttype"},
                          {IDC_BASE, "SELECT name FROM basetype"},
                          {IDC_STRUCT, "SELECT name FROM structtype"},
                          {IDC_DEPARTMENT, "SELECT name FROM department"}};
    for (const auto& l : lists) {
        std::vector<std::string> values;
        if (!helm::g_sysSettings.GetAFieldValue(l.sql, values)) continue;
        auto* box = Item<ui::ComboBox>(l.id);
        for (const auto& v : values) box->AddString(v);
    }
    std::vector<std::string> label;
    std::string text = "建设单位";
    if (helm::g_sysSettings.GetAFieldValue("SELECT name FROM attributes WHERE required = 4 ORDER BY id",
                                           label) &&
        !label.empty())
        text = label[0];
    SetDlgItemText(IDC_BUILDER_LABEL, text + "：");
}

bool CProjectDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    m_nIconId = InstallationTemplateId();
    if (helm::hasPrjChildNumber() == 1) {
        m_childShown = true;
        GetDlgItem(IDC_CHILD_LABEL)->ShowWindow(ui::SW_SHOW);
        GetDlgItem(IDC_CHILD)->ShowWindow(ui::SW_SHOW);
    }
    FillLists();
    m_members.FillMemberGrids(true);
    if (!m_bModify && helm::hasLinkDataBase() == 1) {
        std::vector<std::string> servers;
        if (helm::getDbconfig(servers, false) != 1) return false;
        m_serverShown = true;
        GetDlgItem(IDC_SERVER_LABEL)->ShowWindow(ui::SW_SHOW);
        GetDlgItem(IDC_SERVER)->ShowWindow(ui::SW_SHOW);
        auto& box = *Item<ui::ComboBox>(IDC_SERVER);
        box.ResetContent();
        box.SetItemData(box.InsertString(0, "主服务器"), -1);
        for (const auto& s : servers) {
            const size_t caret = s.find('^');
            const int at = box.InsertString(-1, caret == std::string::npos ? s : s.substr(caret + 1));
            box.SetItemData(at, std::atoi(s.c_str()));
        }
        // The entry whose item data is the selected project's server, not
        // that id taken as an index.
        int linked = -1;
        if (theApp.m_pLeftView) {
            auto& tree = theApp.m_pLeftView->GetTreeCtrl();
            if (auto item = tree.GetSelectedItem()) {
                dbops::Conn c = dbops::Conn::PerCall();
                linked = dbops::getParentdbLinkId(c, static_cast<int>(tree.GetItemData(item)));
            }
        }
        box.SetCurSel(0);
        for (int i = 0; i < box.GetCount(); ++i)
            if (box.GetItemData(i) == linked) box.SetCurSel(i);
    }
    if (!m_bModify) {
        SetDlgItemText(IDC_STATUS, "进行");
        win::DateTime now;
        if (helm::GetServerTime(now) == 1) m_form.begin = now;
        UpdateData(false);
        for (int id : {IDC_TITLE_BLOCK, IDC_MEMBER_DELETE, IDC_MEMBER_ADD}) EnableDlgItem(id, false);
        return true;
    }
    SetWindowText("修改项目");
    LoadProject();
    const int user = helm::g_sysSettings.m_nUserId;
    EnableDlgItem(IDC_LEADER, helm::IsSysManager(user) == 1 ||
                                  helm::isPrjManagerOrOrganizer(user, m_projectId) == 1);
    for (int id : {IDC_MEMBER_DELETE, IDC_MEMBER_ADD}) EnableDlgItem(id, false);
    return true;
}

int CProjectDlg::LoadProject() {
    if (helm::LoadProjectForm(m_projectId, m_childShown, m_form) != 1) {
        helm::g_sysSettings.WriteProjLogAsUser(m_form.name, "修改项目", "失败");
        return -1;
    }
    m_loadedName = m_form.name;
    const double total = std::atof(m_form.received.c_str()) + std::atof(m_form.outstanding.c_str());
    m_total = m_form.received.empty() && m_form.outstanding.empty() ? std::string() : helm::FeeText(total);
    UpdateData(false);
    SelectNames();
    SetDlgItemText(IDC_STATUS, m_form.status == 0 ? "进行中" : "完成");
    m_members.LoadMembers(m_projectId, m_projectId);
    return 1;
}

void CProjectDlg::SelectNames() {
    for (int id : {IDC_TYPE, IDC_LEADER, IDC_BASE, IDC_STRUCT}) {
        auto& box = *Item<ui::ComboBox>(id);
        const std::string text = id == IDC_TYPE     ? m_form.typeName
                                 : id == IDC_LEADER ? m_form.leaderName
                                 : id == IDC_BASE   ? m_form.baseTypeName
                                                    : m_form.structName;
        if (!text.empty()) box.SelectString(-1, text);
    }
}

void CProjectDlg::OnLoadFromProject() {
    ui::TreeCtrl* tree = theApp.m_pLeftView ? &theApp.m_pLeftView->GetTreeCtrl() : nullptr;
    ui::HTREEITEM selected = tree ? tree->GetSelectedItem() : nullptr;
    if (!selected) return;
    const int treeProject = static_cast<int>(tree->GetItemData(selected));
    if (treeProject < 0) return;
    int parent = treeProject;
    if (m_bModify) {
        dbops::Conn c = dbops::Conn::PerCall();
        parent = c.ok() ? dbops::getParentProject(c, m_projectId) : -1;
        if (parent < 0) return;
    }
    CSelectProjectDlg pick(this);
    pick.SetParentProject(parent);
    if (pick.DoModal() != ui::IDOK || pick.GetSelectedProject() < 1) return;
    UpdateData(true);
    if (helm::CopyProjectForm(pick.GetSelectedProject(), m_form) > 0) {
        win::DateTime now;
        if (helm::GetServerTime(now) == 1) m_form.begin = now;
        UpdateData(false);
        SelectNames();
    }
    m_members.LoadMembers(pick.GetSelectedProject(), m_projectId);
}

int CProjectDlg::RunTitleBlock(int projectId, const std::string& root, bool edit) {
    CProjectStampDlg stamp(root, projectId, m_form.number, m_form.name, m_form.builderUnit,
                           m_form.leaderName, m_loadedName, m_form.childNumber, this);
    stamp.m_nMode = edit ? CProjectStampDlg::kEdit : CProjectStampDlg::kCreate;
    const int answer = stamp.DoModal();
    if (m_bModify && m_childShown && answer == ui::IDOK) helm::AdoptStoredChildNumber(projectId, m_form);
    return answer;
}

void CProjectDlg::OnSave() {
    if (!UpdateData(true)) return;
    ui::TreeCtrl* tree = theApp.m_pLeftView ? &theApp.m_pLeftView->GetTreeCtrl() : nullptr;
    ui::HTREEITEM selected = tree ? tree->GetSelectedItem() : nullptr;
    // Without a selection the save is at the top, not under the project of an earlier save.
    const int treeProject = selected ? static_cast<int>(tree->GetItemData(selected)) : 0;
    const int changed = helm::isSamePrjRecord(treeProject, m_form.number, m_form.name,
                                              m_form.builderUnit, m_form.leaderName);
    std::string root;
    if (!TopProjectNameOrSay(treeProject, root)) return;

    helm::ProjectPlace place;
    place.modify = m_bModify;
    place.projectId = m_projectId;
    place.child = m_bModify || selected != nullptr;
    place.treeProject = treeProject;
    place.writeChildNumber = m_childShown;
    place.creator = helm::g_sysSettings.m_nUserId;
    if (m_serverShown) {
        auto& box = *Item<ui::ComboBox>(IDC_SERVER);
        place.storageServer = box.GetCurSel() < 0 ? -1 : static_cast<int>(box.GetItemData(box.GetCurSel()));
    }
    // A modified project's row and its members are written in one
    // transaction: a member list another workstation changed, or a member
    // that cannot be written, leaves both as they were.
    helm::ProjectMembersSave modified;
    if (m_bModify) {
        m_members.CollectMembers(m_projectId);
        modified = m_members.ModifiedMembers();
        place.members = &modified;
    }
    // The log rows of this save, so that undoing an add removes them and no other.
    helm::LogRowCapture logRows;
    helm::FormRefusal refusal;
    const int id = helm::SaveProjectForm(m_form, place, refusal);
    UpdateData(false);
    if (id < 0) {
        if (refusal.changedElsewhere) {
            // The dialog and the main form show what is stored; the next save
            // starts from it.
            helm::TellRecordChanged(this, refusal.caption, [this] {
                LoadProject();
                if (theApp.m_pHelmView) theApp.m_pHelmView->ShowStoredProject(m_projectId);
            }, helm::kProjectNotStored);
        } else if (!refusal.text.empty()) {
            ui::MessageBox(this, refusal.text, refusal.caption, ui::MB_OK | ui::MB_ICONINFORMATION);
        }
        return;
    }
    if (!m_bModify) {
        m_members.CollectMembers(m_projectId);
        // A refused member write is told and the new project goes again; the
        // form keeps what was typed for another try.
        const uint64_t mark = helm::FailureMark();
        if (m_members.WriteMembers(id, m_form.name, false) != dbops::RowCheck::Unchanged) {
            helm::RollBackNewProject(id, logRows.Ids());
            ui::MessageBox(this, helm::WriteFailureText(mark, "数据库操作失败!"), "提示",
                           ui::MB_OK | ui::MB_ICONEXCLAMATION);
            return;
        }
    }

    ui::HTREEITEM item = nullptr;
    if (!m_bModify && tree) {
        // The picture of a project in progress, as the tree gives every one.
        item = tree->InsertItem(m_form.name, 0, 0, selected ? selected : ui::TVI_ROOT);
        tree->SetItemData(item, id);
        if (selected) tree->Expand(selected, ui::TVE_EXPAND);
        tree->Expand(item, ui::TVE_EXPAND);
    } else if (m_bModify) {
        theApp.m_nCurProjectId = id;
        if (theApp.m_pLeftView) theApp.m_pLeftView->FillProjectTree();
        if (theApp.m_pHelmView) theApp.m_pHelmView->ShowProject();
    }
    if (m_bModify && changed == 0) {
        ui::MessageBox(this, "操作成功！", "修改项目", ui::MB_OK | ui::MB_ICONINFORMATION);
        return;
    }
    const int answer = RunTitleBlock(id, root, m_bModify);
    if (m_bModify) return;
    if (answer == ui::IDOK) {
        helm::SetDefaultProjectRights(id);
    } else if (const int undone = helm::RollBackNewProject(id, logRows.Ids()); undone == 0) {
        // Another workstation made the new project its title block meanwhile:
        // the project has one and stays, confirmed as if stored here.
        helm::SetDefaultProjectRights(id);
        ui::MessageBox(this, helm::kProjectKeptText, "添加项目", ui::MB_OK | ui::MB_ICONINFORMATION);
    } else if (undone < 0) {
        // Not undone: the project is still stored, and its item stays.
        helm::TellWriteFailure(this, "数据库操作失败!", "提示", ui::MB_OK | ui::MB_ICONEXCLAMATION);
    } else {
        // The project and only the log rows this add wrote went again, and so
        // does its tree item, whose id the next project takes.
        if (tree && item) tree->DeleteItem(item);
        // The title block could not even be opened (no library template, the
        // attributes unreadable): nothing was stored, and the form keeps what
        // was typed for another try.
        if (answer == 0) {
            ui::MessageBox(this, helm::kProjectNotStored, "添加项目", ui::MB_OK | ui::MB_ICONINFORMATION);
            return;
        }
    }
    ResetFields();
    // The next project starts with empty member grids that can be filled.
    m_members.ClearMembers();
    for (int b : {IDC_MEMBER_DELETE, IDC_MEMBER_ADD}) EnableDlgItem(b, false);
}

bool CProjectDlg::TopProjectNameOrSay(int projectId, std::string& root) {
    const uint64_t mark = helm::FailureMark();
    if (helm::TopProjectName(projectId, m_form.name, root)) return true;
    // An outage is told once, and nothing can be saved during it.
    if (helm::ToldCatalogLost(mark)) return false;
    ui::MessageBox(this, "取得工程项目失败", "项目", ui::MB_OK | ui::MB_ICONINFORMATION);
    root.clear();
    return true;
}

void CProjectDlg::OnUpdateTitleBlock() {
    if (!UpdateData(true)) return;
    std::string root;
    if (!TopProjectNameOrSay(m_projectId, root)) return;
    RunTitleBlock(m_projectId, root, true);
}

void CProjectDlg::OnLeaveTotal() {
    const double previous = std::atof(m_total.c_str());
    std::string text = GetDlgItemText(IDC_TOTAL);
    // Passing through the empty total of a project without fees sets none.
    if (text.empty() && m_total.empty()) return;
    // Digits with at most one point, within a double ("1.2.3" is no total); an
    // empty box or a lone point reads as 0.
    std::optional<double> typed = text.empty() || text == "." ? 0.0 : ui::ReadTypedNumber(text, 0, DBL_MAX);
    if (text.find_first_not_of("0123456789.") != std::string::npos || !typed) {
        ui::AfxMessageBox("只能输入是数字!");
        char buf[64];
        std::snprintf(buf, sizeof buf, "%f", previous);
        text = buf;
        typed = previous;
    }
    const double total = *typed;
    const double received = std::atof(GetDlgItemText(IDC_RECEIVED).c_str());
    if (total < received) {
        ui::MessageBox(this, "总费用不能小于已收取费用!", kInfo, ui::MB_OK | ui::MB_ICONINFORMATION);
        m_total = helm::FeeText(previous);
        SetDlgItemText(IDC_TOTAL, m_total);
        return;
    }
    m_total = text;
    SetDlgItemText(IDC_TOTAL, text);
    m_form.outstanding = helm::FeeText(std::min(total, 1e27) - received);
    SetDlgItemText(IDC_OUTSTANDING, m_form.outstanding);
}

void CProjectDlg::OnLeaveSize(int id) {
    const SizeField* field = nullptr;
    for (const auto& f : kSizes)
        if (f.id == id) field = &f;
    if (!field) return;
    auto accepted = [this](int edit) {
        auto it = m_sizes.find(edit);
        return it == m_sizes.end() ? std::string("0") : it->second;
    };
    const std::string typed = GetDlgItemText(id);
    const bool unset = emptyBox(typed);
    const std::optional<double> read = unset ? std::optional<double>(0) : sizeOf(typed, field->whole);
    if (!read) {
        // What the data exchange would refuse on saving, refused as it is left.
        ui::AfxMessageBox(field->whole ? "请输入一个整数。" : "请输入一个数字。", ui::MB_ICONEXCLAMATION);
        SetDlgItemText(id, accepted(id));
        return;
    }
    double value = *read;
    if (value < 0) {
        ui::MessageBox(this, field->refusal, kInfo, ui::MB_OK | ui::MB_ICONINFORMATION);
        SetDlgItemText(id, accepted(id));
        return;
    }
    if (field->whole && value > kMaxLevels) value = kMaxLevels;
    // Passing through an empty box leaves it unset.
    m_sizes[id] = unset ? std::string() : numberText(value, field->whole);
    SetDlgItemText(id, m_sizes[id]);
    const std::string otherText = accepted(field->other);
    const double other = sizeOf(otherText, field->whole).value_or(0);
    const double total = field->whole ? value + other
                                      : static_cast<double>(static_cast<float>(value) + static_cast<float>(other));
    SetDlgItemText(field->total, unset && otherText.empty() ? std::string() : numberText(total, field->whole));
}

void CProjectDlg::ResetFields() {
    auto& f = m_form;
    f.name.clear();
    f.number.clear();
    f.builderUnit.clear();
    f.leaderName.clear();
    f.marks = "0000000";
    // Emptied, not 0: the next project's sizes and fees are unset until typed.
    f.received.clear();
    f.outstanding.clear();
    m_total.clear();
    f.upLevels = f.downLevels = std::nullopt;
    f.upFloor = f.downFloor = f.upArea = f.downArea = std::nullopt;
    UpdateData(false);
}

}  // namespace helmapp
