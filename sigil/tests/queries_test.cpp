// The project sets and label rules, and the user, right and stage queries,
// on both engines.
#include <string>
#include <vector>

#include "dbops/projects/tree.h"
#include "dbops/sql/conn.h"
#include "project_structure.h"
#include "queries.h"
#include "sigil_support.h"
#include "win/registry.h"

namespace {

// Lays down the same small project tree before each test, so the expected lists can name exact
// ids. Tests add their own damaged levels, settings or templates on top of it, then compare what
// the queries return with a fixed answer or with a second way of walking the same tree.
class ProjectTreeTest : public zt::DataLayerTest {
protected:
    void SetUp() override {
        zt::DataLayerTest::SetUp();
        // A skip in the base SetUp only returns from that function, so without this check the
        // statements below would still run.
        if (IsSkipped()) return;
        sql("DELETE FROM project_levels");
        sql("DELETE FROM projects");
        sql("DELETE FROM assign");
        // 10 ─┬─ 11 ── 13        20 ── 21
        //     └─ 12              30 (finished)
        struct P {
            // Parent 0 marks a top-level project, and status 1 a finished one.
            int id, parent, status;
            const char* number;
        };
        for (const P& p : {P{10, 0, 0, "P-10"}, P{11, 10, 0, "P-11"}, P{12, 10, 0, "P-12"}, P{13, 11, 0, "P-13"},
                           P{20, 0, 0, "P-20"}, P{21, 20, 1, "P-21"}, P{30, 0, 1, "P-30"}}) {
            sql("INSERT INTO projects (id, name, prjnumber, pstatus) VALUES (" + std::to_string(p.id) + ", 'n" +
                std::to_string(p.id) + "', '" + p.number + "', " + std::to_string(p.status) + ")");
            // ccode is the child and pcode its parent. Top-level projects get a level row too,
            // with pcode 0.
            sql("INSERT INTO project_levels (ccode, pcode) VALUES (" + std::to_string(p.id) + ", " +
                std::to_string(p.parent) + ")");
        }
        // User 7 works in 12 and 13 (open), 21 (finished) and nowhere above them.
        for (int pid : {13, 12, 21}) sql("INSERT INTO assign (pid, userid, wid) VALUES (" + std::to_string(pid) + ", 7, 1)");
    }
    // Collects one project set over its own connection and checks that the returned count matches
    // the list, so each caller only has to compare the ids.
    std::vector<int> set(int which, int user = 7) {
        auto c = dbops::Conn::PerCall();
        EXPECT_TRUE(c.ok());
        std::vector<int> out;
        const int n = sigil::CollectProjectSet(c, which, user, out);
        EXPECT_EQ(n, static_cast<int>(out.size()));
        return out;
    }
};

// User 7's sets show that 12 is handled before 13, although 13 was assigned first: 12 gives {10,
// 12}, then 13 puts its missing ancestor 11 in front and itself behind that, giving {11, 13, 10,
// 12}.
TEST_P(ProjectTreeTest, ProjectSetsComeOutInTheirCollectingOrder) {
    // Two projects of one parent: reverse of the order read, behind the parent.
    sql("INSERT INTO assign (pid, userid, wid) VALUES (11, 8, 1)");
    // With 11 read first the list is {10, 11}; 12 then goes directly behind 10 and pushes 11 back.
    sql("INSERT INTO assign (pid, userid, wid) VALUES (12, 8, 1)");
    EXPECT_EQ(set(0, 8), (std::vector<int>{10, 12, 11}));
    // Set 0: each project right behind its parent; a chain of ancestors found
    // later goes in front of what was collected (11 ahead of its parent 10).
    EXPECT_EQ(set(0), (std::vector<int>{11, 13, 10, 12}));
    // Set 1 adds the finished 21 behind its ancestor 20, again in front.
    EXPECT_EQ(set(1), (std::vector<int>{20, 21, 11, 13, 10, 12}));
    // Any other set: the whole tree in pre-order.
    EXPECT_EQ(set(2), (std::vector<int>{10, 11, 13, 12, 20, 21, 30}));
    // A user without assignments gets an empty set and a count of 0.
    EXPECT_EQ(set(0, 99), std::vector<int>{});
}

// The walks over the level table read once give what the walks over the
// catalog give, step by step, also on a damaged tree: a loop, a project
// under two parents, a parent code of -1 or NULL.
TEST_P(ProjectTreeTest, WalksOverOneReadGiveWhatTheCatalogsWalksGive) {
    sql("INSERT INTO project_levels (ccode, pcode) VALUES (40, 41)");
    sql("INSERT INTO project_levels (ccode, pcode) VALUES (41, 40)");
    sql("INSERT INTO project_levels (ccode, pcode) VALUES (42, 40)");
    sql("INSERT INTO project_levels (ccode, pcode) VALUES (42, 41)");
    // 13 already hangs below 11, so this second parent ties the trees of 10 and 20 together.
    sql("INSERT INTO project_levels (ccode, pcode) VALUES (13, 20)");
    sql("INSERT INTO project_levels (ccode, pcode) VALUES (50, -1)");
    sql("INSERT INTO project_levels (ccode, pcode) VALUES (51, NULL)");
    // 52 is sound itself, but its way up ends at a parent whose own pcode is NULL.
    sql("INSERT INTO project_levels (ccode, pcode) VALUES (52, 51)");
    // Only these three get a project row and an assignment. 40, 41 and 51 stay in the level table
    // alone, so the walks also pass through ids that projects does not know.
    for (int pid : {42, 52, 50}) {
        sql("INSERT INTO projects (id, name, pstatus) VALUES (" + std::to_string(pid) + ", 'n', 0)");
        sql("INSERT INTO assign (pid, userid, wid) VALUES (" + std::to_string(pid) + ", 7, 1)");
    }
    auto c = dbops::Conn::PerCall();
    // The levels must be read after all the inserts above, since both sides have to see the same
    // rows.
    const auto levels = dbops::ProjectLevels::Read(c);
    ASSERT_TRUE(levels);
    // The same numbering as CollectProjectSet: 0 is the user's open projects, 1 adds the finished
    // ones, and 2 stands for the whole tree.
    for (int which : {0, 1, 2}) {
        std::vector<int> stepwise, once;
        if (which == 0) dbops::CollectUserOpenProjects(c, stepwise, 7);
        else if (which == 1) dbops::CollectUserProjects(c, stepwise, 7);
        else dbops::CollectAllProjects(c, stepwise);
        const int n = sigil::CollectProjectSet(c, *levels, which, 7, once);
        EXPECT_EQ(n, static_cast<int>(once.size()));
        EXPECT_EQ(once, stepwise) << "set " << which;
    }
    // Covers the sound tree, each damaged id, and 99, which has no level row at all.
    for (int id : {10, 11, 12, 13, 20, 21, 30, 40, 41, 42, 50, 51, 52, 99}) {
        int stepwise = 0, once = 0;
        EXPECT_EQ(dbops::GetProjectDepth(*levels, id, &once), dbops::GetProjectDepth(c, id, &stepwise)) << id;
        EXPECT_EQ(once, stepwise) << id;
        EXPECT_EQ(levels->parents(id), dbops::ReadParentCodes(c, id).value()) << id;
    }
}

TEST_P(ProjectTreeTest, WalksStopAtAProjectAlreadyVisited) {
    // 40 and 41 are each other's parent, and 42 hangs below both.
    sql("INSERT INTO project_levels (ccode, pcode) VALUES (40, 41)");
    sql("INSERT INTO project_levels (ccode, pcode) VALUES (41, 40)");
    sql("INSERT INTO project_levels (ccode, pcode) VALUES (42, 40)");
    sql("INSERT INTO project_levels (ccode, pcode) VALUES (42, 41)");
    auto c = dbops::Conn::PerCall();
    std::vector<int> out;
    // The starting project 40 is not appended, even though the loop leads back to it through 41.
    // 42 is reached from both 40 and 41 but appears once.
    EXPECT_EQ(dbops::AppendChildProjects(c, 40, out), 2);
    EXPECT_EQ(out, (std::vector<int>{41, 42}));
    std::vector<int> ancestors;
    // The return value is not the number of ancestors: it is 1 here while two are inserted.
    EXPECT_EQ(dbops::InsertProjectAncestors(c, ancestors, 42), 1);
    EXPECT_EQ(ancestors, (std::vector<int>{41, 40}));
    int depth = 0;
    // Inside a loop only a positive depth is pinned, not its exact value; what matters is that the
    // walk ends.
    EXPECT_GT(dbops::GetProjectDepth(c, 42, &depth), 0);
    depth = 0;
    // 13 lies two steps below the top-level 10, by way of 11.
    EXPECT_EQ(dbops::GetProjectDepth(c, 13, &depth), 2);
}

TEST_P(ProjectTreeTest, ShowPrjNumberRewritesTheLabel) {
    sql("DELETE FROM stemplates");
    sql("INSERT INTO stemplates (sid, sname, pid, tag) VALUES (5, 't5', 11, 1)");
    // No project has id 99, so this template has no number to show.
    sql("INSERT INTO stemplates (sid, sname, pid, tag) VALUES (6, 't6', 99, 1)");
    struct Case {
        const char* setting;  // nullptr: no row
        int templateId;
        const char* label;
    };
    // "01" appends two blanks and the number, while "10" puts the number and two blanks before the
    // label, whose own four leading blanks stay, making six. A one-character setting, a missing
    // row or a template without a project leaves the label as it was.
    for (const Case& c : {Case{"01", 5, "    图框  [P-11]"}, Case{"10", 5, "[P-11]      图框"}, Case{"1", 5, "    图框"},
                          Case{nullptr, 5, "    图框"}, Case{"01", 6, "    图框"}}) {
        // Removes the previous case's row, which would otherwise still be there for the nullptr
        // case.
        sql("DELETE FROM setupdesk WHERE zusys_name = 'ShowPrjNumber'");
        if (c.setting)
            sql(std::string("INSERT INTO setupdesk (zusys_name, zusys_value) VALUES ('ShowPrjNumber', '") + c.setting + "')");
        std::string label = "    图框";
        sigil::ApplyShowPrjNumber(c.templateId, label);
        EXPECT_EQ(label, c.label) << (c.setting ? c.setting : "no row") << " template " << c.templateId;
    }
}

TEST_P(ProjectTreeTest, ProjectNameIsHiddenOnlyForTopLevelProjects) {
    sql("DELETE FROM stemplates");
    sql("INSERT INTO stemplates (sid, sname, pid, tag) VALUES (1, 'top', 10, 1)");
    sql("INSERT INTO stemplates (sid, sname, pid, tag) VALUES (2, 'sub', 11, 1)");
    // Without a row the name is shown, even for a top-level project.
    sql("DELETE FROM setupdesk WHERE zusys_name = 'NoShowOnePrjName'");
    EXPECT_FALSE(sigil::IsProjectNameHidden(1));
    sql("INSERT INTO setupdesk (zusys_name, zusys_value) VALUES ('NoShowOnePrjName', '001')");
    EXPECT_TRUE(sigil::IsProjectNameHidden(1));
    // Template 2 belongs to 11, which has parent 10, so the same setting does not hide its name.
    EXPECT_FALSE(sigil::IsProjectNameHidden(2));
}

TEST_P(ProjectTreeTest, ProjectListsOfTheCheckInDialog) {
    // A blank name comes out differently in the two lists below: as a placeholder text among all
    // names, and as an empty string in the user's own list.
    sql("UPDATE projects SET name = ' ' WHERE id = 12");
    // The old entry must be gone afterwards, because the list is replaced and not appended to.
    std::vector<std::string> names{"stale"};
    EXPECT_TRUE(sigil::ReadAllProjectNames(names));
    EXPECT_EQ(names, (std::vector<std::string>{"n10", "n11", "没有项目名称", "n13", "n20", "n21", "n30"}));
    std::vector<int> ids;
    EXPECT_TRUE(sigil::ReadUserOpenTreeProjects(7, names, ids));
    // The finished 21 is left out, and so are the ancestors 10 and 11, to which user 7 is not
    // assigned.
    EXPECT_EQ(ids, (std::vector<int>{12, 13}));
    EXPECT_EQ(names, (std::vector<std::string>{"", "n13"}));
    EXPECT_EQ(sigil::GetParentProjectCode(13), 11);
    EXPECT_EQ(sigil::GetParentProjectCode(10), 0);
    // An unknown project gives 0 just like a top-level one, so a caller can't tell the two apart
    // by this value.
    EXPECT_EQ(sigil::GetParentProjectCode(555), 0);
}

// Sets up three users of specialty 3 who differ in one respect each: 701 has roles and two stages,
// 702 has priority 1 and one stage, and 703 has priority 1 but neither role nor assignment.
class QueriesTest : public zt::DataLayerTest {
protected:
    void SetUp() override {
        zt::DataLayerTest::SetUp();
        if (IsSkipped()) return;
        sql("DELETE FROM role_right");
        sql("DELETE FROM role_user");
        sql("DELETE FROM assign");
        sql("DELETE FROM users WHERE userid >= 700");
        // 703 can get into the drawing right list only through its own user row, so the priorities
        // of users already in the table are levelled to keep that list to the users inserted here.
        sql("UPDATE users SET priority = 0");
        sql("INSERT INTO users (userid, firstname, loginname, priority, specialty) VALUES (701, '王五', 'ww', 0, 3)");
        sql("INSERT INTO users (userid, firstname, loginname, priority, specialty) VALUES (702, '赵六', 'zl', 1, 3)");
        sql("INSERT INTO users (userid, firstname, loginname, priority, specialty) VALUES (703, '钱七', 'qq', 1, 3)");
        sql("INSERT INTO role_user (roleid, userid) VALUES (50, 701)");
        sql("INSERT INTO role_user (roleid, userid) VALUES (51, 701)");
        sql("INSERT INTO role_right (roleid, rightid) VALUES (50, 112)");
        // Both roles grant the same right, to show that UserHasRight answers 1 and not the number
        // of grants.
        sql("INSERT INTO role_right (roleid, rightid) VALUES (51, 112)");
        sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (1, 701, 1, 3)");
        sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (1, 701, 2, 3)");
        sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (1, 702, 1, 3)");
    }
};

TEST_P(QueriesTest, UsersRightsAndMembership) {
    std::string name = "x";
    EXPECT_EQ(sigil::ReadUserFirstName(701, name), 1);
    EXPECT_EQ(name, "王五");
    // For an unknown user ReadUserFirstName empties the name, whereas FetchUserFirstName below
    // leaves it untouched. Both return -1.
    EXPECT_EQ(sigil::ReadUserFirstName(799, name), -1);
    EXPECT_EQ(name, "");
    name = "kept";
    EXPECT_EQ(sigil::FetchUserFirstName(799, name), -1);
    EXPECT_EQ(name, "kept");
    EXPECT_EQ(sigil::GetUserIdByFirstName("赵六"), 702);
    EXPECT_EQ(sigil::GetUserIdByFirstName("nobody"), -1);

    EXPECT_EQ(sigil::UserHasRight(701, 112), 1);  // through two roles
    EXPECT_EQ(sigil::UserHasRight(701, 32), 0);
    EXPECT_EQ(sigil::UserHasRight(702, 112), 0);  // no roles
    // The result counts assignment rows, one for each of the two stages, so callers should test
    // for non-zero and not for 1.
    EXPECT_EQ(sigil::IsUserInProject(1, 701), 2);
    EXPECT_EQ(sigil::IsUserInProject(2, 701), 0);
}

TEST_P(QueriesTest, StageUsersAndDrawingRightUsers) {
    // Matches the specialty of the inserted users and has to be set before the queries run.
    win::reg::SetString(win::reg::Hive::LocalMachine, "SOFTWARE\\Tolvar\\Zunro\\SPECIALTY", "", "3");
    std::vector<sigil::UserEntry> users;
    EXPECT_EQ(sigil::GetStageUsers(1, 1, users), 0);
    ASSERT_EQ(users.size(), 2u);
    // Nobody is assigned to stage 9, and that is reported as a non-zero result, not as success
    // with no users.
    EXPECT_NE(sigil::GetStageUsers(1, 9, users), 0);
    EXPECT_EQ(users.size(), 2u);  // appended to, never emptied

    // The 5 in each list must disappear: unlike GetStageUsers, this query replaces what its lists
    // held.
    std::vector<int> ids{5}, flags{5};
    EXPECT_TRUE(sigil::GetDrawingRightUsers(1, ids, flags, 702));
    // 702, passed as the last argument, is left out although it has the same priority and
    // specialty as 703.
    EXPECT_EQ(ids, (std::vector<int>{701, 703}));
    EXPECT_EQ(flags, (std::vector<int>{0, 1}));
}

TEST_P(QueriesTest, SettingsAndServerTime) {
    sql("DELETE FROM setupdesk WHERE zusys_name IN ('ShowPaperSype', 'ProjChildNumber', 'DrawStampRuler')");
    EXPECT_EQ(sigil::IsShowPaperSypeOn(), 0);
    sql("INSERT INTO setupdesk (zusys_name, zusys_value) VALUES ('ShowPaperSype', '2')");
    sql("INSERT INTO setupdesk (zusys_name, zusys_value) VALUES ('ProjChildNumber', '01')");
    sql("INSERT INTO setupdesk (zusys_name, zusys_value) VALUES ('DrawStampRuler', '3')");
    // The value '2' does not switch the setting on, so a non-zero number alone is not enough.
    EXPECT_EQ(sigil::IsShowPaperSypeOn(), 0);
    EXPECT_EQ(sigil::IsProjChildNumberOn(), 1);
    EXPECT_EQ(sigil::ReadSetupdeskIntValue("DrawStampRuler"), 3);
    // -1 stands for a missing row, so a stored -1 would look the same to a caller.
    EXPECT_EQ(sigil::ReadSetupdeskIntValue("missing"), -1);
    std::string t;
    sigil::GetServerTimeStr(t);
    // The length of YYYY-MM-DD HH:MM:SS. It is asserted because the lines below index into the
    // string; position 4 is the first dash and 13 the first colon.
    ASSERT_EQ(t.size(), 19u) << t;
    EXPECT_EQ(t[4], '-');
    EXPECT_EQ(t[13], ':');
}

// TEST_P only defines the cases; they run once their fixture is instantiated with the engines, so
// a new fixture needs its own line here.
ZT_INSTANTIATE_ENGINES(ProjectTreeTest);
ZT_INSTANTIATE_ENGINES(QueriesTest);

}  // namespace
