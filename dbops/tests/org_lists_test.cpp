// Departments, specialities, users and the rights tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "base_support.h"
#include "dbops/org/lists.h"
#include "dbops/rights/project_rights.h"
#include "dbops/rights/tree.h"
#include "dbops/users/users.h"

namespace {

using bt::CatalogTest;
using Items = std::vector<dbops::IdNameItem>;

// Keeps the items' own order and does not sort, so a comparison with an expected vector checks the
// order of a result as well as its members.
std::vector<int> ids(const Items& items) {
    std::vector<int> out;
    for (const auto& i : items) out.push_back(i.id);
    return out;
}

class OrgLists : public CatalogTest {
protected:
    // Users 10..13; 13 has left. Speciality 2 is "结构", 3 is "给排水".
    void seed() {
        // Department 1, the parent given here, is not inserted by the fixture. The department list
        // in the first test expects it from the catalog the base class sets up.
        exec("INSERT INTO department (id, name, pid) VALUES (2, 'Design B', 1)");
        // The ids are out of order on purpose: with 12 stored before 10, a list that follows
        // insertion order would fail the comparison with {10, 12}.
        struct U {
            int id;
            const char* name;
            int department, left;
        } users[] = {{12, "Chen", 2, 0}, {10, "Li", 2, 0}, {11, "Wang", 1, 0}, {13, "Gone", 2, 1}};
        // The left flag goes into users.specialty, where 1 marks a user who has left. The
        // specialities a user really holds are the rows of user_specialities below.
        for (const auto& u : users)
            exec("INSERT INTO users (userid, firstname, loginname, department, specialty, "
                 "priority) VALUES (?, ?, ?, ?, ?, 2)",
                 {u.id, u.name, u.name, u.department, u.left});
        // Chen holds both 2 and 3 and is the only one with 3. Since Chen is in department 2,
        // asking for 给排水 in department 1 finds the speciality and the department but no user. User
        // 13 holds 2 as well, so leaving that user out depends on the left flag alone.
        for (auto [user, spec] : {std::pair{10, 2}, {12, 2}, {12, 3}, {11, 2}, {13, 2}})
            exec("INSERT INTO user_specialities (userid, specialty) VALUES (?, ?)", {user, spec});
        exec("INSERT INTO projects (id, name) VALUES (5, 'P5')");
        // Li in two stages, and the user who has left.
        for (auto [user, stage] : {std::pair{10, 1}, {10, 2}, {13, 1}})
            exec("INSERT INTO assign (pid, userid, wid, specialty) VALUES (5, ?, ?, 2)",
                 {user, stage});
    }
};

TEST_P(OrgLists, UserListsKeepUsersInServiceInIdOrderAndReplaceTheCallersList) {
    seed();
    struct Case {
        const char* what;
        std::function<int(Items&)> op;
        std::vector<int> expected;
    } cases[] = {
        {"department 2", [&](Items& v) { return dbops::getDepartmentUsers(conn(), v, 2); },
         {10, 12}},
        {"speciality", [&](Items& v) { return dbops::getSpecUsers(conn(), v, "结构"); },
         {10, 11, 12}},
        {"no such speciality", [&](Items& v) { return dbops::getSpecUsers(conn(), v, "none"); },
         {}},
        {"speciality in department",
         [&](Items& v) { return dbops::getUsersOfSpecAndDepartment(conn(), v, "结构", 2); },
         {10, 12}},
        {"nobody of that speciality there",
         [&](Items& v) { return dbops::getUsersOfSpecAndDepartment(conn(), v, "给排水", 1); },
         {}},
        {"departments", [&](Items& v) { return dbops::getDepartments(conn(), v); }, {1, 2}},
        {"specialities", [&](Items& v) { return dbops::getSpecialities(conn(), v); },
         {1, 2, 3, 4, 5}},
    };
    // A list that was appended to would still start with 99, so the stale entry proves the
    // replacement. It also covers the empty results, where the call returns 0 and must still clear
    // the list.
    for (const auto& c : cases) {
        Items items{{99, "stale"}};
        EXPECT_EQ(c.op(items), static_cast<int>(c.expected.size())) << c.what;
        EXPECT_EQ(ids(items), c.expected) << c.what;
    }
    // The cases above compare ids only. The size is asserted first because users[0] would be out
    // of bounds on an empty list.
    Items users;
    ASSERT_EQ(dbops::getDepartmentUsers(conn(), users, 2), 2);
    EXPECT_EQ(users[0].name, "Li");

    std::vector<dbops::UserNameItem> all{{99, "stale"}};
    // The four are user 1, who comes with the catalog, and 10, 11 and 12 from the seed. User 13
    // has left and is not counted.
    EXPECT_EQ(dbops::getAllUsers(conn(), all), 4);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].userid, 1);
    EXPECT_EQ(all[3].userid, 12);
    EXPECT_EQ(all[3].firstname, "Chen");
}

TEST_P(OrgLists, ProjectUsersAppendOnceEachAndIncludeUsersWhoLeft) {
    seed();
    Items items;
    EXPECT_EQ(dbops::getProjectUsers(conn(), items, 5), 2);
    // The order of project users is not part of what is checked, so the ids are sorted before
    // comparing. Li has rows for two stages but counts once.
    auto first = ids(items);
    std::sort(first.begin(), first.end());
    EXPECT_EQ(first, (std::vector<int>{10, 13}));
    // The return value is the number of users added by this call, not the size of the list: 2
    // comes back while the list grows from 2 to 4. Entries already in it are not matched against
    // the new ones.
    EXPECT_EQ(dbops::getProjectUsers(conn(), items, 5), 2);
    EXPECT_EQ(items.size(), 4u);
    // A project without assignments adds nothing and leaves the list as it was, unlike the readers
    // in the previous test.
    EXPECT_EQ(dbops::getProjectUsers(conn(), items, 6), 0);
    EXPECT_EQ(items.size(), 4u);
}

class RightsTree : public CatalogTest {};

TEST_P(RightsTree, AllRightsNeverListTheProjectRightsAssignment) {
    std::vector<dbops::RightInfo> rights;
    const int n = dbops::getAllRights(conn(), rights);
    ASSERT_GT(n, 10);
    EXPECT_EQ(n, static_cast<int>(rights.size()));
    // Right 85 has to be in the table, otherwise its absence from the list would prove nothing.
    // With it there, the list is exactly one shorter than the table.
    EXPECT_EQ(count("rights", "id = 85"), 1);
    EXPECT_EQ(n, count("rights") - 1);
    for (const auto& r : rights) EXPECT_NE(r.id, 85);
    auto log = std::find_if(rights.begin(), rights.end(), [](auto& r) { return r.id == 77; });
    // Stops the test before the iterator is dereferenced when right 77 is not found.
    ASSERT_NE(log, rights.end());
    EXPECT_EQ(log->pid, 40);
    EXPECT_EQ(log->remark, "在日志对话框中删除系统日志记录");
}

TEST_P(RightsTree, ChildrenCarryTheirParentAndLeavesHaveNone) {
    // The stale entry has parent 7, so the check for parent 61 fails if it survives the call.
    std::vector<dbops::RightInfo> rights{{1, "stale", "", 7}};
    EXPECT_EQ(dbops::getChildRights(conn(), 61, rights), 3);
    for (const auto& r : rights) EXPECT_EQ(r.pid, 61);
    // Right 62 is itself a child of 61 and has no children; the rows of the previous call must be
    // gone.
    EXPECT_EQ(dbops::getChildRights(conn(), 62, rights), 0);
    EXPECT_TRUE(rights.empty());

    EXPECT_GT(dbops::getRootRights(conn(), rights), 0);
    for (const auto& r : rights) EXPECT_EQ(r.pid, 0);
    EXPECT_EQ(static_cast<int>(rights.size()), count("rights", "pid = 0"));

    // -7 can be told apart from 0, which is a real answer: it is the parent of a root right such
    // as 1001.
    int parent = -7;
    EXPECT_EQ(dbops::getParentRights(conn(), 1001, parent), 1);
    EXPECT_EQ(parent, 0);
    EXPECT_EQ(dbops::getParentRights(conn(), 62, parent), 1);
    EXPECT_EQ(parent, 61);
    // Set again because the last lookup left 61 here. An unknown right returns 0 and does not
    // write the output.
    parent = -7;
    EXPECT_EQ(dbops::getParentRights(conn(), 999999, parent), 0);
    EXPECT_EQ(parent, -7);

    std::string remark = "stale";
    EXPECT_EQ(dbops::getRightDesc(conn(), 40, remark), 1);
    EXPECT_EQ(remark, "查看系统日志");
    // Here an unknown right does clear the output, the opposite of getParentRights.
    EXPECT_EQ(dbops::getRightDesc(conn(), 999999, remark), 0);
    EXPECT_EQ(remark, "");
}

TEST_P(RightsTree, ExistenceAndProjectChecks) {
    exec("INSERT INTO users (userid, firstname, specialty) VALUES (20, 'Left', 1)");
    // Manager and organizer are different users, so the checks below show which of the two columns
    // each function reads.
    exec("INSERT INTO projects (id, name, manager, organizer) VALUES (7, 'P', 20, 3)");
    EXPECT_EQ(dbops::isExistRight(conn(), 85), 1);
    EXPECT_EQ(dbops::isExistRight(conn(), 999999), 0);
    EXPECT_EQ(dbops::isExistUser(conn(), 20), 1);  // having left does not matter
    EXPECT_EQ(dbops::isExistUser(conn(), 21), 0);
    EXPECT_EQ(dbops::checkProjCreater(conn(), 20), 1);  // manager only
    EXPECT_EQ(dbops::checkProjCreater(conn(), 21), 0);
    // The arguments are user, then project. Despite the name it is the organizer, 3, who matches;
    // the manager, 20, gets 0 below.
    EXPECT_EQ(dbops::IsPrjManager(conn(), 3, 7), 1);
    EXPECT_EQ(dbops::IsPrjManager(conn(), 7, 3), 0);  // swapped ids ask another question
    EXPECT_EQ(dbops::IsPrjManager(conn(), 20, 7), 0);
}

// The bodies of TEST_P run only for an instantiated suite, so a new fixture in this file needs a
// line of its own here.
ZT_INSTANTIATE_ENGINES(OrgLists);
ZT_INSTANTIATE_ENGINES(RightsTree);

}  // namespace
