/*
 * Checks the operation log: writing system, project and archive rows, reading them back one at a
 * time, and deleting them by selection or by mode. The tests place rows with fixed ids in
 * zunro_log, call one log operation and compare the ids that are left. Two settings in setupdesk
 * decide whether ordinary rows are written and how old rows may grow, while project rows also
 * depend on the user id set with WriteUID. The last test lets eight processes write to one table,
 * because a new row's id is derived from the rows already there.
 */
#include "dbops/logs/operation_log.h"
#include "dbops/sql/conn.h"
#include "dbops/users/login.h"

#include <gtest/gtest.h>

#include "base_support.h"
#include "testing/fixtures.h"

namespace {

using bt::CatalogTest;

// Gives each test an empty log and helpers that work on the table directly, past the policy that
// the tested writers obey.
class Logs : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        // After a skip or a fatal failure in the base set-up the catalog may not be usable, and no
        // statement should be run on it.
        if (IsSkipped() || HasFatalFailure()) return;
        exec("DELETE FROM zunro_log");
    }
    // -1 removes the setting.
    void setting(const char* name, int value) {
        // Removing the old value first lets a test set the same name repeatedly and still leave
        // one row.
        exec("DELETE FROM setupdesk WHERE zusys_name = ?", {name});
        if (value != -1)
            exec("INSERT INTO setupdesk (zusys_name, zusys_value) VALUES (?, ?)",
                 {name, std::to_string(value)});
    }
    // An empty project is stored as NULL, the same as WriteSysLog leaves it, and not as an empty
    // text. The id is the caller's choice, so gaps and orders can be arranged.
    void row(int id, int type, const std::string& project, const win::DateTime& when,
             const std::string& operation = "op") {
        exec("INSERT INTO zunro_log (id, operator_name, op_time, operate, state, type, projname) "
             "VALUES (?, 'someone', ?, ?, 'ok', ?, ?)",
             {id, when, operation, type,
              project.empty() ? adodb::Variant::Null() : adodb::Variant(project)});
    }
    // The condition is pasted into the statement as it is, so it has to be valid SQL; the tests
    // pass fixed texts.
    std::vector<std::string> ids(const std::string& where = "1=1") {
        return column("SELECT id FROM zunro_log WHERE " + where + " ORDER BY id");
    }
};

TEST_P(Logs, SizePolicyDecidesWhetherAndHowARowIsWritten) {
    const auto now = win::DateTime::Now();
    // Response 0 or a missing one writes without purging, 1 first removes rows past the age limit,
    // 2 reports success but writes nothing, and the other values tried here fail. With a limit of
    // 30 days the row of 31 days goes and the one of 30 stays; with 29 both go, and the emptied
    // table starts again at id 1.
    struct Case {
        int response;  // -1: setting missing
        int maxSize;   // -1: setting missing
        bool result;
        std::vector<std::string> idsAfter;  // rows 1 (31 days old), 2 (30 days old), the new 3
    } cases[] = {
        {-1, -1, true, {"1", "2", "3"}},
        {0, 30, true, {"1", "2", "3"}},
        {1, 30, true, {"2", "3"}},
        {1, -1, true, {"2", "3"}},  // the age limit defaults to 30 days
        {1, 40, true, {"1", "2", "3"}},
        {1, 29, true, {"1"}},  // both purged: the new row takes id 1 again
        {2, 30, true, {"1", "2"}},
        {5, 30, false, {"1", "2"}},
        {-2, 30, false, {"1", "2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("response " + std::to_string(c.response) + ", max size " +
                     std::to_string(c.maxSize));
        // Both the rows and the settings are set anew for each case, because the purge of one case
        // would otherwise change the starting point of the next.
        exec("DELETE FROM zunro_log");
        row(1, 0, "", bt::DaysFrom(now, -31));
        row(2, 0, "", bt::DaysFrom(now, -30));
        setting(dbops::kLogResponseSetting, c.response);
        setting(dbops::kLogMaxSizeSetting, c.maxSize);
        EXPECT_EQ(dbops::WriteSysLog(conn(), "admin", "logged in", "ok"), c.result);
        EXPECT_EQ(ids(), c.idsAfter);
    }
    // The policy holds for project rows too.
    setting(dbops::kLogResponseSetting, 2);
    // A project row needs a logged-in user, so one is set before the policy is tried. Response 2
    // then gives true without a row, and 7 gives false.
    ASSERT_EQ(dbops::WriteUID(1), 1);
    EXPECT_TRUE(dbops::WriteProjLog(conn(), "Tower", "opened", "ok"));
    EXPECT_EQ(count("zunro_log", "type = 1"), 0);
    setting(dbops::kLogResponseSetting, 7);
    EXPECT_FALSE(dbops::WriteProjLog(conn(), "Tower", "opened", "ok"));
    EXPECT_EQ(count("zunro_log", "type = 1"), 0);
}

TEST_P(Logs, WritersNumberRowsAndRefuseMissingTexts) {
    // An empty state is accepted, while an empty operation or operator is refused below, as is a
    // row of type 2 through WriteLogRow.
    EXPECT_TRUE(dbops::WriteSysLog(conn(), "admin", "backup", ""));
    EXPECT_EQ(column("SELECT operator_name FROM zunro_log WHERE id = 1 AND type = 0 AND "
                     "operate = 'backup' AND projname IS NULL AND op_time IS NOT NULL"),
              std::vector<std::string>{"admin"});
    EXPECT_FALSE(dbops::WriteSysLog(conn(), "admin", "", "ok"));
    EXPECT_FALSE(dbops::WriteSysLog(conn(), "", "backup", "ok"));
    EXPECT_FALSE(dbops::WriteLogRow(conn(), "admin", "x", "ok", 2, ""));
    EXPECT_EQ(ids(), std::vector<std::string>{"1"});

    // Ids are shared by all types: a row of another type at 41 pushes the next system row to 42.
    exec("INSERT INTO zunro_log (id, type) VALUES (41, 2)");
    EXPECT_TRUE(dbops::WriteSysLog(conn(), "admin", "restore", "ok"));
    EXPECT_EQ(ids("operate = 'restore'"), std::vector<std::string>{"42"});
}

TEST_P(Logs, ProjectRowsNeedALoggedInUser) {
    // Nobody logged in, then an id without a user.
    EXPECT_FALSE(dbops::WriteProjLog(conn(), "Tower", "opened", "ok"));
    // Setting the id succeeds although no user has it; the refusal comes when the row is written.
    ASSERT_EQ(dbops::WriteUID(77), 1);
    EXPECT_FALSE(dbops::WriteProjLog(conn(), "Tower", "opened", "ok"));
    EXPECT_EQ(count("zunro_log"), 0);

    // The login is not repeated: once the user exists, the same id is enough. The operator stored
    // is the first name, "Li Ming", and not the login name "lm".
    exec("INSERT INTO users (userid, firstname, loginname, specialty, priority) "
         "VALUES (77, 'Li Ming', 'lm', 0, 2)");
    EXPECT_TRUE(dbops::WriteProjLog(conn(), "Tower", "opened", "ok"));
    EXPECT_EQ(column("SELECT operator_name FROM zunro_log WHERE id = 1 AND type = 1 AND "
                     "projname = 'Tower' AND operate = 'opened' AND state = 'ok'"),
              std::vector<std::string>{"Li Ming"});
}

// Ids 4 and 8 are left out, so a next-row reader has to look for the next higher id of its type
// and cannot simply add one.
TEST_P(Logs, ReadersPageThroughOneKindOfRow) {
    const win::DateTime t{2021, 3, 4, 5, 6, 7, 0};
    row(1, 0, "", t, "s1");
    row(2, 1, "Tower", t, "p1");
    row(3, 2, "", t, "l1");
    row(5, 0, "", t, "s2");
    row(6, 1, "Bridge", t, "b1");
    row(7, 1, "Tower", t, "p2");
    row(9, 0, "Tower", t, "archived");  // a system row that names a project

    using Reader = bool (*)(dbops::Conn&, std::string&, std::string&, std::string&,
                            std::string&, int*);
    // pos carries the reading along: a reader puts the id of its row there, and the next call
    // continues after it. It starts at 99, past the last row, to show that the first-row reader
    // pays no attention to the old value.
    auto page = [&](Reader first, Reader next) {
        std::vector<std::string> seen;
        std::string op, operation, time, state;
        int pos = 99;
        for (bool ok = first(conn(), op, operation, time, state, &pos); ok;
             ok = next(conn(), op, operation, time, state, &pos))
            seen.push_back(operation + "@" + std::to_string(pos));
        return seen;
    };
    // The type alone decides, so the system row that names Tower is listed here and missing from
    // the Tower list below.
    EXPECT_EQ(page(dbops::ReadLog, dbops::ReadNextLog),
              (std::vector<std::string>{"s1@1", "s2@5", "archived@9"}));
    EXPECT_EQ(page(dbops::ReadLendLog, dbops::ReadNextLendLog), std::vector<std::string>{"l1@3"});

    std::vector<std::string> tower;
    std::string op, operation, time, state;
    int pos = 0;
    // The project is asked for in lower case and still matches "Tower".
    for (bool ok = dbops::ReadProjLog(conn(), "tower", op, operation, time, state, &pos); ok;
         ok = dbops::ReadNextProjLog(conn(), "tower", op, operation, time, state, &pos))
        tower.push_back(operation + "@" + std::to_string(pos));
    EXPECT_EQ(tower, (std::vector<std::string>{"p1@2", "p2@7"}));

    // The texts of one row, the time in the workstation's date form.
    pos = 0;
    // From position 0 the next-row reader gives the first row of the project, here id 6.
    ASSERT_TRUE(dbops::ReadNextProjLog(conn(), "Bridge", op, operation, time, state, &pos));
    EXPECT_EQ(op, "someone");
    EXPECT_EQ(operation, "b1");
    EXPECT_EQ(state, "ok");
    EXPECT_EQ(time, "2021-3-4 5:06:07");
    EXPECT_EQ(pos, 6);

    // No row: the buffers and the position stay (a first-row reader has set it to 0).
    EXPECT_FALSE(dbops::ReadNextProjLog(conn(), "Bridge", op, operation, time, state, &pos));
    EXPECT_EQ(pos, 6);
    EXPECT_FALSE(dbops::ReadProjLog(conn(), "Nowhere", op, operation, time, state, &pos));
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(operation, "b1");
    EXPECT_EQ(time, "2021-3-4 5:06:07");

    // Without a position a next-row reader reads the first row again.
    EXPECT_TRUE(dbops::ReadNextLog(conn(), op, operation, time, state, nullptr));
    EXPECT_EQ(operation, "s1");
    // Type 3 is none of the three kinds of row, so the read fails.
    EXPECT_FALSE(dbops::ReadLogRow(conn(), 3, "", op, operation, time, state, &pos));
}

TEST_P(Logs, DeleteSelectedLogIsAllOrNothing) {
    const auto now = win::DateTime::Now();
    for (int id : {4, 5, 6, 7}) row(id, 0, "", now);
    // An empty selection succeeds, and the null pointer is allowed with a count of 0.
    EXPECT_TRUE(dbops::DeleteSelectedLog(conn(), nullptr, 0));

    // Row 5 stands in the middle of the selection, so row 4 must survive as well when the deletion
    // of 5 is refused.
    catalog_->refuse("keep5", "DELETE", "zunro_log", "old.id = 5");
    const int some[] = {4, 5, 6};
    EXPECT_FALSE(dbops::DeleteSelectedLog(conn(), some, 3));
    EXPECT_EQ(ids(), (std::vector<std::string>{"4", "5", "6", "7"}));

    // Id 8 does not exist; that is no failure, and the other two are still deleted.
    const int others[] = {4, 6, 8};
    EXPECT_TRUE(dbops::DeleteSelectedLog(conn(), others, 3));
    EXPECT_EQ(ids(), (std::vector<std::string>{"5", "7"}));
}

TEST_P(Logs, DeleteZunroLogByMode) {
    const auto now = win::DateTime::Now();
    // Mode 0 removes system rows, 1 the rows that name the project, 2 those of type 2 and 3 the
    // whole log. Mode 1 without a project and an unknown mode remove nothing.
    struct Case {
        int mode;
        std::string project;
        std::vector<std::string> idsAfter;
    } cases[] = {
        {0, "", {"3", "4", "5"}},
        {1, "Tower", {"1", "4", "5"}},  // also the archive's system row of that project
        {1, "", {"1", "2", "3", "4", "5"}},
        {2, "", {"1", "2", "3", "5"}},
        {3, "", {}},
        {9, "", {"1", "2", "3", "4", "5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " " + c.project);
        exec("DELETE FROM zunro_log");
        row(1, 0, "", now);
        row(2, 0, "Tower", now);
        row(3, 1, "Tower", now);
        row(4, 2, "", now);
        row(5, 1, "Bridge", now);
        dbops::DeleteZunroLog(conn(), c.mode, c.project);
        EXPECT_EQ(ids(), c.idsAfter);
    }
}

TEST_P(Logs, ArchiveRowCarriesItsOwnTimeAndIgnoresThePolicy) {
    // Under response 2 an ordinary writer would add no row, so the rows found below show that the
    // archive writer does not follow the policy.
    setting(dbops::kLogResponseSetting, 2);
    EXPECT_TRUE(dbops::WriteArchiveLogRow(conn(), "Tower", "2004-3-5", "admin", "archived", "ok"));
    EXPECT_TRUE(dbops::WriteArchiveLogRow(conn(), "Tower", "2004-03-06 10:20:30", "admin",
                                          "again", "ok"));
    // A text that is no date is refused and takes no id.
    EXPECT_FALSE(dbops::WriteArchiveLogRow(conn(), "Tower", "not a date", "admin", "x", "ok"));
    EXPECT_EQ(ids("type = 0 AND projname = 'Tower'"), (std::vector<std::string>{"1", "2"}));

    std::string op, operation, time, state;
    int pos = 0;
    ASSERT_TRUE(dbops::ReadLog(conn(), op, operation, time, state, &pos));
    // A date without a time of day comes back without one, and the second row's zero-padded
    // "03-06" comes back as "3-6".
    EXPECT_EQ(time, "2004-3-5");
    ASSERT_TRUE(dbops::ReadNextLog(conn(), op, operation, time, state, &pos));
    EXPECT_EQ(time, "2004-3-6 10:20:30");
}

TEST_P(Logs, EightProcessesWritingAtOnceLoseNoRow) {
    constexpr int kWriters = 8, kRows = 100;
    // Both ways of writing a row take their id from the same table at once.
    const auto codes = bt::InProcesses(kWriters, [](int k) {
        // Each process opens a connection of its own instead of using the fixture's. The return
        // codes tell the failures apart: 2 for no connection, 1 for a refused row, 0 for all rows
        // written.
        dbops::Conn c = dbops::Conn::PerCall();
        if (!c.ok()) return 2;
        const std::string who = "w" + std::to_string(k);
        for (int i = 0; i < kRows; ++i) {
            const std::string op = "op" + std::to_string(i);
            // Even numbers go through the ordinary writer and odd ones through the archive writer,
            // 50 rows of each from a process.
            const bool ok = i % 2 == 0
                                ? dbops::WriteLogRowUnder(c, 0, 30, who, op, "ok", dbops::kLogSystem, "")
                                : dbops::WriteArchiveLogRow(c, "p", "2004-3-5", who, op, "ok");
            if (!ok) return 1;
        }
        return 0;
    });
    EXPECT_EQ(codes, std::vector<int>(kWriters, 0));
    for (int k = 0; k < kWriters; ++k)
        EXPECT_EQ(count("zunro_log", "operator_name = ?", {"w" + std::to_string(k)}), kRows) << k;
    // 8 * 100 = 800 rows starting at id 1. A highest id of 800 means that no number was skipped;
    // two writers taking the same number would have left it lower.
    EXPECT_EQ(column("SELECT max(id) FROM zunro_log"), std::vector<std::string>{"800"});
}

ZT_INSTANTIATE_ENGINES(Logs);

}  // namespace
