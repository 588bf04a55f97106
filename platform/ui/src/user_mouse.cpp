/*
 * Drives widgets with synthetic Qt events, sent synchronously straight to the target, so each call
 * returns after the handlers have run. Item and header helpers first work out a point in viewport
 * coordinates, then hand it to clickAt, which moves the focus and sends the mouse sequence.
 * Geometry has to be settled before it is read: shownRect lays out and scrolls, and checkBoxRect
 * builds on it. A handler may delete the widget it serves, so the senders hold it in a QPointer
 * and test it between events.
 */
#include "user_mouse.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QStyle>
#include <QStyledItemDelegate>

namespace ui::detail {

namespace {
// The view's and the delegate's own option builders, which are not public:
// the check box is where they would draw it.
struct ViewAccess : QAbstractItemView {
    // The member pointer is named through the derived struct, which gives access to the protected
    // function, yet it applies to any view; no ViewAccess object is ever made, and a view's own
    // override still runs.
    static void init(const QAbstractItemView* v, QStyleOptionViewItem* opt) {
        (v->*(&ViewAccess::initViewItemOption))(opt);
    }
};
struct DelegateAccess : QStyledItemDelegate {
    static void init(const QStyledItemDelegate* d, QStyleOptionViewItem* opt, const QModelIndex& i) {
        (d->*(&DelegateAccess::initStyleOption))(opt, i);
    }
};
}  // namespace

namespace {
// What the application does with a press from the window system: the first
// widget up from the one pressed that takes the focus by a click gets it.
void focusAsPressed(QWidget* w) {
    // Disabled widgets and those without click focus are passed over; the window itself is still
    // tried before the climb ends.
    for (; w; w = w->parentWidget()) {
        if (w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus)) {
            w->setFocus(Qt::MouseFocusReason);
            return;
        }
        if (w->isWindow()) return;
    }
}
}  // namespace

bool clickAt(QWidget* w, QPoint pos, Press how, Qt::KeyboardModifiers keys) {
    QPointer<QWidget> target(w);
    if (!target || !target->isEnabled()) return false;
    focusAsPressed(target);
    const Qt::MouseButton button = how == Press::Right ? Qt::RightButton : Qt::LeftButton;
    // A release carries the button that changed but no held buttons, since the held state is the
    // one after the event.
    auto send = [&](QEvent::Type type, Qt::MouseButtons held) {
        if (!target) return;
        QMouseEvent me(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), button, held, keys);
        QApplication::sendEvent(target, &me);
    };
    send(QEvent::MouseButtonPress, button);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    // A double click follows a complete single one: press, release, double click, release.
    if (how == Press::Double) {
        send(QEvent::MouseButtonDblClick, button);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
    }
    if (how == Press::Right && target) {
        QContextMenuEvent menu(QContextMenuEvent::Mouse, pos, target->mapToGlobal(pos));
        QApplication::sendEvent(target, &menu);
    }
    return true;
}

void layOut(QAbstractItemView* view) {
    // The view places its header and viewport once it is next idle; a click
    // that comes first finds them where a user would see them.
    if (view) QMetaObject::invokeMethod(view, "updateGeometries", Qt::DirectConnection);
}

QRect shownRect(QAbstractItemView* view, const QModelIndex& index) {
    if (!view || !index.isValid()) return {};
    layOut(view);
    view->scrollTo(index);
    const QRect r = view->visualRect(index);
    // An item 20 high starting at 90 in a viewport 100 high yields only its top 10.
    return r.intersected(view->viewport()->rect());
}

QRect checkBoxRect(QAbstractItemView* view, const QModelIndex& index) {
    const QRect item = shownRect(view, index);
    auto* delegate = qobject_cast<QStyledItemDelegate*>(view ? view->itemDelegateForIndex(index) : nullptr);
    if (item.isEmpty() || !delegate) return {};
    QStyleOptionViewItem opt;
    ViewAccess::init(view, &opt);
    // The style places the box within the whole item, so the unclipped rectangle is needed here.
    opt.rect = view->visualRect(index);
    DelegateAccess::init(delegate, &opt, index);
    if (!(opt.features & QStyleOptionViewItem::HasCheckIndicator)) return {};
    return view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, view);
}

bool clickCheckBox(QAbstractItemView* view, const QModelIndex& index, bool wanted,
                   const std::function<bool()>& checked) {
    if (checked() == wanted) return true;
    const QRect box = checkBoxRect(view, index);
    if (box.isEmpty() || !clickAt(view->viewport(), box.center(), Press::Left)) return false;
    return checked() == wanted;
}

bool clickSection(QHeaderView* header, int section, Press how) {
    // A section at 40 that is 100 wide is clicked at 90 along the header.
    const int at = header->sectionViewportPosition(section) + header->sectionSize(section) / 2;
    QWidget* port = header->viewport();
    const QPoint p =
        header->orientation() == Qt::Horizontal ? QPoint(at, port->height() / 2) : QPoint(port->width() / 2, at);
    return clickAt(port, p, how);
}

bool pressSpace(QWidget* w) {
    QPointer<QWidget> target(w);
    if (!target || !target->isEnabled()) return false;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(target, &press);
    // The press alone may have closed the widget; that still counts as delivered.
    if (!target) return true;
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(target, &release);
    return true;
}

bool typeInto(QWidget* w, const QString& text, bool asOneWord) {
    QPointer<QWidget> target(w);
    if (!target || !target->isEnabled()) return false;
    if (asOneWord) {
        QInputMethodEvent word;
        word.setCommitString(text);
        QApplication::sendEvent(target, &word);
        return true;
    }
    for (qsizetype at = 0; at < text.size() && target;) {
        // A surrogate pair goes out as one key, so a letter and an emoji, three UTF-16 units, make
        // two key presses.
        const qsizetype n = text.at(at).isHighSurrogate() && at + 1 < text.size() ? 2 : 1;
        const QString key = text.mid(at, n);
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, key);
        QApplication::sendEvent(target, &press);
        if (!target) break;
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, key);
        QApplication::sendEvent(target, &release);
        at += n;
    }
    return true;
}

}  // namespace ui::detail
