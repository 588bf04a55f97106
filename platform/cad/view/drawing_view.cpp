// The drawing view widget: paints the database on every paint event, which
// keeps it right after edits without a display list to keep in step.
#include <cmath>

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWheelEvent>

#include "cad/view.h"

namespace cad {

namespace {
// The fallback view of 12 by 9 units, fitted when there is no database or its extents are empty.
Extents3d defaultWindow() {
    Extents3d e;
    e.add({0, 0, 0});
    e.add({12, 9, 0});
    return e;
}
}  // namespace

DrawingView::DrawingView(QWidget* parent) : QWidget(parent) {
    // Without tracking, Qt sends moves only while a button is held, and cursorMoved would stop
    // between drags.
    setMouseTracking(true);
    // Qt no longer erases the widget before painting, so paintEvent must fill the whole rectangle
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(80, 60);
    view_ = ViewTransform::fit(defaultWindow(), size());
}

DrawingView::~DrawingView() = default;

// Keeps a bare pointer, so the database must outlive its use here. The highlighted ids and the
// space belong to the previous drawing and are dropped before zoomExtents reads the space.
void DrawingView::setDatabase(const Database* db) {
    db_ = db;
    opts_.highlighted.clear();
    opts_.space = nullptr;
    zoomExtents();
}

void DrawingView::setSpace(const BlockTableRecord* space) {
    opts_.space = space;
    zoomExtents();
}

void DrawingView::setBackground(Background b) {
    opts_.background = b;
    update();
}

void DrawingView::setHighlighted(const std::vector<ObjectId>& ids) {
    opts_.highlighted = {ids.begin(), ids.end()};
    update();
}

void DrawingView::setOverlay(std::vector<std::pair<Point3d, Point3d>> lines) {
    opts_.overlay = std::move(lines);
    update();
}

void DrawingView::clearHighlight() {
    opts_.highlighted.clear();
    update();
}

void DrawingView::zoomExtents() {
    std::optional<Extents3d> ext = db_ ? drawingExtents(*db_, opts_.space) : std::nullopt;
    view_ = ViewTransform::fit(ext ? *ext : defaultWindow(), size());
    // Before the first real resize the size is a guess: fit again then.
    fitPending_ = !testAttribute(Qt::WA_Resized) && !isVisible();
    update();
}

// Fits without a margin. Clearing the pending fit keeps the first resize from replacing the chosen
// window with the extents.
void DrawingView::zoomWindow(const Extents3d& window) {
    if (!window.valid()) return;
    view_ = ViewTransform::fit(window, size(), 0);
    fitPending_ = false;
    update();
}

void DrawingView::zoomBy(double factor) {
    view_.zoomAt(factor, QPointF(width() / 2.0, height() / 2.0));
    update();
}

void DrawingView::setViewTransform(const ViewTransform& v) {
    view_ = v;
    // The given transform may carry another widget's size, which would put the centre in the wrong
    // place.
    view_.setSize(size());
    fitPending_ = false;
    update();
}

void DrawingView::regen() { update(); }

void DrawingView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), opts_.background == Background::White ? Qt::white : Qt::black);
    if (db_) renderDatabase(p, *db_, view_, opts_);
}

void DrawingView::resizeEvent(QResizeEvent* ev) {
    if (fitPending_) {
        view_.setSize(ev->size());
        zoomExtents();
        // zoomExtents can set the flag again while the widget is still hidden, so it is cleared
        // only afterwards.
        fitPending_ = false;
        return;
    }
    // Keep the centre and the scale, as a drafting view does.
    view_.setSize(ev->size());
}

void DrawingView::wheelEvent(QWheelEvent* ev) {
    // A usual wheel notch is 120, so two notches forward scale by 1.25 squared, 1.5625, and one
    // back by 0.8. The point under the cursor stays put.
    double steps = ev->angleDelta().y() / 120.0;
    if (steps == 0) return;
    view_.zoomAt(std::pow(1.25, steps), ev->position());
    update();
    ev->accept();
}

void DrawingView::mousePressEvent(QMouseEvent* ev) {
    if (ev->button() == Qt::RightButton) {
        const Point3d w = view_.toWorld(ev->position());
        Q_EMIT rightPressed(w.x, w.y);
        return;
    }
    // The first button pressed owns the drag; another one pressed meanwhile changes nothing.
    if ((ev->button() == Qt::LeftButton || ev->button() == Qt::MiddleButton) && !dragging_) {
        dragging_ = true;
        moved_ = false;
        dragButton_ = ev->button();
        pressAt_ = lastAt_ = ev->position();
    }
}

void DrawingView::mouseMoveEvent(QMouseEvent* ev) {
    QPointF at = ev->position();
    Point3d w = view_.toWorld(at);
    Q_EMIT cursorMoved(w.x, w.y);
    if (!dragging_) return;
    // A shift of (2, 1) pixels sums to 3 and is still a click, while (2, 2) starts a drag. Once
    // set, the flag stays, so returning to the start does not make it a click.
    if (!moved_ && (at - pressAt_).manhattanLength() > 3) moved_ = true;
    if (!moved_) return;
    if (dragButton_ == Qt::LeftButton && leftBoxes_) {
        const Point3d from = view_.toWorld(pressAt_);
        Q_EMIT boxDragging(from.x, from.y, w.x, w.y);
        return;
    }
    // Pans by the step since the last pan; lastAt_ starts at the press point, so the pixels spent
    // reaching the threshold are not lost.
    view_.panBy(at - lastAt_);
    lastAt_ = at;
    update();
}

void DrawingView::mouseReleaseEvent(QMouseEvent* ev) {
    // Only the button that began the drag ends it. An unmoved left button reports a click, a moved
    // one a box if boxes are on; otherwise the drag was a pan and nothing is emitted.
    if (!dragging_ || ev->button() != dragButton_) return;
    dragging_ = false;
    if (ev->button() != Qt::LeftButton) return;
    const bool shift = ev->modifiers().testFlag(Qt::ShiftModifier);
    const Point3d w = view_.toWorld(ev->position());
    if (!moved_) {
        Q_EMIT pointClicked(w.x, w.y, shift);
    } else if (leftBoxes_) {
        const Point3d from = view_.toWorld(pressAt_);
        Q_EMIT boxDragged(from.x, from.y, w.x, w.y, shift);
    }
}

// Qt delivers a double click's second press here, so it starts no drag and its release emits no
// second click.
void DrawingView::mouseDoubleClickEvent(QMouseEvent* ev) {
    if (ev->button() == Qt::MiddleButton) zoomExtents();
}

}  // namespace cad
