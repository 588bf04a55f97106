/*
 * Reads users, their project assignments and the specialities with SELECTs that bind their values
 * as markers, and hands the results back through reference parameters. A failed read is reported
 * as -1 by the first-name, speciality and joined-user readers and as 0 by the other list readers,
 * so a caller has to know which convention it is dealing with. Lists are replaced once the read
 * has succeeded, except in GetJoinUsers, which adds to what the caller passes.
 */
#include "dbops/people/coworkers.h"

#include "dataaccess/variant_text.h"
#include "dbops/sql/statements.h"
#include "dbops/text/trims.h"
#include "dbops/users/users.h"

namespace dbops {

using stmt::IntOf;
using stmt::Rows;

namespace {

// Names as stored, blanks kept.
std::string raw(const adodb::Variant& v) { return dataaccess::VariantToText(v); }

}  // namespace

int ReadUserFirstName(Conn& conn, int uid, std::string& name) {
    if (!conn.ok()) return 0;
    const auto rows = Rows(conn, "SELECT firstname FROM users WHERE userid = ?", {uid}, 1);
    if (!rows) return -1;
    if (rows->empty()) return 0;
    const auto& v = (*rows)[0][0];
    // A NULL first name leaves the caller's text as it was and still returns 1: the result says
    // that the user exists, not that a name was filled in.
    if (!v.IsNull() && !v.IsEmpty()) name = raw(v);
    return 1;
}

int GetAssignToUserPrjid(Conn& conn, int uid, std::vector<unsigned>& pids) {
    if (!conn.ok()) return 0;
    const auto rows = Rows(conn, "SELECT DISTINCT pid FROM assign WHERE userid = ? ORDER BY pid", {uid}, 1);
    if (!rows) return 0;
    // Cleared only after the read succeeded, so a failure leaves the caller's list intact.
    pids.clear();
    for (const auto& r : *rows) pids.push_back(static_cast<unsigned>(IntOf(r[0])));
    return 1;
}

int GetAssignUsername(Conn& conn, int pid, int exceptUid, std::vector<std::string>& names,
                      std::vector<unsigned>& ids) {
    if (!conn.ok()) return 0;
    const auto rows = Rows(conn,
                           "SELECT u.firstname, u.userid FROM users u WHERE u.userid <> ? AND u.userid IN "
                           "(SELECT userid FROM assign WHERE pid = ?) ORDER BY u.userid",
                           {exceptUid, pid}, 2);
    if (!rows) return 0;
    // Both lists are cleared and filled together, so names[i] and ids[i] belong to the same user.
    names.clear();
    ids.clear();
    for (const auto& r : *rows) {
        names.push_back(raw(r[0]));
        ids.push_back(static_cast<unsigned>(IntOf(r[1])));
    }
    return 1;
}

int myGetProjAtt(Conn& conn, std::vector<unsigned>& ids, std::vector<std::string>& names, int uid) {
    if (!conn.ok()) return 0;
    // A result other than 1 takes the narrower query, which asks for rights, an assignment or
    // being the organizer.
    const bool manager = IsSysManager(conn, uid) == 1;
    const auto rows =
        manager ? Rows(conn, "SELECT id, name FROM projects WHERE pstatus = 0 ORDER BY id", {}, 2)
                : Rows(conn,
                       "SELECT DISTINCT p.id, p.name FROM projects p WHERE p.pstatus = 0 AND ("
                       "p.id IN (SELECT pid FROM project_rights WHERE userid = ? AND funid IN (180, 129)) OR "
                       "p.id IN (SELECT pid FROM assign WHERE userid = ?) OR p.organizer = ?) ORDER BY p.id",
                       {uid, uid, uid}, 2);
    if (!rows) return 0;
    // Index 0 is the catch-all entry with id 0, so real projects start at index 1. Two matching
    // projects give three entries, none gives one.
    ids.assign(1, 0);
    names.assign(1, "所有项目");
    for (const auto& r : *rows) {
        ids.push_back(static_cast<unsigned>(IntOf(r[0])));
        names.push_back(raw(r[1]));
    }
    return 1;
}

bool isClosedProj(Conn& conn, int pid) {
    if (!conn.ok()) return false;
    // False also covers a failed read, so it does not prove that the project is open.
    return stmt::AnyRow(conn, "SELECT id FROM projects WHERE id = ? AND pstatus = 1", {pid}) == 1;
}

int GetSpecials(Conn& conn, std::vector<IdNameItem>& list) {
    if (!conn.ok()) return 0;
    const auto rows = Rows(conn, "SELECT id, name FROM specialities ORDER BY id", {}, 2);
    if (!rows) return -1;
    list.clear();
    for (const auto& r : *rows) list.push_back({IntOf(r[0]), TrimWhiteSpace(raw(r[1]))});
    return 0;
}

int GetJoinUsers(Conn& conn, const CoworkerFilter& f, bool trimNames, std::vector<IdNameItem>& list) {
    if (!conn.ok()) return -1;
    std::string sql =
        "SELECT DISTINCT u.userid, u.firstname FROM users u WHERE u.specialty = 0 AND u.userid IN "
        "(SELECT a.userid FROM assign a WHERE a.pid IN (SELECT pid FROM assign WHERE userid = ?))";
    // Each optional condition adds its marker and its value in the same branch, which keeps the
    // two in step: with both filters on, the order is user, speciality name, department.
    adodb::Params params{f.of};
    if (f.bySpeciality) {
        sql += " AND u.userid IN (SELECT us.userid FROM user_specialities us WHERE us.specialty IN "
               "(SELECT id FROM specialities WHERE name = ?))";
        params.emplace_back(f.specialityName);
    }
    if (f.byDepartment) {
        sql += " AND u.department = ?";
        params.emplace_back(f.departmentId);
    }
    sql += " ORDER BY u.userid";
    const auto rows = Rows(conn, sql, params, 2);
    if (!rows) return -1;
    for (const auto& r : *rows) {
        const std::string name = raw(r[1]);
        list.push_back({IntOf(r[0]), trimNames ? TrimWhiteSpace(name) : name});
    }
    return 0;
}

}  // namespace dbops
