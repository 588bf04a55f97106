/*
 * Runs a grid of records through hooks that the derived dialog fills in. OnInitDialog sets up the
 * columns and calls Reload, which loads the records before the grid takes its row count from them.
 * From then on a row finds its record only through the index in its item data, so modify and
 * delete turn the selection into an index first, and a deletion has to bring the later rows back
 * in step. The layout given to the constructor decides which buttons, handlers and selection mode
 * are used.
 */
#include "controls/manage_dlg.h"

#include <cstdio>

#include <QHBoxLayout>
#include <QLayout>
#include <QWidget>
#include <QVBoxLayout>

#include "admin/catalog_reach.h"
#include "admin/system_settings.h"
#include "dbops/text/trims.h"
#include "people/rights.h"
#include "ui/grid_ctrl.h"
#include "win/gbk.h"

namespace helmapp {

CManageDlg::CManageDlg(std::string className, std::string caption, ManageLayout layout,
                       ui::Wnd* parent)
    : Dialog(std::move(className), std::move(caption), parent), m_layout(std::move(layout)) {}

CManageDlg::~CManageDlg() = default;

std::string CManageDlg::RowNumberText(int row) {
    char text[32];
    if (row < 10)
        std::snprintf(text, sizeof text, "  %d  ", row);
    else if (row < 100)
        std::snprintf(text, sizeof text, " %d ", row);
    else
        std::snprintf(text, sizeof text, "%d", row);
    return text;
}

void CManageDlg::CreateControls() {
    auto* top = new QVBoxLayout(widget());
    CreateExtras(top);
    m_grid = &Add<ui::GridCtrl>(m_layout.gridId);
    top->addWidget(m_grid->widget(), 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (const ManageButton& b : m_layout.buttons) row->addWidget(Add<ui::Button>(b.id, b.text).widget());
    if (m_layout.closeId != 0) row->addWidget(Add<ui::Button>(m_layout.closeId, m_layout.closeText).widget());
    top->addLayout(row);
    // An id of 0 leaves that road without a handler. Modify and delete go through a check for a
    // chosen row, while add needs none and calls its hook directly.
    if (m_layout.modifyId) OnCommand(m_layout.modifyId, [this] { OnModifyPressed(); });
    if (m_layout.deleteId) OnCommand(m_layout.deleteId, [this] { OnDeletePressed(); });
    if (m_layout.addId) OnCommand(m_layout.addId, [this] { OnAdd(); });
    OnNotify(m_layout.gridId, ui::GVN_ENDLABELEDIT, [this](ui::NotifyInfo& info) {
        info.result = OnCellEdited(info.row, info.column, m_grid->GetItemText(info.row, info.column)) ? 0 : -1;
    });
    // A close button with an id of its own still ends the dialog with IDCANCEL, so the caller gets
    // the same result as from the standard id.
    if (m_layout.closeId != 0 && m_layout.closeId != ui::IDCANCEL)
        OnCommand(m_layout.closeId, [this] { EndDialog(ui::IDCANCEL); });
}

bool CManageDlg::OnInitDialog() {
    // Reads that meet the catalog gone end the dialog before it shows.
    const uint64_t openMark = helm::FailureMark();
    Dialog::OnInitDialog();
    for (const ManageButton& b : m_layout.buttons)
        if (b.right != 0 && !HasRight(b.right)) EnableDlgItem(b.id, false);
    // The column shares are taken of the grid as it will be shown.
    widget()->resize(m_layout.width, m_layout.height);
    // Qt would otherwise lay the children out later, and the client width read below would still
    // be that from before the resize.
    if (widget()->layout()) widget()->layout()->activate();
    ui::GridCtrl& g = *m_grid;
    g.SetColumnCount(int(m_layout.columns.size()) + 1);
    g.SetFixedRowCount(1);
    g.SetFixedColumnCount(1);
    g.SetRowCount(1);
    g.SetItemText(0, 0, m_layout.numberHeader);
    for (size_t c = 0; c < m_layout.columns.size(); ++c)
        g.SetItemText(0, int(c) + 1, m_layout.columns[c].header);
    g.SetEditable(m_layout.editable);
    g.SetListMode(!m_layout.editable);
    g.SetSingleRowSelection(!m_layout.editable);
    g.SetFixedColumnSelection(false);
    // Columns without a width share what the fixed ones leave.
    int fixed = m_layout.numberWidth, shares = 0;
    // For a client width of 600, a number column of 38, one column of 100 and two without a width,
    // fixed becomes 138, shares 2 and rest (600 - 138) / 2 = 231.
    for (const ManageColumn& c : m_layout.columns) c.width ? fixed += c.width : ++shares;
    const int rest = shares ? (g.GetClientRect().Width() - fixed) / shares : 0;
    g.SetColumnWidth(0, m_layout.numberWidth);
    // When the fixed widths use up the grid, rest is small or negative; the floor of 40 keeps
    // those columns visible.
    for (size_t c = 0; c < m_layout.columns.size(); ++c)
        g.SetColumnWidth(int(c) + 1, m_layout.columns[c].width ? m_layout.columns[c].width : std::max(rest, 40));
    Reload();
    if (helm::EndedByLostCatalog(*this, openMark)) return false;
    return true;
}

void CManageDlg::Reload() {
    LoadRecords();
    FillGrid();
}

void CManageDlg::FillGrid() {
    ui::GridCtrl& g = *m_grid;
    // The extra row is the header, which alone remains when there are no records.
    g.SetRowCount(RecordCount() + 1);
    for (int r = 1; r < g.GetRowCount(); ++r) FillRow(r);
    g.Refresh();
}

void CManageDlg::FillRow(int row) {
    ui::GridCtrl& g = *m_grid;
    const int index = row - 1;
    g.SetItemText(row, 0, RowNumberText(row));
    // Each cell of the row gets the index, column 0 included, since that is the one IndexOfRow
    // reads. FillCells comes after this loop, so a cell format it sets is not overwritten.
    for (int c = 0; c < g.GetColumnCount(); ++c) {
        g.SetItemData(row, c, index);
        g.SetItemFormat(row, c, ui::DT_LEFT | ui::DT_VCENTER | ui::DT_SINGLELINE);
    }
    FillCells(row, index);
}

// The record must already be in the derived dialog's list, because FillRow reads it at once: with
// three records shown the grid has four rows, so the new row is 4 and its index 3.
int CManageDlg::AppendRow() {
    ui::GridCtrl& g = *m_grid;
    const int row = g.GetRowCount();
    g.SetRowCount(row + 1);
    FillRow(row);
    g.Refresh();
    return row;
}

int CManageDlg::IndexOfRow(int row) const {
    if (row < 1 || row >= m_grid->GetRowCount()) return -1;
    return static_cast<int>(m_grid->GetItemData(row, 0));
}

int CManageDlg::SelectedIndex() const {
    // An editable grid works on the focus cell's row, a list on the selected row.
    if (m_layout.editable) return IndexOfRow(m_grid->GetFocusCell().row);
    // The header can be among the selected rows and is skipped; of several selected rows the first
    // one counts.
    for (int r : m_grid->GetSelectedRows())
        if (r >= 1) return IndexOfRow(r);
    return -1;
}

int CManageDlg::RowOfIndex(int index) const {
    for (int r = 1; r < m_grid->GetRowCount(); ++r)
        if (IndexOfRow(r) == index) return r;
    return -1;
}

// For a new record pass -1, which excludes none; for a rename pass the record's own index, or it
// would match itself.
bool CManageDlg::IsDuplicate(const std::string& name, int exceptIndex) const {
    const std::string wanted = dbops::TrimWhiteSpace(name);
    for (int i = 0; i < RecordCount(); ++i)
        if (i != exceptIndex && win::textEqualsNoCase(dbops::TrimWhiteSpace(NameOf(i)), wanted)) return true;
    return false;
}

bool CManageDlg::HasRight(int right) const {
    return helm::checkUserRight(helm::g_sysSettings.m_nUserId, right) >= 1;
}

int CManageDlg::Message(const std::string& text, unsigned flags) {
    return MessageBox(text, GetWindowText(), flags);
}

void CManageDlg::OnModifyPressed() {
    const int index = SelectedIndex();
    if (index < 0) {
        Message(m_layout.noSelection, ui::MB_OK | ui::MB_ICONINFORMATION);
        return;
    }
    OnModify(index);
}

void CManageDlg::OnDeletePressed() {
    const int index = SelectedIndex();
    if (index < 0) {
        if (!m_layout.noSelection.empty()) Message(m_layout.noSelection, ui::MB_OK | ui::MB_ICONINFORMATION);
        return;
    }
    unsigned icon = ui::MB_ICONINFORMATION;
    // The hook gets the icon by reference and may replace the default before the message is shown.
    if (std::string refusal = DeleteRefusal(index, icon); !refusal.empty()) {
        Message(refusal, ui::MB_OK | icon);
        return;
    }
    // Any answer but yes, such as closing the box, leaves the record alone.
    if (std::string question = DeleteQuestion(index); !question.empty() &&
        Message(question, ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES)
        return;
    if (std::string inUse = InUseMessage(index); !inUse.empty()) {
        Message(inUse, ui::MB_OK | ui::MB_ICONINFORMATION);
        return;
    }
    if (!DeleteFromDatabase(index)) {
        // The grid stays as the database is.
        helm::TellWriteFailure(this, m_layout.deleteFailed, GetWindowText(), ui::MB_OK | ui::MB_ICONERROR);
        return;
    }
    // The row must be looked up before the record is removed, while the item data still matches
    // the list.
    const int row = RowOfIndex(index);
    RemoveRecord(index);
    ui::GridCtrl& g = *m_grid;
    if (row > 0) g.DeleteRow(row);
    // The rows below move up one number and one record.
    for (int r = row > 0 ? row : 1; r < g.GetRowCount(); ++r) {
        // After row 3 (index 2) is deleted, the old row 4 stands at row 3 and gets number 3 and
        // index 2. This holds only if rows follow the order of the records and RemoveRecord keeps
        // that order.
        g.SetItemText(r, 0, RowNumberText(r));
        for (int c = 0; c < g.GetColumnCount(); ++c) g.SetItemData(r, c, r - 1);
    }
    // The hook gets the old index, which by now belongs to the following record or to none.
    OnDeleted(index);
    g.Refresh();
}

}  // namespace helmapp
