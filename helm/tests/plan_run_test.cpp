// The project plan as a person meets it in the real program: a project chosen
// in the tree, its plan opened from the menu, a task added and named, and the
// plan saved into the database.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "program_run.h"
#include "win/datetime.h"

namespace ht {
namespace {

class PlanRunTest : public ProgramRunTest {
protected:
    void SetUp() override {
        ProgramRunTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        exec("INSERT INTO projects (id, name, prjnumber, organizer, pstatus) VALUES (1, 'Tower', 'T-1', 1, 0)");
        exec("INSERT INTO project_levels (ccode, pcode, name) VALUES (1, 0, 'Tower')");
    }
    // The newest shown window with the title besides the one given; 0 when
    // there is none.
    unsigned long newestBesides(const std::string& title, unsigned long besides) {
        std::string out;
        if (!display_->xdotool({"search", "--onlyvisible", "--name", title}, &out)) return 0;
        std::istringstream ids(out);
        unsigned long found = 0;
        for (unsigned long id; ids >> id;)
            if (id != besides) found = id;
        return found;
    }
};

TEST_P(PlanRunTest, AddATaskToAProjectsPlanAndSaveIt) {
    ASSERT_TRUE(startAsAdmin());

    // The project below the root of the tree, then 项目管理(&P) / 项目计划管理(&P).
    ASSERT_TRUE(display_->Keys({"Down", "alt+p", "p"}));
    const unsigned long plan = window("项目计划管理");
    ASSERT_TRUE(plan);
    // 增加, then the new row's name typed into its cell.
    ASSERT_TRUE(click(plan, 51, 497));
    ASSERT_TRUE(click(plan, 102, 265, true));
    ASSERT_TRUE(display_->Type("Scheme"));
    ASSERT_TRUE(display_->Keys({"Return"}));
    // 保存; the summary's message is confirmed.
    ASSERT_TRUE(click(plan, 739, 537));
    ASSERT_TRUE(rowsAppear("plan_summary", "id = 1 AND dpid = 1", 1)) << zt::ReadFile(log_);
    unsigned long box = 0;
    ASSERT_TRUE(zt::PollUntil([&] { return (box = newestBesides("项目计划管理", plan)) != 0; }, kWindowWait));
    ASSERT_TRUE(display_->Focus(box));
    ASSERT_TRUE(display_->Keys({"Return"}));
    ASSERT_TRUE(rowsAppear("plan_details", "id = 1 AND dpid = 1", 1)) << zt::ReadFile(log_);
    EXPECT_TRUE(zt::PollUntil([&] { return newestBesides("项目计划管理", plan) == 0; }, kWindowWait));
    EXPECT_TRUE(savePicture("plan_run"));

    const win::DateTime now = win::DateTime::Now();
    EXPECT_EQ(row("SELECT design_task, period, task_spec, task_leader FROM plan_details WHERE id = 1", 4),
              (std::vector<std::string>{"Scheme", "0", "", ""}));
    EXPECT_EQ(count("plan_details", "start_date IS NULL"), 1);
    const auto end = column("SELECT end_date FROM plan_details WHERE id = 1");
    ASSERT_EQ(end.size(), 1u);
    EXPECT_NE(end[0].find(std::to_string(now.year)), std::string::npos) << end[0];
}

ZT_INSTANTIATE_ENGINES(PlanRunTest);

}  // namespace
}  // namespace ht
