// Distributed storage servers and design-fee accounts.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "base_support.h"
#include "dataaccess/connection_settings.h"
#include "dbops/org/fees.h"
#include "dbops/servers/storage_servers.h"
#include "dbops/sql/statements.h"

namespace {

using bt::CatalogTest;

class Servers : public CatalogTest {};

TEST_P(Servers, ChangingAnAddressMovesItsProjectsInOneStep) {
    // The flag selects the operation: true adds a server under the given id, false changes the one
    // that has it. A result of 1 means the row was written.
    ASSERT_EQ(dbops::updatedbconfigTable(conn(), true, 3, "10.0.0.3", "Store", ""), 1);
    for (int p : {1, 2})
        exec("INSERT INTO projects (id, name, db_status, db_sn) VALUES (?, 'P', 1, '10.0.0.3')",
             {p});
    // A project in the main store, with status 0 and no address; its server id is 0.
    exec("INSERT INTO projects (id, name, db_status, db_sn) VALUES (3, 'Main', 0, '')");
    // The project stores the server's address, not its id, so the id is found by matching db_sn
    // with the server table.
    EXPECT_EQ(dbops::getParentdbLinkId(conn(), 1), 3);
    EXPECT_EQ(dbops::getParentdbLinkId(conn(), 3), 0);

    ASSERT_EQ(dbops::updatedbconfigTable(conn(), false, 3, "10.0.0.9", "Store2", "moved"), 1);
    EXPECT_EQ(count("projects", "db_sn = '10.0.0.9'"), 2);
    EXPECT_EQ(dbops::getParentdbLinkId(conn(), 2), 3);
    // The result runs against the name: 1 for an address that no project uses, 0 for one in use.
    EXPECT_EQ(dbops::hasUseInPrj(conn(), "10.0.0.3"), 1);
    EXPECT_EQ(dbops::hasUseInPrj(conn(), "10.0.0.9"), 0);

    // An id without a row, and a taken id: nothing changes.
    EXPECT_EQ(dbops::updatedbconfigTable(conn(), false, 4, "10.0.0.1", "X", ""), 0);
    EXPECT_EQ(dbops::updatedbconfigTable(conn(), true, 3, "10.0.0.1", "X", ""), 0);
    std::vector<std::string> rows;
    EXPECT_EQ(dbops::getDbconfig(conn(), rows, true), 1);
    EXPECT_EQ(rows, std::vector<std::string>{"3^10.0.0.9^Store2^moved"});
    EXPECT_EQ(count("projects", "db_sn = '10.0.0.9'"), 2);
}

TEST_P(Servers, CheckDBExistWantsBothDistributedTables) {
    const bool sqlite = GetParam() == zt::EngineKind::Sqlite;
    ASSERT_TRUE(catalog_->addDistributedServer("store1"));
    // On SQLite the store name itself stands for the server. Otherwise the store is a catalog on
    // the same server as the main one, so that server's name is used.
    const std::string server = sqlite ? std::string("store1") : catalog_->server();
    std::string ready;
    ASSERT_EQ(dataaccess::BuildDistributedConnectString(ready, server), 1);
    EXPECT_EQ(dbops::checkDBExist(ready), 1);

    // The same server with a catalog that lacks the tables, then one that is not there.
    std::string bare = ready;
    // SQLite gets a second store with one of the two tables dropped. The other table is still
    // there, so a check that looks for just one could wrongly pass.
    if (sqlite) {
        ASSERT_TRUE(catalog_->addDistributedServer("store2"));
        ASSERT_EQ(dataaccess::BuildDistributedConnectString(bare, "store2"), 1);
        dataaccess::CAdoDatabase db;
        ASSERT_TRUE(db.Open(bare));
        ASSERT_TRUE(db.Execute("DROP TABLE drsrcfiles"));
        // Closed before the check, which opens the store through its own connection string.
        db.Close();
    } else {
        // Here the string is pointed at the server's own postgres database, which exists and
        // accepts connections but has none of the tables.
        const std::string distributed = catalog_->distributedCatalog("store1");
        const auto at = bare.find(distributed);
        // std::string::replace throws when the position is npos, so the name must have been found
        // first.
        ASSERT_NE(at, std::string::npos) << "catalog name in the connection string";
        bare.replace(at, distributed.size(), "postgres");
    }
    EXPECT_EQ(dbops::checkDBExist(bare), 0);
    std::string missing;
    // store9 was never added, so on SQLite the string is already that of a missing store. On the
    // other engine the catalog name is swapped below.
    ASSERT_EQ(dataaccess::BuildDistributedConnectString(missing, sqlite ? "store9" : server), 1);
    if (!sqlite) {
        const std::string distributed = catalog_->distributedCatalog("store1");
        missing.replace(missing.find(distributed), distributed.size(), "zunro_no_such_db");
    }
    EXPECT_EQ(dbops::checkDBExist(missing), 0);
    // Text that cannot be opened at all gives 0 too, the same answer as a missing store or a
    // missing table.
    EXPECT_EQ(dbops::checkDBExist("not a connection string"), 0);
}

class Fees : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        // Returning from the base SetUp after a skip or a fatal failure does not end this one, and
        // exec needs the connection that the base sets up.
        if (IsSkipped() || HasFatalFailure()) return;
        // Nothing received and 30000 yuan outstanding. The expected totals in the tests below
        // start from these two numbers.
        exec("INSERT INTO projects (id, name, builderunit, prjnumber, charge, nocharge) "
             "VALUES (5, 'Tower', 'Client Co', 'T-5', 0, 30000)");
    }
    // Reads received and outstanding through getPrjAtt. The -1 start values match no expected
    // total, so outputs left unwritten show up in the comparison.
    std::pair<double, double> totals() {
        std::string u, n, r;
        double c = -1, o = -1;
        EXPECT_EQ(dbops::getPrjAtt(conn(), 5, u, n, r, c, o), 1);
        return {c, o};
    }
    // The stored amount of the payment; -1 without one.
    double money(int id) {
        auto v = column("SELECT money FROM project_account WHERE pid = 5 AND id = ?", {id});
        return v.size() == 1 ? std::stod(v[0]) : -1;
    }
    // One money value in whole fen, read as the store reads it; -1 without a row.
    long long storedFen(const std::string& sql) {
        // The result is tested before its size is read, so a failed query gives -1 as well.
        const auto rows = dbops::stmt::Rows(conn(), sql, {}, 1);
        return rows && rows->size() == 1 ? dbops::stmt::FenOf((*rows)[0][0]) : -1;
    }
};

TEST(Fen, DecimalsAreReadAndWrittenDigitForDigit) {
    using adodb::Variant;
    using dbops::stmt::FenOf;
    // A third decimal is rounded: 0.125 is 12.5 fen and becomes 13. The double 0.1 + 0.2 lies
    // slightly above 0.3 and must still give 30. Null counts as 0.
    const struct {
        Variant v;
        long long fen;
    } reads[] = {
        {Variant::Dec({"0.30"}), 30},      {Variant::Dec({"12.5"}), 1250},
        {Variant::Dec({"-0.05"}), -5},     {Variant::Dec({"7"}), 700},
        {Variant::Dec({"123456789012.34"}), 12345678901234},
        {Variant::Dec({"0.125"}), 13},     {Variant::R8(0.1 + 0.2), 30},
        {Variant::I4(3), 300},             {Variant::Null(), 0},
    };
    for (const auto& r : reads) EXPECT_EQ(FenOf(r.v), r.fen) << r.v.AsDec().text;
    // Two decimals are written even for whole amounts. For -5 the whole part is 0, so the sign has
    // to be carried separately to get "-0.05".
    const struct {
        long long fen;
        const char* text;
    } writes[] = {{30, "0.30"}, {-5, "-0.05"}, {0, "0.00"}, {1234567, "12345.67"}, {-100, "-1.00"}};
    for (const auto& w : writes) {
        EXPECT_EQ(dbops::stmt::FenValue(w.fen).AsDec().text, w.text);
        // Reading back what was written must give the same fen, or totals would drift with each
        // update.
        EXPECT_EQ(FenOf(dbops::stmt::FenValue(w.fen)), w.fen);
    }
}

// Amounts in ten thousand yuan to fen: the digits are shifted, so no binary
// fraction comes between a typed or single-precision amount and the column.
TEST(Fen, AmountsInTenThousandYuanScaleExactly) {
    constexpr long long kTop = std::numeric_limits<long long>::max();
    // One unit here is 10000 yuan, or 1000000 fen, so the point moves six places: 1234.57 gives
    // 1234570000. Leading spaces and trailing text are ignored, and an "e" without digits is
    // dropped, so "2e+" is 2. Halves round away from zero: 0.0000005 is 0.5 fen and gives 1.
    // Values too large for the type stop at plus or minus kTop, but 10^18 is returned as it is,
    // though above kMaxMoneyFen; comparing with that limit is left to the caller.
    const struct {
        const char* typed;
        long long fen;
    } typed[] = {
        {"1234.57", 1234570000},   {"12345.67", 12345670000}, {"1.5", 1500000},
        {"0.25", 250000},          {"007.50", 7500000},       {"  12.5abc", 12500000},
        {"0.0000005", 1},          {"0.00000049", 0},         {"-0.0000005", -1},
        {"-3", -3000000},          {"+2", 2000000},           {"1e3", 1000000000},
        {"1.5E-2", 15000},         {"2e", 2000000},           {"2e+", 2000000},
        {"", 0},                   {".", 0},                  {"abc", 0},
        {"0", 0},                  {".5", 500000},            {"5.", 5000000},
        {"999999999999.999999", dbops::kMaxMoneyFen},          {"999999999999.9999995", 1000000000000000000},
        {"1e30", kTop},            {"-1e30", -kTop},
    };
    for (const auto& t : typed) EXPECT_EQ(dbops::AmountInFen(t.typed), t.fen) << '"' << t.typed << '"';
    // A float holds 1234.57 only approximately, yet the result must be that of the typed amount,
    // without the binary remainder. NaN gives 0.
    const struct {
        float value;
        long long fen;
    } single[] = {
        {1234.57f, 1234570000},         {12345.67f, 12345670000},   {1.5f, 1500000},
        {0.25f, 250000},                {0.01f, 10000},             {99999.99f, 99999990000},
        {-1234.57f, -1234570000},       {0.0f, 0},                  {std::nanf(""), 0},
        {999999995904.0f, 999999995904000000},  // the largest single-precision fee the column holds
    };
    for (const auto& v : single)
        EXPECT_EQ(dbops::FenOfTenThousandYuan(v.value), v.fen) << static_cast<double>(v.value);
    // Floats of this size are 65536 apart, so the next one is 1000000061440. Times 1000000 that
    // exceeds kMaxMoneyFen, which makes the last value above the largest that fits.
    EXPECT_GT(dbops::FenOfTenThousandYuan(std::nextafter(999999995904.0f, 2e12f)), dbops::kMaxMoneyFen);
}

// Amounts whose sum a binary double misses (0.10 + 0.20) keep their fen through
// add, change and delete, and received plus outstanding stays the total.
TEST_P(Fees, CentsAddUpExactlyInTheStoredTotals) {
    // Replaces the 30000 of SetUp by 0.30 yuan, so that received plus outstanding must stay at 30
    // fen.
    exec("UPDATE projects SET nocharge = ? WHERE id = 5", {dbops::stmt::FenValue(30)});
    const win::DateTime day{2004, 3, 5};
    // The steps build on each other, and the adds produce payments 1 and 2. The typed 0.00001 is
    // 0.10 yuan. Changing payment 1 from 10 to 7 fen gives 30 - 10 + 7 = 27 received, and deleting
    // payment 2 leaves 27 - 20 = 7.
    const struct {
        const char* step;
        std::function<int()> run;
        const char* totals;  // compared in SQL, where a stored double would miss
        long long charge;
    } steps[] = {
        {"add 0.10", [&] { int id = 0; return dbops::updateAccountTable(conn(), true, id, 5, day, "0.00001", 1, 0, 0); },
         "charge = 0.1 AND nocharge = 0.2", 10},
        {"add 0.20", [&] { int id = 0; return dbops::updateAccountTable(conn(), true, id, 5, day, "0.00002", 1, 0, 0); },
         "charge = 0.3 AND nocharge = 0", 30},
        {"change the first to 0.07", [&] { int id = 1; return dbops::updateAccountTable(conn(), false, id, 5, day, "0.000007", 1, 0, 0); },
         "charge = 0.27 AND nocharge = 0.03", 27},
        {"delete the second", [&] { return dbops::deleteAccountTable(conn(), 5, 2, 0, 0); },
         "charge = 0.07 AND nocharge = 0.23", 7},
    };
    for (const auto& s : steps) {
        // Stops at the first failing step, because the later totals would be wrong as a
        // consequence.
        ASSERT_EQ(s.run(), 1) << s.step;
        EXPECT_EQ(count("projects", std::string("id = 5 AND ") + s.totals), 1) << s.step;
        const long long charge = storedFen("SELECT charge FROM projects WHERE id = 5");
        const long long nocharge = storedFen("SELECT nocharge FROM projects WHERE id = 5");
        EXPECT_EQ(charge, s.charge) << s.step;
        EXPECT_EQ(charge + nocharge, 30) << s.step;
    }
    EXPECT_EQ(storedFen("SELECT money FROM project_account WHERE pid = 5 AND id = 1"), 7);
}

TEST_P(Fees, PaymentsMoveTheStoredTotalsOnAddChangeAndDelete) {
    // The time of day is there to show that the listing below prints the date only.
    const win::DateTime day{2004, 3, 5, 14, 30};
    int id = 0;
    // The totals the caller passes are stale on purpose: the stored ones move.
    ASSERT_EQ(dbops::updateAccountTable(conn(), true, id, 5, day, "1.5", 1, 111, 222), 1);
    // The id is passed by reference: on an add the call writes the new number into it, counting
    // from 1 in a project without payments.
    EXPECT_EQ(id, 1);
    // The typed 1.5 is in ten thousand yuan, the column in yuan. The same 15000 is added to
    // received and taken from the outstanding 30000.
    EXPECT_EQ(money(1), 15000.0);
    EXPECT_EQ(totals(), std::make_pair(15000.0, 15000.0));

    std::vector<std::string> rows;
    ASSERT_EQ(dbops::getAccounts(conn(), 5, rows), 1);
    // Listed as id, amount in ten thousand yuan with three decimals, name of the recorder and
    // date, joined by "^". Month and day have no leading zero.
    EXPECT_EQ(rows, std::vector<std::string>{"1^1.500^系统管理员^2004年3月5日"});

    // The text after the number is ignored, so 2500 yuan are booked: 17500 received, 12500
    // outstanding.
    ASSERT_EQ(dbops::updateAccountTable(conn(), true, id, 5, day, "0.25abc", 1, 0, 0), 1);
    EXPECT_EQ(id, 2);
    EXPECT_EQ(totals(), std::make_pair(17500.0, 12500.0));

    // For a change the id is an input, and it still holds 2 from the last add.
    id = 1;
    ASSERT_EQ(dbops::updateAccountTable(conn(), false, id, 5, win::DateTime{2004, 3, 1}, "2", 1,
                                        0, 0),
              1);
    EXPECT_EQ(money(1), 20000.0);
    EXPECT_EQ(count("project_account", "id = 1 AND pid = 5 AND dtime = ?",
                    {win::DateTime{2004, 3, 1}}),
              1);
    // Only the difference moves: payment 1 went from 15000 to 20000, so 5000 are added to 17500
    // and taken from 12500.
    EXPECT_EQ(totals(), std::make_pair(22500.0, 7500.0));

    // Deleting gives the 2500 yuan of payment 2 back to the outstanding amount. The zeros passed
    // as totals have no effect.
    ASSERT_EQ(dbops::deleteAccountTable(conn(), 5, 2, 0, 0), 1);
    EXPECT_EQ(totals(), std::make_pair(20000.0, 10000.0));
    EXPECT_EQ(count("project_account", "pid = 5"), 1);
}

TEST_P(Fees, AMissingPaymentIsNeverInventedAndLeavesTheTotals) {
    // Payment 7 does not exist. The change must return 0 and not fall back to an insert, which
    // would create a payment nobody recorded.
    int id = 7;
    EXPECT_EQ(dbops::updateAccountTable(conn(), false, id, 5, win::DateTime{2004, 3, 1}, "2", 1,
                                        0, 30000),
              0);
    EXPECT_EQ(count("project_account"), 0);
    EXPECT_EQ(totals(), std::make_pair(0.0, 30000.0));
    // Deleting a missing payment reports 1, unlike the change above, so the result does not prove
    // that a row was removed. The totals passed, 999, are not stored either.
    EXPECT_EQ(dbops::deleteAccountTable(conn(), 5, 7, 999, 999), 1);
    EXPECT_EQ(totals(), std::make_pair(0.0, 30000.0));
}

TEST_P(Fees, ListingRoundsToThreeDecimalsAndStopsAtAnUnknownRecorder) {
    // 123456.7 yuan is 12.34567 in ten thousands and is listed as 12.346.
    exec("INSERT INTO project_account (id, pid, dtime, money, userid) "
         "VALUES (1, 5, ?, 123456.7, 1)",
         {win::DateTime{2004, 1, 2}});
    // No user 77 exists, so the recorder's name of this payment cannot be found.
    exec("INSERT INTO project_account (id, pid, dtime, money, userid) VALUES (2, 5, ?, 1, 77)",
         {win::DateTime{2004, 2, 2}});
    std::vector<std::string> rows{"kept"};
    // The listing fails at payment 2, but payment 1 has already been appended and stays, after the
    // caller's own entry. Callers must look at the result before using the rows.
    EXPECT_EQ(dbops::getAccounts(conn(), 5, rows), 0);
    EXPECT_EQ(rows, (std::vector<std::string>{"kept", "1^12.346^系统管理员^2004年1月2日"}));
    rows.clear();
    // No payments is a success with nothing appended, distinct from the 0 above.
    EXPECT_EQ(dbops::getAccounts(conn(), 6, rows), 1);
    EXPECT_TRUE(rows.empty());
}

TEST_P(Fees, ProjectAttributesOfAnUnknownProjectAreEmpty) {
    std::string u = "x", n = "x", r = "x";
    double c = 1, o = 2;
    EXPECT_EQ(dbops::getPrjAtt(conn(), 5, u, n, r, c, o), 1);
    EXPECT_EQ(u + "|" + n + "|" + r, "Client Co|Tower|T-5");
    // An unknown project also returns 1, so callers have to recognise it by the empty strings.
    EXPECT_EQ(dbops::getPrjAtt(conn(), 99, u, n, r, c, o), 1);
    EXPECT_EQ(u + n + r, "");
    EXPECT_EQ(c, 0);
    // This is the amount that the call for project 5 wrote, still in the variable: the outstanding
    // amount is not reset for an unknown project.
    EXPECT_EQ(o, 30000);
}

// Fen is a plain TEST suite that needs no database, so only the two fixtures with a catalog are
// instantiated per engine.
ZT_INSTANTIATE_ENGINES(Servers);
ZT_INSTANTIATE_ENGINES(Fees);

}  // namespace
