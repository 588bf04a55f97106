#include "cad/walk_budget.h"

#include <algorithm>

namespace cad {

bool WalkBudget::enter(const BlockTableRecord* block) {
    bool cycle = std::find(path_.begin(), path_.end(), block) != path_.end();
    if (!block || cycle || static_cast<int>(path_.size()) >= kMaxDepth || !take()) {
        if (block) cut_ = true;
        return false;
    }
    path_.push_back(block);
    return true;
}

}  // namespace cad
