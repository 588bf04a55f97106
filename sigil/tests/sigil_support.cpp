#include "sigil_support.h"

#include <cstdlib>

#include "cad/editor.h"
#include "dbops/settings/registry.h"
#include "win/paths.h"
#include "win/registry.h"
#include "workstation.h"
#include "testing/fixtures.h"

namespace sigiltest {

std::string PluginPath(const char* fileName) { return zt::BinDir() + fileName; }

void UseFolders(const std::string& folder) {
    for (const char* name : {"ZUNRO_REGISTRY_DIR", "ZUNRO_TEMP_DIR", "ZUNRO_CONFIG_DIR"}) ::setenv(name, folder.c_str(), 1);
}

std::string TempFolder() {
    std::string folder;
    sigil::GetZTempPath(1024, folder);
    return folder;
}

void LogIn(int userId) {
    win::reg::SetString(win::reg::Hive::LocalMachine, dbops::kUidKey, "", std::to_string(userId));
}

void SetSpecialty(const std::string& id) {
    win::reg::SetString(win::reg::Hive::LocalMachine, dbops::kSpecialtyKey, "", id);
}

}  // namespace sigiltest

namespace sigiltest {

void UseUnitPixels(cad::Editor& ed) {
    ed.setScreenSize(800, 600);
    ed.view().center = {400, 300, 0};
    ed.view().height = 600;
}

}  // namespace sigiltest
