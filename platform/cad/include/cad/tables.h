#pragma once
// Symbol tables and their records.
#include <string>
#include <vector>

#include "cad/object.h"

namespace cad {

enum class TableKind { VPort, LineType, Layer, Style, View, Ucs, AppId, DimStyle, BlockRecord };
constexpr int kTableCount = 9;
// "VPORT", "LTYPE", ... as in the file, in the order they are written.
const char* tableName(TableKind k);

class SymbolTable : public ObjectOf<SymbolTable, DbObject> {
public:
    static const ObjectSpec& classSpec();
    void writeHook(int hook, DxfSink& out) const override;
    void forEachHandle(const std::function<void(Handle&)>& fn) override;
    std::string name;
    int count = 0;  // as read; written as the number of records
    std::vector<Handle> records;
};

class SymbolTableRecord : public DbObject {
public:
    std::string name;
    int flags = 0;
};

// Fields every record starts with (the subclass of the record follows).
std::vector<FieldDef> recordFields(const char* subclassName);

class LayerTableRecord : public ObjectOf<LayerTableRecord, SymbolTableRecord> {
public:
    static const ObjectSpec& classSpec();
    bool isOff() const { return color < 0; }
    bool isFrozen() const { return (flags & 1) != 0; }
    bool isLocked() const { return (flags & 4) != 0; }
    int color = 7;  // negative: layer off
    std::string linetype = "Continuous";
    bool plot = true;
    int lineweight = -3;
    Handle plotStyle = 0;
};

class TextStyleTableRecord : public ObjectOf<TextStyleTableRecord, SymbolTableRecord> {
public:
    static const ObjectSpec& classSpec();
    bool isShapeFile() const { return (flags & 1) != 0; }
    bool isTrueType() const;
    double fixedHeight = 0;
    double widthFactor = 1;
    double oblique = 0;
    int generation = 0;
    double lastHeight = 2.5;
    std::string font = "txt";
    std::string bigFont;
};

class LinetypeTableRecord : public ObjectOf<LinetypeTableRecord, SymbolTableRecord> {
public:
    struct Element {
        double length = 0;
        int type = 0;
        std::vector<Group> more;  // shape or text of a complex element
    };
    static const ObjectSpec& classSpec();
    size_t readHook(std::span<const Group> groups, size_t i, int version) override;
    void writeHook(int hook, DxfSink& out) const override;
    void forEachHandle(const std::function<void(Handle&)>& fn) override;
    std::string description;
    int alignment = 65;
    double totalLength = 0;
    std::vector<Element> elements;
};

class AppIdTableRecord : public ObjectOf<AppIdTableRecord, SymbolTableRecord> {
public:
    static const ObjectSpec& classSpec();
};

// VPORT, VIEW, UCS and DIMSTYLE records: name and flags modelled, the rest kept.
class VportTableRecord : public ObjectOf<VportTableRecord, SymbolTableRecord> {
public:
    static const ObjectSpec& classSpec();
};
class ViewTableRecord : public ObjectOf<ViewTableRecord, SymbolTableRecord> {
public:
    static const ObjectSpec& classSpec();
};
class UcsTableRecord : public ObjectOf<UcsTableRecord, SymbolTableRecord> {
public:
    static const ObjectSpec& classSpec();
};
class DimStyleTableRecord : public ObjectOf<DimStyleTableRecord, SymbolTableRecord> {
public:
    static const ObjectSpec& classSpec();
};

// A block definition. Its BLOCK and ENDBLK entities are part of it.
class BlockTableRecord : public ObjectOf<BlockTableRecord, SymbolTableRecord> {
public:
    static const ObjectSpec& classSpec();
    void forEachHandle(const std::function<void(Handle&)>& fn) override;
    void ownedObjects(std::vector<Handle>& out) const override;
    bool isLayout() const;  // *Model_Space or a *Paper_Space block
    bool isAnonymous() const { return (flags & 1) != 0; }
    bool isXref() const { return (flags & 4) != 0; }
    bool isModelSpace() const;
    bool isPaperSpace() const;

    Handle layoutHandle = 0;  // 340
    std::vector<Handle> entities;
    // From the BLOCK entity:
    Handle beginHandle = 0, endHandle = 0;
    std::string beginLayer = "0";
    Point3d basePoint;
    std::string xrefPath;  // 1
    // The entities were loaded from the external reference's file when the
    // drawing opened: they are the file's, and a save leaves them out. An
    // external reference that came with entities of its own keeps them.
    bool xrefContentLoaded = false;
    // Unloaded by the user: the content is dropped and nothing is drawn until
    // a reload; the definition and its references stay. A saved drawing
    // keeps it as extended data of kXrefStateApp on the block record, which
    // other readers pass over.
    bool xrefUnloaded = false;
    static constexpr const char* kXrefStateApp = "ZUNRO_XREF_STATE";
    // The block definitions that loading this reference's content added to
    // the drawing. A name the drawing already had is not copied in, so the
    // content then uses the drawing's own definition: a detach may erase these
    // and no others. Kept in memory only; after a reopen the definitions an
    // earlier load added are the drawing's and stay.
    std::vector<Handle> xrefAddedBlocks;
    std::string description;  // 4
    std::vector<Group> beginExtras, endExtras;  // groups of BLOCK and ENDBLK kept
    std::vector<Group> beginXdata;
};

}  // namespace cad
