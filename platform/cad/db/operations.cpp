/*
 * Copies entities between databases, breaks them into simpler ones, moves them, and tells how they
 * lie to a window or a pick point. Copying runs through Copier, whose handle map is shared by the
 * nested copies of blocks. Window tests, picking and the extents of raw entities end in the probe
 * functions, which hand outlines to a PickProbe as points, chains and areas and follow blocks
 * recursively, multiplying the transforms. A WalkBudget goes along to limit such walks, and one
 * cut short is noted on the database. Raw entities take paths of their own that read group codes.
 */
#include "cad/operations.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>

#include "cad/block_walk.h"
#include "cad/dxf.h"
#include "cad/references.h"

namespace cad {
namespace {

// The cast to unsigned char matters: toupper is undefined for the negative values a plain char can
// hold.
std::string upper(std::string_view s) {
    std::string u(s);
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

// Copier does not bring these names along as records.
bool builtinLinetype(std::string_view n) {
    return sameName(n, "ByLayer") || sameName(n, "ByBlock") || sameName(n, "Continuous");
}

// Any name not listed counts as a block record, so it is meant for table records alone.
TableKind kindOfRecord(const DbObject& o) {
    std::string_view n = o.dxfName();
    if (n == "LAYER") return TableKind::Layer;
    if (n == "LTYPE") return TableKind::LineType;
    if (n == "STYLE") return TableKind::Style;
    if (n == "APPID") return TableKind::AppId;
    if (n == "DIMSTYLE") return TableKind::DimStyle;
    if (n == "VPORT") return TableKind::VPort;
    if (n == "VIEW") return TableKind::View;
    if (n == "UCS") return TableKind::Ucs;
    return TableKind::BlockRecord;
}

// Copies objects of one database into another: new handles, references
// remapped, table records and blocks they name brought along by name (a
// record the target already has keeps its definition there).
class Copier {
public:
    Copier(const Database& src, Database& dst) : src_(src), dst_(dst) {}

    // Works in three passes. The first gives each object to be copied its new handle, the second
    // brings over the layers, styles and blocks they name, and the third clones. With the handles
    // fixed beforehand, objects may refer to each other in any order, cycles included.
    std::vector<Handle> copyEntities(const std::vector<Handle>& roots, BlockTableRecord* target) {
        std::vector<Handle> order, rootList;
        for (Handle h : roots) {
            DbObject* o = src_.object(h);
            if (!o || !o->isEntity() || map_.count(h)) continue;
            rootList.push_back(h);
            collect(h, order);
        }
        // Must come before the cloning, since translate finds a table record by its name in the
        // target and would otherwise turn the reference into 0.
        for (Handle h : order) dependencies(*src_.object(h));
        std::set<Handle> isRoot(rootList.begin(), rootList.end());
        for (Handle h : order) {
            DbObject* o = src_.object(h);
            std::unique_ptr<DbObject> c = o->clone();
            c->remapAllHandles([&](Handle& x) { x = translate(x); });
            // A root goes into the target block. Anything else keeps its owner, which the
            // remapping has just turned into the new handle.
            Handle owner = isRoot.count(h) ? target->handle : c->owner;
            // The flag follows the block copied into, since a root may come from paper space and
            // land in model space.
            if (auto* e = kindCast<Entity>(c.get()); e && isRoot.count(h)) e->paperSpace = target->isPaperSpace() ? 1 : 0;
            // Added under the handle reserved in the first pass, because other copies may refer to
            // it already.
            DbObject* added = dst_.add(std::move(c), owner, map_[h]);
            if (auto* def = kindCast<ImageDefinition>(added)) placeImageDefinition(*def, *o);
        }
        std::vector<Handle> out;
        for (Handle h : rootList) {
            target->entities.push_back(map_[h]);
            out.push_back(map_[h]);
        }
        return out;
    }

    void copyApps(const DbObject& o) {
        for (const Group& g : o.xdata) {
            if (g.code == 1001 && !g.value.empty()) dst_.registerApp(g.value);
        }
    }

private:
    // Follows owned and referenced objects in depth. Table records are left out, as they are
    // matched by name instead, and so is the dictionary of named objects, which would pull in far
    // more than was asked for.
    void collect(Handle h, std::vector<Handle>& order) {
        if (!h || map_.count(h)) return;
        DbObject* o = src_.object(h);
        if (!o || kindCast<SymbolTableRecord>(o) || kindCast<SymbolTable>(o)) return;
        if (o->handle == src_.namedObjectsHandle()) return;
        // Entered before going deeper, so that a cycle of references stops at the test on the
        // first line.
        map_[h] = dst_.newHandle();
        order.push_back(h);
        std::vector<Handle> more;
        o->ownedObjects(more);
        o->referencedObjects(more);
        if (o->extensionDictionary) more.push_back(o->extensionDictionary);
        if (auto* d = kindCast<Dictionary>(o)) {
            // Here the entries are followed whoever owns them, while ownedObjects reports just
            // those that name the dictionary as owner.
            for (auto& e : d->entries) more.push_back(e.second);
        }
        for (Handle m : more) collect(m, order);
    }

    // Copied objects go by the map, table records by name: a layer with handle 2A here and a layer
    // of the same name with handle 91 in the target turn 2A into 91. Whatever has no counterpart
    // becomes 0.
    Handle translate(Handle h) {
        if (!h) return 0;
        if (auto it = map_.find(h); it != map_.end()) return it->second;
        DbObject* o = src_.object(h);
        if (auto* rec = kindCast<SymbolTableRecord>(o)) {
            TableKind k = kindOfRecord(*rec);
            if (SymbolTableRecord* d = dst_.findRecord(k, rec->name)) return d->handle;
        }
        return 0;
    }

    // Brings one named record over unless the target has that name already; its definition then
    // stays, even where it differs.
    void record(TableKind k, std::string_view name) {
        if (name.empty() || dst_.findRecord(k, name)) return;
        SymbolTableRecord* s = src_.findRecord(k, name);
        if (!s) return;
        std::unique_ptr<DbObject> c = s->clone();
        // The record travels alone: its reactors and extension dictionary are not collected, so
        // links to them are dropped.
        c->reactors.clear();
        c->extensionDictionary = 0;
        auto* rec = static_cast<SymbolTableRecord*>(c.release());
        std::unique_ptr<SymbolTableRecord> r(rec);
        if (auto* l = kindCast<LayerTableRecord>(rec)) {
            l->plotStyle = 0;
            // A layer names its linetype by text, so that record has to be brought over
            // separately.
            if (!builtinLinetype(l->linetype)) record(TableKind::LineType, l->linetype);
        }
        if (auto* lt = kindCast<LinetypeTableRecord>(rec)) {
            // A complex linetype's shapes and texts name a text style.
            for (auto& e : lt->elements) {
                for (Group& g : e.more) {
                    if (g.code == 340) {
                        if (auto* st = kindCast<TextStyleTableRecord>(src_.object(g.asHandle()))) {
                            record(TableKind::Style, st->name);
                            if (SymbolTableRecord* d = dst_.findRecord(TableKind::Style, st->name))
                                g.value = handleToString(d->handle);
                        }
                    }
                }
            }
        }
        copyApps(*rec);
        rec->remapAllHandles([&](Handle& x) { x = translate(x); });
        // Added last, after the linetype or text styles it needs have been brought over.
        dst_.addRecord(k, std::move(r));
    }

    // Modelled entities give their names through members, raw ones through group codes: 8 for the
    // layer, 6 for the linetype, 7 for the text style.
    void dependencies(const DbObject& o) {
        copyApps(o);
        if (auto* raw = kindCast<const RawObject>(&o)) {
            if (o.isEntity()) record(TableKind::Layer, rawLayer(*raw));
            for (const Group& g : raw->groups) {
                if (g.code == 6 && !builtinLinetype(g.value)) record(TableKind::LineType, g.value);
                if (g.code == 7) record(TableKind::Style, g.value);
                // Codes 3 and 2 name a dimension style and a picture block only in a dimension;
                // elsewhere they can hold other text.
                if (g.code == 3 && upper(o.dxfName()) == "DIMENSION") record(TableKind::DimStyle, g.value);
                if (g.code == 2 && upper(o.dxfName()) == "DIMENSION") copyBlock(g.value);
            }
            return;
        }
        auto* e = kindCast<const Entity>(&o);
        if (!e) return;
        record(TableKind::Layer, e->layer);
        if (!builtinLinetype(e->linetype)) record(TableKind::LineType, e->linetype);
        if (auto* t = kindCast<const Text>(e)) record(TableKind::Style, t->style);
        if (auto* m = kindCast<const MText>(e)) record(TableKind::Style, m->style);
        if (auto* r = kindCast<const BlockReference>(e)) copyBlock(r->name);
    }

    // A block the target already has is kept, so copied references then show the target's
    // definition. Layout blocks are not brought over this way.
    void copyBlock(const std::string& name) {
        if (name.empty() || dst_.block(name) || copying_.count(upper(name))) return;
        BlockTableRecord* s = src_.block(name);
        if (!s || s->isLayout()) return;
        copying_.insert(upper(name));
        // The block is in the target before its contents are copied, so a reference inside it back
        // to the same name ends at the first test.
        BlockTableRecord* d = dst_.addBlock(name);
        d->flags = s->flags;
        d->basePoint = s->basePoint;
        d->xrefPath = s->xrefPath;
        d->xrefContentLoaded = s->xrefContentLoaded;
        d->xrefUnloaded = s->xrefUnloaded;
        d->description = s->description;
        d->beginLayer = s->beginLayer;
        d->xdata = s->xdata;
        copyApps(*s);
        record(TableKind::Layer, s->beginLayer);
        // Runs while the outer copy is still in its second pass; the shared map keeps an object
        // met by both from being copied twice.
        copyEntities(s->entities, d);
    }

    void placeImageDefinition(ImageDefinition& def, const DbObject& srcDef) {
        // The definition lives in the image dictionary under the key it had.
        std::string key = "IMAGE";
        if (auto* sd = src_.get<Dictionary>(srcDef.owner)) {
            for (auto& e : sd->entries) {
                if (e.second == srcDef.handle) key = e.first;
            }
        }
        Dictionary* dict = dst_.subDictionary(dst_.namedObjects(), "ACAD_IMAGE_DICT");
        std::string k = key;
        // A key in use gets a number: LOGO, then LOGO_1, then LOGO_2. find returns 0 for a free
        // key, which ends the loop.
        for (int n = 1; dict->find(k); ++n) k = key + "_" + std::to_string(n);
        // The copy's owner was remapped from the source, so it is set to the dictionary that now
        // lists it.
        def.owner = dict->handle;
        dict->set(k, def.handle);
    }

    const Database& src_;
    Database& dst_;
    std::unordered_map<Handle, Handle> map_;
    std::set<std::string> copying_;
};

// The settings a partial wblock carries over; other variables keep the values of a new database.
const char* kCopiedHeader[] = {"$INSUNITS", "$LUNITS", "$LUPREC", "$AUNITS", "$AUPREC", "$MEASUREMENT",
                               "$LTSCALE", "$TEXTSIZE", "$DIMSCALE", "$PDMODE", "$PDSIZE"};

}  // namespace

// Builds a new database from the chosen entities. Coordinates are not shifted: base is just
// recorded as the insertion base. Ids that lead to no entity are passed over.
std::unique_ptr<Database> wblock(const Database& src, const std::vector<ObjectId>& ids, const Point3d& base) {
    auto dst = std::make_unique<Database>();
    for (const char* name : kCopiedHeader) {
        if (const HeaderVariable* v = src.headerVariable(name)) dst->setHeader(name, v->groups);
    }
    dst->setInsertionBase(base);
    std::vector<Handle> roots;
    for (ObjectId id : ids) {
        DbObject* o = src.object(id);
        if (!o || !o->isEntity()) continue;
        // Attributes and vertices go with their owner, not on their own.
        if (src.get<BlockTableRecord>(o->owner) == nullptr) continue;
        roots.push_back(o->handle);
    }
    Copier c(src, *dst);
    c.copyEntities(roots, dst->modelSpace());
    return dst;
}

std::unique_ptr<Database> wblock(const Database& src) { return src.clone(); }

// Takes the model space of src alone. Its insertion base becomes the block's base point. Null when
// the name is empty or taken, or when src has no model space, and dst is then unchanged.
BlockTableRecord* insertAsBlock(Database& dst, const Database& src, const std::string& name) {
    if (name.empty() || dst.block(name)) return nullptr;
    BlockTableRecord* ms = src.modelSpace();
    if (!ms) return nullptr;
    std::vector<Handle> roots = ms->entities;
    BlockTableRecord* blk = dst.addBlock(name);
    blk->basePoint = src.insertionBase();
    Copier c(src, dst);
    c.copyEntities(roots, blk);
    return blk;
}

BlockTableRecord* insertFileAsBlock(Database& dst, const std::string& path, const std::string& name) {
    std::unique_ptr<Database> src = readDxfFile(path);
    return insertAsBlock(dst, *src, name);
}

namespace {

// A copy detached from the database: with handle and owner 0 it can be added as a new object, and
// it does not share the original's reactors or extension dictionary.
std::unique_ptr<Entity> cloneEntity(const Entity& e) {
    std::unique_ptr<DbObject> c = e.clone();
    c->handle = 0;
    c->owner = 0;
    c->reactors.clear();
    c->extensionDictionary = 0;
    return std::unique_ptr<Entity>(static_cast<Entity*>(c.release()));
}

// Adds one set of pieces to out for each cell of the reference's array, a plain reference being an
// array of 1 by 1. Nested references come out as references; they are not exploded further.
void explodeReference(const Database& db, const BlockReference& ref, std::vector<std::unique_ptr<Entity>>& out,
                      WalkBudget& budget) {
    BlockTableRecord* blk = db.block(ref.name);
    BlockStep step{budget, blk};
    // blk is used below without a test of its own, so the step has to be false for a missing
    // block.
    if (!step) return;
    Matrix3d base = ref.transformFor(blk->basePoint);
    for (int r = 0; r < std::max(1, ref.rows) && budget.take(); ++r) {
        for (int c = 0; c < std::max(1, ref.columns) && budget.take(); ++c) {
            // The array runs along the reference's turned axes: at a quarter turn a column spacing
            // of 10 puts the second column at (0, 10).
            Vector3d off = Matrix3d::rotation(ref.rotation).applyVector({c * ref.columnSpacing, r * ref.rowSpacing, 0});
            // Read from the right: the block is placed first, then shifted to its cell.
            Matrix3d m = Matrix3d::translation(off) * base;
            for (Handle h : blk->entities) {
                auto* e = db.get<Entity>(h);
                if (!e || !budget.take()) continue;
                std::unique_ptr<Entity> piece = cloneEntity(*e);
                if (auto* pl = kindCast<Polyline2d>(piece.get())) {
                    // The cloned handles name the vertices of the original, so they are dropped
                    // and moved copies go into pending.
                    pl->vertices.clear();
                    pl->seqend = 0;
                    for (Vertex2d* v : db.vertices(*static_cast<const Polyline2d*>(e))) {
                        std::unique_ptr<Entity> vc = cloneEntity(*v);
                        auto* vx = static_cast<Vertex2d*>(vc.get());
                        vx->position = m.apply(vx->position);
                        // Widths are lengths, so they take the scale factor but no direction.
                        vx->startWidth *= m.scaleFactor();
                        vx->endWidth *= m.scaleFactor();
                        pl->pending.push_back(std::shared_ptr<Entity>(std::move(vc)));
                    }
                } else if (auto* br = kindCast<BlockReference>(piece.get())) {
                    // Treated like the vertices above: the attribute handles belong to the
                    // original, and the moved copies wait in pending.
                    br->attributes.clear();
                    br->seqend = 0;
                    for (Attribute* a : db.attributes(*static_cast<const BlockReference*>(e))) {
                        std::unique_ptr<Entity> ac = cloneEntity(*a);
                        ac->transformBy(m);
                        br->pending.push_back(std::shared_ptr<Entity>(std::move(ac)));
                    }
                }
                // A piece that cannot follow the transform (a circle under a
                // non-uniform scale) is left out.
                if (!piece->transformBy(m)) continue;
                out.push_back(std::move(piece));
            }
        }
    }
}

}  // namespace

// Returns the pieces without adding them to the database or erasing the original. Block references
// and multiline texts can be broken up; for anything else the result is empty.
std::vector<std::unique_ptr<Entity>> explode(const Database& db, ObjectId id, WalkBudget* budget) {
    std::vector<std::unique_ptr<Entity>> out;
    auto* e = db.get<Entity>(id);
    if (!e) return out;
    if (auto* ref = kindCast<BlockReference>(e)) {
        WalkBudget own;
        // A caller exploding several entities can pass one budget for the lot; without one, this
        // call has its own.
        WalkBudget& b = budget ? *budget : own;
        b.beginEntity();
        explodeReference(db, *ref, out, b);
        if (b.cut()) db.noteWalkCut();
    } else if (auto* mt = kindCast<MText>(e)) {
        // One Text for each laid-out line, taking position and width factor from the line and the
        // other properties from the MText.
        for (const MText::Line& l : mt->layoutLines()) {
            auto t = std::make_unique<Text>();
            t->layer = mt->layer;
            t->linetype = mt->linetype;
            t->color = mt->color;
            t->lineweight = mt->lineweight;
            t->linetypeScale = mt->linetypeScale;
            t->paperSpace = mt->paperSpace;
            t->layout = mt->layout;
            t->position = l.position;
            t->height = mt->height;
            t->text = l.text;
            t->widthFactor = l.widthFactor;
            t->rotation = mt->directionAngle();
            t->style = mt->style;
            t->normal = mt->normal;
            out.push_back(std::move(t));
        }
    }
    return out;
}

namespace {

// The first group of that code wins; a pointer to it stays good only while the group list is not
// changed.
const Group* rawGroup(const RawObject& o, int code) {
    for (const Group& g : o.groups)
        if (g.code == code) return &g;
    return nullptr;
}

// def stands in for a missing group only; a group whose text is no number reads as 0.
double rawReal(const RawObject& o, int code, double def = 0) {
    const Group* g = rawGroup(o, code);
    return g ? std::atof(g->value.c_str()) : def;
}

// The groups of a raw entity that are directions, not places: they turn
// with the entity but do not move.
bool rawVector(std::string_view type, int code) {
    // Moving an ellipse by (5, 0) shifts its center, code 10, but must leave code 11, the major
    // axis measured from that center.
    if (type == "ELLIPSE" || type == "XLINE" || type == "RAY") return code == 11;
    if (type == "WIPEOUT" || type == "IMAGE") return code == 11 || code == 12;
    if (type == "MLINE") return code == 12 || code == 13;
    return false;
}

bool transformRaw(Database& db, RawObject& o, const Matrix3d& m) {
    // Its groups hold no more than points and directions: a transform that
    // keeps shapes (a move, a turn, an even scale) is all it can follow, in
    // the world's own plane.
    if (!m.isUniformInPlane()) return false;
    // Refuses a normal other than (0, 0, 1). Its z is enough to test, as a unit vector with z = 1
    // has no x or y. Both refusals come before the first write, so a refused entity is unchanged.
    for (const Group& g : o.groups)
        if (g.code == 230 && std::fabs(g.asReal() - 1) > 1e-12) return false;
    const std::string_view type = o.dxfName();
    std::vector<Group>& gs = o.groups;
    for (size_t i = 0; i < gs.size(); ++i) {
        const int code = gs[i].code;
        // Codes 10 to 18 start a point, with y ten and z twenty higher. The y and z groups are
        // rewritten along with their x and then fall through this test.
        if (code < 10 || code > 18) continue;
        Point3d p{gs[i].asReal(), 0, 0};
        const bool hasY = i + 1 < gs.size() && gs[i + 1].code == code + 10;
        const bool hasZ = hasY && i + 2 < gs.size() && gs[i + 2].code == code + 20;
        if (hasY) p.y = gs[i + 1].asReal();
        if (hasZ) p.z = gs[i + 2].asReal();
        // Directions are turned and scaled but not moved.
        const Point3d q = rawVector(type, code) ? m.applyVector(p) : m.apply(p);
        gs[i] = Group::real(code, q.x);
        if (hasY) gs[i + 1] = Group::real(code + 10, q.y);
        if (hasZ) gs[i + 2] = Group::real(code + 20, q.z);
    }
    // A dimension's picture is its own block, in the drawing's coordinates.
    if (type == "DIMENSION") {
        const Group* name = rawGroup(o, 2);
        // The loop runs over a copy of the handle list, so it does not depend on the block's own
        // list while the pieces are transformed.
        if (BlockTableRecord* blk = name ? db.block(name->value) : nullptr)
            for (Handle h : std::vector<Handle>(blk->entities)) transformEntity(db, db.idOf(h), m);
    }
    return true;
}

}  // namespace

// False when the id is no entity or the entity cannot follow the transform.
bool transformEntity(Database& db, ObjectId id, const Matrix3d& m) {
    if (auto* raw = db.get<RawObject>(id)) return raw->isEntity() && transformRaw(db, *raw, m);
    auto* e = db.get<Entity>(id);
    if (!e) return false;
    // Check first, so that a refused transform changes nothing.
    std::unique_ptr<DbObject> probe = e->clone();
    // The trial runs on a throwaway clone, since transformBy may already have changed members by
    // the time it returns false.
    if (!static_cast<Entity*>(probe.get())->transformBy(m)) return false;
    e->transformBy(m);
    if (auto* ref = kindCast<BlockReference>(e)) {
        // Attributes and vertices are objects of their own in the database, so the transform of
        // their owner does not reach them.
        for (Attribute* a : db.attributes(*ref)) a->transformBy(m);
    } else if (auto* pl = kindCast<Polyline2d>(e)) {
        double s = m.scaleFactor();
        for (Vertex2d* v : db.vertices(*pl)) {
            v->position = m.apply(v->position);
            v->startWidth *= s;
            v->endWidth *= s;
        }
    }
    return true;
}

// The box may cover only part of an entity when the budget runs out; the database is then told of
// the cut. Without a budget from the caller the walk gets its own.
std::optional<Extents3d> geometricExtents(const Database& db, const Entity& e, WalkBudget* budget) {
    WalkBudget own;
    WalkBudget& b = budget ? *budget : own;
    b.beginEntity();
    auto x = extentsUnder(db, e, Matrix3d(), b);
    if (b.cut()) db.noteWalkCut();
    return x;
}

std::optional<Extents3d> geometricExtents(const Database& db, ObjectId id, WalkBudget* budget) {
    if (auto* raw = db.get<RawObject>(id)) {
        // Its walk (a dimension's picture block) is its own, as an entity's is.
        WalkBudget own;
        WalkBudget& b = budget ? *budget : own;
        b.beginEntity();
        auto x = rawExtents(db, *raw, &b);
        if (b.cut()) db.noteWalkCut();
        return x;
    }
    auto* e = db.get<Entity>(id);
    if (!e) return std::nullopt;
    return geometricExtents(db, *e, budget);
}

namespace {

bool meetsGeometry(const Database& db, const DbObject& o, const Extents3d& window, WalkBudget& walk);

// Whether p lies outside the window (inside it: 1) by more than rounding, in x and y.
int sideOf(const Extents3d& window, const Point3d& p) {
    // The slack grows with the coordinates: around 1,000,000 it is about 0.001. A point nearer to
    // the border than that gives 0, neither side, and testWindow then decides nothing from it.
    const double slack = 1e-9 * (1 + std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(window.min.x),
                                               std::fabs(window.min.y), std::fabs(window.max.x), std::fabs(window.max.y)}));
    if (p.x < window.min.x - slack || p.x > window.max.x + slack || p.y < window.min.y - slack ||
        p.y > window.max.y + slack)
        return -1;
    if (p.x > window.min.x + slack && p.x < window.max.x - slack && p.y > window.min.y + slack &&
        p.y < window.max.y - slack)
        return 1;
    return 0;
}

}  // namespace

// Goes from cheap tests to costly ones: a single point of a reference, the box, an exact box, and
// last the geometry itself. With crossing false the whole box must lie inside the window. open,
// when given, reports that a walk cut short left the answer undecided.
bool testWindow(const Database& db, const DbObject& o, const Extents3d& window, bool crossing, WalkBudget& walk,
                bool* open) {
    if (auto* raw = kindCast<const RawObject>(&o)) {
        // This path does not write open, so the caller sets it to false beforehand.
        std::optional<Extents3d> x = rawExtents(db, *raw, &walk);
        if (!x || !window.intersects(*x)) return false;
        if (window.contains(*x)) return true;
        return crossing && meetsGeometry(db, o, window, walk);
    }
    auto* entity = kindCast<const Entity>(&o);
    if (!entity) return false;
    const Entity& e = *entity;
    // A point of a reference outside the window keeps it out of a window
    // selection, one inside puts it in a crossing one: its block is not walked.
    if (auto* ref = kindCast<const BlockReference>(&e); ref && window.valid()) {
        if (std::optional<Point3d> w = referenceWitness(db, *ref, walk)) {
            const int side = sideOf(window, *w);
            if ((crossing && side == 1) || (!crossing && side == -1)) {
                if (open) *open = false;
                return crossing;
            }
        }
    }
    // The walk is shared between entities, so a mark left by an earlier one is cleared before the
    // box is taken.
    walk.loose = false;
    std::optional<Extents3d> x = geometricExtents(db, e, &walk);
    // A box taken from the block's box can be larger than what the
    // reference shows: where it straddles the window the contents decide.
    if (x && walk.loose && window.intersects(*x) && !window.contains(*x)) {
        // Switched on for this one pass and off again, so that the next entity starts with the
        // cheap box.
        walk.exact = true;
        x = geometricExtents(db, e, &walk);
        walk.exact = false;
    }
    walk.loose = false;
    bool in = x && (crossing ? window.intersects(*x) : window.contains(*x));
    // A crossing takes what its box meets of the entity itself, not of the
    // entity's box: a box inside a rectangle's border meets none of it.
    if (in && crossing && !window.contains(*x)) in = meetsGeometry(db, e, window, walk);
    // What a walk cut short saw is part of the entity: it is outside a
    // window it leaves and meets one it meets; the rest is open. A cycle
    // leaves nothing out that could be walked.
    if (open) *open = walk.entityShort() && (crossing ? !in : (in || !x));
    return in;
}

namespace {

// One budget serves the whole block. An entity can land in both lists: in a window selection, what
// was seen of it may lie inside while the rest is open.
std::vector<ObjectId> entitiesBy(const Database& db, const BlockTableRecord& block, const Extents3d& window,
                                 bool crossing, std::vector<ObjectId>* open) {
    std::vector<ObjectId> out;
    WalkBudget walk;
    for (Handle h : block.entities) {
        // Those kept as read (an ellipse, a dimension) are entities of the block too.
        const DbObject* e = db.object(h);
        if (!e || !e->isEntity() || !(kindCast<Entity>(e) || kindCast<RawObject>(e)) || (crossing && e->erased)) continue;
        // Fresh for each entity, because testWindow does not set it on each of its paths.
        bool undecided = false;
        if (testWindow(db, *e, window, crossing, walk, &undecided)) out.push_back(e->id());
        if (undecided && open) open->push_back(e->id());
    }
    return out;
}

}  // namespace

// Takes what lies wholly inside the window.
std::vector<ObjectId> entitiesInside(const Database& db, const BlockTableRecord& block, const Extents3d& window,
                                     std::vector<ObjectId>* open) {
    return entitiesBy(db, block, window, false, open);
}

// Takes what the window touches as well as what it contains.
std::vector<ObjectId> entitiesCrossing(const Database& db, const BlockTableRecord& block, const Extents3d& window,
                                       std::vector<ObjectId>* open) {
    return entitiesBy(db, block, window, true, open);
}

namespace {

// The sign of sweep gives the direction, negative running clockwise. With first false the start
// point is left out, for a caller that has already put it in.
void arcInto(std::vector<Point3d>& out, const Point3d& c, double r, double a0, double sweep, const Matrix3d& m,
             const PickProbe& probe, bool first = true) {
    // Chords short enough under the largest scale the transform gives.
    const double scale = std::max({m.applyVector({1, 0, 0}).length(), m.applyVector({0, 1, 0}).length(), 1e-12});
    const int n = probe.arcSegments(r * scale, sweep);
    // n chords need n + 1 points: half a turn in 4 chords gives 0, 45, 90, 135 and 180 degrees.
    for (int k = first ? 0 : 1; k <= n; ++k) {
        const double a = a0 + sweep * k / n;
        out.push_back(m.apply({c.x + r * std::cos(a), c.y + r * std::sin(a), c.z}));
    }
}

// Points (under m) of a polyline segment from a to b with a bulge, b included.
void bulgeInto(std::vector<Point3d>& out, const Point3d& a, const Point3d& b, double bulge, const Matrix3d& m,
               const PickProbe& probe) {
    const Vector3d chord = b - a;
    const double d = std::hypot(chord.x, chord.y);
    // Without a bulge the segment is straight; without a chord there is no direction to set the
    // center from, and the division below would fail.
    if (std::abs(bulge) < 1e-9 || d < 1e-12) {
        out.push_back(m.apply(b));
        return;
    }
    const Vector3d n{-chord.y / d, chord.x / d, 0};
    // The signed distance from the middle of the chord to the center, along its left normal. From
    // (0, 0) to (2, 0), a bulge of 0.5 gives h = 0.75, center (1, 0.75) and radius 1.25; a bulge
    // of 1 gives h = 0, a half circle. A negative bulge puts the center on the right.
    const double h = d / 2 * (1 - bulge * bulge) / (2 * bulge);
    const Point3d c = (a + b) * 0.5 + n * h;
    const double r = std::hypot(a.x - c.x, a.y - c.y);
    // A bulge is the tangent of a quarter of the swept angle, hence the factor 4.
    arcInto(out, {c.x, c.y, a.z}, r, std::atan2(a.y - c.y, a.x - c.x), 4 * std::atan(bulge), m, probe, false);
    // The end computed from the angle is off by rounding; putting b itself in its place lets the
    // next segment join exactly.
    out.back() = m.apply(b);
}

struct PickVertex {
    Point3d p;
    double width = 0, bulge = 0;
};

// A polyline as drawn: a thin curve, or a band where a segment has width.
void probePolyline(PickProbe& probe, const std::vector<PickVertex>& vs, bool closed, const Matrix3d& m) {
    // Each segment is probed on its own, because its width and bulge come from the vertex it
    // starts at.
    if (vs.empty()) return;
    const double scale = m.scaleFactor();
    // A closed one of two points (a donut) closes with its second arc.
    const size_t segs = closed && vs.size() > 1 ? vs.size() : vs.size() - 1;
    if (segs == 0) probe.point(m.apply(vs[0].p));
    for (size_t i = 0; i < segs; ++i) {
        const PickVertex& a = vs[i];
        // The index wraps, so a closed line of 3 vertices has 3 segments, the last from vertex 2
        // to vertex 0.
        const PickVertex& b = vs[(i + 1) % vs.size()];
        std::vector<Point3d> pts{m.apply(a.p)};
        bulgeInto(pts, a.p, b.p, a.bulge, m, probe);
        // The probe is given half the width, measured after the transform.
        probe.chain(pts, false, a.width / 2 * scale);
    }
}

void textBox(PickProbe& probe, const std::array<Point3d, 4>& box, const Matrix3d& m) {
    probe.area({{m.apply(box[0]), m.apply(box[1]), m.apply(box[2]), m.apply(box[3])}});
}

// Declared ahead because a block holds entities and an entity may be a reference to another block.
void probeEntity(const Database& db, const Entity& e, const Matrix3d& m, PickProbe& probe, WalkBudget& walk);
void probeRaw(const Database& db, const RawObject& o, const Matrix3d& m, PickProbe& probe, WalkBudget& walk);

void probeBlock(const Database& db, const BlockTableRecord& blk, const Matrix3d& m, PickProbe& probe,
                WalkBudget& walk) {
    for (Handle h : blk.entities) {
        // Ends as soon as the probe has its hit or the budget is spent, since further entities
        // could not change a hit.
        if (probe.onIt() || !walk.take()) return;
        // Those kept as read (an ellipse, a leader) show through a reference too.
        const DbObject* o = db.object(h);
        if (auto* raw = kindCast<const RawObject>(o)) {
            if (raw->isEntity() && !raw->erased) probeRaw(db, *raw, m, probe, walk);
            continue;
        }
        auto* child = kindCast<const Entity>(o);
        // Definitions show in their block only, not through a reference.
        if (!child || child->erased || kindCast<AttributeDefinition>(child)) continue;
        probeEntity(db, *child, m, probe, walk);
    }
}

// Probes the block once for each cell of the array, then the attributes of the reference.
void probeReference(const Database& db, const BlockReference& ref, const Matrix3d& m, PickProbe& probe,
                    WalkBudget& walk) {
    BlockTableRecord* blk = db.block(ref.name);
    // A clip boundary hides what of the block lies outside it.
    const std::optional<Extents3d> clip = blk ? referenceClipBox(db, ref, m) : std::nullopt;
    const Extents3d& reach = probe.reach();
    // The clip box is compared with the reach of the probe: where they do not meet, the block is
    // skipped but the attributes are still probed.
    const bool shown = !clip || (reach.max.x >= clip->min.x && reach.min.x <= clip->max.x &&
                                 reach.max.y >= clip->min.y && reach.min.y <= clip->max.y);
    if (BlockStep step{walk, blk}; step && shown) {
        const Matrix3d ocs = m * ocsToWorld(ref.normal), base = ref.transformFor(blk->basePoint);
        for (int r = 0; r < std::max(1, ref.rows) && walk.take(); ++r) {
            for (int c = 0; c < std::max(1, ref.columns) && walk.take(); ++c) {
                const Vector3d off =
                    Matrix3d::rotation(ref.rotation).applyVector({c * ref.columnSpacing, r * ref.rowSpacing, 0});
                // Read from the right: place the block, shift it to its cell, turn it into the
                // plane of the reference's normal, then apply the outer transform.
                const Matrix3d cell = ocs * Matrix3d::translation(off) * base;
                // A cell whose box keeps clear of the point is passed by.
                if (ref.rows > 1 || ref.columns > 1) {
                    // Boxes are compared for arrays alone. If passFits says no, the cell is probed
                    // without that shortcut.
                    if (passFits(db, *blk, walk)) {
                        auto box = wholeBlockBox(db, *blk, cell, walk);
                        // A block without a box shows nothing that could be hit.
                        if (!box) continue;
                        const Extents3d x = movedBy(*box, cell);
                        if (reach.max.x < x.min.x || reach.min.x > x.max.x || reach.max.y < x.min.y ||
                            reach.min.y > x.max.y)
                            continue;
                    }
                }
                probeBlock(db, *blk, cell, probe, walk);
                if (probe.onIt()) return;
            }
        }
    }
    for (Handle h : ref.attributes) {
        auto* a = db.get<Attribute>(h);
        // Bit 1 marks an invisible attribute.
        if (!a || a->erased || (a->attFlags & 1)) continue;
        // Attributes hold their placed positions, so they take m and not the transform of a cell,
        // and are probed once however many cells there are.
        probeEntity(db, *a, m, probe, walk);
    }
}

// Draws a raw entity by its type name, reading the points and sizes from its groups. The transform
// m is applied to points as they are read, so what reaches the probe is in world coordinates.
void probeRaw(const Database& db, const RawObject& o, const Matrix3d& m, PickProbe& probe, WalkBudget& walk) {
    // A non-zero code 60 means that the entity is invisible.
    if (const Group* hidden = rawGroup(o, 60); hidden && hidden->asInt() != 0) return;
    const std::string_view type = o.dxfName();
    auto pt = [&](int code) { return m.apply({rawReal(o, code), rawReal(o, code + 10), rawReal(o, code + 20)}); };
    // Unlike pt, this does not apply m; the callers do so where they use the vector.
    auto vec = [&](int code) { return Vector3d{rawReal(o, code), rawReal(o, code + 10), rawReal(o, code + 20)}; };
    auto points = [&](int code) {
        std::vector<Point3d> out = rawPoints(o, code);
        for (Point3d& p : out) p = m.apply(p);
        return out;
    };
    if (type == "SOLID" || type == "TRACE") {
        // These types store their last two corners crossed over, so 13 comes before 12. For a
        // square stored as (0, 0), (1, 0), (0, 1), (1, 1) the stored order would draw a bow tie.
        probe.area({{pt(10), pt(11), pt(13), pt(12)}});
    } else if (type == "3DFACE") {
        // The corners of a face already go round in order, and its edges are probed rather than
        // its inside.
        probe.chain({pt(10), pt(11), pt(12), pt(13)}, true);
    } else if (type == "ELLIPSE") {
        const Point3d centre{rawReal(o, 10), rawReal(o, 20), rawReal(o, 30)};
        const Vector3d major = vec(11);
        const Vector3d n{rawReal(o, 210, 0), rawReal(o, 220, 0), rawReal(o, 230, 1)};
        // The minor axis stands square to the major one, shortened by the ratio in code 40: major
        // (4, 0, 0) and ratio 0.5 with normal z give (0, 2, 0).
        const Vector3d minor = n.normal().cross(major) * rawReal(o, 40, 1);
        const double t0 = rawReal(o, 41, 0);
        double sweep = rawReal(o, 42, 2 * kPi) - t0;
        // An end before the start runs through zero: from 5 to 1 the sweep is -4 + 6.283 = 2.283.
        // Equal parameters give a full turn.
        if (sweep <= 0) sweep += 2 * kPi;
        const int k = probe.arcSegments(major.length() * std::max(m.scaleFactor(), 1e-12), sweep);
        std::vector<Point3d> pts;
        for (int i = 0; i <= k; ++i) {
            const double t = t0 + sweep * i / k;
            pts.push_back(m.apply(centre + major * std::cos(t) + minor * std::sin(t)));
        }
        probe.chain(pts, false);
    } else if (type == "DIMENSION") {
        // A dimension is seen as its anonymous block.
        const Group* name = rawGroup(o, 2);
        BlockTableRecord* blk = name ? db.block(name->value) : nullptr;
        if (BlockStep step{walk, blk}) probeBlock(db, *blk, m, probe, walk);
    } else if (type == "LEADER") {
        probe.chain(points(10), false);
    } else if (type == "MLINE") {
        // Follows the vertices of the multiline as one chain; bit 2 of code 71 closes it.
        probe.chain(points(11), (rawGroup(o, 71) && (rawGroup(o, 71)->asInt() & 2)));
    } else if (type == "XLINE" || type == "RAY") {
        // Lines without end: far past anything a drawing holds.
        const Vector3d d = m.applyVector(vec(11)).normal() * 1e12;
        const Point3d at = pt(10);
        // A ray runs one way from its point, a construction line both ways.
        probe.chain({type == "RAY" ? at : at - d, at + d}, false);
    } else if (type == "WIPEOUT") {
        // Codes 11 and 12 are the sides of a single pixel, so they are multiplied by the size in
        // pixels from 13 and 23.
        const Vector3d u = m.applyVector(vec(11)) * rawReal(o, 13, 1), v = m.applyVector(vec(12)) * rawReal(o, 23, 1);
        const Point3d at = pt(10);
        probe.area({{at, at + u, at + u + v, at + v}});
    } else {
        // A type whose geometry the host does not know: the box of its points.
        Extents3d box;
        for (int code = 10; code <= 18; ++code)
            for (const Point3d& p : points(code)) box.add(p);
        // Without any point there is nothing to probe.
        if (!box.valid()) return;
        probe.area({{box.min, {box.max.x, box.min.y, box.min.z}, box.max, {box.min.x, box.max.y, box.min.z}}});
    }
}

void probeHatch(const Hatch& h, const Matrix3d& outer, PickProbe& probe) {
    // Boundaries are flat: they are lifted to the hatch's elevation, then turned into the plane of
    // its normal.
    const Matrix3d m = outer * ocsToWorld(h.normal) * Matrix3d::translation({0, 0, h.elevation.z});
    std::vector<std::vector<Point3d>> loops;
    for (const Hatch::Loop& loop : h.loops) {
        std::vector<Point3d> pts;
        // Bit 2 marks a boundary stored as a polyline; the others are lists of edges.
        if (loop.flags & 2) {
            if (loop.points.empty()) continue;
            const size_t n = loop.points.size();
            // bulgeInto adds only the end of a segment, so the first point is put in here. Four
            // straight sides give five points, the last equal to the first.
            pts.push_back(m.apply({loop.points[0].x, loop.points[0].y, 0}));
            for (size_t i = 0; i < n; ++i) {
                const auto& a = loop.points[i];
                const auto& b = loop.points[(i + 1) % n];
                bulgeInto(pts, {a.x, a.y, 0}, {b.x, b.y, 0}, loop.hasBulge ? a.bulge : 0, m, probe);
            }
        } else {
            for (const Hatch::Edge& e : loop.edges) {
                if (e.type == 1) {
                    pts.push_back(m.apply(e.p1));
                    pts.push_back(m.apply(e.p2));
                } else if (e.type == 2 || e.type == 3) {
                    const double deg = kPi / 180;
                    double a0 = e.startAngle * deg, a1 = e.endAngle * deg;
                    // A clockwise edge stores mirrored angles: 30 to 60 means from -30 to -60
                    // degrees.
                    if (!e.ccw) a0 = -a0, a1 = -a1;
                    double sweep = a1 - a0;
                    // The sweep must have the sign of its direction: counter-clockwise from 270 to
                    // 90 gives -180 and becomes 180. Equal angles become a full turn.
                    if (e.ccw && sweep <= 0) sweep += 2 * kPi;
                    if (!e.ccw && sweep >= 0) sweep -= 2 * kPi;
                    if (e.type == 2) {
                        arcInto(pts, e.p1, e.radius, a0, sweep, m, probe);
                    } else {
                        const Vector3d major = e.p2;
                        // For an elliptic edge p2 is the major axis from the center and radius
                        // holds the ratio of the axes, so the minor axis is p2 turned left by 90
                        // degrees and shortened.
                        const Vector3d minor{-major.y * e.radius, major.x * e.radius, 0};
                        const int n = probe.arcSegments(major.length() * std::max(m.scaleFactor(), 1e-12), sweep);
                        for (int k = 0; k <= n; ++k) {
                            const double t = a0 + sweep * k / n;
                            pts.push_back(m.apply(e.p1 + major * std::cos(t) + minor * std::sin(t)));
                        }
                    }
                } else if (e.type == 4) {
                    for (const Point3d& p : e.splinePoints()) pts.push_back(m.apply(p));
                }
            }
        }
        // A single point bounds nothing and is dropped.
        if (pts.size() >= 2) loops.push_back(std::move(pts));
    }
    // Only a solid fill covers its inside; a pattern is picked by its boundary.
    if (h.solid == 1 || h.pattern == "SOLID") probe.area(loops);
    else
        for (const auto& loop : loops) probe.chain(loop, true);
}

// Turns one modelled entity into points, chains or areas for the probe. The order of the tests
// matters: attribute definitions are texts too, so they come before Text, which would otherwise
// show their text in place of their tag. Types stored in the plane of their normal get ocsToWorld
// multiplied in.
void probeEntity(const Database& db, const Entity& e, const Matrix3d& m, PickProbe& probe, WalkBudget& walk) {
    if (e.invisible) return;
    if (auto* raw = kindCast<const RawObject>(static_cast<const DbObject*>(&e))) {
        probeRaw(db, *raw, m, probe, walk);
    } else if (auto* ref = kindCast<const BlockReference>(&e)) {
        probeReference(db, *ref, m, probe, walk);
    } else if (auto* line = kindCast<const Line>(&e)) {
        probe.chain({m.apply(line->start), m.apply(line->end)}, false);
    } else if (auto* arc = kindCast<const Arc>(&e)) {
        // Brought into the range above 0 up to a full turn: from 350 to 10 degrees gives 20, and
        // equal angles give the whole circle.
        double sweep = arc->endAngle - arc->startAngle;
        while (sweep <= 0) sweep += 2 * kPi;
        while (sweep > 2 * kPi) sweep -= 2 * kPi;
        std::vector<Point3d> pts;
        arcInto(pts, arc->center, arc->radius, arc->startAngle, sweep, m * ocsToWorld(arc->normal), probe);
        probe.chain(pts, false);
    } else if (auto* circle = kindCast<const Circle>(&e)) {
        std::vector<Point3d> pts;
        arcInto(pts, circle->center, circle->radius, 0, 2 * kPi, m * ocsToWorld(circle->normal), probe);
        probe.chain(pts, false);
    } else if (auto* lw = kindCast<const LwPolyline>(&e)) {
        // One vertex with a width of its own switches the constant width off for the whole
        // polyline, so vertices with width 0 are then thin.
        bool perVertex = false;
        for (const auto& v : lw->points) perVertex = perVertex || v.startWidth > 0 || v.endWidth > 0;
        std::vector<PickVertex> vs;
        for (const auto& v : lw->points)
            vs.push_back({{v.x, v.y, lw->elevation}, perVertex ? std::max(v.startWidth, v.endWidth) : lw->constantWidth,
                          v.bulge});
        probePolyline(probe, vs, lw->closed(), m * ocsToWorld(lw->normal));
    } else if (auto* pl = kindCast<const Polyline2d>(&e)) {
        if (pl->flags & (16 | 64)) return;  // meshes are not drawn
        const bool is3d = (pl->flags & 8) != 0;
        std::vector<PickVertex> vs;
        for (Handle h : pl->vertices) {
            auto* v = db.get<Vertex2d>(h);
            if (!v || v->erased || (v->flags & 16)) continue;  // spline frame points
            double w = std::max(v->startWidth, v->endWidth);
            // A vertex without a width takes the polyline's default.
            if (w == 0) w = std::max(pl->defaultStartWidth, pl->defaultEndWidth);
            Point3d p = v->position;
            // A flat polyline lies at its elevation, whatever z its vertices hold. A 3D one keeps
            // each z, has neither width nor bulge, and is not turned by the normal.
            if (!is3d) p.z = pl->elevation.z;
            vs.push_back({p, is3d ? 0 : w, is3d ? 0 : v->bulge});
        }
        probePolyline(probe, vs, pl->closed(), is3d ? m : m * ocsToWorld(pl->normal));
    } else if (auto* def = kindCast<const AttributeDefinition>(&e)) {
        if (def->attFlags & 1) return;
        // Works on a copy, so that the box is measured for the tag, the text a definition shows.
        Text shown = *def;
        shown.text = def->tag;
        textBox(probe, shown.box(), m * ocsToWorld(def->normal));
    } else if (auto* att = kindCast<const Attribute>(&e)) {
        if (!(att->attFlags & 1)) textBox(probe, att->box(), m * ocsToWorld(att->normal));
    } else if (auto* text = kindCast<const Text>(&e)) {
        textBox(probe, text->box(), m * ocsToWorld(text->normal));
    } else if (auto* mt = kindCast<const MText>(&e)) {
        const double a = mt->directionAngle();
        // The direction of the text and the one square to it, so each line gets a turned box from
        // its position, one line width along and one text height up.
        const Vector3d dir{std::cos(a), std::sin(a), 0}, up{-std::sin(a), std::cos(a), 0};
        for (const MText::Line& l : mt->layoutLines())
            textBox(probe, {l.position, l.position + dir * l.width, l.position + dir * l.width + up * mt->height,
                            l.position + up * mt->height},
                    m);
    } else if (auto* hatch = kindCast<const Hatch>(&e)) {
        probeHatch(*hatch, m, probe);
    } else if (auto* point = kindCast<const PointEntity>(&e)) {
        probe.point(m.apply(point->position));
    } else if (auto* sp = kindCast<const Spline>(&e)) {
        // As drawn: through its control points (its fit points without them).
        const std::vector<Point3d>& pts = sp->controlPoints.empty() ? sp->fitPoints : sp->controlPoints;
        std::vector<Point3d> world;
        for (const Point3d& p : pts) world.push_back(m.apply(p));
        // Bit 1 marks a closed spline.
        probe.chain(world, (sp->flags & 1) != 0);
    } else if (auto* img = kindCast<const RasterImage>(&e)) {
        // An image shows as its frame.
        if (img->clipping && !img->clipVertices.empty()) {
            if (auto x = img->extents())
                probe.chain({m.apply(x->min), m.apply({x->max.x, x->min.y, x->min.z}), m.apply(x->max),
                             m.apply({x->min.x, x->max.y, x->min.z})},
                            true);
            return;
        }
        // u and v belong to one pixel: a u of (0.1, 0, 0) and 200 pixels make a side of 20 units.
        const Vector3d uw = img->u * img->imageSize.x, vh = img->v * img->imageSize.y;
        probe.chain({m.apply(img->position), m.apply(img->position + uw), m.apply(img->position + uw + vh),
                     m.apply(img->position + vh)},
                    true);
    } else if (auto* vp = kindCast<const Viewport>(&e)) {
        if (vp->number == 1) return;  // the paper sheet itself
        const double w = vp->width / 2, h = vp->height / 2;
        const Point3d& o = vp->center;
        probe.chain({m.apply({o.x - w, o.y - h, o.z}), m.apply({o.x + w, o.y - h, o.z}), m.apply({o.x + w, o.y + h, o.z}),
                     m.apply({o.x - w, o.y + h, o.z})},
                    true);
    }
}

// A modelled entity or one kept raw, as drawn.
void probeObject(const Database& db, const DbObject& o, PickProbe& probe, WalkBudget& walk) {
    // The budget's account for one entity starts here, at the outermost level; entities inside
    // blocks go through probeEntity or probeRaw directly and do not restart it.
    walk.beginEntity();
    if (auto* raw = kindCast<const RawObject>(&o)) probeRaw(db, *raw, Matrix3d(), probe, walk);
    else if (auto* e = kindCast<const Entity>(&o)) probeEntity(db, *e, Matrix3d(), probe, walk);
    if (walk.cut()) db.noteWalkCut();
}

bool meetsGeometry(const Database& db, const DbObject& o, const Extents3d& window, WalkBudget& walk) {
    // Arcs are followed to a thousandth of the box, fine beside what a box can tell.
    const double size = std::max(window.max.x - window.min.x, window.max.y - window.min.y);
    // A window of 50 by 20 has size 50 and a tolerance of 0.05. The floor keeps the tolerance
    // above 0 for a window without any size.
    PickProbe probe(window, std::max(size / 1000, 1e-9));
    probeObject(db, o, probe, walk);
    return probe.onIt();
}

}  // namespace

// Meant for use inside a walk already under way: it neither starts a new entity in the budget nor
// notes a cut, unlike rawExtents.
std::optional<Extents3d> rawExtentsUnder(const Database& db, const RawObject& o, const Matrix3d& m,
                                         WalkBudget& walk) {
    if (!o.isEntity()) return std::nullopt;
    // This probe is given a tolerance but no place to look for; the box of what it has seen is the
    // result.
    PickProbe probe(1e-6);
    probeRaw(db, o, m, probe, walk);
    if (!probe.seen().valid()) return std::nullopt;
    return probe.seen();
}

// Measures a raw entity on its own, untransformed. Empty for an object that is no entity or has
// nothing to draw.
std::optional<Extents3d> rawExtents(const Database& db, const RawObject& o, WalkBudget* budget) {
    if (!o.isEntity()) return std::nullopt;
    WalkBudget own;
    PickProbe probe(1e-6);
    probeObject(db, o, probe, budget ? *budget : own);
    if (!probe.seen().valid()) return std::nullopt;
    return probe.seen();
}

// Uses the same outlines as the crossing test, so picking and window selection agree on where an
// entity is.
std::optional<double> pickDistance(const Database& db, const DbObject& o, const Point3d& at, double tolerance,
                                   WalkBudget& walk) {
    PickProbe probe(at, tolerance);
    probeObject(db, o, probe, walk);
    return probe.distance();
}

// Null for a missing or erased object, for one that is no entity, and for one that is neither
// modelled nor kept raw.
DbObject* drawnEntity(const Database& db, ObjectId id) {
    DbObject* o = db.object(id);
    if (!o || o->erased || !o->isEntity()) return nullptr;
    return kindCast<Entity>(o) || kindCast<RawObject>(o) ? o : nullptr;
}

// The result is a view into the object's own text, so it must not outlive the object or a change
// of its layer. A type of neither kind falls back to layer 0.
std::string_view entityLayer(const DbObject& o) {
    if (auto* e = kindCast<const Entity>(&o)) return e->layer;
    if (auto* raw = kindCast<const RawObject>(&o)) return rawLayer(*raw);
    return "0";
}

int entityColor(const DbObject& o) {
    if (auto* e = kindCast<const Entity>(&o)) return e->color;
    if (auto* raw = kindCast<const RawObject>(&o))
        for (const Group& g : raw->groups)
            if (g.code == 62) return static_cast<int>(g.asInt());
    // 256 is the color number for ByLayer, which an entity without a color group has.
    return 256;
}

// Repeats until a pass finds nothing, because erasing a block can free the blocks it referred to.
// If A is unused and holds the last reference to B, the first pass takes A, the second B, the
// third ends the loop, and the result is 2.
int purgeBlocks(Database& db) {
    int purged = 0;
    for (;;) {
        std::set<std::string> used;
        for (DbObject* o : db.allObjects()) {
            if (auto* r = kindCast<BlockReference>(o)) used.insert(upper(r->name));
            else if (auto* raw = kindCast<RawObject>(o); raw && raw->isEntity()) {
                for (const Group& g : raw->groups) {
                    // Code 2 counts as a block name whatever the raw type is. A name that means
                    // something else can at worst keep a block that might have gone.
                    if (g.code == 2) used.insert(upper(g.value));
                }
            }
        }
        std::vector<Handle> unused;
        SymbolTable* t = db.table(TableKind::BlockRecord);
        for (Handle h : t->records) {
            auto* b = db.get<BlockTableRecord>(h);
            // Layouts are kept, and so are external references and what depends on them, marked by
            // flags 4, 16 and 32.
            if (!b || b->isLayout() || (b->flags & (4 | 16 | 32))) continue;
            if (!used.count(upper(b->name))) unused.push_back(h);
        }
        if (unused.empty()) break;
        // Erased after the loop, so the table's list is not changed while it is being walked.
        db.erase(unused);
        purged += static_cast<int>(unused.size());
    }
    return purged;
}

}  // namespace cad
