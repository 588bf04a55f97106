#include "ui/message_box.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTimer>

#include <algorithm>

#include "qt_util.h"
#include "ui/app.h"
#include "ui/fit.h"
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

namespace {
// Each button of a box carries the answer it gives.
constexpr const char* kAnswer = "zunroAnswer";

// A text taller than the screen allows (a list of one line per item) scrolls
// inside the box, so the box and its buttons stay on the screen.
void scrollLongText(QMessageBox& box, QGridLayout& grid, QWidget* owner) {
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    const int at = label ? grid.indexOf(label) : -1;
    if (at < 0) return;
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect room = screen->availableGeometry();
    // The rest of the box (title bar, margins, buttons) takes the remainder.
    const int most = room.height() * 3 / 5;
    const QSize need = label->sizeHint();
    if (need.height() <= most) return;
    int row = 0, column = 0, rows = 1, columns = 1;
    grid.getItemPosition(at, &row, &column, &rows, &columns);
    grid.removeWidget(label);
    auto* scroll = new QScrollArea(&box);
    scroll->setObjectName(QStringLiteral("zunro_msgbox_scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setWidget(label);
    const int bar = scroll->verticalScrollBar()->sizeHint().width();
    scroll->setMinimumSize(std::min(need.width() + bar + 4, room.width() * 3 / 5), most);
    grid.addWidget(scroll, row, column, rows, columns);
}
}  // namespace

std::unique_ptr<QMessageBox> MakeMessageBox(std::string_view text, std::string_view caption, unsigned flags,
                                            QWidget* owner) {
    EnsureApplication();
    auto box = std::make_unique<QMessageBox>(iconOf(flags), q(caption), q(text), QMessageBox::NoButton, owner);
    // The platform puts the program's name into a title left empty; a blank
    // one stays blank.
    if (caption.empty()) box->setWindowTitle(QStringLiteral(" "));
    auto specs = buttonsOf(flags);
    std::vector<QPushButton*> buttons;
    for (std::size_t i = 0; i < specs.size(); ++i) {
        buttons.push_back(box->addButton(QString::fromUtf8(specs[i].text), specs[i].role));
        buttons.back()->setProperty(kAnswer, specs[i].result);
    }
    std::size_t def = (flags & MB_DEFMASK) >> 8;
    if (def < buttons.size()) box->setDefaultButton(buttons[def]);
    // Escape answers Cancel where the box has one, and OK on a box with only OK.
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (specs[i].result == IDCANCEL || (buttons.size() == 1 && specs[i].result == IDOK))
            box->setEscapeButton(buttons[i]);
    // The box sizes itself from its text and buttons only, and ignores a
    // minimum width: a spacer across its grid keeps the title whole.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
        grid->addItem(new QSpacerItem(TitleBarWidth(q(caption)), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
        scrollLongText(*box, *grid, owner);
    }
    return box;
}

int MessageBox(const Wnd* parent, std::string_view text, std::string_view caption, unsigned flags) {
    std::string title = caption.empty() && !(flags & MB_EMPTYCAPTION) ? AppName() : std::string(caption);
    TestDriver* driver = TestDriver::Active();
    if (!driver && ReportUnattended("message " + title + ": " + std::string(text))) return dismissal(flags);

    // In front of the window of the code that asks: its dialog, not the
    // main window behind it.
    QWidget* owner = parent && parent->widget() ? parent->widget()->window()
                     : qApp                     ? QApplication::activeWindow()
                                                : nullptr;
    // A click that repeats while its box is open (the event loop of the box
    // still runs the owner's buttons) gets no second box over the first.
    static std::vector<std::string> open;
    const std::string key = title + '\n' + std::string(text);
    if ((flags & MB_TYPEMASK) == MB_OK && std::find(open.begin(), open.end(), key) != open.end()) {
        if (driver) driver->RecordRepeat(text, title, flags, owner);
        return IDOK;
    }
    open.push_back(key);
    struct Closed {
        std::vector<std::string>& open;
        ~Closed() { open.pop_back(); }
    } closed{open};
    if (driver) return driver->RunMessageBox(text, title, flags, owner);

    EnsureApplication();
    std::unique_ptr<QMessageBox> made = MakeMessageBox(text, title, flags, owner);
    QMessageBox& box = *made;
    // In front of its owner, with the keys (Esc, Enter) going to it.
    QTimer::singleShot(0, &box, [&box] {
        box.raise();
        box.activateWindow();
    });
    // A message box shows the normal arrow even inside a wait.
    bool waiting = QApplication::overrideCursor() != nullptr;
    if (waiting) QApplication::setOverrideCursor(Qt::ArrowCursor);
    {
        InputGrabsReleased released;
        box.exec();
    }
    if (waiting) QApplication::restoreOverrideCursor();
    if (QAbstractButton* clicked = box.clickedButton(); clicked && clicked->property(kAnswer).isValid())
        return clicked->property(kAnswer).toInt();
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
