// The typed field getters and the record count, over both engines, on table
// columns and on expression columns (which carry no declared type).
#include <optional>
#include <variant>

#include "adodb/sql.h"
#include "dataaccess/ado_wrapper.h"
#include "support.h"

namespace {

using dataaccess::CAdoDatabase;
using dataaccess::CAdoRecordset;
namespace profiles = dataaccess::profiles;

// Reads single select-list items through the typed getters of CAdoRecordset and checks both the
// returned flag and what the caller's variable holds afterwards. The main test walks the rows from
// cases(): readWith() picks the getter overload, and show() turns values into text for comparison.
// The other tests cover missing fields, a position past the last row, server time, record counts
// and bound parameters. Each test opens its own database, after creating the tables it needs. The
// same tests run again for each engine instantiated at the end.
enum class Getter { IntName, IntIndex, LongName, LongIndex, Double, TextName, TextIndex, Date };

using Value = std::variant<long, double, std::string, win::DateTime>;

// One read and its expected outcome. The before and after values must hold the variant alternative
// that the getter works on, because readWith() takes it with std::get, which throws on any other.
struct Case {
    const char* what;
    std::string expr;   // the one select-list item, read as column "v" or index 0
    // Row 1 holds the telling values; row 2 is read for its false bit.
    int row;            // the gt row it is read from
    Getter getter;
    // Where a write is expected this differs from the after value, so a getter that leaves the
    // variable alone cannot pass by accident.
    Value before;       // what the caller's variable holds
    Value after;
    // The flag alone does not tell whether the variable was written. A NULL read as text returns
    // true and keeps the buffer, while a numeric read by the int getter returns false and still
    // stores 0.
    bool result;
    // Only the date-as-text rows name another profile, since that is where the expected outcome
    // differs between deliverables.
    const dataaccess::Profile* profile = &profiles::Helmdesk;
};

// Both rows of gt store this same moment, so max(d) over the table must give it back too.
const win::DateTime kDate{2006, 3, 7, 14, 5, 9, 0};
// Differs from kDate in year, month, day, hour, minute and second, so a partial write would show
// as well.
const win::DateTime kUntouched{1999, 1, 2, 3, 4, 5, 0};

std::vector<Case> cases() {
    // Typed() marks the expression as a 16-bit integer, so it must behave like the column s:
    // refused as text, read as a number by the int getter. With s = -5 in row 1, ISNULL yields -5
    // and not the fallback 0.
    const std::string isnullSmall = adodb::sql::Typed("ISNULL(s, 0)", adodb::VT_I2);
    // The rows keep some rules apart. NULL becomes 0 in a number but leaves text and dates alone,
    // and still counts as success. A refused text read clears the buffer by name, yet keeps it by
    // index. A date read as text is formatted only by name and only under the administration
    // profile; the other date-as-text rows expect true with the buffer unchanged.
    return {
        {"NULL column, int getter", "z", 1, Getter::IntName, 5L, 0L, true},
        {"NULL column, int by index", "z", 1, Getter::IntIndex, 5L, 0L, true},
        {"NULL column, long getter", "z", 1, Getter::LongName, 5L, 0L, true},
        {"NULL column, double getter", "z", 1, Getter::Double, 5.0, 0.0, true},
        {"NULL column, text keeps the buffer", "z", 1, Getter::TextName, std::string("keep"),
         std::string("keep"), true},
        {"NULL column, text by index keeps it", "z", 1, Getter::TextIndex, std::string("keep"),
         std::string("keep"), true},
        {"NULL expression, int getter", "NULL", 1, Getter::IntName, 5L, 0L, true},
        {"NULL expression, text getter", "NULL", 1, Getter::TextName, std::string("keep"),
         std::string("keep"), true},
        {"bit true is -1", "b", 1, Getter::IntName, 5L, -1L, true},
        {"bit true by index is -1", "b", 1, Getter::IntIndex, 5L, -1L, true},
        {"bit false is 0", "b", 2, Getter::IntName, 5L, 0L, true},
        {"bit as text is refused", "b", 1, Getter::TextName, std::string("x"), std::string(""), false},
        {"numeric with the int getter", "n", 1, Getter::IntName, 5L, 0L, false},
        {"numeric with the double getter", "n", 1, Getter::Double, 0.0, 12.5, true},
        {"numeric as text is refused", "n", 1, Getter::TextName, std::string("x"), std::string(""), false},
        {"float with the double getter", "f", 1, Getter::Double, 0.0, 2.5, true},
        {"float as text is refused", "f", 1, Getter::TextName, std::string("x"), std::string(""), false},
        {"70000 by name", "i", 1, Getter::IntName, 0L, 70000L, true},
        {"70000 by index", "i", 1, Getter::IntIndex, 0L, 70000L, true},
        {"70000 long by name", "i", 1, Getter::LongName, 0L, 70000L, true},
        {"70000 long by index", "i", 1, Getter::LongIndex, 0L, 70000L, true},
        {"70000 as text", "i", 1, Getter::TextName, std::string("x"), std::string("70000"), true},
        {"70000 as text by index keeps the buffer", "i", 1, Getter::TextIndex, std::string("x"),
         std::string("x"), false},
        {"70000 expression by name", "70000", 1, Getter::IntName, 0L, 70000L, true},
        {"70000 expression by index", "70000", 1, Getter::IntIndex, 0L, 70000L, true},
        {"negative 32-bit whole", "-70000", 1, Getter::IntIndex, 0L, -70000L, true},
        {"count as long", "(SELECT count(*) FROM gt)", 1, Getter::LongName, 0L, 2L, true},
        {"smallint sign-extended", "s", 1, Getter::IntName, 0L, -5L, true},
        {"smallint as text is refused", "s", 1, Getter::TextName, std::string("x"), std::string(""), false},
        {"smallint expression as text is refused", isnullSmall, 1, Getter::TextName,
         std::string("x"), std::string(""), false},
        {"smallint expression as int", isnullSmall, 1, Getter::IntName, 0L, -5L, true},
        {"text by name", "t", 1, Getter::TextName, std::string("x"), std::string("abc"), true},
        {"text by index", "t", 1, Getter::TextIndex, std::string("x"), std::string("abc"), true},
        {"text with the int getter", "t", 1, Getter::IntName, 5L, 0L, false},
        {"date as text, administration program", "d", 1, Getter::TextName, std::string("x"),
         std::string("2006年3月7日"), true},
        {"date as text, catalogue module", "d", 1, Getter::TextName, std::string("x"),
         std::string("x"), true, &profiles::FolioArx2000},
        {"date as text, stamp module", "d", 1, Getter::TextName, std::string("x"), std::string("x"),
         true, &profiles::Sigil},
        {"date as text, library", "d", 1, Getter::TextName, std::string("x"), std::string("x"), true,
         &profiles::Vaultdb},
        {"date as text by index, administration program", "d", 1, Getter::TextIndex,
         std::string("x"), std::string("x"), true},
        {"date as text by index, library", "d", 1, Getter::TextIndex, std::string("x"),
         std::string("x"), true, &profiles::Sheetguard},
        {"date getter", "d", 1, Getter::Date, kUntouched, kDate, true},
        {"date getter on NULL keeps the value", "z", 1, Getter::Date, kUntouched, kUntouched, true},
        {"date getter on text keeps the value", "t", 1, Getter::Date, kUntouched, kUntouched, true},
        {"max over dates, typed", adodb::sql::Typed("max(d)", adodb::VT_DATE), 1, Getter::Date,
         kUntouched, kDate, true},
    };
}

// Adds nothing to EngineTest; the separate type gives these tests their own suite name and their
// own instantiation.
class GetterTest : public dt::EngineTest {};

// Uses v as both input and output: the getter sees the before value and leaves its result there. A
// std::string argument selects the by-name overload and a short the by-index one; the getter's own
// flag is passed back.
bool readWith(CAdoRecordset& rs, Getter g, Value& v) {
    switch (g) {
    case Getter::IntName: {
        // The variant has no int alternative, so the int getters work on a local copy. It is
        // copied back even when the read fails: for the numeric column x goes from 5 to 0 with a
        // false result, and the table expects to see that 0.
        int x = static_cast<int>(std::get<long>(v));
        bool r = rs.GetFieldValue(std::string("v"), x);
        v = long{x};
        return r;
    }
    case Getter::IntIndex: {
        int x = static_cast<int>(std::get<long>(v));
        // Index 0 is the first and only item of the select list, the same one that the by-name
        // cases read as "v".
        bool r = rs.GetFieldValue(short{0}, x);
        v = long{x};
        return r;
    }
    // std::get returns a reference into v, so from here on the getters write straight into the
    // variant and nothing needs copying back.
    case Getter::LongName: return rs.GetFieldValue(std::string("v"), std::get<long>(v));
    case Getter::LongIndex: return rs.GetFieldValue(short{0}, std::get<long>(v));
    case Getter::Double: return rs.GetFieldValue(std::string("v"), std::get<double>(v));
    case Getter::TextName: return rs.GetFieldValue(std::string("v"), std::get<std::string>(v));
    case Getter::TextIndex: return rs.GetFieldValue(short{0}, std::get<std::string>(v));
    case Getter::Date: return rs.GetFieldValue(std::string("v"), std::get<win::DateTime>(v));
    }
    // Reached only with a value outside the enumerators, as each case above returns.
    return false;
}

// Strings are quoted so that an empty buffer is visible in a failure message. Doubles come out
// with six decimals, 12.5 as 12.500000, which is too coarse to compare by; the table test
// therefore compares them as numbers.
std::string show(const Value& v) {
    if (auto* l = std::get_if<long>(&v)) return std::to_string(*l);
    if (auto* d = std::get_if<double>(&v)) return std::to_string(*d);
    if (auto* s = std::get_if<std::string>(&v)) return "\"" + *s + "\"";
    return std::get<win::DateTime>(v).ToCanonical();
}

TEST_P(GetterTest, EdgeCaseTable) {
    // Column z stays NULL in both rows and serves every NULL column case, whichever getter is
    // used.
    exec("CREATE TABLE gt (id INTEGER PRIMARY KEY, i INTEGER, s SMALLINT, b BIT, f FLOAT, "
         "n NUMERIC(10,2), d DATETIME, t VARCHAR(50), z INTEGER)");
    // 70000 does not fit in 16 bits, so a getter that narrows would show it. -5 exposes a missing
    // sign extension, and 2.5 and 12.50 are exact in binary, so no rounding blurs the result.
    exec("INSERT INTO gt (id, i, s, b, f, n, d, t, z) VALUES (1, 70000, -5, 1, 2.5, 12.50, ?, 'abc', NULL)",
         {kDate});
    // Supplies the false bit and brings count(*) to 2.
    exec("INSERT INTO gt (id, i, s, b, f, n, d, t, z) VALUES (2, 1, 1, 0, 0, 0, ?, 'x', NULL)",
         {kDate});

    CAdoDatabase db;
    // Opened once, before any case selects a profile, so all cases share one connection and only
    // the reading side changes with the profile.
    openDefault(db);
    for (const Case& c : cases()) {
        SCOPED_TRACE(std::string(c.what) + " [" + c.expr + "]");
        // Must stay in scope until the getter has run, because the text of a date depends on the
        // current profile.
        dt::ProfileScope profile(*c.profile);
        CAdoRecordset rs;
        // The expression has to be pasted into the statement, as a select-list item cannot be a
        // bound value; the row number is bound.
        ASSERT_TRUE(rs.Open(db.GetConnection(), "SELECT " + c.expr + " AS v FROM gt WHERE id = ?",
                            adodb::adOpenForwardOnly, adodb::adLockReadOnly, adodb::adUseClient,
                            {c.row}));
        // Without a current row every getter would fail for the wrong reason, so the test stops
        // here.
        ASSERT_FALSE(rs.m_pRecordset->adoEOF());
        Value v = c.before;
        EXPECT_EQ(readWith(rs, c.getter, v), c.result);
        if (auto* d = std::get_if<double>(&c.after))
            EXPECT_DOUBLE_EQ(std::get<double>(v), *d);
        else
            EXPECT_EQ(show(v), show(c.after));
    }
}

// A missing field or a missing row leaves the variable as it was, even for text read by name,
// where a refused conversion would have cleared it.
TEST_P(GetterTest, FailedReadsLeaveTheValue) {
    exec("CREATE TABLE gt (id INTEGER PRIMARY KEY, i INTEGER)");
    exec("INSERT INTO gt (id, i) VALUES (1, 7)");
    CAdoDatabase db;
    openDefault(db);
    CAdoRecordset rs;
    ASSERT_TRUE(rs.Open(db.GetConnection(), "SELECT i FROM gt", adodb::adOpenForwardOnly,
                        adodb::adLockReadOnly, adodb::adUseClient));
    int x = 42;
    std::string text = "keep";
    EXPECT_FALSE(rs.GetFieldValue(std::string("nosuch"), x));
    // The recordset has one column, so only index 0 exists.
    EXPECT_FALSE(rs.GetFieldValue(short{3}, text));
    EXPECT_EQ(x, 42);
    // The table has a single row, so one step leaves no current row. The reads below use the right
    // field name or index and can fail only because of the position.
    rs.m_pRecordset->MoveNext();  // past the last row
    long l = 9;
    win::DateTime d = kUntouched;
    EXPECT_FALSE(rs.GetFieldValue(std::string("i"), x));
    EXPECT_FALSE(rs.GetFieldValue(short{0}, l));
    EXPECT_FALSE(rs.GetFieldValue(std::string("i"), text));
    EXPECT_FALSE(rs.GetFieldValue(std::string("i"), d));
    EXPECT_EQ(x, 42);
    EXPECT_EQ(l, 9);
    EXPECT_EQ(text, "keep");
    EXPECT_EQ(d, kUntouched);
}

TEST_P(GetterTest, ServerTimeArrivesAsDate) {
    CAdoDatabase db;
    openDefault(db);
    CAdoRecordset rs;
    ASSERT_TRUE(rs.Open(db.GetConnection(), "SELECT GETDATE() AS now", adodb::adOpenForwardOnly,
                        adodb::adLockReadOnly, adodb::adUseClient));
    // The date getter returns true even when it stores nothing, as the table shows for text and
    // NULL. The sentinel is what proves below that a date really arrived.
    win::DateTime now = kUntouched;
    ASSERT_TRUE(rs.GetFieldValue(std::string("now"), now));
    const win::DateTime local = win::DateTime::Now();
    EXPECT_NE(now, kUntouched);
    // An OLE date counts days, so the limit of 1.0 is 24 hours. That leaves room for a server
    // whose clock runs in another time zone.
    EXPECT_LT(std::abs(now.ToOle() - local.ToOle()), 1.0) << now.ToCanonical();
}

TEST_P(GetterTest, RecordCountOnServerAndClientCursors) {
    exec("CREATE TABLE rc (id INTEGER PRIMARY KEY, name VARCHAR(10))");
    for (int i = 1; i <= 3; ++i) exec("INSERT INTO rc (id, name) VALUES (?, ?)", {i, "n" + std::to_string(i)});
    CAdoDatabase db;
    openDefault(db);

    CAdoRecordset rs;
    ASSERT_TRUE(rs.Open(db.GetConnection(), "SELECT id FROM rc ORDER BY id", adodb::adOpenDynamic,
                        adodb::adLockReadOnly, adodb::adUseServer));
    // Moves to id 2, so the read after the count can tell whether the position was kept or
    // changed.
    rs.m_pRecordset->MoveNext();  // wherever the caller stands
    // Counting on a server cursor puts the recordset back on the first row: the read below gives
    // id 1, not 2. A caller in the middle of a loop would lose its place.
    EXPECT_EQ(rs.GetRecordCount(), 3);
    int id = 0;
    ASSERT_TRUE(rs.GetFieldValue(std::string("id"), id));
    EXPECT_EQ(id, 1);

    // The same object is opened again without a Close in between.
    ASSERT_TRUE(rs.Open(db.GetConnection(), "SELECT id FROM rc WHERE id > 10", adodb::adOpenDynamic,
                        adodb::adLockReadOnly, adodb::adUseServer));
    // An empty result counts as 0, and counting must not move the recordset off its end.
    EXPECT_EQ(rs.GetRecordCount(), 0);
    EXPECT_TRUE(rs.m_pRecordset->adoEOF());

    // A forward-only client cursor must give its count as well, although it is not a dynamic
    // cursor like the two above.
    ASSERT_TRUE(rs.Open(db.GetConnection(), "SELECT id FROM rc", adodb::adOpenForwardOnly,
                        adodb::adLockReadOnly, adodb::adUseClient));
    EXPECT_EQ(rs.GetRecordCount(), 3);
    EXPECT_EQ(rs.GetFieldCount(), 1);
    EXPECT_FALSE(rs.IsFieldNull(std::string("id")));
}

TEST_P(GetterTest, ShortOpenWritesThroughUpdateAndParamsStayValues) {
    exec("CREATE TABLE up (id INTEGER PRIMARY KEY, name VARCHAR(40))");
    exec("INSERT INTO up (id, name) VALUES (1, 'a')");
    CAdoDatabase db;
    openDefault(db);
    // A value that would end the statement if it were formatted in.
    const std::string hostile = "x'); DELETE FROM up; --";
    // Bound as a parameter, the quote and the semicolons remain part of the name.
    ASSERT_TRUE(db.Execute("UPDATE up SET name = ? WHERE id = ?", {hostile, 1}));
    CAdoRecordset rs;
    // This short form leaves out cursor type, lock and location. The row is found only if the
    // value was stored and compared unchanged.
    ASSERT_TRUE(rs.Open(db.GetConnection(), "SELECT name FROM up WHERE name = ?", {hostile}));
    std::string name;
    ASSERT_TRUE(rs.GetFieldValue(std::string("name"), name));
    EXPECT_EQ(name, hostile);
    // A failed Open on a recordset that was open leaves it closed, so the earlier rows cannot be
    // mistaken for the new result.
    EXPECT_FALSE(rs.Open(db.GetConnection(), "SELECT nosuch FROM up"));
    EXPECT_FALSE(rs.IsOpen());
    EXPECT_FALSE(db.Execute("INSERT INTO nosuch VALUES (1)"));
    std::string error;
    // Same failure as above, but this overload also hands the caller a message.
    EXPECT_FALSE(db.Execute("INSERT INTO nosuch VALUES (1)", &error));
    EXPECT_FALSE(error.empty());
}

// A TEST_P body runs only when its suite is instantiated; without this line none of the tests
// above would execute.
ZT_INSTANTIATE_ENGINES(GetterTest);

}  // namespace
