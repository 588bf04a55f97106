#pragma once
// Room a window's own texts need: the title bar shows its title whole only
// when the window is at least this wide.
#include <string_view>

class QString;
class QWidget;

namespace ui {

// The title bar's font: the application font, bold, as window managers draw it.
int TitleTextWidth(const QString& title);
// The window width at which the title shows whole: its text plus the frame's
// icon and buttons.
int TitleBarWidth(const QString& title);
int TitleBarWidth(std::string_view title);
// Makes a top-level window at least as wide as its title needs, keeping what
// its layout asks for.
void FitWidthToTitle(QWidget& window);

}  // namespace ui
