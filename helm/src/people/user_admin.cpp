/*
 * Reads users with snapshots of their stored rows, and stores or deletes them. A save first
 * settles what the acting user may do, then writes the user row, the specialities and the roles
 * together, so a refusal leaves the database as it was. Snapshots travel from LoadUsers and
 * UserRolesAsLoaded through UserInfo into SaveUser, which compares them with the database before
 * writing. A user's priority and the managers' role are written together, and the priority decides
 * whether the role is held.
 */
#include "people/user_admin.h"

#include <algorithm>
#include <map>

#include "adodb/sql.h"
#include "dbops/rights/roles.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/id_allocation.h"
#include "dbops/sql/statements.h"
#include "dbops/users/login.h"
#include "dbops/users/users.h"
#include "people/grants.h"
#include "people/role_lists.h"
#include "win/gbk.h"

namespace helm {

namespace {

using dbops::Conn;
using dbops::stmt::IntOf;
using dbops::stmt::Text;

// The system managers' role that a priority of 1 brings with it.
constexpr int kManagersRole = 1;

// What the list shows of a user, and what a change must still find.
constexpr const char* kUserRead =
    "SELECT FirstName, LastName, LoginName, Email, Phone1, Phone2, Address, department, specialty "
    "FROM Users WHERE UserId = ?";
// The rows are compared in this order, so a snapshot of them has to be sorted by speciality id as
// well.
constexpr const char* kSpecialitiesRead = "SELECT SPECIALTY FROM User_Specialities WHERE USERID = ? ORDER BY SPECIALTY";
// UserRolesAsLoaded sorts its ids to match this order.
constexpr const char* kRolesRead = "SELECT roleid FROM role_user WHERE userid = ? ORDER BY roleid";

// Expects a row of the LoadUsers query: r[0] is the id and r[1] to r[9] are the columns of
// kUserRead in the same order. For example, department is r[8] and becomes the eighth value.
// Changing the columns of one query means changing the other and this loop.
void snapshotOf(UserInfo& u, const dbops::stmt::Row& r) {
    std::vector<std::string> shown;
    for (size_t i = 1; i < 10; ++i) shown.push_back(Text(r[i]));
    u.loaded = dbops::RowAsShown(kUserRead, {u.userId}, std::move(shown));
    // The specialities were read without an order, so a sorted copy is compared; the user's own
    // list keeps its order.
    std::vector<unsigned> sorted = u.specialities;
    std::sort(sorted.begin(), sorted.end());
    u.loadedSpecialities = dbops::RowsRead(kSpecialitiesRead, {u.userId}, 1);
    for (unsigned spec : sorted) u.loadedSpecialities.rows.push_back({std::to_string(spec)});
    u.loadedSpecialities.loaded = true;
}

int anyRow(const std::string& sql, const adodb::Params& params) {
    Conn c = Conn::PerCall();
    if (!c.ok()) return -1;
    return dbops::stmt::AnyRow(c, sql, params);
}

// Replaces the whole set, so an empty list leaves the user with none. The rows are deleted first,
// so this has to run inside the caller's transaction: a failed insert would otherwise leave the
// user with part of the set.
bool storeSpecialities(Conn& c, int userId, const std::vector<unsigned>& specialities) {
    if (!dbops::stmt::Run(c, "DELETE FROM User_Specialities WHERE USERID = ?", {userId}))
        return false;
    for (unsigned spec : specialities)
        if (!dbops::stmt::Run(c, "INSERT INTO User_Specialities (USERID, SPECIALTY) VALUES (?, ?)",
                              {userId, static_cast<int>(spec)}))
            return false;
    return true;
}

// The role list first, then the system managers' role as the priority says,
// so the priority wins over a list that the role dialog gave.
bool storeRoles(Conn& c, const UserSave& save, int userId, int priority) {
    // Without a confirmed role dialog the list is not applied at all; an empty roleIds then does
    // not mean "no roles".
    if (save.rolesChosen && dbops::addMultiRole2User(c, save.roleIds, userId) != 0) return false;
    if (priority == 1) {
        // The role list stored just above may already have brought this row, so it is looked for
        // first and not inserted twice.
        const int held = dbops::isExistRoleUser(c, kManagersRole, userId);
        if (held < 0) return false;
        return held == 1 || dbops::stmt::Run(c, "INSERT INTO role_user (roleid, userid) VALUES (?, ?)",
                                             {kManagersRole, userId});
    }
    // Reached by each save without the priority, also when no role list was chosen, so the role
    // does not outlast the box.
    return dbops::stmt::Run(c, "DELETE FROM role_user WHERE roleid = ? AND userid = ?",
                            {kManagersRole, userId});
}

bool listsManagersRole(const UserSave& save) {
    return std::find(save.roleIds.begin(), save.roleIds.end(), static_cast<unsigned>(kManagersRole)) !=
           save.roleIds.end();
}

// The roles of the list that the user does not hold yet: those are granted.
// The managers' role is not among them: the box gives it or nothing does.
int newlyGranted(Conn& c, const UserSave& save, int userId, std::vector<int>& granted) {
    granted.clear();
    if (!save.rolesChosen) return 0;
    std::vector<dbops::RoleInfo> held;
    // A new user comes with userId 0 and holds nothing, so the read is skipped and each listed
    // role counts as granted. For an existing user holding 2 and 5, a list of 1, 2 and 7 gives
    // only 7: 2 is held and 1 is the managers' role.
    if (userId > 0 && dbops::getRoleOfUser(c, userId, held) < 0) return -1;
    for (unsigned id : save.roleIds)
        if (static_cast<int>(id) != kManagersRole &&
            std::none_of(held.begin(), held.end(),
                         [&](const dbops::RoleInfo& r) { return r.id == static_cast<int>(id); }))
            granted.push_back(static_cast<int>(id));
    return 0;
}

// Done, NotAllowed or Failed as the grant check answers.
UserWrite mayGrant(Conn& c, int actorId, const UserSave& save, int userId) {
    std::vector<int> granted;
    // Only added roles are put to the check; roles that the list drops are not among them.
    if (newlyGranted(c, save, userId, granted) < 0) return UserWrite::Failed;
    const int may = MayGrantRoles(c, actorId, granted);
    if (may < 0) return UserWrite::Failed;
    return may == 1 ? UserWrite::Done : UserWrite::NotAllowed;
}

}  // namespace

// Makes two reads, the users and all speciality rows, and joins them in memory by user id, so
// there is no query per user. Either read failing gives -1 with users still empty.
int LoadUsers(int departmentId, bool current, bool former, std::vector<UserInfo>& users) {
    users.clear();
    // With both flags off nobody can match, so the answer is 0 without opening a connection.
    if (!current && !former) return 0;
    Conn c = Conn::PerCall();
    if (!c.ok()) return -1;
    std::string sql =
        "SELECT UserId, FirstName, LastName, LoginName, Email, Phone1, Phone2, Address, "
        "department, specialty FROM Users WHERE 1 = 1";
    adodb::Params params;
    // The specialty column of Users holds the staff flag, 0 for current staff and 1 for leavers.
    // With current set and former not, the filter is specialty = 0; with both set there is no
    // filter and both kinds come back.
    if (current != former) {
        sql += " AND specialty = ?";
        params.push_back(current ? 0 : 1);
    }
    if (departmentId > 0) {
        sql += " AND department = ?";
        params.push_back(departmentId);
    }
    // UserId settles the order of users with equal first names, so the list does not shuffle
    // between loads.
    sql += " ORDER BY " + adodb::sql::GbkOrder(c.engine(), "FirstName") + ", UserId";
    auto rows = dbops::stmt::Rows(c, sql, params, 10);
    auto specs = dbops::stmt::Rows(c, "SELECT USERID, SPECIALTY FROM User_Specialities", {}, 2);
    if (!rows || !specs) return -1;
    std::map<int, std::vector<unsigned>> byUser;
    for (const auto& r : *specs) byUser[IntOf(r[0])].push_back(static_cast<unsigned>(IntOf(r[1])));
    for (const auto& r : *rows) {
        UserInfo u;
        u.userId = IntOf(r[0]);
        u.firstName = Text(r[1]);
        u.lastName = Text(r[2]);
        u.loginName = Text(r[3]);
        u.email = Text(r[4]);
        u.phone1 = Text(r[5]);
        u.phone2 = Text(r[6]);
        u.address = Text(r[7]);
        u.department = IntOf(r[8]);
        u.hasLeft = IntOf(r[9]);
        // A user without speciality rows gets an empty list here, as the map creates the missing
        // entry.
        u.specialities = byUser[u.userId];
        // Has to follow the lines above: the snapshot is built from u.userId and u.specialities.
        snapshotOf(u, r);
        users.push_back(std::move(u));
    }
    return static_cast<int>(users.size());
}

dbops::LoadedRows UserRolesAsLoaded(int userId, std::vector<int>& roleIds) {
    dbops::LoadedRows roles = dbops::RowsRead(kRolesRead, {userId}, 1);
    // On failure loaded is not set, and SaveUser then leaves the roles out of its comparison.
    if (getUserRoles(userId, roleIds) < 0) return roles;
    // roleIds stays in the order it was read in; only the copy for the snapshot is sorted.
    std::vector<int> sorted = roleIds;
    std::sort(sorted.begin(), sorted.end());
    for (int id : sorted) roles.rows.push_back({std::to_string(id)});
    roles.loaded = true;
    return roles;
}

int isUserInProject(int userId) {
    return anyRow("SELECT UserID FROM Assign WHERE UserID = ?", {userId});
}

// Several projects may match; the name returned is that of the one with the lowest id.
std::optional<std::string> MovedOutProjectKeepingUser(int userId) {
    Conn c = Conn::PerCall();
    if (!c.ok()) return std::nullopt;
    const auto rows = dbops::stmt::TextRows(
        c,
        "SELECT name FROM projects WHERE md_status = 1 AND (id IN (SELECT pid FROM project_rights WHERE userid = ?) "
        "OR id IN (SELECT d.pid FROM drfiles d JOIN security s ON s.fid = d.fid WHERE s.userid = ?)) ORDER BY id",
        {userId, userId}, 1);
    if (!rows) return std::nullopt;
    return rows->empty() ? std::string() : rows->front()[0];
}

int isLoginNameUsed(const std::string& loginName) {
    return anyRow("SELECT UserId FROM Users WHERE LoginName = ?", {loginName});
}

// Settles the password, the login name and the actor's rights first, and only then opens the
// transaction in which the id is allocated and the rows are written.
UserWrite SaveNewUser(int actorId, UserSave& save) {
    UserInfo& u = save.user;
    if (u.password.empty()) return UserWrite::EmptyPassword;
    Conn c = Conn::PerCall();
    if (!c.ok()) return UserWrite::Failed;
    const int used = dbops::stmt::AnyRow(c, "SELECT UserId FROM Users WHERE LoginName = ?", {u.loginName});
    if (used < 0) return UserWrite::Failed;
    if (used == 1) return UserWrite::LoginUsed;
    // Only "admin" may make a system manager, as only it sees the box enabled.
    const int priority = save.sysManager ? 1 : 0;
    // A failed admin check is not 1 either, so it refuses the change just as a plain "no" does.
    if (priority == 1 && dbops::isAdminUser(c, actorId) != 1) return UserWrite::NotAllowed;
    if (UserWrite may = mayGrant(c, actorId, save, 0); may != UserWrite::Done) return may;
    // The list may still name the managers' role here; storeRoles removes it again, and this flag
    // lets the editor say so.
    save.managersRoleLeftOut = priority == 0 && save.rolesChosen && listsManagersRole(save);
    const std::string hash = dbops::HashPassword(u.password);
    // An empty hash is the sign of failure, and stopping here keeps a user from being stored
    // without a password hash.
    if (hash.empty()) return UserWrite::Failed;

    dbops::stmt::Transaction t(c);
    if (!t.begun()) return UserWrite::Failed;
    const int id = dbops::AllocateId(c, "users", "userid");
    if (id < 1) return UserWrite::Failed;
    // The chain stops at the first step that fails, so the commit is reached only when the row,
    // the specialities and the roles have all been written. The literal 0 in the values is the
    // staff flag, current staff. The eleven parameters fill the other columns in order.
    if (!dbops::stmt::Run(c,
                          "INSERT INTO Users (UserId, FirstName, LastName, Pswd, LoginName, Email, "
                          "Phone1, Phone2, Address, department, specialty, Priority) "
                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?)",
                          {id, u.firstName, u.lastName, hash, u.loginName, u.email, u.phone1,
                           u.phone2, u.address, u.department, priority}) ||
        !storeSpecialities(c, id, u.specialities) || !storeRoles(c, save, id, priority) || !t.commit())
        return UserWrite::Failed;
    // Set only after the commit, so a failed save does not leave the caller with an id that was
    // not stored.
    u.userId = id;
    return UserWrite::Done;
}

// Decides on rights by the stored login name and priority, not by what the editor sends, then
// hands the writes to WriteAndAdvance together with the loaded snapshots. The caller's snapshots
// change only when the save succeeds.
UserWrite SaveUser(int actorId, UserSave& save) {
    UserInfo& u = save.user;
    Conn c = Conn::PerCall();
    if (!c.ok()) return UserWrite::Failed;
    auto stored = dbops::stmt::Rows(c, "SELECT LoginName, Priority FROM Users WHERE UserId = ?",
                                    {u.userId}, 2);
    if (!stored) return UserWrite::Failed;
    if (stored->empty()) return UserWrite::Gone;
    const std::string storedLogin = Text((*stored)[0][0]);
    const int storedPriority = IntOf((*stored)[0][1]);
    const bool actorIsAdmin = dbops::isAdminUser(c, actorId) == 1;
    const bool editsAdmin = storedLogin == kAdminLogin;
    // Only "admin" changes "admin", and "admin" keeps its login name.
    if (editsAdmin && (!actorIsAdmin || u.loginName != kAdminLogin)) return UserWrite::NotAllowed;
    const int priority = save.sysManager ? 1 : 0;
    // A stored priority other than 1 counts as 0. With 3 stored and the box unticked, both sides
    // are 0, so nothing is taken as changed and no admin is needed; the update then writes 0.
    if (priority != (storedPriority == 1 ? 1 : 0) && !actorIsAdmin) return UserWrite::NotAllowed;
    // A login name that changed only in case skips the search. The query does not leave out the
    // user's own row, so where the database ignores case, going from "Anna" to "anna" would be
    // refused as used by the user itself.
    if (!win::textEqualsNoCase(u.loginName, storedLogin)) {
        const int used = dbops::stmt::AnyRow(c, "SELECT UserId FROM Users WHERE LoginName = ?", {u.loginName});
        if (used < 0) return UserWrite::Failed;
        if (used == 1) return UserWrite::LoginUsed;
    }
    if (UserWrite may = mayGrant(c, actorId, save, u.userId); may != UserWrite::Done) return may;
    // Unticking the box takes the role away as asked; otherwise a listed or
    // held managers' role that the box does not keep is worth a word.
    save.managersRoleLeftOut = false;
    if (priority == 0 && storedPriority != 1) {
        // With a confirmed role dialog the new list decides; without one, the role rows the user
        // holds now are asked.
        const int held = save.rolesChosen ? (listsManagersRole(save) ? 1 : 0)
                                          : dbops::isExistRoleUser(c, kManagersRole, u.userId);
        if (held < 0) return UserWrite::Failed;
        save.managersRoleLeftOut = held == 1;
    }

    // The placeholders are filled by position, so params must follow the order of the columns. The
    // staff flag goes into specialty.
    std::string sql = "UPDATE Users SET FirstName = ?, LastName = ?, LoginName = ?, Email = ?, "
                      "Phone1 = ?, Phone2 = ?, Address = ?, department = ?, specialty = ?, Priority = ?";
    adodb::Params params{u.firstName, u.lastName, u.loginName, u.email, u.phone1, u.phone2,
                         u.address,   u.department, u.hasLeft ? 1 : 0, priority};
    // Empty fields keep the stored password.
    if (!u.password.empty()) {
        const std::string hash = dbops::HashPassword(u.password);
        if (hash.empty()) return UserWrite::Failed;
        sql += ", Pswd = ?";
        params.push_back(hash);
    }
    sql += " WHERE UserId = ?";
    // The id must be added last, after the optional hash, because its placeholder ends the
    // statement.
    params.push_back(u.userId);

    // Only what was loaded is checked, and left holding what this save stored.
    dbops::LoadedRecord record;
    std::vector<dbops::LoadedRows*> kept;
    // record holds copies and kept points to the originals in save.user. Both grow together, so
    // record[i] belongs to *kept[i] when the results are moved back.
    for (dbops::LoadedRows* r : {&u.loaded, &u.loadedSpecialities, &u.loadedRoles})
        if (r->loaded) {
            record.push_back(*r);
            kept.push_back(r);
        }
    // All writes of the save go through the connection passed in, so they belong to the same unit
    // as the comparison. The lambda answers false as soon as one step fails, and its last
    // condition asks for the user row only when no loaded row was compared.
    const dbops::RowCheck held = dbops::WriteAndAdvance(c, record, [&](Conn& in) {
        // Without a loaded row nothing else finds the user gone since the read above.
        return dbops::stmt::Run(in, sql, params) && storeSpecialities(in, u.userId, u.specialities) &&
               storeRoles(in, save, u.userId, priority) &&
               (u.loaded.loaded || dbops::stmt::AnyRow(in, kUserRead, {u.userId}) == 1);
    });
    if (held != dbops::RowCheck::Unchanged)
        return held == dbops::RowCheck::Changed ? UserWrite::Changed : UserWrite::Failed;
    // Done only on success: after Changed or Failed the caller still has the snapshots it loaded.
    for (size_t i = 0; i < kept.size(); ++i) *kept[i] = std::move(record[i]);
    return UserWrite::Done;
}

// Asks whether the user is admin or assigned to a project before the transaction opens. A failed
// question ends the call, so it cannot pass for a "no".
UserWrite DeleteUser(int actorId, int userId) {
    Conn c = Conn::PerCall();
    if (!c.ok()) return UserWrite::Failed;
    const int admin = dbops::isAdminUser(c, userId);
    const int member = dbops::stmt::AnyRow(c, "SELECT UserID FROM Assign WHERE UserID = ?", {userId});
    if (admin < 0 || member < 0) return UserWrite::Failed;
    if (admin == 1 || member == 1 || userId == actorId) return UserWrite::Reserved;
    // A later user takes the next id, which may be this one's: nothing that
    // names it may stay behind.
    dbops::stmt::Transaction t(c);
    if (!t.begun()) return UserWrite::Failed;
    // One failed statement returns before the commit, so the user row is not given up while rows
    // naming it remain.
    for (const char* sql : {"DELETE FROM Users WHERE UserId = ?",
                            "DELETE FROM User_Specialities WHERE USERID = ?",
                            "DELETE FROM role_user WHERE userid = ?",
                            "DELETE FROM userrights WHERE UserId = ?",
                            "DELETE FROM project_rights WHERE userid = ?",
                            "DELETE FROM security WHERE userid = ?"})
        if (!dbops::stmt::Run(c, sql, {userId})) return UserWrite::Failed;
    return t.commit() ? UserWrite::Done : UserWrite::Failed;
}

}  // namespace helm
