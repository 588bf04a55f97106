#pragma once
// A walk through drafthost's window as a user makes it: steps that each run
// once the window waits at a prompt and no modal dialog is up (the last done
// closes the input), the keys of a line typed into the command line, the
// mouse's moves and left or right clicks in the drawing. Header-only, for the
// test programs that link the host's window.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>

#include <deque>
#include <functional>
#include <string>

#include "cad/view.h"
#include "host_window.h"

namespace zt {

class WindowWalk {
public:
    explicit WindowWalk(cad::HostWindow& window) : m_window(window) {}

    void then(std::function<void()> step) { m_steps.push_back(std::move(step)); }
    bool done() const { return m_steps.empty(); }

    // Runs the window, and the steps in it, until its input is closed.
    void run() {
        QTimer::singleShot(0, [this] { next(); });
        m_window.run();
    }

    void type(const std::string& line) {
        QLineEdit* to = m_window.window().commandLine();
        for (QChar c : QString::fromStdString(line)) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(to, &press);
        }
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(to, &enter);
    }

    // A left press and release where the view shows the point.
    void click(const cad::Point3d& at) { clickWith(Qt::LeftButton, at); }

    // The mouse moved, no button held, to where the view shows the point.
    void moveTo(const cad::Point3d& at) {
        cad::DrawingView* v = m_window.window().view();
        const QPointF d = v->viewTransform().toDevice(at);
        QMouseEvent move(QEvent::MouseMove, d, v->mapToGlobal(d), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(v, &move);
    }

    // A right press and release where the view shows the point.
    void rightClick(const cad::Point3d& at) { clickWith(Qt::RightButton, at); }

private:
    void clickWith(Qt::MouseButton button, const cad::Point3d& at) {
        cad::DrawingView* v = m_window.window().view();
        const QPointF d = v->viewTransform().toDevice(at);
        QMouseEvent press(QEvent::MouseButtonPress, d, v->mapToGlobal(d), button, button, Qt::NoModifier);
        QApplication::sendEvent(v, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, d, v->mapToGlobal(d), button, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(v, &release);
    }

    void next() {
        if (!m_window.input().waiting() || QApplication::activeModalWidget()) {
            QTimer::singleShot(0, [this] { next(); });
            return;
        }
        if (m_steps.empty()) {
            m_window.input().close();
            return;
        }
        auto step = std::move(m_steps.front());
        m_steps.pop_front();
        step();
        QTimer::singleShot(0, [this] { next(); });
    }

    cad::HostWindow& m_window;
    std::deque<std::function<void()>> m_steps;
};

}  // namespace zt
