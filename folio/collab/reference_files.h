#pragma once
// What a drawing that is put on a shelf or sent along takes with it: a copy
// of every reference drawing it inserts, under a name of its own in the
// module's temporary folder, and a saved copy of the drawing that points at
// those copies. Also the module's own saves (the SaveAs marker first) and the
// working drawing's path.
#include <string>
#include <vector>

#include "cad/object.h"

namespace cad {
class Database;
}

namespace folio {

// The two prefixes of reference copies; the collection writes the first.
inline constexpr const char* kMotherXrefPrefix = "母图外部参照";
inline constexpr const char* kChildXrefPrefix = "子图外部参照";

// Saves the database at path as the module's own save. The working
// drawing's database is saved as the document, the SaveAs marker written
// first (the stamp module's save watcher spends it): under its own name,
// under path when takeName says so (the document takes that name), else as
// a copy (the document keeps its name). Any other database is saved as
// itself and leaves the marker as it found it. true when it was written.
bool SaveDrawingAs(cad::Database& db, const std::string& path, bool takeName = false);
// path = DWGPREFIX + DWGNAME of the current drawing. -1 when either cannot be
// read; 1 when the drawing was never saved (DWGTITLED 0), else 0.
int GetDwgPathVars(std::string& path);

// One entity of a space: a block reference (of exactly that class) of an
// external reference whose source file can be read is copied into the
// temporary folder under its copy name, dbops::SystematicCopyName's with
// form 1 the mother prefix and 0 the child one (running then goes up by one), and
// its block, source path and copy name are appended to the three lists. A
// reference stored without a folder is named in a message and left out.
void CopyXrefOfInsert(cad::Database& db, cad::ObjectId entity, std::vector<cad::ObjectId>& blocks,
                      std::vector<std::string>& sources, std::vector<std::string>& names, int ownerId, int third,
                      int& running, int form);
// Points blocks[i] at the temporary folder's names[i] (restore false) or
// back at the path given (restore true).
void RepointXrefs(cad::Database& db, const std::vector<cad::ObjectId>& blocks,
                  const std::vector<std::string>& namesOrPaths, bool restore);
// Every reference insertion of model space, then paper space, copied under
// its own running number (names appended, in that order); the database
// saved at savePath pointing at the copies, then pointed back at its sources.
// false when the saved copy was not written (a file left at savePath before
// is gone either way).
bool CollectXrefPaths(cad::Database& db, std::vector<std::string>& names, const std::string& savePath,
                      int ownerId);
// The copies' paths in the temporary folder, in the order of names: what the
// writers of the owner's reference rows store.
std::vector<std::string> XrefCopyPaths(const std::vector<std::string>& names);

// The working drawing as design data goes out: its references copied and a
// copy pointing at them saved as "<n>_inter.dxf" (n at random) in the
// temporary folder (copyPath, names appended), then the drawing saved again
// at its own path, or as "drawing<n>.dxf" there when it was never saved.
// false without a working drawing or when the copy was not written.
bool SaveDrawingForExchange(std::string& copyPath, std::vector<std::string>& names, int ownerId);
// The working drawing with its unsaved changes saved (as the module's own
// save) as "<n>_inter.dxf" (n at random) into the module's temporary folder;
// the working drawing keeps its name and its references. false when there is
// no drawing or the copy cannot be written.
bool SaveWorkingDrawingCopy(std::string& path);

}  // namespace folio
