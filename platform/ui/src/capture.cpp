#include <QWidget>

#include "ui/wnd.h"

namespace ui {

void SetCapture(QWidget* w) {
    if (w) w->grabMouse();
}

void SetCapture(Wnd& w) { SetCapture(w.widget()); }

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

}  // namespace ui
