#pragma once
// The user list: the users of one department (or all), current staff or
// leavers, a search by name that colours the matches, and the user editor
// for adding and changing users; deleting happens here.
#include <string>
#include <vector>

#include "controls/manage_dlg.h"
#include "people/user_admin.h"

namespace helmapp {

class CUserManageDlg : public CManageDlg {
public:
    enum : int {
        IDD = 167,
        IDC_GRID = 1002,
        IDC_DEPARTMENT = 1357,
        IDC_CURRENT = 1355,  // "在职员工"
        IDC_FORMER = 1354,   // "离职员工"
        IDC_FIND_NAME = 1171,
        IDC_ADD = 1013,
        IDC_DELETE = 1029,
        IDC_MODIFY = 1023,
        IDC_CLOSE = 1014,
        IDC_FIND = 1452,  // invisible default button: Enter in the name box searches
    };

    explicit CUserManageDlg(ui::Wnd* parent = nullptr);
    ~CUserManageDlg() override;

    // Called by the user editor for every new user it stored.
    void AddUserRow(const helm::UserInfo& user);

    const std::vector<helm::UserInfo>& Users() const { return m_users; }
    // The rows the name search coloured, kept for the program's run until the
    // department changes.
    static const std::vector<int>& HighlightedRows();

protected:
    void CreateExtras(QBoxLayout* top) override;
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange& dx) override;
    void LoadRecords() override;
    int RecordCount() const override { return int(m_users.size()); }
    void FillCells(int row, int index) override;
    void RemoveRecord(int index) override;
    std::string NameOf(int index) const override { return m_users[size_t(index)].loginName; }
    void OnAdd() override;
    void OnModify(int index) override;
    std::string DeleteRefusal(int index, unsigned& icon) override;
    std::string DeleteQuestion(int index) override;
    std::string InUseMessage(int index) override;
    bool DeleteFromDatabase(int index) override;
    void OnDeleted(int index) override;

private:
    void OnFind();
    void OnDepartmentChange();
    void OnStaffFilter();
    int SelectedDepartment() const;
    std::string SpecialityNames(const helm::UserInfo& user) const;

    int m_bCurrent = 1;
    int m_bFormer = 0;
    std::string m_strFindName;
    std::vector<helm::UserInfo> m_users;
    std::string m_deletedLogin;
};

}  // namespace helmapp
