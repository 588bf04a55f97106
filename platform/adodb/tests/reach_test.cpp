// What a caller meets when the catalog cannot serve: a lock held by another
// session is told as busy, a session the server dropped is replaced at the
// next statement, and a program that marks its user's actions meets each of
// these once an action, without a second wait or a second connect.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "adodb/adodb.h"
#include "fixture.h"

using namespace adodb;
using adodb_test::EngineTest;
using adodb_test::Failure;

namespace {

class Reach : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped()) return;
        SetLockWaitMs(200);
        writer_ = Connect();
        writer_->Execute("CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, v INTEGER)");
        writer_->Execute("INSERT INTO t (id, v) VALUES (1, 0)");
    }
    void TearDown() override {
        EndUserActions();
        SetLockWaitMs(10000);
        writer_.reset();
        EngineTest::TearDown();
    }
    // Another session that holds the write lock of the row (on the embedded
    // engine, of the whole catalog) until it rolls back.
    ConnectionPtr Holder() {
        auto holder = Connect();
        holder->BeginTrans();
        holder->Execute("UPDATE t SET v = 1 WHERE id = 1");
        return holder;
    }
    int Stored() { return Scalar(writer_, "SELECT v FROM t WHERE id = 1").AsI4(); }

    ConnectionPtr writer_;
};

TEST_P(Reach, AWriteBlockedByAnotherSessionIsBusyAndStoresNothing) {
    auto holder = Holder();
    const uint64_t mark = FailureMark();
    ComError e = Failure([&] { writer_->Execute("UPDATE t SET v = 2 WHERE id = 1"); });
    EXPECT_TRUE(IsCatalogBusy(e)) << e.Description();
    EXPECT_FALSE(IsCatalogLost(e));
    EXPECT_EQ(e.Error(), hr::Timeout);
    EXPECT_TRUE(BusySince(mark));
    EXPECT_FALSE(LostSince(mark, catalog_->connectionString()));
    // Also inside the caller's own transaction (the embedded engine refuses its begin).
    const uint64_t again = FailureMark();
    EXPECT_TRUE(IsCatalogBusy(Failure([&] {
        writer_->BeginTrans();
        writer_->Execute("UPDATE t SET v = 3 WHERE id = 1");
    })));
    if (writer_->InTransaction()) writer_->RollbackTrans();
    EXPECT_TRUE(BusySince(again));
    holder->RollbackTrans();
    EXPECT_EQ(Stored(), 0);
    // Any other failure is no busy one.
    const uint64_t plain = FailureMark();
    EXPECT_FALSE(IsCatalogBusy(Failure([&] { writer_->Execute("INSERT INTO t (id, v) VALUES (1, 5)"); })));
    EXPECT_FALSE(BusySince(plain));
}

TEST_P(Reach, OneActionWaitsForALockOnceAndTheNextTriesAnew) {
    BeginUserAction();
    auto holder = Holder();
    const uint64_t sent = StatementsSent();
    EXPECT_TRUE(IsCatalogBusy(Failure([&] { writer_->Execute("UPDATE t SET v = 2 WHERE id = 1"); })));
    EXPECT_EQ(StatementsSent(), sent + 1);
    // The same action: the reads and writes that follow fail at once, on
    // this connection and on any other of the catalog, and nothing is sent.
    const uint64_t mark = FailureMark();
    EXPECT_TRUE(IsCatalogBusy(Failure([&] { Scalar(writer_, "SELECT v FROM t WHERE id = 1"); })));
    EXPECT_TRUE(IsCatalogBusy(Failure([&] { Connect()->Execute("UPDATE t SET v = 4 WHERE id = 1"); })));
    EXPECT_EQ(StatementsSent(), sent + 1);
    EXPECT_TRUE(BusySince(mark));
    // The holder's own work is not held up by what the writer met.
    holder->RollbackTrans();
    BeginUserAction();
    writer_->Execute("UPDATE t SET v = 2 WHERE id = 1");
    EXPECT_EQ(Stored(), 2);
}

// A chore left for later when the catalog is busy: the lock it waited out is
// its own. The action reads on and, once the holder lets go, writes, on the
// chore's connection and on any other, and is not taken for busy. A lock the
// action met before refuses the chore at once, with nothing sent.
TEST_P(Reach, ALockAChoreWaitsOutIsTheChoresAlone) {
    BeginUserAction();
    auto holder = Holder();
    const uint64_t mark = FailureMark();
    {
        BusyChore chore;
        EXPECT_TRUE(IsCatalogBusy(Failure([&] { writer_->Execute("UPDATE t SET v = 2 WHERE id = 1"); })));
    }
    EXPECT_FALSE(BusySince(mark));
    EXPECT_EQ(Stored(), 0);
    holder->RollbackTrans();
    writer_->Execute("UPDATE t SET v = 3 WHERE id = 1");
    Connect()->Execute("UPDATE t SET v = v + 1 WHERE id = 1");
    EXPECT_EQ(Stored(), 4);

    holder = Holder();
    EXPECT_TRUE(IsCatalogBusy(Failure([&] { writer_->Execute("UPDATE t SET v = 5 WHERE id = 1"); })));
    const uint64_t sent = StatementsSent();
    {
        BusyChore chore;
        EXPECT_TRUE(IsCatalogBusy(Failure([&] { writer_->Execute("UPDATE t SET v = 6 WHERE id = 1"); })));
    }
    EXPECT_EQ(StatementsSent(), sent);
    holder->RollbackTrans();
    EXPECT_TRUE(IsCatalogBusy(Failure([&] { Stored(); })));
    BeginUserAction();
    EXPECT_EQ(Stored(), 4);
}

TEST_P(Reach, ASessionTheServerDroppedIsReplacedAtTheNextStatement) {
    if (engine() != Engine::Postgres) GTEST_SKIP() << "an embedded session is never dropped";
    auto killer = Connect();
    auto kill = [&](const ConnectionPtr& c) {
        const Variant pid = Scalar(c, "SELECT pg_backend_pid()");
        Scalar(killer, "SELECT pg_terminate_backend(?, 10000)", {pid});
        return pid;
    };
    const Variant first = kill(writer_);
    ComError e = Failure([&] { writer_->Execute("UPDATE t SET v = 2 WHERE id = 1"); });
    EXPECT_TRUE(IsCatalogLost(e)) << e.Description();
    EXPECT_EQ(writer_->State(), adStateOpen);
    EXPECT_NE(Scalar(writer_, "SELECT pg_backend_pid()"), first);
    writer_->Execute("UPDATE t SET v = 2 WHERE id = 1");
    EXPECT_EQ(Stored(), 2);

    // A transaction goes with its session: its statements fail until the
    // caller ends it, the commit is refused, and nothing of it is stored.
    for (bool commit : {true, false}) {
        writer_->BeginTrans();
        writer_->Execute("UPDATE t SET v = 3 WHERE id = 1");
        kill(writer_);
        EXPECT_TRUE(IsCatalogLost(Failure([&] { writer_->Execute("UPDATE t SET v = 4 WHERE id = 1"); })));
        EXPECT_TRUE(IsCatalogLost(Failure([&] { writer_->Execute("UPDATE t SET v = 5 WHERE id = 1"); })));
        EXPECT_TRUE(writer_->InTransaction());
        if (commit) EXPECT_EQ(Failure([&] { writer_->CommitTrans(); }).Error(), hr::CommitFailed);
        else writer_->RollbackTrans();
        EXPECT_FALSE(writer_->InTransaction());
        EXPECT_EQ(Stored(), 2) << (commit ? "commit" : "rollback");
    }
}

// A session opened while the catalog took no writes keeps that for its life:
// once the catalog takes writes again, the next write of the same connection
// runs on a session of now, and no such session waits in the pool for the
// next connection.
TEST_P(Reach, ASessionOpenedReadOnlyIsLeftOnceTheCatalogTakesWritesAgain) {
    writer_.reset();
    const struct {
        const char* name;
        std::function<void(Connection&, int)> write;
    } writes[] = {
        {"a statement", [](Connection& c, int id) { c.Execute("INSERT INTO t (id, v) VALUES (?, 0)", {id}); }},
        {"a transaction",
         [](Connection& c, int id) {
             c.BeginTrans();
             try {
                 c.Execute("INSERT INTO t (id, v) VALUES (?, 0)", {id});
                 c.CommitTrans();
             } catch (const ComError&) {
                 if (c.InTransaction()) c.RollbackTrans();
                 throw;
             }
         }},
    };
    int id = 10, stored = 0;
    for (const auto& w : writes) {
        SCOPED_TRACE(w.name);
        catalog().setReadOnly(true);
        DrainPool();  // every session from here on is opened read-only
        auto kept = Connect();
        EXPECT_EQ(Scalar(kept, "SELECT v FROM t WHERE id = 1").AsI4(), 0);
        Scalar(Connect(), "SELECT v FROM t WHERE id = 1");  // a reader's session goes back to the pool
        const uint64_t mark = FailureMark();
        BeginUserAction();
        const ComError e = Failure([&] { w.write(*kept, ++id); });
        EXPECT_TRUE(IsCatalogReadOnly(e)) << e.Description();
        EXPECT_TRUE(ReadOnlySince(mark));
        EXPECT_FALSE(BusySince(mark));
        // Nothing was waited for: the action reads on.
        EXPECT_EQ(Scalar(kept, "SELECT v FROM t WHERE id = 1").AsI4(), 0);
        EndUserActions();

        catalog().setReadOnly(false);
        w.write(*kept, ++id);
        w.write(*Connect(), ++id);
        stored += 2;
        EXPECT_EQ(Scalar(kept, "SELECT count(*) FROM t WHERE id > 10").AsI4(), stored);
    }
}

ZT_INSTANTIATE_ENGINES(Reach);

// A server that takes the connection and closes it at once, counting the
// attempts: a catalog that is down, without waiting for a timeout.
class ClosingServer {
public:
    ClosingServer() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 8) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] {
            while (!stop_) {
                pollfd p{fd_, POLLIN, 0};
                if (poll(&p, 1, 50) <= 0) continue;
                const int c = accept(fd_, nullptr, nullptr);
                if (c < 0) continue;
                ++attempts_;
                close(c);
            }
        });
    }
    ~ClosingServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) close(fd_);
    }
    int port() const { return port_; }
    int attempts() const { return attempts_; }

private:
    int fd_ = -1, port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> attempts_{0};
    std::thread thread_;
};

TEST(CatalogReach, AnUnreachableServerIsToldOnceAndTriedOnceAnAction) {
    ClosingServer server;
    ASSERT_NE(server.port(), 0);
    const std::string cs = "Provider=SQLOLEDB.1;Data Source=127.0.0.1:" + std::to_string(server.port()) +
                           ";Initial Catalog=Zunro21;User ID=dalvecer;Password=secret";
    int told = 0;
    SetCatalogLostHandler([&](const std::string& lost) {
        EXPECT_EQ(lost, cs);
        ++told;
    });
    BeginUserAction();
    auto open = [&] { Failure([&] { Connection::Create()->Open(cs); }); };
    const uint64_t mark = FailureMark();
    ComError e = Failure([&] { Connection::Create()->Open(cs); });
    EXPECT_TRUE(IsCatalogLost(e)) << e.Description();
    EXPECT_EQ(e.Description().find("secret"), std::string::npos);
    EXPECT_TRUE(LostSince(mark, cs));
    // One open may knock more than once (with and without encryption).
    const int perOpen = server.attempts();
    EXPECT_GE(perOpen, 1);
    EXPECT_EQ(told, 1);
    // The same action: no second attempt.
    open();
    open();
    EXPECT_EQ(server.attempts(), perOpen);
    // Each new action tries once; the outage is told only once.
    BeginUserAction();
    open();
    open();
    EXPECT_EQ(server.attempts(), 2 * perOpen);
    EXPECT_EQ(told, 1);
    SetCatalogLostHandler(nullptr);
    // Unmarked again, each open tries.
    EndUserActions();
    open();
    open();
    EXPECT_EQ(server.attempts(), 4 * perOpen);
}

// Two catalogs, one reachable and one not (a storage server that is down):
// the handler hears which one was lost, an open given its login apart is
// told by its connection string alone, and each catalog's loss is its own.
TEST(CatalogReach, EachCatalogIsToldAndCountedAsItself) {
    ClosingServer main, storage;
    ASSERT_NE(main.port(), 0);
    ASSERT_NE(storage.port(), 0);
    auto cs = [](int port, const char* catalog) {
        return "Provider=SQLOLEDB.1;Data Source=127.0.0.1:" + std::to_string(port) + ";Initial Catalog=" + catalog;
    };
    const std::string mainCs = cs(main.port(), "Zunro21"), storageCs = cs(storage.port(), "Zunro_distributed");
    std::vector<std::string> told;
    SetCatalogLostHandler([&](const std::string& lost) { told.push_back(lost); });
    BeginUserAction();

    const uint64_t beforeStorage = FailureMark();
    ComError e = Failure([&] { Connection::Create()->Open(storageCs, "dalvecer", "secret"); });
    EXPECT_TRUE(IsCatalogLost(e)) << e.Description();
    EXPECT_EQ(told, std::vector<std::string>{storageCs});
    EXPECT_TRUE(LostSince(beforeStorage, storageCs));
    EXPECT_FALSE(LostSince(beforeStorage, mainCs));

    const uint64_t beforeMain = FailureMark();
    Failure([&] { Connection::Create()->Open(mainCs); });
    EXPECT_EQ(told, (std::vector<std::string>{storageCs, mainCs}));
    EXPECT_TRUE(LostSince(beforeMain, mainCs));
    EXPECT_FALSE(LostSince(beforeMain, storageCs)) << "nothing new on the storage server since";
    EXPECT_TRUE(LostSince(beforeStorage, storageCs));
    EXPECT_FALSE(LostSince(FailureMark(), mainCs));

    SetCatalogLostHandler(nullptr);
    EndUserActions();
}

}  // namespace
