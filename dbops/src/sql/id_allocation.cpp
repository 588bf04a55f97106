#include "dbops/sql/id_allocation.h"

#include <cstdint>

#include "dbops/sql/statements.h"
#include "dbops/sql/generic.h"

namespace dbops {

namespace {

// The advisory locks of id allocation: one class of their own, one key per
// table name (FNV-1a over the name, case folded).
constexpr int32_t kLockClass = 0x5a52;

int32_t lockKey(const std::string& table) {
    uint32_t h = 2166136261u;
    for (unsigned char ch : table) {
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<unsigned char>(ch - 'A' + 'a');
        h = (h ^ ch) * 16777619u;
    }
    return static_cast<int32_t>(h);
}

}  // namespace

bool LockForAllocation(Conn& conn, const std::string& table) {
    if (!conn.ok() || !IsPlainIdentifier(table)) return false;
    try {
        if (!conn.connection()->InTransaction()) return false;
    } catch (const adodb::ComError&) {
        return false;
    }
    if (conn.engine() != adodb::Engine::Postgres) return true;
    return stmt::Rows(conn, "SELECT 1 FROM (SELECT pg_advisory_xact_lock(CAST(? AS INTEGER), CAST(? AS INTEGER))) AS l",
                      {kLockClass, lockKey(table)}, 1)
        .has_value();
}

int AllocateId(Conn& conn, const std::string& table, const std::string& column, bool skipXrefIds,
               int xrefFlag) {
    if (!IsPlainIdentifier(column) || !LockForAllocation(conn, table)) return -1;
    const auto max = stmt::Rows(conn, "SELECT MAX(" + column + ") FROM " + table, {}, 1);
    if (!max || max->empty()) return -1;
    int id = stmt::IntOf((*max)[0][0]) + 1;
    if (!skipXrefIds) return id;
    for (;;) {
        const auto hit =
            xrefFlag < 0
                ? stmt::Rows(conn, "SELECT xrefid FROM drxrefoptimize WHERE xrefid = ?", {id}, 1)
                : stmt::Rows(conn, "SELECT xrefid FROM drxrefoptimize WHERE xrefid = ? AND flag = ?",
                             {id, xrefFlag}, 1);
        if (!hit) return -1;
        if (hit->empty()) return id;
        ++id;
    }
}

}  // namespace dbops
