// Role, user and project-member lists on the rights connection.
#include <gtest/gtest.h>

#include "helm_support.h"
#include "people/role_lists.h"

namespace ht {
namespace {

class RoleListsTest : public HelmTest {
protected:
    void SetUp() override {
        HelmTest::SetUp();
        // The inserts below need the database of the base fixture, which is not to be used after a
        // skip.
        if (IsSkipped()) return;
        // 901 and 903 in service, 902 has left; 903 is in department 2.
        exec("INSERT INTO users (userid, firstname, department, specialty) VALUES "
             "(901, 'zz', 1, 0), (902, 'aa', 1, 1), (903, 'mm', 2, 0)");
        exec("INSERT INTO roles (id, name) VALUES (9901, 'r1'), (9902, 'r2'), (9903, 'empty')");
        exec("INSERT INTO role_user (roleid, userid) VALUES (9901, 901), (9901, 902), "
             "(9901, 903), (9902, 902)");
        // The doubled quote is SQL escaping; the stored name is O'Brien, and the tests search for
        // it with a single quote.
        exec("INSERT INTO specialities (id, name) VALUES (9901, 'O''Brien'), (9902, '结构')");
        exec("INSERT INTO user_specialities (userid, specialty) VALUES (901, 9901), (902, 9901), "
             "(903, 9901)");
        // User 901 is assigned twice, under wid 1 and 2, to show that a member list names each
        // user once.
        exec("INSERT INTO assign (pid, userid, wid, specialty) VALUES (77, 901, 1, 0), "
             "(77, 901, 2, 0), (77, 902, 1, 0), (77, 903, 1, 0)");
    }
};

// Drops the names but keeps the order, so a comparison checks sorting as well as membership.
std::vector<int> ids(const std::vector<dbops::IdNameItem>& items) {
    std::vector<int> out;
    for (const auto& i : items) out.push_back(i.id);
    return out;
}

TEST_P(RoleListsTest, RolesAndTheirHolders) {
    // The leftover 42 must vanish: the call replaces the contents of the vector.
    std::vector<int> users{42};
    EXPECT_EQ(helm::getRoleUsers(9901, users), 2);
    EXPECT_EQ(users, (std::vector<int>{903, 901}));  // by first name, leavers out
    // The only holder of role 9902 is 902, who has left, so the count is 0 and the previous result
    // is cleared.
    EXPECT_EQ(helm::getRoleUsers(9902, users), 0);
    EXPECT_TRUE(users.empty());
    std::vector<int> roles;
    // Asked from the user's side, the leaver still has both roles, 9901 and 9902.
    EXPECT_EQ(helm::getUserRoles(902, roles), 2);
    std::string name = "kept";
    EXPECT_EQ(helm::getRoleName(9902, name), 1);
    EXPECT_EQ(name, "r2");
    EXPECT_EQ(helm::getRoleName(4242, name), 0);
    // Success is 0 even for a role without members, so the result is no count of deleted rows.
    EXPECT_EQ(helm::delRoleUsers(9903), 0);
    EXPECT_EQ(helm::delRoleUsers(9901), 0);
    EXPECT_EQ(count("role_user", "roleid = 9901"), 0);
    EXPECT_EQ(count("role_user", "roleid = 9902"), 1);
}

TEST_P(RoleListsTest, ProjectMembersByDepartmentAndSpeciality) {
    std::vector<dbops::IdNameItem> list{{1, "stale"}};
    EXPECT_EQ(helm::GetPrjDepartmentUsers(list, 1, 77), 2);  // 901 once, the leaver too
    EXPECT_EQ(ids(list), (std::vector<int>{901, 902}));
    EXPECT_EQ(helm::GetPrjSpecUsers(list, 77, "O'Brien"), 2);  // in service only
    EXPECT_EQ(ids(list), (std::vector<int>{901, 903}));
    // Of 901 and 903, only 903 is in department 2.
    EXPECT_EQ(helm::GetPrjSpecDepartmentUsers(list, "O'Brien", 77, 2), 1);
    EXPECT_EQ(ids(list), (std::vector<int>{903}));
    EXPECT_EQ(helm::GetPrjSpecUsers(list, 77, "无此专业"), 0);
    EXPECT_TRUE(list.empty());
    // Only a lower bound, as other specialities may be present; the loop then asks for strictly
    // rising ids, which also rules out duplicates.
    EXPECT_GE(helm::getSpecialities(list), 2);
    for (size_t i = 1; i < list.size(); ++i) EXPECT_LT(list[i - 1].id, list[i].id);
}

ZT_INSTANTIATE_ENGINES(RoleListsTest);

}  // namespace
}  // namespace ht
