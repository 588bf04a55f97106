/*
 * Runs the review commands, which end in modal dialogs. MkAudit lets the count of design
 * references in the drawing decide whether to refuse, offer a drawing to pick, or have a leader
 * drawn and then open the redline dialog. MdAudit takes its text from PickAnnotationEntity and
 * opens the same dialog in edit mode. An EchoOff on the stack keeps the command echo off until the
 * command returns.
 */
#include "review/review_commands.h"

#include "cad/editor.h"
#include "cad/entities/text.h"
#include "review/audit_stamp_dlg.h"
#include "review/audit_style.h"
#include "review/com_xref_dlg.h"
#include "review/redline_dlg.h"
#include "review/review_marks.h"
#include "review/sh_audit_dlg.h"
#include "win/gbk.h"
#include "review/get_audit_dwg_dlg.h"
#include "review/review_references.h"
#include "ui/message_box.h"

namespace folio {

namespace {

// CMDECHO off while the command runs, as it was on every way out.
class EchoOff {
public:
    EchoOff() : m_ed(cad::Editor::current()) {
        if (!m_ed) return;
        m_saved = m_ed->sysvars().getInt("CMDECHO");
        m_ed->sysvars().set("CMDECHO", 0);
    }
    ~EchoOff() {
        // Restores only a value that was really read, so CMDECHO is not set to a made-up default.
        if (m_ed && m_saved) m_ed->sysvars().set("CMDECHO", *m_saved);
    }
    // A copy would restore the variable a second time, perhaps while the command still runs.
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    cad::Editor* m_ed;
    std::optional<int> m_saved;
};

}  // namespace

void MkAudit() {
    long fid = 0;
    const int n = CountReviewReferences(fid, false);
    // A system frame gives -2 even when design references are present too, so the refusal wins
    // over the count.
    if (n == -2) {
        ui::MessageBox(nullptr, "当前图档是设计图，无需进行红线批注！", "提示信息", ui::MB_OK | ui::MB_ICONINFORMATION);
    } else if (n == 0) {
        CGetAuditDwg dlg;
        dlg.DoModal();
    } else if (n > 1) {
        ui::MessageBox(nullptr, "只能对一张设计图档进行较审，当前图存在多张设计图档请处理后再进行较审", "提示信息",
                       ui::MB_OK | ui::MB_ICONINFORMATION);
    }
    // n is not counted again after the picking dialog, so the command ends here even when a
    // drawing was just picked.
    if (n != 1) return;
    cad::Editor* ed = cad::Editor::current();
    if (!ed || !ed->database()) return;
    // Extended data needs its application name registered, so this comes before anything is drawn.
    RegisterReviewApp(*ed->database());
    EchoOff echo;
    CRedlineDlg dlg;
    dlg.LoadAuditParam();
    // The leader is drawn before the dialog opens; a cancelled leader returns false and no dialog
    // appears.
    if (dlg.DrawConfiguredLeader()) dlg.DoModal();
}

int PickAnnotationEntity(cad::ObjectId& out) {
    out = {};
    cad::Editor* ed = cad::Editor::current();
    if (!ed || !ed->database()) return 0;
    cad::Database& db = *ed->database();
    if (!db.namedObjects() || !db.namedObjects()->find(kReviewLevelKey)) {
        ui::MessageBox(nullptr, "图中不含批注信息，无法使用该命令！", "提示", ui::MB_OK | ui::MB_ICONQUESTION);
        return 0;
    }
    cad::SelectionSet picked;
    const int r = ed->ssget("", nullptr, nullptr, nullptr, picked);
    if (r == cad::RTCAN) return 0;
    // Returns 1 with out still empty, so a caller must test out as well as the result.
    if (r != cad::RTNORM || picked.empty()) return 1;
    ed->command({"REDRAWALL"});
    ed->highlight(picked.back(), true);
    const cad::DbObject* last = db.object(picked.back());
    if (!last || last->xdataFor(kReviewApp).empty()) {
        ui::MessageBox(nullptr, "您选中的最后一个实体不是红线批注实体", "提示", ui::MB_OK | ui::MB_ICONQUESTION);
        return 0;
    }
    out = picked.front();
    // Searches backwards: from text A, line, text B, line it takes text B. Without any mtext, out
    // stays the first entity, which MdAudit then turns down.
    for (size_t i = picked.size(); i-- > 0;) {
        const cad::DbObject* o = db.object(picked[i]);
        if (o && win::textEqualsNoCase(o->dxfName(), "mtext")) {
            out = picked[i];
            break;
        }
    }
    return 1;
}

void MdAudit() {
    CRedlineDlg dlg;
    cad::ObjectId picked;
    if (!PickAnnotationEntity(picked) || !picked) return;
    cad::Database& db = *cad::Editor::current()->database();
    const cad::DbObject* o = db.object(picked);
    auto* text = o ? db.get<cad::MText>(picked) : nullptr;
    if (!text) {
        ui::MessageBox(nullptr, "请选取红线批注进行修改！", "提示信息", ui::MB_OK | ui::MB_ICONINFORMATION);
        return;
    }
    // The picker checked the last entity only; the text found before it may carry no review data.
    if (text->xdataFor(kReviewApp).empty()) {
        ui::MessageBox(nullptr, "请选取红线批注进行修改！", "提示信息", ui::MB_OK | ui::MB_ICONINFORMATION);
        return;
    }
    dlg.SetExisting(text->contents, picked);
    EchoOff echo;
    dlg.DoModal();
}

void AuStyle() {
    CAuditStyleDlg dlg;
    dlg.DoModal();
}

void ShAudit() {
    EchoOff echo;
    CSHAuditDlg dlg;
    dlg.DoModal();
}

void AuStamp() {
    EchoOff echo;
    CAuditStampDlg dlg;
    dlg.DoModal();
}

void ComXref() {
    EchoOff echo;
    CComXrefDlg dlg;
    dlg.DoModal();
}

}  // namespace folio
