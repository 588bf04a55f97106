/*
 * Describes the non-graphical objects, among them dictionaries, xrecords, groups and layouts, by a
 * table of fields for each type, with hooks for data that plain fields cannot hold. A readHook
 * looks at the group at i and returns how many groups it took, 0 for none; the matching writeHook
 * puts the same data out again. forEachHandle opens the handles kept in such lists to remapping.
 * The spec tables are built on first use and gathered by builtinSpecs.
 */
#include "cad/objects.h"

#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/references.h"
#include "handle_groups.h"
#include "spec_registry.h"

namespace cad {

const ObjectSpec& Dictionary::classSpec() {
    static const ObjectSpec s = makeSpec<Dictionary>(
        "DICTIONARY", "AcDbDictionary", false,
        {subclass("AcDbDictionary"), field<&Dictionary::hardOwner>(280, kSkipDefault),
         field<&Dictionary::cloning>(281), hook(1)});
    return s;
}
size_t Dictionary::readHook(std::span<const Group> g, size_t i, int) {
    int c = g[i].code;
    if (c == 3) {
        // The key arrives before its handle, so the entry waits with handle 0: a 3 "A" followed by
        // a 350 "1F" ends as A with handle 1F.
        entries.emplace_back(g[i].value, 0);
        return 1;
    }
    // A handle is taken only while the last entry still waits for one; a second handle after the
    // same key is refused with 0.
    if ((c == 350 || c == 360) && !entries.empty() && entries.back().second == 0) {
        entries.back().second = g[i].asHandle();
        // One hard-owner code marks the whole dictionary, and writeHook then uses 360 for each of
        // its entries.
        if (c == 360) hardOwner = true;
        return 1;
    }
    return 0;
}
void Dictionary::writeHook(int, DxfSink& out) const {
    for (auto& [key, h] : entries) {
        // Key and handle are left out together, since a key on its own would break the pairing
        // that readHook relies on.
        if (out.omits(h)) continue;
        out.str(3, key);
        out.handle(hardOwner ? 360 : 350, h);
    }
}
void Dictionary::forEachHandle(const std::function<void(Handle&)>& fn) {
    for (auto& e : entries) fn(e.second);
}
// An entry may name an object that belongs elsewhere, so the object's own owner handle decides.
// Outside a database nothing can be looked up and nothing is reported.
void Dictionary::ownedObjects(std::vector<Handle>& out) const {
    for (auto& e : entries) {
        // Entries are owned when they name this dictionary as owner.
        if (Database* db = database()) {
            if (DbObject* o = db->object(e.second); o && o->owner == handle) out.push_back(e.second);
        }
    }
}
// The first match by sameName wins. The result 0 means either no such key or an entry whose handle
// is null.
Handle Dictionary::find(std::string_view key) const {
    for (auto& e : entries) {
        if (sameName(e.first, key)) return e.second;
    }
    return 0;
}
// A key that is there already keeps its place and its old spelling; only the handle changes.
void Dictionary::set(std::string key, Handle h) {
    for (auto& e : entries) {
        if (sameName(e.first, key)) {
            e.second = h;
            return;
        }
    }
    entries.emplace_back(std::move(key), h);
}
// Takes out the entry alone; the object it named is not erased, which is left to the caller, as
// eraseLayout does.
bool Dictionary::remove(std::string_view key) {
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (sameName(it->first, key)) {
            entries.erase(it);
            return true;
        }
    }
    return false;
}

// The data of an xrecord may repeat any code, 100 and 280 included: everything
// after its subclass marker is data, up to the extended data.
const ObjectSpec& XRecord::classSpec() {
    static const ObjectSpec s = makeSpec<XRecord>("XRECORD", "AcDbXrecord", false,
                                                  {subclass("AcDbXrecord"), field<&XRecord::cloning>(280), hook(1)});
    return s;
}
// Takes the whole record in one call, starting at the subclass marker and counting it in the
// result. The groups 100, 280, 1, 90, 1001 give 4: the 1 and the 90 become data and the 1001 is
// left.
size_t XRecord::readHook(std::span<const Group> g, size_t i, int) {
    if (g[i].code != 100 || g[i].value != "AcDbXrecord") return 0;
    size_t k = i + 1;
    // Only a 280 directly after the marker is the cloning flag; a later one is data.
    if (k < g.size() && g[k].code == 280) cloning = static_cast<int>(g[k++].asInt());
    while (k < g.size() && g[k].code != 1001) data.push_back(g[k++]);
    return k - i;
}
// Writes the data alone, since the marker and the cloning flag have rows of their own in the spec.
void XRecord::writeHook(int, DxfSink& out) const {
    for (const Group& g : data) out.group(g);
}
void XRecord::forEachHandle(const std::function<void(Handle&)>& fn) {
    for (Group& g : data) remapHandleGroup(g, fn);
}

const ObjectSpec& GroupObject::classSpec() {
    static const ObjectSpec s = makeSpec<GroupObject>(
        "GROUP", "AcDbGroup", false,
        {subclass("AcDbGroup"), field<&GroupObject::description>(300), field<&GroupObject::unnamed>(70),
         field<&GroupObject::selectable>(71), hook(1)});
    return s;
}
// One member for each call; the list builds up over repeated 340 groups, in the order they are
// read.
size_t GroupObject::readHook(std::span<const Group> g, size_t i, int) {
    if (g[i].code != 340) return 0;
    entities.push_back(g[i].asHandle());
    return 1;
}
void GroupObject::writeHook(int, DxfSink& out) const {
    for (Handle h : entities) out.handle(340, h);
}
// Null members are passed on too, unlike the handles inside groups, which remapHandleGroup skips.
void GroupObject::forEachHandle(const std::function<void(Handle&)>& fn) {
    for (Handle& h : entities) fn(h);
}

const ObjectSpec& Layout::classSpec() {
    // Codes 1 and 70 occur twice: under AcDbPlotSettings they are the page setup name and the plot
    // flags, under AcDbLayout the layout's name and flags. Only the marker above tells them apart,
    // so a row must stay below its own marker.
    static const ObjectSpec s = makeSpec<Layout>(
        "LAYOUT", "AcDbLayout", false,
        {subclass("AcDbPlotSettings"),
         field<&Layout::pageSetupName>(1),
         field<&Layout::printer>(2),
         field<&Layout::paperSize>(4),
         field<&Layout::plotView>(6),
         field<&Layout::marginLeft>(40),
         field<&Layout::marginBottom>(41),
         field<&Layout::marginRight>(42),
         field<&Layout::marginTop>(43),
         field<&Layout::paperWidth>(44),
         field<&Layout::paperHeight>(45),
         field<&Layout::plotOriginX>(46),
         field<&Layout::plotOriginY>(47),
         field<&Layout::windowMinX>(48),
         field<&Layout::windowMinY>(49),
         field<&Layout::windowMaxX>(140),
         field<&Layout::windowMaxY>(141),
         field<&Layout::customScaleNumerator>(142),
         field<&Layout::customScaleDenominator>(143),
         field<&Layout::plotFlags>(70),
         field<&Layout::paperUnits>(72),
         field<&Layout::plotRotation>(73),
         field<&Layout::plotType>(74),
         field<&Layout::styleSheet>(7),
         field<&Layout::standardScaleType>(75),
         field<&Layout::scaleFactor>(147),
         field<&Layout::paperImageOriginX>(148),
         field<&Layout::paperImageOriginY>(149),
         subclass("AcDbLayout"),
         field<&Layout::name>(1),
         field<&Layout::layoutFlags>(70),
         field<&Layout::tabOrder>(71),
         point2Field<&Layout::limMin>(10),
         point2Field<&Layout::limMax>(11),
         field<&Layout::insBase>(12),
         field<&Layout::extMin>(14),
         field<&Layout::extMax>(15),
         field<&Layout::elevation>(146),
         field<&Layout::ucsOrigin>(13),
         field<&Layout::ucsX>(16),
         field<&Layout::ucsY>(17),
         field<&Layout::orthoType>(76),
         field<&Layout::blockRecord>(330),
         field<&Layout::lastViewport>(331),
         field<&Layout::ucs>(345, kSkipDefault),
         field<&Layout::baseUcs>(346, kSkipDefault)});
    return s;
}

const ObjectSpec& ImageDefinition::classSpec() {
    static const ObjectSpec s = makeSpec<ImageDefinition>(
        "IMAGEDEF", "AcDbRasterImageDef", false,
        {subclass("AcDbRasterImageDef"), field<&ImageDefinition::classVersion>(90),
         field<&ImageDefinition::fileName>(1), point2Field<&ImageDefinition::imageSize>(10),
         point2Field<&ImageDefinition::pixelSize>(11), field<&ImageDefinition::loaded>(280),
         field<&ImageDefinition::resolutionUnits>(281)});
    return s;
}

const ObjectSpec& ImageDefinitionReactor::classSpec() {
    static const ObjectSpec s = makeSpec<ImageDefinitionReactor>(
        "IMAGEDEF_REACTOR", "AcDbRasterImageDefReactor", false,
        {subclass("AcDbRasterImageDefReactor"), field<&ImageDefinitionReactor::classVersion>(90),
         field<&ImageDefinitionReactor::image>(330)});
    return s;
}

// findSpec builds its index from this list, so a new modelled type must be added here to be found
// by name. RawObject is absent because it makes a spec for each type name it meets.
std::vector<const ObjectSpec*> builtinSpecs() {
    return {&Line::classSpec(), &Circle::classSpec(), &Arc::classSpec(), &PointEntity::classSpec(),
            &Vertex2d::classSpec(), &SequenceEnd::classSpec(), &Polyline2d::classSpec(), &LwPolyline::classSpec(),
            &Text::classSpec(), &AttributeDefinition::classSpec(), &Attribute::classSpec(), &MText::classSpec(),
            &BlockReference::classSpec(), &Hatch::classSpec(), &Spline::classSpec(), &Viewport::classSpec(),
            &RasterImage::classSpec(), &SymbolTable::classSpec(), &LayerTableRecord::classSpec(),
            &TextStyleTableRecord::classSpec(), &LinetypeTableRecord::classSpec(), &AppIdTableRecord::classSpec(),
            &VportTableRecord::classSpec(), &ViewTableRecord::classSpec(), &UcsTableRecord::classSpec(),
            &DimStyleTableRecord::classSpec(), &BlockTableRecord::classSpec(), &Dictionary::classSpec(),
            &XRecord::classSpec(), &GroupObject::classSpec(), &Layout::classSpec(), &ImageDefinition::classSpec(),
            &ImageDefinitionReactor::classSpec(), &SpatialFilter::classSpec()};
}

}  // namespace cad
