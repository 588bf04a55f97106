// The same statements on both engines give the same values.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

#include "adodb/adodb.h"
#include "adodb/sql.h"
#include "fixture.h"

using namespace adodb;
using adodb_test::CodeOf;
using adodb_test::EngineTest;

namespace {

// Each TEST_P body runs once per parameter value, and engine() tells which engine the current run
// is on. The expected values are written once, so a test passes only if both engines agree with
// the same literal, not merely with each other.
class Engines : public EngineTest {
protected:
    // A small table written through the stand-in, so the portable DDL is rewritten.
    ConnectionPtr Sample() {
        // The three rows are the baseline for exact counts and values in most tests below, so a
        // change here moves many expectations. Date order differs from id order on purpose of the
        // checks: row 3 is the earliest and row 2 the latest, which lets ORDER BY d and max(d) be
        // told apart from ordering by id.
        auto c = Connect();
        c->Execute(
            "CREATE TABLE Sample (id INTEGER NOT NULL PRIMARY KEY, qty INTEGER, n SMALLINT, flag BIT, "
            "w FLOAT, fee NUMERIC(10,2), d DATETIME, name VARCHAR(50), data BLOB)");
        const char* insert =
            "INSERT INTO Sample (id, qty, n, flag, w, fee, d, name, data) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";
        // The full row: no column is NULL. The quantity 70000 does not fit in 16 bits, so a column
        // narrowed to a smallint would show up.
        c->Execute(insert, {1, 70000, Variant::I2(5), Variant::Bool(true), 2.5, Variant::Dec({"12.50"}),
                            win::DateTime{2006, 3, 7, 14, 5, 9, 0}, "ABC", Variant::Blob({1, 2, 3})});
        // The sparse row: qty, n, w, fee and data are NULL, which feeds the ISNULL and NULL cases.
        c->Execute(insert, {2, Variant::Null(), Variant::Null(), Variant::Bool(false), Variant::Null(),
                            Variant::Null(), win::DateTime{2006, 3, 9, 8, 0, 0, 0}, "张三", Variant::Null()});
        // The last second of a year, so day counts and date texts taken from this row would expose
        // a shift over midnight.
        c->Execute(insert, {3, 7, Variant::I2(7), Variant::Bool(false), 0.5, Variant::Dec({"0.25"}),
                            win::DateTime{2005, 12, 31, 23, 59, 59, 0}, "阿", Variant::Null()});
        return c;
    }

    // Gives the first column of each row in result order, with NULLs kept as entries. Row order
    // matters to callers that compare against a vector, so their SQL needs an ORDER BY.
    std::vector<Variant> Column(const ConnectionPtr& c, const std::string& sql, const Params& p = {}) {
        std::vector<Variant> out;
        for (auto& row : Rows(c, sql, p)) out.push_back(row.at(0));
        return out;
    }
};

// One row of the statement table. The SQL is a function of the engine because the sql:: helpers
// are told which engine to write their expression for; the parameters and the expected value are
// the same for both.
struct Statement {
    const char* what;
    std::function<std::string(Engine)> sql;
    Params params;
    Variant expected;
};

// Wraps SQL that is the same text for both engines. The lambda keeps only the pointer, so the text
// must outlive the Statement; string literals do.
std::function<std::string(Engine)> Fixed(const char* s) {
    return [s](Engine) { return std::string(s); };
}

}  // namespace

TEST_P(Engines, StatementsGiveTheSameValues) {
    auto c = Sample();
    using win::DateTime;
    // The cases only read, so they can share one connection and run in any order. Some
    // expectations follow from the sample rows: the subquery ordered by d picks row 3, AddDays
    // with -7 goes from 7 March to 28 February and keeps 14:05:09, and DateOnly cuts the bound
    // 23:00 back to midnight, so row 1 at 14:05 counts as well as row 2. The sum skips the NULL
    // quantity: 70000 + 7 = 70007. The vt hints in SQL comments go with expression columns, which
    // have no declared type to go by.
    const Statement cases[] = {
        {"brackets", Fixed("SELECT [Name] FROM [SAMPLE] WHERE [ID] = 1"), {}, Variant::Str("ABC")},
        {"ISNULL", Fixed("SELECT ISNULL(qty, -1) FROM Sample WHERE id = 2"), {}, Variant::I4(-1)},
        {"TOP 1", Fixed("SELECT TOP 1 id FROM Sample ORDER BY id DESC"), {}, Variant::I4(3)},
        {"TOP in a subquery",
         Fixed("SELECT name FROM Sample WHERE id = (SELECT TOP 1 id FROM Sample ORDER BY d)"), {},
         Variant::Str("阿")},
        {"N'' literal", Fixed("SELECT id FROM Sample WHERE name = N'张三'"), {}, Variant::I4(2)},
        {"text equality ignores case", Fixed("SELECT id FROM Sample WHERE name = 'abc'"), {}, Variant::I4(1)},
        {"bound text ignores case", Fixed("SELECT id FROM Sample WHERE name = ?"), {"abc"}, Variant::I4(1)},
        {"LIKE ignores case", Fixed("SELECT id FROM Sample WHERE name LIKE ?"), {"ab%"}, Variant::I4(1)},
        {"CiEquals ignores trailing blanks",
         [](Engine e) { return "SELECT id FROM Sample WHERE " + sql::CiEquals(e, "rtrim(name)", "?"); },
         {"abc  "}, Variant::I4(1)},
        {"DateText 102", [](Engine e) { return "SELECT " + sql::DateText(e, "d", 102) + " FROM Sample WHERE id = 1"; },
         {}, Variant::Str("2006.03.07")},
        {"DateText 112", [](Engine e) { return "SELECT " + sql::DateText(e, "d", 112) + " FROM Sample WHERE id = 1"; },
         {}, Variant::Str("20060307")},
        {"DateText 120", [](Engine e) { return "SELECT " + sql::DateText(e, "d", 120) + " FROM Sample WHERE id = 1"; },
         {}, Variant::Str("2006-03-07 14:05:09")},
        {"DateText 23", [](Engine e) { return "SELECT " + sql::DateText(e, "d", 23) + " FROM Sample WHERE id = 3"; },
         {}, Variant::Str("2005-12-31")},
        {"DateText of a bound date",
         [](Engine e) { return "SELECT " + sql::DateText(e, "?", 120); }, {DateTime{2004, 3, 5, 8, 9, 10, 0}},
         Variant::Str("2004-03-05 08:09:10")},
        {"DaysBetween calendar dates",
         [](Engine e) { return "SELECT " + sql::DaysBetween(e, "?", "d") + " FROM Sample WHERE id = 1"; },
         {DateTime{2006, 3, 5, 23, 59, 0, 0}}, Variant::I4(2)},
        {"DaysBetween over a year end",
         [](Engine e) {
             // Counts calendar dates, not elapsed time. From 31 December 23:59:59 to 7 March
             // 14:05:09 is under 66 full days, but the dates are 31 + 28 + 7 = 66 apart.
             return "SELECT " + sql::DaysBetween(e, "(SELECT d FROM Sample WHERE id = 3)", "d") +
                    " FROM Sample WHERE id = 1";
         },
         {}, Variant::I4(66)},
        {"AddDays", [](Engine e) { return "SELECT " + sql::AddDays(e, "d", "?") + " FROM Sample WHERE id = 1"; },
         {-7}, Variant::Date({2006, 2, 28, 14, 5, 9, 0})},
        {"DateOnly", [](Engine e) { return "SELECT " + sql::DateOnly(e, "d") + " FROM Sample WHERE id = 1"; },
         {}, Variant::Date({2006, 3, 7})},
        {"DateOnly compares with dates",
         [](Engine e) { return "SELECT count(*) FROM Sample WHERE d >= " + sql::DateOnly(e, "?"); },
         {DateTime{2006, 3, 7, 23, 0, 0, 0}}, Variant::I4(2)},
        {"Concat", [](Engine e) { return "SELECT " + sql::Concat(e, {"name", "'-'", "id"}) + " FROM Sample WHERE id = 1"; },
         {}, Variant::Str("ABC-1")},
        {"AsText", [](Engine e) { return "SELECT " + sql::AsText(e, "qty") + " FROM Sample WHERE id = 1"; },
         {}, Variant::Str("70000")},
        // declared columns
        {"INTEGER", Fixed("SELECT qty FROM Sample WHERE id = 1"), {}, Variant::I4(70000)},
        {"SMALLINT", Fixed("SELECT n FROM Sample WHERE id = 1"), {}, Variant::I2(5)},
        {"BIT true", Fixed("SELECT flag FROM Sample WHERE id = 1"), {}, Variant::Bool(true)},
        {"BIT false", Fixed("SELECT flag FROM Sample WHERE id = 2"), {}, Variant::Bool(false)},
        {"BIT compared with 1", Fixed("SELECT id FROM Sample WHERE flag = 1"), {}, Variant::I4(1)},
        {"FLOAT", Fixed("SELECT w FROM Sample WHERE id = 1"), {}, Variant::R8(2.5)},
        {"NUMERIC(10,2)", Fixed("SELECT fee FROM Sample WHERE id = 1"), {}, Variant::Dec({"12.50"})},
        {"DATETIME", Fixed("SELECT d FROM Sample WHERE id = 1"), {}, Variant::Date({2006, 3, 7, 14, 5, 9, 0})},
        {"VARCHAR", Fixed("SELECT name FROM Sample WHERE id = 2"), {}, Variant::Str("张三")},
        {"BLOB", Fixed("SELECT data FROM Sample WHERE id = 1"), {}, Variant::Blob({1, 2, 3})},
        {"NULL", Fixed("SELECT w FROM Sample WHERE id = 2"), {}, Variant::Null()},
        {"NULL blob", Fixed("SELECT data FROM Sample WHERE id = 3"), {}, Variant::Null()},
        // expression columns
        {"max of a date with hint", Fixed("SELECT max(d) /*vt:date*/ FROM Sample"), {},
         Variant::Date({2006, 3, 9, 8, 0, 0, 0})},
        {"ISNULL of a smallint with hint", Fixed("SELECT ISNULL(n, 0) /*vt:i2*/ FROM Sample WHERE id = 2"), {},
         Variant::I2(0)},
        {"count", Fixed("SELECT count(*) FROM Sample"), {}, Variant::I4(3)},
        {"max(id)+1", Fixed("SELECT ISNULL(max(id), 0) + 1 FROM Sample"), {}, Variant::I4(4)},
        {"sum of integers", Fixed("SELECT sum(qty) FROM Sample"), {}, Variant::I4(70007)},
        {"bound date compares", Fixed("SELECT id FROM Sample WHERE d = ?"), {DateTime{2006, 3, 9, 8, 0, 0, 0}},
         Variant::I4(2)},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        std::string sql = k.sql(engine());
        // Caught inside the loop, so a statement that one engine rejects is recorded as a failure
        // and the remaining cases still run.
        try {
            Variant v = Scalar(c, sql, k.params);
            // The type tag is printed because two values can look alike and differ only in type.
            // AsStr and AsDec return empty values for other storage, so both can be streamed
            // whatever came back.
            EXPECT_EQ(v, k.expected) << sql << "\n got vt " << v.vt() << " '" << v.AsStr() << v.AsDec().text << "'";
        } catch (const ComError& e) {
            ADD_FAILURE() << sql << ": " << e.Description();
        }
    }
}

TEST_P(Engines, GbkOrderSortsHanziByReading) {
    auto c = Sample();
    // Adds a hanzi whose reading, wang, falls between a and zhang, and a lower-case Latin name.
    c->Execute("INSERT INTO Sample (id, name) VALUES (4, ?), (5, ?)", {"王", "b"});
    auto names = Column(c, "SELECT name FROM Sample ORDER BY " + sql::GbkOrder(engine(), "name"));
    // Latin names come first, then the hanzi by reading: a, wang, zhang. Plain code point order
    // would give the hanzi exactly reversed, since 张 is U+5F20, 王 U+738B and 阿 U+963F, so this
    // list cannot come out by accident.
    std::vector<Variant> want = {Variant::Str("ABC"), Variant::Str("b"), Variant::Str("阿"),
                                 Variant::Str("王"), Variant::Str("张三")};
    EXPECT_EQ(names, want);
}

TEST_P(Engines, GetdateIsTheServersTimeNow) {
    auto c = Sample();
    // OLE dates count in days, so 60.0 / 86400 allows one minute between the server's clock and
    // this machine's. The tag is tested first because AsDate would return a default date for a
    // value of another type.
    auto near = [](const Variant& v) {
        return v.vt() == VT_DATE && std::fabs(v.AsDate().ToOle() - win::DateTime::Now().ToOle()) < 60.0 / 86400;
    };
    // A bare expression, an aliased one beside a table and a stored value are checked apart, as
    // the date type has to survive each of these routes.
    Variant bare = Scalar(c, "SELECT GETDATE()");
    EXPECT_TRUE(near(bare)) << bare.vt();
    Variant aliased = Scalar(c, "SELECT GETDATE() AS now FROM Sample WHERE id = 1");
    EXPECT_TRUE(near(aliased));
    c->Execute("UPDATE Sample SET d = GETDATE() WHERE id = 2");
    EXPECT_TRUE(near(Scalar(c, "SELECT d FROM Sample WHERE id = 2")));
    // A DEFAULT of GETDATE() in a table definition.
    c->Execute("CREATE TABLE Logged (id INTEGER, at DATETIME DEFAULT GETDATE())");
    // Leaves the at column out, so the value read back can only come from the DEFAULT.
    c->Execute("INSERT INTO Logged (id) VALUES (1)");
    EXPECT_TRUE(near(Scalar(c, "SELECT at FROM Logged")));
}

TEST_P(Engines, ListTablesNamesTheUserTables) {
    auto c = Sample();
    c->Execute("CREATE TABLE DrFiles (id INTEGER)");
    std::set<std::string> names;
    for (auto& v : Column(c, sql::ListTables(engine()))) names.insert(v.AsStr());
    // The names are expected in lower case although the tables were created as Sample and DrFiles.
    // Comparing whole sets ignores order but fails if a system table is listed too.
    EXPECT_EQ(names, (std::set<std::string>{"sample", "drfiles"}));
}

TEST_P(Engines, RecordCountPerCursorKind) {
    auto c = Sample();
    struct Case {
        long location, cursor;
        long count;
    } cases[] = {
        {adUseClient, adOpenForwardOnly, 3}, {adUseClient, adOpenDynamic, 3},
        {adUseServer, adOpenKeyset, 3},      {adUseServer, adOpenStatic, 3},
        {adUseServer, adOpenForwardOnly, -1}, {adUseServer, adOpenDynamic, -1},
    };
    // A client cursor knows its count whatever cursor type is asked for, and so do server keyset
    // and static cursors. Server forward-only and dynamic cursors report -1, meaning the count is
    // not known, so callers must not take it for an empty set.
    for (const auto& k : cases) {
        auto rs = Recordset::Create();
        rs->SetCursorLocation(k.location);
        rs->Open("SELECT id FROM Sample ORDER BY id", c, k.cursor, adLockReadOnly);
        EXPECT_EQ(rs->RecordCount(), k.count) << k.location << "/" << k.cursor;
        EXPECT_EQ(rs->Fields("id").Value(), Variant::I4(1));  // still on the first row
    }
    // With no rows the client cursor reports 0, not -1, and stands at both ends at once.
    auto empty = Recordset::Create();
    empty->SetCursorLocation(adUseClient);
    empty->Open("SELECT id FROM Sample WHERE id < 0", c);
    EXPECT_EQ(empty->RecordCount(), 0);
    EXPECT_TRUE(empty->adoEOF());
    EXPECT_TRUE(empty->adoBOF());
}

TEST_P(Engines, RecordsetNavigationAndFields) {
    auto c = Sample();
    auto rs = Recordset::Create();
    // One recordset is taken through the whole sequence below, so each step depends on where the
    // one before left the cursor.
    rs->Open("SELECT id, name AS Label FROM Sample ORDER BY id", c, adOpenDynamic, adLockReadOnly);
    EXPECT_EQ(rs->State(), adStateOpen);
    EXPECT_EQ(rs->FieldCount(), 2);
    EXPECT_EQ(rs->Fields("LABEL").Value(), Variant::Str("ABC"));
    // Lookup ignores case, but the reported name is lower case although the alias was written
    // Label.
    EXPECT_EQ(rs->Fields("label").Name(), "label");
    EXPECT_EQ(rs->Fields(1L).Value(), Variant::Str("ABC"));
    EXPECT_EQ(CodeOf([&] { rs->Fields("nosuch"); }), hr::ItemNotFound);
    // Ordinals start at zero: with two columns 0 and 1 are valid, and 2 and -1 are refused like an
    // unknown name.
    EXPECT_EQ(CodeOf([&] { rs->Fields(2L); }), hr::ItemNotFound);
    EXPECT_EQ(CodeOf([&] { rs->Fields(-1L); }), hr::ItemNotFound);

    std::vector<int> ids;
    // Ends one step past the last row. There is no current record there, so reading a value or
    // moving on again fails, yet the cursor can still be brought back.
    for (; !rs->adoEOF(); rs->MoveNext()) ids.push_back(rs->Fields("id").Value().AsI4());
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(CodeOf([&] { rs->Fields("id").Value(); }), hr::NoCurrentRecord);
    EXPECT_EQ(CodeOf([&] { rs->MoveNext(); }), hr::NoCurrentRecord);
    rs->MoveLast();
    EXPECT_EQ(rs->Fields("id").Value(), Variant::I4(3));
    rs->MovePrevious();
    EXPECT_EQ(rs->Fields("id").Value(), Variant::I4(2));
    // From the first row one step back reaches BOF. Another step back is an error, while a step
    // forward lands on row 1 again, not on row 2.
    rs->MoveFirst();
    rs->MovePrevious();
    EXPECT_TRUE(rs->adoBOF());
    EXPECT_EQ(CodeOf([&] { rs->Fields("id").Value(); }), hr::NoCurrentRecord);
    EXPECT_EQ(CodeOf([&] { rs->MovePrevious(); }), hr::NoCurrentRecord);
    rs->MoveNext();
    EXPECT_EQ(rs->Fields("id").Value(), Variant::I4(1));

    // Opening an open recordset is refused and must leave it open, or the Close that follows would
    // fail.
    EXPECT_EQ(CodeOf([&] { rs->Open("SELECT 1", c); }), hr::ObjectOpen);
    rs->Close();
    EXPECT_EQ(rs->State(), adStateClosed);
    // Once closed, these members raise ObjectClosed, a second Close included; State is the one
    // that can still be asked.
    EXPECT_EQ(CodeOf([&] { rs->adoEOF(); }), hr::ObjectClosed);
    EXPECT_EQ(CodeOf([&] { rs->MoveNext(); }), hr::ObjectClosed);
    EXPECT_EQ(CodeOf([&] { rs->RecordCount(); }), hr::ObjectClosed);
    EXPECT_EQ(CodeOf([&] { rs->Fields("id"); }), hr::ObjectClosed);
    EXPECT_EQ(CodeOf([&] { rs->Close(); }), hr::ObjectClosed);

    // Forward-only server cursors do not go back; an empty set has no first row.
    auto fwd = Recordset::Create();
    fwd->Open("SELECT id FROM Sample", c, adOpenForwardOnly, adLockReadOnly);
    EXPECT_EQ(CodeOf([&] { fwd->MovePrevious(); }), hr::NotSupported);
    auto none = Recordset::Create();
    none->Open("SELECT id FROM Sample WHERE id = 0", c, adOpenDynamic, adLockReadOnly);
    EXPECT_EQ(CodeOf([&] { none->MoveFirst(); }), hr::NoCurrentRecord);
    EXPECT_EQ(CodeOf([&] { none->Fields("id").Value(); }), hr::NoCurrentRecord);

    auto closedConn = Connection::Create();
    auto other = Recordset::Create();
    // The connection was never opened. Only some error is required here, not a particular code,
    // and the recordset must stay closed.
    EXPECT_NE(CodeOf([&] { other->Open("SELECT 1", closedConn); }), 0);
    EXPECT_EQ(other->State(), adStateClosed);
}

TEST_P(Engines, ConnectionStatesTransactionsAndBatches) {
    auto c = Sample();
    EXPECT_EQ(c->State(), adStateOpen);
    EXPECT_EQ(c->GetEngine(), engine());
    EXPECT_EQ(c->Catalog(), catalog().name());
    // A second Open on an open connection is refused, and the connection stays usable for the
    // statements that follow.
    EXPECT_EQ(CodeOf([&] { c->Open(catalog().connectionString()); }), hr::ObjectOpen);

    // Execute returns the number of rows affected; a statement that matches no row gives 0 and no
    // error.
    EXPECT_EQ(c->Execute("UPDATE Sample SET qty = qty + 1 WHERE id IN (1, 3)"), 2);
    EXPECT_EQ(c->Execute("UPDATE Sample SET qty = 0 WHERE id = 99"), 0);
    // A batch returns the count of its last statement: the inserts affect one row each and the
    // delete two, so the result is 2 and not the sum, 4.
    EXPECT_EQ(c->Execute("INSERT INTO Sample (id, name) VALUES (10, 'x'); INSERT INTO Sample (id, name) VALUES (11, 'y');"
                         "DELETE FROM Sample WHERE id >= 10"),
              2);
    // Parameters cannot go with a batch of several statements. The row count after it shows that
    // neither delete ran.
    EXPECT_EQ(CodeOf([&] { c->Execute("DELETE FROM Sample WHERE id = ?; DELETE FROM Sample WHERE id = ?", {1, 2}); }),
              hr::InvalidArgument);
    EXPECT_EQ(Scalar(c, "SELECT count(*) FROM Sample"), Variant::I4(3));

    EXPECT_EQ(CodeOf([&] { c->CommitTrans(); }), hr::NoTransaction);
    EXPECT_EQ(CodeOf([&] { c->RollbackTrans(); }), hr::NoTransaction);
    c->BeginTrans();
    EXPECT_TRUE(c->InTransaction());
    // The refused second BeginTrans leaves the first transaction open, so the rollback below still
    // has something to undo.
    EXPECT_EQ(CodeOf([&] { c->BeginTrans(); }), hr::NestedTransaction);
    c->Execute("INSERT INTO Sample (id, name) VALUES (20, 'rolled back')");
    c->RollbackTrans();
    EXPECT_FALSE(c->InTransaction());
    EXPECT_EQ(Scalar(c, "SELECT count(*) FROM Sample WHERE id = 20"), Variant::I4(0));

    // A failed statement inside a transaction fails alone.
    c->BeginTrans();
    // Id 1 is already in Sample, so the primary key refuses it. The next insert and the commit
    // then show that the transaction was not lost with the failed statement.
    EXPECT_EQ(CodeOf([&] { c->Execute("INSERT INTO Sample (id, name) VALUES (1, 'dup')"); }),
              hr::IntegrityViolation);
    c->Execute("INSERT INTO Sample (id, name) VALUES (21, 'kept')");
    c->CommitTrans();
    EXPECT_EQ(Scalar(c, "SELECT name FROM Sample WHERE id = 21"), Variant::Str("kept"));

    // Closing with an open transaction rolls it back before the session is reused.
    c->BeginTrans();
    c->Execute("INSERT INTO Sample (id, name) VALUES (22, 'lost')");
    c->Close();
    EXPECT_EQ(c->State(), adStateClosed);
    EXPECT_EQ(CodeOf([&] { c->Close(); }), hr::ObjectClosed);
    EXPECT_EQ(CodeOf([&] { c->Execute("SELECT 1"); }), hr::ObjectClosed);
    EXPECT_EQ(CodeOf([&] { c->BeginTrans(); }), hr::ObjectClosed);
    EXPECT_EQ(CodeOf([&] { c->GetEngine(); }), hr::ObjectClosed);
    // Opened after the Close above, so it may be given the same pooled session; it must start
    // without a transaction and without row 22.
    auto again = Connect();
    EXPECT_FALSE(again->InTransaction());
    EXPECT_EQ(Scalar(again, "SELECT count(*) FROM Sample WHERE id = 22"), Variant::I4(0));
}

// Text the server cannot store is refused by both engines with one answer,
// whether bound, written into a statement or into a batch; nothing of it is
// stored, and good hanzi pass.
TEST_P(Engines, BothEnginesRefuseTheSameTexts) {
    auto c = Sample();
    // The NUL string needs its explicit length of 3, as a plain literal would end at the NUL.
    // cutHanzi holds the first two bytes of a three-byte UTF-8 character. In gbkBytes, 0xD5 opens
    // a two-byte sequence but 0xC5 is no continuation byte, so it is not valid UTF-8 either.
    const std::string nul("a\0b", 3), cutHanzi = std::string("\xE5\xBC", 2), gbkBytes = "\xD5\xC5";
    struct Case {
        const char* what;
        std::string sql;
        Params params;
        bool stored;
    };
    // Each case has ids of its own, so a key violation cannot be mistaken for refused text. In the
    // batch case the valid row 57 must be missing along with 58. In the last case a text cut at
    // the NUL would still insert row 59, which the unchanged count rules out.
    const Case cases[] = {
        {"hanzi bound", "INSERT INTO Sample (id, name) VALUES (50, ?)", {"张三"}, true},
        {"hanzi in the text", "INSERT INTO Sample (id, name) VALUES (51, '张三')", {}, true},
        {"NUL bound", "INSERT INTO Sample (id, name) VALUES (52, ?)", {nul}, false},
        {"cut UTF-8 bound", "INSERT INTO Sample (id, name) VALUES (53, ?)", {cutHanzi}, false},
        {"GBK bytes bound", "INSERT INTO Sample (id, name) VALUES (54, ?)", {gbkBytes}, false},
        {"NUL in the text", "INSERT INTO Sample (id, name) VALUES (55, '" + nul + "')", {}, false},
        {"GBK bytes in the text", "INSERT INTO Sample (id, name) VALUES (56, '" + gbkBytes + "')", {}, false},
        {"GBK bytes in a batch", "INSERT INTO Sample (id, name) VALUES (57, 'x'); "
                                 "INSERT INTO Sample (id, name) VALUES (58, '" + gbkBytes + "')", {}, false},
        {"NUL after the statement", "INSERT INTO Sample (id, name) VALUES (59, 'x')" + std::string(1, '\0') +
                                        "DELETE FROM Sample", {}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Taken afresh for each case, because the stored cases leave their rows behind and raise
        // the count for those that follow.
        const long before = Scalar(c, "SELECT count(*) FROM Sample").AsI4();
        std::string error;
        try {
            c->Execute(k.sql, k.params);
        } catch (const ComError& e) {
            EXPECT_EQ(e.Error(), hr::SqlError);
            error = e.Description();
        }
        EXPECT_EQ(Scalar(c, "SELECT count(*) FROM Sample").AsI4(), before + (k.stored ? 1 : 0));
        // An rfind from position 0 is a prefix test. If refused text went through without an
        // exception, error would be empty, rfind would give npos and the check would fail.
        if (k.stored) EXPECT_EQ(error, "");
        else EXPECT_EQ(error.rfind("invalid byte sequence for encoding \"UTF8\"", 0), 0u) << error;
    }
    // The same refusal holds for a parameter of a query, not only for statements that write.
    EXPECT_EQ(CodeOf([&] { Rows(c, "SELECT count(*) FROM Sample WHERE name = ?", {nul}); }), hr::SqlError);
}

// A batch whose later statement fails leaves none of its statements applied,
// on its own and inside a caller's transaction, which goes on with its own
// earlier work kept.
TEST_P(Engines, ABatchIsAllOrNothing) {
    auto c = Sample();
    // The middle insert repeats id 1 from Sample and fails, so row 40 tests the undoing of earlier
    // work and row 41 that nothing after the failure runs.
    const std::string failing =
        "INSERT INTO Sample (id, name) VALUES (40, 'first'); INSERT INTO Sample (id, name) VALUES (1, 'dup');"
        "INSERT INTO Sample (id, name) VALUES (41, 'third')";
    EXPECT_EQ(CodeOf([&] { c->Execute(failing); }), hr::IntegrityViolation);
    // Whatever protects the batch must be ended after the failure; otherwise the connection would
    // be left inside a transaction its caller never began.
    EXPECT_FALSE(c->InTransaction());
    EXPECT_EQ(Scalar(c, "SELECT count(*) FROM Sample WHERE id >= 40"), Variant::I4(0));
    // Another session sees none of it either, and the catalog is not held.
    auto other = Connect();
    EXPECT_EQ(other->Execute("INSERT INTO Sample (id, name) VALUES (42, 'other')"), 1);

    c->BeginTrans();
    c->Execute("INSERT INTO Sample (id, name) VALUES (43, 'before')");
    // The same batch now fails inside the caller's transaction. Only its own rows may go: row 43
    // from before it stays, and the transaction remains open for the next batch.
    EXPECT_EQ(CodeOf([&] { c->Execute(failing); }), hr::IntegrityViolation);
    EXPECT_TRUE(c->InTransaction());
    EXPECT_EQ(c->Execute("INSERT INTO Sample (id, name) VALUES (44, 'after'); UPDATE Sample SET qty = 7 WHERE id = 44"), 1);
    c->CommitTrans();
    // Read through the other session, which sees only what was committed: none of the failed
    // batch, but the rows from before and after it.
    EXPECT_EQ(Scalar(other, "SELECT count(*) FROM Sample WHERE id IN (40, 41)"), Variant::I4(0));
    EXPECT_EQ(Scalar(other, "SELECT count(*) FROM Sample WHERE id IN (42, 43, 44)"), Variant::I4(3));
    EXPECT_EQ(Scalar(other, "SELECT qty FROM Sample WHERE id = 44"), Variant::I4(7));
}

// Work after a savepoint goes back alone, a failed statement after it
// fails alone, the points nest, and a kept point keeps its work.
TEST_P(Engines, SavepointsUndoTheirOwnWorkAndTheTransactionGoesOn) {
    auto c = Sample();
    EXPECT_EQ(CodeOf([&] { c->Savepoint("outside"); }), hr::NoTransaction);
    c->BeginTrans();
    // A name that is not a plain identifier is refused with InvalidArgument, and the transaction
    // goes on, as the next insert shows.
    EXPECT_EQ(CodeOf([&] { c->Savepoint("no; DROP TABLE Sample"); }), hr::InvalidArgument);
    c->Execute("INSERT INTO Sample (id, name) VALUES (30, 'before')");
    c->Savepoint("first");
    c->Execute("INSERT INTO Sample (id, name) VALUES (31, 'undone')");
    // Fails on the primary key after the savepoint was set; setting the next savepoint straight
    // afterwards shows the transaction is still usable.
    EXPECT_EQ(CodeOf([&] { c->Execute("INSERT INTO Sample (id, name) VALUES (1, 'dup')"); }),
              hr::IntegrityViolation);
    c->Savepoint("second");
    c->Execute("INSERT INTO Sample (id, name) VALUES (32, 'undone too')");
    // Goes back past "second", so rows 31 and 32 are both undone, while row 30, written before
    // "first", stays.
    c->RollbackToSavepoint("first");
    EXPECT_TRUE(c->InTransaction());
    c->Savepoint("third");
    c->Execute("INSERT INTO Sample (id, name) VALUES (33, 'kept')");
    // Releasing drops the point but keeps the work done since, so row 33 is there to be committed.
    c->ReleaseSavepoint("third");
    c->CommitTrans();
    // Of the four rows inserted only 30, before the first point, and 33, after the rollback,
    // remain.
    EXPECT_EQ(Column(c, "SELECT id FROM Sample WHERE id >= 30 ORDER BY id"),
              (std::vector<Variant>{Variant::I4(30), Variant::I4(33)}));
}

TEST_P(Engines, SessionsAreReusedFromThePool) {
    auto c = Connect();
    c->Close();
    // The counts in this test are exact, so it needs an empty pool at the start and no other
    // connection opening or closing meanwhile.
    EXPECT_EQ(PooledSessionCount(), 1u);
    c->Open(catalog().connectionString());
    EXPECT_EQ(PooledSessionCount(), 0u);  // the idle session was taken again
    {
        auto d = Connect();  // a second session while the first is in use
        EXPECT_EQ(PooledSessionCount(), 0u);
    }
    EXPECT_EQ(PooledSessionCount(), 1u);  // a connection that goes returns its session
    c->Close();
    // Both sessions are idle now: the one d gave back when it went out of scope and the one c has
    // just returned.
    EXPECT_EQ(PooledSessionCount(), 2u);
    std::vector<ConnectionPtr> many;
    // All twelve are held at once, so the two idle sessions cannot serve them and further ones
    // have to be opened. Clearing the vector gives all twelve back, more than the eight the pool
    // may keep.
    for (int i = 0; i < 12; ++i) many.push_back(Connect());
    many.clear();
    EXPECT_LE(PooledSessionCount(), 8u);
    DrainPool();
    EXPECT_EQ(PooledSessionCount(), 0u);
}

// A column one session adds or drops is what another session's next query
// names, also when that session had read the table before.
TEST_P(Engines, AnotherSessionSeesAColumnAddedOrDropped) {
    auto reader = Sample();
    auto writer = Connect();
    // Opens a new recordset on the reader's connection at each call. The condition 1 = 0 returns
    // no rows, but the fields still describe the table's current columns.
    auto names = [&] {
        auto rs = Recordset::Create();
        rs->Open("SELECT * FROM Sample WHERE 1 = 0", reader, adOpenForwardOnly, adLockReadOnly);
        std::vector<std::string> out;
        for (long i = 0; i < rs->FieldCount(); ++i) out.push_back(rs->Fields(i).Name());
        return out;
    };
    // Makes the reader use the table before it changes; without this first read, column names kept
    // from an earlier query could not be noticed.
    const auto before = names();
    writer->Execute("ALTER TABLE Sample ADD extra VARCHAR(20)");
    auto added = before;
    // An added column comes last, and its name must show on the very next query of the other
    // session.
    added.push_back("extra");
    EXPECT_EQ(names(), added);
    writer->Execute("ALTER TABLE Sample DROP COLUMN extra");
    EXPECT_EQ(names(), before);
}

TEST_P(Engines, UpdateWritesABlobCell) {
    auto c = Sample();
    // 3 << 20 is 3,145,728 bytes, large enough to test more than a short value.
    Bytes content = adodb_test::Pattern(3 << 20, 5);
    {
        auto rs = Recordset::Create();
        rs->SetCursorLocation(adUseServer);
        rs->Open("select data from Sample where id=2", c, adOpenKeyset, adLockOptimistic);
        EXPECT_TRUE(rs->Fields("data").Value().IsNull());
        // SetValue alone is not the write; Update sends the cell, and the field then shows the new
        // content without a new query.
        rs->Fields("data").SetValue(Variant::Blob(content));
        rs->Update();
        EXPECT_EQ(rs->Fields("data").Value().AsBytes().size(), content.size());
        rs->Close();
    }
    // Read again by a separate query after the recordset is closed, so the stored value is
    // compared and not the recordset's copy.
    EXPECT_EQ(Scalar(c, "SELECT data FROM Sample WHERE id = 2"), Variant::Blob(content));
    EXPECT_EQ(Scalar(c, "SELECT data FROM Sample WHERE id = 1"), Variant::Blob({1, 2, 3}));  // untouched

    // An empty array is stored as empty, not as NULL.
    auto rs = Recordset::Create();
    rs->Open("SELECT data FROM Sample WHERE id = ?", c, adOpenKeyset, adLockOptimistic, adCmdText, {3});
    rs->Fields("data").SetValue(Variant::Blob({}));
    rs->Update();
    rs->Close();
    Variant empty = Scalar(c, "SELECT data FROM Sample WHERE id = 3");
    // The tag is what tells the two apart: AsBytes is empty for a NULL as well.
    EXPECT_EQ(empty.vt(), VT_ARRAY_UI1);
    EXPECT_TRUE(empty.AsBytes().empty());

    // A read-only cursor refuses the change.
    auto ro = Recordset::Create();
    ro->Open("SELECT data FROM Sample WHERE id = 1", c, adOpenKeyset, adLockReadOnly);
    // A read-only lock is enforced at both steps, when the value is set and again at Update.
    EXPECT_EQ(CodeOf([&] { ro->Fields("data").SetValue(Variant::Blob({9})); }), hr::NotSupported);
    EXPECT_EQ(CodeOf([&] { ro->Update(); }), hr::NotSupported);
}

// A BLOB read and written in parts: the parts of the stored value as they lie,
// a short last one, none past its end or of a NULL; parts written over a
// value of its length make it as they say.
TEST_P(Engines, ABlobIsReadAndWrittenInParts) {
    auto c = Sample();
    const Bytes content = adodb_test::Pattern(300000, 7);
    c->Execute("UPDATE Sample SET data = ? WHERE id = 2", {Variant::Blob(content)});
    // The keys are pairs of column name and value that pick the row whose blob is read.
    const BlobKeys two{{"id", 2}};
    // Builds the expected part from the local copy, with the end held to the content's size. At
    // 299990 with a length of 65536 it stops at 300000 and gives 10 bytes, the short last part
    // that ReadBlobPart should return too.
    auto slice = [&](size_t at, size_t n) {
        return Bytes(content.begin() + static_cast<long>(at), content.begin() + static_cast<long>(std::min(content.size(), at + n)));
    };
    for (const auto& [at, n] : std::vector<std::pair<size_t, size_t>>{{0, 65536}, {65536, 65536}, {299990, 65536}, {1, 3}})
        EXPECT_EQ(c->ReadBlobPart("Sample", "data", two, at, n), slice(at, n)) << at;
    // An offset equal to the length gives an empty part and no error, so a reader can stop at the
    // first empty one. A NULL reads the same way, but a missing row or a column that is no blob
    // raises an error.
    EXPECT_TRUE(c->ReadBlobPart("Sample", "data", two, content.size(), 10).empty());
    EXPECT_TRUE(c->ReadBlobPart("Sample", "data", {{"id", 3}}, 0, 10).empty());  // NULL
    EXPECT_EQ(CodeOf([&] { c->ReadBlobPart("Sample", "data", {{"id", 9}}, 0, 10); }), hr::NoCurrentRecord);
    EXPECT_EQ(CodeOf([&] { c->ReadBlobPart("Sample", "name", {{"id", 1}}, 0, 10); }), hr::InvalidArgument);

    // Gives the cell a value of the full length first, because the parts are written over bytes
    // that already exist. The loop then makes five writes, the last from 262144 with 37,856 bytes.
    c->Execute("UPDATE Sample SET data = ? WHERE id = 3", {Variant::Blob(Bytes(content.size()))});
    for (size_t at = 0; at < content.size(); at += 65536)
        EXPECT_EQ(c->WriteBlobPart("Sample", "data", {{"id", 3}}, at, slice(at, 65536)), 1);
    EXPECT_EQ(Scalar(c, "SELECT data FROM Sample WHERE id = 3"), Variant::Blob(content));
    EXPECT_EQ(CodeOf([&] { c->WriteBlobPart("Sample", "data", {{"id", 9}}, 0, {1}); }), hr::NoCurrentRecord);
}

TEST_P(Engines, MissingCatalogFailsToOpen) {
    auto c = Connection::Create();
    std::string cs = catalog().connectionString();
    // 16 is the length of "Initial Catalog=", so the replacement starts at the catalog's name.
    // This relies on the connection string holding that key, spelled exactly so, with the name
    // right after it.
    cs.replace(cs.find("Initial Catalog=") + 16, catalog().name().size(), catalog().name() + "_none");
    try {
        c->Open(cs);
        FAIL();
    } catch (const ComError& e) {
        EXPECT_EQ(e.Kind(), ErrorKind::ConnectFailure);
        // Checked for a non-empty password only, since finding an empty string succeeds at
        // position 0 and would fail the test. The error text must not repeat the password.
        if (!catalog().password().empty()) {
            EXPECT_EQ(e.Description().find(catalog().password()), std::string::npos);
        }
    }
    EXPECT_EQ(c->State(), adStateClosed);
}

// GoogleTest runs a TEST_P body only for the parameter values an instantiation supplies, so
// without one none of the tests above would run.
ZT_INSTANTIATE_ENGINES(Engines);
