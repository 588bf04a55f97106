// Roles, groups and their links.
#include <gtest/gtest.h>

#include "base_support.h"
#include "dbops/rights/roles.h"

namespace {

using bt::CatalogTest;

// Role 1, the system role, is not seeded: it comes with the catalog, so the first free role id
// after seed() is 4.
class Roles : public CatalogTest {
protected:
    // Roles 2 and 3, group 1 holding role 2, users 10 (in service) and 11 (left).
    void seed() {
        exec("INSERT INTO roles (id, name, remark) VALUES (2, 'Designer', 'draws')");
        exec("INSERT INTO roles (id, name, remark) VALUES (3, 'Checker', 'checks')");
        exec("INSERT INTO groups (id, name, remark) VALUES (1, 'Studio', 'team')");
        exec("INSERT INTO groups (id, name, remark) VALUES (2, 'Other', '')");
        // In users.specialty, 0 is a user in service and 1 a user who has left.
        exec("INSERT INTO users (userid, firstname, specialty) VALUES (10, 'In', 0)");
        exec("INSERT INTO users (userid, firstname, specialty) VALUES (11, 'Out', 1)");
    }
    // Gives the role ids as text, sorted by the query, so expected values are strings such as
    // {"2", "3"} whatever order the roles were linked in.
    std::vector<std::string> rolesOf(int user) {
        return column("SELECT roleid FROM role_user WHERE userid = ? ORDER BY roleid", {user});
    }
};

TEST_P(Roles, OnlyTheExactNameMarksTheSystemRole) {
    seed();
    // One name has spaces on both sides, the other only a trailing one. Neither may be trimmed
    // into a match, or an ordinary role would count as the system role.
    exec("INSERT INTO roles (id, name) VALUES (4, ' 系统管理员 ')");
    exec("INSERT INTO roles (id, name) VALUES (5, '系统管理员 ')");
    struct Case {
        // Role 99 has no row and gives the same 0 as an ordinary role, so the result does not tell
        // whether the role exists.
        int role, expected;
    } cases[] = {{1, 1}, {2, 0}, {4, 0}, {5, 0}, {99, 0}};
    for (const auto& c : cases) EXPECT_EQ(dbops::isSysRole(conn(), c.role), c.expected) << c.role;
}

TEST_P(Roles, ReadersAndChecks) {
    seed();
    exec("INSERT INTO role_user (roleid, userid) VALUES (2, 10)");
    exec("INSERT INTO role_user (roleid, userid) VALUES (2, 11)");
    exec("INSERT INTO group_role (groupid, roleid) VALUES (1, 2)");
    exec("INSERT INTO group_role (groupid, roleid) VALUES (1, 3)");
    EXPECT_EQ(dbops::isExistRole(conn(), 3), 1);
    EXPECT_EQ(dbops::isExistRole(conn(), 9), 0);
    EXPECT_EQ(dbops::isExistRolename(conn(), "Checker"), 1);
    EXPECT_EQ(dbops::isExistGroupname(conn(), "Nobody"), 0);
    EXPECT_EQ(dbops::isExistGroup(conn(), 2), 1);
    // User 11 has left, but the check looks at the link only and still finds it.
    EXPECT_EQ(dbops::isExistRoleUser(conn(), 2, 11), 1);
    EXPECT_EQ(dbops::getRoleID(conn(), "Checker"), 3);
    // 0 means no role of that name; it cannot be mistaken for a role here, since ids start at 1.
    EXPECT_EQ(dbops::getRoleID(conn(), "Nobody"), 0);

    // The marker text shows that a failed getRole leaves the caller's strings alone. getGroup then
    // overwrites both.
    std::string name = "keep", remark = "keep";
    EXPECT_EQ(dbops::getRole(conn(), 9, name, remark), 0);
    EXPECT_EQ(name, "keep");
    EXPECT_EQ(dbops::getGroup(conn(), 1, name, remark), 1);
    EXPECT_EQ(name + "/" + remark, "Studio/team");

    std::vector<dbops::RoleInfo> roles;
    EXPECT_EQ(dbops::getGroupRoles(conn(), 1, roles), 2);
    ASSERT_EQ(roles.size(), 2u);
    // The order of the roles is left open: whichever entry is not Designer must be Checker.
    EXPECT_EQ(roles[0].name == "Designer" ? roles[1].name : roles[0].name, "Checker");
    // The vector still holds the two group roles from before. A user who has left keeps their
    // roles in this direction, while getRoleUsers below leaves that user out.
    EXPECT_EQ(dbops::getRoleOfUser(conn(), 11, roles), 1);
    EXPECT_EQ(roles.at(0).remark, "draws");

    std::vector<int> users;
    EXPECT_EQ(dbops::getRoleUsers(conn(), 2, users), 1);  // the holder who left is not listed
    EXPECT_EQ(users, std::vector<int>{10});
}

TEST_P(Roles, AddRoleTakesTheNextIdAndOneOnAnEmptyTable) {
    seed();
    // The return value is the new id, one above the highest stored: 1, 2 and 3 are taken, so 4.
    EXPECT_EQ(dbops::addRole(conn(), "Planner", "plans"), 4);
    EXPECT_EQ(count("roles", "id = 4 AND name = 'Planner' AND remark = 'plans'"), 1);
    // With no rows there is no highest id to build on, and numbering starts at 1 again.
    exec("DELETE FROM roles");
    EXPECT_EQ(dbops::addRole(conn(), "First", ""), 1);
}

TEST_P(Roles, LinkingAPairTwiceWritesOnceAndUnknownPartiesFail) {
    seed();
    // Repeating a link gives 0, the same as making it, so callers cannot tell the two apart; -1 is
    // kept for a role, user or group that does not exist.
    struct Case {
        const char* what;
        int role, other, expected;
    } users[] = {{"new", 2, 10, 0}, {"again", 2, 10, 0}, {"no role", 9, 10, -1},
                 {"no user", 2, 99, -1}},
      groups[] = {{"new", 3, 1, 0}, {"again", 3, 1, 0}, {"no role", 9, 1, -1},
                  {"no group", 3, 9, -1}};
    // The order of the cases matters: "again" finds the link that "new" has just written. The
    // counts after the loops show that only one row resulted.
    for (const auto& c : users)
        EXPECT_EQ(dbops::addRole2User(conn(), c.role, c.other), c.expected) << c.what;
    for (const auto& c : groups)
        EXPECT_EQ(dbops::addRole2Group(conn(), c.role, c.other), c.expected) << c.what;
    EXPECT_EQ(count("role_user", "userid = 10"), 1);
    EXPECT_EQ(count("group_role", "groupid = 1 AND roleid = 3"), 1);
}

TEST_P(Roles, AddMultiRole2UserReplacesAllOrNothing) {
    seed();
    exec("INSERT INTO role_user (roleid, userid) VALUES (1, 10)");
    // An unknown role, and a repeated role whose second row the key refuses
    // after the old rows were deleted: both leave the old roles.
    for (std::vector<unsigned> bad : {std::vector<unsigned>{2, 9}, {2, 3, 2}}) {
        // The old role 1 must still be the only one, even though role 2 is valid in both lists.
        // Keeping it needs the delete and the inserts in one transaction.
        EXPECT_EQ(dbops::addMultiRole2User(conn(), bad, 10), -1);
        EXPECT_EQ(rolesOf(10), std::vector<std::string>{"1"});
    }
    // An unknown user is refused although both roles exist.
    EXPECT_EQ(dbops::addMultiRole2User(conn(), {3, 2}, 99), -1);
    EXPECT_EQ(dbops::addMultiRole2User(conn(), {3, 2}, 10), 0);
    EXPECT_EQ(rolesOf(10), (std::vector<std::string>{"2", "3"}));
    // An empty list is a valid request: it takes all roles from the user and succeeds.
    EXPECT_EQ(dbops::addMultiRole2User(conn(), {}, 10), 0);
    EXPECT_TRUE(rolesOf(10).empty());
}

TEST_P(Roles, AddRights2RoleKeepsTheExistingRightsOnly) {
    seed();
    exec("INSERT INTO role_right (roleid, rightid) VALUES (2, 40)");
    // The list replaces what the role had, so 40 goes. The unknown 999999 is skipped without
    // failing the call, in contrast to addMultiRole2User, where one unknown role refuses the whole
    // list.
    EXPECT_EQ(dbops::addRights2Role(conn(), {1, 999999, 62}, 2), 0);
    EXPECT_EQ(column("SELECT rightid FROM role_right WHERE roleid = 2 ORDER BY rightid"),
              (std::vector<std::string>{"1", "62"}));
    // An unknown role does fail, even with a valid right.
    EXPECT_EQ(dbops::addRights2Role(conn(), {1}, 9), -1);
    std::vector<int> rights;
    EXPECT_EQ(dbops::getRoleRight(conn(), 2, rights), 2);
}

TEST_P(Roles, DeletingARoleOrGroupTakesItsLinks) {
    seed();
    // Role 2 gets links in all three link tables, and role 3 gets one to a user and one to a
    // group, so that a delete reaching too far would show.
    for (int u : {1, 10, 11}) exec("INSERT INTO role_user (roleid, userid) VALUES (2, ?)", {u});
    exec("INSERT INTO role_user (roleid, userid) VALUES (3, 10)");
    for (int g : {1, 2}) exec("INSERT INTO group_role (groupid, roleid) VALUES (?, 2)", {g});
    exec("INSERT INTO group_role (groupid, roleid) VALUES (1, 3)");
    exec("INSERT INTO role_right (roleid, rightid) VALUES (2, 40)");
    EXPECT_EQ(dbops::delRole(conn(), 2), 0);
    EXPECT_EQ(count("roles", "id = 2"), 0);
    // Counts are not negative, so a sum of 0 means that each of the three tables is clear of role
    // 2.
    EXPECT_EQ(count("role_user", "roleid = 2") + count("group_role", "roleid = 2") +
                  count("role_right", "roleid = 2"),
              0);
    EXPECT_EQ(count("role_user", "roleid = 3"), 1);
    // Deleting a group removes its links but not the roles it held: role 3 stays.
    EXPECT_EQ(dbops::delGroup(conn(), 1), 0);
    EXPECT_EQ(count("groups", "id = 1") + count("group_role", "groupid = 1"), 0);
    EXPECT_EQ(count("roles", "id = 3"), 1);
}

TEST_P(Roles, EightProcessesAddingAtOnceEachGetTheirOwnId) {
    seed();
    constexpr int kAdders = 8, kRoles = 20;
    // Each process opens its own connection inside the callback, so the adders compete in the
    // database and not inside one process. Exit code 2 means no connection, 1 a failed add, 0 all
    // twenty added.
    const auto codes = bt::InProcesses(kAdders, [](int k) {
        dbops::Conn c = dbops::Conn::PerCall();
        if (!c.ok()) return 2;
        for (int i = 0; i < kRoles; ++i)
            if (dbops::addRole(c, "r" + std::to_string(k) + "-" + std::to_string(i), "") < 1) return 1;
        return 0;
    });
    EXPECT_EQ(codes, std::vector<int>(kAdders, 0));
    EXPECT_EQ(count("roles", "name LIKE 'r%'"), kAdders * kRoles);
    // Three roles were there before, so 8 * 20 adds end at 3 + 160 = 163. Together with the count
    // of 160 rows this shows that no add was lost and no id skipped.
    EXPECT_EQ(column("SELECT max(id) FROM roles"),
              std::vector<std::string>{std::to_string(3 + kAdders * kRoles)});
}

ZT_INSTANTIATE_ENGINES(Roles);

}  // namespace
