#pragma once
// Internal parts of the dialect scanner used outside rewrite.cpp.
#include <string>
#include <string_view>

namespace adodb::detail {

// Statements of a text separated by ';' (outside literals, comments and
// quoted names); empty ones are not counted.
size_t CountStatements(std::string_view sql);

// "SELECT <cols> FROM <table> WHERE <cond>" taken apart; false for any other shape.
struct SimpleSelect {
    std::string table;
    std::string condition;
};
bool ParseSimpleSelect(std::string_view sql, SimpleSelect& out);

}  // namespace adodb::detail
