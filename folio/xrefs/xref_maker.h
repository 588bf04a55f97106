#pragma once
// The reference drawing generator: the working drawing's layers for the
// dialog, a cleaned copy of the drawing in the temporary folder, the
// description that goes into the reference tables, and the mark of the
// reference's identity left in the working drawing.
#include <memory>
#include <string>
#include <vector>

#include "cad/database.h"

namespace folio {

inline constexpr const char* kXrefDictName = "DALVEC_XREF_DICT";
inline constexpr const char* kXrefAttName = "XrefAtt";
inline constexpr const char* kXrefFileName = "zXref.dxf";

class CXrefMaker {
public:
    explicit CXrefMaker(cad::Database* source = nullptr);
    virtual ~CXrefMaker();
    CXrefMaker(const CXrefMaker&) = delete;
    CXrefMaker& operator=(const CXrefMaker&) = delete;

    void SetSourceDatabase(cad::Database* db) { m_sourceDb = db; }
    // Every layer of the source with a name, in table order; false only when
    // the walk fails.
    bool GetLayerNames(std::vector<std::string>& names) const;
    // DWGPREFIX followed by DWGNAME: -1 when either cannot be read, 1 for a
    // drawing never saved, 0 otherwise.
    int GetDrawingPath(std::string& buffer) const;
    // Saves the working drawing, writes its copy to the temporary folder,
    // reads it back, applies the bases in order and saves it again: false
    // (no copy left) when any step fails.
    bool MakeXrefDrawing(const std::vector<std::string>& basisNumbers, std::string& outPath);
    // The default basis removes the system frames; other numbers change nothing.
    bool ApplyFilterBasis(const std::string& basisNumber);
    // "_TOLVA_" and four whole numbers "%ld_%ld_%ld_%ld".
    static bool IsSystemFrameName(const char* name, long* a, long* b, long* c, long* d);
    // Erases the model-space references to system frames in the copy.
    bool RemoveSystemFrames();
    // The five values of the reference's identity in the source drawing's
    // dictionary, replacing what was there.
    bool WriteXrefAttributes(long xrefId, long version, long projectId, long regionId, long specialtyId);

    int m_xrefId = 0, m_version = 0, m_projectId = 0, m_regionId = 0, m_specialtyId = 0;
    std::vector<std::string> m_layerNames;
    std::vector<unsigned> m_layerTypes;
    std::vector<unsigned> m_deletedGistIds;
    std::string m_name;
    std::string m_xrefPath;
    double m_insertX = 0, m_insertY = 0;
    cad::Database* m_sourceDb = nullptr;
    std::unique_ptr<cad::Database> m_xrefDb;
};

// The reference's identity read back from a drawing (xref id, version,
// project, region, speciality); empty without a record.
std::vector<long> ReadXrefAttributes(const cad::Database& db);

// Stores what the maker describes; the stored id in *storedId. false leaves
// nothing stored.
bool InsertCADXref(const CXrefMaker* maker, int* storedId = nullptr);

}  // namespace folio
