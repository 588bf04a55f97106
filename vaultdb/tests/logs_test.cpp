// The operation log through the loaded library: the size policy and paging.
#include <gtest/gtest.h>

#include "frame_support.h"
#include "testing/fixtures.h"

namespace {

using Values = std::vector<std::string>;

class LogExports : public vt::EngineTest {
protected:
    // An old value is deleted before the new one goes in, so one row per name is left. An empty
    // value leaves the name without a row, which is how the cases express a missing setting.
    void setting(const char* name, const std::string& value) {
        exec("DELETE FROM setupdesk WHERE zusys_name = ?", {name});
        if (!value.empty())
            exec("INSERT INTO setupdesk (zusys_name, zusys_value) VALUES (?, ?)", {name, value});
    }
    // A system row whose time lies the given number of whole days back.
    void oldRow(int id, int daysBack) {
        win::DateTime back = win::DateTime::Now();
        // On 5 March of a common year, 31 days back gives day -26, which the round trip through
        // time_t turns into 2 February.
        back.day -= daysBack;  // carried into the month and year as mktime carries it
        const win::DateTime when = win::DateTime::FromTimeT(back.ToTimeT());
        exec("INSERT INTO zunro_log (id, operator_name, op_time, operate, state, type) "
             "VALUES (?, 'old', ?, 'old row', 'ok', 0)",
             {id, when});
    }
};

TEST_P(LogExports, SizePolicyTable) {
    auto sysLog = VT_BIND(lib(), WriteSysLog);
    auto projLog = VT_BIND(lib(), WriteProjLog);
    ASSERT_EQ(VT_BIND(lib(), WriteUID)(1), 1);
    // With response 1 the row of 31 days goes and the one of 30 days stays, and a missing max size
    // gives the same result as 30. Response 2 reports success but writes nothing; 5 writes nothing
    // and reports failure.
    struct Case {
        const char* response;  // "" : no such setting
        const char* maxSize;
        bool result;
        Values idsAfter;  // 1 is 31 days old, 2 is 30 days old; new rows follow
    } cases[] = {
        {"0", "30", true, {"1", "2", "3", "4"}},
        {"", "", true, {"1", "2", "3", "4"}},
        {"1", "30", true, {"2", "3", "4"}},
        {"1", "", true, {"2", "3", "4"}},
        {"2", "30", true, {"1", "2"}},
        {"5", "30", false, {"1", "2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("response '") + c.response + "', max size '" + c.maxSize + "'");
        // New rows are expected as 3 and 4 in every case that writes them, so ids have to follow
        // the largest id present and not a counter that outlives the DELETE.
        exec("DELETE FROM zunro_log");
        oldRow(1, 31);
        oldRow(2, 30);
        setting("Response After Reach MaxSize", c.response);
        setting("LogFile MaxSize", c.maxSize);
        EXPECT_EQ(sysLog("admin", "backup", ""), c.result);
        EXPECT_EQ(projLog("Tower", "opened", "ok"), c.result);
        EXPECT_EQ(column("SELECT id FROM zunro_log ORDER BY id"), c.idsAfter);
    }
    EXPECT_FALSE(sysLog("admin", "", "ok"));
}

TEST_P(LogExports, PagedReadersAndDeleters) {
    // Under response 0 nothing is removed or refused, so the five writes below get the ids 1 to 5
    // in order.
    setting("Response After Reach MaxSize", "0");
    exec("DELETE FROM zunro_log");
    ASSERT_EQ(VT_BIND(lib(), WriteUID)(1), 1);
    auto sysLog = VT_BIND(lib(), WriteSysLog);
    auto projLog = VT_BIND(lib(), WriteProjLog);
    ASSERT_TRUE(sysLog("admin", "s1", "ok"));
    ASSERT_TRUE(projLog("Tower", "p1", "ok"));
    ASSERT_TRUE(projLog("Bridge", "b1", "ok"));
    ASSERT_TRUE(sysLog("admin", "s2", "ok"));
    ASSERT_TRUE(projLog("Tower", "p2", "ok"));
    exec("INSERT INTO zunro_log (id, operator_name, operate, state, type) "
         "VALUES (10, 'lender', 'l1', 'ok', 2)");

    auto page = [&](auto first, auto next) {
        Values seen;
        std::string op, operation, time, state;
        // The first reader must not depend on the position passed in. It stores the id of its row
        // there, and the next reader goes on from that id.
        int pos = -5;
        for (bool ok = first(op, operation, time, state, &pos); ok;
             ok = next(op, operation, time, state, &pos)) {
            // The lending row is inserted without op_time, yet its time must not read back empty.
            EXPECT_FALSE(time.empty());
            seen.push_back(operation + "@" + std::to_string(pos));
        }
        return seen;
    };
    EXPECT_EQ(page(VT_BIND(lib(), ReadLog), VT_BIND(lib(), ReadNextLog)), (Values{"s1@1", "s2@4"}));
    EXPECT_EQ(page(VT_BIND(lib(), ReadLendLog), VT_BIND(lib(), ReadNextLendLog)),
              (Values{"l1@10"}));

    auto readProj = VT_BIND(lib(), ReadProjLog);
    auto readNextProj = VT_BIND(lib(), ReadNextProjLog);
    Values tower;
    std::string op, operation, time, state;
    int pos = 0;
    for (bool ok = readProj("Tower", op, operation, time, state, &pos); ok;
         ok = readNextProj("Tower", op, operation, time, state, &pos))
        tower.push_back(operation + "@" + std::to_string(pos) + " by " + op);
    const std::string admin = column("SELECT firstname FROM users WHERE userid = 1").at(0);
    EXPECT_EQ(tower, (Values{"p1@2 by " + admin, "p2@5 by " + admin}));
    EXPECT_FALSE(readProj("Nowhere", op, operation, time, state, &pos));
    // Neither the read that ended the loop nor the one for an unknown project may overwrite the
    // outputs of the last row found.
    EXPECT_EQ(operation, "p2");

    // Ids 1 and 3 are s1 and b1. The call after it takes p1 and p2 (2 and 5) by project, which
    // leaves s2 and l1.
    int ids[] = {1, 3};
    EXPECT_TRUE(VT_BIND(lib(), DeleteSelectedLog)(ids, 2));
    VT_BIND(lib(), DeleteZunroLog)(1, "Tower");
    EXPECT_EQ(column("SELECT id FROM zunro_log ORDER BY id"), (Values{"4", "10"}));
    VT_BIND(lib(), DeleteZunroLog)(2, "");
    EXPECT_EQ(column("SELECT id FROM zunro_log ORDER BY id"), (Values{"4"}));
}

ZT_INSTANTIATE_ENGINES(LogExports);

}  // namespace
