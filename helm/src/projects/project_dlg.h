#pragma once
// Adding a project to the project tree, or changing one: its basic data, fee,
// storeys, heights and areas, then its title block. A new project whose title
// block is not saved is removed again; one that is gets its default rights.
#include <map>
#include <string>

#include "projects/project_form.h"
#include "projects/project_member_grids.h"
#include "ui/dialog.h"

namespace helmapp {

class CProjectDlg : public ui::Dialog {
public:
    enum : int {
        IDD = 169, IDC_DATE = 1027, IDC_NAME = 1006, IDC_NUMBER = 1011, IDC_STATUS = 1010,
        IDC_FLAG_FIRST = 1174, IDC_LEVELS = 1184, IDC_UP_LEVELS = 1185, IDC_DOWN_LEVELS = 1186,
        IDC_FLOOR = 1187, IDC_UP_FLOOR = 1188, IDC_DOWN_FLOOR = 1189, IDC_AREA = 1190,
        IDC_UP_AREA = 1191, IDC_DOWN_AREA = 1192, IDC_LEADER = 1173, IDC_TYPE = 1193,
        IDC_BUILDER = 1171, IDC_BUILDER_LABEL = 1223, IDC_BASE = 1204, IDC_STRUCT = 1205,
        IDC_CHILD_LABEL = 1401, IDC_CHILD = 1012, IDC_RECEIVED = 1182, IDC_TOTAL = 1181,
        IDC_OUTSTANDING = 1183, IDC_SERVER_LABEL = 1270, IDC_SERVER = 1269, IDC_MEMBER_ADD = 1033,
        IDC_MEMBER_DELETE = 1031, IDC_LOAD = 1266, IDC_TITLE_BLOCK = 1201, IDC_SAVE = 1008,
        IDC_CLOSE = 1009, IDC_DEPARTMENT = 1194
    };

    explicit CProjectDlg(ui::Wnd* parent = nullptr);

    bool m_bModify = false;
    int m_projectId = 0;
    helm::ProjectForm m_form;
    std::string m_loadedName;
    // The group "任务安排": who works on the project.
    CProjectMemberGrids m_members{*this};
    // The dialog's icon: the frame resource the installation's kind chooses.
    int m_nIconId = 0;

protected:
    void CreateControls() override;
    void DoDataExchange(ui::DataExchange& dx) override;
    bool OnInitDialog() override;

private:
    void FillLists();
    int LoadProject();
    void OnSave();
    void OnUpdateTitleBlock();
    // The top project's name for the title block; after a failed read, says
    // why, and false when the catalog is unreachable (told once).
    bool TopProjectNameOrSay(int projectId, std::string& root);
    void OnLoadFromProject();
    // The four combo boxes select the entries that begin with the form's names.
    void SelectNames();
    void ResetFields();
    // Leaving the total fee, or a storey, height or area edit.
    void OnLeaveTotal();
    void OnLeaveSize(int id);
    // The title-block dialog for the project: its result.
    int RunTitleBlock(int projectId, const std::string& root, bool edit);
    bool m_childShown = false;
    bool m_serverShown = false;
    std::string m_total;
    // The sizes as last accepted, by edit id: what a refused entry goes back to.
    std::map<int, std::string> m_sizes;
};

}  // namespace helmapp
