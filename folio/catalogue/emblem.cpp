// The emblem of the built-in layouts: six solid-filled regions, three with
// polyline loops and three bounded by curves that are drawn for the hatch
// and erased once it holds its loops.
#include "cad/entities.h"
#include "catalogue/maker.h"

namespace folio {

namespace {

constexpr double kEmblemScale = 0.55;

struct LoopPoint {
    double x, y, bulge;
};

// Offsets from the emblem's corner: a shield of three polyline regions ...
const std::vector<std::vector<LoopPoint>>& polylineRegions() {
    static const std::vector<std::vector<LoopPoint>> regions = {
        {{0, 0, 0}, {6, 0, 0.4142}, {6, 6, 0}, {0, 6, 0}},
        {{7, 0, 0}, {13, 0, 0}, {13, 2, -0.5}, {7, 2, 0}},
        {{7, 3, 0}, {13, 3, 0}, {10, 6, 0}},
    };
    return regions;
}

// ... and three regions under spline arches: the arch's control points over
// a base line, and one bounded by a rounded polyline and a line.
struct ArchRegion {
    std::vector<std::pair<double, double>> control;
};
const std::vector<ArchRegion>& archRegions() {
    static const std::vector<ArchRegion> arches = {
        {{{0, 7}, {3, 11}, {6, 7}}},
        {{{7, 7}, {8.5, 12}, {11.5, 12}, {13, 7}}},
    };
    return arches;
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

// Knots of a clamped uniform spline of that degree over n control points.
std::vector<double> clampedKnots(int degree, int n) {
    std::vector<double> k;
    for (int i = 0; i <= degree; ++i) k.push_back(0);
    for (int i = 1; i < n - degree; ++i) k.push_back(i);
    for (int i = 0; i <= degree; ++i) k.push_back(n - degree);
    return k;
}

}  // namespace

int CDwgListMaker::DrawEmblem(const cad::Point3d& base, double dx, double dy) {
    if (!m_db) return 1;
    const double x0 = base.x + dx, y0 = base.y + dy;
    // The shield's offsets span 13 by 14 units; the emblem stands in a cell
    // of about 7 by 8 beside the institute's name.
    auto X = [&](double x) { return x0 + kEmblemScale * x; };
    auto Y = [&](double y) { return y0 + kEmblemScale * y; };
    for (const auto& region : polylineRegions()) {
        auto h = solidHatch();
        cad::Hatch::Loop loop;
        loop.flags = 2 | 1;
        loop.hasBulge = true;
        for (const auto& p : region) loop.points.push_back({X(p.x), Y(p.y), 0, 0, p.bulge});
        h->loops.push_back(std::move(loop));
        append(std::move(h));
    }
    // The boundaries are drawn, taken into the hatch and erased again.
    auto boundaryEntity = [&](std::unique_ptr<cad::Entity> e) {
        cad::ObjectId id;
        AppendToModelSpace(*m_db, id, std::move(e));
        return id;
    };
    std::vector<std::vector<cad::ObjectId>> boundaries;
    for (const auto& arch : archRegions()) {
        auto sp = std::make_unique<cad::Spline>();
        const int n = static_cast<int>(arch.control.size());
        sp->degree = n - 1;
        sp->flags = 8;
        sp->knots = clampedKnots(sp->degree, n);
        for (auto [x, y] : arch.control) sp->controlPoints.push_back({X(x), Y(y), 0});
        auto line = std::make_unique<cad::Line>();
        line->start = {X(arch.control.back().first), Y(arch.control.back().second), 0};
        line->end = {X(arch.control.front().first), Y(arch.control.front().second), 0};
        boundaries.push_back({boundaryEntity(std::move(sp)), boundaryEntity(std::move(line))});
    }
    {
        auto pl = std::make_unique<cad::LwPolyline>();
        pl->points = {{X(0), Y(12), 0, 0, 0}, {X(13), Y(12), 0, 0, 0.3}, {X(13), Y(14), 0, 0, 0},
                      {X(0), Y(14), 0, 0, 0}};
        auto line = std::make_unique<cad::Line>();
        line->start = {X(0), Y(14), 0};
        line->end = {X(0), Y(12), 0};
        boundaries.push_back({boundaryEntity(std::move(pl)), boundaryEntity(std::move(line))});
    }
    for (const auto& ids : boundaries) {
        auto h = solidHatch();
        const bool made = h->appendLoop(*m_db, ids);
        for (cad::ObjectId id : ids) m_db->erase(m_db->handleOf(id));
        if (made) append(std::move(h));
    }
    return 1;
}

}  // namespace folio
