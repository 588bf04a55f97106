#pragma once
// The user editor: one existing user, or new users one after another. Its
// department list filler also serves the user list, the user pickers and the
// project query, which call it on drop-down lists of their own.
#include <string>
#include <vector>

#include "people/user_admin.h"
#include "ui/dialog.h"

namespace ui {
class ComboBox;
}

namespace helmapp {

class CUserDlg : public ui::Dialog {
public:
    enum : int {
        IDD = 136,
        IDC_MY_SPECIALTIES = 1214,   // "所属专业："
        IDC_ALL_SPECIALTIES = 1215,  // "所有专业："
        IDC_DEPARTMENT = 1194,
        IDC_NAME = 1016,
        IDC_LOGIN = 1017,
        IDC_LAST_NAME = 1018,
        IDC_PASSWORD = 1019,
        IDC_CONFIRM = 1020,
        IDC_EMAIL = 1021,
        IDC_PHONE1 = 1022,
        IDC_PHONE2 = 1023,
        IDC_ADDRESS = 1024,
        IDC_HAS_LEFT = 1355,      // "已离职"
        IDC_SYS_MANAGER = 1380,   // "系统管理员"
        IDC_TAKE = 1217,          // "<<"
        IDC_GIVE_BACK = 1216,     // ">>"
        IDC_ROLES = 1402,         // "角色 ->>"
    };

    explicit CUserDlg(ui::Wnd* parent = nullptr);
    // isNew 0: edits a copy of *user; isNew 1: new users, user ignored.
    CUserDlg(ui::Wnd* parent, const helm::UserInfo* user, bool isNew);

    // Fills a drop-down list with "所有部门" (item data 0) and the department
    // tree below it: a child directly behind its parent, four blanks per level
    // in front of its name, the department id as item data; "所有部门" is
    // selected. Every department is listed in either mode: one left out could
    // neither be chosen nor shown for a user who belongs to it. departmentId
    // changes nothing. When the departments cannot be read the list is left as
    // it was.
    static void FillDepartmentCombo(ui::ComboBox& list, int mode, int departmentId);
    // The position just behind the entry whose item data is departmentId, with
    // depth set to the depth of a child of that entry; -1 and depth 0 when no
    // entry has it.
    static int FindDepartmentPos(ui::ComboBox& list, int departmentId, int& depth);
    // Widens the drop-down of a department list once, while the flag is set,
    // when its longest entry needs more room at 6.5 pixels a byte.
    static void WidenDropDown(ui::ComboBox& list, bool& notWidened);
    // The specialty's name from the main frame's list ("" when it is not there).
    static std::string SpecialityName(int id);

    // After IDOK: the user as stored.
    helm::UserInfo m_user;
    // A save was refused because another workstation had changed the user:
    // what the editor was given is out of date.
    bool m_bRefusedAsChanged = false;
    std::vector<unsigned> m_roleIds;
    bool m_bRolesChosen = false;  // the role dialog was confirmed since the last save

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange& dx) override;
    void OnOK() override;
    void OnCancel() override;

private:
    bool Save();  // true when stored
    void OnChangeLogin();
    void OnTakeSpecialty();
    void OnGiveBackSpecialty();
    void OnRoles();
    void MarkModified();
    void EnablePasswords(bool enable);
    int Message(const std::string& text, unsigned icon);
    std::vector<unsigned> ChosenSpecialities() const;

    std::string m_strName, m_strLogin, m_strPassword, m_strConfirm, m_strPhone1, m_strPhone2,
        m_strEmail, m_strAddress, m_strLastName;
    int m_bHasLeft = 0;
    int m_bSysManager = 0;
    bool m_bRolesNotLoaded = true;
    std::string m_strCaption;
    bool m_bNew = true;
    bool m_bModified = false;
    bool m_bFilling = false;
    int m_userId = 0;
    int m_departmentId = 0;
};

}  // namespace helmapp
