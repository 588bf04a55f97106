#pragma once
// The list of old title-block templates: create one, open one in the
// editor, delete the selected ones.
#include "ui/dialog.h"

namespace folio {

class COldStampListDlg : public ui::Dialog {
public:
    enum { IDD = 101, IDC_LIST = 1089, IDC_CREATE = 1086, IDC_MODIFY = 1087, IDC_DELETE = 1088 };
    explicit COldStampListDlg(ui::Wnd* parent = nullptr);

    void OnCreateStamp();
    void OnModifyStamp();
    void OnDeleteStamp();

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
};

}  // namespace folio
