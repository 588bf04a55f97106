#pragma once
// The document and the three views of the main frame: the project tree on the
// left, the project form above and the drawing statistics below.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "adodb/variant.h"
#include "dbops/records.h"
#include "helm/project_members.h"
#include "ui/controls.h"
#include "ui/frame.h"
#include "ui/grid_ctrl.h"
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
    // A form pane's window: a frame in the forms' font, attached to the pane.
    QWidget* AttachForm(QWidget* parent);

    CHelmDoc* m_pDocument;
};

// Forwards the resizes of form to onSize and, when onDelete is given, the
// Delete key pressed in form or in one of keyed to onDelete. The forwarding
// goes with form.
void ForwardFormEvents(QWidget* form, std::function<void()> onSize,
                       std::function<void()> onDelete = {}, const std::vector<QWidget*>& keyed = {});


// The label of a project in the project lists: its name, with the number
// behind it when the setting ShowPrjNumber is "01", in front of it for "10".
std::string ProjectLabel(const std::string& name, const std::string& number,
                         const std::string& showNumber);

// The project's stored status (PStatus); false unless exactly one value came
// back, when the status changes show kNoProjectStatus.
bool ReadProjectPStatus(int projectId, int& status);
inline constexpr const char* kNoProjectStatus = "请选择项目名称!";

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

// The project form: the current project's record above, and below who works
// on it in which role, a matrix of speciality by stage and a list of the
// stages without speciality. Each member cell keeps the users it shows with
// their ids, so users who share a first name stay apart.
class CHelmView : public CHelmPane {
public:
    // Control ids of the form.
    enum : int {
        IDC_BTN_ADD = 1000,
        IDC_BTN_PRINT = 1002,
        IDC_BTN_CANCEL = 1009,
        IDC_BTN_DELETE = 1028,
        IDC_BTN_LOAD = 1266,
        IDC_PROJECT_NAME = 1003,
        IDC_BEGIN_TIME = 1004,
        IDC_STATUS = 1005,
        IDC_MANAGER = 1006,
        IDC_PRJ_NUMBER = 1007,
        IDC_SYSTEM_FRAME = 1008,
        IDC_CHILD_NUMBER = 1012,
        IDC_ORGANIZER = 1198,
        IDC_PROJECT_TYPE = 1199,
        IDC_BUILDER_UNIT = 1200,
        IDC_BASE_TYPE = 1206,
        IDC_STRUCT_TYPE = 1207,
        IDC_SERVER = 1269,
        IDC_BUILDER_LABEL = 1223,
        IDC_CHILD_LABEL = 1401,
        IDC_GRID_MEMBERS = 1091,
        IDC_GRID_ROLES = 1092,
        IDC_GROUP_RECORD = 1133,
        IDC_GROUP_MEMBERS = 1134,
    };
    enum Key { kKeyDelete = 0x2E };

    explicit CHelmView(CHelmDoc* doc);
    ~CHelmView() override;
    bool Create(QWidget* parent) override;
    void OnInitialUpdate();
    void OnSize();
    void OnKeyDown(int key);

    // Rebuilds both project lists from the query kind and its text.
    void QueryProjects();

    void ShowProject();
    void LoadUserLists();
    void LoadMembers();
    void FillMemberGrids();
    void FillRoleGrid();
    void CollectMembers();
    void ArrangeControls();

    void OnBtnAdd();
    void OnBtnSave();
    void OnBtnDelete();
    void OnBtnCancel();
    void OnBtnPrint();
    void OnGridClick(int gridId);
    void OnGridDblClick(int gridId, int row, int col);
    void OnGridEndEdit();
    void OnGridSelChanged(int gridId, int row, int col);

    // The commands of the project menu.
    void OnProjectAdd();
    void OnProjectStatus();
    void OnUserManage();
    void OnProjectRoleManage();
    void OnProjectModify();
    void OnProjectQuery();
    void OnDesignFee();
    void OnProjectPlan();
    void OnRightsLikeCurrent();
    void OnProjectRights();
    void ShowProjectLog();

    // The save button is shown and enabled: there are unsaved member edits.
    bool IsSaveButtonActive() const;
    const std::string& ProjectName() const { return m_strProjectName; }
    // The users a member cell shows, with their ids; empty for another cell.
    std::vector<dbops::IdNameItem> CellUsers(int gridId, int row, int col) const;
    // The text a field of the record shows.
    std::string FieldText(int id) const;

    ui::Button m_btnCancel, m_btnPrint, m_btnSave, m_btnDelete, m_btnAdd;
    std::string m_strProjectName, m_strBeginTime, m_strStatus, m_strManager, m_strPrjNumber,
        m_strBuilderUnit, m_strOrganizer, m_strProjectType, m_strBaseType, m_strStructType,
        m_strServer, m_strSystemFrame, m_strChildNumber;
    std::vector<helm::AssignItem> m_arrMembers;

    int m_nQueryKind = 8;
    // Kind 6: two dates joined by "/"; kind 7: the FROM and WHERE part over
    // projects under the alias a, its values in m_queryParams for its ? markers.
    std::string m_strQueryText;
    adodb::Params m_queryParams;
    int m_nQueryState = 0;
    std::vector<IdNameEntry> m_arrProjects;
    std::vector<StatusNameEntry> m_arrProjectStatus;

    std::vector<IdNameEntry> m_arrUsers;
    std::vector<std::string> m_strUserNames;
    std::vector<std::string> m_strSpecialties;
    int m_nSelRow = -1, m_nSelCol = -1;
    ui::GridCtrl m_gridMembers;
    ui::GridCtrl m_gridRoles;
    std::vector<int> m_arrRowSpecialtyIds, m_arrColRoleIds, m_arrListRoleIds;
    int m_nEditRow = 0, m_nEditCol = 0;

private:
    using CellKey = std::pair<int, int>;
    using CellUsersMap = std::map<CellKey, std::vector<dbops::IdNameItem>>;
    ui::GridCtrl& grid(int gridId) { return gridId == IDC_GRID_MEMBERS ? m_gridMembers : m_gridRoles; }
    const ui::GridCtrl& grid(int gridId) const {
        return gridId == IDC_GRID_MEMBERS ? m_gridMembers : m_gridRoles;
    }
    CellUsersMap& cellMap(int gridId) {
        return gridId == IDC_GRID_MEMBERS ? m_matrixUsers : m_listUsers;
    }
    const CellUsersMap& cellMap(int gridId) const {
        return gridId == IDC_GRID_MEMBERS ? m_matrixUsers : m_listUsers;
    }
    // A cell that holds users: not fixed, and in the matrix not the remark column.
    bool isUserCell(int gridId, int row, int col) const;
    void addCellUser(int gridId, int row, int col, const dbops::IdNameItem& user);
    void setCellUsers(int gridId, int row, int col, std::vector<dbops::IdNameItem> users);
    void clearCell(int gridId, int row, int col);
    void chooseUsers(int gridId, int row, int col, bool fromDoubleClick);
    void showFields();
    void clearFields();
    void enableEditing(bool saveAndCancel);

    CHelmApp* m_pApp;
    std::unique_ptr<ui::Button> m_groupRecord, m_groupMembers, m_btnLoad;
    std::vector<std::unique_ptr<ui::Static>> m_statics;
    std::map<int, ui::Static*> m_fields;
    CellUsersMap m_matrixUsers, m_listUsers;
};

// The drawing statistics of the current project: every drawing with its
// title-block identity, paper size, creator, dates and last version, and the
// count per paper size in the group box title.
class CHelmView2 : public CHelmPane {
public:
    enum : int { IDC_GROUP_STATS = 1135, IDC_GRID_STATS = 1092 };

    explicit CHelmView2(CHelmDoc* doc);
    ~CHelmView2() override;
    bool Create(QWidget* parent) override;
    void OnInitialUpdate();
    void OnSize();
    void Refresh();
    void GetPrintLines(std::vector<std::string>& lines) const;
    // The group box title as shown.
    std::string GroupTitle() const;

    std::string m_strTitle;
    ui::GridCtrl m_gridStats;

private:
    void setTitle(const std::string& title);
    // Loads the grid from a "^"-separated file whose first line is the header.
    bool loadGrid(const std::string& path);

    CHelmApp* m_pApp;
    std::unique_ptr<ui::Button> m_group;
};

}  // namespace helmapp
