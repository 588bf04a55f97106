#include "review/review_commands.h"

#include "app.h"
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
    if (dlg.DrawLeader()) dlg.DoModal();
}

void ModifyAnnotation(cad::sds::EntityName text, const cad::sds::ResBuf& data) {
    CRedlineDlg dlg(MainWnd());
    dlg.SetModify(text, data, AnnotationText(data));
    dlg.DoModal();
}

}  // namespace tessel
