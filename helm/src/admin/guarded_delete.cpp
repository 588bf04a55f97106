/*
 * Deletes a row by its integer key unless the caller's check finds it in use. The check, the look
 * for the row and the delete share one connection and one transaction.
 */
#include "admin/guarded_delete.h"

#include <string>

#include "dbops/sql/statements.h"

namespace helm {

namespace stmt = dbops::stmt;

int UsageOf(const UsageCheck& usage) {
    dbops::Conn c = dbops::Conn::PerCall();
    if (!c.ok()) return -1;
    return usage(c);
}

int DeleteUnlessUsed(const char* table, const char* keyColumn, int id, const UsageCheck& usage) {
    dbops::Conn c = dbops::Conn::PerCall();
    if (!c.ok()) return -1;
    stmt::Transaction t(c);
    if (!t.begun()) return -1;
    const int used = usage(c);
    // Any result but 0, a failed check's included, goes back unchanged before anything is deleted.
    if (used != 0) return used;
    const std::string where = std::string(" FROM ") + table + " WHERE " + keyColumn + " = ?";
    // A row another workstation removed first is no success of this delete.
    if (stmt::AnyRow(c, std::string("SELECT ") + keyColumn + where, {id}) != 1) return -1;
    return stmt::Run(c, "DELETE" + where, {id}) && t.commit() ? 0 : -1;
}

}  // namespace helm
