#pragma once
// The receiver chooser of the sending dialogs: users among the sender's
// project partners or among all users, narrowed by department and
// speciality, moved into the receiver list. The sender is never offered.
#include <string>
#include <vector>

#include "collab/indented_list.h"
#include "dbops/org/lists.h"
#include "query/query_pattern.h"
#include "ui/dialog.h"

namespace folio {

using DepartmentEntry = IndentedEntry;

// The departments as the list shows them below "所有部门": the top ones
// (parent 0 or less) one step in, in reverse as their siblings below.
std::vector<DepartmentEntry> IndentDepartments(const std::vector<dbops::DepartmentRow>& rows);

class CSelReceiverDlg : public ui::Dialog {
public:
    enum {
        IDD = 123,
        IDC_DEPARTMENT = 1000,
        IDC_SPECIALITY = 1001,
        IDC_USERS = 1056,
        IDC_RECEIVERS = 1057,
        IDC_ADD = 4,
        IDC_ADD_ALL = 5,
        IDC_REMOVE = 6,
        IDC_REMOVE_ALL = 7,
        IDC_MEMBERS = 1107,
        IDC_ALL_USERS = 1108
    };
    explicit CSelReceiverDlg(ui::Wnd* parent = nullptr);

    // The chosen receivers (id, first name) in list order; set by "确定".
    void GetReceivers(std::vector<IdNameEntry>& out) const;

    void FillDepartments();
    int FillAllUsers();
    int FillMemberUsers();
    void OnSelchangeFilter();
    void OnDropdownDepartment();
    void OnMembersRadio();
    void OnAllUsersRadio();
    void OnAdd();
    void OnAddAll();
    void OnRemove();
    void OnRemoveAll();

    // 0 "参与人员", 1 "全体用户", -1 neither until the caller chooses.
    int m_nChoice = -1;
    int m_userId = 0;

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    // Adds the users but the sender; enables ">" and ">>" when one was added.
    int listUsers(const std::vector<IdNameEntry>& users);
    void enableAdding(bool on);
    void enableRemoving(bool on);
    void showChoice();
    std::vector<IdNameEntry> m_receivers;
};

}  // namespace folio
