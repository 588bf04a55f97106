#include "frame_walk.h"

#include <cstdio>

#include "cad/database.h"
#include "cad/operations.h"
#include "cad/walk_budget.h"
#include "frame_cut.h"

namespace sigil {

std::string FrameWalkCutText(const cad::Database& db, const std::vector<cad::ObjectId>& open) {
    // The open entities walked again tell an array refused for its cells
    // from blocks nesting past the depth followed.
    cad::WalkBudget walk;
    for (cad::ObjectId id : open) static_cast<void>(cad::geometricExtents(db, id, &walk));
    const cad::WalkBudget::ArraySize& a = walk.refusedArray();
    if (a.cells() == 0) return kFrameWalkCut;
    char buf[256];
    std::snprintf(buf, sizeof buf, "图框内的块阵列过大（%d行×%d列，共%zu个），无法完整切出图框，该图框未入库", a.rows,
                  a.columns, a.cells());
    return buf;
}

}  // namespace sigil
