#pragma once
// The drawing database.
#include <memory>
#include <span>
#include <unordered_map>
#include <string>
#include <string_view>
#include <vector>

#include "cad/entities.h"
#include "cad/object.h"
#include "cad/objects.h"
#include "cad/tables.h"

namespace cad {

struct HeaderVariable {
    std::string name;  // "$ACADVER"
    std::vector<Group> groups;
};

// Case-insensitive (ASCII) equality of table and dictionary names.
bool sameName(std::string_view a, std::string_view b);

// The file version the writer writes ($ACADVER AC1015), and so that of a
// drawing begun in the host.
constexpr int kWrittenFileVersion = 1015;
// The older format the host also writes, on request (save as R14).
constexpr int kR14FileVersion = 1014;
// The newer format the host written as AutoCAD 2004 also writes, on request (save as 2004).
constexpr int kR2004FileVersion = 1018;

class Database {
public:
    // A new drawing with every table, record and object a DXF R2000 reader expects.
    Database();
    // An empty database, filled by the reader.
    struct Empty {};
    explicit Database(Empty);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Deep copy with the same handles (ids are new).
    std::unique_ptr<Database> clone() const;
    // Puts back what a clone of this database held (the snapshot is used
    // up): each object under the id it had, the objects made since gone.
    void restore(Database& snapshot);

    // ---- objects
    // Stores obj under the handle (a new one when 0) with the owner; the
    // owner's lists are not touched (see appendEntity and the table helpers).
    DbObject* add(std::unique_ptr<DbObject> obj, Handle owner, Handle handle = 0);
    DbObject* object(Handle h) const;
    DbObject* object(ObjectId id) const;
    template <class T>
    T* get(Handle h) const { return kindCast<T>(object(h)); }
    template <class T>
    T* get(ObjectId id) const { return kindCast<T>(object(id)); }
    ObjectId idOf(Handle h) const;
    Handle handleOf(ObjectId id) const;
    // A handle no object has; throws std::overflow_error when the handles
    // are used up (a seed beyond kMaxHandle is never taken from a file).
    Handle newHandle();
    Handle handseed() const { return handseed_; }
    // Keeps the seed above h (h at most kMaxHandle).
    void raiseHandseed(Handle h);
    // The highest handle kept: half the 64-bit range, so that the seed and
    // every sum on it stay far from wrapping.
    static constexpr Handle kMaxHandle = (Handle{1} << 63) - 1;
    // Removes the object, the objects it owns and its place in its owner.
    void erase(Handle h);
    // The same for several objects at once, each owner's list swept once
    // (its order kept): what many single erases would leave, in one pass.
    void erase(std::span<const Handle> handles);
    size_t objectCount() const { return live_; }

    // What a cache of the drawing's contents follows the drawing by. Objects
    // take slots in the order they are added and a slot is never taken
    // again, so the objects added since a cache was made are those of the
    // slots from its slotCount() on (objectInSlot gives null for one erased
    // since). An erase of an object that is not an entity of a layout (an
    // entity of a block definition, a part of an entity, a record, a
    // dictionary entry) adds one to erasedBeyondLayouts(): such an erase can
    // change what the entities of a space stand for. serial() tells one
    // database (an undo's restored drawing) from another at the same address.
    size_t slotCount() const { return slots_.size(); }
    DbObject* objectInSlot(size_t slot) const { return slot < slots_.size() ? slots_[slot].get() : nullptr; }
    std::uint64_t erasedBeyondLayouts() const { return erasedBeyondLayouts_; }
    std::uint64_t serial() const { return serial_; }

    // Set when a walk through block references (extents, rendering,
    // selection, explode) left something out (its work budget ran out or it
    // met a cycle), and by the reader for a file whose blocks insert
    // themselves. The drawing stays usable; the view and the editor say so.
    bool walkCut() const { return walkCut_; }
    void noteWalkCut() const { walkCut_ = true; }
    // Every object, in no particular order.
    std::vector<DbObject*> allObjects() const;
    // The same walk without the list, which in a large drawing costs as much
    // as a write's buffers; objects that f adds are visited too.
    template <class F>
    void forEachObject(F&& f) const {
        for (size_t i = 0; i < slots_.size(); ++i)
            if (DbObject* o = slots_[i].get()) f(o);
    }

    // ---- tables
    SymbolTable* table(TableKind k) const;
    void setTable(TableKind k, Handle h) { tables_[static_cast<int>(k)] = h; }
    // The first record of that name (ASCII case aside) in the table's order,
    // through a hashed index of the names. A record renamed, erased or added
    // behind the index is still found as it is now: a hit is checked against
    // the record, a miss against the table.
    SymbolTableRecord* findRecord(TableKind k, std::string_view name) const;
    // Adds a record to its table; an existing record of that name is returned instead.
    SymbolTableRecord* addRecord(TableKind k, std::unique_ptr<SymbolTableRecord> rec);
    BlockTableRecord* block(std::string_view name) const;
    LayerTableRecord* layer(std::string_view name) const;
    TextStyleTableRecord* textStyle(std::string_view name) const;
    LinetypeTableRecord* linetype(std::string_view name) const;
    LayerTableRecord* addLayer(std::string_view name);
    BlockTableRecord* addBlock(std::string_view name);
    TextStyleTableRecord* addTextStyle(std::string_view name);
    void registerApp(std::string_view name);
    BlockTableRecord* modelSpace() const;
    BlockTableRecord* paperSpace() const;

    // Appends the entity (and its pending attributes or vertices) to a block.
    // A handle given is kept when it is free (oops brings entities back under theirs).
    Entity* appendEntity(BlockTableRecord* block, std::unique_ptr<Entity> e, Handle handle = 0);
    Entity* appendEntity(std::unique_ptr<Entity> e) { return appendEntity(modelSpace(), std::move(e)); }
    // The attributes / vertices of a stored reference / polyline.
    Attribute* appendAttribute(BlockReference* ref, std::unique_ptr<Attribute> a);
    Vertex2d* appendVertex(Polyline2d* pl, std::unique_ptr<Vertex2d> v);
    std::vector<Attribute*> attributes(const BlockReference& ref) const;
    std::vector<Vertex2d*> vertices(const Polyline2d& pl) const;

    // ---- dictionaries
    Dictionary* namedObjects() const;
    void setNamedObjects(Handle h) { nod_ = h; }
    Handle namedObjectsHandle() const { return nod_; }
    // The sub-dictionary of that name, made when create is set.
    Dictionary* subDictionary(Dictionary* parent, std::string_view name, bool create = true);
    // Stores obj in the dictionary under key (replacing an entry of that key).
    DbObject* addToDictionary(Dictionary* dict, std::string_view key, std::unique_ptr<DbObject> obj);
    Dictionary* extensionDictionary(DbObject* obj, bool create = true);
    // The layout of that name (Model, Layout1).
    Layout* layout(std::string_view name) const;

    // ---- header
    std::vector<HeaderVariable> header;
    HeaderVariable* headerVariable(std::string_view name);
    const HeaderVariable* headerVariable(std::string_view name) const;
    void setHeader(std::string_view name, std::vector<Group> groups);
    Point3d insertionBase() const;  // $INSBASE
    void setInsertionBase(const Point3d& p);

    // CLASS records of the file, each as its groups after "0 CLASS".
    std::vector<std::vector<Group>> classes;
    int readVersion = kWrittenFileVersion;  // $ACADVER of the file read; a new drawing is saved as the writer's
    // The format the writer gives it: kWrittenFileVersion, or kR14FileVersion
    // or kR2004FileVersion once the drawing is saved as one of them (any
    // other value writes the first).
    int saveVersion = kWrittenFileVersion;
    std::string path;

    // Adds what a DXF R2000 reader expects and is missing (tables, standard
    // records, the named-object dictionary, layouts); the writer calls it.
    void ensureDefaults();

private:
    // Objects by slot, in the order they were added; an erased object leaves
    // its slot empty, so that a slot (and the id made of it) names one object
    // only. The handle index holds slot numbers and finds its keys in the
    // objects themselves: a stored object's handle is changed only here.
    static constexpr std::uint32_t kNoSlot = 0xFFFFFFFFu;
    std::uint32_t findSlot(Handle h) const;
    // Drops the object and what it owns, its owner's list left as it is.
    void release(Handle h);
    void indexSlot(std::uint32_t slot);
    void unindex(Handle h);
    void growIndex();
    // Record names by table, built on the first look-up and kept up with the
    // records appended since; the look-up checks what it finds (see findRecord).
    struct FoldedHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const;
    };
    struct FoldedEqual {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const { return sameName(a, b); }
    };
    struct NameIndex {
        Handle table = 0;
        size_t indexed = 0;  // how many of the table's records are in byName
        std::unordered_map<std::string, Handle, FoldedHash, FoldedEqual> byName;
        // The table's records as indexed, for a miss to check without a
        // look-up per handle (an erase makes the index start again).
        std::vector<SymbolTableRecord*> records;
    };
    SymbolTableRecord* indexedRecord(const SymbolTable& t, NameIndex& ix, std::string_view name) const;
    void syncNames(const SymbolTable& t, NameIndex& ix, bool rebuild) const;
    mutable NameIndex names_[kTableCount];
    std::vector<std::unique_ptr<DbObject>> slots_;
    std::vector<std::uint32_t> index_;  // open addressing, linear probes
    size_t live_ = 0;
    std::uint64_t serial_ = 0;  // the upper half of every id of this database
    Handle handseed_ = 1;
    Handle tables_[kTableCount] = {};
    Handle nod_ = 0;
    std::uint64_t erasedBeyondLayouts_ = 0;
    mutable bool walkCut_ = false;
};

}  // namespace cad
