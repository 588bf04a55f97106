/*
 * Connects each command name to its work. A handler passes its name and a body to runFramed, which
 * finds the table entry and lets the command frame decide whether the body runs. ZADD's work is
 * done here: the selection is copied into State().moduleTempDb, the shared slot the shelf dialog
 * works from, and the slot is emptied afterwards.
 */
#include "shell/handlers.h"

#include <QCoreApplication>

#include "cad/editor.h"
#include "cad/operations.h"
#include "review/review_commands.h"
#include "review/review_references.h"
#include "catalogue/maker.h"
#include "collab/book_shelf_dlg.h"
#include "collab/send_inter_dlg.h"
#include "collab/send_msg_dlg.h"
#include "checkin/file_stamp.h"
#include "documents/doc_manage_dlg.h"
#include "layers/make_layers_dlg.h"
#include "shell/command_frame.h"
#include "shell/module.h"
#include "xrefs/get_xref_dlg.h"
#include "xrefs/make_xref_dlg.h"
#include "history/no_frame_archive_dlg.h"
#include "history/old_stamp_list_dlg.h"

namespace folio {

namespace {

// The lookup is exact and case-sensitive, so each name here must be spelt as in the command table
// ("mkAudit", but "SHAUDIT"). A name not found there does nothing, not even the frame's save.
void runFramed(const char* name, const std::function<void(FrameContext&)>& body = {}) {
    if (const CommandSpec* spec = FindCommand(name)) RunFolioCommand(*spec, body);
}

void clearTempDb() { State().moduleTempDb.reset(); }

}  // namespace

// Returns a reference so that a caller can install a dialog by assignment; until then the function
// is empty and tests false.
std::function<void()>& BookShelfDialog() {
    static std::function<void()> dialog;
    return dialog;
}

void AddSelectionToShelf() {
    auto* ed = cad::Editor::current();
    if (!ed || !ed->database()) return;
    clearTempDb();
    cad::SelectionSet selection;
    // The host answers a selection left empty with an error, not a cancel.
    const int picked = ed->ssget("", nullptr, nullptr, nullptr, selection);
    // Two answers pass: RTNORM, and RTERROR with nothing selected. The second goes on to the empty
    // check below and ends with "所选为空"; a cancel ends here with "操作取消".
    if (picked != cad::RTNORM && !(picked == cad::RTERROR && selection.empty())) {
        ed->print("操作取消\n");
        return;
    }
    ed->print("选取成功\n");
    if (selection.empty()) {
        ed->print("所选为空\n");
        return;
    }
    State().moduleTempDb = std::make_unique<cad::Database>();
    // Only ids that still resolve to an object in the drawing are handed to wblock.
    std::vector<cad::ObjectId> ids;
    for (const auto& id : selection)
        if (ed->database()->object(id)) ids.push_back(id);
    ed->printf("所选的对象数为: %d \n", static_cast<int>(selection.size()));
    cad::Point3d base;
    const int rc = ed->getPoint("\n请选择基点[原点]:", nullptr, base);
    if (rc == cad::RTCAN) {
        // The temporary database stays until the next command that clears it.
        ed->print("操作取消\n");
        return;
    }
    if (rc == cad::RTERROR) {
        clearTempDb();
        return;
    }
    // Enter without a point takes the origin, the default the prompt shows in brackets.
    if (rc == cad::RTNONE) base = {0, 0, 0};
    // Replaces the empty database that stood in the slot while the base point was asked. It must
    // be in place before a dialog opens.
    State().moduleTempDb = cad::wblock(*ed->database(), ids, base);
    if (BookShelfDialog()) {
        BookShelfDialog()();
    } else if (QCoreApplication::instance()) {
        CSelBookShelfDlg dlg;
        dlg.DoModal();
    }
    // The dialog has to store what it wants before it returns. With neither an installed dialog
    // nor an application, the copy is simply dropped here.
    clearTempDb();
}

void CmdZadd() { runFramed("ZADD", [](FrameContext&) { AddSelectionToShelf(); }); }
void CmdZmsg() {
    runFramed("ZMSG", [](FrameContext&) {
        // Without an application object no dialog can be shown; the frame's log, save and login
        // check have run by then all the same.
        if (!QCoreApplication::instance()) return;
        CSendMsgDlg dlg;
        dlg.DoModal();
    });
}
void CmdZinter() {
    runFramed("ZINTER", [](FrameContext& ctx) {
        if (!QCoreApplication::instance()) return;
        CSendInterDlg dlg;
        // Must be set before DoModal runs the dialog. The id is never 0 here, since the frame ends
        // the command when nobody is logged in.
        dlg.m_nUserId = ctx.settings.userId;
        dlg.DoModal();
    });
}
void CmdZlist() {
    runFramed("ZLIST", [](FrameContext&) {
        // Frees a database that a ZADD cancelled at the base point left behind.
        clearTempDb();
        CDwgListMaker maker;
        maker.Draw();
    });
}
void CmdZdoc() {
    runFramed("ZDOC", [](FrameContext&) {
        CDocManageDlg dlg(nullptr);
        dlg.DoModal();
    });
}
void CmdCostamp() {
    runFramed("COSTAMP", [](FrameContext&) {
        COldStampListDlg dlg;
        dlg.DoModal();
    });
}
void CmdFostamp() {
    runFramed("FOSTAMP", [](FrameContext&) { OpenNoFrameArchive(); });
}
void CmdMkxref() {
    runFramed("MKXREF", [](FrameContext&) {
        CMakeXrefDlg dlg(nullptr);
        dlg.DoModal();
    });
}
void CmdGetxref() {
    runFramed("GETXREF", [](FrameContext&) {
        CGetXrefDlg dlg(nullptr);
        dlg.DoModal();
    });
}
void CmdMkLayers() {
    runFramed("mkLayers", [](FrameContext&) {
        CMakeLayersDlg dlg(nullptr);
        dlg.DoModal();
    });
}
void CmdMkAudit() { runFramed("mkAudit", [](FrameContext&) { MkAudit(); }); }
void CmdAuStyle() { runFramed("AUSTYLE", [](FrameContext&) { AuStyle(); }); }
void CmdShAudit() { runFramed("SHAUDIT", [](FrameContext&) { ShAudit(); }); }
void CmdComXref() { runFramed("COMXREF", [](FrameContext&) { ComXref(); }); }
void CmdMdAudit() { runFramed("mdAudit", [](FrameContext&) { MdAudit(); }); }
void CmdAuStamp() { runFramed("auStamp", [](FrameContext&) { AuStamp(); }); }
// The result is dropped: the command ends alike whether or not a block reference could be
// selected.
void CmdUpdateDwg() { runFramed("updateDwg", [](FrameContext&) { RefreshReviewReferences(); }); }
void CmdFileStamp() {
    // The frame opens no command connection for FILESTAMP, so the context's connection is null
    // here and must not be used.
    runFramed("FILESTAMP", [](FrameContext&) {
        CFileStampWizard wizard;
        wizard.Run();
    });
}

}  // namespace folio
