#include "cad/walk_budget.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "cad/block_walk.h"
#include "cad/database.h"
#include "walk_state.h"

namespace cad {

namespace {

constexpr std::size_t kCostCap = std::numeric_limits<std::size_t>::max() / 4;

std::size_t addCost(std::size_t a, std::size_t b) { return std::min(kCostCap, a + std::min(b, kCostCap)); }
std::size_t mulCost(std::size_t a, std::size_t b) {
    if (a == 0 || b == 0) return 0;
    return a > kCostCap / b ? kCostCap : a * b;
}

// Below this depth a block is not summed up: it is walked (and cut) instead.
const BlockSummary kUnwalkable{};

const BlockSummary& summarize(const Database& db, const BlockTableRecord& block, BlockSummaries& all, int depth) {
    BlockSummaries::Entry& entry = all.entries[&block];
    if (entry.state == BlockSummaries::Done) return entry.summary;
    // A block met again on its own path is on a cycle; one below the depth
    // limit is not followed further, so that the summing up ends too.
    if (entry.state == BlockSummaries::Busy || depth >= WalkBudget::kMaxDepth) return kUnwalkable;
    entry.state = BlockSummaries::Busy;
    BlockSummary s;
    s.clean = true;
    for (Handle h : block.entities) {
        auto* child = db.get<Entity>(h);
        if (!child || kindCast<AttributeDefinition>(child)) continue;
        s.cost = addCost(s.cost, 1);
        auto* ref = kindCast<BlockReference>(child);
        BlockTableRecord* inner = ref ? db.block(ref->name) : nullptr;
        if (!inner) continue;
        const BlockSummary& c = summarize(db, *inner, all, depth + 1);
        s.clean = s.clean && c.clean;
        s.height = std::max(s.height, c.height + 1);
        // An array's cells all show one pass of the block: each cell (and
        // row) costs a unit, the pass once, as WalkBudget::takeCells charges.
        const std::size_t rows = static_cast<std::size_t>(std::max(1, ref->rows));
        const std::size_t cells = mulCost(rows, static_cast<std::size_t>(std::max(1, ref->columns)));
        s.cost = addCost(s.cost, addCost(addCost(rows, cells), c.cost));
    }
    if (s.height > WalkBudget::kMaxDepth) s.clean = false;
    // The map keeps its elements in place while it grows below.
    entry.summary = s;
    entry.state = BlockSummaries::Done;
    return entry.summary;
}

}  // namespace

WalkBudget::WalkBudget(std::size_t units)
    : left_(units), total_(units), summaries_(std::make_unique<BlockSummaries>()) {}

void WalkBudget::takeSummaries(WalkBudget& earlier) {
    summaries_ = std::exchange(earlier.summaries_, std::make_unique<BlockSummaries>());
}

WalkBudget::~WalkBudget() = default;

bool WalkBudget::enter(const BlockTableRecord* block) {
    if (!block) return false;
    if (std::find(path_.begin(), path_.end(), block) != path_.end()) {
        noteCycle();
        return false;
    }
    if (static_cast<int>(path_.size()) >= kMaxDepth || !take()) {
        noteCut();
        return false;
    }
    path_.push_back(block);
    return true;
}

std::string refusedArrayText(const WalkBudget& walk) {
    const WalkBudget::ArraySize& a = walk.refusedArray();
    if (a.cells() == 0) return {};
    return "an array of " + std::to_string(a.rows) + " x " + std::to_string(a.columns) + " cells";
}

const BlockSummary& blockSummary(const Database& db, const BlockTableRecord& block, WalkBudget& walk) {
    return summarize(db, block, walk.summaries(), 0);
}

bool passFits(const Database& db, const BlockTableRecord& block, WalkBudget& walk) {
    const BlockSummary& s = blockSummary(db, block, walk);
    // The block itself is on the path already.
    return s.clean && walk.depth() - 1 + s.height <= WalkBudget::kMaxDepth && s.cost <= walk.left();
}

}  // namespace cad
