#include "window_index.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_set>
#include <utility>

#include "cad/block_walk.h"
#include "cad/operations.h"

namespace cad::detail {

namespace {

// An entry over more cells than this is kept apart and looked at by every
// query (a frame's border over a drawing of many small entities).
constexpr std::int64_t kWideCells = 16;

bool finite(const Extents3d& b) {
    return std::isfinite(b.min.x) && std::isfinite(b.min.y) && std::isfinite(b.max.x) && std::isfinite(b.max.y);
}

// A box holding everything a window test could find of the entity, or none
// when the walk could not be sure of it (the entity then meets every query).
std::optional<Extents3d> boxOf(const Database& db, const DbObject& o, WalkBudget& walk) {
    std::optional<Point3d> witness;
    if (auto* ref = kindCast<const BlockReference>(&o)) witness = referenceWitness(db, *ref, walk);
    walk.loose = false;
    std::optional<Extents3d> x;
    if (auto* raw = kindCast<const RawObject>(&o)) x = rawExtents(db, *raw, &walk);
    else if (auto* e = kindCast<const Entity>(&o)) x = geometricExtents(db, *e, &walk);
    walk.loose = false;
    if (!x || !x->valid() || walk.entityCut()) return std::nullopt;
    // The point a crossing test takes a reference by lies in its box up to rounding; kept in for certain.
    if (witness) x->add(*witness);
    if (!finite(*x)) return std::nullopt;
    return x;
}

// The values at the first and the last hundredth (the least and the most of fewer than a hundred).
std::pair<double, double> spread(std::vector<double>& v) {
    const auto cut = static_cast<std::ptrdiff_t>(v.size() >= 100 ? v.size() / 100 : 0);
    std::nth_element(v.begin(), v.begin() + cut, v.end());
    const double lo = v[static_cast<size_t>(cut)];
    std::nth_element(v.begin(), v.end() - 1 - cut, v.end());
    return {lo, *(v.end() - 1 - cut)};
}

}  // namespace

WindowIndex::WindowIndex(const Database& db, const BlockTableRecord& space)
    : serial_(db.serial()), space_(space.handle), slotsSeen_(db.slotCount()), erasedSeen_(db.erasedBeyondLayouts()) {
    WalkBudget walk;
    std::vector<double> xs, ys;  // the boxes' centres
    for (Handle h : space.entities) {
        // Those kept as read too: a window finds them as it finds the others.
        const DbObject* e = db.object(h);
        if (!e || !(kindCast<Entity>(e) || (kindCast<RawObject>(e) && e->isEntity()))) continue;
        std::optional<Extents3d> box = boxOf(db, *e, walk);
        Entry entry{e->id(), box.value_or(Extents3d{}), nextOrder_++, true, !box};
        if (box) {
            xs.push_back(box->min.x * 0.5 + box->max.x * 0.5);
            ys.push_back(box->min.y * 0.5 + box->max.y * 0.5);
        }
        byHandle_[h] = static_cast<std::uint32_t>(entries_.size());
        entries_.push_back(entry);
    }
    seen_.assign(entries_.size(), 0);
    // Cells about as many as the entries and about square, over where most
    // of them lie: a few far off share the edge cells rather than stretch
    // the grid until the rest share one.
    Extents3d all;
    if (!xs.empty()) {
        const auto [x0, x1] = spread(xs);
        const auto [y0, y1] = spread(ys);
        all.add({x0, y0, 0});
        all.add({x1, y1, 0});
    }
    const double n = std::max<double>(1, static_cast<double>(entries_.size()));
    if (all.valid()) {
        const double w = all.max.x - all.min.x, h = all.max.y - all.min.y;
        double cell = std::max(std::sqrt(w * h / n), std::max(w, h) / n);
        if (!(cell > 0) || !std::isfinite(cell)) cell = 1;
        x0_ = all.min.x;
        y0_ = all.min.y;
        cell_ = cell;
        const double limit = 4 * n + 16;
        nx_ = static_cast<std::int64_t>(std::min(limit, std::floor(w / cell) + 1));
        ny_ = static_cast<std::int64_t>(std::min(limit / static_cast<double>(nx_), std::floor(h / cell) + 1));
        nx_ = std::max<std::int64_t>(1, nx_);
        ny_ = std::max<std::int64_t>(1, ny_);
    }
    cells_.assign(static_cast<size_t>(nx_ * ny_), {});
    for (std::uint32_t i = 0; i < entries_.size(); ++i) place(i);
}

void WindowIndex::cellRange(double lo, double hi, bool y, std::int64_t& from, std::int64_t& to) const {
    const double origin = y ? y0_ : x0_;
    const std::int64_t last = (y ? ny_ : nx_) - 1;
    // Clamped as doubles first: a coordinate far past the grid stays in range.
    auto at = [&](double v) {
        const double c = std::floor((v - origin) / cell_);
        return static_cast<std::int64_t>(std::clamp(c, 0.0, static_cast<double>(last)));
    };
    from = at(lo);
    to = at(hi);
}

void WindowIndex::place(std::uint32_t i) {
    const Entry& e = entries_[i];
    if (e.everywhere) {
        wide_.push_back(i);
        return;
    }
    std::int64_t x0, x1, y0, y1;
    cellRange(e.box.min.x, e.box.max.x, false, x0, x1);
    cellRange(e.box.min.y, e.box.max.y, true, y0, y1);
    if ((x1 - x0 + 1) * (y1 - y0 + 1) > kWideCells) {
        wide_.push_back(i);
        return;
    }
    for (std::int64_t y = y0; y <= y1; ++y)
        for (std::int64_t x = x0; x <= x1; ++x) cells_[static_cast<size_t>(y * nx_ + x)].push_back(i);
}

void WindowIndex::add(const Database& db, const DbObject& e, std::uint64_t order) {
    WalkBudget walk;
    std::optional<Extents3d> box = boxOf(db, e, walk);
    const auto i = static_cast<std::uint32_t>(entries_.size());
    entries_.push_back({e.id(), box.value_or(Extents3d{}), order, true, !box});
    seen_.push_back(0);
    byHandle_[e.handle] = i;
    place(i);
}

bool WindowIndex::refresh(const Database& db, Handle entity) {
    auto it = byHandle_.find(entity);
    if (it == byHandle_.end()) return false;
    Entry& old = entries_[it->second];
    old.live = false;
    ++dead_;
    const std::uint64_t order = old.order;
    byHandle_.erase(it);
    // Past half of the entries stale, a new index costs less than the dead weight.
    if (dead_ * 2 > entries_.size() + 64) return false;
    if (const DbObject* e = db.object(entity); e && (kindCast<Entity>(e) || kindCast<RawObject>(e)))
        add(db, *e, order);
    return true;
}

bool WindowIndex::follow(const Database& db, const BlockTableRecord& space) {
    if (db.serial() != serial_ || space.handle != space_ || db.erasedBeyondLayouts() != erasedSeen_) return false;
    const size_t slots = db.slotCount();
    if (slots == slotsSeen_) return true;
    // Objects added since: entities appended to the space (an oops brings
    // a write-block's entities back so) and parts of its entities. Anything
    // else (a block's contents, a record) can change what references show.
    std::vector<const DbObject*> added;
    std::unordered_set<Handle> addedHandles;
    for (size_t s = slotsSeen_; s < slots; ++s)
        if (const DbObject* o = db.objectInSlot(s); o && o->isEntity() && o->owner == space_) {
            added.push_back(o);
            addedHandles.insert(o->handle);
        }
    std::vector<Handle> owners;
    for (size_t s = slotsSeen_; s < slots; ++s) {
        const DbObject* o = db.objectInSlot(s);
        if (!o || (o->isEntity() && o->owner == space_) || addedHandles.count(o->owner)) continue;
        if (!byHandle_.count(o->owner)) return false;
        owners.push_back(o->owner);
    }
    // Appended ones end the space's list, in the order they came.
    if (added.size() > space.entities.size()) return false;
    const size_t tail = space.entities.size() - added.size();
    for (size_t k = 0; k < added.size(); ++k)
        if (space.entities[tail + k] != added[k]->handle) return false;
    slotsSeen_ = slots;
    for (const DbObject* e : added) add(db, *e, nextOrder_++);
    for (Handle h : owners)
        if (byHandle_.count(h) && !refresh(db, h)) return false;
    return true;
}

bool WindowIndex::changed(const Database& db, const DbObject& object) {
    if (!object.isEntity()) return false;
    if (byHandle_.count(object.handle)) return refresh(db, object.handle);
    // An attribute or a vertex: its reference or polyline is measured with it.
    if (byHandle_.count(object.owner)) return refresh(db, object.owner);
    return false;
}

std::vector<DbObject*> WindowIndex::near(const Database& db, const Extents3d& box) const {
    std::vector<std::uint32_t> hits;
    const bool whole = !finite(box);
    if (whole) {
        for (std::uint32_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].live) hits.push_back(i);
    } else {
        // Widened past the window test's own rounding slack, so that a box on its edge is offered.
        const double slack = 1e-6 * (1 + std::max({std::fabs(box.min.x), std::fabs(box.min.y), std::fabs(box.max.x),
                                                   std::fabs(box.max.y)}));
        Extents3d q;
        q.add({box.min.x - slack, box.min.y - slack, -1e300});
        q.add({box.max.x + slack, box.max.y + slack, 1e300});
        if (++query_ == 0) std::fill(seen_.begin(), seen_.end(), 0), query_ = 1;
        auto take = [&](std::uint32_t i) {
            const Entry& e = entries_[i];
            if (!e.live || seen_[i] == query_) return;
            seen_[i] = query_;
            if (e.everywhere || q.intersects(e.box)) hits.push_back(i);
        };
        for (std::uint32_t i : wide_) take(i);
        std::int64_t x0, x1, y0, y1;
        cellRange(q.min.x, q.max.x, false, x0, x1);
        cellRange(q.min.y, q.max.y, true, y0, y1);
        for (std::int64_t y = y0; y <= y1; ++y)
            for (std::int64_t x = x0; x <= x1; ++x)
                for (std::uint32_t i : cells_[static_cast<size_t>(y * nx_ + x)]) take(i);
    }
    std::sort(hits.begin(), hits.end(), [&](std::uint32_t a, std::uint32_t b) { return entries_[a].order < entries_[b].order; });
    std::vector<DbObject*> out;
    out.reserve(hits.size());
    for (std::uint32_t i : hits)
        if (DbObject* e = drawnEntity(db, entries_[i].id)) out.push_back(e);
    return out;
}

}  // namespace cad::detail
