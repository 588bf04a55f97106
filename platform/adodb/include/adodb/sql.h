#pragma once
// The portable statement dialect. The stand-in rewrites, per engine: [name]
// brackets, GETDATE() (the server's local time when the statement runs),
// ISNULL( (COALESCE), SELECT TOP n (LIMIT n), N'...' literals and ? markers.
// What only SQL Server has goes through these helpers, which give the term for
// an engine.
//
// Type hints: a select-list item followed by a comment /*vt:date*/ (also
// vt:i2, vt:i4, vt:r8, vt:bool, vt:decimal, vt:bstr) arrives with that variant
// type on both engines; SQLite has no declared type for an expression. A bare
// GETDATE() item is a date without a hint.
#include <string>
#include <string_view>

#include "adodb/adodb.h"

namespace adodb::sql {

// The statement as the engine runs it.
std::string Rewrite(std::string_view sql, Engine engine);

// expr followed by the type hint comment.
std::string Typed(std::string_view expr, VarType vt);

// CONVERT(VARCHAR, expr, style) for the styles 102 ("yyyy.mm.dd"), 112
// ("yyyymmdd"), 120 ("yyyy-mm-dd hh:mi:ss") and 23 ("yyyy-mm-dd").
std::string DateText(Engine engine, std::string_view expr, int style);
// The start of the day of a date expression, as a date (CONVERT(DATETIME, CONVERT(VARCHAR, x, 102))).
std::string DateOnly(Engine engine, std::string_view expr);
// DATEDIFF(day, from, to): whole days between the dates of the two expressions.
std::string DaysBetween(Engine engine, std::string_view from, std::string_view to);
// DATEADD(day, n, expr) as a date.
std::string AddDays(Engine engine, std::string_view expr, std::string_view days);
// String concatenation of the terms.
std::string Concat(Engine engine, std::initializer_list<std::string_view> terms);
// A statement listing the user tables of the catalog, one column "name".
std::string ListTables(Engine engine);
// a = b ignoring case and trailing blanks, for terms whose collation was lost (rtrim(x), coalesce(...)).
std::string CiEquals(Engine engine, std::string_view a, std::string_view b);
// The ORDER BY term that sorts a text expression in GBK byte order.
std::string GbkOrder(Engine engine, std::string_view expr);
// CAST(expr AS text).
std::string AsText(Engine engine, std::string_view expr);
// A name that goes into a statement as it stands: a letter or '_', then
// letters, digits and '_', 128 characters at most.
bool IsPlainName(std::string_view name);

}  // namespace adodb::sql
