#pragma once
// How a control joins the window it is created on: its widget becomes a child
// of the parent's widget, its notifications go to the parent, and a dialog
// registers it by id.
#include <QWidget>

#include "ui/wnd.h"

namespace ui::detail {

void attachControl(Wnd& control, QWidget* w, Wnd& parent, int id);
QWidget* parentWidget(Wnd& parent);
// Set on a control placed by its rectangle rather than by a layout.
inline constexpr const char* kPlaced = "zunroPlaced";
// On a window hidden while shown: the geometry it shows again with.
inline constexpr const char* kShownAt = "zunroShownAt";
// Puts a window that has not shown yet where kShownAt says, if it says.
void placeAsShown(QWidget& w);
// A placed label or check box grows to show its whole text.
void widenToText(QWidget& w);

}  // namespace ui::detail
