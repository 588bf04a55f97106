#pragma once
// Dragging an item out of a list: a press on an item and a move of a few
// pixels with the button held ask the owner whether a drag begins; from then
// on the list keeps the mouse (it stands in for the owner's capture) and
// tells the owner of every move, which answers with the cursor to show, and
// of the release.
#include <functional>

#include <QObject>
#include <QPoint>

class QAbstractItemView;

namespace ui::detail {

class DragTracker : public QObject {
public:
    struct Hooks {
        std::function<int(QPoint viewportPos)> itemAt;  // -1: none
        std::function<bool(int item, QPoint global)> begin;
        std::function<long(QPoint global)> dragging;  // the cursor, DL_*
        std::function<void(QPoint global)> dropped;
    };
    DragTracker(QAbstractItemView* view, Hooks hooks);
    bool eventFilter(QObject* watched, QEvent* e) override;
    long lastCursor() const { return m_cursor; }

    // A user's drag of item to a point on the screen, as mouse events on
    // the list.
    bool drag(int item, QPoint itemPos, QPoint globalTarget);

private:
    void end();
    QAbstractItemView* m_view;
    Hooks m_hooks;
    int m_pressed = -1;
    QPoint m_start;
    bool m_dragging = false;
    long m_cursor = 0;
};

}  // namespace ui::detail
