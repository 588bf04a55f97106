#pragma once
// Cutting one frame out of the drawing into a drawing file of its own: a
// frame in model space by a block-write of its window, a frame on a layout by
// stripping a copy of the drawing to the layout and what its viewports show.
// Both work on a copy of the working drawing, which they never change.
#include <string>
#include <vector>

#include "cad/database.h"
#include "cad/object.h"
#include "extents_box.h"

namespace cad {
class Database;
class Entity;
}  // namespace cad

namespace sigil {

struct FrameRecord;

// Said when a frame's contents cannot all be walked (blocks nesting past
// the depth followed, or too many of them): the frame is not stored.
inline constexpr const char* kFrameWalkCut = "图框内的块嵌套过深或过多，无法完整切出图框，该图框未入库";

// "F<fid>.dxf" for version 0, else "F<fid>_<version>.dxf", in the temporary
// folder; "" when the folder cannot be had.
std::string FrameFilePath(long fid, int version);

// Writes the frame's drawing to FrameFilePath: true when the file was
// written. The file of an earlier cut is removed first, so a failed cut
// leaves no file behind. newNames and referencedPaths get one entry per
// referenced file the drawing uses (the copies lie in the temporary folder).
// index (when given) holds the boxes of the working drawing taken once for
// all the cuts of a check-in; without it the cut takes them itself.
class FrameCutIndex;
bool WblockFrameToFile(const FrameRecord& frame, long fid, int version, std::vector<std::string>& newNames,
                       std::vector<std::string>& referencedPaths, int motherId, int cutOption, int bindOption,
                       const FrameCutIndex* index = nullptr);

// The model-space entities of a drawing with their boxes, walked once (each
// block summed up once), so that a cut copies only what may lie in its frame
// instead of the whole drawing. References to other drawings and images are
// always taken, as the cut clips them to the frame before it looks; so is
// whatever has no box or whose walk was cut short, so the cut itself decides.
class FrameCutIndex {
public:
    explicit FrameCutIndex(const cad::Database& db);
    const cad::Database& database() const { return db_; }
    // The frame's reference first, then, in model-space order, every other
    // entity that may lie inside the window.
    std::vector<cad::ObjectId> candidates(cad::ObjectId frame, const cad::Extents3d& window) const;

private:
    struct Entry {
        cad::Handle handle = 0;
        bool always = false;
        cad::Extents3d box;
    };
    const cad::Database& db_;
    std::vector<Entry> entries_;
};

// The frame on a layout: true when path was written. bindOption has no
// effect here (a layout's references are kept as references).
bool CutPaperSpaceFrame(const std::string& path, const std::string& layoutName, long fid, int version,
                        std::vector<std::string>& newNames, std::vector<std::string>& referencedPaths,
                        cad::ObjectId frameRefId, int cutOption, int bindOption, const ExtentsBox& frameRect);

// Writes a drawing prepared by a cut to path, the file of an earlier run
// removed first: false when it could not be written (no file is left then).
bool WriteCutDrawing(cad::Database& db, const std::string& path);
// The same for one frame's drawing, which the run stores in its version row
// and a later run cuts again: written beside path and renamed over it, but
// not flushed to the disk, which a check-in of many frames would wait for
// once per frame.
bool WriteFrameDrawing(cad::Database& db, const std::string& path);

// Explodes the entity of db into db's model space: the pieces' ids are
// appended to both lists; a piece of a custom class is exploded in turn, up
// to a depth after which it is dropped.
void ExplodeIntoModelSpace(cad::Database& db, cad::ObjectId entity, std::vector<cad::ObjectId>& cutIds,
                           std::vector<cad::ObjectId>& explodedPieces);
// The proxy flags of the entity's class as the drawing declares it; 0 for a
// class it does not declare.
int ProxyFlagsOf(const cad::Database& db, const cad::DbObject& entity);

inline constexpr int kMaxExplodeDepth = 16;

}  // namespace sigil
