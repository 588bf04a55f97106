// What only the embedded engine does: catalog files, the journal, types by
// declaration and by storage class, and writers in two processes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "adodb/adodb.h"
#include "adodb/commit_watch.h"
#include "adodb/sql.h"
#include "driver.h"
#include "testing/fixtures.h"

using namespace adodb;
namespace fs = std::filesystem;

namespace {

// Each test runs on a new fixture object and so gets a catalog of its own. TearDown runs before
// the members are destroyed, which means that pooled sessions are closed while the catalog still
// exists.
class SqliteTest : public ::testing::Test {
protected:
    // A closed connection may leave its session in the pool, where it would keep the catalog's
    // file open beyond the test.
    void TearDown() override { DrainPool(); }

    ConnectionPtr Connect() {
        auto c = Connection::Create();
        c->Open(cat.connectionString());
        return c;
    }

    // The client cursor fetches the rows while opening. Tests rely on it: a value that cannot be
    // converted throws out of Query() itself, and RecordCount() is known at once.
    RecordsetPtr Query(const ConnectionPtr& c, const std::string& sql, const Params& p = {}) {
        auto rs = Recordset::Create();
        rs->SetCursorLocation(adUseClient);
        rs->Open(sql, c, adOpenForwardOnly, adLockReadOnly, adCmdText, p);
        return rs;
    }

    // Cuts the first seven characters off the server string; what remains is the folder in which
    // the tests look for the catalog's .sqlite and -wal files.
    std::string folder() const { return cat.server().substr(7); }

    zt::Catalog cat{zt::EngineKind::Sqlite, "sq"};
};

// Names another catalog in the same folder. The name goes in as it stands, so a semicolon in it
// would start a new key of the connection string.
std::string withCatalog(const zt::Catalog& cat, const std::string& name) {
    return "Provider=SQLOLEDB.1;User ID=dalvecer;Password=pw;Initial Catalog=" + name +
           ";Data Source=" + cat.server();
}

}  // namespace

// SQLite by default creates a file that it is asked to open and does not find. A mistyped catalog
// name must fail with the server's login message instead of leaving an empty catalog behind.
TEST_F(SqliteTest, OpenNeverCreatesACatalog) {
    auto c = Connection::Create();
    try {
        c->Open(withCatalog(cat, "Zunro21"));
        FAIL() << "opened a missing catalog";
    } catch (const ComError& e) {
        EXPECT_EQ(e.Kind(), ErrorKind::ConnectFailure);
        EXPECT_EQ(e.Description(),
                  "Cannot open database \"Zunro21\" requested by the login. The login failed.");
        EXPECT_EQ(e.Source(), "Microsoft OLE DB Provider for SQL Server");
    }
    EXPECT_FALSE(fs::exists(folder() + "/Zunro21.sqlite"));
    EXPECT_EQ(c->State(), adStateClosed);

    // Names that would leave the folder are refused before any file is touched.
    for (const char* bad : {"../x", "a/b", "a\\b", "..", "", "x\ny"}) {
        // A new object for each bad name keeps one refusal from influencing the next, and leaves
        // c, whose open failed above, to be tried again below.
        auto d = Connection::Create();
        EXPECT_THROW(d->Open(withCatalog(cat, bad)), ComError) << bad;
    }
    // A failed open leaves the object usable.
    c->Open(cat.connectionString());
    EXPECT_EQ(c->State(), adStateOpen);
    EXPECT_EQ(c->Catalog(), cat.name());
    EXPECT_EQ(c->GetEngine(), Engine::Sqlite);
}

// The table and row are written first because the log file appears only with use. It has to be
// looked for while c is still open, since SQLite removes it when the last connection to the file
// closes cleanly.
TEST_F(SqliteTest, SessionRunsInWalModeWithoutForeignKeys) {
    auto c = Connect();
    c->Execute("CREATE TABLE t (id INTEGER)");
    c->Execute("INSERT INTO t (id) VALUES (1)");
    EXPECT_EQ(Query(c, "PRAGMA journal_mode")->Fields(0L).Value(), Variant::Str("wal"));
    // With enforcement off, a REFERENCES clause is parsed but a row that breaks it is accepted.
    EXPECT_EQ(Query(c, "PRAGMA foreign_keys")->Fields(0L).Value(), Variant::I4(0));
    EXPECT_TRUE(fs::exists(folder() + "/" + cat.name() + ".sqlite-wal"));
}

// A commit tells the watch once it has given the lock back, and a large one
// is still folded into the catalog's file after it, so the log stays small.
std::atomic<int> g_releases{0};
// The watch is handed over as the address of a function, which can carry no state, so the count
// lives in a global. It is reset right before the commit under test.
void countRelease() { ++g_releases; }

TEST_F(SqliteTest, ALargeCommitIsFoldedIntoTheFileAfterItsLockIsGiven) {
    auto c = Connect();
    c->Execute("CREATE TABLE t (id INTEGER, b BLOB)");
    const std::string file = folder() + "/" + cat.name() + ".sqlite";
    // Measured before the large insert, so that the growth checked at the end can only be the
    // folded pages.
    const auto before = fs::file_size(file);
    // More pages than SQLite's own threshold for folding the log in.
    const size_t bytes = size_t(Query(c, "PRAGMA page_size")->Fields(0L).Value().AsI4()) * 1100;
    SetCommitReleaseWatch(&countRelease);
    g_releases = 0;
    c->BeginTrans();
    // SQLite folds the log in by itself at 1000 pages by default, and this blob fills 1100. With
    // pages of 4096 bytes that is 4505600 bytes.
    c->Execute("INSERT INTO t (id, b) VALUES (1, ?)", {Variant::Blob(Bytes(bytes, 7))});
    // The open transaction still holds the write lock, so nothing may have been reported yet.
    EXPECT_EQ(g_releases, 0);
    c->CommitTrans();
    // The watch outlives the connection and the test; it is taken off before the checks so that
    // later commits are not counted.
    SetCommitReleaseWatch(nullptr);
    EXPECT_EQ(g_releases, 1);
    // Had the pages stayed in the log, the catalog's own file would not have grown by the size of
    // the blob.
    EXPECT_GE(fs::file_size(file), before + bytes);
}

// A declared column takes its type from the declaration, and an expression, which has none, from
// the storage class of its value. The first query covers the one rule and the second the other.
TEST_F(SqliteTest, TypesByDeclarationAndByStorageClass) {
    cat.execRaw(
        "CREATE TABLE t (i INTEGER, s SMALLINT, k TINYINT, b BIT, f FLOAT, r REAL, n NUMERIC(10,2), "
        "m DECIMAL, d DATETIME, dd DATE, v VARCHAR(20), nv NVARCHAR(5), tx TEXT, bl BLOB, im IMAGE);"
        "INSERT INTO t VALUES (70000, -3, 200, 1, 2.5, 0.25, 12.5, 7, '2006-03-07 14:05:09.000', "
        "'2006-3-7', 'abc', '中文', 'memo', x'00ff', x'01');");
    auto c = Connect();
    auto rs = Query(c, "SELECT * FROM t");
    // The declaration also shapes the value: 12.5 in NUMERIC(10,2) comes back as 12.50, while
    // DECIMAL without a scale leaves 7 as it is. TINYINT is unsigned, so 200 fits. A date is
    // accepted without leading zeros, as in 2006-3-7.
    struct Case {
        const char* name;
        VarType vt;
        Variant value;
    } cases[] = {
        {"i", VT_I4, Variant::I4(70000)},
        {"s", VT_I2, Variant::I2(-3)},
        {"k", VT_UI1, Variant::UI1(200)},
        {"b", VT_BOOL, Variant::Bool(true)},
        {"f", VT_R8, Variant::R8(2.5)},
        {"r", VT_R8, Variant::R8(0.25)},
        {"n", VT_DECIMAL, Variant::Dec({"12.50"})},
        {"m", VT_DECIMAL, Variant::Dec({"7"})},
        {"d", VT_DATE, Variant::Date({2006, 3, 7, 14, 5, 9, 0})},
        {"dd", VT_DATE, Variant::Date({2006, 3, 7})},
        {"v", VT_BSTR, Variant::Str("abc")},
        {"nv", VT_BSTR, Variant::Str("中文")},
        {"tx", VT_BSTR, Variant::Str("memo")},
        {"bl", VT_ARRAY_UI1, Variant::Blob({0x00, 0xff})},
        {"im", VT_ARRAY_UI1, Variant::Blob({0x01})},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(rs->Fields(k.name).Type(), k.vt) << k.name;
        EXPECT_EQ(rs->Fields(k.name).Value(), k.value) << k.name;
    }

    // None of these items is a plain column, not even i * 2, so SQLite reports no declared type
    // for them. That product is 140000 and is typed as an integer by its value.
    auto ex = Query(c, "SELECT 1 + 1, 1.5, 'x', x'0102', NULL, i * 2 FROM t");
    EXPECT_EQ(ex->Fields(0L).Value(), Variant::I4(2));
    EXPECT_EQ(ex->Fields(1L).Value(), Variant::R8(1.5));
    EXPECT_EQ(ex->Fields(2L).Value(), Variant::Str("x"));
    EXPECT_EQ(ex->Fields(3L).Value(), Variant::Blob({1, 2}));
    EXPECT_EQ(ex->Fields(4L).Value(), Variant::Null());
    EXPECT_EQ(ex->Fields(5L).Type(), VT_I4);
}

// The storage class of a NULL says nothing about the column. A caller that checks the field's type
// before its value still needs the declared one.
TEST_F(SqliteTest, NullsOfDeclaredColumnsKeepTheColumnType) {
    cat.execRaw("CREATE TABLE t (i INTEGER, d DATETIME, b BLOB); INSERT INTO t VALUES (NULL, NULL, NULL);");
    auto c = Connect();
    auto rs = Query(c, "SELECT i, d, b FROM t");
    EXPECT_EQ(rs->Fields("i").Type(), VT_I4);
    EXPECT_EQ(rs->Fields("d").Type(), VT_DATE);
    EXPECT_EQ(rs->Fields("b").Type(), VT_ARRAY_UI1);
    for (long i = 0; i < 3; ++i) EXPECT_TRUE(rs->Fields(i).Value().IsNull());
}

// SQLite stores integers of 64 bits while the callers get I4. The value 1099511627776 is 2 to the
// power of 40; cut to its low 32 bits it would read as 0, so an error has to be raised.
TEST_F(SqliteTest, IntegersBeyond32BitsOverflow) {
    cat.execRaw("CREATE TABLE t (i INTEGER); INSERT INTO t VALUES (1099511627776);");
    auto c = Connect();
    // The three queries reach the check by different ways: a declared column, a literal and an
    // aggregate.
    for (const char* q : {"SELECT i FROM t", "SELECT 3000000000", "SELECT sum(i) FROM t"}) {
        try {
            Query(c, q);
            ADD_FAILURE() << q;
        } catch (const ComError& e) {
            EXPECT_EQ(e.Error(), hr::Overflow) << q;
        }
    }
    // The two ends of the 32-bit range still pass, so the check refuses nothing that fits.
    EXPECT_EQ(Query(c, "SELECT 2147483647")->Fields(0L).Value(), Variant::I4(2147483647));
    EXPECT_EQ(Query(c, "SELECT -2147483648")->Fields(0L).Value(), Variant::I4(INT32_MIN));
}

TEST_F(SqliteTest, ParametersBindByVariantType) {
    // Columns without a type have no affinity, so SQLite keeps each value in the class in which it
    // was bound and typeof() shows the binding itself.
    cat.execRaw("CREATE TABLE p (a, b, c, d, e, f, g, h)");
    auto c = Connect();
    win::DateTime when{2004, 3, 5, 8, 9, 10, 11};
    c->Execute("INSERT INTO p (a, b, c, d, e, f, g, h) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
               {Variant::I2(-2), Variant::Bool(true), Variant::R8(0.5), Variant::Dec({"12.50"}),
                Variant(when), Variant("text"), Variant::Blob({9, 8}), Variant::Null()});
    auto rs = Query(c, "SELECT typeof(a), a, b, typeof(c), d, e, f, g, typeof(h) FROM p");
    // A decimal is bound as text, which keeps its trailing zero: 12.50 as a real would come back
    // as 12.5. A date is bound as text with three digits of milliseconds, so 11 becomes .011. A
    // boolean is stored as the integer 1.
    std::vector<Variant> want = {Variant::Str("integer"),  Variant::I4(-2),
                                 Variant::I4(1),           Variant::Str("real"),
                                 Variant::Str("12.50"),    Variant::Str("2004-03-05 08:09:10.011"),
                                 Variant::Str("text"),     Variant::Blob({9, 8}),
                                 Variant::Str("null")};
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(rs->Fields(static_cast<long>(i)).Value(), want[i]) << i;
    // The count of values must match the markers exactly. SQLite itself would treat a marker left
    // unbound as NULL and store the row without complaint.
    EXPECT_THROW(c->Execute("INSERT INTO p (a) VALUES (?)", {}), ComError);
    EXPECT_THROW(c->Execute("INSERT INTO p (a) VALUES (?)", {1, 2}), ComError);
}

TEST_F(SqliteTest, ErrorsCarryTheEnginesMessage) {
    auto c = Connect();
    c->Execute("CREATE TABLE k (id INTEGER PRIMARY KEY)");
    c->Execute("INSERT INTO k (id) VALUES (1)");
    try {
        c->Execute("INSERT INTO k (id) VALUES (1)");
        FAIL();
    } catch (const ComError& e) {
        EXPECT_EQ(e.Error(), hr::IntegrityViolation);
        EXPECT_NE(e.Description().find("UNIQUE"), std::string::npos) << e.Description();
    }
    // A bracketed name that does not exist is an error, never a text literal.
    for (const char* bad : {"SELECT nosuch FROM k", "SELECT [NoSuch] FROM k", "SELECT id FROM k WHERE [nosuch] = 1"}) {
        // Brackets are rewritten to double quotes, and SQLite by default reads an unknown
        // double-quoted name as a string. The last query would then compare the text 'nosuch' with
        // 1 and quietly find no rows. The message shows the name in lower case, because the
        // rewrite lowers it.
        try {
            c->Execute(bad);
            ADD_FAILURE() << bad;
        } catch (const ComError& e) {
            EXPECT_EQ(e.Error(), hr::SqlError) << bad;
            EXPECT_NE(e.Description().find("nosuch"), std::string::npos) << e.Description();
        }
    }
}

TEST_F(SqliteTest, GbkCollationIsRegisteredOnEverySession) {
    cat.execRaw("CREATE TABLE n (name TEXT); INSERT INTO n VALUES ('张'), ('阿'), ('王'), ('b');");
    auto c = Connect();
    // Sorted by code point the names would come as b, 张, 王, 阿. The GBK order puts the common
    // characters in the order of their pronunciation, a, wang, zhang, behind the ASCII letters.
    auto rs = Query(c, "SELECT name FROM n ORDER BY " + sql::GbkOrder(Engine::Sqlite, "name"));
    std::vector<std::string> got;
    for (; !rs->adoEOF(); rs->MoveNext()) got.push_back(rs->Fields("name").Value().AsStr());
    EXPECT_EQ(got, (std::vector<std::string>{"b", "阿", "王", "张"}));
}

// A setting of the transaction, as the server keeps one: seen by its own
// session alone, gone with the transaction's end however it ends, and never
// set outside a write transaction (whose end the session would not see).
TEST_F(SqliteTest, ASettingOfTheTransactionEndsWithItAndNoOtherSessionSeesIt) {
    cat.execRaw("CREATE TABLE t (id INT)");
    // Reads the setting as a caller would, with "-" standing for one that is not set. The value is
    // copied out before the recordset is closed.
    auto setting = [&](const ConnectionPtr& c) {
        auto rs = Query(c, "SELECT COALESCE(current_setting('zq.pass', true), '-')");
        const std::string v = rs->Fields(0L).Value().AsStr();
        rs->Close();
        return v;
    };
    struct Case {
        const char* what;
        bool commit;
    };
    for (const Case& k : {Case{"committed", true}, Case{"rolled back", false}}) {
        SCOPED_TRACE(k.what);
        auto c = Connect();
        // The second session is open throughout, so it would notice a setting kept for the whole
        // process or catalog and not for the one session.
        auto other = Connect();
        c->BeginTrans();
        c->Execute("SELECT set_config('zq.pass', 'on', true)");
        c->Execute("INSERT INTO t (id) VALUES (1)");
        EXPECT_EQ(setting(c), "on");
        EXPECT_EQ(setting(other), "-");
        if (k.commit) c->CommitTrans();
        else c->RollbackTrans();
        EXPECT_EQ(setting(c), "-");
        // A new transaction on the same session must start without the setting. Otherwise a pass
        // given for one piece of work would carry over to the next.
        c->BeginTrans();
        EXPECT_EQ(setting(c), "-");
        c->RollbackTrans();
    }
    auto c = Connect();
    // The last argument asks for a setting of the transaction (true) or of the session (false).
    // Outside a transaction both are refused.
    for (const char* outside : {"SELECT set_config('zq.pass', 'on', true)", "SELECT set_config('zq.pass', 'on', false)"})
        EXPECT_THROW(c->Execute(outside), ComError) << outside;
    // A plain BEGIN takes no write lock until the first write, unlike BeginTrans(), so being
    // inside a transaction is not enough to set one.
    c->Execute("BEGIN");
    EXPECT_THROW(c->Execute("SELECT set_config('zq.pass', 'on', true)"), ComError);  // a read transaction
    c->Execute("ROLLBACK");
    EXPECT_EQ(setting(c), "-");
    // A trigger never sets one.
    c->Execute("CREATE TRIGGER t_pass AFTER INSERT ON t BEGIN SELECT set_config('zq.pass', 'on', true); END");
    // Here a write transaction is open, so the refusal can only come from the call being made
    // within the trigger. The failed insert does not end the transaction, which is why it is
    // rolled back explicitly.
    c->BeginTrans();
    EXPECT_THROW(c->Execute("INSERT INTO t (id) VALUES (2)"), ComError);
    EXPECT_EQ(setting(c), "-");
    c->RollbackTrans();
}

TEST_F(SqliteTest, UpdateWritesOnlySupportedShapes) {
    cat.execRaw("CREATE TABLE f (id INTEGER, v INTEGER, blob BLOB); INSERT INTO f VALUES (1, 1, NULL), (2, 2, NULL);");
    auto c = Connect();
    struct Case {
        const char* sql;
        long lock;
    } unsupported[] = {
        {"SELECT blob FROM f", adLockOptimistic},                    // no condition
        {"SELECT f.blob FROM f, f g WHERE f.id = g.id", adLockOptimistic},  // two tables
        {"SELECT blob FROM f WHERE id = 1", adLockReadOnly},          // read-only cursor
    };
    // Opening succeeds for all three shapes, as reading them is fine. The refusal may come from
    // SetValue() or from Update(), so both stand inside the try.
    for (const auto& u : unsupported) {
        auto rs = Recordset::Create();
        rs->Open(u.sql, c, adOpenKeyset, u.lock);
        try {
            rs->Fields(0L).SetValue(Variant::Blob({1}));
            rs->Update();
            ADD_FAILURE() << u.sql;
        } catch (const ComError& e) {
            EXPECT_EQ(e.Error(), hr::NotSupported) << u.sql;
        }
    }
    // The select's own parameters follow the changed values.
    auto rs = Recordset::Create();
    rs->Open("SELECT v, blob FROM f WHERE id = ?", c, adOpenKeyset, adLockOptimistic, adCmdText, {2});
    // The fields are set in the opposite order to the select list, so each value must find its
    // column by name and not by the order of the calls. The markers for the new values come first
    // and the 2 of the condition last.
    rs->Fields("blob").SetValue(Variant::Blob({5, 6}));
    rs->Fields("v").SetValue(Variant(20));
    rs->Update();
    rs->Close();
    auto check = Query(c, "SELECT id, v, blob FROM f ORDER BY id");
    // Row 1 must be as it was inserted: it shows that the condition of the select, with its
    // parameter, limited the update to row 2.
    EXPECT_EQ(check->Fields("v").Value(), Variant::I4(1));
    EXPECT_TRUE(check->Fields("blob").Value().IsNull());
    check->MoveNext();
    EXPECT_EQ(check->Fields("v").Value(), Variant::I4(20));
    EXPECT_EQ(check->Fields("blob").Value(), Variant::Blob({5, 6}));
}

// Process a takes the write lock and reports it, b is started and let go against that lock, and
// only then may a go on. Both must succeed, b by waiting.
TEST_F(SqliteTest, TwoProcessesAllocatingIdsInTransactionsBothSucceed) {
    cat.execRaw("CREATE TABLE ids (id INTEGER PRIMARY KEY, who TEXT)");
    // SQLite forbids using a connection in a child process that was opened in its parent, because
    // file locks do not pass through a fork. Each worker opens its own connection after the fork.
    DrainPool();  // no session may cross the fork
    int toA[2], fromA[2], toB[2];
    ASSERT_EQ(pipe(toA), 0);
    ASSERT_EQ(pipe(fromA), 0);
    ASSERT_EQ(pipe(toB), 0);
    const std::string cs = cat.connectionString();

    // One body serves both roles, told apart by readyFd: a, which has one, begins its transaction
    // and then waits for the signal, while b waits before it even opens. The exit code is 0 for
    // success, 1 for a database error and 2 for a broken pipe.
    auto worker = [&](const char* who, int waitFd, int readyFd) -> int {
        char ch;
        try {
            auto c = Connection::Create();
            if (readyFd < 0 && read(waitFd, &ch, 1) != 1) return 2;
            c->Open(cs);
            c->BeginTrans();
            if (readyFd >= 0) {
                // Hold the write lock until the parent has started the other writer.
                if (write(readyFd, "r", 1) != 1 || read(waitFd, &ch, 1) != 1) return 2;
            }
            auto rs = Recordset::Create();
            rs->SetCursorLocation(adUseClient);
            // The read happens inside the write transaction, so no one else can insert between it
            // and the insert below. An empty table has a max of NULL, which ISNULL turns into 0,
            // so the first id is 1.
            rs->Open("SELECT ISNULL(max(id), 0) + 1 FROM ids", c);
            int next = rs->Fields(0L).Value().AsI4();
            rs->Close();
            c->Execute("INSERT INTO ids (id, who) VALUES (?, ?)", {next, who});
            c->CommitTrans();
            c->Close();
            return 0;
        } catch (const ComError& e) {
            fprintf(stderr, "%s: %s\n", who, e.Description().c_str());
            return 1;
        }
    };

    pid_t a = fork();
    // _exit leaves the child without running the exit handlers and stream flushes that belong to
    // the test program in the parent.
    if (a == 0) _exit(worker("a", toA[0], fromA[1]));
    char ch;
    // Blocks until a has begun its transaction; b is forked only after that, so a is sure to be
    // first.
    ASSERT_EQ(read(fromA[0], &ch, 1), 1);
    pid_t b = fork();
    if (b == 0) _exit(worker("b", toB[0], -1));
    // b is let go before a, to give it the chance to meet the lock while it is held.
    ASSERT_EQ(write(toB[1], "g", 1), 1);
    ASSERT_EQ(write(toA[1], "g", 1), 1);
    int sa = 0, sb = 0;
    waitpid(a, &sa, 0);
    waitpid(b, &sb, 0);
    for (int fd : {toA[0], toA[1], fromA[0], fromA[1], toB[0], toB[1]}) close(fd);
    ASSERT_TRUE(WIFEXITED(sa) && WEXITSTATUS(sa) == 0);
    ASSERT_TRUE(WIFEXITED(sb) && WEXITSTATUS(sb) == 0);

    auto c = Connect();
    auto rs = Query(c, "SELECT id, who FROM ids ORDER BY id");
    // Had b read the maximum before a committed, both would have chosen 1 and the second insert
    // would have failed on the primary key.
    ASSERT_EQ(rs->RecordCount(), 2);
    EXPECT_EQ(rs->Fields("id").Value(), Variant::I4(1));
    EXPECT_EQ(rs->Fields("who").Value(), Variant::Str("a"));
    rs->MoveNext();
    EXPECT_EQ(rs->Fields("id").Value(), Variant::I4(2));
    EXPECT_EQ(rs->Fields("who").Value(), Variant::Str("b"));
}

// A writer waits for the write lock as long as its holder keeps writing (a
// transfer that outlasts the quiet wait), and gives up once the holder stops
// changing the catalog.
TEST_F(SqliteTest, AWriterWaitsForAHolderThatKeepsWritingNotForAnIdleOne) {
    // Far above the longest gap between two of the holder's writes that a
    // loaded machine leaves, so only an idle holder is given up on.
    constexpr int kQuietMs = 1000;
    // The quiet wait holds for the whole process, so it is put back at the end of the test.
    SetSqliteQuietWaitMs(kQuietMs);
    cat.execRaw("CREATE TABLE parts (id INTEGER PRIMARY KEY, data BLOB)");
    const std::string cs = cat.connectionString();
    const std::vector<unsigned char> chunk(64u << 10, 0x5a);
    for (const bool holderWrites : {true, false}) {
        SCOPED_TRACE(holderWrites ? "holder writes" : "holder idle");
        auto holder = Connection::Create();
        holder->Open(cs);
        // Its commit's flush of what it wrote is no writing the waiter can see;
        // a small page cache spills each insert to the log as it is made,
        // where the waiter sees it (a large one would keep several unseen).
        holder->Execute("PRAGMA synchronous = OFF");
        holder->Execute("PRAGMA cache_size = 2");
        holder->BeginTrans();
        holder->Execute("INSERT INTO parts (data) VALUES (?)", {Variant::Blob(chunk)});
        // The main thread polls waiterDone while the waiter runs, so it is atomic. waiterOk is
        // read only after the join and needs no such care.
        std::atomic<bool> waiterDone{false};
        bool waiterOk = false;
        // The waiter has to catch its own error, since an exception that leaves a thread ends the
        // whole program.
        std::thread waiter([&] {
            try {
                auto c = Connection::Create();
                c->Open(cs);
                c->BeginTrans();
                c->Execute("INSERT INTO parts (data) VALUES (x'00')");
                c->CommitTrans();
                waiterOk = true;
            } catch (const ComError&) {
            }
            waiterDone = true;
        });
        if (holderWrites) {
            // Two quiet waits' worth of writing, spilled to the log as it goes.
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2 * kQuietMs);
            // Stops early if the waiter has given up, which the check below then reports.
            // Otherwise it writes for 2000 ms, twice the quiet wait, so a waiter that counted from
            // its own start would have failed by now.
            while (std::chrono::steady_clock::now() < until && !waiterDone)
                holder->Execute("INSERT INTO parts (data) VALUES (?)", {Variant::Blob(chunk)});
            EXPECT_FALSE(waiterDone);
        } else {
            // Joined while the holder still has the lock: the waiter can only come back by giving
            // up, and the later commit cannot help it.
            waiter.join();
        }
        // In the writing case this frees the lock, and the waiter, joined next, must then get its
        // own row in.
        holder->CommitTrans();
        if (waiter.joinable()) waiter.join();
        EXPECT_EQ(waiterOk, holderWrites);
    }
    SetSqliteQuietWaitMs(10000);
}

// The recursive query has no last row, so only the timeout of one second can end it. The
// interruption is reported as hr::Timeout.
TEST_F(SqliteTest, CommandTimeoutInterruptsALongStatement) {
    auto c = Connect();
    c->SetCommandTimeout(1);
    try {
        c->Execute(
            "WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r) SELECT count(*) FROM r");
        FAIL();
    } catch (const ComError& e) {
        EXPECT_EQ(e.Error(), hr::Timeout);
    }
    // The session is still usable afterwards.
    c->SetCommandTimeout(30);
    // Run on the same connection, to show that the interruption ended the statement and not the
    // session.
    EXPECT_EQ(Query(c, "SELECT 5")->Fields(0L).Value(), Variant::I4(5));
}
