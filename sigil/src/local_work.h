#pragma once
// Copies of drawings on the workstation: the user's saves in the local work
// folder and the backup copy in the temporary folder. Every failure is silent.
#include <string>

namespace sigil {

// An automatic save: the file name's extension is ".sv$" (case counts).
bool IsAutoSaveFile(const std::string& path);
// "<localWorkPath>/Zunro Local Work Directory(<first name>)/" of the logged-in
// user; folder untouched when there is none.
void GetLocalWorkFolder(std::string& folder);
// The user's own save, copied into the temporary work folder of the local
// work folder.
void CopySavedToLocalWork(const std::string& savedPath);
// Copies the drawing to "autoSave/<name>.dxf" of the temporary folder:
// nonzero and backupPath set when the copy was made.
int BackupDrawingCopy(const std::string& drawingPath, std::string& backupPath);

}  // namespace sigil
