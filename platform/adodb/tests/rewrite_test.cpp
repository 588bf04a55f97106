// The portable dialect as each engine receives it.
#include <gtest/gtest.h>

#include "adodb/sql.h"
#include "dialect.h"
#include "driver.h"

using namespace adodb;

namespace {

// The clock expression each engine must receive for GETDATE(). The expected strings below carry
// @NOW in its place and sub() puts it in, so both tests of the clock follow a change made here.
// The outer parentheses matter in a table definition: SQLite takes an expression as a column
// DEFAULT only when it is parenthesised.
const char* kSqliteNow = "(strftime('%Y-%m-%d %H:%M:%f','now','localtime'))";
// statement_timestamp() stands still within one statement but moves on between the statements of a
// transaction, where now() would not. date_trunc cuts to the millisecond first, since the cast to
// timestamp(3) alone would round up.
const char* kPgNow = "(date_trunc('milliseconds', statement_timestamp())::timestamp(3))";

// Works on its own copy of the string and resumes the search behind the text just put in, so a
// replacement that contains the searched text is not replaced again. The searched text must not be
// empty: it would match at every step and the loop would not end.
std::string sub(std::string s, const std::string& from, const std::string& to) {
    for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
        s.replace(p, from.size(), to);
    return s;
}

}  // namespace

// Every row is rewritten for both engines and compared to the character, spacing included: "TOP 1
// " goes with its blank, while "isnull (a, 1)" keeps the blank before its parenthesis. A LIMIT
// lands at the end of its own query, not of the text: before the closing parenthesis of a
// subquery, before a semicolon and before a trailing comment.
TEST(Rewrite, StatementsPerEngine) {
    struct Case {
        const char* in;
        const char* sqlite;
        const char* pg;
    } cases[] = {
        // brackets become quoted lower-case names
        {"SELECT [xrefId],[Name] FROM DrXrefOptimize WHERE fid = ?",
         "SELECT \"xrefid\",\"name\" FROM DrXrefOptimize WHERE fid = ?",
         "SELECT \"xrefid\",\"name\" FROM DrXrefOptimize WHERE fid = $1"},
        {"select [a]]b] from t", "select \"a]b\" from t", "select \"a]b\" from t"},
        // the server's clock
        {"UPDATE t SET d = GETDATE() WHERE id = ?", "UPDATE t SET d = @NOW WHERE id = ?",
         "UPDATE t SET d = @NOW WHERE id = $1"},
        {"select getdate ( )", "select @NOW", "select @NOW"},
        // ISNULL( only as a call
        {"SELECT ISNULL(max(id),0)+1 FROM t", "SELECT COALESCE(max(id),0)+1 FROM t",
         "SELECT COALESCE(max(id),0)+1 FROM t"},
        {"select isnull (a, 1) from t", "select COALESCE (a, 1) from t",
         "select COALESCE (a, 1) from t"},
        {"select isnull_flag from t", "select isnull_flag from t", "select isnull_flag from t"},
        // TOP n moves to the end of its query
        {"SELECT TOP 1 id FROM t ORDER BY id DESC", "SELECT id FROM t ORDER BY id DESC LIMIT 1",
         "SELECT id FROM t ORDER BY id DESC LIMIT 1"},
        {"select distinct top 5 name from t", "select distinct name from t LIMIT 5",
         "select distinct name from t LIMIT 5"},
        {"SELECT TOP (3) id FROM t", "SELECT id FROM t LIMIT 3", "SELECT id FROM t LIMIT 3"},
        {"SELECT a FROM t WHERE id = (SELECT TOP 1 id FROM u ORDER BY id) AND b = ?",
         "SELECT a FROM t WHERE id = (SELECT id FROM u ORDER BY id LIMIT 1) AND b = ?",
         "SELECT a FROM t WHERE id = (SELECT id FROM u ORDER BY id LIMIT 1) AND b = $1"},
        {"SELECT TOP 2 a FROM t WHERE x IN (SELECT TOP 1 y FROM u) -- last\n",
         "SELECT a FROM t WHERE x IN (SELECT y FROM u LIMIT 1) LIMIT 2 -- last\n",
         "SELECT a FROM t WHERE x IN (SELECT y FROM u LIMIT 1) LIMIT 2 -- last\n"},
        {"SELECT TOP 1 a FROM t; SELECT TOP 2 b FROM u", "SELECT a FROM t LIMIT 1; SELECT b FROM u LIMIT 2",
         "SELECT a FROM t LIMIT 1; SELECT b FROM u LIMIT 2"},
        // N'' literals
        {"INSERT INTO t (a, b) VALUES (N'中文', n'x')", "INSERT INTO t (a, b) VALUES ('中文', 'x')",
         "INSERT INTO t (a, b) VALUES ('中文', 'x')"},
        {"select an'x' from t", "select an'x' from t", "select an'x' from t"},
        // parameters are numbered in order
        {"UPDATE t SET a = ?, b = ? WHERE c = ? AND d = ?", "UPDATE t SET a = ?, b = ? WHERE c = ? AND d = ?",
         "UPDATE t SET a = $1, b = $2 WHERE c = $3 AND d = $4"},
    };
    for (const auto& c : cases) {
        // The expected text passes through sub() in every row; rows without @NOW come back from it
        // unchanged.
        EXPECT_EQ(sql::Rewrite(c.in, Engine::Sqlite), sub(c.sqlite, "@NOW", kSqliteNow)) << c.in;
        EXPECT_EQ(sql::Rewrite(c.in, Engine::Postgres), sub(c.pg, "@NOW", kPgNow)) << c.in;
    }
}

// Dialect words, brackets and question marks count only as code. Each of these texts must come
// back unchanged from both engines, or stored text and comments would be altered on the way to the
// server.
TEST(Rewrite, NothingInsideLiteralsCommentsOrQuotedNames) {
    // The first and last rows hold doubled quotes, which do not end the literal: a scanner that
    // stopped at the first one would take what follows for code and rewrite it.
    const char* untouched[] = {
        "select 'GETDATE() ISNULL( [x] TOP 1 ? N''y''' from t",
        "select 1 -- GETDATE() [x] ? ISNULL(\nfrom t",
        "select 1 /* SELECT TOP 1 [x] ? GETDATE() */ from t",
        "select \"GETDATE()\", \"a?b\", \"[c]\" from t",
        "select 'it''s ? here' from t",
    };
    for (const char* s : untouched) {
        EXPECT_EQ(sql::Rewrite(s, Engine::Sqlite), s);
        EXPECT_EQ(sql::Rewrite(s, Engine::Postgres), s);
    }
    // A marker after a literal holding a question mark is still the first one.
    EXPECT_EQ(sql::Rewrite("select '?' from t where a = ? and b = '?'", Engine::Postgres),
              "select '?' from t where a = $1 and b = '?'");
}

// Column types are translated only where a column is defined. The long table covers the types one
// by one, and the short cases after it show where the translation must not reach.
TEST(Rewrite, TableDefinitionsGetEngineTypes) {
    // The closing PRIMARY KEY (id, n) is a clause of the table and not a column, so it must pass
    // through untouched. The column ci brings its own COLLATE, which both engines must keep.
    const char* ddl =
        "CREATE TABLE Doc (id INTEGER NOT NULL PRIMARY KEY, n SMALLINT, flag BIT DEFAULT 0, "
        "w FLOAT, fee NUMERIC(10,2), d DATETIME DEFAULT GETDATE(), name VARCHAR(50) NOT NULL, "
        "u NVARCHAR(20), c CHAR(2), memo TEXT, k TINYINT, b BLOB, img IMAGE, v VARBINARY(MAX), "
        "ci VARCHAR(10) COLLATE BINARY, PRIMARY KEY (id, n))";
    // On PostgreSQL text columns lose their length and become citext, which compares without
    // regard to case. TINYINT widens to smallint because the server has no one-byte integer.
    // NUMERIC(10,2) keeps its precision and scale.
    EXPECT_EQ(sql::Rewrite(ddl, Engine::Postgres),
              std::string("CREATE TABLE Doc (id INTEGER NOT NULL PRIMARY KEY, n SMALLINT, flag zbit DEFAULT 0, "
                          "w double precision, fee NUMERIC(10,2), d timestamp(3) DEFAULT ") +
                  kPgNow +
                  ", name citext NOT NULL, u citext, c citext, memo citext, k smallint, b bytea, "
                  "img bytea, v bytea, ci citext COLLATE BINARY, PRIMARY KEY (id, n))");
    // SQLite keeps most declared names, since the driver reads a column's type back from its
    // declaration. Text columns gain COLLATE NOCASE directly behind the type, before NOT NULL, to
    // match citext; ci already names a collation and gets no second one.
    EXPECT_EQ(sql::Rewrite(ddl, Engine::Sqlite),
              std::string("CREATE TABLE Doc (id INTEGER NOT NULL PRIMARY KEY, n SMALLINT, flag BIT DEFAULT 0, "
                          "w FLOAT, fee NUMERIC(10,2), d DATETIME DEFAULT ") +
                  kSqliteNow +
                  ", name VARCHAR(50) COLLATE NOCASE NOT NULL, u NVARCHAR(20) COLLATE NOCASE, c CHAR(2) "
                  "COLLATE NOCASE, memo TEXT COLLATE NOCASE, k TINYINT, b BLOB, img BLOB, v VARBINARY, "
                  "ci VARCHAR(10) COLLATE BINARY, PRIMARY KEY (id, n))");

    // A definition is recognised with or without the word COLUMN and in either letter case. CREATE
    // INDEX also starts with CREATE, yet its parenthesised names are not column definitions.
    struct Case {
        const char* in;
        const char* sqlite;
        const char* pg;
    } cases[] = {
        {"ALTER TABLE DrFiles ADD A12 VARCHAR(255)", "ALTER TABLE DrFiles ADD A12 VARCHAR(255) COLLATE NOCASE",
         "ALTER TABLE DrFiles ADD A12 citext"},
        {"alter table t add column [When] datetime null", "alter table t add column \"when\" datetime null",
         "alter table t add column \"when\" timestamp(3) null"},
        // not a definition: names that look like types stay
        {"SELECT text, bit FROM t WHERE image = 1", "SELECT text, bit FROM t WHERE image = 1",
         "SELECT text, bit FROM t WHERE image = 1"},
        {"CREATE INDEX ix ON t (name)", "CREATE INDEX ix ON t (name)", "CREATE INDEX ix ON t (name)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sql::Rewrite(c.in, Engine::Sqlite), c.sqlite) << c.in;
        EXPECT_EQ(sql::Rewrite(c.in, Engine::Postgres), c.pg) << c.in;
    }
}

TEST(SelectListHints, HintsAndBareGetdatePerItem) {
    struct Case {
        const char* sql;
        std::vector<VarType> hints;
    } cases[] = {
        {"select max(ActDate) /*vt:date*/, ISNULL(n,0) /*vt:i2*/ AS n, count(*) from t",
         {VT_DATE, VT_I2, VT_EMPTY}},
        {"SELECT GETDATE()", {VT_DATE}},
        {"SELECT GETDATE() AS now, GETDATE()+1 FROM t", {VT_DATE, VT_EMPTY}},
        {"SELECT TOP 1 a, f(b, c) /*vt:r8*/ FROM t", {VT_EMPTY, VT_R8}},
        {"select distinct x /*vt:bool*/, y /* vt:decimal */ , z /*vt:bstr*/ from t",
         {VT_BOOL, VT_DECIMAL, VT_BSTR}},
        // a hint inside a call belongs to the inner term, not to the item
        {"select f(g(x) /*vt:date*/) from t", {VT_EMPTY}},
        {"select (select max(d) /*vt:date*/ from u), a /*vt:i4*/ from t", {VT_EMPTY, VT_I4}},
        {"UPDATE t SET a = 1", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(SelectListHints(c.sql), c.hints) << c.sql;
    // Typed() writes the same comment that SelectListHints() reads. Without a leading select there
    // is no list, so the hint alone yields nothing.
    EXPECT_EQ(SelectListHints(sql::Typed("max(d)", VT_DATE) + " from t"), std::vector<VarType>{});
    EXPECT_EQ(SelectListHints("select " + sql::Typed("max(d)", VT_DATE) + ", " +
                              sql::Typed("x", VT_I2) + " from t"),
              (std::vector<VarType>{VT_DATE, VT_I2}));
}

// A hint converts only what it can: Null stays Null, text that is no date comes back as the text
// it was, and VT_EMPTY leaves the value alone.
TEST(ApplyHint, ConvertsBetweenKinds) {
    struct Case {
        Variant in;
        VarType hint;
        Variant out;
    } cases[] = {
        {Variant::Str("2006-03-07 14:05:09.120"), VT_DATE, Variant::Date({2006, 3, 7, 14, 5, 9, 120})},
        {Variant::Str("2006-3-7"), VT_DATE, Variant::Date({2006, 3, 7})},
        {Variant::I4(7), VT_I2, Variant::I2(7)},
        {Variant::R8(3.0), VT_I4, Variant::I4(3)},
        {Variant::Dec({"12"}), VT_I4, Variant::I4(12)},
        {Variant::I4(1), VT_BOOL, Variant::Bool(true)},
        {Variant::I4(0), VT_BOOL, Variant::Bool(false)},
        {Variant::I4(12), VT_DECIMAL, Variant::Dec({"12"})},
        {Variant::R8(2.5), VT_DECIMAL, Variant::Dec({"2.5"})},
        {Variant::I4(5), VT_R8, Variant::R8(5.0)},
        {Variant::Dec({"1.25"}), VT_R8, Variant::R8(1.25)},
        {Variant::I4(70000), VT_BSTR, Variant::Str("70000")},
        {Variant::Null(), VT_DATE, Variant::Null()},
        {Variant::Str("not a date"), VT_DATE, Variant::Str("not a date")},
        {Variant::I4(5), VT_EMPTY, Variant::I4(5)},
    };
    for (const auto& c : cases) EXPECT_EQ(ApplyHint(c.in, c.hint), c.out) << c.in.vt() << "->" << c.hint;
    // A number too large for the hinted type must raise an error. 70000 exceeds the 16-bit maximum
    // of 32767 and, if cut down silently, would be stored as 4464.
    EXPECT_THROW(ApplyHint(Variant::I4(70000), VT_I2), ComError);
}

TEST(Dialect, StatementCountAndSimpleSelects) {
    EXPECT_EQ(detail::CountStatements("select 1"), 1u);
    EXPECT_EQ(detail::CountStatements("select 1;"), 1u);
    // Semicolons in the literal and in both comments do not separate, and the empty statements
    // after the last select are not counted, which leaves two.
    EXPECT_EQ(detail::CountStatements("select ';'; -- ;\n select 2 /* ; */ ;;"), 2u);
    EXPECT_EQ(detail::CountStatements("  "), 0u);

    detail::SimpleSelect s;
    // The same result object is passed to each call, so a successful parse must overwrite what the
    // one before it left there.
    ASSERT_TRUE(detail::ParseSimpleSelect("select fblob from DrFileHistory where id=5", s));
    EXPECT_EQ(s.table, "DrFileHistory");
    EXPECT_EQ(s.condition, "id=5");
    // The table keeps its brackets as written, and the condition ends where ORDER BY begins.
    ASSERT_TRUE(detail::ParseSimpleSelect("SELECT [a], b FROM [T] WHERE x = ? AND (y = 1) ORDER BY a", s));
    EXPECT_EQ(s.table, "[T]");
    EXPECT_EQ(s.condition, "x = ? AND (y = 1)");
    // Accepted is one table without an alias and with a condition. The refused texts lack a
    // condition, name a second table, add an alias, group their rows or are no select at all.
    for (const char* bad : {"select a from t", "select a from t, u where t.x = u.x",
                            "select a from t join u on 1=1 where x=1", "select a from t x where id=1",
                            "select count(*) from t where x=1 group by y", "update t set a=1 where b=2"})
        EXPECT_FALSE(detail::ParseSimpleSelect(bad, s)) << bad;
}

TEST(SqlHelpers, EveryHelperNamesAnEngineTerm) {
    EXPECT_EQ(sql::Typed("x", VT_DATE), "x /*vt:date*/");
    EXPECT_EQ(sql::GbkOrder(Engine::Sqlite, "name"), "(name) COLLATE GBK");
    // convert_to gives bytes, so the server sorts by the GB18030 code of each character whatever
    // the collation of the column.
    EXPECT_EQ(sql::GbkOrder(Engine::Postgres, "name"), "convert_to((name)::text, 'GB18030')");
    EXPECT_THROW(sql::DateText(Engine::Sqlite, "d", 999), ComError);
}
