/*
 * Describes the drawing's symbol tables and their records as field lists, with hooks where a plain
 * list is not enough. Each class hands out one spec, built on its first call and shared
 * afterwards. Most record types start from the same common fields and add their own. Linetypes and
 * block records also pass on the handles they hold, so that a caller can visit or change them.
 */
#include "cad/tables.h"

#include "cad/database.h"
#include "cad/dxf.h"
#include "spec_registry.h"

namespace cad {

// The names are picked by the enum's value, so their order must follow TableKind; the value is not
// checked against the range.
const char* tableName(TableKind k) {
    static const char* names[kTableCount] = {"VPORT", "LTYPE", "LAYER", "STYLE", "VIEW",
                                             "UCS", "APPID", "DIMSTYLE", "BLOCK_RECORD"};
    return names[static_cast<int>(k)];
}

const ObjectSpec& SymbolTable::classSpec() {
    static const ObjectSpec s = makeSpec<SymbolTable>(
        "TABLE", "AcDbSymbolTable", false,
        {field<&SymbolTable::name>(2, kReadOnly), subclass("AcDbSymbolTable"), field<&SymbolTable::count>(70, kReadOnly),
         hook(1)});
    return s;
}
// The count is taken from the records themselves, as the count field is read-only in the spec and
// could differ from the list.
void SymbolTable::writeHook(int, DxfSink& out) const {
    out.integer(70, static_cast<long long>(records.size()));
}
void SymbolTable::forEachHandle(const std::function<void(Handle&)>& fn) {
    for (Handle& h : records) fn(h);
}

// The fields shared by the records, to be put first; sub is the subclass marker of the concrete
// type.
std::vector<FieldDef> recordFields(const char* sub) {
    return {subclass("AcDbSymbolTableRecord"), subclass(sub), field<&SymbolTableRecord::name>(2),
            field<&SymbolTableRecord::flags>(70)};
}

const ObjectSpec& LayerTableRecord::classSpec() {
    static const ObjectSpec s = makeSpec<LayerTableRecord>(
        "LAYER", "AcDbLayerTableRecord", false,
        concat(recordFields("AcDbLayerTableRecord"),
               {field<&LayerTableRecord::color>(62), field<&LayerTableRecord::linetype>(6),
                field<&LayerTableRecord::plot>(290, kSkipDefault, 1015),
                field<&LayerTableRecord::lineweight>(370, kWriteAlways, 1015),
                field<&LayerTableRecord::plotStyle>(390, kSkipDefault, 1015)}));
    return s;
}

// Any xdata under "ACAD" decides it without a look at the font name. Otherwise the file ending
// does, so "arial.ttf" qualifies and "txt.shx" does not.
bool TextStyleTableRecord::isTrueType() const {
    if (!xdataFor("ACAD").empty()) return true;
    auto ends = [&](std::string_view suffix) {
        // Without this a name shorter than the ending would make the subtraction below wrap
        // around.
        if (font.size() < suffix.size()) return false;
        return sameName(std::string_view(font).substr(font.size() - suffix.size()), suffix);
    };
    return ends(".ttf") || ends(".ttc") || ends(".otf");
}

const ObjectSpec& TextStyleTableRecord::classSpec() {
    static const ObjectSpec s = makeSpec<TextStyleTableRecord>(
        "STYLE", "AcDbTextStyleTableRecord", false,
        concat(recordFields("AcDbTextStyleTableRecord"),
               {field<&TextStyleTableRecord::fixedHeight>(40), field<&TextStyleTableRecord::widthFactor>(41),
                angleField<&TextStyleTableRecord::oblique>(50), field<&TextStyleTableRecord::generation>(71),
                field<&TextStyleTableRecord::lastHeight>(42), field<&TextStyleTableRecord::font>(3),
                field<&TextStyleTableRecord::bigFont>(4)}));
    return s;
}

// The two hooks keep the order of the groups: the first writes the element count before the total
// length, the second the elements after it.
const ObjectSpec& LinetypeTableRecord::classSpec() {
    static const ObjectSpec s = makeSpec<LinetypeTableRecord>(
        "LTYPE", "AcDbLinetypeTableRecord", false,
        concat(recordFields("AcDbLinetypeTableRecord"),
               {field<&LinetypeTableRecord::description>(3), field<&LinetypeTableRecord::alignment>(72), hook(1),
                field<&LinetypeTableRecord::totalLength>(40), hook(2)}));
    return s;
}
// Each 49 opens a new element and the groups after it belong to that one. The stored count, 73, is
// taken but not used, because writeHook counts the elements anew.
size_t LinetypeTableRecord::readHook(std::span<const Group> g, size_t i, int) {
    int c = g[i].code;
    if (c == 73) return 1;
    if (c == 49) {
        Element e;
        e.length = g[i].asReal();
        elements.push_back(std::move(e));
        return 1;
    }
    // Before the first 49 there is no element to attach to, so the group is left untaken.
    if (elements.empty()) return 0;
    if (c == 74) {
        elements.back().type = static_cast<int>(g[i].asInt());
        return 1;
    }
    // Kept as raw groups in the order they came, so that writeHook can give them back unchanged.
    if (c == 75 || c == 340 || c == 46 || c == 50 || c == 44 || c == 45 || c == 9) {
        elements.back().more.push_back(g[i]);
        return 1;
    }
    return 0;
}
void LinetypeTableRecord::writeHook(int id, DxfSink& out) const {
    if (id == 1) {
        out.integer(73, static_cast<long long>(elements.size()));
        return;
    }
    for (const Element& e : elements) {
        out.real(49, e.length);
        out.integer(74, e.type);
        for (const Group& g : e.more) out.group(g);
    }
}
// A handle is held as text inside its group, so it is decoded, handed to fn and written back;
// otherwise a change made by fn would be lost. Null handles are skipped.
void LinetypeTableRecord::forEachHandle(const std::function<void(Handle&)>& fn) {
    for (Element& e : elements) {
        for (Group& g : e.more) {
            if (g.code == 340) {
                Handle h = g.asHandle();
                if (!h) continue;
                fn(h);
                g.value = handleToString(h);
            }
        }
    }
}

const ObjectSpec& AppIdTableRecord::classSpec() {
    static const ObjectSpec s =
        makeSpec<AppIdTableRecord>("APPID", "AcDbRegAppTableRecord", false, recordFields("AcDbRegAppTableRecord"));
    return s;
}
const ObjectSpec& VportTableRecord::classSpec() {
    static const ObjectSpec s = makeSpec<VportTableRecord>("VPORT", "AcDbViewportTableRecord", false,
                                                           recordFields("AcDbViewportTableRecord"));
    return s;
}
const ObjectSpec& ViewTableRecord::classSpec() {
    static const ObjectSpec s =
        makeSpec<ViewTableRecord>("VIEW", "AcDbViewTableRecord", false, recordFields("AcDbViewTableRecord"));
    return s;
}
const ObjectSpec& UcsTableRecord::classSpec() {
    static const ObjectSpec s =
        makeSpec<UcsTableRecord>("UCS", "AcDbUCSTableRecord", false, recordFields("AcDbUCSTableRecord"));
    return s;
}
const ObjectSpec& DimStyleTableRecord::classSpec() {
    static const ObjectSpec s = makeSpec<DimStyleTableRecord>("DIMSTYLE", "AcDbDimStyleTableRecord", false,
                                                              recordFields("AcDbDimStyleTableRecord"));
    return s;
}

// The record's 70 is the insertion units from R2007 on; the block's flags
// come from its BLOCK entity.
const ObjectSpec& BlockTableRecord::classSpec() {
    static const ObjectSpec s = makeSpec<BlockTableRecord>(
        "BLOCK_RECORD", "AcDbBlockTableRecord", false,
        {subclass("AcDbSymbolTableRecord"), subclass("AcDbBlockTableRecord"), field<&BlockTableRecord::name>(2),
         field<&BlockTableRecord::layoutHandle>(340, kWriteAlways, 1015)});
    return s;
}
// The begin and end handles are passed on only when set, so fn gets no zero from them.
void BlockTableRecord::forEachHandle(const std::function<void(Handle&)>& fn) {
    for (Handle& h : entities) fn(h);
    if (beginHandle) fn(beginHandle);
    if (endHandle) fn(endHandle);
}
void BlockTableRecord::ownedObjects(std::vector<Handle>& out) const {
    out.insert(out.end(), entities.begin(), entities.end());
}
bool BlockTableRecord::isModelSpace() const { return sameName(name, "*Model_Space"); }
// Only the first 12 characters count, so "*Paper_Space0" is a paper space as well, while model
// space must match the whole name.
bool BlockTableRecord::isPaperSpace() const {
    return name.size() >= 12 && sameName(std::string_view(name).substr(0, 12), "*Paper_Space");
}
// eraseBlockDefinition uses this to keep the drawing's own spaces from being erased as unused
// blocks.
bool BlockTableRecord::isLayout() const { return isModelSpace() || isPaperSpace(); }

}  // namespace cad
