// Organisation, rights, roles, storage servers, fees, statistics and
// templates on the shared connection.
#include "dbops/org/fees.h"
#include "dbops/org/lists.h"
#include "dbops/org/statistics.h"
#include "dbops/rights/project_rights.h"
#include "dbops/rights/roles.h"
#include "dbops/rights/tree.h"
#include "dbops/rights/user_rights.h"
#include "dbops/servers/storage_servers.h"
#include "dbops/templates/stamp_templates.h"
#include "dbops/users/users.h"
#include "library.h"
#include "records.h"

using vaultdb::Guard;
using vaultdb::Shared;

namespace {

// Turns a null pointer from the caller into empty text; building a std::string from null is
// undefined.
std::string text(const char* s) { return s ? s : ""; }

// Runs a list operation and puts its rows into the caller's list (emptied
// first unless the operation appends).
template <class In, class Out, class F>
int list(std::vector<Out>& target, bool appends, int onError, F&& op) {
    return Guard(onError, [&] {
        // Done before the connection is fetched, so a listing that doesn't append leaves an empty
        // list after a failure, not the rows of an earlier call.
        if (!appends) target.clear();
        std::vector<In> rows;
        auto c = Shared();
        const int result = op(c, rows);
        // The rows are converted and added without looking at the result, so callers must check
        // the result and not just the size of the list.
        vaultdb::AppendExported(target, rows);
        return result;
    });
}

}  // namespace

// --- departments, specialities, users ---------------------------------------

VAULTDB_EXPORT int getDepartments(std::vector<vaultdb::IdNameItem>& l) {
    return list<dbops::IdNameItem>(l, false, -1, [](auto& c, auto& v) {
        return dbops::getDepartments(c, v);
    });
}

VAULTDB_EXPORT int getSpecialities(std::vector<vaultdb::IdNameItem>& l) {
    return list<dbops::IdNameItem>(l, false, -1, [](auto& c, auto& v) {
        return dbops::getSpecialities(c, v);
    });
}

VAULTDB_EXPORT int getDepartmentUsers(std::vector<vaultdb::IdNameItem>& l, int departmentId) {
    // The reference capture is fine because the operation runs before list returns, while the
    // parameters still exist.
    return list<dbops::IdNameItem>(l, false, -1, [&](auto& c, auto& v) {
        return dbops::getDepartmentUsers(c, v, departmentId);
    });
}

VAULTDB_EXPORT int getSpecUsers(std::vector<vaultdb::IdNameItem>& l, std::string name) {
    return list<dbops::IdNameItem>(l, false, -1, [&](auto& c, auto& v) {
        return dbops::getSpecUsers(c, v, name);
    });
}

VAULTDB_EXPORT int getUsersOfSpecAndDepartment(std::vector<vaultdb::IdNameItem>& l,
                                               std::string name, int departmentId) {
    return list<dbops::IdNameItem>(l, false, -1, [&](auto& c, auto& v) {
        return dbops::getUsersOfSpecAndDepartment(c, v, name, departmentId);
    });
}

VAULTDB_EXPORT int getProjectUsers(std::vector<vaultdb::IdNameItem>& l, int projectId) {
    // True means append: the project's users are added behind what the list already holds, so a
    // caller can collect several projects in one list but must empty it to start afresh.
    return list<dbops::IdNameItem>(l, true, -1, [&](auto& c, auto& v) {
        return dbops::getProjectUsers(c, v, projectId);
    });
}

VAULTDB_EXPORT int getAllUsers(std::vector<vaultdb::UserNameItem>& l) {
    return list<dbops::UserNameItem>(l, false, -1, [](auto& c, auto& v) {
        return dbops::getAllUsers(c, v);
    });
}

// --- rights tree --------------------------------------------------------------

VAULTDB_EXPORT int getAllRights(std::vector<vaultdb::RightInfo>& l) {
    return list<dbops::RightInfo>(l, false, -1, [](auto& c, auto& v) {
        return dbops::getAllRights(c, v);
    });
}

VAULTDB_EXPORT int getRootRights(std::vector<vaultdb::RightInfo>& l) {
    return list<dbops::RightInfo>(l, false, -1, [](auto& c, auto& v) {
        return dbops::getRootRights(c, v);
    });
}

VAULTDB_EXPORT int getChildRights(int parentRight, std::vector<vaultdb::RightInfo>& l) {
    return list<dbops::RightInfo>(l, false, -1, [&](auto& c, auto& v) {
        return dbops::getChildRights(c, parentRight, v);
    });
}

VAULTDB_EXPORT int getRightDesc(int right, std::string& remark) {
    return Guard(-1, [&] {
        // The remark is handed straight to dbops, with no local copy in between; what it holds
        // after a failure is decided there.
        auto c = Shared();
        return dbops::getRightDesc(c, right, remark);
    });
}

VAULTDB_EXPORT int getParentRights(int right, int& parent) {
    return Guard(-1, [&] {
        auto c = Shared();
        return dbops::getParentRights(c, right, parent);
    });
}

VAULTDB_EXPORT int userHasRight(int userId, int rightId) {
    return Guard(-1, [&] {
        // This check opens a connection for the one call instead of taking the shared one.
        auto c = dbops::Conn::PerCall();
        // A dead connection gives -1 before any query, the same value as a failed run, so callers
        // must not treat every non-zero result as a yes.
        return c.ok() ? dbops::UserHasRight(c, userId, rightId) : -1;
    });
}

VAULTDB_EXPORT int isExistRight(int right) {
    return Guard(-1, [&] {
        auto c = Shared();
        return dbops::isExistRight(c, right);
    });
}

VAULTDB_EXPORT int isExistUser(int userId) {
    return Guard(-1, [&] {
        auto c = Shared();
        return dbops::isExistUser(c, userId);
    });
}

VAULTDB_EXPORT int checkProjCreater(int userId) {
    return Guard(-1, [&] {
        auto c = Shared();
        return dbops::checkProjCreater(c, userId);
    });
}

VAULTDB_EXPORT int IsPrjManager(int userId, int projectId) {
    // A failed run answers 0 here, whereas the checks above answer -1.
    return Guard(0, [&] {
        auto c = Shared();
        return dbops::IsPrjManager(c, userId, projectId);
    });
}

// --- roles and groups -----------------------------------------------------------

namespace {

// Shorthand for entries that need one operation on the shared connection, return its result
// unchanged and give -1 for a failed run. Entries that must answer 0 on failure call Guard
// themselves.
template <class F>
int onShared(F&& op) {
    return Guard(-1, [&] {
        auto c = Shared();
        return op(c);
    });
}

}  // namespace

VAULTDB_EXPORT int isExistRole(int roleId) {
    // The connection parameter is auto& because onShared passes its own local connection by
    // reference; the lambda must not keep it after the call.
    return onShared([&](auto& c) { return dbops::isExistRole(c, roleId); });
}

VAULTDB_EXPORT int isExistRolename(std::string name) {
    return onShared([&](auto& c) { return dbops::isExistRolename(c, name); });
}

VAULTDB_EXPORT int isExistGroup(int groupId) {
    return onShared([&](auto& c) { return dbops::isExistGroup(c, groupId); });
}

VAULTDB_EXPORT int isExistGroupname(std::string name) {
    return onShared([&](auto& c) { return dbops::isExistGroupname(c, name); });
}

VAULTDB_EXPORT int isExistRoleUser(int roleId, int userId) {
    return onShared([&](auto& c) { return dbops::isExistRoleUser(c, roleId, userId); });
}

VAULTDB_EXPORT int isSysRole(int roleId) {
    return onShared([&](auto& c) { return dbops::isSysRole(c, roleId); });
}

VAULTDB_EXPORT int getRole(int roleId, std::string& name, std::string& remark) {
    // Name and remark are filled in place by dbops through the captured references.
    return onShared([&](auto& c) { return dbops::getRole(c, roleId, name, remark); });
}

VAULTDB_EXPORT int getGroup(int groupId, std::string& name, std::string& remark) {
    return onShared([&](auto& c) { return dbops::getGroup(c, groupId, name, remark); });
}

VAULTDB_EXPORT int getRoleID(std::string name) {
    return onShared([&](auto& c) { return dbops::getRoleID(c, name); });
}

VAULTDB_EXPORT int getAllRoles(std::vector<vaultdb::RoleInfo>& l) {
    // Goes through list and not onShared because the rows have to be converted from the dbops
    // record to the exported one.
    return list<dbops::RoleInfo>(l, false, -1, [](auto& c, auto& v) {
        return dbops::getAllRoles(c, v);
    });
}

VAULTDB_EXPORT int getAllGroups(std::vector<vaultdb::GroupInfo>& l) {
    return list<dbops::GroupInfo>(l, false, -1, [](auto& c, auto& v) {
        return dbops::getAllGroups(c, v);
    });
}

VAULTDB_EXPORT int getRoleOfUser(int userId, std::vector<vaultdb::RoleInfo>& l) {
    return list<dbops::RoleInfo>(l, false, -1, [&](auto& c, auto& v) {
        return dbops::getRoleOfUser(c, userId, v);
    });
}

VAULTDB_EXPORT int getGroupRoles(int groupId, std::vector<vaultdb::RoleInfo>& l) {
    return list<dbops::RoleInfo>(l, false, -1, [&](auto& c, auto& v) {
        return dbops::getGroupRoles(c, groupId, v);
    });
}

VAULTDB_EXPORT int getRoleUsers(int roleId, std::vector<int>& userIds) {
    // Plain ids need no conversion, so the caller's vector goes directly to the operation, and
    // list's emptying beforehand doesn't apply: whether old ids stay is up to dbops.
    return onShared([&](auto& c) { return dbops::getRoleUsers(c, roleId, userIds); });
}

VAULTDB_EXPORT int getRoleRight(int roleId, std::vector<int>& rightIds) {
    return onShared([&](auto& c) { return dbops::getRoleRight(c, roleId, rightIds); });
}

VAULTDB_EXPORT int addRole(const std::string& name, const std::string& remark) {
    return onShared([&](auto& c) { return dbops::addRole(c, name, remark); });
}

VAULTDB_EXPORT int delRole(int roleId) {
    return onShared([&](auto& c) { return dbops::delRole(c, roleId); });
}

VAULTDB_EXPORT int delGroup(int groupId) {
    return onShared([&](auto& c) { return dbops::delGroup(c, groupId); });
}

VAULTDB_EXPORT int addRole2User(int roleId, int userId) {
    return onShared([&](auto& c) { return dbops::addRole2User(c, roleId, userId); });
}

VAULTDB_EXPORT int addMultiRole2User(std::vector<unsigned>& roleIds, int userId) {
    // Hands over the whole set of role ids in one call, so there is a single result for all of
    // them and not one for each role.
    return onShared([&](auto& c) { return dbops::addMultiRole2User(c, roleIds, userId); });
}

VAULTDB_EXPORT int addRole2Group(int roleId, int groupId) {
    return onShared([&](auto& c) { return dbops::addRole2Group(c, roleId, groupId); });
}

VAULTDB_EXPORT int addRights2Role(std::vector<int>& rightIds, int roleId) {
    // As with several roles for a user, the ids go over together and share one result.
    return onShared([&](auto& c) { return dbops::addRights2Role(c, rightIds, roleId); });
}

// --- distributed storage servers --------------------------------------------------

VAULTDB_EXPORT int hasLinkDataBase() {
    // A failed run gives 0 in this group too, so it can't be told from a plain no.
    return Guard(0, [&] {
        auto c = Shared();
        return dbops::hasLinkDataBase(c);
    });
}

VAULTDB_EXPORT int getDbconfig(std::vector<std::string>& rows, bool longForm) {
    return Guard(0, [&] {
        auto c = Shared();
        // The caller's vector and the choice of the long form are passed on as they are.
        return dbops::getDbconfig(c, rows, longForm);
    });
}

VAULTDB_EXPORT int updatedbconfigTable(bool isNew, int id, const char* address, const char* name,
                                       const char* remark) {
    return Guard(0, [&] {
        auto c = Shared();
        // The export's callers know 1 and 0 only: a refusal is a failure.
        return dbops::updatedbconfigTable(c, isNew, id, text(address), text(name), text(remark)) == 1 ? 1 : 0;
    });
}

VAULTDB_EXPORT int checkDBExist(const char* connectionString) {
    // The shared connection isn't used, since the string names the database to try. Null gives 0
    // without any attempt.
    return Guard(0, [&] { return connectionString ? dbops::checkDBExist(connectionString) : 0; });
}

VAULTDB_EXPORT int checkRecordExist(const char* address) {
    // Through onShared, so a failed run is -1 here, while hasUseInPrj below gives 0 for the same
    // case. A null address is looked up as empty text.
    return onShared([&](auto& c) { return dbops::checkRecordExist(c, text(address)); });
}

VAULTDB_EXPORT int hasUseInPrj(const char* address) {
    return Guard(0, [&] {
        auto c = Shared();
        return dbops::hasUseInPrj(c, text(address));
    });
}

VAULTDB_EXPORT int getParentdbLinkId(int projectId) {
    return Guard(0, [&] {
        auto c = Shared();
        return dbops::getParentdbLinkId(c, projectId);
    });
}

VAULTDB_EXPORT int getDbLinkName(int projectId, std::string& name) {
    return Guard(0, [&] {
        auto c = Shared();
        // The library's form: an address no longer listed reads as empty, and a
        // failure leaves the caller's text as it was.
        return dbops::getDbLinkName(c, projectId, name, dbops::DbLinkNameRules{});
    });
}

// --- design fees ------------------------------------------------------------------

VAULTDB_EXPORT int getPrjAtt(int projectId, std::string& builderUnit, std::string& name,
                             std::string& number, double& charge, double& nocharge) {
    // All five outputs are filled in place, so after a failure their contents are whatever dbops
    // left in them.
    return Guard(0, [&] {
        auto c = Shared();
        return dbops::getPrjAtt(c, projectId, builderUnit, name, number, charge, nocharge);
    });
}

VAULTDB_EXPORT int getAccounts(int projectId, std::vector<std::string>& rows) {
    return Guard(0, [&] {
        auto c = Shared();
        return dbops::getAccounts(c, projectId, rows);
    });
}

VAULTDB_EXPORT int updateAccountTable(bool isNew, int& paymentId, int projectId,
                                      win::DateTime date, const char* amount, int userId,
                                      double charge, double nocharge) {
    return Guard(0, [&] {
        auto c = Shared();
        // The payment id is passed by reference, so the operation can change the caller's
        // variable. The amount travels as text, with null sent as empty, while the two charges are
        // numbers.
        return dbops::updateAccountTable(c, isNew, paymentId, projectId, date, text(amount),
                                         userId, charge, nocharge);
    });
}

VAULTDB_EXPORT int deleteAccountTable(int projectId, int paymentId, double charge,
                                      double nocharge) {
    return Guard(0, [&] {
        // Takes the project's two charge figures along with the payment, just as
        // updateAccountTable does.
        auto c = Shared();
        return dbops::deleteAccountTable(c, projectId, paymentId, charge, nocharge);
    });
}

// --- staff statistics and templates -------------------------------------------------

VAULTDB_EXPORT int statUsersRcd(std::vector<std::string>& rows, int projectId, bool loginName,
                                bool speciality, bool projectCount, bool allProjects,
                                bool workStage, bool drawingCount) {
    return Guard(0, [&] {
        // The switches are copied by name into one record. With six bools in a row, a swapped pair
        // would compile unnoticed, so keep this block in step when the parameter list changes.
        dbops::StaffRowFields f;
        f.loginName = loginName;
        f.speciality = speciality;
        f.projectCount = projectCount;
        f.allProjects = allProjects;
        f.workStage = workStage;
        f.drawingCount = drawingCount;
        auto c = Shared();
        return dbops::statUsersRcd(c, rows, projectId, f);
    });
}

VAULTDB_EXPORT int getStamplateAtt(std::vector<vaultdb::StampTemplateItem>& l) {
    // Differs from most listings here in both settings: rows are added to the caller's list
    // without emptying it, and a failed run gives 0 instead of -1.
    return list<dbops::StampTemplateItem>(l, true, 0, [](auto& c, auto& v) {
        return dbops::getStamplateAtt(c, v);
    });
}

VAULTDB_EXPORT bool getStampName(int projectId, std::string& name) {
    // The result is a bool, so a failed run and a false from dbops look the same to the caller.
    return Guard(false, [&] {
        auto c = Shared();
        return dbops::getStampName(c, projectId, name);
    });
}

VAULTDB_EXPORT int GetPrjSfid(int projectId) {
    return Guard(-1, [&] {
        auto c = Shared();
        return dbops::GetPrjSfid(c, projectId);
    });
}
