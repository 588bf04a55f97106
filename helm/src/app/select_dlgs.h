#pragma once
// The pickers the project, role and plan dialogs open to choose a project,
// roles or users. A caller constructs one on its stack, prepares it, runs
// DoModal and reads the result after IDOK. Users travel with their ids, so
// two users of one first name stay two entries from the lists to the result.
#include <string>
#include <vector>

#include "dbops/records.h"
#include "ui/dialog.h"

namespace ui {
class ListBox;
class ListCtrl;
}  // namespace ui

namespace helmapp {

// Dialog templates and control ids of the pickers.
namespace seldlg {
enum : int {
    IDD_SELECT_ROLE = 193,
    IDD_SELECT_USER = 195,
    IDD_SELECT_PROJECT = 198,
    IDD_SELECT_USER2 = 234,

    IDC_PROJECT_LIST = 1267,
    IDC_ROLE_LIST = 1239,

    IDC_RANGE_PROJECT = 1409,  // "当前项目人员"
    IDC_RANGE_ALL = 1410,      // "全体用户"
    IDC_CANDIDATES = 1246,     // "列表中选择用户:"
    IDC_CHOSEN = 1250,         // "已选择用户:"
    IDC_ADD = 1251,            // ">"
    IDC_ADD_ALL = 1252,        // ">>"
    IDC_REMOVE = 1253,         // "<"
    IDC_REMOVE_ALL = 1254,     // "<<"
    IDC_DEPARTMENT = 1194,
    IDC_SPECIALTY = 1106,
    IDC_LIST_ALL = 1255,       // "全体用户" of the second user picker
    IDC_OK2 = 1419,            // "确  定"
    IDC_CANCEL2 = 1420,        // "取  消"
};
}  // namespace seldlg

// One project: the parent project or one of its child projects.
class CSelectProjectDlg : public ui::Dialog {
public:
    explicit CSelectProjectDlg(ui::Wnd* parent = nullptr);
    ~CSelectProjectDlg() override;

    // The project whose child projects are offered.
    void SetParentProject(int projectId) { m_nParentProject = projectId; }
    // The chosen project id; read after DoModal gave IDOK.
    int GetSelectedProject() const { return m_nSelectedProject; }

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    ui::ListCtrl* m_list = nullptr;
    int m_nSelectedProject = 0;
    int m_nParentProject = -1;
};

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

// What the two user pickers share: the candidate and chosen lists, whose
// entries carry their user ids, the preset users and the result.
class CUserPickerDlg : public ui::Dialog {
public:
    // Replaces the preset users (listed as chosen at opening) with copies;
    // their number.
    int SetPresetUsers(const std::vector<dbops::IdNameItem>& users);
    // Clears users and appends copies of the chosen users (id and first name)
    // in the chosen list's order, top to bottom; their number. After IDOK.
    int GetSelectedUsers(std::vector<dbops::IdNameItem>& users) const;

protected:
    using ui::Dialog::Dialog;
    // Binds the two lists, the filters and the four arrows once the controls
    // exist.
    void WireUserLists();
    // Lists the preset users as chosen.
    void ShowPresetUsers();
    virtual void RefreshCandidates() = 0;
    virtual void OnAddAll() = 0;
    virtual void OnRemoveAll() = 0;
    void OnAdd();
    void OnRemove();

    ui::ListBox* m_candidates = nullptr;
    ui::ListBox* m_chosen = nullptr;
    std::vector<dbops::IdNameItem> m_selected;
    std::vector<dbops::IdNameItem> m_preset;
};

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
