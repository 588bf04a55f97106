#pragma once
// The entities of one space by where they lie, so that a window or crossing
// selection tests the few entities near its box, not every entity of a
// large drawing: a check-in selecting each of hundreds of frames by window
// then costs what the frames hold, not frames times the drawing.
//
// The index only narrows: every entity it offers is still tested as the
// selection always did (testWindow, in drawing order), and one whose box it
// cannot be sure of (a walk cut short, no extents, coordinates beyond
// reason) is offered to every window. It follows the drawing by what the
// database tells of objects added and erased (see Database::slotCount) and
// by what the editor is told changed in place; anything it cannot follow
// makes the owner drop it (see Editor's markModified).
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "cad/database.h"

namespace cad::detail {

class WindowIndex {
public:
    WindowIndex(const Database& db, const BlockTableRecord& space);

    // Whether the index still stands for that space of that drawing, after
    // taking in the objects added since; false: build a new one.
    bool follow(const Database& db, const BlockTableRecord& space);
    // An object changed in place; false when the index cannot tell what
    // that changes (a block definition, a record): build a new one.
    bool changed(const Database& db, const DbObject& object);

    // The entities of the space that may lie in (crossing: meet) the world
    // box, in drawing order, those kept as read among them; erased ones are
    // left out.
    std::vector<DbObject*> near(const Database& db, const Extents3d& box) const;

private:
    struct Entry {
        ObjectId id;
        Extents3d box;
        std::uint64_t order;  // its place in the space's list
        bool live = true;     // false once a later entry stands for it
        bool everywhere = false;
    };
    void add(const Database& db, const DbObject& e, std::uint64_t order);
    void place(std::uint32_t entry);
    void cellRange(double lo, double hi, bool y, std::int64_t& from, std::int64_t& to) const;
    bool refresh(const Database& db, Handle entity);

    std::uint64_t serial_;
    Handle space_;
    size_t slotsSeen_;
    std::uint64_t erasedSeen_;
    std::uint64_t nextOrder_ = 0;
    size_t dead_ = 0;
    std::vector<Entry> entries_;
    std::unordered_map<Handle, std::uint32_t> byHandle_;  // the live entry of each entity
    // A grid over the boxes the index was built with; a box past its edge
    // falls in the edge cells.
    double x0_ = 0, y0_ = 0, cell_ = 1;
    std::int64_t nx_ = 1, ny_ = 1;
    std::vector<std::vector<std::uint32_t>> cells_;
    std::vector<std::uint32_t> wide_;  // entries over too many cells, or everywhere
    mutable std::vector<std::uint32_t> seen_;
    mutable std::uint32_t query_ = 0;
};

}  // namespace cad::detail
