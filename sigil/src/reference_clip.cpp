/*
 * Clips the external drawings and raster images of a drawing to a box, takes the clips off again,
 * and copies the referenced files to a temporary folder so the drawing can be pointed at the
 * copies. The clip functions walk the entities of a space, note the ids they touched and bind
 * external drawings last; UnclipReferences takes those same id lists. On the file side,
 * CollectReferenceUse fills a ReferenceFileList whose ids and names then serve RepathReferences.
 * Box intersections go through the rights library, which works in whole numbers.
 */
#include "reference_clip.h"

#include <algorithm>
#include <filesystem>

#include "cad/database.h"
#include "cad/operations.h"
#include "cad/reference_uses.h"
#include "cad/references.h"
#include "frames.h"
#include "messages.h"
#include "sheetguard_binding.h"
#include "win/files.h"
#include "workstation.h"

namespace sigil {

namespace fs = std::filesystem;

namespace {


cad::Extents3d toExtents(const ExtentsBox& b) {
    cad::Extents3d e;
    e.add({b.minX, b.minY, 0});
    e.add({b.maxX, b.maxY, 0});
    return e;
}

// Relies on the corner order of BoxCorners: corner 0 holds both minima and corner 2 both maxima.
ExtentsBox boxOf(const std::vector<cad::Point3d>& corners) {
    return {corners[0].x, corners[2].x, corners[0].y, corners[2].y};
}


bool isRegularFile(const std::string& path) {
    std::error_code ec;
    // symlink_status does not follow links, so a symbolic link to a file is not accepted. An error
    // such as a missing path gives false instead of an exception.
    return !path.empty() && fs::is_regular_file(fs::symlink_status(path, ec));
}

bool copyInto(const std::string& from, const std::string& to) {
    const auto bytes = win::ReadRegularFile(from);
    return bytes && win::ReplaceFile(to, *bytes);
}

std::string tempFolder() {
    std::string temp;
    GetZTempPath(260, temp);
    return temp;
}

bool isFrameBlockName(const std::string& name) { return ParseFrameBlockName(name, nullptr, nullptr, nullptr, nullptr); }

void clipSpace(cad::Database& db, cad::BlockTableRecord* space, const ExtentsBox& box,
               std::vector<cad::ObjectId>& clippedImages, std::vector<cad::ObjectId>& clippedXrefs, int cutOption,
               int bindOption, std::vector<cad::BlockTableRecord*>& toBind) {
    if (!space) return;
    // The handles are copied so that the loop does not depend on the space's own list while its
    // entities are being changed.
    const std::vector<cad::Handle> entities = space->entities;
    for (cad::Handle h : entities) {
        auto* e = db.get<cad::Entity>(h);
        if (!e || e->erased) continue;
        // The cast also admits derived classes; the class name test narrows it to plain block
        // references. With both options off, references are skipped but images are still clipped.
        if (auto* ref = dynamic_cast<cad::BlockReference*>(e);
            ref && e->className() == "AcDbBlockReference" && (cutOption || bindOption)) {
            cad::BlockTableRecord* block = db.block(ref->name);
            // Ordinary blocks and frame blocks are passed over: only a reference to an external
            // drawing that is not a frame goes further.
            if (!block || isFrameBlockName(block->name) || !block->isXref()) continue;
            if (cutOption) cad::setReferenceClip(db, *ref, toExtents(box));
            // Several references can share one block, and the block is noted once so that it is
            // bound once. The reference's own id is recorded each time.
            if (bindOption && std::find(toBind.begin(), toBind.end(), block) == toBind.end()) toBind.push_back(block);
            clippedXrefs.push_back(ref->id());
        } else if (auto* image = dynamic_cast<cad::RasterImage*>(e); image && e->className() == "AcDbRasterImage") {
            // Any earlier clip is dropped first, so the box is compared with the whole image and
            // not with what a previous cut left of it.
            cad::resetImageClip(*image);
            image->clipping = 1;
            image->display |= 4;
            std::vector<cad::Point3d> corners;
            for (const cad::Point3d& p : cad::wholeImageBoundary(*image)) corners.push_back(p);
            // The y values are taken crosswise: pixel y runs downward while world y runs upward,
            // so the low world corner needs the y of the second pixel corner and the high one that
            // of the first.
            const cad::Point3d lo = cad::imagePixelToWorld(*image, {corners[0].x, corners[1].y, 0});
            const cad::Point3d hi = cad::imagePixelToWorld(*image, {corners[1].x, corners[0].y, 0});
            ExtentsBox part{lo.x, hi.x, lo.y, hi.y};
            // An image wholly outside keeps its whole boundary: the window takes it not.
            if (IntersectBoxes(box, part)) cad::setImageClip(*image, toExtents(part));
            // Recorded even when the image lies outside the box, because its earlier clip and
            // display settings have been changed already.
            clippedImages.push_back(image->id());
        }
    }
}

// Bound only after the walks: a further reference to a bound drawing is
// still clipped as the first.
void bindAll(cad::Database& db, const std::vector<cad::BlockTableRecord*>& toBind) {
    // The drawing's own folder is handed to the binding; a drawing without a path gives an empty
    // one.
    const std::string folder = db.path.empty() ? std::string() : fs::path(db.path).parent_path().string();
    for (cad::BlockTableRecord* block : toBind) cad::bindXref(db, *block, folder);
}

}  // namespace

std::vector<cad::Point3d> BoxCorners(const ExtentsBox& b) {
    return {{b.minX, b.minY, 0}, {b.maxX, b.minY, 0}, {b.maxX, b.maxY, 0}, {b.minX, b.maxY, 0}};
}

// second is both input and result, and is overwritten only when the boxes meet. Coordinates pass
// through the library as integers cut toward zero, so a result edge at 10.9 comes back as 10.
bool IntersectBoxes(const ExtentsBox& first, ExtentsBox& second) {
    std::vector<cad::Point3d> a = BoxCorners(first), b = BoxCorners(second);
    CallGetIntersectionRect(a, b);
    bool none = true;
    // The library's answer for boxes that do not meet is a zero rectangle, so four corners at the
    // origin are read as no intersection.
    for (const cad::Point3d& p : b) none = none && p.x == 0 && p.y == 0;
    if (none) return false;
    second = boxOf(b);
    return true;
}


void ClipReferencesToRect(cad::Database& db, const ExtentsBox& box, std::vector<cad::ObjectId>& clippedImages,
                          std::vector<cad::ObjectId>& clippedXrefs, int cutOption, int bindOption) {
    // One list serves both walks, so a drawing referenced in model space and in paper space is
    // bound once, after both spaces are clipped.
    std::vector<cad::BlockTableRecord*> toBind;
    clipSpace(db, db.modelSpace(), box, clippedImages, clippedXrefs, cutOption, bindOption, toBind);
    clipSpace(db, db.paperSpace(), box, clippedImages, clippedXrefs, cutOption, bindOption, toBind);
    bindAll(db, toBind);
}

void ClipModelReferencesToRect(cad::Database& db, const ExtentsBox& box, std::vector<cad::ObjectId>& clippedImages,
                               std::vector<cad::ObjectId>& clippedXrefs, int cutOption, int bindOption) {
    std::vector<cad::BlockTableRecord*> toBind;
    clipSpace(db, db.modelSpace(), box, clippedImages, clippedXrefs, cutOption, bindOption, toBind);
    bindAll(db, toBind);
}

void UnclipReferences(cad::Database& db, const std::vector<cad::ObjectId>& clippedImages,
                      const std::vector<cad::ObjectId>& clippedXrefs, int cutOption) {
    // Ids that no longer lead to an object of the expected type are skipped, so the lists may be
    // older than the database's present state.
    for (cad::ObjectId id : clippedImages)
        if (auto* image = db.get<cad::RasterImage>(id)) cad::resetImageClip(*image);
    if (!cutOption) return;
    for (cad::ObjectId id : clippedXrefs)
        if (auto* ref = db.get<cad::BlockReference>(id)) cad::removeReferenceClip(db, *ref);
}

void CollectReferenceUse(const cad::ReferenceUse& use, ReferenceFileList& list, long fid, int version, int& counter,
                         bool isMother, const std::string& drawingFolder) {
    const bool isImage = use.isImage;
    std::string file = use.storedPath;
    // Both separators are cut at, since a stored path may come from Windows: "C:\refs\plan.dwg"
    // leaves "plan.dwg".
    if (auto at = file.find_last_of("/\\"); at != std::string::npos) file = file.substr(at + 1);
    if (file.empty() || file == "." || file == "..") return;
    // Not at its stored path: beside the drawing, a drawing under its base name + ".dxf".
    std::string beside = file;
    // "plan.dwg" is looked for as "plan.dxf". A name without a dot is kept whole and gets the
    // ending added; images keep their own name.
    if (!isImage) beside = file.substr(0, file.rfind('.')) + ".dxf";
    std::string found;
    // A relative path is the drawing's, not the process's current folder's.
    if (fs::path(use.storedPath).is_absolute() && isRegularFile(use.storedPath)) found = use.storedPath;
    else if (!drawingFolder.empty() && isRegularFile((fs::path(drawingFolder) / beside).string()))
        found = (fs::path(drawingFolder) / beside).string();
    if (found.empty()) return;
    const std::string name = SystematicCopyName(file, isImage, isMother, fid, version, counter);
    if (name.empty()) return;
    // The number is used up only when a file was found and a name made for it, so skipped
    // references leave no gaps in the numbering.
    ++counter;
    copyInto(found, tempFolder() + name);
    // The three lists grow together: index i in each describes the same reference, and
    // RepathReferences relies on ids and names staying in step.
    list.ids.push_back(use.owner);
    list.newNames.push_back(name);
    list.referencedPaths.push_back(found);
}

void CollectReferencedFile(const cad::Database& db, cad::ObjectId entityId, ReferenceFileList& list, long fid,
                           int version, int& counter, bool isMother, const std::string& drawingFolder) {
    // Those kept as read are entities too; they name no file.
    if (!cad::drawnEntity(db, entityId)) {
        ShowResMessage(nullptr, kMsgInternalError, kCaptionError);
        return;
    }
    if (auto use = cad::ReferenceUseOf(db, entityId))
        CollectReferenceUse(*use, list, fid, version, counter, isMother, drawingFolder);
}

void RepathReferences(cad::Database& db, const std::vector<cad::ObjectId>& ids, const std::vector<std::string>& names,
                      bool restore) {
    const std::string temp = restore ? std::string() : tempFolder();
    std::vector<std::string> paths;
    // Folder and name are joined without a separator, so the folder text must end in one. For a
    // restore, full paths such as referencedPaths are passed and used as they stand.
    for (const std::string& name : names) paths.push_back(restore ? name : temp + name);
    if (!cad::RepointReferences(db, ids, paths)) ShowResMessage(nullptr, kMsgInternalError, kCaptionError);
}

}  // namespace sigil
