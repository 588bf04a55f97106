/*
 * Reads the database server's clock and formats time stamps. readServerTime does the query and
 * reports how it ended; GetServerTime and GetServerTimeStr each map that outcome to their own 1 or
 * 0. GetServerDateText runs a separate query for the date and returns an empty text on failure.
 */
#include "dbops/sql/server_clock.h"

#include <cstdio>

#include "adodb/sql.h"
#include "dataaccess/variant_text.h"
#include "dbops/sql/statements.h"
#include "dbops/text/trims.h"

namespace dbops {

namespace {

// NoRow and Unreadable stay apart because GetServerTime accepts the first and refuses the second,
// while GetServerTimeStr accepts both.
enum class ClockRead { Failed, NoRow, Unreadable, Read };

// The server's time now, to the second.
ClockRead readServerTime(Conn& conn, win::DateTime& time) {
    if (!conn.ok()) return ClockRead::Failed;
    adodb::Variant value;
    int found = -1;
    try {
        found = stmt::FirstValue(
            conn, "select " + adodb::sql::DateText(conn.engine(), "GETDATE()", 120) + " as MYTIMES",
            {}, value);
    } catch (const adodb::ComError&) {
        return ClockRead::Failed;
    }
    if (found < 0) return ClockRead::Failed;
    if (found == 0) return ClockRead::NoRow;
    auto t = win::DateTime::Parse(TrimWhiteSpace(dataaccess::VariantToText(value)));
    if (!t) return ClockRead::Unreadable;
    t->millisecond = 0;
    // The caller's time is written on a full success and otherwise keeps its value, which both
    // callers below build on.
    time = *t;
    return ClockRead::Read;
}

}  // namespace

std::string GetServerDateText(Conn& c) {
    if (!c.ok()) return {};
    std::string sql;
    try {
        sql = "SELECT " + adodb::sql::DateText(c.engine(), "GETDATE()", 23) + " AS Date";
    } catch (const adodb::ComError&) {
        return {};
    }
    adodb::Variant value;
    if (stmt::FirstValue(c, sql, {}, value) != 1) return {};
    return stmt::Text(value).substr(0, 10);
}

int GetServerTime(Conn& conn, win::DateTime& time) {
    const ClockRead r = readServerTime(conn, time);
    // With NoRow the result is 1 although time is unchanged, so callers should set it beforehand.
    return r == ClockRead::Read || r == ClockRead::NoRow ? 1 : 0;
}

int GetServerTimeStr(Conn& conn, std::string& timeText) {
    // The local clock is the fallback: timeText is filled even when 0 is returned.
    win::DateTime t = win::DateTime::Now();
    const ClockRead r = readServerTime(conn, t);
    timeText = GetTimeStampText(t);
    return r == ClockRead::Failed ? 0 : 1;
}

std::string GetTimeStampText(const win::DateTime& t) {
    char buf[64];
    // Zero padding keeps the width fixed, as in "2024-03-05 07:08:09", so for four-digit years
    // text order is time order.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return buf;
}

std::string GetTimeStampText() { return GetTimeStampText(win::DateTime::Now()); }

}  // namespace dbops
