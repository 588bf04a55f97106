/*
 * Wraps a Qt scroll bar so that user actions become requests while the position stays with the
 * owner. Each Qt action is turned into an SB_ code, the slider is put back to m_pos, and the
 * handler gets the code with the place the user asked for. The bar moves only if the owner then
 * calls SetScrollPos.
 */
#include "controls/scroll_bar.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>

namespace helmapp {

namespace {
// A bar that tells whether a press on it still repeats.
class RepeatingBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;
    // QAbstractSlider keeps repeatAction protected, hence the subclass.
    bool repeating() const { return repeatAction() != QAbstractSlider::SliderNoAction; }
};
}  // namespace

void CScrollBarCtrl::Create(ui::Dialog& parent, int id, bool horizontal) {
    auto* bar = new RepeatingBar(horizontal ? Qt::Horizontal : Qt::Vertical, parent.widget());
    bar->setRange(0, 0);
    bar->setPageStep(1);
    Attach(bar, id, &parent, true);
    parent.RegisterControl(this);
    QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [this, bar](int action) {
        int request = -1;
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub: request = SB_LINELEFT; break;
        case QAbstractSlider::SliderSingleStepAdd: request = SB_LINERIGHT; break;
        case QAbstractSlider::SliderPageStepSub: request = SB_PAGELEFT; break;
        case QAbstractSlider::SliderPageStepAdd: request = SB_PAGERIGHT; break;
        case QAbstractSlider::SliderMove: request = SB_THUMBTRACK; break;
        case QAbstractSlider::SliderToMinimum: request = SB_LEFT; break;
        case QAbstractSlider::SliderToMaximum: request = SB_RIGHT; break;
        default: break;
        }
        // Qt has already moved the slider here but not yet its value, so the wanted place must be
        // read before the reset. With m_pos 10 and a single step of 1, the right arrow gives 11,
        // and the slider goes back to 10.
        const int thumb = bar->sliderPosition();
        // The bar moves only where its owner puts it.
        bar->setSliderPosition(m_pos);
        if (request >= 0) UserScroll(request, thumb);
        // A box the request opened took the button's release: the press
        // ends here, or the arrow goes on repeating behind the box and
        // opens it again as soon as it is closed.
        if (bar->repeating() && !(QApplication::mouseButtons() & Qt::LeftButton)) {
            const QPointF at = bar->rect().center();
            QMouseEvent release(QEvent::MouseButtonRelease, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
            QApplication::sendEvent(bar, &release);
        }
    });
}

bool CScrollBarCtrl::IsRepeating() const {
    auto* bar = dynamic_cast<RepeatingBar*>(widget());
    return bar && bar->repeating();
}

void CScrollBarCtrl::SetScrollRange(int minPos, int maxPos) {
    if (auto* bar = qobject_cast<QScrollBar*>(widget())) {
        // With tracking on, setSliderPosition triggers a SliderMove action; unblocked, the owner's
        // own change would come back as SB_THUMBTRACK.
        const QSignalBlocker quiet(bar);
        bar->setRange(minPos, maxPos);
        // Qt limits the slider to the range, but m_pos keeps what was asked: position 50 set under
        // range 0 to 0 shows once the range becomes 0 to 100.
        bar->setSliderPosition(m_pos);
    }
}

void CScrollBarCtrl::GetScrollRange(int& minPos, int& maxPos) const {
    minPos = maxPos = 0;
    if (auto* bar = qobject_cast<QScrollBar*>(widget())) {
        minPos = bar->minimum();
        maxPos = bar->maximum();
    }
}

int CScrollBarCtrl::SetScrollPos(int pos) {
    const int previous = m_pos;
    m_pos = pos;
    if (auto* bar = qobject_cast<QScrollBar*>(widget())) {
        const QSignalBlocker quiet(bar);
        bar->setSliderPosition(pos);
    }
    return previous;
}

void CScrollBarCtrl::UserScroll(int request, int thumb) {
    if (m_handler) m_handler(request, thumb);
}

}  // namespace helmapp
