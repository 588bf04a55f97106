/*
 * Orders department rows for the tree, reads them, and guards each rename and deletion against the
 * state of the table. Every operation opens its own connection or works on one handed in by a
 * guard helper. The usage check is written once and serves both the question asked before a
 * deletion and the deletion itself.
 */
#include "people/departments.h"

#include "admin/guarded_delete.h"

#include "dbops/org/departments.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/row_guard.h"
#include "dbops/sql/statements.h"

namespace helm {

using dbops::Conn;
namespace stmt = dbops::stmt;

std::vector<dbops::DepartmentRow> PlaceDepartments(const std::vector<dbops::DepartmentRow>& rows) {
    std::vector<dbops::DepartmentRow> placed, rest = rows;
    auto isPlaced = [&](int id) {
        for (const auto& p : placed)
            if (p.id == id) return true;
        return false;
    };
    // Passes over what is left until one places nothing.
    for (bool progress = true; progress && !rest.empty();) {
        progress = false;
        std::vector<dbops::DepartmentRow> waiting;
        for (const auto& r : rest) {
            // Rows placed earlier in the same pass count too, so a list already in parent order
            // needs one pass. With row 5 under 9 listed before row 9 under 0, the first pass
            // places 9 and the second places 5. Rows forming a cycle are never placed: a pass
            // without progress ends the loop.
            if (r.pid <= 0 || isPlaced(r.pid)) {
                placed.push_back(r);
                progress = true;
            } else {
                waiting.push_back(r);
            }
        }
        rest.swap(waiting);
    }
    return placed;
}

bool ReadDepartments(std::vector<dbops::DepartmentRow>& rows) {
    rows.clear();
    Conn c = Conn::PerCall();
    return c.ok() && dbops::getDepartmentTree(c, rows) >= 0;
}

namespace {

int usageOn(Conn& c, int id) {
    // A row that names itself as parent does not count as its own child.
    const int children = stmt::AnyRow(c, "SELECT id FROM department WHERE pid = ? AND id <> ?", {id, id});
    const int users = stmt::AnyRow(c, "SELECT userid FROM users WHERE department = ?", {id});
    const int projects = stmt::AnyRow(c, "SELECT pid FROM project_departments WHERE departmentid = ?", {id});
    // Must come before the bits are built: -1 is nonzero and would otherwise read as "in use".
    if (children < 0 || users < 0 || projects < 0) return -1;
    return (children ? kDepartmentHasChildren : 0) | (users ? kDepartmentHasUsers : 0) |
           (projects ? kDepartmentHasProjects : 0);
}

}  // namespace

int DepartmentUsage(int id) {
    return UsageOf([id](Conn& c) { return usageOn(c, id); });
}

int StoreDepartment(int id, int parentId, const std::string& name, const std::string& shownName) {
    Conn c = Conn::PerCall();
    // A new department has no stored row to compare with, so shownName is ignored here.
    if (id == 0) return dbops::updateDepName(c, id, parentId, name);
    const auto shown = dbops::RowAsShown("SELECT name FROM department WHERE id = ?", {id}, {shownName});
    int stored = -1;
    const dbops::RowCheck held = dbops::WriteIfUnchanged(c, {shown}, [&](Conn& in) {
        stored = dbops::updateDepName(in, id, parentId, name);
        return stored >= 1;
    });
    if (held == dbops::RowCheck::Changed) return -3;
    return held == dbops::RowCheck::Unchanged ? stored : -1;
}

int DeleteDepartment(int id) {
    // The tree's root (-1) and an unsaved item (0) have no row to delete.
    if (id <= 0) return -1;
    return DeleteUnlessUsed("department", "id", id, [id](Conn& c) { return usageOn(c, id); });
}

}  // namespace helm
