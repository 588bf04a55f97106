/*
 * Maintains roles and groups and the tables that link them: role_user, group_role and role_right.
 * List readers return a row count or -1, and writers return 0 or -1, except that adding a role or
 * group returns its new id. Changes of several statements are first gathered as a list of steps
 * and then run by inOneTransaction, so lookups that can refuse the call happen before anything is
 * written.
 */
#include "dbops/rights/roles.h"

#include "dataaccess/variant_text.h"
#include "dbops/rights/tree.h"
#include "dbops/sql/generic.h"
#include "dbops/sql/id_allocation.h"
#include "dbops/sql/statements.h"
#include "dbops/users/users.h"

namespace dbops {

namespace {

// (id, name, remark) rows appended as records.
template <class Info>
int fillInfos(Conn& c, std::vector<Info>& out, const std::string& sql,
              const adodb::Params& params) {
    // Cleared before the query, so after a -1 the caller holds an empty list and not its earlier
    // content.
    out.clear();
    auto rows = stmt::Rows(c, sql, params, 3);
    if (!rows) return -1;
    for (const auto& r : *rows)
        out.push_back({stmt::IntOf(r[0]), stmt::Text(r[1]), stmt::Text(r[2])});
    return static_cast<int>(rows->size());
}

int fillIds(Conn& c, std::vector<int>& out, const std::string& sql, const adodb::Params& params) {
    out.clear();
    auto rows = stmt::Rows(c, sql, params, 1);
    if (!rows) return -1;
    for (const auto& r : *rows) out.push_back(stmt::IntOf(r[0]));
    return static_cast<int>(rows->size());
}

// Gives 1, 0 or -1 for found, absent and failed; name and remark are written only when the row is
// found.
int nameAndRemark(Conn& c, const char* sql, int id, std::string& name, std::string& remark) {
    auto rows = stmt::Rows(c, sql, {id}, 2);
    if (!rows) return -1;
    if (rows->empty()) return 0;
    name = stmt::Text((*rows)[0][0]);
    remark = stmt::Text((*rows)[0][1]);
    return 1;
}

// Runs the statements in one transaction: 0 committed, -1 rolled back.
int inOneTransaction(Conn& c, const std::vector<std::pair<const char*, adodb::Params>>& steps) {
    if (!c.ok()) return -1;
    stmt::Transaction t(c);
    if (!t.begun()) return -1;
    // Steps run in the order given, so a delete placed first clears the way for the inserts after
    // it. The first failure returns before the commit.
    for (const auto& [sql, params] : steps)
        if (!stmt::Run(c, sql, params)) return -1;
    return t.commit() ? 0 : -1;
}

}  // namespace

int isExistRole(Conn& c, int roleId) {
    return stmt::AnyRow(c, "SELECT id FROM roles WHERE id = ?", {roleId});
}

int isExistRolename(Conn& c, const std::string& name) {
    return stmt::AnyRow(c, "SELECT id FROM roles WHERE name = ?", {name});
}

int isExistGroup(Conn& c, int groupId) {
    return stmt::AnyRow(c, "SELECT id FROM groups WHERE id = ?", {groupId});
}

int isExistGroupname(Conn& c, const std::string& name) {
    return stmt::AnyRow(c, "SELECT id FROM groups WHERE name = ?", {name});
}

int isExistRoleUser(Conn& c, int roleId, int userId) {
    return stmt::AnyRow(c, "SELECT roleid FROM role_user WHERE roleid = ? AND userid = ?",
                  {roleId, userId});
}

int isSysRole(Conn& c, int roleId) {
    auto rows = stmt::Rows(c, "SELECT name FROM roles WHERE id = ?", {roleId}, 1);
    if (!rows) return -1;
    if (rows->empty()) return 0;
    // Byte for byte: the database's comparison would let a look-alike through.
    return dataaccess::VariantToText((*rows)[0][0]) == kSysRoleName ? 1 : 0;
}

int getRole(Conn& c, int roleId, std::string& name, std::string& remark) {
    return nameAndRemark(c, "SELECT name, remark FROM roles WHERE id = ?", roleId, name, remark);
}

int getGroup(Conn& c, int groupId, std::string& name, std::string& remark) {
    return nameAndRemark(c, "SELECT name, remark FROM groups WHERE id = ?", groupId, name, remark);
}

// When several roles share the name, the ordering makes the lowest id the answer. 0 means that no
// role has it.
int getRoleID(Conn& c, const std::string& name) {
    auto rows = stmt::Rows(c, "SELECT id FROM roles WHERE name = ? ORDER BY id", {name}, 1);
    if (!rows) return -1;
    return rows->empty() ? 0 : stmt::IntOf((*rows)[0][0]);
}

int getAllRoles(Conn& c, std::vector<RoleInfo>& roles) {
    return fillInfos(c, roles, "SELECT id, name, remark FROM roles", {});
}

int getAllGroups(Conn& c, std::vector<GroupInfo>& groups) {
    return fillInfos(c, groups, "SELECT id, name, remark FROM groups", {});
}

int getRoleOfUser(Conn& c, int userId, std::vector<RoleInfo>& roles) {
    return fillInfos(c, roles,
                     "SELECT id, name, remark FROM roles "
                     "WHERE id IN (SELECT roleid FROM role_user WHERE userid = ?)",
                     {userId});
}

// Reads the links first and then each role by its id. After -1 from a role lookup, roles holds
// only those read before it.
int getGroupRoles(Conn& c, int groupId, std::vector<RoleInfo>& roles) {
    roles.clear();
    std::vector<int> ids;
    const int n = fillIds(c, ids, "SELECT roleid FROM group_role WHERE groupid = ?", {groupId});
    if (n <= 0) return n;
    for (int id : ids) {
        RoleInfo info{id, {}, {}};
        // Only a failed read stops the loop. A link whose role no longer exists gives 0 here and
        // stays in the list with empty texts, so the size still equals n.
        if (getRole(c, id, info.name, info.remark) < 0) return -1;
        roles.push_back(std::move(info));
    }
    return n;
}

// The join drops links whose user is gone, and the filter drops users whose specialty is not 0, so
// this list can be shorter than the rows in role_user.
int getRoleUsers(Conn& c, int roleId, std::vector<int>& userIds) {
    return fillIds(c, userIds,
                   "SELECT ru.userid FROM role_user ru JOIN users u ON u.userid = ru.userid "
                   "WHERE ru.roleid = ? AND u.specialty = 0",
                   {roleId});
}

int getRoleRight(Conn& c, int roleId, std::vector<int>& rightIds) {
    return fillIds(c, rightIds, "SELECT rightid FROM role_right WHERE roleid = ?", {roleId});
}

namespace {

// A row of roles or groups with the next id; the id, or -1.
int addNamed(Conn& c, const char* table, const std::string& name, const std::string& remark) {
    // The id is allocated inside the same transaction as the insert that uses it, so the two are
    // committed together.
    stmt::Transaction t(c);
    if (!t.begun()) return -1;
    const int id = AllocateId(c, table, "id");
    if (id < 1) return -1;
    // The table name becomes part of the SQL text because a parameter can't stand for a table. It
    // must therefore stay a fixed name from the code, as in addRole and addGroup; name and remark
    // travel as parameters.
    if (!stmt::Run(c, std::string("INSERT INTO ") + table + " (id, name, remark) VALUES (?, ?, ?)",
                   {id, name, remark}))
        return -1;
    return t.commit() ? id : -1;
}

// Turns the success of a single statement into the 0 or -1 the writers return; a connection that
// is not ok gives -1 without running it.
int run(Conn& c, const char* sql, const adodb::Params& params) {
    return c.ok() && stmt::Run(c, sql, params) ? 0 : -1;
}

}  // namespace

int addRole(Conn& c, const std::string& name, const std::string& remark) {
    return addNamed(c, "roles", name, remark);
}

int addGroup(Conn& c, const std::string& name, const std::string& remark) {
    return addNamed(c, "groups", name, remark);
}

int updateRole(Conn& c, int roleId, const std::string& name, const std::string& remark) {
    return run(c, "UPDATE roles SET name = ?, remark = ? WHERE id = ?", {name, remark, roleId});
}

int updateGroup(Conn& c, int groupId, const std::string& name, const std::string& remark) {
    return run(c, "UPDATE groups SET name = ?, remark = ? WHERE id = ?", {name, remark, groupId});
}

int delRoleUsers(Conn& c, int roleId) { return run(c, "DELETE FROM role_user WHERE roleid = ?", {roleId}); }

int delGroupRoles(Conn& c, int groupId) {
    return run(c, "DELETE FROM group_role WHERE groupid = ?", {groupId});
}

// The role goes together with its links to users, rights and groups; stopping partway would leave
// links to a role that is gone.
int delRole(Conn& c, int roleId) {
    return inOneTransaction(c, {{"DELETE FROM roles WHERE id = ?", {roleId}},
                                {"DELETE FROM role_user WHERE roleid = ?", {roleId}},
                                {"DELETE FROM role_right WHERE roleid = ?", {roleId}},
                                {"DELETE FROM group_role WHERE roleid = ?", {roleId}}});
}

// Only the group and its links go; the roles that were in it remain.
int delGroup(Conn& c, int groupId) {
    return inOneTransaction(c, {{"DELETE FROM groups WHERE id = ?", {groupId}},
                                {"DELETE FROM group_role WHERE groupid = ?", {groupId}}});
}

// Both sides must exist, and a failed lookup refuses just like a missing row. A pair already
// present counts as success, so repeating the call adds no second row.
int addRole2User(Conn& c, int roleId, int userId) {
    if (isExistUser(c, userId) < 1 || isExistRole(c, roleId) < 1) return -1;
    // A failed pair check goes on: the insert then tells.
    if (isExistRoleUser(c, roleId, userId) == 1) return 0;
    return stmt::Run(c, "INSERT INTO role_user (roleid, userid) VALUES (?, ?)", {roleId, userId})
               ? 0
               : -1;
}

// Replaces the user's roles with this list, so an empty list takes them all away. One unknown role
// refuses the whole call before the old links are deleted.
int addMultiRole2User(Conn& c, const std::vector<unsigned>& roleIds, int userId) {
    if (isExistUser(c, userId) < 1) return -1;
    for (unsigned id : roleIds)
        if (isExistRole(c, static_cast<int>(id)) < 1) return -1;
    std::vector<std::pair<const char*, adodb::Params>> steps{
        {"DELETE FROM role_user WHERE userid = ?", {userId}}};
    for (unsigned id : roleIds)
        steps.push_back({"INSERT INTO role_user (roleid, userid) VALUES (?, ?)",
                         {static_cast<int>(id), userId}});
    return inOneTransaction(c, steps);
}

// Follows addRole2User: both sides must exist, and an existing link gives 0 without an insert.
int addRole2Group(Conn& c, int roleId, int groupId) {
    if (isExistRole(c, roleId) < 1 || isExistGroup(c, groupId) < 1) return -1;
    if (stmt::AnyRow(c, "SELECT roleid FROM group_role WHERE groupid = ? AND roleid = ?",
               {groupId, roleId}) == 1)
        return 0;
    return stmt::Run(c, "INSERT INTO group_role (groupid, roleid) VALUES (?, ?)",
                     {groupId, roleId})
               ? 0
               : -1;
}

// Replaces the role's rights. Unlike addMultiRole2User, an unknown id is skipped and not refused:
// with rights 3 and 99, where 99 does not exist, the role ends up with 3 alone. A failed lookup
// still stops the call before anything is written.
int addRights2Role(Conn& c, const std::vector<int>& rightIds, int roleId) {
    if (isExistRole(c, roleId) < 1) return -1;
    std::vector<std::pair<const char*, adodb::Params>> steps{
        {"DELETE FROM role_right WHERE roleid = ?", {roleId}}};
    for (int right : rightIds) {
        const int found = isExistRight(c, right);
        if (found < 0) return -1;
        if (found == 1)
            steps.push_back(
                {"INSERT INTO role_right (roleid, rightid) VALUES (?, ?)", {roleId, right}});
    }
    return inOneTransaction(c, steps);
}

}  // namespace dbops
