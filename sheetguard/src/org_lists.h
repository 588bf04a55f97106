#pragma once
// The organisation as the rights dialogs show it: groups, roles, departments,
// projects and their users. Each list appends id and name in step; 1 done,
// 0 no connection or a failed query (what was appended stays).
#include <string>
#include <vector>

namespace sheetguard {

using IdList = std::vector<unsigned>;
using NameList = std::vector<std::string>;

int GetGroupList(IdList& ids, NameList& names);
int GetGroupRoleList(int groupId, IdList& roleIds, NameList& roleNames);
int GetRoleUserList(int roleId, IdList& userIds, NameList& firstNames);
int GetDepartmentList(IdList& ids, NameList& names);
int GetDepartmentUserList(int departmentId, IdList& userIds, NameList& firstNames);
int GetMyProjectList(IdList& projectIds, NameList& projectNames);
int GetProjectUserList(int projectId, IdList& userIds, NameList& firstNames);

// The user's role names separated by one blank, and the first name.
int GetUserRolesAndName(int userId, std::string& roles, std::string& name);

// On a connection of its own: 1 when the user's priority is 1, else 0.
int IsSystemManager(int userId);

}  // namespace sheetguard
