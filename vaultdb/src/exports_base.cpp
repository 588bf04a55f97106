// Users, settings, login and project-function users on the shared connection.
#include "dbops/rights/project_rights.h"
#include "dbops/settings/setupdesk.h"
#include "dbops/settings/workstation.h"
#include "dbops/users/login.h"
#include "dbops/users/users.h"
#include "library.h"

using vaultdb::Guard;
using vaultdb::Shared;

// Hands user, settings, login and project-rights calls to the dbops functions of the same names
// and returns their results unchanged. Where a connection is needed it comes from Shared() and is
// passed on without an ok() test here, so dbops is the one to deal with a closed one. WriteUID and
// IsExistedFile need no connection.
VAULTDB_EXPORT bool AddUsers(int userId, const std::string& firstName, const std::string& lastName,
                             const std::string& password, const std::string& loginName,
                             const std::string& email, const std::string& phone1,
                             const std::string& phone2, const std::string& address,
                             int department, int priority, std::vector<unsigned>& specialities) {
    return Guard(false, [&] {
        // Filling the record field by field keeps the many string arguments from being swapped
        // silently; the specialities travel beside the record, not in it.
        dbops::UserRecord u;
        u.userId = userId;
        u.firstName = firstName;
        u.lastName = lastName;
        u.password = password;
        u.loginName = loginName;
        u.email = email;
        u.phone1 = phone1;
        u.phone2 = phone2;
        u.address = address;
        u.department = department;
        u.priority = priority;
        auto c = Shared();
        return dbops::AddUsers(c, u, specialities);
    });
}

VAULTDB_EXPORT bool WriteSetupdesk(const std::string& name, const std::string& value) {
    return Guard(false, [&] {
        auto c = Shared();
        return dbops::WriteSetupdesk(c, name, value);
    });
}

// Numeric counterpart of WriteSetupdesk: the long goes to dbops as a number, with no conversion to
// text here.
VAULTDB_EXPORT bool WriteSetupdeskLong(const std::string& name, long value) {
    return Guard(false, [&] {
        auto c = Shared();
        return dbops::WriteSetupdeskLong(c, name, value);
    });
}

VAULTDB_EXPORT int checkUserLoginPwd(const std::string& loginName, const std::string& password) {
    // The fallback is -1 rather than 0, so callers should compare the result explicitly and not
    // just test it for nonzero.
    return Guard(-1, [&] {
        auto c = Shared();
        return dbops::checkUserLoginPwd(c, loginName, password);
    });
}

VAULTDB_EXPORT int WriteUID(int userId) {
    return Guard(0, [&] { return dbops::WriteUID(userId); });
}

VAULTDB_EXPORT bool IsExistedFile(const std::string& path) {
    return Guard(false, [&] { return dbops::IsExistedFile(path); });
}

VAULTDB_EXPORT bool updateProjRights(int projectId, std::vector<int>& userIds, int functionId) {
    return Guard(false, [&] {
        auto c = Shared();
        return dbops::updateProjRights(c, projectId, userIds, functionId);
    });
}
