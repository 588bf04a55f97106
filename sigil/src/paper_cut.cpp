// The cut of a frame on a paper-space layout.
#include <algorithm>
#include <map>
#include <set>

#include "cad/database.h"
#include "cad/editor.h"
#include "cad/layouts.h"
#include "cad/operations.h"
#include "cad/references.h"
#include "frame_cut.h"
#include "frame_walk.h"
#include "frames.h"
#include "messages.h"
#include "reference_clip.h"
#include "utilities.h"
#include "workstation.h"

namespace sigil {

namespace {

ExtentsBox boxOf(const cad::Extents3d& e) { return {e.min.x, e.max.x, e.min.y, e.max.y}; }

// Both corners get z 0, since the boxes used for cutting are flat.
cad::Extents3d extentsOf(const ExtentsBox& b) {
    cad::Extents3d e;
    e.add({b.minX, b.minY, 0});
    e.add({b.maxX, b.maxY, 0});
    return e;
}

// The bounding box of the windows; all zero for none.
ExtentsBox regionOf(const std::vector<ExtentsBox>& windows) {
    if (windows.empty()) return {};
    // Starting from the first window and not from a zero box keeps the origin out of the result:
    // windows with x 10 to 20 and 30 to 50 give 10 to 50, not 0 to 50.
    ExtentsBox r = windows.front();
    for (const ExtentsBox& w : windows) {
        r.minX = std::min(r.minX, w.minX);
        r.maxX = std::max(r.maxX, w.maxX);
        r.minY = std::min(r.minY, w.minY);
        r.maxY = std::max(r.maxY, w.maxY);
    }
    return r;
}

// The null arguments drop the parsed parts of the name; the yes or no is all that is needed here.
bool isFrameName(const std::string& name) { return ParseFrameBlockName(name, nullptr, nullptr, nullptr, nullptr); }

// Whether the entity's extents meet the region; open when its walk was cut
// short and what it left out may lie in the region.
bool overlaps(const ExtentsBox& region, const cad::Database& db, const cad::DbObject& e, cad::WalkBudget& walk,
              bool& open) {
    auto x = cad::geometricExtents(db, e.id(), &walk);
    ExtentsBox part = x ? boxOf(*x) : ExtentsBox{};
    const bool meets = x && IntersectBoxes(region, part);
    // An entity that is seen to meet the region is settled even if its walk was cut short. Doubt
    // remains just for a miss, because the part left out could still reach into the region.
    open = !meets && walk.entityShort();
    return meets;
}

}  // namespace

// Works in a fixed order: trim the viewports, derive the model regions from them, note which
// external references to keep, then erase the rest, collect the referenced files and write the
// copy. The regions and the kept references must be known before the erasing starts. The two
// output lists are appended to after the drawing is written, so a false result leaves them as they
// were.
bool CutPaperSpaceFrame(const std::string& path, const std::string& layoutName, long fid, int version,
                        std::vector<std::string>& newNames, std::vector<std::string>& referencedPaths,
                        cad::ObjectId frameRefId, int cutOption, int /*bindOption*/, const ExtentsBox& frameRect) {
    auto* ed = cad::Editor::current();
    cad::Database* working = ed ? ed->database() : nullptr;
    if (!working) return false;
    // Everything below works on a copy: the user's layout, viewports and
    // references stay as they are, in memory and on disk.
    std::unique_ptr<cad::Database> copy = working->clone();
    // The handle is read from the working drawing but compared with handles of the copy further
    // down, so this relies on clone() keeping handles.
    const cad::Handle frameHandle = working->handleOf(frameRefId);
    // The layout is activated before paperSpace() is asked for, so that the block fetched belongs
    // to the frame's layout.
    if (!cad::activateLayout(*copy, layoutName)) return false;
    cad::BlockTableRecord* paper = copy->paperSpace();
    cad::BlockTableRecord* model = copy->modelSpace();
    if (!paper || !model) return false;
    cad::Viewport* overall = cad::overallViewport(*copy, *paper);

    // Viewports crossing the frame are cut down to their part inside it.
    std::map<cad::ObjectId, cad::Extents3d> viewportExtents;
    // The loop runs over its own copy of the handle list, so changes to the paper's entities
    // during clipping cannot upset the iteration.
    for (cad::Handle h : std::vector<cad::Handle>(paper->entities)) {
        auto* vp = copy->get<cad::Viewport>(h);
        if (!vp || vp->erased || vp == overall) continue;
        auto x = vp->extents();
        if (!x) continue;
        ExtentsBox part = boxOf(*x);
        // IntersectBoxes also shrinks part to the common area. With a frame from x 0 to 100 and a
        // viewport from 60 to 140, part becomes 60 to 100, and the viewport is clipped to that.
        if (!IntersectBoxes(frameRect, part)) continue;
        viewportExtents[vp->id()] = *x;
        cad::clipViewport(*copy, *vp, BoxCorners(part));
        cad::deleteViewportClip(*copy, *vp);
    }

    std::vector<ExtentsBox> allWindows, cutWindows;
    // Two regions are gathered. The one with the overall viewport's window limits the clipping of
    // model references; the one without it decides which model entities stay. The windows are read
    // after the clipping, so they show what the trimmed viewports still display.
    if (overall) allWindows.push_back(boxOf(cad::viewportModelWindow(*overall)));
    for (auto& [id, before] : viewportExtents) {
        if (auto* vp = copy->get<cad::Viewport>(id)) {
            allWindows.push_back(boxOf(cad::viewportModelWindow(*vp)));
            cutWindows.push_back(allWindows.back());
        }
    }
    const ExtentsBox allRegion = regionOf(allWindows), cutRegion = regionOf(cutWindows);

    // With -1 the layer state is ignored; otherwise entities on layers that are not on are passed
    // over below, and their external references are not marked as kept.
    const bool everyLayer = ReadFstampOnLayer() == -1;
    std::set<cad::Handle> keptXrefHandles;
    // A frame whose contents cannot all be walked is not stored shortened.
    std::vector<cad::ObjectId> open;
    // Tells the user which entities could not be walked and returns false, so that callers can
    // return its result directly. It is used before anything has been written.
    auto refuse = [&copy](const std::vector<cad::ObjectId>& ids) {
        ShowTextMessage(nullptr, FrameWalkCutText(*copy, ids), kCaptionError, ui::MB_ICONERROR);
        return false;
    };
    if (!viewportExtents.empty()) {
        const auto crossing = cad::entitiesCrossing(*copy, *model, extentsOf(cutRegion), &open);
        if (!open.empty()) return refuse(open);
        for (cad::ObjectId id : crossing) {
            auto* ref = copy->get<cad::BlockReference>(id);
            if (!ref || (!everyLayer && !IsEntityLayerOn(*ref))) continue;
            if (cad::xrefBlockOf(*copy, *ref)) keptXrefHandles.insert(ref->handle);
        }
    }
    const auto onPaper = cad::entitiesCrossing(*copy, *paper, extentsOf(frameRect), &open);
    if (!open.empty()) return refuse(open);
    for (cad::ObjectId id : onPaper) {
        auto* e = copy->get<cad::Entity>(id);
        if (!e || (!everyLayer && !IsEntityLayerOn(*e))) continue;
        if (auto* ref = dynamic_cast<cad::BlockReference*>(e)) {
            cad::BlockTableRecord* block = cad::xrefBlockOf(*copy, *ref);
            // Ordinary block inserts are left alone here; the erase loop below judges them by
            // their extents.
            if (!block) continue;
            keptXrefHandles.insert(ref->handle);
            // External references that are frames themselves are not clipped, because the erase
            // loop removes them, apart from the frame being cut.
            if (!isFrameName(block->name) && cutOption) cad::setReferenceClip(*copy, *ref, extentsOf(frameRect));
        } else if (auto* image = dynamic_cast<cad::RasterImage*>(e)) {
            cad::setImageClip(*image, extentsOf(frameRect));
        }
    }

    // Strip the copy to model space and the frame's layout.
    std::vector<cad::ObjectId> images, xrefs;
    ClipModelReferencesToRect(*copy, allRegion, images, xrefs, 0, 0);
    for (cad::Layout* l : cad::layouts(*copy))
        if (l->name != "Model" && l->name != layoutName) cad::eraseLayout(*copy, l->name);

    const std::string folder = ed->sysvars().getString("DWGPREFIX").value_or(std::string());
    ReferenceFileList files;
    int counter = 0;
    cad::WalkBudget walk;
    for (cad::BlockTableRecord* space : {model, paper}) {
        // Model entities are measured against what the trimmed viewports show, paper entities
        // against the frame itself. If no viewport crosses the frame, the model region is the
        // all-zero box.
        const ExtentsBox& region = space == paper ? frameRect : cutRegion;
        for (cad::Handle h : std::vector<cad::Handle>(space->entities)) {
            // Those kept as read (an ellipse, a dimension) are cut by where they lie too.
            cad::DbObject* e = cad::drawnEntity(*copy, copy->idOf(h));
            // The frame's own reference is passed over first, otherwise the name test below would
            // erase it along with the other frames.
            if (!e || h == frameHandle) continue;
            auto* ref = cad::kindCast<cad::BlockReference>(e);
            cad::BlockTableRecord* block = ref ? copy->block(ref->name) : nullptr;
            if (block && isFrameName(block->name)) {
                copy->erase(h);
                continue;
            }
            if (block && block->isXref()) {
                // External references are decided by the handles gathered earlier, not by a new
                // extents test, so that the layer rule applied there still holds.
                if (!keptXrefHandles.count(h)) {
                    copy->erase(h);
                    continue;
                }
            } else if (bool undecided = false; !overlaps(region, *copy, *e, walk, undecided)) {
                // Erasing an entity whose extents are uncertain could lose visible content, so the
                // whole cut is refused instead.
                if (undecided) return refuse({e->id()});
                // A viewport outside the region is hidden and switched off but stays in the
                // drawing, while other entities are erased.
                if (auto* vp = cad::kindCast<cad::Viewport>(e)) {
                    vp->invisible = 1;
                    vp->status = 0;
                } else {
                    copy->erase(h);
                }
                continue;
            }
            // Reached just by the entities that stay, so files used solely by erased ones are not
            // collected. The counter runs on from model space into paper space.
            CollectReferencedFile(*copy, e->id(), files, fid, version, counter, false, folder);
        }
    }
    // The references must get their new names before the write, since the written file is to carry
    // them.
    RepathReferences(*copy, files.ids, files.newNames, false);
    if (!WriteFrameDrawing(*copy, path)) return false;
    newNames.insert(newNames.end(), files.newNames.begin(), files.newNames.end());
    referencedPaths.insert(referencedPaths.end(), files.referencedPaths.begin(), files.referencedPaths.end());
    return true;
}

}  // namespace sigil
