// A test module whose command opens a modal dialog and prints its result.
#include "cad/editor.h"
#include "cad/modules.h"
#include "ui/dialog.h"
#include "ui/message_box.h"

namespace {
class CCadTestDlg : public ui::Dialog {
public:
    CCadTestDlg() : ui::Dialog("CCadTestDlg", "测试") {}
};

// DoModal returns when the dialog has closed, so the result is printed after the user's answer.
void showDialog() {
    CCadTestDlg dlg;
    int r = dlg.DoModal();
    cad::Editor::current()->printf("dialog=%d\n", r);
}
// Takes the same path through a message box, with a prefix of its own so the output tells the two
// commands apart.
void showMessage() {
    int r = ui::MessageBox(nullptr, "继续吗?", "提示", ui::MB_YESNO);
    cad::Editor::current()->printf("message=%d\n", r);
}
}  // namespace

// Acts on the init message alone and answers any other with success.
extern "C" __attribute__((visibility("default"))) cad::AppRetCode acrxEntryPoint(cad::AppMsgCode msg, void* appId) {
    (void)appId;
    if (msg == cad::kInitAppMsg)
    {
        // Both commands share one group but have separate names and functions.
        cad::Editor::current()->commands().addCommand("CADTEST_DLG", "SHOWDLG", "SHOWDLG", cad::ACRX_CMD_MODAL, showDialog);
        cad::Editor::current()->commands().addCommand("CADTEST_DLG", "SHOWMSG", "SHOWMSG", cad::ACRX_CMD_MODAL, showMessage);
    }
    return cad::kRetOK;
}

extern "C" __attribute__((visibility("default"))) int acrxGetApiVersion() { return MODULE_API; }
