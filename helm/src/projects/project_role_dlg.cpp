/*
 * Lets the user add, edit and delete project roles in a grid, where a finished cell edit goes
 * straight to the database. CManageDlg supplies the grid and the buttons, and the overrides here
 * supply the records, the cell contents and the storing. m_roles runs parallel to the grid rows:
 * record 0 is in row 1, below the header. A new row has id -1 until its first successful store.
 * After a stored add, rename or delete, the main frame's list of roles is brought into line.
 */
#include "projects/project_role_dlg.h"

#include "admin/catalog_reach.h"

#include "dbops/text/trims.h"
#include "people/rights.h"
#include "shell/helm_app.h"
#include "shell/main_frame.h"
#include "ui/grid_ctrl.h"

namespace helmapp {

namespace {

namespace rights = helm::rights;

constexpr const char* kNameFirst = "先填好项目角色";
constexpr const char* kNameTaken = "该项目角色已存在";
constexpr const char* kInUse = "对不起,该项目角色正在使用中,不能删除!";
constexpr unsigned kCentred = ui::DT_CENTER | ui::DT_VCENTER | ui::DT_SINGLELINE;

ManageLayout roleLayout() {
    ManageLayout l;
    l.width = 460;
    l.height = 320;
    l.numberWidth = 50;
    // Grid column 0 holds the row number, so these become columns 1, 2 and 3. FillCells,
    // SetUpCells and OnCellEdited rely on that numbering, and a change of order here must be made
    // there too.
    l.columns = {{"项目角色", 110}, {"关联属性", 110}, {"全局角色", 110}};
    l.editable = true;
    l.buttons = {{CProjectRoleDlg::IDC_NEW, "新增", rights::kProjectRoleAdd},
                 {CProjectRoleDlg::IDC_DELETE, "删除", rights::kProjectRoleDelete}};
    l.addId = CProjectRoleDlg::IDC_NEW;
    l.deleteId = CProjectRoleDlg::IDC_DELETE;
    l.closeId = CProjectRoleDlg::IDC_CLOSE;
    l.noSelection = "请先选择一个项目角色后再进行此操作!";
    return l;
}

// Gives null while there is no main frame, and the callers then skip the update of the list.
std::vector<IdNameEntry>* frameList() {
    CMainFrame* frame = theApp.GetMainFrame();
    return frame ? &frame->WorkStages() : nullptr;
}

}  // namespace

CProjectRoleDlg::CProjectRoleDlg(ui::Wnd* parent)
    : CManageDlg("CProjectRoleDlg", "项目角色管理", roleLayout(), parent) {}

bool CProjectRoleDlg::OnInitDialog() {
    // The attribute names are needed before the rows are filled.
    if (!helm::ReadAttributeNames(m_attributes)) m_attributes.clear();
    CManageDlg::OnInitDialog();
    ui::GridCtrl& g = Grid();
    for (int r = 1; r < g.GetRowCount(); ++r) g.SetRowHeight(r, 18);
    g.ExpandColumnsToFit(false);
    return true;
}

void CProjectRoleDlg::LoadRecords() {
    if (!helm::ReadWorkStages(m_roles)) m_roles.clear();
}

// Id 0 stands for no attribute. An id that is not among the loaded attributes also shows as blank.
std::string CProjectRoleDlg::AttributeName(int id) const {
    if (id == 0) return {};
    for (const auto& a : m_attributes)
        if (a.id == id) return a.name;
    return {};
}

void CProjectRoleDlg::SetUpCells(int row) {
    ui::GridCtrl& g = Grid();
    // The leading empty choice lets the user take the attribute off a role again.
    std::vector<std::string> names{""};
    for (const auto& a : m_attributes) names.push_back(a.name);
    g.SetCellOptions(row, 2, names, true);
    g.SetCellOptions(row, 3, {kGlobalYes, kGlobalNo}, true);
    for (int c = 0; c < g.GetColumnCount(); ++c) g.SetItemFormat(row, c, kCentred);
}

void CProjectRoleDlg::FillCells(int row, int index) {
    ui::GridCtrl& g = Grid();
    const helm::WorkStageRow& r = m_roles[size_t(index)];
    g.SetItemText(row, 1, r.name);
    g.SetItemText(row, 2, AttributeName(r.attrId));
    // The column shows the reverse of specsMapping: 1 reads as kGlobalNo, other values as
    // kGlobalYes. A row not stored yet stays blank, and OnCellEdited reads blank as 1, the value
    // OnAdd gives the new record.
    g.SetItemText(row, 3, r.id < 0 ? "" : r.specsMapping == 1 ? kGlobalNo : kGlobalYes);
    SetUpCells(row);
}

void CProjectRoleDlg::RemoveRecord(int index) { m_roles.erase(m_roles.begin() + index); }

void CProjectRoleDlg::OnAdd() {
    m_bAdded = true;
    m_roles.push_back({-1, "", 0, 1, {}});
    const int row = AppendRow();
    Grid().SetRowHeight(row, 18);
    Grid().SetFocus();
    Grid().SetFocusCell(row, 1);
}

// An empty result means the role may be deleted. A row that was never stored cannot be in use, and
// a failed lookup returns the delete-failed text, so the role is not taken for unused.
std::string CProjectRoleDlg::InUseMessage(int index) {
    const int id = m_roles[size_t(index)].id;
    if (id < 0) return {};
    const int used = helm::IsWorkStageUsed(id);
    if (used < 0) return layout().deleteFailed;
    return used ? kInUse : "";
}

// An unstored row needs no database work. For a stored one the frame's list is changed after the
// delete has succeeded, so both keep the role when it fails.
bool CProjectRoleDlg::DeleteFromDatabase(int index) {
    const int id = m_roles[size_t(index)].id;
    if (id < 0) return true;
    if (helm::DeleteWorkStage(id) != 0) return false;
    if (auto* list = frameList()) std::erase_if(*list, [id](const IdNameEntry& e) { return e.id == id; });
    return true;
}

// Stores the edited row and reports whether the edit stands. The edited column and the filled
// cells choose the variant: column 2 gives C and needs a name, another column gives B when an
// attribute is set, and A when there is none but text was entered. With neither attribute nor text
// nothing is stored. A new row with just a name typed goes through A with specs 1.
bool CProjectRoleDlg::OnCellEdited(int row, int column, const std::string& text) {
    const int index = IndexOfRow(row);
    if (index < 0) return false;
    helm::WorkStageRow& r = m_roles[size_t(index)];
    // Every change of a stored role needs the right to edit roles, also after
    // "新增" was pressed for another row.
    if (r.id >= 0 && !HasRight(rights::kProjectRoleEdit)) return false;
    ui::GridCtrl& g = Grid();
    const std::string name = g.GetItemText(row, 1), attr = g.GetItemText(row, 2);
    const int specs = g.GetItemText(row, 3) == kGlobalYes ? 0 : 1;
    helm::RoleVariant variant;
    if (column == 2) {
        if (name.empty()) {
            MessageBox(kNameFirst, "项目角色管理", ui::MB_OK | ui::MB_ICONINFORMATION);
            return false;
        }
        variant = helm::RoleVariant::C;
    } else if (!attr.empty()) {
        variant = helm::RoleVariant::B;
    } else if (!text.empty()) {
        variant = helm::RoleVariant::A;
    } else {
        return true;
    }
    // Remembered now because r.id is overwritten after the store, and the frame's list needs to
    // know whether to add an entry or rename one.
    const bool isNew = r.id < 0;
    const int id = helm::StoreWorkStage(variant, r.id, name, attr, specs, &r.shown);
    // Negative results from the store differ in meaning: -3 says the stored role changed meanwhile
    // and the rows are loaded again, -2 says the name is taken, and the rest reject the edit.
    if (id == -3) {
        helm::TellRecordChanged(this, "项目角色管理", [this] { Reload(); });
        return true;
    }
    if (id == -2) {
        MessageBox(kNameTaken, "提示", ui::MB_OK | ui::MB_ICONQUESTION);
        if (isNew) {
            // This invalidates r, which refers into m_roles, so nothing below on this path may use
            // it.
            RemoveRecord(index);
            g.DeleteRow(row);
            // Rows below the deleted one moved up, so their record indexes must be set again as
            // row minus one. After row 3 goes, the former row 4 is row 3 and must carry index 2;
            // with the old value it would point at the wrong record.
            for (int rr = row; rr < g.GetRowCount(); ++rr)
                for (int c = 0; c < g.GetColumnCount(); ++c) g.SetItemData(rr, c, rr - 1);
            g.Refresh();
            return true;
        }
        // The stored role keeps its name.
        g.SetItemText(row, 1, r.name);
        g.SetFocus();
        g.SetFocusCell(row, column);
        return true;
    }
    if (id < 0) return false;
    r.id = id;
    // Variant B keeps the trimmed name in the record, and the frame's list takes the same text
    // from r.name below.
    r.name = variant == helm::RoleVariant::B ? dbops::TrimWhiteSpace(name) : name;
    r.specsMapping = specs;
    auto* list = frameList();
    if (isNew) {
        if (list) list->push_back({id, r.name});
    } else if (list) {
        for (IdNameEntry& e : *list)
            if (e.id == id) e.name = r.name;
    }
    return true;
}

}  // namespace helmapp
