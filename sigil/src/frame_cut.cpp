#include "frame_cut.h"

#include <cstdio>
#include <filesystem>

#include "build.h"
#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/editor.h"
#include "cad/operations.h"
#include "drawing_ops.h"
#include "frame_walk.h"
#include "frames.h"
#include "messages.h"
#include "reference_clip.h"
#include "utilities.h"
#include "workstation.h"

namespace sigil {

namespace {

void explodeInto(cad::Database& db, cad::ObjectId entity, std::vector<cad::ObjectId>& cutIds,
                 std::vector<cad::ObjectId>& explodedPieces, int depth) {
    cad::BlockTableRecord* model = db.modelSpace();
    if (!model) return;
    for (auto& piece : cad::explode(db, entity)) {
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
        db.erase(stored->handle);
    }
}

}  // namespace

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
    std::filesystem::remove(path, ec);
    try {
        cad::writeDxfFile(db, path);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

int ProxyFlagsOf(const cad::Database& db, const cad::Entity& entity) {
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
                       std::vector<std::string>& referencedPaths, int motherId, int cutOption, int bindOption) {
    // The file of an earlier cut goes first: a cut that fails leaves none.
    const std::string path = FrameFilePath(fid, version);
    if (path.empty()) return false;
    std::error_code ec;
    std::filesystem::remove(path, ec);
    ExtentsBox box;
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
    std::unique_ptr<cad::Database> copy = working->clone();
    const cad::ObjectId frameId = copy->idOf(working->handleOf(frame.blockRefId));
    std::vector<cad::ObjectId> cutIds{frameId}, clippedImages, clippedXrefs, explodedPieces;
    ClipReferencesToRect(*copy, box, clippedImages, clippedXrefs, cutOption, bindOption);

    cad::Extents3d window;
    window.add({box.minX, box.minY, 0});
    window.add({box.maxX, box.maxY, 0});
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
    for (cad::ObjectId id : inside) {
        auto* e = copy->get<cad::Entity>(id);
        if (!e || id == frameId) continue;
        if (!everyLayer && !IsEntityLayerOn(*e)) continue;
        if (ProxyFlagsOf(*copy, *e) == 1) {
            ExplodeIntoModelSpace(*copy, id, cutIds, explodedPieces);
            continue;
        }
        CollectReferencedFile(*copy, id, files, fid, version, counter, false, folder);
        cutIds.push_back(id);
    }
    RepathReferences(*copy, files.ids, files.newNames, false);
    std::unique_ptr<cad::Database> written = cad::wblock(*copy, cutIds, {0, 0, 0});
    WriteMotherId(*written, motherId);
    if (!WriteCutDrawing(*written, path)) {
        ShowResMessage(nullptr, kMsgInternalError, kCaptionError);
        return false;
    }
    newNames.insert(newNames.end(), files.newNames.begin(), files.newNames.end());
    referencedPaths.insert(referencedPaths.end(), files.referencedPaths.begin(), files.referencedPaths.end());
    return true;
}

}  // namespace sigil
