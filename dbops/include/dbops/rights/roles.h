#pragma once
// Roles (named sets of rights), role groups and their links to users and
// rights. Readers: the count or 1, 0 nothing found, -1 no connection or a
// failed query. Writers: 0 done, -1 failed (nothing of the call stays).
#include <string>
#include <vector>

#include "dbops/sql/conn.h"

namespace dbops {

// The name that marks the system administrators' role, compared byte for byte.
inline constexpr const char* kSysRoleName = "系统管理员";

struct RoleInfo {
    int id = 0;
    std::string name;
    std::string remark;
};

struct GroupInfo {
    int id = 0;
    std::string name;
    std::string remark;
};

int isExistRole(Conn& c, int roleId);
int isExistRolename(Conn& c, const std::string& name);
int isExistGroup(Conn& c, int groupId);
int isExistGroupname(Conn& c, const std::string& name);
int isExistRoleUser(Conn& c, int roleId, int userId);
int isSysRole(Conn& c, int roleId);
// name and remark are left untouched when there is no such row.
int getRole(Conn& c, int roleId, std::string& name, std::string& remark);
int getGroup(Conn& c, int groupId, std::string& name, std::string& remark);
// The id of the first role of that name; 0 when none.
int getRoleID(Conn& c, const std::string& name);
int getAllRoles(Conn& c, std::vector<RoleInfo>& roles);
int getAllGroups(Conn& c, std::vector<GroupInfo>& groups);
int getRoleOfUser(Conn& c, int userId, std::vector<RoleInfo>& roles);
int getGroupRoles(Conn& c, int groupId, std::vector<RoleInfo>& roles);
// Holders in service only.
int getRoleUsers(Conn& c, int roleId, std::vector<int>& userIds);
int getRoleRight(Conn& c, int roleId, std::vector<int>& rightIds);

// The new role's id, or -1.
int addRole(Conn& c, const std::string& name, const std::string& remark);
int updateRole(Conn& c, int roleId, const std::string& name, const std::string& remark);
// The new group's id, or -1.
int addGroup(Conn& c, const std::string& name, const std::string& remark);
int updateGroup(Conn& c, int groupId, const std::string& name, const std::string& remark);
int delRoleUsers(Conn& c, int roleId);
int delGroupRoles(Conn& c, int groupId);
int delRole(Conn& c, int roleId);
int delGroup(Conn& c, int groupId);
// A pair already linked gives 0 without writing.
int addRole2User(Conn& c, int roleId, int userId);
// Replaces every role of the user; a role id that does not exist changes nothing.
int addMultiRole2User(Conn& c, const std::vector<unsigned>& roleIds, int userId);
int addRole2Group(Conn& c, int roleId, int groupId);
// Replaces the rights of the role by those of the ids that exist; all or nothing.
int addRights2Role(Conn& c, const std::vector<int>& rightIds, int roleId);

}  // namespace dbops
