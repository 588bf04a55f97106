// A test module built several times with different settings: each build
// keeps its own module-wide value in one host.
#include <string>

#include "cad/editor.h"
#include "cad/modules.h"
#include "win/paths.h"

namespace {
std::string g_setting;  // module-wide, set at initialisation
int g_unloads = 0;
}  // namespace

// The same exported name in every build: each must find its own.
extern "C" __attribute__((visibility("default"))) const char* cadtest_setting() { return g_setting.c_str(); }

extern "C" __attribute__((visibility("default"))) cad::AppRetCode acrxEntryPoint(cad::AppMsgCode msg, void* appId) {
    auto* ed = cad::Editor::current();
    if (msg == cad::kInitAppMsg) {
        g_setting = MODULE_SETTING;
        cad::acrxDynamicLinker()->unlockApplication(appId);
        ed->commands().addCommand(MODULE_GROUP, MODULE_CMD, MODULE_CMD, cad::ACRX_CMD_MODAL,
                                  []() { cad::Editor::current()->print(std::string("setting=") + cadtest_setting() + "\n"); });
        ed->commands().addCommand(MODULE_GROUP, MODULE_CMD "_UNLOAD", MODULE_CMD "_UNLOAD", cad::ACRX_CMD_MODAL, []() {
            // Unloading itself from its own command: the host waits for the return.
            cad::ModuleManager::current()->unload(win::ModulePathOf(reinterpret_cast<const void*>(&cadtest_setting)));
            cad::Editor::current()->print("still running\n");
        });
    } else if (msg == cad::kUnloadAppMsg) {
        ++g_unloads;
        ed->commands().removeGroup(MODULE_GROUP);
        ed->print(std::string("unloaded ") + g_setting + "\n");
    }
    return cad::kRetOK;
}

#if MODULE_API != 14
extern "C" __attribute__((visibility("default"))) int acrxGetApiVersion() { return MODULE_API; }
#endif
