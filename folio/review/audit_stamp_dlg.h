#pragma once
// Dialog 201 "校审图入库": whether the open review copy may be checked in,
// its annotations, and the check-in of a copy of it with the annotation
// texts as the review record's remarks.
#include <string>

#include "query/review_records.h"
#include "review/annotation_list.h"
#include "ui/dialog.h"

namespace folio {

class CAuditStampDlg : public ui::Dialog {
public:
    enum : int { IDC_RECORD_NAME = 1149, IDC_DESIGN_NAME = 1150, IDC_TIME = 1151, IDC_LIST = 1145 };
    explicit CAuditStampDlg(ui::Wnd* parent = nullptr);

    long recordId() const { return m_recordId; }
    long fileId() const { return m_fileId; }

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    bool refuse(const char* text);
    bool findDesignDrawing(cad::Editor& ed);
    ui::CColorListCtrl* m_list = nullptr;
    AnnotationList m_rows;
    long m_fileId = 0;
    long m_recordId = -1;
    int m_level = 0;
    bool m_foundInDatabase = false;
};

}  // namespace folio
