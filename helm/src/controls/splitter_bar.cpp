/*
 * Turns an existing dialog control into a bar that the user drags to resize the controls beside
 * it. BindToControl installs an event filter that feeds the drag methods. OnLButtonDown fixes the
 * allowed offsets, OnMouseMove shifts only a rubber band, and EndDrag moves the bar and its
 * neighbours and notifies the parent. Offsets count pixels along x for a vertical bar and along y
 * otherwise. Binding clears the lists of neighbours, so they have to be filled after it.
 */
#include "controls/splitter_bar.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRubberBand>
#include <QWidget>
#include <algorithm>

namespace helmapp {

namespace detail {

// Stands in for the window procedure of the control taken over.
class SplitterFilter : public QObject {
public:
    explicit SplitterFilter(CSplitterBarBase& bar) : m_bar(bar) {}

    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
        case QEvent::MouseButtonPress: {
            auto* m = static_cast<QMouseEvent*>(e);
            const QPoint p = m->position().toPoint();
            if (m_bar.IsDragging()) {
                // The right button, Esc and the release of the left button all end in EndDrag,
                // which applies the offset reached so far.
                if (m->button() == Qt::RightButton) m_bar.EndDrag();
                return true;
            }
            if (m->button() == Qt::LeftButton) m_bar.OnLButtonDown(p.x(), p.y());
            // The press is consumed even when no drag starts, so the control's own handling does
            // not run.
            return true;
        }
        case QEvent::MouseMove:
            if (!m_bar.IsDragging()) return false;
            {
                const QPoint p = static_cast<QMouseEvent*>(e)->position().toPoint();
                m_bar.OnMouseMove(p.x(), p.y());
            }
            return true;
        case QEvent::MouseButtonRelease:
            if (!m_bar.IsDragging()) return false;
            if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) m_bar.EndDrag();
            return true;
        case QEvent::KeyPress:
            if (!m_bar.IsDragging()) return false;
            if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) m_bar.EndDrag();
            return true;  // every other key is swallowed during a drag
        case QEvent::KeyRelease:
            return m_bar.IsDragging();
        default:
            return false;
        }
    }

private:
    CSplitterBarBase& m_bar;
};

}  // namespace detail

CSplitterBarBase::CSplitterBarBase(bool vertical) : m_vertical(vertical) {}

CSplitterBarBase::~CSplitterBarBase() { Unbind(); }

bool CSplitterBarBase::BindToControl(ui::Dialog* parent, int id) {
    Unbind();
    m_lowMargin = m_highMargin = 10;
    m_pParent = parent;
    ui::Wnd* control = parent ? parent->GetDlgItem(id) : nullptr;
    if (!control || !control->widget()) return false;
    Attach(control->widget(), id, parent, false);
    m_filter = std::make_unique<detail::SplitterFilter>(*this);
    widget()->installEventFilter(m_filter.get());
    // A widget with this attribute gets no mouse events, and the filter would then see no press.
    widget()->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    widget()->setCursor(m_vertical ? Qt::SplitHCursor : Qt::SplitVCursor);
    return true;
}

void CSplitterBarBase::Unbind() {
    // Comes first, because ending a drag still needs the widget, the parent and both lists.
    if (m_dragging) EndDrag();
    m_lowIds.clear();
    m_highIds.clear();
    if (QWidget* w = widget(); w && m_filter) {
        w->removeEventFilter(m_filter.get());
        w->unsetCursor();
    }
    m_filter.reset();
    m_band.reset();
    // Only lets go of the control; it is not deleted here.
    m_widget = nullptr;
}

bool CSplitterBarBase::ClearControls() {
    m_lowIds.clear();
    m_highIds.clear();
    return true;
}

ui::Rect CSplitterBarBase::barInParent() const {
    ui::Rect r = GetWindowRect();
    if (m_pParent) m_pParent->ScreenToClient(r);
    return r;
}

ui::Rect CSplitterBarBase::shifted(const ui::Rect& r, int d) const {
    if (m_vertical) return {r.left + d, r.top, r.right + d, r.bottom};
    return {r.left, r.top + d, r.right, r.bottom + d};
}

// Works in screen coordinates. For a vertical bar 6 wide in a client area from 100 to 700, with
// margins of 10 and a low control whose left edge is at 150, lowest is 160 and highest 690. A
// press at x = 2 gives a clip from 162 to 687, the places open to the cursor. Ids without a
// control are skipped, and a null clip only asks whether there is room.
bool CSplitterBarBase::GetDragLimits(ui::Rect* clip, int x, int y) const {
    if (!m_pParent || !widget()) return false;
    ui::Rect client = m_pParent->GetClientRect();
    m_pParent->ClientToScreen(client);
    auto low = [this](const ui::Rect& r) { return m_vertical ? r.left : r.top; };
    auto high = [this](const ui::Rect& r) { return m_vertical ? r.right : r.bottom; };
    int lowest = low(client) + m_lowMargin;
    for (int id : m_lowIds)
        if (ui::Wnd* c = m_pParent->GetDlgItem(id)) lowest = std::max(lowest, low(c->GetWindowRect()) + m_lowMargin);
    int highest = high(client) - m_highMargin;
    for (int id : m_highIds)
        if (ui::Wnd* c = m_pParent->GetDlgItem(id))
            highest = std::min(highest, high(c->GetWindowRect()) - m_highMargin);
    if (lowest >= highest) return false;
    const ui::Rect bar = GetWindowRect();
    if (clip) {
        if (m_vertical)
            *clip = {x + lowest, bar.top, x + highest - bar.Width() + 1, bar.bottom};
        else
            *clip = {bar.left, y + lowest, bar.right, y + highest - bar.Height() + 1};
    }
    return true;
}

bool CSplitterBarBase::OnLButtonDown(int x, int y) {
    // No drag starts while some window already holds the mouse capture.
    if (m_dragging || ui::GetCapture() || !m_pParent || !m_pParent->widget()) return false;
    ui::Rect clip;
    if (!GetDragLimits(&clip, x, y)) return false;
    const ui::Rect bar = GetWindowRect();
    // The offsets that keep the cursor inside the clip rectangle.
    if (m_vertical) {
        // Continuing that example with the bar at 300, the cursor is at 302 and the offsets run
        // from -140 to 384, which keeps the bar between 160 and 690.
        m_minOffset = clip.left - (bar.left + x);
        m_maxOffset = clip.right - 1 - (bar.left + x);
        m_press = x;
    } else {
        m_minOffset = clip.top - (bar.top + y);
        m_maxOffset = clip.bottom - 1 - (bar.top + y);
        m_press = y;
    }
    m_offset = 0;
    m_dragging = true;
    // Capture and keyboard grab keep the moves and Esc coming to the bar's filter when the cursor
    // leaves the bar.
    ui::SetCapture(widget());
    widget()->grabKeyboard();
    // The band is a child of the parent dialog, so its geometry is in that dialog's client
    // coordinates.
    m_band = std::make_unique<QRubberBand>(QRubberBand::Rectangle, m_pParent->widget());
    const ui::Rect r = barInParent();
    m_band->setGeometry(r.left, r.top, r.Width(), r.Height());
    m_band->show();
    return true;
}

void CSplitterBarBase::OnMouseMove(int x, int y) {
    if (!m_dragging) return;
    // The bar stays put during the drag, so the distance from the press is the whole offset:
    // pressed at 2 and now at 52 gives 50.
    m_offset = std::clamp((m_vertical ? x : y) - m_press, m_minOffset, m_maxOffset);
    if (m_band) {
        const ui::Rect r = shifted(barInParent(), m_offset);
        m_band->setGeometry(r.left, r.top, r.Width(), r.Height());
    }
}

void CSplitterBarBase::EndDrag() {
    if (!m_dragging) return;
    // Cleared before anything else, so that a nested EndDrag returns at once.
    m_dragging = false;
    m_band.reset();
    if (QWidget* w = widget()) {
        w->releaseKeyboard();
        if (ui::GetCapture() == w) ui::ReleaseCapture();
    }
    const int d = m_offset;
    m_offset = 0;
    // A click without movement moves nothing and sends no notification.
    if (d == 0 || !m_pParent) return;
    // The bar moves first, since MoveControls fits the neighbours to its new place.
    MoveWindow(shifted(barInParent(), d));
    MoveControls();
    ui::NotifyInfo info;
    info.idFrom = m_id;
    info.code = WM_SPLITTER_MOVED;
    // The signed distance moved, negative towards the left or top; the parent hears of it after
    // the controls are in place.
    info.item = d;
    info.subItem = m_id;
    m_pParent->OnNotifyMsg(info);
}

void CSplitterBarBase::MoveControls() {
    if (!m_pParent || !widget()) return;
    const ui::Rect bar = barInParent();
    // Moves only the edge facing the bar: for a bar from 350 to 356, a low control ends at 349 and
    // a high one starts at 357. The far edges stay.
    auto fit = [this](int id, bool lowSide, const ui::Rect& bar) {
        ui::Wnd* c = m_pParent->GetDlgItem(id);
        if (!c) return;
        ui::Rect r = c->GetWindowRect();
        m_pParent->ScreenToClient(r);
        if (m_vertical) {
            if (lowSide) r.right = bar.left - 1;
            else r.left = bar.right + 1;
        } else {
            if (lowSide) r.bottom = bar.top - 1;
            else r.top = bar.bottom + 1;
        }
        c->MoveWindow(r);
    };
    for (int id : m_lowIds) fit(id, true, bar);
    for (int id : m_highIds) fit(id, false, bar);
    m_pParent->Invalidate();
}

}  // namespace helmapp
