#pragma once
// The user picker of the project, role and plan dialogs: any number of users
// among the project's members or all users, filtered by department and
// specialty.
#include <string>

#include "people/user_picker_dlg.h"

namespace helmapp {

// Any number of users, filtered by department, specialty and range.
class CSelectUserDlg : public CUserPickerDlg {
public:
    // specialty fixes the specialty filter (blanks around it are dropped);
    // "" for none.
    CSelectUserDlg(ui::Wnd* parent, const std::string& specialty);
    ~CSelectUserDlg() override;

    // The project whose members the range 0 lists; -1 for no current project.
    int m_nProjectID = -1;
    // 1: the department filter is restored from and saved to the profile.
    int m_bSaveDepartment = 0;
    // 0 the members of m_nProjectID, 1 all users. Every caller sets it.
    int m_nUserRange = 0;

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;
    void RefreshCandidates() override;
    void OnAddAll() override;
    void OnRemoveAll() override;

private:
    void OnRange(int range);

    std::string m_strSpecialty;  // the fixed specialty
    int m_nSavedDepartment = 0;
    int m_nForWhich = 0;
};

}  // namespace helmapp
