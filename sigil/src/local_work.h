#pragma once
// Copies of drawings on the workstation: the user's saves in the local work
// folder, the stored source drawings in folders that mirror the project tree,
// and the backup copy in the temporary folder. Every failure is silent.
#include <string>

namespace sigil {

// An automatic save: the file name's extension is ".sv$" (case counts).
bool IsAutoSaveFile(const std::string& path);
// "<localWorkPath>/Zunro Local Work Directory(<first name>)/" of the logged-in
// user; folder untouched when there is none.
void GetLocalWorkFolder(std::string& folder);
// Appends the project's name, then "^" and each ancestor's name up to the top.
void BuildProjectFolderPath(int projectId, std::string& chain);
// Makes the folders of the project's chain below the local work folder, the
// top-level project outermost, and gives the project's own folder with its
// trailing '/'; empty without a local work folder, a chain, or when a name
// cannot be a folder name.
void MakeProjectWorkFolder(int projectId, std::string& folder);
// The stored source drawing S<id>_0 copied into the project folder of the
// drawings made from it as "<drawing name>_<id>.dxf".
void CopySrcToProjectWork(int sourceId, const std::string& drawingFileName);
// The user's own save, copied into the temporary work folder of the local
// work folder.
void CopySavedToLocalWork(const std::string& savedPath);
// After a drawing without frames was stored: no copy is made (its stored
// row is the only copy).
void CopyToLocalTempWork(int userId, int projectId, const std::string& filePath, const std::string& fileName);
// Copies the drawing to "autoSave/<name>.dxf" of the temporary folder:
// nonzero and backupPath set when the copy was made.
int BackupDrawingCopy(const std::string& drawingPath, std::string& backupPath);

}  // namespace sigil
