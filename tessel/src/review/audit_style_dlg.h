#pragma once
// Dialog 165 "设置": the annotation style of section AUDITPARAM, the text
// style offered from the drawing's own styles.
#include "review/annotations.h"
#include "ui/dialog.h"

namespace tessel {

class CAuditStyleDlg : public ui::Dialog {
public:
    enum : int { IDC_STYLE = 1125, IDC_POSITION = 1010, IDC_HEIGHT = 1126, IDC_DISTANCE = 1004, IDC_WIDTH = 1006,
                 IDC_ARROW = 1005, IDC_FIRST_PICTURE = 1115 };
    explicit CAuditStyleDlg(ui::Wnd* parent = nullptr);

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange& dx) override;
    void OnOK() override;

private:
    void choosePicture(int type);
    AuditParam m_param;
};

}  // namespace tessel
