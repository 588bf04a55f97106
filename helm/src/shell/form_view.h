#pragma once
// The project form above the statistics: the current project's record, who
// works on it in which role, and the project list the tree shows.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "adodb/variant.h"
#include "dbops/org/lists.h"
#include "dbops/projects/tree.h"
#include "dbops/rights/roles.h"
#include "projects/member_grids.h"
#include "projects/project_members.h"
#include "shell/helm_pane.h"
#include "shell/project_list.h"
#include "ui/controls.h"
#include "ui/grid_ctrl.h"

class QWidget;

namespace helmapp {

class CHelmApp;

inline constexpr int IDC_BTN_SAVE = 1001;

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
    // False when the catalog could not answer (busy, gone): the lists keep
    // what they held, and the user has been told.
    bool QueryProjects();

    // The same for the current project's record: false leaves the view as it was.
    bool ShowProject();
    // After a write of the project elsewhere than in the form, or a refresh:
    // shows it again as stored when it is the one shown and no unsaved change
    // of the form's own would be lost.
    void ShowStoredProject(int projectId);
    void LoadUserLists();
    void LoadMembers();
    void FillMemberGrids();
    // The project and its members as stored, in place of what the form shows.
    void ShowStoredRecord();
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
    // The status the user confirmed the change over (from), or, without one,
    // the stored status read now, becomes the other one, unless another
    // workstation changed it meanwhile.
    void OnProjectStatus(std::optional<int> from = std::nullopt);
    // The project's status as stored, after a change that another
    // workstation's refused.
    void ShowStoredStatus(int project);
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
    // What the printed report takes from the form: six information lines,
    // the task grid's lines (heading first) and the role lines; nothing
    // without a current project.
    void GetPrintData(std::vector<std::string>& info, std::vector<std::string>& tasks,
                      std::vector<std::string>& roles) const;

    ui::Button m_btnCancel, m_btnPrint, m_btnSave, m_btnDelete, m_btnAdd;
    std::string m_strProjectName, m_strBeginTime, m_strStatus, m_strManager, m_strPrjNumber,
        m_strBuilderUnit, m_strOrganizer, m_strProjectType, m_strBaseType, m_strStructType,
        m_strServer, m_strSystemFrame, m_strChildNumber;
    std::vector<helm::AssignItem> m_arrMembers;
    // The project's assign rows as the grids were filled from them.
    dbops::LoadedRecord m_membersLoaded;

    int m_nQueryKind = 8;
    // Kind 6: two dates joined by "/"; kind 7: the FROM and WHERE part over
    // projects under the alias a, its values in m_queryParams for its ? markers.
    std::string m_strQueryText;
    adodb::Params m_queryParams;
    int m_nQueryState = 0;
    std::vector<IdNameEntry> m_arrProjects;
    std::vector<StatusNameEntry> m_arrProjectStatus;
    // The level table as the last query read it, for the tree built from it.
    std::optional<dbops::ParentCodes> m_projectParents;

    std::vector<IdNameEntry> m_arrUsers;
    std::vector<std::string> m_strUserNames;
    std::vector<std::string> m_strSpecialties;
    int m_nSelRow = -1, m_nSelCol = -1;
    ui::GridCtrl m_gridMembers;
    ui::GridCtrl m_gridRoles;
    int m_nEditRow = 0, m_nEditCol = 0;

private:
    ui::GridCtrl& grid(int gridId) { return m_grids.Grid(gridId); }
    void chooseUsers(int gridId, int row, int col, bool fromDoubleClick);
    void showFields();
    void clearFields();
    void placeRecordFields();
    void enableEditing(bool saveAndCancel);

    CHelmApp* m_pApp;
    std::unique_ptr<ui::Button> m_groupRecord, m_groupMembers, m_btnLoad;
    std::vector<std::unique_ptr<ui::Static>> m_statics;
    std::map<int, ui::Static*> m_fields;
    // The record's labels in the order of its fields.
    std::vector<ui::Static*> m_recordLabels;
    CMemberGrids m_grids{m_gridMembers, IDC_GRID_MEMBERS, m_gridRoles, IDC_GRID_ROLES};
};

}  // namespace helmapp
