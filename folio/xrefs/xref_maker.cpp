/*
 * Produces a filtered copy of a drawing, stores its description and marks the source drawing with
 * the ids it was stored under. MakeXrefDrawing clones the source, passes the clone through a DXF
 * file into m_xrefDb, applies the filters there and writes the file again, so filtering leaves the
 * source untouched. InsertCADXref then copies the maker's fields into a database record, which is
 * why the path and the other fields must be set first. WriteXrefAttributes comes last, as it needs
 * the stored id, and ReadXrefAttributes returns the same values in the same order.
 */
#include "xrefs/xref_maker.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "cad/dxf.h"
#include "cad/editor.h"
#include "cad/entities/insert.h"
#include "cad/objects.h"
#include "dbops/sql/conn.h"
#include "dbops/xrefs/reference_drawings.h"
#include "query/query_pattern.h"

namespace folio {

namespace {

// A whole decimal number (sign allowed) at p, p moved past it.
bool readLong(const char*& p, long* out) {
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    // strtol would skip leading blanks and accept a missing number as 0, so " 5" and a bare "+"
    // are refused here. On refusal p may already be past the sign.
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    char* end = nullptr;
    *out = std::strtol(start, &end, 10);
    p = end;
    return true;
}

bool equalsNoCase(std::string_view a, const char* b) {
    const std::string_view bv(b);
    if (a.size() != bv.size()) return false;
    // The casts matter because tolower is undefined for negative char values.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(bv[i])))
            return false;
    return true;
}

}  // namespace

CXrefMaker::CXrefMaker(cad::Database* source)
    : m_sourceDb(source), m_xrefDb(std::make_unique<cad::Database>(cad::Database::Empty{})) {}

CXrefMaker::~CXrefMaker() = default;

// Returns false without a source, without a layer table or on an exception. Records that cannot be
// resolved or have no name are skipped, and an empty result can still be a success.
bool CXrefMaker::GetLayerNames(std::vector<std::string>& names) const {
    names.clear();
    if (!m_sourceDb) return false;
    try {
        const cad::SymbolTable* layers = m_sourceDb->table(cad::TableKind::Layer);
        if (!layers) return false;
        for (cad::Handle h : layers->records)
            if (const auto* rec = m_sourceDb->get<cad::LayerTableRecord>(h); rec && !rec->name.empty())
                names.push_back(rec->name);
        return true;
    } catch (...) {
        return false;
    }
}

int CXrefMaker::GetDrawingPath(std::string& buffer) const {
    cad::Editor* ed = cad::Editor::current();
    if (!ed) return -1;
    const auto prefix = ed->sysvars().getString("DWGPREFIX");
    const auto name = ed->sysvars().getString("DWGNAME");
    if (!prefix || !name) return -1;
    buffer = *prefix + *name;
    const auto titled = ed->sysvars().getInt("DWGTITLED");
    // Returns 1 for a drawing that has never been given a file name, 0 otherwise, also when the
    // variable is missing. Note that 0 is the titled case, which MakeXrefDrawing tests for.
    return titled && *titled == 0 ? 1 : 0;
}

bool CXrefMaker::MakeXrefDrawing(const std::vector<std::string>& basisNumbers, std::string& outPath) {
    namespace fs = std::filesystem;
    if (!m_sourceDb) return false;
    std::string drawingPath;
    const int titled = GetDrawingPath(drawingPath);
    // The working drawing is saved first, as the copy is made of what was saved.
    cad::Editor* ed = cad::Editor::current();
    if (titled == 0 && ed && ed->database() == m_sourceDb && ed->save() != cad::RTNORM) return false;
    std::string temp;
    if (GetZTempPath(4096, temp) == 0) return false;
    // No separator is added, so the temporary path must already end with one.
    temp += kXrefFileName;
    // A copy left from an earlier generation must never pass for this one.
    std::error_code ec;
    fs::remove(temp, ec);
    // The error from remove is tested before symlink_status overwrites ec. Links are not followed,
    // so even a dangling one counts as a file still present.
    if (ec || fs::symlink_status(temp, ec).type() != fs::file_type::not_found) return false;
    try {
        std::unique_ptr<cad::Database> copy = m_sourceDb->clone();
        if (!copy || !cad::writeDxfFile(*copy, temp, [] { return true; })) return false;
        std::unique_ptr<cad::Database> read = cad::readDxfFile(temp);
        if (!read) return false;
        // The former database is replaced only after the new one has been read completely.
        m_xrefDb = std::move(read);
        for (const std::string& number : basisNumbers)
            if (!ApplyFilterBasis(number)) return false;
        if (!cad::writeDxfFile(*m_xrefDb, temp, [] { return true; })) {
            fs::remove(temp, ec);
            return false;
        }
    } catch (...) {
        fs::remove(temp, ec);
        return false;
    }
    // The path is published only after the filtered drawing has been written.
    m_xrefPath = temp;
    outPath = temp;
    return true;
}

bool CXrefMaker::ApplyFilterBasis(const std::string& basisNumber) {
    // Only the default number triggers a filter; any other is accepted and leaves the copy
    // unchanged.
    if (basisNumber == dbops::kDefaultGistNumber) return RemoveSystemFrames();
    return true;
}

// Matches the case-sensitive prefix followed by four numbers, each after an underscore:
// "_TOLVA_12_-3_0_7" gives 12, -3, 0 and 7. Text after the fourth number is not examined. Outputs
// may be null, and after a mismatch some may already be written.
bool CXrefMaker::IsSystemFrameName(const char* name, long* a, long* b, long* c, long* d) {
    if (!name || std::string_view(name).substr(0, 6) != "_TOLVA") return false;
    const char* p = name + 6;
    if (*p != '_') return false;
    ++p;
    long* out[] = {a, b, c, d};
    long scratch = 0;
    for (int i = 0; i < 4; ++i) {
        // The first underscore was consumed above, so only later numbers expect one. At the end of
        // the string this test fails and stops the scan.
        if (i > 0 && *p++ != '_') return false;
        if (!readLong(p, out[i] ? out[i] : &scratch)) return false;
    }
    return true;
}

bool CXrefMaker::RemoveSystemFrames() {
    if (!m_xrefDb) return false;
    cad::BlockTableRecord* model = m_xrefDb->modelSpace();
    if (!model) return false;
    // Handles are collected first, so that erasing cannot disturb the entity list being walked.
    std::vector<cad::Handle> frames;
    for (cad::Handle h : model->entities) {
        const auto* e = m_xrefDb->get<cad::Entity>(h);
        // The class check must stay ahead of the static_cast, which does no check of its own.
        if (!e || !equalsNoCase(e->className(), "AcDbBlockReference")) continue;
        const auto* ref = static_cast<const cad::BlockReference*>(e);
        if (IsSystemFrameName(ref->name.c_str(), nullptr, nullptr, nullptr, nullptr)) frames.push_back(h);
    }
    for (cad::Handle h : frames) m_xrefDb->erase(h);
    return true;
}

bool CXrefMaker::WriteXrefAttributes(long xrefId, long version, long projectId, long regionId, long specialtyId) {
    cad::Database* db = m_sourceDb;
    if (!db || !db->namedObjects()) return false;
    cad::Dictionary* dict = db->subDictionary(db->namedObjects(), kXrefDictName, true);
    if (!dict) return false;
    auto* rec = db->get<cad::XRecord>(dict->find(kXrefAttName));
    if (!rec) rec = static_cast<cad::XRecord*>(db->addToDictionary(dict, kXrefAttName, std::make_unique<cad::XRecord>()));
    if (!rec) return false;
    // An existing record is reused and emptied, so marking again replaces the five values and does
    // not append five more.
    rec->data.clear();
    // All values share code 90, so only their position tells them apart; readers depend on this
    // order.
    for (long v : {xrefId, version, projectId, regionId, specialtyId}) rec->data.push_back(cad::Group::integer(90, v));
    return true;
}

std::vector<long> ReadXrefAttributes(const cad::Database& db) {
    std::vector<long> values;
    const cad::Dictionary* nod = db.namedObjects();
    const auto* dict = nod ? db.get<cad::Dictionary>(nod->find(kXrefDictName)) : nullptr;
    const auto* rec = dict ? db.get<cad::XRecord>(dict->find(kXrefAttName)) : nullptr;
    // A drawing without the mark gives an empty vector, not an error.
    if (!rec) return values;
    for (const cad::Group& g : rec->data)
        if (g.code == 90) values.push_back(std::strtol(g.value.c_str(), nullptr, 10));
    return values;
}

bool InsertCADXref(const CXrefMaker* maker, int* storedId) {
    if (!maker) return false;
    dbops::XrefRecord r;
    r.xrefId = maker->m_xrefId;
    r.version = maker->m_version;
    r.projectId = maker->m_projectId;
    r.regionId = maker->m_regionId;
    r.specialtyId = maker->m_specialtyId;
    r.layerNames = maker->m_layerNames;
    r.layerTypes = maker->m_layerTypes;
    r.gistIds = maker->m_deletedGistIds;
    r.name = maker->m_name;
    r.path = maker->m_xrefPath;
    r.insertX = maker->m_insertX;
    r.insertY = maker->m_insertY;
    auto conn = dbops::Conn::PerCall();
    // storedId is filled by the database call; the caller needs it for the mark.
    return dbops::InsertCADXref(conn, r, storedId);
}

}  // namespace folio
