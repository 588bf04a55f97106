#pragma once
// The program's about box: its icon, name and version.
#include "ui/dialog.h"

namespace helmapp {

class CAboutDlg : public ui::Dialog {
public:
    CAboutDlg();

protected:
    void CreateControls() override;
};

}  // namespace helmapp
