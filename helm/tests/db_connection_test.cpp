/*
 * Checks how the shared g_dbConnection turns query results into text, groups statements into
 * transactions, moves blobs to and from files, and reports failures. The two DbConnectionText
 * tests convert values without a query; the DbConnectionTest ones run against a catalog, once per
 * engine instantiated at the end. They seed rows with exec, call the connection or the
 * g_sysSettings methods that use the same database, then check the returned texts, the row counts
 * and the messages the driver caught. Vectors often start with "stale" so that a reader which
 * fails to clear its output is noticed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "admin/db_connection.h"
#include "admin/system_settings.h"
#include "helm_support.h"
#include "testing/fixtures.h"
#include "ui/types.h"
#include "win/profile.h"

namespace {

using helm::g_dbConnection;
using Texts = std::vector<std::string>;

// Adds nothing to HelmTest; the separate name gives these tests a suite of their own to
// instantiate per engine.
class DbConnectionTest : public ht::HelmTest {};

// Doubles get six decimals, true becomes -1 as in a COM VARIANT_BOOL, trailing blanks stay, and a
// date at midnight is written without zero padding or a time.
TEST(DbConnectionText, VariantToTextByType) {
    struct Case {
        adodb::Variant value;
        const char* text;
    } cases[] = {
        {adodb::Variant::R8(2.5), "2.500000"},
        {adodb::Variant::I4(-3), "-3"},
        {adodb::Variant::Null(), ""},
        {adodb::Variant(), ""},
        {adodb::Variant::Str("图纸 "), "图纸 "},
        {adodb::Variant::UI1(7), "7"},
        {adodb::Variant::I2(5), "5"},
        {adodb::Variant::Bool(true), "-1"},
        {adodb::Variant::Date(win::DateTime{2006, 3, 7, 0, 0, 0, 0}), "2006-3-7"},
    };
    for (const auto& c : cases) EXPECT_EQ(helm::CDBConnection::VariantToText(c.value), c.text);
}

TEST(DbConnectionText, StringToTimeReadsMonthDayYear) {
    // Starts with a time of 12:30 to show that a successful parse resets the time as well as the
    // date.
    win::DateTime t{2001, 1, 1, 12, 30, 0, 0};
    ASSERT_TRUE(helm::CSystemSettings::StringToTime(t, "3 7 2006"));
    EXPECT_EQ(t, (win::DateTime{2006, 3, 7, 0, 0, 0, 0}));
    const win::DateTime before = t;
    EXPECT_FALSE(helm::CSystemSettings::StringToTime(t, ""));
    // A failed parse leaves the target untouched.
    EXPECT_EQ(t, before);
}

// The three readers differ in shape. GetAllFieldsValue returns the first row, GetAFieldValue the
// first column of every row, and GetFieldsValues every row laid end to end, so 3 rows of 3 columns
// give 9 texts.
TEST_P(DbConnectionTest, QueryShapes) {
    exec("INSERT INTO dbconfig (id, serverip, servername, remark) VALUES (1, 'a1', 'b1', 'c1'), "
         "(2, 'a2', 'b2', 'c2'), (3, 'a3', 'b3', 'c3')");
    const std::string four = "SELECT id, serverip, servername, remark FROM dbconfig ORDER BY id";
    Texts v{"stale"};
    ASSERT_TRUE(g_dbConnection.GetAllFieldsValue(four, v));
    EXPECT_EQ(v, (Texts{"1", "a1", "b1", "c1"}));

    ASSERT_TRUE(g_dbConnection.GetAFieldValue(four, v));
    EXPECT_EQ(v, (Texts{"1", "2", "3"}));

    const std::string three = "SELECT id, serverip, servername FROM dbconfig ORDER BY id";
    v = {"stale"};
    // Asking for 2 fields of a 3-column query counts as success but yields nothing, so the return
    // value alone does not prove that data was read.
    EXPECT_TRUE(g_dbConnection.GetFieldsValues(2, three, v));
    EXPECT_TRUE(v.empty());
    ASSERT_TRUE(g_dbConnection.GetFieldsValues(3, three, v));
    EXPECT_EQ(v, (Texts{"1", "a1", "b1", "2", "a2", "b2", "3", "a3", "b3"}));
    v = {"stale"};
    EXPECT_FALSE(g_dbConnection.GetFieldsValues(3, "", v));
    EXPECT_TRUE(v.empty());

    // No rows: empty and true for every shape.
    const std::string none = "SELECT id, serverip FROM dbconfig WHERE id > 99";
    EXPECT_TRUE(g_dbConnection.GetAllFieldsValue(none, v));
    EXPECT_TRUE(v.empty());
    EXPECT_TRUE(g_dbConnection.GetFieldsValues(2, none, v));
    EXPECT_TRUE(v.empty());
    // The readers leave no recordset open behind them.
    EXPECT_EQ(g_dbConnection.GetRecordsetState(), adodb::adStateClosed);
    EXPECT_TRUE(driver_->Messages().empty());
}

TEST_P(DbConnectionTest, TrimsAndUserFirstName) {
    exec("INSERT INTO users (userid, firstname, loginname, priority) VALUES (50, '  王工  ', 'w', 0)");
    // The trailing blanks imitate a padded column; the reader strips them.
    exec("INSERT INTO dbconfig (id, serverip) VALUES (1, 'ab        ')");
    Texts v;
    ASSERT_TRUE(g_dbConnection.GetAFieldValue("SELECT serverip FROM dbconfig", v));
    EXPECT_EQ(v, Texts{"ab"});
    ASSERT_TRUE(g_dbConnection.GetAFieldValue("SELECT firstname FROM users WHERE userid = ?", v, {50}));
    EXPECT_EQ(v, Texts{"  王工"});  // the generic readers keep leading blanks

    std::string name = "x";
    // Unlike the generic readers, this one trims both ends of the name.
    ASSERT_TRUE(g_dbConnection.GetUserFirstName(50, name));
    EXPECT_EQ(name, "王工");
    EXPECT_FALSE(g_dbConnection.GetUserFirstName(4242, name));
    // An unknown user gives false and leaves the caller's string as it was.
    EXPECT_EQ(name, "王工");
    ASSERT_TRUE(g_dbConnection.GetAFieldValue("SELECT userid FROM users WHERE userid = 50", v));
    EXPECT_EQ(v, Texts{"50"});
}

TEST_P(DbConnectionTest, FailingQueryShowsItsErrorOnce) {
    // One answer is enough, because only GetAFieldValue shows a message for a bad query. The
    // output vector is emptied even on failure.
    driver_->Answer(ui::IDOK);
    Texts v{"stale"};
    EXPECT_FALSE(g_dbConnection.GetAFieldValue("SELECT nosuchcolumn FROM users", v));
    EXPECT_TRUE(v.empty());
    ASSERT_EQ(driver_->Messages().size(), 1u);
    EXPECT_FALSE(driver_->Messages()[0].text.empty());
    EXPECT_EQ(driver_->Messages()[0].buttons(), ui::MB_OK);
    // The other readers fail silently, and the object stays usable.
    EXPECT_FALSE(g_dbConnection.GetAllFieldsValue("SELECT nosuchcolumn FROM users", v));
    EXPECT_FALSE(g_dbConnection.GetFieldsValues(1, "SELECT nosuchcolumn FROM users", v));
    EXPECT_EQ(driver_->Messages().size(), 1u);
    // A good query after three failed ones shows that an error does not leave the connection
    // stuck.
    ASSERT_TRUE(g_dbConnection.GetAFieldValue("SELECT userid FROM users WHERE userid = 1", v));
    EXPECT_EQ(v, Texts{"1"});
    EXPECT_FALSE(g_dbConnection.ExecuteSQL("UPDATE nosuchtable SET a = 1"));
    EXPECT_TRUE(g_dbConnection.ExecuteSQL("UPDATE users SET email = ? WHERE userid = 1", {"a@b"}));
}

// BeginTrans returns 1 when it opens a transaction. CommitTrans and RollbackTrans return 0 on
// success and -1 on failure.
TEST_P(DbConnectionTest, TransactionsCoverTheHelpersStatements) {
    ASSERT_EQ(g_dbConnection.BeginTrans(), 1);
    // The free function must run on the same connection as BeginTrans, otherwise row 7 would
    // survive the rollback.
    ASSERT_TRUE(helm::ExecuteSQL("INSERT INTO dbconfig (id, serverip) VALUES (7, 'x')"));
    EXPECT_EQ(g_dbConnection.RollbackTrans(), 0);
    EXPECT_EQ(count("dbconfig"), 0);

    ASSERT_EQ(g_dbConnection.BeginTrans(), 1);
    ASSERT_TRUE(helm::ExecuteSQL("INSERT INTO dbconfig (id, serverip) VALUES (8, 'y')"));
    // The settings object's writers run inside the same transaction.
    ASSERT_TRUE(helm::g_sysSettings.WriteSetupdesk("UnitTestKey", "v"));
    EXPECT_EQ(g_dbConnection.CommitTrans(), 0);
    EXPECT_EQ(count("dbconfig", "id = 8"), 1);
    EXPECT_EQ(count("Setupdesk", "zusys_name = 'UnitTestKey'"), 1);
    // Commit without a transaction is refused.
    EXPECT_EQ(g_dbConnection.CommitTrans(), -1);
}

// The row is inserted without a blob, so the column is null. Reading it succeeds and creates a
// file of 0 bytes.
TEST_P(DbConnectionTest, NullBlobGivesAnEmptyFile) {
    exec("INSERT INTO DrSrcFiles (id) VALUES (3)");
    zt::TempDir dir("helm-blob");
    const std::string path = dir.file("s3.dxf");
    ASSERT_TRUE(g_dbConnection.ReadBlobToFile("DrSrcFiles", "id", "srcfblob", 3, path));
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    EXPECT_EQ(g_dbConnection.GetBlobSize("DrSrcFiles", "id", "srcfblob", 3), 0);

    zt::WriteFile(dir.file("in.bin"), "abcdef");
    ASSERT_TRUE(g_dbConnection.WriteFileToBlob("DrSrcFiles", "id", "srcfblob", 3, dir.file("in.bin")));
    EXPECT_EQ(g_dbConnection.GetBlobSize("DrSrcFiles", "id", "srcfblob", 3), 6);
    // Reads into the same path again: the empty file from before is replaced by the six bytes.
    ASSERT_TRUE(g_dbConnection.ReadBlobToFile("DrSrcFiles", "id", "srcfblob", 3, path));
    EXPECT_EQ(zt::ReadFile(path), "abcdef");
    // No such row: false, nothing shown.
    EXPECT_FALSE(g_dbConnection.ReadBlobToFile("DrSrcFiles", "id", "srcfblob", 99, dir.file("n")));
    // The size is 0 for a missing row as well as for a null blob; only the result of
    // ReadBlobToFile tells the two apart.
    EXPECT_EQ(g_dbConnection.GetBlobSize("DrSrcFiles", "id", "srcfblob", 99), 0);
    EXPECT_TRUE(driver_->Messages().empty());
}

TEST_P(DbConnectionTest, FailedOpenIsReportedAsFailure) {
    // The catalog name has to be changed before EnsureOpen, which then fails to connect.
    win::WritePrivateProfileString("DATABASE", "dbname", "NoSuchCatalog",
                                   catalog_->configDir() + "/config.ini");
    // More answers are queued than the one message expected, so the count below decides the test
    // and not a shortage of answers.
    driver_->Answers({ui::IDOK, ui::IDOK, ui::IDOK, ui::IDOK});
    EXPECT_FALSE(g_dbConnection.EnsureOpen());
    ASSERT_EQ(driver_->Messages().size(), 1u);
    EXPECT_EQ(driver_->Messages()[0].text, "数据库连接失败！");
    EXPECT_EQ(driver_->Messages()[0].caption, "管理工具");
    EXPECT_EQ(driver_->Messages()[0].icon(), ui::MB_ICONINFORMATION);
    EXPECT_TRUE(helm::QuitRequested());

    // Without a connection each transaction call returns -1, and the reader and the log writer
    // below return false.
    EXPECT_EQ(g_dbConnection.BeginTrans(), -1);
    EXPECT_EQ(g_dbConnection.CommitTrans(), -1);
    EXPECT_EQ(g_dbConnection.RollbackTrans(), -1);
    Texts v{"stale"};
    driver_->Answer(ui::IDOK);
    EXPECT_FALSE(g_dbConnection.GetAFieldValue("SELECT userid FROM users", v));
    EXPECT_TRUE(v.empty());
    EXPECT_FALSE(helm::g_sysSettings.WriteSysLog("a", "b", "成功"));
}

TEST_P(DbConnectionTest, ForwardersOfTheSettingsObject) {
    // Removes existing rows so that only the five prices inserted next can fill the array.
    exec("DELETE FROM PaperCost");
    // The rows go in out of order on purpose: A0 with id 1 comes second, yet its 6 must land in
    // costs[0], and A1's 4.5 in costs[1].
    exec("INSERT INTO PaperCost (id, papertype, costing) VALUES (2, 'A1', 4.5), (1, 'A0', 6), "
         "(3, 'A2', 3.25), (4, 'A3', 2), (5, 'A4', 1.5)");
    double costs[5] = {};
    helm::g_sysSettings.GetPaperCosts(costs);
    EXPECT_DOUBLE_EQ(costs[0], 6);
    EXPECT_DOUBLE_EQ(costs[1], 4.5);
    EXPECT_DOUBLE_EQ(costs[2], 3.25);
    EXPECT_DOUBLE_EQ(costs[4], 1.5);

    std::string first = "stale";
    // The result is 1 when a row was found and 0 when none was. Only the first row is used, so A0
    // comes back although five rows match.
    EXPECT_EQ(helm::g_sysSettings.GetAFieldValueFirst("SELECT papertype FROM PaperCost ORDER BY id", first), 1);
    EXPECT_EQ(first, "A0");
    EXPECT_EQ(helm::g_sysSettings.GetAFieldValueFirst("SELECT papertype FROM PaperCost WHERE id > 9", first), 0);
    EXPECT_EQ(first, "");
    Texts row;
    ASSERT_TRUE(helm::g_sysSettings.GetAllFieldsValue("SELECT id, papertype FROM PaperCost WHERE id = ?", row, {4}));
    EXPECT_EQ(row, (Texts{"4", "A3"}));
}

// The TEST_P bodies above run only through this instantiation; the two plain TESTs do not depend
// on it.
ZT_INSTANTIATE_ENGINES(DbConnectionTest);

}  // namespace
