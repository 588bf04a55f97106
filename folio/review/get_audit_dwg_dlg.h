#pragma once
// Dialog 196 "选取待批注图档": the reviewer picks a project, a review level and
// a design drawing waiting there; OK shows the drawing as the design
// reference of the open drawing and marks it as a review copy at that level.
#include "controls/node_arrays.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/list_ctrl.h"
#include "ui/tree_ctrl.h"

namespace folio {

class CGetAuditDwg : public ui::Dialog {
public:
    enum : int { IDC_DWG_LIST = 1059, IDC_LEVEL = 1129, IDC_PROJECT_TREE = 1110 };
    explicit CGetAuditDwg(ui::Wnd* parent = nullptr);

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void OnTreeSelChanged(ui::NotifyInfo& info);
    void LoadList();
    ui::ListCtrl* m_list = nullptr;
    ui::ComboBox* m_level = nullptr;
    ui::TreeCtrl* m_tree = nullptr;
    ui::ImageList m_images;
    CProjectNodeArray m_projects;
    ui::HTREEITEM m_root = nullptr;
    int m_userId = -1;
    unsigned m_projectId = 0;
};

}  // namespace folio
