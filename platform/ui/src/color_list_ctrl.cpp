#include "ui/color_list_ctrl.h"

#include <QApplication>
#include <QPalette>
#include <cstdlib>

#include "win/datetime.h"
#include "win/gbk.h"

namespace ui {

namespace {

COLORREF rgbOf(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }
// The system colours of window text and window, read when a row is made.
COLORREF windowText() { return rgbOf(QApplication::palette().color(QPalette::Text)); }
COLORREF windowBack() { return rgbOf(QApplication::palette().color(QPalette::Base)); }

bool readsAsHex(std::string_view t, unsigned long& v) {
    if (t.empty()) return false;
    const std::string s(t);
    char* end = nullptr;
    v = std::strtoul(s.c_str(), &end, 16);
    return end == s.c_str() + s.size();
}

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

CColorListCtrl::~CColorListCtrl() {
    for (int r = 0; r < ListCtrl::GetItemCount(); ++r) delete record(r);
}

void CColorListCtrl::Create(Wnd& parent, int id, unsigned style) {
    m_listStyle = style & ~LVS_EDITLABELS;
    ListCtrl::Create(parent, id, m_listStyle);
    m_reflector.owner = notifySink();
    SetNotifySink(&m_reflector);
    SetExStyle(0);
}

void CColorListCtrl::SetExStyle(unsigned style) {
    SetExtendedStyle(style | LVS_EX_FULLROWSELECT | LVS_EX_SUBITEMIMAGES);
}

CColorListCtrl::ColorRowRecord* CColorListCtrl::record(int row) const {
    if (row < 0 || row >= ListCtrl::GetItemCount()) return nullptr;
    return reinterpret_cast<ColorRowRecord*>(ListCtrl::GetItemData(row));
}

int CColorListCtrl::InsertColumn(int col, std::string_view heading, int format, int width) {
    const int at = ListCtrl::InsertColumn(col, heading, format, width);
    if (at < 0) return -1;
    for (int r = 0; r < ListCtrl::GetItemCount(); ++r)
        if (ColorRowRecord* rec = record(r)) {
            const size_t i = std::min<size_t>(static_cast<size_t>(at), rec->textColors.size());
            rec->textColors.insert(rec->textColors.begin() + static_cast<std::ptrdiff_t>(i), windowText());
            rec->backColors.insert(rec->backColors.begin() + static_cast<std::ptrdiff_t>(i), windowBack());
        }
    return at;
}

int CColorListCtrl::InsertItem(int row, std::string_view text) {
    clearSort();
    const int at = ListCtrl::InsertItem(row, text);
    if (at < 0) return -1;
    auto* rec = new ColorRowRecord;
    const size_t columns = static_cast<size_t>(GetColumnCount());
    rec->textColors.assign(columns, windowText());
    rec->backColors.assign(columns, windowBack());
    ListCtrl::SetItemData(at, reinterpret_cast<std::intptr_t>(rec));
    for (int c = 0; c < GetColumnCount(); ++c) SetCellColors(at, c, rec->textColors[c], rec->backColors[c]);
    return at;
}

bool CColorListCtrl::SetItemText(int row, int col, std::string_view text) {
    clearSort();
    return ListCtrl::SetItemText(row, col, text);
}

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

int CColorListCtrl::GetItemCount(unsigned mask) const {
    if (mask & RC_ANY) return ListCtrl::GetItemCount();
    int n = 0;
    for (int r = 0; r < ListCtrl::GetItemCount(); ++r)
        if ((GetRowState(r) & mask) == mask) ++n;
    return n;
}

int CColorListCtrl::DeleteItems(unsigned mask) {
    int deleted = 0;
    for (int r = ListCtrl::GetItemCount() - 1; r >= 0; --r) {
        if (!(mask & RC_ANY) && (GetRowState(r) & mask) != mask) continue;
        delete record(r);
        ListCtrl::DeleteItem(r);
        ++deleted;
    }
    return deleted;
}

void CColorListCtrl::clearSort() {
    m_sortColumn = -1;
    m_sortAscending = true;
}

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
    if (col < 0 || col >= GetColumnCount() || (m_listStyle & (LVS_NOCOLUMNHEADER | LVS_NOSORTHEADER))) return 0;
    m_sortColumn = col;
    m_sortAscending = ascending;
    SortItems([this, col, ascending](int a, int b) {
        const int c = CompareTexts(GetItemText(a, col), GetItemText(b, col));
        return ascending ? c < 0 : c > 0;
    });
    NotifyInfo info;
    info.code = UWM_LIST_SORTED;
    info.subItem = col;
    info.newState = ascending ? 1 : 0;
    return tellOwner(info);
}

long CColorListCtrl::tellOwner(NotifyInfo& info) {
    info.idFrom = GetDlgCtrlID();
    if (m_reflector.owner) m_reflector.owner->OnNotifyMsg(info);
    return info.result;
}

void CColorListCtrl::applyCheckRule(int row) {
    ColorRowRecord* rec = record(row);
    if (!rec) return;
    const bool before = rec->checked, now = GetCheck(row);
    if (m_checkMode == 0 || before == now) return;
    if (m_checkMode == 3) {
        SetCheck(row, before);
        return;
    }
    if (m_checkMode == 2 && now)
        for (int r = 0; r < ListCtrl::GetItemCount(); ++r)
            if (r != row && GetCheck(r)) {
                SetCheck(r, false);
                if (ColorRowRecord* other = record(r)) other->checked = false;
            }
    rec->checked = now;
    for (int r = 0; r < ListCtrl::GetItemCount(); ++r) SetItemSelected(r, r == row);
    SetFocusItem(row);
    NotifyInfo info;
    info.code = UWM_LIST_CHECKCHANGED;
    info.item = row;
    tellOwner(info);
}

bool CColorListCtrl::Reflector::OnNotifyMsg(NotifyInfo& info) {
    if (info.code == LVN_COLUMNCLICK) {
        const int col = info.subItem;
        m_list.SortColumn(col, col != m_list.m_sortColumn ? true : !m_list.m_sortAscending);
        return true;
    }
    if (info.code == NM_CLICK && info.item >= 0) m_list.applyCheckRule(info.item);
    return owner && owner->OnNotifyMsg(info);
}

}  // namespace ui
