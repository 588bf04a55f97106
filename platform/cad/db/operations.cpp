#include "cad/operations.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>

#include "cad/block_walk.h"
#include "cad/dxf.h"

namespace cad {
namespace {

std::string upper(std::string_view s) {
    std::string u(s);
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

bool builtinLinetype(std::string_view n) {
    return sameName(n, "ByLayer") || sameName(n, "ByBlock") || sameName(n, "Continuous");
}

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

    std::vector<Handle> copyEntities(const std::vector<Handle>& roots, BlockTableRecord* target) {
        std::vector<Handle> order, rootList;
        for (Handle h : roots) {
            DbObject* o = src_.object(h);
            if (!o || !o->isEntity() || map_.count(h)) continue;
            rootList.push_back(h);
            collect(h, order);
        }
        for (Handle h : order) dependencies(*src_.object(h));
        std::set<Handle> isRoot(rootList.begin(), rootList.end());
        for (Handle h : order) {
            DbObject* o = src_.object(h);
            std::unique_ptr<DbObject> c = o->clone();
            c->remapAllHandles([&](Handle& x) { x = translate(x); });
            Handle owner = isRoot.count(h) ? target->handle : c->owner;
            if (auto* e = kindCast<Entity>(c.get()); e && isRoot.count(h)) e->paperSpace = target->isPaperSpace() ? 1 : 0;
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
    void collect(Handle h, std::vector<Handle>& order) {
        if (!h || map_.count(h)) return;
        DbObject* o = src_.object(h);
        if (!o || kindCast<SymbolTableRecord>(o) || kindCast<SymbolTable>(o)) return;
        if (o->handle == src_.namedObjectsHandle()) return;
        map_[h] = dst_.newHandle();
        order.push_back(h);
        std::vector<Handle> more;
        o->ownedObjects(more);
        o->referencedObjects(more);
        if (o->extensionDictionary) more.push_back(o->extensionDictionary);
        if (auto* d = kindCast<Dictionary>(o)) {
            for (auto& e : d->entries) more.push_back(e.second);
        }
        for (Handle m : more) collect(m, order);
    }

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

    void record(TableKind k, std::string_view name) {
        if (name.empty() || dst_.findRecord(k, name)) return;
        SymbolTableRecord* s = src_.findRecord(k, name);
        if (!s) return;
        std::unique_ptr<DbObject> c = s->clone();
        c->reactors.clear();
        c->extensionDictionary = 0;
        auto* rec = static_cast<SymbolTableRecord*>(c.release());
        std::unique_ptr<SymbolTableRecord> r(rec);
        if (auto* l = kindCast<LayerTableRecord>(rec)) {
            l->plotStyle = 0;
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
        dst_.addRecord(k, std::move(r));
    }

    void dependencies(const DbObject& o) {
        copyApps(o);
        if (auto* raw = kindCast<const RawObject>(&o)) {
            if (o.isEntity()) record(TableKind::Layer, rawLayer(*raw));
            for (const Group& g : raw->groups) {
                if (g.code == 6 && !builtinLinetype(g.value)) record(TableKind::LineType, g.value);
                if (g.code == 7) record(TableKind::Style, g.value);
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

    void copyBlock(const std::string& name) {
        if (name.empty() || dst_.block(name) || copying_.count(upper(name))) return;
        BlockTableRecord* s = src_.block(name);
        if (!s || s->isLayout()) return;
        copying_.insert(upper(name));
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
        for (int n = 1; dict->find(k); ++n) k = key + "_" + std::to_string(n);
        def.owner = dict->handle;
        dict->set(k, def.handle);
    }

    const Database& src_;
    Database& dst_;
    std::unordered_map<Handle, Handle> map_;
    std::set<std::string> copying_;
};

const char* kCopiedHeader[] = {"$INSUNITS", "$LUNITS", "$LUPREC", "$AUNITS", "$AUPREC", "$MEASUREMENT",
                               "$LTSCALE", "$TEXTSIZE", "$DIMSCALE", "$PDMODE", "$PDSIZE"};

}  // namespace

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

std::unique_ptr<Entity> cloneEntity(const Entity& e) {
    std::unique_ptr<DbObject> c = e.clone();
    c->handle = 0;
    c->owner = 0;
    c->reactors.clear();
    c->extensionDictionary = 0;
    return std::unique_ptr<Entity>(static_cast<Entity*>(c.release()));
}

void explodeReference(const Database& db, const BlockReference& ref, std::vector<std::unique_ptr<Entity>>& out,
                      WalkBudget& budget) {
    BlockTableRecord* blk = db.block(ref.name);
    BlockStep step{budget, blk};
    if (!step) return;
    Matrix3d base = ref.transformFor(blk->basePoint);
    for (int r = 0; r < std::max(1, ref.rows) && budget.take(); ++r) {
        for (int c = 0; c < std::max(1, ref.columns) && budget.take(); ++c) {
            Vector3d off = Matrix3d::rotation(ref.rotation).applyVector({c * ref.columnSpacing, r * ref.rowSpacing, 0});
            Matrix3d m = Matrix3d::translation(off) * base;
            for (Handle h : blk->entities) {
                auto* e = db.get<Entity>(h);
                if (!e || !budget.take()) continue;
                std::unique_ptr<Entity> piece = cloneEntity(*e);
                if (auto* pl = kindCast<Polyline2d>(piece.get())) {
                    pl->vertices.clear();
                    pl->seqend = 0;
                    for (Vertex2d* v : db.vertices(*static_cast<const Polyline2d*>(e))) {
                        std::unique_ptr<Entity> vc = cloneEntity(*v);
                        auto* vx = static_cast<Vertex2d*>(vc.get());
                        vx->position = m.apply(vx->position);
                        vx->startWidth *= m.scaleFactor();
                        vx->endWidth *= m.scaleFactor();
                        pl->pending.push_back(std::shared_ptr<Entity>(std::move(vc)));
                    }
                } else if (auto* br = kindCast<BlockReference>(piece.get())) {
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

std::vector<std::unique_ptr<Entity>> explode(const Database& db, ObjectId id, WalkBudget* budget) {
    std::vector<std::unique_ptr<Entity>> out;
    auto* e = db.get<Entity>(id);
    if (!e) return out;
    if (auto* ref = kindCast<BlockReference>(e)) {
        WalkBudget own;
        WalkBudget& b = budget ? *budget : own;
        b.beginEntity();
        explodeReference(db, *ref, out, b);
        if (b.cut()) db.noteWalkCut();
    } else if (auto* mt = kindCast<MText>(e)) {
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

bool transformEntity(Database& db, ObjectId id, const Matrix3d& m) {
    auto* e = db.get<Entity>(id);
    if (!e) return false;
    // Check first, so that a refused transform changes nothing.
    std::unique_ptr<DbObject> probe = e->clone();
    if (!static_cast<Entity*>(probe.get())->transformBy(m)) return false;
    e->transformBy(m);
    if (auto* ref = kindCast<BlockReference>(e)) {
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

std::optional<Extents3d> geometricExtents(const Database& db, const Entity& e, WalkBudget* budget) {
    WalkBudget own;
    WalkBudget& b = budget ? *budget : own;
    b.beginEntity();
    auto x = extentsUnder(db, e, Matrix3d(), b);
    if (b.cut()) db.noteWalkCut();
    return x;
}

std::optional<Extents3d> geometricExtents(const Database& db, ObjectId id, WalkBudget* budget) {
    auto* e = db.get<Entity>(id);
    if (!e) return std::nullopt;
    return geometricExtents(db, *e, budget);
}

namespace {

// Whether p lies outside the window (inside it: 1) by more than rounding, in x and y.
int sideOf(const Extents3d& window, const Point3d& p) {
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

bool testWindow(const Database& db, const Entity& e, const Extents3d& window, bool crossing, WalkBudget& walk,
                bool* open) {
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
    walk.loose = false;
    std::optional<Extents3d> x = geometricExtents(db, e, &walk);
    // A box taken from the block's box can be larger than what the
    // reference shows: where it straddles the window the contents decide.
    if (x && walk.loose && window.intersects(*x) && !window.contains(*x)) {
        walk.exact = true;
        x = geometricExtents(db, e, &walk);
        walk.exact = false;
    }
    walk.loose = false;
    const bool in = x && (crossing ? window.intersects(*x) : window.contains(*x));
    // What a walk cut short saw is part of the entity: it is outside a
    // window it leaves and meets one it meets; the rest is open. A cycle
    // leaves nothing out that could be walked.
    if (open) *open = walk.entityShort() && (crossing ? !in : (in || !x));
    return in;
}

namespace {

std::vector<ObjectId> entitiesBy(const Database& db, const BlockTableRecord& block, const Extents3d& window,
                                 bool crossing, std::vector<ObjectId>* open) {
    std::vector<ObjectId> out;
    WalkBudget walk;
    for (Handle h : block.entities) {
        auto* e = db.get<Entity>(h);
        if (!e || (crossing && e->erased)) continue;
        bool undecided = false;
        if (testWindow(db, *e, window, crossing, walk, &undecided)) out.push_back(e->id());
        if (undecided && open) open->push_back(e->id());
    }
    return out;
}

}  // namespace

std::vector<ObjectId> entitiesInside(const Database& db, const BlockTableRecord& block, const Extents3d& window,
                                     std::vector<ObjectId>* open) {
    return entitiesBy(db, block, window, false, open);
}

std::vector<ObjectId> entitiesCrossing(const Database& db, const BlockTableRecord& block, const Extents3d& window,
                                       std::vector<ObjectId>* open) {
    return entitiesBy(db, block, window, true, open);
}

int purgeBlocks(Database& db) {
    int purged = 0;
    for (;;) {
        std::set<std::string> used;
        for (DbObject* o : db.allObjects()) {
            if (auto* r = kindCast<BlockReference>(o)) used.insert(upper(r->name));
            else if (auto* raw = kindCast<RawObject>(o); raw && raw->isEntity()) {
                for (const Group& g : raw->groups) {
                    if (g.code == 2) used.insert(upper(g.value));
                }
            }
        }
        std::vector<Handle> unused;
        SymbolTable* t = db.table(TableKind::BlockRecord);
        for (Handle h : t->records) {
            auto* b = db.get<BlockTableRecord>(h);
            if (!b || b->isLayout() || (b->flags & (4 | 16 | 32))) continue;
            if (!used.count(upper(b->name))) unused.push_back(h);
        }
        if (unused.empty()) break;
        db.erase(unused);
        purged += static_cast<int>(unused.size());
    }
    return purged;
}

}  // namespace cad
