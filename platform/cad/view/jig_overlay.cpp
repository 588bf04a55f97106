/*
 * Paints rubber bands, selection boxes and inverted rectangles in a child widget laid over a
 * drawing view. The setters keep world coordinates and request a repaint; paintEvent maps them
 * through the view's current transform, so they need no updating after a zoom or pan. An event
 * filter on the view keeps the two widgets the same size.
 */
#include "cad/jig_overlay.h"

#include <QEvent>
#include <QPainter>

#include "cad/view.h"

namespace cad {

JigOverlay::JigOverlay(DrawingView* view) : QWidget(view), view_(view) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(view->rect());
    view->installEventFilter(this);
    show();
}

void JigOverlay::setRubberBand(std::optional<Point3d> base, bool rectangle, bool selecting) {
    base_ = base;
    rectangle_ = rectangle;
    selecting_ = rectangle && selecting;
    update();
}

void JigOverlay::setCursorPoint(const Point3d& p) {
    cursor_ = p;
    // The point is kept even without a base, so a band set later starts out from the latest cursor
    // position.
    if (base_) update();
}

void JigOverlay::setInvertedRects(std::vector<Extents3d> rects) {
    rects_ = std::move(rects);
    update();
}

bool JigOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_ && event->type() == QEvent::Resize) setGeometry(view_->rect());
    return QWidget::eventFilter(watched, event);
}

void JigOverlay::paintEvent(QPaintEvent*) {
    if (!base_ && rects_.empty()) return;
    QPainter p(this);
    const ViewTransform& vt = view_->viewTransform();
    // Inverting keeps the drawing readable under the jig on either background.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    // XOR with white inverts each covered pixel; where two rectangles overlap, the second restores
    // what the first inverted.
    for (const Extents3d& r : rects_) {
        const QPointF a = vt.toDevice(r.min), b = vt.toDevice(r.max);
        p.fillRect(QRectF(a, b).normalized(), Qt::white);
    }
    if (!base_) return;
    // Left in XOR mode, the translucent fills and the pen below would mix with the drawing's bits.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QPointF from = vt.toDevice(*base_), to = vt.toDevice(cursor_);
    if (selecting_) {
        // As drafting programs show them: a window solid, a crossing dashed.
        const bool crossing = cursor_.x < base_->x;
        // Device y runs down and the cursor may lie on any side of the base, so the corners need
        // sorting.
        const QRectF box = QRectF(from, to).normalized();
        p.fillRect(box, crossing ? QColor(40, 200, 90, 60) : QColor(40, 110, 255, 60));
        p.setPen(QPen(view_->options().highlightColor, 1, crossing ? Qt::DashLine : Qt::SolidLine));
        p.drawRect(box);
        return;
    }
    QPen pen(view_->options().highlightColor, 1, Qt::DashLine);
    p.setPen(pen);
    if (rectangle_) p.drawRect(QRectF(from, to).normalized());
    else p.drawLine(from, to);
}

}  // namespace cad
