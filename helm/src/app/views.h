#pragma once
// The document and the three views of the main frame: the project tree on the
// left, the project form above and the drawing statistics below.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "adodb/variant.h"
#include "ui/frame.h"
#include "ui/list_ctrl.h"
#include "ui/tree_ctrl.h"
#include "ui/wnd.h"

class QWidget;
class QObject;

namespace helmapp {

class CHelmApp;

inline constexpr int ID_FILE_PRINT = 57607;
inline constexpr int IDC_BTN_SAVE = 1001;

class CHelmDoc {
public:
    CHelmDoc() = default;
    virtual ~CHelmDoc() = default;
    virtual bool OnNewDocument() { return true; }
    void SetTitle(const std::string& title) { m_strTitle = title; }
    const std::string& GetTitle() const { return m_strTitle; }

private:
    std::string m_strTitle;
};

// A pane of the frame: a window that takes commands and update requests when
// it is the active view.
class CHelmPane : public ui::Wnd, public ui::CmdUITarget {
public:
    explicit CHelmPane(CHelmDoc* doc) : m_pDocument(doc) {}
    CHelmDoc* GetDocument() const { return m_pDocument; }
    // Creates the pane's window as a child of parent.
    virtual bool Create(QWidget* parent) = 0;

protected:
    CHelmDoc* m_pDocument;
};

// The project-information print view. The preview and the printed pages come
// with the printing; until then it keeps its window and whether it previewed.
class CPrnPreview {
public:
    CPrnPreview() = default;
    ~CPrnPreview();
    CPrnPreview(const CPrnPreview&) = delete;
    CPrnPreview& operator=(const CPrnPreview&) = delete;
    // A visible child over the parent's client rectangle.
    bool Create(QWidget* parent);
    void DestroyWindow();
    void StartPreview() { m_bPreviewed = true; }
    void Hide();
    void Print() { ++m_nPrinted; }
    bool HasWindow() const { return m_pWidget != nullptr; }
    bool Previewed() const { return m_bPreviewed; }
    int PrintCount() const { return m_nPrinted; }

private:
    QWidget* m_pWidget = nullptr;
    bool m_bPreviewed = false;
    int m_nPrinted = 0;
};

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
    void setCurrentFromItem(ui::HTREEITEM item);

    CHelmApp* m_pApp;
    std::unique_ptr<ui::ImageList> m_pImageList;
    std::unique_ptr<CPrnPreview> m_pPrnPreview;
    ui::TreeCtrl m_tree;
    QObject* m_pKeyFilter = nullptr;
};

// An entry of the project lists (also of the frame's speciality list): the
// id with its display text, and the status code with the same text.
struct IdNameEntry {
    int id = 0;
    std::string name;
};
struct StatusNameEntry {
    int status = 0;
    std::string name;
};

class CHelmView : public CHelmPane {
public:
    using CHelmPane::CHelmPane;
    bool Create(QWidget* parent) override;

    // Rebuilds both project lists from the query kind and its text.
    void QueryProjects();

    // The form view's commands and lists come with the project form.
    void OnUserManage();
    void OnProjectRoleManage();
    void OnProjectStatus();
    void OnProjectQuery();
    void ShowProjectLog();
    void OnProjectAdd() {}
    void OnProjectModify() {}
    void OnProjectPlan() {}
    void OnRightsLikeCurrent() {}
    void OnProjectRights() {}
    void OnBtnSave() {}
    void LoadUserLists() {}
    void ShowProject() { ++m_nShown; }
    bool IsSaveButtonActive() const { return false; }
    const std::string& ProjectName() const { return m_strProjectName; }
    int ShowCount() const { return m_nShown; }

    int m_nQueryKind = 8;
    // Kind 6: two dates joined by "/"; kind 7: the FROM and WHERE part over
    // projects under the alias a, its values in m_queryParams for its ? markers.
    std::string m_strQueryText;
    adodb::Params m_queryParams;
    int m_nQueryState = 0;
    std::vector<IdNameEntry> m_arrProjects;
    std::vector<StatusNameEntry> m_arrProjectStatus;

private:
    std::string m_strProjectName;
    int m_nShown = 0;
};

class CHelmView2 : public CHelmPane {
public:
    using CHelmPane::CHelmPane;
    bool Create(QWidget* parent) override;
};

}  // namespace helmapp
