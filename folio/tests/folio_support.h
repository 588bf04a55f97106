#pragma once
// What the module's tests share: the plug-ins and stand-ins of the build
// tree, the registry and folders the module reads, small drawings.
#include <string>
#include <utility>
#include <vector>

#include "cad/database.h"
#include "testing/data_layer_test.h"

namespace foliotest {

// The shipped file of that name in bin/.
std::string PluginPath(const char* fileName);
// A test module of test-modules/.
std::string TestModulePath(const char* fileName);
// Points this process's registry, temporary and configuration folders at
// folder, as a test without a catalog needs.
void UseFolders(const std::string& folder);
// The module's temporary folder, with its trailing '/'.
std::string TempFolder();
// The temporary folder's backup folder, made (the module never makes it).
std::string MakeBackupFolder();
// The logged-in user as the login leaves it; null removes the value's key.
void LogIn(const char* uid);
void LogIn(int userId);
// Copies a plug-in into folder (made) with the files beside it given as
// (source path, name beside the plug-in); the copy's path.
std::string Install(const std::string& folder, const char* plugin,
                    const std::vector<std::pair<std::string, std::string>>& beside = {});
// A single-line text of height 3 at (x, y) in model space.
void AddText(cad::Database& db, const std::string& text, double x, double y);
// A drawing with the given number of lines, written at path.
void WriteDrawing(const std::string& path, int lines = 1);
int LineCount(const std::string& path);
// The bytes of a hexadecimal text (as an engine's client prints a BLOB).
std::string FromHex(const std::string& hex);
// What the independent DXF reader finds in the file (JSON).
std::string EzdxfCheck(const std::string& path);

}  // namespace foliotest
