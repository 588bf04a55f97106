#pragma once
// The project tree on the left of the main frame: the projects in their
// hierarchy, the context menu with its rights, and the project commands the
// tree hands on to the form view.
#include <memory>

#include "printing/project_report_view.h"
#include "shell/helm_pane.h"
#include "ui/frame.h"
#include "ui/list_ctrl.h"
#include "ui/tree_ctrl.h"

class QWidget;
class QObject;

namespace helmapp {

class CHelmApp;

inline constexpr int ID_FILE_PRINT = 57607;

class CLeftView : public CHelmPane {
public:
    explicit CLeftView(CHelmDoc* doc);
    ~CLeftView() override;
    bool Create(QWidget* parent) override;
    void OnInitialUpdate();
    void OnDraw() {}
    void FillProjectTree();

    ui::TreeCtrl& GetTreeCtrl() { return m_tree; }

    // After the control's own processing of the click, key or right click.
    void OnLButtonDown();
    void OnRButtonDown(ui::Point point);
    // Up, Down and Delete: the key's default move, then the program's rules.
    void OnKeyDown(int key);

    // The context menu prepared for the selected item; null when no menu is
    // shown (the project was deleted meanwhile).
    std::unique_ptr<ui::MenuHolder> PrepareContextMenu();

    void OnProjectAdd();
    void OnProjectStatus();
    void OnUserManage();
    void OnProjectRoleManage();
    void OnProjectLog();
    void OnProjectModify();
    void OnProjectQuery();
    void OnProjectDelete();
    void OnDesignFee();
    void OnProjectPlan();
    void OnRightsLikeCurrent();
    void OnProjectRights();
    void OnPrintProjectInfo();
    void OnFilePrint();
    // The project deletion of the frame's command.
    void OnDeleteProject();

    const CPrnPreview* GetPrnPreview() const { return m_pPrnPreview.get(); }

    enum Key { kKeyUp = 0x26, kKeyDown = 0x28, kKeyDelete = 0x2E };

private:
    // Makes the item's project current; true when the current project changed
    // (and the form shows the new one).
    bool setCurrentFromItem(ui::HTREEITEM item);

    CHelmApp* m_pApp;
    std::unique_ptr<ui::ImageList> m_pImageList;
    std::unique_ptr<CPrnPreview> m_pPrnPreview;
    ui::TreeCtrl m_tree;
    QObject* m_pKeyFilter = nullptr;
};

}  // namespace helmapp
