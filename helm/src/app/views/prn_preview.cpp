/*
 * Keeps one frame widget for the print view: Create replaces an earlier one, Hide leaves it alive,
 * and DestroyWindow, also run by the destructor, deletes it.
 */
#include "views/prn_preview.h"

#include <QFrame>

namespace helmapp {

CPrnPreview::~CPrnPreview() { DestroyWindow(); }

bool CPrnPreview::Create(QWidget* parent) {
    DestroyWindow();
    m_pWidget = new QFrame(parent);
    if (parent) m_pWidget->setGeometry(parent->rect());
    m_pWidget->show();
    return true;
}

void CPrnPreview::DestroyWindow() {
    delete m_pWidget;
    m_pWidget = nullptr;
}

void CPrnPreview::Hide() {
    if (m_pWidget) m_pWidget->hide();
}

}  // namespace helmapp
