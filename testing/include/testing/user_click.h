#pragma once
// A user's click on a widget: a left press and release at its centre, as
// the mouse gives them, and the push button of a window that shows a text.
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QString>
#include <string>

namespace zt {

inline void UserClick(QWidget& w) {
    // The mouse's press gives a widget that takes focus by click the focus
    // before the widget sees the press (an editor elsewhere loses it first).
    if (w.isEnabled() && (w.focusPolicy() & Qt::ClickFocus)) w.setFocus(Qt::MouseFocusReason);
    const QPointF at(w.width() / 2.0, w.height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, w.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&w, &release);
}

inline QPushButton* ButtonNamed(const QWidget& window, const std::string& text) {
    for (auto* b : window.findChildren<QPushButton*>())
        if (b->text() == QString::fromStdString(text)) return b;
    return nullptr;
}

}  // namespace zt
