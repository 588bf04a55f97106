#include "reference/drawing_type_dlg.h"

#include "admin/catalog_reach.h"
#include "dbops/text/trims.h"
#include "ui/grid_ctrl.h"
#include "win/gbk.h"

namespace helmapp {

namespace {

constexpr int kRowHeight = 16;
// Said for a name another type carries, whether this grid or the save finds it.
constexpr const char* kTypeExists = "该类型已经存在！";

ManageLayout layoutOf() {
    ManageLayout l;
    l.numberHeader = "序 号";
    l.numberWidth = 50;
    l.columns = {{"图纸类型", 200}};
    l.editable = true;
    l.buttons = {{CDrawingTypeDlg::IDC_ADD, "添加", 0},
                 {CDrawingTypeDlg::IDC_DELETE, "删除", 0},
                 {CDrawingTypeDlg::IDC_SAVE, "保存", 0}};
    l.addId = CDrawingTypeDlg::IDC_ADD;
    l.deleteId = CDrawingTypeDlg::IDC_DELETE;
    l.noSelection.clear();  // a delete without a chosen row does nothing
    return l;
}

int tell(CManageDlg& dlg, const char* text) {
    return dlg.MessageBox(text, "提示", ui::MB_OK | ui::MB_ICONQUESTION);
}

}  // namespace

CDrawingTypeDlg::CDrawingTypeDlg(ui::Wnd* parent)
    : CManageDlg("CDrawingTypeDlg", "图纸类型管理", layoutOf(), parent) {}

bool CDrawingTypeDlg::OnInitDialog() {
    CManageDlg::OnInitDialog();
    Grid().SetListMode(true);
    Grid().SetSingleRowSelection(true);
    Grid().SetFixedColumnSelection(true);
    Grid().ExpandColumnsToFit(false);
    return true;
}

void CDrawingTypeDlg::LoadRecords() {
    helm::getFileStates(m_types, &m_loaded);
    m_shown.clear();
    for (size_t i = 0; i < m_types.size(); ++i) m_shown.push_back(int(i));
}

void CDrawingTypeDlg::FillCells(int row, int index) {
    Grid().SetItemText(row, 1, record(index).name);
    Grid().SetRowHeight(row, kRowHeight);
}

void CDrawingTypeDlg::RemoveRecord(int index) { m_shown.erase(m_shown.begin() + index); }

void CDrawingTypeDlg::OnAdd() {
    // Rows left without a name leave the grid; their records are never written.
    std::erase_if(m_shown, [this](int i) { return dbops::TrimWhiteSpace(m_types[size_t(i)].name).empty(); });
    FillGrid();
    m_types.push_back({-1, 3, {}});
    m_shown.push_back(int(m_types.size()) - 1);
    const int row = AppendRow();
    Grid().EnsureVisible(row, 1);
    Grid().SetFocus();
    Grid().SetFocusCell(row, 1);
    EnableDlgItem(IDC_ADD, false);
    EnableDlgItem(IDC_SAVE, false);
}

std::string CDrawingTypeDlg::InUseMessage(int index) {
    const helm::Id2NameEntry& e = record(index);
    if (e.id < 0 || helm::isPaperStyleUsed(e.id) == 0) return {};
    return "该图纸类型有关联到部分图纸，不能删除！";
}

bool CDrawingTypeDlg::DeleteFromDatabase(int index) {
    // Written on "保存"; until then the record is only marked.
    record(index).mark = 2;
    return true;
}

bool CDrawingTypeDlg::OnCellEdited(int row, int, const std::string& text) {
    const int index = IndexOfRow(row);
    if (index < 0) return false;
    const std::string name = dbops::TrimWhiteSpace(text);
    if (name.empty()) {
        tell(*this, "类型值不能为空");
        EnableDlgItem(IDC_SAVE, false);
        return true;
    }
    if (win::gbkLength(name) > helm::kDrawingTypeNameBytes) {
        tell(*this, "类型名称不能超过49个字节！");
        EnableDlgItem(IDC_SAVE, false);
        return true;
    }
    // The record's own name is no duplicate, so a change of letter case alone is taken.
    if (IsDuplicate(name, index)) {
        tell(*this, kTypeExists);
        EnableDlgItem(IDC_SAVE, false);
        return true;
    }
    helm::Id2NameEntry& e = record(index);
    e.name = name;
    if (e.mark == 0) e.mark = 1;
    EnableDlgItem(IDC_SAVE, true);
    const int last = Grid().GetRowCount() - 1;
    EnableDlgItem(IDC_ADD, last >= 1 && !dbops::TrimWhiteSpace(Grid().GetItemText(last, 1)).empty());
    return true;
}

void CDrawingTypeDlg::OnOK() {
    const int stored = helm::editFileState(m_types, &m_loaded);
    // Another workstation's change: nothing written, the grid shows what is stored.
    if (stored == helm::kFileStatesChanged) {
        helm::TellRecordChanged(this, "提示", [this] {
            Reload();
            EnableDlgItem(IDC_ADD, true);
        });
        return;
    }
    // The dialog stays open; what was written is read back either way, so a
    // name another workstation stored first shows as its row.
    if (stored == 1) tell(*this, "保存成功！");
    else if (stored == helm::kFileStatesNameTaken) tell(*this, kTypeExists);
    else helm::TellWriteFailure(this, "保存失败！", "提示", ui::MB_OK | ui::MB_ICONQUESTION);
    Reload();
    EnableDlgItem(IDC_ADD, true);
}

}  // namespace helmapp
