#pragma once
// Role, user and project lists of the administration program's dialogs, on
// the rights checks' long-lived connection (RightsDatabase()). The out list is
// emptied first; -1 connection or statement failure, 0 no row, else the rows.
#include <string>
#include <vector>

#include "dbops/org/lists.h"

namespace helm {

int isExistGroup(int groupId);
// Removes the role's members; 0, -1 on failure.
int delRoleUsers(int roleId);
// 1 found (NULL gives ""), 0 no such role, -1 failure (name left as it was).
int getRoleName(int roleId, std::string& name);
// Users in service holding the role, by first name.
int getRoleUsers(int roleId, std::vector<int>& userIds);
int getUserRoles(int userId, std::vector<int>& roleIds);
int getChildProjects(int parentCode, std::vector<dbops::IdNameItem>& list);
int getSpecialities(std::vector<dbops::IdNameItem>& list);
// Project members of a department (leavers too), distinct.
int GetPrjDepartmentUsers(std::vector<dbops::IdNameItem>& list, int departmentId, int projectId);
// Project members in service who hold the named speciality, distinct.
int GetPrjSpecUsers(std::vector<dbops::IdNameItem>& list, int projectId,
                    const std::string& speciality);
int GetPrjSpecDepartmentUsers(std::vector<dbops::IdNameItem>& list,
                              const std::string& speciality, int projectId, int departmentId);

}  // namespace helm
