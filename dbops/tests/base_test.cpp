/*
 * Checks users and login, settings, project rights, the project tree, names and the server date
 * against a real catalog, then the text, password and file helpers without a database. The Base
 * tests seed rows with exec, call the operation on the fixture's connection and read the tables
 * back with column and count. Many steps build on the rows left by the step before, so their order
 * within a test matters.
 */
#include "dbops/drawings/rows.h"
#include "dbops/org/statistics.h"
#include "dbops/projects/tree.h"
#include "dbops/rights/project_rights.h"
#include "dbops/settings/registry.h"
#include "dbops/settings/setupdesk.h"
#include "dbops/settings/workstation.h"
#include "dbops/sql/server_clock.h"
#include "dbops/text/trims.h"
#include "dbops/users/login.h"
#include "dbops/users/users.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base_support.h"
#include "testing/fixtures.h"
#include "win/registry.h"

namespace fs = std::filesystem;

namespace {

using bt::CatalogTest;
using dbops::UserRecord;

// The first name follows from the id, so 40 gives "First40"; the phones and the address are left
// as UserRecord sets them.
UserRecord User(int id, const std::string& login, const std::string& password, int priority) {
    UserRecord u;
    u.userId = id;
    u.firstName = "First" + std::to_string(id);
    u.lastName = "Last";
    u.password = password;
    u.loginName = login;
    u.email = "u@example.org";
    u.department = 1;
    u.priority = priority;
    return u;
}

class Base : public CatalogTest {};

TEST_P(Base, AddUsersWritesTheUserItsSpecialitiesAndTheManagersRole) {
    ASSERT_TRUE(dbops::AddUsers(conn(), User(40, "lin", "s3cret", 1), {2, 5}));
    EXPECT_EQ(count("users", "userid = 40 AND specialty = 0 AND priority = 1"), 1);
    EXPECT_EQ(column("SELECT specialty FROM user_specialities WHERE userid = 40 "
                     "ORDER BY specialty"),
              (std::vector<std::string>{"2", "5"}));
    EXPECT_EQ(count("role_user", "userid = 40 AND roleid = 1"), 1);
    // Stored hashed, never as typed.
    auto pswd = column("SELECT pswd FROM users WHERE userid = 40");
    ASSERT_EQ(pswd.size(), 1u);
    EXPECT_TRUE(dbops::IsPasswordHash(pswd[0])) << pswd[0];

    // Priority 3 and no specialities: the user is stored, but without a role row.
    ASSERT_TRUE(dbops::AddUsers(conn(), User(41, "wu", "pw", 3), {}));
    EXPECT_EQ(count("role_user", "userid = 41"), 0);
}

TEST_P(Base, AddUsersLeavesNothingWhenAnyRowFails) {
    // The second speciality row repeats the first and is refused.
    EXPECT_FALSE(dbops::AddUsers(conn(), User(42, "zhao", "pw", 1), {2, 2}));
    // The user row and the first speciality were already inserted when the repeat failed, so zero
    // rows here shows that they were taken back.
    EXPECT_EQ(count("users", "userid = 42"), 0);
    EXPECT_EQ(count("user_specialities", "userid = 42"), 0);
    EXPECT_EQ(count("role_user", "userid = 42"), 0);
    // A taken id fails too, and the first user stays as it was.
    EXPECT_FALSE(dbops::AddUsers(conn(), User(1, "other", "pw", 1), {3}));
    EXPECT_EQ(count("user_specialities", "userid = 1 AND specialty = 3"), 0);
    // User 1 comes with the catalog; the refused insert must not have changed its login name.
    EXPECT_EQ(column("SELECT loginname FROM users WHERE userid = 1"),
              std::vector<std::string>{"admin"});
}

TEST_P(Base, LoginByHashAndByALegacyPlainTextThatIsThenRehashed) {
    ASSERT_TRUE(dbops::AddUsers(conn(), User(50, "hashed", "h-pass", 2), {}));
    // Inserted directly because AddUsers would hash the password, and this test needs a row that
    // still holds plain text.
    exec("INSERT INTO users (userid, firstname, loginname, pswd, specialty, priority) "
         "VALUES (51, 'Old', 'legacy', 'plain pw', 0, 2)");

    // A successful login gives the user's id, a failed one -1. The last two cases are one
    // character shorter and one longer than the stored "plain pw", so a match on the common part
    // alone would show.
    struct Case {
        const char* login;
        const char* password;
        int expected;
    } cases[] = {
        {"admin", zt::kTestAdminPassword, 1},
        {"ADMIN", zt::kTestAdminPassword, 1},  // the database's comparison ignores case
        {"admin", "wrong", -1},
        {"hashed", "h-pass", 50},
        {"hashed", "h-pas", -1},
        {"hashed", "", -1},
        {"nobody", "h-pass", -1},
        {"legacy", "plain p", -1},
        {"legacy", "plain pw ", -1},
    };
    // These tries must come before the successful legacy login below, which replaces the plain
    // text they are compared with.
    for (const auto& c : cases)
        EXPECT_EQ(dbops::checkUserLoginPwd(conn(), c.login, c.password), c.expected)
            << c.login << " / " << c.password;
    // The failed tries left the plain text in place.
    EXPECT_EQ(column("SELECT pswd FROM users WHERE userid = 51"),
              std::vector<std::string>{"plain pw"});

    // This login matches the plain text and stores its hash; the same password at the next login
    // is checked against that hash.
    EXPECT_EQ(dbops::checkUserLoginPwd(conn(), "legacy", "plain pw"), 51);
    auto pswd = column("SELECT pswd FROM users WHERE userid = 51");
    ASSERT_EQ(pswd.size(), 1u);
    EXPECT_TRUE(dbops::IsPasswordHash(pswd[0])) << pswd[0];
    EXPECT_EQ(dbops::checkUserLoginPwd(conn(), "legacy", "plain pw"), 51);
    // A stored value that looks like a hash is verified, not compared as text, so typing the hash
    // itself does not log in.
    EXPECT_EQ(dbops::checkUserLoginPwd(conn(), "legacy", pswd[0]), -1);
}

// Both users share the login name. "two" does not match user 60, and the search must go on to the
// next row instead of failing there.
TEST_P(Base, LoginTakesTheFirstOfSeveralRowsWhosePasswordMatches) {
    ASSERT_TRUE(dbops::AddUsers(conn(), User(60, "twin", "one", 2), {}));
    ASSERT_TRUE(dbops::AddUsers(conn(), User(61, "twin", "two", 2), {}));
    EXPECT_EQ(dbops::checkUserLoginPwd(conn(), "twin", "one"), 60);
    EXPECT_EQ(dbops::checkUserLoginPwd(conn(), "twin", "two"), 61);
}

TEST_P(Base, WriteSetupdeskInsertsUpdatesAndKeepsAnEqualValue) {
    // Returns the values of all rows with that name, so comparing with a single value also shows
    // that an update did not add a second row.
    auto value = [&](const std::string& name) {
        return column("SELECT zusys_value FROM setupdesk WHERE zusys_name = ?", {name});
    };
    EXPECT_TRUE(dbops::WriteSetupdesk(conn(), "Base Test Key", "one"));
    EXPECT_EQ(value("Base Test Key"), std::vector<std::string>{"one"});
    EXPECT_TRUE(dbops::WriteSetupdesk(conn(), "Base Test Key", "two"));
    EXPECT_EQ(value("Base Test Key"), std::vector<std::string>{"two"});
    EXPECT_TRUE(dbops::WriteSetupdeskLong(conn(), "LogFile MaxSize", 45));
    EXPECT_EQ(value("LogFile MaxSize"), std::vector<std::string>{"45"});

    // An equal value is not written again: a trigger that refuses every update
    // does not make the call fail.
    catalog_->refuse("no_update", "UPDATE", "setupdesk");
    // 45 is already stored, so no update reaches the trigger; 46 needs one, is refused, and the
    // old value stays.
    EXPECT_TRUE(dbops::WriteSetupdesk(conn(), "LogFile MaxSize", "45"));
    EXPECT_FALSE(dbops::WriteSetupdesk(conn(), "LogFile MaxSize", "46"));
    EXPECT_EQ(value("LogFile MaxSize"), std::vector<std::string>{"45"});
}

TEST_P(Base, WriteUIDStoresTheIdThatReadUIDGivesForAnExistingUser) {
    const std::string key = "SOFTWARE\\Tolvar\\Zunro\\UID";
    // Nothing has been written yet, and a missing id reads as nobody.
    EXPECT_EQ(dbops::ReadUID(conn()), -1);
    exec("INSERT INTO users (userid, firstname, loginname, specialty, priority) "
         "VALUES (17, 'Seventeen', 'u17', 0, 2)");
    ASSERT_EQ(dbops::WriteUID(17), 1);
    EXPECT_EQ(win::reg::QueryString(win::reg::Hive::LocalMachine, key, ""), "17");
    EXPECT_EQ(dbops::ReadUID(conn()), 17);

    // An id that names no user is nobody logged in.
    ASSERT_EQ(dbops::WriteUID(18), 1);
    EXPECT_EQ(dbops::ReadUID(conn()), -1);

    std::string text = "old";
    // Reads the value without the user check, which shows that 18 is still in the registry
    // although ReadUID refused it.
    EXPECT_EQ(dbops::ReadRegString(key, text), 0);
    EXPECT_EQ(text, "18");
    // A missing key must empty the text, not leave the "18" from the call before.
    EXPECT_EQ(dbops::ReadRegString("SOFTWARE\\Tolvar\\Zunro\\NoSuchKey", text), 2);
    EXPECT_EQ(text, "");
}

TEST_P(Base, UpdateProjRightsReplacesTheUsersOfOneFunction) {
    // Users 1 and 2 are to be replaced. The rows with function 72 and with project 9 each differ
    // in one part of the key and must stay.
    exec("INSERT INTO project_rights (pid, userid, funid) VALUES (8, 1, 73), (8, 2, 73), "
         "(8, 3, 72), (9, 1, 73)");
    ASSERT_TRUE(dbops::updateProjRights(conn(), 8, {4, 5}, 73));
    EXPECT_EQ(column("SELECT userid FROM project_rights WHERE pid = 8 AND funid = 73 "
                     "ORDER BY userid"),
              (std::vector<std::string>{"4", "5"}));
    EXPECT_EQ(count("project_rights", "pid = 8 AND funid = 72"), 1);
    EXPECT_EQ(count("project_rights", "pid = 9"), 1);

    // A repeated user fails the whole replacement.
    EXPECT_FALSE(dbops::updateProjRights(conn(), 8, {6, 6}, 73));
    // The two rows are users 4 and 5 from the call before: the removal of the old users was undone
    // with the failed insert.
    EXPECT_EQ(count("project_rights", "pid = 8 AND funid = 73"), 2);

    // An empty list is valid and takes the function away from all users of the project.
    ASSERT_TRUE(dbops::updateProjRights(conn(), 8, {}, 73));
    EXPECT_EQ(count("project_rights", "pid = 8 AND funid = 73"), 0);
    EXPECT_EQ(count("project_rights", "pid = 8 AND funid = 72"), 1);
}

TEST_P(Base, ProjectAncestorsEndWithTheFirstCodeWithoutALevelRow) {
    exec("INSERT INTO project_levels (ccode, pcode, name, flag) VALUES (12, 5, 'child', 0), "
         "(5, 0, 'top', 0), (30, NULL, 'null parent', 0), (40, 41, 'a', 0), (41, 40, 'b', 0)");
    // The 99 shows that the codes are appended to what the vector already holds.
    std::vector<unsigned> codes{99};
    EXPECT_EQ(dbops::getPrjAncestors(conn(), 12, codes), 1);
    // 12 leads to 5 and 5 to 0. Code 0 has no level row, so it is added and ends the list.
    EXPECT_EQ(codes, (std::vector<unsigned>{99, 12, 5, 0}));

    codes.clear();
    EXPECT_EQ(dbops::getPrjAncestors(conn(), 30, codes), 1);
    // A NULL parent counts as code 0, which ends the list in the same way.
    EXPECT_EQ(codes, (std::vector<unsigned>{30, 0}));

    // A damaged tree with a loop still ends.
    codes.clear();
    EXPECT_EQ(dbops::getPrjAncestors(conn(), 40, codes), 1);
    // 40 leads to 41 and 41 back to 40; the walk stops there without adding 40 twice.
    EXPECT_EQ(codes, (std::vector<unsigned>{40, 41}));
}

TEST_P(Base, CreatorAndStatisticsNames) {
    exec("INSERT INTO drfiles (fid, name, create_by) VALUES (7, 'plan', 1)");
    EXPECT_EQ(dbops::IsFileCreator(conn(), 1, 7), 1);
    // Another user, and below a file that does not exist, both give a plain 0.
    EXPECT_EQ(dbops::IsFileCreator(conn(), 2, 7), 0);
    EXPECT_EQ(dbops::IsFileCreator(conn(), 1, 8), 0);

    exec("INSERT INTO projects (id, name) VALUES (3, ' Tower  ')");
    // The "x" values must be overwritten; "keep" must not be, because stage 999 does not exist.
    // The call still returns 1.
    std::string first = "x", login = "x", spec = "x", stage = "keep", project = "x";
    EXPECT_EQ(dbops::GetStatisticsNames(conn(), 1, first, login, 1, spec, 999, stage, 3, project),
              1);
    EXPECT_EQ(login, "admin");
    // The expected name is read from the table, so the test does not depend on what the catalog
    // calls speciality 1.
    EXPECT_EQ(spec, column("SELECT name FROM specialities WHERE id = 1").at(0));
    EXPECT_EQ(stage, "keep");  // no such stage: left as it was
    EXPECT_EQ(project, "Tower");
}

TEST_P(Base, ServerDateText) {
    const std::string text = dbops::GetServerDateText(conn());
    ASSERT_EQ(text.size(), 10u) << text;
    const auto d = win::DateTime::Parse(text);
    ASSERT_TRUE(d.has_value()) << text;
    EXPECT_EQ(text[4], '-');
    EXPECT_EQ(text[7], '-');
    // The test server runs on this machine.
    const auto now = win::DateTime::Now();
    // The clock is read after the server's text. If midnight falls between the two, the text holds
    // the day before: 31 December against a clock already at 1 January.
    const auto before = bt::DaysFrom(now, -1);
    EXPECT_TRUE((d->year == now.year && d->month == now.month && d->day == now.day) ||
                (d->year == before.year && d->month == before.month && d->day == before.day))
        << text;
}

ZT_INSTANTIATE_ENGINES(Base);

TEST(BaseText, TimeStampText) {
    EXPECT_EQ(dbops::GetTimeStampText(win::DateTime{2007, 2, 5, 14, 3, 22, 0}),
              "2007-02-05 14:03:22");
    // Half a second is dropped, not rounded up: 9 seconds and 500 milliseconds stay 09.
    EXPECT_EQ(dbops::GetTimeStampText(win::DateTime{2010, 11, 30, 0, 0, 9, 500}),
              "2010-11-30 00:00:09");
    EXPECT_EQ(dbops::GetTimeStampText().size(), 19u);
}

// Each separator makes one more piece, empty ones included: ",x," has two and gives three pieces,
// and an empty text gives one empty piece. Blanks and tabs around a piece are removed.
TEST(BaseText, SplitText) {
    struct Case {
        std::string text;
        char sep;
        std::vector<std::string> pieces;
    } cases[] = {
        {"2007-2-5", '-', {"2007", "2", "5"}},
        {" a , b\t,c ", ',', {"a", "b", "c"}},
        {"", ',', {""}},
        {"one", ',', {"one"}},
        {",x,", ',', {"", "x", ""}},
        {"a,,b", ',', {"a", "", "b"}},
        {"14:03:22", ':', {"14", "03", "22"}},
    };
    for (const auto& c : cases) EXPECT_EQ(dbops::SplitText(c.text, c.sep), c.pieces) << c.text;
}

// The two differ on a text of blanks only: trimming the front leaves "   " as it is, trimming the
// end empties it. A tab counts as a blank for both.
TEST(BaseText, Trims) {
    struct Case {
        std::string text, leading, trailing;
    } cases[] = {
        {"  ab c\t", "ab c\t", "  ab c"},
        {"\t\tx", "x", "\t\tx"},
        {"", "", ""},
        {"   ", "   ", ""},
        {"plain", "plain", "plain"},
    };
    for (const auto& c : cases) {
        // Both functions change their argument, so each works on its own copy.
        std::string l = c.text, t = c.text;
        dbops::TrimLeadingBlanks(l);
        dbops::TrimTrailingBlanks(t);
        EXPECT_EQ(l, c.leading) << "[" << c.text << "]";
        EXPECT_EQ(t, c.trailing) << "[" << c.text << "]";
    }
}

TEST(BaseText, PasswordRule) {
    const std::string hash = dbops::HashPassword("pa ss");
    ASSERT_TRUE(dbops::IsPasswordHash(hash)) << hash;
    // Two hashes of one password differ, so a password can only be checked with PasswordMatches,
    // not by hashing it again and comparing.
    EXPECT_NE(hash, dbops::HashPassword("pa ss"));  // salted
    EXPECT_TRUE(dbops::PasswordMatches(hash, "pa ss"));
    EXPECT_FALSE(dbops::PasswordMatches(hash, "pa s"));
    EXPECT_FALSE(dbops::PasswordMatches(hash, hash));
    // A stored value without a hash prefix is compared exactly: case and a trailing blank both
    // count.
    EXPECT_TRUE(dbops::PasswordMatches("old", "old"));
    EXPECT_FALSE(dbops::PasswordMatches("old", "OLD"));
    EXPECT_FALSE(dbops::PasswordMatches("old", "old "));
}

TEST(BaseFiles, IsExistedFileWithAndWithoutWildcards) {
    zt::TempDir dir("zunro-base");
    fs::create_directories(dir.file("sub"));
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // cases run.
    std::ofstream(dir.file("F12_3.dxf")) << "x";
    std::ofstream(dir.file("noext")) << "x";
    // A directory counts as existing, with "sub" as the example. "no*" is met by "noext", and a
    // pattern in a directory that does not exist gives false.
    struct Case {
        std::string path;
        bool exists;
    } cases[] = {
        {dir.file("F12_3.dxf"), true},
        {dir.file("F12_4.dxf"), false},
        {dir.file("sub"), true},
        {dir.file("F12_?.dxf"), true},
        {dir.file("F13_?.dxf"), false},
        {dir.file("*.dxf"), true},
        {dir.file("*.dwg"), false},
        {dir.file("no*"), true},
        {dir.file("*.*"), true},
        {dir.file("nosuch/*.dxf"), false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(dbops::IsExistedFile(c.path), c.exists) << c.path;
}

}  // namespace
