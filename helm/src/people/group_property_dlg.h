#pragma once
// One role group, new or existing: its name, description and roles. The
// roles listed are a working copy that goes to the database with "确定"; a
// new group's dialog stays open for the next one.
#include "dbops/sql/row_guard.h"
#include <string>

#include "ui/dialog.h"

namespace ui {
class ListCtrl;
}  // namespace ui

namespace helmapp {

class CGroupPropertyDlg : public ui::Dialog {
public:
    enum : int {
        IDD = 192,
        IDC_ROLES = 1235,
        IDC_NAME = 1171,
        IDC_DESC = 1234,
        IDC_ADD = 1194,
        IDC_REMOVE = 1195,
        IDC_PROPERTIES = 1243,
    };

    explicit CGroupPropertyDlg(ui::Wnd* parent = nullptr);
    ~CGroupPropertyDlg() override;
    // false, and the dialog is not run, when the group does not exist.
    bool SetGroup(int groupId);

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange& dx) override;
    void OnOK() override;

private:
    void OnAddRoles();
    void OnRemoveRoles();
    void ShowRole(int row);
    // The group as stored: its fields and roles, and what a save must still find.
    void ShowStored();

    ui::ListCtrl* m_roles = nullptr;
    std::string m_strName;
    std::string m_strDesc;
    int m_groupId = -1;
    dbops::LoadedRecord m_loaded;  // the stored group as this dialog loaded it
};

}  // namespace helmapp
