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
        // Boxes of one pass under linear maps, the first under none.
        std::vector<std::pair<Linear, std::optional<Extents3d>>> boxes;
    };
    std::unordered_map<const BlockTableRecord*, Entry> entries;
};

}  // namespace cad
