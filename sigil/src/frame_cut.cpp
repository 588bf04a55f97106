/*
 * Cuts one frame out of the working drawing into a DXF file of its own. An index of model-space
 * boxes picks the entities that may touch the frame, and these are copied into a second database
 * where references are clipped, custom entities exploded and file references renamed. What proves
 * to lie inside is then copied once more into the database that is written. The index can be
 * reused for several frames as long as it was built from the same database, and frames on a layout
 * go to the paper-space cut instead.
 */
#include "frame_cut.h"

#include <cstdio>
#include <filesystem>
#include <optional>

#include "build.h"
#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/editor.h"
#include "cad/operations.h"
#include "cad/walk_budget.h"
#include "drawing_ops.h"
#include "frame_walk.h"
#include "framekit/source_record.h"
#include "frames.h"
#include "messages.h"
#include "reference_clip.h"
#include "utilities.h"
#include "win/files.h"
#include "workstation.h"

namespace sigil {

namespace {

// Replaces a custom entity by its pieces, going down recursively until no custom piece is left or
// the depth limit is reached. The entity passed in is neither erased nor listed here; the caller
// leaves it out of the cut by not adding its id.
void explodeInto(cad::Database& db, cad::ObjectId entity, std::vector<cad::ObjectId>& cutIds,
                 std::vector<cad::ObjectId>& explodedPieces, int depth) {
    cad::BlockTableRecord* model = db.modelSpace();
    if (!model) return;
    for (auto& piece : cad::explode(db, entity)) {
        // Asked before the piece is moved into the database, when the pointer is still valid.
        const bool custom = ProxyFlagsOf(db, *piece) == 1;
        cad::Entity* stored = db.appendEntity(model, std::move(piece));
        if (!custom) {
            cutIds.push_back(stored->id());
            explodedPieces.push_back(stored->id());
            continue;
        }
        // A custom piece is itself exploded and dropped; past the depth limit
        // it is only dropped, so a class that explodes into itself ends.
        if (depth + 1 < kMaxExplodeDepth) explodeInto(db, stored->id(), cutIds, explodedPieces, depth + 1);
        // Erased only after the recursion, which needs the stored piece to explode it.
        db.erase(stored->handle);
    }
}

}  // namespace

// Measures the model space once, so that each frame's cut needs only box comparisons. An entry
// marked always is a candidate for whatever window is asked; one too many costs little, since the
// cut tests the contents again, but one missing would be lost from the file. The index is a
// snapshot and does not see entities added later.
FrameCutIndex::FrameCutIndex(const cad::Database& db) : db_(db) {
    const cad::BlockTableRecord* model = db.modelSpace();
    if (!model) return;
    cad::WalkBudget walk;
    entries_.reserve(model->entities.size());
    for (cad::Handle h : model->entities) {
        const cad::DbObject* o = db.object(h);
        if (!o || !o->isEntity()) continue;
        Entry entry;
        entry.handle = h;
        // Those kept as read (an ellipse, a dimension) lie in the frame by
        // what they draw, as the cut's own window finds them.
        if (cad::kindCast<const cad::RawObject>(o)) {
            const std::optional<cad::Extents3d> box = cad::geometricExtents(db, o->id(), &walk);
            // A walk that stopped short may give too small a box, so such an entity is marked
            // always instead of risking a miss.
            if (box && !walk.entityShort()) entry.box = *box;
            else entry.always = true;
            entries_.push_back(entry);
            continue;
        }
        const auto* e = cad::kindCast<const cad::Entity>(o);
        if (!e) continue;
        if (const auto* ref = cad::kindCast<const cad::BlockReference>(e)) {
            const cad::BlockTableRecord* block = db.block(ref->name);
            // External references and raster images skip measuring and are always candidates; the
            // cut clips references to the frame afterwards.
            entry.always = block && block->isXref();
        } else {
            entry.always = cad::kindCast<const cad::RasterImage>(e) != nullptr;
        }
        if (!entry.always) {
            // A box taken from a block's box may be larger than what the
            // reference shows: a superset, which is all a candidate needs.
            walk.loose = false;
            const std::optional<cad::Extents3d> box = cad::geometricExtents(db, *e, &walk);
            walk.loose = false;
            if (box && !walk.entityShort()) entry.box = *box;
            else entry.always = true;
        }
        entries_.push_back(entry);
    }
}

std::vector<cad::ObjectId> FrameCutIndex::candidates(cad::ObjectId frame, const cad::Extents3d& window) const {
    // The frame leads the list because the cut takes the first entity of the copied model space as
    // the frame. The loop below skips its handle so that it is not listed twice.
    std::vector<cad::ObjectId> out{frame};
    const cad::Handle frameHandle = db_.handleOf(frame);
    // With a window from (0, 0) to (420, 297), a box reaching from x 400 to 500 at mid height is
    // taken as an overlap, while one starting at x 500 is left out.
    for (const Entry& entry : entries_)
        if (entry.handle != frameHandle && (entry.always || window.intersects(entry.box)))
            out.push_back(db_.idOf(entry.handle));
    return out;
}

// File 12 gives F12.dxf for version 0 and F12_3.dxf for version 3. The result is empty when there
// is no temporary folder or the path reaches 260 characters, so callers must test for that. The
// name is joined directly, which relies on the folder ending in its separator.
std::string FrameFilePath(long fid, int version) {
    std::string temp;
    if (GetZTempPath(260, temp) == 0) return {};
    char name[64];
    if (version == 0) std::snprintf(name, sizeof name, "F%ld.dxf", fid);
    else std::snprintf(name, sizeof name, "F%ld_%d.dxf", fid, version);
    std::string path = temp + name;
    return path.size() < 260 ? path : std::string();
}

bool WriteCutDrawing(cad::Database& db, const std::string& path) {
    std::error_code ec;
    // The error code overload does not throw, and a file that is not there is no failure.
    std::filesystem::remove(path, ec);
    try {
        cad::writeDxfFile(db, path);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

bool WriteFrameDrawing(cad::Database& db, const std::string& path) {
    // Lives until the return, so it spans the whole write.
    win::ScratchWrites scratch;
    return WriteCutDrawing(db, path);
}

// Looks the entity's DXF name up in the drawing's class records, where group 1 holds the name and
// group 90 the flags. A record is read to its end before it counts, so the order of the two groups
// does not matter. The first matching class decides, and an unlisted name gives 0.
int ProxyFlagsOf(const cad::Database& db, const cad::DbObject& entity) {
    for (const auto& cls : db.classes) {
        bool named = false;
        int flags = 0;
        for (const cad::Group& g : cls) {
            if (g.code == 1 && cad::sameName(g.value, entity.dxfName())) named = true;
            if (g.code == 90) flags = static_cast<int>(g.asInt());
        }
        if (named) return flags;
    }
    return 0;
}

void ExplodeIntoModelSpace(cad::Database& db, cad::ObjectId entity, std::vector<cad::ObjectId>& cutIds,
                           std::vector<cad::ObjectId>& explodedPieces) {
    explodeInto(db, entity, cutIds, explodedPieces, 0);
}

bool WblockFrameToFile(const FrameRecord& frame, long fid, int version, std::vector<std::string>& newNames,
                       std::vector<std::string>& referencedPaths, int motherId, int cutOption, int bindOption,
                       const FrameCutIndex* index) {
    // The file of an earlier cut goes first: a cut that fails leaves none.
    const std::string path = FrameFilePath(fid, version);
    if (path.empty()) return false;
    std::error_code ec;
    std::filesystem::remove(path, ec);
    ExtentsBox box;
    // The two calls report in opposite senses: this one returns true on failure, WriteFrameBox
    // below returns true on success.
    if (FrameBoxForCut(box, frame.blockRefId)) {
        ShowTextMessage(nullptr, "取图框范围失败", kCaptionError, ui::MB_ICONERROR);
        return false;
    }
    if (!WriteFrameBox(box, frame.blockRefId)) {
        ShowTextMessage(nullptr, "刷新图框范围属性值失败", kCaptionError, ui::MB_ICONERROR);
        return false;
    }
    // The release without layouts cuts every frame in model space.
    if (frame.layoutName != "Model" && ThisBuild().release != cad::Release::R14) {
        return CutPaperSpaceFrame(path, frame.layoutName, fid, version, newNames, referencedPaths, frame.blockRefId,
                                  cutOption, bindOption, box);
    }

    auto* ed = cad::Editor::current();
    cad::Database* working = ed ? ed->database() : nullptr;
    if (!working) return false;
    cad::Extents3d window;
    window.add({box.minX, box.minY, 0});
    window.add({box.maxX, box.maxY, 0});
    // The copy holds only what may lie in the frame (with the blocks, tables
    // and classes they need), the frame's reference first; the user's
    // drawing is never changed.
    std::optional<FrameCutIndex> own;
    // A missing index, or one built from another database, is replaced by one made for this call.
    // It lives in own, so the pointer stays valid to the end.
    if (!index || &index->database() != working) index = &own.emplace(*working);
    std::unique_ptr<cad::Database> copy =
        cad::wblock(*working, index->candidates(frame.blockRefId, window), working->insertionBase());
    // ProxyFlagsOf reads the classes of the database it is given; without them custom entities in
    // the copy would pass as ordinary ones.
    copy->classes = working->classes;
    copy->path = working->path;
    if (!copy->modelSpace() || copy->modelSpace()->entities.empty()) return false;
    const cad::ObjectId frameId = copy->idOf(copy->modelSpace()->entities.front());
    // The frame is listed from the start, and the loop below skips it for that reason.
    std::vector<cad::ObjectId> cutIds{frameId}, clippedImages, clippedXrefs, explodedPieces;
    ClipReferencesToRect(*copy, box, clippedImages, clippedXrefs, cutOption, bindOption);

    const bool everyLayer = ReadFstampOnLayer() == -1;
    const std::string folder = ed->sysvars().getString("DWGPREFIX").value_or(std::string());
    ReferenceFileList files;
    int counter = 0;
    // A frame whose contents cannot all be walked is not stored shortened.
    std::vector<cad::ObjectId> open;
    const std::vector<cad::ObjectId> inside = cad::entitiesInside(*copy, *copy->modelSpace(), window, &open);
    if (!open.empty()) {
        ShowTextMessage(nullptr, FrameWalkCutText(*copy, open), kCaptionError, ui::MB_ICONERROR);
        return false;
    }
    // The list was made before anything is exploded, so pieces added to the model space are not
    // visited here; they reach cutIds through the explosion itself.
    for (cad::ObjectId id : inside) {
        const cad::DbObject* e = cad::drawnEntity(*copy, id);
        if (!e || id == frameId) continue;
        if (!everyLayer && !IsEntityLayerOn(*e)) continue;
        if (ProxyFlagsOf(*copy, *e) == 1) {
            ExplodeIntoModelSpace(*copy, id, cutIds, explodedPieces);
            continue;
        }
        CollectReferencedFile(*copy, id, files, fid, version, counter, false, folder);
        cutIds.push_back(id);
    }
    // Done after all files are collected and before the second copy, so that the written drawing
    // carries the new names.
    RepathReferences(*copy, files.ids, files.newNames, false);
    // The first copy also held mere candidates; this one keeps just the ids that passed the tests.
    std::unique_ptr<cad::Database> written = cad::wblock(*copy, cutIds, {0, 0, 0});
    WriteMotherId(*written, motherId);
    // Fetched, the frame's drawing says which version it is.
    framekit::WriteFrameVersion(*written, static_cast<int>(fid), version);
    if (!WriteFrameDrawing(*written, path)) {
        ShowResMessage(nullptr, kMsgInternalError, kCaptionError);
        return false;
    }
    // The caller's lists grow only after the file is written, so a model-space cut that fails
    // leaves them as they were.
    newNames.insert(newNames.end(), files.newNames.begin(), files.newNames.end());
    referencedPaths.insert(referencedPaths.end(), files.referencedPaths.begin(), files.referencedPaths.end());
    return true;
}

}  // namespace sigil
