#pragma once
// Dialog 198 "红线批注管理": the drawing's redline annotations, each shown,
// hidden or made to blink, or all of them at once.
#include "review/annotation_list.h"
#include "ui/dialog.h"

namespace folio {

class CSHAuditDlg : public ui::Dialog {
public:
    enum : int { IDC_LIST = 1145, IDC_ALL_ON = 1144, IDC_ALL_OFF = 1121 };
    explicit CSHAuditDlg(ui::Wnd* parent = nullptr);

protected:
    void CreateControls() override;
    bool OnInitDialog() override;

private:
    ui::CColorListCtrl* m_list = nullptr;
    AnnotationList m_rows;
};

}  // namespace folio
