#include "ui/choosers.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "qt_util.h"

namespace ui {
using detail::colorref;
using detail::colour;
using detail::q;
using detail::s;

ColorDialog::ColorDialog(COLORREF initial, Wnd* parent) : Dialog("CColorDialog", "颜色", parent), m_color(initial) {}

int ColorDialog::RunModalLoop() {
    QWidget* owner = GetParent() && GetParent()->widget() ? GetParent()->widget()->window() : nullptr;
    QColor c = QColorDialog::getColor(colour(m_color), owner, QString::fromUtf8("颜色"));
    if (!c.isValid()) {
        EndDialog(IDCANCEL);
    } else {
        m_color = colorref(c);
        EndDialog(IDOK);
    }
    return result();
}

FolderChooser::FolderChooser(Wnd* parent, std::string className) : Dialog(std::move(className), "打开", parent) {}

int FolderChooser::RunModalLoop() {
    QWidget* owner = GetParent() && GetParent()->widget() ? GetParent()->widget()->window() : nullptr;
    QString from = !start.empty() && QFileInfo(q(start)).isDir() ? q(start) : q(root);
    QString picked = QFileDialog::getExistingDirectory(owner, q(title.empty() ? std::string("打开") : title), from,
                                                       QFileDialog::ShowDirsOnly);
    if (picked.isEmpty()) {
        EndDialog(IDCANCEL);
        return result();
    }
    if (!root.empty()) {
        // A folder outside the root was not on offer.
        QString base = QDir(q(root)).canonicalPath(), got = QDir(picked).canonicalPath();
        if (base.isEmpty() || !(got == base || got.startsWith(base + "/"))) {
            EndDialog(IDCANCEL);
            return result();
        }
    }
    chosen = s(picked);
    EndDialog(IDOK);
    return result();
}

}  // namespace ui
