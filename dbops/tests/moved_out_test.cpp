// A moved-out project's writers: each refuses with nothing written, a
// writer's check waits for a move-out's last write that holds the project,
// and the move-out and import themselves still write.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base_support.h"
#include "dbops/org/assignments.h"
#include "dbops/projects/moved_out.h"
#include "dbops/sql/statements.h"

namespace {

class MovedOut : public bt::CatalogTest {
protected:
    void SetUp() override {
        bt::CatalogTest::SetUp();
        if (IsSkipped()) return;
        sql("INSERT INTO projects (id, name, pstatus, md_status) VALUES (5, 'p5', 1, 0)");
        sql("INSERT INTO drfiles (fid, name, pid, srcfid) VALUES (500, 'd', 5, 0)");
    }
    // Whether a session of the server waits for a lock.
    bool someoneWaits() {
        return !column("SELECT pid FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND datname = current_database()").empty();
    }
};

TEST_P(MovedOut, OnlyAMovedOutProjectIsRefusedAndTheRefusalIsTold) {
    struct Case {
        const char* what;
        int mdStatus;  // -1: NULL
        bool open;
    };
    for (const Case& c : {Case{"neither", -1, true}, Case{"backed up", 2, true}, Case{"moved out", 1, false},
                          Case{"no state", 0, true}}) {
        SCOPED_TRACE(c.what);
        if (c.mdStatus < 0) exec("UPDATE projects SET md_status = NULL WHERE id = 5");
        else exec("UPDATE projects SET md_status = ? WHERE id = 5", {c.mdStatus});
        dbops::ClearMovedOutRefusal();
        EXPECT_EQ(dbops::ProjectOpenToWrites(conn(), 5), c.open);
        EXPECT_EQ(dbops::DrawingOpenToWrites(conn(), 500), c.open);
        EXPECT_EQ(dbops::RefusedAsMovedOut(), !c.open);
        EXPECT_EQ(dbops::InsertAssign(conn(), 5, {5, 1, 1, 1, ""}), c.open);
        EXPECT_EQ(count("assign", "pid = 5"), c.open ? 1 : 0);
        EXPECT_EQ(dbops::RefusedAsMovedOut(), !c.open);
        exec("DELETE FROM assign");
        // The next transaction starts without the refusal.
        { dbops::stmt::Transaction t(conn()); }
        EXPECT_FALSE(dbops::RefusedAsMovedOut());
    }
    // No such project or drawing: nothing of a moved-out one is written.
    EXPECT_TRUE(dbops::ProjectOpenToWrites(conn(), 77));
    EXPECT_TRUE(dbops::DrawingOpenToWrites(conn(), 7700));
}

// The move-out's last write holds the project's row from its update of
// md_status to its commit: a writer of the project that comes meanwhile
// waits, then reads the state the move-out committed and is refused.
TEST_P(MovedOut, AWriterThatComesDuringTheMoveOutsLastWriteIsRefused) {
    auto mover = dbops::Conn::PerCall();
    ASSERT_TRUE(mover.ok());
    dbops::stmt::Transaction last(mover);
    ASSERT_TRUE(last.begun());
    ASSERT_TRUE(dbops::stmt::Run(mover, "UPDATE projects SET md_status = 1 WHERE id = 5"));
    std::atomic<int> written{-1}, refused{-1};
    std::thread writer([&] {
        auto c = dbops::Conn::PerCall();
        written = c.ok() && dbops::InsertAssign(c, 5, {5, 1, 1, 1, ""}) ? 1 : 0;
        refused = dbops::RefusedAsMovedOut() ? 1 : 0;
    });
    // On the server the writer is seen waiting; on the embedded engine its
    // transaction cannot begin before the commit.
    if (GetParam() == zt::EngineKind::Postgres)
        while (!someoneWaits() && written < 0) std::this_thread::yield();
    EXPECT_EQ(written, -1) << "the writer did not wait";
    ASSERT_TRUE(last.commit());
    writer.join();
    EXPECT_EQ(written, 0);
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(count("assign", "pid = 5"), 0);
}

ZT_INSTANTIATE_ENGINES(MovedOut);

}  // namespace
