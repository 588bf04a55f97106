// The organisation, rights, role, server, fee, statistics and template exports
// through the loaded library.
#include <gtest/gtest.h>

#include <algorithm>

#include "frame_support.h"

namespace {

class Organisation : public vt::EngineTest {};

TEST_P(Organisation, ListsAndTheRightsTreeCrossTheBoundary) {
    sql("INSERT INTO users (userid, firstname, department, specialty) VALUES (10, 'Li', 1, 0)");
    // User 11 differs from 10 in having specialty 1. Together with user 1 the table holds three
    // users, yet getAllUsers has to return 2.
    sql("INSERT INTO users (userid, firstname, department, specialty) VALUES (11, 'Gone', 1, 1)");
    std::vector<vaultdb::IdNameItem> users{{99, "stale"}};
    EXPECT_EQ(VT_BIND(lib(), getDepartmentUsers)(users, 1), 2);
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[1].id, 10);
    EXPECT_EQ(users[1].name, "Li");
    std::vector<vaultdb::UserNameItem> all;
    EXPECT_EQ(VT_BIND(lib(), getAllUsers)(all), 2);

    std::vector<vaultdb::RightInfo> rights;
    const int n = VT_BIND(lib(), getAllRights)(rights);
    ASSERT_GT(n, 0);
    // Right 85 exists, as isExistRight confirms, but the list of all rights leaves it out.
    EXPECT_TRUE(std::none_of(rights.begin(), rights.end(), [](auto& r) { return r.id == 85; }));
    EXPECT_EQ(VT_BIND(lib(), isExistRight)(85), 1);
    EXPECT_EQ(VT_BIND(lib(), getChildRights)(61, rights), 3);
    EXPECT_EQ(rights.at(0).pid, 61);
}

TEST_P(Organisation, RoleWritersAreAllOrNothing) {
    sql("INSERT INTO roles (id, name, remark) VALUES (2, 'Designer', '')");
    // The trailing blank is part of the name: isSysRole has to answer 0 for this role further
    // down.
    sql("INSERT INTO roles (id, name, remark) VALUES (3, '系统管理员 ', '')");
    sql("INSERT INTO users (userid, firstname, specialty) VALUES (10, 'Li', 0)");
    sql("INSERT INTO role_user (roleid, userid) VALUES (1, 10)");
    auto multi = VT_BIND(lib(), addMultiRole2User);
    auto rolesOf = [&] {
        std::vector<vaultdb::RoleInfo> roles;
        VT_BIND(lib(), getRoleOfUser)(10, roles);
        std::vector<int> ids;
        for (const auto& r : roles) ids.push_back(r.id);
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    // Role 2 exists and 77 does not. A successful call replaces the user's roles, so a failing one
    // must leave role 1 in place and role 2 unassigned.
    std::vector<unsigned> failing{2, 77};
    EXPECT_EQ(multi(failing, 10), -1);
    EXPECT_EQ(rolesOf(), std::vector<int>{1});
    // A role named twice fails the call; the list is not reduced to one entry, as the message
    // senders do with receivers.
    std::vector<unsigned> repeated{2, 2};
    EXPECT_EQ(multi(repeated, 10), -1);
    EXPECT_EQ(rolesOf(), std::vector<int>{1});
    std::vector<unsigned> good{2, 3};
    EXPECT_EQ(multi(good, 10), 0);
    EXPECT_EQ(rolesOf(), (std::vector<int>{2, 3}));

    auto sys = VT_BIND(lib(), isSysRole);
    EXPECT_EQ(sys(1), 1);
    EXPECT_EQ(sys(3), 0);
    EXPECT_EQ(sys(2), 0);
    EXPECT_EQ(VT_BIND(lib(), addRole)("Planner", "plans"), 4);
    // Deleting role 2 also takes it from user 10, who keeps 3.
    EXPECT_EQ(VT_BIND(lib(), delRole)(2), 0);
    EXPECT_EQ(rolesOf(), std::vector<int>{3});
}

TEST_P(Organisation, ServersMoveTheirProjectsAndNameThem) {
    ASSERT_EQ(VT_BIND(lib(), updatedbconfigTable)(true, 1, "10.1.1.1", "North", "r"), 1);
    sql("INSERT INTO projects (id, name, db_status, db_sn) VALUES (5, 'A', 1, '10.1.1.1')");
    sql("INSERT INTO projects (id, name, db_status, db_sn) VALUES (6, 'B', 1, '10.1.1.1')");
    sql("INSERT INTO projects (id, name, db_status, db_sn) VALUES (7, 'C', 0, '')");
    sql("INSERT INTO projects (id, name, db_status, db_sn) VALUES (8, 'D', 1, '10.9.9.9')");
    // With false as the first argument, entry 1 is changed and none is added. Projects 5 and 6
    // refer to the server by its address, so they have to be given the new one along with it;
    // project 8 names an address no entry has.
    ASSERT_EQ(VT_BIND(lib(), updatedbconfigTable)(false, 1, "10.2.2.2", "North", "r"), 1);
    EXPECT_EQ(VT_BIND(lib(), hasUseInPrj)("10.1.1.1"), 1);
    EXPECT_EQ(VT_BIND(lib(), getParentdbLinkId)(6), 1);
    auto name = VT_BIND(lib(), getDbLinkName);
    struct Case {
        int project;
        // Project 5 finds the entry through its new address, 7 has db_status 0 and gets the main
        // server's name, and 8 finds no entry and gets an empty text, still with result 1.
        const char* expected;
    } cases[] = {{5, "10.2.2.2(North)"}, {7, "主服务器"}, {8, ""}};
    for (const auto& c : cases) {
        std::string text = "stale";
        EXPECT_EQ(name(c.project, text), 1);
        EXPECT_EQ(text, c.expected) << c.project;
    }
    std::vector<std::string> rows;
    EXPECT_EQ(VT_BIND(lib(), getDbconfig)(rows, false), 1);
    EXPECT_EQ(rows, std::vector<std::string>{"1^10.2.2.2(North)"});
    EXPECT_EQ(VT_BIND(lib(), checkDBExist)(nullptr), 0);
    EXPECT_EQ(VT_BIND(lib(), checkDBExist)("Data Source=nowhere-at-all"), 0);
}

TEST_P(Organisation, APaymentInTenThousandsKeepsTheTotals) {
    sql("INSERT INTO projects (id, name, builderunit, prjnumber, charge, nocharge) "
        "VALUES (5, 'Tower', 'Client', 'T5', 0, 30000)");
    auto update = VT_BIND(lib(), updateAccountTable);
    auto totals = [&] {
        std::string u, n, r;
        double c = -1, o = -1;
        EXPECT_EQ(VT_BIND(lib(), getPrjAtt)(5, u, n, r, c, o), 1);
        return std::make_pair(c, o);
    };
    int id = 0;
    // The fee is given in tens of thousands: 1.5 x 10000 = 15000 is added to charge and taken from
    // nocharge, 30000 - 15000 = 15000. The last two arguments are the totals before the call.
    ASSERT_EQ(update(true, id, 5, win::DateTime{2004, 3, 5}, "1.5", 1, 0, 30000), 1);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(totals(), std::make_pair(15000.0, 15000.0));
    std::vector<std::string> rows;
    EXPECT_EQ(VT_BIND(lib(), getAccounts)(5, rows), 1);
    EXPECT_EQ(rows, std::vector<std::string>{"1^1.500^系统管理员^2004年3月5日"});
    // The new fee takes the place of the old one: 15000 - 15000 + 20000 = 20000 charged and 30000
    // - 20000 = 10000 left.
    ASSERT_EQ(update(false, id, 5, win::DateTime{2004, 3, 1}, "2", 1, 15000, 15000), 1);
    EXPECT_EQ(totals(), std::make_pair(20000.0, 10000.0));
    int missing = 9;
    EXPECT_EQ(update(false, missing, 5, win::DateTime{2004, 3, 1}, "2", 1, 20000, 10000), 0);
    EXPECT_EQ(totals(), std::make_pair(20000.0, 10000.0));
    // Removing the fee of 20000 restores the totals of the start: 20000 - 20000 = 0 and 10000 +
    // 20000 = 30000.
    ASSERT_EQ(VT_BIND(lib(), deleteAccountTable)(5, 1, 20000, 10000), 1);
    EXPECT_EQ(totals(), std::make_pair(0.0, 30000.0));
}

TEST_P(Organisation, StaffRowsAndTemplateLists) {
    sql("INSERT INTO users (userid, firstname, loginname, specialty) VALUES (10, 'Li', 'li', 0)");
    sql("INSERT INTO projects (id, name) VALUES (5, 'Tower')");
    sql("INSERT INTO projects (id, name) VALUES (8, 'Hall')");
    sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (5, 10, 1, 2)");
    sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (8, 10, 1, 2)");
    std::vector<std::string> rows{"kept"};
    auto stat = VT_BIND(lib(), statUsersRcd);
    // The rows are appended, and the three flags that are set add three columns after the name.
    EXPECT_EQ(stat(rows, 5, true, true, true, false, false, false), 1);
    EXPECT_EQ(rows, (std::vector<std::string>{"kept", "Li,li,结构,2"}));
    rows.clear();
    // Project 5 is passed, but a row for project 8, Hall, is expected too, so this argument does
    // not limit the rows here.
    EXPECT_EQ(stat(rows, 5, false, false, false, true, false, false), 1);
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"Li,Hall", "Li,Tower"}));

    sql("DELETE FROM stemplates");
    sql("INSERT INTO stemplates (sid, sname, tag, sfid, pid) VALUES (3, 'T3', 0, 30, NULL)");
    sql("INSERT INTO stemplates (sid, sname, tag, sfid, pid) VALUES (7, 'T7', 0, 70, NULL)");
    sql("INSERT INTO stemplates (sid, sname, tag, sfid, pid) VALUES (9, 'copy', 1, 70, 12)");
    std::vector<vaultdb::StampTemplateItem> list;
    EXPECT_EQ(VT_BIND(lib(), getStamplateAtt)(list), 1);
    ASSERT_EQ(list.size(), 3u);
    // The rows with tag 0 come first, largest sid first, and the copy for a project follows; a
    // NULL pid reads as 0.
    EXPECT_EQ(list[0].sid, 7);
    EXPECT_EQ(list[0].pid, 0);
    EXPECT_EQ(list[1].sid, 3);
    EXPECT_EQ(list[2].pid, 12);
    std::string name;
    // The row of project 12 shares sfid 70 with T7, and the name comes from that row with tag 0,
    // not from "copy".
    EXPECT_TRUE(VT_BIND(lib(), getStampName)(12, name));
    EXPECT_EQ(name, "T7");
    EXPECT_EQ(VT_BIND(lib(), GetPrjSfid)(12), -1);
}

ZT_INSTANTIATE_ENGINES(Organisation);

}  // namespace
