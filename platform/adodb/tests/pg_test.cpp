// The PostgreSQL session driven directly: connect errors, the type mapping,
// transactions under savepoints, lost sessions and lock waits.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "driver.h"
#include "fixture.h"
#include "testing/fixtures.h"

namespace {

using namespace adodb;
using adodb_test::Failure;

// A socket bound to a free loopback port, listening when asked; -1 on failure.
// The port is returned in *port.
int LoopbackSocket(bool listening, int* port) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // The zeroed address asks for port 0, which lets the kernel pick a free one, and getsockname
    // then reads that choice back into a. It has to come after bind, since no port is known
    // before. *port is left untouched when a step fails.
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || (listening && listen(s, 4) != 0) ||
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        close(s);
        return -1;
    }
    *port = ntohs(a.sin_port);
    // The caller owns the descriptor and closes it; the port stays taken for as long as it is
    // open.
    return s;
}

// Tests take these values and change the one field they are about. commandTimeout is not set here,
// so sessions start with the default, which the reset test expects to be 30 seconds.
ConnectParams ParamsFor(const zt::Catalog& cat) {
    ConnectParams p;
    p.provider = "SQLOLEDB.1";
    p.server = cat.server();
    p.catalog = cat.name();
    p.user = cat.user();
    p.password = cat.password();
    p.connectTimeout = 10;
    return p;
}

// Stricter than the fixture's Scalar of the same name: the result must be exactly one row of one
// column. Anything else fails the test and gives a default Variant instead of reading out of
// range.
Variant Scalar(Driver& d, const std::string& sql, const Params& params = {}) {
    ResultSet rs = d.exec(sql, params);
    if (rs.rows.size() != 1 || rs.rows[0].size() != 1) {
        ADD_FAILURE() << "not one value: " << sql;
        return {};
    }
    return rs.rows[0][0];
}

// Gives each test a catalog of its own and one session opened straight on the driver, without
// Connection or the pool.
class PgDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp, so cat_ and db_ stay null; the test body is not run after
        // a skip in SetUp.
        if (!zt::TestPg()) GTEST_SKIP() << "ZUNRO_TEST_PG is not set";
        cat_ = std::make_unique<zt::Catalog>(zt::EngineKind::Postgres, "zpg");
        db_ = OpenPostgres(ParamsFor(*cat_));
    }

    // A second, independent session on the same catalog, used to see what was really committed, to
    // hold locks, or to end the backend of db_.
    std::unique_ptr<Driver> Other() const { return OpenPostgres(ParamsFor(*cat_)); }

    std::unique_ptr<zt::Catalog> cat_;
    // Declared after cat_ and so destroyed before it: the session is closed before the catalog it
    // is connected to goes.
    std::unique_ptr<Driver> db_;
};

TEST_F(PgDriverTest, MissingCatalogFailsWithoutCreatingIt) {
    ConnectParams p = ParamsFor(*cat_);
    p.catalog = cat_->name() + "_missing";
    ComError e = Failure([&] { OpenPostgres(p); });
    EXPECT_EQ(e.Error(), hr::E_FAIL_);
    EXPECT_EQ(e.Kind(), ErrorKind::ConnectFailure);
    EXPECT_NE(e.Description().find("Cannot open database \"" + p.catalog + "\" requested by the login"),
              std::string::npos)
        << e.Description();
    EXPECT_EQ(e.Source(), "Microsoft OLE DB Provider for SQL Server");
    EXPECT_EQ(e.Description().find(p.password), std::string::npos);

    // pg_database is shared by the whole cluster, so the session on the existing catalog can tell
    // that the failed open left no new database behind.
    EXPECT_EQ(Scalar(*db_, "SELECT count(*) FROM pg_database WHERE datname = $1", {p.catalog}),
              Variant::I4(0));
}

TEST_F(PgDriverTest, WrongPasswordIsALoginFailureThatHidesThePassword) {
    ConnectParams p = ParamsFor(*cat_);
    p.password = "Wr0ng-Secret-7319";
    ComError e = Failure([&] { OpenPostgres(p); });
    EXPECT_EQ(e.Error(), hr::LoginFailed);
    EXPECT_EQ(e.Kind(), ErrorKind::LoginFailure);
    // The server's reason follows, as it gives it.
    EXPECT_EQ(e.Description().rfind("Login failed for user '" + p.user + "'. (", 0), 0u) << e.Description();
    EXPECT_NE(e.Description().find("password authentication failed"), std::string::npos) << e.Description();
    EXPECT_EQ(std::string(e.what()).find(p.password), std::string::npos);

    // p still carries the wrong password, so another user name with it has to end in the same kind
    // of error.
    p.user = "zunro_nobody";
    EXPECT_EQ(Failure([&] { OpenPostgres(p); }).Kind(), ErrorKind::LoginFailure);
}

TEST_F(PgDriverTest, UnreachableOrMalformedServerIsAConnectFailure) {
    // A bound socket that never listens: the connection is refused at once.
    int port = 0;
    const int s = LoopbackSocket(false, &port);
    ASSERT_GE(s, 0);
    const std::string refused = "127.0.0.1:" + std::to_string(port);

    // Four ways to the same error: a refused connection, a port that is no number, a port above
    // 65535, and an IPv6 bracket that is never closed.
    for (const std::string& server : {refused, std::string("127.0.0.1:notaport"),
                                      std::string("127.0.0.1:70000"), std::string("[::1")}) {
        SCOPED_TRACE(server);
        ConnectParams p = ParamsFor(*cat_);
        p.server = server;
        ComError e = Failure([&] { OpenPostgres(p); });
        EXPECT_EQ(e.Error(), hr::E_FAIL_);
        EXPECT_EQ(e.Kind(), ErrorKind::ConnectFailure);
        // A search with rfind from position 0 can match only at the very start, so a result of 0
        // means that the description begins with this text.
        EXPECT_EQ(e.Description().rfind(
                      "[DBNETLIB][ConnectionOpen (Connect()).]SQL Server does not exist or access denied.", 0),
                  0u)
            << e.Description();
        EXPECT_EQ(e.Description().find(p.password), std::string::npos);
    }
    // Closed only after the loop: while the socket is bound, no other process can start listening
    // on the port and accept the connection that must be refused.
    close(s);
}

TEST_F(PgDriverTest, ServerValueFormsReachTheServer) {
    auto pg = zt::TestPg();
    // The port may follow a colon or, as in SQL Server connection strings, a comma. Asking for the
    // current database shows that the session also landed in the right catalog.
    for (const std::string& server :
         {pg->host + ":" + std::to_string(pg->port), pg->host + "," + std::to_string(pg->port)}) {
        SCOPED_TRACE(server);
        ConnectParams p = ParamsFor(*cat_);
        p.server = server;
        EXPECT_EQ(Scalar(*OpenPostgres(p), "SELECT current_database()"), Variant::Str(cat_->name()));
    }
}

TEST_F(PgDriverTest, ColumnTypesMapToVariantTypes) {
    // The session's zone is fixed to UTC so that the timestamptz expression further down reads
    // 01:02:03 whatever zone the server is set to.
    db_->execBatch(
        "CREATE TABLE typed (id integer PRIMARY KEY, s smallint, b zbit, i integer, big bigint,"
        " n numeric(10,2), f float8, t timestamp(3), blob bytea, c citext, v varchar(20));"
        "SET TimeZone = 'UTC'");
    const win::DateTime when{2004, 3, 5, 13, 4, 5, 123};
    db_->exec("INSERT INTO typed (id, s, b, i, big, n, f, t, blob, c, v)"
              " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11)",
              {1, Variant::I2(-7), Variant::Bool(true), 2147483647, Variant::UI1(200),
               Variant::Dec({"12.50"}), 0.1, when, Variant::Blob({0, 1, 0xff, 0}), "Drawing A",
               "Text"});
    db_->exec("INSERT INTO typed (id, b) VALUES ($1, $2)", {2, Variant::Bool(false)});
    // Row 3 has only its id, so each column selected below is NULL there; the column types must
    // still come out as declared.
    db_->exec("INSERT INTO typed (id) VALUES ($1)", {3});
    // Replaces the 200 that went in as VT_UI1 with the largest bigint that still fits VT_I4.
    // Doubling it at the end of the test gives 4294967294, which must overflow.
    db_->exec("UPDATE typed SET big = 2147483647 WHERE id = 1", {});

    ResultSet rs = db_->exec("SELECT s, b, i, big, n, f, t, blob, c, v FROM typed ORDER BY id", {});
    ASSERT_EQ(rs.rows.size(), 3u);
    // In the order of the SELECT list. A bigint column reads as VT_I4 just as an integer one does,
    // and citext and varchar both read as VT_BSTR.
    const VarType vts[] = {VT_I2, VT_BOOL, VT_I4, VT_I4, VT_DECIMAL, VT_R8, VT_DATE, VT_ARRAY_UI1, VT_BSTR, VT_BSTR};
    const Variant first[] = {Variant::I2(-7), Variant::Bool(true), Variant::I4(2147483647),
                             Variant::I4(2147483647), Variant::Dec({"12.50"}), Variant::R8(0.1),
                             Variant::Date(when), Variant::Blob({0, 1, 0xff, 0}),
                             Variant::Str("Drawing A"), Variant::Str("Text")};
    // Must be an ASSERT, because the loop below indexes columns and cells up to the size of vts.
    ASSERT_EQ(rs.columns.size(), std::size(vts));
    for (size_t c = 0; c < std::size(vts); ++c) {
        SCOPED_TRACE(rs.columns[c].name);
        EXPECT_EQ(rs.columns[c].vt, vts[c]);
        EXPECT_EQ(rs.rows[0][c], first[c]);
        EXPECT_EQ(rs.rows[2][c], Variant::Null());
    }
    // A true variant Boolean is -1 in its raw form and not 1, which a comparison of two Variants
    // alone would not show.
    EXPECT_EQ(rs.rows[0][1].BoolRaw(), -1);
    EXPECT_EQ(rs.rows[1][1], Variant::Bool(false));
    EXPECT_EQ(rs.columns[0].name, "s");

    // Expressions: mapped by the type of the value, a bit column in an
    // expression is a plain smallint again.
    struct Case {
        // Everything that follows SELECT, so an entry can bring its own FROM clause.
        const char* expr;
        // The time .4567 is expected as 456 milliseconds: digits beyond the third are cut off, not
        // rounded to 457. The smallest 32-bit integer still fits VT_I4 although the server sends
        // it as a bigint.
        Variant expected;
    } cases[] = {
        {"count(*) FROM typed", Variant::I4(3)},
        {"sum(i) FROM typed WHERE id = 2", Variant::Null()},
        {"max(b) FROM typed", Variant::I2(1)},
        {"1.5::float4", Variant::R8(1.5)},
        {"'-Infinity'::float8", Variant::R8(-std::numeric_limits<double>::infinity())},
        {"true", Variant::Bool(true)},
        {"'2004-03-05'::date", Variant::Date({2004, 3, 5, 0, 0, 0, 0})},
        {"'2004-03-05 01:02:03.4567+00'::timestamptz", Variant::Date({2004, 3, 5, 1, 2, 3, 456})},
        {"'2004-03-05 01:02:03'::timestamp", Variant::Date({2004, 3, 5, 1, 2, 3, 0})},
        {"'x'::name", Variant::Str("x")},
        {"'12:30'::time", Variant::Str("12:30:00")},
        {"$1::text", Variant::Str("中文")},
        {"'a'", Variant::Str("a")},
        {"-2147483648::bigint", Variant::I4(INT32_MIN)},
        {"''::bytea", Variant::Blob({})},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.expr);
        std::string sql = std::string("SELECT ") + k.expr;
        Params params;
        // Only the expression that names $1 gets a value, because PostgreSQL refuses a statement
        // bound with more parameters than it uses.
        if (sql.find("$1") != std::string::npos) params.push_back("中文");
        ResultSet r = db_->exec(sql, params);
        ASSERT_EQ(r.rows.size(), 1u);
        EXPECT_EQ(r.rows[0][0], k.expected);
        // A Null value has a type of its own, which is not the column's, so the column type is
        // compared only where a real value is expected.
        if (!k.expected.IsNull()) {
            EXPECT_EQ(r.columns[0].vt, k.expected.vt());
        }
    }

    // Both results are valid bigints for the server, but the first is already one past the largest
    // VT_I4. The driver must report that rather than wrap the value or switch to another type.
    for (const char* sql : {"SELECT 2147483648::bigint", "SELECT big * 2 FROM typed WHERE id = 1"}) {
        ComError e = Failure([&] { db_->exec(sql, {}); });
        EXPECT_EQ(e.Error(), hr::Overflow) << sql;
    }
}

// A walk whose rows carry a BLOB takes them in the server's binary form:
// every value reads as the text form gives it.
TEST_F(PgDriverTest, AWalkWithABlobReadsEveryTypeAsTheTextFormDoes) {
    db_->execBatch(
        "CREATE TABLE typed (id integer PRIMARY KEY, s smallint, b zbit, i integer, big bigint,"
        " n numeric(10,2), f float8, t timestamp(3), blob bytea, c citext, v varchar(20));"
        "SET TimeZone = 'UTC'");
    db_->exec("INSERT INTO typed (id, s, b, i, big, n, f, t, blob, c, v)"
              " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11)",
              {1, Variant::I2(-7), Variant::Bool(true), 2147483647, Variant::UI1(200), Variant::Dec({"-12.50"}), 0.1,
               win::DateTime{1999, 12, 31, 23, 59, 59, 999}, Variant::Blob({0, 1, 0xff, 0}), "图纸 A", "Text"});
    // Row 2 holds an empty BLOB and row 3 a NULL one, so a reader that mixed the two up would give
    // different rows.
    db_->exec("INSERT INTO typed (id, b, blob) VALUES ($1, $2, $3)", {2, Variant::Bool(false), Variant::Blob({})});
    db_->exec("INSERT INTO typed (id) VALUES ($1)", {3});
    // Reads a query through stream and gathers its rows in the shape exec returns, so that the two
    // can be compared as a whole.
    auto walked = [&](const std::string& sql) {
        std::vector<std::vector<Variant>> rows;
        auto stream = db_->stream(sql, {});
        // Handed to next again for each row, so what is kept in rows has to be a copy.
        std::vector<Variant> row;
        while (stream->next(row)) rows.push_back(row);
        return rows;
    };
    const std::string all = "SELECT s, b, i, big, n, f, t, blob, c, v FROM typed ORDER BY id";
    const ResultSet text = db_->exec(all, {});
    EXPECT_EQ(walked(all), text.rows);
    // The columns are looked at before the first call of next: their types must be known without a
    // row having been read.
    auto stream = db_->stream(all, {});
    ASSERT_EQ(stream->columns.size(), text.columns.size());
    for (size_t c = 0; c < text.columns.size(); ++c) EXPECT_EQ(stream->columns[c].vt, text.columns[c].vt) << c;
    std::vector<Variant> row;
    // Reads to the end of the stream, which stays alive in this scope, before the session is given
    // its next statement.
    while (stream->next(row)) {
    }

    // Expressions beside a BLOB, each as the text form reads it.
    for (const char* expr :
         {"count(*) FROM typed", "sum(i) FROM typed WHERE id = 2", "max(b) FROM typed", "1.5::float4", "true",
          "'-Infinity'::float8", "'2004-03-05'::date", "'1901-02-03'::date", "'1960-07-08 09:10:11.012'::timestamp",
          "'2004-03-05 01:02:03.4567'::timestamp", "'infinity'::timestamp", "'x'::name", "'a'::text",
          "-2147483648::bigint", "0::numeric", "0.00::numeric(5,2)", "-0.5::numeric", "123456789.000123::numeric",
          "10000::numeric", "0.0000001::numeric", "'NaN'::numeric", "12345678901234.12345678::numeric(22,8)",
          "99990000::numeric", "'0x7fffffff'::text"}) {
        // The list includes values whose binary form is unlike their text. PostgreSQL counts dates
        // and timestamps from 2000-01-01, so those of 1901 and 1960 are negative. It sends a
        // numeric in groups of four digits and leaves out zero groups at the ends, as in 10000,
        // 99990000 and 0.0000001.
        SCOPED_TRACE(expr);
        const std::string sql = std::string("SELECT ") + expr;
        // The expression may end in a FROM clause, so a second column cannot simply be appended to
        // it. As a subquery it keeps its type and gets a BLOB beside it.
        const std::string withBlob = "SELECT x.*, '\\x00ff'::bytea FROM (" + sql + ") x";
        const ResultSet t = db_->exec(withBlob, {});
        EXPECT_EQ(walked(withBlob), t.rows);
    }
    // A zoned time keeps to the text form (its text is in the session's zone).
    const std::string zoned = "SELECT '2004-03-05 01:02:03+08'::timestamptz, ''::bytea";
    // In this UTC session the server writes 01:02:03+08 as 17:02:03+00 on the day before, so a
    // reader that dropped the offset would be nine... eight hours out.
    EXPECT_EQ(walked(zoned), db_->exec(zoned, {}).rows);
}

TEST_F(PgDriverTest, ParametersKeepTheirValues) {
    db_->execBatch(
        "CREATE TABLE p (id integer PRIMARY KEY, f float8, n numeric(12,3), t timestamp(3),"
        " s smallint, c citext)");
    // The equality below needs each bit to survive the trip: 0.1 and 1/3 have no exact binary
    // form, and 5e-324 is the smallest positive double.
    const double values[] = {0.1, 1.0 / 3, -1e300, 5e-324, 123456789.125};
    int id = 0;
    for (double v : values) {
        db_->exec("INSERT INTO p (id, f) VALUES ($1, $2)", {++id, v});
        EXPECT_EQ(Scalar(*db_, "SELECT f FROM p WHERE id = $1", {id}), Variant::R8(v));
    }
    db_->exec("INSERT INTO p (id, n, t, s, c) VALUES ($1, $2, $3, $4, $5)",
              {100, Variant::Dec({"-4.125"}), win::DateTime{2004, 3, 5, 0, 0, 0, 0},
               Variant::Bool(true), Variant::Null()});
    ResultSet rs = db_->exec("SELECT n, t, s, c FROM p WHERE id = 100 AND t = $1",
                             {win::DateTime{2004, 3, 5, 0, 0, 0, 0}});
    ASSERT_EQ(rs.rows.size(), 1u);
    EXPECT_EQ(rs.rows[0][0], Variant::Dec({"-4.125"}));
    EXPECT_EQ(rs.rows[0][1], Variant::Date({2004, 3, 5, 0, 0, 0, 0}));
    // The Boolean parameter went into a plain smallint column, where it is stored as 1 and not as
    // the raw -1, and it comes back as a number.
    EXPECT_EQ(rs.rows[0][2], Variant::I2(1));
    EXPECT_EQ(rs.rows[0][3], Variant::Null());
    // A default Variant is sent as NULL, so the second condition holds for all rows. The count is
    // 6: the five rows with only a double, and row 100 with its explicit Null.
    EXPECT_EQ(Scalar(*db_, "SELECT count(*) FROM p WHERE c IS NULL AND $1::text IS NULL", {Variant()}),
              Variant::I4(static_cast<int>(std::size(values)) + 1));
}

TEST_F(PgDriverTest, LargeBlobRoundTrips) {
    db_->execBatch("CREATE TABLE files (id integer PRIMARY KEY, data bytea)");
    Bytes blob(3 * 1024 * 1024 + 17);
    // The product alone repeats after 256 bytes. The shifted index changes it from one 512-byte
    // block to the next, so that a lost or swapped block shows up in the comparison.
    for (size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<uint8_t>((i * 131) ^ (i >> 9));
    EXPECT_EQ(db_->exec("INSERT INTO files (id, data) VALUES ($1, $2)", {1, Variant::Blob(blob)}).affected, 1);
    Variant back = Scalar(*db_, "SELECT data FROM files WHERE id = $1", {1});
    ASSERT_EQ(back.vt(), VT_ARRAY_UI1);
    EXPECT_TRUE(back.AsBytes() == blob);
    // Counted by the server on the stored value, so an error made in sending and undone again in
    // reading would be noticed here.
    EXPECT_EQ(Scalar(*db_, "SELECT length(data) FROM files"), Variant::I4(static_cast<int>(blob.size())));
}

TEST_F(PgDriverTest, TextParametersCompareWithoutCase) {
    db_->execBatch(
        "CREATE TABLE names (id integer PRIMARY KEY, name citext);"
        "INSERT INTO names (id, name) VALUES (1, 'Drawing A'), (2, 'drawing b'), (3, '图纸')");
    // With three rows, LIKE 'DRAW%' finds 1 and 2, and <> 'drawing A' leaves 2 and 3. These counts
    // need the parameter to be compared as citext: against a value typed as text, PostgreSQL falls
    // back to the case-sensitive comparison.
    struct Case {
        const char* sql;
        const char* param;
        int count;
    } cases[] = {
        {"SELECT count(*) FROM names WHERE name = $1", "DRAWING a", 1},
        {"SELECT count(*) FROM names WHERE name = $1", "图纸", 1},
        {"SELECT count(*) FROM names WHERE name <> $1", "drawing A", 2},
        {"SELECT count(*) FROM names WHERE name LIKE $1", "DRAW%", 2},
        {"SELECT count(*) FROM names WHERE name IN ($1, 'nothing')", "Drawing B", 1},
    };
    for (const Case& k : cases)
        EXPECT_EQ(Scalar(*db_, k.sql, {k.param}), Variant::I4(k.count)) << k.sql << " " << k.param;
}

TEST_F(PgDriverTest, FailedStatementInsideTransactionFailsAlone) {
    db_->execBatch("CREATE TABLE t (id integer PRIMARY KEY, name citext)");
    db_->begin();
    EXPECT_TRUE(db_->inTransaction());
    EXPECT_EQ(db_->exec("INSERT INTO t (id, name) VALUES ($1, $2)", {1, "one"}).affected, 1);
    // PostgreSQL aborts the whole transaction at the first error, so the statements that follow
    // can work only if the failed one is rolled back to a savepoint of its own.
    ComError dup = Failure([&] { db_->exec("INSERT INTO t (id, name) VALUES ($1, $2)", {1, "again"}); });
    EXPECT_EQ(dup.Error(), hr::IntegrityViolation);
    EXPECT_NE(dup.Description().find("duplicate key"), std::string::npos) << dup.Description();
    EXPECT_EQ(Failure([&] { db_->exec("SELECT nothing FROM t", {}); }).Error(), hr::SqlError);
    // The batch fails as a unit: row 5 is inserted before the division by zero and has to be
    // undone with it.
    EXPECT_EQ(Failure([&] { db_->execBatch("INSERT INTO t (id) VALUES (5); SELECT 1/0"); }).Error(), hr::SqlError);
    // The server runs this one without an error; it fails when the value is turned into a Variant.
    // The transaction has to survive that as well.
    EXPECT_EQ(Failure([&] { db_->exec("SELECT 2147483648::bigint", {}); }).Error(), hr::Overflow);
    // The count is that of the last statement, which renames rows 1 and 2. It would be 3 if row 5
    // had outlived its failed batch.
    EXPECT_EQ(db_->execBatch("INSERT INTO t (id, name) VALUES (2, 'two'); UPDATE t SET name = 'TWO' WHERE id >= 1"), 2);
    // A refused second begin leaves the first transaction open, and the commit that follows still
    // applies to it.
    EXPECT_EQ(Failure([&] { db_->begin(); }).Error(), hr::NestedTransaction);
    db_->commit();
    EXPECT_FALSE(db_->inTransaction());

    // Read from another session, which sees only what was committed.
    ResultSet rs = Other()->exec("SELECT id, name FROM t ORDER BY id", {});
    ASSERT_EQ(rs.rows.size(), 2u);
    EXPECT_EQ(rs.rows[0][0], Variant::I4(1));
    EXPECT_EQ(rs.rows[1][1], Variant::Str("TWO"));

    // Rolled back work is gone; ending a transaction that is not there fails.
    db_->begin();
    db_->exec("DELETE FROM t", {});
    db_->rollback();
    EXPECT_EQ(Scalar(*db_, "SELECT count(*) FROM t"), Variant::I4(2));
    EXPECT_EQ(Failure([&] { db_->commit(); }).Error(), hr::NoTransaction);
    EXPECT_EQ(Failure([&] { db_->rollback(); }).Error(), hr::NoTransaction);
}

TEST_F(PgDriverTest, CommitRefusedByTheServerIsReported) {
    db_->execBatch(
        "CREATE TABLE u (id integer, CONSTRAINT u_once UNIQUE (id) DEFERRABLE INITIALLY DEFERRED)");
    db_->begin();
    db_->exec("INSERT INTO u (id) VALUES ($1)", {1});
    db_->exec("INSERT INTO u (id) VALUES ($1)", {1});  // checked only at commit
    ComError e = Failure([&] { db_->commit(); });
    EXPECT_EQ(e.Error(), hr::CommitFailed);
    EXPECT_EQ(e.Kind(), ErrorKind::Transaction);
    // A refused commit ends the transaction all the same. The server has rolled it back, so the
    // session is free for more work and the table is empty.
    EXPECT_FALSE(db_->inTransaction());
    EXPECT_TRUE(db_->alive());
    EXPECT_EQ(Scalar(*db_, "SELECT count(*) FROM u"), Variant::I4(0));

    // A transaction left aborted behind the driver's back: COMMIT answers ROLLBACK.
    db_->begin();
    EXPECT_EQ(Failure([&] { db_->execBatch("ROLLBACK; BEGIN; INSERT INTO u (id) VALUES (7); SELECT 1/0"); }).Error(),
              hr::SqlError);
    // The server reports no error for a COMMIT of an aborted transaction, only a different command
    // tag, so the driver has to look at the tag to know that nothing was kept.
    EXPECT_EQ(Failure([&] { db_->commit(); }).Error(), hr::CommitFailed);
    EXPECT_FALSE(db_->inTransaction());
    EXPECT_TRUE(db_->alive());
    EXPECT_EQ(Scalar(*db_, "SELECT count(*) FROM u"), Variant::I4(0));
}

TEST_F(PgDriverTest, TerminatedBackendIsALostSession) {
    auto other = Other();
    Variant pid = Scalar(*db_, "SELECT pg_backend_pid()");
    EXPECT_TRUE(db_->alive());
    // Waits until the backend has gone.
    EXPECT_EQ(Scalar(*other, "SELECT pg_terminate_backend($1, 10000)", {pid}), Variant::Bool(true));

    // No statement has failed on this session yet, so alive has to find out about the closed
    // connection by itself.
    EXPECT_FALSE(db_->alive());
    ComError e = Failure([&] { db_->exec("SELECT 1", {}); });
    EXPECT_EQ(e.Error(), hr::E_FAIL_);
    EXPECT_EQ(e.Kind(), ErrorKind::ConnectFailure);
    EXPECT_FALSE(db_->alive());
    // There is nothing left to restore, and reset has to say so instead of passing the session on
    // as usable.
    EXPECT_EQ(Failure([&] { db_->reset(); }).Error(), hr::E_FAIL_);
    EXPECT_TRUE(other->alive());
}

TEST_F(PgDriverTest, TerminatedBackendInsideTransaction) {
    auto other = Other();
    Variant pid = Scalar(*db_, "SELECT pg_backend_pid()");
    db_->begin();
    EXPECT_FALSE(db_->alive());  // a session inside a transaction is not for reuse
    Scalar(*other, "SELECT pg_terminate_backend($1, 10000)", {pid});
    EXPECT_EQ(Failure([&] { db_->exec("SELECT 1", {}); }).Kind(), ErrorKind::ConnectFailure);
    // On a lost session this is a connection failure and not CommitFailed, and the driver must
    // still stop counting itself as inside a transaction.
    EXPECT_EQ(Failure([&] { db_->commit(); }).Kind(), ErrorKind::ConnectFailure);
    EXPECT_FALSE(db_->inTransaction());
}

// Through the object model: the pool checks a session before handing it out again.
TEST_F(PgDriverTest, PooledSessionWhoseBackendDiedIsReplaced) {
    // Identifies the server process behind a Connection. The recordset is closed before returning,
    // so the connection has no open cursor when it is closed later.
    auto backendPid = [&](const ConnectionPtr& c) {
        auto rs = Recordset::Create();
        rs->Open("SELECT pg_backend_pid() AS pid", c);
        Variant pid = rs->Fields("pid").Value();
        rs->Close();
        return pid;
    };
    auto first = Connection::Create();
    first->Open(cat_->connectionString());
    Variant pid = backendPid(first);
    first->Close();

    // db_ was opened on the driver directly and is not one of the pooled sessions, so it can end
    // the idle backend from outside.
    Scalar(*db_, "SELECT pg_terminate_backend($1, 10000)", {pid});

    // The same connection string asks for the same kind of session, so the dead one would be the
    // natural candidate for reuse.
    auto second = Connection::Create();
    second->Open(cat_->connectionString());
    Variant again = backendPid(second);
    EXPECT_EQ(again.vt(), VT_I4);
    EXPECT_NE(again, pid);
    second->Close();
}

TEST_F(PgDriverTest, LockedRowMakesTheWriterTimeOut) {
    db_->execBatch("CREATE TABLE l (id integer PRIMARY KEY, v integer); INSERT INTO l VALUES (1, 0), (2, 0)");
    auto holder = Other();
    holder->begin();
    // Holds the lock on row 1 until the rollback near the end, so that each update of that row by
    // db_ has to wait. Row 2 stays free.
    holder->exec("UPDATE l SET v = 1 WHERE id = 1", {});

    // The lock timeout, and the command timeout when no lock timeout is set.
    db_->execBatch("SET lock_timeout = '100ms'");
    ComError e = Failure([&] { db_->exec("UPDATE l SET v = 2 WHERE id = $1", {1}); });
    EXPECT_EQ(e.Error(), hr::Timeout);
    // Zero switches the lock timeout off, so the one-second command timeout set next is what ends
    // the wait. Both must come out as the same error code.
    db_->execBatch("SET lock_timeout = 0");
    db_->setCommandTimeout(1);
    EXPECT_EQ(Failure([&] { db_->exec("UPDATE l SET v = 2 WHERE id = $1", {1}); }).Error(), hr::Timeout);

    // Inside a transaction the timed-out statement fails alone.
    db_->begin();
    db_->exec("UPDATE l SET v = 3 WHERE id = 2", {});
    EXPECT_EQ(Failure([&] { db_->exec("UPDATE l SET v = 3 WHERE id = 1", {}); }).Error(), hr::Timeout);
    db_->commit();
    holder->rollback();
    ResultSet rs = db_->exec("SELECT v FROM l ORDER BY id", {});
    ASSERT_EQ(rs.rows.size(), 2u);
    // Row 1 is back at 0, since the holder's 1 was rolled back and the updates of db_ timed out.
    // Row 2 has the 3 that was committed in spite of the failure after it.
    EXPECT_EQ(rs.rows[0][0], Variant::I4(0));
    EXPECT_EQ(rs.rows[1][0], Variant::I4(3));
}

TEST_F(PgDriverTest, ResetRollsBackAndRestoresTheTimeout) {
    db_->execBatch("CREATE TABLE r (id integer)");
    // The values a new session starts with, and the ones reset has to bring back.
    EXPECT_EQ(Scalar(*db_, "SHOW statement_timeout"), Variant::Str("30s"));
    EXPECT_EQ(Scalar(*db_, "SHOW lock_timeout"), Variant::Str("10s"));

    // A timeout set inside a transaction survives the transaction's rollback.
    db_->begin();
    db_->setCommandTimeout(5);
    // The server undoes a plain SET when the transaction it ran in is rolled back, so the 5
    // seconds have to be applied again afterwards; otherwise the old 30s would show.
    db_->rollback();
    EXPECT_EQ(Scalar(*db_, "SHOW statement_timeout"), Variant::Str("5s"));

    db_->begin();
    db_->exec("INSERT INTO r (id) VALUES ($1)", {1});
    db_->setCommandTimeout(0);
    // Must end at the 30s of a new session: neither the 0 set inside the transaction nor the 5s
    // from before it may be left for the next user.
    db_->reset();
    EXPECT_FALSE(db_->inTransaction());
    EXPECT_TRUE(db_->alive());
    EXPECT_EQ(Scalar(*db_, "SELECT count(*) FROM r"), Variant::I4(0));
    EXPECT_EQ(Scalar(*db_, "SHOW statement_timeout"), Variant::Str("30s"));

    // The default set again inside a transaction: the rollback brings back
    // the other value, the reset the default.
    db_->setCommandTimeout(5);
    db_->begin();
    db_->setCommandTimeout(30);
    // The value last asked for is already the default of 30 here, while the rollback puts the
    // server back to 5s. A reset that compared only the value asked for would see nothing to do.
    db_->reset();
    EXPECT_EQ(Scalar(*db_, "SHOW statement_timeout"), Variant::Str("30s"));

    // A transaction opened by a batch of its own is ended too.
    db_->execBatch("BEGIN; INSERT INTO r (id) VALUES (2)");
    // begin was never called on the driver, so alive and reset have to learn of the open
    // transaction from the session itself.
    EXPECT_FALSE(db_->alive());
    db_->reset();
    EXPECT_TRUE(db_->alive());
    EXPECT_EQ(Scalar(*db_, "SELECT count(*) FROM r"), Variant::I4(0));
}

// A backend that stops answering, as a frozen or unreachable server does; it
// runs again when the guard goes, whatever the test did.
class FrozenBackend {
public:
    // pid 0 freezes nothing.
    explicit FrozenBackend(pid_t pid) : pid_(pid), frozen_(pid > 0 && kill(pid, SIGSTOP) == 0) {}
    ~FrozenBackend() { thaw(); }
    // A copy would wake the backend when it was destroyed, while the original still took it for
    // stopped.
    FrozenBackend(const FrozenBackend&) = delete;
    FrozenBackend& operator=(const FrozenBackend&) = delete;
    // False for pid 0 and also when the signal could not be sent; it needs a backend on this
    // machine that the test process may signal.
    bool frozen() const { return frozen_; }
    void thaw() {
        if (frozen_) kill(pid_, SIGCONT);
        // Makes a second call do nothing, as when the destructor runs after an explicit thaw.
        frozen_ = false;
    }

private:
    pid_t pid_;
    bool frozen_;
};

// The error f throws and whether it came within limit.
std::pair<ComError, bool> FailureWithin(std::chrono::milliseconds limit, const std::function<void()>& f) {
    // The limit does not interrupt f. The time is compared after f has ended, so a call that never
    // returns would hang the test instead of failing it.
    const auto start = std::chrono::steady_clock::now();
    ComError e = Failure(f);
    return {e, std::chrono::steady_clock::now() - start < limit};
}

// A one-second timeout with the client's grace, and room for a loaded machine:
// well before the lock wait (10 s) and the socket's own timeout (20 s).
constexpr std::chrono::milliseconds kOneSecondInTime{6000};

TEST_F(PgDriverTest, AServerThatStopsAnsweringFailsTheCallWithinItsTimeout) {
    struct Case {
        const char* what;
        bool inTransaction;
        bool freeze;  // else the server is told to ignore its own timeout
        std::function<void(Driver&)> call;
    };
    // In none of these can the server's own timeout end the call: a stopped process does not act
    // on its timer, and the last entry has the timeout switched off. The client's deadline has to
    // do it.
    const Case cases[] = {
        {"statement, frozen backend", false, true, [](Driver& d) { d.exec("SELECT 1", {}); }},
        {"batch, frozen backend", false, true, [](Driver& d) { d.execBatch("SELECT 1; SELECT 2"); }},
        {"statement in a transaction", true, true, [](Driver& d) { d.exec("SELECT $1", {1}); }},
        {"commit, frozen backend", true, true, [](Driver& d) { d.commit(); }},
        {"statement the server never ends", false, false,
         [](Driver& d) { d.exec("SELECT pg_sleep(60)", {}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConnectParams p = ParamsFor(*cat_);
        p.commandTimeout = 1;
        // Opened anew for each case, because the call under test costs the session.
        auto d = OpenPostgres(p);
        const pid_t pid = Scalar(*d, "SELECT pg_backend_pid()").AsI4();
        // This and the SET below need an answer from the server, so they come before the backend
        // is stopped.
        if (c.inTransaction) d->begin();
        // Sent as plain SQL and not through setCommandTimeout, so the driver goes on counting with
        // its one second while the server has no limit.
        if (!c.freeze) d->execBatch("SET statement_timeout = 0");
        FrozenBackend frozen(c.freeze ? pid : 0);
        ASSERT_EQ(frozen.frozen(), c.freeze) << "cannot stop the backend: " << std::strerror(errno);

        const auto [e, inTime] = FailureWithin(kOneSecondInTime, [&] { c.call(*d); });
        EXPECT_TRUE(inTime);
        EXPECT_EQ(e.Error(), hr::Timeout) << e.Description();
        // Woken before the checks, so that a session found dead below is one the driver gave up
        // and not one that merely gets no answer.
        frozen.thaw();
        // The session is given up; a new one works.
        EXPECT_FALSE(d->alive());
        EXPECT_EQ(Failure([&] { d->exec("SELECT 1", {}); }).Kind(), ErrorKind::ConnectFailure);
        // A caller's transaction still ends quietly, as on any lost session.
        if (d->inTransaction()) {
            EXPECT_NO_THROW(d->rollback());
        }
        EXPECT_EQ(Scalar(*OpenPostgres(p), "SELECT 7"), Variant::I4(7));
    }
}

// A relay on a loopback port in front of the server that, once paused,
// passes nothing more either way and takes no new connection (the kernel
// still completes their handshakes): the server's whole host gone silent.
class PausingRelay {
public:
    // The listener has to exist before the thread starts polling it. If it cannot be made, port_
    // stays 0 and no thread is started, which a test can see from port().
    PausingRelay(const std::string& host, int port) : host_(host), upstreamPort_(port) {
        listener_ = LoopbackSocket(true, &port_);
        if (listener_ >= 0) thread_ = std::thread([this] { run(); });
    }
    ~PausingRelay() {
        // The thread uses fds_ without a lock, so it must have ended before the descriptors are
        // closed.
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        for (int fd : fds_) close(fd);
        if (listener_ >= 0) close(listener_);
    }
    PausingRelay(const PausingRelay&) = delete;
    PausingRelay& operator=(const PausingRelay&) = delete;
    int port() const { return port_; }
    void pause() { paused_ = true; }

private:
    int connectUpstream() const {
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(upstreamPort_));
        // Converts numeric IPv4 addresses only; a host name is not looked up.
        inet_pton(AF_INET, host_.c_str(), &a.sin_addr);
        if (s >= 0 && connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return s;
        if (s >= 0) close(s);
        return -1;
    }
    void run() {
        while (!stop_) {
            // Built anew in each round, because accepted connections add to fds_. While paused it
            // stays empty and poll merely sleeps, with the sockets left open so that neither side
            // sees a disconnect.
            std::vector<pollfd> polled;
            if (!paused_) {
                polled.push_back({listener_, POLLIN, 0});
                for (int fd : fds_) polled.push_back({fd, POLLIN, 0});
            }
            // The 20 ms limit lets the loop notice stop_ and paused_ even when there is no
            // traffic.
            poll(polled.data(), polled.size(), 20);
            // Asked again after the wait: a pause may have come during poll, and what became
            // readable meanwhile must not be passed on.
            if (paused_) continue;
            for (const pollfd& p : polled) {
                if (!(p.revents & (POLLIN | POLLHUP))) continue;
                if (p.fd == listener_) {
                    const int client = accept(listener_, nullptr, nullptr);
                    const int up = client >= 0 ? connectUpstream() : -1;
                    if (up >= 0) {
                        // Pushed together and in this order, so a client always has an even index
                        // and its server connection the odd one after it.
                        fds_.push_back(client);
                        fds_.push_back(up);
                    } else if (client >= 0) {
                        // With no server behind it the client gets a closed connection at once
                        // instead of waiting for an answer.
                        close(client);
                    }
                    break;  // fds_ changed
                }
                size_t k = 0;
                while (fds_[k] != p.fd) ++k;
                char buf[16384];
                const ssize_t n = read(p.fd, buf, sizeof buf);
                // Flipping the lowest bit of the index gives the other end of the pair: 0 and 1
                // belong together, as do 2 and 3.
                if (n > 0) (void)!write(fds_[k ^ 1], buf, static_cast<size_t>(n));
            }
        }
    }

    std::string host_;
    int upstreamPort_, port_ = 0, listener_ = -1;
    std::vector<int> fds_;  // client, server, client, server, ...
    // Set by the test's thread and read by the relay's, hence atomic.
    std::atomic<bool> stop_{false}, paused_{false};
    std::thread thread_;
};

// Also the cancel request then finds no one to answer it: the caller still
// gets its error in time.
TEST_F(PgDriverTest, AHostThatGoesSilentAltogetherFailsTheCallInTime) {
    ConnectParams p = ParamsFor(*cat_);
    const auto colon = p.server.rfind(':');
    ASSERT_NE(colon, std::string::npos) << p.server;
    // The server value is taken as host:port and split at its last colon.
    PausingRelay relay(p.server.substr(0, colon), std::stoi(p.server.substr(colon + 1)));
    ASSERT_GT(relay.port(), 0);
    p.server = "127.0.0.1:" + std::to_string(relay.port());
    p.commandTimeout = 1;
    auto d = OpenPostgres(p);
    // Shows that the relay passes data both ways, so the failure after the pause comes from the
    // silence and not from a broken relay.
    EXPECT_EQ(Scalar(*d, "SELECT 3"), Variant::I4(3));
    relay.pause();
    const auto [e, inTime] = FailureWithin(kOneSecondInTime, [&] { d->exec("SELECT 1", {}); });
    EXPECT_TRUE(inTime);
    EXPECT_EQ(e.Error(), hr::Timeout) << e.Description();
    EXPECT_FALSE(d->alive());
}

// CommandTimeout 0, which the longest statements ask for, is a long deadline
// and no endless wait: the server's and so the client's.
TEST_F(PgDriverTest, CommandTimeoutZeroIsALongDeadline) {
    auto c = Connection::Create();
    c->SetCommandTimeout(0);
    c->Open(cat_->connectionString());
    // Asks the server for the limit really in force, which the CommandTimeout property does not
    // show.
    auto timeout = [&] {
        auto rs = Recordset::Create();
        rs->Open("SELECT current_setting('statement_timeout')", c);
        Variant v = rs->Fields(0).Value();
        rs->Close();
        return v;
    };
    // The server writes 3600 seconds as 1h, so the texts expected below hold only for this value.
    static_assert(kLongCommandTimeout == 3600);
    EXPECT_EQ(timeout(), Variant::Str("1h"));
    // The property still gives the caller's 0; the hour is used only for the session.
    EXPECT_EQ(c->CommandTimeout(), 0);
    c->SetCommandTimeout(5);
    EXPECT_EQ(timeout(), Variant::Str("5s"));
    c->SetCommandTimeout(0);
    EXPECT_EQ(timeout(), Variant::Str("1h"));
    // A session taken again from the pool keeps the long deadline.
    c->Close();
    c->Open(cat_->connectionString());
    EXPECT_EQ(timeout(), Variant::Str("1h"));
    c->Close();
}

TEST_F(PgDriverTest, AFrozenBackendLeavesTheConnectionUsableAfterAReconnect) {
    auto c = Connection::Create();
    c->SetCommandTimeout(1);
    c->Open(cat_->connectionString());
    auto value = [&](const std::string& sql) {
        auto rs = Recordset::Create();
        rs->Open(sql, c);
        Variant v = rs->Fields(0).Value();
        rs->Close();
        return v;
    };
    // The pid comes from the session that c itself holds, and its recordset is closed again before
    // the process is stopped.
    FrozenBackend frozen(value("SELECT pg_backend_pid()").AsI4());
    ASSERT_TRUE(frozen.frozen()) << std::strerror(errno);
    const auto [e, inTime] = FailureWithin(kOneSecondInTime, [&] { value("SELECT 1"); });
    EXPECT_TRUE(inTime);
    EXPECT_EQ(e.Error(), hr::Timeout);
    frozen.thaw();
    // The timed-out session is given up, so c needs a new one. Opening with the same string must
    // not bring the old one back from the pool.
    c->Close();
    c->Open(cat_->connectionString());
    EXPECT_EQ(value("SELECT 8"), Variant::I4(8));
    c->Close();
}

TEST_F(PgDriverTest, AServerThatAcceptsButNeverAnswersFailsTheConnectInTime) {
    // A listening socket nobody reads: the kernel completes the handshake, no
    // server ever speaks.
    int port = 0;
    const int s = LoopbackSocket(true, &port);
    ASSERT_GE(s, 0);
    ConnectParams p = ParamsFor(*cat_);
    p.server = "127.0.0.1:" + std::to_string(port);
    // With the 10 seconds that ParamsFor sets, the attempt could outlast the six seconds allowed
    // below.
    p.connectTimeout = 1;
    const auto [e, inTime] = FailureWithin(kOneSecondInTime, [&] { OpenPostgres(p); });
    EXPECT_TRUE(inTime);
    EXPECT_EQ(e.Kind(), ErrorKind::ConnectFailure);
    EXPECT_EQ(e.Description().find(p.password), std::string::npos);
    // Closing the socket before the attempt would turn the silent server into a refused
    // connection.
    close(s);
}

TEST_F(PgDriverTest, BatchGivesTheCountOfItsLastStatement) {
    // The insert touches three rows, but the update after it changes only ids 2 and 3, and its
    // count is the one returned.
    EXPECT_EQ(db_->execBatch("CREATE TABLE b (id integer); INSERT INTO b VALUES (1), (2), (3);"
                             " UPDATE b SET id = id + 10 WHERE id > 1"),
              2);
    // A statement that changes no rows counts as 0.
    EXPECT_EQ(db_->execBatch("CREATE INDEX b_id ON b (id)"), 0);
    EXPECT_EQ(db_->exec("DELETE FROM b", {}).affected, 3);
    // A COPY would leave the session waiting for data; it is refused and the session stays usable.
    for (const char* sql : {"COPY b TO STDOUT", "COPY b FROM STDIN"})
        EXPECT_EQ(Failure([&] { db_->execBatch(sql); }).Error(), hr::NotSupported) << sql;
    EXPECT_EQ(Scalar(*db_, "SELECT count(*) FROM b"), Variant::I4(0));
    EXPECT_TRUE(db_->alive());
    EXPECT_EQ(db_->engine(), Engine::Postgres);
    EXPECT_EQ(db_->catalog(), cat_->name());
}

}  // namespace
