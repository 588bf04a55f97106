// Walks through a plan of 5,000 references to a block of 2,000 entities:
// extents, a render of the whole plan and a window selection, each beside
// the time to read the drawing (the file read into its database). Goal:
// extents and selection within 2x of the read, the render within 3x; then a
// realistic floor plan's render against its read (goal: within 1.2x).
// Each walk is timed in turns with a read (--repetitions N rounds, 7 unless
// said, at least 5), so that load on the machine falls on both sides alike,
// and every ratio is of the two medians in the warm process: the process's
// first read pays for the page cache and the allocator's growth and stands
// for nothing the user repeats. The last line says whether every goal was
// met; a missed one names itself there and the exit status is 1.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

#include <QApplication>
#include <QImage>

#include "goals.h"
#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/entities.h"
#include "cad/operations.h"
#include "cad/view.h"
#include "plan_drawing.h"

namespace {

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
    int runs = 7;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--repetitions") runs = std::max(1, std::atoi(argv[i + 1]));
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("bench_walks." + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "plan.dxf").string();
    cad::writeDxfFile(*makePlan(5000, 2000), path);

    zb::Goals goals("bench_walks");
    std::unique_ptr<cad::Database> db;
    auto readPlan = [&] {
        db = cad::readDxfFile(path);
        return db != nullptr;
    };
    // The first read, as a drawing is opened, is told but measures nothing.
    bool ok = true;
    const double firstRead = zb::SecondsOf(readPlan, ok);
    std::optional<cad::Extents3d> ext = cad::drawingExtents(*db);
    // Each walk against a read in turns: the walk works on the drawing the
    // read before it made, as a user's would.
    const zb::Paired extents = zb::Alternate(runs, [&] { return (ext = cad::drawingExtents(*db)).has_value(); }, readPlan);
    QImage img;
    const zb::Paired render =
        zb::Alternate(runs, [&] { return !(img = cad::renderImage(*db, {1600, 1200})).isNull(); }, readPlan);
    size_t picked = 0;
    const zb::Paired select = zb::Alternate(
        runs,
        [&] {
            cad::Extents3d window{{ext->min.x + 100, ext->min.y + 100, -1}, {ext->max.x - 100, ext->max.y - 100, 1}};
            picked = cad::entitiesInside(*db, *db->modelSpace(), window).size();
            return true;
        },
        readPlan);

    std::printf("plan: 5000 references to a block of 2000 entities, %.1f MB; medians of %d rounds in turns\n",
                static_cast<double>(fs::file_size(path)) / 1e6, runs);
    std::printf("read the file:          %.3f s (the process's first read: %.3f s)\n", extents.b, firstRead);
    std::printf("extents:                %.3f s%s\n", extents.a, db->walkCut() ? " (cut!)" : "");
    std::printf("render 1600x1200:       %.3f s\n", render.a);
    std::printf("window selection:       %.3f s, %zu picked\n", select.a, picked);
    goals.Holds("every walk and read succeeded", ok && extents.ok && render.ok && select.ok);
    goals.AtMost("extents / read", extents.ratio(), 2);
    goals.AtMost("window selection / read", select.ratio(), 2);
    goals.AtMost("render / read", render.ratio(), 3);

    // A realistic floor plan: rooms of walls, doors, columns, labels and furniture blocks.
    const std::string floor = (dir / "floor.dxf").string();
    cad::writeDxfFile(*cad_bench::makeDrawing(3700), floor);
    std::unique_ptr<cad::Database> plan = cad::readDxfFile(floor);
    const zb::Paired floorRender = zb::Alternate(
        runs, [&] { return !(img = cad::renderImage(*plan, {1600, 1200})).isNull(); },
        [&] { return (plan = cad::readDxfFile(floor)) != nullptr; });
    std::printf("floor plan: %.1f MB, read %.3f s, render %.3f s\n", static_cast<double>(fs::file_size(floor)) / 1e6,
                floorRender.b, floorRender.a);
    fs::remove_all(dir);
    goals.Holds("the floor plan was read and rendered", floorRender.ok);
    goals.AtMost("floor plan render / read", floorRender.ratio(), 1.2);
    goals.Holds("no walk was cut short", !db->walkCut());
    return goals.ExitCode();
}
