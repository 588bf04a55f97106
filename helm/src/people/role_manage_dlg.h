/*
 * Declares the two list dialogs as thin subclasses of CNamedListDlg that supply the loading,
 * adding, editing and deleting of their own kind of entry.
 */
#pragma once
// The role list "角色管理" and the role group list "角色组管理".
#include "people/named_list_dlg.h"

namespace helmapp {

class CRoleManageDlg : public CNamedListDlg {
public:
    enum : int { IDD = 197, IDC_LIST = 1235, IDC_NEW = 1194, IDC_DELETE = 1195, IDC_PROPERTIES = 1243 };
    explicit CRoleManageDlg(ui::Wnd* parent = nullptr);
    void FillRoleList() { FillList(); }

protected:
    int LoadEntries(std::vector<NamedEntry>& entries) override;
    void OnNew() override;
    bool OnProperties(int id) override;
    std::string DeleteRefusal(int id) override;
    int DeleteEntry(int id) override;
};

// Unlike CRoleManageDlg, this class has no DeleteRefusal of its own, so the base version applies
// to groups.
class CRoleGroupDlg : public CNamedListDlg {
public:
    enum : int { IDD = 191, IDC_LIST = 1230, IDC_NEW = 1194, IDC_DELETE = 1195, IDC_PROPERTIES = 1241 };
    explicit CRoleGroupDlg(ui::Wnd* parent = nullptr);

protected:
    int LoadEntries(std::vector<NamedEntry>& entries) override;
    void OnNew() override;
    bool OnProperties(int id) override;
    int DeleteEntry(int id) override;
};

}  // namespace helmapp
