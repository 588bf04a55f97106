// External references, clip boundaries of references, images and viewports.
#include "cad/references.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "cad/dxf.h"
#include "cad/entities/polylines.h"
#include "cad/operations.h"
#include "entities/common.h"
#include "spec_registry.h"

namespace cad {

namespace fs = std::filesystem;

// ---- SPATIAL_FILTER
const ObjectSpec& SpatialFilter::classSpec() {
    static const ObjectSpec s = makeSpec<SpatialFilter>("SPATIAL_FILTER", "AcDbSpatialFilter", false,
                                                        {subclass("AcDbFilter"), subclass("AcDbSpatialFilter"), hook(1)});
    return s;
}

// Returns how many groups were taken, or 0 for a code it does not know. Code 40 has two meanings
// here, so frontRead_ and reals_ carry state from one call to the next.
size_t SpatialFilter::readHook(std::span<const Group> g, size_t i, int) {
    const int c = g[i].code;
    Point3d p;
    switch (c) {
        // The count opens a boundary, so points of an earlier one are dropped and the matrix
        // counter starts again.
        case 70: points.clear(); reals_ = 0; return 1;
        case 10: { size_t n = readPoint(g, i, p); points.push_back(p); return n; }
        case 210: { size_t n = readPoint(g, i, p); normal = p; return n; }
        case 11: { size_t n = readPoint(g, i, p); origin = p; return n; }
        case 71: displayBoundary = static_cast<int>(g[i].asInt()); return 1;
        // With 72 at zero no front distance follows, so it counts as read and the first 40 already
        // belongs to a matrix. Any other value makes the next 40 the distance.
        case 72: frontClip = static_cast<int>(g[i].asInt()); frontRead_ = frontClip == 0; return 1;
        case 73: backClip = static_cast<int>(g[i].asInt()); return 1;
        case 41: backDistance = g[i].asReal(); return 1;
        case 40: {
            if (!frontRead_) {
                frontDistance = g[i].asReal();
                frontRead_ = true;
                return 1;
            }
            // The first twelve reals fill inverseInsert and the next twelve transform, row by row
            // with four to a row. With reals_ at 17, k is 5 and the value goes to
            // transform.m[1][1]. Reals past the 24th are taken but not stored.
            if (reals_ < 24) {
                Matrix3d& m = reals_ < 12 ? inverseInsert : transform;
                const int k = reals_ % 12;
                m.m[k / 4][k % 4] = g[i].asReal();
                ++reals_;
            }
            return 1;
        }
        default: return 0;
    }
}

// The order has to match what readHook expects: 72 comes before any 40, and the front distance is
// written only when 72 is nonzero, or the reader would take it for the first matrix value.
void SpatialFilter::writeHook(int, DxfSink& out) const {
    out.integer(70, static_cast<long long>(points.size()));
    for (const Point3d& p : points) out.point(10, p, false);
    out.point(210, normal);
    out.point(11, origin);
    out.integer(71, displayBoundary);
    out.integer(72, frontClip);
    if (frontClip) out.real(40, frontDistance);
    out.integer(73, backClip);
    if (backClip) out.real(41, backDistance);
    // Both matrices go out without a marker between them; only their order and the fixed count of
    // twelve reals each tell them apart.
    for (const Matrix3d* m : {&inverseInsert, &transform})
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 4; ++k) out.real(40, m->m[r][k]);
}

namespace {

// Inverts an affine matrix: the 3x3 part by cofactors over the determinant, then the translation.
// A zero determinant gives back a default-constructed matrix, without any sign of failure to the
// caller.
Matrix3d inverse(const Matrix3d& a) {
    const auto& m = a.m;
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    Matrix3d r;
    if (det == 0) return r;
    const double d = 1.0 / det;
    r.m[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) * d;
    r.m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * d;
    r.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * d;
    r.m[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) * d;
    r.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * d;
    r.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * d;
    r.m[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) * d;
    r.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * d;
    r.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * d;
    // The translation is turned back through the inverted 3x3 part, so that part must be complete
    // first. For a scale of 2 and a shift of 10 along x, r.m[0][0] is 0.5 and r.m[0][3] is -5.
    for (int i = 0; i < 3; ++i)
        r.m[i][3] = -(r.m[i][0] * m[0][3] + r.m[i][1] * m[1][3] + r.m[i][2] * m[2][3]);
    return r;
}

// Where an external reference's file lies: its stored path when that is a
// regular file, else the same name in folder.
std::string findXrefFile(const std::string& stored, const std::string& folder) {
    // Passing an error code keeps the file checks from throwing on an unreadable path; such a path
    // just counts as not found.
    std::error_code ec;
    if (!stored.empty() && fs::path(stored).is_absolute() && fs::is_regular_file(stored, ec)) return stored;
    if (folder.empty()) return {};
    std::string name = stored;
    // Both separators are cut whatever the platform, since a stored path may come from another
    // one: "C:\refs\a.dxf" is looked for as "a.dxf" in folder. A relative stored path also keeps
    // only its last part.
    if (auto cut = name.find_last_of("/\\"); cut != std::string::npos) name = name.substr(cut + 1);
    if (name.empty() || name == "." || name == "..") return {};
    fs::path candidate = fs::path(folder) / name;
    return fs::is_regular_file(candidate, ec) ? candidate.string() : std::string();
}

bool loadXrefContent(Database& db, BlockTableRecord& block, const std::string& path,
                     std::vector<std::string>& loading);

// Brings different spellings of one path to the same text, so that loadNestedXrefs can recognise a
// file that is already being loaded. If the path cannot be resolved, it is compared as given.
std::string sameFileKey(const std::string& path) {
    std::error_code ec;
    const fs::path key = fs::weakly_canonical(path, ec);
    return ec ? path : key.string();
}

// The references the file itself holds came in as empty definitions: each is
// loaded from its own file, found as on opening beside the file that holds
// it. A file already being loaded further up is left empty, so that two
// drawings referencing each other end. What a nested load adds goes with the
// outer reference too, so that a detach takes it.
void loadNestedXrefs(Database& db, BlockTableRecord& block, const std::vector<Handle>& added,
                     const std::string& path, std::vector<std::string>& loading) {
    const std::string folder = fs::path(path).parent_path().string();
    for (Handle h : added) {
        auto* nested = db.get<BlockTableRecord>(h);
        // A definition that already has entities is left alone, and so is one the user unloaded;
        // filling those in is left to an explicit reload.
        if (!nested || !nested->isXref() || !nested->entities.empty() || nested->xrefUnloaded) continue;
        const std::string file = findXrefFile(nested->xrefPath, folder);
        if (file.empty() || std::find(loading.begin(), loading.end(), sameFileKey(file)) != loading.end()) continue;
        if (!loadXrefContent(db, *nested, file, loading)) continue;
        for (Handle inner : nested->xrefAddedBlocks)
            if (std::find(block.xrefAddedBlocks.begin(), block.xrefAddedBlocks.end(), inner) ==
                block.xrefAddedBlocks.end())
                block.xrefAddedBlocks.push_back(inner);
    }
}

// Loads the file's model space into the block, whose entities it replaces,
// with the references it holds.
bool loadXrefContent(Database& db, BlockTableRecord& block, const std::string& path) {
    std::vector<std::string> loading;
    return loadXrefContent(db, block, path, loading);
}

// Reads the file into a database of its own, inserts that as a temporary block, then moves the
// temporary block's entities into the target. Both failure returns come before the target is
// changed, so a reload that fails leaves the old content in place.
bool loadXrefContent(Database& db, BlockTableRecord& block, const std::string& path,
                     std::vector<std::string>& loading) {
    std::unique_ptr<Database> src;
    try {
        src = readDxfFile(path);
    } catch (const std::exception&) {
        return false;
    }
    std::string temp;
    // The empty name forces the first pass; after that the number rises until no block has the
    // name, so "*XREF_LOAD1" is used when "*XREF_LOAD0" is taken.
    for (int n = 0; temp.empty() || db.block(temp); ++n) temp = "*XREF_LOAD" + std::to_string(n);
    const SymbolTable& blocks = *db.table(TableKind::BlockRecord);
    // Inserting brings in the file's own block definitions too. This snapshot of the handles lets
    // the new ones be told from those the drawing already had, which detachXref must not remove.
    const std::set<Handle> before(blocks.records.begin(), blocks.records.end());
    BlockTableRecord* loaded = insertAsBlock(db, *src, temp);
    if (!loaded) return false;
    // What an earlier load added and is still there stays this reference's.
    std::erase_if(block.xrefAddedBlocks, [&](Handle h) { return !db.get<BlockTableRecord>(h); });
    std::vector<Handle> added;
    for (Handle h : blocks.records)
        if (h != loaded->handle && !before.count(h)) added.push_back(h);
    for (Handle h : added)
        if (std::find(block.xrefAddedBlocks.begin(), block.xrefAddedBlocks.end(), h) == block.xrefAddedBlocks.end())
            block.xrefAddedBlocks.push_back(h);
    for (Handle h : block.entities) db.erase(h);
    block.entities.clear();
    // Entities are moved rather than copied, so each must name the target as its owner. The
    // temporary block's list is emptied before its record is erased, so that it no longer claims
    // them.
    const Handle blockHandle = block.handle;
    for (Handle h : loaded->entities)
        if (DbObject* e = db.object(h)) e->owner = blockHandle;
    block.entities = std::move(loaded->entities);
    loaded->entities.clear();
    block.basePoint = loaded->basePoint;
    block.xrefContentLoaded = true;
    block.xrefUnloaded = false;
    db.erase(loaded->handle);
    // The file is on the list only while its nested references load. It therefore blocks loading
    // itself further down, while two sibling references to one file can both be filled.
    loading.push_back(sameFileKey(path));
    loadNestedXrefs(db, block, added, path, loading);
    loading.pop_back();
    return true;
}

// With create false nothing is added to the drawing, so looking for a filter leaves a reference
// without one as it was.
Dictionary* filterDictionary(Database& db, BlockReference& ref, bool create) {
    Dictionary* ext = db.extensionDictionary(&ref, create);
    return ext ? db.subDictionary(ext, "ACAD_FILTER", create) : nullptr;
}

}  // namespace

// Returns null when the name is empty or taken, or when the file cannot be loaded. In the last
// case the new definition is erased again, so the name is free for another try.
BlockTableRecord* attachXref(Database& db, const std::string& name, const std::string& path) {
    if (name.empty() || db.block(name)) return nullptr;
    BlockTableRecord* block = db.addBlock(name);
    block->flags |= 4;
    block->xrefPath = path;
    if (!loadXrefContent(db, *block, path)) {
        db.erase(block->handle);
        return nullptr;
    }
    return db.block(name);
}

// Returns how many references could not be found or loaded. Those nested inside a loaded file are
// handled by loadNestedXrefs and their failures are not counted here.
int resolveXrefs(Database& db, const std::string& folder) {
    int missing = 0;
    // Gathered before any loading, because a load adds and erases block records and would change
    // the list being walked.
    std::vector<BlockTableRecord*> xrefs;
    for (Handle h : db.table(TableKind::BlockRecord)->records)
        if (auto* b = db.get<BlockTableRecord>(h); b && b->isXref() && b->entities.empty() && !b->xrefUnloaded)
            xrefs.push_back(b);
    for (BlockTableRecord* b : xrefs) {
        std::string file = findXrefFile(b->xrefPath, folder);
        if (file.empty() || !loadXrefContent(db, *b, file)) ++missing;
    }
    return missing;
}

// Turns the reference into an ordinary block of the drawing. The content must be there first: an
// empty one is loaded now, and if that fails the block stays an external reference.
bool bindXref(Database& db, BlockTableRecord& block, const std::string& folder) {
    if (!block.isXref()) return false;
    if (block.entities.empty()) {
        std::string file = findXrefFile(block.xrefPath, folder);
        if (file.empty() || !loadXrefContent(db, block, file)) return false;
    }
    // Overlay (8), dependent (16), resolved (32) and unloaded bits go with it.
    block.flags &= ~(4 | 8 | 16 | 32);
    block.xrefPath.clear();
    block.xrefContentLoaded = false;
    block.xrefAddedBlocks.clear();  // bound, its definitions are the drawing's
    return true;
}

BlockTableRecord* xrefBlockOf(const Database& db, const BlockReference& ref) {
    BlockTableRecord* b = db.block(ref.name);
    return b && b->isXref() ? b : nullptr;
}

// A given path is used as it is, without the search in folder; an empty one means the stored path,
// searched for as on opening.
bool reloadXref(Database& db, BlockTableRecord& block, const std::string& path, const std::string& folder) {
    if (!block.isXref()) return false;
    const std::string file = path.empty() ? findXrefFile(block.xrefPath, folder) : path;
    if (file.empty() || !loadXrefContent(db, block, file)) return false;
    // Stored only after the load succeeded, so a failed reload keeps the path that was there.
    if (!path.empty()) block.xrefPath = path;
    return true;
}

// The definition, its path and the references to it stay. The unloaded mark is what keeps
// resolveXrefs from filling the empty block again; the next successful load clears it.
bool unloadXref(Database& db, BlockTableRecord& block) {
    if (!block.isXref()) return false;
    for (Handle h : std::vector<Handle>(block.entities)) db.erase(h);
    block.entities.clear();
    block.xrefContentLoaded = false;
    block.xrefUnloaded = true;
    return true;
}

// Walks every block record and not just model space, so a reference nested in another definition
// is found too. eraseBlockDefinition relies on this to tell whether a block is still in use.
std::vector<BlockReference*> blockReferencesTo(const Database& db, std::string_view name) {
    std::vector<BlockReference*> refs;
    for (Handle bh : db.table(TableKind::BlockRecord)->records) {
        auto* b = db.get<BlockTableRecord>(bh);
        if (!b) continue;
        for (Handle h : b->entities)
            if (auto* r = db.get<BlockReference>(h); r && !r->erased && sameName(r->name, name)) refs.push_back(r);
    }
    return refs;
}

// Uses the first live reference to the block in model space, and gives nothing when there is none.
// For at (100, 50), a reference at (30, 20) and a base point of (5, 0), the move is (75, 30).
std::optional<Vector3d> moveOntoReference(const Database& db, std::string_view block, const Point3d& at) {
    const BlockTableRecord* model = db.modelSpace();
    if (!model) return std::nullopt;
    // What is drawn over db sees it attached at its base point ($INSBASE), as
    // every attach and insert of a drawing places it: the move keeps that.
    const Point3d base = db.insertionBase();
    for (Handle h : model->entities)
        if (auto* r = db.get<BlockReference>(h); r && !r->erased && sameName(r->name, block))
            return Vector3d{at.x - r->position.x + base.x, at.y - r->position.y + base.y,
                            at.z - r->position.z + base.z};
    return std::nullopt;
}

// Does the same for a drawing still on disk. When the block has no reference there, the result is
// a default point, which a caller cannot tell from a real move of that value.
Point3d insertionOntoReference(const std::string& path, std::string_view block, const Point3d& at) {
    const std::unique_ptr<Database> db = readDxfFile(path);
    const auto move = db ? moveOntoReference(*db, block, at) : std::nullopt;
    return move ? Point3d{move->x, move->y, move->z} : Point3d{};
}

// Refuses layouts, and any block that a live reference still names, since erasing it would leave
// that reference without a definition.
bool eraseBlockDefinition(Database& db, std::string_view name) {
    BlockTableRecord* block = db.block(name);
    if (!block || block->isLayout() || !blockReferencesTo(db, name).empty()) return false;
    db.erase(block->handle);
    return true;
}

bool detachXref(Database& db, std::string_view name) {
    BlockTableRecord* block = db.block(name);
    if (!block || !block->isXref()) return false;
    // Only the definitions its loads added go with it, once nothing else uses
    // them: one the drawing had before is the drawing's, even when the
    // reference's content used it.
    std::vector<Handle> added = block->xrefAddedBlocks;
    // The references go first, because eraseBlockDefinition refuses while one is left. The list of
    // added blocks was copied before this, as the record holding it is about to be erased.
    for (BlockReference* r : blockReferencesTo(db, name)) db.erase(r->handle);
    if (!eraseBlockDefinition(db, name)) return false;
    // Each erased definition may free others it used: again until none goes.
    for (bool erased = true; erased;) {
        erased = false;
        // If the list is B, A and A's content uses B, the first pass keeps B and erases A, and the
        // second erases B.
        for (auto it = added.begin(); it != added.end();) {
            auto* b = db.get<BlockTableRecord>(*it);
            // A handle whose block is already gone is dropped from the list but does not count as
            // progress, so it causes no further pass. The name is copied because the record it
            // belongs to is erased during the call.
            if (!b || eraseBlockDefinition(db, std::string(b->name))) {
                erased = erased || b != nullptr;
                it = added.erase(it);
            } else {
                ++it;
            }
        }
    }
    return true;
}

// Clips to a rectangle in world coordinates, stored as two opposite corners. Any earlier clip is
// replaced, since both use the same dictionary key.
bool setReferenceClip(Database& db, BlockReference& ref, const Extents3d& rect) {
    BlockTableRecord* block = db.block(ref.name);
    if (!block || !rect.valid()) return false;
    Dictionary* filters = filterDictionary(db, ref, true);
    if (!filters) return false;
    auto f = std::make_unique<SpatialFilter>();
    f->points = {{rect.min.x, rect.min.y, 0}, {rect.max.x, rect.max.y, 0}};
    // Freezes the placement the reference has now. referenceClipBox multiplies it with the current
    // placement, so a reference moved later takes its clip along.
    f->inverseInsert = inverse(ref.transformFor(block->basePoint));
    if (Handle old = filters->find("SPATIAL")) db.erase(old);
    db.addToDictionary(filters, "SPATIAL", std::move(f));
    return true;
}

bool removeReferenceClip(Database& db, BlockReference& ref) {
    Dictionary* filters = filterDictionary(db, ref, false);
    Handle h = filters ? filters->find("SPATIAL") : 0;
    if (!h) return false;
    db.erase(h);
    return true;
}

// Only looks and creates nothing. An erased filter or one without points counts as no clip.
const SpatialFilter* referenceClip(const Database& db, const BlockReference& ref) {
    auto* ext = db.get<Dictionary>(ref.extensionDictionary);
    auto* filters = ext ? db.get<Dictionary>(ext->find("ACAD_FILTER")) : nullptr;
    auto* f = filters ? db.get<SpatialFilter>(filters->find("SPATIAL")) : nullptr;
    return f && !f->erased && !f->points.empty() ? f : nullptr;
}

// Gives the box around the clip after m, or nothing when the reference has no clip or its block is
// missing.
std::optional<Extents3d> referenceClipBox(const Database& db, const BlockReference& ref, const Matrix3d& m) {
    const SpatialFilter* f = referenceClip(db, ref);
    BlockTableRecord* block = f ? db.block(ref.name) : nullptr;
    if (!block) return std::nullopt;
    std::vector<Point3d> pts = f->points;
    // Two points stand for a rectangle, and all four corners are needed once it is turned. For (0,
    // 0) and (4, 2) turned by 45 degrees the given corners span x from 0 to 1.41, but the other
    // two reach from -1.41 to 2.83.
    if (pts.size() == 2) pts = {pts[0], {pts[1].x, pts[0].y, 0}, pts[1], {pts[0].x, pts[1].y, 0}};
    // Applied from right to left: back into the block by the placement at clipping time, out again
    // by the present one, then m. For a reference that has not moved the first two cancel out.
    const Matrix3d toWorld = m * ref.transformFor(block->basePoint) * f->inverseInsert;
    Extents3d box;
    for (const Point3d& p : pts) box.add(toWorld.apply(p));
    return box;
}

// ---- images

Point3d imagePixelToWorld(const RasterImage& image, const Point3d& pixel) {
    // Whole numbers are pixel centres, hence the half, and rows count against the direction of v.
    // In an image 100 pixels high, pixel (0, 0) lies at u * 0.5 + v * 99.5 from the position.
    return image.position + image.u * (pixel.x + 0.5) + image.v * (image.imageSize.y - (pixel.y + 0.5));
}

Point3d imageWorldToPixel(const RasterImage& image, const Point3d& world) {
    // Solve position + u*a + v*b = world in the image's plane.
    const Vector3d d = world - image.position;
    // Dot products with u and v make two equations in a and b. They hold for u and v that are not
    // perpendicular, and a part of d at right angles to the plane drops out.
    const double uu = image.u.dot(image.u), uv = image.u.dot(image.v), vv = image.v.dot(image.v);
    const double du = d.dot(image.u), dv = d.dot(image.v);
    const double det = uu * vv - uv * uv;
    // Zero when u and v are parallel or one has no length; no pixel can be found then and a
    // default point is returned.
    if (det == 0) return {};
    const double a = (du * vv - dv * uv) / det, b = (dv * uu - du * uv) / det;
    // Undoes the half pixel and the row order of imagePixelToWorld: with a height of 100, b = 99.5
    // gives row 0.
    return {a - 0.5, image.imageSize.y - b - 0.5, 0};
}

std::vector<Point3d> wholeImageBoundary(const RasterImage& image) {
    // Outer edges, not centres: an image 100 pixels wide runs from -0.5 to 99.5.
    return {{-0.5, -0.5, 0}, {image.imageSize.x - 0.5, image.imageSize.y - 0.5, 0}};
}

void setImageClip(RasterImage& image, const Extents3d& rect) {
    // Rows run against v, so the lower world corner usually has the larger pixel y; the corners
    // are sorted again before they are stored.
    Point3d a = imageWorldToPixel(image, rect.min), b = imageWorldToPixel(image, rect.max);
    image.clipVertices = {{std::min(a.x, b.x), std::min(a.y, b.y), 0}, {std::max(a.x, b.x), std::max(a.y, b.y), 0}};
    image.clipType = 1;
    image.clipping = 1;
    image.display |= 4;  // show clipped
}

void resetImageClip(RasterImage& image) {
    image.clipVertices.clear();
    image.clipType = 1;
}

// ---- viewports

Extents3d viewportModelWindow(const Viewport& vp) {
    // The width follows from the viewport's shape on paper: a view height of 50 in a viewport of
    // 200 by 100 shows a width of 100. A viewport without height gets a window of zero width.
    const double h = vp.viewHeight;
    const double w = vp.height != 0 ? h * vp.width / vp.height : 0;
    Extents3d e;
    e.add({vp.viewCenter.x - w * 0.5, vp.viewCenter.y - h * 0.5, 0});
    e.add({vp.viewCenter.x + w * 0.5, vp.viewCenter.y + h * 0.5, 0});
    return e;
}

void setViewportRect(Viewport& vp, const Extents3d& rect) {
    // Paper units per model unit stay, so the model keeps its place on the sheet.
    const double scale = vp.viewHeight != 0 ? vp.height / vp.viewHeight : 1;
    const Point3d center{(rect.min.x + rect.max.x) * 0.5, (rect.min.y + rect.max.y) * 0.5, vp.center.z};
    // Must run before vp.center is overwritten, as it needs the old centre. With a height of 100
    // showing 200 model units the scale is 0.5, so a centre moved by 10 on paper moves the view
    // centre by 20.
    if (scale != 0) {
        vp.viewCenter = {vp.viewCenter.x + (center.x - vp.center.x) / scale,
                         vp.viewCenter.y + (center.y - vp.center.y) / scale, 0};
    }
    vp.center = center;
    vp.width = rect.max.x - rect.min.x;
    vp.height = rect.max.y - rect.min.y;
    if (scale != 0) vp.viewHeight = vp.height / scale;
}

namespace {
constexpr int kNonRectangularClip = 65536;
}

// A polygon of fewer than three points is refused before anything changes. An earlier clip is
// deleted first, which also sets the viewport's rectangle to that boundary's extents. The new
// boundary is a closed polyline in the viewport's own block and layer.
bool clipViewport(Database& db, Viewport& vp, const std::vector<Point3d>& polygon) {
    auto* block = db.get<BlockTableRecord>(vp.owner);
    if (!block || polygon.size() < 3) return false;
    if (vp.clipBoundary) deleteViewportClip(db, vp);
    auto pl = std::make_unique<LwPolyline>();
    pl->layer = vp.layer;
    for (const Point3d& p : polygon) pl->points.push_back({p.x, p.y});
    pl->setClosed(true);
    Entity* stored = db.appendEntity(block, std::move(pl));
    vp.clipBoundary = stored->handle;
    vp.flags |= kNonRectangularClip;
    return true;
}

bool deleteViewportClip(Database& db, Viewport& vp) {
    auto* boundary = db.get<Entity>(vp.clipBoundary);
    if (!boundary) return false;
    // Done while the boundary still exists, since its extents become the viewport's plain
    // rectangle.
    if (auto box = geometricExtents(db, *boundary)) setViewportRect(vp, *box);
    vp.clipBoundary = 0;
    vp.flags &= ~kNonRectangularClip;
    db.erase(boundary->handle);
    return true;
}

}  // namespace cad
