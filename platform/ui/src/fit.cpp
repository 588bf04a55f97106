#include "ui/fit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLayout>
#include <QWidget>

#include <algorithm>

#include "qt_util.h"

namespace ui {

namespace {
// The window icon, the minimise, maximise and close buttons and the frame's
// padding beside the title text.
constexpr int kTitleBarAllowance = 120;
}  // namespace

int TitleTextWidth(const QString& title) {
    QFont font = QApplication::font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(title);
}

int TitleBarWidth(const QString& title) {
    return title.isEmpty() ? 0 : TitleTextWidth(title) + kTitleBarAllowance;
}

int TitleBarWidth(std::string_view title) { return TitleBarWidth(detail::q(title)); }

void FitWidthToTitle(QWidget& window) {
    const int need = TitleBarWidth(window.windowTitle());
    if (need <= 0) return;
    if (window.maximumWidth() < need) window.setMaximumWidth(need);
    // An explicit minimum replaces the layout's: keep the larger.
    const int layoutMin = window.layout() ? window.layout()->totalMinimumSize().width() : 0;
    if (window.minimumWidth() < need) window.setMinimumWidth(std::max(need, layoutMin));
    if (window.width() < need) window.resize(need, window.height());
}

}  // namespace ui
