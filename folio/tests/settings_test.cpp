// The settings object: its settings with their defaults, and the project log
// with its size limit.
#include <filesystem>
#include <regex>

#include "folio_support.h"
#include "shell/db_connection.h"
#include "shell/system_settings.h"
#include "testing/fixtures.h"
#include "ui/test_driver.h"

namespace {

namespace fs = std::filesystem;

class SettingsTest : public zt::DataLayerTest {
protected:
    void SetUp() override {
        zt::DataLayerTest::SetUp();
        if (IsSkipped()) return;
        sql("INSERT INTO users (userid, firstname, loginname, priority) VALUES (31, '孙七', 'sunqi', 0)");
        // These keys are removed so that the first test meets real defaults. It also matters to
        // loaded(): a leftover "Default Server Dir" would take the log away from folder.
        for (const char* key : {"LogFile MaxSize", "Response After Reach MaxSize", "Server Dir", "Default Server Dir"})
            removeSetting(key);
        folder = dir.path() + "/server";
        fs::create_directories(folder);
    }
    void TearDown() override {
        // The settings work on the module's own connection, so it is let go before the base takes
        // the database down.
        folio::ModuleConnection().Release();
        zt::DataLayerTest::TearDown();
    }
    // Settings loaded with the log in folder, at the given limit and response.
    folio::CSystemSettings loaded(int maxKB, int response) {
        // The doubled slash is deliberate: loading must reduce it to one, so that the log's path
        // is folder + "/zunroproj.log".
        setSetting("Server Dir", folder + "//");
        setSetting("LogFile MaxSize", std::to_string(maxKB));
        setSetting("Response After Reach MaxSize", std::to_string(response));
        folio::CSystemSettings s;
        s.LoadConfig();
        return s;
    }
    zt::TempDir dir{"folio-settings"};
    std::string folder;
    ui::TestDriver driver;
};

// Three sources of the log's folder are tried in turn: derived when nothing is set, taken from
// "Server Dir", and taken from "Default Server Dir", which wins over the other.
TEST_P(SettingsTest, DefaultsApplyAndTheDefaultServerFolderIsWrittenBack) {
    foliotest::LogIn(31);
    {
        folio::CSystemSettings s;
        s.LoadConfig();
        EXPECT_EQ(s.userId, 31);
        EXPECT_EQ(s.userName, "孙七");
        EXPECT_EQ(s.logMaxSize, 64);
        EXPECT_EQ(s.logResponse, 0);
        // No folder set: the log's folder is derived with the catalog, not "/".
        ASSERT_GT(s.serverDir.size(), 1u);
        EXPECT_EQ(s.serverDir.back(), '/');
        EXPECT_TRUE(fs::is_directory(s.serverDir));
        EXPECT_EQ(s.defaultServerDir, s.serverDir);
        EXPECT_EQ(s.projLogName, s.serverDir + "zunroproj.log");
        // A derived folder is used but not stored. Only a folder that came from "Server Dir" is
        // written back, as the next part shows.
        EXPECT_EQ(column("SELECT zusys_value FROM Setupdesk WHERE zusys_name = 'Default Server Dir'").size(), 0u);
    }
    // The literal stands for two backslashes at the end, which loading turns into a single slash.
    setSetting("Server Dir", "/srv/zunro\\\\");
    removeSetting("Default Server Dir");
    folio::CSystemSettings s;
    s.LoadConfig();
    EXPECT_EQ(s.serverDir, "/srv/zunro/");
    EXPECT_EQ(s.defaultServerDir, "/srv/zunro/");
    EXPECT_EQ(column("SELECT zusys_value FROM Setupdesk WHERE zusys_name = 'Default Server Dir'"),
              std::vector<std::string>{"/srv/zunro/"});
    setSetting("Default Server Dir", "/srv/logs");
    // Loading again on the same object replaces the earlier folders, and the missing slash is
    // added at the end of /srv/logs.
    s.LoadConfig();
    EXPECT_EQ(s.defaultServerDir, "/srv/logs/");
    EXPECT_EQ(s.projLogName, "/srv/logs/zunroproj.log");
    // Letters only in the registry: nobody.
    foliotest::LogIn("abc");
    // The constructor alone reads the user, so no LoadConfig is needed here.
    EXPECT_EQ(folio::CSystemSettings().userId, 0);
}

TEST_P(SettingsTest, ALogLineHasFiveFieldsAndTheLimitDropsTheOldestLine) {
    foliotest::LogIn(31);
    auto s = loaded(64, 0);
    ASSERT_EQ(s.projLogName, folder + "/zunroproj.log");
    // The project is empty but its field is still written, so the line begins with a tab.
    ASSERT_TRUE(s.WriteProjLog("", "文件A入工作库", "成功"));
    const std::string first = zt::ReadFile(s.projLogName);
    // Month, day and hour may have one digit, and the time of day may be absent altogether.
    EXPECT_TRUE(std::regex_match(first, std::regex("\t孙七\t\\d{4}-\\d{1,2}-\\d{1,2}( \\d{1,2}:\\d{2}:\\d{2})?\t文件A入工作库\t成功\n")))
        << first;

    // The limit of 64 KB is 65536 bytes, and reaching it is enough to trim. The size is taken
    // before the new line is added: at 65535 the file grows past the limit and still keeps its
    // oldest line.
    struct Case {
        long long size;
        bool trimmed;
    } cases[] = {{65535, false}, {65536, true}, {70000, true}};
    for (const Case& c : cases) {
        // An old line of ten bytes, then filler up to the size.
        std::string content = "old line\n\n";
        // The old line and the empty one take 10 bytes and the last newline 1, so 65536 needs
        // 65525 filler characters. The count must be exact, as one byte decides the outcome.
        content += std::string(static_cast<size_t>(c.size) - content.size() - 1, 'x') + "\n";
        zt::WriteFile(s.projLogName, content);
        ASSERT_TRUE(s.WriteProjLog("项目", "操作", "成功")) << c.size;
        const std::string now = zt::ReadFile(s.projLogName);
        EXPECT_EQ(now.rfind("old line\n", 0) == 0, !c.trimmed) << c.size;
        // The empty line after the dropped one stays with the rest.
        EXPECT_EQ(now.find("\nxxx") != std::string::npos, true) << c.size;
        // Only one line is dropped, however far over the limit the file is: 70000 less 9 leaves
        // 69991, still above 65536, and the new line is written all the same.
        EXPECT_TRUE(now.ends_with("\t操作\t成功\n")) << c.size;
    }
    EXPECT_TRUE(driver.Messages().empty());
}

TEST_P(SettingsTest, AtTheLimitANonZeroResponseWritesNothingAndAMissingFolderIsReported) {
    foliotest::LogIn(31);
    for (int response : {1, 2}) {
        auto s = loaded(1, response);
        // A limit of 1 KB is 1024 bytes, so the file sits exactly at it.
        zt::WriteFile(s.projLogName, std::string(1024, 'x'));
        EXPECT_FALSE(s.WriteProjLog("项目", "操作", "成功")) << response;
        EXPECT_EQ(fs::file_size(s.projLogName), 1024u);
    }
    // Refusing to write at the limit is silent; the caller learns of it only from the false
    // result. A log that cannot be opened does bring up a message.
    EXPECT_TRUE(driver.Messages().empty());
    auto s = loaded(64, 0);
    // The path is changed after loading, so the settings stay valid and only the write itself
    // fails.
    s.projLogName = dir.path() + "/missing/zunroproj.log";
    // The answer is queued first because the message box appears inside WriteProjLog.
    driver.Answer(ui::IDOK);
    EXPECT_FALSE(s.WriteProjLog("项目", "操作", "成功"));
    ASSERT_EQ(driver.MessageTexts(), std::vector<std::string>{"写项目日志失败!请将这个问题与系统管理员联系解决!"});
    EXPECT_EQ(driver.Messages()[0].caption, "系统提示");
}

TEST_P(SettingsTest, TrimRemovesTheLinesAtTheGivenOffsets) {
    auto s = loaded(64, 0);
    zt::WriteFile(s.projLogName, "a\nbb\nccc\n");
    EXPECT_TRUE(s.TrimLogFile({}));
    // The offsets are the starts of lines in the file as it was: "a" at 0, "bb" at 2, "ccc" at 5.
    // They do not shift as lines go. The empty list before it succeeds and must change nothing, or
    // these offsets would no longer fit.
    EXPECT_TRUE(s.TrimLogFile({2, 5}));
    EXPECT_EQ(zt::ReadFile(s.projLogName), "a\n");
    // Starting at -1 shows that the size is really set. A missing file counts as size 0, not as an
    // error.
    long long size = -1;
    s.GetLogFileSize(size);
    EXPECT_EQ(size, 2);
    s.projLogName = dir.path() + "/none.log";
    s.GetLogFileSize(size);
    EXPECT_EQ(size, 0);
}

TEST_P(SettingsTest, StatementsOnTheModuleConnectionTakeBoundValuesAndWriteOnlyChanges) {
    folio::CSystemSettings s;
    // The quote and the semicolon would break or extend a statement put together as text. As a
    // bound value the name is stored and found as it stands, and the count of users at the end
    // shows that the table survived.
    const std::string name = "it's; DROP TABLE users --";
    EXPECT_TRUE(s.ExecuteSQL("INSERT INTO Setupdesk (zusys_name, zusys_value) VALUES (?, ?)", {name, "v"}));
    std::vector<std::string> values;
    EXPECT_TRUE(s.GetAFieldValue("SELECT zusys_value FROM Setupdesk WHERE zusys_name = ?", values, {name}));
    EXPECT_EQ(values, std::vector<std::string>{"v"});
    // A valid statement that touches no row also gives false, so false does not have to mean a
    // database error.
    EXPECT_FALSE(s.ExecuteSQL("UPDATE Setupdesk SET zusys_value = 'w' WHERE zusys_name = ?", {"none"}));
    std::string value;
    EXPECT_TRUE(s.ReadSetupdeskValue(name, value));
    EXPECT_EQ(value, "v");
    EXPECT_TRUE(s.WriteSetupdesk(name, "v"));  // unchanged: nothing written, still true
    EXPECT_TRUE(s.WriteSetupdesk(name, "w2"));
    // Text that is not a number reads as 0, just like a stored "0", while a missing key gives -1.
    EXPECT_EQ(s.ReadSetupdeskIntValue(name), 0);
    // Writing a key that has no row yet adds it.
    EXPECT_TRUE(s.WriteSetupdesk("fresh key", "12"));
    EXPECT_EQ(s.ReadSetupdeskIntValue("fresh key"), 12);
    EXPECT_EQ(s.ReadSetupdeskIntValue("no such key"), -1);
    EXPECT_GT(count("users"), 0);
}

ZT_INSTANTIATE_ENGINES(SettingsTest);

}  // namespace
