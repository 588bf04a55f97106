// The main frame: the update rule of every command, the placement kept
// between runs and the help contexts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>

#include "admin/system_settings.h"
#include "shell/helm_app.h"
#include "shell/main_frame.h"
#include "shell/resource.h"
#include "shell_fixture.h"
#include "ui/app.h"
#include "ui/help.h"

namespace ht {
namespace {

using helmapp::theApp;
using namespace helmapp;

// Checks the rules of one running frame for many users. Instead of a login for each of them,
// enabledFor swaps the user and project ids under the running program.
class FrameTest : public ShellTest {
protected:
    // The system manager starts the full menu with every item in place; the
    // rules are then asked for each user in turn.
    void startFull() {
        // ShowPaperSype at 0 would take ID_DRAWING_TYPE out of the menu, and the rule table below
        // expects that command to be enabled for some users.
        setSetting("AuditCenter", "1");
        setSetting("dbLink", "1");
        setSetting("ShowPaperSype", "1");
        storeUid(1);
        ASSERT_TRUE(start());
        ASSERT_EQ(theApp.GetMainFrame()->GetMenu().GetMenuItemCount(), 5);
    }
    // The rules are evaluated by UpdateCommandUI, so it has to run between the change of ids and
    // the question. Both ids stay set afterwards, and whatever is asked of the frame next still
    // answers for this user and project.
    bool enabledFor(int user, int project, int command) {
        helm::g_sysSettings.m_nUserId = user;
        theApp.m_nCurProjectId = project;
        helmapp::CMainFrame& f = *theApp.GetMainFrame();
        f.UpdateCommandUI();
        return f.IsCommandEnabled(command);
    }
};

enum : int { kNone = 30, kHolder = 31, kGranted = 32, kManager = 33, kAdmin = 1 };
// Project 500 has rows in project_rights and 600 has none; the rules treat the two differently.
enum : int { kNoProject = -1, kWithRights = 500, kOpen = 600 };

TEST_P(FrameTest, EveryCommandFollowsItsUpdateRule) {
    // kHolder holds every right a rule names; kGranted none, but the project
    // 500 grants it the project functions; kManager manages project 600.
    const std::vector<int> all = {39, 91, 40, 200, 76, 42, 3, 15, 7, 11, 19, 23, 27, 31, 43, 47,
                                  86, 51, 211, 212, 71, 74, 72, 73, 85, 78, 84, 75, 93, 61, 92};
    // Right 1 goes to all four seeded users and is named by no rule below, so a disabled command
    // comes from the missing right and not from a user without any rights.
    std::vector<int> holder = all;
    holder.push_back(1);
    addUser(kNone, "none", "pw", "无权", {1});
    addUser(kHolder, "holder", "pw", "全权", holder);
    addUser(kGranted, "granted", "pw", "项目权", {1});
    addUser(kManager, "manager", "pw", "负责人", {1});
    // The literal 33 is kManager, as manager and organizer of project 600; the two have to change
    // together.
    exec("INSERT INTO projects (id, name, pstatus, manager, organizer) VALUES (500, 'A', 0, 0, 0), "
         "(600, 'B', 0, 33, 33)");
    // These rows make 500 a project with rights defined. kHolder has no row there, which is why
    // the plain right stops counting for that user under rule A.
    for (int fn : {74, 72, 73, 78, 84})
        exec("INSERT INTO project_rights (pid, userid, funid) VALUES (500, ?, ?)", {kGranted, fn});
    startFull();

    struct Case {
        int command, user, project;
        bool enabled;
    };
    std::vector<Case> cases;
    // Pairs of a command and the one right that enables it. ID_REDLINE_TEXT and ID_DRAWING_TYPE
    // share right 212.
    const std::vector<std::pair<int, int>> byRight = {
        {ID_DRAWING_EXPORT, 39}, {ID_SYSTEM_STAT, 91},   {ID_SYSTEM_LOG, 40},
        {ID_BORROW_LOG, 200},    {ID_PROJECT_LOG, 76},   {ID_SYSTEM_OPTION, 42},
        {ID_USER_MANAGE, 3},     {ID_PROJECT_ROLE, 15},  {ID_DEPARTMENT, 7},
        {ID_SPECIALTY, 11},      {ID_PROJECT_TYPE, 19},  {ID_BASE_TYPE, 23},
        {ID_STRUCT_TYPE, 27},    {ID_STAMP_TEMPLATE, 31}, {ID_ROLE_GROUP, 43},
        {ID_ROLE_MANAGE, 47},    {ID_STAMP_ATTR_VALUE, 86}, {ID_FILE_STATE, 51},
        {ID_STD_LAYER, 211},     {ID_REDLINE_TEXT, 212}, {ID_DRAWING_TYPE, 212},
        {ID_PROJECT_ADD, 71},    {ID_PROJECT_QUERY, 75}, {ID_OUTPUT_STAT, 93},
        {ID_SERVER_LIST, 61},
    };
    // For {ID_SYSTEM_LOG, 40}: kNone lacks 40 and is refused, kHolder has it, and kAdmin passes
    // although no right is seeded for user 1 here. kGranted is refused even with project 500
    // selected.
    for (auto [command, right] : byRight) {
        cases.push_back({command, kNone, kNoProject, false});
        cases.push_back({command, kHolder, kNoProject, true});
        cases.push_back({command, kAdmin, kNoProject, true});
        // A project's function rights do not matter to a plain right.
        cases.push_back({command, kGranted, kWithRights, false});
    }
    // Commands without a rule, or always enabled.
    for (int command : {ID_PROJECT_REFRESH, ID_PLOT_STAT, ID_MOVE_OUT, ID_PROJECT_IMPORT,
                        ID_APP_EXIT, ID_HELP_FINDER, ID_APP_ABOUT, ID_CONTEXT_HELP, ID_PRINT_PROJECT})
        cases.push_back({command, kNone, kNoProject, true});
    // Project rule A: the right, overridden by the selected project's functions.
    for (int command : {ID_PROJECT_STATUS, ID_PROJECT_DELETE, ID_PROJECT_MODIFY}) {
        cases.push_back({command, kNone, kNoProject, false});
        cases.push_back({command, kHolder, kNoProject, true});
        cases.push_back({command, kHolder, kOpen, true});           // no project rights defined
        cases.push_back({command, kHolder, kWithRights, false});    // defined, not for this user
        cases.push_back({command, kGranted, kWithRights, true});    // granted without the right
        cases.push_back({command, kGranted, kOpen, false});
        cases.push_back({command, kManager, kOpen, true});          // the project's manager
        // The system manager stands above the project's rights: project 500 defines some and gives
        // user 1 none, yet the commands stay enabled.
        cases.push_back({command, kAdmin, kWithRights, true});
    }
    // 32819 asks the manager or organizer test for its own function.
    cases.push_back({ID_PROJECT_RIGHTS, kHolder, kNoProject, true});
    cases.push_back({ID_PROJECT_RIGHTS, kHolder, kWithRights, false});
    cases.push_back({ID_PROJECT_RIGHTS, kNone, kNoProject, false});
    cases.push_back({ID_PROJECT_RIGHTS, kManager, kOpen, true});
    // Project rule B: only with a selected project, by the right or the project.
    for (int command : {ID_DESIGN_FEE, ID_PROJECT_PLAN}) {
        // Without a project the right alone is not enough here, whereas under rule A kHolder
        // passes with none selected.
        cases.push_back({command, kHolder, kNoProject, false});
        cases.push_back({command, kHolder, kOpen, true});
        // Project rights add to the plain right under this rule and do not override it: kHolder
        // has no row in project 500 and keeps the command, and kGranted gains it there without the
        // right.
        cases.push_back({command, kHolder, kWithRights, true});
        cases.push_back({command, kGranted, kWithRights, true});
        cases.push_back({command, kGranted, kOpen, false});
        cases.push_back({command, kNone, kOpen, false});
        // The command is enabled for the system manager even without a project; running it then
        // brings the message that PlanAndProjectRightsNeedASelectedProject expects.
        cases.push_back({command, kAdmin, kNoProject, true});
    }
    // Project statistics: right 92, else managers and organizers of a project.
    cases.push_back({ID_PROJECT_STAT, kHolder, kNoProject, true});
    // kManager lacks right 92 and has no project selected; managing project 600 is enough.
    cases.push_back({ID_PROJECT_STAT, kManager, kNoProject, true});
    cases.push_back({ID_PROJECT_STAT, kNone, kNoProject, false});

    for (const Case& c : cases)
        EXPECT_EQ(enabledFor(c.user, c.project, c.command), c.enabled)
            << "command " << c.command << " user " << c.user << " project " << c.project;

    helmapp::CMainFrame& f = *theApp.GetMainFrame();
    // projectStatAll answers for the user of the latest update, so each question has to follow its
    // own enabledFor call. Right 92 gives kHolder the statistics of all projects, while kManager
    // gets the command without that scope.
    EXPECT_TRUE(enabledFor(kHolder, kNoProject, ID_PROJECT_STAT));
    EXPECT_TRUE(f.projectStatAll());
    EXPECT_TRUE(enabledFor(kManager, kNoProject, ID_PROJECT_STAT));
    EXPECT_FALSE(f.projectStatAll());
    EXPECT_EQ(f.IsToolButtonEnabled(ID_PROJECT_ADD), f.IsCommandEnabled(ID_PROJECT_ADD));
}

TEST_P(FrameTest, DrawingTypesLeaveTheMenuUnlessPaperStylesAreShown) {
    startFull();
    helmapp::CMainFrame& f = *theApp.GetMainFrame();
    f.UpdateCommandUI();
    EXPECT_TRUE(f.GetMenu().Contains(ID_DRAWING_TYPE));
    // The setting changes while the program runs; the next UpdateCommandUI has to pick it up
    // without a restart. After that the command is refused by UserCommand too, not just hidden.
    setSetting("ShowPaperSype", "0");
    f.UpdateCommandUI();
    EXPECT_FALSE(f.GetMenu().Contains(ID_DRAWING_TYPE));
    EXPECT_FALSE(f.UserCommand(ID_DRAWING_TYPE));
}

TEST_P(FrameTest, PlanAndProjectRightsNeedASelectedProject) {
    startFull();
    helmapp::CMainFrame& f = *theApp.GetMainFrame();
    for (int command : {ID_PROJECT_PLAN, ID_PROJECT_RIGHTS}) {
        // The answer has to wait in the driver before the command runs, because the message box
        // opens inside UserCommand. The command still counts as handled and returns true.
        driver_->Answer(ui::IDOK);
        EXPECT_TRUE(f.UserCommand(command));
    }
    EXPECT_EQ(driver_->MessageTexts(), (std::vector<std::string>{"请选择一个工程!", "请选择一个工程!"}));
    EXPECT_EQ(driver_->Messages()[0].caption, "Helmdesk");
}

TEST_P(FrameTest, HelpOpensTheTopicOfTheCommandInTheProgramsHelpFile) {
    startFull();
    helmapp::CMainFrame& f = *theApp.GetMainFrame();
    EXPECT_TRUE(f.OnCmdMsg(ID_HELP));  // F1
    f.WinHelp(32775, 0);
    ASSERT_EQ(driver_->HelpRequests().size(), 2u);
    for (const auto& r : driver_->HelpRequests()) EXPECT_EQ(r.helpFile, theApp.m_strHelpPath);
    EXPECT_TRUE(theApp.m_strHelpPath.ends_with("/Zunro.hlp")) << theApp.m_strHelpPath;
    // F1 without a particular command ends at 73728, and 32775 is turned into 73730, the same
    // mapping that the HelpContext test checks directly.
    EXPECT_EQ(driver_->HelpRequests()[0].topic, "73728");
    EXPECT_EQ(driver_->HelpRequests()[1].topic, "73730");
    EXPECT_TRUE(ui::HelpPagePath(zt::BinDir() + "Zunro.hlp", "73730").ends_with("/Zunro.help/73730.html"));
}

TEST_P(FrameTest, FirstStartUsesTheDefaultPlacementAndPaneSizes) {
    startFull();
    helmapp::CMainFrame& f = *theApp.GetMainFrame();
    EXPECT_EQ(f.restoredRect().Width(), 500);
    EXPECT_EQ(f.restoredRect().Height(), 400);
    ASSERT_NE(f.GetView2(), nullptr);
    ASSERT_NE(theApp.m_pLeftView, nullptr);
    ASSERT_EQ(theApp.m_pHelmView, f.GetHelmView());
    EXPECT_EQ(f.GetActiveView(), theApp.m_pLeftView);
    EXPECT_FALSE(f.Specialities().empty());
    std::string name;
    f.GetSpecialityName(f.Specialities().front().id, name);
    EXPECT_EQ(name, f.Specialities().front().name);
    // name still holds the speciality found above, so this shows that an unknown id empties the
    // string and does not leave the old text.
    f.GetSpecialityName(-5, name);
    EXPECT_EQ(name, "");
}

TEST_P(FrameTest, WindowPlacementSurvivesARestart) {
    startFull();
    {
        QMainWindow* w = theApp.GetMainFrame()->mainWindow();
        w->showNormal();
        w->setGeometry(40, 50, 700, 520);
        // Lets the new geometry reach the frame before the exit command stores it.
        QApplication::processEvents();
        ASSERT_TRUE(theApp.GetMainFrame()->UserCommand(ID_APP_EXIT));
    }
    const int leftWidth = ui::GetProfileInt("HelmLeftViewHeight", "x_size", -1);
    const int formHeight = ui::GetProfileInt("HelmPlanViewHeight", "y_size", -1);
    EXPECT_GT(leftWidth, 0);
    EXPECT_GT(formHeight, 0);
    stop();

    ASSERT_TRUE(start());
    helmapp::CMainFrame& f = *theApp.GetMainFrame();
    // The geometry was set as position and size, the rectangle holds edges: 40 + 700 = 740 and 50
    // + 520 = 570.
    EXPECT_EQ(f.restoredRect(), (ui::Rect{40, 50, 740, 570}));
    // The frame comes up maximised although it was closed at normal size; the stored placement is
    // what it returns to when restored.
    EXPECT_TRUE(f.IsZoomed());
}

TEST_P(FrameTest, ClosingWhileMinimisedKeepsThePreviousPlacement) {
    // No start has named the profile yet, so the test names it itself; otherwise the values below
    // would not be where the frame looks for them.
    ui::SetRegistryKey("Helm Applications");
    ui::SetAppName("Helmdesk");
    ui::WriteProfileInt("Window", "x0", 10);
    ui::WriteProfileInt("Window", "y0", 20);
    ui::WriteProfileInt("Window", "cx", 640);
    ui::WriteProfileInt("Window", "cy", 480);
    startFull();
    // x0 and y0 are the corner, cx and cy the size: 10 + 640 = 650 and 20 + 480 = 500.
    EXPECT_EQ(theApp.GetMainFrame()->restoredRect(), (ui::Rect{10, 20, 650, 500}));
    theApp.GetMainFrame()->mainWindow()->showMinimized();
    QApplication::processEvents();
    if (!theApp.GetMainFrame()->IsIconic()) GTEST_SKIP() << "the platform does not minimise";
    theApp.GetMainFrame()->Close();
    // The size from before stays, while the pane width is written even when the frame is closed
    // minimised.
    EXPECT_EQ(ui::GetProfileInt("Window", "cx", -1), 640);
    EXPECT_GT(ui::GetProfileInt("HelmLeftViewHeight", "x_size", -1), 0);
}

TEST(HelpContext, CommandsMapToTheirHelpTopics) {
    // The contexts 73728 and 73735 map to themselves, and 73736, one past them, falls back to
    // 73728, as does the command 32802. A command with 0x10000 added gives the topic of the plain
    // command: 0x10000 + 32775 and 32775 both lead to 73730.
    const std::vector<std::pair<unsigned, unsigned>> cases = {
        {73728, 73728}, {73735, 73735}, {32772, 73729}, {32774, 73729}, {32775, 73730},
        {32794, 73731}, {32776, 73732}, {32780, 73733}, {148, 73733},  {32786, 73734},
        {145, 73734},   {32791, 73735}, {157, 73735},   {0x10000u + 32775, 73730},
        {32802, 73728}, {73736, 73728},
    };
    for (auto [data, context] : cases) EXPECT_EQ(helmapp::HelpContextFor(data), context) << data;
}

ZT_INSTANTIATE_ENGINES(FrameTest);

}  // namespace
}  // namespace ht
