#pragma once
// The whole drawing as the source of a check-in's frames: its file with the
// source-drawing id, and the referenced files it travels with.
#include <string>
#include <vector>

namespace sigil {

// Writes "S<sourceId>_0.dxf" in the temporary folder, referring to mother
// copies of its referenced files, and saves the working drawing (marked with
// the id) under its own path, or under "drawing<n>.dxf" in the temporary
// folder when it was never saved; that path becomes the module's record of
// the drawing's path. false when sourceId is -1 or the source file could
// not be written.
bool SaveSourceDrawing(int sourceId, std::vector<std::string>& newNames);
// The two halves of it. The source file alone, the working drawing marked
// with the id: false when sourceId is -1 or the file could not be written.
bool WriteSourceFile(int sourceId, std::vector<std::string>& newNames);
// Where the working drawing is saved: its own path, or "drawing<n>.dxf" in
// the temporary folder when it has none.
std::string SourceOwnPath();
// Copies the referenced files of the whole working drawing under mother
// names for the source drawing; the drawing is unchanged.
void CollectDrawingXrefs(int sourceId, std::vector<std::string>& newNames, std::vector<std::string>& referencedPaths);
// Writes the working drawing to path, referring to mother copies of its
// referenced files numbered for id; the drawing itself keeps its paths.
// false when the file could not be written.
bool CollectXrefPaths(std::vector<std::string>& newNames, const std::string& path, int id);

}  // namespace sigil
