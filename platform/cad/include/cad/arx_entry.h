#pragma once
// The answer of an AutoCAD-style module to the host's entry-point messages:
// on initialisation the module declares itself unloadable and able to work
// with several drawings, then starts; on unload it stops. Every message is
// answered with kRetOK, and nothing the module throws reaches the host.
#include "cad/modules.h"

namespace cad {

AppRetCode ArxEntry(AppMsgCode msg, void* appId, void (*init)(void* appId), void (*unload)());

}  // namespace cad
