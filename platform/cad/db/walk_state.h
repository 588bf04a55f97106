#pragma once
// What a walk keeps of the blocks it met (see walk_budget.h).
#include <array>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cad/block_walk.h"

namespace cad {

struct BlockSummaries {
    enum State { Fresh, Busy, Done };
    using Linear = std::array<double, 9>;
    struct Entry {
        State state = Fresh;
        BlockSummary summary;
        // Boxes of one pass under linear maps, the first under none; a box
        // is loose when a nested block's box in it was (see WalkBudget::loose),
        // so that a later answer from it is loose too.
        struct Box {
            Linear linear;
            std::optional<Extents3d> box;
            bool loose = false;
        };
        std::vector<Box> boxes;
    };
    std::unordered_map<const BlockTableRecord*, Entry> entries;
};

}  // namespace cad
