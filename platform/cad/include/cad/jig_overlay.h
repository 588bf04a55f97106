#pragma once
// Interactive graphics over a drawing view while a prompt or a module's
// tracking loop runs: the rubber band from a prompt's base point to the
// cursor (a line, or a rectangle for a corner), and the rectangles a module
// inverts while it drags something (a jig). All in world coordinates, drawn
// through the view's transform, so they follow pan and zoom.
#include <optional>
#include <vector>

#include <QWidget>

#include "cad/geom.h"

namespace cad {

class DrawingView;

class JigOverlay : public QWidget {
public:
    // Lies over the whole view and lets every mouse event through to it.
    explicit JigOverlay(DrawingView* view);

    // The band from base to the cursor; nullopt removes it. A selection's
    // rectangle shows which box it is: a window (the cursor right of base)
    // solid on a blue tint, a crossing dashed on a green one.
    void setRubberBand(std::optional<Point3d> base, bool rectangle, bool selecting = false);
    std::optional<Point3d> rubberBase() const { return base_; }
    bool rubberRectangle() const { return rectangle_; }
    bool rubberSelecting() const { return selecting_; }
    void setCursorPoint(const Point3d& p);
    const Point3d& cursorPoint() const { return cursor_; }
    // The jig's rectangles, drawn inverted over the drawing.
    void setInvertedRects(std::vector<Extents3d> rects);
    const std::vector<Extents3d>& invertedRects() const { return rects_; }

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DrawingView* view_;
    std::optional<Point3d> base_;
    bool rectangle_ = false;
    bool selecting_ = false;
    Point3d cursor_;
    std::vector<Extents3d> rects_;
};

}  // namespace cad
