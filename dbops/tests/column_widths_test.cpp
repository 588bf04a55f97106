// The declared widths of the text columns, read back from a catalog made from
// the same schema, and the count of characters they are measured in.
#include "dbops/sql/column_widths.h"

#include <gtest/gtest.h>

#include <sstream>

#include "base_support.h"

namespace {

TEST(ColumnWidths, CountsCharactersNotBytes) {
    struct Case {
        std::string text;
        size_t characters;
    };
    const Case cases[] = {
        {"", 0}, {"abc", 3}, {"设计院", 3}, {"a设b", 3}, {"\xff\xfe", 2}, {"设\xe8", 2},
    };
    for (const auto& c : cases) EXPECT_EQ(dbops::CharacterCount(c.text), c.characters) << c.text;
    EXPECT_EQ(dbops::DeclaredWidth("USERS", "FirstName"), 50);
    EXPECT_EQ(dbops::DeclaredWidth("users", "userid"), -1);  // no text column
    EXPECT_EQ(dbops::DeclaredWidth("users", "nosuch"), -1);
    std::string fifty;
    for (int i = 0; i < 50; ++i) fifty += "设";
    EXPECT_TRUE(dbops::FitsColumns("users", {{"firstname", fifty}}));
    EXPECT_FALSE(dbops::FitsColumns("users", {{"firstname", fifty + "x"}}));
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
    for (std::string line; std::getline(rows, line);) {
        std::istringstream fields(line);
        std::string table, column, type;
        std::getline(fields, table, '|');
        std::getline(fields, column, '|');
        std::getline(fields, type, '|');
        const int width = std::stoi(type.substr(type.find('(') + 1));
        EXPECT_EQ(dbops::DeclaredWidth(table, column), width) << table << "." << column;
        ++columns;
    }
    EXPECT_GT(columns, 100);
}

ZT_INSTANTIATE_ENGINES(DeclaredWidths);

}  // namespace
