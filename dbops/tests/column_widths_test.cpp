// The declared widths of the text columns, read back from a catalog made from
// the same schema, and the count of characters they are measured in.
#include "dbops/sql/column_widths.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "base_support.h"
#include "dbops/bookshelf/categories.h"
#include "dbops/logs/operation_log.h"
#include "dbops/projects/creation.h"

namespace {

// Checks the declared widths from three sides: fixed examples, the column types the embedded
// catalog reports, and the writers that have to keep to them. The writer test takes its limits
// from DeclaredWidth instead of literals, so it relies on the catalog comparison to show that
// those limits are right. Long texts are mostly built from 设, three bytes in UTF-8, so a count of
// bytes would fail them.
TEST(ColumnWidths, CountsCharactersNotBytes) {
    struct Case {
        std::string text;
        size_t characters;
    };
    // Bytes that form no character count one each: 设 followed by a lone \xe8 gives 1 + 1 = 2.
    const Case cases[] = {
        {"", 0}, {"abc", 3}, {"设计院", 3}, {"a设b", 3}, {"\xff\xfe", 2}, {"设\xe8", 2},
    };
    for (const auto& c : cases) EXPECT_EQ(dbops::CharacterCount(c.text), c.characters) << c.text;
    // Table and column names are matched without regard to case.
    EXPECT_EQ(dbops::DeclaredWidth("USERS", "FirstName"), 50);
    EXPECT_EQ(dbops::DeclaredWidth("users", "userid"), -1);  // no text column
    EXPECT_EQ(dbops::DeclaredWidth("users", "nosuch"), -1);
    std::string fifty;
    for (int i = 0; i < 50; ++i) fifty += "设";
    // Fifty 设 are 150 bytes but 50 characters, exactly the width; the added x makes 51.
    EXPECT_TRUE(dbops::FitsColumns("users", {{"firstname", fifty}}));
    EXPECT_FALSE(dbops::FitsColumns("users", {{"firstname", fifty + "x"}}));
    // One text that is too wide fails the whole set, even though firstname fits.
    EXPECT_FALSE(dbops::FitsColumns("users", {{"firstname", "a"}, {"lastname", std::string(51, 'x')}}));
    EXPECT_FALSE(dbops::FitsColumns("users", {{"firstnme", "a"}}));  // a misspelt column never fits
}

class DeclaredWidths : public bt::CatalogTest {};

// Every VARCHAR(n) column of the embedded catalog has the width n here, and
// every width here names such a column.
TEST_P(DeclaredWidths, MatchTheCatalogMadeFromTheSchema) {
    if (catalog().kind() != zt::EngineKind::Sqlite) GTEST_SKIP() << "the text type of PostgreSQL has no width";
    std::istringstream rows(catalog().clientQuery(
        "SELECT m.name, p.name, p.type FROM sqlite_master m, pragma_table_info(m.name) p "
        "WHERE m.type = 'table' AND p.type LIKE 'VARCHAR(%' "
        // The attribute columns come and go with the attributes.
        "AND NOT (lower(m.name) = 'drattributes' AND lower(p.name) GLOB 'a[0-9]*') ORDER BY 1, 2"));
    int columns = 0;
    // Each row is one line with its fields split by a bar, such as users|firstname|VARCHAR(50).
    for (std::string line; std::getline(rows, line);) {
        std::istringstream fields(line);
        std::string table, column, type;
        std::getline(fields, table, '|');
        std::getline(fields, column, '|');
        std::getline(fields, type, '|');
        // The text after the bracket is like "50)", and stoi stops at the closing bracket.
        const int width = std::stoi(type.substr(type.find('(') + 1));
        EXPECT_EQ(dbops::DeclaredWidth(table, column), width) << table << "." << column;
        ++columns;
    }
    // Without this, a query that returned no rows would pass, since the loop would compare
    // nothing.
    EXPECT_GT(columns, 100);
}

TEST(ColumnWidths, TheTooWideTextNamesTheFieldAndItsWidth) {
    EXPECT_EQ(dbops::TooWideText("名称", "ztcategory", "category", std::string(255, 'x')), "");
    EXPECT_EQ(dbops::TooWideText("名称", "ztcategory", "category", std::string(256, 'x')),
              "名称过长，不能超过255个字符!");
}

class WidthWriters : public bt::CatalogTest {
protected:
    // Only the name and number vary, so a refusal can be put down to the text under test.
    dbops::NewProject project(const std::string& name, const std::string& number) {
        dbops::NewProject p;
        p.name = name;
        p.prjNumber = number;
        p.year = 2004;
        p.month = 3;
        p.day = 5;
        return p;
    }
};

// Each writer of a declared text column stores a text of exactly the width
// (counted in characters, so in 设) and refuses one character more, writing
// nothing; neither engine would refuse it by itself.
TEST_P(WidthWriters, ATextPastItsColumnIsRefusedAndNothingWritten) {
    // The rename case needs a row to change. Its cleanup deletes that row, so a later case that
    // renames it would have to insert it again.
    exec("INSERT INTO ztcategory (cid, pid, category, type, uid) VALUES (1, 0, 'old', 1, 1)");
    const struct {
        const char* what;
        const char* table;
        const char* column;
        // Brings the writers' different results, a new id, a row count or a bool, down to whether
        // the text was stored.
        std::function<bool(const std::string&)> write;
    } writers[] = {
        {"a new category", "ztcategory", "category",
         [&](const std::string& t) { return dbops::AddCategory(conn(), t, 1, 0, 1, 1) > 0; }},
        {"a renamed category", "ztcategory", "category",
         [&](const std::string& t) { return dbops::RenameCategory(conn(), t, 1, 1, 1) == 1; }},
        {"a project's name", "projects", "name",
         [&](const std::string& t) { return dbops::addNewPrj(conn(), project(t, "N")) > 0; }},
        {"a project's number", "projects", "prjnumber",
         [&](const std::string& t) { return dbops::addNewPrj(conn(), project("P", t)) > 0; }},
        {"a system log's operation", "zunro_log", "operate",
         [&](const std::string& t) { return dbops::WriteSysLog(conn(), "admin", t, "成功"); }},
        {"a system log's state", "zunro_log", "state",
         [&](const std::string& t) { return dbops::WriteSysLog(conn(), "admin", "备份", t); }},
        {"a project log's project", "zunro_log", "projname",
         [&](const std::string& t) { return dbops::WriteLogRow(conn(), "admin", "修改项目", "成功", 1, t); }},
        {"an archive log's operation", "zunro_log", "operate",
         [&](const std::string& t) {
             return dbops::WriteArchiveLogRow(conn(), "P", "2004-3-5", "admin", t, "成功");
         }},
    };
    for (const auto& w : writers) {
        SCOPED_TRACE(w.what);
        const int width = dbops::DeclaredWidth(w.table, w.column);
        // A misspelt table or column gives -1, which would leave the fitting text empty and the
        // case meaningless.
        ASSERT_GT(width, 0);
        std::string fits;
        for (int i = 0; i < width; ++i) fits += "设";
        const std::string where = std::string(w.column) + " = ?";
        const int before = count(w.table);
        EXPECT_FALSE(w.write(fits + "x"));
        EXPECT_EQ(count(w.table), before);
        // A rename adds no row, so an equal count alone would not show that the text had been
        // written.
        EXPECT_EQ(count(w.table, where, {fits + "x"}), 0);
        EXPECT_TRUE(w.write(fits));
        EXPECT_EQ(count(w.table, where, {fits}), 1);
        // Some cases share a column and so use the same text. Left in place, the row from the
        // system log's operation would make the archive log's count 2 instead of 1.
        exec(std::string("DELETE FROM ") + w.table + " WHERE " + where, {fits});
    }
}

ZT_INSTANTIATE_ENGINES(DeclaredWidths);
ZT_INSTANTIATE_ENGINES(WidthWriters);

}  // namespace
