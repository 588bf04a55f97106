#pragma once
// The department table as the department tree edits it: the rows placed
// parent before child, and deletions refused while anything refers to the
// department (ids are reused as "one more than the largest", so a row removed
// under its users would hand them to the next department made).
#include <string>
#include <vector>

#include "dbops/org/lists.h"

namespace helm {

// The rows in the order they go into the tree: each after its parent, a row
// whose pid is 0 or less at the top; rows whose parent is not among them (nor
// placed) are left out.
std::vector<dbops::DepartmentRow> PlaceDepartments(const std::vector<dbops::DepartmentRow>& rows);

// Every department row in id order; false when they cannot be read.
bool ReadDepartments(std::vector<dbops::DepartmentRow>& rows);

// What still refers to a department, as bits.
enum DepartmentUse : int {
    kDepartmentHasChildren = 1,
    kDepartmentHasUsers = 2,
    kDepartmentHasProjects = 4,
};
// The bits of DepartmentUse for the department; -1 when that cannot be read.
int DepartmentUsage(int id);

// Adds (id 0, under parentId; -1 or 0 at the top) or renames a department,
// as dbops::updateDepName answers: the id, -2 for a sibling of that name, -1
// on failure. A rename must find the department still named shownName (what
// the tree shows): -3, nothing written, when another workstation renamed it.
int StoreDepartment(int id, int parentId, const std::string& name, const std::string& shownName);

// Deletes the department unless something refers to it, in one transaction:
// 0 deleted, the DepartmentUse bits when refused, -1 on failure or when the
// row is not there.
int DeleteDepartment(int id);

}  // namespace helm
