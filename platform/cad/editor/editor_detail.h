#pragma once
// What the editor's files share: the rules for typed answers and the entities of a space.
#include <string>
#include <string_view>
#include <vector>

#include "cad/database.h"

namespace cad::detail {

// An answer that the editor takes as Enter: an empty line or blanks, as the
// space bar ends input on the command line.
bool isBlank(const std::string& s);

bool parseNumber(std::string_view s, double& out);

// "x,y[,z]", "@dx,dy[,dz]" (from the last point) or "@d<a" (polar, degrees).
bool parsePoint(std::string_view text, const Point3d& last, Point3d& out);

// The entities of a block that are not erased, in drawing order.
std::vector<ObjectId> spaceEntities(const Database& db, const BlockTableRecord* block);

}  // namespace cad::detail

namespace cad {
class Editor;
}

namespace cad::detail {

// The commands on external references, clip boundaries and layouts.
void registerReferenceCommands(Editor& ed);

}  // namespace cad::detail
