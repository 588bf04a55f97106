// Block references with their attributes, attribute definitions, and extents through blocks.
#include <algorithm>
#include <cmath>

#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/entities/insert.h"
#include "cad/entities/polylines.h"
#include "cad/operations.h"
#include "cad/references.h"
#include "common.h"
#include "generic.h"
#include "walk_state.h"
#include "spec_registry.h"

namespace cad {

// ---- INSERT
namespace {
bool hasColumns(const DbObject& o) {
    auto& r = static_cast<const BlockReference&>(o);
    return r.columns != 1 || r.rows != 1;
}
// The scale factors lie under 41, 42 and 43, one group each.
template <int Axis>
void* scaleAt(DbObject& o) {
    Vector3d& s = static_cast<BlockReference&>(o).scale;
    return Axis == 0 ? &s.x : Axis == 1 ? &s.y : &s.z;
}
template <int Axis>
FieldDef scaleField() {
    FieldDef f;
    f.kind = FieldKind::Real;
    f.code = 41 + Axis;
    f.flags = kSkipDefault;
    f.at = &scaleAt<Axis>;
    return f;
}
}  // namespace
const ObjectSpec& BlockReference::classSpec() {
    static const ObjectSpec s = makeSpec<BlockReference>(
        "INSERT", "AcDbBlockReference", true,
        concat(entityFields(),
               {subclass("AcDbBlockReference"), field<&BlockReference::attributesFollow>(66, kReadOnly), hook(1),
                field<&BlockReference::name>(2), field<&BlockReference::position>(10),
                scaleField<0>(), scaleField<1>(), scaleField<2>(), angleField<&BlockReference::rotation>(50, kSkipDefault),
                field<&BlockReference::columns>(70).onlyIf(&hasColumns),
                field<&BlockReference::rows>(71).onlyIf(&hasColumns),
                field<&BlockReference::columnSpacing>(44, kSkipDefault),
                field<&BlockReference::rowSpacing>(45, kSkipDefault),
                field<&BlockReference::normal>(210, kSkipDefault)}));
    return s;
}
// Earlier versions of the host wrote the y and z scale under 51 and 61, codes
// an INSERT has nowhere else: such drawings keep their scale.
size_t BlockReference::readHook(std::span<const Group> g, size_t i, int) {
    if (g[i].code == 51) scale.y = dxf::parseReal(g[i]);
    else if (g[i].code == 61) scale.z = dxf::parseReal(g[i]);
    else return 0;
    return 1;
}
void BlockReference::writeHook(int, DxfSink& out) const {
    if (!attributes.empty()) out.integer(66, 1);
}
void BlockReference::addAttribute(std::unique_ptr<Attribute> a) { pending.push_back(std::move(a)); }
void BlockReference::ownedObjects(std::vector<Handle>& out) const {
    appendSequence(out, attributes, seqend);
}
void BlockReference::forEachHandle(const std::function<void(Handle&)>& fn) {
    forEachInSequence(attributes, seqend, fn);
}
Matrix3d BlockReference::transformFor(const Point3d& base) const {
    return Matrix3d::blockTransform(base, position, scale, rotation);
}
bool BlockReference::transformBy(const Matrix3d& m) {
    Vector3d x = m.applyVector({std::cos(rotation), std::sin(rotation), 0});
    Vector3d y = m.applyVector({-std::sin(rotation), std::cos(rotation), 0});
    position = m.apply(position);
    rotation = angleOf(x);
    double sx = x.length(), sy = y.length();
    scale.x *= sx;
    scale.y *= sy;
    scale.z *= m.applyVector({0, 0, 1}).length();
    if (mirrors(m)) scale.y = -scale.y;
    return true;
}
std::optional<Extents3d> BlockReference::extents() const {
    Database* db = database();
    if (!db) return std::nullopt;
    WalkBudget budget;
    auto x = extentsUnder(*db, *this, Matrix3d(), budget);
    if (budget.cut()) db->noteWalkCut();
    return x;
}

namespace {

// Boxes kept per block: the turns and scales of a drawing's references to
// it, as many as furniture is placed at.
constexpr std::size_t kBoxesPerBlock = 64;

BlockSummaries::Linear linearOf(const Matrix3d& m) {
    return {m.m[0][0], m.m[0][1], m.m[0][2], m.m[1][0], m.m[1][1], m.m[1][2], m.m[2][0], m.m[2][1], m.m[2][2]};
}

Matrix3d withoutMove(Matrix3d m) {
    m.m[0][3] = m.m[1][3] = m.m[2][3] = 0;
    return m;
}

// The offset of one cell of an array reference, in the coordinates m maps to.
Vector3d cellOffset(const BlockReference& ref, const Matrix3d& m, int row, int column) {
    return m.applyVector(
        Matrix3d::rotation(ref.rotation).applyVector({column * ref.columnSpacing, row * ref.rowSpacing, 0}));
}

// An entity of a block under m, a modelled one or one kept as read (an
// ellipse, a leader); nothing for what is no entity.
std::optional<Extents3d> childExtents(const Database& db, const DbObject& child, const Matrix3d& m, WalkBudget& walk) {
    if (auto* raw = kindCast<const RawObject>(&child))
        return raw->isEntity() && !raw->erased ? rawExtentsUnder(db, *raw, m, walk) : std::nullopt;
    if (auto* e = kindCast<const Entity>(&child)) return extentsUnder(db, *e, m, walk);
    return std::nullopt;
}

// A reference's extents from those of its block's contents: a clip
// boundary bounds what the block shows; attributes stay outside it.
std::optional<Extents3d> finishReference(const Database& db, const BlockReference& ref, const Matrix3d& m,
                                         Extents3d out, WalkBudget& budget) {
    std::vector<Attribute*> atts;
    for (Handle h : ref.attributes) {
        if (auto* a = db.get<Attribute>(h)) atts.push_back(a);
    }
    for (auto& p : ref.pending) {
        if (auto* a = kindCast<Attribute>(p.get())) atts.push_back(a);
    }
    if (auto clip = referenceClipBox(db, ref, m); clip && out.valid()) {
        if (!out.intersects(*clip)) out = Extents3d();
        else {
            out.min = {std::max(out.min.x, clip->min.x), std::max(out.min.y, clip->min.y), out.min.z};
            out.max = {std::min(out.max.x, clip->max.x), std::min(out.max.y, clip->max.y), out.max.z};
        }
    }
    for (Attribute* a : atts) {
        if (a->attFlags & 1) continue;
        if (auto x = extentsUnder(db, *a, m, budget)) out.add(*x);
    }
    if (!out.valid()) return std::nullopt;
    return out;
}

// A reference inside a block whose whole pass is taken: every cell is its
// block's box moved, so the corner cells bound them all.
std::optional<Extents3d> wholeReference(const Database& db, const BlockReference& ref, const Matrix3d& m,
                                        WalkBudget& walk) {
    Extents3d out;
    if (BlockTableRecord* blk = db.block(ref.name)) {
        const Matrix3d base = m * ref.transformFor(blk->basePoint);
        if (auto box = wholeBlockBox(db, *blk, base, walk)) {
            const Extents3d one = movedBy(*box, base);
            const int rows = std::max(1, ref.rows), cols = std::max(1, ref.columns);
            for (int r : {0, rows - 1}) {
                for (int c : {0, cols - 1}) {
                    const Vector3d off = cellOffset(ref, m, r, c);
                    out.add(one.min + off);
                    out.add(one.max + off);
                }
            }
        }
    }
    return finishReference(db, ref, m, out, walk);
}

Extents3d passBox(const Database& db, const BlockTableRecord& block, const Matrix3d& linear, WalkBudget& walk) {
    Extents3d out;
    for (Handle h : block.entities) {
        const DbObject* child = db.object(h);
        if (!child || kindCast<AttributeDefinition>(child)) continue;
        auto* ref = kindCast<BlockReference>(child);
        if (auto x = ref ? wholeReference(db, *ref, linear, walk) : childExtents(db, *child, linear, walk)) out.add(*x);
    }
    return out;
}

}  // namespace

std::optional<Extents3d> wholeBlockBox(const Database& db, const BlockTableRecord& block, const Matrix3d& m,
                                       WalkBudget& walk) {
    const BlockSummaries::Linear key = linearOf(m);
    // A loose box kept answers as loose, and never a walk that needs the contents.
    for (const BlockSummaries::Entry::Box& kept : walk.summaries().entries[&block].boxes) {
        if (kept.linear != key || (kept.loose && walk.exact)) continue;
        if (kept.loose) walk.loose = true;
        return kept.box;
    }
    // A pass kept with whether something in it was loose; what says so for
    // the answer (counts) passes that on to the caller.
    auto keep = [&](const BlockSummaries::Linear& k, const Matrix3d& linear, bool counts) {
        const bool before = walk.loose;
        walk.loose = false;
        const Extents3d box = passBox(db, block, linear, walk);
        const bool loose = walk.loose;
        walk.loose = before || (counts && loose);
        std::optional<Extents3d> b;
        if (box.valid()) b = box;
        walk.summaries().entries[&block].boxes.push_back({k, b, loose});
        return b;
    };
    // The box under no map comes first: it stands for the others past the few kept.
    if (walk.summaries().entries[&block].boxes.empty() && key != linearOf(Matrix3d()))
        keep(linearOf(Matrix3d()), Matrix3d(), false);
    auto& boxes = walk.summaries().entries[&block].boxes;
    if (boxes.size() < kBoxesPerBlock) return keep(key, withoutMove(m), true);
    if (walk.exact) {
        Extents3d box = passBox(db, block, withoutMove(m), walk);
        if (!box.valid()) return std::nullopt;
        return box;
    }
    walk.loose = true;
    std::optional<Extents3d> any = boxes.front().box;
    if (any) any->transformBy(withoutMove(m));
    return any;
}

namespace {

// Nested references a witness is looked for through.
constexpr int kWitnessDepth = 4;

std::optional<Point3d> witnessIn(const Database& db, const BlockReference& ref, int depth) {
    if (depth > kWitnessDepth || std::max(1, ref.rows) != 1 || std::max(1, ref.columns) != 1 || referenceClip(db, ref))
        return std::nullopt;
    BlockTableRecord* blk = db.block(ref.name);
    if (!blk) return std::nullopt;
    // The walk takes the block's first entity first, whole: the same one here.
    for (Handle h : blk->entities) {
        auto* child = db.get<Entity>(h);
        if (!child || kindCast<AttributeDefinition>(child)) continue;
        std::optional<Point3d> p;
        if (auto* line = kindCast<Line>(child)) p = line->start;
        else if (auto* point = kindCast<PointEntity>(child)) p = point->position;
        else if (auto* pl = kindCast<Polyline2d>(child)) {
            if (auto* v = pl->vertices.empty() ? nullptr : db.get<Vertex2d>(pl->vertices.front())) p = v->position;
        } else if (auto* inner = kindCast<BlockReference>(child)) {
            p = witnessIn(db, *inner, depth + 1);
        }
        if (!p) return std::nullopt;
        return ref.transformFor(blk->basePoint).apply(*p);
    }
    return std::nullopt;
}

}  // namespace

std::optional<Point3d> referenceWitness(const Database& db, const BlockReference& ref, WalkBudget& walk) {
    BlockTableRecord* blk = db.block(ref.name);
    if (!blk) return std::nullopt;
    // Only a block a walk passes through whole, so that nothing of it is cut.
    const BlockSummary& s = blockSummary(db, *blk, walk);
    if (!s.clean || s.height >= WalkBudget::kMaxDepth || s.cost + 8 > walk.total()) return std::nullopt;
    return witnessIn(db, ref, 0);
}

std::optional<Extents3d> extentsUnder(const Database& db, const Entity& e, const Matrix3d& m, WalkBudget& budget) {
    Extents3d out;
    if (auto* ref = kindCast<const BlockReference>(&e)) {
        BlockTableRecord* blk = db.block(ref->name);
        if (BlockStep step{budget, blk}) {
            Matrix3d base = ref->transformFor(blk->basePoint);
            // An array past the budget is walked as far as it goes, a cell
            // at a time (and named as the cause of the cut).
            const bool charged = budget.takeCells(ref->rows, ref->columns);
            // A pass that runs to its end is its block's box moved, the same
            // for every cell of an array: it is charged once.
            const bool whole = passFits(db, *blk, budget) && budget.take(blockSummary(db, *blk, budget).cost);
            for (int r = 0; r < std::max(1, ref->rows) && (charged || budget.take()); ++r) {
                for (int c = 0; c < std::max(1, ref->columns) && (charged || budget.take()); ++c) {
                    Matrix3d cell = Matrix3d::translation(cellOffset(*ref, m, r, c)) * m * base;
                    if (whole) {
                        if (auto x = wholeBlockBox(db, *blk, cell, budget)) out.add(movedBy(*x, cell));
                        continue;
                    }
                    for (Handle h : blk->entities) {
                        const DbObject* child = db.object(h);
                        if (!child || kindCast<AttributeDefinition>(child)) continue;
                        if (!budget.take()) break;
                        if (auto x = childExtents(db, *child, cell, budget)) out.add(*x);
                    }
                }
            }
        }
        return finishReference(db, *ref, m, out, budget);
    } else if (auto* pl = kindCast<const Polyline2d>(&e)) {
        if (auto x = pl->pathExtents(&db, m)) out = *x;
    } else if (auto* line = kindCast<const Line>(&e)) {
        // The kinds most blocks are made of, without the copy the others
        // need: what transformBy and extents would give.
        out.add(m.apply(line->start));
        out.add(m.apply(line->end));
    } else if (auto* point = kindCast<const PointEntity>(&e)) {
        out.add(m.apply(point->position));
    } else if (auto* circle = kindCast<const Circle>(&e); circle && m.isUniformInPlane()) {
        const Point3d c = m.apply(circle->center);
        const double r = circle->radius * m.scaleFactor();
        out.add({c.x - r, c.y - r, c.z});
        out.add({c.x + r, c.y + r, c.z});
    } else {
        std::unique_ptr<DbObject> c = e.clone();
        auto* ce = static_cast<Entity*>(c.get());
        if (ce->transformBy(m)) {
            if (auto x = ce->extents()) out = *x;
        } else if (auto x = e.extents()) {
            x->transformBy(m);
            out = *x;
        }
    }
    if (!out.valid()) return std::nullopt;
    return out;
}

// ---- ATTDEF, ATTRIB
const ObjectSpec& AttributeDefinition::classSpec() {
    static const ObjectSpec s = makeSpec<AttributeDefinition>(
        "ATTDEF", "AcDbAttributeDefinition", true,
        concat(textFields(), {subclass("AcDbAttributeDefinition"), field<&AttributeDefinition::prompt>(3),
                              field<&AttributeDefinition::tag>(2), field<&AttributeDefinition::attFlags>(70),
                              field<&AttributeDefinition::fieldLength>(73, kSkipDefault),
                              field<&AttributeDefinition::vAlign>(74, kSkipDefault)}));
    return s;
}
const ObjectSpec& Attribute::classSpec() {
    static const ObjectSpec s = makeSpec<Attribute>(
        "ATTRIB", "AcDbAttribute", true,
        concat(textFields(), {subclass("AcDbAttribute"), field<&Attribute::tag>(2),
                              field<&Attribute::attFlags>(70), field<&Attribute::fieldLength>(73, kSkipDefault),
                              field<&Attribute::vAlign>(74, kSkipDefault)}));
    return s;
}

}  // namespace cad
