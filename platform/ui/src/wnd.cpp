#include "ui/wnd.h"

#include <QFontMetrics>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QRadioButton>

#include "ctrl_util.h"
#include "qt_util.h"
#include "ui/message_box.h"

namespace ui {

namespace detail {

void widenToText(QWidget& w) {
    // A control placed by its rectangle keeps the room a Windows font gave
    // its text; the text here may be wider, and grows the control past its
    // end rather than being cut.
    if (w.isWindow() || !w.property(kPlaced).toBool()) return;
    int need = 0;
    Qt::Alignment align = Qt::AlignLeft;
    if (auto* label = qobject_cast<QLabel*>(&w)) {
        if (label->wordWrap() || label->text().isEmpty() || !label->pixmap().isNull()) return;
        need = label->sizeHint().width();
        align = label->alignment();
    } else if (qobject_cast<QCheckBox*>(&w) || qobject_cast<QRadioButton*>(&w)) {
        need = w.sizeHint().width();
    }
    if (need <= w.width()) return;
    const int grow = need - w.width();
    int left = w.x();
    if (align & Qt::AlignRight) left -= grow;
    else if (align & Qt::AlignHCenter) left -= grow / 2;
    w.setGeometry(std::max(0, left), w.y(), need, w.height());
}

void placeAsShown(QWidget& w) {
    // Qt would centre the window on its owner again and size it to its
    // contents anew; the user put it where it was.
    const QVariant at = w.property(kShownAt);
    if (!at.isValid() || w.isVisible()) return;
    w.setProperty(kShownAt, QVariant());
    w.setGeometry(at.toRect());
}

}  // namespace detail

using detail::q;
using detail::s;

namespace {
CmdTarget::CommandObserver& commandObserver() {
    static CmdTarget::CommandObserver observer;
    return observer;
}
}  // namespace

void CmdTarget::SetCommandObserver(CommandObserver observer) { commandObserver() = std::move(observer); }

bool CmdTarget::OnCmdMsg(int id) {
    auto it = m_commands.find(id);
    if (it == m_commands.end()) return false;
    auto handler = it->second;  // the handler may replace its own entry
    RunObserved(id, handler);
    return true;
}

void CmdTarget::RunObserved(int id, const CommandHandler& handler) {
    const CommandObserver observer = commandObserver();
    if (observer) observer(id, false, false);
    handler();
    if (observer) observer(id, false, true);
}

bool CmdTarget::OnNotifyMsg(NotifyInfo& info) {
    auto it = m_notifies.find({info.idFrom, info.code});
    if (it == m_notifies.end()) return false;
    auto handler = it->second;
    const CommandObserver observer = commandObserver();
    if (observer) observer(info.idFrom, true, false);
    handler(info);
    if (observer) observer(info.idFrom, true, true);
    return true;
}

Wnd::~Wnd() {
    if (m_owns && m_widget) delete m_widget.data();
}

void Wnd::Attach(QWidget* w, int id, Wnd* parent, bool owns) {
    if (m_owns && m_widget && m_widget != w) delete m_widget.data();
    m_owns = owns;
    m_widget = w;
    m_id = id;
    m_parent = parent;
    if (w) w->setProperty("zunro_ctrl_id", id);
}

void Wnd::SetWindowText(std::string_view text) {
    if (m_widget) m_widget->setWindowTitle(q(text));
}

std::string Wnd::GetWindowText() const { return m_widget ? s(m_widget->windowTitle()) : std::string(); }

void Wnd::EnableWindow(bool enable) {
    if (m_widget) m_widget->setEnabled(enable);
}

bool Wnd::IsWindowEnabled() const { return m_widget && m_widget->isEnabled(); }

void Wnd::ShowWindow(int cmd) {
    if (!m_widget) return;
    switch (cmd) {
    case SW_HIDE:
        // A window that steps aside (for a pick in the drawing) comes back
        // where it stood.
        if (m_widget->isWindow() && m_widget->isVisible()) m_widget->setProperty(detail::kShownAt, m_widget->geometry());
        m_widget->hide();
        break;
    case SW_SHOWMINIMIZED: m_widget->showMinimized(); break;
    case SW_SHOWMAXIMIZED: m_widget->showMaximized(); break;
    case SW_RESTORE: m_widget->showNormal(); break;
    default:
        if (m_widget->isWindow()) detail::placeAsShown(*m_widget);
        m_widget->show();
        // A window shown again comes in front of the one it stepped aside for
        // (a dialog back from a pick in the drawing), as SW_SHOW activates it.
        if (m_widget->isWindow()) {
            m_widget->raise();
            m_widget->activateWindow();
        }
        break;
    }
}

bool Wnd::IsWindowVisible() const {
    if (!m_widget) return false;
    if (m_widget->isWindow()) return m_widget->isVisible();
    // A control counts as visible when it and its parents are not hidden,
    // whether or not the dialog itself is on the screen yet.
    return m_widget->isVisibleTo(m_widget->window()) && !m_widget->isHidden();
}

void Wnd::SetFocus() {
    if (m_widget) m_widget->setFocus(Qt::OtherFocusReason);
}

bool Wnd::HasFocus() const { return m_widget && m_widget->hasFocus(); }

Rect Wnd::GetWindowRect() const {
    if (!m_widget) return {};
    QPoint tl = m_widget->mapToGlobal(QPoint(0, 0));
    if (m_widget->isWindow()) tl = m_widget->frameGeometry().topLeft();
    QSize sz = m_widget->isWindow() ? m_widget->frameGeometry().size() : m_widget->size();
    return {tl.x(), tl.y(), tl.x() + sz.width(), tl.y() + sz.height()};
}

Rect Wnd::GetClientRect() const {
    if (!m_widget) return {};
    QRect r = m_widget->contentsRect();
    return {0, 0, r.width(), r.height()};
}

namespace {
bool takeFromLayout(QLayout* lay, QWidget* w) {
    for (int i = 0; i < lay->count(); ++i) {
        QLayoutItem* item = lay->itemAt(i);
        if (item->widget() == w) {
            delete lay->takeAt(i);
            lay->invalidate();
            return true;
        }
        if (item->layout() && takeFromLayout(item->layout(), w)) return true;
    }
    return false;
}
}  // namespace

void Wnd::MoveWindow(const Rect& r) {
    if (!m_widget) return;
    if (m_widget->isWindow()) {
        // Placed by the program: it shows where it is put now.
        m_widget->setProperty(detail::kShownAt, QVariant());
        m_widget->move(r.left, r.top);
        m_widget->resize(r.Width(), r.Height());
        return;
    }
    // Otherwise the next layout pass would put it back.
    if (QWidget* p = m_widget->parentWidget(); p && p->layout()) takeFromLayout(p->layout(), m_widget);
    m_widget->setGeometry(r.left, r.top, r.Width(), r.Height());
    m_widget->setProperty(detail::kPlaced, true);
    detail::widenToText(*m_widget);
}

void Wnd::ScreenToClient(Rect& r) const {
    if (!m_widget) return;
    QPoint d = m_widget->mapFromGlobal(QPoint(r.left, r.top)) - QPoint(r.left, r.top);
    r = {r.left + d.x(), r.top + d.y(), r.right + d.x(), r.bottom + d.y()};
}

void Wnd::ClientToScreen(Rect& r) const {
    if (!m_widget) return;
    QPoint d = m_widget->mapToGlobal(QPoint(0, 0));
    r = {r.left + d.x(), r.top + d.y(), r.right + d.x(), r.bottom + d.y()};
}

void Wnd::SetFont(const QFont& font) {
    if (m_widget) m_widget->setFont(font);
}

void Wnd::Invalidate() {
    if (m_widget) m_widget->update();
}

Point Wnd::GetTextExtent(std::string_view text) const {
    QFontMetrics fm(m_widget ? m_widget->font() : QFont());
    return {fm.horizontalAdvance(q(text)), fm.height()};
}

int Wnd::MessageBox(std::string_view text, std::string_view caption, unsigned flags) const {
    return ui::MessageBox(this, text, caption, flags);
}

long Wnd::Notify(NotifyInfo& info) const {
    info.idFrom = m_id;
    if (m_sink) m_sink->OnNotifyMsg(info);
    return info.result;
}

long Wnd::Notify(int code) const {
    NotifyInfo info;
    info.code = code;
    return Notify(info);
}

void Wnd::Command(int code) const {
    if (!m_sink) return;
    if (code == BN_CLICKED) {
        m_sink->OnCmdMsg(m_id);
        return;
    }
    NotifyInfo info;
    info.idFrom = m_id;
    info.code = code;
    m_sink->OnNotifyMsg(info);
}

}  // namespace ui
