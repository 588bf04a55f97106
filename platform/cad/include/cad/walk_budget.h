#pragma once
// The state of one walk through block references (extents, rendering,
// selection, explode) over the entities of a space: a work budget for each
// of those entities, and what the walk learnt about the block definitions.
//
// A block is summed up once per walk (its extents, how deep it nests, what a
// pass through it costs) and every further reference to it is answered from
// that summary: a drawing of many references costs what its entities and
// its definitions do, not their product. The budget counts the entities,
// array cells and blocks one entity of the space stands for below it, so
// that only a pathological entity (blocks nesting too deep, an array of
// millions of cells, a block inserting itself) is cut, and then alone.
//
// The summaries hold while the walk lasts: a walk is made and dropped within
// one operation, during which no block definition changes.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace cad {

class BlockTableRecord;
struct BlockSummaries;

class WalkBudget {
public:
    // For one entity of a space: far above any real block, and a fraction
    // of a second to walk.
    static constexpr std::size_t kDefaultUnits = 200'000;
    // Nested references followed; deeper ones are left out.
    static constexpr int kMaxDepth = 32;

    explicit WalkBudget(std::size_t units = kDefaultUnits);
    ~WalkBudget();
    WalkBudget(const WalkBudget&) = delete;
    WalkBudget& operator=(const WalkBudget&) = delete;

    // Starts the walk of the next entity of a space: its own whole budget.
    void beginEntity() {
        left_ = total_;
        entityCut_ = entityShort_ = false;
    }

    // Takes one unit; false once the budget is spent (the walk stops there).
    bool take() { return take(1); }
    // Takes n units at once, or none (and notes the cut) when fewer are left.
    bool take(std::size_t n) {
        if (n > left_) {
            noteCut();
            return false;
        }
        left_ -= n;
        return true;
    }
    // Takes the units of an array reference's cells, one for each cell and
    // one for each row, or none when they are past what is left: the array
    // is then noted, with its size, as the cause of a cut (the caller walks
    // it a cell at a time until the budget ends). The block a cell shows is
    // charged apart, once for all the cells (its summary).
    bool takeCells(int rows, int columns) {
        const std::size_t r = static_cast<std::size_t>(rows < 1 ? 1 : rows);
        const std::size_t c = static_cast<std::size_t>(columns < 1 ? 1 : columns);
        if (r + r * c <= left_) {
            left_ -= r + r * c;
            return true;
        }
        // A plain reference is no array: a budget it outlives is not named.
        if (r * c > 1 && r * c > refused_.cells()) refused_ = {static_cast<int>(r), static_cast<int>(c)};
        noteCut();
        return false;
    }
    struct ArraySize {
        int rows = 0, columns = 0;
        std::size_t cells() const { return static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns); }
    };
    // The largest array takeCells refused (no cells when none was).
    const ArraySize& refusedArray() const { return refused_; }
    std::size_t left() const { return left_; }
    // Whether the walk may enter the block: false for a block already on the
    // path (a cycle), past the depth limit, or with the budget spent.
    bool enter(const BlockTableRecord* block);
    void leave() { path_.pop_back(); }
    int depth() const { return static_cast<int>(path_.size()); }

    // Something was left out: a budget ran out or the depth limit cut a reference.
    void noteCut() { cut_ = entityCut_ = entityShort_ = true; }
    // A reference back into a block on the path was not followed: what it
    // stands for has no end, and everything else was walked.
    void noteCycle() { cut_ = entityCut_ = true; }
    // True when something was left out: a budget ran out, or a cycle or the
    // depth limit cut a reference.
    bool cut() const { return cut_; }
    // The same for the entity being walked.
    bool entityCut() const { return entityCut_; }
    // Whether the entity being walked was cut short of what it holds (by a
    // budget or the depth, not by a cycle).
    bool entityShort() const { return entityShort_; }
    // Set when a box of a reference was taken from its block's box rather
    // than its contents (it may be larger than they are); cleared by the caller.
    bool loose = false;
    // Set by a caller that needs every box from the contents themselves.
    bool exact = false;
    std::size_t spent() const { return total_ - left_; }
    std::size_t total() const { return total_; }

    BlockSummaries& summaries() { return *summaries_; }
    // Takes over what an earlier walk of the same operation learnt of the
    // blocks (the extents a render was fitted to); its budget and cuts stay
    // its own.
    void takeSummaries(WalkBudget& earlier);

private:
    std::size_t left_, total_;
    bool cut_ = false, entityCut_ = false, entityShort_ = false;
    ArraySize refused_;
    std::vector<const BlockTableRecord*> path_;
    std::unique_ptr<BlockSummaries> summaries_;
};

// What a cut walk says of its cause: "an array of R x C cells" when an
// array was refused for its size, else "" (the blocks nest too often or
// refer to themselves).
std::string refusedArrayText(const WalkBudget& walk);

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
