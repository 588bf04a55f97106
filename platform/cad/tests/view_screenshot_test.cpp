// A picture of drafthost's window with a sample drawing, for a person to look
// at. Needs a display: run under xvfb-run -a.
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPixmap>

#include "cad/database.h"
#include "cad/view.h"
#include "draft_window.h"

using namespace cad;

namespace {

// Builds a sample sheet in memory and saves two PNG pictures of it, one of the whole DraftWindow
// and one rendered straight from the database on white. sampleDrawing makes each entity, sets its
// layer or colour and hands it to put, which moves it into model space or into a given block and
// returns a plain pointer while the database keeps the entity. The automatic checks are few: a
// typed command reaches the handler once and both files save. The window gets only a pointer to
// the database, so the database is declared first and destroyed last.
template <class T>
T* put(Database& db, std::unique_ptr<T> e, BlockTableRecord* blk = nullptr) {
    return static_cast<T*>(blk ? db.appendEntity(blk, std::move(e)) : db.appendEntity(std::move(e)));
}

// Four vertices are enough because the closed flag adds the side back to the first corner.
std::unique_ptr<LwPolyline> rect(double x0, double y0, double x1, double y1, double width = 0) {
    auto p = std::make_unique<LwPolyline>();
    p->points = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    p->setClosed(true);
    p->constantWidth = width;
    return p;
}

// The default colour 256 means ByLayer, so the text takes the colour of its layer.
std::unique_ptr<Text> text(const std::string& s, Point3d at, double h, int color = 256) {
    auto t = std::make_unique<Text>();
    t->text = s;
    t->position = at;
    t->height = h;
    t->color = color;
    return t;
}

// An A3 sheet: frame, title block with a stamp-like block and attributes,
// a part drawn with lines, arcs, circles, a hatch, an mtext note, points, a
// spline and an image frame.
void sampleDrawing(Database& db) {
    db.addLayer("FRAME")->color = 7;
    db.addLayer("PART")->color = 4;
    db.addLayer("HATCH")->color = 8;
    db.addLayer("NOTE")->color = 2;
    db.addLayer("CENTER")->color = 1;

    auto frame = rect(0, 0, 420, 297);
    frame->layer = "FRAME";
    put(db, std::move(frame));
    auto inner = rect(25, 5, 415, 292, 0.7);
    inner->layer = "FRAME";
    put(db, std::move(inner));

    BlockTableRecord* title = db.addBlock("TITLE");
    // The elements of an initializer list are const, so the pointers cannot be moved out of it;
    // each rectangle is copied before the database takes it.
    for (auto& r : {rect(0, 0, 180, 56), rect(0, 0, 180, 14), rect(0, 14, 180, 28), rect(50, 0, 130, 56)}) {
        auto copy = std::make_unique<LwPolyline>(*r);
        // Colour 0 is ByBlock: the lines take the colour of the block reference, which is set to 3
        // below.
        copy->color = 0;
        put(db, std::move(copy), title);
    }
    put(db, text("图号", {4, 18}, 5), title);
    put(db, text("名称", {4, 4}, 5), title);
    auto ref = std::make_unique<BlockReference>();
    ref->name = "TITLE";
    // The block is 180 x 56, so at (235, 5) its right edge reaches x 415 and it fills the lower
    // right corner of the inner frame.
    ref->position = {235, 5};
    ref->layer = "FRAME";
    ref->color = 3;
    auto att = [](const std::string& tag, const std::string& value, Point3d at) {
        auto a = std::make_unique<Attribute>();
        a->tag = tag;
        a->text = value;
        a->position = at;
        a->height = 5;
        a->color = 2;
        return a;
    };
    // Attribute positions are sheet coordinates, not block coordinates. Here 290 is 235 + 55,
    // inside the middle column that starts at 235 + 50, and 23 is 5 + 18, level with the label of
    // that row.
    ref->addAttribute(att("DWGNO", "ZR-2024-0017", {290, 23}));
    ref->addAttribute(att("NAME", "支架 Bracket", {290, 9}));
    put(db, std::move(ref));

    // The part: an outline with rounded corners, holes and centre lines.
    auto outline = std::make_unique<LwPolyline>();
    // A bulge is the tangent of a quarter of the arc's angle; tan(22.5°) is 0.4142, so these
    // corners are quarter circles. From (220, 120) to (240, 140) that is a radius of 20.
    LwPolyline::Vertex v[] = {{80, 120, 0, 0, 0}, {220, 120, 0, 0, 0.4142}, {240, 140, 0, 0, 0},
                              {240, 220, 0, 0, 0.4142}, {220, 240, 0, 0, 0}, {80, 240, 0, 0, 0}};
    outline->points.assign(std::begin(v), std::end(v));
    outline->setClosed(true);
    outline->layer = "PART";
    put(db, std::move(outline));
    for (Point3d c : {Point3d{120, 180}, Point3d{200, 180}}) {
        auto hole = std::make_unique<Circle>();
        hole->center = c;
        hole->radius = 15;
        hole->layer = "PART";
        put(db, std::move(hole));
        for (int k = 0; k < 2; ++k) {
            auto l = std::make_unique<Line>();
            // The first pass draws the horizontal centre line and the second the vertical one,
            // each reaching 7 units past the hole's radius of 15.
            l->start = k ? Point3d{c.x, c.y - 22} : Point3d{c.x - 22, c.y};
            l->end = k ? Point3d{c.x, c.y + 22} : Point3d{c.x + 22, c.y};
            l->layer = "CENTER";
            put(db, std::move(l));
        }
    }
    auto arc = std::make_unique<Arc>();
    arc->center = {160, 240};
    arc->radius = 30;
    arc->startAngle = 0;
    // Angles are in radians. Centred on the outline's top edge at y 240, the half turn makes a
    // dome from x 190 over to x 130.
    arc->endAngle = kPi;
    arc->layer = "PART";
    put(db, std::move(arc));

    auto hatch = std::make_unique<Hatch>();
    hatch->layer = "HATCH";
    Hatch::Loop loop;
    // Flag 2 marks a polyline loop, described by points and not by edges.
    loop.flags = 2;
    loop.points = {{80, 120}, {110, 120}, {110, 150}, {80, 150}};
    hatch->loops.push_back(loop);
    put(db, std::move(hatch));

    auto note = std::make_unique<MText>();
    note->location = {270, 270};
    note->height = 4;
    note->width = 120;
    // The doubled backslash leaves \P in the string, the paragraph break of mtext, so the note has
    // three paragraphs.
    note->contents = "技术要求:\\P1. 未注圆角 R5。\\P2. Remove all burrs and sharp edges.";
    note->layer = "NOTE";
    put(db, std::move(note));

    auto spline = std::make_unique<Spline>();
    spline->controlPoints = {{270, 120}, {290, 160}, {320, 110}, {350, 170}, {390, 130}};
    spline->color = 6;
    put(db, std::move(spline));
    // Steps of 30 are exact in a double, so the loop does reach 390 and places five points.
    for (double x = 270; x <= 390; x += 30) {
        auto p = std::make_unique<PointEntity>();
        p->position = {x, 100};
        p->color = 1;
        put(db, std::move(p));
    }
    auto image = std::make_unique<RasterImage>();
    image->position = {40, 30};
    // The vectors give the size of one image pixel in drawing units, so 400 x 250 pixels at 0.2
    // make a frame of 80 x 50 units.
    image->u = {0.2, 0, 0};
    image->v = {0, 0.2, 0};
    image->imageSize = {400, 250};
    image->color = 5;
    put(db, std::move(image));
    auto wide = std::make_unique<LwPolyline>();
    // The third and fourth values are the start and end widths, so this segment tapers from 6 to 0
    // like an arrowhead.
    LwPolyline::Vertex w1{140, 60, 6, 0, 0}, w2{200, 60, 0, 0, 0};
    wide->points = {w1, w2};
    wide->color = 1;
    put(db, std::move(wide));
    put(db, text("A-A 1:2", {140, 70}, 7, 7));
}

TEST(Screenshot, DraftWindowWithSampleDrawing) {
    // An empty DISPLAY counts as none. The test skips before it creates an application, which
    // would need the display.
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    static int argc = 1;
    static char name[] = "view_screenshot";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
    const char* env = std::getenv("ZUNRO_ARTIFACT_DIR");
    // An unset or empty variable falls back to a folder relative to the working directory.
    std::filesystem::path dir = env && *env ? env : "artifacts/cad";
    std::filesystem::create_directories(dir);

    Database db;
    sampleDrawing(db);
    DraftWindow win;
    std::vector<std::string> typed;
    // The handler captures typed and win by reference, so both have to outlive the last command
    // sent.
    win.setCommandHandler([&](const std::string& line) {
        typed.push_back(line);
        win.appendText("Unknown command \"" + line + "\".");
    });
    win.setDatabase(&db, "sample.dxf");
    win.show();
    // Lets the shown window handle its pending layout events, so that the zoom works with the
    // final size of the view.
    QApplication::processEvents();
    win.view()->zoomExtents();
    win.appendText("Regenerating model.");
    win.commandLine()->setText("ZOOM");
    // Emitting the signal stands for pressing Enter and needs no keyboard focus.
    emit win.commandLine()->returnPressed();
    ASSERT_EQ(typed, std::vector<std::string>{"ZOOM"});
    QApplication::processEvents();
    QPixmap shot = win.grab();
    ASSERT_TRUE(shot.save(QString::fromStdString((dir / "drafthost_window.png").string())));

    // The same drawing as a viewer would show it: on white, a title block highlighted.
    RenderOptions o;
    o.background = Background::White;
    // Only model space is walked, so the reference to the title block is highlighted and not the
    // entities in the block's definition.
    for (Handle h : db.modelSpace()->entities) {
        if (auto* r = db.get<BlockReference>(h)) o.highlighted.insert(r->id());
    }
    // Without a window the picture is fitted to the extents of the drawing.
    QImage img = renderImage(db, QSize(1200, 850), std::nullopt, o);
    ASSERT_TRUE(img.save(QString::fromStdString((dir / "drawing_white.png").string())));
}

}  // namespace
