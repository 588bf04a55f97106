#pragma once
// Dialog 163 "选取待批注图档": a project the user works in, a review role and
// a design drawing waiting for review; the open drawing becomes the review
// drawing of that design drawing.
#include <map>
#include <string>

#include "ui/dialog.h"
#include "ui/list_ctrl.h"
#include "ui/tree_ctrl.h"
#include "vaultdb_exports.h"

namespace ui {
class ComboBox;
}

namespace tessel {

class CGetAuditDwg : public ui::Dialog {
public:
    enum : int { IDC_PROJECTS = 1107, IDC_ROLE = 1123, IDC_DRAWINGS = 1124 };
    CGetAuditDwg(const std::string& userId, ui::Wnd* parent = nullptr);

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void projectChanged(ui::HTREEITEM item);
    void listDrawings();
    int role() const;

    std::string m_userId;
    std::string m_projectId = "0";
    vaultdb::CProjectNodeArray m_nodes;
    std::map<std::string, ui::HTREEITEM> m_items;  // tree item by project id
    ui::ImageList m_images;
    ui::TreeCtrl* m_tree = nullptr;
    ui::ComboBox* m_role = nullptr;
    ui::ListCtrl* m_list = nullptr;
};

}  // namespace tessel
