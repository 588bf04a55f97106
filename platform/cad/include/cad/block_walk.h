#pragma once
// What a walk learns of a block definition once and answers every further
// reference to it from (see walk_budget.h).
#include <cstddef>
#include <optional>

#include "cad/geom.h"
#include "cad/walk_budget.h"

namespace cad {

class Database;
class BlockReference;

struct BlockSummary {
    // No cycle below it and no chain of nested blocks longer than a walk follows.
    bool clean = false;
    // Blocks on the longest chain of nested references from it down, itself counted.
    int height = 1;
    // Units of one pass through its contents (saturated far below overflow).
    std::size_t cost = 0;
};

const BlockSummary& blockSummary(const Database& db, const BlockTableRecord& block, WalkBudget& walk);

// Whether one pass through the contents of the block the walk has just
// entered would run to its end within the budget: then its summary may
// stand for it.
bool passFits(const Database& db, const BlockTableRecord& block, WalkBudget& walk);

// The extents of one whole pass through the contents of a block for which
// passFits holds, under the linear part of m (its translation left to the
// caller), attribute definitions left out. Kept by the walk for each linear
// map up to many; past them (unless the walk is exact) the box under no
// map is transformed, which can be larger: the walk's `loose` is set then.
std::optional<Extents3d> wholeBlockBox(const Database& db, const BlockTableRecord& block, const Matrix3d& m,
                                       WalkBudget& walk);

// A point that lies in the extents a walk gives the reference (up to
// rounding), found without walking its block: the first point of the
// block's first entity, placed by the reference. None where no point is
// sure to be there: an array, a clip, a block whose walk could be cut, a
// first entity of another kind. A window test rejects (or a crossing test
// takes) most references of a large drawing by it.
std::optional<Point3d> referenceWitness(const Database& db, const BlockReference& ref, WalkBudget& walk);

// The translation of m, to move a box of wholeBlockBox.
inline Extents3d movedBy(Extents3d box, const Matrix3d& m) {
    if (!box.valid()) return box;
    const Vector3d t{m.m[0][3], m.m[1][3], m.m[2][3]};
    box.min = box.min + t;
    box.max = box.max + t;
    return box;
}

}  // namespace cad
