// A test module of the IntelliCAD kind: the request loop, two "c:" commands
// and a function code out of range.
#include <string>

#include "cad/editor.h"
#include "cad/sds_link.h"

namespace {
// A cancelled prompt returns -1, which the request loop turns into RSERR.
int hello() {
    std::string name;
    if (cad::Editor::current()->getString("Name:", true, name) != cad::RTNORM) return -1;
    sds_printf("hello %s\n", name.c_str());
    return SDS_RTNORM;
}
// Always fails, so the error reply can be tested without any input.
int failing() { return -1; }

struct Entry {
    const char* name;
    int (*fn)();
};
// The null entry is registered like the others but is never called, since its code 2 is changed in
// the loop before the lookup.
const Entry kTable[] = {{"c:SDSHELLO", hello}, {"c:SDSFAIL", failing}, {"c:SDSBAD", nullptr}};
const int kCount = 3;
}  // namespace

// Answers one request per pass of the loop. Each sds_link call carries the reply to the request
// before it, so reply is reset to success before the next request is handled.
extern "C" __attribute__((visibility("default"))) void SDS_EntryPoint() {
    char appName[512];
    SDS_GetGlobals(appName, nullptr, nullptr);
    char* argv[] = {appName};
    sds_init(1, argv);
    int reply = RSRSLT;
    for (;;) {
        int req = sds_link(reply);
        if (req < 0) {
            sds_printf("Templt: bad status from sds_link() = %d\n", req);
            sds_exit(-1);
        }
        reply = RSRSLT;
        if (req == RQXLOAD) {
            for (int i = 0; i < kCount; ++i)
                if (sds_defun(kTable[i].name, i) != SDS_RTNORM) {
                    // One failed definition makes the load request fail, and the remaining names
                    // are not defined.
                    reply = RSERR;
                    break;
                }
            sds_printf("\nsds module loaded.\n");
        } else if (req == RQSUBR) {
            // SDSBAD asks for a code beyond the table.
            int code = sds_getfuncode();
            if (code == 2) code = 7;
            // The limit is 2 and not kCount, so the row with the null function stays out of reach
            // as well.
            if (code < 0 || code >= 2) {
                sds_fail("Received nonexistent function code.");
                reply = RSERR;
            } else {
                reply = kTable[code].fn() == SDS_RTNORM ? RSRSLT : RSERR;
            }
        } else if (req == RQXUNLD) {
            sds_printf("sds module unloading\n");
        }
    }
}
