// Opening on both engines: what fails, that it fails quietly and in time, and
// that the password shows up in no text.
#include <atomic>
#include <barrier>
#include <filesystem>
#include <thread>
#include <vector>

#include "dataaccess/connection_settings.h"
#include "support.h"
#include "testing/loopback_listener.h"

namespace {

namespace fs = std::filesystem;
using dataaccess::CAdoDatabase;
using dataaccess::CAdoRecordset;

class OpenTest : public dt::EngineTest {};

// Open on an open connection returns true without connecting anew, and so does
// OpenDistributedServer, even for an address that nobody serves. Only after Close do the changed
// settings count, and then Open fails.
TEST_P(OpenTest, OpensTheConfiguredCatalogAndKeepsAnOpenConnection) {
    CAdoDatabase db;
    ASSERT_TRUE(db.Open());
    EXPECT_EQ(db.GetConnection()->Catalog(), catalog_->name());
    EXPECT_EQ(db.GetEngine(), GetParam() == zt::EngineKind::Sqlite ? adodb::Engine::Sqlite
                                                                   : adodb::Engine::Postgres);
    std::string server;
    dataaccess::GetDbServerName(server);
    EXPECT_EQ(server, catalog_->server());
    // A changed config.ini does not touch an open connection.
    env_->writeConfig("[DATABASE]\nserver=127.0.0.1:1\ndbname=none\n");
    EXPECT_TRUE(db.Open());
    EXPECT_TRUE(db.OpenDistributedServer("127.0.0.1:1"));
    EXPECT_EQ(db.GetConnection()->Catalog(), catalog_->name());
    db.Close();
    EXPECT_FALSE(db.IsOpen());
    EXPECT_FALSE(db.Open());
}

TEST_P(OpenTest, BadSettingsFailQuietlyAndCreateNothing) {
    // Serves as the password in every case below, so a leak into any captured text can be found by
    // searching for this one string.
    const std::string marker = "Pw-Marker-7c1e";
    env_->writeLogin(catalog_->user(), marker);
    setenv("ZUNRO_TRACE_SQL", "1", 1);  // the dumps go to stderr: they must not carry the password
    const std::string missing = catalog_->name() + "_missing";
    const bool pg = GetParam() == zt::EngineKind::Postgres;
    const std::string configs[] = {
        "[DATABASE]\nserver=" + catalog_->server() + "\ndbname=" + missing + "\n",  // no catalog
        "[DATABASE]\nserver=127.0.0.1:1\ndbname=x\n",                             // nobody listens
        "[DATABASE]\nserver=" + catalog_->server() + "\ndbname=" + catalog_->name() + "\n",  // password
    };
    for (const auto& ini : configs) {
        SCOPED_TRACE(ini);
        env_->writeConfig(ini);
        // Compares addresses to recognise the third entry, whose server and catalog are right and
        // which can fail only on the password.
        const bool wrongPasswordOnly = &ini == &configs[2];
        if (wrongPasswordOnly && !pg) continue;  // the embedded engine has no login
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        CAdoDatabase db;
        // Each configuration is tried on two paths. CAdoDatabase returns false and dumps to
        // stderr; the bare Connection throws, and PrintComError reports that on stdout. Both
        // outputs are then searched for the password.
        EXPECT_FALSE(db.Open());
        EXPECT_FALSE(db.IsOpen());
        try {
            auto c = adodb::Connection::Create();
            std::string cs;
            dataaccess::BuildConnectString(cs);
            c->Open(cs);
            // Reached only if Open did not throw. Recording the failure does not leave the test,
            // so the checks below still run.
            ADD_FAILURE() << "opened";
        } catch (const adodb::ComError& e) {
            dataaccess::PrintComError(e);
        }
        const std::string out = ::testing::internal::GetCapturedStdout();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(out.find("Error\n"), std::string::npos);
        EXPECT_NE(err.find("CAdoDatabase Error"), std::string::npos);
        EXPECT_EQ(out.find(marker), std::string::npos) << out;
        EXPECT_EQ(err.find(marker), std::string::npos) << err;
    }
    // The missing catalog was not made by trying.
    if (pg) {
        // The login still holds the marker, so the real password has to be restored before the
        // server can be asked about the missing catalog.
        env_->writeConfig("[DATABASE]\nserver=" + catalog_->server() + "\ndbname=" + catalog_->name() + "\n");
        env_->writeLogin(catalog_->user(), catalog_->password());
        CAdoDatabase db;
        ASSERT_TRUE(db.Open());
        CAdoRecordset rs;
        ASSERT_TRUE(rs.Open(db.GetConnection(), "SELECT count(*) AS n FROM pg_database WHERE datname = ?",
                            adodb::adOpenForwardOnly, adodb::adLockReadOnly, adodb::adUseClient,
                            {missing}));
        // Starts at -1 so that a value that was never filled in cannot pass for a count of zero.
        long n = -1;
        ASSERT_TRUE(rs.GetFieldValue(std::string("n"), n));
        EXPECT_EQ(n, 0);
    } else {
        // The embedded engine keeps a catalog as a file named after it in the server's folder, so
        // a catalog made by mistake would show up there.
        const std::string folder = catalog_->server().substr(7);
        EXPECT_FALSE(fs::exists(folder + "/" + missing + ".sqlite"));
    }
}

// On the server engine the connection is cut from outside; the embedded engine has no session to
// end, so there only closing and opening again is tested.
TEST_P(OpenTest, DroppedConnectionFailsTheNextStatementAndReopens) {
    CAdoDatabase db;
    ASSERT_TRUE(db.Open());
    ASSERT_TRUE(db.Execute("CREATE TABLE t (id INTEGER PRIMARY KEY)"));
    if (GetParam() == zt::EngineKind::Postgres) {
        // Another session ends this one, as a server restart would.
        CAdoDatabase killer;
        ASSERT_TRUE(killer.Open("Provider=SQLOLEDB.1;User ID=" + catalog_->user() + ";Password=" +
                                catalog_->password() + ";Initial Catalog=" + catalog_->name() +
                                ";Data Source=" + catalog_->server()));
        CAdoRecordset rs;
        ASSERT_TRUE(rs.Open(killer.GetConnection(), "SELECT pg_backend_pid() AS pid"));
        // The killer's own process id is left out of the statement below, which would otherwise
        // end the session that runs it along with db's.
        long own = 0;
        ASSERT_TRUE(rs.GetFieldValue(std::string("pid"), own));
        ASSERT_TRUE(killer.Execute("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                                   "datname = ? AND pid <> ?",
                                   {catalog_->name(), static_cast<int>(own)}));
        // The loss must surface as a failed statement: a silent reconnect would hide that work
        // done in the old session is gone.
        EXPECT_FALSE(db.Execute("INSERT INTO t (id) VALUES (1)"));
        rs.Close();
        killer.Close();
    }
    db.Close();
    CAdoDatabase again;
    ASSERT_TRUE(again.Open());
    EXPECT_TRUE(again.Execute("INSERT INTO t (id) VALUES (2)"));
}

// What counts as the module's catalog being lost: a storage server that is
// down is the operation's business, the catalog gone away is the module's.
TEST_P(OpenTest, OnlyTheModulesOwnCatalogCountsAsTheCatalogLost) {
    // A port without a listener fails the connection at once, so the test does not wait for a
    // timeout.
    const std::string down = "127.0.0.1:" + std::to_string(zt::ClosedLoopbackPort());
    std::string main, storage;
    ASSERT_EQ(dataaccess::BuildConnectString(main), 1);
    ASSERT_EQ(dataaccess::BuildDistributedConnectString(storage, down), 1);
    EXPECT_TRUE(dataaccess::IsMainConnectString(main));
    EXPECT_FALSE(dataaccess::IsMainConnectString(storage));
    EXPECT_FALSE(dataaccess::IsMainConnectString(""));

    // The mark sets the starting point: MainCatalogLostSince answers for failures after it. The
    // failed storage server below falls in that span and still must not count.
    uint64_t mark = adodb::FailureMark();
    CAdoDatabase dist;
    EXPECT_FALSE(dist.OpenDistributedServer(down));
    EXPECT_FALSE(dataaccess::MainCatalogLostSince(mark));
    CAdoDatabase db;
    ASSERT_TRUE(db.Open());
    db.Close();
    // Opening and closing the main catalog normally does not count as a loss either.
    EXPECT_FALSE(dataaccess::MainCatalogLostSince(mark));

    // The catalog's server is the one that is down now.
    env_->writeConfig("[DATABASE]\nserver=" + down + "\ndbname=x\n");
    // A new mark is taken so that the answer below rests on the failure of the main catalog alone.
    mark = adodb::FailureMark();
    CAdoDatabase gone;
    EXPECT_FALSE(gone.Open());
    EXPECT_TRUE(dataaccess::MainCatalogLostSince(mark));
    // This mark is taken after the failure, so nothing has been lost since.
    EXPECT_FALSE(dataaccess::MainCatalogLostSince(adodb::FailureMark()));
}

// Worker threads open connections of their own at the same moment; each
// reaches the catalog, whichever way the deliverable keeps its string, and
// the names last opened stay whole.
TEST_P(OpenTest, ThreadsOpeningAtOnceEachReachTheCatalog) {
    // Runs once for each of three deliverable profiles; ProfileScope holds the chosen one for the
    // length of a pass, which includes the threads and the checks after them.
    for (const auto* profile : {&dataaccess::profiles::Helmdesk, &dataaccess::profiles::Vaultdb,
                                &dataaccess::profiles::Sheetguard}) {
        dt::ProfileScope scope(*profile);
        constexpr int kThreads = 8, kOpens = 40;
        std::atomic<int> failed{0};
        std::barrier start(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&] {
                // All eight threads wait here and go on together, so their first opens collide; 40
                // rounds each make 320 opens per profile.
                start.arrive_and_wait();
                for (int i = 0; i < kOpens; ++i) {
                    // Both objects are local to the round, so no connection is shared between
                    // threads. The recordset is declared second and is therefore destroyed before
                    // its connection.
                    CAdoDatabase db;
                    CAdoRecordset rs;
                    if (!db.Open() || !rs.Open(db.GetConnection(), "SELECT 1", adodb::adOpenForwardOnly,
                                               adodb::adLockReadOnly, adodb::adUseClient))
                        ++failed;
                }
            });
        // The threads capture locals by reference, so they must end before the pass does, and the
        // count is final only after the last join.
        for (auto& t : threads) t.join();
        EXPECT_EQ(failed.load(), 0) << profile->name;
        std::string server, catalog;
        dataaccess::GetDbServerName(server);
        dataaccess::GetDbCatalogName(catalog);
        // The threads all stored the same name, so a mixed or cut text here would mean that two
        // writes ran into each other.
        EXPECT_EQ(catalog, catalog_->name()) << profile->name;
        EXPECT_FALSE(server.empty()) << profile->name;
    }
}

ZT_INSTANTIATE_ENGINES(OpenTest);

}  // namespace
