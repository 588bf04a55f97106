// Users, login, the logged-in user and settings through the loaded library.
#include <gtest/gtest.h>

#include "frame_support.h"
#include "testing/fixtures.h"
#include "win/registry.h"

namespace {

using Values = std::vector<std::string>;

// addUser fills the fields that do not matter here with fixed values. The specialities come by
// value, so a test can pass a braced list.
class BaseExports : public vt::EngineTest {
protected:
    bool addUser(int id, const std::string& login, const std::string& password, int priority,
                 std::vector<unsigned> specialities) {
        return VT_BIND(lib(), AddUsers)(id, "First", "Last", password, login, "e@x.org", "1",
                                        "2", "street", 1, priority, specialities);
    }
};

// A user spans users, user_specialities and role_user, and a failure in a later row must take back
// the earlier ones.
TEST_P(BaseExports, AddUsersIsAllOrNothing) {
    ASSERT_TRUE(addUser(30, "lin", "pw-lin", 1, {2, 5}));
    EXPECT_EQ(column("SELECT count(*) FROM users WHERE userid = 30"), Values{"1"});
    EXPECT_EQ(column("SELECT specialty FROM user_specialities WHERE userid = 30 "
                     "ORDER BY specialty"),
              (Values{"2", "5"}));
    EXPECT_EQ(column("SELECT roleid FROM role_user WHERE userid = 30"), Values{"1"});

    // The second speciality row is refused (it repeats the first).
    EXPECT_FALSE(addUser(31, "wu", "pw-wu", 1, {3, 3}));
    // The user row and the first speciality 3 were acceptable by themselves, so zero rows in all
    // three tables shows that the whole insert was undone.
    EXPECT_EQ(column("SELECT count(*) FROM users WHERE userid = 31"), Values{"0"});
    EXPECT_EQ(column("SELECT count(*) FROM user_specialities WHERE userid = 31"), Values{"0"});
    EXPECT_EQ(column("SELECT count(*) FROM role_user WHERE userid = 31"), Values{"0"});
}

// A password stored as plain text still logs in, and the first successful login replaces it with
// an argon2id hash.
TEST_P(BaseExports, HashedAndLegacyPasswordsLogIn) {
    auto login = VT_BIND(lib(), checkUserLoginPwd);
    ASSERT_TRUE(addUser(30, "lin", "pw-lin", 2, {}));
    // Inserted by plain SQL, because a user made through AddUsers would not have the old form of
    // password.
    ASSERT_TRUE(VT_BIND(lib(), ExecuteSQL)(
        "INSERT INTO users (userid, firstname, loginname, pswd, specialty, priority) "
        "VALUES (32, 'Old', 'old', 'plain-old', 0, 2)",
        nullptr));

    EXPECT_EQ(login("lin", "pw-lin"), 30);
    EXPECT_EQ(login("lin", "pw-li"), -1);
    EXPECT_EQ(login("admin", zt::kTestAdminPassword), 1);
    // A wrong password is tried while the stored one is still plain text, so the old form is shown
    // to refuse as well as accept.
    EXPECT_EQ(login("old", "plain-ol"), -1);
    EXPECT_EQ(login("old", "plain-old"), 32);
    const Values stored = column("SELECT pswd FROM users WHERE userid = 32");
    ASSERT_EQ(stored.size(), 1u);
    // rfind with position 0 matches only at the start of the string, so this tests for the prefix.
    EXPECT_EQ(stored[0].rfind("$argon2id$", 0), 0u) << stored[0];
    // The same password now has to match the new hash, which shows that the conversion did not
    // lock the user out.
    EXPECT_EQ(login("old", "plain-old"), 32);
}

// WriteUID stores the id without asking whether such a user exists; ReadUID checks it against the
// users table each time.
TEST_P(BaseExports, WriteUIDThenReadUID) {
    auto writeUid = VT_BIND(lib(), WriteUID);
    auto readUid = VT_BIND(lib(), ReadUID);
    ASSERT_EQ(writeUid(17), 1);
    EXPECT_EQ(win::reg::QueryString(win::reg::Hive::LocalMachine, "SOFTWARE\\Tolvar\\Zunro\\UID",
                                    ""),
              "17");
    EXPECT_EQ(readUid(), -1);  // no user 17 yet: nobody is logged in
    ASSERT_TRUE(VT_BIND(lib(), ExecuteSQL)(
        "INSERT INTO users (userid, firstname, loginname, specialty, priority) "
        "VALUES (17, 'S', 'u17', 0, 2)",
        nullptr));
    // No second WriteUID is needed: the id stored earlier counts as soon as its user exists.
    EXPECT_EQ(readUid(), 17);
}

TEST_P(BaseExports, SettingsAndProjectFunctionUsers) {
    // The number and the text form write the same setting, and the query below finds a single row
    // holding 45.
    EXPECT_TRUE(VT_BIND(lib(), WriteSetupdeskLong)("LogFile MaxSize", 45));
    EXPECT_TRUE(VT_BIND(lib(), WriteSetupdesk)("LogFile MaxSize", "45"));
    EXPECT_EQ(column("SELECT zusys_value FROM setupdesk WHERE zusys_name = 'LogFile MaxSize'"),
              Values{"45"});

    auto rights = VT_BIND(lib(), updateProjRights);
    // The list is the complete set of users for that project and function: the call replaces what
    // was there, so an empty list removes them all.
    std::vector<int> users{4, 5};
    ASSERT_TRUE(rights(8, users, 73));
    EXPECT_EQ(column("SELECT userid FROM project_rights WHERE pid = 8 AND funid = 73 ORDER BY "
                     "userid"),
              (Values{"4", "5"}));
    users.clear();
    ASSERT_TRUE(rights(8, users, 73));
    EXPECT_EQ(column("SELECT count(*) FROM project_rights WHERE pid = 8"), Values{"0"});

    // The name may hold a wildcard, and one matching file is enough.
    EXPECT_TRUE(VT_BIND(lib(), IsExistedFile)(catalog().configDir() + "/config.*"));
    EXPECT_FALSE(VT_BIND(lib(), IsExistedFile)(catalog().configDir() + "/nothing.*"));
}

// n copies of a text: "设" * 50 is 50 characters of three bytes each.
std::string times(const std::string& piece, size_t n) {
    // n is a copy that counts down to zero, so a count of 0 gives an empty string.
    std::string out;
    while (n--) out += piece;
    return out;
}

// Limits count characters, not bytes: 50 hanzi take 150 bytes and fit, while 51 ASCII letters are
// refused.
TEST_P(BaseExports, TextsLongerThanTheirColumnsAreRefusedInCharacters) {
    auto add = VT_BIND(lib(), AddUsers);
    std::vector<unsigned> none;
    struct Case {
        const char* what;
        std::string first, login, email, address;
        bool stored;
    };
    // Every case has its own login name, so a refusal comes from the length and not from a name
    // already in use.
    const Case cases[] = {
        {"a first name of 50 hanzi fits", times("设", 50), "a", "e", "s", true},
        {"a first name of 51", times("x", 51), "b", "e", "s", false},
        {"a first name of 10 MB", std::string(10 << 20, 'x'), "c", "e", "s", false},
        {"a login name of 51", "F", times("l", 51), "e", "s", false},
        {"an email of 101", "F", "d", times("e", 101), "s", false},
        {"an address of 256", "F", "e", "e", times("设", 256), false},
        {"an address of 255 hanzi fits", "F", "f", "e", times("设", 255), true},
    };
    int id = 70;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Runs from 71 up, giving each case its own id whether or not the one before was stored.
        ++id;
        EXPECT_EQ(add(id, c.first, "Last", "pw", c.login, c.email, "1", "2", c.address, 1, 1, none), c.stored);
        const std::string where = " WHERE userid = " + std::to_string(id);
        EXPECT_EQ(column("SELECT count(*) FROM users" + where), Values{c.stored ? "1" : "0"});
        EXPECT_EQ(column("SELECT count(*) FROM role_user" + where), Values{c.stored ? "1" : "0"});
        if (c.stored) {
            // Comparing the whole text shows that it was stored uncut.
            EXPECT_EQ(column("SELECT firstname FROM users" + where), Values{c.first});
        }
    }

    // A setting: the old value stays when the new one is too long.
    auto write = VT_BIND(lib(), WriteSetupdesk);
    ASSERT_TRUE(write("Width Probe", "old"));
    EXPECT_FALSE(write("Width Probe", times("v", 1001)));
    // Here the name is too long and the value is fine; the count of rows with the value v shows
    // below that nothing was stored.
    EXPECT_FALSE(write(times("n", 101), "v"));
    EXPECT_EQ(column("SELECT zusys_value FROM setupdesk WHERE zusys_name = 'Width Probe'"), Values{"old"});
    EXPECT_EQ(column("SELECT count(*) FROM setupdesk WHERE zusys_value = 'v'"), Values{"0"});
    // 1000 hanzi are 3000 bytes and still fit, as the limit of 1000 is in characters.
    EXPECT_TRUE(write("Width Probe", times("值", 1000)));
    EXPECT_EQ(column("SELECT length(zusys_value) FROM setupdesk WHERE zusys_name = 'Width Probe'"), Values{"1000"});
}

// Letter case never makes a second setting, of any letter, on either engine:
// the second write replaces the first one's value.
TEST_P(BaseExports, SettingsDifferingOnlyInTheCaseOfAnyLetterAreOne) {
    // Each pair is written under both spellings; a second row would show up as two values in the
    // query.
    auto write = VT_BIND(lib(), WriteSetupdesk);
    struct Case {
        const char* what;
        std::string first, second;
    };
    const Case cases[] = {
        {"an ASCII letter", "zqEtat", "zqetat"},
        {"a Latin letter with an accent", "zqÉtat", "zqétat"},
        {"full-width letters", "zqＤir", "zqｄir"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(write(c.first, "first case"));
        ASSERT_TRUE(write(c.second, "second case"));
        EXPECT_EQ(column("SELECT zusys_value FROM setupdesk WHERE zusys_value IN ('first case', 'second case')"),
                  Values{"second case"});
        // The three cases share the same two values, so a row left behind would show up in the
        // next case's query.
        ASSERT_TRUE(VT_BIND(lib(), ExecuteSQL)("DELETE FROM setupdesk WHERE zusys_value = 'second case'", nullptr));
    }
}

// A text the server cannot store is refused by every export on both engines,
// bound or written into the statement, and nothing of it is stored; good
// hanzi pass on every road.
TEST_P(BaseExports, TextsTheServerRefusesAreRefusedOnBothEngines) {
    // User 40 sends the messages and user 41 receives them.
    sql("INSERT INTO users (userid, firstname, specialty, priority) VALUES (40, 'U40', 0, 0), (41, 'U41', 0, 0)");
    ASSERT_EQ(VT_BIND(lib(), WriteUID)(40), 1);
    struct Case {
        const char* what;
        std::string text;
        bool stored;
    };
    // The explicit lengths matter: 13 is two hanzi, a NUL and two hanzi, which a plain literal
    // would end at the NUL, and 8 is two hanzi and two of the three bytes of another. The last
    // case is no valid UTF-8.
    const Case cases[] = {
        {"hanzi", "设计说明", true},
        {"a NUL inside", std::string("设计\0说明", 13), false},
        {"a cut hanzi", std::string("设计\xE8\xAF", 8), false},
        {"GBK bytes", "\xC9\xE8\xBC\xC6", false},
    };
    std::string literalError;
    int id = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++id;
        // Counted anew for each case, because the message of the good case stays in the table.
        const auto before = column("SELECT count(*) FROM ztmsg");
        vaultdb::MessageRecord m;
        m.subject = c.text;
        m.kind = 2;
        m.text = "body";
        std::vector<unsigned> receivers{41};
        EXPECT_EQ(VT_BIND(lib(), SendZmsg)(m, receivers), c.stored ? 1 : 0);
        EXPECT_EQ(column("SELECT count(*) FROM ztmsg"),
                  Values{c.stored ? std::to_string(std::stoi(before.at(0)) + 1) : before.at(0)});
        // Each message has one receiver, so equal counts show that a refused message left no
        // receiver row either.
        EXPECT_EQ(column("SELECT count(*) FROM groupmsgtab"), column("SELECT count(*) FROM ztmsg"));

        // The running id keeps the role names apart, so a refusal cannot come from a duplicate
        // name.
        const std::string role = "角色" + std::to_string(id) + c.text;
        const int roleId = VT_BIND(lib(), addRole)(role, "r");
        EXPECT_EQ(roleId > 0, c.stored) << roleId;
        EXPECT_EQ(column("SELECT count(*) FROM roles WHERE name = '角色" + std::to_string(id) + "设计说明'"),
                  Values{c.stored ? "1" : "0"});

        // The text inside the statement's own text.
        std::string error;
        // Here the text is part of the SQL itself and not a bound value, so it takes another road
        // to the server and needs its own check.
        EXPECT_EQ(VT_BIND(lib(), ExecuteSQL)("INSERT INTO setupdesk (zusys_name, zusys_value) VALUES ('probe" +
                                                 std::to_string(id) + "', '" + c.text + "')",
                                             &error),
                  c.stored);
        // Looked up by the plain ASCII name, since the refused text could not be used in a query.
        EXPECT_EQ(column("SELECT count(*) FROM setupdesk WHERE zusys_name = 'probe" + std::to_string(id) + "'"),
                  Values{c.stored ? "1" : "0"});
        if (!c.stored) {
            // Both engines must name the encoding in the error, so a caller can recognise this
            // refusal whichever engine runs.
            EXPECT_NE(error.find("UTF8"), std::string::npos) << error;
        }
    }
    EXPECT_EQ(column("SELECT count(*) FROM ztmsg WHERE subject <> '设计说明'"), Values{"0"});
}

ZT_INSTANTIATE_ENGINES(BaseExports);

}  // namespace
