// Settings, config.ini, the current user and the folders, through dlopen.
#include <sys/stat.h>

#include <regex>

#include <gtest/gtest.h>

#include "frame_support.h"
#include "testing/fixtures.h"
#include "win/paths.h"
#include "win/registry.h"

namespace {

// Both ReadUID tests write the stored user id under this key, so they must agree with the library
// on its exact spelling.
constexpr const char* kUid = "SOFTWARE\\Tolvar\\Zunro\\UID";

// The helpers write rows straight through the catalog, and the tests then check what the library
// reads back over its own connection.
class Environment : public vt::EngineTest {
protected:
    // Deleting first leaves one row per name, whether or not the seed already had it. Name and
    // value are pasted into the statement, so neither may hold a single quote.
    void setting(const std::string& name, const std::string& value) {
        catalog().execRaw("DELETE FROM setupdesk WHERE zusys_name = '" + name + "'");
        catalog().execRaw("INSERT INTO setupdesk (zusys_name, zusys_value) VALUES ('" + name +
                          "', '" + value + "')");
    }
    // A plain insert with specialty fixed at 0. The seed already has user 1, so tests pick other
    // ids.
    void user(int id, const std::string& first, const std::string& login, int priority) {
        catalog().execRaw("INSERT INTO users (userid, firstname, loginname, specialty, priority) "
                          "VALUES (" + std::to_string(id) + ", '" + first + "', '" + login +
                          "', 0, " + std::to_string(priority) + ")");
    }
};

TEST_P(Environment, SettingsReadTheirRowsTrimmed) {
    setting("zt text", "value   ");
    setting("zt letters", "abc");
    setting("zt twelve", "12 ");
    setting("zt signed", " -7x");
    auto intValue = VT_BIND(lib(), ReadSetupdeskIntValue);
    // A missing row gives -1, while a row without a leading number gives 0. Parsing skips leading
    // blanks, takes the sign and stops at the first other character, so " -7x" becomes -7.
    const std::pair<const char*, int> ints[] = {
        {"zt missing", -1}, {"zt letters", 0}, {"zt twelve", 12}, {"zt signed", -7}};
    for (const auto& [name, expected] : ints) EXPECT_EQ(intValue(name), expected) << name;

    std::string value = "untouched";
    // On a missing row the caller's string keeps its content, so a default placed there beforehand
    // survives.
    EXPECT_FALSE(VT_BIND(lib(), ReadSetupdeskValue)("zt missing", value));
    EXPECT_EQ(value, "untouched");
    EXPECT_TRUE(VT_BIND(lib(), ReadSetupdeskValue)("zt text", value));
    EXPECT_EQ(value, "value");

    auto serIp = VT_BIND(lib(), GetSerIP);
    setting("ServerIP", "  10.1.2.3  ");
    std::string ip = "old";
    EXPECT_TRUE(serIp(ip));
    EXPECT_EQ(ip, "10.1.2.3");
    // Unlike ReadSetupdeskValue, GetSerIP reports true for a missing row and empties the string.
    // Its false is what the offline test gets when there is no database.
    catalog().execRaw("DELETE FROM setupdesk WHERE zusys_name = 'ServerIP'");
    ip = "old";
    EXPECT_TRUE(serIp(ip));
    EXPECT_EQ(ip, "");

    auto paper = VT_BIND(lib(), IsDisPlayPaperSty);
    // A stored 2 gives 0, so the result is neither the number itself nor a test for non-zero.
    setting("ShowPaperSype", "2");
    EXPECT_EQ(paper(), 0);
    setting("ShowPaperSype", "1");
    EXPECT_EQ(paper(), 1);

    auto company = VT_BIND(lib(), getCompanyName);
    std::string name = "untouched";
    // The row is removed first so the seed cannot supply a name; a missing row must then leave the
    // string alone.
    catalog().execRaw("DELETE FROM setupdesk WHERE zusys_name = 'CompanyName'");
    company(name);
    EXPECT_EQ(name, "untouched");
    setting("CompanyName", "北京设计院");
    company(name);
    EXPECT_EQ(name, "北京设计院");
}

TEST_P(Environment, ConfigInfoReadsAndWritesConfigIni) {
    auto get = VT_BIND(lib(), GetConfigInfo);
    auto set = VT_BIND(lib(), SetConfigInfo);
    std::string value;
    // The key is not there yet, so the default is copied out and its length returned: "Standard"
    // has 8 bytes.
    EXPECT_EQ(get("AUDITPARAM", "TextStyle", "Standard", value), 8);
    EXPECT_EQ(value, "Standard");
    EXPECT_NE(set("AUDITPARAM", "TextStyle", "宋体"), 0);
    // Two characters at two code-page bytes each make 4, where UTF-8 would take 6, so the result
    // must not be used as the length of value.
    EXPECT_EQ(get("AUDITPARAM", "TextStyle", "Standard", value), 4);  // code-page bytes
    EXPECT_EQ(value, "宋体");
    // The connection's own keys are there too.
    EXPECT_GT(get("DATABASE", "server", "", value), 0);
    EXPECT_EQ(value, catalog().server());
}

TEST_P(Environment, ReadUidNamesAnExistingUserOrNobody) {
    user(17, "张三", "zhang", 0);
    auto readUid = VT_BIND(lib(), ReadUID);
    using win::reg::Hive;
    // This check has to run before the loop below, which creates the key.
    EXPECT_EQ(readUid(), -1);  // no key
    struct Case {
        const char* stored;
        int expected;
    };
    // An id counts only when a users row backs it: 17 was inserted above and 1 comes from the
    // seed, while 18 parses well but names nobody.
    const Case cases[] = {{"", -1}, {"17", 17}, {"18", -1}, {"abc", -1}, {"1", 1}};
    for (const Case& c : cases) {
        ASSERT_TRUE(win::reg::SetString(Hive::LocalMachine, kUid, "", c.stored));
        EXPECT_EQ(readUid(), c.expected) << "'" << c.stored << "'";
    }
}

TEST_P(Environment, UsersNamesAndRanks) {
    user(20, "李四", "Admin", 0);
    user(21, "王五", "wang", 1);
    auto admin = VT_BIND(lib(), isAdminUser);
    EXPECT_EQ(admin(1), 1);   // the seed's "admin"
    // The catalog compares text without case, as the frame tests show on servername, so an SQL
    // match alone would wrongly accept this login.
    EXPECT_EQ(admin(20), 0);  // "Admin" is another name
    EXPECT_EQ(admin(999), 0);
    auto manager = VT_BIND(lib(), IsSysManager);
    // Users 20 and 21 differ in priority, 0 against 1, and the one with priority 1 is the manager.
    // An unknown id gives 0, not an error value.
    EXPECT_EQ(manager(21), 1);
    EXPECT_EQ(manager(20), 0);
    EXPECT_EQ(manager(999), 0);

    std::string first = "f", login = "l";
    auto names = VT_BIND(lib(), GetNameOfUser);
    EXPECT_EQ(names(999, first, login), 0);
    // Joining the two strings checks in one step that neither was touched.
    EXPECT_EQ(first + login, "fl");
    EXPECT_EQ(names(21, first, login), 1);
    EXPECT_EQ(first, "王五");
    EXPECT_EQ(login, "wang");

    auto byName = VT_BIND(lib(), ReadUIDByFirstName);
    EXPECT_EQ(byName("王五"), 21);
    EXPECT_EQ(byName("nobody"), -1);
}

TEST_P(Environment, FoldersAndServerTime) {
    std::string bin;
    const int n = VT_BIND(lib(), GetBinPath)(bin, 4096);
    EXPECT_EQ(n, static_cast<int>(bin.size()));
    EXPECT_EQ(bin, zt::BinDir());  // the folder of Vaultdb.so
    EXPECT_EQ(bin.back(), '/');
    std::string small = "untouched";
    // A limit of 2 cannot hold the path. The call then returns 0 and writes nothing, rather than a
    // shortened path.
    EXPECT_EQ(VT_BIND(lib(), GetBinPath)(small, 2), 0);
    EXPECT_EQ(small, "untouched");

    auto temp = VT_BIND(lib(), GetZTempPath);
    std::string a, b;
    const int la = temp(4096, a);
    // This must stop the test on failure, because the substr below throws when the path has fewer
    // than 7 characters.
    ASSERT_GT(la, 0);
    EXPECT_EQ(temp(4096, b), la);  // the second call finds the folder there
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.substr(a.size() - 7), "tolvar/");
    struct stat st {};
    // The call has to create the folder, not merely name it.
    ASSERT_EQ(stat(a.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));

    std::string text;
    EXPECT_EQ(VT_BIND(lib(), GetServerTimeStr)(text), 1);
    // regex_match needs the whole string to fit, so a fraction of a second or a trailing blank
    // would fail.
    EXPECT_TRUE(std::regex_match(text, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"))) << text;
    win::DateTime t;
    EXPECT_EQ(VT_BIND(lib(), GetServerTime)(t), 1);
    EXPECT_EQ(t.millisecond, 0);
    EXPECT_GE(t.year, 2020);
}

ZT_INSTANTIATE_ENGINES(Environment);

TEST(EnvironmentOffline, NoDatabaseGivesLocalTimeAndUntouchedValues) {
    zt::SystemCatalog catalog(zt::EngineKind::Sqlite);
    catalog.isolate();
    zt::TempDir empty("vt-noconfig");
    // Set after isolate(), so the empty folder is the one in force, and before the library's first
    // use, when it reads config.ini.
    setenv("ZUNRO_CONFIG_DIR", empty.path().c_str(), 1);
    vt::Library lib;
    ASSERT_TRUE(lib.loaded()) << lib.error();
    std::string text;
    // The return value 0 is the only sign that the text holds local time; its format is the same
    // as online.
    EXPECT_EQ(VT_BIND(lib, GetServerTimeStr)(text), 0);
    EXPECT_TRUE(std::regex_match(text, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"))) << text;
    win::DateTime t{2001, 2, 3};
    // Unlike the text form, this one has no local fallback and leaves the caller's time as it was.
    EXPECT_EQ(VT_BIND(lib, GetServerTime)(t), 0);
    EXPECT_EQ(t, (win::DateTime{2001, 2, 3}));
    std::string ip = "untouched";
    EXPECT_FALSE(VT_BIND(lib, GetSerIP)(ip));
    EXPECT_EQ(ip, "untouched");
    EXPECT_EQ(VT_BIND(lib, ReadSetupdeskIntValue)("dbLink"), -1);
    // Here -1 means the question could not be answered, while 0 is kept for a user who is not the
    // admin.
    EXPECT_EQ(VT_BIND(lib, isAdminUser)(1), -1);
    EXPECT_EQ(VT_BIND(lib, IsDisPlayPaperSty)(), 0);
    // Id 1 is accepted when the seed can be read, so the -1 below comes from the absent database
    // alone.
    ASSERT_TRUE(win::reg::SetString(win::reg::Hive::LocalMachine, kUid, "", "1"));
    EXPECT_EQ(VT_BIND(lib, ReadUID)(), -1);  // cannot be shown to name a user
    // config.ini is created on the first write.
    EXPECT_NE(VT_BIND(lib, SetConfigInfo)("AUDITPARAM", "LineWidth", "2"), 0);
    std::string value;
    EXPECT_EQ(VT_BIND(lib, GetConfigInfo)("AUDITPARAM", "LineWidth", "0", value), 1);
    EXPECT_EQ(value, "2");
}

}  // namespace
