/*
 * Holds and releases the mouse through Qt's single mouse grabber, and diverts the Delete key with
 * an event filter.
 */
#include <QKeyEvent>
#include <QWidget>

#include "ui/wnd.h"

namespace ui {

void SetCapture(QWidget* w) {
    if (w) w->grabMouse();
}

void SetCapture(Wnd& w) { SetCapture(w.widget()); }

// Releases whichever widget holds the mouse, no matter who took it.
void ReleaseCapture() {
    if (QWidget* held = QWidget::mouseGrabber()) held->releaseMouse();
}

QWidget* GetCapture() { return QWidget::mouseGrabber(); }

MouseCapture::MouseCapture(QWidget* w) : m_window(w) { SetCapture(w); }

MouseCapture::~MouseCapture() {
    // Only the capture this guard took is given up: a window that has gone
    // took its grab with it.
    if (m_window && QWidget::mouseGrabber() == m_window) m_window->releaseMouse();
}

namespace {

class DeleteKeyFilter : public QObject {
public:
    DeleteKeyFilter(QObject* parent, std::function<void()> fn) : QObject(parent), m_fn(std::move(fn)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(e)->key() != Qt::Key_Delete)
            return QObject::eventFilter(watched, e);
        // Modifiers are not looked at, so Shift+Delete runs m_fn too.
        m_fn();
        return true;
    }

private:
    std::function<void()> m_fn;
};

}  // namespace

// The filter is made a child of the widget, so Qt deletes it along with the widget.
void OnDeleteKey(QWidget* w, std::function<void()> fn) {
    if (w) w->installEventFilter(new DeleteKeyFilter(w, std::move(fn)));
}

}  // namespace ui
