// Transactions that callers run on the wrapper's connection.
#include <sys/wait.h>
#include <unistd.h>

#include "support.h"

namespace {

using dataaccess::CAdoDatabase;
using dataaccess::CAdoRecordset;

// Runs caller-held transactions through the connection that CAdoDatabase hands out, and reads the
// table back with ids() to see which rows survived. One test stays on a single connection and
// mixes failing statements, commit, rollback and a nested begin. The other forks two processes
// that both insert max(id) + 1, with a pipe fixing which one begins first.
class TransactionTest : public dt::EngineTest {};

std::vector<int> ids(CAdoDatabase& db) {
    CAdoRecordset rs;
    std::vector<int> out;
    // A failed open gives an empty list, which the callers' comparison with {1, 2} then reports.
    if (!rs.Open(db.GetConnection(), "SELECT id FROM tx ORDER BY id", adodb::adOpenForwardOnly,
                 adodb::adLockReadOnly, adodb::adUseClient))
        return out;
    for (; !rs.m_pRecordset->adoEOF(); rs.m_pRecordset->MoveNext()) {
        int id = 0;
        rs.GetFieldValue(std::string("id"), id);
        out.push_back(id);
    }
    return out;
}

TEST_P(TransactionTest, FailedStatementFailsAloneAndCommitKeepsTheRest) {
    exec("CREATE TABLE tx (id INTEGER PRIMARY KEY, name VARCHAR(20))");
    CAdoDatabase db;
    ASSERT_TRUE(db.Open());
    auto conn = db.GetConnection();
    conn->BeginTrans();
    EXPECT_TRUE(db.Execute("INSERT INTO tx (id, name) VALUES (1, 'a')"));
    // The repeated key and the missing table must fail without ending the transaction: id 2 is
    // still inserted after them, and the commit keeps 1 and 2.
    EXPECT_FALSE(db.Execute("INSERT INTO tx (id, name) VALUES (1, 'duplicate')"));
    EXPECT_FALSE(db.Execute("INSERT INTO nosuch (id) VALUES (1)"));
    EXPECT_TRUE(db.Execute("INSERT INTO tx (id, name) VALUES (2, 'b')"));
    conn->CommitTrans();
    EXPECT_EQ(ids(db), (std::vector<int>{1, 2}));

    conn->BeginTrans();
    EXPECT_TRUE(db.Execute("INSERT INTO tx (id, name) VALUES (3, 'c')"));
    conn->RollbackTrans();
    EXPECT_EQ(ids(db), (std::vector<int>{1, 2}));
    // A nested begin is the caller's error to catch.
    conn->BeginTrans();
    EXPECT_THROW(conn->BeginTrans(), adodb::ComError);
    // The refused second begin leaves the first transaction open, so it is still rolled back here.
    conn->RollbackTrans();
}

TEST_P(TransactionTest, TwoProcessesTakingMaxPlusOneBothSucceed) {
    if (GetParam() != zt::EngineKind::Sqlite) GTEST_SKIP() << "the embedded engine's write lock";
    exec("CREATE TABLE tx (id INTEGER PRIMARY KEY, name VARCHAR(20))");
    adodb::DrainPool();  // no session may cross the fork
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // Runs in a forked child, where a gtest assertion would not reach the parent. Each step that
    // can fail therefore has its own exit code, 2 to 8, and 0 means success.
    auto worker = [&](bool first) {
        CAdoDatabase db;
        if (!db.Open()) return 2;
        auto conn = db.GetConnection();
        if (!first) {
            char c;
            if (read(ready[0], &c, 1) != 1) return 3;
        }
        try {
            conn->BeginTrans();
        } catch (const adodb::ComError&) {
            return 4;
        }
        // The byte is sent only after BeginTrans has succeeded, so the second worker begins while
        // the first may still be inside its transaction.
        if (first && write(ready[1], "x", 1) != 1) return 5;  // the other one may start now
        CAdoRecordset rs;
        if (!rs.Open(conn, "SELECT max(id) AS m FROM tx", adodb::adOpenForwardOnly,
                     adodb::adLockReadOnly, adodb::adUseClient))
            return 6;
        // Starting from 0, the first worker on the empty table inserts 1. The second must then
        // read 1 and insert 2; reading the maximum too early would make it try 1 again.
        int m = 0;
        rs.GetFieldValue(std::string("m"), m);
        rs.Close();
        if (!db.Execute("INSERT INTO tx (id, name) VALUES (?, ?)", {m + 1, first ? "first" : "second"}))
            return 7;
        try {
            conn->CommitTrans();
        } catch (const adodb::ComError&) {
            return 8;
        }
        return 0;
    };
    pid_t pids[2];
    for (int i = 0; i < 2; ++i) {
        pids[i] = fork();
        ASSERT_GE(pids[i], 0);
        if (pids[i] == 0) {
            close(ready[i == 0 ? 0 : 1]);  // a waiting worker sees the end if the first one fails
            // _exit ends the child without running the exit handlers and static destructors
            // inherited from the test program.
            _exit(worker(i == 0));
        }
    }
    close(ready[0]);
    // The parent's write end has to close too, or a worker waiting in read would never see the end
    // of the pipe.
    close(ready[1]);
    for (pid_t p : pids) {
        int status = 0;
        ASSERT_EQ(waitpid(p, &status, 0), p);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    CAdoDatabase db;
    ASSERT_TRUE(db.Open());
    EXPECT_EQ(ids(db), (std::vector<int>{1, 2}));
}

ZT_INSTANTIATE_ENGINES(TransactionTest);

}  // namespace
