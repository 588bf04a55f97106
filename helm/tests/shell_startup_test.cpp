// Start-up of the administration program: who may start it, the login and the
// verification, and the menus the start-up offers.
#include <gtest/gtest.h>

#include <cctype>
#include <map>

#include "admin/system_settings.h"
#include "adodb/trace.h"
#include "dataaccess/variant_text.h"
#include "dbops/settings/registry.h"
#include "shell/helm_app.h"
#include "shell/login_dlg.h"
#include "shell/main_frame.h"
#include "shell/resource.h"
#include "shell_fixture.h"
#include "ui/dialog.h"

namespace ht {
namespace {

using helmapp::theApp;

// The expected text is compared whole, so a change to the program's wording of this yes/no
// question must be made here too.
constexpr const char* kVerifyFailed = "对不起,系统验证失败!是否重新登录?";

// Fills the two fields and presses nothing, so a script can retype and press OK several times in
// the same dialog.
void typeLogin(ui::Dialog& d, const std::string& name, const std::string& password) {
    d.SetDlgItemText(helmapp::IDC_LOGIN_NAME, name);
    d.SetDlgItemText(helmapp::IDC_LOGIN_PASSWORD, password);
}

// Adds nothing to the fixture; it gives the suite its own name, which TEST_P and the instantiation
// at the end share. Scripts and answers are handed to the driver before start(), because the
// dialogs they serve come up inside that call.
class StartupTest : public ShellTest {};

// One dialog takes three attempts: a wrong password, an unknown name and the right pair. The
// failures must leave it open, since the script goes on typing into the same object.
TEST_P(StartupTest, LoginTellsAWrongPasswordThenStoresTheUserAndSpeciality) {
    addUser(20, "wang", "right-pw", "  王工 ", {1}, 0, {4, 2});
    driver_->OnDialog("CLoginDlg", [](ui::Dialog& d) {
        typeLogin(d, "wang", "wrong-pw");
        EXPECT_TRUE(d.PressButton(ui::IDOK));
        EXPECT_FALSE(d.isEnded());
        typeLogin(d, "nobody", "x");
        EXPECT_TRUE(d.PressButton(ui::IDOK));
        typeLogin(d, "wang", "right-pw");
        EXPECT_TRUE(d.PressButton(ui::IDOK));
    });
    // One OK for the message box of either failed attempt; the third attempt succeeds and needs no
    // answer.
    driver_->Answers({ui::IDOK, ui::IDOK});
    ASSERT_TRUE(start());

    EXPECT_EQ(driver_->MessageTexts(), (std::vector<std::string>{"登录失败", "登录失败"}));
    EXPECT_EQ(driver_->Messages()[0].caption, "Helmdesk");
    EXPECT_EQ(count("zunro_log", "Operator_name = ? AND Operate = ? AND State = ? AND Type = 0",
                    {"wang", "登录", "失败"}),
              1);
    // The log keeps the name as it was typed, even where no such user exists.
    EXPECT_EQ(count("zunro_log", "Operator_name = ? AND Operate = ? AND State = ?",
                    {"nobody", "登录", "失败"}),
              1);
    EXPECT_EQ(count("zunro_log", "Operator_name = ? AND Operate = ? AND State = ?",
                    {"wang", "登录", "成功"}),
              1);
    EXPECT_EQ(registryValue("UID"), "20");
    // The user was added with specialities 4 and 2, and a single one is stored: 2.
    EXPECT_EQ(registryValue("specialty"), "2");
    EXPECT_EQ(helm::g_sysSettings.m_nUserId, 20);
    // The name was added with blanks on both sides; the title shows it trimmed.
    EXPECT_EQ(theApp.GetMainFrame()->GetWindowText(), "Zunro管理工具(当前用户: 王工)");
}

TEST_P(StartupTest, LoginOfAUserWithoutSpecialityClearsTheStoredOne) {
    addUser(21, "li", "pw", "李工", {1});
    // An older value is planted first. Without it the empty result below would also come from a
    // login that never touched the entry.
    dbops::WriteRegString("specialty", "3");
    driver_->OnDialog("CLoginDlg", [](ui::Dialog& d) {
        typeLogin(d, "li", "pw");
        d.PressButton(ui::IDOK);
    });
    ASSERT_TRUE(start());
    EXPECT_EQ(registryValue("specialty"), "");
}

TEST_P(StartupTest, PasswordLongerThanTwentyCharactersIsRefusedByTheDialog) {
    addUser(22, "zhao", "pw", "赵工", {1});
    driver_->OnDialog("CLoginDlg", [](ui::Dialog& d) {
        // 21 characters, one more than the dialog takes. The dialog stays open afterwards, so the
        // script has to cancel it for the start to end.
        typeLogin(d, "zhao", std::string(21, 'x'));
        d.PressButton(ui::IDOK);
        EXPECT_FALSE(d.isEnded());
        d.PressButton(ui::IDCANCEL);
    });
    driver_->Answer(ui::IDOK);
    EXPECT_FALSE(start());
    // A wrong password leaves a failure row in the log; this refusal leaves none, so it comes
    // before the login is tried.
    EXPECT_EQ(count("zunro_log", "Operator_name = ?", {"zhao"}), 0);
    EXPECT_EQ(registryValue("UID"), "");
}

TEST_P(StartupTest, StoredUserIdSkipsTheLogin) {
    addUser(23, "sun", "pw", "孙工", {1});
    storeUid(23);
    ASSERT_TRUE(start());
    // Neither a dialog nor a message may appear: the stored id alone carries the start through to
    // the main window.
    EXPECT_TRUE(driver_->Dialogs().empty());
    EXPECT_TRUE(driver_->Messages().empty());
    EXPECT_EQ(theApp.title(), "Zunro管理工具(当前用户: 孙工)");
    EXPECT_TRUE(theApp.GetMainFrame()->IsZoomed());
}

TEST_P(StartupTest, StoredUserIdStoresTheUsersSpecialityOfNow) {
    addUser(24, "qian", "pw", "钱工", {1}, 0, {4});
    storeUid(24);
    // The stored speciality is emptied after the id is stored, so the 4 found later can only have
    // been written by the start itself, without a login.
    dbops::WriteRegString("specialty", "");
    ASSERT_TRUE(start());
    EXPECT_EQ(registryValue("specialty"), "4");
}

// Without right 1 the program ends without a word, however the user came in.
TEST_P(StartupTest, UserWithoutRightOneEndsTheProgramSilently) {
    // Rights 3 and 71 show that holding some right is not enough; right 1 is the one that counts.
    addUser(24, "zhou", "pw", "周工", {3, 71});
    struct Case {
        const char* what;
        int storedUid;  // 0: log in through the dialog as zhou
    };
    // Id 24 exists but lacks right 1, id 99 was never added, and 0 leaves the registry without an
    // id, so the dialog has to come up.
    for (const Case& c : {Case{"stored id without right 1", 24}, Case{"stored id of nobody", 99},
                          Case{"login without right 1", 0}}) {
        SCOPED_TRACE(c.what);
        clearUid();
        if (c.storedUid) storeUid(c.storedUid);
        // Queued in all three cases, though the first two must not use it. The dialog count below
        // tells them apart: 0 with a stored id, 1 without.
        driver_->QueueDialog("CLoginDlg", [](ui::Dialog& d) {
            typeLogin(d, "zhou", "pw");
            d.PressButton(ui::IDOK);
        });
        EXPECT_FALSE(start());
        EXPECT_TRUE(driver_->Messages().empty());
        EXPECT_EQ(theApp.GetMainFrame(), nullptr);
        EXPECT_EQ(driver_->Dialogs().size(), c.storedUid ? 0u : 1u);
        stop();
        // The old driver is destroyed before the next is built; a plain assignment would construct
        // the second while the first still lives. A new one starts the next case with no recorded
        // dialogs and no leftover script.
        driver_.reset();
        driver_ = std::make_unique<ui::TestDriver>();
    }
}

TEST_P(StartupTest, CancelledLoginEndsTheProgram) {
    // Cancelling is a choice and not a failure, so the program ends without a message.
    driver_->OnDialog("CLoginDlg", [](ui::Dialog& d) { d.PressButton(ui::IDCANCEL); });
    EXPECT_FALSE(start());
    EXPECT_TRUE(driver_->Messages().empty());
}

// An id that holds right 1 but names no user row asks to log in again.
TEST_P(StartupTest, StoredIdWithoutUserRowAsksToLogInAgain) {
    // The role row lets id 77 pass the check of right 1, which id 99 in the test above does not,
    // so the start gets as far as looking for the user's row.
    exec("INSERT INTO role_user (roleid, userid) VALUES (1, 77)");
    storeUid(77);
    // Answering no ends the start; the second half of the test answers yes and gets the login
    // dialog.
    driver_->Answer(ui::IDNO);
    EXPECT_FALSE(start());
    EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{kVerifyFailed});
    EXPECT_EQ(driver_->Messages()[0].buttons(), ui::MB_YESNO);
    stop();

    driver_.reset();
    driver_ = std::make_unique<ui::TestDriver>();
    addUser(25, "wu", "pw", "吴工", {1});
    // Stored anew, so that the second start begins from the same id whatever the first one left in
    // the registry.
    storeUid(77);
    driver_->Answer(ui::IDYES);
    driver_->OnDialog("CLoginDlg", [](ui::Dialog& d) {
        typeLogin(d, "wu", "pw");
        d.PressButton(ui::IDOK);
    });
    ASSERT_TRUE(start());
    EXPECT_EQ(helm::g_sysSettings.m_nUserId, 25);
    // The login replaces the stored 77, so the next start would not ask again.
    EXPECT_EQ(registryValue("UID"), "25");
    EXPECT_EQ(theApp.title(), "Zunro管理工具(当前用户: 吴工)");
}

// User 1 is the system manager, whose menu bar is not cut by priority. That leaves the setting as
// the one thing that varies between the cases.
TEST_P(StartupTest, AuditCenterOneChoosesTheFullMenu) {
    storeUid(1);
    struct Case {
        const char* value;  // nullptr: setting missing
        int templateId;
    };
    // The value "1" alone selects template 127; a missing setting, "0" and "2" all fall back to
    // 216.
    for (const Case& c : {Case{nullptr, 216}, Case{"0", 216}, Case{"2", 216}, Case{"1", 127}}) {
        SCOPED_TRACE(c.value ? c.value : "missing");
        if (c.value) setSetting("AuditCenter", c.value);
        else removeSetting("AuditCenter");
        ASSERT_TRUE(start());
        helmapp::CMainFrame& f = *theApp.GetMainFrame();
        EXPECT_EQ(f.templateId(), c.templateId);
        ui::Menu bar = f.GetMenu();
        const bool full = c.templateId == 127;
        for (int id : {helmapp::ID_STD_LAYER, helmapp::ID_REDLINE_TEXT, helmapp::ID_PRINT_PROJECT,
                       helmapp::ID_PLOT_STAT})
            EXPECT_EQ(bar.Contains(id), full) << id;
        ui::Menu system = bar.GetSubMenu(0);
        EXPECT_EQ(bar.GetMenuString(helmapp::ID_DRAWING_EXPORT, ui::MF_BYCOMMAND),
                  full ? "图档导出(&M)" : "图档备份与移出(&M)");
        // Position 10 of the first submenu holds a different command in either template, so code
        // that goes by position must know which menu is loaded.
        EXPECT_EQ(system.GetMenuItemID(10), full ? helmapp::ID_STAMP_TEMPLATE : helmapp::ID_STAMP_ATTR_VALUE);
        EXPECT_EQ(bar.GetMenuItemCount(), 5);
        stop();
    }
}

// The menu cuts by priority, by dbLink and by the installed project functions.
TEST_P(StartupTest, MenuIsCutByPriorityDistributedServersAndPlanFunction) {
    addUser(26, "zheng", "pw", "郑工", {1});
    struct Case {
        int user;
        const char* dbLink;
        bool planFunction;
        bool databaseMenu, serverEnabled, planItem;
    };
    // User 26 loses the database menu even with dbLink "1", leaving 4 top-level menus of 5. User 1
    // keeps it, and dbLink "0" merely disables the server list. The last row leaves out function
    // 84 and loses the plan item.
    const Case cases[] = {
        {26, "1", true, false, false, true},
        {1, "0", true, true, false, true},
        {1, "1", true, true, true, true},
        {1, "1", false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.user << " dbLink " << c.dbLink << " plan " << c.planFunction);
        storeUid(c.user);
        setSetting("dbLink", c.dbLink);
        // Deleting first removes the row of the previous case, so the insert cannot add a second
        // one and the case without the function really has none.
        exec("DELETE FROM project_functions WHERE id = 84");
        if (c.planFunction) exec("INSERT INTO project_functions (id, name) VALUES (84, 'plan')");
        ASSERT_TRUE(start());
        helmapp::CMainFrame& f = *theApp.GetMainFrame();
        ui::Menu bar = f.GetMenu();
        EXPECT_EQ(bar.GetMenuItemCount(), c.databaseMenu ? 5 : 4);
        EXPECT_EQ(bar.Contains(helmapp::ID_PROJECT_IMPORT), c.databaseMenu);
        // The enabled states are brought up to date before they are asked for below.
        f.UpdateCommandUI();
        if (c.databaseMenu) {
            EXPECT_EQ(f.IsCommandEnabled(helmapp::ID_SERVER_LIST), c.serverEnabled);
        } else {
            // With its menu cut, the command is refused even when it is sent directly, not merely
            // hidden.
            EXPECT_FALSE(f.UserCommand(helmapp::ID_SERVER_LIST));
        }
        EXPECT_EQ(bar.GetSubMenu(1).Contains(helmapp::ID_PROJECT_PLAN), c.planItem);
        // When the plan item is cut the status item moves up into position 5, so no gap is left.
        EXPECT_EQ(bar.GetSubMenu(1).GetMenuItemID(5), c.planItem ? helmapp::ID_PROJECT_PLAN : helmapp::ID_PROJECT_STATUS);
        stop();
    }
}

TEST_P(StartupTest, SettingsAndRightsAreLoaded) {
    addUser(27, "feng", "pw", "冯工", {1});
    // These rights are given to the user directly. The expected size of 2 matches these two rows
    // and leaves out right 1, which came with addUser.
    exec("INSERT INTO userrights (UserId, ActionId) VALUES (27, 3), (27, 71)");
    setSetting("LogFile MaxSize", "45");
    storeUid(27);
    ASSERT_TRUE(start());
    EXPECT_EQ(helm::g_sysSettings.m_nLogMaxSize, 45);
    EXPECT_EQ(helm::g_sysSettings.m_arrActionRights.size(), 2u);
    EXPECT_EQ(helm::g_sysSettings.m_strUserName, "冯工");
}

// A start reads each setting and the user's standing once: what the
// start-up, the menus, the tree and the form view need of them is asked of
// the catalog one time each, with the same values bound.
TEST_P(StartupTest, AStartAsksEachSettingAndTheUsersPriorityOnce) {
    addUser(28, "chen", "pw", "陈工", {1, 71, 75, 76});
    exec("INSERT INTO projects (id, name, prjnumber, pstatus, organizer) VALUES (1, '办公楼', 'P-01', 0, 28)");
    exec("INSERT INTO project_levels (ccode, pcode, name) VALUES (1, 0, '办公楼')");
    setSetting("OnlyShowOwnerProject", "1");
    setSetting("AuditCenter", "1");
    // A designer: rights through a role, a member of the project.
    addUser(29, "zhou", "pw", "周工", {1, 112, 3, 71}, 0, {1});
    exec("INSERT INTO assign (pid, userid, wid, specialty, remark) VALUES (1, 29, 1, 1, '')");
    for (int user : {28, 1, 29}) {
        SCOPED_TRACE(user == 1 ? "system manager" : user == 28 ? "the project's organizer" : "a designer");
        storeUid(user);
        // The key is the statement followed by its bound values. The same SQL with other values is
        // another entry, and a count of 2 means that an identical question was asked twice.
        std::map<std::string, int> asked;
        adodb::SetStatementParamsObserver([&](std::string_view sql, const adodb::Params& params) {
            std::string key(sql);
            for (const adodb::Variant& v : params) key += " | " + dataaccess::VariantToText(v);
            ++asked[key];
        });
        // A failing ASSERT_TRUE returns from the test at once, so the result is kept and checked
        // after the observer call below. The menu update comes before that call so that its
        // queries are counted too.
        const bool started = start();
        if (started) helmapp::theApp.GetMainFrame()->UpdateCommandUI();
        adodb::SetStatementObserver(nullptr);
        ASSERT_TRUE(started);
        int settings = 0, standing = 0, rightCounts = 0, rightSets = 0;
        for (const auto& [statement, times] : asked) {
            std::string lower = statement;
            // The cast matters: the bound values can hold Chinese text, whose bytes may be
            // negative as plain char, and tolower is undefined for those.
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const bool setting = lower.find("setupdesk") != std::string::npos;
            const bool priority = lower.find("priority") != std::string::npos;
            const bool roleRight = lower.find("role_right") != std::string::npos;
            // These sums count different statements, not executions; the check of times below
            // covers repeats.
            settings += setting;
            standing += priority;
            rightCounts += roleRight && lower.find("count(") != std::string::npos;
            rightSets += roleRight && lower.find("distinct rightid") != std::string::npos;
            if (setting || priority || roleRight) {
                EXPECT_EQ(times, 1) << statement;
            }
            // The settings of the program's own configuration come in the
            // one statement that asks for all of them.
            if (setting && lower.find("zusys_name = ?") != std::string::npos) {
                for (const char* name : {helm::settings::kLogMaxSize, helm::settings::kAutoBackupDir,
                                         helm::settings::kServerDir, helm::settings::kCleanUpPeriod}) {
                    // A bound value follows " | " in the key, so this finds a configuration name
                    // asked for on its own. The unlowered statement is searched because the names
                    // are compared as written.
                    EXPECT_EQ(statement.find(std::string(" | ") + name), std::string::npos) << statement;
                }
            }
        }
        // Lower bounds keep the loop from passing emptily if the statements were reworded and
        // nothing matched any more.
        EXPECT_GE(standing, 1);
        EXPECT_GE(settings, 3);
        // The start's own check of the program's right, and one read of all
        // the rights the menus ask about (none for a system manager, who
        // holds every right), not a count for each.
        EXPECT_EQ(rightCounts, user == 1 ? 0 : 1);
        EXPECT_EQ(rightSets, user == 1 ? 0 : 1);
        // What the rules made of them.
        auto* frame = helmapp::theApp.GetMainFrame();
        // User 29 was given right 3, the organizer was not, and the system manager needs no entry
        // for it.
        EXPECT_EQ(frame->IsCommandEnabled(ID_USER_MANAGE), user == 1 || user == 29) << "right 3";
        EXPECT_EQ(frame->IsCommandEnabled(ID_SYSTEM_LOG), user == 1) << "a right nobody else holds";
        stop();
    }
}

// The TEST_P bodies above run for the engines that this line supplies as parameters.
ZT_INSTANTIATE_ENGINES(StartupTest);

}  // namespace
}  // namespace ht
