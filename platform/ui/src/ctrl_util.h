#pragma once
// How a control joins the window it is created on: its widget becomes a child
// of the parent's widget, its notifications go to the parent, and a dialog
// registers it by id.
#include <QWidget>

#include "ui/wnd.h"

namespace ui::detail {

void attachControl(Wnd& control, QWidget* w, Wnd& parent, int id);
QWidget* parentWidget(Wnd& parent);

}  // namespace ui::detail
