// The module's long-lived connection: reopened after it was dropped, its
// readers and its writer's answer, and a failure shown once per command
// without asking the host to quit.
#include "folio_support.h"
#include "shell/db_connection.h"
#include "testing/fixtures.h"
#include "ui/test_driver.h"

namespace {

class DbConnectionTest : public zt::DataLayerTest {
protected:
    void TearDown() override {
        folio::ModuleConnection().Release();
        zt::DataLayerTest::TearDown();
    }
    ui::TestDriver driver;
};

TEST_P(DbConnectionTest, QueriesReopenADroppedConnectionWithoutAMessage) {
    auto& m = folio::ModuleConnection();
    EXPECT_TRUE(m.Open());
    auto* db = m.Database();
    EXPECT_TRUE(m.Open());
    EXPECT_EQ(m.Database(), db);  // a second Open makes nothing new
    std::vector<std::string> values;
    ASSERT_TRUE(m.GetAFieldValue("SELECT 7", values));
    EXPECT_EQ(values, std::vector<std::string>{"7"});
    m.Database()->Close();  // the server dropped it between two commands
    ASSERT_TRUE(m.GetAFieldValue("SELECT 8", values));
    EXPECT_EQ(values, std::vector<std::string>{"8"});
    // A failed statement, then the next query on a fresh connection.
    EXPECT_FALSE(m.GetAFieldValue("SELECT nosuchcolumn FROM users", values));
    ASSERT_TRUE(m.GetAFieldValue("SELECT 9", values));
    EXPECT_TRUE(driver.Messages().empty());
}

TEST_P(DbConnectionTest, ReadersAndTheWritersAnswer) {
    auto& m = folio::ModuleConnection();
    std::vector<std::string> values{"stale"};
    EXPECT_TRUE(m.GetRecordsetValue(5, "SELECT 1, 2, 3, 4", values));
    EXPECT_TRUE(values.empty());
    EXPECT_TRUE(m.GetRecordsetValue(2, "SELECT id, name FROM specialities WHERE id IN (1, 2) ORDER BY id", values));
    EXPECT_EQ(values.size() % 2, 0u);
    EXPECT_TRUE(m.ExecuteSQL("INSERT INTO Setupdesk (zusys_name, zusys_value) VALUES ('probe', 'x ')"));
    EXPECT_TRUE(m.GetAFieldValue("SELECT zusys_value FROM Setupdesk WHERE zusys_name = 'probe'", values));
    EXPECT_EQ(values, std::vector<std::string>{"x"});
    EXPECT_TRUE(m.ExecuteSQL("DELETE FROM Setupdesk WHERE zusys_name = 'probe'"));
    EXPECT_FALSE(m.ExecuteSQL("DELETE FROM Setupdesk WHERE zusys_name = 'probe'"));  // nothing matched
    EXPECT_FALSE(m.ExecuteSQL("UPDATE nosuchtable SET a = 1"));
}

TEST_P(DbConnectionTest, AnUnreachableServerIsReportedOncePerCommand) {
    zt::WriteDatabaseConfig(catalog().configDir(), catalog().downServerName(), "", "dalvecer", "x");
    auto& m = folio::ModuleConnection();
    std::vector<std::string> values;
    driver.Answers({ui::IDOK, ui::IDOK});
    m.BeginCommand();
    EXPECT_FALSE(m.GetAFieldValue("SELECT 1", values));
    EXPECT_FALSE(m.ExecuteSQL("DELETE FROM users"));
    ASSERT_EQ(driver.Messages().size(), 1u);
    EXPECT_EQ(driver.Messages()[0].text.rfind("建立数据库连接失败！\nCode = ", 0), 0u) << driver.Messages()[0].text;
    EXPECT_EQ(driver.Messages()[0].icon(), ui::MB_ICONERROR);
    m.BeginCommand();
    EXPECT_FALSE(m.GetAFieldValue("SELECT 1", values));
    EXPECT_EQ(driver.Messages().size(), 2u);
    // Without a server in config.ini nothing is shown.
    zt::WriteFile(catalog().configDir() + "/config.ini", "[DATABASE]\ndbname=x\n");
    m.BeginCommand();
    EXPECT_FALSE(m.GetAFieldValue("SELECT 1", values));
    EXPECT_EQ(driver.Messages().size(), 2u);
}

ZT_INSTANTIATE_ENGINES(DbConnectionTest);

}  // namespace
