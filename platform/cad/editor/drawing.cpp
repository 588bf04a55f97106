// The drawing as the editor works on it: the current space, new entities, the UCS and the view.
#include <algorithm>
#include <cmath>

#include "cad/editor.h"
#include "cad/operations.h"
#include "editor_detail.h"
#include "window_index.h"

namespace cad {

using detail::spaceEntities;

namespace detail {

// Keeps the block's own order, which lastEntity relies on. Erased entities and handles that yield
// no entity are left out; a null block gives an empty list.
std::vector<ObjectId> spaceEntities(const Database& db, const BlockTableRecord* block) {
    std::vector<ObjectId> out;
    if (!block) return out;
    for (Handle h : block->entities) {
        auto* e = db.get<Entity>(h);
        if (e && !e->erased) out.push_back(e->id());
    }
    return out;
}

// Like spaceEntities, but drawnEntity decides for each handle whether it counts.
std::vector<ObjectId> drawnEntities(const Database& db, const BlockTableRecord* block) {
    std::vector<ObjectId> out;
    if (!block) return out;
    for (Handle h : block->entities)
        if (DbObject* o = drawnEntity(db, db.idOf(h))) out.push_back(o->id());
    return out;
}

}  // namespace detail

// With the origin at (10,0,0), x axis (0,1,0) and y axis (-1,0,0), the point (2,1,0) becomes
// (9,2,0).
Point3d Ucs::toWorld(const Point3d& p) const {
    Vector3d z = zAxis();
    return origin + xAxis * p.x + yAxis * p.y + z * p.z;
}
Point3d Ucs::fromWorld(const Point3d& p) const {
    // Undoes toWorld by projecting on each axis, which holds only while the axes are of unit
    // length and at right angles. setUcs sees to the length; the right angle is up to its caller.
    Vector3d d = p - origin;
    return {d.dot(xAxis), d.dot(yAxis), d.dot(zAxis())};
}

BlockTableRecord* Editor::currentSpace() const {
    Database* db = database();
    if (!db) return nullptr;
    // Paper space needs both TILEMODE 0 and CVPORT 1; a variable without a value counts towards
    // model space.
    if (sysvars_.getInt("TILEMODE").value_or(1) == 0 && sysvars_.getInt("CVPORT").value_or(2) == 1)
        return db->paperSpace();
    return db->modelSpace();
}

Entity* Editor::addEntity(std::unique_ptr<Entity> e) {
    Database* db = database();
    if (!db || !e) return nullptr;
    // Layer "0" is taken as no choice made, so such an entity goes to the current layer; any other
    // layer name is kept.
    if (e->layer == "0" || e->layer.empty()) e->layer = sysvars_.getString("CLAYER").value_or("0");
    Entity* stored = db->appendEntity(currentSpace(), std::move(e));
    markModified();
    return stored;
}

// Null when there is no drawing or its current space holds no entity that isn't erased.
Entity* Editor::lastEntity() const {
    Database* db = database();
    if (!db) return nullptr;
    auto ids = spaceEntities(*db, currentSpace());
    return ids.empty() ? nullptr : db->get<Entity>(ids.back());
}

void Editor::markModified() {
    // Counted even without a document, because the window index is judged current by comparing
    // this number.
    ++changes_;
    if (doc_) doc_->markModified(clock_->now());
}

void Editor::markModified(const DbObject& changed) {
    Database* db = database();
    // Must be worked out before markModified raises the count. The index is told of the object
    // only if it was current until now; if it takes the change, its stamp moves along and it
    // needn't be rebuilt.
    const bool followed = windowIndex_ && windowIndexChanges_ == changes_ && db && windowIndex_->changed(*db, changed);
    markModified();
    if (followed) windowIndexChanges_ = changes_;
}

// Keeps a current index current without telling it of any object; dispatch uses this for the
// commands that may keep the index.
void Editor::markStructureModified() {
    const bool followed = windowIndex_ && windowIndexChanges_ == changes_;
    markModified();
    if (followed) windowIndexChanges_ = changes_;
}

detail::WindowIndex* Editor::windowIndex(const BlockTableRecord& space) {
    Database* db = database();
    // Between commands anyone may have changed the drawing without a word:
    // a selection there looks at every entity.
    if (!db || commandDepth() == 0) return nullptr;
    // The index is reused only if no change was missed and it can follow this space; otherwise it
    // is built afresh. The editor owns it, so the pointer lasts only until the next rebuild or
    // reset.
    if (!windowIndex_ || windowIndexChanges_ != changes_ || !windowIndex_->follow(*db, space)) {
        windowIndex_ = std::make_unique<detail::WindowIndex>(*db, space);
        windowIndexChanges_ = changes_;
    }
    return windowIndex_.get();
}

void Editor::setUcs(const Ucs& u) {
    ucs_ = u;
    // Unit axes keep distances the same in the UCS and the world.
    ucs_.xAxis = ucs_.xAxis.normal();
    ucs_.yAxis = ucs_.yAxis.normal();
    if (sysvars_.getInt("UCSFOLLOW").value_or(0) == 1 && onViewChanged) onViewChanged();
}

// How tall a view must be to show a width on the screen as it is shaped.
static double heightFor(double width, double height, int screenW, int screenH) {
    // A width of 200 and height of 50 on a 1000 by 500 screen needs a height of 100. The absolute
    // values let window corners come in any order, and a view without size gets height 1.
    double h = std::max(std::fabs(height), std::fabs(width) * screenH / std::max(1, screenW));
    return h > 0 ? h : 1;
}

void Editor::zoomExtents() {
    Database* db = database();
    if (!db) return;
    Extents3d all;
    // One budget is shared by all the entities, so it bounds the whole walk and not each entity's
    // part.
    WalkBudget budget;
    for (ObjectId id : spaceEntities(*db, currentSpace()))
        if (auto e = geometricExtents(*db, id, &budget)) all.add(*e);
    if (const std::string array = refusedArrayText(budget); !array.empty())
        print("The drawing holds " + array + ", too large to walk: its extents leave it out.\n");
    else if (budget.cut())
        print("The drawing's blocks nest too often or refer to themselves: its extents leave some of them out.\n");
    // With nothing to show, the view and its history stay as they are; only the callback runs.
    if (!all.valid()) {
        if (onViewChanged) onViewChanged();
        return;
    }
    ViewState v;
    v.center = (all.min + all.max) * 0.5;
    v.center.z = 0;
    v.height = heightFor(all.max.x - all.min.x, all.max.y - all.min.y, screenW_, screenH_);
    setView(v);
}

void Editor::zoomWindow(const Point3d& a, const Point3d& b) {
    ViewState v;
    v.center = (a + b) * 0.5;
    v.height = heightFor(b.x - a.x, b.y - a.y, screenW_, screenH_);
    setView(v);
}

void Editor::setView(const ViewState& v) {
    // A few views back are enough for ZOOM Previous.
    constexpr size_t kKept = 10;
    // The view being left is stored before it is replaced; past ten, the oldest is dropped.
    viewHistory_.push_back(view_);
    if (viewHistory_.size() > kKept) viewHistory_.erase(viewHistory_.begin());
    view_ = v;
    if (onViewChanged) onViewChanged();
}

bool Editor::previousView() {
    if (viewHistory_.empty()) return false;
    // Set directly and not through setView, which would store the view being left and make
    // repeated calls swap between two views.
    view_ = viewHistory_.back();
    viewHistory_.pop_back();
    if (onViewChanged) onViewChanged();
    return true;
}

}  // namespace cad
