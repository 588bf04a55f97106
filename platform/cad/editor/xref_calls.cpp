// The editor calls on external references that the modules reach.
#include <filesystem>

#include "cad/references.h"
#include "cad/xrefs.h"

namespace cad {

namespace {

// Null covers three cases: no drawing, no block of that name, and a block that is not an xref. A
// non-null result therefore also proves that ed.database() may be dereferenced, as the callers
// below do.
BlockTableRecord* xrefNamed(Editor& ed, const std::string& name) {
    Database* db = ed.database();
    BlockTableRecord* b = db ? db->block(name) : nullptr;
    return b && b->isXref() ? b : nullptr;
}

std::string drawingFolder(const Database& db) { return std::filesystem::path(db.path).parent_path().string(); }

}  // namespace

// A name already held by an xref reloads that xref from path and adds no second reference; a name
// held by an ordinary block is refused.
int xrefAttach(Editor& ed, const std::string& path, const std::string& blockName) {
    Database* db = ed.database();
    if (!db || blockName.empty()) return RTERROR;
    if (BlockTableRecord* existing = db->block(blockName)) {
        if (!existing->isXref() || !reloadXref(*db, *existing, path)) return RTERROR;
        ed.markModified();
        return RTNORM;
    }
    BlockTableRecord* block = attachXref(*db, blockName, path);
    if (!block) return RTERROR;
    auto ref = std::make_unique<BlockReference>();
    ref->name = block->name;
    ed.addEntity(std::move(ref));
    return RTNORM;
}

int xrefUnload(Editor& ed, const std::string& blockName) {
    BlockTableRecord* b = xrefNamed(ed, blockName);
    if (!b || !unloadXref(*ed.database(), *b)) return RTERROR;
    ed.markModified();
    return RTNORM;
}

int xrefReload(Editor& ed, const std::string& blockName) {
    BlockTableRecord* b = xrefNamed(ed, blockName);
    // Passes an empty path, unlike the reload in xrefAttach, and the drawing's own folder with it.
    if (!b || !reloadXref(*ed.database(), *b, {}, drawingFolder(*ed.database()))) return RTERROR;
    ed.markModified();
    return RTNORM;
}

int xrefDetach(Editor& ed, const std::string& blockName) {
    // The lookup runs first so that an ordinary block of this name never reaches detachXref.
    if (!xrefNamed(ed, blockName) || !detachXref(*ed.database(), blockName)) return RTERROR;
    ed.markModified();
    return RTNORM;
}

}  // namespace cad
