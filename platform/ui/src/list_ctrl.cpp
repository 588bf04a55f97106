/*
 * Implements a report list on a QTreeWidget whose top-level items are the rows. Create builds the
 * widget and wires its signals, and clicks, selection, check and label changes then reach the
 * owner through Notify. Data, image indexes, colours and the last reported state sit in item
 * roles, so they follow a row when others are deleted or sorted. While m_quiet is set, the change
 * handlers ignore the signals the code's own edits cause. The User methods send input to the same
 * widget, so their effects come back by the same signals as a real user's.
 */
#include "ui/list_ctrl.h"

#include <algorithm>
#include <functional>
#include <numeric>

#include <QBitmap>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include "ctrl_util.h"
#include "drag_track.h"
#include "label_edit.h"
#include "qt_util.h"
#include "user_mouse.h"
#include "typed_search.h"

namespace ui {
using detail::colour;
using detail::colorref;
using detail::q;
using detail::s;

namespace {
// kDataRole and kStateRole are kept in column 0 alone and belong to the row; the image and colour
// roles are kept per cell and move with it when a column is inserted.
constexpr int kDataRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kStateRole = Qt::UserRole + 2;  // the state last reported to the owner
constexpr int kTextColorRole = Qt::UserRole + 3;
constexpr int kBackColorRole = Qt::UserRole + 4;

class ListDelegate : public detail::LabelEditDelegate {
public:
    // The view is passed on as the parent and so owns the delegate. The style is held by pointer,
    // so a later SetExtendedStyle shows at the next paint, and the pointed-to value must outlive
    // the view.
    ListDelegate(QTreeWidget* view, const unsigned* ex, Begin begin, End end)
        : LabelEditDelegate(view, std::move(begin), std::move(end)), m_ex(ex) {}
    void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override {
        LabelEditDelegate::paint(p, opt, index);
        if (*m_ex & LVS_EX_GRIDLINES) {
            p->save();
            p->setPen(QColor(192, 192, 192));
            p->drawLine(opt.rect.topRight(), opt.rect.bottomRight());
            p->drawLine(opt.rect.bottomLeft(), opt.rect.bottomRight());
            p->restore();
        }
    }

private:
    const unsigned* m_ex;
};

Qt::Alignment columnAlignment(int format) {
    // The two low bits hold the justification, so other format flags do not disturb the choice; a
    // value that is neither right nor centre aligns left.
    switch (format & 3) {
    case LVCFMT_RIGHT: return Qt::AlignRight | Qt::AlignVCenter;
    case LVCFMT_CENTER: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}
}  // namespace

// Cuts the strip from the left into pieces of the given size and returns the index of the first
// one added. A strip 50 wide with size 16 gives pieces at 0, 16 and 32, and the last 2 pixels are
// dropped. A strip narrower than the size adds nothing yet still returns the current count.
int ImageList::AddStrip(const QPixmap& strip, int size, COLORREF mask) {
    int first = GetImageCount();
    if (size <= 0) return -1;
    for (int x = 0; x + size <= strip.width(); x += size) {
        QPixmap piece = strip.copy(x, 0, size, std::min(size, strip.height()));
        if (mask != CLR_DEFAULT) piece.setMask(piece.createMaskFromColor(colour(mask), Qt::MaskInColor));
        m_icons.emplace_back(piece);
    }
    return first;
}

QIcon ImageList::icon(int index) const {
    return (index >= 0 && index < GetImageCount()) ? m_icons[std::size_t(index)] : QIcon();
}

QTreeWidget* ListCtrl::tree() const { return qobject_cast<QTreeWidget*>(widget()); }

QTreeWidgetItem* ListCtrl::row(int r) const {
    QTreeWidget* t = tree();
    return (t && r >= 0 && r < t->topLevelItemCount()) ? t->topLevelItem(r) : nullptr;
}

namespace {
// A list laid out by its window asks for the width of its columns, so that
// the window opens showing every column whole.
class ListWidget : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
    // A click below the rows is a click on no item; the view itself tells
    // only clicks on an item.
    std::function<void()> clickedOnNoItem;
    void keyboardSearch(const QString& typed) override { m_search.search(*this, typed); }
    QSize sizeHint() const override {
        QSize hint = QTreeWidget::sizeHint();
        const int columns = header()->length();
        if (columns <= 0) return hint;
        const int frame = 2 * frameWidth();
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        // Columns of 300 in total with a frame of 1 and a scroll bar of 16 ask for 318; the bar's
        // room is counted even when it is not shown, so its arrival does not cover a column.
        hint.setWidth(std::max(hint.width(), columns + frame + bar));
        return hint;
    }

protected:
    void mousePressEvent(QMouseEvent* e) override {
        // A click on nothing needs both press and release off the items, so a press on a row
        // dragged out into the blank area does not count.
        m_pressedOnNothing = e->button() == Qt::LeftButton && !indexAt(e->position().toPoint()).isValid();
        QTreeWidget::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        const bool nothing = m_pressedOnNothing && e->button() == Qt::LeftButton &&
                             !indexAt(e->position().toPoint()).isValid();
        m_pressedOnNothing = false;
        QTreeWidget::mouseReleaseEvent(e);
        if (nothing && clickedOnNoItem) clickedOnNoItem();
    }

private:
    bool m_pressedOnNothing = false;
    detail::TypedSearch m_search;
};
}  // namespace

// Builds the view and resets the list's style and sort state. The delegate and the handlers keep
// the address of this object and of m_ex, so the ListCtrl must not move or die while the widget
// can still signal.
void ListCtrl::Create(Wnd& parent, int id, unsigned style) {
    m_style = style;
    m_ex = 0;
    m_sortCol = -1;
    m_sortAsc = true;
    auto* t = new ListWidget(detail::parentWidget(parent));
    t->setRootIsDecorated(false);
    t->setItemsExpandable(false);
    t->setUniformRowHeights(true);
    t->setColumnCount(0);
    t->setHeaderHidden(style & LVS_NOCOLUMNHEADER);
    t->header()->setSectionsClickable(!(style & LVS_NOSORTHEADER));
    t->header()->setStretchLastSection(false);
    t->header()->setSortIndicatorShown(false);
    t->setSelectionMode((style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                : QAbstractItemView::ExtendedSelection);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setContextMenuPolicy(Qt::CustomContextMenu);
    t->setItemDelegate(new ListDelegate(
        t, &m_ex, [this](QTreeWidgetItem* it) { return onBeginEdit(it); },
        [this](QTreeWidgetItem* it, const std::string& text, bool cancelled) { onEndEdit(it, text, cancelled); }));
    // With LVS_EDITLABELS a click on a selected row or the platform's edit key opens the editor;
    // without it the user cannot start one. Each item also needs its editable flag, which
    // InsertItem sets.
    t->setEditTriggers((style & LVS_EDITLABELS) ? QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
                                                : QAbstractItemView::EditTriggers(QAbstractItemView::NoEditTriggers));
    QObject::connect(t, &QTreeWidget::itemChanged, t, [this](QTreeWidgetItem* it, int col) { itemChanged(it, col); });
    QObject::connect(t, &QTreeWidget::itemSelectionChanged, t, [this] { selectionChanged(); });
    QObject::connect(t, &QTreeWidget::itemClicked, t, [this, t](QTreeWidgetItem* it, int col) {
        notifyClick(NM_CLICK, t->indexOfTopLevelItem(it), col, {});
    });
    t->clickedOnNoItem = [this] { notifyClick(NM_CLICK, -1, -1, {}); };
    QObject::connect(t, &QTreeWidget::itemDoubleClicked, t, [this, t](QTreeWidgetItem* it, int col) {
        notifyClick(NM_DBLCLK, t->indexOfTopLevelItem(it), col, {});
    });
    QObject::connect(t, &QTreeWidget::customContextMenuRequested, t, [this, t](const QPoint& p) {
        QTreeWidgetItem* it = t->itemAt(p);
        // The view tells the point on its viewport; the owner hit-tests in the control's.
        const QPoint c = t->viewport()->mapTo(t, p);
        notifyClick(NM_RCLICK, it ? t->indexOfTopLevelItem(it) : -1, t->header()->logicalIndexAt(p.x()),
                    {c.x(), c.y()});
    });
    QObject::connect(t->header(), &QHeaderView::sectionClicked, t, [this](int col) { NotifyColumnClick(col); });
    m_drag = new detail::DragTracker(
        t,
        [t](QPoint vp) {
            QTreeWidgetItem* it = t->itemAt(vp);
            return it ? t->indexOfTopLevelItem(it) : -1;
        },
        LVN_BEGINDRAG, [this](NotifyInfo& info) { return Notify(info); });
    detail::attachControl(*this, t, parent, id);
}

long ListCtrl::GetDragCursor() const { return m_drag ? m_drag->lastCursor() : DL_CURSORSET; }

bool ListCtrl::UserDrag(int r, const Wnd& over, Point clientPoint) {
    QTreeWidget* t = tree();
    QTreeWidgetItem* it = row(r);
    if (!t || !it || !m_drag || !IsWindowEnabled() || !over.widget()) return false;
    const QPoint global = over.widget()->mapToGlobal(QPoint(clientPoint.x, clientPoint.y));
    return m_drag->drag(r, t->visualItemRect(it).center(), global);
}

void ListCtrl::SetExtendedStyle(unsigned ex) {
    m_ex = ex;
    QTreeWidget* t = tree();
    if (!t) return;
    bool checks = ex & LVS_EX_CHECKBOXES;
    m_quiet = true;
    for (int r = 0; r < t->topLevelItemCount(); ++r) {
        QTreeWidgetItem* it = t->topLevelItem(r);
        if (checks) {
            it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
            // Rows that already have a check state keep it, so setting the style twice does not
            // clear the marks.
            if (!it->data(0, Qt::CheckStateRole).isValid()) it->setCheckState(0, Qt::Unchecked);
        } else {
            it->setFlags(it->flags() & ~Qt::ItemIsUserCheckable);
            // The view draws a box wherever a check state is stored, so clearing the flag alone
            // would leave it visible.
            it->setData(0, Qt::CheckStateRole, QVariant());
        }
        // The state is recorded afresh, as the checked and unchecked bits come and go with the
        // style; otherwise the next scan would report these rows as changed.
        it->setData(0, kStateRole, stateOf(r) & ~LVIS_FOCUSED);
    }
    m_quiet = false;
    t->viewport()->update();
}

void ListCtrl::SetImageList(ImageList* images) {
    m_images = images;
    QTreeWidget* t = tree();
    if (!t) return;
    // Items hold their own icons, so each cell is set again from its stored index. Images added to
    // the list later likewise show only once a cell is set again.
    for (int r = 0; r < t->topLevelItemCount(); ++r)
        for (int c = 0; c < t->columnCount(); ++c) SetItemImage(r, c, GetItemImage(r, c));
}

// Inserts a column and returns its place, with col clamped to the valid range: 99 in a list of two
// columns gives 2. Headings, alignments and widths are collected first and written back shifted
// once the column exists.
int ListCtrl::InsertColumn(int col, std::string_view heading, int format, int width) {
    QTreeWidget* t = tree();
    if (!t) return -1;
    int n = t->columnCount();
    int pos = std::clamp(col, 0, n);
    QTreeWidgetItem* header = t->headerItem();
    QStringList titles;
    std::vector<Qt::Alignment> aligns;
    std::vector<int> widths;
    for (int c = 0; c < n; ++c) {
        titles << header->text(c);
        aligns.push_back(Qt::Alignment(header->textAlignment(c)));
        widths.push_back(t->columnWidth(c));
    }
    titles.insert(pos, q(heading));
    aligns.insert(aligns.begin() + pos, columnAlignment(format));
    widths.insert(widths.begin() + pos, width);
    // Existing rows move their cells one column to the right of the new one.
    for (int r = 0; r < t->topLevelItemCount(); ++r) {
        QTreeWidgetItem* it = t->topLevelItem(r);
        // Runs from the right so that no cell is overwritten before it is copied: with three
        // columns and pos 1, column 2 goes to 3, then 1 to 2, and column 1 is cleared. Check
        // state, kDataRole and kStateRole are not listed, as they stay with the row in column 0.
        for (int c = n; c > pos; --c) {
            for (int role : {int(Qt::DisplayRole), kImageRole, kTextColorRole, kBackColorRole,
                             int(Qt::ForegroundRole), int(Qt::BackgroundRole), int(Qt::DecorationRole)})
                it->setData(c, role, it->data(c - 1, role));
        }
        if (pos < n)
            for (int role : {int(Qt::DisplayRole), kImageRole, kTextColorRole, kBackColorRole,
                             int(Qt::ForegroundRole), int(Qt::BackgroundRole), int(Qt::DecorationRole)})
                it->setData(pos, role, QVariant());
    }
    t->setColumnCount(n + 1);
    t->setHeaderLabels(titles);
    for (int c = 0; c <= n; ++c) {
        header->setTextAlignment(c, aligns[std::size_t(c)]);
        t->setColumnWidth(c, widths[std::size_t(c)]);
        for (int r = 0; r < t->topLevelItemCount(); ++r) t->topLevelItem(r)->setTextAlignment(c, aligns[std::size_t(c)]);
    }
    return pos;
}

bool ListCtrl::DeleteColumn(int col) {
    QTreeWidget* t = tree();
    if (!t || col < 0 || col >= t->columnCount()) return false;
    int n = t->columnCount();
    QStringList titles;
    std::vector<int> widths;
    for (int c = 0; c < n; ++c)
        if (c != col) {
            titles << t->headerItem()->text(c);
            widths.push_back(t->columnWidth(c));
        }
    for (int r = 0; r < t->topLevelItemCount(); ++r) {
        QTreeWidgetItem* it = t->topLevelItem(r);
        // Cells right of the removed column move one to the left, from left to right, so each
        // source is read before it is overwritten. Row data and check state in column 0 are not
        // touched, even when column 0 itself goes.
        for (int c = col; c + 1 < n; ++c) {
            it->setText(c, it->text(c + 1));
            it->setData(c, kImageRole, it->data(c + 1, kImageRole));
            it->setIcon(c, it->icon(c + 1));
        }
    }
    t->setColumnCount(n - 1);
    t->setHeaderLabels(titles);
    for (int c = 0; c < n - 1; ++c) t->setColumnWidth(c, widths[std::size_t(c)]);
    return true;
}

int ListCtrl::GetColumnCount() const { return tree() ? tree()->columnCount() : 0; }

bool ListCtrl::SetColumnWidth(int col, int width) {
    QTreeWidget* t = tree();
    if (!t || col < 0 || col >= t->columnCount()) return false;
    t->setColumnWidth(col, width);
    return true;
}

int ListCtrl::GetColumnWidth(int col) const {
    QTreeWidget* t = tree();
    return (t && col >= 0 && col < t->columnCount()) ? t->columnWidth(col) : 0;
}

std::vector<int> ListCtrl::GetColumnOrderArray() const {
    std::vector<int> order;
    QTreeWidget* t = tree();
    if (!t) return order;
    for (int place = 0; place < t->columnCount(); ++place) order.push_back(t->header()->logicalIndex(place));
    return order;
}

bool ListCtrl::SetColumnOrderArray(const std::vector<int>& order) {
    QTreeWidget* t = tree();
    if (!t || static_cast<int>(order.size()) != t->columnCount()) return false;
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    // After sorting, a permutation of the columns reads 0, 1, 2 and so on; a duplicate such as {0,
    // 0, 2} fails here before any section moves.
    for (int i = 0; i < static_cast<int>(sorted.size()); ++i)
        if (sorted[static_cast<size_t>(i)] != i) return false;
    // Places are filled from the left. A section still to be placed lies at or right of the
    // current place, so moving it does not disturb those already set: for {2, 0, 1} the first move
    // brings column 2 to the front and the rest already fit.
    for (int place = 0; place < static_cast<int>(order.size()); ++place)
        t->header()->moveSection(t->header()->visualIndex(order[static_cast<size_t>(place)]), place);
    return true;
}

bool ListCtrl::UserMoveColumn(int col, int place) {
    QTreeWidget* t = tree();
    if (!t || col < 0 || col >= t->columnCount() || place < 0 || place >= t->columnCount()) return false;
    t->header()->moveSection(t->header()->visualIndex(col), place);
    return true;
}

std::string ListCtrl::GetColumnText(int col) const {
    QTreeWidget* t = tree();
    return (t && col >= 0 && col < t->columnCount()) ? s(t->headerItem()->text(col)) : std::string();
}

int ListCtrl::InsertItem(int r, std::string_view text, int image) {
    QTreeWidget* t = tree();
    if (!t || t->columnCount() == 0) return -1;
    // A row before the first or past the end is appended, so -1 and 7 both give 3 in a list of
    // three rows.
    int pos = (r < 0 || r > t->topLevelItemCount()) ? t->topLevelItemCount() : r;
    auto* it = new QTreeWidgetItem();
    it->setText(0, q(text));
    it->setData(0, kDataRole, QVariant::fromValue<qlonglong>(0));
    for (int c = 0; c < t->columnCount(); ++c) {
        it->setTextAlignment(c, Qt::Alignment(t->headerItem()->textAlignment(c)));
        it->setData(c, kImageRole, -1);
    }
    m_quiet = true;
    // Qt makes new tree items checkable but not editable, so label editing has to be allowed item
    // by item.
    if (m_style & LVS_EDITLABELS) it->setFlags(it->flags() | Qt::ItemIsEditable);
    if (m_ex & LVS_EX_CHECKBOXES) {
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(0, Qt::Unchecked);
    }
    t->insertTopLevelItem(pos, it);
    // stateOf looks the row up by index, so this must follow the insertion. It gives later scans a
    // starting state, and the new row is not reported as a change.
    it->setData(0, kStateRole, stateOf(pos) & ~LVIS_FOCUSED);
    m_quiet = false;
    // SetItemImage sets and clears m_quiet itself, a plain flag that does not nest, so it comes
    // after the quiet part.
    if (image >= 0) SetItemImage(pos, 0, image);
    return pos;
}

bool ListCtrl::DeleteItem(int r) {
    QTreeWidgetItem* it = row(r);
    if (!it) return false;
    // The delegate keeps a bare pointer to the item it edits, so that edit is cancelled before the
    // item is deleted.
    if (auto* d = detail::labelEditDelegateOf(tree()); d && d->editingItem() == it) EndEditLabelNow(true);
    m_quiet = true;
    delete it;
    m_quiet = false;
    return true;
}

bool ListCtrl::DeleteAllItems() {
    QTreeWidget* t = tree();
    if (!t) return false;
    EndEditLabelNow(true);
    m_quiet = true;
    t->clear();
    m_quiet = false;
    return true;
}

int ListCtrl::GetItemCount() const { return tree() ? tree()->topLevelItemCount() : 0; }

bool ListCtrl::SetItemText(int r, int col, std::string_view text) {
    QTreeWidgetItem* it = row(r);
    if (!it || col < 0 || col >= GetColumnCount()) return false;
    m_quiet = true;
    it->setText(col, q(text));
    m_quiet = false;
    return true;
}

std::string ListCtrl::GetItemText(int r, int col) const {
    QTreeWidgetItem* it = row(r);
    return (it && col >= 0 && col < GetColumnCount()) ? s(it->text(col)) : std::string();
}

bool ListCtrl::SetItemData(int r, std::intptr_t data) {
    QTreeWidgetItem* it = row(r);
    if (!it) return false;
    m_quiet = true;
    it->setData(0, kDataRole, QVariant::fromValue<qlonglong>(data));
    m_quiet = false;
    return true;
}

std::intptr_t ListCtrl::GetItemData(int r) const {
    QTreeWidgetItem* it = row(r);
    return it ? std::intptr_t(it->data(0, kDataRole).toLongLong()) : 0;
}

int ListCtrl::FindItemByData(std::intptr_t data) const {
    for (int r = 0; r < GetItemCount(); ++r)
        if (GetItemData(r) == data) return r;
    return -1;
}

bool ListCtrl::SetItemImage(int r, int col, int image) {
    QTreeWidgetItem* it = row(r);
    if (!it || col < 0 || col >= GetColumnCount()) return false;
    m_quiet = true;
    // The index is stored even when the icon is not shown, as for a later column without
    // LVS_EX_SUBITEMIMAGES, so GetItemImage and a later SetImageList can still use it.
    it->setData(col, kImageRole, image);
    bool shown = col == 0 || (m_ex & LVS_EX_SUBITEMIMAGES);
    it->setIcon(col, shown && m_images ? m_images->icon(image) : QIcon());
    m_quiet = false;
    return true;
}

int ListCtrl::GetItemImage(int r, int col) const {
    QTreeWidgetItem* it = row(r);
    if (!it || col < 0 || col >= GetColumnCount()) return -1;
    QVariant v = it->data(col, kImageRole);
    return v.isValid() ? v.toInt() : -1;
}

bool ListCtrl::SetCheck(int r, bool checked) {
    QTreeWidgetItem* it = row(r);
    if (!it || !(m_ex & LVS_EX_CHECKBOXES)) return false;
    // Done without m_quiet, so a real change reaches the owner through itemChanged as it does when
    // the user ticks the box.
    it->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    return true;
}

bool ListCtrl::GetCheck(int r) const {
    QTreeWidgetItem* it = row(r);
    return it && it->checkState(0) == Qt::Checked;
}

bool ListCtrl::SetCellColors(int r, int col, COLORREF text, COLORREF back) {
    QTreeWidgetItem* it = row(r);
    if (!it || col < 0 || col >= GetColumnCount()) return false;
    m_quiet = true;
    // The colours are kept as given beside the brushes, so the getters can return CLR_DEFAULT,
    // which an empty brush stands for on screen.
    it->setData(col, kTextColorRole, QVariant::fromValue<uint>(text));
    it->setData(col, kBackColorRole, QVariant::fromValue<uint>(back));
    it->setForeground(col, text == CLR_DEFAULT ? QBrush() : QBrush(colour(text)));
    it->setBackground(col, back == CLR_DEFAULT ? QBrush() : QBrush(colour(back)));
    m_quiet = false;
    return true;
}

COLORREF ListCtrl::GetCellTextColor(int r, int col) const {
    QTreeWidgetItem* it = row(r);
    if (!it) return CLR_DEFAULT;
    QVariant v = it->data(col, kTextColorRole);
    return v.isValid() ? COLORREF(v.toUInt()) : CLR_DEFAULT;
}

COLORREF ListCtrl::GetCellBkColor(int r, int col) const {
    QTreeWidgetItem* it = row(r);
    if (!it) return CLR_DEFAULT;
    QVariant v = it->data(col, kBackColorRole);
    return v.isValid() ? COLORREF(v.toUInt()) : CLR_DEFAULT;
}

void ListCtrl::SetTextColor(COLORREF c) {
    if (QTreeWidget* t = tree()) {
        QPalette pal = t->palette();
        pal.setColor(QPalette::Text, colour(c));
        t->setPalette(pal);
    }
}

void ListCtrl::SetBkColor(COLORREF c) {
    if (QTreeWidget* t = tree()) {
        QPalette pal = t->palette();
        pal.setColor(QPalette::Base, colour(c));
        t->setPalette(pal);
    }
}

bool ListCtrl::SetItemSelected(int r, bool selected) {
    QTreeWidgetItem* it = row(r);
    if (!it) return false;
    it->setSelected(selected);
    return true;
}

bool ListCtrl::IsItemSelected(int r) const {
    QTreeWidgetItem* it = row(r);
    return it && it->isSelected();
}

int ListCtrl::GetSelectedCount() const { return int(GetSelectedItems().size()); }

std::vector<int> ListCtrl::GetSelectedItems() const {
    std::vector<int> out;
    for (int r = 0; r < GetItemCount(); ++r)
        if (IsItemSelected(r)) out.push_back(r);
    return out;
}

// Pass -1 for the first selected row and then each result in turn; -1 comes back at the end.
int ListCtrl::GetNextSelectedItem(int after) const {
    for (int r = after + 1; r < GetItemCount(); ++r)
        if (IsItemSelected(r)) return r;
    return -1;
}

int ListCtrl::GetSelectionMark() const { return GetFocusItem(); }

void ListCtrl::SetFocusItem(int r) {
    QTreeWidget* t = tree();
    if (!t) return;
    QTreeWidgetItem* it = row(r);
    // NoUpdate moves the focus and leaves the selection as it is. A row out of range gives a null
    // item and clears the focus.
    t->setCurrentItem(it, 0, QItemSelectionModel::NoUpdate);
}

int ListCtrl::GetFocusItem() const {
    QTreeWidget* t = tree();
    return (t && t->currentItem()) ? t->indexOfTopLevelItem(t->currentItem()) : -1;
}

bool ListCtrl::EnsureVisible(int r) {
    QTreeWidgetItem* it = row(r);
    if (!it) return false;
    tree()->scrollToItem(it);
    return true;
}

void ListCtrl::FitColumns() {
    QTreeWidget* t = tree();
    if (!t) return;
    int width = 2 * t->frameWidth() + t->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, t);
    for (int c = 0; c < t->columnCount(); ++c) width += t->columnWidth(c);
    t->setMinimumWidth(width);
}

void ListCtrl::StretchLastColumn() {
    if (QTreeWidget* t = tree()) t->header()->setStretchLastSection(true);
}

void ListCtrl::FitColumnToContents(int col) {
    QTreeWidget* t = tree();
    if (!t || col < 0 || col >= t->columnCount()) return;
    // Measured item by item: the view's own measure takes only the rows it
    // has laid out, none while a dialog is still being filled.
    int need = t->header()->isHidden() ? 0 : t->header()->sectionSizeHint(col);
    for (int i = 0; i < t->topLevelItemCount(); ++i)
        need = std::max(need, t->sizeHintForIndex(t->model()->index(i, col)).width());
    // The column is only widened here, so a larger width set before is kept.
    if (need > t->columnWidth(col)) t->setColumnWidth(col, need);
}

void ListCtrl::ShowRows(int rows) {
    QTreeWidget* t = tree();
    if (!t) return;
    // A row of an empty list is as high as one line of text with the margins
    // of an item; a filled list tells its own.
    int row = t->topLevelItemCount() > 0 ? t->sizeHintForRow(0) : 0;
    if (row <= 0) row = t->fontMetrics().height() + 4;
    const int header = t->isHeaderHidden() ? 0 : t->header()->sizeHint().height();
    // Five rows of 18 with a header of 24, a frame of 1 and a scroll bar of 16 give 2 + 24 + 90 +
    // 16 = 132.
    t->setMinimumHeight(2 * t->frameWidth() + header + rows * row +
                        t->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, t));
}

int ListCtrl::GetTopIndex() const {
    QTreeWidget* t = tree();
    if (!t) return 0;
    QTreeWidgetItem* it = t->itemAt(1, 1);
    return it ? t->indexOfTopLevelItem(it) : 0;
}

void ListCtrl::SetSortArrow(int col, bool ascending) {
    m_sortCol = col;
    m_sortAsc = ascending;
    QTreeWidget* t = tree();
    if (!t) return;
    t->header()->setSortIndicatorShown(col >= 0);
    // This draws the arrow and sorts nothing, since Create does not turn on the view's own
    // sorting; the rows are ordered by SortItems.
    t->header()->setSortIndicator(col, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// less compares rows by their index before the sort. The order is worked out on indexes while the
// items are still in place, so less may read the list but must not change it; equal rows keep
// their order.
void ListCtrl::SortItems(const std::function<bool(int, int)>& less) {
    QTreeWidget* t = tree();
    if (!t) return;
    int n = t->topLevelItemCount();
    std::vector<int> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), less);
    std::vector<QTreeWidgetItem*> items;
    std::vector<bool> selected;
    QTreeWidgetItem* current = t->currentItem();
    for (int r = 0; r < n; ++r) selected.push_back(t->topLevelItem(r)->isSelected());
    m_quiet = true;
    // Taken from the last row up, so the indexes of the rows still in the tree stay valid. Removal
    // drops the selection, which is why it was saved above and is put back below.
    for (int r = n - 1; r >= 0; --r) items.insert(items.begin(), t->takeTopLevelItem(r));
    // order[k] is the old row that goes to place k: texts B, A, C sorted by name give order 1, 0,
    // 2.
    for (int k = 0; k < n; ++k) t->addTopLevelItem(items[std::size_t(order[std::size_t(k)])]);
    for (int k = 0; k < n; ++k) items[std::size_t(order[std::size_t(k)])]->setSelected(selected[std::size_t(order[std::size_t(k)])]);
    if (current) t->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    m_quiet = false;
}

bool ListCtrl::EditLabel(int r) {
    QTreeWidget* t = tree();
    QTreeWidgetItem* it = row(r);
    if (!t || !it || !(m_style & LVS_EDITLABELS)) return false;
    t->setFocus();
    t->editItem(it, 0);
    // editItem asks the owner through onBeginEdit, and a refusal leaves no editor open, so the
    // result comes from the delegate.
    return IsEditing();
}

bool ListCtrl::IsEditing() const {
    auto* d = detail::labelEditDelegateOf(tree());
    return d && d->editing();
}

void ListCtrl::EndEditLabelNow(bool cancel) {
    if (auto* d = detail::labelEditDelegateOf(tree())) d->finish(cancel);
}

bool ListCtrl::onBeginEdit(QTreeWidgetItem* it) {
    NotifyInfo info;
    info.code = LVN_BEGINLABELEDIT;
    info.item = tree()->indexOfTopLevelItem(it);
    info.subItem = 0;
    info.text = s(it->text(0));
    // Zero from the owner allows the edit and any other value refuses it.
    return Notify(info) == 0;
}

void ListCtrl::onEndEdit(QTreeWidgetItem* it, const std::string& text, bool cancelled) {
    NotifyInfo info;
    info.code = LVN_ENDLABELEDIT;
    info.item = tree()->indexOfTopLevelItem(it);
    info.subItem = 0;
    info.text = text;
    info.cancelled = cancelled;
    // The handler may have refilled the list: the row is looked up again.
    const long keep = Notify(info);
    QTreeWidget* t = tree();
    // At the end the meaning is the other way round: a nonzero answer accepts the text. The
    // delegate did not write it to the item, so without this step the old label stays.
    if (!cancelled && keep && t && t->indexOfTopLevelItem(it) >= 0) {
        m_quiet = true;
        it->setText(0, q(text));
        m_quiet = false;
    }
}

LvHitTest ListCtrl::HitTest(Point p) const {
    LvHitTest hit;
    QTreeWidget* t = tree();
    if (!t) return hit;
    // The point comes in the control's coordinates, which include frame and header; itemAt expects
    // the viewport's.
    QPoint vp = t->viewport()->mapFrom(t, QPoint(p.x, p.y));
    QTreeWidgetItem* it = t->itemAt(vp);
    if (!it) return hit;
    hit.item = t->indexOfTopLevelItem(it);
    hit.subItem = t->header()->logicalIndexAt(vp.x());
    if ((m_ex & LVS_EX_CHECKBOXES) && hit.subItem == 0) {
        int x = vp.x() - t->header()->sectionViewportPosition(0);
        // An indicator 13 wide makes the first 19 pixels of the column, 0 to 18, count as the
        // check box.
        hit.onCheckBox = x >= 0 && x < t->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 6;
    }
    return hit;
}

Rect ListCtrl::GetSubItemRect(int r, int col) const {
    QTreeWidget* t = tree();
    QTreeWidgetItem* it = row(r);
    if (!t || !it || col < 0 || col >= t->columnCount()) return {};
    QRect vr = t->visualItemRect(it);
    int x = t->header()->sectionViewportPosition(col);
    QPoint tl = t->viewport()->mapTo(t, QPoint(x, vr.top()));
    // Right and bottom lie just past the cell. With the viewport at (1, 25) in the control, a
    // column at 100 and 50 wide in a row at 40 and 18 high gives 101, 65, 151, 83.
    return {tl.x(), tl.y(), tl.x() + t->columnWidth(col), tl.y() + vr.height()};
}

unsigned ListCtrl::stateOf(int r) const {
    QTreeWidgetItem* it = row(r);
    if (!it) return 0;
    unsigned st = 0;
    if (it->isSelected()) st |= LVIS_SELECTED;
    if (tree()->currentItem() == it) st |= LVIS_FOCUSED;
    if (m_ex & LVS_EX_CHECKBOXES) st |= it->checkState(0) == Qt::Checked ? LVIS_CHECKED : LVIS_UNCHECKED;
    return st;
}

void ListCtrl::itemChanged(QTreeWidgetItem* it, int col) {
    // Check states live in column 0, so changes elsewhere cannot alter what stateOf returns. A new
    // label text passes here too and finds no difference.
    if (m_quiet || col != 0) return;
    selectionChanged();
    (void)it;
}

void ListCtrl::selectionChanged() {
    if (m_quiet) return;
    QTreeWidget* t = tree();
    if (!t) return;
    // Every row whose selection or check state differs from what the owner
    // last heard of is reported, once.
    for (int r = 0; r < t->topLevelItemCount(); ++r) {
        QTreeWidgetItem* it = t->topLevelItem(r);
        unsigned before = it->data(0, kStateRole).toUInt();
        // Focus is masked out here and wherever kStateRole is written, so moving it alone is not
        // reported. Moving the selection from row 2 to row 5 gives two notices, row 2 losing
        // LVIS_SELECTED and row 5 gaining it.
        unsigned now = stateOf(r) & ~LVIS_FOCUSED;
        if (before == now) continue;
        m_quiet = true;
        // Stored before Notify, as a handler that changes the selection enters this scan again and
        // must not find the same difference.
        it->setData(0, kStateRole, now);
        m_quiet = false;
        NotifyInfo info;
        info.code = LVN_ITEMCHANGED;
        info.item = r;
        info.subItem = 0;
        info.oldState = before;
        info.newState = now;
        Notify(info);
    }
}

void ListCtrl::notifyClick(int code, int r, int col, Point p) {
    NotifyInfo info;
    info.code = code;
    info.item = r;
    info.subItem = col;
    info.point = p;
    Notify(info);
}

// Clicks into a cell through the viewport; any row out of range means a click on the blank area
// below the rows. False comes back when the list is disabled or there is no such place to click.
bool ListCtrl::clickRow(int r, int col, int how) {
    QTreeWidget* t = tree();
    if (!t || !t->isEnabled()) return false;
    QTreeWidgetItem* it = row(r);
    if (!it) {
        // Below the last row, where the list shows no item.
        QTreeWidgetItem* last = t->topLevelItemCount() ? t->topLevelItem(t->topLevelItemCount() - 1) : nullptr;
        // With the last row ending at pixel 89 and a viewport 200 high, top is 90 and the click
        // lands at 145. A list whose rows fill the view has no blank area left.
        const int top = last ? t->visualItemRect(last).bottom() + 1 : 0;
        if (top >= t->viewport()->height() - 1) return false;
        return detail::clickAt(t->viewport(), QPoint(4, (top + t->viewport()->height()) / 2),
                               static_cast<detail::Press>(how));
    }
    const QRect r0 = detail::shownRect(t, t->indexFromItem(it, std::max(0, col)));
    if (r0.isEmpty()) return false;
    // Clear of the check box the first column may draw.
    const QRect box = col <= 0 ? detail::checkBoxRect(t, t->indexFromItem(it, 0)) : QRect();
    // The middle of the cell is used unless the box and a gap of 6 reach past it: a cell from 0 to
    // 39 has its middle at 19, and a box ending at 18 moves the click to 24, with the cell's right
    // edge as the limit.
    const int x = box.isEmpty() ? r0.center().x() : std::max(r0.center().x(), std::min(box.right() + 6, r0.right()));
    return detail::clickAt(t->viewport(), QPoint(x, r0.center().y()), static_cast<detail::Press>(how));
}

bool ListCtrl::UserClick(int r, int col) { return clickRow(r, col, int(detail::Press::Left)); }

bool ListCtrl::UserDoubleClick(int r, int col) { return clickRow(r, col, int(detail::Press::Double)); }

bool ListCtrl::UserType(std::string_view text, bool asOneWord) {
    return detail::typeInto(widget(), detail::q(text), asOneWord);
}

bool ListCtrl::UserRightClick(int r, int col) { return clickRow(r, col, int(detail::Press::Right)); }

bool ListCtrl::UserCheck(int r, bool checked) {
    QTreeWidget* t = tree();
    QTreeWidgetItem* it = row(r);
    if (!t || !it || !t->isEnabled() || !(m_ex & LVS_EX_CHECKBOXES)) return false;
    return detail::clickCheckBox(t, t->indexFromItem(it, 0), checked, [&] { return GetCheck(r); });
}

bool ListCtrl::UserEditLabel(int r, std::string_view text, bool cancel) {
    if (!IsWindowEnabled() || !row(r)) return false;
    if (!IsEditing() && !EditLabel(r)) return false;
    auto* d = detail::labelEditDelegateOf(tree());
    // An editor already open on another row makes this fail rather than type into the wrong label.
    return d && d->editingItem() == row(r) && d->typeAndFinish(std::string(text), cancel);
}

void ListCtrl::NotifyColumnClick(int col) {
    NotifyInfo info;
    info.code = LVN_COLUMNCLICK;
    info.subItem = col;
    Notify(info);
}

bool ListCtrl::UserClickHeader(int col) {
    QTreeWidget* t = tree();
    // Create leaves the header hidden or not clickable under these styles, so there is nothing to
    // click.
    if (!t || !t->isEnabled() || col < 0 || col >= t->columnCount() ||
        (m_style & (LVS_NOSORTHEADER | LVS_NOCOLUMNHEADER)))
        return false;
    detail::layOut(t);
    return detail::clickSection(t->header(), col, detail::Press::Left);
}

}  // namespace ui
