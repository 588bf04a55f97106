// The lists of people, projects and stages, and the receivers lists of all
// users and of the logged-in user's partners.
#include "folio_support.h"
#include "query/people_lists.h"

namespace {

// Checks the user, partner, project and stage list queries against one small set of rows, and then
// against a server that is down. SetUp empties six tables and fills five users in service, one who
// has left and projects that partly lack their own row, so the expected lists follow from that
// data. pairs() flattens a list to ids with names, so whole results compare in one step, order
// included. Most lists start with a stale or kept entry: success has to replace it, and failure
// has to leave it.
std::vector<std::pair<unsigned, std::string>> pairs(const std::vector<folio::IdNameEntry>& items) {
    std::vector<std::pair<unsigned, std::string>> out;
    for (const auto& i : items) out.push_back({i.id, i.name});
    return out;
}

class PeopleListsTest : public zt::DataLayerTest {
protected:
    void SetUp() override {
        zt::DataLayerTest::SetUp();
        // A skip raised in the base SetUp ends only that function, so without this check the SQL
        // below would still run.
        if (IsSkipped()) return;
        for (const char* t : {"users", "specialities", "user_specialities", "assign", "projects", "project_levels"})
            sql(std::string("DELETE FROM ") + t);
        // 1..5 in service (specialty 0), 6 has left.
        sql("INSERT INTO users (userid, firstname, loginname, specialty, department) VALUES "
            "(1, ' 甲 ', 'a', 0, 10), (2, '乙', 'b', 0, 10), (3, '丙', 'c', 0, 20), "
            "(4, '丁', 'd', 0, 20), (5, '戊', 'e', 0, 10), (6, '己', 'f', 1, 10)");
        // Two specialities share a name, so getSpecialities must return three rows and not merge
        // equal names.
        sql("INSERT INTO specialities (id, name) VALUES (1, '建筑'), (2, '结构'), (3, '结构')");
        // User 6 has speciality 1 but has left, which shows whether the speciality lists filter on
        // service.
        sql("INSERT INTO user_specialities (userid, specialty) VALUES (1, 1), (2, 1), (3, 1), (6, 1), (4, 2)");
        // User 1 works on projects 100 and 101; 2 shares both, 3 shares 101, 6 (left) 100.
        sql("INSERT INTO assign (pid, userid, specialty) VALUES (100, 1, 1), (101, 1, 1), (100, 2, 1), "
            "(101, 2, 2), (101, 3, 1), (100, 6, 1), (102, 4, 2), (103, 1, 1)");
        // Project 103, assigned to user 1, gets no row here; it becomes the nameless entry in
        // getUserPrj.
        sql("INSERT INTO projects (id, name, pstatus) VALUES (100, '在建', 0), (101, '完成', 1)");
        // Makes 101 a child of 100, the one parent link that GetParentProjectName can find.
        sql("INSERT INTO project_levels (ccode, pcode, name) VALUES (101, 100, 'x')");
    }
};

TEST_P(PeopleListsTest, ReceiversListsOfAllUsers) {
    using P = std::vector<std::pair<unsigned, std::string>>;
    std::vector<folio::IdNameEntry> items{{99, "stale"}};
    EXPECT_EQ(folio::getAllUsers(items), 0);
    // User 1 is stored as ' 甲 ' and expected as '甲', so the query trims names; user 6 is absent.
    EXPECT_EQ(pairs(items), (P{{1, "甲"}, {2, "乙"}, {3, "丙"}, {4, "丁"}, {5, "戊"}}));
    EXPECT_EQ(folio::GetDepartmentUsers(items, 10), 0);
    EXPECT_EQ(pairs(items), (P{{1, "甲"}, {2, "乙"}, {5, "戊"}}));
    EXPECT_EQ(folio::GetSpecialityUsers(items, "建筑"), 0);
    EXPECT_EQ(pairs(items), (P{{1, "甲"}, {2, "乙"}, {3, "丙"}}));
    EXPECT_EQ(folio::GetSpecialityDepartmentUsers(items, "建筑", 20), 0);
    EXPECT_EQ(pairs(items), (P{{3, "丙"}}));
    // An unknown speciality is no error: the call returns 0 and empties the list left by the
    // previous call.
    EXPECT_EQ(folio::GetSpecialityUsers(items, "无此专业"), 0);
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(folio::getSpecialities(items), 0);
    EXPECT_EQ(items.size(), 3u);
}

TEST_P(PeopleListsTest, PartnersShareAProjectWithTheLoggedInUser) {
    using P = std::vector<std::pair<unsigned, std::string>>;
    struct Case {
        const char* uid;
        const char* speciality;  // null: any
        int department;          // -1: any
        P want;
    } cases[] = {
        {"1", nullptr, -1, {{1, "甲"}, {2, "乙"}, {3, "丙"}}},
        {"1", "建筑", -1, {{1, "甲"}, {2, "乙"}, {3, "丙"}}},
        {"1", nullptr, 10, {{1, "甲"}, {2, "乙"}}},
        {"1", "建筑", 20, {{3, "丙"}}},
        {"1", "无此专业", 10, {}},
        {"5", nullptr, -1, {}},       // no assignment
        {nullptr, nullptr, -1, {}},   // nobody logged in
    };
    // User 1 counts as a partner of himself, and user 2, who shares both 100 and 101, is expected
    // once.
    for (const Case& c : cases) {
        foliotest::LogIn(c.uid);
        std::vector<folio::IdNameEntry> items{{99, "stale"}};
        int rc;
        // The two optional filters choose among four functions: both set, speciality alone,
        // department alone, or neither.
        if (c.speciality && c.department >= 0) rc = folio::GetJoinSpecialityDepartmentUsers(items, c.speciality, c.department);
        else if (c.speciality) rc = folio::GetJoinSpecialityUsers(items, c.speciality);
        else if (c.department >= 0) rc = folio::GetJoinDepartmentUsers(items, c.department);
        else rc = folio::GetAllJoinUsers(items);
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(pairs(items), c.want) << (c.uid ? c.uid : "-") << " " << (c.speciality ? c.speciality : "-") << " "
                                        << c.department;
    }
}

TEST_P(PeopleListsTest, ProjectsNamesAndParents) {
    std::vector<folio::NameIdItem> current, other;
    // Success is 1 here, not 0 as in the receivers lists. Status 0 puts 100 into current; 101 with
    // status 1 and the missing 103 go into other.
    EXPECT_EQ(folio::getUserPrj(1, current, other), 1);
    ASSERT_EQ(current.size(), 1u);
    EXPECT_EQ(current[0].name, "在建");
    ASSERT_EQ(other.size(), 2u);  // the finished one and one that is gone
    std::vector<std::string> names{other[0].name, other[1].name};
    // Sorted because the order of the two entries is not part of the check; the empty name of 103
    // comes first.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"", "完成"}));
    current.clear(), other.clear();
    EXPECT_EQ(folio::getUserPrj(5, current, other), 1);
    EXPECT_TRUE(current.empty() && other.empty());

    std::vector<folio::NameIdItem> specs;
    // Three people are assigned to 101, with specialities 1, 2 and 1, which gives two distinct
    // entries.
    EXPECT_EQ(folio::GetSpecialName(101, specs), 1);
    EXPECT_EQ(specs.size(), 2u);

    std::string name = "x";
    EXPECT_EQ(folio::ReadUserFirstName(-1, name), -1);
    EXPECT_EQ(folio::ReadUserFirstName(42, name), -1);
    EXPECT_EQ(name, "x");
    EXPECT_EQ(folio::ReadUserFirstName(2, name), 0);
    EXPECT_EQ(name, "乙");
    // Unlike ReadUserFirstName, getUserName returns 1 even for an unknown id and keeps the old
    // name, so its result does not tell whether the user exists.
    EXPECT_EQ(folio::getUserName(42, name), 1);
    EXPECT_EQ(name, "乙");
    EXPECT_EQ(folio::getUserName(3, name), 1);
    EXPECT_EQ(name, "丙");

    // The result is the parent's id and the name is the parent's; a project without a parent gives
    // 0 and clears the name.
    EXPECT_EQ(folio::GetParentProjectName(101, name), 100);
    EXPECT_EQ(name, "在建");
    EXPECT_EQ(folio::GetParentProjectName(100, name), 0);
    EXPECT_EQ(name, "");

    std::vector<folio::NameIdItem> list{{"stale", 9}};
    EXPECT_EQ(folio::GetProjectNameList(list), 0);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, 100u);
    EXPECT_EQ(folio::GetUserNameList(list), 0);
    // Six, because this list keeps the user who has left, while getAllUsers gives five.
    EXPECT_EQ(list.size(), 6u);
    EXPECT_EQ(folio::GetWStageList(list), 0);
}

TEST_P(PeopleListsTest, FailuresGiveTheirCodes) {
    // From here the configuration names a server that is down, so each call fails to connect. The
    // user lists report -1 and the project and stage lists -5; callers must not expect one shared
    // code.
    zt::WriteDatabaseConfig(catalog().configDir(), catalog().downServerName(), "", "dalvecer", "x");
    std::vector<folio::NameIdItem> list{{"kept", 1}};
    EXPECT_EQ(folio::GetUserNameList(list), -1);
    EXPECT_EQ(folio::GetProjectNameList(list), -5);
    EXPECT_EQ(folio::GetWStageList(list), -5);
    ASSERT_EQ(list.size(), 1u);
    std::vector<folio::IdNameEntry> items{{1, "kept"}};
    EXPECT_EQ(folio::getAllUsers(items), -1);
    EXPECT_EQ(folio::GetAllJoinUsers(items), -1);
    EXPECT_EQ(items.size(), 1u);
    std::string name;
    EXPECT_EQ(folio::GetParentProjectName(101, name), -1);
}

// TEST_P bodies run only through an instantiation; without this line none of the tests above would
// execute.
ZT_INSTANTIATE_ENGINES(PeopleListsTest);

}  // namespace
