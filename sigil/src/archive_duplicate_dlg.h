#pragma once
// Dialog 117 "图形已经存在": how a drawing whose attributes another stored
// drawing already has is archived. No command of the module opens it.
#include "ui/dialog.h"

namespace sigil {

class CArchiveDuplicateDlg : public ui::Dialog {
public:
    enum { IDD = 117, IDC_AS_NEW = 1095, IDC_AS_VERSION = 1096, IDC_OVERWRITE = 1097 };
    CArchiveDuplicateDlg(ui::Wnd* parent, int duplicates);
    int choice() const { return m_choice; }

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    int m_duplicates;
    int m_choice = -1;
};

// 1 as a new drawing, 2 as a new version of the stored one, 3 overwriting it
// (the version kept); -1 cancelled.
int ShowArchiveDuplicateDialog(ui::Wnd* parent, int duplicates);

}  // namespace sigil
