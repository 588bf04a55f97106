#pragma once
// The department tree: departments added, renamed and deleted in place.
#include <map>
#include <string>

#include "ui/dialog.h"
#include "ui/tree_ctrl.h"

namespace helmapp {

class CDepartmentDlg : public ui::Dialog {
public:
    enum : int {
        IDD = 178,
        IDC_TREE = 1386,
        IDC_ADD = 1194,
        IDC_DELETE = 1195,
        IDC_RENAME = 1211,
    };
    static constexpr const char* kRootText = "部门根目录";
    static constexpr const char* kNewText = "新部门";

    explicit CDepartmentDlg(ui::Wnd* parent = nullptr);

    ui::TreeCtrl& Tree() const { return *m_tree; }
    void LoadDepartmentTree();
    // The first item at or after from, depth first (the item, its children,
    // its following siblings), whose item data is id; nullptr when none.
    ui::HTREEITEM FindDepartmentItem(ui::HTREEITEM from, int id) const;

protected:
    void CreateControls() override;
    bool OnInitDialog() override;

private:
    void OnAddDepartment();
    void OnRenameDepartment();
    void OnDeleteDepartment();
    void OnEndLabelEdit(ui::NotifyInfo& info);
    // Opens the name editor on the item again once the refused edit has
    // closed (an editor cannot open while its predecessor is still closing).
    void EditAgain(ui::HTREEITEM item);
    int Message(const std::string& text, unsigned flags);

    ui::TreeCtrl* m_tree = nullptr;
    // Each stored department's name as last read or stored here, by id: the
    // label may show a refused name the user typed, and a rename is checked
    // against what was loaded.
    std::map<int, std::string> m_storedNames;
};

}  // namespace helmapp
