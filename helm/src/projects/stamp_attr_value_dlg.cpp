/*
 * Edits one value list at a time: m_nAttrId and m_nSpecialty pick the list, LoadValues puts it
 * into the grid and OnSave writes the whole grid back under the same pair. Grid row 0 is the
 * header, so values start at row 1. m_loaded goes along with each save, which is refused if the
 * list was changed elsewhere. m_bModified decides whether the user is asked to save before another
 * list is shown or the dialog closes.
 */
#include "projects/stamp_attr_value_dlg.h"

#include <cstdio>

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWidget>

#include "admin/catalog_reach.h"
#include "dbops/text/trims.h"
#include "people/role_lists.h"
#include "projects/attr_values.h"
#include "projects/work_stages.h"
#include "ui/grid_ctrl.h"

namespace helmapp {

namespace {

constexpr const char* kOneDefault = "只能有一个默认值!";
constexpr const char* kSystemDefault = "系统已经有一个默认值!";
constexpr const char* kValueSaved = "属性值已经保存到数据库!";
constexpr const char* kValueSaveFailed = "属性值保存失败!";
constexpr const char* kUnsaved = "您有数据未保存, 要保存吗!";
constexpr const char* kNoRow = "您没有选中任何行!";
constexpr unsigned kValueCentred = ui::DT_CENTER | ui::DT_VCENTER | ui::DT_SINGLELINE;

ui::ListBox& attrList(const ui::Dialog& d) { return *d.Item<ui::ListBox>(CStampAttrValueDlg::IDC_ATTRIBUTES); }
ui::ComboBox& specialtyList(const ui::Dialog& d) { return *d.Item<ui::ComboBox>(CStampAttrValueDlg::IDC_SPECIALTY); }

}  // namespace

CStampAttrValueDlg::CStampAttrValueDlg(ui::Wnd* parent) : Dialog("CStampAttrValueDlg", "图签属性值设置", parent) {}

int CStampAttrValueDlg::Message(const std::string& text, unsigned flags) {
    return MessageBox(text, m_strCaption, flags);
}

void CStampAttrValueDlg::CreateControls() {
    auto* top = new QHBoxLayout(widget());
    auto* left = new QVBoxLayout;
    auto* attrBox = new QGroupBox("属性名");
    auto* attrLayout = new QVBoxLayout(attrBox);
    attrLayout->addWidget(Add<ui::ListBox>(IDC_ATTRIBUTES).widget());
    left->addWidget(attrBox, 1);
    auto* specBox = new QGroupBox("专业");
    auto* specLayout = new QVBoxLayout(specBox);
    specLayout->addWidget(Add<ui::ComboBox>(IDC_SPECIALTY, ui::CBS_DROPDOWN).widget());
    left->addWidget(specBox);
    top->addLayout(left);
    auto* right = new QVBoxLayout;
    auto* valueBox = new QGroupBox("属性值");
    auto* valueLayout = new QVBoxLayout(valueBox);
    m_grid = &Add<ui::GridCtrl>(IDC_GRID);
    valueLayout->addWidget(m_grid->widget());
    right->addWidget(valueBox, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Add<ui::Button>(IDC_ADD, "增加").widget());
    buttons->addWidget(Add<ui::Button>(IDC_DELETE, "删除").widget());
    buttons->addWidget(Add<ui::Button>(IDC_SAVE, "保存").widget());
    buttons->addWidget(Add<ui::Button>(ui::IDCANCEL, "关闭").widget());
    right->addLayout(buttons);
    top->addLayout(right, 1);
    widget()->resize(560, 380);

    OnCommand(IDC_ADD, [this] { OnAddRow(); });
    OnCommand(IDC_DELETE, [this] { OnDeleteRow(); });
    OnCommand(IDC_SAVE, [this] { OnSave(); });
    // The flag tells OnSelChange which of the two ids to take over: true the attribute, false the
    // speciality.
    OnNotify(IDC_ATTRIBUTES, ui::LBN_SELCHANGE, [this](ui::NotifyInfo&) { OnSelChange(true); });
    OnNotify(IDC_SPECIALTY, ui::CBN_SELCHANGE, [this](ui::NotifyInfo&) { OnSelChange(false); });
    // Any cell the user touches counts as a change to be saved.
    for (int code : {ui::NM_CLICK, ui::NM_DBLCLK, ui::GVN_SELCHANGING, ui::GVN_BEGINLABELEDIT})
        OnNotify(IDC_GRID, code, [this](ui::NotifyInfo& info) {
            // The header row and places outside the cells change nothing. Column 0 passes, so a
            // touched row number also marks its row for OnDeleteRow.
            if (info.row > 0 && info.column >= 0) {
                RememberCell(info.row, info.column);
                m_bModified = true;
            }
            info.result = 0;
        });
    OnNotify(IDC_GRID, ui::GVN_ENDLABELEDIT, [this](ui::NotifyInfo& info) {
        if (info.row > 0 && info.column >= 0) RememberCell(info.row, info.column);
        m_bModified = true;
        info.result = 0;
    });
}

bool CStampAttrValueDlg::OnInitDialog() {
    // Reads that meet the catalog gone end the dialog before it shows.
    const uint64_t openMark = helm::FailureMark();
    Dialog::OnInitDialog();
    std::vector<dbops::IdNameItem> attributes, specialities;
    // openMark was taken before the first read, so the checks in this method cover the whole
    // opening. A list that cannot be read ends the opening whatever the reason.
    if (!helm::ReadAttributeNames(attributes)) {
        helm::EndedByLostCatalog(*this, openMark);
        return false;
    }
    ui::ListBox& al = attrList(*this);
    for (const auto& a : attributes) al.SetItemData(al.AddString(a.name), a.id);
    // With no attributes at all m_nAttrId keeps the value it had, and LoadValues asks for that
    // one.
    if (al.GetCount() > 0) {
        al.SetCurSel(0);
        // The list shown is the one of the entry shown as chosen.
        m_nAttrId = int(al.GetItemData(0));
    }
    if (helm::getSpecialities(specialities) < 0) {
        helm::EndedByLostCatalog(*this, openMark);
        return false;
    }
    ui::ComboBox& sl = specialtyList(*this);
    // Item data 0 stands for all specialities. It equals the initial m_nSpecialty, so the entry
    // selected below and the list loaded at the end agree.
    sl.InsertString(0, "所有专业");
    sl.SetItemData(0, 0);
    for (const auto& s : specialities) {
        const int at = sl.InsertString(sl.GetCount(), s.name);
        sl.SetItemData(at, s.id);
    }
    sl.SetCurSel(0);
    ui::GridCtrl& g = *m_grid;
    g.SetColumnCount(3);
    g.SetFixedRowCount(1);
    g.SetFixedColumnCount(1);
    g.SetRowCount(1);
    const char* headers[] = {"序号", "属性值", "默认值"};
    const int widths[] = {40, 180, 80};
    for (int c = 0; c < 3; ++c) {
        g.SetItemText(0, c, headers[c]);
        g.SetItemFormat(0, c, kValueCentred);
        g.SetColumnWidth(c, widths[c]);
    }
    g.SetRowHeight(0, 20);
    g.SetEditable(true);
    g.SetFixedColumnSelection(false);
    // Comes last because it adds rows below the header and columns set up above. A failed read
    // shows only as an empty grid here; the check after it catches a lost catalog.
    LoadValues();
    if (helm::EndedByLostCatalog(*this, openMark)) return false;
    return true;
}

// Finishes a row that already exists in the grid: row number, format and the flag list. LoadValues
// sets the texts first, OnAddRow calls it on a blank row.
void CStampAttrValueDlg::SetupRow(int row) {
    ui::GridCtrl& g = *m_grid;
    g.SetItemText(row, 0, std::to_string(row));
    for (int c = 0; c < 3; ++c) g.SetItemFormat(row, c, kValueCentred);
    // A list of the two flags, not a text to type: the options alone leave a text cell.
    g.SetCellType(row, 2, ui::GridCellType::Combo);
    g.SetCellOptions(row, 2, {kTrue, kFalse}, true);
    // A flag set before the call is kept; only a blank one becomes False, so a new row is never a
    // default by itself.
    if (g.GetItemText(row, 2).empty()) g.SetItemText(row, 2, kFalse);
}

void CStampAttrValueDlg::LoadValues() {
    ui::GridCtrl& g = *m_grid;
    // Cutting the grid to one row drops the old values and keeps the header.
    g.SetRowCount(1);
    std::vector<helm::AttrValue> values;
    // Taken before the values are read, so that a change made between the two steps is noticed at
    // saving instead of being overwritten.
    m_loaded = helm::AttrValuesAsLoaded(m_nSpecialty, m_nAttrId);
    if (helm::ReadAttrValues(m_nSpecialty, m_nAttrId, values)) {
        for (const auto& v : values) {
            const int row = g.GetRowCount();
            g.SetRowCount(row + 1);
            g.SetItemText(row, 1, v.name);
            g.SetItemText(row, 2, v.isDefault ? kTrue : kFalse);
            SetupRow(row);
        }
    }
    g.Refresh();
    // The remembered cell belonged to the list just replaced. With -1 OnDeleteRow asks for a row
    // instead of deleting whatever now stands there.
    m_nRow = m_nCol = -1;
}

void CStampAttrValueDlg::RememberCell(int row, int col) {
    m_nRow = row;
    m_nCol = col;
}

void CStampAttrValueDlg::DropEmptyValues() {
    ui::GridCtrl& g = *m_grid;
    // The index stays put after a deletion, because the next row moves into its place. With "a",
    // blank, blank, "b" in rows 1 to 4, row 2 is deleted twice and "b" is then checked at row 2.
    for (int r = 1; r < g.GetRowCount();) {
        if (dbops::TrimWhiteSpace(g.GetItemText(r, 1)).empty())
            g.DeleteRow(r);
        else
            ++r;
    }
}

void CStampAttrValueDlg::OnAddRow() {
    ui::GridCtrl& g = *m_grid;
    // Rows left without a value go first.
    DropEmptyValues();
    // The old row count is the index of the new row: a header and two values count 3, and the new
    // value goes into row 3. It is read after the blank rows have gone, as they would shift it.
    const int row = g.GetRowCount();
    g.SetRowCount(row + 1);
    g.SetRowHeight(row, 20);
    SetupRow(row);
    g.EnsureVisible(row, 1);
    g.Refresh();
}

void CStampAttrValueDlg::OnDeleteRow() {
    ui::GridCtrl& g = *m_grid;
    // The upper bound is needed because DropEmptyValues can shorten the grid after the cell was
    // remembered.
    if (m_nRow < 1 || m_nRow >= g.GetRowCount()) {
        Message(kNoRow, ui::MB_OK | ui::MB_ICONINFORMATION);
        return;
    }
    char text[96];
    std::snprintf(text, sizeof text, "您确定要删除第%d栏的数据?", m_nRow);
    // The second button, No, is preselected, so a hasty Enter deletes nothing.
    if (Message(text, ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2) == ui::IDNO) return;
    // Only the grid loses the row; the stored list keeps it until OnSave writes the grid.
    g.DeleteRow(m_nRow);
    // A removed row is a change to be saved, like any other.
    m_bModified = true;
    m_nRow = m_nCol = -1;
    g.Refresh();
}

int CStampAttrValueDlg::ValidateDefault() {
    ui::GridCtrl& g = *m_grid;
    int defaults = 0;
    for (int r = 1; r < g.GetRowCount(); ++r)
        if (g.GetItemText(r, 2) == kTrue) ++defaults;
    // Two or more True rows fail and none passes, both without asking the database. Only exactly
    // one leads to the question whether the other side already has a default.
    if (defaults > 1) return 0;
    if (defaults == 0) return 1;
    const int other = helm::OtherSideHasDefault(m_nSpecialty, m_nAttrId);
    if (other > 0) Message(kSystemDefault, ui::MB_OK | ui::MB_ICONINFORMATION);
    // For a single default: 0 from the query gives 1, a positive answer 0, and a negative one -1,
    // which OnSave reports as a failed write.
    return other == 0 ? 1 : other > 0 ? 0 : -1;
}

bool CStampAttrValueDlg::OnSave() {
    ui::GridCtrl& g = *m_grid;
    // A row left without a value is no value: it goes, as before "增加".
    DropEmptyValues();
    g.Refresh();
    const int valid = ValidateDefault();
    if (valid != 1) {
        // A rule that cannot be checked lets nothing through either.
        if (valid < 0) helm::TellWriteFailure(this, kValueSaveFailed, m_strCaption, ui::MB_OK | ui::MB_ICONERROR);
        else Message(kOneDefault, ui::MB_OK | ui::MB_ICONINFORMATION);
        g.SetFocus();
        return false;
    }
    std::vector<helm::AttrValue> values;
    // The whole list is passed in grid order, not just the changed rows.
    for (int r = 1; r < g.GetRowCount(); ++r) values.push_back({g.GetItemText(r, 1), g.GetItemText(r, 2) == kTrue});
    const int stored = helm::SaveAttrValues(m_nSpecialty, m_nAttrId, values, &m_loaded);
    if (stored == helm::kAttrValuesChanged) {
        // Reloading replaces the user's edits with the stored list and renews m_loaded, so the
        // next save is compared with what is then shown.
        helm::TellRecordChanged(this, m_strCaption, [this] {
            LoadValues();
            m_bModified = false;
        });
        return false;
    }
    // m_bModified stays set here, so the user is asked again before leaving the list.
    if (stored != 1) {
        helm::TellWriteFailure(this, kValueSaveFailed, m_strCaption, ui::MB_OK | ui::MB_ICONERROR);
        return false;
    }
    Message(kValueSaved, ui::MB_OK | ui::MB_ICONINFORMATION);
    m_bModified = false;
    return true;
}

void CStampAttrValueDlg::AskToSave() {
    if (m_bModified && Message(kUnsaved, ui::MB_YESNO | ui::MB_ICONQUESTION) == ui::IDYES) OnSave();
}

void CStampAttrValueDlg::OnSelChange(bool attribute) {
    // Must run before either id changes: OnSave stores under m_nSpecialty and m_nAttrId, and with
    // the new id in place the old grid would be written into the newly chosen list.
    AskToSave();
    if (attribute) {
        ui::ListBox& l = attrList(*this);
        if (l.GetCurSel() >= 0) m_nAttrId = int(l.GetItemData(l.GetCurSel()));
    } else {
        ui::ComboBox& l = specialtyList(*this);
        if (l.GetCurSel() >= 0) m_nSpecialty = int(l.GetItemData(l.GetCurSel()));
    }
    LoadValues();
}

// The question comes while the grid still holds the values; only then does the base class close
// the dialog.
void CStampAttrValueDlg::OnCancel() {
    AskToSave();
    Dialog::OnCancel();
}

}  // namespace helmapp
