/*
 * Fills lists of departments, specialities and users for callers that need an id with a name. Most
 * functions only supply SQL and parameters to fillPairs, which empties the list and lets
 * appendPairs run the query and convert the rows. They return the number of rows read, or -1 when
 * the query fails, so 0 means an empty result. The user lists here, except the one for a project,
 * keep only users whose own specialty column is 0; specialities held by a user come from
 * user_specialities.
 */
#include "dbops/org/lists.h"

#include "dbops/sql/statements.h"

namespace dbops {

namespace {

// Appends one (id, name) per row; the rows' count, 0, or -1.
template <class Item>
int appendPairs(Conn& c, std::vector<Item>& items, const std::string& sql,
                const adodb::Params& params) {
    auto rows = stmt::Rows(c, sql, params, 2);
    // Leaves before items is touched, so a failed query adds nothing.
    if (!rows) return -1;
    for (const auto& r : *rows) items.push_back(Item{stmt::IntOf(r[0]), stmt::Text(r[1])});
    return static_cast<int>(rows->size());
}

template <class Item>
int fillPairs(Conn& c, std::vector<Item>& items, const std::string& sql,
              const adodb::Params& params) {
    // Cleared before the query, so after a failure the caller sees an empty list and not the
    // previous one.
    items.clear();
    return appendPairs(c, items, sql, params);
}

}  // namespace

int getDepartments(Conn& c, std::vector<IdNameItem>& items) {
    return fillPairs(c, items, "SELECT id, name FROM department ORDER BY id", {});
}

// Returns flat rows in id order, each with its parent's id; no nesting is built, and a parent may
// come after its child.
int getDepartmentTree(Conn& c, std::vector<DepartmentRow>& rows) {
    rows.clear();
    auto read = stmt::Rows(c, "SELECT id, name, pid FROM department ORDER BY id", {}, 3);
    if (!read) return -1;
    for (const auto& r : *read) rows.push_back({stmt::IntOf(r[0]), stmt::Text(r[1]), stmt::IntOf(r[2])});
    return static_cast<int>(rows.size());
}

int getSpecialities(Conn& c, std::vector<IdNameItem>& items) {
    return fillPairs(c, items, "SELECT id, name FROM specialities ORDER BY id", {});
}

int getDepartmentUsers(Conn& c, std::vector<IdNameItem>& items, int departmentId) {
    return fillPairs(c, items,
                     "SELECT DISTINCT userid, firstname FROM users "
                     "WHERE department = ? AND specialty = 0 ORDER BY userid",
                     {departmentId});
}

int getSpecUsers(Conn& c, std::vector<IdNameItem>& items, const std::string& specialityName) {
    return fillPairs(c, items,
                     "SELECT DISTINCT u.userid, u.firstname FROM users u "
                     "JOIN user_specialities us ON us.userid = u.userid "
                     "JOIN specialities s ON s.id = us.specialty "
                     "WHERE s.name = ? AND u.specialty = 0 ORDER BY u.userid",
                     {specialityName});
}

int getUsersOfSpecAndDepartment(Conn& c, std::vector<IdNameItem>& items,
                                const std::string& specialityName, int departmentId) {
    return fillPairs(c, items,
                     "SELECT DISTINCT u.userid, u.firstname FROM users u "
                     "JOIN user_specialities us ON us.userid = u.userid "
                     "JOIN specialities s ON s.id = us.specialty "
                     "WHERE s.name = ? AND u.department = ? AND u.specialty = 0 "
                     "ORDER BY u.userid",
                     {specialityName, departmentId});
}

// Appends without clearing: with three items already present and two users found, it returns 2 and
// the list holds five. The join to projects drops assignments whose project row is gone, and
// DISTINCT folds a user's several stages into one entry.
int getProjectUsers(Conn& c, std::vector<IdNameItem>& items, int projectId) {
    return appendPairs(c, items,
                       "SELECT DISTINCT u.userid, u.firstname FROM assign a "
                       "JOIN users u ON u.userid = a.userid "
                       "JOIN projects p ON p.id = a.pid WHERE a.pid = ?",
                       {projectId});
}

int getAllUsers(Conn& c, std::vector<UserNameItem>& items) {
    return fillPairs(c, items,
                     "SELECT userid, firstname FROM users WHERE specialty = 0 ORDER BY userid", {});
}

// Lists users who share at least one project with userId, who is also in the result if assigned
// anywhere and passing the filters. A null specialityName or an unset departmentId leaves that
// filter out.
int getPartnerUsers(Conn& c, std::vector<IdNameItem>& items, int userId, const std::string* specialityName,
                    std::optional<int> departmentId) {
    std::string sql =
        "SELECT DISTINCT userid, firstname FROM users WHERE userid IN (SELECT userid FROM assign WHERE pid IN "
        "(SELECT DISTINCT pid FROM assign WHERE userid = ?)) AND specialty = 0";
    // Values bind by position, so each filter must add its placeholder and its value together.
    // User 7 with no speciality and department 3 gives the parameters 7, 3.
    adodb::Params params{userId};
    if (specialityName) {
        sql += " AND userid IN (SELECT us.userid FROM user_specialities us JOIN specialities s "
               "ON s.id = us.specialty WHERE s.name = ?)";
        params.push_back(*specialityName);
    }
    if (departmentId) {
        sql += " AND department = ?";
        params.push_back(*departmentId);
    }
    return fillPairs(c, items, sql + " ORDER BY userid", params);
}

}  // namespace dbops
