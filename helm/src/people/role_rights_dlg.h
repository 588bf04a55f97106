#pragma once
// The rights of one role as a check-box tree built from the rights table;
// another role's rights or a role-rights template file (.rrt) can be loaded
// into it, and the ticks saved to such a file. It writes nothing to the
// database: the caller takes m_rightIds after IDOK.
#include <string>
#include <vector>

#include "dbops/rights/tree.h"
#include "ui/dialog.h"

namespace helm {
class CIniStore;
}  // namespace helm
namespace ui {
class CheckTreeCtrl;
}  // namespace ui

namespace helmapp {

class CRoleRightsDlg : public ui::Dialog {
public:
    enum : int {
        IDD = 196,
        IDC_ROLE = 1260,
        IDC_TREE = 1261,
        IDC_DESC = 1234,
        IDC_LOAD_TEMPLATE = 1485,
        IDC_SAVE_TEMPLATE = 1486,
    };
    static constexpr const char* kTemplateFilter = "Zunro角色权限模板文件 (*.rrt)|*.rrt||";

    explicit CRoleRightsDlg(ui::Wnd* parent = nullptr);
    ~CRoleRightsDlg() override;
    // true, with the role taken, when it exists.
    bool SetRoleId(int roleId);

    std::vector<int> m_rightIds;
    bool m_bShowStoredRights = true;
    std::string m_strRoleName;
    std::string m_strRightDesc;
    int m_roleId = 0;
    std::vector<dbops::RightInfo> m_rights;

    ui::CheckTreeCtrl& Tree() const { return *m_tree; }
    // Writes the tree's ticks to a template file: false when it cannot be written.
    bool SaveTemplate(const std::string& path) const;
    // Ticks the rights a template file names; false when it cannot be read.
    bool LoadTemplate(const std::string& path);

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange& dx) override;
    void OnOK() override;

private:
    void BuildTree();
    void InsertChildren(int parentRight, ui::HTREEITEM parent);
    void ShowRoleRights(int roleId);
    void CheckOnly(const std::vector<int>& ids);
    void ApplyTemplate(const helm::CIniStore& store);
    void OnSelchangeRole();
    void OnSelchangedRightsTree(ui::HTREEITEM item);
    void OnLoadTemplate();
    void OnSaveTemplate();

    ui::CheckTreeCtrl* m_tree = nullptr;
};

}  // namespace helmapp
