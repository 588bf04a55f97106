// A record as a dialog loaded it, checked again by the write that rewrites
// it: as loaded, the write goes through and the record advances to what was
// stored; changed, gone or grown by another workstation, nothing is written;
// and while the write runs, another workstation's change of the checked row
// waits for it instead of slipping in between check and write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adodb/adodb.h"
#include "base_support.h"
#include "dbops/sql/row_guard.h"
#include "dbops/sql/statements.h"

namespace {

using bt::CatalogTest;
using dbops::RowCheck;
using Texts = std::vector<std::vector<std::string>>;

class RowGuard : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        if (IsSkipped()) return;
        reset();
    }
    void reset() {
        exec("DELETE FROM department");
        exec("DELETE FROM role_user WHERE roleid = 7");
        exec("INSERT INTO department (id, name, pid) VALUES (1, '一所', 0), (2, '二所', 0)");
        exec("INSERT INTO role_user (roleid, userid) VALUES (7, 1), (7, 3)");
    }
    // A department row and a list of rows, as a dialog holds them.
    dbops::LoadedRecord load() {
        return dbops::RecordAsLoaded(
            conn(), {dbops::RowsRead("SELECT name, pid FROM department WHERE id = ?", {1}, 2),
                     dbops::RowsRead("SELECT userid FROM role_user WHERE roleid = ? ORDER BY userid", {7}, 1)});
    }
    static bool moveDepartment(dbops::Conn& c) {
        return dbops::stmt::Run(c, "UPDATE department SET pid = 5 WHERE id = 1");
    }
};

TEST_P(RowGuard, AWriteGoesThroughOnlyWhileTheRecordIsAsLoaded) {
    struct Case {
        const char* what;
        const char* other;  // another workstation's change after the load
        RowCheck expected;
    } cases[] = {
        {"nothing changed", nullptr, RowCheck::Unchanged},
        {"another row changed", "UPDATE department SET name = '三所' WHERE id = 2", RowCheck::Unchanged},
        {"the row changed", "UPDATE department SET name = '三所' WHERE id = 1", RowCheck::Changed},
        {"the row gone", "DELETE FROM department WHERE id = 1", RowCheck::Changed},
        {"a list row came", "INSERT INTO role_user (roleid, userid) VALUES (7, 2)", RowCheck::Changed},
        {"a list row went", "DELETE FROM role_user WHERE roleid = 7 AND userid = 3", RowCheck::Changed},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        reset();
        dbops::LoadedRecord record = load();
        ASSERT_EQ(record.size(), 2u);
        EXPECT_EQ(record[0].rows, (Texts{{"一所", "0"}}));
        EXPECT_EQ(record[1].rows, (Texts{{"1"}, {"3"}}));
        if (k.other) exec(k.other);
        const dbops::LoadedRecord before = record;
        EXPECT_EQ(dbops::WriteAndAdvance(conn(), record, &RowGuard::moveDepartment), k.expected);
        EXPECT_EQ(count("department", "id = 1 AND pid = 5"), k.expected == RowCheck::Unchanged ? 1 : 0);
        if (k.expected == RowCheck::Unchanged) {
            // What was stored is what the next write must find.
            EXPECT_EQ(record[0].rows, (Texts{{"一所", "5"}}));
            EXPECT_EQ(dbops::WriteIfUnchanged(conn(), record, &RowGuard::moveDepartment), RowCheck::Unchanged);
        } else {
            EXPECT_EQ(record[0].rows, before[0].rows);
            EXPECT_EQ(record[1].rows, before[1].rows);
        }
    }
}

TEST_P(RowGuard, AFailedWriteLeavesNothingAndNothingLoadedChecksNothing) {
    dbops::LoadedRecord record = load();
    const auto failing = [](dbops::Conn& c) {
        return moveDepartment(c) && dbops::stmt::Run(c, "UPDATE no_such_table SET x = 1");
    };
    EXPECT_EQ(dbops::WriteAndAdvance(conn(), record, failing), RowCheck::Failed);
    EXPECT_EQ(count("department", "id = 1 AND pid = 0"), 1);
    EXPECT_EQ(record[0].rows, (Texts{{"一所", "0"}}));
    // A read that fails gives no record; an empty record lets the write run.
    EXPECT_TRUE(dbops::RecordAsLoaded(conn(), {dbops::RowsRead("SELECT nothing FROM nowhere", {}, 1)}).empty());
    dbops::LoadedRecord none;
    EXPECT_EQ(dbops::WriteAndAdvance(conn(), none, &RowGuard::moveDepartment), RowCheck::Unchanged);
    EXPECT_TRUE(none.empty());
    // A row shown by a list loaded at once is checked as one read for itself.
    const auto shown = dbops::RowAsShown("SELECT name FROM department WHERE id = ?", {2}, {"二所"});
    EXPECT_EQ(dbops::WriteIfUnchanged(conn(), {shown}, &RowGuard::moveDepartment), RowCheck::Unchanged);
    const auto stale = dbops::RowAsShown("SELECT name FROM department WHERE id = ?", {2}, {"旧名"});
    EXPECT_EQ(dbops::WriteIfUnchanged(conn(), {stale}, &RowGuard::moveDepartment), RowCheck::Changed);
}

// Between the check and the write another workstation cannot change the row:
// its statement waits (here, out of its short wait) until the write ends.
TEST_P(RowGuard, AnotherWorkstationWaitsForTheCheckedRow) {
    adodb::SetLockWaitMs(200);
    adodb::DrainPool();
    dbops::LoadedRecord record = load();
    bool otherStored = true;
    const RowCheck held = dbops::WriteAndAdvance(conn(), record, [&](dbops::Conn& c) {
        dbops::Conn other = dbops::Conn::PerCall();
        EXPECT_TRUE(other.ok());
        otherStored = dbops::stmt::Run(other, "UPDATE department SET name = '三所' WHERE id = 1");
        return moveDepartment(c);
    });
    adodb::SetLockWaitMs(10000);
    adodb::DrainPool();
    EXPECT_EQ(held, RowCheck::Unchanged);
    EXPECT_FALSE(otherStored);
    EXPECT_EQ(row("SELECT name, pid FROM department WHERE id = 1", 2), (std::vector<std::string>{"一所", "5"}));
}

// A list that is empty, or that a save only adds to, has no row to hold: the
// other workstation's save of the same list still waits for this one (here,
// out of its short wait) instead of committing beside it.
TEST_P(RowGuard, AnotherSaveOfAnEmptyListWaitsForThisOne) {
    exec("DELETE FROM role_user WHERE roleid = 7");
    adodb::SetLockWaitMs(200);
    adodb::DrainPool();
    const auto read = [this] {
        return dbops::RecordAsLoaded(conn(), {dbops::RowsRead("SELECT userid FROM role_user WHERE roleid = ? ORDER BY userid", {7}, 1)});
    };
    const dbops::LoadedRecord mine = read(), theirs = read();
    ASSERT_EQ(mine.size(), 1u);
    RowCheck other = RowCheck::Unchanged;
    const RowCheck held = dbops::WriteIfUnchanged(conn(), mine, [&](dbops::Conn& c) {
        dbops::Conn second = dbops::Conn::PerCall();
        EXPECT_TRUE(second.ok());
        other = dbops::WriteIfUnchanged(second, theirs, [](dbops::Conn& in) {
            return dbops::stmt::Run(in, "INSERT INTO role_user (roleid, userid) VALUES (7, 2)");
        });
        return dbops::stmt::Run(c, "INSERT INTO role_user (roleid, userid) VALUES (7, 1)");
    });
    adodb::SetLockWaitMs(10000);
    adodb::DrainPool();
    EXPECT_EQ(held, RowCheck::Unchanged);
    EXPECT_EQ(other, RowCheck::Failed);
    EXPECT_EQ(row("SELECT userid FROM role_user WHERE roleid = 7", 1), std::vector<std::string>{"1"});
}

ZT_INSTANTIATE_ENGINES(RowGuard);

}  // namespace
