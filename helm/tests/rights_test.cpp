/*
 * Seeds users, roles, projects and grants, then checks what the rights queries answer for them.
 * Cases sit in tables of deferred calls with the number expected, which a loop runs one by one.
 * The first test covers the answers 1, 0 and -1 on a working database and then changes rows
 * between calls. The second points the configuration at a catalog that cannot be opened and resets
 * the data access state, so the same queries are seen failing.
 */
#include <gtest/gtest.h>

#include <functional>

#include "dataaccess/profile.h"
#include "helm_support.h"
#include "people/rights.h"
#include "win/profile.h"

namespace {

using namespace helm;

class RightsTest : public ht::HelmTest {
protected:
    void SetUp() override {
        ht::HelmTest::SetUp();
        // A skip in the base SetUp returns only from that function, so this one has to look for
        // itself before it touches the database.
        if (IsSkipped()) return;
        exec("INSERT INTO users (userid, firstname, loginname, priority) VALUES "
             "(30, 'sys', 'sys', 1), (31, 'role', 'role', 0), (32, 'none', 'none', 0), "
             "(33, 'nullp', 'nullp', NULL), (34, 'two', 'two', 2), (35, 'org', 'org', 0), "
             "(36, 'mgr', 'mgr', 0)");
        // Role 5 carries rights 3 and 40, role 6 right 3 alone. User 31 gets role 5 and user 34
        // role 6; users 32 and 33 stay without a role.
        exec("INSERT INTO role_right (roleid, rightid) VALUES (5, 3), (5, 40), (6, 3)");
        exec("INSERT INTO role_user (roleid, userid) VALUES (5, 31), (6, 34)");
        exec("INSERT INTO projects (id, name, organizer, manager) VALUES "
             "(100, 'P100', 35, 36), (101, 'P101', 35, 36), (102, 'P102', 35, 36)");
        // Three states of a project for user 31: 100 has rows for the user, 102 has a row for
        // somebody else only, and 101 has no rows. checkPrjFunRight answers function 72 with 1, -1
        // and 0 for them.
        exec("INSERT INTO project_rights (pid, userid, funid) VALUES "
             "(100, 31, 72), (100, 31, 85), (102, 32, 72)");
    }
};

TEST_P(RightsTest, ChecksAsOneTable) {
    struct Case {
        const char* what;
        // Held as a function so that the query runs in the loop below, not while the table is
        // being built.
        std::function<int()> call;
        int expected;
    } cases[] = {
        {"system manager holds any right", [] { return checkUserRight(30, 9999); }, 1},
        {"seeded administrator", [] { return checkUserRight(1, rights::kRunProgram); }, 1},
        {"right through a role", [] { return checkUserRight(31, rights::kUserManage); }, 1},
        {"right no role of the user has", [] { return checkUserRight(31, rights::kDepartmentManage); }, 0},
        {"user without roles", [] { return checkUserRight(32, rights::kUserManage); }, 0},
        {"NULL priority is no manager", [] { return IsSysManager(33); }, 0},
        {"priority 2 is no manager", [] { return IsSysManager(34); }, 0},
        {"priority 2 goes by its roles", [] { return checkUserRight(34, rights::kUserManage); }, 1},
        {"priority 1 is a manager", [] { return IsSysManager(30); }, 1},
        {"unknown user", [] { return IsSysManager(4242); }, 0},
        {"organizer", [] { return IsPrjManager(35, 100); }, 1},
        {"ids swapped", [] { return IsPrjManager(100, 35); }, 0},
        {"manager is no organizer", [] { return IsPrjManager(36, 100); }, 0},
        {"only manager of projects", [] { return checkProjCreater(36); }, 1},
        {"neither manager nor organizer", [] { return checkProjCreater(31); }, 0},
        {"organizer holds every function", [] { return checkPrjFunRight(100, 35, 999); }, 1},
        {"organizer holds 85", [] { return checkPrjFunRight(100, 35, rights::kProjectRights); }, 1},
        {"granted function", [] { return checkPrjFunRight(100, 31, rights::kProjectDelete); }, 1},
        {"function not granted", [] { return checkPrjFunRight(100, 31, rights::kProjectModify); }, -1},
        {"project without project rights", [] { return checkPrjFunRight(101, 31, rights::kProjectDelete); }, 0},
        {"rows name only others", [] { return checkPrjFunRight(102, 31, rights::kProjectDelete); }, -1},
        {"85 for a system manager", [] { return checkPrjFunRight(100, 30, rights::kProjectRights); }, 1},
        {"85 ignores project_rights", [] { return checkPrjFunRight(100, 31, rights::kProjectRights); }, -1},
        {"85 never 0", [] { return checkPrjFunRight(101, 31, rights::kProjectRights); }, -1},
        {"2: system manager anywhere", [] { return checkPrjFunRight2(101, 30, rights::kProjectModify); }, 1},
        {"2: organizer", [] { return checkPrjFunRight2(101, 35, rights::kDesignFee); }, 1},
        {"2: granted", [] { return checkPrjFunRight2(100, 31, rights::kProjectDelete); }, 1},
        {"2: no rights row is -1", [] { return checkPrjFunRight2(101, 31, rights::kProjectDelete); }, -1},
        {"2: others' rows", [] { return checkPrjFunRight2(102, 31, rights::kProjectDelete); }, -1},
        {"plan function offered", [] { return isHaveSchedualeItem(); }, 1},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the text tells which row it was.
    for (const auto& c : cases) EXPECT_EQ(c.call(), c.expected) << c.what;

    // A change of roles counts at the next check.
    exec("INSERT INTO role_user (roleid, userid) VALUES (5, 32)");
    // User 32 got 0 for another right in the table; role 5 is the only thing added since, so the
    // answer must come from the current rows.
    EXPECT_EQ(checkUserRight(32, rights::kSystemLog), 1);
    exec("DELETE FROM project_functions WHERE id = 84");
    // The table expected 1 from the same call, so row 84 of project_functions decides the answer.
    EXPECT_EQ(isHaveSchedualeItem(), 0);
}

TEST_P(RightsTest, UnreachableDatabase) {
    win::WritePrivateProfileString("DATABASE", "dbname", "NoSuchCatalog",
                                   catalog_->configDir() + "/config.ini");
    // SetUp has already worked with the real catalog, so the reset has to follow the new name and
    // precede the calls.
    dataaccess::test_hooks::ResetModuleState();
    struct Case {
        const char* what;
        std::function<int()> call;
        // Failure looks different by function: checkUserRight gives -1 where a plain refusal is 0,
        // while IsSysManager, IsPrjManager and isHaveSchedualeItem give the same 0 as for "no".
        int expected;
    } cases[] = {
        {"checkUserRight", [] { return checkUserRight(31, rights::kUserManage); }, -1},
        {"system manager refused too", [] { return checkUserRight(30, rights::kUserManage); }, -1},
        {"IsSysManager", [] { return IsSysManager(30); }, 0},
        {"IsPrjManager", [] { return IsPrjManager(35, 100); }, 0},
        {"checkProjCreater", [] { return checkProjCreater(36); }, -1},
        {"checkPrjFunRight", [] { return checkPrjFunRight(100, 35, 72); }, -1},
        {"checkPrjFunRight2", [] { return checkPrjFunRight2(100, 35, 72); }, -1},
        {"isHaveSchedualeItem", [] { return isHaveSchedualeItem(); }, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.call(), c.expected) << c.what;
}

ZT_INSTANTIATE_ENGINES(RightsTest);

}  // namespace
