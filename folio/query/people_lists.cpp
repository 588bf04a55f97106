/*
 * Reads names with their ids for the pickers of users, projects, work stages and specialities. The
 * plain lists run their SQL through nameIdList; the receivers lists go through receivers, which
 * calls a dbops reader and converts its rows with toEntries; the remaining functions query
 * assignments or single names directly. Each takes its own connection. The status codes differ:
 * the lists give 0 for success and a negative number for failure, while getUserPrj and
 * GetSpecialName give 1 and 0.
 */
#include "query/people_lists.h"

#include <map>

#include "adodb/sql.h"
#include "dbops/org/lists.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/statements.h"
#include "dbops/text/trims.h"
#include "dbops/users/users.h"
#include "shell/login_values.h"

namespace folio {

namespace {

namespace stmt = dbops::stmt;

// Rows of (name, id), replacing items once the query ran.
int nameIdList(dbops::Conn& conn, const std::string& sql, std::vector<NameIdItem>& items) {
    // The statement must select the name first and the id second, as the columns are read by
    // position. On failure items keep their old content.
    auto rows = stmt::Rows(conn, sql, {}, 2);
    if (!rows) return -1;
    items.clear();
    for (const auto& r : *rows) items.push_back({stmt::Text(r[0]), static_cast<unsigned>(stmt::IntOf(r[1]))});
    return 0;
}

// Serves both row types of dbops: one with userid and firstname, the other with id and name. The
// choice falls at compile time, so the branch that does not fit the type is never instantiated.
// Names are trimmed here, unlike in nameIdList.
template <class Item>
void toEntries(const std::vector<Item>& from, std::vector<IdNameEntry>& items) {
    items.clear();
    for (const auto& i : from) {
        if constexpr (requires { i.userid; })
            items.push_back({static_cast<unsigned>(i.userid), dbops::TrimWhiteSpace(i.firstname)});
        else
            items.push_back({static_cast<unsigned>(i.id), dbops::TrimWhiteSpace(i.name)});
    }
}

// One of the shared receivers lists: items untouched without a connection,
// empty after a failed query.
template <class Item, class Read>
int receivers(std::vector<IdNameEntry>& items, Read&& read) {
    auto conn = dbops::Conn::PerCall();
    if (!conn.ok()) return -1;
    std::vector<Item> found;
    const int n = read(conn, found);
    toEntries(found, items);
    // Row counts and other non-negative results become 0, so callers see only 0 or -1.
    return n < 0 ? -1 : 0;
}

// Common body of the four GetJoin functions, which differ only in the filters they hand over: a
// null speciality or an empty department stands for one not given. The user id comes from ReadUID,
// not from the caller.
int partners(std::vector<IdNameEntry>& items, const std::string* speciality, std::optional<int> department) {
    return receivers<dbops::IdNameItem>(items, [&](dbops::Conn& c, std::vector<dbops::IdNameItem>& found) {
        return dbops::getPartnerUsers(c, found, ReadUID(), speciality, department);
    });
}

}  // namespace

int GetUserNameList(std::vector<NameIdItem>& items) {
    auto conn = dbops::Conn::PerCall();
    if (!conn.ok()) return -1;
    // The sort expression depends on the database engine, so the statement can be built only once
    // the connection is there.
    return nameIdList(conn,
                      "SELECT FirstName,UserId FROM Users ORDER BY " + adodb::sql::GbkOrder(conn.engine(), "FirstName") +
                          " ASC",
                      items);
}

int GetProjectNameList(std::vector<NameIdItem>& items) {
    auto conn = dbops::Conn::PerCall();
    if (!conn.ok()) return -5;
    // Both kinds of failure come out as -5; the -1 of nameIdList is not passed on.
    return nameIdList(conn, "SELECT Name,ID FROM Projects ORDER BY ID ASC", items) == 0 ? 0 : -5;
}

int GetWStageList(std::vector<NameIdItem>& items) {
    auto conn = dbops::Conn::PerCall();
    if (!conn.ok()) return -5;
    // A missing connection gives -5 but a failed query the -1 of nameIdList, so callers should
    // test for any negative value.
    return nameIdList(conn, "SELECT Name,ID FROM WStage ORDER BY ID ASC", items);
}

int getSpecialities(std::vector<IdNameEntry>& items) {
    return receivers<dbops::IdNameItem>(items, [](dbops::Conn& c, auto& found) { return dbops::getSpecialities(c, found); });
}

int getAllUsers(std::vector<IdNameEntry>& items) {
    return receivers<dbops::UserNameItem>(items, [](dbops::Conn& c, auto& found) { return dbops::getAllUsers(c, found); });
}

int GetDepartmentUsers(std::vector<IdNameEntry>& items, int departmentId) {
    return receivers<dbops::IdNameItem>(
        items, [&](dbops::Conn& c, auto& found) { return dbops::getDepartmentUsers(c, found, departmentId); });
}

int GetSpecialityUsers(std::vector<IdNameEntry>& items, const std::string& specialityName) {
    return receivers<dbops::IdNameItem>(
        items, [&](dbops::Conn& c, auto& found) { return dbops::getSpecUsers(c, found, specialityName); });
}

int GetSpecialityDepartmentUsers(std::vector<IdNameEntry>& items, const std::string& specialityName,
                                 int departmentId) {
    return receivers<dbops::IdNameItem>(items, [&](dbops::Conn& c, auto& found) {
        return dbops::getUsersOfSpecAndDepartment(c, found, specialityName, departmentId);
    });
}

int GetAllJoinUsers(std::vector<IdNameEntry>& items) { return partners(items, nullptr, std::nullopt); }

int GetJoinSpecialityUsers(std::vector<IdNameEntry>& items, const std::string& specialityName) {
    return partners(items, &specialityName, std::nullopt);
}

int GetJoinDepartmentUsers(std::vector<IdNameEntry>& items, int departmentId) {
    return partners(items, nullptr, departmentId);
}

int GetJoinSpecialityDepartmentUsers(std::vector<IdNameEntry>& items, const std::string& specialityName,
                                     int departmentId) {
    return partners(items, &specialityName, departmentId);
}

// Splits the user's assigned projects by state: pstatus 0 goes to current, the rest to other. Both
// lists are appended to, and only after both queries succeeded, so a result of 0 leaves them
// unchanged.
int getUserPrj(int userId, std::vector<NameIdItem>& current, std::vector<NameIdItem>& other) {
    auto conn = dbops::Conn::PerCall();
    auto pids = stmt::Rows(conn, "select distinct pid from assign where userid = ? and pid is not null", {userId}, 1);
    if (!pids) return 0;
    // No assignment is a success with nothing to add; going on would build an IN list without ids.
    if (pids->empty()) return 1;
    // The projects' names and states in one read, the list in the order of the assignments.
    std::vector<int> ids;
    for (const auto& p : *pids) ids.push_back(stmt::IntOf(p[0]));
    auto projects = stmt::Rows(conn, "select id, name, pstatus from projects where id in (" + stmt::IdList(ids) + ")", {}, 3);
    if (!projects) return 0;
    // The map points into the rows of projects, which must therefore outlive the loop below.
    std::map<int, const stmt::Row*> byId;
    for (const auto& r : *projects) byId.emplace(stmt::IntOf(r[0]), &r);
    for (const auto& p : *pids) {
        const int pid = stmt::IntOf(p[0]);
        NameIdItem item{"", static_cast<unsigned>(pid)};
        // A project without a row, or with a null state, keeps -1 and lands in other. With
        // assignments 7 and 3, where 3 has state 0 and 7 has no row, current gets 3 and other gets
        // 7 with an empty name.
        int status = -1;
        if (const auto found = byId.find(pid); found != byId.end()) {
            const stmt::Row& project = *found->second;
            item.name = stmt::Text(project[1]);
            status = project[2].IsNull() ? -1 : stmt::IntOf(project[2]);
        }
        (status == 0 ? current : other).push_back(item);
    }
    return 1;
}

int GetSpecialName(int projectId, std::vector<NameIdItem>& items) {
    auto conn = dbops::Conn::PerCall();
    auto specs = stmt::Rows(conn, "select distinct specialty from assign where pid = ? and specialty is not null",
                            {projectId}, 1);
    if (!specs) return 0;
    for (const auto& s : *specs) {
        const int id = stmt::IntOf(s[0]);
        adodb::Variant name;
        // One query per speciality; when one fails the result is 0, but the items appended so far
        // stay.
        if (stmt::FirstValue(conn, "select name from specialities where id = ?", {id}, name) < 0) return 0;
        // A speciality whose name is missing still gets an entry, with an empty text, so its id is
        // not lost.
        items.push_back({name.IsNull() || name.IsEmpty() ? std::string() : stmt::Text(name), static_cast<unsigned>(id)});
    }
    return 1;
}

int ReadUserFirstName(int userId, std::string& name) {
    if (userId < 0) return -1;
    auto conn = dbops::Conn::PerCall();
    adodb::Variant v;
    // A user without a row counts as a failure and leaves name untouched, while a row with a null
    // name succeeds with an empty text.
    if (stmt::FirstValue(conn, "select firstname from users where userid = ?", {userId}, v) != 1) return -1;
    name = v.IsNull() ? std::string() : stmt::Text(v);
    return 0;
}

int getUserName(int userId, std::string& name) {
    auto conn = dbops::Conn::PerCall();
    return dbops::getUserName(conn, userId, name);
}

// Returns the parent's id and puts its name in name. For project 12 with pcode 4 the result is 4
// and the name that of project 4. A failure of either query gives -1 with name untouched.
int GetParentProjectName(int projectId, std::string& name) {
    auto conn = dbops::Conn::PerCall();
    adodb::Variant code;
    const int found = stmt::FirstValue(conn, "select [pcode] from Project_levels where ccode = ?", {projectId}, code);
    if (found < 0) return -1;
    // Without a level row the parent is 0; the name query still runs, and when it finds no row
    // name becomes empty.
    const int parent = found == 1 ? stmt::IntOf(code) : 0;
    adodb::Variant parentName;
    const int named = stmt::FirstValue(conn, "select name from projects where id = ?", {parent}, parentName);
    if (named < 0) return -1;
    name = named == 1 && !parentName.IsNull() ? stmt::Text(parentName) : std::string();
    return parent;
}

}  // namespace folio
