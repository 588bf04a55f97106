// The host's side of the IntelliCAD-style request loop.
#include "cad/sds_link.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "cad/modules.h"
#include "sds_unwind.h"

using cad::ModuleManager;

extern "C" {

// Gives a loaded module its C entry points, which forward to the ModuleManager that is current at
// the time of each call. The request loop runs through sds_link, which hands over the module's
// reply, and sds_getfuncode; sds_defun and sds_undef pass command names on. Without a current
// manager the lookups give null, -1 or SDS_RTERROR, while sds_fail still returns SDS_RTNORM.
// sds_exit does not return: it throws Unwind.
void SDS_GetGlobals(char* appName, void** mainWindow, void** instance) {
    ModuleManager* m = ModuleManager::current();
    if (appName) {
        std::string n = m ? m->sdsAppName() : std::string();
        // strncpy adds no terminator when the name has 511 characters or more, so the last byte is
        // set by hand. The caller's buffer must hold 512 bytes.
        std::strncpy(appName, n.c_str(), 511);
        appName[511] = 0;
    }
    if (mainWindow) *mainWindow = m ? m->mainWindow() : nullptr;
    if (instance) *instance = m ? m->sdsInstance() : nullptr;
}

void* sds_getmainhwnd(void) {
    ModuleManager* m = ModuleManager::current();
    return m ? m->mainWindow() : nullptr;
}

int sds_init(int argc, char** argv) {
    (void)argc;
    (void)argv;
    return ModuleManager::current() && ModuleManager::current()->activeSdsApp() ? SDS_RTNORM : SDS_RTERROR;
}

int sds_link(int reply) {
    ModuleManager* m = ModuleManager::current();
    return m ? m->sdsLink(reply) : -1;
}

int sds_getfuncode(void) {
    ModuleManager* m = ModuleManager::current();
    return m ? m->sdsFuncode() : -1;
}

int sds_defun(const char* name, int funcode) {
    ModuleManager* m = ModuleManager::current();
    return m && name ? m->sdsDefun(name, funcode) : SDS_RTERROR;
}

int sds_undef(const char* name, int funcode) {
    ModuleManager* m = ModuleManager::current();
    return m && name ? m->sdsUndef(name, funcode) : SDS_RTERROR;
}

int sds_fail(const char* message) {
    ModuleManager* m = ModuleManager::current();
    if (m && message) m->editor().print(std::string(message) + "\n");
    return SDS_RTNORM;
}

int sds_printf(const char* format, ...) {
    ModuleManager* m = ModuleManager::current();
    if (!m || !format) return SDS_RTERROR;
    char buf[4096];
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    if (n < 0) return SDS_RTERROR;
    // vsnprintf returns the length the whole text would need: for 5000 characters n is 5000 while
    // buf holds 4095, so the smaller count is printed.
    m->editor().print(std::string(buf, std::min<size_t>(static_cast<size_t>(n), sizeof buf - 1)));
    return SDS_RTNORM;
}

// A status of 0 travels as 1, so whoever catches the Unwind does not get 0 from here.
void sds_exit(int status) { throw cad::sds::Unwind{status == 0 ? 1 : status}; }

}  // extern "C"
