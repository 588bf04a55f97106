#pragma once
// The choice for a title block whose attributes match a drawing already in
// the library: a new drawing, a new version of it, or an overwrite.
#include "ui/dialog.h"

namespace folio {

// The last choice made in the dialog: 0 new drawing, 1 new version, 2 overwrite.
int& DupCheckInMode();

class CDupAttrCheckInDlg : public ui::Dialog {
public:
    enum { IDD = 113, IDC_NEW = 1035, IDC_VERSION = 1036, IDC_OVERWRITE = 1037 };
    // Resets the choice to 0.
    explicit CDupAttrCheckInDlg(ui::Wnd* parent = nullptr);

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
};

}  // namespace folio
