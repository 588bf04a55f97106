/*
 * Finds which outside files a drawing's entities depend on and writes changed paths back. A lookup
 * for one entity yields the id of the object that holds the path, the path itself, and whether it
 * is an image; the collector runs that lookup over model and paper space. The repointing step
 * takes such owner ids with one new path for each.
 */
#include "cad/reference_uses.h"

#include "cad/database.h"
#include "cad/entities.h"
#include "cad/objects.h"

namespace cad {

std::optional<ReferenceUse> ReferenceUseOf(const Database& db, ObjectId entityId) {
    const auto* e = db.get<Entity>(entityId);
    if (!e || e->erased) return std::nullopt;
    // The class name is checked besides the kind, so an entity of this kind under another class
    // name is not reported.
    if (const auto* image = kindCast<const RasterImage>(e); image && e->className() == "AcDbRasterImage") {
        if (const auto* def = db.get<ImageDefinition>(image->imageDef)) return ReferenceUse{def->id(), def->fileName, true};
        return std::nullopt;
    }
    if (const auto* ref = kindCast<const BlockReference>(e); ref && e->className() == "AcDbBlockReference") {
        const BlockTableRecord* block = db.block(ref->name);
        if (block && block->isXref()) return ReferenceUse{block->id(), block->xrefPath, false};
    }
    return std::nullopt;
}

// Nothing is merged: two inserts of one external reference give two entries with the same owner
// id.
std::vector<ReferenceUse> CollectReferenceUses(const Database& db) {
    std::vector<ReferenceUse> uses;
    for (const BlockTableRecord* space : {db.modelSpace(), db.paperSpace()}) {
        if (!space) continue;
        for (Handle h : space->entities)
            if (const auto* e = db.get<Entity>(h))
                if (auto use = ReferenceUseOf(db, e->id())) uses.push_back(std::move(*use));
    }
    return uses;
}

// Pairs go by index and the longer list's tail is ignored. The first owner of neither kind ends
// the loop with false.
bool RepointReferences(Database& db, const std::vector<ObjectId>& owners, const std::vector<std::string>& paths) {
    for (size_t i = 0; i < owners.size() && i < paths.size(); ++i) {
        DbObject* o = db.object(owners[i]);
        if (auto* block = kindCast<BlockTableRecord>(o); block && block->isXref())
            block->xrefPath = paths[i];
        else if (auto* def = kindCast<ImageDefinition>(o))
            def->fileName = paths[i];
        else
            return false;
    }
    return true;
}

}  // namespace cad
