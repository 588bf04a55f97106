// Walks through a plan of 5,000 references to a block of 2,000 entities:
// extents, a render of the whole plan and a window selection, each beside
// the time to read the drawing's entities once (the file read, and one pass
// over the stored entities taking each one's own extents). Goal: extents and
// selection within 2x of the read, the render within 3x; then a realistic floor plan's
// render against its read (goal: within 1.2x).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include <QApplication>
#include <QImage>

#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/entities.h"
#include "cad/operations.h"
#include "cad/view.h"
#include "plan_drawing.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsOf(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The best of a few runs: a shared machine adds, it never takes away. By the
// clock: the raster engine paints on helper threads too.
template <class F>
double best(F&& f, int runs = 3) {
    double out = 1e300;
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        f();
        out = std::min(out, secondsOf(start));
    }
    return out;
}

std::unique_ptr<cad::Database> makePlan(int references, int entities) {
    auto db = std::make_unique<cad::Database>();
    cad::BlockTableRecord* room = db->addBlock("ROOM");
    for (int k = 0; k < entities; ++k) {
        const double y = 10.0 * k / entities;
        if (k % 10 == 5) {
            auto c = std::make_unique<cad::Circle>();
            c->center = {5, y, 0};
            c->radius = 0.5;
            db->appendEntity(room, std::move(c));
            continue;
        }
        auto l = std::make_unique<cad::Line>();
        l->start = {0, y, 0};
        l->end = {10, y, 0};
        db->appendEntity(room, std::move(l));
    }
    const int side = static_cast<int>(std::ceil(std::sqrt(references)));
    for (int i = 0; i < references; ++i) {
        auto r = std::make_unique<cad::BlockReference>();
        r->name = "ROOM";
        r->position = {15.0 * (i % side), 15.0 * (i / side), 0};
        if (i % 7 == 3) r->rotation = 0.05 * (i % 40);
        db->appendEntity(std::move(r));
    }
    return db;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("bench_walks." + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "plan.dxf").string();
    cad::writeDxfFile(*makePlan(5000, 2000), path);

    std::unique_ptr<cad::Database> db;
    // Once, as a drawing is opened, and the best of three in a warm process.
    const double read = best([&] { db = cad::readDxfFile(path); }, 1);
    const double warmRead = best([&] { db = cad::readDxfFile(path); });
    size_t stored = 0;
    const double pass = best([&] {
        stored = 0;
        for (cad::DbObject* o : db->allObjects()) {
            if (auto* e = cad::kindCast<cad::Entity>(o); e && !cad::kindCast<cad::BlockReference>(e)) {
                if (e->extents()) ++stored;
            } else if (o->isEntity()) {
                ++stored;
            }
        }
    });
    std::optional<cad::Extents3d> ext;
    const double extents = best([&] { ext = cad::drawingExtents(*db); });
    QImage img;
    const double render = best([&] { img = cad::renderImage(*db, {1600, 1200}); });
    size_t picked = 0;
    const double select = best([&] {
        cad::Extents3d window{{ext->min.x + 100, ext->min.y + 100, -1}, {ext->max.x - 100, ext->max.y - 100, 1}};
        picked = cad::entitiesInside(*db, *db->modelSpace(), window).size();
    });

    std::printf("plan: 5000 references to a block of 2000 entities, %.1f MB\n",
                static_cast<double>(fs::file_size(path)) / 1e6);
    std::printf("read the file:          %.3f s (warm: %.3f s)\n", read, warmRead);
    std::printf("one pass over entities: %.3f s (%zu entities)\n", pass, stored);
    std::printf("extents:                %.3f s, %.2fx the pass, %.2fx the read%s\n", extents, extents / pass,
                extents / read, db->walkCut() ? " (cut!)" : "");
    std::printf("render 1600x1200:       %.3f s, %.2fx the pass, %.2fx the read (%.2fx the warm read)\n", render,
                render / pass, render / read, render / warmRead);
    std::printf("window selection:       %.3f s, %.2fx the pass, %.2fx the read (%zu picked)\n", select,
                select / pass, select / read, picked);
    std::printf("goal: extents and selection within 2x of the read, the render within 3x\n");

    // A realistic floor plan: rooms of walls, doors, columns, labels and furniture blocks.
    const std::string floor = (dir / "floor.dxf").string();
    cad::writeDxfFile(*cad_bench::makeDrawing(3700), floor);
    std::unique_ptr<cad::Database> plan;
    const double floorRead = best([&] { plan = cad::readDxfFile(floor); }, 1);
    const double floorRender = best([&] { img = cad::renderImage(*plan, {1600, 1200}); });
    std::printf("floor plan: %.1f MB, read %.3f s, render %.3f s, %.2fx the read (goal <= 1.2x)\n",
                static_cast<double>(fs::file_size(floor)) / 1e6, floorRead, floorRender, floorRender / floorRead);
    fs::remove_all(dir);
    return db->walkCut() ? 1 : 0;
}
