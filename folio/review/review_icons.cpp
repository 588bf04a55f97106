/*
 * Paints small square icons in code and appends them to the image lists of the review dialogs.
 */
#include "review/review_icons.h"

#include <QPainter>
#include <QPixmap>

namespace folio {

namespace {

// A transparent mark means no tick is drawn.
QIcon square(QColor fill, QColor mark = Qt::transparent) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.setBrush(fill);
    p.drawRect(2, 2, 11, 11);
    if (mark != Qt::transparent) {
        p.setPen(QPen(mark, 2));
        p.drawLine(4, 8, 7, 11);
        p.drawLine(7, 11, 12, 4);
    }
    return QIcon(pm);
}

}  // namespace

// Items refer to these images by position, so the colour order matters and the list must be empty
// on entry for indexes 0 to 4 to hold.
void AddProjectTreeIcons(ui::ImageList& images) {
    for (QColor c : {QColor(0x4C, 0xAF, 0x50), QColor(0x21, 0x96, 0xF3), QColor(0xFF, 0x98, 0x00),
                     QColor(0xBD, 0xBD, 0xBD), QColor(0xFF, 0xEB, 0x3B)})
        images.Add(square(c));
}

void AddReferenceStateIcons(ui::ImageList& images) {
    images.Add(square(Qt::white));
    images.Add(square(Qt::white, QColor(0xC6, 0x28, 0x28)));
    images.Add(square(QColor(0xE0, 0xE0, 0xE0)));
}

}  // namespace folio
