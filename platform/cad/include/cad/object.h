#pragma once
// Objects of the drawing database and the declaration of their DXF groups.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "cad/geom.h"
#include "cad/lazy_vector.h"
#include "cad/name.h"

namespace cad {

class Database;
class DbObject;
class Matrix3d;

// Persistent handle: kept in the file and across save and load.
using Handle = std::uint64_t;

// Session-stable id: unique within the process for as long as it runs.
struct ObjectId {
    std::uint64_t value = 0;
    bool isNull() const { return value == 0; }
    explicit operator bool() const { return value != 0; }
    auto operator<=>(const ObjectId&) const = default;
};

struct ObjectIdHash {
    size_t operator()(const ObjectId& id) const { return std::hash<std::uint64_t>()(id.value); }
};

std::string handleToString(Handle h);
// 0 when the text is not a hexadecimal handle.
Handle handleFromString(std::string_view s);

// DXF versions by their $ACADVER number (AC1015 -> 1015).
enum class DxfVersion : int {
    R12 = 1009,
    R13 = 1012,
    R14 = 1014,
    R2000 = 1015,
    R2004 = 1018,
    R2007 = 1021,
    R2010 = 1024,
    R2013 = 1027,
    R2018 = 1032,
};

enum class GroupType { String, Real, Int, Handle, Bool, Binary };
GroupType groupType(int code);
// Codes whose value is a handle of another object (references and owners).
bool isHandleCode(int code);

// One DXF group; the value is kept as text (UTF-8) so that groups the host
// does not model are written back exactly as read.
struct Group {
    int code = 0;
    std::string value;
    int line = 0;  // where it was read, for messages

    static Group str(int code, std::string v) { return {code, std::move(v)}; }
    static Group real(int code, double v);
    static Group integer(int code, long long v);
    static Group handle(int code, Handle h) { return {code, handleToString(h)}; }
    double asReal() const;
    long long asInt() const;
    Handle asHandle() const { return handleFromString(value); }
    bool operator==(const Group& o) const { return code == o.code && value == o.value; }
};

// Formats a real so that it reads back to the same double.
std::string formatReal(double v);
// The same text into buf (kRealTextSize bytes at least); returns its end.
constexpr size_t kRealTextSize = 40;
char* formatReal(double v, char* buf);

// ---------------------------------------------------------------------------
// Field tables. Every object type lists its groups once, in file order: the
// generic reader and writer of dxf/ work from these lists.

enum class FieldKind : std::uint8_t {
    Subclass,  // a 100 marker
    Real,
    Angle,     // radians in memory, degrees in the file
    Int,
    Bool,
    String,
    Name,      // an interned text (cad::Name)
    Point,     // code, code+10, code+20
    Point2,    // code, code+10 (z stays)
    Handle,
    Hook,      // the type writes (and reads) these groups itself
};

enum FieldFlags : std::uint8_t {
    kWriteAlways = 0,
    kSkipDefault = 1,  // written only when it differs from the type's default
    kReadOnly = 2,     // read from the table, written by a hook
};

struct FieldDef {
    FieldKind kind = FieldKind::Real;
    int code = 0;
    std::uint8_t flags = 0;
    int minVersion = 0;       // written for files of this version and later
    int maxVersion = 100000;  // and up to this one
    const char* text = nullptr;           // subclass name for Subclass
    void* (*at)(DbObject&) = nullptr;     // the member
    int hook = 0;
    bool (*when)(const DbObject&) = nullptr;  // written only when this holds

    FieldDef& onlyIf(bool (*pred)(const DbObject&)) {
        when = pred;
        return *this;
    }
};

namespace detail {
template <class C, class T>
C classOf(T C::*);
template <class C, class T>
T memberOf(T C::*);
template <auto M>
void* fieldAt(DbObject& o) {
    using C = decltype(classOf(M));
    return &(static_cast<C&>(o).*M);
}
template <class T>
constexpr FieldKind kindOf() {
    if constexpr (std::is_same_v<T, double>) return FieldKind::Real;
    else if constexpr (std::is_same_v<T, bool>) return FieldKind::Bool;
    else if constexpr (std::is_same_v<T, int>) return FieldKind::Int;
    else if constexpr (std::is_same_v<T, std::string>) return FieldKind::String;
    else if constexpr (std::is_same_v<T, Name>) return FieldKind::Name;
    else if constexpr (std::is_same_v<T, Vector3d>) return FieldKind::Point;
    else if constexpr (std::is_same_v<T, Handle>) return FieldKind::Handle;
    else static_assert(sizeof(T) == 0, "no DXF field kind for this member type");
}
}  // namespace detail

// A field: the code, the member (its type gives the kind), flags, versions.
template <auto M>
FieldDef field(int code, std::uint8_t flags = kWriteAlways, int minVersion = 0, int maxVersion = 100000) {
    using T = decltype(detail::memberOf(M));
    FieldDef f;
    f.kind = detail::kindOf<T>();
    f.code = code;
    f.flags = flags;
    f.minVersion = minVersion;
    f.maxVersion = maxVersion;
    f.at = &detail::fieldAt<M>;
    return f;
}
template <auto M>
FieldDef angleField(int code, std::uint8_t flags = kWriteAlways) {
    FieldDef f = field<M>(code, flags);
    f.kind = FieldKind::Angle;
    return f;
}
template <auto M>
FieldDef point2Field(int code, std::uint8_t flags = kWriteAlways) {
    FieldDef f = field<M>(code, flags);
    f.kind = FieldKind::Point2;
    return f;
}
FieldDef subclass(const char* name, int minVersion = 0);
FieldDef hook(int id, int minVersion = 0);

class DxfSink;

struct ObjectSpec {
    const char* dxfName = "";
    const char* className = "";  // the DXF subclass name modules compare
    bool isEntity = false;
    std::vector<FieldDef> fields;
    std::unique_ptr<DbObject> (*make)() = nullptr;
    std::unique_ptr<DbObject> prototype;  // holds the defaults
};

// The type description for a DXF type name; nullptr when the host does not model it.
const ObjectSpec* findSpec(std::string_view dxfName);

template <class T>
std::unique_ptr<DbObject> makeObject() {
    return std::make_unique<T>();
}

// ---------------------------------------------------------------------------
// Kinds. Every modelled type carries its kind as a tag, so that code asking
// "is this a line?" compares a byte instead of casting: the libraries'
// type_info objects are not merged across shared objects, and a cast then
// compares class names as texts. The order makes each base a range.

enum class ObjectKind : std::uint8_t {
    Raw,  // a type the host does not model (entity or not)
    SymbolTable,
    LayerRecord,  // first record
    TextStyleRecord,
    LinetypeRecord,
    AppIdRecord,
    VportRecord,
    ViewRecord,
    UcsRecord,
    DimStyleRecord,
    BlockRecord,  // last record
    Dictionary,
    XRecord,
    Group,
    Layout,
    ImageDefinition,
    ImageDefinitionReactor,
    SpatialFilter,
    Line,  // first entity
    Circle,
    Arc,
    Point,
    Text,  // Text and the two that derive from it
    Attribute,
    AttributeDefinition,
    MText,
    BlockReference,
    Vertex2d,
    SequenceEnd,
    Polyline2d,
    LwPolyline,
    Spline,
    Hatch,
    RasterImage,
    Viewport,  // last entity
};

class Entity;
class SymbolTable;
class SymbolTableRecord;
class LayerTableRecord;
class TextStyleTableRecord;
class LinetypeTableRecord;
class AppIdTableRecord;
class VportTableRecord;
class ViewTableRecord;
class UcsTableRecord;
class DimStyleTableRecord;
class BlockTableRecord;
class Dictionary;
class XRecord;
class GroupObject;
class Layout;
class ImageDefinition;
class ImageDefinitionReactor;
class SpatialFilter;
class Line;
class Circle;
class Arc;
class PointEntity;
class Text;
class Attribute;
class AttributeDefinition;
class MText;
class BlockReference;
class Vertex2d;
class SequenceEnd;
class Polyline2d;
class LwPolyline;
class Spline;
class Hatch;
class RasterImage;
class Viewport;
class RawObject;

// The kinds a class and the classes derived from it have: [first, last].
template <class T>
struct KindRange {};
template <class T>
concept HasKind = requires { KindRange<std::remove_cv_t<T>>::first; };
#define ZUNRO_CAD_KIND(T, First, Last)                                     \
    template <>                                                            \
    struct KindRange<T> {                                                  \
        static constexpr ObjectKind first = ObjectKind::First;             \
        static constexpr ObjectKind last = ObjectKind::Last;               \
    };
ZUNRO_CAD_KIND(DbObject, Raw, Viewport)
ZUNRO_CAD_KIND(RawObject, Raw, Raw)
ZUNRO_CAD_KIND(Entity, Line, Viewport)
ZUNRO_CAD_KIND(SymbolTable, SymbolTable, SymbolTable)
ZUNRO_CAD_KIND(SymbolTableRecord, LayerRecord, BlockRecord)
ZUNRO_CAD_KIND(LayerTableRecord, LayerRecord, LayerRecord)
ZUNRO_CAD_KIND(TextStyleTableRecord, TextStyleRecord, TextStyleRecord)
ZUNRO_CAD_KIND(LinetypeTableRecord, LinetypeRecord, LinetypeRecord)
ZUNRO_CAD_KIND(AppIdTableRecord, AppIdRecord, AppIdRecord)
ZUNRO_CAD_KIND(VportTableRecord, VportRecord, VportRecord)
ZUNRO_CAD_KIND(ViewTableRecord, ViewRecord, ViewRecord)
ZUNRO_CAD_KIND(UcsTableRecord, UcsRecord, UcsRecord)
ZUNRO_CAD_KIND(DimStyleTableRecord, DimStyleRecord, DimStyleRecord)
ZUNRO_CAD_KIND(BlockTableRecord, BlockRecord, BlockRecord)
ZUNRO_CAD_KIND(Dictionary, Dictionary, Dictionary)
ZUNRO_CAD_KIND(XRecord, XRecord, XRecord)
ZUNRO_CAD_KIND(GroupObject, Group, Group)
ZUNRO_CAD_KIND(Layout, Layout, Layout)
ZUNRO_CAD_KIND(ImageDefinition, ImageDefinition, ImageDefinition)
ZUNRO_CAD_KIND(ImageDefinitionReactor, ImageDefinitionReactor, ImageDefinitionReactor)
ZUNRO_CAD_KIND(SpatialFilter, SpatialFilter, SpatialFilter)
ZUNRO_CAD_KIND(Line, Line, Line)
ZUNRO_CAD_KIND(Circle, Circle, Circle)
ZUNRO_CAD_KIND(Arc, Arc, Arc)
ZUNRO_CAD_KIND(PointEntity, Point, Point)
ZUNRO_CAD_KIND(Text, Text, AttributeDefinition)
ZUNRO_CAD_KIND(Attribute, Attribute, Attribute)
ZUNRO_CAD_KIND(AttributeDefinition, AttributeDefinition, AttributeDefinition)
ZUNRO_CAD_KIND(MText, MText, MText)
ZUNRO_CAD_KIND(BlockReference, BlockReference, BlockReference)
ZUNRO_CAD_KIND(Vertex2d, Vertex2d, Vertex2d)
ZUNRO_CAD_KIND(SequenceEnd, SequenceEnd, SequenceEnd)
ZUNRO_CAD_KIND(Polyline2d, Polyline2d, Polyline2d)
ZUNRO_CAD_KIND(LwPolyline, LwPolyline, LwPolyline)
ZUNRO_CAD_KIND(Spline, Spline, Spline)
ZUNRO_CAD_KIND(Hatch, Hatch, Hatch)
ZUNRO_CAD_KIND(RasterImage, RasterImage, RasterImage)
ZUNRO_CAD_KIND(Viewport, Viewport, Viewport)
#undef ZUNRO_CAD_KIND

// ---------------------------------------------------------------------------

struct ExtraGroup {
    std::string subclass;  // the 100 marker it came under ("" before any)
    Group group;
};

struct AppGroup {
    std::string name;  // "{ACAD_XXX" without the brace
    std::vector<Group> groups;
};

class DbObject {
public:
    virtual ~DbObject() = default;
    virtual const ObjectSpec& spec() const = 0;
    virtual std::unique_ptr<DbObject> clone() const = 0;

    std::string_view dxfName() const { return spec().dxfName; }
    std::string_view className() const { return spec().className; }
    bool isEntity() const { return spec().isEntity; }
    ObjectKind kind() const { return kind_.value; }

    ObjectId id() const { return bound_.id; }
    Database* database() const { return bound_.db; }

    // Groups of the type's hooks. readHook gets the groups of the object from
    // position i on and returns how many it consumed (0: not its group).
    virtual size_t readHook(std::span<const Group> groups, size_t i, int version);
    virtual void writeHook(int hook, DxfSink& out) const;
    // Handles of this type beyond its Handle fields, for remapping on copy.
    virtual void forEachHandle(const std::function<void(Handle&)>& fn);
    // Objects this one owns and that go with it on copy and erase.
    virtual void ownedObjects(std::vector<Handle>& out) const;
    // Objects this one needs in a copy (an image's definition).
    virtual void referencedObjects(std::vector<Handle>& out) const;
    // Every handle stored in this object, owner and reactors included.
    void remapAllHandles(const std::function<void(Handle&)>& fn);

    // Extended data of one application (its groups after the 1001 group).
    std::vector<Group> xdataFor(std::string_view app) const;
    void setXdata(std::string_view app, std::vector<Group> groups);
    void removeXdata(std::string_view app);

    Handle handle = 0;
    Handle owner = 0;
    Handle extensionDictionary = 0;
    LazyVector<Handle> reactors;
    LazyVector<Group> xdata;  // whole, 1001 groups included
    LazyVector<AppGroup> appGroups;
    LazyVector<ExtraGroup> extras;  // groups of a modelled type that it does not model
    bool erased = false;

protected:
    // An object's kind is its class's: assigning a base part of another
    // object (an attribute made from its definition's text) leaves it.
    struct KindTag {
        ObjectKind value = ObjectKind::Raw;
        KindTag() = default;
        KindTag(const KindTag&) = default;
        KindTag& operator=(const KindTag&) { return *this; }
    };
    KindTag kind_;

private:
    friend class Database;
    // A copy is not stored: it has no id and no database until it is added.
    struct Binding {
        ObjectId id;
        Database* db = nullptr;
        Binding() = default;
        Binding(const Binding&) {}
        Binding& operator=(const Binding&) { return *this; }
    };
    Binding bound_;
};

template <class T, class Base>
class ObjectOf : public Base {
public:
    ObjectOf() { this->kind_.value = KindRange<T>::first; }
    // A copy made of a derived object's base part is of this class.
    ObjectOf(const ObjectOf& o) : Base(o) { this->kind_.value = KindRange<T>::first; }
    ObjectOf& operator=(const ObjectOf&) = default;
    const ObjectSpec& spec() const override { return T::classSpec(); }
    std::unique_ptr<DbObject> clone() const override {
        auto c = std::make_unique<T>(static_cast<const T&>(*this));
        return c;
    }
};

// An object or entity the host does not model: its groups after the type,
// handle included, kept as read.
class RawObject : public DbObject {
public:
    explicit RawObject(std::string_view type = {}, bool entity = false);
    const ObjectSpec& spec() const override { return *spec_; }
    std::unique_ptr<DbObject> clone() const override { return std::make_unique<RawObject>(*this); }
    void forEachHandle(const std::function<void(Handle&)>& fn) override;
    void referencedObjects(std::vector<Handle>& out) const override;
    // The groups after "0 TYPE"; handle (5) and owner (330) are kept in
    // DbObject and replace the groups' values when written.
    std::vector<Group> groups;

private:
    const ObjectSpec* spec_;
};

// o as a T when its kind is one of T's (the answer of dynamic_cast for the
// modelled types, without comparing type names); nullptr otherwise.
template <HasKind T>
bool isKind(const DbObject& o) {
    const ObjectKind k = o.kind();
    return k >= KindRange<std::remove_cv_t<T>>::first && k <= KindRange<std::remove_cv_t<T>>::last;
}
template <class T>
T* kindCast(DbObject* o) {
    if constexpr (HasKind<T>) return o && isKind<T>(*o) ? static_cast<T*>(o) : nullptr;
    else return dynamic_cast<T*>(o);
}
template <class T>
const T* kindCast(const DbObject* o) {
    if constexpr (HasKind<T>) return o && isKind<T>(*o) ? static_cast<const T*>(o) : nullptr;
    else return dynamic_cast<const T*>(o);
}

// A raw entity: the host knows only that it is drawn (its layer for copies).
std::string_view rawLayer(const RawObject& o);
// Every point a raw entity gives under the code (x; y and z in the groups
// 10 and 20 past it that follow), in order: a leader's vertices.
std::vector<Point3d> rawPoints(const RawObject& o, int code);

}  // namespace cad
