/*
 * Paints the module's small pictures with QPainter at run time and hands them out by picture id.
 * AddResourceImages maps an id to its drawing helper and appends the result to the caller's image
 * list. CColorListCtrl fills its own list that way and passes it to the base class, and
 * CSortHeaderCtrl keeps the sort state and forwards the arrow to the attached list.
 */
#include "review/report_list.h"

#include <QPainter>
#include <QPixmap>

#include "cad/view.h"
#include "dbops/templates/layer_colors.h"

namespace tessel {

namespace {

// A new QPixmap holds undefined pixels, so the fill must come before a painter touches it.
QPixmap blank(int w, int h) {
    QPixmap pm(w, h);
    pm.fill(Qt::transparent);
    return pm;
}

QIcon bulb(bool lit) {
    QPixmap pm = blank(16, 16);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x40, 0x40, 0x40));
    p.setBrush(lit ? QColor(0xFF, 0xD5, 0x4F) : QColor(0x61, 0x61, 0x61));
    p.drawEllipse(3, 1, 10, 10);
    p.setBrush(QColor(0x9E, 0x9E, 0x9E));
    p.drawRect(5, 11, 6, 3);
    return QIcon(pm);
}

QIcon treeIcon(QColor fill) {
    QPixmap pm = blank(16, 16);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.setBrush(fill);
    p.drawRect(2, 3, 11, 10);
    p.drawLine(2, 6, 13, 6);
    return QIcon(pm);
}

}  // namespace

// The leader shape of a picture type on its 61 x 61 button.
QPixmap ShapePicture(int type, bool chosen) {
    QPixmap pm(61, 61);
    pm.fill(chosen ? QColor(0xFF, 0xF1, 0xC1) : QColor(212, 208, 200));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::red, 2));
    // The shapes differ only left of the elbow; the shoulder from elbow to end is drawn once after
    // the switch.
    const QPoint tip(12, 46), elbow(34, 20), end(54, 20);
    switch (type) {
    case 0:
        p.setBrush(Qt::red);
        p.drawPolygon(QPolygon({tip, QPoint(22, 40), QPoint(18, 36)}));
        p.drawLine(tip, elbow);
        break;
    case 1:
    case 2:
        p.drawRect(6, 32, 20, 20);
        if (type == 2) {
            p.drawLine(6, 32, 26, 52);
            p.drawLine(26, 32, 6, 52);
        }
        p.drawLine(26, 32, elbow.x(), elbow.y());
        break;
    case 3:
    case 4:
        // The ellipse is centred on (16, 42) with half axes 12 and 10, so the cross ends at (8,
        // 35) and (24, 49) fall just inside its outline.
        p.drawEllipse(4, 32, 24, 20);
        if (type == 4) {
            p.drawLine(8, 35, 24, 49);
            p.drawLine(24, 35, 8, 49);
        }
        p.drawLine(26, 36, elbow.x(), elbow.y());
        break;
    default:
        p.drawLine(6, 32, 26, 52);
        p.drawLine(6, 52, 26, 32);
        p.drawLine(26, 32, elbow.x(), elbow.y());
        break;
    }
    p.drawLine(elbow, end);
    if (chosen) {
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        // Type 0 leaves a red brush set, which would fill this frame and hide the arrow.
        p.setBrush(Qt::NoBrush);
        p.drawRect(1, 1, 58, 58);
    }
    return pm;
}

bool AddResourceImages(int bitmapId, ui::ImageList& images) {
    if (bitmapId == IDB_BULBS) {
        // Index 0 is an empty picture, which puts the lit bulb at 1 and the dark one at 2.
        images.Add(QIcon(blank(16, 16)));
        images.Add(bulb(true));
        images.Add(bulb(false));
        return true;
    }
    if (bitmapId >= IDI_TREE_FIRST && bitmapId < IDI_TREE_FIRST + 5) {
        // 179..182 the project states, 178 the root.
        static const QColor colours[5] = {QColor(0xFF, 0xEB, 0x3B), QColor(0x4C, 0xAF, 0x50), QColor(0x21, 0x96, 0xF3),
                                          QColor(0xFF, 0x98, 0x00), QColor(0xBD, 0xBD, 0xBD)};
        images.Add(treeIcon(colours[bitmapId - IDI_TREE_FIRST]));
        return true;
    }
    if (bitmapId == IDB_SWATCHES_FIRST) {
        // The twelve swatch strips as one: each picture the colour its index
        // stands for.
        for (int c : dbops::LayerSwatchColors()) images.Add(QIcon(cad::aciSwatch(c, 14, 16)));
        return true;
    }
    if (bitmapId == IDB_SHAPES || bitmapId == IDB_SHAPES_CHOSEN) {
        for (int t = 0; t < 6; ++t) images.Add(QIcon(ShapePicture(t, bitmapId == IDB_SHAPES_CHOSEN)));
        return true;
    }
    return false;
}

// The mask is ignored because the drawn pictures bring their own background. An unknown id leaves
// an empty list.
void CColorListCtrl::SetImageList(int bitmapId, ui::COLORREF) {
    m_images.clear();
    AddResourceImages(bitmapId, m_images);
    ui::CColorListCtrl::SetImageList(&m_images);
}

void CSortHeaderCtrl::SetSortImage(int column, bool ascending) {
    // The state is kept even before SubclassList, but the arrow appears only on a call made after
    // it.
    m_sortColumn = column;
    m_ascending = ascending;
    if (m_list) m_list->SetSortArrow(column, ascending);
}

}  // namespace tessel
