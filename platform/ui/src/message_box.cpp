#include "ui/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "qt_util.h"
#include "ui/app.h"
#include "ui/test_driver.h"
#include "ui/wnd.h"

namespace ui {
using detail::q;

namespace {

int g_waitDepth = 0;

struct ButtonSpec {
    int result;
    const char* text;
    QMessageBox::ButtonRole role;
};

std::vector<ButtonSpec> buttonsOf(unsigned flags) {
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, "确定", QMessageBox::AcceptRole}, {IDCANCEL, "取消", QMessageBox::RejectRole}};
    case MB_ABORTRETRYIGNORE:
        return {{IDABORT, "中止(&A)", QMessageBox::RejectRole},
                {IDRETRY, "重试(&R)", QMessageBox::AcceptRole},
                {IDIGNORE, "忽略(&I)", QMessageBox::AcceptRole}};
    case MB_YESNOCANCEL:
        return {{IDYES, "是(&Y)", QMessageBox::YesRole},
                {IDNO, "否(&N)", QMessageBox::NoRole},
                {IDCANCEL, "取消", QMessageBox::RejectRole}};
    case MB_YESNO: return {{IDYES, "是(&Y)", QMessageBox::YesRole}, {IDNO, "否(&N)", QMessageBox::NoRole}};
    case MB_RETRYCANCEL:
        return {{IDRETRY, "重试(&R)", QMessageBox::AcceptRole}, {IDCANCEL, "取消", QMessageBox::RejectRole}};
    default: return {{IDOK, "确定", QMessageBox::AcceptRole}};
    }
}

QMessageBox::Icon iconOf(unsigned flags) {
    switch (flags & MB_ICONMASK) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// A box is modal for its own program only. A window of the program that
// holds the mouse or the keyboard (a command that keeps the user out of the
// drawing while it stores) holds them for every program on the display, so
// the box lets them go while it is open, as a modal box cancels a capture,
// and the window takes them back once it is answered.
class InputGrabsReleased {
public:
    InputGrabsReleased() : m_mouse(QWidget::mouseGrabber()), m_keyboard(QWidget::keyboardGrabber()) {
        if (m_mouse) m_mouse->releaseMouse();
        if (m_keyboard) m_keyboard->releaseKeyboard();
    }
    ~InputGrabsReleased() {
        if (m_mouse && m_mouse->isVisible()) m_mouse->grabMouse();
        if (m_keyboard && m_keyboard->isVisible()) m_keyboard->grabKeyboard();
    }
    InputGrabsReleased(const InputGrabsReleased&) = delete;
    InputGrabsReleased& operator=(const InputGrabsReleased&) = delete;

private:
    QPointer<QWidget> m_mouse;
    QPointer<QWidget> m_keyboard;
};

}  // namespace

namespace {
UnattendedHandler& unattended() {
    static UnattendedHandler handler;
    return handler;
}

// The answer that dismisses a box of these buttons.
int dismissal(unsigned flags) {
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL: return IDCANCEL;
    case MB_YESNO: return IDNO;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    default: return IDOK;
    }
}
}  // namespace

void SetUnattended(UnattendedHandler handler) { unattended() = std::move(handler); }
bool IsUnattended() { return static_cast<bool>(unattended()) && !TestDriver::Active(); }

bool ReportUnattended(const std::string& what) {
    if (!IsUnattended()) return false;
    unattended()(what);
    return true;
}

int MessageBox(const Wnd* parent, std::string_view text, std::string_view caption, unsigned flags) {
    std::string title = caption.empty() ? AppName() : std::string(caption);
    if (TestDriver* driver = TestDriver::Active()) return driver->RunMessageBox(text, title, flags);
    if (ReportUnattended("message " + title + ": " + std::string(text))) return dismissal(flags);

    EnsureApplication();
    QWidget* owner = parent && parent->widget() ? parent->widget()->window() : QApplication::activeWindow();
    QMessageBox box(iconOf(flags), q(title), q(text), QMessageBox::NoButton, owner);
    auto specs = buttonsOf(flags);
    std::vector<std::pair<QPushButton*, int>> buttons;
    for (const auto& b : specs) buttons.emplace_back(box.addButton(QString::fromUtf8(b.text), b.role), b.result);
    std::size_t def = (flags & MB_DEFMASK) >> 8;
    if (def < buttons.size()) box.setDefaultButton(buttons[def].first);
    // Escape answers Cancel where the box has one, and OK on a box with only OK.
    for (auto& [button, result] : buttons)
        if (result == IDCANCEL || (buttons.size() == 1 && result == IDOK)) box.setEscapeButton(button);
    // A message box shows the normal arrow even inside a wait.
    bool waiting = QApplication::overrideCursor() != nullptr;
    if (waiting) QApplication::setOverrideCursor(Qt::ArrowCursor);
    {
        InputGrabsReleased released;
        box.exec();
    }
    if (waiting) QApplication::restoreOverrideCursor();
    for (auto& [button, result] : buttons)
        if (box.clickedButton() == button) return result;
    return (flags & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL;
}

int AfxMessageBox(std::string_view text, unsigned flags) { return MessageBox(nullptr, text, AppName(), flags); }

WaitCursor::WaitCursor() {
    ++g_waitDepth;
    // Only a cursor this object pushed is popped again, so one made before the
    // application exists leaves the others' cursors alone.
    m_active = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    if (m_active) QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor() {
    --g_waitDepth;
    if (m_active && QCoreApplication::instance()) QApplication::restoreOverrideCursor();
}

void WaitCursor::Restore() {
    if (m_active && QCoreApplication::instance()) QApplication::changeOverrideCursor(Qt::WaitCursor);
}

int WaitCursor::depth() { return g_waitDepth; }

}  // namespace ui
