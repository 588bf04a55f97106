#pragma once
// Reference drawings cut out of a working drawing: the filter bases that say
// what a copy loses (XR_Gist), the stored drawings with their insertion
// point (XR_CADXref), the layers they keep with their categories
// (XR_XrefLayerManager) and the bases applied to them (XR_XrefDelGistId).
// Readers append to the caller's lists and keep what they appended when a
// statement fails.
#include <string>
#include <vector>

#include "dbops/sql/conn.h"

namespace dbops {

// The number of the basis that removes the system frames.
inline constexpr const char* kDefaultGistNumber = "XG000000";

// What InsertCADXref stores: the drawing's key, where it belongs, its layers
// with their category ids (parallel), the bases applied, its name, the file
// and the insertion point.
struct XrefRecord {
    int xrefId = 0;  // 0 asks for a new id
    int version = 0;
    int projectId = 0, regionId = 0, specialtyId = 0;
    std::vector<std::string> layerNames;
    std::vector<unsigned> layerTypes;
    std::vector<unsigned> gistIds;
    std::string name;
    std::string path;
    double insertX = 0, insertY = 0;
};

// xrefId 0: the names of every basis but the default one into bases, then the
// default basis's name into defaults. Any other id: the bases that drawing did
// not apply into bases, then the first one it applied into defaults.
bool GetXrefGistList(Conn& c, int xrefId, std::vector<std::string>& bases, std::vector<std::string>& defaults);
// For each name with a row, its id and number (trimmed); a name without a row
// adds nothing, so the outputs may be shorter than names.
bool GetXrefGist(Conn& c, const std::vector<std::string>& names, std::vector<std::string>& numbers,
                 std::vector<unsigned>& ids);
// Stores the drawing row, its layer rows and basis rows and the file, as one
// transaction with its ids taken inside it: true when all was committed, with
// the drawing's id in *storedId (when given); false leaves no row behind. A
// file that cannot be read stores nothing.
bool InsertCADXref(Conn& c, const XrefRecord& record, int* storedId = nullptr);
// The drawings of a project, region and speciality, each once at its highest
// version: id, name (trimmed), insertion point (NULL reads 0).
bool GetCADXrefList(Conn& c, int projectId, int regionId, int specialtyId, std::vector<unsigned>& ids,
                    std::vector<std::string>& names, std::vector<double>& xs, std::vector<double>& ys);

}  // namespace dbops
