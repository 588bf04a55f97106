#pragma once
// External references and raster images of a drawing being cut: clipped to
// the frame, bound on request, their files copied into the module's
// temporary folder under systematic names, and the drawing pointed at them.
// Every operation takes the database it works on: a cut works on a copy of
// the working drawing, never on the drawing itself.
#include <string>
#include <vector>

#include "cad/object.h"
#include "cad/reference_uses.h"
#include "dbops/drawings/stored_files.h"
#include "extents_box.h"

namespace cad {
class Database;
}

namespace sigil {

// One entry per copied file: the external-reference block or image
// definition, the copy's name (no folder) and the path it was found under.
struct ReferenceFileList {
    std::vector<cad::ObjectId> ids;
    std::vector<std::string> newNames;
    std::vector<std::string> referencedPaths;
};

// The name of a copy: child (frame drawing) or mother (source drawing),
// image or external reference.
using dbops::SystematicCopyName;

// Clips every external reference (frames aside) of model space and the
// active layout to the box when cutOption is set and binds it when
// bindOption is set; every raster image is clipped to its part inside the
// box (one wholly outside keeps its boundary). The touched ids are appended.
void ClipReferencesToRect(cad::Database& db, const ExtentsBox& box, std::vector<cad::ObjectId>& clippedImages,
                          std::vector<cad::ObjectId>& clippedXrefs, int cutOption, int bindOption);
// The same for model space alone.
void ClipModelReferencesToRect(cad::Database& db, const ExtentsBox& box, std::vector<cad::ObjectId>& clippedImages,
                               std::vector<cad::ObjectId>& clippedXrefs, int cutOption, int bindOption);
// Images back to their whole boundary; references without a boundary when
// cutOption is set.
void UnclipReferences(cad::Database& db, const std::vector<cad::ObjectId>& clippedImages,
                      const std::vector<cad::ObjectId>& clippedXrefs, int cutOption);

// When the entity is an image or a reference to an external drawing, copies
// the file it refers to (a regular file at its stored path, else of its name
// in drawingFolder) into the temporary folder under the systematic name and
// appends the entry; counter takes the next number. The entity is unchanged.
// The first form takes a use the walk of the drawing found.
void CollectReferenceUse(const cad::ReferenceUse& use, ReferenceFileList& list, long fid, int version, int& counter,
                         bool isMother, const std::string& drawingFolder);
void CollectReferencedFile(const cad::Database& db, cad::ObjectId entityId, ReferenceFileList& list, long fid,
                           int version, int& counter, bool isMother, const std::string& drawingFolder);
// Points entry i at the temporary folder + names[i], or at names[i] itself
// when restore is set. Stops at an id that is gone (after the message).
void RepathReferences(cad::Database& db, const std::vector<cad::ObjectId>& ids, const std::vector<std::string>& names,
                      bool restore);

// The four corners of a box: (min,min), (max,min), (max,max), (min,max).
std::vector<cad::Point3d> BoxCorners(const ExtentsBox& box);
// The intersection of two boxes as the rights library computes it; false
// when they do not meet (all four corners at the origin). Without the
// library the second box stands.
bool IntersectBoxes(const ExtentsBox& first, ExtentsBox& second);

}  // namespace sigil
