/*
 * Paints small pictures in code onto a transparent square pixmap and returns them as icons. Shapes
 * are laid out on a 14-unit grid and scaled to the requested size, so one set of coordinates
 * serves every size.
 */
#include "module_icons.h"

#include <QPainter>
#include <QPixmap>
#include <QPolygonF>

namespace tessel {

QIcon ModuleIcon(int id, int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x30, 0x30, 0x30));
    // With the default size of 16 a unit is about 1.14 pixels, so a 12-unit box comes out about
    // 13.7 pixels wide. The divisor is a double, as integer division would give 1.
    const double u = size / 14.0;
    switch (id) {
    case 134:  // an arrow pointing into a cross hair
        p.drawLine(QPointF(7 * u, 1 * u), QPointF(7 * u, 13 * u));
        p.drawLine(QPointF(1 * u, 7 * u), QPointF(13 * u, 7 * u));
        p.setBrush(QColor(0x30, 0x30, 0x30));
        p.drawPolygon(QPolygonF({QPointF(7 * u, 7 * u), QPointF(12 * u, 9 * u), QPointF(9 * u, 12 * u)}));
        break;
    case 205:  // closed folder
    case 206:  // open folder
        p.setBrush(id == 205 ? QColor(0xE8, 0xB8, 0x38) : QColor(0xFF, 0xDC, 0x78));
        p.drawRect(QRectF(1 * u, 4 * u, 12 * u, 8 * u));
        p.drawRect(QRectF(1 * u, 2 * u, 5 * u, 2 * u));
        if (id == 206) p.drawLine(QPointF(3 * u, 7 * u), QPointF(13 * u, 7 * u));
        break;
    case 207:  // shelf
        p.setBrush(QColor(0x8A, 0x5A, 0x30));
        p.drawRect(QRectF(1 * u, 1 * u, 12 * u, 12 * u));
        p.drawLine(QPointF(1 * u, 7 * u), QPointF(13 * u, 7 * u));
        break;
    case 208:  // book
        p.setBrush(QColor(0x40, 0x70, 0xC0));
        p.drawRect(QRectF(3 * u, 1 * u, 8 * u, 12 * u));
        p.drawLine(QPointF(5 * u, 1 * u), QPointF(5 * u, 13 * u));
        break;
    // A number without a case of its own also ends here and gets the person rather than an empty
    // icon.
    default:  // 212: a person
        p.setBrush(QColor(0x50, 0x90, 0x50));
        p.drawEllipse(QRectF(4.5 * u, 1 * u, 5 * u, 5 * u));
        p.drawRoundedRect(QRectF(2 * u, 7 * u, 10 * u, 6 * u), 2 * u, 2 * u);
        break;
    }
    return QIcon(pm);
}

}  // namespace tessel
