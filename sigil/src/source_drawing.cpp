#include "source_drawing.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "cad/database.h"
#include "cad/editor.h"
#include "drawing_ops.h"
#include "frame_cut.h"
#include "module.h"
#include "reference_clip.h"
#include "workstation.h"

namespace sigil {

namespace {

std::string drawingFolder(cad::Editor& ed) { return ed.sysvars().getString("DWGPREFIX").value_or(std::string()); }

// Hands every entity of model space and the active layout to the collection.
void collectAll(const cad::Database& db, ReferenceFileList& files, long id, const std::string& folder) {
    int counter = 0;
    for (const cad::ReferenceUse& use : cad::CollectReferenceUses(db))
        CollectReferenceUse(use, files, id, 0, counter, true, folder);
}

// A copy of the working drawing pointed at the mother copies, written to path.
bool writeRepathedCopy(cad::Editor& ed, int id, const std::string& path, std::vector<std::string>& newNames) {
    cad::Database& db = *ed.database();
    // With no reference to point elsewhere the copy would be the drawing
    // itself: it is written as it stands, keeping its own path.
    if (cad::CollectReferenceUses(db).empty()) {
        const std::string ownPath = db.path;
        const bool written = WriteCutDrawing(db, path);
        db.path = ownPath;
        return written;
    }
    std::unique_ptr<cad::Database> copy = db.clone();
    ReferenceFileList files;
    collectAll(*copy, files, id, drawingFolder(ed));
    RepathReferences(*copy, files.ids, files.newNames, false);
    newNames.insert(newNames.end(), files.newNames.begin(), files.newNames.end());
    return WriteCutDrawing(*copy, path);
}

}  // namespace

bool WriteSourceFile(int sourceId, std::vector<std::string>& newNames) {
    if (sourceId == -1) return false;
    auto* ed = cad::Editor::current();
    if (!ed || !ed->database()) return false;
    std::string temp;
    GetZTempPath(260, temp);
    char name[64];
    std::snprintf(name, sizeof name, "S%d_0.dxf", sourceId);
    WriteMotherId(*ed->database(), sourceId);
    return writeRepathedCopy(*ed, sourceId, temp + name, newNames);
}

std::string SourceOwnPath() {
    std::string ownPath;
    const int pathState = GetDwgPathVars(ownPath);
    // A drawing without a file of its own, or whose path cannot be read, gets one in the temporary folder.
    if (ownPath.empty() || pathState != 0) {
        std::string temp;
        GetZTempPath(260, temp);
        std::srand(static_cast<unsigned>(std::time(nullptr)));
        ownPath = temp + "drawing" + std::to_string(std::rand() % 32768) + ".dxf";
    }
    return ownPath;
}

bool SaveSourceDrawing(int sourceId, std::vector<std::string>& newNames) {
    if (sourceId == -1) return false;
    auto* ed = cad::Editor::current();
    if (!ed || !ed->database()) return false;
    const std::string ownPath = SourceOwnPath();
    const bool written = WriteSourceFile(sourceId, newNames);
    SaveWorkingDrawingAs(ownPath);
    State().currentDrawingPath = ownPath;
    return written;
}

void CollectDrawingXrefs(int sourceId, std::vector<std::string>& newNames, std::vector<std::string>& referencedPaths) {
    auto* ed = cad::Editor::current();
    if (!ed || !ed->database()) return;
    ReferenceFileList files;
    collectAll(*ed->database(), files, sourceId, drawingFolder(*ed));
    newNames.insert(newNames.end(), files.newNames.begin(), files.newNames.end());
    referencedPaths.insert(referencedPaths.end(), files.referencedPaths.begin(), files.referencedPaths.end());
}

bool CollectXrefPaths(std::vector<std::string>& newNames, const std::string& path, int id) {
    auto* ed = cad::Editor::current();
    if (!ed || !ed->database()) return false;
    return writeRepathedCopy(*ed, id, path, newNames);
}

}  // namespace sigil
