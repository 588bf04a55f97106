#pragma once
// Narrowing the project tree to the projects that meet a set of criteria:
// each query rebuilds the tree from the clause the criteria give, makes the
// first listed project current and names the status group in the status bar.
#include <string>

#include "projects/project_criteria.h"
#include "ui/dialog.h"

namespace helmapp {

class CProjectQueryDlg : public ui::Dialog {
public:
    enum : int {
        IDD = 180, IDC_DEPARTMENT = 1194, IDC_PARTICIPANT = 1195, IDC_TYPE = 1193,
        IDC_LEADER = 4002, IDC_BASE = 4000, IDC_CREATOR = 4003, IDC_BUILDER = 4001,
        IDC_STRUCT = 4004, IDC_MIN_LEVELS = 4005, IDC_MAX_LEVELS = 4006, IDC_MIN_HEIGHT = 4007,
        IDC_MAX_HEIGHT = 4008, IDC_MIN_AREA = 4009, IDC_MAX_AREA = 4010, IDC_FIRST_DATE = 1027,
        IDC_LAST_DATE = 1162, IDC_ONGOING = 1202, IDC_FINISHED = 1203, IDC_ALL = 1204,
        IDC_MOVED_OUT = 1205
    };

    explicit CProjectQueryDlg(ui::Wnd* parent = nullptr);

    int m_nStatusGroup = 0;
    int m_nMaxLevels = 0, m_nMinLevels = 0;
    double m_fMaxHeight = 0, m_fMinHeight = 0, m_fMaxArea = 0, m_fMinArea = 0;

protected:
    void CreateControls() override;
    void DoDataExchange(ui::DataExchange& dx) override;
    bool OnInitDialog() override;
    // "查询": the dialog stays open for the next query.
    void OnOK() override;

private:
    void OnDepartmentChange();
    // Leaving one of the range edits.
    void OnLeaveRange(int id);
    // Empties the list and fills it with "所有" and the rows of the query;
    // a list whose query fails is left as it was.
    void FillList(int id, const std::string& sql, const adodb::Params& params = {});
    // The selected entry's text, empty for "所有" or no selection.
    std::string Choice(int id) const;
    helm::ProjectCriteria Criteria();
};

}  // namespace helmapp
