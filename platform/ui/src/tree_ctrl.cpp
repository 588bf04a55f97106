/*
 * Gives a QTreeWidget the handles, notices and styles of a Win32 tree view. Calls from the program
 * act on the Qt items directly, while Qt's signals come back through the on... handlers, which
 * turn them into NotifyInfo notices for the owner. The flag m_quiet is raised around the program's
 * own edits, so that the handlers for current, selection and item changes do not report them.
 * TreeItemBatch builds whole branches outside the tree and inserts them in one step. The User...
 * methods act as a user would, mostly through real clicks, and CheckTreeCtrl adds check boxes that
 * carry their state down to the children.
 */
#include "ui/tree_ctrl.h"

#include <QStyle>
#include <QTreeWidget>

#include <algorithm>

#include "ctrl_util.h"
#include "label_edit.h"
#include "qt_util.h"
#include "sort_order.h"
#include "user_mouse.h"

namespace ui {
using detail::colour;
using detail::q;
using detail::s;

namespace {
// The first three roles are answered from TreeCtrlItem's own fields; the check and colour roles go
// to Qt's storage in the item.
constexpr int kDataRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kSelImageRole = Qt::UserRole + 2;
constexpr int kCheckRole = Qt::UserRole + 3;  // the check state last acted on
constexpr int kColorRole = Qt::UserRole + 4;

detail::LabelEditDelegate* delegateOf(QTreeWidget* t) { return detail::labelEditDelegateOf(t); }

// One brush for all items of a colour, not one per item.
const QBrush& brushOf(COLORREF c) {
    // Holds only the colour last asked for. The returned reference changes with the next call for
    // another colour, so a caller has to copy the brush, as data does by putting it in a QVariant.
    static COLORREF made = CLR_DEFAULT;
    static QBrush brush;
    if (made != c) {
        brush = QBrush(colour(c));
        made = c;
    }
    return brush;
}

}  // namespace

// The control's items keep their data and images as plain fields and take
// their icon and text colour from the control when the view asks: a tree of
// thousands of projects is made without a list of roles in every item, and a
// new image list or colour needs no walk over them.
class TreeCtrlItem final : public QTreeWidgetItem {
public:
    TreeCtrlItem(const TreeCtrl& ctrl, qlonglong data, int image, int selectedImage)
        : m_ctrl(ctrl), m_data(data), m_image(image), m_selImage(selectedImage) {}

    // Qt asks here for everything it paints. Column 0 serves the plain fields first, then the icon
    // and text colour; all other roles fall through to Qt's storage.
    QVariant data(int column, int role) const override {
        if (column == 0) {
            switch (role) {
            case kDataRole: return m_data;
            case kImageRole: return m_image;
            case kSelImageRole: return m_selImage;
            case Qt::DecorationRole:
            case Qt::ForegroundRole: {
                // An icon or colour set on the item itself wins over the control's.
                if (QVariant own = QTreeWidgetItem::data(0, role); own.isValid()) return own;
                // No image list or a negative index means no icon, so -1 is the value for an item
                // without one.
                if (role == Qt::DecorationRole)
                    return m_ctrl.m_images && m_image >= 0 ? QVariant(m_ctrl.m_images->icon(m_image)) : QVariant();
                return m_ctrl.m_textColor != CLR_DEFAULT ? QVariant(brushOf(m_ctrl.m_textColor)) : QVariant();
            }
            default: break;
            }
        }
        return QTreeWidgetItem::data(column, role);
    }

    // The three field roles must be caught here, since data never looks for them in Qt's storage.
    // A value equal to the present one emits nothing, so views and handlers are not woken for it.
    void setData(int column, int role, const QVariant& value) override {
        bool changed = false;
        if (column == 0 && role == kDataRole) changed = assign(m_data, value.toLongLong());
        else if (column == 0 && role == kImageRole) changed = assign(m_image, value.toInt());
        else if (column == 0 && role == kSelImageRole) changed = assign(m_selImage, value.toInt());
        else return QTreeWidgetItem::setData(column, role, value);
        if (changed) emitDataChanged();
    }

private:
    template <class T>
    static bool assign(T& field, T value) {
        if (field == value) return false;
        field = value;
        return true;
    }

    // Read at each painting, so the control must outlive its items.
    const TreeCtrl& m_ctrl;
    qlonglong m_data;
    int m_image;
    int m_selImage;
};

// Null while the control has no tree widget, which is why nearly every method tests it first.
QTreeWidget* TreeCtrl::tree() const { return qobject_cast<QTreeWidget*>(widget()); }
// A handle is simply the item's address, valid until that item is deleted. TVI_ROOT and the other
// special values are not items and must be sorted out before the result is used.
QTreeWidgetItem* TreeCtrl::item(HTREEITEM h) { return reinterpret_cast<QTreeWidgetItem*>(h); }
HTREEITEM TreeCtrl::handle(QTreeWidgetItem* it) { return reinterpret_cast<HTREEITEM>(it); }

void TreeCtrl::Create(Wnd& parent, int id, unsigned style) {
    m_style = style;
    auto* t = new QTreeWidget(detail::parentWidget(parent));
    t->setColumnCount(1);
    t->setHeaderHidden(true);
    t->setRootIsDecorated(style & (TVS_LINESATROOT | TVS_HASBUTTONS));
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setContextMenuPolicy(Qt::CustomContextMenu);
    // Qt never opens an editor by itself; EditLabel is the way in.
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setItemDelegate(new detail::LabelEditDelegate(
        t, [this](QTreeWidgetItem* it) { return onBeginEdit(it); },
        [this](QTreeWidgetItem* it, const std::string& text, bool cancelled) { onEndEdit(it, text, cancelled); }));
    // The tree is the context object of these connections, so they end when it is destroyed.
    QObject::connect(t, &QTreeWidget::currentItemChanged, t,
                     [this](QTreeWidgetItem* now, QTreeWidgetItem* before) { onCurrentChanged(now, before); });
    QObject::connect(t, &QTreeWidget::itemSelectionChanged, t, [this] { onSelectionChanged(); });
    QObject::connect(t, &QTreeWidget::itemChanged, t, [this](QTreeWidgetItem* it, int col) { onItemChanged(it, col); });
    QObject::connect(t, &QTreeWidget::itemClicked, t, [this](QTreeWidgetItem* it) { notifyItem(NM_CLICK, handle(it)); });
    QObject::connect(t, &QTreeWidget::itemDoubleClicked, t,
                     [this](QTreeWidgetItem* it) { notifyItem(NM_DBLCLK, handle(it)); });
    // The notice goes out once the branch is already open, and no notice is connected for closing
    // one.
    QObject::connect(t, &QTreeWidget::itemExpanded, t,
                     [this](QTreeWidgetItem* it) { notifyItem(TVN_ITEMEXPANDING, handle(it)); });
    QObject::connect(t, &QTreeWidget::customContextMenuRequested, t, [this, t](const QPoint& p) {
        NotifyInfo info;
        info.code = NM_RCLICK;
        info.hItem = handle(t->itemAt(p));
        // The view tells the point on its viewport; the owner hit-tests in the control's.
        const QPoint c = t->viewport()->mapTo(t, p);
        info.point = {c.x(), c.y()};
        Notify(info);
    });
    detail::attachControl(*this, t, parent, id);
}

// The list is kept by pointer and read whenever items are painted, so it must stay alive while it
// is set.
void TreeCtrl::SetImageList(ImageList* images) {
    m_images = images;
    // The items show the list's icons when painted.
    if (QTreeWidget* t = tree()) t->viewport()->update();
}

HTREEITEM TreeCtrl::InsertItem(std::string_view text, HTREEITEM parent, HTREEITEM after) {
    return InsertItem(text, -1, -1, parent, after);
}

// A null parent means the top level. A null after, TVI_LAST, or a handle that is not a child of
// the parent puts the item at the end; any other sibling puts it just behind that one.
HTREEITEM TreeCtrl::InsertItem(std::string_view text, int image, int selectedImage, HTREEITEM parent,
                               HTREEITEM after) {
    QTreeWidget* t = tree();
    if (!t) return nullptr;
    QTreeWidgetItem* p = (parent == TVI_ROOT || parent == nullptr) ? t->invisibleRootItem() : item(parent);
    QTreeWidgetItem* it = newItem(text, image, selectedImage);
    m_quiet = true;
    int pos = p->childCount();
    if (after == TVI_FIRST) {
        pos = 0;
    } else if (after == TVI_SORT) {
        // Stops at the first sibling that sorts after the new text, so equal texts keep their
        // order of insertion: a new "b" among a, b, c goes to position 2. This gives a sorted list
        // only if the siblings are sorted already.
        pos = p->childCount();
        for (int i = 0; i < p->childCount(); ++i)
            if (detail::sortsBefore(it->text(0), p->child(i)->text(0))) {
                pos = i;
                break;
            }
    } else if (after != TVI_LAST && after != nullptr) {
        int i = p->indexOfChild(item(after));
        if (i >= 0) pos = i + 1;
    }
    p->insertChild(pos, it);
    m_quiet = false;
    return handle(it);
}

// The item is not in a tree yet, so none of these settings sends a signal. The caller has to
// insert it or delete it.
QTreeWidgetItem* TreeCtrl::newItem(std::string_view text, int image, int selectedImage, std::intptr_t data) const {
    auto* it = new TreeCtrlItem(*this, data, image, selectedImage);
    it->setText(0, q(text));
    if (m_style & TVS_CHECKBOXES) {
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(0, Qt::Unchecked);
        // Matches the box just set, so that the first tick is seen as a change by onItemChanged.
        it->setData(0, kCheckRole, false);
    }
    return it;
}

// ---------------------------------------------------------------- TreeItemBatch

TreeItemBatch::~TreeItemBatch() {
    // Only branches that were never inserted are left in m_top. Deleting a top item deletes its
    // children too.
    for (QTreeWidgetItem* it : m_top) delete it;
}

// An item with a parent belongs to that parent at once. One without waits in m_top until
// InsertInto hands it over.
HTREEITEM TreeItemBatch::Add(std::string_view text, int image, int selectedImage, HTREEITEM parent,
                             std::intptr_t data) {
    QTreeWidgetItem* it = m_tree.newItem(text, image, selectedImage, data);
    if (parent) TreeCtrl::item(parent)->addChild(it);
    else m_top.push_back(it);
    return TreeCtrl::handle(it);
}

void TreeItemBatch::Expand(HTREEITEM h) {
    if (h) m_expand.push_back(TreeCtrl::item(h));
}

// Without a tree nothing is touched and the batch keeps its items, so the call can be made again
// later.
bool TreeItemBatch::InsertInto(HTREEITEM parent) {
    QTreeWidget* t = m_tree.tree();
    if (!t) return false;
    QTreeWidgetItem* p = parent == TVI_ROOT || !parent ? t->invisibleRootItem() : TreeCtrl::item(parent);
    QList<QTreeWidgetItem*> top(m_top.begin(), m_top.end());
    // The tree is about to own these items; left in the list, they would be deleted a second time
    // by the destructor.
    m_top.clear();
    m_tree.m_quiet = true;
    p->addChildren(top);
    m_tree.m_quiet = false;
    // Expanded only now: an item outside a tree keeps no expansion.
    for (QTreeWidgetItem* it : m_expand) it->setExpanded(true);
    m_expand.clear();
    return true;
}

// TVI_ROOT empties the whole tree. Otherwise the item goes with all its children, and their
// handles become invalid too. Unlike in DeleteAllItems, m_quiet is not raised, so a change of the
// current item reaches the owner.
bool TreeCtrl::DeleteItem(HTREEITEM h) {
    if (h == TVI_ROOT) return DeleteAllItems();
    QTreeWidgetItem* it = item(h);
    if (!it || !tree()) return false;
    // The editor is closed while its item still exists, because ending an edit passes the item to
    // onEndEdit.
    if (auto* d = delegateOf(tree()); d && d->editingItem() == it) EndEditLabelNow(true);
    // A waiting selection notice is dropped, as it could name the item deleted here.
    m_pendingSel = false;
    delete it;
    return true;
}

bool TreeCtrl::DeleteAllItems() {
    QTreeWidget* t = tree();
    if (!t) return false;
    m_quiet = true;
    m_pendingSel = false;
    t->clear();
    m_quiet = false;
    return true;
}

// Counts by walking every item, collapsed branches included, so the cost grows with the tree.
unsigned TreeCtrl::GetCount() const {
    QTreeWidget* t = tree();
    unsigned n = 0;
    if (t)
        for (QTreeWidgetItemIterator it(t); *it; ++it) ++n;
    return n;
}

std::string TreeCtrl::GetItemText(HTREEITEM h) const { return item(h) ? s(item(h)->text(0)) : std::string(); }

bool TreeCtrl::SetItemText(HTREEITEM h, std::string_view text) {
    if (!item(h)) return false;
    m_quiet = true;
    item(h)->setText(0, q(text));
    m_quiet = false;
    return true;
}

std::intptr_t TreeCtrl::GetItemData(HTREEITEM h) const {
    return item(h) ? std::intptr_t(item(h)->data(0, kDataRole).toLongLong()) : 0;
}

bool TreeCtrl::SetItemData(HTREEITEM h, std::intptr_t data) {
    if (!item(h)) return false;
    // setData reports a changed value through itemChanged, which is not the user's doing and must
    // not become a notice.
    m_quiet = true;
    item(h)->setData(0, kDataRole, QVariant::fromValue<qlonglong>(data));
    m_quiet = false;
    return true;
}

bool TreeCtrl::SetItemImage(HTREEITEM h, int image, int selectedImage) {
    QTreeWidgetItem* it = item(h);
    if (!it) return false;
    m_quiet = true;
    it->setData(0, kImageRole, image);
    it->setData(0, kSelImageRole, selectedImage);
    m_quiet = false;
    return true;
}

bool TreeCtrl::GetItemImage(HTREEITEM h, int& image, int& selectedImage) const {
    QTreeWidgetItem* it = item(h);
    if (!it) return false;
    image = it->data(0, kImageRole).toInt();
    selectedImage = it->data(0, kSelImageRole).toInt();
    return true;
}

bool TreeCtrl::SetItemColor(HTREEITEM h, COLORREF c) {
    QTreeWidgetItem* it = item(h);
    if (!it) return false;
    m_quiet = true;
    // The colour asked for is kept apart from the brush that is painted, so that GetItemColor can
    // return it.
    it->setData(0, kColorRole, QVariant::fromValue<uint>(c));
    COLORREF shown = c != CLR_DEFAULT ? c : m_textColor;
    it->setForeground(0, shown == CLR_DEFAULT ? QBrush() : QBrush(colour(shown)));
    m_quiet = false;
    return true;
}

// An item that was never given a colour reports the control's text colour.
COLORREF TreeCtrl::GetItemColor(HTREEITEM h) const {
    QTreeWidgetItem* it = item(h);
    if (!it) return CLR_DEFAULT;
    QVariant v = it->data(0, kColorRole);
    return v.isValid() ? COLORREF(v.toUInt()) : m_textColor;
}

void TreeCtrl::SetTextColor(COLORREF c) {
    m_textColor = c;
    // Items without a colour of their own show the control's when painted.
    if (QTreeWidget* t = tree()) t->viewport()->update();
}

bool TreeCtrl::SetItemBold(HTREEITEM h, bool bold) {
    QTreeWidgetItem* it = item(h);
    if (!it) return false;
    QFont f = it->font(0);
    f.setBold(bold);
    m_quiet = true;
    it->setFont(0, f);
    m_quiet = false;
    return true;
}

HTREEITEM TreeCtrl::GetRootItem() const {
    QTreeWidget* t = tree();
    return (t && t->topLevelItemCount() > 0) ? handle(t->topLevelItem(0)) : nullptr;
}

// Null and TVI_ROOT both mean the top level, so the result is then the first top-level item.
HTREEITEM TreeCtrl::GetChildItem(HTREEITEM h) const {
    QTreeWidgetItem* p = (h == TVI_ROOT || !h) ? (tree() ? tree()->invisibleRootItem() : nullptr) : item(h);
    return (p && p->childCount() > 0) ? handle(p->child(0)) : nullptr;
}

namespace {
// Qt gives a top-level item no parent. Its siblings are reached through the invisible root, which
// must not be handed out as a handle; GetParentItem therefore returns null for such an item.
QTreeWidgetItem* parentOf(QTreeWidget* t, QTreeWidgetItem* it) {
    return it->parent() ? it->parent() : t->invisibleRootItem();
}
}  // namespace

HTREEITEM TreeCtrl::GetNextSiblingItem(HTREEITEM h) const {
    QTreeWidgetItem* it = item(h);
    if (!it || !tree()) return nullptr;
    QTreeWidgetItem* p = parentOf(tree(), it);
    int i = p->indexOfChild(it);
    return (i >= 0 && i + 1 < p->childCount()) ? handle(p->child(i + 1)) : nullptr;
}

HTREEITEM TreeCtrl::GetPrevSiblingItem(HTREEITEM h) const {
    QTreeWidgetItem* it = item(h);
    if (!it || !tree()) return nullptr;
    QTreeWidgetItem* p = parentOf(tree(), it);
    int i = p->indexOfChild(it);
    return i > 0 ? handle(p->child(i - 1)) : nullptr;
}

HTREEITEM TreeCtrl::GetParentItem(HTREEITEM h) const {
    QTreeWidgetItem* it = item(h);
    return it ? handle(it->parent()) : nullptr;
}

// TVGN_ROOT and TVGN_CARET ignore the handle. TVGN_NEXTVISIBLE follows the rows as displayed, so
// it passes over the children of a closed branch.
HTREEITEM TreeCtrl::GetNextItem(HTREEITEM h, unsigned code) const {
    switch (code) {
    case TVGN_ROOT: return GetRootItem();
    case TVGN_NEXT: return GetNextSiblingItem(h);
    case TVGN_PREVIOUS: return GetPrevSiblingItem(h);
    case TVGN_PARENT: return GetParentItem(h);
    case TVGN_CHILD: return GetChildItem(h);
    case TVGN_CARET: return GetSelectedItem();
    case TVGN_NEXTVISIBLE: return (tree() && item(h)) ? handle(tree()->itemBelow(item(h))) : nullptr;
    default: return nullptr;
    }
}

// Visits parents before children. With A holding B and C, followed by D, the calls give A, B, C, D
// and then null: C has no next sibling, so the loop climbs to A and takes its sibling. Starting
// from null and passing each result back reaches the whole tree.
HTREEITEM TreeCtrl::GetNextItemInOrder(HTREEITEM h) const {
    if (!h) return GetRootItem();
    if (HTREEITEM c = GetChildItem(h)) return c;
    for (HTREEITEM cur = h; cur; cur = GetParentItem(cur))
        if (HTREEITEM n = GetNextSiblingItem(cur)) return n;
    return nullptr;
}

bool TreeCtrl::ItemHasChildren(HTREEITEM h) const {
    QTreeWidgetItem* it = (h == TVI_ROOT) ? (tree() ? tree()->invisibleRootItem() : nullptr) : item(h);
    return it && it->childCount() > 0;
}

// Searches from itself and everything below it, or the whole tree when from is null, and returns
// the first match in display order. Items inserted without data hold 0, so a search for 0 finds
// the first of those.
HTREEITEM TreeCtrl::FindItemByData(std::intptr_t data, HTREEITEM from) const {
    if (!from) {
        for (HTREEITEM h = GetRootItem(); h; h = GetNextSiblingItem(h))
            if (HTREEITEM f = FindItemByData(data, h)) return f;
        return nullptr;
    }
    if (GetItemData(from) == data) return from;
    for (HTREEITEM c = GetChildItem(from); c; c = GetNextSiblingItem(c))
        if (HTREEITEM f = FindItemByData(data, c)) return f;
    return nullptr;
}

// Qt can have a current item that is not selected, for instance after clearSelection, so both are
// required.
HTREEITEM TreeCtrl::GetSelectedItem() const {
    QTreeWidget* t = tree();
    if (!t) return nullptr;
    QTreeWidgetItem* it = t->currentItem();
    return (it && it->isSelected()) ? handle(it) : nullptr;
}

bool TreeCtrl::SelectItem(HTREEITEM h) {
    QTreeWidget* t = tree();
    if (!t) return false;
    if (!h) {
        QTreeWidgetItem* before = t->currentItem();
        t->clearSelection();
        if (before) {
            NotifyInfo info;
            info.code = TVN_SELCHANGED;
            info.hOldItem = handle(before);
            Notify(info);
        }
        t->setCurrentItem(nullptr);
        return true;
    }
    // Current item and selection are set together. m_quiet is left down, so a selection made by
    // the program is announced to the owner just like a user's.
    t->setCurrentItem(item(h), 0, QItemSelectionModel::ClearAndSelect);
    return true;
}

bool TreeCtrl::Expand(HTREEITEM h, unsigned code) {
    QTreeWidgetItem* it = item(h);
    if (!it) return false;
    // Any code other than TVE_EXPAND and TVE_TOGGLE closes the branch.
    bool open = code == TVE_EXPAND || (code == TVE_TOGGLE && !it->isExpanded());
    it->setExpanded(open);
    return true;
}

bool TreeCtrl::IsExpanded(HTREEITEM h) const { return item(h) && item(h)->isExpanded(); }

// The width needed is the widest row plus both frame edges and room for a scroll bar. The measure
// is called through QAbstractItemView because QTreeView declares it protected.
void TreeCtrl::FitWidthToItems(int widest) {
    QTreeWidget* t = tree();
    if (!t) return;
    // The tree's own measure, with each item's indentation.
    const int need = static_cast<const QAbstractItemView*>(t)->sizeHintForColumn(0) + 2 * t->frameWidth() +
                     t->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, t);
    // Acts only when the rows do not fit, and widest is the limit: a need of 300 in a tree 200
    // wide, with widest at 260, sets a minimum width of 260.
    if (need > t->width() && need > t->minimumWidth()) t->setMinimumWidth(std::min(need, widest));
}

bool TreeCtrl::EnsureVisible(HTREEITEM h) {
    if (!item(h) || !tree()) return false;
    tree()->scrollToItem(item(h));
    return true;
}

// Sorts one level only, the top one for null or TVI_ROOT. The sort is stable, so texts that
// compare equal, such as those differing only in case, keep their order.
bool TreeCtrl::SortChildren(HTREEITEM h) {
    QTreeWidgetItem* p = (h == TVI_ROOT || !h) ? (tree() ? tree()->invisibleRootItem() : nullptr) : item(h);
    if (!p) return false;
    QList<QTreeWidgetItem*> kids = p->takeChildren();
    std::stable_sort(kids.begin(), kids.end(), [](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        return detail::sortsBefore(a->text(0), b->text(0));
    });
    p->addChildren(kids);
    return true;
}

void TreeCtrl::EditLabel(HTREEITEM h) {
    QTreeWidget* t = tree();
    QTreeWidgetItem* it = item(h);
    if (!t || !it) return;
    m_quiet = true;
    // Qt refuses to edit an item without this flag. Setting it counts as an item change, hence
    // m_quiet around it.
    it->setFlags(it->flags() | Qt::ItemIsEditable);
    m_quiet = false;
    t->editItem(it, 0);
}

bool TreeCtrl::IsEditing() const {
    auto* d = delegateOf(tree());
    return d && d->editing();
}

void TreeCtrl::EndEditLabelNow(bool cancel) {
    if (auto* d = delegateOf(tree())) d->finish(cancel);
}

// Any answer other than 0 from the owner forbids the edit.
bool TreeCtrl::onBeginEdit(QTreeWidgetItem* it) {
    NotifyInfo info;
    info.code = TVN_BEGINLABELEDIT;
    info.hItem = handle(it);
    info.text = s(it->text(0));
    return Notify(info) == 0;
}

// The owner hears of cancelled edits as well. New text is stored only when the edit was not
// cancelled and the owner answers with something other than 0; otherwise the old text stays.
void TreeCtrl::onEndEdit(QTreeWidgetItem* it, const std::string& text, bool cancelled) {
    NotifyInfo info;
    info.code = TVN_ENDLABELEDIT;
    info.hItem = handle(it);
    info.text = text;
    info.cancelled = cancelled;
    long accept = Notify(info);
    if (!cancelled && accept) {
        m_quiet = true;
        it->setText(0, q(text));
        m_quiet = false;
    }
}

bool TreeCtrl::GetCheck(HTREEITEM h) const { return item(h) && item(h)->checkState(0) == Qt::Checked; }

// Makes the item checkable even if the tree was created without TVS_CHECKBOXES. The box and
// kCheckRole are written together and quietly, so no TVN_CHECKCHANGED follows and a later click is
// compared with the right state.
bool TreeCtrl::SetCheck(HTREEITEM h, bool checked) {
    QTreeWidgetItem* it = item(h);
    if (!it) return false;
    m_quiet = true;
    it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    it->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    it->setData(0, kCheckRole, checked);
    m_quiet = false;
    return true;
}

// Takes a point in the control's coordinates, the same kind the NM_RCLICK notice carries, and
// moves it to the viewport's, which itemAt expects. Null when no item lies there.
HTREEITEM TreeCtrl::HitTest(Point p) const {
    QTreeWidget* t = tree();
    if (!t) return nullptr;
    return handle(t->itemAt(t->viewport()->mapFrom(t, QPoint(p.x, p.y))));
}

// Does not look at m_quiet, so a branch opened by Expand or by a batch sends its notice too.
void TreeCtrl::notifyItem(int code, HTREEITEM h) {
    NotifyInfo info;
    info.code = code;
    info.hItem = h;
    Notify(info);
}

void TreeCtrl::onCurrentChanged(QTreeWidgetItem* now, QTreeWidgetItem* before) {
    if (m_quiet) return;
    // A mouse press makes the item current before it selects it: the notice
    // waits for the selection, so that the owner finds the item selected.
    if (now && !now->isSelected()) {
        m_pendingSel = true;
        // Kept because the former item can no longer be asked for when the selection arrives.
        m_pendingOld = before;
        return;
    }
    m_pendingSel = false;
    notifySelChanged(now, before);
}

// Completes a notice that onCurrentChanged put off. With none pending it does nothing, so one
// change is not announced twice.
void TreeCtrl::onSelectionChanged() {
    QTreeWidget* t = tree();
    if (m_quiet || !m_pendingSel || !t) return;
    QTreeWidgetItem* now = t->currentItem();
    if (!now || !now->isSelected()) return;
    m_pendingSel = false;
    notifySelChanged(now, m_pendingOld);
}

void TreeCtrl::notifySelChanged(QTreeWidgetItem* now, QTreeWidgetItem* before) {
    NotifyInfo info;
    info.code = TVN_SELCHANGED;
    info.hItem = handle(now);
    info.hOldItem = handle(before);
    Notify(info);
}

// Qt sends this signal for text, font and colour changes as well. Comparing the box with the state
// last recorded in kCheckRole lets only a real tick or untick through.
void TreeCtrl::onItemChanged(QTreeWidgetItem* it, int col) {
    if (m_quiet || col != 0) return;
    bool now = it->checkState(0) == Qt::Checked;
    if (it->data(0, kCheckRole).toBool() == now) return;
    // Recording the new state is itself an item change and would call this handler again.
    m_quiet = true;
    it->setData(0, kCheckRole, now);
    m_quiet = false;
    notifyItem(TVN_CHECKCHANGED, handle(it));
}

// Returns an empty rectangle when the control is disabled or the item is missing, which the
// callers treat as a failed click. Opening the ancestors sends the usual expansion notices.
QRect TreeCtrl::shownItemRect(HTREEITEM h) {
    QTreeWidget* t = tree();
    QTreeWidgetItem* it = item(h);
    if (!t || !it || !IsWindowEnabled()) return {};
    // A user opens the branches above an item and scrolls to it before a click.
    for (QTreeWidgetItem* p = it->parent(); p; p = p->parent())
        if (!p->isExpanded()) p->setExpanded(true);
    return detail::shownRect(t, t->indexFromItem(it));
}

bool TreeCtrl::clickItem(HTREEITEM h, int how) {
    QTreeWidget* t = tree();
    const QRect r = shownItemRect(h);
    if (r.isEmpty()) return false;
    // On the label, clear of the check box.
    const QRect box = detail::checkBoxRect(t, t->indexFromItem(item(h)));
    // Without a box the click lands 8 pixels inside the row; with one, 6 pixels past it, so a box
    // ending at 55 gives 61. The right edge of the row is the limit, so a short label is not
    // missed.
    const int x = std::min(box.isEmpty() ? r.left() + 8 : box.right() + 6, r.right());
    return detail::clickAt(t->viewport(), QPoint(x, r.center().y()), static_cast<detail::Press>(how));
}

bool TreeCtrl::UserClick(HTREEITEM h) { return clickItem(h, int(detail::Press::Left)); }

bool TreeCtrl::UserDoubleClick(HTREEITEM h) { return clickItem(h, int(detail::Press::Double)); }

bool TreeCtrl::UserRightClick(HTREEITEM h) { return clickItem(h, int(detail::Press::Right)); }

bool TreeCtrl::UserEditLabel(HTREEITEM h, std::string_view text, bool cancel) {
    QTreeWidget* t = tree();
    QTreeWidgetItem* it = item(h);
    if (!t || !it || !IsWindowEnabled()) return false;
    auto* d = delegateOf(t);
    // The editor EditLabel opened takes the text and the key.
    if (d && d->editingItem() == it && d->typeAndFinish(std::string(text), cancel)) return true;
    // With no editor open on this item, the owner gets the same two notices an edit would send,
    // and may refuse at the first.
    if (!onBeginEdit(it)) return false;
    // A cancelled edit brings no text, as the editor's Escape does.
    onEndEdit(it, cancel ? std::string() : std::string(text), cancel);
    return true;
}

// Fails on an item without a check box and on one that cannot be shown. GetCheck is handed over so
// that the helper can read the item's state for itself.
bool TreeCtrl::UserCheck(HTREEITEM h, bool checked) {
    QTreeWidget* t = tree();
    QTreeWidgetItem* it = item(h);
    if (!t || !it || !(it->flags() & Qt::ItemIsUserCheckable)) return false;
    const QRect r = shownItemRect(h);
    if (r.isEmpty()) return false;
    return detail::clickCheckBox(t, t->indexFromItem(it), checked, [&] { return GetCheck(h); });
}

// ---------------------------------------------------------------- CheckTreeCtrl

void CheckTreeCtrl::Create(Wnd& parent, int id, unsigned style) { TreeCtrl::Create(parent, id, style | TVS_CHECKBOXES); }

// Sets the item and everything below it. SetCheck is quiet, so the owner gets no notice from this,
// however many boxes change.
bool CheckTreeCtrl::SetCheckSubtree(HTREEITEM h, bool checked) {
    if (!item(h)) return false;
    SetCheck(h, checked);
    for (HTREEITEM c = GetChildItem(h); c; c = GetNextSiblingItem(c)) SetCheckSubtree(c, checked);
    return true;
}

void CheckTreeCtrl::SetChildrenCheck(HTREEITEM h, bool checked) {
    for (HTREEITEM c = GetChildItem(h); c; c = GetNextSiblingItem(c)) SetCheckSubtree(c, checked);
}

// Looks at the top level only: the first item if it is ticked, otherwise the next ticked sibling.
// Null for an empty tree or when none is ticked.
HTREEITEM CheckTreeCtrl::GetFirstCheckedItem() const {
    HTREEITEM h = GetRootItem();
    return h && !GetCheck(h) ? GetNextCheckedItem(h) : h;
}

// Moves along the siblings of h and never into their children. A null h gives null, not the first
// item.
HTREEITEM CheckTreeCtrl::GetNextCheckedItem(HTREEITEM h) const {
    for (h = h ? GetNextSiblingItem(h) : nullptr; h; h = GetNextSiblingItem(h))
        if (GetCheck(h)) return h;
    return nullptr;
}

HTREEITEM CheckTreeCtrl::GetPrevCheckedItem(HTREEITEM h) const {
    for (h = h ? GetPrevSiblingItem(h) : nullptr; h; h = GetPrevSiblingItem(h))
        if (GetCheck(h)) return h;
    return nullptr;
}

// The key acts on the selected item, so without a selection nothing is pressed and the result is
// false.
bool CheckTreeCtrl::UserPressSpace() {
    QTreeWidget* t = tree();
    HTREEITEM h = GetSelectedItem();
    return t && h && detail::pressSpace(t);
}

void CheckTreeCtrl::onItemChanged(QTreeWidgetItem* it, int col) {
    if (m_quiet || col != 0) return;
    bool now = it->checkState(0) == Qt::Checked;
    if (it->data(0, kCheckRole).toBool() == now) return;
    // The box ticked by the mouse or the space bar selects its item first, so
    // that the owner's selection rule (ticking the ancestors) sees it.
    SelectItem(handle(it));
    // This also updates kCheckRole for the item itself, which the base handler does by hand.
    // Ticking a parent with three children changes four boxes but sends the owner one notice, for
    // the parent, after all of them are set.
    SetCheckSubtree(handle(it), now);
    notifyItem(TVN_CHECKCHANGED, handle(it));
}

}  // namespace ui
