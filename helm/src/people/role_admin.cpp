/*
 * Writes a role or group and its links as one unit, after checking what the caller asks for. Both
 * saves work alike: read and check first, begin the transaction, compare the stored rows with
 * those the dialog loaded, write the main row, then clear the links and insert them anew. Each
 * return before commit abandons the transaction. The dialog gets its comparison record from
 * RoleAsLoaded or GroupAsLoaded and passes it back in the save.
 */
#include "people/role_admin.h"

#include <algorithm>

#include "dbops/rights/roles.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/row_guard.h"
#include "dbops/sql/statements.h"
#include "dbops/users/users.h"
#include "people/grants.h"
#include "people/user_admin.h"

namespace helm {

namespace {

using dbops::Conn;

bool contains(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

// Keeps the order of wanted: {1, 2, 3} against {2} gives {1, 3}. SaveRole uses it to find what a
// save would add.
std::vector<int> notIn(const std::vector<int>& wanted, const std::vector<int>& held) {
    std::vector<int> out;
    for (int x : wanted)
        if (!contains(held, x)) out.push_back(x);
    return out;
}

// The ids of the list whose rows exist: -1 when that cannot be read.
int existing(Conn& c, const std::vector<int>& ids, int (*exists)(Conn&, int), std::vector<int>& out) {
    out.clear();
    for (int id : ids) {
        const int found = exists(c, id);
        if (found < 0) return -1;
        // Dropping duplicates keeps a link from being inserted twice: {4, 4, 9} with 9 gone
        // becomes {4}.
        if (found == 1 && !contains(out, id)) out.push_back(id);
    }
    return 0;
}

// Above 0 is the id, 0 means no such login and below 0 a failure. The ordering picks the lowest id
// should several rows match.
int adminUserId(Conn& c) {
    adodb::Variant v;
    const int r = dbops::stmt::FirstValue(c, "SELECT UserId FROM Users WHERE LoginName = ? ORDER BY UserId",
                                          {std::string(kAdminLogin)}, v);
    return r == 1 ? dbops::stmt::IntOf(v) : r;
}

// Done here means only that the save may go on, not that anything was written.
RoleWrite stillAsLoaded(Conn& c, const dbops::LoadedRecord& loaded) {
    switch (dbops::CheckRowsUnchanged(c, loaded)) {
    case dbops::RowCheck::Unchanged: return RoleWrite::Done;
    case dbops::RowCheck::Changed: return RoleWrite::Changed;
    case dbops::RowCheck::Failed: break;
    }
    return RoleWrite::Failed;
}

}  // namespace

// The ORDER BY clauses make equal sets read back in equal order, so only a real difference counts
// as a change. A column or link table that SaveRole newly overwrites belongs here too, or another
// workstation's change to it would be lost unnoticed.
dbops::LoadedRecord RoleAsLoaded(int roleId) {
    Conn c = Conn::PerCall();
    return dbops::RecordAsLoaded(c, {dbops::RowsRead("SELECT name, remark FROM roles WHERE id = ?", {roleId}, 2),
                     dbops::RowsRead("SELECT userid FROM role_user WHERE roleid = ? ORDER BY userid", {roleId}, 1),
                     dbops::RowsRead("SELECT rightid FROM role_right WHERE roleid = ? ORDER BY rightid", {roleId}, 1)});
}

dbops::LoadedRecord GroupAsLoaded(int groupId) {
    Conn c = Conn::PerCall();
    return dbops::RecordAsLoaded(c, {dbops::RowsRead("SELECT name, remark FROM groups WHERE id = ?", {groupId}, 2),
                     dbops::RowsRead("SELECT roleid FROM group_role WHERE groupid = ? ORDER BY roleid", {groupId}, 1)});
}

RoleWrite SaveRole(int actorId, RoleSave& save) {
    Conn c = Conn::PerCall();
    if (!c.ok()) return RoleWrite::Failed;
    const bool isNew = save.roleId < 1;
    if (isNew && dbops::isExistRolename(c, save.name) != 0) return RoleWrite::NameUsed;
    const int sys = isNew ? 0 : dbops::isSysRole(c, save.roleId);
    if (sys < 0) return RoleWrite::Failed;

    // For a new role the stored lists stay empty, so all its rights and members count as added.
    std::vector<int> storedRights, storedUsers, users;
    if (!isNew) {
        auto rows = dbops::stmt::Rows(c, "SELECT userid FROM role_user WHERE roleid = ?", {save.roleId}, 1);
        if (!rows || dbops::getRoleRight(c, save.roleId, storedRights) < 0) return RoleWrite::Failed;
        for (const auto& r : *rows) storedUsers.push_back(dbops::stmt::IntOf(r[0]));
    }
    if (existing(c, save.userIds, &dbops::isExistUser, users) < 0) return RoleWrite::Failed;
    if (sys == 1) {
        const int admin = adminUserId(c);
        if (admin < 0) return RoleWrite::Failed;
        // Puts the administrator back if the dialog's list left it out; without such a user the
        // save goes on.
        if (admin > 0 && !contains(users, admin)) users.push_back(admin);
    }
    // The system role's rights are never rewritten here.
    const std::vector<int>& rights = sys == 1 ? storedRights : save.rightIds;
    // Only added rights are judged: stored {1, 2} and wanted {2, 3} asks about 3 alone, and taking
    // 1 away needs no permission. For the system role the difference is empty.
    const int mayRights = MayGrantRights(c, actorId, notIn(rights, storedRights));
    // A new member receives all of the role's rights, so the whole list is judged, even rights it
    // already had. With no member added there is nothing to ask.
    const int mayMembers = notIn(users, storedUsers).empty() ? 1 : MayGrantRights(c, actorId, rights);
    if (mayRights < 0 || mayMembers < 0) return RoleWrite::Failed;
    if (mayRights == 0 || mayMembers == 0) return RoleWrite::NotAllowed;

    dbops::stmt::Transaction t(c);
    if (!t.begun()) return RoleWrite::Failed;
    // Must come inside the transaction and before the first write, because the update below
    // changes the very rows being compared.
    if (const RoleWrite held = stillAsLoaded(c, save.loaded); held != RoleWrite::Done) return held;
    const int id = isNew ? dbops::addRole(c, save.name, save.remark) : save.roleId;
    // The tests run left to right: without a valid id neither the update nor the clearing is
    // reached.
    if (id < 1 || (!isNew && dbops::updateRole(c, id, save.name, save.remark) != 0) ||
        dbops::delRoleUsers(c, id) != 0)
        return RoleWrite::Failed;
    for (int user : users)
        if (dbops::addRole2User(c, id, user) != 0) return RoleWrite::Failed;
    if (sys != 1 && dbops::addRights2Role(c, rights, id) != 0) return RoleWrite::Failed;
    if (!t.commit()) return RoleWrite::Failed;
    // Set only after the commit, so a failed save of a new role keeps its id below 1 and a second
    // try adds it again as new.
    save.roleId = id;
    return RoleWrite::Done;
}

// Follows SaveRole without the permission checks: it takes no acting user, so NotAllowed is not
// among its results.
RoleWrite SaveGroup(GroupSave& save) {
    Conn c = Conn::PerCall();
    if (!c.ok()) return RoleWrite::Failed;
    const bool isNew = save.groupId < 1;
    if (isNew && dbops::isExistGroupname(c, save.name) != 0) return RoleWrite::NameUsed;
    std::vector<int> roles;
    if (existing(c, save.roleIds, &dbops::isExistRole, roles) < 0) return RoleWrite::Failed;

    dbops::stmt::Transaction t(c);
    if (!t.begun()) return RoleWrite::Failed;
    if (const RoleWrite held = stillAsLoaded(c, save.loaded); held != RoleWrite::Done) return held;
    const int id = isNew ? dbops::addGroup(c, save.name, save.remark) : save.groupId;
    if (id < 1 || (!isNew && dbops::updateGroup(c, id, save.name, save.remark) != 0) ||
        dbops::delGroupRoles(c, id) != 0)
        return RoleWrite::Failed;
    for (int role : roles)
        if (dbops::addRole2Group(c, role, id) != 0) return RoleWrite::Failed;
    if (!t.commit()) return RoleWrite::Failed;
    save.groupId = id;
    return RoleWrite::Done;
}

}  // namespace helm
