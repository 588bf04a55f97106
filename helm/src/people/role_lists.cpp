/*
 * Reads the lists of ids or id and name pairs that dialogs show, each from one SQL statement. The
 * public functions supply the statement and its parameters; idList and itemList empty the caller's
 * list, run it through query on the shared connection and turn the rows into values. The count
 * they return is the list's size, so 0 is an ordinary empty answer and only -1 a failure.
 */
#include "people/role_lists.h"

#include "dbops/org/lists.h"
#include "dbops/rights/roles.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/statements.h"
#include "people/rights.h"

namespace helm {
namespace {

using dbops::stmt::IntOf;
using dbops::stmt::Text;

// No value means a connection or statement failure, while an empty vector means that no row
// matched; callers must test the first before looking at the rows. columns must agree with the
// number of columns selected.
std::optional<std::vector<dbops::stmt::Row>> query(const std::string& sql,
                                                   const adodb::Params& params, int columns) {
    dbops::Conn c = dbops::Conn::Use(RightsDatabase());
    if (!c.ok()) return std::nullopt;
    return dbops::stmt::Rows(c, sql, params, columns);
}

int idList(const std::string& sql, const adodb::Params& params, std::vector<int>& out) {
    out.clear();
    auto rows = query(sql, params, 1);
    if (!rows) return -1;
    for (const auto& r : *rows) out.push_back(IntOf(r[0]));
    return static_cast<int>(out.size());
}

// The statement must select the id first and the name second, as the columns are taken by
// position.
int itemList(const std::string& sql, const adodb::Params& params,
             std::vector<dbops::IdNameItem>& out) {
    out.clear();
    auto rows = query(sql, params, 2);
    if (!rows) return -1;
    for (const auto& r : *rows) out.push_back({IntOf(r[0]), Text(r[1])});
    return static_cast<int>(out.size());
}

}  // namespace

int isExistGroup(int groupId) {
    auto rows = query("SELECT id FROM groups WHERE id = ?", {groupId}, 1);
    if (!rows) return -1;
    return rows->empty() ? 0 : 1;
}

int delRoleUsers(int roleId) {
    dbops::Conn c = dbops::Conn::Use(RightsDatabase());
    return dbops::delRoleUsers(c, roleId);
}

int getRoleName(int roleId, std::string& name) {
    auto rows = query("SELECT name FROM roles WHERE id = ?", {roleId}, 1);
    if (!rows) return -1;
    if (rows->empty()) return 0;
    name = Text((*rows)[0][0]);
    return 1;
}

// The NULL test is needed because in SQL NULL <> 1 is not true, and users without a specialty
// value would otherwise drop out. The join also leaves out role_user rows whose user no longer
// exists.
int getRoleUsers(int roleId, std::vector<int>& userIds) {
    return idList(
        "SELECT r.userid FROM role_user r JOIN users u ON u.userid = r.userid "
        "WHERE r.roleid = ? AND (u.specialty IS NULL OR u.specialty <> 1) ORDER BY u.firstname",
        {roleId}, userIds);
}

// Without an ORDER BY the ids come in whatever order the database gives them.
int getUserRoles(int userId, std::vector<int>& roleIds) {
    return idList("SELECT roleid FROM role_user WHERE userid = ?", {userId}, roleIds);
}

int getChildProjects(int parentCode, std::vector<dbops::IdNameItem>& list) {
    return itemList("SELECT ccode, name FROM project_levels WHERE pcode = ? ORDER BY ccode",
                    {parentCode}, list);
}

int getSpecialities(std::vector<dbops::IdNameItem>& list) {
    return itemList("SELECT id, name FROM specialities ORDER BY id", {}, list);
}

// The parameters follow the placeholders, project before department, the reverse of this
// function's own arguments. DISTINCT keeps a user with several assign rows to one entry.
int GetPrjDepartmentUsers(std::vector<dbops::IdNameItem>& list, int departmentId, int projectId) {
    return itemList(
        "SELECT DISTINCT u.userid, u.firstname FROM users u JOIN assign a ON a.userid = u.userid "
        "WHERE a.pid = ? AND u.department = ? ORDER BY u.userid",
        {projectId, departmentId}, list);
}

namespace {
// Ends inside the WHERE clause so that callers can append a further condition or the ordering;
// what they append must start with a space. Its two placeholders take the project id and then the
// speciality name, ahead of any added parameter.
const char* const kSpecMembers =
    "SELECT DISTINCT u.userid, u.firstname FROM users u JOIN assign a ON a.userid = u.userid "
    "JOIN user_specialities us ON us.userid = u.userid "
    "JOIN specialities s ON s.id = us.specialty "
    "WHERE a.pid = ? AND s.name = ? AND (u.specialty IS NULL OR u.specialty <> 1)";
}

int GetPrjSpecUsers(std::vector<dbops::IdNameItem>& list, int projectId,
                    const std::string& speciality) {
    return itemList(std::string(kSpecMembers) + " ORDER BY u.userid", {projectId, speciality},
                    list);
}

// The department condition adds a third placeholder, so its value goes last, after the two that
// kSpecMembers needs.
int GetPrjSpecDepartmentUsers(std::vector<dbops::IdNameItem>& list,
                              const std::string& speciality, int projectId, int departmentId) {
    return itemList(std::string(kSpecMembers) + " AND u.department = ? ORDER BY u.userid",
                    {projectId, speciality, departmentId}, list);
}

}  // namespace helm
