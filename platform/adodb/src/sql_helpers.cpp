// Terms that only SQL Server has, spelled per engine so that both give the
// same result. Each returns portable text that Rewrite leaves as it is.
#include "adodb/sql.h"
#include "common.h"

namespace adodb::sql {

namespace {

// Builds SQL fragments as strings, choosing the SQLite or PostgreSQL spelling by the engine passed
// in. Nothing is run here and no state is kept. Expressions are pasted in as they stand, so
// callers pass finished SQL, not raw values. Date results that must read back as dates go through
// Typed with VT_DATE; the others are plain expressions.
std::string paren(std::string_view e) { return "(" + std::string(e) + ")"; }

[[noreturn]] void unknownStyle(int style) {
    throw ComError(hr::InvalidArgument, "adodb::sql",
                   "Date style " + std::to_string(style) + " has no portable form.");
}

}  // namespace

std::string DateText(Engine engine, std::string_view expr, int style) {
    const char* sqliteFormat = nullptr;
    const char* pgFormat = nullptr;
    switch (style) {
    case 102: sqliteFormat = "%Y.%m.%d"; pgFormat = "YYYY.MM.DD"; break;
    case 112: sqliteFormat = "%Y%m%d"; pgFormat = "YYYYMMDD"; break;
    case 120: sqliteFormat = "%Y-%m-%d %H:%M:%S"; pgFormat = "YYYY-MM-DD HH24:MI:SS"; break;
    case 23: sqliteFormat = "%Y-%m-%d"; pgFormat = "YYYY-MM-DD"; break;
    // Throws, so both formats are set once the switch is left.
    default: unknownStyle(style);
    }
    if (engine == Engine::Sqlite)
        return "strftime('" + std::string(sqliteFormat) + "', " + std::string(expr) + ")";
    // The cast binds tighter than any operator: without the parentheses, a + b::timestamp would
    // cast b alone.
    return "to_char(" + paren(expr) + "::timestamp, '" + pgFormat + "')";
}

// Cuts the time to midnight but keeps a full timestamp: 2024-03-05 14:30 becomes 2024-03-05
// 00:00:00.000.
std::string DateOnly(Engine engine, std::string_view expr) {
    if (engine == Engine::Sqlite)
        return Typed("strftime('%Y-%m-%d 00:00:00.000', " + std::string(expr) + ")", VT_DATE);
    return Typed("date_trunc('day', " + paren(expr) + "::timestamp)", VT_DATE);
}

// Counts midnights crossed, not spans of 24 hours: 23:59 to 00:01 the next day is 1. Negative when
// to lies before from.
std::string DaysBetween(Engine engine, std::string_view from, std::string_view to) {
    if (engine == Engine::Sqlite)
        return "CAST(julianday(date(" + std::string(to) + ")) - julianday(date(" +
               std::string(from) + ")) AS INTEGER)";
    return "(" + paren(to) + "::date - " + paren(from) + "::date)";
}

// The time of day is kept. SQLite takes the count as a modifier text such as '3 days'; || binds
// tighter than +, so days is put in parentheses first.
std::string AddDays(Engine engine, std::string_view expr, std::string_view days) {
    if (engine == Engine::Sqlite)
        return Typed("strftime('%Y-%m-%d %H:%M:%f', " + std::string(expr) + ", " + paren(days) +
                         " || ' days')",
                     VT_DATE);
    return Typed("(" + paren(expr) + "::timestamp + make_interval(days => " + paren(days) +
                     "::integer))",
                 VT_DATE);
}

// Needs at least one term. A NULL term makes the whole result NULL on both engines.
std::string Concat(Engine engine, std::initializer_list<std::string_view> terms) {
    std::string out = "(";
    bool first = true;
    for (auto t : terms) {
        if (!first) out += " || ";
        first = false;
        // PostgreSQL has no || between two numbers; every term is text there.
        out += engine == Engine::Sqlite ? std::string(t) : paren(t) + "::text";
    }
    return out + ")";
}

// Views are left out, and so are SQLite's internal tables, by their seven-character prefix. LIKE
// would treat the underscore as a wildcard.
std::string ListTables(Engine engine) {
    if (engine == Engine::Sqlite)
        return "SELECT lower(name) AS name FROM sqlite_master WHERE type = 'table' AND "
               "substr(name, 1, 7) <> 'sqlite_'";
    return "SELECT CAST(table_name AS text) AS name FROM information_schema.tables "
           "WHERE table_schema = current_schema() AND table_type = 'BASE TABLE'";
}

std::string CiEquals(Engine engine, std::string_view a, std::string_view b) {
    // The connection's NOCASE folds every letter, as lower() does on the server.
    if (engine == Engine::Sqlite)
        return "(rtrim(" + std::string(a) + ") = rtrim(" + std::string(b) + ") COLLATE NOCASE)";
    return "(lower(rtrim(" + paren(a) + "::text)) = lower(rtrim(" + paren(b) + "::text)))";
}

// Meant for sorting, not display: PostgreSQL yields bytea, compared byte by byte. SQLite needs the
// GBK collation registered on the connection.
std::string GbkOrder(Engine engine, std::string_view expr) {
    if (engine == Engine::Sqlite) return paren(expr) + " COLLATE GBK";
    return "convert_to(" + paren(expr) + "::text, 'GB18030')";
}

std::string AsText(Engine engine, std::string_view expr) {
    if (engine == Engine::Sqlite) return "CAST(" + std::string(expr) + " AS TEXT)";
    return "CAST(" + std::string(expr) + " AS text)";
}

bool IsPlainName(std::string_view name) {
    if (name.empty() || name.size() > 128) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        // A digit may not come first: t1 passes, 1t fails.
        if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
    }
    return true;
}

}  // namespace adodb::sql
