#pragma once
// The declared widths of the schema's text columns (VARCHAR(n) in
// schema/main.sql, read at build time), for writers that take texts from
// their callers: neither engine refuses a longer text by itself.
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace dbops {

// The width of table.column in characters; -1 when the schema declares no
// such text column. Names compare without case.
int DeclaredWidth(std::string_view table, std::string_view column);
// The number of characters of a UTF-8 text (a stray byte counts as one).
size_t CharacterCount(std::string_view text);
// true when every (column, text) pair fits its column of table; a column the
// schema does not declare as text never fits, so a misspelt name shows.
bool FitsColumns(std::string_view table, std::initializer_list<std::pair<std::string_view, std::string_view>> values);
// What a dialog says of a typed text wider than table.column: "<label>过长，
// 不能超过<width>个字符!"; empty when it fits.
std::string TooWideText(std::string_view label, std::string_view table, std::string_view column, std::string_view text);

}  // namespace dbops
