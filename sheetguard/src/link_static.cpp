/*
 * Turns a static label into a link. PreSubclassWindow sets up the cursor, tooltip, colour and size
 * and installs an event filter, which passes mouse events to OnMouseEnter, OnMouseLeave and
 * OnClicked. Those methods share m_hover and m_underline to choose the colour and the underline.
 * The label must exist before PreSubclassWindow has any effect.
 */
#include "link_static.h"

#include <QCursor>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QObject>


namespace sheetguard {

namespace {

// Mouse events of the label become the link's own. Qt reports the leave
// itself, so no timer has to watch for it.
class LinkEvents : public QObject {
public:
    explicit LinkEvents(CLinkStatic& link) : m_link(link) {}

protected:
    // Returning true for the release keeps it from the label; enter and leave are only observed
    // and go on to it.
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
        case QEvent::Enter: m_link.OnMouseEnter(); break;
        case QEvent::Leave: m_link.OnMouseLeave(); break;
        case QEvent::MouseButtonRelease: m_link.OnClicked(); return true;
        default: break;
        }
        return false;
    }

private:
    // The link owns this filter through m_filter, so the reference stays valid as long as the
    // filter exists.
    CLinkStatic& m_link;
};

}  // namespace

CLinkStatic::CLinkStatic() = default;

CLinkStatic::~CLinkStatic() {
    if (QWidget* w = widget(); w && m_filter) w->removeEventFilter(m_filter.get());
}

void CLinkStatic::PreSubclassWindow() {
    QWidget* w = widget();
    if (!w) return;
    // Text and tooltip fill in for each other: a missing tip takes the label's text, and an empty
    // label takes the tip. This precedes FitToText, which measures the final text.
    if (m_tipText.empty()) m_tipText = GetWindowText();
    if (GetWindowText().empty()) SetWindowText(m_tipText);
    // A system without the platform's hand cursor still has Qt's.
    w->setCursor(Qt::PointingHandCursor);
    w->setToolTip(QString::fromStdString(m_tipText));
    m_filter = std::make_unique<LinkEvents>(*this);
    w->installEventFilter(m_filter.get());
    SetTextColor(m_linkColour);
    FitToText();
    // Replaces any mode set earlier, so SetUnderline has to be called after this to get 1 or -1.
    m_underline = 0;
    setUnderlinedFont(false);
}

// Before the label exists the text is only stored; PreSubclassWindow applies it later.
void CLinkStatic::SetTipText(const std::string& text) {
    m_tipText = text;
    if (QWidget* w = widget()) {
        FitToText();
        w->setToolTip(QString::fromStdString(text));
    }
}

void CLinkStatic::SetUnderline(int mode) {
    if (mode != m_underline && widget()) {
        // Mode -1 starts without an underline; the next OnMouseEnter adds it.
        setUnderlinedFont(mode == 1);
        Invalidate();
    }
    m_underline = mode;
}

bool CLinkStatic::IsUnderlined() const { return widget() && widget()->font().underline(); }

void CLinkStatic::setUnderlinedFont(bool underlined) {
    QWidget* w = widget();
    if (!w) return;
    QFont f = w->font();
    f.setUnderline(underlined);
    w->setFont(f);
}

void CLinkStatic::FitToText() {
    QWidget* w = widget();
    if (!m_fitToText || !w) return;
    QFont f = w->font();
    // Measured with the underline on, so the fixed size also fits the hovered state and the label
    // does not change size. A text 80 wide with side margins of 2 gives 84.
    f.setUnderline(true);
    const QSize text = QFontMetrics(f).size(Qt::TextSingleLine, QString::fromStdString(GetWindowText()));
    const QMargins m = w->contentsMargins();
    w->setFixedSize(text.width() + m.left() + m.right(), text.height() + m.top() + m.bottom());
}

void CLinkStatic::OnMouseEnter() {
    // A repeated enter changes nothing until a leave has reset m_hover.
    if (m_hover) return;
    m_hover = true;
    if (m_underline == -1) setUnderlinedFont(true);
    SetTextColor(m_hoverColour);
}

void CLinkStatic::OnMouseLeave() {
    if (!m_hover) return;
    m_hover = false;
    // Mode 1 keeps its underline when the mouse leaves; only the colour goes back.
    if (m_underline != 1) setUnderlinedFont(false);
    SetTextColor(m_linkColour);
}

// The static's click notification (STN_CLICKED has BN_CLICKED's value): the
// dialog that holds the link decides what it opens.
void CLinkStatic::OnClicked() { Command(ui::BN_CLICKED); }

}  // namespace sheetguard
