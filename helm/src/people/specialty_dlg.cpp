/*
 * Runs the grid in which specialities are added, renamed and deleted. Adding only appends an empty
 * record with id -1; the database is first written when the name cell is edited, and OnCellEdited
 * then gives the record its id. The menu commands press the buttons, so both take one path. After
 * a stored change or a deletion the main frame reloads its own list, which other dialogs use.
 */
#include "people/specialty_dlg.h"

#include <QCursor>

#include "admin/catalog_reach.h"
#include "dbops/text/trims.h"
#include "people/rights.h"
#include "people/role_lists.h"
#include "people/specialities.h"
#include "shell/helm_app.h"
#include "shell/main_frame.h"
#include "ui/frame.h"
#include "ui/grid_ctrl.h"

namespace helmapp {

namespace {

namespace rights = helm::rights;

constexpr const char* kTaken = "该专业已存在";
constexpr const char* kInUse = "对不起,该专业名正在使用中,不能删除!";
constexpr const char* kSaveFailed = "保存失败！";
constexpr unsigned kCentred = ui::DT_CENTER | ui::DT_VCENTER | ui::DT_SINGLELINE;

ManageLayout specialtyLayout() {
    ManageLayout l;
    l.gridId = CSpecialtyDlg::IDC_GRID;
    l.width = 300;
    l.numberWidth = 40;
    l.columns = {{"专业", 220}};
    l.editable = true;
    l.buttons = {{CSpecialtyDlg::IDC_ADD, "新增", rights::kSpecialityAdd},
                 {CSpecialtyDlg::IDC_DELETE, "删除", rights::kSpecialityDelete}};
    l.addId = CSpecialtyDlg::IDC_ADD;
    l.deleteId = CSpecialtyDlg::IDC_DELETE;
    l.closeId = CSpecialtyDlg::IDC_CLOSE;
    l.noSelection = "请先选择一个专业名后再进行此操作!";
    return l;
}

ui::MenuResource specialtyMenu() {
    return {ui::Popup("专业管理", {ui::Command(CSpecialtyDlg::ID_MENU_ADD, "添加专业"),
                                   ui::Command(CSpecialtyDlg::ID_MENU_DELETE, "删除专业")})};
}

// The frame lists the specialities for the other dialogs.
void reloadFrameList() {
    // Without a main frame there is no shared list to refresh, and the call does nothing.
    if (CMainFrame* frame = theApp.GetMainFrame()) frame->LoadSpecialities();
}

}  // namespace

CSpecialtyDlg::CSpecialtyDlg(ui::Wnd* parent) : CManageDlg("CSpecialtyDlg", "专业管理", specialtyLayout(), parent) {}

bool CSpecialtyDlg::OnInitDialog() {
    CManageDlg::OnInitDialog();
    ui::GridCtrl& g = Grid();
    g.AutoSizeRows();
    g.ExpandColumnsToFit(false);
    // The menu's commands are refused as the buttons are: by pressing them.
    OnCommand(ID_MENU_ADD, [this] { PressButton(IDC_ADD); });
    OnCommand(ID_MENU_DELETE, [this] { PressButton(IDC_DELETE); });
    OnNotify(IDC_GRID, ui::NM_RCLICK, [this](ui::NotifyInfo& info) { OnContextMenu(info.row, info.column); });
    return true;
}

// A failed read leaves the list empty, so the grid shows no half-read records.
void CSpecialtyDlg::LoadRecords() {
    if (helm::getSpecialities(m_items) < 0) m_items.clear();
}

// Only the name in column 1 is set here, while the centred format goes to every column, column 0
// included.
void CSpecialtyDlg::FillCells(int row, int index) {
    ui::GridCtrl& g = Grid();
    g.SetItemText(row, 1, m_items[size_t(index)].name);
    for (int c = 0; c < g.GetColumnCount(); ++c) g.SetItemFormat(row, c, kCentred);
}

void CSpecialtyDlg::RemoveRecord(int index) { m_items.erase(m_items.begin() + index); }

// The id -1 makes StoreSpeciality insert instead of rename once a name is typed. Until then the
// row exists in m_items and the grid only.
void CSpecialtyDlg::OnAdd() {
    m_items.push_back({-1, ""});
    const int row = AppendRow();
    Grid().SetFocus();
    Grid().SetFocusCell(row, 1);
}

void CSpecialtyDlg::OnContextMenu(int row, int column) {
    if (row >= 0 && column >= 0) Grid().SetFocusCell(row, column);
    ui::MenuHolder menu(specialtyMenu());
    const QPoint p = QCursor::pos();
    menu.TrackPopup(0, {p.x(), p.y()}, this);
}

// An empty answer means no objection. A row that was not stored yet cannot be referenced, and a
// failed check gives the delete-failed text instead of passing as unused.
std::string CSpecialtyDlg::InUseMessage(int index) {
    const int id = m_items[size_t(index)].id;
    if (id < 0) return {};
    const int used = helm::IsSpecialityUsed(id);
    if (used < 0) return layout().deleteFailed;
    return used ? kInUse : "";
}

// A record with a negative id has no row to delete, so it succeeds without touching the database.
bool CSpecialtyDlg::DeleteFromDatabase(int index) {
    const int id = m_items[size_t(index)].id;
    return id < 0 || helm::DeleteSpeciality(id) == 0;
}

void CSpecialtyDlg::OnDeleted(int) { reloadFrameList(); }

// Blank text writes nothing and leaves the record as it was. The codes -3 and -2 must be tested
// before the general id < 0, which would report them as a failed save.
bool CSpecialtyDlg::OnCellEdited(int row, int, const std::string& text) {
    const int index = IndexOfRow(row);
    if (index < 0 || dbops::TrimWhiteSpace(text).empty()) return true;
    dbops::IdNameItem& item = m_items[size_t(index)];
    ui::GridCtrl& g = Grid();
    const std::string name = dbops::TrimWhiteSpace(text);
    const int id = helm::StoreSpeciality(item.id, name, item.name);
    if (id == -3) {
        // item refers into m_items, which a reload may refill, so it must not be used after this
        // call.
        helm::TellRecordChanged(this, "提示", [this] {
            Reload();
            reloadFrameList();
        });
        return true;
    }
    if (id == -2) {
        MessageBox(kTaken, "提示", ui::MB_OK | ui::MB_ICONQUESTION);
        // Only the cell gets the marked text. item keeps its old id and name, so the next edit
        // still checks the stored row against the name it was loaded with.
        g.SetItemText(row, 1, text + kMarkUsed);
        g.SetFocus();
        g.SetFocusCell(row, 1);
        g.Refresh();
        return true;
    }
    if (id < 0) {
        helm::TellWriteFailure(this, kSaveFailed, "提示", ui::MB_OK | ui::MB_ICONERROR);
        return false;
    }
    // With the id set, the next edit of this row renames it instead of inserting a second one.
    item.id = id;
    item.name = name;
    reloadFrameList();
    return true;
}

}  // namespace helmapp
