/*
 * Builds the about box with a computer icon on the left and, beside it, the program's name and
 * version above the OK button that closes it.
 */
#include "shell/about_dlg.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include "ui/controls.h"

namespace helmapp {

CAboutDlg::CAboutDlg() : Dialog("CAboutDlg", "关于 Helmdesk") {}

void CAboutDlg::CreateControls() {
    auto* lay = new QHBoxLayout(widget());
    auto* icon = new QLabel(widget());
    // The picture comes from the running Qt style, so it varies with the desktop.
    icon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
    lay->addWidget(icon);
    auto* col = new QVBoxLayout;
    col->addWidget(Add<ui::Static>(0, "Helmdesk 2.2 版").widget());
    col->addWidget(Add<ui::Button>(ui::IDOK, "确定", ui::BS_DEFPUSHBUTTON).widget());
    lay->addLayout(col);
}

}  // namespace helmapp
