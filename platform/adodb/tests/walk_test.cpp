// Forward-only server cursors read their rows as they are walked; what the
// caller sees must be what a cursor holding the whole result gives.
#include <gtest/gtest.h>

#include <chrono>

#include "adodb/adodb.h"
#include "fixture.h"

using namespace adodb;
using adodb_test::CodeOf;
using adodb_test::EngineTest;
using adodb_test::Pattern;

namespace {

using Result = std::vector<std::vector<Variant>>;

class Walks : public EngineTest {
protected:
    // Result 1..n; every third one has NULLs, every fifth a BLOB of a few kilobytes.
    ConnectionPtr Table(int n) {
        auto c = Connect();
        c->Execute("CREATE TABLE Walk (id INTEGER NOT NULL PRIMARY KEY, n SMALLINT, flag BIT, name VARCHAR(40), "
                   "d DATETIME, data BLOB)");
        c->BeginTrans();
        for (int i = 1; i <= n; ++i) {
            const bool nulls = i % 3 == 0;
            c->Execute("INSERT INTO Walk (id, n, flag, name, d, data) VALUES (?, ?, ?, ?, ?, ?)",
                       {i, nulls ? Variant::Null() : Variant::I2(static_cast<int16_t>(i % 100)),
                        Variant::Bool(i % 2 == 0), nulls ? Variant::Null() : Variant::Str("行" + std::to_string(i)),
                        win::DateTime{2006, 3, 1 + i % 28, 10, 0, 0, 0},
                        i % 5 == 0 ? Variant::Blob(Pattern(4096 + static_cast<size_t>(i), static_cast<unsigned>(i)))
                                   : Variant::Null()});
        }
        c->CommitTrans();
        return c;
    }

    // Every row of a forward-only server cursor, with each field's type.
    static Result Walked(const ConnectionPtr& c, const std::string& sql, std::vector<VarType>* types = nullptr) {
        auto rs = Recordset::Create();
        rs->Open(sql, c, adOpenForwardOnly, adLockReadOnly);
        EXPECT_EQ(rs->RecordCount(), -1);
        if (types) {
            types->clear();
            for (long i = 0; i < rs->FieldCount(); ++i) types->push_back(rs->Fields(i).Type());
        }
        Result out;
        for (; !rs->adoEOF(); rs->MoveNext()) {
            std::vector<Variant> row;
            for (long i = 0; i < rs->FieldCount(); ++i) row.push_back(rs->Fields(i).Value());
            out.push_back(std::move(row));
        }
        rs->Close();
        return out;
    }

    // The same through a client cursor, which holds the whole result.
    Result Whole(const ConnectionPtr& c, const std::string& sql, std::vector<VarType>* types = nullptr) {
        auto rs = Recordset::Create();
        rs->SetCursorLocation(adUseClient);
        rs->Open(sql, c, adOpenForwardOnly, adLockReadOnly);
        if (types) {
            types->clear();
            for (long i = 0; i < rs->FieldCount(); ++i) types->push_back(rs->Fields(i).Type());
        }
        rs->Close();
        return EngineTest::Rows(c, sql);
    }

    static std::vector<int> Ids(const Result& rows) {
        std::vector<int> ids;
        for (const auto& r : rows) ids.push_back(r.at(0).AsI4());
        return ids;
    }
};

}  // namespace

TEST_P(Walks, AWalkGivesTheRowsAndValuesOfTheWholeResult) {
    auto c = Table(300);
    const char* shapes[] = {
        "SELECT * FROM Walk WHERE id < 0",                          // empty
        "SELECT id, name, data FROM Walk WHERE id = 5",             // one row, with a BLOB
        "SELECT * FROM Walk ORDER BY id",                           // many rows, NULLs and BLOBs
        "SELECT id, n, flag FROM Walk WHERE id % 3 = 0 ORDER BY id",  // NULLs in smallint, bits
        "SELECT COUNT(*) AS k, MAX(d) AS last FROM Walk",           // expressions
        "SELECT id, ISNULL(name, 'none') AS name FROM Walk WHERE id <= 7 ORDER BY id",
    };
    for (const char* sql : shapes) {
        std::vector<VarType> walked, whole;
        const Result a = Walked(c, sql, &walked);
        const Result b = Whole(c, sql, &whole);
        EXPECT_EQ(a, b) << sql;
        EXPECT_EQ(walked, whole) << sql;
    }
    EXPECT_EQ(Walked(c, "SELECT * FROM Walk ORDER BY id").size(), 300u);
}

TEST_P(Walks, TheConnectionServesOtherStatementsDuringAndAfterAWalk) {
    auto c = Table(40);
    const std::string all = "SELECT id, name, data FROM Walk ORDER BY id";
    const Result expected = Whole(c, all);

    // Closed early: the connection goes on at once, in and out of a transaction.
    {
        auto rs = Recordset::Create();
        rs->Open(all, c);
        rs->MoveNext();
        rs->Close();
        EXPECT_EQ(c->Execute("UPDATE Walk SET name = 'x' WHERE id = 40"), 1);
        c->BeginTrans();
        EXPECT_EQ(Walked(c, "SELECT id FROM Walk WHERE id <= 2 ORDER BY id").size(), 2u);
        c->RollbackTrans();
        c->Execute("UPDATE Walk SET name = ? WHERE id = 40", {expected[39][1]});
    }
    // A recordset dropped mid-walk without Close.
    {
        auto rs = Recordset::Create();
        rs->Open(all, c);
        rs->MoveNext();
    }
    EXPECT_EQ(Walked(c, all), expected);

    // Statements of the same connection in the middle of a walk: the walk
    // still gives every row as it was when it began.
    auto rs = Recordset::Create();
    rs->Open(all, c);
    Result walked;
    for (int k = 0; !rs->adoEOF(); rs->MoveNext(), ++k) {
        walked.push_back({rs->Fields(0L).Value(), rs->Fields(1L).Value(), rs->Fields(2L).Value()});
        if (k == 3) {
            c->Execute("DELETE FROM Walk WHERE id > 30");
            auto inner = Recordset::Create();
            inner->Open("SELECT COUNT(*) FROM Walk", c);
            EXPECT_EQ(inner->Fields(0L).Value().AsI4(), 30);
        }
        if (k == 10) {
            c->BeginTrans();
            c->Execute("INSERT INTO Walk (id, name) VALUES (1000, 'late')");
            c->CommitTrans();
        }
    }
    rs->Close();
    EXPECT_EQ(walked, expected);
    EXPECT_EQ(Ids(Walked(c, "SELECT id FROM Walk WHERE id > 29 ORDER BY id")), (std::vector<int>{30, 1000}));

    // A walk the connection's close interrupts keeps its rows.
    auto d = Connect();
    auto kept = Recordset::Create();
    kept->Open("SELECT id FROM Walk WHERE id <= 3 ORDER BY id", d);
    d->Close();
    std::vector<int> ids;
    for (; !kept->adoEOF(); kept->MoveNext()) ids.push_back(kept->Fields(0L).Value().AsI4());
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3}));
}

TEST_P(Walks, NavigationAndFailuresOfAWalk) {
    auto c = Table(12);
    auto rs = Recordset::Create();
    rs->Open("SELECT id FROM Walk ORDER BY id", c);
    EXPECT_TRUE(!rs->adoBOF() && !rs->adoEOF());
    rs->MoveFirst();  // still on the first row
    EXPECT_EQ(rs->Fields(0L).Value(), Variant::I4(1));
    for (int i = 0; i < 4; ++i) rs->MoveNext();
    EXPECT_EQ(rs->Fields(0L).Value(), Variant::I4(5));
    rs->MoveFirst();  // read again from the start
    EXPECT_EQ(rs->Fields(0L).Value(), Variant::I4(1));
    rs->MoveLast();
    EXPECT_EQ(rs->Fields(0L).Value(), Variant::I4(12));
    rs->MoveNext();
    EXPECT_TRUE(rs->adoEOF());
    EXPECT_FALSE(rs->adoBOF());
    EXPECT_EQ(CodeOf([&] { rs->MoveNext(); }), hr::NoCurrentRecord);
    rs->MoveLast();
    EXPECT_EQ(rs->Fields(0L).Value(), Variant::I4(12));
    rs->Close();

    auto none = Recordset::Create();
    none->Open("SELECT id FROM Walk WHERE id < 0", c);
    EXPECT_TRUE(none->adoEOF() && none->adoBOF());
    EXPECT_EQ(CodeOf([&] { none->MoveFirst(); }), hr::NoCurrentRecord);
    EXPECT_EQ(CodeOf([&] { none->MoveLast(); }), hr::NoCurrentRecord);
    none->Close();

    // A statement that fails at its first row leaves the recordset closed.
    auto bad = Recordset::Create();
    EXPECT_NE(CodeOf([&] { bad->Open("SELECT id FROM NoSuchTable", c); }), 0);
    EXPECT_EQ(bad->State(), adStateClosed);
    EXPECT_EQ(Walked(c, "SELECT id FROM Walk WHERE id = 2").size(), 1u);
}

// The command timeout bounds a walk whole, the caller's time between rows
// included, whether the engine still makes the rows or made them all ahead;
// the session stays usable after it.
TEST_P(Walks, TheCommandTimeoutBoundsTheWholeWalk) {
    using Clock = std::chrono::steady_clock;
    // Quick rows: a few, or more than the socket buffers hold, so the server
    // is still sending when the walk's time is up.
    const std::string rows = "WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r WHERE x < ?) ";
    const std::string few = rows + "SELECT x FROM r";
    const std::string wide = rows + "SELECT x, '" + std::string(200, 'w') + "' AS w FROM r";
    struct Case {
        std::string sql;
        int count;
        bool sameConnection;  // the rest is read for another statement of the connection
    } cases[] = {{few, 20, false}, {wide, 100000, false}, {few, 20, true}, {wide, 100000, true}};

    struct Walk {
        ConnectionPtr c;
        RecordsetPtr rs;
    };
    std::vector<Walk> walks;
    for (const Case& k : cases) {
        Walk w{Connect(), Recordset::Create()};
        w.c->SetCommandTimeout(1);
        w.rs->Open(k.sql, w.c, adOpenForwardOnly, adLockReadOnly, adCmdText, {k.count});
        ASSERT_EQ(w.rs->Fields(0L).Value().AsI4(), 1);
        walks.push_back(std::move(w));
    }
    // Work of another connection between the rows until every walk's second
    // has passed: under load the work takes longer, which changes nothing.
    auto other = Connect();
    const auto after = Clock::now() + std::chrono::milliseconds(1100);
    for (int n = 1; Clock::now() < after; ++n)
        ASSERT_EQ(Scalar(other, rows + "SELECT COUNT(*) FROM r", {20000}).AsI4(), 20000) << n;

    for (size_t i = 0; i < walks.size(); ++i) {
        Walk& w = walks[i];
        SCOPED_TRACE(i);
        if (cases[i].sameConnection) {
            EXPECT_EQ(Scalar(w.c, "SELECT 7").AsI4(), 7);
        }
        const ComError e = Failure([&] {
            for (int k = 0; k < 3 && !w.rs->adoEOF(); ++k) w.rs->MoveNext();
        });
        EXPECT_EQ(e.Error(), hr::Timeout) << e.Description();
        EXPECT_EQ(e.Cause(), FailureCause::None) << e.Description();
        EXPECT_EQ(Scalar(w.c, "SELECT 8").AsI4(), 8);
    }
}

ZT_INSTANTIATE_ENGINES(Walks);
