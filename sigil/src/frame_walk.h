#pragma once
// What the check-in says of a frame whose contents cannot all be walked.
#include <string>
#include <vector>

#include "cad/object.h"

namespace cad {
class Database;
}  // namespace cad

namespace sigil {

// kFrameWalkCut, or, when an array among the entities left open is refused
// for its size, the same naming that array's rows and columns.
std::string FrameWalkCutText(const cad::Database& db, const std::vector<cad::ObjectId>& open);

}  // namespace sigil
