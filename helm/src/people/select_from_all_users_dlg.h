#pragma once
// The second user picker: any number of users among all users, filtered by
// department and specialty.
#include "people/user_picker_dlg.h"

namespace helmapp {

// Any number of users among all users, filtered by department and specialty.
class CSelectUserDlg2 : public CUserPickerDlg {
public:
    explicit CSelectUserDlg2(ui::Wnd* parent = nullptr);
    ~CSelectUserDlg2() override;

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;  // Enter: ends without a result
    void RefreshCandidates() override;
    void OnAddAll() override;
    void OnRemoveAll() override;

private:
    void ListAllUsers();
    void OnConfirm();
};

}  // namespace helmapp
