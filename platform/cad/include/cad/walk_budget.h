#pragma once
// The work budget of one walk through block references (extents, rendering,
// selection, explode): a count of the entities, array cells and blocks
// visited below a reference (a drawing's own entities are free), so
// that a small file of blocks that insert each other many times cannot make
// a walk take exponential time.
#include <cstddef>
#include <vector>

namespace cad {

class BlockTableRecord;

class WalkBudget {
public:
    // Well above the blocks of real drawings, and a fraction of a second
    // for a zoom or a redraw.
    static constexpr std::size_t kDefaultUnits = 200'000;
    // Nested references followed; deeper ones are not drawn.
    static constexpr int kMaxDepth = 32;

    explicit WalkBudget(std::size_t units = kDefaultUnits) : left_(units), total_(units) {}

    // Takes one unit; false once the budget is spent (the walk stops there).
    bool take() {
        if (left_ == 0) {
            cut_ = true;
            return false;
        }
        --left_;
        return true;
    }
    // Whether the walk may enter the block: false for a block already on the
    // path (a cycle), past the depth limit, or with the budget spent.
    bool enter(const BlockTableRecord* block);
    void leave() { path_.pop_back(); }

    // True when something was left out: the budget ran out, or a cycle or
    // the depth limit cut a reference.
    bool cut() const { return cut_; }
    std::size_t spent() const { return total_ - left_; }
    std::size_t total() const { return total_; }

private:
    std::size_t left_, total_;
    bool cut_ = false;
    std::vector<const BlockTableRecord*> path_;
};

// Enters a block for the scope of a walk step.
class BlockStep {
public:
    BlockStep(WalkBudget& b, const BlockTableRecord* block) : b_(b), in_(b.enter(block)) {}
    ~BlockStep() {
        if (in_) b_.leave();
    }
    BlockStep(const BlockStep&) = delete;
    BlockStep& operator=(const BlockStep&) = delete;
    explicit operator bool() const { return in_; }

private:
    WalkBudget& b_;
    bool in_;
};

}  // namespace cad
