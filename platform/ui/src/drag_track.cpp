/*
 * Turns raw mouse events on an item view into begin, move and drop messages for an owner.
 * eventFilter is the state machine: a press sets m_pressed, enough movement moves it to m_item and
 * asks the owner, and m_dragging then routes later moves and the release to notify. Every ending
 * goes through end, which restores the viewport. drag feeds made-up events through the same
 * filter, so it takes the path a real mouse does.
 */
#include "drag_track.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>

#include "ui/types.h"

namespace ui::detail {

namespace {
Qt::CursorShape shapeOf(long cursor) {
    switch (cursor) {
    case DL_STOPCURSOR: return Qt::ForbiddenCursor;
    case DL_COPYCURSOR: return Qt::DragCopyCursor;
    case DL_MOVECURSOR: return Qt::DragMoveCursor;
    case DL_UPARROWCURSOR: return Qt::UpArrowCursor;
    default: return Qt::ArrowCursor;
    }
}
}  // namespace

DragTracker::DragTracker(QAbstractItemView* view, ItemAt itemAt, int beginCode, Notify notify)
    : QObject(view), m_view(view), m_itemAt(std::move(itemAt)), m_beginCode(beginCode), m_notify(std::move(notify)) {
    view->viewport()->installEventFilter(this);
    // The focus and the hiding reach the view itself, not its viewport.
    view->installEventFilter(this);
}

// m_item is not cleared when a drag ends, so the drop message sent after end() still names the
// dragged item.
long DragTracker::notify(int code, QPoint global) {
    NotifyInfo info;
    info.code = code;
    info.item = m_item;
    info.point = {global.x(), global.y()};
    return m_notify(info);
}

// Returning true keeps an event from the view, which happens only for moves and the release of a
// running drag and the move that starts one. The press passes through, so the view still handles
// it.
bool DragTracker::eventFilter(QObject* watched, QEvent* e) {
    const bool onViewport = watched == m_view->viewport();
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(e);
        if (onViewport && m_dragging) end();  // the release went elsewhere
        if (onViewport && me->button() == Qt::LeftButton) {
            m_pressed = m_itemAt(me->position().toPoint());
            m_start = me->position().toPoint();
        }
        break;
    }
    case QEvent::MouseMove: {
        if (!onViewport) break;
        auto* me = static_cast<QMouseEvent*>(e);
        const QPoint global = me->globalPosition().toPoint();
        if (m_dragging) {
            // The release went elsewhere: the drag is over, nothing dropped.
            if (!(me->buttons() & Qt::LeftButton)) {
                end();
                break;
            }
            m_cursor = notify(DL_DRAGGING, global);
            m_view->viewport()->setCursor(shapeOf(m_cursor));
            return true;
        }
        // The distance is the sum of both axes: with a start distance of 10, a move by (6, 4) is
        // enough. A press on no item left -1 and fails the first test.
        if (m_pressed >= 0 && (me->buttons() & Qt::LeftButton) &&
            (me->position().toPoint() - m_start).manhattanLength() >= QApplication::startDragDistance()) {
            m_item = m_pressed;
            // Cleared before asking, so an owner that refuses is not asked again until the next
            // press.
            m_pressed = -1;
            if (notify(m_beginCode, global) != 0) {
                m_dragging = true;
                // Moves with no button held reach the list only while it
                // tracks the mouse; one of them tells of a release lost.
                m_wasTracking = m_view->viewport()->hasMouseTracking();
                m_view->viewport()->setMouseTracking(true);
                return true;
            }
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        if (!onViewport) break;
        m_pressed = -1;
        if (m_dragging && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            const QPoint global = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
            // The drag ends before the owner hears of the drop, so events that arrive while it
            // handles the drop are not taken for drag moves.
            end();
            notify(DL_DROPPED, global);
            return true;
        }
        break;
    case QEvent::UngrabMouse:
    case QEvent::FocusOut:
    case QEvent::Hide:
        m_pressed = -1;
        if (m_dragging) end();
        break;
    default: break;
    }
    return QObject::eventFilter(watched, e);
}

// Call only while m_dragging is set, since m_wasTracking is saved when a drag starts. The owner is
// told nothing here.
void DragTracker::end() {
    m_dragging = false;
    m_view->viewport()->unsetCursor();
    m_view->viewport()->setMouseTracking(m_wasTracking);
}

bool DragTracker::drag(int item, QPoint itemPos, QPoint globalTarget) {
    QWidget* vp = m_view->viewport();
    auto send = [&](QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent me(type, QPointF(local), QPointF(vp->mapToGlobal(local)), button, held, Qt::NoModifier);
        QApplication::sendEvent(vp, &me);
    };
    if (m_itemAt(itemPos) != item) return false;
    send(QEvent::MouseButtonPress, itemPos, Qt::LeftButton, Qt::LeftButton);
    // One pixel past the start distance, so this single move is enough to begin.
    const QPoint step = itemPos + QPoint(QApplication::startDragDistance() + 1, 0);
    send(QEvent::MouseMove, step, Qt::NoButton, Qt::LeftButton);
    // sendEvent returns after the filter has run, so the owner's answer is already known here.
    const bool began = m_dragging;
    const QPoint target = vp->mapFromGlobal(globalTarget);
    if (began) send(QEvent::MouseMove, target, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, began ? target : step, Qt::LeftButton, Qt::NoButton);
    return began;
}

}  // namespace ui::detail
