#include "review/review_commands.h"

#include "cad/editor.h"
#include "review/com_xref_dlg.h"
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
        if (m_ed && m_saved) m_ed->sysvars().set("CMDECHO", *m_saved);
    }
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
    if (n == -2) {
        ui::MessageBox(nullptr, "当前图档是设计图，无需进行红线批注！", "提示信息", ui::MB_OK | ui::MB_ICONINFORMATION);
    } else if (n == 0) {
        CGetAuditDwg dlg;
        dlg.DoModal();
    } else if (n > 1) {
        ui::MessageBox(nullptr, "只能对一张设计图档进行较审，当前图存在多张设计图档请处理后再进行较审", "提示信息",
                       ui::MB_OK | ui::MB_ICONINFORMATION);
    }
    // One design reference: the redline annotation follows.
}

void ComXref() {
    EchoOff echo;
    CComXrefDlg dlg;
    dlg.DoModal();
}

}  // namespace folio
