#pragma once
// A project's title block: the library template it is made from and the
// project's value of every attribute, created for a new project (m_nMode 0)
// or written again for an existing one (m_nMode 1).
//
// The project dialog runs it after storing a project: construct it with the
// project's texts, set m_nMode, DoModal. IDOK: the set is stored (or, in edit
// mode, the user declined to make a missing set again); 0: the dialog ended
// while opening (no library template, or the attributes cannot be read); any
// other result in creation mode means the new project is to be undone.
#include "dbops/sql/row_guard.h"
#include <map>
#include <string>

#include "ui/dialog.h"
#include "ui/list_ctrl.h"
#include "ui/tree_ctrl.h"

namespace ui {
class GridCtrl;
}

namespace helmapp {

class CProjectStampDlg : public ui::Dialog {
public:
    enum : int { IDD = 177, IDC_TREE = 1374, IDC_GRID = 1002, IDC_LOAD_ORIGINAL = 1444 };
    enum : int { kCreate = 0, kEdit = 1 };
    static constexpr const char* kRootText = "请选择系统图签模板";

    CProjectStampDlg(const std::string& topName, int projectId, const std::string& projectNumber,
                     const std::string& projectName, const std::string& builderUnit, const std::string& leader,
                     const std::string& originalName, const std::string& childNumber, ui::Wnd* parent = nullptr);

    int m_nMode = kCreate;
    int m_nChildNumberRow = -1;
    dbops::LoadedRecord m_loaded;  // edit: the project's set as the rows were filled from it
    std::string m_strChildNumber, m_strTopName;
    int m_nSid = 0;
    int m_nProjectId = 0;
    std::string m_strProjectNumber, m_strProjectName, m_strOriginalName;
    int m_nSfid = 0;
    std::string m_strBuilderUnit, m_strLeader;
    bool m_bInitializing = false;

    ui::TreeCtrl& Tree() const { return *m_tree; }
    ui::GridCtrl& Grid() const { return *m_grid; }
    // The library template a tree item stands for: its sid, 0 for none.
    void showAllRows();
    int SidOf(ui::HTREEITEM item) const;

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    bool FillTemplateTree();
    // Creation mode: the template of item (the tree's choice); edit mode: the
    // project's set.
    void LoadTemplateId(ui::HTREEITEM item);
    bool FillProjectValues();
    void FillTemplateValues();
    void OnSelChangedTree(ui::HTREEITEM item);
    void OnLoadOriginal();
    bool FillRows(bool fromProject);
    // After a save refused because the set changed elsewhere: the stored set.
    void ShowStoredSet();

    ui::TreeCtrl* m_tree = nullptr;
    ui::GridCtrl* m_grid = nullptr;
    ui::ImageList m_images;
    std::map<ui::HTREEITEM, int> m_sids;
};

}  // namespace helmapp
