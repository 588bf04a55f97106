#pragma once
// The roles of one user as two lists: the user's roles and the others. The
// caller sets the user and the roles, runs DoModal and stores what comes back
// after IDOK; the dialog itself writes nothing.
#include <string>
#include <vector>

#include "ui/dialog.h"

namespace helmapp {

class CUserRolesDlg : public ui::Dialog {
public:
    enum : int {
        IDD = 233,
        IDC_USER_ROLES = 1408,   // "用户所属角色"
        IDC_OTHER_ROLES = 1409,  // "系统角色"
        IDC_TAKE = 1405,         // "<<"
        IDC_GIVE_BACK = 1404,    // ">>"
    };

    explicit CUserRolesDlg(ui::Wnd* parent = nullptr);

    int m_userId = -1;
    std::vector<unsigned> m_roleIds;

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void OnTakeRole();
    void OnGiveBackRole();
    void OnUserRoleSelected();
    void OnUserRoleDoubleClick();
    // The admin's system role stays: it cannot be given back.
    bool SelectedIsKeptRole() const;

    std::string m_strUserName;
    bool m_bAdmin = false;
};

}  // namespace helmapp
