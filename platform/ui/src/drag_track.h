#pragma once
// Dragging an item out of a list: a press on an item and a move of a few
// pixels with the button held tell the owner the begin code; a nonzero answer
// starts the drag. From then on the list keeps the mouse (it stands in for
// the owner's capture) and tells the owner of every move (DL_DRAGGING, the
// answer is the cursor to show) and of the release (DL_DROPPED). A drag that
// loses the mouse some other way (the grab taken, the focus gone, the list
// hidden, a move with no button held) ends with no drop.
#include <functional>

#include <QObject>
#include <QPoint>

class QAbstractItemView;

namespace ui {
struct NotifyInfo;
}

namespace ui::detail {

class DragTracker : public QObject {
public:
    using ItemAt = std::function<int(QPoint viewportPos)>;  // -1: none
    using Notify = std::function<long(NotifyInfo&)>;
    DragTracker(QAbstractItemView* view, ItemAt itemAt, int beginCode, Notify notify);
    bool eventFilter(QObject* watched, QEvent* e) override;
    long lastCursor() const { return m_cursor; }

    // A user's drag of item to a point on the screen, as mouse events on
    // the list.
    bool drag(int item, QPoint itemPos, QPoint globalTarget);

private:
    long notify(int code, QPoint global);
    void end();
    QAbstractItemView* m_view;
    ItemAt m_itemAt;
    int m_beginCode;
    Notify m_notify;
    int m_item = -1;
    int m_pressed = -1;
    QPoint m_start;
    bool m_dragging = false;
    bool m_wasTracking = false;
    long m_cursor = 0;
};

}  // namespace ui::detail
