// The project questions of the CAD modules, through the loaded library.
#include <gtest/gtest.h>

#include "frame_support.h"

namespace {

// Each test starts from the same small tree of levels, projects, assignments and templates. The
// ids and counts expected in the tests are worked out from these rows, so a changed row here
// shifts results in several tests.
class CadLists : public vt::EngineTest {
protected:
    void SetUp() override {
        vt::EngineTest::SetUp();
        // A skip in the base SetUp returns only from that function, so without this check the
        // inserts would still run.
        if (IsSkipped()) return;
        // 1 top, 3 top with child 12, 12 with child 120; 30 has a parent without a row.
        const char* level = "INSERT INTO project_levels (ccode, pcode, name) VALUES (?, ?, ?)";
        // The level name has blanks around it, while TheTopProjectName expects plain "One" for
        // code 1.
        exec(level, {1, 0, " One "});
        exec(level, {3, 0, "Three"});
        exec(level, {12, 3, "Twelve"});
        exec(level, {120, 12, "Hundred twenty"});
        exec(level, {30, 99, "Orphan"});
        const char* project = "INSERT INTO projects (id, name, pstatus, db_status, db_sn) VALUES (?, ?, ?, ?, ?)";
        exec(project, {1, "One", 0, 0, ""});
        exec(project, {3, "Three", 0, 1, "10.0.0.9"});
        exec(project, {12, "Twelve", 0, 0, ""});
        exec(project, {120, "Hundred twenty", 1, 0, ""});
        exec(project, {30, "Orphan", 0, 0, ""});
        const char* assign = "INSERT INTO assign (pid, userid, wid, specialty) VALUES (?, ?, ?, 0)";
        exec(assign, {1, 10, 1});
        exec(assign, {12, 10, 1});
        // User 10 now has two rows for project 12: checkUIDinPrj counts both, but GetProjIDList
        // lists the project once.
        exec(assign, {12, 10, 2});
        exec(assign, {120, 10, 1});
        exec(assign, {30, 10, 1});
        // Only 12 and 120 have a template with attributes.
        exec("INSERT INTO stemplates (sid, sname, pid) VALUES (1, 'A', 12), (2, 'B', 120), (3, 'C', 1)");
        exec("INSERT INTO stattribute (sid, aid, handle) VALUES (1, 7, 1), (2, 8, 1)");
    }
};

TEST_P(CadLists, TheProjectClauseNamesEachCodeOnce) {
    auto tree = VT_BIND(lib(), getccodeTree);
    std::string clause = "stale";
    ASSERT_EQ(tree("SELECT id FROM projects WHERE id IN (12, 1) ORDER BY id DESC", clause), 1);
    // Row 12 comes first and brings its parent 3 and that level's parent code 0. Project 1 also
    // leads to 0, which is already named, so just its own id is added.
    EXPECT_EQ(clause, "id = 12 or id = 3 or id = 0 or id = 1");
    ASSERT_EQ(tree("SELECT id FROM projects WHERE id = 120 OR id = 12 ORDER BY id DESC", clause), 1);
    EXPECT_EQ(clause, "id = 120 or id = 12 or id = 3 or id = 0");
    ASSERT_EQ(tree("SELECT id FROM projects WHERE id < 0", clause), 1);
    EXPECT_EQ(clause, "");
    EXPECT_EQ(tree("SELECT id FROM nowhere", clause), 0);

    // A long clause is handed back whole.
    for (int id = 1000; id < 1200; ++id)
        exec("INSERT INTO project_levels (ccode, pcode, name) VALUES (?, 0, 'x')", {id});
    ASSERT_EQ(tree("SELECT ccode AS id FROM project_levels WHERE ccode >= 1000", clause), 1);
    EXPECT_GT(clause.size(), 1023u);
    EXPECT_EQ(clause.substr(clause.size() - 9), "id = 1199");
}

TEST_P(CadLists, ProjectQuestions) {
    std::vector<std::string> list{"stale"};
    ASSERT_TRUE(VT_BIND(lib(), GetProjIDList)(10, list));
    EXPECT_EQ(list, (std::vector<std::string>{"12", "Twelve"}));  // 120 is finished, 1 has no attributes
    ASSERT_TRUE(VT_BIND(lib(), GetProjIDList)(11, list));
    EXPECT_TRUE(list.empty());

    VT_BIND(lib(), WriteUID)(10);
    exec("INSERT INTO users (userid, firstname, priority) VALUES (10, 'Li', 0)");
    ASSERT_TRUE(VT_BIND(lib(), GetChildIdName)(3, list));
    EXPECT_EQ(list, (std::vector<std::string>{"12", "Twelve"}));

    // Project 77 has no row and gets status -1, which keeps it apart from the 0 that projects 12
    // and 3 hold.
    struct Case {
        int project;
        int exists, status, members;
    } cases[] = {{12, 1, 0, 2}, {120, 1, 1, 1}, {3, 1, 0, 0}, {77, 0, -1, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(VT_BIND(lib(), isExistProject)(c.project), c.exists) << c.project;
        EXPECT_EQ(VT_BIND(lib(), GetPrjStatus)(c.project), c.status) << c.project;
        EXPECT_EQ(VT_BIND(lib(), checkUIDinPrj)(c.project, 10), c.members) << c.project;
    }
    std::string server;
    // Project 3 has db_status 1 and gives its db_sn; project 1 has db_status 0, returns 0 and
    // yields no text.
    EXPECT_EQ(VT_BIND(lib(), getProjectSvr)(3, server), 1);
    EXPECT_EQ(server, "10.0.0.9");
    server.clear();
    EXPECT_EQ(VT_BIND(lib(), getProjectSvr)(1, server), 0);
    EXPECT_EQ(server, "");
}

TEST_P(CadLists, TheTopProjectName) {
    for (auto name : {VT_BIND(lib(), getParentPrjName1), VT_BIND(lib(), GetPprjName)}) {
        struct Case {
            int code;
            const char* name;
        } cases[] = {{120, "Three"}, {1, "One"}, {30, "kept"}, {77, "kept"}};
        // The walk from 120 passes 12 and ends at 3, whose parent is 0. Level 30 points to a
        // missing 99 and 77 has no row at all, so no name is found, yet the result is still 1 and
        // the text stays as it was.
        for (const auto& c : cases) {
            std::string text = "kept";
            EXPECT_EQ(name(c.code, text), 1) << c.code;
            EXPECT_EQ(text, c.name) << c.code;
        }
    }
    // A circular chain ends the walk.
    exec("INSERT INTO project_levels (ccode, pcode, name) VALUES (40, 41, 'a'), (41, 40, 'b')");
    std::string text = "kept";
    EXPECT_EQ(VT_BIND(lib(), GetPprjName)(40, text), 1);
    EXPECT_EQ(text, "kept");
}

TEST_P(CadLists, StageAndUserListsKeepTheirLimitsInGbkBytes) {
    const std::string longName(30, 'x');
    const std::string chinese = "设计人员设计人员设计人员设计人员设计人员设计人员设计人员设计人员";  // 64 GBK bytes
    exec("INSERT INTO users (userid, firstname, specialty, loginname) VALUES (?, ?, 3, ?)",
         {20, chinese, longName + longName});
    std::vector<vaultdb::UserValueItem> users(2);
    ASSERT_EQ(VT_BIND(lib(), GetUserValueAry)(users), 0);
    auto u = std::find_if(users.begin(), users.end(), [](auto& x) { return x.userId == 20; });
    ASSERT_NE(u, users.end());
    // The limit is counted in GBK, two bytes for each of these characters, but substr cuts UTF-8
    // text, where each takes three: the 27 characters are 81 bytes here.
    EXPECT_EQ(u->firstName, chinese.substr(0, 27 * 3));  // 27 characters, 54 bytes
    EXPECT_EQ(u->loginName, std::string(51, 'x'));
    EXPECT_EQ(u->specialty, 3);

    std::vector<vaultdb::WStageValueItem> stages(5);
    // Five blank entries go in and the size must match the table, so the call replaces the list
    // instead of adding to it.
    ASSERT_EQ(VT_BIND(lib(), GetWStageValueAry)(stages), 0);
    const auto n = column("SELECT COUNT(*) FROM wstage");
    EXPECT_EQ(std::to_string(stages.size()), n.at(0));
}

ZT_INSTANTIATE_ENGINES(CadLists);

}  // namespace
