/*
 * Reads groups, roles, departments, projects and users from the database into parallel lists of
 * ids and names. The public list functions supply only SQL and parameters: plainList serves those
 * whose id and name come from one table, twoStepList those where a link table gives the ids and
 * each name needs its own query. They work on the connection from LibraryConn, while
 * IsSystemManager opens its own. Database exceptions are caught here and become the return value
 * 0.
 */
#include "org_lists.h"

#include <algorithm>

#include "adodb/error.h"
#include "dataaccess/ado_wrapper.h"
#include "dataaccess/variant_text.h"
#include "dbops/sql/conn.h"
#include "dbops/text/numbers.h"
#include "dbops/text/trims.h"
#include "library.h"

namespace sheetguard {

namespace {

using dataaccess::CAdoRecordset;

// Values are passed as parameters for the ? marks and never built into the SQL text. The reader is
// forward-only and read-only, so rows can be visited once, in order.
bool openReader(dbops::Conn& conn, CAdoRecordset& rs, const std::string& sql,
                const adodb::Params& params = {}) {
    return rs.Open(conn.connection(), sql, adodb::adOpenForwardOnly, adodb::adLockReadOnly,
                   adodb::adUseClient, params);
}

// Goes through text, so the column may hold a number or a string. A negative id wraps in the
// unsigned result, and the cast back to int before the next query restores it.
unsigned idOf(const adodb::Variant& v) {
    return static_cast<unsigned>(dbops::AtoiLike(dataaccess::VariantToText(v)));
}

// A null name becomes an empty string, so its row still gets an entry and the two lists stay in
// step.
std::string nameOf(const adodb::Variant& v) {
    if (v.IsNull() || v.IsEmpty()) return {};
    return dbops::TrimWhiteSpace(dataaccess::VariantToText(v));
}

// One query of id and name columns, appended row by row.
int plainList(const std::string& sql, const adodb::Params& params, IdList& ids, NameList& names) {
    // Declared before the recordset, so it is destroyed after it and the reader never outlives its
    // connection.
    dbops::Conn conn = LibraryConn();
    if (!conn.ok()) return 0;
    CAdoRecordset rs;
    if (!openReader(conn, rs, sql, params)) return 0;
    try {
        const adodb::RecordsetPtr r = rs.GetRecordset();
        // The query must select the id first and the name second. The lists are not cleared, so a
        // caller that reuses them gets the new rows after the old ones.
        for (; !r->adoEOF(); r->MoveNext()) {
            ids.push_back(idOf(r->Fields(0L).Value()));
            names.push_back(nameOf(r->Fields(1L).Value()));
        }
    } catch (const adodb::ComError&) {
        return 0;
    }
    return 1;
}

// An outer query of ids, each followed by the name query for it on a second
// recordset; the id is kept whether or not the name was found.
int twoStepList(const std::string& outerSql, const adodb::Params& params, const std::string& nameSql,
                IdList& ids, NameList& names) {
    dbops::Conn conn = LibraryConn();
    if (!conn.ok()) return 0;
    CAdoRecordset outer;
    if (!openReader(conn, outer, outerSql, params)) return 0;
    try {
        const adodb::RecordsetPtr r = outer.GetRecordset();
        // Costs one query plus one per row: 50 ids mean 51 queries. Ids 3 and 7, where only 3 has
        // a name row, give {3, 7} with an empty second name.
        for (; !r->adoEOF(); r->MoveNext()) {
            const unsigned id = idOf(r->Fields(0L).Value());
            std::string name;
            CAdoRecordset inner;
            // A failing name query ends the whole list with 0, while a query that finds no row
            // only leaves the name empty.
            if (!openReader(conn, inner, nameSql, {static_cast<int>(id)})) return 0;
            const adodb::RecordsetPtr n = inner.GetRecordset();
            if (!n->adoEOF()) name = nameOf(n->Fields(0L).Value());
            inner.Close();
            // Both entries are added only after the name query has succeeded, so a failure part
            // way leaves lists of equal length.
            ids.push_back(id);
            names.push_back(name);
        }
    } catch (const adodb::ComError&) {
        return 0;
    }
    return 1;
}

}  // namespace

int GetGroupList(IdList& ids, NameList& names) {
    return plainList("select id, name from groups", {}, ids, names);
}

int GetGroupRoleList(int groupId, IdList& roleIds, NameList& roleNames) {
    return twoStepList("select roleid from group_role where groupid = ?", {groupId},
                       "select name from roles where id = ?", roleIds, roleNames);
}

int GetRoleUserList(int roleId, IdList& userIds, NameList& firstNames) {
    return twoStepList("select userid from role_user where roleid = ?", {roleId},
                       "select firstname from users where userid = ?", userIds, firstNames);
}

int GetDepartmentList(IdList& ids, NameList& names) {
    return plainList("select id, name from department", {}, ids, names);
}

// One query is enough here, because the users table holds both the department and the first name.
int GetDepartmentUserList(int departmentId, IdList& userIds, NameList& firstNames) {
    return plainList("select userid, firstname from users where department = ?", {departmentId},
                     userIds, firstNames);
}

int GetMyProjectList(IdList& projectIds, NameList& projectNames) {
    // With no logged-in user this is 0, and the query simply runs for userid 0; that alone is not
    // reported as a failure.
    const int uid = ReadUID();
    return twoStepList("select pid from assign where userid = ?", {uid},
                       "select name from projects where id = ?", projectIds, projectNames);
}

int GetProjectUserList(int projectId, IdList& userIds, NameList& firstNames) {
    // distinct lists a user once even when several assign rows join that user to the project.
    return twoStepList("select distinct userid from assign where pid = ?", {projectId},
                       "select firstname from users where userid = ?", userIds, firstNames);
}

// Neither output is cleared: role names are added to what roles already holds, and name keeps its
// value when the user has no row. After a 0, roles may hold part of the names.
int GetUserRolesAndName(int userId, std::string& roles, std::string& name) {
    dbops::Conn conn = LibraryConn();
    if (!conn.ok()) return 0;
    try {
        CAdoRecordset outer;
        if (!openReader(conn, outer, "select roleid from role_user where userid = ?", {userId}))
            return 0;
        const adodb::RecordsetPtr r = outer.GetRecordset();
        for (; !r->adoEOF(); r->MoveNext()) {
            CAdoRecordset inner;
            if (!openReader(conn, inner, "select name from roles where id = ?",
                            {static_cast<int>(idOf(r->Fields(0L).Value()))}))
                return 0;
            const adodb::RecordsetPtr n = inner.GetRecordset();
            // Trimming after each step leaves single blanks between names: "" with "Admin" gives
            // "Admin", then "Sales" gives "Admin Sales". An empty role name adds nothing, because
            // its blanks are trimmed away.
            if (!n->adoEOF()) roles = dbops::TrimWhiteSpace(roles + " " + nameOf(n->Fields(0L).Value()) + " ");
        }
        CAdoRecordset user;
        if (!openReader(conn, user, "select firstname from users where userid = ?", {userId}))
            return 0;
        const adodb::RecordsetPtr u = user.GetRecordset();
        if (!u->adoEOF()) name = nameOf(u->Fields(0L).Value());
    } catch (const adodb::ComError&) {
        return 0;
    }
    return 1;
}

// No connection, a failed query, an unknown user and any priority other than 1 all give 0, so an
// error never grants the manager's rights.
int IsSystemManager(int userId) {
    dbops::Conn conn = dbops::Conn::PerCall();
    if (!conn.ok()) return 0;
    CAdoRecordset rs;
    if (!openReader(conn, rs, "select priority from users where userid = ?", {userId})) return 0;
    try {
        const adodb::RecordsetPtr r = rs.GetRecordset();
        if (r->adoEOF()) return 0;
        return dbops::AtoiLike(dataaccess::VariantToText(r->Fields(0L).Value())) == 1 ? 1 : 0;
    } catch (const adodb::ComError&) {
        return 0;
    }
}

}  // namespace sheetguard
