#pragma once
// What the module's routines read from the registry and the folders; the
// engine tests run on zt::DataLayerTest.
#include <string>

#include "testing/data_layer_test.h"

namespace cad {
class Editor;
}

namespace sigiltest {

// The plug-in of that file name beside the test program.
std::string PluginPath(const char* fileName);
// Points this process's registry, temporary and configuration folders at
// folder, as a test of the module's routines without a catalog needs.
void UseFolders(const std::string& folder);
// The module's temporary folder, with its trailing separator.
std::string TempFolder();
// The logged-in user and the workstation's speciality, as the login leaves
// them in the registry.
void LogIn(int userId);
void SetSpecialty(const std::string& id);
// An 800 x 600 screen of one drawing unit a pixel: world (x, y) is pixel
// (x, 600 - y).
void UseUnitPixels(cad::Editor& ed);

}  // namespace sigiltest
