// The entry point and the request loop of the module.
#include "app.h"
#include "cad/sds_resbuf.h"
#include "commands.h"
#include "ui/message_box.h"
#include "vaultdb_binding.h"

namespace tessel {

namespace {

char g_appName[512];
void* g_instance = nullptr;

// Registers each table index as the function code that dispatch later uses to find the handler.
// The first refusal stops the loop, and onLoad then answers RSERR.
int registerCommands() {
    size_t n = 0;
    const CommandEntry* table = CommandTable(n);
    for (size_t i = 0; i < n; ++i)
        if (sds_defun(table[i].name, static_cast<int>(i)) != RTNORM) return RTERROR;
    return RTNORM;
}

int dispatch() {
    const int code = sds_getfuncode();
    size_t n = 0;
    const CommandEntry* table = CommandTable(n);
    // With 20 commands the valid codes are 0 to 19; the check keeps the table from being indexed
    // outside them.
    if (code < 0 || code >= static_cast<int>(n)) {
        sds_fail("Received nonexistent function code.");
        return RTERROR;
    }
    sds_resbuf* args = sds_getargs();
    const int result = table[code].handler();
    // The argument list belongs to this function and is released whatever the handler returned;
    // handlers take no arguments.
    sds_relrb(args);
    return result;
}

void onLoad(int& reply) {
    reply = registerCommands() == RTNORM ? RSRSLT : RSERR;
    sds_printf("\nTessel loaded.\n");
    CTesselApp& app = TheApp();
    app.FollowDrawing();
    int id = 0;
    if (app.ScanReviewReferences(CTesselApp::ScanMode::Check, id) == -1)
        ui::MessageBox(nullptr, "无法找到当前图档所含有的设较审参照图档，请执行[同步刷新]命令以获取图档！", "提示信息",
                       ui::MB_OK);
}

// Each sds_link call delivers the reply to the previous request and waits for the next one, so a
// case only sets reply and the top of the loop sends it.
void requestLoop(char* appName) {
    char* argv[] = {appName};
    sds_init(1, argv);
    int reply = RSRSLT;
    for (;;) {
        const int request = sds_link(reply);
        if (request < 0) {
            sds_printf("Templt: bad status from sds_link() = %d\n", request);
            sds_exit(-1);
            return;
        }
        // Reset each time so that an earlier RSERR is not sent again for a request that sets no
        // reply, such as an unload.
        reply = RSRSLT;
        switch (request) {
        case RQXLOAD: onLoad(reply); break;
        case RQSUBR: reply = dispatch() == RTNORM ? RSRSLT : RSERR; break;
        case RQXUNLD: ReleaseVaultdb(); break;
        default: break;
        }
    }
}

}  // namespace

}  // namespace tessel

extern "C" __attribute__((visibility("default"))) void SDS_EntryPoint() {
    void* mainWindow = nullptr;
    tessel::g_appName[0] = 0;
    SDS_GetGlobals(tessel::g_appName, &mainWindow, &tessel::g_instance);
    tessel::SetMainWindow(mainWindow);
    // The application state is reset before the loop starts, because the load request already uses
    // it.
    tessel::TheApp().Reset();
    tessel::requestLoop(tessel::g_appName);
}
