/*
 * Builds and drives a small progress popup for work that runs on the UI thread. Create makes the
 * Qt window with both pairs of text and bar, and the stepping methods go through a Bar, which ties
 * one control to its stored position, step and limits. The working code must call PumpMessages
 * between units of work: events are processed there, and an application-wide filter turns Esc into
 * OnCancel only during that call. BeginModal disables the main window until DestroyWindow enables
 * it again, so a modal run has to end in DestroyWindow even after a cancel.
 */
#include "controls/progress_wnd.h"

#include <cstdarg>
#include <cstdio>

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>

#include "ui/app.h"

namespace helmapp {

namespace {

// Width of the texts and bars; layout adds 10 pixels on each side, so the window is 410 wide.
constexpr int kContentWidth = 390;
constexpr const char* kSection = "Settings";

}  // namespace

// Esc, seen only while the owner pumps with cancelOnEscape set.
class EscapeFilter : public QObject {
public:
    explicit EscapeFilter(CProgressWnd& wnd) : m_wnd(wnd) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The filter sits on the application and sees key presses meant for other widgets too, so
        // the pumping test must come first or Esc would be taken from them at other times.
        if (m_wnd.m_pumping && m_wnd.m_escapeCancels && event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            m_wnd.OnCancel();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    CProgressWnd& m_wnd;
};

QWidget* MainWindowWidget() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w)) return w;
    return nullptr;
}

CProgressWnd::CProgressWnd() = default;

CProgressWnd::CProgressWnd(ui::Wnd* parent, const std::string& title, bool smooth, bool secondBar) {
    m_hasSecondBar = secondBar;
    Create(parent, title, smooth);
}

CProgressWnd::~CProgressWnd() {
    DestroyWindow();
    if (m_escapeFilter) qApp->removeEventFilter(m_escapeFilter.get());
}

QWidget* CProgressWnd::owner() const { return m_owner ? m_owner : MainWindowWidget(); }

bool CProgressWnd::Create(ui::Wnd* parent, const std::string& title, bool smooth) {
    ui::EnsureApplication();
    // Creating again replaces the window; going through DestroyWindow also ends a modal state and
    // saves the place if asked.
    if (IsWindow()) DestroyWindow();
    QWidget* ownerWidget = parent && parent->widget() ? parent->widget()->window() : MainWindowWidget();
    m_owner = ownerWidget;
    auto* w = new QWidget(ownerWidget, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Closing must not free the widget, because DestroyWindow and OnCancel delete it themselves.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->setWindowTitle(QString::fromStdString(title));
    w->setCursor(Qt::BusyCursor);
    w->setAutoFillBackground(true);
    w->setBackgroundRole(QPalette::Button);
    w->setGeometry(0, 0, kContentWidth, 130);
    // Attached before the controls are made, since they are created with this object as their
    // parent.
    Attach(w, 0, parent, true);
    m_text1.Create(*this, 11);
    m_bar1.Create(*this, 12);
    m_text2.Create(*this, 13);
    m_bar2.Create(*this, 14);
    // Both bars exist even without a second pair; layout hides the unused one.
    for (ui::ProgressCtrl* bar : {&m_bar1, &m_bar2}) {
        bar->SetStep(1);
        if (!smooth)
            if (auto* q = qobject_cast<QProgressBar*>(bar->widget())) q->setStyleSheet("QProgressBar::chunk { width: 8px; margin: 1px; }");
    }
    // The fonts go in before layout, which measures the text height from them.
    const QFont font = QApplication::font("QStatusBar");
    m_text1.SetFont(font);
    m_text2.SetFont(font);
    layout();
    if (m_savePosition) restorePlace();
    else centre();
    // Installed once and kept over later windows, so a repeated Create does not handle Esc twice.
    if (!m_escapeFilter) {
        m_escapeFilter = std::make_unique<EscapeFilter>(*this);
        qApp->installEventFilter(m_escapeFilter.get());
    }
    // Has to be set before show, or the popup would take the activation from the window in use.
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    w->show();
    return true;
}

// Stacks the controls with 10 pixel gaps. With a text height of 16, text1 spans 10 to 26, bar1 36
// to 56, text2 66 to 82 and bar2 92 to 112, and the height is 16+20+16+20+50 = 122. Without the
// second pair its empty rectangles add nothing, which gives 86.
void CProgressWnd::layout() {
    const int t = QFontMetrics(m_text1.widget()->font()).height();
    const int w = kContentWidth;
    const ui::Rect text1{10, 10, w + 10, 10 + t};
    const ui::Rect bar1{10, text1.bottom + 10, w + 10, text1.bottom + 30};
    ui::Rect text2{0, 0, 0, 0}, bar2{0, 0, 0, 0};
    if (m_hasSecondBar) {
        text2 = {10, bar1.bottom + 10, w + 10, bar1.bottom + 10 + t};
        bar2 = {10, text2.bottom + 10, w + 10, text2.bottom + 30};
    }
    const int height = text1.Height() + bar1.Height() + text2.Height() + bar2.Height() + 50;
    widget()->resize(w + 20, height);
    m_text1.MoveWindow(text1);
    m_bar1.MoveWindow(bar1);
    m_text2.MoveWindow(text2);
    m_bar2.MoveWindow(bar2);
    for (ui::Wnd* c : {static_cast<ui::Wnd*>(&m_text2), static_cast<ui::Wnd*>(&m_bar2)})
        c->widget()->setVisible(m_hasSecondBar);
}

// Centres on the owner's frame or, without an owner, on the primary screen; an empty area leaves
// the window where it is.
void CProgressWnd::centre() {
    QWidget* w = widget();
    QRect around;
    if (QWidget* o = owner(); o && o != w) around = o->frameGeometry();
    else if (QScreen* s = QGuiApplication::primaryScreen()) around = s->geometry();
    if (around.isEmpty()) return;
    w->move(around.center() - QPoint(w->frameGeometry().width() / 2, w->frameGeometry().height() / 2));
}

void CProgressWnd::savePlace() {
    if (!IsWindow()) return;
    // The frame's corner is stored because QWidget::move, used to restore it, also places the
    // frame.
    const QPoint p = widget()->frameGeometry().topLeft();
    ui::WriteProfileInt(kSection, "X", p.x());
    ui::WriteProfileInt(kSection, "Y", p.y());
}

// A missing value reads as -1 and leads to centring, as does a place off the primary screen: on
// one 1920 wide, x = 1920 is refused. With no screen the size is -1 by -1, so no place passes.
void CProgressWnd::restorePlace() {
    const int x = ui::GetProfileInt(kSection, "X", -1);
    const int y = ui::GetProfileInt(kSection, "Y", -1);
    const QScreen* s = QGuiApplication::primaryScreen();
    const QSize screen = s ? s->geometry().size() : QSize();
    if (x >= 0 && x < screen.width() && y >= 0 && y < screen.height()) widget()->move(x, y);
    else centre();
}

// A window that already exists is used as it is, and title and smooth are then ignored.
bool CProgressWnd::BeginModal(const std::string& title, bool smooth) {
    if (!IsWindow() && !Create(nullptr, title, smooth)) return false;
    if (QWidget* main = MainWindowWidget(); main && main != widget()) main->setEnabled(false);
    // Comes after disabling the main window, because Qt hands the disabled state down to children
    // and this window may be one.
    widget()->setEnabled(true);
    m_modal = true;
    return true;
}

// --- bars ------------------------------------------------------------------

// One bar with its stored values; the window exists when these are called.
struct CProgressWnd::Bar {
    // The members are references into the CProgressWnd, so writes land there and a Bar must not
    // outlive it.
    CProgressWnd& wnd;
    ui::ProgressCtrl& ctrl;
    int &pos, &step, &lower, &upper;

    void setRange(int l, int u, int s) {
        ctrl.SetRange(l, u);
        upper = u;
        lower = l;
        step = s;
        ctrl.SetStep(s);
    }
    int setPos(int p) {
        // A new position brings a hidden window back, so Reset does so as well.
        wnd.Show();
        pos = p;
        return ctrl.SetPos(p);
    }
    // Stores the step even without a window, unlike the range and position calls, and returns the
    // previous one.
    int setStep(int s) {
        const int old = step;
        step = s;
        if (wnd.IsWindow()) ctrl.SetStep(s);
        return old;
    }
};

CProgressWnd::Bar CProgressWnd::bar(int which) {
    return which == 1 ? Bar{*this, m_bar1, m_pos1, m_step1, m_lower1, m_upper1}
                      : Bar{*this, m_bar2, m_pos2, m_step2, m_lower2, m_upper2};
}

void CProgressWnd::SetRange(int lower, int upper, int step) {
    if (IsWindow()) bar(1).setRange(lower, upper, step);
}
int CProgressWnd::SetPos(int pos) { return IsWindow() ? bar(1).setPos(pos) : m_pos1; }
int CProgressWnd::OffsetPos(int offset) { return IsWindow() ? bar(1).setPos(m_pos1 + offset) : m_pos1; }
int CProgressWnd::SetStep(int step) { return bar(1).setStep(step); }
// The advance is worked out from the stored values and not by the control: position 30 with step 5
// sets 35. The stored position is not held to the range.
int CProgressWnd::StepIt() { return IsWindow() ? bar(1).setPos(m_pos1 + m_step1) : m_pos1; }

void CProgressWnd::SetText(const std::string& text) {
    if (IsWindow()) m_text1.SetWindowText(text);
}

// Without the second pair these answer -1 and change nothing.
void CProgressWnd::SetRange2(int lower, int upper, int step) {
    if (m_hasSecondBar && IsWindow()) bar(2).setRange(lower, upper, step);
}
int CProgressWnd::SetPos2(int pos) {
    if (!m_hasSecondBar) return -1;
    return IsWindow() ? bar(2).setPos(pos) : m_pos2;
}
int CProgressWnd::OffsetPos2(int offset) {
    if (!m_hasSecondBar) return -1;
    return IsWindow() ? bar(2).setPos(m_pos2 + offset) : m_pos2;
}
int CProgressWnd::SetStep2(int step) { return m_hasSecondBar ? bar(2).setStep(step) : -1; }
int CProgressWnd::StepIt2() {
    if (!m_hasSecondBar) return -1;
    return IsWindow() ? bar(2).setPos(m_pos2 + m_step2) : m_pos2;
}

void CProgressWnd::SetText2(const char* format, ...) {
    if (!m_hasSecondBar || !IsWindow()) return;
    char buffer[512];
    va_list args;
    va_start(args, format);
    // Longer text is cut and still gets its closing zero.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    m_text2.SetWindowText(buffer);
}

void CProgressWnd::GetRange(int& lower, int& upper) const {
    if (IsWindow()) {
        m_bar1.GetRange(lower, upper);
        return;
    }
    lower = m_lower1;
    upper = m_upper1;
}

void CProgressWnd::Reset() {
    SetText("");
    if (m_hasSecondBar && IsWindow()) m_text2.SetWindowText("");
    SetPos(0);
    SetPos2(0);
    // Lets PumpMessages process events again, which it refuses after a cancel.
    m_cancelled = false;
    // Draws at once instead of waiting for the next pump.
    if (IsWindow()) widget()->repaint();
}

// --- showing, pumping, cancelling --------------------------------------------

void CProgressWnd::Show() {
    if (!IsWindow() || widget()->isVisible()) return;
    widget()->show();
    widget()->update();
}

void CProgressWnd::Hide() {
    if (!IsWindow() || !widget()->isVisible()) return;
    widget()->hide();
}

void CProgressWnd::PumpMessages(bool cancelOnEscape) {
    if (m_modal && IsWindow() && !widget()->isActiveWindow()) {
        widget()->activateWindow();
        widget()->setFocus();
    }
    if (m_cancelled) return;
    m_pumping = true;
    m_escapeCancels = cancelOnEscape;
    // An Esc handled in here may run OnCancel and delete the window, so nothing after this call
    // may use the widget.
    QApplication::processEvents();
    m_pumping = false;
}

void CProgressWnd::OnCancel() {
    // Only marks the cancel; the working code has to read m_cancelled and stop by itself.
    m_cancelled = true;
    Hide();
    // Closing a modal window leaves the modal state to DestroyWindow: the
    // main window stays disabled until the owner ends it.
    if (m_modal && IsWindow()) delete widget();
    if (QWidget* main = MainWindowWidget()) {
        main->raise();
        main->activateWindow();
    }
}

void CProgressWnd::DestroyWindow() {
    // Must come before the delete, since the place is read from the live window.
    if (m_savePosition) savePlace();
    if (m_modal) {
        m_modal = false;
        if (QWidget* main = MainWindowWidget()) main->setEnabled(true);
    }
    if (IsWindow()) delete widget();
}

}  // namespace helmapp
