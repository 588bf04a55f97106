#pragma once
// The login dialog: checks the login name and password and stores who works
// at this workstation.
#include <string>

#include "ui/dialog.h"

namespace helmapp {

class CLoginDlg : public ui::Dialog {
public:
    explicit CLoginDlg(ui::Wnd* parent = nullptr);

    int m_nUserId = -1;
    std::string m_strLoginName;
    std::string m_strPassword;

protected:
    void CreateControls() override;
    void DoDataExchange(ui::DataExchange& dx) override;
    void OnOK() override;
};

// The user's first speciality as the modules read it: empty when none.
void WriteUserSpecialty(int userId);

}  // namespace helmapp
