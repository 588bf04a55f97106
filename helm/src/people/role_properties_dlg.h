#pragma once
// One role, new or existing: its name, description, members and (through the
// rights dialog) rights. A new role's dialog stays open for the next one.
#include "dbops/sql/row_guard.h"
#include <string>
#include <vector>

#include "ui/dialog.h"

namespace ui {
class ListCtrl;
}  // namespace ui

namespace helmapp {

class CRolePropertiesDlg : public ui::Dialog {
public:
    enum : int {
        IDD = 194,
        IDC_USERS = 1246,
        IDC_DESC = 1234,
        IDC_NAME = 1171,
        IDC_ADD_USERS = 1194,
        IDC_REMOVE_USERS = 1195,
        IDC_RIGHTS = 1244,
    };

    explicit CRolePropertiesDlg(ui::Wnd* parent = nullptr);
    ~CRolePropertiesDlg() override;
    // true, with the role taken, when it exists; a caller that gets false
    // does not show the dialog.
    bool SetRoleId(int roleId);

    std::string m_strDesc;
    std::string m_strName;
    bool m_bRightsUntouched = true;
    int m_roleId = -1;
    std::vector<int> m_rightIds;
    // The stored role as this dialog loaded it.
    dbops::LoadedRecord m_loaded;
    // A save was refused over another workstation's change of the role.
    bool m_bRefused = false;

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange& dx) override;
    void OnOK() override;

private:
    void OnAddUsers();
    void OnRemoveUsers();
    void OnRights();
    void AddUser(int id, const std::string& name);
    // The role as stored: its fields, users and rights, and what a save must still find.
    void ShowStored();
    bool IsSystemRole() const;

    ui::ListCtrl* m_users = nullptr;
};

}  // namespace helmapp
