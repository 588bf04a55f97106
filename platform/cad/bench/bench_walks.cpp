// Walks through a plan of 5,000 references to a block of 2,000 entities:
// extents, a render of the whole plan and a window selection, each beside
// the time to read the drawing (the file read into its database). Goal:
// extents and selection within 2x of the read, the render within 3x; then a
// realistic floor plan's render against its read (goal: within 1.2x).
// Every figure is the median of the repetitions (--repetitions N, 7 unless
// said) and every ratio is against the median read in the warm process: the
// process's first read pays for the page cache and the allocator's growth
// and stands for nothing the user repeats. The last line says whether every
// goal was met; a missed one names itself there and the exit status is 1.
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

#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/entities.h"
#include "cad/operations.h"
#include "cad/view.h"
#include "plan_drawing.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsOf(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The wall-clock seconds of each run of f (the raster engine may paint on
// helper threads too), as a list to take the median of.
template <class F>
std::vector<double> timesOf(int runs, F&& f) {
    std::vector<double> out;
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        f();
        out.push_back(secondsOf(start));
    }
    return out;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Goal {
    std::string what;
    double ratio, limit;
};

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

    std::unique_ptr<cad::Database> db;
    // The first read, as a drawing is opened, is told but measures nothing.
    const double firstRead = timesOf(1, [&] { db = cad::readDxfFile(path); })[0];
    const double read = median(timesOf(runs, [&] { db = cad::readDxfFile(path); }));
    std::optional<cad::Extents3d> ext;
    const double extents = median(timesOf(runs, [&] { ext = cad::drawingExtents(*db); }));
    QImage img;
    const double render = median(timesOf(runs, [&] { img = cad::renderImage(*db, {1600, 1200}); }));
    size_t picked = 0;
    const double select = median(timesOf(runs, [&] {
        cad::Extents3d window{{ext->min.x + 100, ext->min.y + 100, -1}, {ext->max.x - 100, ext->max.y - 100, 1}};
        picked = cad::entitiesInside(*db, *db->modelSpace(), window).size();
    }));

    std::printf("plan: 5000 references to a block of 2000 entities, %.1f MB; medians of %d runs\n",
                static_cast<double>(fs::file_size(path)) / 1e6, runs);
    std::printf("read the file:          %.3f s (the process's first read: %.3f s)\n", read, firstRead);
    std::printf("extents:                %.3f s, %.2fx the read (goal <= 2x)%s\n", extents, extents / read,
                db->walkCut() ? " (cut!)" : "");
    std::printf("render 1600x1200:       %.3f s, %.2fx the read (goal <= 3x)\n", render, render / read);
    std::printf("window selection:       %.3f s, %.2fx the read (goal <= 2x, %zu picked)\n", select, select / read,
                picked);

    // A realistic floor plan: rooms of walls, doors, columns, labels and furniture blocks.
    const std::string floor = (dir / "floor.dxf").string();
    cad::writeDxfFile(*cad_bench::makeDrawing(3700), floor);
    std::unique_ptr<cad::Database> plan = cad::readDxfFile(floor);
    const double floorRead = median(timesOf(runs, [&] { plan = cad::readDxfFile(floor); }));
    const double floorRender = median(timesOf(runs, [&] { img = cad::renderImage(*plan, {1600, 1200}); }));
    std::printf("floor plan: %.1f MB, read %.3f s, render %.3f s, %.2fx the read (goal <= 1.2x)\n",
                static_cast<double>(fs::file_size(floor)) / 1e6, floorRead, floorRender, floorRender / floorRead);
    fs::remove_all(dir);

    const Goal goals[] = {{"extents", extents / read, 2},
                          {"window selection", select / read, 2},
                          {"render", render / read, 3},
                          {"floor plan render", floorRender / floorRead, 1.2}};
    std::string missed;
    for (const Goal& g : goals) {
        if (g.ratio <= g.limit) continue;
        char part[160];
        std::snprintf(part, sizeof part, "%s%s %.2fx the read (goal <= %gx)", missed.empty() ? "" : "; ",
                      g.what.c_str(), g.ratio, g.limit);
        missed += part;
    }
    if (db->walkCut()) missed += std::string(missed.empty() ? "" : "; ") + "a walk was cut short";
    if (!missed.empty()) {
        std::printf("bench_walks: goal missed: %s\n", missed.c_str());
        return 1;
    }
    std::printf("bench_walks: every goal met\n");
    return 0;
}
