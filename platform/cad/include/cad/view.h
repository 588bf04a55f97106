#pragma once
// The drawing view: renders a database with a QPainter, into a widget with
// pan, zoom and highlighting, or into an image. The core library knows
// nothing of Qt; this part lives in its own library (zunro_cadview).
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QSize>
#include <QWidget>

#include "cad/database.h"
#include "cad/geom.h"

#include <QPixmap>

class QPainter;

namespace cad {

// RGB of an AutoCAD colour index 1..255 (7 is white here; the renderer turns
// it black on a white background). Other values give white.
QRgb aciColor(int index);
// A small picture of a colour index as the layer lists show it: a framed
// square of the colour inside width x height (index 0: the frame alone).
QPixmap aciSwatch(int index, int width, int height);

enum class Background { Black, White };

struct RenderOptions {
    Background background = Background::Black;
    // Top-level entities drawn in the highlight colour, wider and on top.
    std::unordered_set<ObjectId, ObjectIdHash> highlighted;
    QColor highlightColor{30, 144, 255};
    // Temporary vectors over the drawing (a module's outline preview), drawn
    // last in the highlight colour; world coordinates.
    std::vector<std::pair<Point3d, Point3d>> overlay;
    bool antialias = true;
    // The block drawn: model space when null (a layout block or any block
    // definition, for previews).
    const BlockTableRecord* space = nullptr;
};

// Drawing units to device pixels: a centre, pixels per unit and the device size.
// The y axis points up in the drawing and down on the device.
class ViewTransform {
public:
    ViewTransform() = default;
    ViewTransform(const Point3d& centre, double scale, QSize size) : centre_(centre), scale_(scale), size_(size) {}
    // The window, shrunk by margin (a fraction of the device on each side),
    // fitted and centred on the device.
    static ViewTransform fit(const Extents3d& window, QSize size, double margin = 0.05);
    QPointF toDevice(const Point3d& p) const;
    Point3d toWorld(const QPointF& d) const;
    const Point3d& centre() const { return centre_; }
    double scale() const { return scale_; }
    QSize size() const { return size_; }
    void setSize(QSize s) { size_ = s; }
    // Zoom by factor keeping the drawing point under the device point still.
    void zoomAt(double factor, const QPointF& device);
    void panBy(const QPointF& deviceDelta);

private:
    Point3d centre_;
    double scale_ = 1;
    QSize size_{1, 1};
};

// Extents of what the block (model space when null) shows: frozen layers
// and invisible entities left out. nullopt for an empty block.
std::optional<Extents3d> drawingExtents(const Database& db, const BlockTableRecord* space = nullptr);

// What the picture says when its blocks were drawn incompletely (Database::walkCut).
inline constexpr const char* kWalkCutNote =
    "Drawn incompletely: the blocks of this drawing nest too often or refer to themselves.";

// Paints the block of opts on painter under the transform (the painter's own
// transform should be the identity). Needs a QGuiApplication for the fonts.
// One work budget covers the call; what it leaves out is not drawn and the
// note above is painted in the top left corner.
void renderDatabase(QPainter& painter, const Database& db, const ViewTransform& view,
                    const RenderOptions& opts = {});

// The drawing (window: the part shown; nullopt: its extents with a margin)
// rendered into an image of that size, background filled.
QImage renderImage(const Database& db, QSize size, const std::optional<Extents3d>& window = std::nullopt,
                   const RenderOptions& opts = {});

// The widget: a middle drag pans, the wheel zooms about the cursor, a
// middle double click zooms to the extents. A left drag pans too, or, where
// the view serves a drafting window (setLeftDragBoxes), draws a box that is
// reported as one. A left click that does not drag is reported as a point.
class DrawingView : public QWidget {
    Q_OBJECT
public:
    explicit DrawingView(QWidget* parent = nullptr);
    ~DrawingView() override;

    // The database is not owned; it must outlive the view or be replaced.
    void setDatabase(const Database* db);
    const Database* database() const { return db_; }
    void setSpace(const BlockTableRecord* space);
    void setBackground(Background b);
    Background background() const { return opts_.background; }
    void setHighlighted(const std::vector<ObjectId>& ids);
    void setOverlay(std::vector<std::pair<Point3d, Point3d>> lines);
    void clearHighlight();
    const RenderOptions& options() const { return opts_; }

    void zoomExtents();
    void zoomWindow(const Extents3d& window);
    void zoomBy(double factor);
    const ViewTransform& viewTransform() const { return view_; }
    void setViewTransform(const ViewTransform& v);
    // Repaints after the database changed.
    void regen();
    // A left drag draws a selection box (boxDragging, then boxDragged)
    // instead of panning.
    void setLeftDragBoxes(bool on) { leftBoxes_ = on; }

    QSize sizeHint() const override { return {800, 600}; }

Q_SIGNALS:
    void cursorMoved(double x, double y);
    // shift: the click was made with Shift held.
    void pointClicked(double x, double y, bool shift);
    // A left drag from (x1, y1) to where the cursor is now, while it lasts,
    // and where it was released.
    void boxDragging(double x1, double y1, double x2, double y2);
    void boxDragged(double x1, double y1, double x2, double y2, bool shift);
    // The right button went down at a point (no drag follows it).
    void rightPressed(double x, double y);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;

private:
    const Database* db_ = nullptr;
    RenderOptions opts_;
    ViewTransform view_;
    bool fitPending_ = true;  // zoom to extents once the widget has its size
    bool dragging_ = false;
    bool moved_ = false;
    bool leftBoxes_ = false;
    Qt::MouseButton dragButton_ = Qt::NoButton;
    QPointF pressAt_, lastAt_;
};

}  // namespace cad
