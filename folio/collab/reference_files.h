#pragma once
// What a drawing that is put on a shelf or sent along takes with it: the
// copy of the working drawing and the reference drawings.
#include <string>
#include <vector>

namespace cad {
class Database;
}

namespace folio {

// The files the drawing refers to that are there to store, each once; a
// relative path is taken from the working drawing's folder.
std::vector<std::string> CollectReferenceFiles(const cad::Database& db);

// The working drawing with its unsaved changes written as "<n>_inter.dxf"
// (n at random) into the module's temporary folder, as the module's own save;
// the working drawing keeps its name. false when there is no drawing or the
// copy cannot be written. references, when given, receives its references.
bool SaveWorkingDrawingCopy(std::string& path, std::vector<std::string>* references = nullptr);

}  // namespace folio
