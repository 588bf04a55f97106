#pragma once
// What the two reference tools share: the tree of the user's projects, the
// region tree of the chosen project and its specialities, and the refusal of
// a node that is no project of the user's.
#include "controls/node_arrays.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/tree_ctrl.h"

namespace folio {

// A coordinate as both tools show it: "%.3f".
std::string FixedThree(double v);

class CXrefToolDlg : public ui::Dialog {
public:
    enum : int { IDC_PROJECT_TREE = 1110, IDC_REGION_TREE = 1111, IDC_SPECIALITY_LIST = 1010 };
    static constexpr int kNotAssignedImage = 3;
    static constexpr int kRootImage = 4;
    static constexpr int kRegionImage = 5;

    int ProjectId() const { return m_projectId; }
    int RegionId() const { return m_regionId; }
    int SpecialityId() const { return m_specialityId; }

protected:
    // allUsers: every speciality of the project, else only the user's own.
    CXrefToolDlg(std::string className, std::string caption, ui::Wnd* parent, bool allUsers);
    // The trees and the list, placed by the dialog's own layout.
    void CreateTrees();
    // The project tree with its root; false when the projects cannot be read.
    // The first node the user may choose is selected.
    bool LoadProjectTree();
    // The chosen project's regions under their root, the first one selected.
    virtual void LoadRegionTree();
    virtual void OnProjectChosen() {}

    ui::TreeCtrl* m_projectTree = nullptr;
    ui::TreeCtrl* m_regionTree = nullptr;
    ui::ListBox* m_specialities = nullptr;
    ui::ImageList m_images;
    CProjectNodeArray m_projects;
    CRegionNodeArray m_regions;
    int m_userId = -1;
    int m_projectId = 0;
    int m_regionId = 0;
    int m_specialityId = 0;

private:
    void OnProjectSelChanged(ui::NotifyInfo& info);
    bool m_allUsers;
};

}  // namespace folio
