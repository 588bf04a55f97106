#pragma once
// Storing a role with its members and rights, and a role group with its
// roles: each save is one transaction on a connection of its own, so a
// failure leaves the role or group as it was.
#include <string>
#include <vector>

namespace helm {

enum class RoleWrite {
    Done,
    NameUsed,    // a new role or group whose name exists (or could not be checked)
    NotAllowed,  // the acting user would grant rights it does not hold
    Failed,      // the database refused; nothing was written
};

struct RoleSave {
    int roleId = -1;  // below 1: a new role
    std::string name;
    std::string remark;
    std::vector<int> userIds;   // the members, replacing the stored ones
    std::vector<int> rightIds;  // the rights, replacing the stored ones
};

// A user who is no system manager may give a role only rights it holds, and
// may add members only to a role whose rights it holds. The system role keeps
// its rights and keeps "admin" among its members. On Done a new role's id is
// in save.roleId. Users that no longer exist are left out.
RoleWrite SaveRole(int actorId, RoleSave& save);

struct GroupSave {
    int groupId = -1;  // below 1: a new group
    std::string name;
    std::string remark;
    std::vector<int> roleIds;  // replacing the stored ones; roles that no longer exist are left out
};

RoleWrite SaveGroup(GroupSave& save);

}  // namespace helm
