#include "dbops/sql/id_allocation.h"

#include <strings.h>

#include <algorithm>
#include <cstdint>

#include "dbops/sql/generic.h"
#include "dbops/sql/statements.h"

namespace dbops {

namespace {

// The advisory locks of tables: one class of their own, one key per table
// name (FNV-1a over the name, case folded). An id's claim is a lock of the
// one-number form, which PostgreSQL keeps apart from the two-number one:
// the table's key in the high half, the id in the low.
constexpr int32_t kLockClass = 0x5a52;
// The lists rewritten whole under the row guard: a class of their own.
constexpr int32_t kListClass = 0x5a47;

int32_t lockKey(const std::string& table) {
    uint32_t h = 2166136261u;
    for (unsigned char ch : table) {
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<unsigned char>(ch - 'A' + 'a');
        h = (h ^ ch) * 16777619u;
    }
    return static_cast<int32_t>(h);
}

// Waits for the lock of key in its class, held until the transaction ends.
bool holdLock(Conn& conn, int32_t lockClass, int32_t key) {
    return stmt::Rows(conn, "SELECT 1 FROM (SELECT pg_advisory_xact_lock(CAST(? AS INTEGER), CAST(? AS INTEGER))) AS l",
                      {lockClass, key}, 1)
        .has_value();
}

bool none(const adodb::Variant& v) { return v.IsNull() || v.IsEmpty(); }

// 1 when this transaction now holds the claim of id, 0 when another one does,
// -1 when the query fails. Claims are never waited for.
int claim(Conn& conn, const std::string& table, int id) {
    const int64_t key = (static_cast<int64_t>(lockKey(table)) << 32) | static_cast<uint32_t>(id);
    const auto got = stmt::Rows(conn, "SELECT CASE WHEN pg_try_advisory_xact_lock(CAST(? AS BIGINT)) THEN 1 ELSE 0 END",
                                {std::to_string(key)}, 1);
    if (!got || got->empty()) return -1;
    return stmt::IntOf((*got)[0][0]) == 1 ? 1 : 0;
}

// The first id at or after id of a range of count that no row of table and,
// with skipXrefIds, no xrefid holds; -1 when a query fails.
int firstFreeFrom(Conn& conn, const std::string& table, const std::string& column, int id, int count,
                  bool skipXrefIds, int xrefFlag) {
    for (;;) {
        const auto taken = stmt::Rows(conn, "SELECT MAX(" + column + ") FROM " + table + " WHERE " + column +
                                                " >= ? AND " + column + " < ?",
                                      {id, id + count}, 1);
        if (!taken || taken->empty()) return -1;
        if (!none((*taken)[0][0])) {
            id = stmt::IntOf((*taken)[0][0]) + 1;
            continue;
        }
        if (!skipXrefIds) return id;
        const auto hit =
            xrefFlag < 0
                ? stmt::Rows(conn, "SELECT MAX(xrefid) FROM drxrefoptimize WHERE xrefid >= ? AND xrefid < ?",
                             {id, id + count}, 1)
                : stmt::Rows(conn,
                             "SELECT MAX(xrefid) FROM drxrefoptimize WHERE xrefid >= ? AND xrefid < ? AND flag = ?",
                             {id, id + count, xrefFlag}, 1);
        if (!hit || hit->empty()) return -1;
        if (none((*hit)[0][0])) return id;
        id = stmt::IntOf((*hit)[0][0]) + 1;
    }
}

// One more than the largest id of the column (and, for source drawings,
// of every srcfid a drawing row names), moved past ids that rows or xrefids
// hold; -1 when a query fails.
int firstNewId(Conn& conn, const std::string& table, const std::string& column, bool skipXrefIds, int count,
               int xrefFlag) {
    const auto max = stmt::Rows(conn, "SELECT MAX(" + column + ") FROM " + table, {}, 1);
    if (!max || max->empty()) return -1;
    int after = stmt::IntOf((*max)[0][0]);
    // A source id that drawing rows still name is not free, whether or not
    // its record is there: a new source would become theirs.
    if (strcasecmp(table.c_str(), "drsrcfiles") == 0) {
        const auto named = stmt::Rows(conn, "SELECT MAX(srcfid) FROM drfiles", {}, 1);
        if (!named || named->empty()) return -1;
        after = std::max(after, stmt::IntOf((*named)[0][0]));
    }
    return firstFreeFrom(conn, table, column, after + 1, count, skipXrefIds, xrefFlag);
}

}  // namespace

bool LockForAllocation(Conn& conn, const std::string& table) {
    if (!conn.ok() || !IsPlainIdentifier(table) || !conn.inTransaction()) return false;
    if (conn.engine() != adodb::Engine::Postgres) return true;
    return holdLock(conn, kLockClass, lockKey(table));
}

bool LockListForWriters(Conn& conn, const std::string& name) {
    if (!conn.ok() || !conn.inTransaction()) return false;
    if (conn.engine() != adodb::Engine::Postgres) return true;
    return holdLock(conn, kListClass, lockKey(name));
}

std::optional<std::vector<std::vector<std::string>>> RowsForWriting(Conn& conn, const std::string& table,
                                                                    const std::string& query,
                                                                    const adodb::Params& params, int columns) {
    if (conn.inTransaction() && !LockForAllocation(conn, table)) return std::nullopt;
    return stmt::TextRows(conn, query, params, columns);
}

int NameTakenForWriting(Conn& conn, const std::string& table, const std::string& query, const adodb::Params& params) {
    const auto rows = RowsForWriting(conn, table, query, params, 1);
    if (!rows) return -1;
    return rows->empty() ? 0 : 1;
}

int AllocateId(Conn& conn, const std::string& table, const std::string& column, bool skipXrefIds, int count,
               int xrefFlag) {
    if (count < 1 || !conn.ok() || !IsPlainIdentifier(table) || !IsPlainIdentifier(column) || !conn.inTransaction())
        return -1;
    int id = firstNewId(conn, table, column, skipXrefIds, count, xrefFlag);
    if (conn.engine() != adodb::Engine::Postgres) return id;
    // Rows another transaction is writing stay unseen until it commits; their
    // ids are claimed, so the range moves past them. A claim is let go only
    // once its rows are seen, so the look after claiming finds them.
    while (id >= 0) {
        int held = 0;
        for (; held < count; ++held) {
            const int got = claim(conn, table, id + held);
            if (got < 0) return -1;
            if (got == 0) break;
        }
        const int next = held < count ? id + held + 1 : id;
        const int free = firstFreeFrom(conn, table, column, next, count, skipXrefIds, xrefFlag);
        if (free == id) return id;
        id = free;
    }
    return -1;
}

int PeekNewId(Conn& conn, const std::string& table, const std::string& column, bool skipXrefIds, int xrefFlag) {
    if (!conn.ok() || !IsPlainIdentifier(table) || !IsPlainIdentifier(column)) return -1;
    return firstNewId(conn, table, column, skipXrefIds, 1, xrefFlag);
}

int ClaimPreparedId(Conn& conn, const std::string& table, const std::string& column, int id) {
    if (id <= 0 || !conn.ok() || !IsPlainIdentifier(table) || !IsPlainIdentifier(column) || !conn.inTransaction())
        return -1;
    // Claimed before the look: a transaction that claimed it first is waited
    // for (under the lock timeout), so its row is seen once it committed.
    if (conn.engine() == adodb::Engine::Postgres) {
        const int64_t key = (static_cast<int64_t>(lockKey(table)) << 32) | static_cast<uint32_t>(id);
        if (!stmt::Rows(conn, "SELECT 1 FROM (SELECT pg_advisory_xact_lock(CAST(? AS BIGINT))) AS l",
                        {std::to_string(key)}, 1))
            return -1;
    }
    const int taken = stmt::AnyRow(conn, "SELECT " + column + " FROM " + table + " WHERE " + column + " = ?", {id});
    return taken < 0 ? -1 : taken == 1 ? 0 : 1;
}

}  // namespace dbops
