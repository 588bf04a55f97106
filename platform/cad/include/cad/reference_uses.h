#pragma once
// The files a drawing refers to, as a module that stores a drawing with its
// references walks them: the external-reference blocks that block references
// insert and the image definitions of raster images, and the repointing of
// those owners at other files (on a copy of the drawing, so the working
// drawing keeps its paths).
#include <optional>
#include <string>
#include <vector>

#include "cad/object.h"

namespace cad {

class Database;

// One use of a referenced file: the object that holds the path (an
// external-reference block record or an image definition) and that path.
struct ReferenceUse {
    ObjectId owner;
    std::string storedPath;
    bool isImage = false;
};

// The use an entity makes: a block reference of exactly that class (a
// derived class such as a multiple insert does not count) whose block is an
// external reference, or a raster image with its definition. nullopt for
// anything else, an erased entity and an id that names no entity.
std::optional<ReferenceUse> ReferenceUseOf(const Database& db, ObjectId entityId);

// Every use of model space, then of the active layout's paper space, each
// in the drawing's order; a file inserted twice is used twice.
std::vector<ReferenceUse> CollectReferenceUses(const Database& db);

// Points owners[i] at paths[i]. false at the first owner that is gone or
// holds no path (the owners before it are pointed already).
bool RepointReferences(Database& db, const std::vector<ObjectId>& owners, const std::vector<std::string>& paths);

}  // namespace cad
