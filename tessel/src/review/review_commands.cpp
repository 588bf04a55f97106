/*
 * Opens the review dialogs for the commands, some directly and some behind the shared prologue
 * check.
 */
#include "review/review_commands.h"

#include "app.h"
#include "commands.h"
#include "layers/make_layers_dlg.h"
#include "review/audit_stamp_dlg.h"
#include "review/audit_style_dlg.h"
#include "review/com_xref_dlg.h"
#include "review/get_audit_dwg_dlg.h"
#include "review/redline_dlg.h"
#include "vaultdb_binding.h"

namespace tessel {

void PickDrawingForReview() {
    CGetAuditDwg dlg(ReadUIDText(), MainWnd());
    dlg.DoModal();
}

void DrawAnnotation() {
    CRedlineDlg dlg(MainWnd());
    dlg.LoadAuditParam();
    // The leader is drawn before the dialog opens, so a cancelled point pick ends the command
    // without showing it.
    if (dlg.DrawLeader()) dlg.DoModal();
}

void ModifyAnnotation(cad::sds::EntityName text, const cad::sds::ResBuf& data) {
    CRedlineDlg dlg(MainWnd());
    dlg.SetModify(text, data, AnnotationText(data));
    dlg.DoModal();
}

}  // namespace tessel

namespace tessel {

namespace {

template <class Dlg>
int runDialog() {
    // A refused prologue gives -1 before the dialog is constructed; otherwise the result is
    // RTNORM, even when the user cancels the dialog.
    if (!CommandPrologue()) return -1;
    Dlg dlg(MainWnd());
    dlg.DoModal();
    return cad::RTNORM;
}

}  // namespace

int AuStyleCommand() { return runDialog<CAuditStyleDlg>(); }
int ShAuditCommand() { return runDialog<CSHAuditDlg>(); }
int AuStampCommand() { return runDialog<CAuditStampDlg>(); }
int ComXrefCommand() { return runDialog<CComXrefDlg>(); }
int MkLayersCommand() { return runDialog<CMakeLayersDlg>(); }

}  // namespace tessel
