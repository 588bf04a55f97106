// The resbuf face over the drawing database of the current editor.
#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <map>
#include <memory>
#include <typeinfo>
#include <unordered_map>

#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/dxf_codec.h"
#include "cad/editor.h"
#include "cad/references.h"
#include "cad/operations.h"
#include "cad/sds.h"

namespace cad::sds {

namespace {

// Lets a caller read, make, change, delete, walk and select the objects of the current editor's
// drawing as lists of group-code items. Reading writes the object as DXF text, splits that into
// groups and turns them into items; making and changing go back through groupsFrom and the DXF
// reader. One Session keeps what must outlive a call, such as unfinished blocks, deleted entities,
// cursors and selection sets, and it is emptied when the editor or drawing changes. Names pass
// through resolve first, because an undeleted entity can have a new id. Prompts, commands and
// variables are handed on to the editor.
constexpr double kDegree = kPi / 180.0;

// The cast to unsigned char is needed because toupper is undefined for negative values, which a
// plain char above 127 can be.
std::string upper(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

// What lives between calls: selection sets, cursors, names of deleted
// entities, and the complex entity or block entmake is building. It belongs to
// one drawing and starts afresh when the editor's drawing changes.
struct Session {
    // Both pointers are borrowed. Together they are the key by which session() sees whether the
    // rest still belongs to the current drawing.
    Editor* editor = nullptr;
    Database* db = nullptr;
    std::map<std::uint64_t, SelectionSet> sets;
    // Starts at 1 because ssadd reads the id 0 as a request for a new set.
    std::uint64_t nextSet = 1;
    std::unordered_map<std::uint64_t, std::uint64_t> alias;  // an old name to the id it has now
    // What entdel needs to bring an entity back: a copy of it, copies of its parts, and the block
    // and position it stood at.
    struct Deleted {
        std::unique_ptr<DbObject> copy;  // a modelled entity or one kept as read
        std::vector<std::unique_ptr<Entity>> parts;
        // Runs parallel to parts: the id at place i is the one part i had before the deletion, so
        // that its old name can be pointed at the restored part.
        std::vector<std::uint64_t> partIds;
        Handle block = 0;
        size_t index = 0;
    };
    std::unordered_map<std::uint64_t, Deleted> deleted;
    // The position of the next record to give, by the number of the TableKind. It counts within
    // the filtered list that records() builds, not within the table itself.
    std::map<int, size_t> tableCursor;
    // The position of the next entry to give, by the handle of the dictionary.
    std::map<Handle, size_t> dictCursor;
    // A block being described between its BLOCK and ENDBLK lists. Its entities stay here, outside
    // the database, until endBlock stores them all at once.
    struct PendingBlock {
        std::string name;
        int flags = 0;
        Point3d base;
        std::string layer = "0";
        std::string description, xrefPath;
        std::vector<std::unique_ptr<Entity>> entities;
    };
    // While this is set, storeEntity puts finished entities here instead of into the current
    // space.
    std::unique_ptr<PendingBlock> block;
    std::unique_ptr<Entity> complex;  // an INSERT or POLYLINE waiting for its SEQEND
    // The place of the entity entnext met last: a hint, checked before use.
    Handle walkBlock = 0;
    size_t walkIndex = 0;
};

// Hands out the one session after comparing it with the current editor and its drawing. A change
// is noticed at the next call, not when it happens, so callers should fetch the session anew
// rather than keep a reference's contents in mind across calls.
Session& session() {
    static Session s;
    Editor* ed = Editor::current();
    Database* db = ed ? ed->database() : nullptr;
    if (s.editor != ed || s.db != db) {
        // Pending entities, sets and deleted copies of the former drawing are destroyed here;
        // entities deleted there can no longer be brought back through entdel.
        s = Session{};
        s.editor = ed;
        s.db = db;
    }
    return s;
}

Database* db() { return session().db; }

// Follows the aliases from an old name to the present id. If an entity was deleted and restored
// twice, with ids 10, 20 and 30, the chain 10 to 20 to 30 makes all three names find it.
ObjectId resolve(EntityName n) {
    Session& s = session();
    std::uint64_t v = n.value;
    // The limit ends the walk when an id is an alias of itself, as happens when a restored entity
    // gets back the id it had.
    for (int guard = 0; guard < 64; ++guard) {
        auto it = s.alias.find(v);
        if (it == s.alias.end()) break;
        v = it->second;
    }
    return ObjectId{v};
}

// Null without a drawing. The object found may be marked erased, so callers that need a live one
// test that themselves.
DbObject* objectOf(EntityName n) {
    Database* d = db();
    return d ? d->object(resolve(n)) : nullptr;
}

// An entity of the drawing, modelled or kept as read (an ellipse, a dimension).
bool isEntityObject(const DbObject* o) {
    return o && o->isEntity() && (kindCast<const Entity>(o) || kindCast<const RawObject>(o));
}

// Codes whose values are degrees in the file but radians in an entity's list. listOf and
// groupsFrom both ask here, which keeps the two directions matched.
bool isAngleCode(int code) { return code >= 50 && code <= 58; }

// ---- groups of the file <-> list items

std::vector<Group> groupsOf(const DbObject& o) {
    std::string text;
    // The same format number is given to readObject in makeFrom, so that groups written here fit
    // the reader there.
    DxfSink sink(text, 1015);
    dxf::writeObject(o, sink);
    std::vector<Group> out;
    dxf::CodePage cp;
    size_t pos = 0;
    // Gives the next line without its newline, and false at the end of the text. A last line that
    // lacks a newline is still given.
    auto line = [&](std::string& l) {
        if (pos >= text.size()) return false;
        size_t e = text.find('\n', pos);
        if (e == std::string::npos) e = text.size();
        l.assign(text, pos, e - pos);
        pos = e + 1;
        return true;
    };
    std::string c, v;
    // Lines come in pairs, the code and then its value; a code left without a value is dropped.
    while (line(c) && line(v)) {
        Group g;
        g.code = std::atoi(c.c_str());
        // Only string values are decoded. Numbers and handles stay as text until asReal, asInt or
        // asHandle reads them.
        g.value = groupType(g.code) == GroupType::String ? dxf::decodeString(v, cp) : v;
        out.push_back(std::move(g));
    }
    return out;
}

bool wantsApp(const std::vector<std::string>& apps, std::string_view app) {
    for (auto& a : apps)
        if (a == "*" || sameName(a, app)) return true;
    return false;
}

// Turns an object into its list, with the object's name as item 0, which entget and entgetx rely
// on when they overwrite it. A null apps means no extended data at all, while an empty list of
// applications is a request that matches none.
ResBuf listOf(const DbObject& o, const std::vector<std::string>* apps) {
    Database* d = o.database();
    std::vector<Group> gs = groupsOf(o);
    ResBuf out;
    out.push(Item(-1, o.id()));
    bool entity = o.isEntity();
    bool inXdata = false, keepApp = false;
    for (size_t i = 0; i < gs.size(); ++i) {
        const Group& g = gs[i];
        if (g.code == 1001) {
            // Nothing after the first application group is wanted here, so the list ends instead
            // of skipping group by group.
            if (!apps) break;
            // The border item goes in once, before the first application, so that find() and
            // xdata() can tell the two regions apart.
            if (!inXdata) out.push(Item(-3));
            inXdata = true;
            keepApp = wantsApp(*apps, g.value);
            if (keepApp) out.push(Item(1001, g.value));
            continue;
        }
        // Drops the values of an application nobody asked for, until the next 1001 decides again.
        if (inXdata && !keepApp) continue;
        switch (kindOf(g.code)) {
        case ValueKind::Point3: {
            // Folds up to three groups into one item: 10, 20 and 30 become a single item 10.
            // Moving i forward consumes the y and z groups, which would otherwise show up as items
            // of their own.
            Point3d p{g.asReal(), 0, 0};
            bool hasZ = false;
            if (i + 1 < gs.size() && gs[i + 1].code == g.code + 10) p.y = gs[++i].asReal();
            if (i + 1 < gs.size() && gs[i + 1].code == g.code + 20) {
                p.z = gs[++i].asReal();
                hasZ = true;
            }
            // Whether a z group was present is kept in the type of the value, so groupsFrom later
            // writes no z for a point that had none.
            if (hasZ) out.push(Item(g.code, p));
            else out.push(Item(g.code, Point2{p.x, p.y}));
            break;
        }
        case ValueKind::Name:
            // The file holds a handle, the list an id. An object outside a database has nothing to
            // look the handle up in and gets a null id.
            out.push(Item(g.code, d ? d->idOf(g.asHandle()) : ObjectId{}));
            break;
        case ValueKind::Real: {
            double v = g.asReal();
            // An entity's 90 under code 50 becomes 1.5708. Extended data and objects that are no
            // entities keep the number as it is.
            out.push(Item(g.code, entity && !inXdata && isAngleCode(g.code) ? v * kDegree : v));
            break;
        }
        case ValueKind::Short:
        case ValueKind::Long:
            // Goes in as a double so that the Item constructor fits it to the code: 16 bits under
            // code 70, 32 bits under code 90.
            out.push(Item(g.code, static_cast<double>(g.asInt())));
            break;
        default:
            out.push(Item(g.code, g.value));
            break;
        }
    }
    if (apps && !inXdata) {
        // Asked for applications that have none: the list ends as it is.
    }
    return out;
}

// The groups of a list after its type, for the reader; false when a name or
// an application is unknown.
// keepIdentity (filters): the type, handle and owner items stay.
bool groupsFrom(const ResBuf& list, bool entity, std::vector<Group>& out, bool keepIdentity = false) {
    Database* d = db();
    bool inXdata = false;
    for (const Item& it : list) {
        int c = it.code;
        // The border has no group of its own; it only ends the conversion of angles.
        if (c == -3) {
            inXdata = true;
            continue;
        }
        // The names -1 and -2 exist in lists only. Type, handle and owner are left out because a
        // new object gets its own and entmod copies those of the old object.
        if (c == -1 || c == -2 || (!keepIdentity && (c == 0 || c == 5 || c == 330 || c == 105))) continue;
        if (c == 1001) {
            // An application must be registered, for instance by regapp, before a list may carry
            // its data; otherwise the whole list is refused.
            if (!d || !d->findRecord(TableKind::AppId, it.text())) return false;
            out.push_back(Group::str(1001, it.text()));
            continue;
        }
        switch (it.kind()) {
        case ValueKind::Text:
            out.push_back(Group::str(c, it.text()));
            break;
        case ValueKind::Real: {
            double v = it.real();
            // The way back from listOf: 1.5708 under code 50 is written as 90.
            out.push_back(Group::real(c, entity && !inXdata && isAngleCode(c) ? v / kDegree : v));
            break;
        }
        case ValueKind::Short:
        case ValueKind::Long:
            // An item may hold an integer under a code of real kind; the group is then still
            // written as a real, as the code asks.
            if (kindOf(c) == ValueKind::Real) out.push_back(Group::real(c, it.real()));
            else out.push_back(Group::integer(c, it.integer()));
            break;
        case ValueKind::Point2:
        case ValueKind::Point3: {
            Point3d p = it.point();
            // One point item becomes groups again, so item 10 gives 10, 20 and, only if it holds a
            // Point3, 30.
            out.push_back(Group::real(c, p.x));
            out.push_back(Group::real(c + 10, p.y));
            if (it.kind() == ValueKind::Point3) out.push_back(Group::real(c + 20, p.z));
            break;
        }
        case ValueKind::Name: {
            DbObject* o = objectOf(it.name());
            // A null name is allowed and written as handle 0. A name that finds no object makes
            // the list fail.
            if (!o && !it.name().isNull()) return false;
            out.push_back(Group::handle(c, o ? o->handle : 0));
            break;
        }
        default:
            break;
        }
    }
    return true;
}

// Upper case lets callers compare with plain literals, so "line" and "LINE" are the same type. A
// list without a type gives an empty string.
std::string typeOf(const ResBuf& list) {
    const Item* t = list.find(0);
    return t ? upper(t->text()) : std::string();
}

// A new object of the list's type, filled from the list.
std::unique_ptr<DbObject> makeFrom(const ResBuf& list) {
    std::string type = typeOf(list);
    const ObjectSpec* spec = findSpec(type);
    // A type can be known and still have no way to be made from a list; both cases end in null.
    if (!spec || !spec->make) return nullptr;
    std::vector<Group> gs;
    if (!groupsFrom(list, spec->isEntity, gs)) return nullptr;
    // The list may leave out the subclass marker of an XRECORD; it is put in front of the data
    // here, before the reader sees the groups.
    if (type == "XRECORD" && std::none_of(gs.begin(), gs.end(), [](const Group& g) { return g.code == 100 && g.value == "AcDbXrecord"; }))
        gs.insert(gs.begin(), Group::str(100, "AcDbXrecord"));
    std::unique_ptr<DbObject> o = spec->make();
    // The reader reports bad groups by throwing. The exception stops here, the half-filled object
    // is destroyed, and callers see null.
    try {
        dxf::readObject(*o, gs, 1015);
    } catch (const std::exception&) {
        return nullptr;
    }
    return o;
}

// A layer an entity names is made when it is missing; the current layer is
// taken when the list names none.
bool prepareEntity(Entity& e, const ResBuf& list) {
    Session& s = session();
    if (!list.find(8)) e.layer = s.editor->sysvars().getString("CLAYER").value_or("0");
    // A list can name an empty layer. It is refused before the next line would add a layer without
    // a name.
    if (e.layer.empty()) return false;
    if (!s.db->layer(e.layer)) s.db->addLayer(e.layer);
    // A reference needs a block that exists already, and model or paper space cannot be inserted.
    if (auto* ref = dynamic_cast<BlockReference*>(&e)) {
        BlockTableRecord* b = s.db->block(ref->name);
        if (!b || b->isLayout()) return false;
    }
    return true;
}

// Takes the entity over. Null is not a failure: it means the entity went into the pending block
// and has no id yet.
Entity* storeEntity(std::unique_ptr<Entity> e) {
    Session& s = session();
    if (s.block) {
        s.block->entities.push_back(std::move(e));
        return nullptr;
    }
    Entity* stored = s.db->appendEntity(s.editor->currentSpace(), std::move(e));
    s.editor->markModified();
    return stored;
}

int endBlock() {
    Session& s = session();
    // An INSERT or POLYLINE still waiting for its SEQEND would be lost to the block, so it must be
    // finished first.
    if (!s.block || s.complex) return RTERROR;
    // Moved out of the session before anything else, so the pending block is over even when its
    // name turns out to be a layout's and the call fails.
    std::unique_ptr<Session::PendingBlock> pb = std::move(s.block);
    BlockTableRecord* b = s.db->block(pb->name);
    if (b && b->isLayout()) return RTERROR;
    // The loop runs over a copy of the handles, so erasing entities cannot disturb the list being
    // walked. The record itself stays, and references by name find the new contents.
    if (b) {
        // A block of that name is redefined.
        for (Handle h : std::vector<Handle>(b->entities)) s.db->erase(h);
    } else {
        b = s.db->addBlock(pb->name);
    }
    b->flags = pb->flags;
    b->basePoint = pb->base;
    b->beginLayer = pb->layer;
    b->description = pb->description;
    b->xrefPath = pb->xrefPath;
    b->xrefContentLoaded = false;  // the entities given here are the drawing's own
    // Only now do the entities enter the database, in the order in which they were made.
    for (auto& e : pb->entities) s.db->appendEntity(b, std::move(e));
    s.editor->markModified();
    return RTNORM;
}

// The one path behind entmake and entmakex. BLOCK, ENDBLK, LAYER, STYLE and SEQEND are handled
// directly; other types are built by makeFrom and then stored, added to the open INSERT or
// POLYLINE, or held as the new open one. A null made is allowed. When made is given, it is set
// only if something was stored in the database, so RTNORM alone does not promise a name.
int make(const ResBuf& list, EntityName* made) {
    Session& s = session();
    if (!s.db || !s.editor) return RTERROR;
    std::string type = typeOf(list);
    if (type.empty()) return RTERROR;
    if (type == "BLOCK") {
        const Item* name = list.find(2);
        // Blocks do not nest, and one cannot start inside an unfinished INSERT or POLYLINE. A name
        // is required.
        if (s.block || s.complex || !name || name->text().empty()) return RTERROR;
        auto pb = std::make_unique<Session::PendingBlock>();
        pb->name = name->text();
        // Items 70, 10, 8, 1 and 4 are optional; a missing one leaves the default of PendingBlock,
        // such as layer "0".
        if (auto* f = list.find(70)) pb->flags = static_cast<int>(f->integer());
        if (auto* p = list.find(10)) pb->base = p->point();
        if (auto* l = list.find(8)) pb->layer = l->text();
        if (auto* x = list.find(1)) pb->xrefPath = x->text();
        if (auto* dsc = list.find(4)) pb->description = dsc->text();
        s.block = std::move(pb);
        return RTNORM;
    }
    if (type == "ENDBLK") return endBlock();
    if (type == "LAYER" || type == "STYLE") {
        // A table entry: a new record, or the one of that name given the list's values.
        const Item* name = list.find(2);
        if (s.block || s.complex || !name || name->text().empty()) return RTERROR;
        // Writes a field only when the list has its item, so an existing record keeps what the
        // list leaves out. decay_t strips the reference from the field's type, which makes the
        // cast yield a plain value.
        auto number = [&](int code, auto& into) {
            if (const Item* it = list.find(code)) into = static_cast<std::decay_t<decltype(into)>>(it->real());
        };
        SymbolTableRecord* rec = nullptr;
        if (type == "LAYER") {
            LayerTableRecord* l = s.db->layer(name->text());
            if (!l) l = s.db->addLayer(name->text());
            number(62, l->color);
            if (const Item* lt = list.find(6)) l->linetype = lt->text();
            rec = l;
        } else {
            auto* st = dynamic_cast<TextStyleTableRecord*>(s.db->findRecord(TableKind::Style, name->text()));
            if (!st) st = s.db->addTextStyle(name->text());
            number(40, st->fixedHeight);
            number(41, st->widthFactor);
            number(71, st->generation);
            number(42, st->lastHeight);
            if (const Item* f = list.find(3)) st->font = f->text();
            if (const Item* b = list.find(4)) st->bigFont = b->text();
            // The list gives radians and the record keeps degrees: 0.2618 becomes 15.
            if (const Item* o = list.find(50)) st->oblique = o->real() / kDegree;
            rec = st;
        }
        // 64 (in use) is the drawing's to say, not the list's.
        if (const Item* f = list.find(70)) rec->flags = static_cast<int>(f->integer()) & ~64;
        if (made) *made = rec->id();
        s.editor->markModified();
        return RTNORM;
    }
    if (type == "SEQEND") {
        if (!s.complex) return RTERROR;
        // Finishes the open entity. Inside a block it moves on to the pending block, and then
        // there is no id to report.
        Entity* e = storeEntity(std::move(s.complex));
        if (made && e) *made = e->id();
        return RTNORM;
    }
    std::unique_ptr<DbObject> o = makeFrom(list);
    if (!o) return RTERROR;
    if (!o->isEntity()) {
        if (s.block || s.complex) return RTERROR;
        // Added without an owner; dictadd sets one when the object is entered in a dictionary.
        DbObject* p = s.db->add(std::move(o), 0);
        if (made) *made = p->id();
        return RTNORM;
    }
    // The cast rests on the isEntity test above. release() hands the object over, so it has one
    // owner at a time.
    std::unique_ptr<Entity> e(static_cast<Entity*>(o.release()));
    if (type == "ATTRIB" || type == "VERTEX") {
        auto* ref = dynamic_cast<BlockReference*>(s.complex.get());
        auto* pl = dynamic_cast<Polyline2d*>(s.complex.get());
        // A part without a layer takes that of the open INSERT or POLYLINE, not the current layer,
        // since parts do not go through prepareEntity.
        if (!list.find(8)) e->layer = s.complex ? s.complex->layer : "0";
        if (type == "ATTRIB" && ref) {
            // The attribute waits in its reference and enters the drawing together with it at
            // SEQEND. The caller gets no name for it.
            ref->pending.push_back(std::shared_ptr<Entity>(e.release()));
            return RTNORM;
        }
        if (type == "VERTEX" && pl) {
            pl->pending.push_back(std::shared_ptr<Entity>(e.release()));
            return RTNORM;
        }
        return RTERROR;
    }
    // While an INSERT or POLYLINE is open, only its parts and SEQEND are accepted; any other
    // entity is refused.
    if (s.complex || !prepareEntity(*e, list)) return RTERROR;
    auto* ref = dynamic_cast<BlockReference*>(e.get());
    // A polyline of this type is held back in every case, a reference only when it announces
    // attributes. The call succeeds without a name, which entmakex reports as RTERROR.
    if (dynamic_cast<Polyline2d*>(e.get()) || (ref && ref->attributesFollow)) {
        s.complex = std::move(e);
        return RTNORM;
    }
    Entity* stored = storeEntity(std::move(e));
    if (made && stored) *made = stored->id();
    return RTNORM;
}

// Copies src over dst when both are of type T; the binding of dst stays.
template <class T>
bool assignIf(DbObject& dst, const DbObject& src) {
    // Both types must match exactly. An object of a derived class would pass a dynamic_cast but be
    // copied only in part.
    if (typeid(dst) != typeid(T) || typeid(src) != typeid(T)) return false;
    static_cast<T&>(dst) = static_cast<const T&>(src);
    return true;
}

// Tries one type after another until both objects are of it. A type missing here gives false, and
// entmod then refuses the change, so a new entity class has to be added to be modifiable.
bool assign(DbObject& dst, const DbObject& src) {
    return assignIf<Line>(dst, src) || assignIf<Circle>(dst, src) || assignIf<Arc>(dst, src) ||
           assignIf<PointEntity>(dst, src) || assignIf<Vertex2d>(dst, src) || assignIf<Polyline2d>(dst, src) ||
           assignIf<LwPolyline>(dst, src) || assignIf<Text>(dst, src) || assignIf<AttributeDefinition>(dst, src) ||
           assignIf<Attribute>(dst, src) || assignIf<MText>(dst, src) || assignIf<BlockReference>(dst, src) ||
           assignIf<Hatch>(dst, src) || assignIf<Spline>(dst, src) || assignIf<Viewport>(dst, src) ||
           assignIf<RasterImage>(dst, src) || assignIf<XRecord>(dst, src);
}

// Whether an entity of the drawing, of a space or of a block, is on the layer.
bool layerInUse(const std::string& layer) {
    // Looks through the entities of every block and stops at the first hit. An unused layer costs
    // a pass over the whole drawing, and recordList asks this for each layer it lists.
    Database* d = db();
    SymbolTable* t = d ? d->table(TableKind::BlockRecord) : nullptr;
    if (!t) return false;
    for (Handle h : t->records) {
        auto* b = d->get<BlockTableRecord>(h);
        if (!b) continue;
        for (Handle eh : b->entities)
            if (auto* e = d->get<Entity>(eh); e && !e->erased && sameName(e->layer, layer)) return true;
    }
    return false;
}

// Case does not matter. An unknown table gives nullopt, which the table functions answer with
// RTERROR.
std::optional<TableKind> tableKind(std::string_view name) {
    static const std::pair<const char*, TableKind> kinds[] = {
        {"LAYER", TableKind::Layer}, {"STYLE", TableKind::Style},   {"LTYPE", TableKind::LineType},
        {"BLOCK", TableKind::BlockRecord}, {"APPID", TableKind::AppId}, {"VPORT", TableKind::VPort},
        {"VIEW", TableKind::View},   {"UCS", TableKind::Ucs},       {"DIMSTYLE", TableKind::DimStyle},
    };
    std::string n = upper(name);
    for (auto& [k, v] : kinds)
        if (n == k) return v;
    return std::nullopt;
}

// Records a table walk shows: every record, the layout blocks left out.
std::vector<SymbolTableRecord*> records(TableKind k) {
    // Built afresh for each call. Positions count only the records that remain after the skips
    // below, and the table cursors hold such positions.
    std::vector<SymbolTableRecord*> out;
    Database* d = db();
    SymbolTable* t = d ? d->table(k) : nullptr;
    if (!t) return out;
    for (Handle h : t->records) {
        auto* r = d->get<SymbolTableRecord>(h);
        if (!r || r->erased) continue;
        if (auto* b = dynamic_cast<BlockTableRecord*>(r); b && b->isLayout()) continue;
        out.push_back(r);
    }
    return out;
}

ResBuf recordList(TableKind k, const SymbolTableRecord& r) {
    // Indexed by the value of the TableKind, so the order of these names must follow that of the
    // enumeration.
    static const char* names[] = {"VPORT", "LTYPE", "LAYER", "STYLE", "VIEW", "UCS", "APPID", "DIMSTYLE", "BLOCK"};
    // The flags must stay the third item, because the layer branch replaces items()[2].
    ResBuf out{Item(0, names[static_cast<int>(k)]), Item(2, r.name), Item(70, r.flags)};
    if (auto* l = dynamic_cast<const LayerTableRecord*>(&r)) {
        // 64: entities use the layer (a locked layer in use reads 68).
        if (layerInUse(r.name)) out.items()[2] = Item(70, r.flags | 64);
        out.push(Item(62, l->color));
        out.push(Item(6, l->linetype));
    } else if (auto* s = dynamic_cast<const TextStyleTableRecord*>(&r)) {
        out.push(Item(40, s->fixedHeight));
        out.push(Item(41, s->widthFactor));
        out.push(Item(50, s->oblique));
        out.push(Item(71, s->generation));
        out.push(Item(42, s->lastHeight));
        out.push(Item(3, s->font));
        out.push(Item(4, s->bigFont));
    } else if (auto* lt = dynamic_cast<const LinetypeTableRecord*>(&r)) {
        out.push(Item(3, lt->description));
        out.push(Item(72, lt->alignment));
        out.push(Item(73, static_cast<int>(lt->elements.size())));
        out.push(Item(40, lt->totalLength));
        // One item 49 for each element; the number of them went out before as item 73.
        for (auto& e : lt->elements) out.push(Item(49, e.length));
    } else if (auto* b = dynamic_cast<const BlockTableRecord*>(&r)) {
        out.push(Item(10, b->basePoint));
        if (!b->xrefPath.empty()) out.push(Item(1, b->xrefPath));
        // Only the first live entity is named, under -2. A caller reaches the others with entnext,
        // which stays inside a block definition.
        for (Handle h : b->entities)
            if (auto* e = db()->get<Entity>(h); e && !e->erased) {
                out.push(Item(-2, e->id()));
                break;
            }
    }
    return out;
}

// Null both for an unknown name and for an object that is no dictionary.
Dictionary* dictOf(EntityName n) { return dynamic_cast<Dictionary*>(objectOf(n)); }

}  // namespace

// ---------------------------------------------------------------------------

int entget(EntityName e, ResBuf& out) {
    DbObject* o = objectOf(e);
    if (!o || o->erased) return RTERROR;
    out = listOf(*o, nullptr);
    // Item 0 holds the present id; it is replaced by the name the caller used, so an older name
    // stays the same in the list it gets back.
    out.items()[0] = Item(-1, e);
    return RTNORM;
}

// Works as entget does, and adds the extended data of the given applications; "*" asks for that of
// all of them.
int entgetx(EntityName e, const std::vector<std::string>& apps, ResBuf& out) {
    DbObject* o = objectOf(e);
    if (!o || o->erased) return RTERROR;
    out = listOf(*o, &apps);
    out.items()[0] = Item(-1, e);
    return RTNORM;
}

// Builds a complete new object from the list and copies it over the old one, which keeps its
// address, handle and parts. A value the list leaves out therefore falls back to that of a newly
// made object, so callers should start from the full list of entget. A failure before the final
// copy leaves the object itself as it was.
int entmod(const ResBuf& list) {
    const Item* n = list.find(-1);
    DbObject* o = n ? objectOf(n->name()) : nullptr;
    if (!o || o->erased) return RTERROR;
    ResBuf typed = list;
    // The list may omit the type but not change it. The object's own type is then set in a copy of
    // the list, because makeFrom cannot work without one.
    if (const Item* t = list.find(0); t && !sameName(t->text(), o->dxfName())) return RTERROR;
    typed.set(Item(0, std::string(o->dxfName())));
    std::unique_ptr<DbObject> fresh = makeFrom(typed);
    if (!fresh) return RTERROR;
    if (auto* e = dynamic_cast<Entity*>(fresh.get())) {
        if (!list.find(8)) e->layer = static_cast<Entity*>(o)->layer;
        if (!prepareEntity(*e, list)) return RTERROR;
    }
    // The object keeps its identity and its parts; extended data of
    // applications the list does not name stays.
    fresh->handle = o->handle;
    fresh->owner = o->owner;
    fresh->extensionDictionary = o->extensionDictionary;
    fresh->reactors = o->reactors;
    std::vector<Group> xd = fresh->xdata;
    // Takes the old data one application at a time: i stands at its 1001 and j runs to the next
    // one. For 1001, 1000, 1040, 1001 the first section is 0 up to 3, and the next starts at 3.
    for (size_t i = 0; i < o->xdata.size();) {
        size_t j = i + 1;
        while (j < o->xdata.size() && o->xdata[j].code != 1001) ++j;
        const std::string& app = o->xdata[i].value;
        bool given = std::any_of(fresh->xdata.begin(), fresh->xdata.end(),
                                 [&](const Group& g) { return g.code == 1001 && sameName(g.value, app); });
        // A section the list does not name is appended behind the new data, values included. A
        // named one is left out here, as the list's version replaces it.
        if (!given) xd.insert(xd.end(), o->xdata.begin() + static_cast<std::ptrdiff_t>(i), o->xdata.begin() + static_cast<std::ptrdiff_t>(j));
        i = j;
    }
    fresh->xdata = std::move(xd);
    if (auto* ref = dynamic_cast<BlockReference*>(fresh.get())) {
        auto* old = static_cast<BlockReference*>(o);
        // The list does not contain the attributes, so the handles of the existing ones are
        // carried over; the final copy would otherwise cut them off.
        ref->attributes = old->attributes;
        ref->seqend = old->seqend;
        // Set from the attributes really there, whatever the list says.
        ref->attributesFollow = old->attributes.empty() ? 0 : 1;
    } else if (auto* pl = dynamic_cast<Polyline2d*>(fresh.get())) {
        auto* old = static_cast<Polyline2d*>(o);
        pl->vertices = old->vertices;
        pl->seqend = old->seqend;
    }
    if (!assign(*o, *fresh)) return RTERROR;
    if (Editor* ed = session().editor) ed->markModified(*o);
    return RTNORM;
}

int entmake(const ResBuf& list) { return make(list, nullptr); }

// Clearing the name first lets a null name after RTNORM mean just one thing: the list was accepted
// but nothing has been stored in the drawing yet.
int entmakex(const ResBuf& list, EntityName& out) {
    out = {};
    int r = make(list, &out);
    if (r == RTNORM && out.isNull()) return RTERROR;  // part of a block or a complex entity
    return r;
}

namespace {

// The spaces of the walk in order: model space, then the paper spaces.
std::vector<BlockTableRecord*> walkSpaces(Database& d) {
    // Model space goes in first and is skipped in the loop, so it appears once, wherever the table
    // lists it.
    std::vector<BlockTableRecord*> spaces{d.modelSpace()};
    if (SymbolTable* t = d.table(TableKind::BlockRecord))
        for (Handle h : t->records)
            if (auto* b = d.get<BlockTableRecord>(h); b && b->isLayout() && b != spaces[0]) spaces.push_back(b);
    return spaces;
}

// Null for a handle that finds no entity and for an erased one, so walks can pass over both in the
// same way.
Entity* liveEntity(Database& d, Handle h) {
    auto* e = d.get<Entity>(h);
    return e && !e->erased ? e : nullptr;
}

// The parts the walk gives after an entity: a reference's attributes (when
// it has any) and its SEQEND, a polyline's vertices and its SEQEND.
std::vector<Handle> partsOf(const Entity& e) {
    std::vector<Handle> parts;
    if (auto* ref = dynamic_cast<const BlockReference*>(&e); ref && !ref->attributes.empty()) {
        parts = ref->attributes;
        parts.push_back(ref->seqend);
    } else if (auto* pl = dynamic_cast<const Polyline2d*>(&e)) {
        parts = pl->vertices;
        parts.push_back(pl->seqend);
    }
    return parts;
}

// Where the entity stands among its block's entities. A walk asks for the
// entity after the one it was given last, so that place is tried first: a
// walk over the drawing costs one step per entity, not a search per call.
size_t indexIn(const BlockTableRecord& b, Handle h) {
    Session& s = session();
    const auto& ents = b.entities;
    size_t at = ents.size();
    // If the last hit was at 6, places 6 and 7 are tried. The handle must match, so a hint made
    // stale by an insertion or deletion only costs the full search that follows.
    if (s.walkBlock == b.handle)
        for (size_t k : {s.walkIndex, s.walkIndex + 1})
            if (k < ents.size() && ents[k] == h) at = k;
    if (at == ents.size()) at = static_cast<size_t>(std::find(ents.begin(), ents.end(), h) - ents.begin());
    // The hint moves only on a hit. A handle the block does not list gives the size of the list,
    // which callers test for.
    if (at < ents.size()) {
        s.walkBlock = b.handle;
        s.walkIndex = at;
    }
    return at;
}

// The first live entity of the block from index from on; in a space, the
// walk goes on into the spaces after it, a block definition ends with itself.
Entity* nextMain(Database& d, BlockTableRecord* b, size_t from) {
    for (size_t k = from; k < b->entities.size(); ++k)
        if (Entity* e = liveEntity(d, b->entities[k])) {
            // Called for its side effect: it records this place, so that the next entnext finds
            // its starting point at once.
            indexIn(*b, e->handle);
            return e;
        }
    if (!b->isLayout()) return nullptr;
    const std::vector<BlockTableRecord*> spaces = walkSpaces(d);
    auto it = std::find(spaces.begin(), spaces.end(), b);
    // A layout that is not among the spaces of the walk has no successor, and the walk ends.
    if (it == spaces.end()) return nullptr;
    for (++it; it != spaces.end(); ++it)
        if (*it)
            for (Handle h : (*it)->entities)
                if (Entity* e = liveEntity(d, h)) {
                    indexIn(**it, e->handle);
                    return e;
                }
    return nullptr;
}

}  // namespace

// A null name starts the walk at the first entity of model space. Otherwise the owner decides: an
// entity owned by a block is followed by its own parts and then its neighbour, while a part is
// followed by the remaining parts and then its parent's neighbour. The name in out is written only
// on success, so a loop can pass the same variable as both arguments.
int entnext(EntityName e, EntityName& out) {
    Database* d = db();
    if (!d) return RTERROR;
    Entity* next = nullptr;
    if (e.isNull()) {
        for (BlockTableRecord* b : walkSpaces(*d))
            if (b && (next = nextMain(*d, b, 0))) break;
    } else {
        auto* cur = d->get<Entity>(resolve(e));
        // An erased entity has no place to walk on from, so it counts as missing and the call
        // fails.
        if (cur && cur->erased) cur = nullptr;
        if (!cur) return RTERROR;
        DbObject* owner = d->object(cur->owner);
        if (auto* b = dynamic_cast<BlockTableRecord*>(owner)) {
            // A main entity: its parts, then the entity after it.
            for (Handle h : partsOf(*cur))
                if ((next = liveEntity(*d, h))) break;
            if (!next) {
                const size_t at = indexIn(*b, cur->handle);
                // Not listed in its block: going on from at + 1 would start behind the end of the
                // list.
                if (at == b->entities.size()) return RTERROR;
                next = nextMain(*d, b, at + 1);
            }
        } else if (auto* parent = dynamic_cast<Entity*>(owner); parent && !parent->erased) {
            // A part: the parts after it, then the entity after its parent.
            auto* b = d->get<BlockTableRecord>(parent->owner);
            const std::vector<Handle> parts = partsOf(*parent);
            // The loop below steps forward before it looks, so the current part is not returned
            // again, and erased parts are passed over.
            auto it = std::find(parts.begin(), parts.end(), cur->handle);
            if (!b || it == parts.end()) return RTERROR;
            while (!next && ++it != parts.end()) next = liveEntity(*d, *it);
            if (!next) {
                const size_t at = indexIn(*b, parent->handle);
                if (at == b->entities.size()) return RTERROR;
                next = nextMain(*d, b, at + 1);
            }
        }
    }
    if (!next) return RTERROR;
    out = next->id();
    return RTNORM;
}

// Goes backwards through the spaces and their entities, so a live entity in the last paper space
// comes before one in model space. Attributes and vertices are not considered; the answer is the
// entity that carries them.
int entlast(EntityName& out) {
    Database* d = db();
    if (!d) return RTERROR;
    const std::vector<BlockTableRecord*> spaces = walkSpaces(*d);
    for (auto it = spaces.rbegin(); it != spaces.rend(); ++it)
        if (*it)
            for (auto h = (*it)->entities.rbegin(); h != (*it)->entities.rend(); ++h)
                if (Entity* e = liveEntity(*d, *h)) {
                    out = e->id();
                    return RTNORM;
                }
    return RTERROR;
}

// Works as a switch: the first call deletes, the next with the same name restores. Deleting stores
// clones of the entity and its parts in the session and erases the originals. Restoring puts the
// copy back under its old handle, block and position and records aliases from the old ids to the
// new ones. This works only as long as the session lasts.
int entdel(EntityName e) {
    Session& s = session();
    if (!s.db) return RTERROR;
    ObjectId id = resolve(e);
    if (auto it = s.deleted.find(id.value); it != s.deleted.end()) {
        // Undelete: the entity comes back under its handle and its old name.
        Session::Deleted del = std::move(it->second);
        s.deleted.erase(it);
        auto* block = s.db->get<BlockTableRecord>(del.block);
        if (!block) return RTERROR;
        // Read before the copy is given away in either branch below.
        Handle h = del.copy->handle;
        DbObject* back = nullptr;
        if (auto* entity = kindCast<Entity>(del.copy.get())) {
            // The parts go in the way make hands them over, as pending parts of the entity that is
            // about to be appended.
            for (auto& p : del.parts) entity->pending.push_back(std::shared_ptr<Entity>(p.release()));
            del.copy.release();
            back = s.db->appendEntity(block, std::unique_ptr<Entity>(entity), h);
            // appendEntity lists the entity last. It is taken off again so that it can go to its
            // old place: with B deleted from A, B, C the list runs A, C, B, then A, C, then A, B,
            // C.
            block->entities.pop_back();
        } else {
            back = s.db->add(std::move(del.copy), block->handle, h);
        }
        auto& ents = block->entities;
        // The block may have become shorter since the deletion, so the old position is limited to
        // the end of the list.
        ents.insert(ents.begin() + static_cast<std::ptrdiff_t>(std::min(del.index, ents.size())), back->handle);
        // Keeps names the caller still holds working, since the restored entity may have another
        // id.
        s.alias[id.value] = back->id().value;
        std::vector<Handle> parts;
        if (auto* ref = dynamic_cast<BlockReference*>(back)) parts = ref->attributes;
        else if (auto* pl = dynamic_cast<Polyline2d*>(back)) parts = pl->vertices;
        // Pairs restored parts with their old ids by position, which relies on the parts having
        // been stored in order. The smaller count ends the loop.
        for (size_t i = 0; i < parts.size() && i < del.partIds.size(); ++i)
            s.alias[del.partIds[i]] = s.db->idOf(parts[i]).value;
        s.editor->markModified();
        return RTNORM;
    }
    // Those kept as read (an ellipse, a dimension) go as the modelled ones do.
    DbObject* ent = drawnEntity(*s.db, id);
    auto* block = ent ? s.db->get<BlockTableRecord>(ent->owner) : nullptr;
    if (!ent || !block) return RTERROR;  // a part goes with its entity
    Session::Deleted del;
    del.block = block->handle;
    // Has to be taken before the erase below, while the entity still stands in its block's list.
    del.index = static_cast<size_t>(std::find(block->entities.begin(), block->entities.end(), ent->handle) - block->entities.begin());
    del.copy = ent->clone();
    std::vector<Handle> parts;
    if (auto* ref = dynamic_cast<BlockReference*>(del.copy.get())) {
        parts = ref->attributes;
        // The handles belong to parts kept as separate clones in del.parts. The copy must not go
        // on naming the originals, or a restored entity would list them beside its new parts.
        ref->attributes.clear();
        ref->seqend = 0;
    } else if (auto* pl = dynamic_cast<Polyline2d*>(del.copy.get())) {
        parts = pl->vertices;
        pl->vertices.clear();
        pl->seqend = 0;
    }
    for (Handle h : parts)
        if (auto* p = s.db->get<Entity>(h)) {
            std::unique_ptr<DbObject> pc = p->clone();
            del.parts.emplace_back(static_cast<Entity*>(pc.release()));
            // Pushed together with the clone, which keeps the two lists the same length even when
            // a handle finds no entity.
            del.partIds.push_back(p->id().value);
        }
    // Comes after all copying, as the entity and its parts are read up to this point.
    s.db->erase(ent->handle);
    // Stored under the resolved id, the same key the lookup at the top uses, so any older name of
    // the entity can restore it too.
    s.deleted[id.value] = std::move(del);
    s.editor->markModified();
    return RTNORM;
}

// With a null name the whole screen is redrawn, and mode 4 also ends all highlighting. With an
// entity, mode 3 highlights it, mode 4 ends that, and any other mode asks for a general redraw.
int redraw(EntityName e, int mode) {
    Editor* ed = session().editor;
    if (!ed) return RTERROR;
    if (e.isNull()) {
        if (mode == 4) {
            // Works on a copy, so that switching the highlight off cannot disturb the collection
            // being walked.
            std::vector<ObjectId> lit(ed->highlighted().begin(), ed->highlighted().end());
            for (ObjectId id : lit) ed->highlight(id, false);
        }
        ed->clearScreenGraphics();
        if (ed->onRedraw) ed->onRedraw();
        return RTNORM;
    }
    ObjectId id = resolve(e);
    if (!isEntityObject(objectOf(id))) return RTERROR;
    if (mode == 3 || mode == 4) ed->highlight(id, mode == 3);
    else if (ed->onRedraw) ed->onRedraw();
    return RTNORM;
}

// There are no arguments to hand over, so the list is always empty.
ResBuf getargs() { return ResBuf{}; }

int grdraw(const Point3d& from, const Point3d& to, int color, bool highlight) {
    Editor* ed = session().editor;
    if (!ed) return RTERROR;
    ed->grDraw(from, to, color, highlight);
    return RTNORM;
}

int grvecs(const ResBuf& vectors) {
    Editor* ed = session().editor;
    if (!ed) return RTERROR;
    int color = 7;
    // Serves as the flag for a half-finished pair: null while a start point is awaited, otherwise
    // pointing at first. The items colour 1, A, B, C, D draw A to B and C to D, both in colour 1;
    // without a colour item 7 is used.
    const Point3d* from = nullptr;
    Point3d first;
    for (const Item& it : vectors) {
        if (it.code == RTSHORT) {
            color = static_cast<int>(it.integer());
            continue;
        }
        // An item that is neither a colour nor a point ends the call with an error; lines already
        // drawn stay.
        if (it.kind() != ValueKind::Point2 && it.kind() != ValueKind::Point3) return RTERROR;
        if (!from) {
            first = it.point();
            from = &first;
            continue;
        }
        ed->grDraw(first, it.point(), color, false);
        from = nullptr;
    }
    // A start point left without its end is an error, reported after the complete pairs were
    // drawn.
    return from ? RTERROR : RTNORM;
}

int grtext(int box, std::string_view text, bool highlight) {
    (void)highlight;
    Editor* ed = session().editor;
    if (!ed) return RTERROR;
    // The window has one status line: the status text and the live coordinates share it.
    if (box != -1 && box != -2) return RTERROR;
    ed->setStatusText(text);
    return RTNORM;
}

// Turns one tracking event into a type and a point: 5 for a move, 3 for a click. After a cancel or
// any other event type and result keep their former values, so the return code must be tested
// first.
int grread(bool track, int& type, Item& result) {
    (void)track;
    Editor* ed = session().editor;
    if (!ed) return RTERROR;
    const Editor::TrackEvent ev = ed->trackInput();
    switch (ev.kind) {
    case Editor::TrackEvent::Move:
        type = 5;
        result = Item(RT3DPOINT, ev.point);
        return RTNORM;
    case Editor::TrackEvent::Click:
        type = 3;
        result = Item(RT3DPOINT, ev.point);
        return RTNORM;
    case Editor::TrackEvent::Cancel:
        return RTCAN;
    default:
        return RTERROR;
    }
}

int worldToPixel(const Point3d& p, int& x, int& y) {
    Editor* ed = session().editor;
    if (!ed) return RTERROR;
    ed->worldToPixel(p, x, y);
    return RTNORM;
}

int pixelToWorld(int x, int y, Point3d& out) {
    Editor* ed = session().editor;
    if (!ed) return RTERROR;
    out = ed->pixelToWorld(x, y);
    return RTNORM;
}

// The name is only checked; what follows is a redraw through the editor's callback, not an update
// of this one entity.
int entupd(EntityName e) {
    if (!dynamic_cast<Entity*>(objectOf(e))) return RTERROR;
    Editor* ed = session().editor;
    if (ed && ed->onRedraw) ed->onRedraw();
    return RTNORM;
}

int handent(std::string_view handle, EntityName& out) {
    Database* d = db();
    // A handle of 0 counts as no handle and is not looked up.
    Handle h = handleFromString(handle);
    DbObject* o = d && h ? d->object(h) : nullptr;
    if (!o || o->erased) return RTERROR;
    out = o->id();
    return RTNORM;
}

// ---- tables

int tblnext(std::string_view table, bool rewind, ResBuf& out) {
    auto k = tableKind(table);
    if (!k) return RTERROR;
    Session& s = session();
    // The first use creates the cursor at 0, so a walk begins at the first record even without
    // rewind.
    size_t& cur = s.tableCursor[static_cast<int>(*k)];
    if (rewind) cur = 0;
    auto recs = records(*k);
    // The cursor stays at the end, and further calls keep failing until rewind is set or tblsearch
    // moves it.
    if (cur >= recs.size()) return RTERROR;
    out = recordList(*k, *recs[cur++]);
    return RTNORM;
}

int tblsearch(std::string_view table, std::string_view name, bool setNext, ResBuf& out) {
    auto k = tableKind(table);
    if (!k) return RTERROR;
    auto recs = records(*k);
    for (size_t i = 0; i < recs.size(); ++i) {
        if (!sameName(recs[i]->name, name)) continue;
        out = recordList(*k, *recs[i]);
        // A match at position 2 sets the cursor to 3, so tblnext goes on with the record after it.
        // Without setNext a walk in progress is not disturbed.
        if (setNext) session().tableCursor[static_cast<int>(*k)] = i + 1;
        return RTNORM;
    }
    return RTERROR;
}

// Asks the table directly instead of going through records(), so the skipping of layout blocks
// does not apply here.
int tblobjname(std::string_view table, std::string_view name, EntityName& out) {
    auto k = tableKind(table);
    Database* d = db();
    if (!k || !d) return RTERROR;
    SymbolTableRecord* r = d->findRecord(*k, name);
    if (!r) return RTERROR;
    out = r->id();
    return RTNORM;
}

int purgeblock(std::string_view name) {
    Database* d = db();
    if (!d || !eraseBlockDefinition(*d, name)) return RTERROR;
    if (Editor* ed = session().editor) ed->markModified();
    return RTNORM;
}

// An application that is registered already gives RTERROR, as do an empty name and one longer than
// 255 characters. A caller that only wants it to exist can treat the repeat as no problem.
int regapp(std::string_view app) {
    Database* d = db();
    if (!d || app.empty() || app.size() > 255 || d->findRecord(TableKind::AppId, app)) return RTERROR;
    d->registerApp(app);
    if (Editor* ed = session().editor) ed->markModified();
    return RTNORM;
}

// ---- dictionaries

int namedobjdict(EntityName& out) {
    Database* d = db();
    Dictionary* nod = d ? d->namedObjects() : nullptr;
    if (!nod) return RTERROR;
    out = nod->id();
    return RTNORM;
}

int dictsearch(EntityName dict, std::string_view key, bool setNext, ResBuf& out) {
    Dictionary* d = dictOf(dict);
    if (!d) return RTERROR;
    for (size_t i = 0; i < d->entries.size(); ++i) {
        if (!sameName(d->entries[i].first, key)) continue;
        DbObject* o = db()->object(d->entries[i].second);
        // The key exists but its object cannot be found, which is reported like a missing key.
        if (!o) return RTERROR;
        out = listOf(*o, nullptr);
        // As in tblsearch, the next dictnext continues behind the entry found.
        if (setNext) session().dictCursor[d->handle] = i + 1;
        return RTNORM;
    }
    return RTERROR;
}

int dictnext(EntityName dict, bool rewind, ResBuf& out) {
    Dictionary* d = dictOf(dict);
    if (!d) return RTERROR;
    size_t& cur = session().dictCursor[d->handle];
    if (rewind) cur = 0;
    // Entries whose object cannot be found are passed over, and the cursor moves beyond them, so
    // they are not tried again before a rewind.
    while (cur < d->entries.size()) {
        DbObject* o = db()->object(d->entries[cur++].second);
        if (!o) continue;
        out = listOf(*o, nullptr);
        return RTNORM;
    }
    return RTERROR;
}

int dictadd(EntityName dict, std::string_view key, EntityName object) {
    Dictionary* d = dictOf(dict);
    DbObject* o = objectOf(object);
    // Entities cannot be entries, a key already in use is not overwritten, and a dictionary cannot
    // hold itself.
    if (!d || !o || o->isEntity() || key.empty() || d->find(key) || o == d) return RTERROR;
    d->set(std::string(key), o->handle);
    o->owner = d->handle;
    // Replaces the whole list, so the dictionary becomes the object's only reactor. dictremove
    // takes it out again.
    o->reactors = {d->handle};
    if (Editor* ed = session().editor) ed->markModified();
    return RTNORM;
}

int dictremove(EntityName dict, std::string_view key) {
    Dictionary* d = dictOf(dict);
    if (!d) return RTERROR;
    // A handle of 0 means there is no such entry. It is fetched before the removal, since the
    // object is needed afterwards.
    Handle h = d->find(key);
    if (!h || !d->remove(key)) return RTERROR;
    // The object stays, without an owner, as the entry's object would after dictremove.
    if (DbObject* o = db()->object(h); o && o->owner == d->handle) {
        o->owner = 0;
        o->reactors.eraseValue(d->handle);
    }
    if (Editor* ed = session().editor) ed->markModified();
    return RTNORM;
}

// ---- selection sets

int ssget(std::string_view mode, const Point3d* p1, const Point3d* p2, const ResBuf* filter, PickSet& out) {
    Session& s = session();
    if (!s.editor) return RTERROR;
    SelectionFilter f;
    // The last argument keeps the type, handle and owner items, which a filter may test, though a
    // new object must not take them from a list.
    if (filter && !groupsFrom(*filter, false, f, true)) return RTERROR;
    SelectionSet got;
    int r = s.editor->ssget(mode, p1, p2, filter ? &f : nullptr, got);
    if (r != RTNORM) return r;
    // An id is used up only by a successful selection. Ids are not used again within a session, so
    // a freed set's id does not come to mean another set.
    out = PickSet{s.nextSet++};
    s.sets[out.id] = std::move(got);
    return RTNORM;
}

int sslength(PickSet ss, long& out) {
    auto& sets = session().sets;
    auto it = sets.find(ss.id);
    if (it == sets.end()) return RTERROR;
    out = static_cast<long>(it->second.size());
    return RTNORM;
}

// The index starts at 0. Negative values are refused before the cast, which would turn them into
// huge positive ones.
int ssname(PickSet ss, long index, EntityName& out) {
    auto& sets = session().sets;
    auto it = sets.find(ss.id);
    if (it == sets.end() || index < 0 || static_cast<size_t>(index) >= it->second.size()) return RTERROR;
    out = it->second[static_cast<size_t>(index)];
    return RTNORM;
}

// With a null set a new one is made, empty or holding the entity. With an existing set the entity
// is required and joins that same set, whose id is returned in out. Adding a member again changes
// nothing and still succeeds.
int ssadd(EntityName e, PickSet ss, PickSet& out) {
    Session& s = session();
    ObjectId id = e.isNull() ? ObjectId{} : resolve(e);
    if (!id.isNull() && !isEntityObject(objectOf(id))) return RTERROR;
    if (ss.id == 0) {
        out = PickSet{s.nextSet++};
        s.sets[out.id] = id.isNull() ? SelectionSet{} : SelectionSet{id};
        return RTNORM;
    }
    auto it = s.sets.find(ss.id);
    if (it == s.sets.end() || id.isNull()) return RTERROR;
    if (std::find(it->second.begin(), it->second.end(), id) == it->second.end()) it->second.push_back(id);
    out = ss;
    return RTNORM;
}

// Later members move down by one, so a loop that removes entities by index should run from the end
// or not advance after a removal.
int ssdel(EntityName e, PickSet ss) {
    auto& sets = session().sets;
    auto it = sets.find(ss.id);
    if (it == sets.end()) return RTERROR;
    auto at = std::find(it->second.begin(), it->second.end(), resolve(e));
    if (at == it->second.end()) return RTERROR;
    it->second.erase(at);
    return RTNORM;
}

int ssfree(PickSet ss) { return session().sets.erase(ss.id) ? RTNORM : RTERROR; }

// An unknown set answers false, the same as a set without the entity.
bool ssmemb(EntityName e, PickSet ss) {
    auto& sets = session().sets;
    auto it = sets.find(ss.id);
    return it != sets.end() && std::find(it->second.begin(), it->second.end(), resolve(e)) != it->second.end();
}

// ---- prompts

int initget(int bits, std::string_view keywords) {
    Editor* ed = session().editor;
    if (!ed) return RTERROR;
    ed->initGet(bits, keywords);
    return RTNORM;
}

// The editor's result code is passed on unchanged; RTERROR is added only for the case without an
// editor. The other prompts below work the same way.
int getpoint(const Point3d* base, std::string_view prompt, Point3d& out) {
    Editor* ed = session().editor;
    return ed ? ed->getPoint(prompt, base, out) : RTERROR;
}

double angle(const Point3d& from, const Point3d& to) { return angleOf(from, to); }

int getcorner(const Point3d& base, std::string_view prompt, Point3d& out) {
    Editor* ed = session().editor;
    return ed ? ed->getCorner(prompt, base, out) : RTERROR;
}

int getstring(bool spaces, std::string_view prompt, std::string& out) {
    Editor* ed = session().editor;
    return ed ? ed->getString(prompt, spaces, out) : RTERROR;
}

int getint(std::string_view prompt, int& out) {
    Editor* ed = session().editor;
    return ed ? ed->getInt(prompt, out) : RTERROR;
}

int getreal(std::string_view prompt, double& out) {
    Editor* ed = session().editor;
    return ed ? ed->getReal(prompt, out) : RTERROR;
}

int getkword(std::string_view prompt, std::string& out) {
    Editor* ed = session().editor;
    return ed ? ed->getKeyword(prompt, out) : RTERROR;
}

std::string getinput() {
    Editor* ed = session().editor;
    return ed ? ed->lastInput() : std::string();
}

// ---- commands, output, variables

int savedrawing(const std::function<bool()>& beforeReplace) {
    Editor* ed = session().editor;
    Document* doc = ed ? ed->document() : nullptr;
    if (!doc) return RTERROR;
    // A drawing without a name gets its own code, so the caller can tell it from one that is
    // read-only or could not be saved.
    if (!doc->titled()) return RTREJ;
    if (doc->readOnly()) return RTERROR;
    return ed->saveAs(doc->path(), beforeReplace) == RTNORM ? RTNORM : RTERROR;
}

// Translates the whole list into input items before the editor sees any of them, so an unknown
// selection set fails the call without a command having been started.
int command(const ResBuf& items) {
    Session& s = session();
    if (!s.editor) return RTERROR;
    std::vector<InputItem> in;
    for (const Item& it : items) {
        switch (it.kind()) {
        case ValueKind::Text:
            // An empty string stands for pressing Enter, as does an item without a value further
            // down.
            in.push_back(it.text().empty() ? InputItem::enter() : InputItem::text_(it.text()));
            break;
        case ValueKind::Real:
            in.push_back(InputItem::text_(formatReal(it.real())));
            break;
        case ValueKind::Short:
        case ValueKind::Long:
            in.push_back(InputItem::text_(std::to_string(it.integer())));
            break;
        case ValueKind::Point2:
        case ValueKind::Point3:
            in.push_back(InputItem::point_(it.point()));
            break;
        case ValueKind::Name:
            in.push_back(InputItem::pick(resolve(it.name())));
            break;
        case ValueKind::Picks: {
            auto at = s.sets.find(it.picks().id);
            if (at == s.sets.end()) return RTERROR;
            // The command receives the members of the set, not its id, which only this session
            // understands.
            in.push_back(InputItem::selection(at->second));
            break;
        }
        default:
            in.push_back(InputItem::enter());
            break;
        }
    }
    return s.editor->command(std::move(in));
}

// Formats in two passes, first to measure and then to write, so the text has no fixed limit.
int printf(const char* format, ...) {
    Editor* ed = session().editor;
    if (!ed || !format) return RTERROR;
    va_list ap;
    va_start(ap, format);
    va_list copy;
    // vsnprintf uses up the list it is given, so the measuring pass works on a copy and the
    // writing pass on the original.
    va_copy(copy, ap);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    // The length is one more than the text because vsnprintf also writes a terminator, which lands
    // on the one std::string keeps behind its characters.
    if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, ap);
    va_end(ap);
    if (n < 0) return RTERROR;
    ed->print(text);
    return RTNORM;
}

int getvar(std::string_view name, ResBuf& out) {
    Editor* ed = session().editor;
    if (!ed) return RTERROR;
    auto v = ed->sysvars().get(name);
    if (!v) return RTERROR;
    out = ResBuf{};
    if (auto* i = std::get_if<int>(&*v)) {
        // The size of the value decides the type: 32767 comes back as RTSHORT, 32768 as RTLONG.
        // Callers should accept both for the same variable.
        if (*i >= -32768 && *i <= 32767) out.push(Item(RTSHORT, *i));
        else out.push(Item(RTLONG, static_cast<double>(*i)));
    } else if (auto* d = std::get_if<double>(&*v)) {
        out.push(Item(RTREAL, *d));
    } else if (auto* s = std::get_if<std::string>(&*v)) {
        out.push(Item(RTSTR, *s));
    } else if (auto* p = std::get_if<Point3d>(&*v)) {
        out.push(Item(RT3DPOINT, *p));
    }
    return RTNORM;
}

// Goes by the value the item holds, not by its code. Names, selection sets and empty items are
// refused, and otherwise the result is that of the variable table.
int setvar(std::string_view name, const Item& value) {
    Editor* ed = session().editor;
    if (!ed) return RTERROR;
    switch (value.kind()) {
    case ValueKind::Text: return ed->sysvars().set(name, value.text());
    case ValueKind::Real: return ed->sysvars().set(name, value.real());
    case ValueKind::Short:
    case ValueKind::Long: return ed->sysvars().set(name, static_cast<int>(value.integer()));
    case ValueKind::Point2:
    case ValueKind::Point3: return ed->sysvars().set(name, value.point());
    default: return RTERROR;
    }
}

}  // namespace cad::sds
