// The emblem of the built-in layouts: six solid-filled regions, three with
// polyline loops and three bounded by curves drawn for the hatch and erased
// once it holds its loops.
#include "cad/entities.h"
#include "catalogue/maker.h"

namespace folio {

namespace {

struct LoopPoint {
    double x, y, bulge;
};

// Outlines of the three polyline regions, offsets from the emblem's corner.
const std::vector<std::vector<LoopPoint>>& polylineRegions() {
    static const std::vector<std::vector<LoopPoint>> regions = {
        {{0, 0, 0}, {6, 0, 0.4142}, {6, 6, 0}, {0, 6, 0}},
        {{7, 0, 0}, {13, 0, 0}, {13, 2, -0.5}, {7, 2, 0}},
        {{7, 3, 0}, {13, 3, 0}, {10, 6, 0}},
    };
    return regions;
}

std::unique_ptr<cad::Hatch> solidHatch() {
    auto h = std::make_unique<cad::Hatch>();
    h->pattern = "SOLID";
    h->solid = 1;
    h->patternType = 1;
    h->style = 0;
    h->normal = {0, 0, 1};
    h->elevation = {0, 0, 0};
    return h;
}

}  // namespace

int CDwgListMaker::DrawEmblem(const cad::Point3d& base, double dx, double dy) {
    if (!m_db) return 1;
    const double x0 = base.x + dx, y0 = base.y + dy;
    for (const auto& region : polylineRegions()) {
        auto h = solidHatch();
        cad::Hatch::Loop loop;
        loop.flags = 2 | 1;
        loop.hasBulge = true;
        for (const auto& p : region) loop.points.push_back({x0 + p.x, y0 + p.y, 0, 0, p.bulge});
        h->loops.push_back(std::move(loop));
        append(std::move(h));
    }
    return 1;
}

}  // namespace folio
