// The drawing view: pixels of rendered drawings, zoom, pan and highlighting.
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

#include "cad/database.h"
#include "cad/jig_overlay.h"
#include "cad/metrics.h"
#include "cad/view.h"

using namespace cad;

namespace {

// Draws small databases into images and checks single pixels or counts of inked ones, then drives
// a live DrawingView with zooms, mouse events and a jig overlay. Most tests share kWindow and
// kSize, and px turns a drawing point into its pixel under that mapping, so a change to one of the
// three has to be matched in the others. The helper render switches antialiasing off, which is
// what makes exact colour checks possible. The ViewTest fixture calls ensureViewApp before each
// test; the application is created once, or reused, and is never deleted.
void ensureViewApp() {
    if (QApplication::instance()) return;
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "view_test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

Extents3d box(double x0, double y0, double x1, double y1) {
    Extents3d e;
    e.add({x0, y0, 0});
    e.add({x1, y1, 0});
    return e;
}

// The window (0,0)-(200,100) on a 400 x 200 image: two pixels a unit, so a
// drawing point (x, y) is the pixel (2x, 200 - 2y).
const Extents3d kWindow = box(0, 0, 200, 100);
const QSize kSize(400, 200);
// The cast cuts off fractions, but half units still land exactly: (101.5, 30) is the pixel (203,
// 140). Drawing y 0 gives row 200, one below the last row of the image.
QPoint px(double x, double y) { return {static_cast<int>(2 * x), static_cast<int>(200 - 2 * y)}; }

// The limits leave room for slight blending. A colour between them, such as a mid grey, counts as
// ink on both backgrounds.
bool isBackground(QRgb c, Background b = Background::Black) {
    return b == Background::Black ? (qRed(c) < 16 && qGreen(c) < 16 && qBlue(c) < 16)
                                  : (qRed(c) > 240 && qGreen(c) > 240 && qBlue(c) > 240);
}

// Some pixel within r of p leans to the colour (antialiasing blends edges).
bool near(const QImage& img, QPoint p, QRgb want, int r = 2) {
    for (int dy = -r; dy <= r; ++dy) {
        for (int dx = -r; dx <= r; ++dx) {
            QPoint q = p + QPoint(dx, dy);
            // Places outside the image are skipped, so a point near the edge is judged by the
            // pixels that exist.
            if (!img.rect().contains(q)) continue;
            QRgb c = img.pixel(q);
            // A margin of 90 a channel accepts a colour blended with its surroundings. The
            // background test keeps a nearly black pixel from passing for a dark wanted colour.
            if (std::abs(qRed(c) - qRed(want)) < 90 && std::abs(qGreen(c) - qGreen(want)) < 90 &&
                std::abs(qBlue(c) - qBlue(want)) < 90 && !isBackground(c))
                return true;
        }
    }
    return false;
}

bool blankAround(const QImage& img, QPoint p, int r = 2, Background b = Background::Black) {
    for (int dy = -r; dy <= r; ++dy) {
        for (int dx = -r; dx <= r; ++dx) {
            QPoint q = p + QPoint(dx, dy);
            // Pixels outside the image count as blank, so a point wholly outside it gives true.
            // Callers have to choose points inside, and to pass White for a white picture, where
            // the default would take the paper for ink.
            if (img.rect().contains(q) && !isBackground(img.pixel(q), b)) return false;
        }
    }
    return true;
}

// Tests look at exact colours: edges without antialiasing.
QImage render(const Database& db, QSize size, const std::optional<Extents3d>& window, RenderOptions o = {}) {
    // The options come by value, so the caller's own copy keeps its setting.
    o.antialias = false;
    return renderImage(db, size, window, o);
}

int inkIn(const QImage& img, QRect r, Background b = Background::Black) {
    int n = 0;
    // Clipping first lets callers pass cells that reach over the edge. The loops include the right
    // and bottom rows because QRect holds them as its last ones.
    r = r.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) n += isBackground(img.pixel(x, y), b) ? 0 : 1;
    }
    return n;
}

// A null block means model space. The database takes ownership, and the plain pointer returned
// lets a test go on using the stored entity.
template <class T>
T* add(Database& db, std::unique_ptr<T> e, BlockTableRecord* blk = nullptr) {
    return static_cast<T*>(blk ? db.appendEntity(blk, std::move(e)) : db.appendEntity(std::move(e)));
}

// The default 256 is ByLayer, which the layer tests rely on when they leave the colour out.
std::unique_ptr<Line> line(Point3d a, Point3d b, int color = 256) {
    auto l = std::make_unique<Line>();
    l->start = a;
    l->end = b;
    l->color = color;
    return l;
}

std::unique_ptr<Text> textAt(const std::string& s, Point3d at, double h, int color = 256) {
    auto t = std::make_unique<Text>();
    t->text = s;
    t->position = at;
    t->height = h;
    t->color = color;
    return t;
}

// Flag 2 marks a loop given by points. The corners always run in the same order, so nested loops
// made here also turn the same way.
Hatch::Loop rectLoop(double x0, double y0, double x1, double y1) {
    Hatch::Loop loop;
    loop.flags = 2;
    loop.points = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    return loop;
}

const QRgb kRed = qRgb(255, 0, 0), kYellow = qRgb(255, 255, 0), kGreen = qRgb(0, 255, 0),
           kBlue = qRgb(0, 0, 255), kWhite = qRgb(255, 255, 255);

class ViewTest : public ::testing::Test {
protected:
    void SetUp() override { ensureViewApp(); }
};

TEST_F(ViewTest, LineHatchTextAndBackgroundWhereTheDrawingPutsThem) {
    Database db;
    add(db, line({10, 80}, {190, 80}, 1));
    auto h = std::make_unique<Hatch>();
    h->color = 3;
    // Both loops turn the same way, so the hole has to follow from the nesting and not from
    // opposite directions.
    h->loops = {rectLoop(20, 10, 60, 50), rectLoop(35, 25, 45, 35)};  // a square with a hole
    add(db, std::move(h));
    add(db, textAt("HH", {100, 20}, 20, 2));
    add(db, textAt("中文", {140, 20}, 20, 2));
    QImage img = render(db, kSize, kWindow);

    EXPECT_TRUE(near(img, px(100, 80), kRed));
    EXPECT_TRUE(near(img, px(15, 80), kRed));
    EXPECT_EQ(img.pixel(px(25, 30)), kGreen);  // inside the ring
    EXPECT_EQ(img.pixel(px(55, 45)), kGreen);
    EXPECT_TRUE(blankAround(img, px(40, 30)));  // the hole stays open
    EXPECT_TRUE(blankAround(img, px(65, 30)));

    // Each text fills its box by the metrics rule and nothing around it:
    // "HH" two half-width cells (20 x 20), "中文" two full-width ones (40 x 20).
    struct Box {
        double x0, x1;
    } boxes[] = {{100, 120}, {140, 180}};
    for (const Box& b : boxes) {
        // The upper corner has the larger y because device rows grow downwards: y 40 is row 120
        // and y 20 is row 160.
        QRect cell(QPoint(px(b.x0, 40)), QPoint(px(b.x1, 20)));
        EXPECT_GT(inkIn(img, cell), 80) << b.x0;
        // Cuts three quarters off the bottom of the cell, so only its top quarter is counted; the
        // next check does the same for the foot.
        EXPECT_GT(inkIn(img, cell.adjusted(0, 0, 0, -cell.height() * 3 / 4)), 10) << b.x0;  // reaches the top
        EXPECT_GT(inkIn(img, cell.adjusted(0, cell.height() * 3 / 4, 0, 0)), 10) << b.x0;  // and the foot
        // Equal counts mean no ink between the two outlines, while 2 pixels of overshoot are
        // allowed. The larger one reaches 9 units sideways and 15 up or down, which stops short of
        // the other text, the hatch and the line at y 80.
        EXPECT_EQ(inkIn(img, cell.adjusted(-18, -30, 18, 30)), inkIn(img, cell.adjusted(-2, -2, 2, 2))) << b.x0;
    }
    EXPECT_TRUE(near(img, px(101.5, 30), kYellow));  // the left stem of the first H

    for (QPoint bg : {px(150, 50), px(5, 5), px(195, 95), px(80, 60)}) {
        EXPECT_TRUE(blankAround(img, bg)) << bg.x() << "," << bg.y();
    }
}

TEST_F(ViewTest, MTextLinesFollowTheMetricsRule) {
    Database db;
    auto mt = std::make_unique<MText>();
    mt->location = {20, 80};
    mt->height = 10;
    mt->contents = "ABCD\\PXY";
    mt->color = 7;
    MText* stored = add(db, std::move(mt));
    QImage img = render(db, kSize, kWindow);
    std::vector<MText::Line> lines = stored->layoutLines();
    ASSERT_EQ(lines.size(), 2u);
    for (const MText::Line& l : lines) {
        // A line's position is its lower left corner, so its cell runs from there up by the text
        // height of 10 and right by the width the layout reports.
        QRect r(QPoint(px(l.position.x, l.position.y + 10)), QPoint(px(l.position.x + l.width, l.position.y)));
        EXPECT_GT(inkIn(img, r), 30) << l.text;
        // Nothing to the right of the line's rule width.
        EXPECT_EQ(inkIn(img, QRect(r.right() + 3, r.top(), 20, r.height())), 0) << l.text;
    }
    // Between the lines (5/3 of the height apart) there is a gap.
    double gapBottom = lines[1].position.y + 10 + 1, gapTop = lines[0].position.y - 1;
    // The lines are 16.67 apart and 10 high, which leaves 6.67 between them and 4.67 after a unit
    // is taken off each side. Were the order wrong, the rectangle below would be turned over and
    // its zero count would mean nothing.
    ASSERT_LT(gapBottom, gapTop);
    EXPECT_EQ(inkIn(img, QRect(QPoint(px(20, gapTop)), QPoint(px(40, gapBottom)))), 0);
}

TEST_F(ViewTest, PolylinesFollowWidthsAndBulges) {
    Database db;
    auto wide = std::make_unique<LwPolyline>();
    wide->points = {{120, 60}, {180, 60}};
    // A width of 10 spreads evenly about y 60, from 55 to 65. The checks at 57 and 63 fall inside
    // it and the one at 67 falls outside.
    wide->constantWidth = 10;
    wide->color = 4;
    add(db, std::move(wide));
    auto tapered = std::make_unique<LwPolyline>();
    // The width falls from 20 to 0 over 60 units. At x 122 half of it is still 9.67, which reaches
    // y 29.67 and covers the sample at 28; at x 178 it is 0.33.
    LwPolyline::Vertex a{120, 20, 20, 0, 0}, b{180, 20, 0, 0, 0};
    tapered->points = {a, b};
    tapered->color = 4;
    add(db, std::move(tapered));
    // A half circle from (20, 50) to (60, 50): bulge 1 turns counterclockwise, below the chord.
    auto arc = std::make_unique<LwPolyline>();
    LwPolyline::Vertex s{20, 50, 0, 0, 1}, e{60, 50, 0, 0, 0};
    arc->points = {s, e};
    arc->color = 1;
    add(db, std::move(arc));
    QImage img = render(db, kSize, kWindow);

    const QRgb cyan = qRgb(0, 255, 255);
    EXPECT_EQ(img.pixel(px(150, 63)), cyan);
    EXPECT_EQ(img.pixel(px(150, 57)), cyan);
    EXPECT_TRUE(blankAround(img, px(150, 67)));
    EXPECT_EQ(img.pixel(px(122, 28)), cyan);  // wide at the start
    EXPECT_TRUE(blankAround(img, px(178, 28)));  // narrow at the end
    // The chord is 40 long, so the radius is 20 about (40, 50) and the lowest point is (40, 30).
    // The point (40, 70) would be hit if the arc turned the other way.
    EXPECT_TRUE(near(img, px(40, 30), kRed));
    EXPECT_TRUE(blankAround(img, px(40, 70), 3));
}

TEST_F(ViewTest, BlockReferencesDrawTheirBlockTransformed) {
    Database db;
    db.addLayer("BLUE")->color = 5;
    BlockTableRecord* blk = db.addBlock("B");
    // The base point is taken off before scale and turn: (15, 5) becomes (10, 0), then (20, 0),
    // then (0, 20), and is moved last by the reference's position.
    blk->basePoint = {5, 5, 0};
    add(db, line({5, 5}, {15, 5}, 0), blk);  // ByBlock
    auto byLayer = line({5, 5}, {5, 10});
    byLayer->layer = "0";  // takes the reference's layer
    add(db, std::move(byLayer), blk);
    auto def = std::make_unique<AttributeDefinition>();
    def->tag = "TAG";
    def->position = {5, 30};
    def->height = 10;
    add(db, std::move(def), blk);

    // Scale 2, a quarter turn, at (100, 20): the block's (15, 5) lands on (100, 40).
    auto ref = std::make_unique<BlockReference>();
    ref->name = "B";
    ref->position = {100, 20};
    ref->scale = {2, 2, 2};
    ref->rotation = kPi / 2;
    ref->color = 1;
    ref->layer = "BLUE";
    auto att = std::make_unique<Attribute>();
    att->tag = "NO";
    att->text = "AB";
    // An attribute is placed in drawing coordinates, so the scale, turn and position of the
    // reference do not move it.
    att->position = {150, 70};
    att->height = 10;
    att->color = 0;
    ref->addAttribute(std::move(att));
    add(db, std::move(ref));

    // The block again inside another block, referenced at (30, 60) with scale 1.
    BlockTableRecord* outer = db.addBlock("OUTER");
    auto inner = std::make_unique<BlockReference>();
    inner->name = "B";
    // This reference keeps scale 1 and no turn, so nesting only adds offsets: the block's (5, 5)
    // goes to (10, 0) in OUTER and to (40, 60) in the drawing.
    inner->position = {10, 0};
    inner->color = 3;
    add(db, std::move(inner), outer);
    auto ref2 = std::make_unique<BlockReference>();
    ref2->name = "OUTER";
    ref2->position = {30, 60};
    add(db, std::move(ref2));

    QImage img = render(db, kSize, kWindow);
    EXPECT_TRUE(near(img, px(100, 30), kRed));   // ByBlock: the reference's colour
    EXPECT_TRUE(near(img, px(100, 38), kRed));
    // The block's line to (5, 10) becomes (0, 5), then (0, 10), and the quarter turn makes it
    // (-10, 0). It therefore runs from (100, 20) to (90, 20), and this is its middle.
    EXPECT_TRUE(near(img, px(95, 20), kBlue));   // layer 0: the reference's layer
    EXPECT_TRUE(blankAround(img, px(10, 5), 4));  // nothing at the block's own coordinates
    EXPECT_TRUE(blankAround(img, px(104, 30), 3));
    EXPECT_GT(inkIn(img, QRect(QPoint(px(150, 80)), QPoint(px(160, 70)))), 20);  // attribute "AB"
    EXPECT_TRUE(near(img, px(155, 75), kRed, 4));  // ByBlock attribute
    // Attribute definitions show in their block only: nothing where "TAG" would land.
    EXPECT_EQ(inkIn(img, QRect(QPoint(px(30, 50)), QPoint(px(50, 23)))), 0);
    // In the nested copy (5, 30) would land on (40, 85), and three half-width letters of height 10
    // would reach x 55 and y 95.
    EXPECT_EQ(inkIn(img, QRect(QPoint(px(40, 96)), QPoint(px(56, 85)))), 0);
    // Nested: base (5,5) to (10,0) in OUTER, OUTER at (30,60): the line runs (40,60)-(50,60) in green.
    EXPECT_TRUE(near(img, px(45, 60), kGreen));
    // The upright line of the nested block runs from (40, 60) to (40, 65), so this sample stays
    // clear of the green line at y 60.
    EXPECT_TRUE(near(img, px(40, 62), kWhite));  // layer 0 all the way down: OUTER's reference on layer 0
}

TEST_F(ViewTest, ColoursFollowLayersAndTheBackground) {
    struct Case {
        int aci;
        QRgb rgb;
    } cases[] = {{1, kRed}, {2, kYellow}, {3, kGreen}, {5, kBlue}, {7, kWhite},
                 {8, qRgb(128, 128, 128)}, {10, kRed}, {250, qRgb(51, 51, 51)}, {255, kWhite}};
    // Index 10 gives the same red as index 1, and 255 the same white as 7.
    for (const Case& c : cases) EXPECT_EQ(aciColor(c.aci), c.rgb) << c.aci;
    QColor c30 = QColor::fromRgb(aciColor(30));  // hue 30, full: orange
    EXPECT_EQ(c30.red(), 255);
    // Half of 255 is 127.5, so either way of rounding is accepted.
    EXPECT_NEAR(c30.green(), 127, 1);
    EXPECT_EQ(c30.blue(), 0);

    Database db;
    // A negative colour number marks a layer as switched off.
    db.addLayer("OFF")->color = -2;
    // Bit 1 of the layer's flags means frozen. It is set with or, so the other bits stay as they
    // were.
    db.addLayer("FROZEN")->flags |= 1;
    db.addLayer("GREEN")->color = 3;
    auto seven = line({10, 80}, {190, 80}, 7);
    add(db, std::move(seven));
    auto off = line({10, 60}, {190, 60});
    off->layer = "OFF";
    add(db, std::move(off));
    auto frozen = line({10, 40}, {190, 40});
    frozen->layer = "FROZEN";
    add(db, std::move(frozen));
    auto green = line({10, 20}, {190, 20});
    green->layer = "GREEN";
    add(db, std::move(green));

    RenderOptions white;
    white.background = Background::White;
    white.antialias = false;
    QImage img = render(db, kSize, kWindow, white);
    EXPECT_EQ(img.pixel(px(100, 80)), qRgb(0, 0, 0));  // colour 7 on white is black
    // The background has to be named here: by the default for black, white paper would count as
    // ink.
    EXPECT_TRUE(blankAround(img, px(100, 60), 2, Background::White));
    EXPECT_TRUE(blankAround(img, px(100, 40), 2, Background::White));
    EXPECT_EQ(img.pixel(px(100, 20)), kGreen);
    EXPECT_EQ(img.pixel(px(195, 95)), kWhite);
}

TEST_F(ViewTest, HighlightingChangesOnlyTheHighlightedEntity) {
    Database db;
    Entity* a = add(db, line({10, 20}, {90, 20}, 1));
    add(db, line({110, 70}, {190, 70}, 1));
    BlockTableRecord* blk = db.addBlock("C");
    auto circle = std::make_unique<Circle>();
    circle->radius = 10;
    circle->color = 2;
    add(db, std::move(circle), blk);
    auto ref = std::make_unique<BlockReference>();
    ref->name = "C";
    ref->position = {150, 25};
    Entity* r = add(db, std::move(ref));

    QImage plain = render(db, kSize, kWindow);
    // One plain line and one block reference. The reference case shows that highlighting an id
    // also changes what its block draws.
    for (Entity* e : {a, r}) {
        RenderOptions o;
        o.highlighted.insert(e->id());
        QImage lit = render(db, kSize, kWindow, o);
        std::optional<Extents3d> ext = e->extents();
        ASSERT_TRUE(ext);
        // The largest y comes first because it is the upper row on the device. The 4 pixels on
        // each side leave room for a highlight wider than the entity itself.
        QRect zone = QRect(QPoint(px(ext->min.x, ext->max.y)), QPoint(px(ext->max.x, ext->min.y))).adjusted(-4, -4, 4, 4);
        int changed = 0, outside = 0;
        for (int y = 0; y < plain.height(); ++y) {
            for (int x = 0; x < plain.width(); ++x) {
                if (plain.pixel(x, y) == lit.pixel(x, y)) continue;
                ++changed;
                if (!zone.contains(x, y)) ++outside;
            }
        }
        // The line is 160 pixels long and the circle about 126 round, so 50 changed pixels need a
        // good part of either to change.
        EXPECT_GT(changed, 50) << e->dxfName();
        EXPECT_EQ(outside, 0) << e->dxfName();
    }
}

TEST_F(ViewTest, ZoomExtentsKeepsTheDrawingInsideWithAMargin) {
    Database db;
    add(db, line({-50, -20}, {150, 80}, 1));
    auto c = std::make_unique<Circle>();
    c->center = {150, 80};
    c->radius = 10;
    add(db, std::move(c));
    // Extents are optional because a drawing can be empty. This one has entities, so the value can
    // be taken directly.
    Extents3d ext = *drawingExtents(db);
    EXPECT_NEAR(ext.max.x, 160, 1e-9);
    EXPECT_NEAR(ext.min.y, -20, 1e-9);

    DrawingView view;
    view.resize(400, 300);
    view.setDatabase(&db);
    // Moves the view far from the drawing first, so zoomExtents cannot pass by leaving things as
    // they were.
    view.zoomWindow(box(0, 0, 1, 1));
    view.zoomExtents();
    const ViewTransform& t = view.viewTransform();
    QPointF lo = t.toDevice(ext.min), hi = t.toDevice(ext.max);
    for (QPointF p : {lo, hi}) {
        // A limit of 0.04 is looser than the real margin of 0.05, which leaves 4 pixels to spare
        // across the width.
        EXPECT_GE(p.x(), 0.04 * 400);
        EXPECT_LE(p.x(), 0.96 * 400);
        EXPECT_GE(p.y(), 0.04 * 300);
        EXPECT_LE(p.y(), 0.96 * 300);
    }
    // The wider side fills the view up to the margin.
    EXPECT_NEAR(hi.x() - lo.x(), 0.9 * 400, 1);

    QImage img = render(db, QSize(400, 300), std::nullopt);
    // Four strips of 12 pixels along the edges, inside the 20 pixels that the margin leaves at the
    // left and right.
    EXPECT_EQ(inkIn(img, QRect(0, 0, 400, 12)) + inkIn(img, QRect(0, 288, 400, 12)) +
                  inkIn(img, QRect(0, 0, 12, 300)) + inkIn(img, QRect(388, 0, 12, 300)),
              0);
    QPointF start = t.toDevice({-50, -20, 0});
    // The pixel comes from the transform of the view but is looked up in the separately rendered
    // image, so the two have to fit the drawing alike.
    EXPECT_TRUE(near(img, start.toPoint(), kRed, 3));
}

TEST_F(ViewTest, WheelZoomKeepsThePointUnderTheCursorAndDragPans) {
    // With margin 0 the fit gives exactly 2 pixels a unit, so zooming by 2.5 has to give 5. The
    // cursor at (300, 50) is the drawing point (150, 75).
    ViewTransform t = ViewTransform::fit(kWindow, kSize, 0);
    QPointF cursor(300, 50);
    Point3d before = t.toWorld(cursor);
    t.zoomAt(2.5, cursor);
    Point3d after = t.toWorld(cursor);
    EXPECT_NEAR(after.x, before.x, 1e-9);
    EXPECT_NEAR(after.y, before.y, 1e-9);
    EXPECT_NEAR(t.scale(), 5, 1e-12);

    Database db;
    add(db, line({0, 0}, {200, 100}));
    DrawingView view;
    view.resize(kSize);
    view.setDatabase(&db);
    view.zoomWindow(kWindow);
    Point3d centre = view.viewTransform().centre();
    // A value no click here can report, so it still reads -1 as long as the signal has not fired.
    double clickedX = -1;
    QObject::connect(&view, &DrawingView::pointClicked, [&](double x, double) { clickedX = x; });
    auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons held) {
        // sendEvent delivers at once, so the state of the view can be checked right after each
        // call. The held buttons are passed separately because a release reports the button as
        // changed but no longer down.
        QMouseEvent ev(type, at, view.mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(&view, &ev);
    };
    send(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton);
    send(QEvent::MouseMove, {140, 80}, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {140, 80}, Qt::NoButton);
    // 40 pixels right and 20 up move the drawing with the cursor: 20 and 10 units.
    EXPECT_NEAR(view.viewTransform().centre().x, centre.x - 20, 1e-9);
    EXPECT_NEAR(view.viewTransform().centre().y, centre.y - 10, 1e-9);
    EXPECT_EQ(clickedX, -1);  // a drag is not a click

    send(QEvent::MouseButtonPress, {200, 100}, Qt::LeftButton);
    // A shift of one pixel is still a click, reported at the place of release. After the drag the
    // centre is at x 80, so column 201 is x 80.5.
    send(QEvent::MouseButtonRelease, {201, 100}, Qt::NoButton);
    EXPECT_NEAR(clickedX, view.viewTransform().toWorld({201, 100}).x, 1e-9);
}

}  // namespace

TEST_F(ViewTest, OverlayVectorsAreDrawnOverTheDrawingInTheHighlightColour) {
    Database db;
    add(db, line({10, 50}, {190, 50}, 1));
    RenderOptions o;
    o.antialias = false;
    // The vector is given in drawing units and crosses the line at (100, 50); the samples avoid
    // the crossing, where either colour could be on top.
    o.overlay = {{{100, 10, 0}, {100, 90, 0}}};
    QImage plain = render(db, kSize, kWindow);
    QImage over = render(db, kSize, kWindow, o);
    EXPECT_EQ(over.pixel(px(100, 20)), o.highlightColor.rgb());  // on the vector, away from the line
    EXPECT_EQ(plain.pixel(px(100, 20)), over.pixel(px(130, 20)));  // elsewhere nothing changed
    EXPECT_EQ(over.pixel(px(150, 50)), plain.pixel(px(150, 50)));
}

namespace {

// Pixels that differ between two pictures inside a device rectangle.
int changed(const QImage& a, const QImage& b, const QRect& r) {
    int n = 0;
    // Nothing is clipped here, unlike in inkIn: both pictures have to be the same size and the
    // rectangle has to lie inside them.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

TEST_F(ViewTest, TheJigOverlayDrawsTheRubberBandAndInvertsTheJigsRectanglesOverTheView) {
    Database db;
    add(db, line({10, 50}, {190, 50}, 1));
    DrawingView view;
    view.resize(kSize);
    view.setDatabase(&db);
    view.setBackground(Background::White);
    view.zoomWindow(kWindow);
    // Declared after the view, so it is destroyed before the view it draws over.
    JigOverlay jig(&view);
    // Taken with the overlay present but empty, so later differences come from what the jig is
    // told to show.
    const QImage plain = view.grab().toImage();
    // Flipping y puts the first corner below the second, which gives a negative height;
    // normalizing mends that, and aligning rounds outwards to whole pixels.
    const auto device = [&](double x0, double y0, double x1, double y1) {
        return QRectF(view.viewTransform().toDevice({x0, y0, 0}), view.viewTransform().toDevice({x1, y1, 0}))
            .normalized()
            .toAlignedRect();
    };
    // The band's left side, the inside of the jig's rectangle, a place of neither.
    const QRect leftSide = device(19, 30, 21, 70), inside = device(155, 15, 175, 35), away = device(50, 85, 70, 95);

    // The flag asks for a box from this point to the cursor, so its left side stands at x 20 from
    // y 20 to 80 and the strip leftSide straddles it.
    jig.setRubberBand(Point3d{20, 20, 0}, true);
    jig.setCursorPoint({120, 80, 0});
    jig.setInvertedRects({box(150, 10, 180, 40)});
    const QImage over = view.grab().toImage();
    EXPECT_GT(changed(over, plain, leftSide), 10);
    // The sampled area lies 5 units inside the inverted rectangle, so every pixel of it has to
    // differ and no partly covered edge is counted.
    EXPECT_EQ(changed(over, plain, inside), inside.width() * inside.height());
    EXPECT_EQ(changed(over, plain, away), 0);
    // A line band has no left side, and the rectangle went with the jig.
    jig.setRubberBand(Point3d{20, 20, 0}, false);
    jig.setInvertedRects({});
    const QImage lineBand = view.grab().toImage();
    EXPECT_EQ(changed(lineBand, plain, leftSide), 0);
    EXPECT_EQ(changed(lineBand, plain, inside), 0);
    // From (20, 20) to (120, 80) the line climbs 0.6 a unit: it is at y 44 at x 60 and at y 56 at
    // x 80, well inside this area.
    EXPECT_GT(changed(lineBand, plain, device(60, 30, 80, 70)), 0);
    // No band once the prompt is answered.
    jig.setRubberBand(std::nullopt, false);
    // Compares whole pictures, so any trace of the band left anywhere fails the test.
    EXPECT_EQ(view.grab().toImage(), plain);
}

}  // namespace
