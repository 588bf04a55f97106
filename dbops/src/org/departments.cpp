/*
 * Adds, renames and deletes department rows, each call inside its own transaction and reporting
 * success only after commit. Failures are negative, with -2 kept for a new name already used under
 * the same parent.
 */
#include "dbops/org/departments.h"

#include "dbops/sql/id_allocation.h"
#include "dbops/sql/statements.h"

namespace dbops {

// An id of 0 inserts and returns the new id; any other id renames that row, ignores parentId and
// returns the id it was given.
int updateDepName(Conn& c, int id, int parentId, const std::string& name) {
    if (!c.ok()) return -1;
    stmt::Transaction t(c);
    if (!t.begun()) return -1;
    if (id != 0) {
        if (!stmt::Run(c, "UPDATE department SET name = ? WHERE id = ?", {name, id})) return -1;
        return t.commit() ? id : -1;
    }
    // A department at the top may carry pid 0 or -1: both are one level.
    auto same = parentId <= 0
                    ? stmt::Rows(c,
                                 "SELECT id FROM department WHERE name = ? AND "
                                 "(pid IS NULL OR pid <= 0)",
                                 {name}, 1)
                    : stmt::Rows(c, "SELECT id FROM department WHERE name = ? AND pid = ?",
                                 {name, parentId}, 1);
    if (!same) return -1;
    // Checked before AllocateId, so a refused name never asks for a new id.
    if (!same->empty()) return -2;
    const int newId = AllocateId(c, "department", "id");
    if (newId < 1) return -1;
    if (!stmt::Run(c, "INSERT INTO department (id, name, pid) VALUES (?, ?, ?)",
                   {newId, name, parentId}))
        return -1;
    return t.commit() ? newId : -1;
}

// Success is 0 here, not the id.
int delDepName(Conn& c, int id) {
    if (!c.ok()) return -1;
    stmt::Transaction t(c);
    if (!t.begun()) return -1;
    if (!stmt::Run(c, "DELETE FROM department WHERE id = ?", {id})) return -1;
    return t.commit() ? 0 : -1;
}

}  // namespace dbops
