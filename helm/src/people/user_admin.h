#pragma once
// The users as the user list and the user editor hold them, and the three
// writes they make: storing a new user, storing a changed one, deleting one
// with everything that names it. Each write is one transaction on a
// connection of its own and checks the acting user itself.
#include <optional>
#include <string>
#include <vector>

#include "dbops/sql/row_guard.h"

namespace helm {

// The login name of the reserved super administrator.
inline constexpr const char* kAdminLogin = "admin";

struct UserInfo {
    int userId = -1;
    std::string firstName;
    std::string lastName;
    std::vector<unsigned> specialities;
    int department = 0;
    // Only what the editor's fields hold; the stored hash is never read into it.
    std::string password;
    std::string loginName;
    std::string email = "user@example.com";
    std::string phone1 = "2151039";
    std::string phone2;
    std::string address;
    int hasLeft = 0;
    // The user's row and specialities as the list loaded them, which a
    // change must still find (never loaded for a new user).
    dbops::LoadedRows loaded, loadedSpecialities;
    // The user's roles as the editor read them (UserRolesAsLoaded); the
    // managers' role among them follows the system-manager box.
    dbops::LoadedRows loadedRoles;
};

// The user's roles as getUserRoles gives them, and the same rows as a
// snapshot a change must still find; not loaded when they cannot be read.
dbops::LoadedRows UserRolesAsLoaded(int userId, std::vector<int>& roleIds);

// The users of the department (departmentId <= 0: all) by first name; the
// staff flags choose current staff, leavers, both or nobody. -1 on failure
// (users then empty), else their number.
int LoadUsers(int departmentId, bool current, bool former, std::vector<UserInfo>& users);

// 1 when an Assign row names the user, 0 not, -1 on failure.
int isUserInProject(int userId);
// The name of a moved-out project that keeps rights rows of the user (its
// project rights or rights to its drawings), which stay frozen with it until
// it is imported back; "" when none does, nullopt when it cannot be read.
std::optional<std::string> MovedOutProjectKeepingUser(int userId);
// 1 when a users row has the login name, 0 not, -1 on failure.
int isLoginNameUsed(const std::string& loginName);

enum class UserWrite {
    Done,
    LoginUsed,      // another user has the login name
    EmptyPassword,  // a new user needs a password
    Reserved,       // "admin", oneself, or a user in a project (delete)
    NotAllowed,     // the acting user may not make this change
    Failed,         // the database refused; nothing was written
    Changed,        // another workstation changed the user since it was loaded
    Gone,           // another workstation deleted the user since it was loaded
};

// What the editor saves: the fields, the "系统管理员" box, and the user's
// roles when the role dialog was confirmed (rolesChosen); without it an
// existing user keeps the roles it has and a new user gets none.
struct UserSave {
    UserInfo user;
    bool sysManager = false;
    bool rolesChosen = false;
    std::vector<unsigned> roleIds;
    // Set by a save that is Done: the role list (or, not chosen, the roles
    // held) named the system managers' role, which only the box gives, and
    // the box was not ticked, so the user does not hold it. Unticking the box
    // of a system manager does not set it: that is the role taken away.
    bool managersRoleLeftOut = false;
};

// A new user, always current staff; on Done user.userId is its new id.
// The role-1 row follows the system-manager box after the role list is
// stored, in the same transaction.
UserWrite SaveNewUser(int actorId, UserSave& save);
// A changed user (save.user.userId); an empty password keeps the stored one.
// Changed when the user's row, specialities or roles are no longer what
// save.user.loaded and its siblings hold; on Done those hold what was stored.
UserWrite SaveUser(int actorId, UserSave& save);
// Deletes the user with its specialities, roles, action rights, project
// rights and drawing rights. Refused (Reserved) for "admin", the actor itself
// and a user who takes part in a project.
UserWrite DeleteUser(int actorId, int userId);

}  // namespace helm
