/*
 * Connects the Qt clicked signal once at creation; target and value are read at click time, so
 * both may change later.
 */
#include "layers/color_button.h"

#include <QAbstractButton>

namespace folio {

void CColorButton::Create(ui::Wnd& parent, int id, std::string_view text) {
    ui::Button::Create(parent, id, text);
    if (auto* b = qobject_cast<QAbstractButton*>(widget()))
        QObject::connect(b, &QAbstractButton::clicked, b, [this] {
            if (m_target) m_target->SendMessage(kColorButtonMessage, m_value, 0);
        });
}

}  // namespace folio
