// Script reading for ExecSqlFile, and the small text readers the operations share.
#include "dbops/sql/generic.h"
#include "dbops/text/numbers.h"

#include <fstream>

#include <gtest/gtest.h>

#include "testing/fixtures.h"

namespace {

// Each case is a file's raw text and the script expected from it. Comment marks count at the start
// of a line: "-- dash" goes, while "select '--x' -- tail" stays whole. A kept line ends in a
// newline even where the file's last line had none, so "a\nGO\nb" gains one.
TEST(SqlScript, KeepsStatementLinesTrimmedAndDropsComments) {
    struct Case {
        const char* name;
        const char* file;
        const char* script;
    };
    const Case cases[] = {
        {"comments", "/* one line */\n-- dash\ninsert a;\n  insert b;  \n",
         "insert a;\ninsert b;\n"},
        {"crlf and blanks", "\r\n\t\r\nselect 1\r\n", "select 1\n"},
        {"block", "/* start\ninside\n*/\nafter\n", "after\n"},
        {"block closed mid-line", "/* start\ninside */ dropped\nkept\n", "kept\n"},
        {"dashes inside", "select '--x' -- tail\n", "select '--x' -- tail\n"},
        {"stray close", "*/ x\ny\n", "y\n"},
        {"GO is text", "a\nGO\nb", "a\nGO\nb\n"},
        {"empty", "", ""},
    };
    zt::TempDir dir("dbops-script");
    for (const Case& c : cases) {
        const std::string path = dir.file("s.sql");
        // Binary mode keeps "\r\n" as written, and truncation lets the cases share one path. The
        // unnamed stream closes at the end of this statement, so the content is on disk before it
        // is read.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.file;
        // The old text shows that the reader replaces the string; the empty file must leave "" and
        // not "stale".
        std::string script = "stale";
        ASSERT_TRUE(dbops::ReadSqlScript(path, script)) << c.name;
        EXPECT_EQ(script, c.script) << c.name;
    }
    std::string script = "stale";
    EXPECT_FALSE(dbops::ReadSqlScript(dir.file("missing.sql"), script));
}

TEST(SqlScript, LongLinesStayWhole) {
    zt::TempDir dir("dbops-script");
    // 8 + 3000 + 1 = 3009 characters, which a reader with a small fixed line buffer would split.
    const std::string line = "select '" + std::string(3000, 'x') + "'";
    std::ofstream(dir.file("s.sql")) << line << "\n";
    std::string script;
    ASSERT_TRUE(dbops::ReadSqlScript(dir.file("s.sql"), script));
    EXPECT_EQ(script, line + "\n");
}

TEST(GenericText, AtoiLikeAndIdentifiers) {
    // Leading blanks and a sign are taken, reading ends at the first other character, no digits
    // give 0, and a value too large stops at the highest 32-bit int.
    const std::pair<const char*, int> ints[] = {{"12 ", 12}, {" -7x", -7}, {"abc", 0}, {"", 0},
                                                {"+3", 3},   {"99999999999", 2147483647}};
    for (const auto& [t, v] : ints) EXPECT_EQ(dbops::AtoiLike(t), v) << t;
    // One enclosing pair of brackets is accepted, but "[a]b]" has a bracket inside and fails. A
    // leading digit, a dot, a blank and non-ASCII letters are refused too.
    const std::pair<const char*, bool> names[] = {
        {"users", true},  {"[zunro_log]", true}, {"A12", true},   {"_x", true},
        {"1abc", false},  {"", false},           {"a b", false},  {"a;drop", false},
        {"[a]b]", false}, {"t.c", false},        {"名称", false}, {"a--", false}};
    for (const auto& [n, ok] : names) EXPECT_EQ(dbops::IsPlainIdentifier(n), ok) << n;
}

}  // namespace
