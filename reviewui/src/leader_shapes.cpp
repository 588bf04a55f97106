/*
 * Passes the picture type on to the one matching draw call and returns its answer, so false means
 * a cancelled leader or a type outside 0 to 5.
 */
#include "reviewui/leader_shapes.h"

namespace reviewui {

bool DrawLeaderOfPicture(LeaderShapes& shapes, int pictureType) {
    switch (pictureType) {
    case 0: return shapes.DrawArrowLeader();
    case 1: return shapes.DrawRectLeader();
    case 2: return shapes.DrawRectLeader2();
    case 3: return shapes.DrawRoundLeader();
    case 4: return shapes.DrawRoundCrossLeader();
    case 5: return shapes.DrawCrossLeader();
    default: return false;
    }
}

}  // namespace reviewui
