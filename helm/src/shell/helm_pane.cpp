/*
 * Creates the window of a form pane and routes its resizes and Delete key to plain callbacks
 * through a Qt event filter.
 */
#include "shell/helm_pane.h"

#include <QEvent>
#include <QFrame>
#include <QKeyEvent>

#include "ui/app.h"

namespace helmapp {
namespace {

// The resizes of a form pane and the Delete key in it, for its view.
class FormEvents : public QObject {
public:
    // The form becomes the filter's parent, so it deletes the filter with itself; whatever the
    // callbacks capture must stay valid until then.
    FormEvents(QWidget* form, std::function<void()> onSize, std::function<void()> onDelete)
        : QObject(form), m_onSize(std::move(onSize)), m_onDelete(std::move(onDelete)) {}
    bool eventFilter(QObject* watched, QEvent* e) override {
        // The filter may also sit on keyed widgets, whose own resizes must not trigger the form's
        // layout.
        if (e->type() == QEvent::Resize && watched == parent() && m_onSize) m_onSize();
        if (m_onDelete && e->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(e)->key() == Qt::Key_Delete) {
            m_onDelete();
            // Consumes the key, so the focused widget does not handle Delete as well.
            return true;
        }
        return QObject::eventFilter(watched, e);
    }

private:
    std::function<void()> m_onSize, m_onDelete;
};

}  // namespace

QWidget* CHelmPane::AttachForm(QWidget* parent) {
    auto* form = new QFrame(parent);
    form->setFont(ui::MakeFont("宋体", 9));
    Attach(form, 0, nullptr, true);
    return form;
}

void ForwardFormEvents(QWidget* form, std::function<void()> onSize,
                       std::function<void()> onDelete, const std::vector<QWidget*>& keyed) {
    // Tested before the move below, which leaves onDelete in an unspecified state.
    const bool keys = static_cast<bool>(onDelete);
    auto* filter = new FormEvents(form, std::move(onSize), std::move(onDelete));
    form->installEventFilter(filter);
    if (keys)
        for (QWidget* w : keyed)
            if (w) w->installEventFilter(filter);
}

}  // namespace helmapp
