/*
 * Keeps a drawing's objects and finds them by handle, by id or, for table records, by name. slots_
 * owns the objects, and a slot is not reused after an erase, so an old id finds nothing instead of
 * a stranger. index_ is an open-addressing hash from handle to slot, and names_ caches the records
 * of each table by name. Objects refer to each other by handle, so add, erase, clone and restore
 * must keep slots_, index_, live_, handseed_ and the owners' lists in step.
 */
#include "cad/database.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace cad {
namespace {

// Every database takes a serial of its own; an id is the serial and the
// object's slot, so ids stay unique in the process without a global map.
std::atomic<std::uint64_t> gNextSerial{1};

std::uint64_t takeSerial() {
    std::uint64_t s = gNextSerial++;
    // The serial fills the upper 32 bits of an id, so a larger one would be cut off and match
    // another database. The counter itself has 64 bits and goes on counting, so later calls keep
    // throwing instead of wrapping round.
    if (s > 0xFFFFFFFFu) throw std::overflow_error("too many drawings opened in this process");
    return s;
}

// Multiplicative hash: the product spreads neighbouring handles, and the shift drops its weakest
// low bits. The mask works only for a power-of-two table size, which growIndex keeps by starting
// at 64 and doubling.
size_t homeOf(Handle h, size_t mask) { return static_cast<size_t>((h * 0x9E3779B97F4A7C15ull) >> 20) & mask; }

// Folds ASCII letters and leaves other bytes alone, so a name in Chinese compares byte for byte,
// whatever the locale.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

template <class R>
std::unique_ptr<R> named(std::string_view name) {
    auto r = std::make_unique<R>();
    r->name = std::string(name);
    return r;
}

}  // namespace

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Leaves out the default tables and records. clone needs this, because defaults would take slots
// and handles that belong to the copied objects.
Database::Database(Empty) : serial_(takeSerial()) {}

Database::Database() : serial_(takeSerial()) { ensureDefaults(); }

Database::~Database() = default;

// Copies the objects slot by slot into a database with a serial of its own. Handles carry over,
// but an id of the source finds nothing in the copy, since its upper half differs.
std::unique_ptr<Database> Database::clone() const {
    auto c = std::make_unique<Database>(Empty{});
    c->header = header;
    c->classes = classes;
    c->readVersion = readVersion;
    c->saveVersion = saveVersion;
    c->path = path;
    std::copy(std::begin(tables_), std::end(tables_), std::begin(c->tables_));
    c->nod_ = nod_;
    // Each copy takes its object's slot, so that a copy put back (an undo)
    // keeps the ids the objects had.
    c->slots_.reserve(slots_.size());
    for (const auto& o : slots_) {
        if (!o) {
            // An erased object leaves an empty slot in the copy too; without it the later objects
            // would move down and lose their slot numbers.
            c->slots_.emplace_back();
            continue;
        }
        // The handles are unique in the source, so add finds each one free and keeps it.
        c->add(o->clone(), o->owner, o->handle);
    }
    // Set after the loop because add raises the copy's seed as it goes. The source's seed may
    // stand higher, past handles whose objects are gone.
    c->handseed_ = handseed_;
    return c;
}

// Moves the snapshot's contents into this database and leaves the snapshot without objects, so it
// can be used once. Pointers to objects held here before the call dangle afterwards; handles and
// ids of restored objects work again.
void Database::restore(Database& snapshot) {
    // Slots are never taken again, so each of the snapshot's objects goes
    // back to the slot (and the id) it had; what came since is dropped.
    const size_t slots = std::max(slots_.size(), snapshot.slots_.size());
    slots_.resize(slots);
    live_ = 0;
    for (size_t s = 0; s < slots; ++s) {
        // A slot past the snapshot's end yields null, and the assignment below then destroys
        // whatever was added there since.
        std::unique_ptr<DbObject> back = s < snapshot.slots_.size() ? std::move(snapshot.slots_[s]) : nullptr;
        if (back) {
            back->bound_.db = this;
            // The id is built with this database's serial, not the snapshot's, so ids handed out
            // before the snapshot was put back match again.
            back->bound_.id = ObjectId{serial_ << 32 | (s + 1ull)};
            ++live_;
        }
        slots_[s] = std::move(back);
    }
    snapshot.slots_.clear();
    snapshot.index_.clear();
    snapshot.live_ = 0;
    index_.clear();
    // The cleared index comes back with 64 places and doubles until at most seven tenths are
    // taken: 1000 live objects need 2048 places, since 1024 would allow 716.
    growIndex();
    while (live_ * 10 > index_.size() * 7) growIndex();
    const size_t mask = index_.size() - 1;
    for (size_t s = 0; s < slots_.size(); ++s) {
        if (!slots_[s]) continue;
        size_t i = homeOf(slots_[s]->handle, mask);
        while (index_[i] != kNoSlot) i = (i + 1) & mask;
        index_[i] = static_cast<std::uint32_t>(s);
    }
    header = std::move(snapshot.header);
    classes = std::move(snapshot.classes);
    readVersion = snapshot.readVersion;
    std::copy(std::begin(snapshot.tables_), std::end(snapshot.tables_), std::begin(tables_));
    nod_ = snapshot.nod_;
    // A handle given since stays spent: a module may still hold it.
    handseed_ = std::max(handseed_, snapshot.handseed_);
    // No table has this many records, so syncNames sees a count above the table's size and
    // rebuilds. The cached record pointers must go, as the objects behind them were replaced.
    for (NameIndex& ix : names_) ix.indexed = ~size_t{0};
    // Every cache of the contents starts again.
    ++erasedBeyondLayouts_;
}

Handle Database::newHandle() {
    // The seed stays above every stored handle, so what it gives is free;
    // the loop only guards against a seed set below a live handle.
    while (handseed_ <= kMaxHandle && findSlot(handseed_) != kNoSlot) ++handseed_;
    // Zero means no handle throughout this class, so a seed of zero is refused just as one past
    // the maximum is.
    if (handseed_ == 0 || handseed_ > kMaxHandle) throw std::overflow_error("the drawing has no free handle left");
    return handseed_++;
}

void Database::raiseHandseed(Handle h) {
    if (h > kMaxHandle) throw std::overflow_error("handle " + handleToString(h) + " is out of range");
    // Keeps the seed one past the highest handle stored: storing 0x50 with a seed of 0x30 moves it
    // to 0x51. Storing kMaxHandle itself is allowed, but the next newHandle then throws.
    if (h >= handseed_) handseed_ = h + 1;
}

// Takes ownership, binds the object to this database and returns a pointer to it. It records the
// owner's handle in the object but does not touch the owner's list; callers such as addRecord and
// appendEntity do that.
DbObject* Database::add(std::unique_ptr<DbObject> obj, Handle owner, Handle handle) {
    // A handle that is zero, out of range or already taken is replaced by a new one without an
    // error, so callers must read the handle back from the returned object.
    if (handle == 0 || handle > kMaxHandle || findSlot(handle) != kNoSlot) handle = newHandle();
    // kNoSlot marks an empty index place and can't be a slot number. The limit also keeps slot + 1
    // within the lower 32 bits of the id.
    if (slots_.size() >= kNoSlot - 1) throw std::overflow_error("the drawing has no room for another object");
    raiseHandseed(handle);
    auto slot = static_cast<std::uint32_t>(slots_.size());
    obj->handle = handle;
    obj->owner = owner;
    obj->bound_.db = this;
    // Serial 3 and slot 4 give (3 << 32) | 5. The added one keeps the lower half from being zero.
    obj->bound_.id = ObjectId{serial_ << 32 | (slot + 1ull)};
    DbObject* p = obj.get();
    slots_.push_back(std::move(obj));
    ++live_;
    // Comes after push_back and the count, because indexSlot reads the handle through slots_ and
    // sizes the table by live_.
    indexSlot(slot);
    return p;
}

// Probes from the handle's home place until it meets the handle or an empty place. The load limit
// in indexSlot leaves empty places, so the loop ends. Each indexed slot must hold an object, since
// its handle is read here.
std::uint32_t Database::findSlot(Handle h) const {
    if (index_.empty() || h == 0) return kNoSlot;
    size_t mask = index_.size() - 1;
    for (size_t i = homeOf(h, mask);; i = (i + 1) & mask) {
        std::uint32_t s = index_[i];
        if (s == kNoSlot || slots_[s]->handle == h) return s;
    }
}

void Database::indexSlot(std::uint32_t slot) {
    // At most seven tenths full, so that a probe ends soon.
    if ((live_ + 1) * 10 > index_.size() * 7) growIndex();
    size_t mask = index_.size() - 1;
    size_t i = homeOf(slots_[slot]->handle, mask);
    while (index_[i] != kNoSlot) i = (i + 1) & mask;
    index_[i] = slot;
}

// Doubles the table and places each slot again, because a wider mask changes the home places. It
// reads the handles through slots_, so the indexed objects must still exist.
void Database::growIndex() {
    std::vector<std::uint32_t> old(std::max<size_t>(64, index_.size() * 2), kNoSlot);
    old.swap(index_);
    size_t mask = index_.size() - 1;
    for (std::uint32_t s : old) {
        if (s == kNoSlot) continue;
        size_t i = homeOf(slots_[s]->handle, mask);
        while (index_[i] != kNoSlot) i = (i + 1) & mask;
        index_[i] = s;
    }
}

void Database::unindex(Handle h) {
    if (index_.empty()) return;
    size_t mask = index_.size() - 1;
    size_t i = homeOf(h, mask);
    while (index_[i] != kNoSlot && slots_[index_[i]]->handle != h) i = (i + 1) & mask;
    if (index_[i] == kNoSlot) return;
    // Shift the probes that passed over this place back, so that no probe
    // meets a hole before its key.
    for (size_t j = (i + 1) & mask; index_[j] != kNoSlot; j = (j + 1) & mask) {
        size_t home = homeOf(slots_[index_[j]]->handle, mask);
        // True when the entry's home lies after the hole and up to j, going round the end; a probe
        // for it then starts past the hole and the entry stays. With the hole at 5 and j = 7, a
        // home of 6 stays while a home of 5 moves into place 5. With the hole at 62 and j = 1, a
        // home of 63 stays.
        bool between = i <= j ? (i < home && home <= j) : (i < home || home <= j);
        if (between) continue;
        index_[i] = index_[j];
        // The moved entry leaves a new hole at j, and the scan goes on from there.
        i = j;
    }
    index_[i] = kNoSlot;
}

DbObject* Database::object(Handle h) const {
    std::uint32_t s = findSlot(h);
    return s == kNoSlot ? nullptr : slots_[s].get();
}

DbObject* Database::object(ObjectId id) const {
    // An id from another database, or from one already closed, fails here because serials are not
    // given twice.
    if (id.value >> 32 != serial_) return nullptr;
    // A lower half of zero wraps to a huge unsigned number, which the bounds test below turns into
    // null.
    std::uint64_t slot = (id.value & 0xFFFFFFFFu) - 1;
    return slot < slots_.size() ? slots_[slot].get() : nullptr;
}

ObjectId Database::idOf(Handle h) const {
    DbObject* o = object(h);
    return o ? o->id() : ObjectId{};
}

Handle Database::handleOf(ObjectId id) const {
    DbObject* o = object(id);
    return o ? o->handle : 0;
}

// The pointers are borrowed: an erase or a restore leaves those of the dropped objects dangling.
std::vector<DbObject*> Database::allObjects() const {
    std::vector<DbObject*> v;
    v.reserve(live_);
    forEachObject([&v](DbObject* o) { v.push_back(o); });
    return v;
}

void Database::erase(Handle h) { erase(std::span<const Handle>(&h, 1)); }

void Database::erase(std::span<const Handle> handles) {
    // Each owner's list is swept once for the whole batch, keeping its order:
    // a write-block that takes a frame's entities out of a large drawing
    // costs one pass over the space, not one per entity.
    std::vector<std::pair<Handle, Handle>> byOwner;  // (owner, handle)
    byOwner.reserve(handles.size());
    // Handles without an object are passed over here, and release ignores them as well.
    for (Handle h : handles)
        if (DbObject* o = object(h)) byOwner.emplace_back(o->owner, h);
    // Sorting by owner puts each owner's handles side by side, and in ascending order as the
    // binary search below needs. Duplicates become neighbours too, for unique to drop.
    std::sort(byOwner.begin(), byOwner.end());
    byOwner.erase(std::unique(byOwner.begin(), byOwner.end()), byOwner.end());
    for (size_t i = 0; i < byOwner.size();) {
        size_t end = i;
        while (end < byOwner.size() && byOwner[end].first == byOwner[i].first) ++end;
        std::vector<Handle> gone;
        gone.reserve(end - i);
        for (size_t k = i; k < end; ++k) gone.push_back(byOwner[k].second);  // sorted
        const auto isGone = [&gone](Handle x) { return std::binary_search(gone.begin(), gone.end(), x); };
        auto drop = [&](std::vector<Handle>& v) { std::erase_if(v, isGone); };
        // The owner may be missing, or zero as it is for symbol tables; then there is no list to
        // sweep and the object is just released.
        if (DbObject* ow = object(byOwner[i].first)) {
            auto* space = kindCast<BlockTableRecord>(ow);
            // Counts sweeps of owners other than layout blocks. restore raises the same counter to
            // make caches of the contents start again.
            if (!space || !space->isLayout()) ++erasedBeyondLayouts_;
            if (auto* b = kindCast<BlockTableRecord>(ow)) drop(b->entities);
            else if (auto* t = kindCast<SymbolTable>(ow)) drop(t->records);
            else if (auto* r = kindCast<BlockReference>(ow)) drop(r->attributes);
            else if (auto* p = kindCast<Polyline2d>(ow)) drop(p->vertices);
            else if (auto* d = kindCast<Dictionary>(ow)) std::erase_if(d->entries, [&](auto& e) { return isGone(e.second); });
        }
        i = end;
    }
    // In the order given, as one erase after another would.
    for (Handle h : handles) release(h);
}

// Destroys one object and then what it owned, without touching its owner's list, which erase has
// swept already. Calling it alone would leave a dead handle in that list.
void Database::release(Handle h) {
    DbObject* o = object(h);
    if (!o) return;
    // The owned handles are gathered first, because the object that lists them is gone by the time
    // they are erased.
    std::vector<Handle> owned;
    o->ownedObjects(owned);
    if (o->extensionDictionary) owned.push_back(o->extensionDictionary);
    if (isKind<SymbolTableRecord>(*o)) {
        // The name index holds raw record pointers, so it is marked stale before the record is
        // freed.
        for (NameIndex& ix : names_) ix.indexed = ~size_t{0};  // rebuilt at the next look-up
    }
    std::uint64_t slot = (o->id().value & 0xFFFFFFFFu) - 1;
    // Must come before the reset, as unindex compares handles through the slots.
    unindex(h);
    slots_[slot].reset();
    --live_;
    // Their owner no longer resolves, so these erases sweep no list. They go down through further
    // levels of ownership in the same way.
    for (Handle c : owned) erase(c);
}

// ---- tables

SymbolTable* Database::table(TableKind k) const { return get<SymbolTable>(tables_[static_cast<int>(k)]); }

size_t Database::FoldedHash::operator()(std::string_view s) const {
    // FNV-1a over the ASCII-lowered bytes, so that names equal by sameName meet.
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (char c : s) h = (h ^ static_cast<unsigned char>(lower(c))) * 0x100000001b3ull;
    return static_cast<size_t>(h);
}

// Brings the name index up to date with its table. When records were only appended it reads just
// the new ones; a table that shrank, a new table handle or the forced mark makes it start over.
void Database::syncNames(const SymbolTable& t, NameIndex& ix, bool rebuild) const {
    if (rebuild || ix.table != t.handle || ix.indexed > t.records.size()) {
        ix.byName.clear();
        ix.records.clear();
        ix.table = t.handle;
        ix.indexed = 0;
    }
    // The first of equal names keeps its place, as in a walk of the table.
    for (; ix.indexed < t.records.size(); ++ix.indexed) {
        auto* r = get<SymbolTableRecord>(t.records[ix.indexed]);
        if (r) ix.byName.emplace(r->name, r->handle);
        // Stored even when null, so that ix.records stays parallel to t.records, as the scan in
        // findRecord expects.
        ix.records.push_back(r);
    }
}

// Answers only if the record found still exists, still belongs to this table and still bears the
// name, since any of these may have changed after it was indexed.
SymbolTableRecord* Database::indexedRecord(const SymbolTable& t, NameIndex& ix, std::string_view name) const {
    auto it = ix.byName.find(name);
    if (it == ix.byName.end()) return nullptr;
    auto* r = get<SymbolTableRecord>(it->second);
    return r && r->owner == t.handle && sameName(r->name, name) ? r : nullptr;
}

// Looks in the index first and falls back to a walk of the table. A name that isn't there
// therefore costs the full walk, while a hit in the index does not.
SymbolTableRecord* Database::findRecord(TableKind k, std::string_view name) const {
    SymbolTable* t = table(k);
    if (!t) return nullptr;
    NameIndex& ix = names_[static_cast<int>(k)];
    syncNames(*t, ix, false);
    if (SymbolTableRecord* r = indexedRecord(*t, ix, name)) return r;
    // Not where the index says: a record may have been renamed (its name is a
    // plain member) or the table changed in place. The table decides, and a
    // record found there means the index is out of date.
    for (size_t i = 0; i < t->records.size(); ++i) {
        // syncNames has just filled one entry per record, so i is in range. The handle comparison
        // catches a record that was swapped for another at the same position.
        SymbolTableRecord* r = ix.records[i];
        if (!r || r->handle != t->records[i]) r = get<SymbolTableRecord>(t->records[i]);  // replaced in place
        if (r && r->name.size() == name.size() && sameName(r->name, name)) {
            syncNames(*t, ix, true);
            return r;
        }
    }
    return nullptr;
}

// An existing record of the same name, ignoring ASCII case, is returned and the one passed in is
// discarded. After addLayer("Wall"), addLayer("WALL") gives the first layer back, so callers must
// go on with the result.
SymbolTableRecord* Database::addRecord(TableKind k, std::unique_ptr<SymbolTableRecord> rec) {
    if (SymbolTableRecord* r = findRecord(k, rec->name)) return r;
    SymbolTable* t = table(k);
    if (!t) {
        auto nt = std::make_unique<SymbolTable>();
        nt->name = tableName(k);
        t = static_cast<SymbolTable*>(add(std::move(nt), 0));
        tables_[static_cast<int>(k)] = t->handle;
    }
    auto* r = static_cast<SymbolTableRecord*>(add(std::move(rec), t->handle));
    t->records.push_back(r->handle);
    if (auto* b = kindCast<BlockTableRecord>(r)) {
        // These two handles have no object in slots_; taking them from the seed is what keeps
        // newHandle from giving them out again.
        b->beginHandle = newHandle();
        b->endHandle = newHandle();
    }
    return r;
}

BlockTableRecord* Database::block(std::string_view name) const {
    // The cast is unchecked: it relies on the block table holding nothing but block records. The
    // look-ups below rest on the same rule for their tables.
    return static_cast<BlockTableRecord*>(findRecord(TableKind::BlockRecord, name));
}
LayerTableRecord* Database::layer(std::string_view name) const {
    return static_cast<LayerTableRecord*>(findRecord(TableKind::Layer, name));
}
TextStyleTableRecord* Database::textStyle(std::string_view name) const {
    return static_cast<TextStyleTableRecord*>(findRecord(TableKind::Style, name));
}
LinetypeTableRecord* Database::linetype(std::string_view name) const {
    return static_cast<LinetypeTableRecord*>(findRecord(TableKind::LineType, name));
}
LayerTableRecord* Database::addLayer(std::string_view name) {
    return static_cast<LayerTableRecord*>(addRecord(TableKind::Layer, named<LayerTableRecord>(name)));
}
BlockTableRecord* Database::addBlock(std::string_view name) {
    return static_cast<BlockTableRecord*>(addRecord(TableKind::BlockRecord, named<BlockTableRecord>(name)));
}
TextStyleTableRecord* Database::addTextStyle(std::string_view name) {
    return static_cast<TextStyleTableRecord*>(addRecord(TableKind::Style, named<TextStyleTableRecord>(name)));
}
void Database::registerApp(std::string_view name) { addRecord(TableKind::AppId, named<AppIdTableRecord>(name)); }

BlockTableRecord* Database::modelSpace() const { return block("*Model_Space"); }
BlockTableRecord* Database::paperSpace() const { return block("*Paper_Space"); }

namespace {
// The SEQEND after a polyline's vertices or a reference's attributes, on the
// owner's layer and space; made once.
void closeSequence(Database& db, const Entity& owner, Handle& seqend) {
    // The owner must already be in the database, as its handle becomes the owner of the sequence
    // end.
    if (seqend) return;
    auto s = std::make_unique<SequenceEnd>();
    s->layer = owner.layer;
    s->paperSpace = owner.paperSpace;
    seqend = db.add(std::move(s), owner.handle)->handle;
}
}  // namespace

// Adds an entity to a block's list, and then the children that were waiting on it. Without a block
// it returns null, and the entity passed in is destroyed.
Entity* Database::appendEntity(BlockTableRecord* blk, std::unique_ptr<Entity> e, Handle handle) {
    if (!blk) return nullptr;
    if (blk->isPaperSpace()) e->paperSpace = 1;
    // Taken out before the entity is stored, so that the children don't remain both pending and in
    // the database, where extentsUnder would count them twice.
    std::vector<std::shared_ptr<Entity>> pending = e->pending.release();
    auto* p = static_cast<Entity*>(add(std::move(e), blk->handle, handle));
    blk->entities.push_back(p->handle);
    for (auto& child : pending) {
        // The pending list shares its children, and a shared pointer can't give up its object, so
        // the database gets a copy of its own.
        std::unique_ptr<DbObject> c = child->clone();
        if (auto* ref = kindCast<BlockReference>(p)) {
            if (auto* a = kindCast<Attribute>(c.get())) {
                // a points to the same object as c, so c lets go before a new pointer takes it
                // over. A child of an unfitting type stays with c and is dropped.
                c.release();
                appendAttribute(ref, std::unique_ptr<Attribute>(a));
            }
        } else if (auto* pl = kindCast<Polyline2d>(p)) {
            if (auto* v = kindCast<Vertex2d>(c.get())) {
                c.release();
                appendVertex(pl, std::unique_ptr<Vertex2d>(v));
            }
        }
    }
    // A polyline gets its sequence end even without vertices, whereas a block reference gets one
    // with its first attribute.
    if (auto* pl = kindCast<Polyline2d>(p)) closeSequence(*this, *pl, pl->seqend);
    return p;
}

// The reference must be in the database already, since its handle becomes the attribute's owner.
Attribute* Database::appendAttribute(BlockReference* ref, std::unique_ptr<Attribute> a) {
    a->paperSpace = ref->paperSpace;
    auto* p = static_cast<Attribute*>(add(std::move(a), ref->handle));
    ref->attributes.push_back(p->handle);
    ref->attributesFollow = 1;
    closeSequence(*this, *ref, ref->seqend);
    return p;
}

Vertex2d* Database::appendVertex(Polyline2d* pl, std::unique_ptr<Vertex2d> v) {
    // A vertex left on layer "0" follows its polyline; one with another layer keeps it.
    if (v->layer == "0") v->layer = pl->layer;
    v->paperSpace = pl->paperSpace;
    auto* p = static_cast<Vertex2d*>(add(std::move(v), pl->handle));
    pl->vertices.push_back(p->handle);
    return p;
}

std::vector<Attribute*> Database::attributes(const BlockReference& ref) const {
    std::vector<Attribute*> out;
    for (Handle h : ref.attributes) {
        if (auto* a = get<Attribute>(h)) out.push_back(a);
    }
    return out;
}

std::vector<Vertex2d*> Database::vertices(const Polyline2d& pl) const {
    std::vector<Vertex2d*> out;
    for (Handle h : pl.vertices) {
        if (auto* v = get<Vertex2d>(h)) out.push_back(v);
    }
    return out;
}

// ---- dictionaries

Dictionary* Database::namedObjects() const { return get<Dictionary>(nod_); }

Dictionary* Database::subDictionary(Dictionary* parent, std::string_view name, bool create) {
    if (!parent) return nullptr;
    if (auto* d = get<Dictionary>(parent->find(name))) return d;
    if (!create) return nullptr;
    // Also reached when the name is taken by something other than a dictionary, which is then
    // replaced.
    return static_cast<Dictionary*>(addToDictionary(parent, name, std::make_unique<Dictionary>()));
}

DbObject* Database::addToDictionary(Dictionary* dict, std::string_view key, std::unique_ptr<DbObject> obj) {
    if (Handle old = dict->find(key)) {
        dict->remove(key);
        // The old object is erased only if this dictionary owns it; one that is merely listed here
        // lives on under its own owner.
        if (DbObject* o = object(old); o && o->owner == dict->handle) erase(old);
    }
    obj->reactors = {dict->handle};
    DbObject* p = add(std::move(obj), dict->handle);
    dict->set(std::string(key), p->handle);
    return p;
}

// Once linked through extensionDictionary, the dictionary goes with its object, because release
// adds that handle to what it erases.
Dictionary* Database::extensionDictionary(DbObject* obj, bool create) {
    if (auto* d = get<Dictionary>(obj->extensionDictionary)) return d;
    if (!create) return nullptr;
    auto d = std::make_unique<Dictionary>();
    d->hardOwner = true;
    d->reactors = {obj->handle};
    DbObject* p = add(std::move(d), obj->handle);
    obj->extensionDictionary = p->handle;
    return static_cast<Dictionary*>(p);
}

Layout* Database::layout(std::string_view name) const {
    Dictionary* nod = namedObjects();
    if (!nod) return nullptr;
    auto* layouts = get<Dictionary>(nod->find("ACAD_LAYOUT"));
    if (!layouts) return nullptr;
    return get<Layout>(layouts->find(name));
}

// ---- header

HeaderVariable* Database::headerVariable(std::string_view name) {
    for (auto& v : header) {
        if (sameName(v.name, name)) return &v;
    }
    return nullptr;
}
const HeaderVariable* Database::headerVariable(std::string_view name) const {
    for (auto& v : header) {
        if (sameName(v.name, name)) return &v;
    }
    return nullptr;
}
void Database::setHeader(std::string_view name, std::vector<Group> groups) {
    if (HeaderVariable* v = headerVariable(name)) {
        // The old groups are replaced as a whole, and the variable keeps its place in the header.
        v->groups = std::move(groups);
        return;
    }
    header.push_back({std::string(name), std::move(groups)});
}
Point3d Database::insertionBase() const {
    Point3d p;
    if (const HeaderVariable* v = headerVariable("$INSBASE")) {
        for (const Group& g : v->groups) {
            if (g.code == 10) p.x = g.asReal();
            if (g.code == 20) p.y = g.asReal();
            if (g.code == 30) p.z = g.asReal();
        }
    }
    return p;
}
void Database::setInsertionBase(const Point3d& p) {
    setHeader("$INSBASE", {Group::real(10, p.x), Group::real(20, p.y), Group::real(30, p.z)});
}

// ---- defaults

void Database::ensureDefaults() {
    for (int k = 0; k < kTableCount; ++k) {
        if (!table(static_cast<TableKind>(k))) {
            auto t = std::make_unique<SymbolTable>();
            t->name = tableName(static_cast<TableKind>(k));
            tables_[k] = add(std::move(t), 0)->handle;
        }
    }
    if (!findRecord(TableKind::VPort, "*Active")) {
        auto v = named<VportTableRecord>("*Active");
        // A view of the drawing for readers that need one.
        v->extras = {{"AcDbViewportTableRecord", Group::real(10, 0)},  {"AcDbViewportTableRecord", Group::real(20, 0)},
                     {"AcDbViewportTableRecord", Group::real(11, 1)},  {"AcDbViewportTableRecord", Group::real(21, 1)},
                     {"AcDbViewportTableRecord", Group::real(12, 210)}, {"AcDbViewportTableRecord", Group::real(22, 148.5)},
                     {"AcDbViewportTableRecord", Group::real(40, 297)}, {"AcDbViewportTableRecord", Group::real(41, 1.5)},
                     {"AcDbViewportTableRecord", Group::real(42, 50)}};
        addRecord(TableKind::VPort, std::move(v));
    }
    for (const char* lt : {"ByBlock", "ByLayer"}) {
        if (!findRecord(TableKind::LineType, lt)) addRecord(TableKind::LineType, named<LinetypeTableRecord>(lt));
    }
    if (!findRecord(TableKind::LineType, "Continuous")) {
        auto c = named<LinetypeTableRecord>("Continuous");
        c->description = "Solid line";
        addRecord(TableKind::LineType, std::move(c));
    }
    if (!layer("0")) addLayer("0");
    if (!textStyle("Standard")) addTextStyle("Standard");
    if (!findRecord(TableKind::AppId, "ACAD")) registerApp("ACAD");
    if (!findRecord(TableKind::DimStyle, "Standard"))
        addRecord(TableKind::DimStyle, named<DimStyleTableRecord>("Standard"));
    BlockTableRecord* ms = modelSpace();
    if (!ms) ms = addBlock("*Model_Space");
    BlockTableRecord* ps = paperSpace();
    if (!ps) ps = addBlock("*Paper_Space");
    // newHandle changes the seed but not slots_, so handing out handles inside this loop does not
    // disturb the walk.
    for (const auto& o : slots_) {
        // The record's own type by its description: a cast per object is the
        // cost of this loop in a large drawing.
        if (o && &o->spec() == &BlockTableRecord::classSpec()) {
            auto* b = static_cast<BlockTableRecord*>(o.get());
            if (!b->beginHandle) b->beginHandle = newHandle();
            if (!b->endHandle) b->endHandle = newHandle();
        }
    }

    Dictionary* nod = namedObjects();
    if (!nod) {
        nod = static_cast<Dictionary*>(add(std::make_unique<Dictionary>(), 0));
        nod_ = nod->handle;
    }
    subDictionary(nod, "ACAD_GROUP");
    Dictionary* layouts = subDictionary(nod, "ACAD_LAYOUT");
    auto ensureLayout = [&](const char* name, BlockTableRecord* blk, int tab) {
        // Three steps: a layout the block already links to is kept and listed if its name is
        // missing; next, a listed layout of this name is linked if it has no block or already
        // names this one; otherwise a new layout is made and takes the name in the dictionary.
        if (auto* l = get<Layout>(blk->layoutHandle)) {
            if (!layouts->find(l->name)) layouts->set(l->name, l->handle);
            return;
        }
        if (Layout* l = layout(name)) {
            if (!l->blockRecord) l->blockRecord = blk->handle;
            if (l->blockRecord == blk->handle) {
                blk->layoutHandle = l->handle;
                return;
            }
        }
        auto l = std::make_unique<Layout>();
        l->name = name;
        l->tabOrder = tab;
        l->blockRecord = blk->handle;
        // Tab 0 is the model layout, which alone gets these flags and limits.
        if (tab == 0) {
            l->layoutFlags = 1;
            l->plotFlags = 1712;
            l->limMax = {420, 297};
        }
        DbObject* p = addToDictionary(layouts, name, std::move(l));
        blk->layoutHandle = p->handle;
    };
    ensureLayout("Model", ms, 0);
    ensureLayout("Layout1", ps, 1);
}

}  // namespace cad
