/*
 * A list control with colours per cell, typed sorting, check rules and in-place editing. Each
 * row's base item data points to a heap record with its colours, last accepted check state and the
 * caller's own data, so code here must choose between the base class's item data and its own.
 * Notifications from the base list pass through a reflector, which sorts, applies the check rule
 * or opens the editor before the owner hears of them. Calls that shift or rewrite cells first end
 * a running edit, since the edited cell is kept as a row and column index.
 */
#include "ui/color_list_ctrl.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QTreeWidget>
#include <cstdlib>

#include "win/datetime.h"
#include "win/gbk.h"

namespace ui {

namespace {

COLORREF rgbOf(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }
// The system colours of window text and window, read when a row is made.
COLORREF windowText() { return rgbOf(QApplication::palette().color(QPalette::Text)); }
COLORREF windowBack() { return rgbOf(QApplication::palette().color(QPalette::Base)); }

// Succeeds only if the whole text is a hexadecimal number: "1F" gives 31, while "1.5" stops at the
// point and fails.
bool readsAsHex(std::string_view t, unsigned long& v) {
    if (t.empty()) return false;
    const std::string s(t);
    char* end = nullptr;
    v = std::strtoul(s.c_str(), &end, 16);
    return end == s.c_str() + s.size();
}

// Takes one trailing percent sign and ignores it, so "12.5%" reads as 12.5; a lone "%" has no
// digits and fails.
bool readsAsDecimal(std::string_view t, double& v) {
    if (t.empty()) return false;
    const std::string s(t);
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    if (end == s.c_str()) return false;
    return end == s.c_str() + s.size() || (*end == '%' && end + 1 == s.c_str() + s.size());
}

template <class T>
int order(const T& a, const T& b) { return a < b ? -1 : (b < a ? 1 : 0); }

}  // namespace

// The keys of the list and of its editor, seen before the widgets take them.
class ColorListKeys : public QObject {
public:
    ColorListKeys(CColorListCtrl& list, QObject* parent) : QObject(parent), m_list(list) {}
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride) return false;
        const int key = static_cast<QKeyEvent*>(e)->key();
        // One filter class serves both the tree and the editor; the watched object tells which has
        // the key.
        const bool inEditor = watched == m_list.m_editor;
        if (e->type() == QEvent::ShortcutOverride) {
            // Enter and Escape belong to the editor, not to the dialog's buttons.
            if (inEditor && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)) e->accept();
            return false;
        }
        return m_list.onKey(key, inEditor);
    }

private:
    CColorListCtrl& m_list;
};

// The base list knows the records only as integers, so they are freed here while the rows can
// still be read.
CColorListCtrl::~CColorListCtrl() {
    for (int r = 0; r < ListCtrl::GetItemCount(); ++r) delete record(r);
}

void CColorListCtrl::Create(Wnd& parent, int id, unsigned style) {
    // Label editing is taken out of the base style because cells are edited with this class's own
    // line editor.
    m_listStyle = style & ~LVS_EDITLABELS;
    ListCtrl::Create(parent, id, m_listStyle);
    if (QTreeWidget* t = tree()) t->installEventFilter(new ColorListKeys(*this, t));
    // The owner must be read before the reflector takes its place as sink; the other way round the
    // reflector would forward to itself without end.
    m_reflector.owner = notifySink();
    SetNotifySink(&m_reflector);
    SetExStyle(0);
}

void CColorListCtrl::SetExStyle(unsigned style) {
    SetExtendedStyle(style | LVS_EX_FULLROWSELECT | LVS_EX_SUBITEMIMAGES);
}

// Null for a row out of range, which the callers use as their range check.
CColorListCtrl::ColorRowRecord* CColorListCtrl::record(int row) const {
    if (row < 0 || row >= ListCtrl::GetItemCount()) return nullptr;
    return reinterpret_cast<ColorRowRecord*>(ListCtrl::GetItemData(row));
}

int CColorListCtrl::InsertColumn(int col, std::string_view heading, int format, int width) {
    // Ended before the insertion, while the edited column's index still names the same cell.
    EndEdit(true);
    const int at = ListCtrl::InsertColumn(col, heading, format, width);
    if (at < 0) return -1;
    for (int r = 0; r < ListCtrl::GetItemCount(); ++r)
        if (ColorRowRecord* rec = record(r)) {
            // The colour lists run parallel to the columns: a column put in at 1 moves the colours
            // of old column 1 to 2. The clamp keeps the insertion inside a list shorter than that.
            const size_t i = std::min<size_t>(static_cast<size_t>(at), rec->textColors.size());
            rec->textColors.insert(rec->textColors.begin() + static_cast<std::ptrdiff_t>(i), windowText());
            rec->backColors.insert(rec->backColors.begin() + static_cast<std::ptrdiff_t>(i), windowBack());
            // The cells show what the record holds.
            SetCellColors(r, at, rec->textColors[i], rec->backColors[i]);
        }
    return at;
}

int CColorListCtrl::InsertItem(int row, std::string_view text) {
    EndEdit(true);
    // The new row may break the sorted order, so the list no longer counts as sorted.
    clearSort();
    const int at = ListCtrl::InsertItem(row, text);
    if (at < 0) return -1;
    auto* rec = new ColorRowRecord;
    const size_t columns = static_cast<size_t>(GetColumnCount());
    rec->textColors.assign(columns, windowText());
    rec->backColors.assign(columns, windowBack());
    // The base version is called by name: this class's SetItemData stores into the row's record,
    // which is not attached yet.
    ListCtrl::SetItemData(at, reinterpret_cast<std::intptr_t>(rec));
    for (int c = 0; c < GetColumnCount(); ++c) SetCellColors(at, c, rec->textColors[c], rec->backColors[c]);
    return at;
}

bool CColorListCtrl::SetItemText(int row, int col, std::string_view text) {
    EndEdit(true);
    clearSort();
    return ListCtrl::SetItemText(row, col, text);
}

// The caller's value lives in the record, because the base item data is taken by the record
// pointer.
bool CColorListCtrl::SetItemData(int row, std::intptr_t data) {
    ColorRowRecord* rec = record(row);
    if (!rec) return false;
    rec->data = data;
    return true;
}

std::intptr_t CColorListCtrl::GetItemData(int row) const {
    const ColorRowRecord* rec = record(row);
    return rec ? rec->data : 0;
}

int CColorListCtrl::GetItemImage(int row, int col) const {
    if (row < 0 || row >= ListCtrl::GetItemCount() || col < 0 || col >= GetColumnCount()) return -1;
    return ListCtrl::GetItemImage(row, col);
}

unsigned CColorListCtrl::GetRowState(int row) const {
    unsigned s = IsItemSelected(row) ? RC_SELECTED : RC_UNSELECTED;
    s |= GetCheck(row) ? RC_CHECKED : RC_UNCHECKED;
    s |= GetFocusItem() == row ? RC_FOCUSED : RC_UNFOCUSED;
    return s;
}

// Counts rows that have every state named in mask, not just one of them; a mask of 0 is met by
// every row.
int CColorListCtrl::GetItemCount(unsigned mask) const {
    if (mask & RC_ANY) return ListCtrl::GetItemCount();
    int n = 0;
    for (int r = 0; r < ListCtrl::GetItemCount(); ++r)
        if ((GetRowState(r) & mask) == mask) ++n;
    return n;
}

int CColorListCtrl::DeleteItems(unsigned mask) {
    // The edited text is dropped, not stored, so the owner gets no cell change from here.
    EndEdit(false);
    int deleted = 0;
    // Runs from the last row up, so that a deletion does not shift rows still to be visited. The
    // record goes first, as its pointer is reached through the row.
    for (int r = ListCtrl::GetItemCount() - 1; r >= 0; --r) {
        if (!(mask & RC_ANY) && (GetRowState(r) & mask) != mask) continue;
        delete record(r);
        ListCtrl::DeleteItem(r);
        ++deleted;
    }
    return deleted;
}

// With no column marked as sorted, the next header click on any column sorts ascending.
void CColorListCtrl::clearSort() {
    m_sortColumn = -1;
    m_sortAscending = true;
}

// Compares by the first kind that both texts can be read as: hexadecimal, decimal or percentage,
// date, and last GBK text. "10" against "9" compares 16 with 9 and gives 1; "1.5" against "12%" is
// not hexadecimal, compares 1.5 with 12 and gives -1.
int CColorListCtrl::CompareTexts(std::string_view a, std::string_view b) {
    unsigned long ha = 0, hb = 0;
    if (readsAsHex(a, ha) && readsAsHex(b, hb)) return order(ha, hb);
    double da = 0, db = 0;
    if (readsAsDecimal(a, da) && readsAsDecimal(b, db)) return order(da, db);
    const auto ta = win::DateTime::Parse(a), tb = win::DateTime::Parse(b);
    if (ta && tb) return order(*ta, *tb);
    const int c = win::gbkCompare(a, b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

long CColorListCtrl::SortColumn(int col, bool ascending) {
    EndEdit(true);
    if (col < 0 || col >= GetColumnCount() || (m_listStyle & (LVS_NOCOLUMNHEADER | LVS_NOSORTHEADER))) return 0;
    m_sortColumn = col;
    m_sortAscending = ascending;
    SortItems([this, col, ascending](int a, int b) {
        const int c = CompareTexts(GetItemText(a, col), GetItemText(b, col));
        // Descending tests c > 0 and does not negate the ascending test, so equal rows come before
        // each other in neither direction, as a sort's ordering requires.
        return ascending ? c < 0 : c > 0;
    });
    NotifyInfo info;
    info.code = UWM_LIST_SORTED;
    info.subItem = col;
    info.newState = ascending ? 1 : 0;
    return tellOwner(info);
}

// Goes straight to the saved owner, past the reflector. Without an owner the result stays as the
// caller left it.
long CColorListCtrl::tellOwner(NotifyInfo& info) {
    info.idFrom = GetDlgCtrlID();
    if (m_reflector.owner) m_reflector.owner->OnNotifyMsg(info);
    return info.result;
}

// Finds out whether a click changed the check box by comparing the box with the state last
// accepted in the record. Mode 0 applies no rule, mode 3 puts the old state back, and mode 2 lets
// one row at most stay ticked. Returns true when the click was spent on the box, which keeps the
// reflector from opening the editor.
bool CColorListCtrl::applyCheckRule(int row) {
    ColorRowRecord* rec = record(row);
    if (!rec) return false;
    const bool before = rec->checked, now = GetCheck(row);
    if (m_checkMode == 0 || before == now) return false;
    if (m_checkMode == 3) {
        SetCheck(row, before);
        return true;
    }
    if (m_checkMode == 2 && now)
        for (int r = 0; r < ListCtrl::GetItemCount(); ++r)
            if (r != row && GetCheck(r)) {
                SetCheck(r, false);
                // The record follows the box; otherwise a later click on that row would be taken
                // for a change of its check.
                if (ColorRowRecord* other = record(r)) other->checked = false;
            }
    rec->checked = now;
    for (int r = 0; r < ListCtrl::GetItemCount(); ++r) SetItemSelected(r, r == row);
    SetFocusItem(row);
    NotifyInfo info;
    info.code = UWM_LIST_CHECKCHANGED;
    info.item = row;
    tellOwner(info);
    return true;
}

bool CColorListCtrl::Reflector::OnNotifyMsg(NotifyInfo& info) {
    if (info.code == LVN_COLUMNCLICK) {
        const int col = info.subItem;
        // A new column starts ascending and the same column flips. The owner is told of the
        // finished sort, not of the header click.
        m_list.SortColumn(col, col != m_list.m_sortColumn ? true : !m_list.m_sortAscending);
        return true;
    }
    if (info.code == NM_CLICK && info.item >= 0) {
        const bool wasEditing = m_list.IsEditing();
        m_list.EndEdit(true);
        const bool ruleActed = m_list.applyCheckRule(info.item);
        // Editing takes a click on a row that an earlier click had armed. The first click on row 2
        // selects and arms it, the second opens the editor, and a third only closes it, because
        // wasEditing is set.
        if (m_list.m_editEnabled && !ruleActed && !wasEditing && m_list.m_armedRow == info.item)
            m_list.EditCell(info.item, std::max(0, info.subItem));
        m_list.m_armedRow = m_list.IsItemSelected(info.item) && m_list.GetFocusItem() == info.item ? info.item : -1;
    }
    return owner && owner->OnNotifyMsg(info);
}

// The stored cell is checked against the present rows and columns, so one that no longer exists
// does not count as being edited.
bool CColorListCtrl::IsEditing() const {
    return m_editEnabled && m_editRow >= 0 && m_editRow < ListCtrl::GetItemCount() && m_editColumn >= 0 &&
           m_editColumn < GetColumnCount();
}

bool CColorListCtrl::EditCell(int row, int col) {
    if (!m_editEnabled || row < 0 || row >= ListCtrl::GetItemCount() || col < 0 || col >= GetColumnCount())
        return false;
    if (IsEditing() && m_editRow == row && m_editColumn == col) return true;
    // Stores the previous cell before the indexes are overwritten, since EndEdit reads them and
    // resets them to -1.
    EndEdit(true);
    QTreeWidget* t = tree();
    if (!t) return false;
    m_editRow = row;
    m_editColumn = col;
    for (int r = 0; r < ListCtrl::GetItemCount(); ++r) SetItemSelected(r, r == row);
    SetFocusItem(row);
    // Made on first use and then only hidden and shown again; the tree is its parent and owns it.
    if (!m_editor) {
        m_editor = new QLineEdit(t);
        m_editor->setFrame(true);
        m_editor->installEventFilter(new ColorListKeys(*this, m_editor));
    }
    m_editor->setAlignment(Qt::Alignment(t->headerItem()->textAlignment(col)) & Qt::AlignHorizontal_Mask);
    m_editor->setFont(t->font());
    Rect r = GetSubItemRect(row, col);
    // Past the cell's image, as the label starts there.
    if (col > 0 && ListCtrl::GetItemImage(row, col) >= 0) r.left += 16;
    m_editor->setGeometry(r.left, r.top, r.Width(), r.Height());
    m_editor->setText(QString::fromStdString(GetItemText(row, col)));
    m_editor->show();
    m_editor->selectAll();
    m_editor->setFocus();
    EnsureVisible(row);
    return true;
}

bool CColorListCtrl::EndEdit(bool keep) {
    if (!IsEditing() || !m_editor) {
        m_editRow = m_editColumn = -1;
        return false;
    }
    const int row = m_editRow, col = m_editColumn;
    // Cleared before anything else happens, so a call to EndEdit from the owner's handler finds no
    // edit and returns.
    m_editRow = m_editColumn = -1;
    const std::string text = m_editor->text().toStdString();
    m_editor->hide();
    if (!keep || text == GetItemText(row, col)) return false;
    // The base version, as this class's own SetItemText would start by ending the edit again.
    ListCtrl::SetItemText(row, col, text);
    clearSort();
    NotifyInfo info;
    info.code = UWM_LIST_CELLCHANGED;
    info.item = row;
    info.subItem = col;
    tellOwner(info);
    return true;
}

// True keeps the key from the widget. Row and column are copied first because EndEdit resets them,
// and EditCell checks them again, as the owner may have changed the list on hearing of the edit.
bool CColorListCtrl::onKey(int key, bool inEditor) {
    if (!inEditor || !IsEditing()) return key == Qt::Key_Space;  // the space bar ticks nothing
    const int row = m_editRow, col = m_editColumn;
    switch (key) {
        case Qt::Key_Tab:
            EndEdit(true);
            // Tab stays in the row and wraps: with three columns it goes from column 2 to column
            // 0.
            EditCell(row, col + 1 < GetColumnCount() ? col + 1 : 0);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            EndEdit(true);
            return true;
        case Qt::Key_Escape:
            EndEdit(false);
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down: {
            const int next = key == Qt::Key_Up ? row - 1 : row + 1;
            // At the first or last row the edit stays open and the key goes on to the editor.
            if (next < 0 || next >= ListCtrl::GetItemCount()) return false;
            EndEdit(true);
            EditCell(next, col);
            return true;
        }
        default:
            return false;
    }
}

}  // namespace ui
