// Helmdesk when the catalog cannot serve it, and when nobody uses it: an idle
// program asks nothing, a write refused by another workstation's lock says
// busy, a read that meets a lock waits once and the view keeps what it
// showed, and a server stopped and started again is told once and reached
// again by the next command.
#include <sys/stat.h>

#include <QCoreApplication>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

#include "admin/catalog_reach.h"
#include "adodb/adodb.h"
#include "adodb/trace.h"
#include "people/department_dlg.h"
#include "people/rights.h"
#include "projects/project_dlg.h"
#include "projects/project_stamp_dlg.h"
#include "shell/helm_app.h"
#include "shell/main_frame.h"
#include "shell/resource.h"
#include "testing/system_catalog.h"
#include "tree_fixture.h"
#include "ui/list_ctrl.h"
#include "ui/property_sheet.h"
#include "ui/tree_ctrl.h"

namespace ht {
namespace {

using helmapp::CHelmView;
using Texts = std::vector<std::string>;
namespace rights = helm::rights;

class CatalogReachTest : public TreeTest {
protected:
    void SetUp() override {
        TreeTest::SetUp();
        if (IsSkipped()) return;
        addUser(10, "wang", "pw", "王五", {rights::kRunProgram, rights::kProjectQuery}, 0, {1});
        addProject({1, "办公楼", 0, 0, "P-01"});
        addProject({2, "住宅楼", 0, 0, "P-02"});
        exec("INSERT INTO assign (pid, userid, wid, specialty, remark) VALUES (1, 10, 1, 1, 'A')");
    }
    void TearDown() override {
        holder_.reset();
        adodb::SetLockWaitMs(10000);
        TreeTest::TearDown();
    }
    helmapp::CMainFrame& frame() { return *helmapp::theApp.GetMainFrame(); }
    void holdLock(const std::string& table, const char* mode) {
        holder_ = std::make_unique<OtherWorkstationLock>(GetParam(), std::vector<std::string>{table}, mode);
    }
    // The other workstation is done; what the test reads afterwards comes
    // after the user's action, which met the lock once and no more.
    void letGo() {
        holder_.reset();
        adodb::BeginUserAction();
    }
    void processEvents() { QCoreApplication::processEvents(); }
    // The statements the program hands the catalog while body runs.
    static Texts asked(const std::function<void()>& body) {
        Texts out;
        adodb::SetStatementObserver([&](std::string_view sql) { out.emplace_back(sql); });
        body();
        adodb::SetStatementObserver(nullptr);
        return out;
    }

    std::unique_ptr<OtherWorkstationLock> holder_;
};

TEST_P(CatalogReachTest, AnIdleProgramAsksNothingAndKeepsTheRightsUntilACommand) {
    startAs(10);
    select(1);
    helmapp::CMainFrame& f = frame();
    f.UpdateCommandUI();
    f.IdleTick();
    EXPECT_TRUE(f.IsToolButtonEnabled(helmapp::ID_PROJECT_QUERY));
    EXPECT_FALSE(f.IsToolButtonEnabled(helmapp::ID_USER_MANAGE));

    // More than a minute of the update timer, menus opened now and then.
    const uint64_t sent = adodb::StatementsSent();
    EXPECT_EQ(asked([&] {
                  for (int tick = 0; tick < 250; ++tick) {
                      f.IdleTick();
                      if (tick % 50 == 0) f.UpdateCommandUI();
                  }
              }),
              Texts{});
    EXPECT_EQ(adodb::StatementsSent(), sent);

    // Granted at another workstation: kept until a command is done here,
    // then read once more and kept again.
    exec("INSERT INTO role_right (roleid, rightid) VALUES (1010, ?)", {rights::kUserManage});
    f.IdleTick();
    EXPECT_FALSE(f.IsToolButtonEnabled(helmapp::ID_USER_MANAGE));
    driver_->QueueDialog("CAboutDlg", [](ui::Dialog& d) { d.PressButton(ui::IDOK); });
    ASSERT_TRUE(f.UserCommand(helmapp::ID_APP_ABOUT));
    f.IdleTick();
    EXPECT_TRUE(f.IsToolButtonEnabled(helmapp::ID_USER_MANAGE));
    EXPECT_EQ(asked([&] {
                  for (int tick = 0; tick < 50; ++tick) f.IdleTick();
              }),
              Texts{});
    EXPECT_TRUE(driver_->Faults().empty());
}

TEST_P(CatalogReachTest, ASaveRefusedByAnotherWorkstationsLockSaysBusyAndStoresNothing) {
    adodb::SetLockWaitMs(200);
    adodb::DrainPool();
    startAs(1);
    select(1);
    CHelmView& f = form();
    ASSERT_TRUE(f.m_gridMembers.UserEdit(1, 6, "B"));
    ASSERT_TRUE(f.m_btnSave.IsWindowEnabled());
    const Texts stored = column("SELECT remark FROM assign WHERE pid = 1");
    const int logs = count("zunro_log");

    holdLock("assign", "EXCLUSIVE");
    driver_->ClearMessages();
    ASSERT_TRUE(f.m_btnSave.Click());
    EXPECT_EQ(driver_->MessageTexts(), Texts{helm::kCatalogBusyWrite});
    letGo();
    EXPECT_EQ(column("SELECT remark FROM assign WHERE pid = 1"), stored);
    EXPECT_EQ(count("zunro_log"), logs);

    // The next try, once the other workstation is done, stores the edit.
    driver_->ClearMessages();
    ASSERT_TRUE(f.m_btnSave.IsWindowEnabled());
    ASSERT_TRUE(f.m_btnSave.Click());
    EXPECT_EQ(driver_->MessageTexts(), Texts{"保存成功！"});
    EXPECT_EQ(column("SELECT remark FROM assign WHERE pid = 1"), Texts{"B"});
}

TEST_P(CatalogReachTest, AClickThatMeetsALockWaitsOnceAndTheViewKeepsWhatItShowed) {
    if (GetParam() != zt::EngineKind::Postgres) GTEST_SKIP() << "embedded readers never wait for a writer";
    adodb::SetLockWaitMs(200);
    adodb::DrainPool();
    startAs(1);
    select(1);
    CHelmView& f = form();
    ASSERT_EQ(f.FieldText(CHelmView::IDC_PROJECT_NAME), "办公楼");

    // As a schema change at another workstation holds the table.
    holdLock("projects", "ACCESS EXCLUSIVE");
    driver_->ClearMessages();
    const uint64_t waits = adodb::LockWaitsFailed();
    tree().GetTreeCtrl().UserClick(itemOf(2));
    processEvents();
    EXPECT_EQ(adodb::LockWaitsFailed(), waits + 1);
    EXPECT_EQ(driver_->MessageTexts(), Texts{helm::kCatalogBusyRead});
    EXPECT_EQ(helmapp::theApp.m_nCurProjectId, 1);
    EXPECT_EQ(f.FieldText(CHelmView::IDC_PROJECT_NAME), "办公楼");
    EXPECT_EQ(f.FieldText(CHelmView::IDC_PRJ_NUMBER), "P-01");
    EXPECT_EQ(static_cast<int>(tree().GetTreeCtrl().GetItemData(tree().GetTreeCtrl().GetSelectedItem())), 1);
    EXPECT_EQ(listed(), (std::set<int>{1, 2}));

    letGo();
    driver_->ClearMessages();
    select(2);
    EXPECT_EQ(f.FieldText(CHelmView::IDC_PROJECT_NAME), "住宅楼");
    EXPECT_TRUE(driver_->MessageTexts().empty());
}

ZT_INSTANTIATE_ENGINES(CatalogReachTest);

// Helmdesk on a PostgreSQL server of its own, which the test stops and
// starts again as an administrator would.
class ServerRestartTest : public CatalogReachTest {
protected:
    void SetUp() override {
        const char* shared = std::getenv("ZUNRO_TEST_PG");
        if (!shared || !*shared) GTEST_SKIP() << "ZUNRO_TEST_PG is not set";
        shared_ = shared;
        // The server runs as its own user when the tests run as root.
        chmod(dir_.path().c_str(), 0755);
        std::string out;
        if (zt::RunProgram({"/bin/bash", script(), "start", dir_.path() + "/pg"}, &out) != 0)
            GTEST_FAIL() << "no private cluster: " << out;
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        started_ = true;
        setenv("ZUNRO_TEST_PG", out.c_str(), 1);
        CatalogReachTest::SetUp();
    }
    void TearDown() override {
        if (started_) {
            CatalogReachTest::TearDown();
            zt::RunProgram({"/bin/bash", script(), "stop", dir_.path() + "/pg"});
        }
        if (!shared_.empty()) setenv("ZUNRO_TEST_PG", shared_.c_str(), 1);
    }
    bool server(const char* verb) { return zt::RunProgram({"/bin/bash", script(), verb, dir_.path() + "/pg"}) == 0; }
    static std::string script() { return zt::SourcePath("scripts/pg-cluster"); }

    zt::TempDir dir_{"zunro-restart"};
    std::string shared_;
    bool started_ = false;
};

TEST_P(ServerRestartTest, AStoppedServerIsToldOnceAndTheNextCommandReachesItAgain) {
    startAs(1);
    select(1);
    helmapp::CMainFrame& f = frame();
    CHelmView& view = form();
    f.UpdateCommandUI();
    f.IdleTick();
    ASSERT_TRUE(server("pause"));
    driver_->ClearMessages();

    // Idle: nothing asked, nothing said.
    const uint64_t sent = adodb::StatementsSent();
    for (int tick = 0; tick < 100; ++tick) f.IdleTick();
    f.UpdateCommandUI();
    processEvents();
    EXPECT_EQ(adodb::StatementsSent(), sent);
    EXPECT_TRUE(driver_->MessageTexts().empty());

    // A click finds the server gone: said once, and the views keep what they showed.
    driver_->Answer(ui::IDOK);
    tree().GetTreeCtrl().UserClick(itemOf(2));
    processEvents();
    EXPECT_EQ(driver_->MessageTexts(), Texts{helm::kCatalogUnreachable});
    EXPECT_EQ(helmapp::theApp.m_nCurProjectId, 1);
    EXPECT_EQ(view.FieldText(CHelmView::IDC_PROJECT_NAME), "办公楼");
    EXPECT_EQ(listed(), (std::set<int>{1, 2}));

    // More clicks, commands and a minute of ticks while it is away: each
    // action knocks once at most, nothing more is said, nothing is greyed
    // for good, and the tree stays.
    tree().GetTreeCtrl().UserClick(itemOf(2));
    EXPECT_TRUE(f.UserCommand(helmapp::ID_PROJECT_REFRESH));
    for (int tick = 0; tick < 200; ++tick) f.IdleTick();
    f.UpdateCommandUI();
    processEvents();
    EXPECT_EQ(driver_->MessageTexts(), Texts{helm::kCatalogUnreachable});
    EXPECT_LE(adodb::StatementsSent(), sent + 2) << "more than one knock for each of the two actions";
    EXPECT_NE(itemOf(2), nullptr);
    EXPECT_TRUE(f.IsCommandEnabled(helmapp::ID_USER_MANAGE));

    // Back: the next command reads from the server again.
    ASSERT_TRUE(server("resume"));
    driver_->ClearMessages();
    EXPECT_TRUE(f.UserCommand(helmapp::ID_PROJECT_REFRESH));
    EXPECT_EQ(listed(), (std::set<int>{1, 2}));
    addProject({3, "仓库", 0, 0, "P-03"});
    EXPECT_TRUE(f.UserCommand(helmapp::ID_PROJECT_REFRESH));
    EXPECT_EQ(listed(), (std::set<int>{1, 2, 3}));
    EXPECT_NE(itemOf(3), nullptr);
    select(2);
    EXPECT_EQ(view.FieldText(CHelmView::IDC_PROJECT_NAME), "住宅楼");
    f.UpdateCommandUI();
    EXPECT_TRUE(f.IsCommandEnabled(helmapp::ID_USER_MANAGE));
    processEvents();
    EXPECT_EQ(driver_->MessageTexts(), Texts{});
    EXPECT_EQ(driver_->Faults(), Texts{});
}

// A program left idle while the server went away and came back: nothing
// knew of the outage, so the first action after it reaches the server again
// and says nothing; a click shows the project, a command its dialog.
TEST_P(ServerRestartTest, AnOutageSpentIdleIsNotToldAndTheFirstActionAfterItWorks) {
    struct Case {
        const char* name;
        std::function<void()> act;
        std::function<void()> check;
    } cases[] = {
        {"a click in the tree", [this] { tree().GetTreeCtrl().UserClick(itemOf(2)); },
         [this] {
             EXPECT_EQ(helmapp::theApp.m_nCurProjectId, 2);
             EXPECT_EQ(form().FieldText(CHelmView::IDC_PROJECT_NAME), "住宅楼");
         }},
        {"a command", [this] { EXPECT_TRUE(frame().UserCommand(helmapp::ID_PROJECT_REFRESH)); },
         [this] {
             EXPECT_EQ(listed(), (std::set<int>{1, 2, 3}));
             EXPECT_EQ(form().FieldText(CHelmView::IDC_PROJECT_NAME), "办公楼");
         }},
    };
    startAs(1);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        select(1);
        exec("DELETE FROM projects WHERE id = 3");
        frame().UpdateCommandUI();
        frame().IdleTick();
        processEvents();
        ASSERT_TRUE(server("pause"));
        for (int tick = 0; tick < 50; ++tick) frame().IdleTick();
        frame().UpdateCommandUI();
        ASSERT_TRUE(server("resume"));
        addProject({3, "仓库", 0, 0, "P-03"});
        driver_->ClearMessages();
        k.act();
        processEvents();
        EXPECT_EQ(driver_->MessageTexts(), Texts{});
        k.check();
    }
}

// With the server stopped, every management dialog says so at each command,
// the second command of the outage too, and opens nothing that would pass for
// an empty catalog; back, the next command opens it with its rows.
TEST_P(ServerRestartTest, AManagementDialogOnAStoppedServerSaysSoAndDoesNotOpen) {
    exec("INSERT INTO department (id, name, pid) VALUES (5, '一所', -1)");
    // The menu with the standard layers and the redline texts.
    exec("UPDATE setupdesk SET zusys_value = '1' WHERE zusys_name = 'AuditCenter'");
    startAs(1);
    helmapp::CMainFrame& f = frame();
    f.UpdateCommandUI();
    const struct {
        int command;
        const char* dialog;
    } dialogs[] = {{helmapp::ID_DEPARTMENT, "CDepartmentDlg"},      {helmapp::ID_USER_MANAGE, "CUserManageDlg"},
                   {helmapp::ID_SPECIALTY, "CSpecialtyDlg"},        {helmapp::ID_PROJECT_TYPE, "CProjectTypeDlg"},
                   {helmapp::ID_BASE_TYPE, "CBaseTypeDlg"},         {helmapp::ID_STRUCT_TYPE, "CStructTypeDlg"},
                   {helmapp::ID_FILE_STATE, "CFileStateDlg"},
                   {helmapp::ID_PROJECT_ROLE, "CProjectRoleDlg"},   {helmapp::ID_ROLE_MANAGE, "CRoleManageDlg"},
                   {helmapp::ID_ROLE_GROUP, "CRoleGroupDlg"},       {helmapp::ID_STAMP_TEMPLATE, "CStampTemplateDlg"},
                   {helmapp::ID_STAMP_ATTR_VALUE, "CStampAttrValueDlg"}, {helmapp::ID_STD_LAYER, "CStdLayerDlg"},
                   {helmapp::ID_REDLINE_TEXT, "CRedlineTextDlg"}};
    std::vector<std::string> opened;
    driver_->OnUnhandledDialog([&](ui::Dialog& dlg) {
        opened.push_back(dlg.className());
        dlg.EndDialog(ui::IDCANCEL);
    });
    ASSERT_TRUE(server("pause"));
    for (const auto& d : dialogs) {
        for (int time = 1; time <= 2; ++time) {
            SCOPED_TRACE(std::string(d.dialog) + " #" + std::to_string(time));
            driver_->ClearMessages();
            driver_->Answer(ui::IDOK);
            EXPECT_TRUE(f.UserCommand(d.command));
            processEvents();
            EXPECT_EQ(driver_->MessageTexts(), Texts{helm::kCatalogUnreachable});
        }
    }
    EXPECT_EQ(opened, std::vector<std::string>{});
    ASSERT_TRUE(server("resume"));
    driver_->ClearMessages();
    bool shown = false;
    driver_->QueueDialog("CDepartmentDlg", [&](ui::Dialog& dlg) {
        auto& t = *dlg.Item<ui::TreeCtrl>(helmapp::CDepartmentDlg::IDC_TREE);
        for (ui::HTREEITEM h = t.GetRootItem(); h; h = t.GetNextItemInOrder(h)) shown = shown || t.GetItemText(h) == "一所";
        dlg.EndDialog(ui::IDCANCEL);
    });
    EXPECT_TRUE(f.UserCommand(helmapp::ID_DEPARTMENT));
    processEvents();
    EXPECT_TRUE(shown);
    EXPECT_EQ(driver_->MessageTexts(), Texts{});
    EXPECT_EQ(opened, std::vector<std::string>{});
}

// The logs, the options, the statistics, the export and the commands over
// the whole catalog, with the server stopped: each says so once and opens
// nothing empty; the drawing
// types stay in the menu, as the setting was not read; the options sheet
// that meets the outage as it saves keeps what was typed, and stores it once
// the server is back.
TEST_P(ServerRestartTest, TheLogsAndTheOptionsOnAStoppedServerSaySoAndKeepWhatWasTyped) {
    exec("INSERT INTO zunro_log (id, operator_name, operate, type) VALUES (1, 'u', 'x', 0), (2, 'u', 'y', 2)");
    exec("UPDATE setupdesk SET zusys_value = '1' WHERE zusys_name = 'AuditCenter'");
    setSetting("ShowPaperSype", "1");
    setSetting("Task Notify Freq", "50");
    startAs(1);
    helmapp::CMainFrame& f = frame();
    f.UpdateCommandUI();
    ASSERT_TRUE(f.GetMenu().Contains(helmapp::ID_DRAWING_TYPE));
    std::vector<std::string> opened;
    driver_->OnUnhandledDialog([&](ui::Dialog& dlg) {
        opened.push_back(dlg.className());
        dlg.EndDialog(ui::IDCANCEL);
    });
    ASSERT_TRUE(server("pause"));
    for (int command : {helmapp::ID_SYSTEM_LOG, helmapp::ID_BORROW_LOG, helmapp::ID_SYSTEM_OPTION,
                        helmapp::ID_MOVE_OUT, helmapp::ID_PROJECT_IMPORT, helmapp::ID_OUTPUT_STAT,
                        helmapp::ID_PLOT_STAT, helmapp::ID_DRAWING_EXPORT}) {
        SCOPED_TRACE(command);
        driver_->ClearMessages();
        driver_->Answer(ui::IDOK);
        EXPECT_TRUE(f.UserCommand(command));
        processEvents();
        EXPECT_EQ(driver_->MessageTexts(), Texts{helm::kCatalogUnreachable});
    }
    EXPECT_EQ(opened, std::vector<std::string>{});
    f.UpdateCommandUI();
    processEvents();
    EXPECT_TRUE(f.GetMenu().Contains(helmapp::ID_DRAWING_TYPE));
    ASSERT_TRUE(server("resume"));

    driver_->ClearMessages();
    bool shown = false;
    driver_->QueueDialog("CSysLogDlg", [&](ui::Dialog& d) {
        shown = d.Item<ui::ListCtrl>(1039)->GetItemCount() == 1;
        d.EndDialog(ui::IDOK);
    });
    EXPECT_TRUE(f.UserCommand(helmapp::ID_BORROW_LOG));
    EXPECT_TRUE(shown);
    f.UpdateCommandUI();
    EXPECT_TRUE(f.GetMenu().Contains(helmapp::ID_DRAWING_TYPE));

    bool kept = false;
    driver_->QueueDialog("CPropSheetOption", [&](ui::Dialog& sheet) {
        auto& page = *static_cast<ui::PropertySheet&>(sheet).GetPage(0);
        page.SetDlgItemText(1064, "120");
        ASSERT_TRUE(server("pause"));
        driver_->ClearMessages();
        driver_->Answer(ui::IDOK);
        sheet.PressButton(ui::IDOK);
        processEvents();
        EXPECT_EQ(driver_->MessageTexts(), Texts{helm::kCatalogUnreachable});
        EXPECT_FALSE(sheet.isEnded());
        kept = page.GetDlgItemText(1064) == "120";
        ASSERT_TRUE(server("resume"));
        // The user's next click, as a person makes it.
        adodb::BeginUserAction();
        driver_->ClearMessages();
        sheet.PressButton(ui::IDOK);
        EXPECT_TRUE(sheet.isEnded()) << ::testing::PrintToString(driver_->MessageTexts());
    });
    EXPECT_TRUE(f.UserCommand(helmapp::ID_SYSTEM_OPTION));
    EXPECT_TRUE(kept);
    EXPECT_EQ(column("SELECT zusys_value FROM setupdesk WHERE zusys_name = 'Task Notify Freq'"), Texts{"120"});
    EXPECT_EQ(opened, std::vector<std::string>{});
}

// 修改项目 saved with the server stopped says the outage once and keeps what
// was typed; saved again once the server is back (also after a restart the
// program did not see), it stores it and says only what a save says.
TEST_P(ServerRestartTest, AProjectSavedOnAStoppedServerSaysSoOnceAndStoresOnceItIsBack) {
    exec("INSERT INTO basetype (id, name) VALUES (3, '桩基')");
    exec("UPDATE projects SET organizer = 1, basetype = 3, builderunit = '甲方', uplevels = 3 WHERE id = 1");
    startAs(1);
    select(1);
    bool saved = false;
    driver_->QueueDialog("CProjectDlg", [&](ui::Dialog& d) {
        d.SetDlgItemText(helmapp::CProjectDlg::IDC_UP_LEVELS, "12");
        ASSERT_TRUE(server("pause"));
        driver_->ClearMessages();
        driver_->Answers({ui::IDOK, ui::IDOK});
        ASSERT_TRUE(d.PressButton(helmapp::CProjectDlg::IDC_SAVE));
        processEvents();
        EXPECT_EQ(driver_->MessageTexts(), Texts{helm::kCatalogUnreachable});
        EXPECT_EQ(d.GetDlgItemText(helmapp::CProjectDlg::IDC_UP_LEVELS), "12");
        ASSERT_TRUE(server("resume"));
        // The user's next click, as a person makes it.
        adodb::BeginUserAction();
        driver_->ClearMessages();
        driver_->Answers({ui::IDOK, ui::IDOK});
        ASSERT_TRUE(d.PressButton(helmapp::CProjectDlg::IDC_SAVE));
        processEvents();
        saved = driver_->MessageTexts() == Texts{"操作成功！"};
        EXPECT_EQ(driver_->MessageTexts(), Texts{"操作成功！"});
        // The server restarted while the dialog stands open: the next save
        // reaches it again without a word of the outage, and stores.
        ASSERT_TRUE(server("pause"));
        ASSERT_TRUE(server("resume"));
        adodb::BeginUserAction();
        d.SetDlgItemText(helmapp::CProjectDlg::IDC_UP_LEVELS, "14");
        driver_->ClearMessages();
        driver_->Answers({ui::IDOK, ui::IDOK});
        ASSERT_TRUE(d.PressButton(helmapp::CProjectDlg::IDC_SAVE));
        processEvents();
        EXPECT_EQ(driver_->MessageTexts(), Texts{"操作成功！"});
        d.PressButton(helmapp::CProjectDlg::IDC_CLOSE);
    });
    EXPECT_TRUE(frame().UserCommand(helmapp::ID_PROJECT_MODIFY));
    EXPECT_TRUE(saved);
    EXPECT_EQ(column("SELECT uplevels FROM projects WHERE id = 1"), Texts{"14"});
}

// 建立项目图签 saved with the server stopped: the outage is the one text of
// the save, in either mode, and the dialog stays for another try.
TEST_P(ServerRestartTest, ATitleBlockSavedOnAStoppedServerSaysTheOutageOnly) {
    exec("INSERT INTO stemplates (sid, sname, description, tag, sfid, pid) VALUES (2, '图框B', ' ', 0, 12, 0), "
         "(10, '办公楼', ' ', 1, 12, 1)");
    exec("INSERT INTO stattribute (sid, aid, handle, dvalue) VALUES (2, 6, 206, '结施'), (10, 6, 206, '建施')");
    startAs(1);
    select(1);
    for (int mode : {helmapp::CProjectStampDlg::kEdit, helmapp::CProjectStampDlg::kCreate}) {
        SCOPED_TRACE(mode);
        if (mode == helmapp::CProjectStampDlg::kCreate) exec("DELETE FROM stemplates WHERE sid = 10");
        helmapp::CProjectStampDlg dlg("办公楼", 1, "P-01", "办公楼", "", "", "办公楼", "");
        dlg.m_nMode = mode;
        driver_->QueueDialog("CProjectStampDlg", [&](ui::Dialog& d) {
            ASSERT_TRUE(server("pause"));
            adodb::BeginUserAction();
            driver_->ClearMessages();
            driver_->Answers({ui::IDOK, ui::IDOK});
            ASSERT_TRUE(d.PressButton(ui::IDOK));
            processEvents();
            EXPECT_EQ(driver_->MessageTexts(), Texts{helm::kCatalogUnreachable});
            EXPECT_FALSE(d.isEnded());
            ASSERT_TRUE(server("resume"));
            d.EndDialog(ui::IDCANCEL);
        });
        dlg.DoModal();
        processEvents();
        adodb::BeginUserAction();
    }
    EXPECT_EQ(column("SELECT dvalue FROM stattribute WHERE sid = 2"), Texts{"结施"});
}

// The form's 任务安排 saved with the server stopped: the outage, once, and
// the grid keeps what was typed.
TEST_P(ServerRestartTest, TheMembersSavedOnAStoppedServerSayTheOutageOnly) {
    startAs(1);
    select(1);
    auto& g = form().m_gridMembers;
    const auto [row, col] = memberCellOf("A");
    ASSERT_GT(row, 0);
    ASSERT_TRUE(g.UserEdit(row, col, "B"));
    ASSERT_TRUE(server("pause"));
    adodb::BeginUserAction();
    driver_->ClearMessages();
    driver_->Answers({ui::IDOK, ui::IDOK});
    ASSERT_TRUE(form().m_btnSave.Click());
    processEvents();
    EXPECT_EQ(driver_->MessageTexts(), Texts{helm::kCatalogUnreachable});
    EXPECT_EQ(g.GetItemText(row, col), "B");
    ASSERT_TRUE(server("resume"));
    adodb::BeginUserAction();
    EXPECT_EQ(column("SELECT remark FROM assign WHERE pid = 1"), Texts{"A"});
}

INSTANTIATE_TEST_SUITE_P(Engines, ServerRestartTest, ::testing::Values(zt::EngineKind::Postgres),
                         zt::EngineParamName);

}  // namespace
}  // namespace ht
