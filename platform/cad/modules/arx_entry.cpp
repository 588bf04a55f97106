#include "cad/arx_entry.h"

namespace cad {

AppRetCode ArxEntry(AppMsgCode msg, void* appId, void (*init)(void* appId), void (*unload)()) {
    try {
        if (msg == kInitAppMsg) {
            if (auto* linker = acrxDynamicLinker()) {
                linker->unlockApplication(appId);
                linker->registerAppMDIAware(appId);
            }
            if (init) init(appId);
        } else if (msg == kUnloadAppMsg) {
            if (unload) unload();
        }
    } catch (...) {
        // Start-up and unload have no failure path towards the host.
    }
    return kRetOK;
}

}  // namespace cad
