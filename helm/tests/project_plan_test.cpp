// The project plan walked in the running program: opening on the right
// phase, the summary and the tasks entered and stored, phase changes with
// unsaved work, deleting a phase plan, the rights, the row buttons and the
// failures of the store.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "admin/catalog_reach.h"
#include "controls/picker_ids.h"
#include "controls/scroll_bar.h"
#include "dbops/sql/statements.h"
#include "people/select_specialty_dlg.h"
#include "plans/project_plan_dlg.h"
#include "shell/helm_app.h"
#include "shell/main_frame.h"
#include "shell/resource.h"
#include "shell_fixture.h"
#include "testing/fixtures.h"
#include "ui/app.h"
#include "ui/choosers.h"
#include "ui/controls.h"
#include "ui/dc.h"
#include "ui/grid_ctrl.h"
#include "ui/list_ctrl.h"
#include "win/datetime.h"

namespace ht {
namespace {

using namespace helmapp;
using PlanDlg = CProjectPlanDlg;
using Rows = std::vector<std::vector<std::string>>;

// Writes the date as the grid shows it, month and day without leading zeros, so that it can be
// compared with a cell's text: 5 January 2026 gives 2026-1-5, not 2026-01-05.
std::string today() {
    const win::DateTime now = win::DateTime::Now();
    return std::to_string(now.year) + "-" + std::to_string(now.month) + "-" + std::to_string(now.day);
}

// Holds what the plan tests share: three users, project 1 and helpers that fill and read the plan
// tables directly. User 40 stores plans. User 41 lacks only the 170 in his list, and with it the
// right to change a plan. User 42 is there to be found as a leader. The tests take a parameter, so
// each runs once for every engine named by the macro at the end.
class PlanDlgTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be asked for
        // here. Without this the inserts below would still run in a skipped test.
        if (IsSkipped()) return;
        addUser(40, "planner", "pw", "李工", {1, 84, 170});
        addUser(41, "viewer", "pw", "王工", {1, 84});
        addUser(42, "struct", "pw", "赵工", {1});
        // The organizer is user 40, which is why the dialog's leader field reads 李工 in the first
        // test. The other tests rely on the project id 1, set in open() and written in their SQL.
        exec("INSERT INTO projects (id, name, prjnumber, organizer, pstatus) VALUES (1, '办公楼', 'P-01', 40, 0)");
    }

    // Starts the program as the user, makes project 1 current and runs the body while the plan
    // dialog is open. A body that leaves changes unsaved ends the dialog itself with EndDialog, so
    // that no question about saving is left without an answer.
    void open(int user, const std::function<void(PlanDlg&)>& body) {
        startAs(user);
        theApp.m_nCurProjectId = 1;
        withDialog(ID_PROJECT_PLAN, "CProjectPlanDlg", [&](ui::Dialog& d) {
            auto* plan = dynamic_cast<PlanDlg*>(&d);
            // An ASSERT leaves only the function it stands in, here the lambda. That is enough to
            // keep the body from running with a null dialog.
            ASSERT_NE(plan, nullptr);
            body(*plan);
        });
    }
    static ui::GridCtrl& grid(PlanDlg& d) { return *d.Item<ui::GridCtrl>(PlanDlg::IDC_GRID); }
    static ui::ListBox& phases(PlanDlg& d) { return *d.Item<ui::ListBox>(PlanDlg::IDC_PHASES); }
    // Reads the task names in the grid's present order. Row 0 is the header, so counting starts at
    // 1 and a grid without tasks gives an empty list.
    static std::vector<std::string> names(PlanDlg& d) {
        std::vector<std::string> out;
        for (int r = 1; r < grid(d).GetRowCount(); ++r) out.push_back(grid(d).GetItemText(r, 1));
        return out;
    }
    // Puts a task into project 1 past the dialog, as if it had been stored before. The period is
    // stored as 0 whatever the dates are, so a later value other than 0 was worked out by the
    // program.
    void task(int phase, const std::string& name, const std::string& start, const std::string& end) {
        adodb::Params p{phase, name};
        // A text that doesn't parse as a date, such as "", becomes NULL. This is how the tests
        // make a task without a start.
        auto day = [](const std::string& t) {
            auto d = win::DateTime::Parse(t);
            return d ? adodb::Variant::Date(*d) : adodb::Variant::Null();
        };
        // The parameters are bound by position: phase and name come from the initialiser above,
        // then start, then end. Swapping these two lines would swap the dates.
        p.push_back(day(start));
        p.push_back(day(end));
        exec("INSERT INTO plan_details (id, dpid, design_task, start_date, end_date, period, task_spec, task_leader, "
             "remarks) VALUES (1, ?, ?, ?, ?, 0, '', '', '')",
             p);
    }
    // Stored tasks of a phase by name: name, start and end as
    // year-month-day ("" for none), period, specialities, leaders, remarks.
    Rows stored(int phase) {
        Rows out;
        // ASSERT macros need a function returning void, and stored() returns rows. The checks
        // therefore sit in a lambda called on the spot. If one fails, the rows gathered so far are
        // returned and the test is already marked as failed.
        [&] {
            dbops::Conn c = dbops::Conn::PerCall();
            ASSERT_TRUE(c.ok());
            // Sorting by name gives the comparisons a fixed order, whatever order the rows were
            // written in. The 7 at the end has to match the number of columns selected.
            const auto rows = dbops::stmt::Rows(c,
                                                "SELECT design_task, start_date, end_date, period, task_spec, "
                                                "task_leader, remarks FROM plan_details WHERE id = 1 AND dpid = ? "
                                                "ORDER BY design_task",
                                                {phase}, 7);
            ASSERT_TRUE(rows);
            for (const auto& r : *rows) {
                std::vector<std::string> texts;
                for (const auto& v : r) {
                    // Dates are put together from their parts, so that both engines' results
                    // compare with one text, as in 2026-3-2. A NULL of any column becomes "",
                    // which makes a missing start look the same as an empty remark here.
                    if (v.vt() == adodb::VT_DATE)
                        texts.push_back(std::to_string(v.AsDate().year) + "-" + std::to_string(v.AsDate().month) +
                                        "-" + std::to_string(v.AsDate().day));
                    else
                        texts.push_back(v.IsNull() ? "" : dbops::stmt::Text(v));
                }
                out.push_back(texts);
            }
        }();
        return out;
    }
    // Message boxes that only tell: answered with OK.
    void ok(int boxes = 1) {
        // Queues the answers before the step that shows the boxes, because a box is answered while
        // the button press is still running. Answers not used stay queued for later boxes until
        // ClearAnswers drops them.
        for (int i = 0; i < boxes; ++i) driver_->Answer(ui::IDOK);
    }
    void pickDay(const win::DateTime& day) {
        // Has to be called before the click on the date cell, since the picker opens and closes
        // within that click. The day is captured by value because the lambda runs after pickDay
        // has returned.
        driver_->QueueDialog("CDatePickerDlg", [day](ui::Dialog& p) {
            p.Item<ui::MonthCalCtrl>(1451)->UserClickDay(day);
        });
    }
    // Looks for the exact text among the messages recorded since the last ClearMessages, for cases
    // where other boxes may stand beside the one that matters.
    bool shown(const std::string& text) const {
        for (const auto& t : driver_->MessageTexts())
            if (t == text) return true;
        return false;
    }
};

// Nothing is stored for the project, so the dialog falls back to phase 1 with 2 notify days. A row
// count of 1 is the header alone, and without tasks there is no chart object.
TEST_P(PlanDlgTest, OpensOnTheFirstPhaseWithoutAPlan) {
    open(40, [&](PlanDlg& d) {
        EXPECT_EQ(d.CurrentPhase(), 1);
        EXPECT_EQ(d.CurrentPhaseName(), "方案设计");
        EXPECT_EQ(phases(d).GetCount(), 3);
        EXPECT_EQ(phases(d).GetCurSel(), 0);
        EXPECT_EQ(d.GetDlgItemText(PlanDlg::IDC_NOTIFY), "2");
        EXPECT_EQ(d.GetDlgItemText(PlanDlg::IDC_NUMBER), "P-01");
        EXPECT_EQ(d.GetDlgItemText(PlanDlg::IDC_NAME), "办公楼");
        EXPECT_EQ(d.GetDlgItemText(PlanDlg::IDC_LEADER), "李工");
        EXPECT_EQ(grid(d).GetRowCount(), 1);
        EXPECT_EQ(d.Chart(), nullptr);
        // These four buttons exist in the dialog but stay hidden, even for a user who may change
        // the plan.
        for (int id : {PlanDlg::IDC_INSERT, PlanDlg::IDC_TOP, PlanDlg::IDC_BOTTOM, PlanDlg::IDC_SAVE_TASKS})
            EXPECT_FALSE(d.GetDlgItem(id)->IsWindowVisible()) << id;
        EXPECT_FALSE(d.SummaryModified());
        EXPECT_FALSE(d.TasksModified());
    });
}

TEST_P(PlanDlgTest, OpensOnTheLowestPlannedPhaseWithItsSummary) {
    // The higher phase is inserted first, so opening on phase 2 can't come from the order of the
    // rows. The list index is the phase less one: phase 2 is index 1.
    task(3, "施工图", "2026-03-01", "2026-04-01");
    task(2, "初设", "2026-01-05", "2026-02-01");
    // The label 常规 of box 1346 is also the end of 超常规, the label of 1347. A plain search for the
    // label would tick both boxes, so the match has to include the separator in front.
    exec("INSERT INTO plan_summary (id, dpid, technique, quality_goal, examinator, remarks, notify_date) "
         "VALUES (1, 2, '|超常规', '优良', '张总', '按期', 5)");
    open(40, [&](PlanDlg& d) {
        EXPECT_EQ(d.CurrentPhase(), 2);
        EXPECT_EQ(phases(d).GetCurSel(), 1);
        EXPECT_EQ(d.GetDlgItemText(PlanDlg::IDC_NOTIFY), "5");
        EXPECT_EQ(d.GetDlgItemText(PlanDlg::IDC_QUALITY), "优良");
        EXPECT_EQ(d.GetDlgItemText(PlanDlg::IDC_EXAMINATOR), "张总");
        EXPECT_EQ(d.GetDlgItemText(PlanDlg::IDC_REMARKS), "按期");
        // Only the box whose label follows a separator is ticked.
        EXPECT_EQ(d.IsDlgButtonChecked(1346), 0);
        EXPECT_EQ(d.IsDlgButtonChecked(1347), 1);
        EXPECT_EQ(d.IsDlgButtonChecked(1348), 0);
        EXPECT_EQ(d.IsDlgButtonChecked(1349), 0);
        ASSERT_EQ(grid(d).GetRowCount(), 2);
        EXPECT_EQ(grid(d).GetItemText(1, 0), "1");
        EXPECT_EQ(grid(d).GetItemText(1, 1), "初设");
        EXPECT_EQ(grid(d).GetItemText(1, 2), "2026-1-5");
        EXPECT_EQ(grid(d).GetItemText(1, 3), "2026-2-1");
        ASSERT_NE(d.Chart(), nullptr);
        // Phase 3 has a task too, but the chart covers the chosen phase only, hence a single
        // series. Its label joins the phase name and the task name with a hyphen.
        EXPECT_EQ(d.Chart()->GetSeriesCount(), 1);
        EXPECT_EQ(d.Chart()->m_seriesList[0]->GetLabel(), "初步设计-初设");
        EXPECT_FALSE(d.SummaryModified());
    });
}

// The road of a plan: tasks added with the pickers and typed, the summary
// filled in, both stored by one save.
TEST_P(PlanDlgTest, EnteredTasksAndSummaryAreStoredAsEntered) {
    // The three statements work together to give the structure speciality a leader: user 42 is
    // assigned to stage 1 of the project, the stage points to attribute 900, and that attribute is
    // named as the speciality's leader. The picker below then has 赵工 to add.
    exec("INSERT INTO assign (pid, userid, wid, specialty, remark) VALUES (1, 42, 1, 2, '')");
    exec("UPDATE wstage SET attrid = 900 WHERE id = 1");
    exec("INSERT INTO attributes (id, name, required) VALUES (900, '专业负责人', 13)");
    open(40, [&](PlanDlg& d) {
        auto& g = grid(d);
        // A new row gets its number and today as end date, and its start stays empty. It doesn't
        // count as a change, so a row added by mistake brings up no question on closing.
        ASSERT_TRUE(d.PressButton(PlanDlg::IDC_ADD));
        ASSERT_EQ(g.GetRowCount(), 2);
        EXPECT_EQ(g.GetItemText(1, 0), "1");
        EXPECT_EQ(g.GetItemText(1, 3), today());
        EXPECT_FALSE(d.TasksModified());  // an added row counts once it is edited
        ASSERT_TRUE(g.UserEdit(1, 1, "方案"));
        EXPECT_TRUE(d.TasksModified());
        // The day is queued first and the click then opens the picker that takes it. The order
        // matters, as the click returns only after the picker has closed.
        pickDay({2026, 3, 2});
        ASSERT_TRUE(g.UserClick(1, 2));
        EXPECT_EQ(g.GetItemText(1, 2), "2026-3-2");
        pickDay({2026, 3, 12});
        ASSERT_TRUE(g.UserClick(1, 3));
        EXPECT_EQ(g.GetItemText(1, 3), "2026-3-12");
        // Choosing the structure speciality adds its leader in the project.
        driver_->QueueDialog("CSelectSpecialtyDlg", [](ui::Dialog& p) {
            // The row is found by its text and not by a fixed index, so the test doesn't depend on
            // the order in which the specialities are listed.
            auto* list = p.Item<ui::ListCtrl>(CSelectSpecialtyDlg::IDC_LIST);
            for (int r = 0; r < list->GetItemCount(); ++r)
                if (list->GetItemText(r, 1) == "结构") list->UserCheck(r, true);
            p.PressButton(ui::IDOK);
        });
        // One click fills two cells: the speciality goes into column 4 and the leader found for it
        // into column 5.
        ASSERT_TRUE(g.UserClick(1, 4));
        EXPECT_EQ(g.GetItemText(1, 4), "结构");
        EXPECT_EQ(g.GetItemText(1, 5), "赵工");
        ASSERT_TRUE(g.UserEdit(1, 6, "先行"));
        // A second task without a start date.
        ASSERT_TRUE(d.PressButton(PlanDlg::IDC_ADD));
        ASSERT_TRUE(g.UserEdit(2, 1, "报批"));
        // Writes the end date straight into the cell instead of going through the picker. The
        // start cell is left empty, which the stored rows further down must show as NULL.
        g.SetItemText(2, 3, "2026-4-1");

        d.Item<ui::Edit>(PlanDlg::IDC_QUALITY)->UserType("优良");
        d.Item<ui::Edit>(PlanDlg::IDC_EXAMINATOR)->UserType("张总");
        d.Item<ui::Edit>(PlanDlg::IDC_REMARKS)->UserType("按期");
        // Each ticked box adds a separator and its label to the technique text. Boxes 1346 and
        // 1348 together give |常规|编制统一技术措施, checked after the dialog has closed.
        d.Item<ui::Button>(1346)->Click();
        d.Item<ui::Button>(1348)->Click();
        d.SetDlgItemText(PlanDlg::IDC_NOTIFY, "7");
        EXPECT_TRUE(d.SummaryModified());
        // Drops the earlier messages so that the whole list can be compared. This proves that one
        // save of summary and tasks shows one box and not two.
        driver_->ClearMessages();
        ok();
        ASSERT_TRUE(d.PressButton(PlanDlg::IDC_SAVE_PLAN));
        EXPECT_EQ(driver_->MessageTexts(), (std::vector<std::string>{"\"方案设计\" 项目角色数据已保存!"}));
        EXPECT_FALSE(d.SummaryModified());
        EXPECT_FALSE(d.TasksModified());
        // Loaded again from what was stored, and charted.
        auto loaded = names(d);
        // The test asks which tasks were loaded, not in what order, so both sides are brought into
        // one order before the comparison.
        std::sort(loaded.begin(), loaded.end());
        EXPECT_EQ(loaded, (std::vector<std::string>{"报批", "方案"}));
        ASSERT_NE(d.Chart(), nullptr);
        EXPECT_EQ(d.Chart()->GetSeriesCount(), 2);
    });
    EXPECT_EQ(row("SELECT technique, quality_goal, examinator, remarks, notify_date FROM plan_summary "
                  "WHERE id = 1 AND dpid = 1",
                  5),
              (std::vector<std::string>{"|常规|编制统一技术措施", "优良", "张总", "按期", "7"}));
    // The period is the difference between the dates: 12 March less 2 March gives 10, not 11 with
    // both ends counted. Without a start there is nothing to subtract and 0 is stored.
    EXPECT_EQ(stored(1), (Rows{{"报批", "", "2026-4-1", "0", "", "", ""},
                               {"方案", "2026-3-2", "2026-3-12", "10", "结构", "赵工", "先行"}}));
    // stored() turns both NULL and an empty text into "", so the table is asked directly whether
    // the missing start was kept as NULL.
    EXPECT_EQ(count("plan_details", "start_date IS NULL"), 1);
}

// Another workstation changes the phase's summary and a task while the plan
// is open: the save is refused once with the text, and what that
// workstation stored stays.
TEST_P(PlanDlgTest, ASaveOverAnotherWorkstationsChangeOfThePlanIsRefused) {
    // Summary and task both exist before the dialog opens, so it holds their loaded values. The
    // refusal depends on these differing from what is in the tables at the time of the save.
    task(2, "初设", "2026-01-05", "2026-02-01");
    exec("INSERT INTO plan_summary (id, dpid, technique, quality_goal, examinator, remarks, notify_date) "
         "VALUES (1, 2, '|超常规', '优良', '张总', '按期', 5)");
    open(40, [&](PlanDlg& d) {
        ASSERT_EQ(d.CurrentPhase(), 2);
        // Statements run beside the open dialog play the other workstation. They have to come
        // after the opening, or the dialog would load the new values and see no difference.
        exec("UPDATE plan_summary SET remarks = '提前' WHERE id = 1 AND dpid = 2");
        exec("UPDATE plan_details SET remarks = '另一工作站' WHERE id = 1 AND dpid = 2");
        d.Item<ui::Edit>(PlanDlg::IDC_REMARKS)->UserType("推迟");
        ASSERT_TRUE(grid(d).UserEdit(1, 6, "本站"));
        driver_->ClearMessages();
        ok();
        ASSERT_TRUE(d.PressButton(PlanDlg::IDC_SAVE_PLAN));
        // Both the summary and the task were changed elsewhere, yet the list holds one message. No
        // pending answers left means that the single queued OK was the one used.
        EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{helm::kRecordChanged});
        EXPECT_EQ(driver_->PendingAnswers(), 0u);
        // The plan shows what is stored, and closing asks nothing.
        EXPECT_EQ(d.GetDlgItemText(PlanDlg::IDC_REMARKS), "提前");
        // After the refusal the typed texts 推迟 and 本站 are gone and the other workstation's values
        // are shown. The user has to enter the change again on top of them.
        EXPECT_EQ(grid(d).GetItemText(1, 6), "另一工作站");
        EXPECT_FALSE(d.SummaryModified());
        EXPECT_FALSE(d.TasksModified());
    });
    EXPECT_EQ(row("SELECT remarks FROM plan_summary WHERE id = 1 AND dpid = 2", 1), std::vector<std::string>{"提前"});
    EXPECT_EQ(row("SELECT remarks FROM plan_details WHERE id = 1 AND dpid = 2", 1),
              std::vector<std::string>{"另一工作站"});
}

// Another workstation changed only the tasks: the one save of the summary
// and the tasks stores nothing of either, and says so in one box, whether
// the summary was to be changed or added.
TEST_P(PlanDlgTest, ASaveOverAnotherWorkstationsChangeOfTheTasksStoresNoneOfIt) {
    task(2, "初设", "2026-01-05", "2026-02-01");
    // The two cases take different ways through the save: with a stored summary its row is
    // updated, without one a row is added. Neither may remain when the task part is refused.
    const struct {
        bool summaryStored;
    } cases[] = {{true}, {false}};
    for (const auto& c : cases) {
        // Brings the tables back to the same state before each case, since the previous pass left
        // the other workstation's remark in the task.
        exec("DELETE FROM plan_summary");
        exec("UPDATE plan_details SET remarks = '' WHERE id = 1 AND dpid = 2");
        if (c.summaryStored)
            exec("INSERT INTO plan_summary (id, dpid, technique, quality_goal, examinator, remarks, notify_date) "
                 "VALUES (1, 2, '|超常规', '优良', '张总', '按期', 5)");
        open(40, [&](PlanDlg& d) {
            ASSERT_EQ(d.CurrentPhase(), 2);
            // Only the task is changed here, so the summary alone would have been accepted. That
            // makes the test show that both parts succeed or fail together.
            exec("UPDATE plan_details SET remarks = '另一工作站' WHERE id = 1 AND dpid = 2");
            d.Item<ui::Edit>(PlanDlg::IDC_REMARKS)->UserType("推迟");
            ASSERT_TRUE(grid(d).UserEdit(1, 6, "本站"));
            driver_->ClearMessages();
            // One answer more than expected is queued. Should a second box appear it is answered
            // and shows up in the message list, and the unused answer is removed at the end of the
            // body.
            ok(2);
            ASSERT_TRUE(d.PressButton(PlanDlg::IDC_SAVE_PLAN));
            EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{helm::kRecordChanged}) << c.summaryStored;
            // The plan shows what is stored: nothing is left unsaved.
            EXPECT_EQ(d.GetDlgItemText(PlanDlg::IDC_REMARKS), c.summaryStored ? "按期" : "");
            EXPECT_EQ(grid(d).GetItemText(1, 6), "另一工作站");
            EXPECT_FALSE(d.SummaryModified());
            EXPECT_FALSE(d.TasksModified());
            driver_->ClearAnswers();
        });
        // Ends the running program before the tables are read and before the next case starts it
        // again through open().
        stop();
        if (c.summaryStored)
            EXPECT_EQ(row("SELECT remarks FROM plan_summary WHERE id = 1 AND dpid = 2", 1), std::vector<std::string>{"按期"});
        else
            EXPECT_EQ(count("plan_summary"), 0);
        EXPECT_EQ(row("SELECT remarks FROM plan_details WHERE id = 1 AND dpid = 2", 1),
                  std::vector<std::string>{"另一工作站"});
    }
}

// Takes the two ways out of the question on a phase change: No throws the change away and goes on,
// Yes goes on only if the save succeeds.
TEST_P(PlanDlgTest, PhaseChangeWithChangesAsksAndKeepsTheOldPhaseWhenTheSaveFails) {
    task(1, "方案", "2026-03-01", "2026-03-10");
    open(40, [&](PlanDlg& d) {
        auto& g = grid(d);
        // No: the change is dropped and the new phase loads.
        ASSERT_TRUE(g.UserEdit(1, 1, "方案改"));
        // The answer is queued before the selection, as the question comes up while the selection
        // is being handled.
        driver_->Answer(ui::IDNO);
        ASSERT_TRUE(phases(d).UserSelect(1));
        EXPECT_EQ(driver_->MessageTexts().back(), "工程数据已修改! 是否进行保存?");
        // List index 1 is phase 2. It has no tasks, so the grid is left with its header row only.
        EXPECT_EQ(d.CurrentPhase(), 2);
        EXPECT_FALSE(d.TasksModified());
        EXPECT_EQ(g.GetRowCount(), 1);
        // Back on the first phase nothing of the change was kept.
        ASSERT_TRUE(phases(d).UserSelect(0));
        EXPECT_EQ(names(d), (std::vector<std::string>{"方案"}));
        // Yes with a task list that fails its check: the old phase stays.
        ASSERT_TRUE(g.UserEdit(1, 3, ""));
        // Two boxes follow one another: Yes to the question, then OK to the message that row 1 has
        // no date. The emptied cell in column 3 is the end date, which a task must have, while a
        // start may be missing.
        driver_->Answers({ui::IDYES, ui::IDOK});
        ASSERT_TRUE(phases(d).UserSelect(2));
        EXPECT_TRUE(shown("第1行的日期不能为空!"));
        // The user picked index 2, but the list has to go back to index 0. Otherwise it would show
        // one phase while the grid holds the unsaved tasks of another.
        EXPECT_EQ(phases(d).GetCurSel(), 0);
        EXPECT_EQ(d.CurrentPhase(), 1);
        EXPECT_TRUE(d.TasksModified());
        // The tasks are still marked as changed at this point. Ending the dialog directly closes
        // it without the question.
        d.EndDialog(ui::IDCANCEL);
    });
    // The task still has the period 0 that task() gave it, along with its old name and end date,
    // so neither attempt wrote to the table.
    EXPECT_EQ(stored(1), (Rows{{"方案", "2026-3-1", "2026-3-10", "0", "", "", ""}}));
}

// The notify days are a count of 1 to 365: anything else keeps the stored
// summary and names the range; a count in it is stored.
TEST_P(PlanDlgTest, NotifyDaysOutsideTheirRangeKeepTheStoredSummary) {
    task(1, "方案", "2026-03-01", "2026-03-10");
    exec("INSERT INTO plan_summary (id, dpid, technique, notify_date) VALUES (1, 1, '', 3)");
    // 0 and 366 lie just outside the range and name it. 99999999999 doesn't fit a 32-bit integer
    // and "" is no number, so both get the other text. The accepted 30 has to stay last, because
    // the rows before it expect the stored 3 to be unchanged.
    const struct {
        const char* typed;
        const char* message;
        int stored;
    } cases[] = {
        {"0", "请输入一个介于 1 和 365 之间的整数。", 3},
        {"366", "请输入一个介于 1 和 365 之间的整数。", 3},
        {"99999999999", "请输入一个整数。", 3},
        {"", "请输入一个整数。", 3},
        {"30", "\"方案设计\" 项目角色数据已保存!", 30},
    };
    open(40, [&](PlanDlg& d) {
        for (const auto& c : cases) {
            d.SetDlgItemText(PlanDlg::IDC_NOTIFY, c.typed);
            driver_->ClearMessages();
            // Two answers are queued so that a further box in any of the cases couldn't wait for
            // one. The check looks for the expected text among what was shown.
            ok(2);
            ASSERT_TRUE(d.PressButton(PlanDlg::IDC_SAVE_PLAN)) << c.typed;
            EXPECT_TRUE(shown(c.message)) << c.typed;
            EXPECT_EQ(column("SELECT notify_date FROM plan_summary WHERE id = 1 AND dpid = 1"),
                      std::vector<std::string>{std::to_string(c.stored)}) << c.typed;
        }
        d.EndDialog(ui::IDCANCEL);
    });
}

// Deleting acts on the tables at once, not at the next save. Afterwards no phase is current, and a
// save has no phase to write to until the user chooses one.
TEST_P(PlanDlgTest, DeletedPhasePlanStoresNothingUntilAPhaseIsChosen) {
    task(1, "方案", "2026-03-01", "2026-03-10");
    exec("INSERT INTO plan_summary (id, dpid, technique, notify_date) VALUES (1, 1, '', 3)");
    open(40, [&](PlanDlg& d) {
        driver_->Answer(ui::IDYES);
        ASSERT_TRUE(d.PressButton(PlanDlg::IDC_DELETE_PLAN));
        EXPECT_EQ(driver_->Messages().back().text, "确定要删除本工程计划数据?");
        // The second button is the default, so pressing Enter without reading doesn't confirm the
        // deletion.
        EXPECT_EQ(driver_->Messages().back().flags & ui::MB_DEFBUTTON2, ui::MB_DEFBUTTON2);
        // The value -1 stands for no phase, in the dialog as well as in the list's selection.
        EXPECT_EQ(d.CurrentPhase(), -1);
        EXPECT_EQ(phases(d).GetCurSel(), -1);
        EXPECT_EQ(count("plan_details"), 0);
        EXPECT_EQ(count("plan_summary"), 0);
        // Rows can still be added without a phase. The save has to refuse them, which the empty
        // tables after closing confirm.
        ASSERT_TRUE(d.PressButton(PlanDlg::IDC_ADD));
        grid(d).SetItemText(1, 1, "孤行");
        driver_->ClearMessages();
        ok();
        ASSERT_TRUE(d.PressButton(PlanDlg::IDC_SAVE_PLAN));
        EXPECT_EQ(driver_->MessageTexts(), (std::vector<std::string>{"请选择一个设计阶段!"}));
    });
    EXPECT_EQ(count("plan_details"), 0);
    EXPECT_EQ(count("plan_summary"), 0);
}

TEST_P(PlanDlgTest, WithoutThePlanRightNothingCanBeStored) {
    task(1, "方案", "2026-03-01", "2026-03-10");
    // User 41 can open the plan and read it. Fields and buttons that change it are disabled, and
    // the grid refuses edits on its own account as well.
    open(41, [&](PlanDlg& d) {
        for (int id : std::vector<int>{PlanDlg::IDC_SAVE_PLAN, PlanDlg::IDC_DELETE_PLAN, PlanDlg::IDC_ADD, PlanDlg::IDC_DELETE_TASK, PlanDlg::IDC_UP,
                       PlanDlg::IDC_DOWN, PlanDlg::IDC_REMARKS, PlanDlg::IDC_EXAMINATOR, PlanDlg::IDC_QUALITY, PlanDlg::IDC_NOTIFY, 1346,
                       1347, 1348, 1349})
            EXPECT_FALSE(d.GetDlgItem(id)->IsWindowEnabled()) << id;
        // The template buttons stay enabled because neither writes to the plan tables: one exports
        // to a file, the other only fills the grid.
        for (int id : {PlanDlg::IDC_SAVE_TEMPLATE, PlanDlg::IDC_LOAD_TEMPLATE})
            EXPECT_TRUE(d.GetDlgItem(id)->IsWindowEnabled()) << id;
        EXPECT_FALSE(grid(d).IsEditable());
        EXPECT_FALSE(grid(d).UserEdit(1, 1, "改"));
        ASSERT_TRUE(grid(d).UserClick(1, 2));  // no picker opens
        EXPECT_EQ(names(d), (std::vector<std::string>{"方案"}));
        EXPECT_FALSE(d.TasksModified());
    });
    // The click on the date cell is accepted but must open nothing, so the record of dialogs
    // opened is searched for a date picker.
    for (const auto& rec : driver_->Dialogs()) EXPECT_NE(rec.className, "CDatePickerDlg");
}

// A second press of the add button finds the empty row of the first and adds no other. Rows
// without a name therefore can't pile up.
TEST_P(PlanDlgTest, AddTwiceLeavesOneEmptyRowAndDeleteAsks) {
    task(1, "方案", "2026-03-01", "2026-03-10");
    open(40, [&](PlanDlg& d) {
        ASSERT_TRUE(d.PressButton(PlanDlg::IDC_ADD));
        ASSERT_TRUE(d.PressButton(PlanDlg::IDC_ADD));
        EXPECT_EQ(names(d), (std::vector<std::string>{"方案", ""}));
        driver_->ClearMessages();
        ok();
        // No row has been chosen yet, as adding one doesn't select it. The button then only tells
        // the user and deletes nothing.
        ASSERT_TRUE(d.PressButton(PlanDlg::IDC_DELETE_TASK));
        EXPECT_EQ(driver_->MessageTexts(), (std::vector<std::string>{"您没有选中任何行!"}));
        // A click on the number column selects the row without opening a picker or an editor. The
        // question then names it by its number, 1.
        ASSERT_TRUE(grid(d).UserClick(1, 0));
        driver_->Answer(ui::IDYES);
        ASSERT_TRUE(d.PressButton(PlanDlg::IDC_DELETE_TASK));
        EXPECT_EQ(driver_->MessageTexts().back(), "您确定要删除第1栏的数据?");
        EXPECT_EQ(names(d), (std::vector<std::string>{""}));
        // The row is gone from the grid only. The change is marked so that a save can carry it
        // out, and the table still holds the task after the dialog is cancelled.
        EXPECT_TRUE(d.TasksModified());
        d.EndDialog(ui::IDCANCEL);
    });
    EXPECT_EQ(count("plan_details"), 1);  // nothing stored before a save
}

// Unlike an edit or a delete, a move writes the tasks straight away. Edits made before it are
// stored along with it, and so is the summary.
TEST_P(PlanDlgTest, AMoveStoresThePlanAtOnce) {
    task(1, "甲", "2026-03-01", "2026-03-10");
    task(1, "乙", "2026-03-05", "2026-03-20");
    open(40, [&](PlanDlg& d) {
        auto& g = grid(d);
        driver_->ClearMessages();
        ok();
        ASSERT_TRUE(d.PressButton(PlanDlg::IDC_UP));
        EXPECT_EQ(driver_->MessageTexts(), (std::vector<std::string>{"你还没有选中一行!"}));
        EXPECT_EQ(driver_->Messages().back().caption, ui::AppName());
        // The starting order is read from the grid and not assumed, so the expected order after
        // the move is simply these two names exchanged.
        const auto before = names(d);
        ASSERT_EQ(before.size(), 2u);
        // The edit is made before the move to show that it travels with its row: the remark has to
        // be found under before[1], the task that moved up.
        ASSERT_TRUE(g.UserEdit(2, 6, "改过"));
        ASSERT_TRUE(g.UserClick(2, 0));
        ok();  // the summary's stored
        ASSERT_TRUE(d.PressButton(PlanDlg::IDC_UP));
        EXPECT_EQ(names(d), (std::vector<std::string>{before[1], before[0]}));
        // The numbers in column 0 belong to the positions and are counted anew. They don't move
        // with the tasks.
        EXPECT_EQ(g.GetItemText(1, 0), "1");
        EXPECT_EQ(g.GetItemText(2, 0), "2");
        // The selection follows the moved task to row 1, so a further press would act on the same
        // task.
        EXPECT_EQ(d.CurrentCell(), (ui::CellID{1, 0}));
        EXPECT_FALSE(d.TasksModified());
        EXPECT_EQ(column("SELECT remarks FROM plan_details WHERE design_task = ?", {before[1]}),
                  (std::vector<std::string>{"改过"}));
        // No summary was stored before and none was typed. The row is there because the move runs
        // the save of the whole phase.
        EXPECT_EQ(count("plan_summary", "id = 1 AND dpid = 1"), 1);
        // Moving down from the last row does nothing.
        ASSERT_TRUE(g.UserClick(2, 0));
        // No answer is queued here, as a move past the last row is expected to pass without a box.
        ASSERT_TRUE(d.PressButton(PlanDlg::IDC_DOWN));
        EXPECT_EQ(names(d), (std::vector<std::string>{before[1], before[0]}));
    });
}

// A store that fails keeps the earlier plan, tells the user and leaves the
// change marked: the task save, a move and the summary.
TEST_P(PlanDlgTest, FailedStoresKeepTheEarlierPlanAndSaySo) {
    task(1, "甲", "2026-03-01", "2026-03-10");
    task(1, "乙", "2026-03-05", "2026-03-20");
    // Makes the database refuse one of the two tasks. The save fails although both are already
    // stored, which shows that it writes the tasks anew with INSERT. The other task may have been
    // written before the failure, so only undoing the whole save keeps the earlier plan.
    catalog().refuse("zt_no_boom", "INSERT", "plan_details", "new.design_task = '乙'");
    open(40, [&](PlanDlg& d) {
        auto& g = grid(d);
        ASSERT_TRUE(g.UserEdit(1, 6, "改过"));
        driver_->ClearMessages();
        ok(2);
        ASSERT_TRUE(d.PressButton(PlanDlg::IDC_SAVE_PLAN));
        // One box, and the summary of the same save is not stored either.
        EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{"工作任务保存失败! 原有的计划数据未被改动。"});
        // The summary would have been accepted by itself. It must be missing because it belongs to
        // the same save as the refused tasks.
        EXPECT_EQ(count("plan_summary"), 0);
        driver_->ClearAnswers();
        // The mark has to survive the failure, or closing the dialog would drop the edit without
        // asking.
        EXPECT_TRUE(d.TasksModified());
        ASSERT_TRUE(g.UserClick(2, 0));
        driver_->ClearMessages();
        ok(2);
        ASSERT_TRUE(d.PressButton(PlanDlg::IDC_UP));
        EXPECT_TRUE(shown("工作任务保存失败! 原有的计划数据未被改动。"));
        EXPECT_TRUE(d.TasksModified());
        d.EndDialog(ui::IDCANCEL);
    });
    // Both tasks are still there with empty remarks: neither the removal of the old rows nor the
    // edit 改过 was kept.
    EXPECT_EQ(stored(1), (Rows{{"乙", "2026-3-5", "2026-3-20", "0", "", "", ""},
                               {"甲", "2026-3-1", "2026-3-10", "0", "", "", ""}}));
    // Stops the program before the trigger is taken off and the tables are prepared for the second
    // half, where the summary is what fails.
    stop();
    catalog().dropTrigger("zt_no_boom", "plan_details");
    exec("DELETE FROM plan_summary");
    // No condition is given this time, so any new summary row is refused. The plan has none
    // stored, which means that the save has to add one and runs into the trigger.
    catalog().refuse("zt_no_summary", "INSERT", "plan_summary");
    open(40, [&](PlanDlg& d) {
        d.Item<ui::Edit>(PlanDlg::IDC_QUALITY)->UserType("优良");
        driver_->ClearMessages();
        ok();
        ASSERT_TRUE(d.PressButton(PlanDlg::IDC_SAVE_PLAN));
        EXPECT_TRUE(shown("\"方案设计\" 项目角色数据保存失败!"));
        // The success text must not appear as well: one save may report failure or success, never
        // both.
        EXPECT_FALSE(shown("\"方案设计\" 项目角色数据已保存!"));
        EXPECT_TRUE(d.SummaryModified());
        d.EndDialog(ui::IDCANCEL);
    });
    EXPECT_EQ(count("plan_summary"), 0);
}

TEST_P(PlanDlgTest, ClosingWithChangesAsks) {
    // Escape offers Yes, No and Cancel, Enter only Yes and No, so there is no case of Enter with
    // Cancel. The field ends tells whether the dialog closes, and stored how many tasks the table
    // holds afterwards.
    struct Case {
        bool enter;
        int answer;
        bool ends;
        int stored;
    } cases[] = {{false, ui::IDCANCEL, false, 0}, {false, ui::IDNO, true, 0}, {false, ui::IDYES, true, 1},
                 {true, ui::IDNO, true, 0}, {true, ui::IDYES, true, 1}};
    for (const Case& c : cases) {
        exec("DELETE FROM plan_details");
        // The question is read as the first message further down, so messages of the previous case
        // have to be gone before the dialog opens.
        driver_->ClearMessages();
        open(40, [&](PlanDlg& d) {
            ASSERT_TRUE(d.PressButton(PlanDlg::IDC_ADD));
            ASSERT_TRUE(grid(d).UserEdit(1, 1, "方案"));
            driver_->Answer(c.answer);
            // Only Yes leads to a save, and that save shows a box of its own. With the other
            // answers this OK would stay queued and be taken by the next case.
            if (c.answer == ui::IDYES) ok();
            if (c.enter) d.PressEnter();
            else d.PressEscape();
            ASSERT_FALSE(driver_->Messages().empty());
            EXPECT_EQ(driver_->Messages()[0].text, "工程数据已修改! 是否进行保存?");
            EXPECT_EQ(driver_->Messages()[0].buttons(), c.enter ? ui::MB_YESNO : ui::MB_YESNOCANCEL);
            EXPECT_EQ(d.isEnded(), c.ends) << c.enter << " " << c.answer;
            // After Cancel the dialog is still open with its change, and it is closed here without
            // asking again.
            if (!d.isEnded()) d.EndDialog(ui::IDCANCEL);
        });
        stop();
        EXPECT_EQ(count("plan_details"), c.stored) << c.enter << " " << c.answer;
    }
}

// Leaders chosen with the picker keep their ids while the dialog is open, so
// two users of one first name stay apart; typed names are looked up, and a
// name without a user is not preset.
TEST_P(PlanDlgTest, PickedLeadersKeepTheirIds) {
    // Gives user 43 the same name as user 42. Looked up by name alone, 赵工 leads to 42, so a preset
    // of 43 proves that the id chosen in the picker was kept.
    addUser(43, "struct2", "pw", "赵工", {1});
    task(1, "方案", "", "2026-03-10");
    // The stored leaders are names without ids. 李工 can be looked up as user 40, while the other
    // name has no user and must be missing from the first preset.
    exec("UPDATE plan_details SET task_leader = '李工,无此人'");
    open(40, [&](PlanDlg& d) {
        auto& g = grid(d);
        std::vector<int> preset;
        // Queues one run of the user picker and then clicks the leader cell to start it. It notes
        // who was preset, takes everyone out and adds the given users. The list users is captured
        // by value, preset by reference so that the caller can read it afterwards.
        auto choose = [&](std::vector<int> users) {
            preset.clear();
            driver_->QueueDialog("CSelectUserDlg", [&preset, users](ui::Dialog& p) {
                p.PressButton(seldlg::IDC_RANGE_ALL);
                auto* chosen = p.Item<ui::ListBox>(seldlg::IDC_CHOSEN);
                auto* candidates = p.Item<ui::ListBox>(seldlg::IDC_CANDIDATES);
                // The preset ids have to be read before the button that removes everyone is
                // pressed, as that empties this list.
                for (int i = 0; i < chosen->GetCount(); ++i) preset.push_back(int(chosen->GetItemData(i)));
                p.PressButton(seldlg::IDC_REMOVE_ALL);
                for (int id : users)
                    for (int i = 0; i < candidates->GetCount(); ++i)
                        if (candidates->GetItemData(i) == id) candidates->UserSelect(i);
                p.PressButton(seldlg::IDC_ADD);
                p.PressButton(ui::IDOK);
            });
            ASSERT_TRUE(g.UserClick(1, 5));
        };
        choose({43});
        EXPECT_EQ(preset, (std::vector<int>{40}));
        EXPECT_EQ(g.GetItemText(1, 5), "赵工");
        EXPECT_TRUE(d.TasksModified());
        choose({43, 40});
        EXPECT_EQ(preset, (std::vector<int>{43}));  // not 42, the first 赵工 by id
        // The users were given as 43 and then 40, but the cell names 李工 first. The order comes
        // from the picker's list and not from the call.
        EXPECT_EQ(g.GetItemText(1, 5), "李工,赵工");
        choose({});
        EXPECT_EQ(preset, (std::vector<int>{40, 43}));
        EXPECT_EQ(g.GetItemText(1, 5), "");

        // With no date in either cell the calendar opens on today.
        g.SetItemText(1, 3, "");
        win::DateTime shown;
        QPoint at;
        // Reads the day and the position the picker opened with and cancels it, so that the cell
        // stays empty.
        driver_->QueueDialog("CDatePickerDlg", [&shown, &at](ui::Dialog& p) {
            p.Item<ui::MonthCalCtrl>(1451)->GetCurSel(shown);
            at = p.widget()->pos();
            p.EndDialog(ui::IDCANCEL);
        });
        ASSERT_TRUE(g.UserClick(1, 2));
        // It opens over the cell: the cell's corner on the screen.
        QPoint cell = g.widget()->mapToGlobal(QPoint(0, 0));
        // The cell is at row 1, column 2. Its corner lies right of columns 0 and 1 and below the
        // header, hence two widths and one row height.
        cell += QPoint(g.GetColumnWidth(0) + g.GetColumnWidth(1), g.GetRowHeight(0));
        EXPECT_EQ(at, cell);
        const win::DateTime now = win::DateTime::Now();
        // The calendar gives a day without a time, so today is compared with its time parts set to
        // 0.
        EXPECT_EQ(shown, (win::DateTime{now.year, now.month, now.day, 0, 0, 0, 0}));
        d.EndDialog(ui::IDCANCEL);
    });
}

TEST_P(PlanDlgTest, AFailedPhaseDeleteKeepsTheWholePlan) {
    task(1, "方案", "2026-03-01", "2026-03-10");
    exec("INSERT INTO plan_summary (id, dpid, technique, notify_date) VALUES (1, 1, '', 3)");
    // The refusal hits the tasks only. Should the summary be deleted first, that has to be undone,
    // since the plan must be left with both or with neither.
    catalog().refuse("zt_keep_tasks", "DELETE", "plan_details");
    open(40, [&](PlanDlg& d) {
        // The first answer confirms the deletion, the second closes the box that reports the
        // failure. After it the phase stays 1 instead of turning to -1.
        driver_->Answers({ui::IDYES, ui::IDOK});
        ASSERT_TRUE(d.PressButton(PlanDlg::IDC_DELETE_PLAN));
        EXPECT_EQ(driver_->MessageTexts().back(), "删除工程计划数据失败!");
        EXPECT_EQ(d.CurrentPhase(), 1);
        EXPECT_EQ(names(d), (std::vector<std::string>{"方案"}));
    });
    EXPECT_EQ(count("plan_summary"), 1);
    EXPECT_EQ(count("plan_details"), 1);
}

// ---- the chart ----

// The chart area given a width, and the phase loaded again so that the
// chart is built for it.
void widenChart(CProjectPlanDlg& d, int width) {
    ui::Wnd* area = d.GetDlgItem(PlanDlg::IDC_CHART);
    // GetWindowRect gives screen coordinates and MoveWindow takes those of the dialog, so the
    // rectangle is converted in between. Only the right edge is then changed.
    ui::Rect r = area->GetWindowRect();
    d.ScreenToClient(r);
    area->MoveWindow({r.left, r.top, r.left + width, r.bottom});
    // A double click on the phase already selected loads it again without changing the phase.
    d.Item<ui::ListBox>(PlanDlg::IDC_PHASES)->UserDoubleClick(d.Item<ui::ListBox>(PlanDlg::IDC_PHASES)->GetCurSel());
}

// The splitter gives the chart area more width: the days newly in sight
// carry their bars at once, without a scroll step or a reload.
TEST_P(PlanDlgTest, AChartWidenedByTheSplitterDrawsTheNewDaysAtOnce) {
    task(1, "甲", "2026-03-10", "2026-03-20");
    open(40, [&](PlanDlg& d) {
        widenChart(d, 220);
        ASSERT_NE(d.Chart(), nullptr);
        // The chart starts two days before the task, on 8 March. At 220 pixels ten days are in
        // sight, 8 to 17 March.
        EXPECT_EQ(d.Chart()->m_dateEnd, (win::DateTime{2026, 3, 17}));
        ui::Wnd* area = d.GetDlgItem(PlanDlg::IDC_CHART);
        ui::Rect r = area->GetWindowRect();
        d.ScreenToClient(r);
        // Only the area is moved this time, without the reload that widenChart adds. The new range
        // has to come from the change of size alone.
        area->MoveWindow({r.left, r.top, r.left + 500, r.bottom});
        ASSERT_NE(d.Chart(), nullptr);
        EXPECT_EQ(d.ScrollLimit(), 0);
        EXPECT_EQ(d.Chart()->m_dateStart, (win::DateTime{2026, 3, 8}));
        // With enough width the range runs to the latest end plus seven days, 20 to 27 March, and
        // nothing is left to scroll.
        EXPECT_EQ(d.Chart()->m_dateEnd, (win::DateTime{2026, 3, 27}));
    });
}

TEST_P(PlanDlgTest, ChartRangeFitsTheAreaAndScrollsByTheOffset) {
    task(1, "甲", "2026-03-10", "2026-03-20");
    task(1, "乙", "", "2026-03-12");
    open(40, [&](PlanDlg& d) {
        // All days fit: earliest start - 2 to latest end + 7, and both ends told.
        widenChart(d, 500);
        ASSERT_NE(d.Chart(), nullptr);
        EXPECT_EQ(d.ScrollLimit(), 0);
        EXPECT_EQ(d.Chart()->m_dateStart, (win::DateTime{2026, 3, 8}));
        EXPECT_EQ(d.Chart()->m_dateEnd, (win::DateTime{2026, 3, 27}));
        auto& bar = *d.Item<CScrollBarCtrl>(PlanDlg::IDC_CHART_SCROLL);
        driver_->ClearMessages();
        // One answer for each of the four scroll steps below. With a scroll limit of 0 the chart
        // is at both ends at once, so a step either way brings up its message.
        ok(4);
        bar.UserScroll(SB_LINELEFT);
        bar.UserScroll(SB_LINERIGHT);
        bar.UserScroll(SB_PAGELEFT);
        bar.UserScroll(SB_PAGERIGHT);
        EXPECT_EQ(driver_->MessageTexts(), (std::vector<std::string>{"图表已到最左端!", "图表已到最右端!",
                                                                      "图表已到最左端!", "图表已到最右端!"}));
        // A task without a start is a bar of its end day only.
        for (const auto& s : d.Chart()->m_seriesList)
            if (s->GetLabel() == "方案设计-乙") {
                EXPECT_EQ(s->GetStartTime(0), s->GetEndTime(0));
            }

        // 220 pixels hold 10 days: 19 days give a scroll range of 10.
        widenChart(d, 220);
        // The whole range of 8 to 27 March is 20 days with both ends counted. Ten are in sight, so
        // ten remain to be scrolled.
        EXPECT_EQ(d.ScrollLimit(), 10);
        EXPECT_EQ(d.Chart()->m_dateStart, (win::DateTime{2026, 3, 8}));
        EXPECT_EQ(d.Chart()->m_dateEnd, (win::DateTime{2026, 3, 17}));
        int low = 0, high = 0;
        bar.GetScrollRange(low, high);
        EXPECT_EQ(high, 10);
        driver_->ClearMessages();
        bar.UserScroll(SB_LINERIGHT);
        EXPECT_EQ(d.ScrollOffset(), 1);
        EXPECT_EQ(bar.GetScrollPos(), 1);
        EXPECT_EQ(d.Chart()->m_dateStart, (win::DateTime{2026, 3, 9}));
        // After a scroll the range is the full one moved by the offset: 8 to 27 March becomes 9 to
        // 28. It isn't the ten days in sight moved by one, which would end on 18 March.
        EXPECT_EQ(d.Chart()->m_dateEnd, (win::DateTime{2026, 3, 28}));
        bar.UserScroll(SB_PAGERIGHT);
        // A page is five days: from offset 1 to offset 6.
        EXPECT_EQ(d.ScrollOffset(), 6);
        bar.UserScroll(SB_THUMBTRACK, 40);  // kept inside the range
        EXPECT_EQ(d.ScrollOffset(), 10);
        // None of these steps began at an end of the range, so no message is due, not even for the
        // position 40 that was cut back to 10.
        EXPECT_TRUE(driver_->MessageTexts().empty());
        // Painting draws what was kept: the range stays where it was scrolled.
        ui::RecordingDC dc(220, 240);
        // Painted twice to show that drawing leaves the state alone: the offset stays 10 and the
        // start stays 8 March plus 10, the 18th.
        d.PaintChart(dc);
        d.PaintChart(dc);
        EXPECT_EQ(d.ScrollOffset(), 10);
        EXPECT_EQ(d.Chart()->m_dateStart, (win::DateTime{2026, 3, 18}));
        EXPECT_FALSE(dc.CallsOf("Rectangle").empty());
        // A new size starts at the beginning again.
        d.widget()->resize(d.widget()->width() + 40, d.widget()->height());
        EXPECT_EQ(d.ScrollOffset(), 0);
        EXPECT_EQ(bar.GetScrollPos(), 0);
    });
}

TEST_P(PlanDlgTest, ClicksOnTheArrowWhileItsBoxIsOpenStackNoSecondBox) {
    task(1, "甲", "2026-03-10", "2026-03-20");
    open(40, [&](PlanDlg& d) {
        widenChart(d, 500);
        auto& bar = *d.Item<CScrollBarCtrl>(PlanDlg::IDC_CHART_SCROLL);
        driver_->ClearMessages();
        // The box's own event loop lets two more clicks reach the arrow.
        int clicks = 0;
        // The handler runs while the box is open and sends two more clicks to the same arrow. The
        // counter keeps it from doing so again if a click did open another box, which would
        // otherwise nest without end.
        driver_->OnMessage([&](const ui::MessageRecord&) {
            if (clicks++ > 0) return;
            bar.UserScroll(SB_LINELEFT);
            bar.UserScroll(SB_LINELEFT);
        });
        // A single answer is queued because a single box is allowed. The two inner clicks have to
        // be dropped without asking for one.
        ok(1);
        bar.UserScroll(SB_LINELEFT);
        // The handler holds references to clicks and bar, which end with this body, so it is taken
        // off before they go.
        driver_->OnMessage(nullptr);
        ASSERT_EQ(driver_->Messages().size(), 1u);
        EXPECT_EQ(driver_->Messages()[0].text, "图表已到最左端!");
        // In front of the plan dialog, which its OK and Esc close.
        EXPECT_EQ(driver_->Messages()[0].owner, d.widget()->window());
        // The driver counts the two inner clicks as repeats of the open box and not as messages of
        // their own.
        EXPECT_EQ(driver_->Repeats().size(), 2u);
        EXPECT_EQ(d.ScrollOffset(), 0);
    });
}

// The arrow pressed with the mouse: the box takes the release, and the
// arrow must not go on repeating behind it.
TEST_P(PlanDlgTest, TheArrowsPressEndsWithItsBox) {
    task(1, "甲", "2026-03-10", "2026-03-20");
    open(40, [&](PlanDlg& d) {
        // More days than fit: the bar has a range, at its start.
        widenChart(d, 220);
        ASSERT_GT(d.ScrollLimit(), 0);
        CScrollBarCtrl& control = *d.Item<CScrollBarCtrl>(PlanDlg::IDC_CHART_SCROLL);
        // The press goes to the Qt scroll bar as a real mouse event, because holding the button is
        // what starts the repeating. UserScroll, used in the other tests, stands for a single
        // step.
        auto* bar = qobject_cast<QScrollBar*>(control.widget());
        ASSERT_NE(bar, nullptr);
        driver_->ClearMessages();
        ok(1);
        // The left arrow sits at the bar's start.
        const QPointF arrow(3, bar->height() / 2.0);
        QMouseEvent press(QEvent::MouseButtonPress, arrow, bar->mapToGlobal(arrow), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        // No release is sent afterwards, just as a user's release would go to the box and not to
        // the bar. The control has to end the repeat by itself.
        QApplication::sendEvent(bar, &press);
        EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{"图表已到最左端!"});
        EXPECT_FALSE(control.IsRepeating());
    });
}

TEST_P(PlanDlgTest, TheChartStartsAtTheGridsFirstVisibleTask) {
    // Fourteen tasks, named with two digits from 10 to 23, are more than the grid shows at once.
    // The start day is 1 + i % 9, which stays between 1 and 9 and so fits behind the written zero:
    // i = 9 gives day 1 again.
    for (int i = 0; i < 14; ++i)
        task(1, "任务" + std::to_string(10 + i), "2026-03-0" + std::to_string(1 + i % 9), "2026-03-20");
    open(40, [&](PlanDlg& d) {
        ASSERT_NE(d.Chart(), nullptr);
        EXPECT_EQ(d.Chart()->GetSeriesCount(), 14);
        // The position 100 only has to be far enough down. The next line checks that the grid
        // really scrolled, as otherwise the smaller series count would prove nothing.
        grid(d).SetScrollPos(100);
        ASSERT_GT(grid(d).GetScrollPos(), 0);
        // The handler is called here directly after the position was set in code. It builds the
        // chart again from the first task in sight, and so fewer than 14 series remain.
        d.OnVScroll();
        ASSERT_NE(d.Chart(), nullptr);
        EXPECT_LT(d.Chart()->GetSeriesCount(), 14);
        EXPECT_GT(d.Chart()->GetSeriesCount(), 0);
        grid(d).SetScrollPos(0);
        d.OnVScroll();
        EXPECT_EQ(d.Chart()->GetSeriesCount(), 14);
    });
}

TEST_P(PlanDlgTest, APhaseWithoutTasksLeavesTheChartWhite) {
    // The task lies in phase 2, so the dialog opens with a chart. Going to the empty phase 1 then
    // has to remove an existing chart, not merely fail to build one.
    task(2, "初设", "2026-01-05", "2026-02-01");
    open(40, [&](PlanDlg& d) {
        ASSERT_NE(d.Chart(), nullptr);
        ASSERT_TRUE(phases(d).UserSelect(0));
        EXPECT_EQ(d.Chart(), nullptr);
        ui::RecordingDC dc(300, 200);
        d.PaintChart(dc);
        // Exactly one drawing call, the white fill: neither axes nor bars of the previous phase
        // may be drawn.
        ASSERT_EQ(dc.Calls().size(), 1u);
        EXPECT_EQ(dc.Calls()[0].op, "FillRect");
        EXPECT_EQ(dc.Calls()[0].brush.color, ui::RGB(255, 255, 255));
    });
}

TEST_P(PlanDlgTest, ABadYearIsToldOnceAndItsTaskIsNotCharted) {
    task(1, "甲", "2026-03-10", "2026-03-20");
    task(1, "远", "2026-03-10", "2040-01-01");
    // The messages are copied after both paints and before the dialog closes, so that the
    // comparison covers the time it was open and nothing later.
    std::vector<std::string> whileOpen;
    // The message appears while the dialog is loading its tasks, before the body runs, so its
    // answer has to be queued before open().
    ok();
    open(40, [&](PlanDlg& d) {
        ASSERT_NE(d.Chart(), nullptr);
        // The task ending in 2040 is left out of the chart while the other one is still drawn. One
        // bad date doesn't cost the user the whole chart.
        ASSERT_EQ(d.Chart()->GetSeriesCount(), 1);
        EXPECT_EQ(d.Chart()->m_seriesList[0]->GetLabel(), "方案设计-甲");
        ui::RecordingDC dc(300, 200);
        d.PaintChart(dc);
        d.PaintChart(dc);
        whileOpen = driver_->MessageTexts();
    });
    EXPECT_EQ(whileOpen, (std::vector<std::string>{helm::kPlanYearMessage}));
    EXPECT_EQ(driver_->Messages()[0].icon(), ui::MB_ICONSTOP);
}

TEST_P(PlanDlgTest, TheMaximisedLayoutKeepsItsAnchors) {
    open(40, [&](PlanDlg& d) {
        // Gives a control's rectangle in the dialog's own coordinates, so that places before and
        // after the resize can be compared wherever the window stands on the screen.
        auto place = [&d](int id) {
            ui::Rect r = d.GetDlgItem(id)->GetWindowRect();
            d.ScreenToClient(r);
            return r;
        };
        const std::vector<int> ids{PlanDlg::IDC_SUMMARY_BOX, PlanDlg::IDC_REMARKS, PlanDlg::IDC_PHASES, PlanDlg::IDC_TASK_BOX,
                                   PlanDlg::IDC_GRID,        PlanDlg::IDC_SPLITTER, PlanDlg::IDC_CHART, PlanDlg::IDC_CHART_SCROLL,
                                   PlanDlg::IDC_ADD,         PlanDlg::IDC_SAVE_PLAN};
        std::vector<ui::Rect> before;
        // The places have to be noted before the resize, since the expected ones are worked out
        // from them.
        for (int id : ids) before.push_back(place(id));
        const int dx = 300, dy = 200;
        d.widget()->resize(d.widget()->width() + dx, d.widget()->height() + dy);
        // One entry for each id above, in the same order, telling how far each edge moves. The
        // grid with 0, 0, 0, dy only grows downwards, the chart with 0, 0, dx, dy grows both ways,
        // and the save button with dx, dy, dx, dy keeps its size and follows the corner. A new id
        // needs its entry at the same place.
        struct Moved {
            int left, top, right, bottom;
        } moved[] = {{0, 0, dx, 0},  {dx, 0, dx, 0},   {0, 0, 0, 0},   {0, 0, dx, dy},  {0, 0, 0, dy},
                     {0, 0, 0, dy},  {0, 0, dx, dy},   {0, dy, dx, dy}, {0, dy, 0, dy}, {dx, dy, dx, dy}};
        for (size_t i = 0; i < ids.size(); ++i) {
            const ui::Rect a = before[i], b = place(ids[i]);
            EXPECT_EQ(b, (ui::Rect{a.left + moved[i].left, a.top + moved[i].top, a.right + moved[i].right,
                                   a.bottom + moved[i].bottom}))
                << ids[i];
        }
    });
}

// ---- templates ----

// Cells holding line breaks (a task stored by another program, a pasted
// remark) go into the template one task per section: two rows read back as
// two tasks, each text on one line.
TEST_P(PlanDlgTest, ATemplateKeepsOneTaskPerRowWhateverItsCellsHold) {
    zt::TempDir dir;
    const std::string file = dir.file("plan.wst");
    // The second line of this name looks like a section heading of the template file. Written
    // unchanged, it would read back as a third task called 混入.
    task(1, "方案\n[Work3]\nDesign_Task=混入", "2026-03-02", "2026-03-12");
    task(1, "施工图", "", "2026-04-01");
    // Two line breaks with an empty line between them have to become one space, so that 第一行 第二行 is
    // read back.
    exec("UPDATE plan_details SET remarks = '第一行\r\n\r\n第二行' WHERE design_task = '施工图'");
    open(40, [&](PlanDlg& d) {
        ASSERT_EQ(grid(d).GetRowCount(), 3);
        driver_->QueueDialog("CFileDialog", [&](ui::Dialog& f) {
            dynamic_cast<ui::PathChooser&>(f).Choose(file);
            f.EndDialog(ui::IDOK);
        });
        ok();
        ASSERT_TRUE(d.PressButton(PlanDlg::IDC_SAVE_TEMPLATE));
        EXPECT_EQ(driver_->MessageTexts().back(), "模版导出操作成功！");
    });
    std::vector<helm::PlanTemplateTask> written;
    // The file is read with the program's own reader, so the test covers the way out and back and
    // not only the text written.
    ASSERT_TRUE(helm::ReadPlanTemplate(file, written));
    ASSERT_EQ(written.size(), 2u);
    std::vector<std::string> names{written[0].name, written[1].name};
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"方案 [Work3] Design_Task=混入", "施工图"}));
    for (const auto& t : written) {
        if (t.name == "施工图") {
            EXPECT_EQ(t.remarks, "第一行 第二行");
        }
    }
    const std::string text = zt::ReadFile(file);
    // Counts the brackets in the raw file: two headings and the one inside the folded name give 3.
    // A fourth would mean that a cell had opened a section of its own.
    EXPECT_EQ(std::count(text.begin(), text.end(), '['), 3) << text;  // two sections and the folded name
}

TEST_P(PlanDlgTest, TemplatesCarryTheTasksWithoutTheirDates) {
    zt::TempDir dir;
    const std::string file = dir.file("plan.wst");
    task(1, "方案", "2026-03-02", "2026-03-12");
    // Mixes names that exist with names that don't, in both columns. The file may carry them, and
    // it is the loading that has to drop the unknown ones.
    exec("UPDATE plan_details SET task_spec = '结构,无此专业', task_leader = '李工,无此人,赵工'");
    open(40, [&](PlanDlg& d) {
        driver_->QueueDialog("CFileDialog", [&](ui::Dialog& f) {
            auto& chooser = dynamic_cast<ui::FileSaveDialog&>(f);
            EXPECT_FALSE(chooser.initialDir.empty());
            chooser.Choose(file);
            f.EndDialog(ui::IDOK);
        });
        ok();
        ASSERT_TRUE(d.PressButton(PlanDlg::IDC_SAVE_TEMPLATE));
        EXPECT_EQ(driver_->MessageTexts().back(), "模版导出操作成功！");
    });
    std::vector<helm::PlanTemplateTask> written;
    ASSERT_TRUE(helm::ReadPlanTemplate(file, written));
    ASSERT_EQ(written.size(), 1u);
    // The table holds the period 0, so the 10 in the file was worked out from the dates, 2 to 12
    // March. It is the only trace of the dates in the template.
    EXPECT_EQ(written[0].period, 10);

    // Loading into another phase: unknown names dropped, ends counted from today.
    open(40, [&](PlanDlg& d) {
        ASSERT_TRUE(phases(d).UserSelect(1));
        driver_->QueueDialog("CFileDialog", [&](ui::Dialog& f) {
            dynamic_cast<ui::PathChooser&>(f).Choose(file);
            f.EndDialog(ui::IDOK);
        });
        // Yes answers the question that comes before the grid is filled, OK the box that follows
        // the loading.
        driver_->Answers({ui::IDYES, ui::IDOK});
        ASSERT_TRUE(d.PressButton(PlanDlg::IDC_LOAD_TEMPLATE));
        auto& g = grid(d);
        ASSERT_EQ(g.GetRowCount(), 2);
        EXPECT_EQ(g.GetItemText(1, 1), "方案");
        EXPECT_EQ(g.GetItemText(1, 2), "");
        win::DateTime end = win::DateTime::Now();
        // The day plus 10 may run past the end of the month. Going to time_t and back turns such a
        // date into a real one, for example 35 March into 4 April. Noon is used so that a clock
        // change can't shift the day.
        end = win::DateTime::FromTimeT(win::DateTime{end.year, end.month, end.day + 10, 12, 0, 0, 0}.ToTimeT());
        EXPECT_EQ(g.GetItemText(1, 3), helm::PlanDateText(end));
        EXPECT_EQ(g.GetItemText(1, 4), "结构");
        EXPECT_EQ(g.GetItemText(1, 5), "李工,赵工");
        // Loaded rows aren't marked as changed, yet the save button stores them all the same.
        // Until it is pressed the table has nothing for phase 2.
        EXPECT_FALSE(d.TasksModified());
        EXPECT_EQ(count("plan_details", "dpid = 2"), 0);  // stored only by a save
        ok();
        ASSERT_TRUE(d.PressButton(PlanDlg::IDC_SAVE_PLAN));
    });
    // The save went to phase 2, the phase chosen when the template was loaded, and not to the
    // phase it was exported from.
    EXPECT_EQ(stored(2).size(), 1u);

    // A missing file is told; a viewer may load but nothing is marked.
    open(41, [&](PlanDlg& d) {
        driver_->QueueDialog("CFileDialog", [&](ui::Dialog& f) {
            dynamic_cast<ui::PathChooser&>(f).Choose(dir.file("none.wst"));
            f.EndDialog(ui::IDOK);
        });
        ok();
        ASSERT_TRUE(d.PressButton(PlanDlg::IDC_LOAD_TEMPLATE));
        EXPECT_EQ(driver_->Messages().back().text, "模版文件不存在!!!");
        EXPECT_EQ(driver_->Messages().back().caption, "错误");
        driver_->QueueDialog("CFileDialog", [&](ui::Dialog& f) {
            dynamic_cast<ui::PathChooser&>(f).Choose(file);
            f.EndDialog(ui::IDOK);
        });
        driver_->Answers({ui::IDYES, ui::IDOK});
        ASSERT_TRUE(d.PressButton(PlanDlg::IDC_LOAD_TEMPLATE));
        EXPECT_EQ(grid(d).GetItemText(1, 1), "方案");
        // For user 41 the loaded rows are only shown. With nothing marked, closing the dialog
        // can't offer him a save.
        EXPECT_FALSE(d.TasksModified());
        EXPECT_FALSE(d.SummaryModified());
        // A Period past the plan's dates is refused before it is counted
        // onto today: the grid keeps its rows.
        std::ofstream(dir.file("far.wst"), std::ios::binary) << "[Work1]\nDesign_Task=远\nPeriod=2147483647\n";
        // Keeps the end date of the row now in the grid, so that the checks below can tell a
        // refused file from one that filled the grid with other dates.
        const std::string shown = grid(d).GetItemText(1, 3);
        driver_->QueueDialog("CFileDialog", [&](ui::Dialog& f) {
            dynamic_cast<ui::PathChooser&>(f).Choose(dir.file("far.wst"));
            f.EndDialog(ui::IDOK);
        });
        // The period in this file is the largest 32-bit integer, and adding it to today would
        // overflow. The file is turned down with a single box.
        ok();
        ASSERT_TRUE(d.PressButton(PlanDlg::IDC_LOAD_TEMPLATE));
        EXPECT_EQ(driver_->Messages().back().text, "无法载入模版文件!请重试");
        ASSERT_EQ(grid(d).GetRowCount(), 2);
        EXPECT_EQ(grid(d).GetItemText(1, 1), "方案");
        EXPECT_EQ(grid(d).GetItemText(1, 3), shown);
    });
}

// ---- a picture for a person to look at ----

TEST_P(PlanDlgTest, PictureOfATenTaskPlan) {
    // The picture needs a screen, so the test is skipped when the variable DISPLAY is missing or
    // empty.
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    ui::PinFonts();
    const char* names[] = {"方案构思", "总图布置", "建筑方案", "结构选型", "设备选型",
                           "方案评审", "效果图",   "方案修改", "报规文本", "方案报批"};
    // The starts are two days apart and the ends three, so the bars grow longer down the chart.
    // The last task runs from 19 to 31 March, and the literal days stay inside the month.
    for (int i = 0; i < 10; ++i) {
        const win::DateTime start{2026, 3, 1 + i * 2};
        const win::DateTime end{2026, 3, 4 + i * 3};
        exec("INSERT INTO plan_details (id, dpid, design_task, start_date, end_date, period, task_spec, task_leader, "
             "remarks) VALUES (1, 1, ?, ?, ?, 0, '建筑', '李工', '')",
             {names[i], start, end});
    }
    exec("INSERT INTO plan_summary (id, dpid, technique, quality_goal, examinator, remarks, notify_date) "
         "VALUES (1, 1, '|常规|外出考察', '优良工程', '张总', '按节点出图', 3)");
    // Declared outside the body so that it is still false, and the test fails, if the body stops
    // at its ASSERT before a picture is written.
    bool saved = false;
    open(40, [&](PlanDlg& d) {
        ASSERT_NE(d.Chart(), nullptr);
        EXPECT_EQ(d.Chart()->GetSeriesCount(), 10);
        saved = SaveDialogPicture(d, "plan_dialog", GetParam(), d.widget()->width(), d.widget()->height());
    });
    EXPECT_TRUE(saved);
}

// Creates the tests for the engines to be covered. Without this line the TEST_P bodies above would
// be compiled but have no parameter to run with.
ZT_INSTANTIATE_ENGINES(PlanDlgTest);

}  // namespace
}  // namespace ht
