#pragma once
// The plan of one project, one design phase at a time: the phase list, the
// summary of the phase, the grid of its work tasks with their pickers and
// checks, the Gantt chart of the stored tasks beside the grid with its scroll
// bar and splitter, and the template buttons.
//
// The chart is built when a phase loads, when the tasks are saved, when the
// dialog is resized and when the chart scrolls, and kept: a paint draws the
// kept chart and reads nothing from the database.
#include "dbops/sql/row_guard.h"
#include <memory>
#include <string>
#include <vector>

#include "chart/stat_graph.h"
#include "controls/splitter_bar.h"
#include "dbops/org/lists.h"
#include "plans/project_plan.h"
#include "ui/dialog.h"
#include "ui/grid_ctrl.h"

class QObject;

namespace ui {
class ListBox;
}

namespace helmapp {

class CScrollBarCtrl;
class CPlanChartArea;

class CProjectPlanDlg : public ui::Dialog {
public:
    enum : int {
        IDD = 204,
        IDC_SUMMARY_BOX = 1338, IDC_PHASES = 1350, IDC_NUMBER = 1279, IDC_NAME = 1278, IDC_LEADER = 1302,
        IDC_LEADER_LABEL = 1343, IDC_NOTIFY = 1174, IDC_NOTIFY_SPIN = 1051, IDC_NOTIFY_LABEL = 1345,
        IDC_MEANS_LABEL = 1344, IDC_MEANS_FIRST = 1346, IDC_MEANS_LAST = 1349, IDC_EXAMINATOR = 1172,
        IDC_EXAMINATOR_LABEL = 1342, IDC_QUALITY = 1173, IDC_QUALITY_LABEL = 1340, IDC_REMARKS = 1326,
        IDC_REMARKS_LABEL = 1341, IDC_TASK_BOX = 1339, IDC_GRID = 1331, IDC_SPLITTER = 1353, IDC_CHART = 1323,
        IDC_CHART_SCROLL = 1336, IDC_ADD = 1332, IDC_DELETE_TASK = 1334, IDC_UP = 1449, IDC_DOWN = 1451,
        IDC_SAVE_TEMPLATE = 1484, IDC_LOAD_TEMPLATE = 1485, IDC_INSERT = 1447, IDC_TOP = 1448,
        IDC_BOTTOM = 1450, IDC_SAVE_TASKS = 1335, IDC_DELETE_PLAN = 1333, IDC_SAVE_PLAN = 1330,
    };

    explicit CProjectPlanDlg(ui::Wnd* parent = nullptr);
    ~CProjectPlanDlg() override;

    int m_projectId = -1;

    // State a caller and a test look at.
    int CurrentPhase() const { return m_currentPhase; }
    const std::string& CurrentPhaseName() const { return m_phaseName; }
    bool SummaryModified() const { return m_summaryModified; }
    bool TasksModified() const { return m_tasksModified; }
    ui::CellID CurrentCell() const { return m_current; }
    // The kept chart; null while the chart area is clear.
    const CStatGraph* Chart() const { return m_graph.get(); }
    int ScrollLimit() const { return m_scrollLimit; }
    int ScrollOffset() const { return m_scrollOffset; }
    CSplitterBar& Splitter() { return m_splitter; }
    // Draws the kept chart, or white, into a DC the size of the chart area.
    void PaintChart(ui::DC& dc) const;
    // The grid's scroll, as a WM_VSCROLL reaches the dialog: the chart starts
    // at the grid's first visible task.
    void OnVScroll();

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange& dx) override;
    void OnOK() override;
    void OnCancel() override;

private:
    // Frame and summary.
    void layoutControls();
    void recordLayout();
    void OnSize(int width, int height);
    void LoadSelectedPhase();
    // The current phase's summary and tasks as stored, in place of what is shown.
    void ShowStoredPhase();
    void LoadSummary();
    void ClearPanel();
    void OnSelChangePhase();
    void OnSavePlan();
    // Steps 1-3 of a save; false when the task check or the task save failed.
    bool SavePlan(bool reload);
    bool CheckSummary();
    // The summary as typed, the technique text built from its ticks.
    helm::PlanSummary TypedSummary() const;
    void OnDeletePlan();
    bool AskAndSave(unsigned buttons, bool& end);
    void SummaryChanged();
    bool hasPlanRight() const;

    // Task grid.
    void SetupGrid();
    void LoadGrid();
    void ClearGrid();
    std::vector<helm::PlanRow> gridRows() const;
    void putRow(int row, const helm::PlanRow& r);
    void dropEmptyRows();
    bool CheckTasks();
    // The tasks, and the summary with them when asked, in one write that
    // stores all or nothing; false when the check or the write failed.
    bool SaveTasks(bool withSummary = false);
    void OnGridClick(int row, int col);
    void OnBeginEdit(ui::NotifyInfo& info);
    void OnFocusChanged(int row, int col);
    void PickDate(int row, int col);
    void PickSpecialties(int row);
    void PickLeaders(int row);
    void OnAddTask();
    void OnDeleteTask();
    void OnMoveTask(int step);
    void showMessages(const std::vector<helm::PlanMessage>& shown);
    ui::Point cellScreenPoint(int row, int col) const;

    // Chart.
    void ResetScroll();
    bool BuildChart(bool& badYear);
    void DrawChart();
    void ClearChartArea();
    void OnHScroll(int request, int thumb);

    // Templates.
    void OnSaveTemplate();
    void OnLoadTemplate();

    int m_currentPhase = -1;
    std::string m_phaseName;
    std::string m_number, m_name, m_leader;
    std::string m_qualityGoal, m_examinator, m_remarks;
    int m_means[4] = {0, 0, 0, 0};
    int m_notifyDays = 2;
    bool m_summaryModified = false;
    bool m_tasksModified = false;
    // The phase's summary and tasks as the panel and the grid were loaded with.
    dbops::LoadedRecord m_summaryLoaded, m_tasksLoaded;
    int m_previousIndex = -1;
    bool m_initDone = false;
    int m_loading = 0;  // fields set by the dialog itself mark nothing modified

    std::unique_ptr<CStatGraph> m_graph;
    int m_firstTaskRow = 1;
    int m_scrollLimit = 0;
    int m_scrollOffset = 0;

    ui::CellID m_current;
    ui::CellID m_focus;
    int m_newRowHeight = 20;
    // Leaders chosen with the user picker, with their ids, per grid row
    // (item data of the leader cell: index + 1).
    std::vector<std::vector<dbops::IdNameItem>> m_leaderSets;

    struct Anchor {
        int id;
        ui::Rect rect;
        unsigned edges;
    };
    std::vector<Anchor> m_anchors;
    int m_baseWidth = 0, m_baseHeight = 0;
    int m_lastWidth = 0, m_lastHeight = 0;

    ui::GridCtrl* m_grid = nullptr;
    ui::ListBox* m_phases = nullptr;
    CScrollBarCtrl* m_scroll = nullptr;
    CPlanChartArea* m_chartArea = nullptr;
    CSplitterBar m_splitter;
    std::unique_ptr<QObject> m_sizeWatch;
    std::unique_ptr<QObject> m_chartSizeWatch;  // the splitter gives the chart a new width
    int m_chartWidth = 0;
};

}  // namespace helmapp
