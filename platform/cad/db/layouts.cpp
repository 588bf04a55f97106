// The layout manager.
#include "cad/layouts.h"

#include <algorithm>

namespace cad {

namespace {

// Null when there is no dictionary of named objects, so callers test the result.
Dictionary* layoutDictionary(const Database& db) {
    Dictionary* nod = db.namedObjects();
    return nod ? db.get<Dictionary>(nod->find("ACAD_LAYOUT")) : nullptr;
}

// A "*Paper_Space<n>" name no block has.
std::string freePaperBlockName(const Database& db) {
    // Counts up from 0 and takes the first gap: with 0 and 2 in use the result ends in 1.
    for (int n = 0;; ++n) {
        std::string name = "*Paper_Space" + std::to_string(n);
        if (!db.block(name)) return name;
    }
}

}  // namespace

std::vector<Layout*> layouts(const Database& db) {
    std::vector<Layout*> out;
    if (Dictionary* dict = layoutDictionary(db))
        for (auto& [key, h] : dict->entries)
            if (auto* l = db.get<Layout>(h); l && !l->erased) out.push_back(l);
    // The sort is stable, so layouts of equal tab order stay in dictionary order.
    std::stable_sort(out.begin(), out.end(), [](Layout* a, Layout* b) { return a->tabOrder < b->tabOrder; });
    return out;
}

BlockTableRecord* layoutBlock(const Database& db, const Layout& layout) {
    auto* b = db.get<BlockTableRecord>(layout.blockRecord);
    return b && !b->erased ? b : nullptr;
}

Layout* layoutOf(const Database& db, const BlockTableRecord& block) {
    if (!block.isLayout()) return nullptr;
    // The block's own handle is the short way; when it leads to no layout, the layouts are
    // searched for one that names this block.
    if (auto* l = db.get<Layout>(block.layoutHandle)) return l;
    for (Layout* l : layouts(db))
        if (l->blockRecord == block.handle) return l;
    return nullptr;
}

std::string activePaperLayout(const Database& db) {
    BlockTableRecord* ps = db.paperSpace();
    Layout* l = ps ? layoutOf(db, *ps) : nullptr;
    return l ? l->name : std::string();
}

// Switching only renames blocks; layouts and handles stay as they are. False for the model tab, an
// unknown name or a layout without a usable paper block.
bool activateLayout(Database& db, std::string_view name) {
    if (sameName(name, "Model")) return false;
    Layout* target = db.layout(name);
    BlockTableRecord* block = target ? layoutBlock(db, *target) : nullptr;
    if (!block || block->isModelSpace()) return false;
    BlockTableRecord* active = db.paperSpace();
    if (active == block) return true;
    // The old block gives up the name first, so that two blocks never hold it together.
    if (active) active->name = freePaperBlockName(db);
    block->name = "*Paper_Space";
    return true;
}

Layout* createLayout(Database& db, const std::string& name) {
    db.ensureDefaults();
    if (db.layout(name)) return nullptr;
    Dictionary* dict = layoutDictionary(db);
    if (!dict) return nullptr;
    int tab = 0;
    // One past the highest in use: tab orders 0, 1 and 4 give 5.
    for (Layout* l : layouts(db)) tab = std::max(tab, l->tabOrder + 1);
    BlockTableRecord* block = db.addBlock(freePaperBlockName(db));
    auto l = std::make_unique<Layout>();
    l->name = name;
    l->tabOrder = tab;
    l->blockRecord = block->handle;
    DbObject* p = db.addToDictionary(dict, name, std::move(l));
    // Block and layout point at each other. This half has to wait, because the layout's handle is
    // taken from the object once it is in the database.
    block->layoutHandle = p->handle;
    return static_cast<Layout*>(p);
}

bool eraseLayout(Database& db, std::string_view name) {
    Layout* l = sameName(name, "Model") ? nullptr : db.layout(name);
    if (!l) return false;
    BlockTableRecord* block = layoutBlock(db, *l);
    if (block && block == db.paperSpace()) return false;
    if (Dictionary* dict = layoutDictionary(db)) dict->remove(l->name);
    // Read before the erasing calls, so that the layout is not needed after them.
    Handle lh = l->handle;
    if (block) db.erase(block->handle);
    db.erase(lh);
    return true;
}

Viewport* overallViewport(const Database& db, const BlockTableRecord& block) {
    for (Handle h : block.entities)
        if (auto* vp = db.get<Viewport>(h); vp && !vp->erased) return vp;
    return nullptr;
}

}  // namespace cad
