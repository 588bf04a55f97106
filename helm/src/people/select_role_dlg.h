#pragma once
// The role picker: any number of roles, by check boxes. A caller runs
// DoModal and reads the ticked roles after IDOK.
#include <vector>

#include "ui/dialog.h"

namespace ui {
class ListCtrl;
}  // namespace ui

namespace helmapp {

// Any number of roles, by check boxes.
class CSelectRoleDlg : public ui::Dialog {
public:
    explicit CSelectRoleDlg(ui::Wnd* parent = nullptr);
    ~CSelectRoleDlg() override;

    // The ids of the ticked roles in list order; read after IDOK.
    std::vector<int>& GetSelectedRoles() { return m_roleIds; }

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    ui::ListCtrl* m_list = nullptr;
    std::vector<int> m_roleIds;
};

}  // namespace helmapp
