#pragma once
// Storing a role with its members and rights, and a role group with its
// roles: each save is one transaction on a connection of its own, so a
// failure leaves the role or group as it was.
#include <string>
#include <vector>

#include "dbops/sql/row_guard.h"

namespace helm {

enum class RoleWrite {
    Done,
    NameUsed,    // a new role or group whose name exists (or could not be checked)
    NotAllowed,  // the acting user would grant rights it does not hold
    Failed,      // the database refused; nothing was written
    Changed,     // another workstation changed the role or group since it was loaded
};

struct RoleSave {
    int roleId = -1;  // below 1: a new role
    std::string name;
    std::string remark;
    std::vector<int> userIds;   // the members, replacing the stored ones
    std::vector<int> rightIds;  // the rights, replacing the stored ones
    // The role as its dialog loaded it (RoleAsLoaded): a change must still find it.
    dbops::LoadedRecord loaded;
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
    dbops::LoadedRecord loaded;  // GroupAsLoaded
};

RoleWrite SaveGroup(GroupSave& save);

// What a dialog loads of a stored role (name, remark, members, rights) or
// group (name, remark, roles), read before the dialog reads them, so that a
// change in between refuses a save rather than pass unseen. Empty (nothing
// to compare) when it cannot be read.
dbops::LoadedRecord RoleAsLoaded(int roleId);
dbops::LoadedRecord GroupAsLoaded(int groupId);

}  // namespace helm
