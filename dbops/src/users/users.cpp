/*
 * Adds a user with its specialities and role, and answers questions about users by id or first
 * name. AddUsers writes its rows in one transaction, so a failure at a later row leaves none of
 * them. The lookups each run one query on the caller's connection. Their result codes differ: 0
 * can mean no such user, a plain no or a failed query, depending on the function.
 */
#include "dbops/users/users.h"

#include "dataaccess/variant_text.h"
#include "dbops/sql/column_widths.h"
#include "dbops/sql/generic.h"
#include "dbops/sql/statements.h"
#include "dbops/text/numbers.h"
#include "dbops/users/login.h"
#include "win/gbk.h"

namespace dbops {

bool AddUsers(Conn& c, const UserRecord& u, const std::vector<unsigned>& specialities) {
    if (!c.ok()) return false;
    // Texts longer than their columns are refused (the password is stored as its hash).
    if (!FitsColumns("users", {{"firstname", u.firstName},
                               {"lastname", u.lastName},
                               {"loginname", u.loginName},
                               {"email", u.email},
                               {"phone1", u.phone1},
                               {"phone2", u.phone2},
                               {"address", u.address}}))
        return false;
    // Hashed before the transaction begins, so the slow hashing does not hold it open; an empty
    // hash is how HashPassword reports failure.
    const std::string hash = HashPassword(u.password);
    if (hash.empty()) return false;
    stmt::Transaction t(c);
    if (!t.begun()) return false;
    if (!stmt::Run(c,
                   "INSERT INTO users (UserId, FirstName, LastName, Pswd, LoginName, email, "
                   "Phone1, Phone2, Address, department, specialty, Priority) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?)",
                   {u.userId, u.firstName, u.lastName, hash, u.loginName, u.email, u.phone1,
                    u.phone2, u.address, u.department, u.priority}))
        return false;
    for (unsigned spec : specialities) {
        if (!stmt::Run(c, "INSERT INTO User_Specialities (USERID, SPECIALTY) VALUES (?, ?)",
                       {u.userId, static_cast<int>(spec)}))
            return false;
    }
    // Priority 1 is the value IsSysManager looks for, and such a user also gets role 1.
    if (u.priority == 1 &&
        !stmt::Run(c, "INSERT INTO role_user (userid, roleid) VALUES (?, 1)", {u.userId}))
        return false;
    return t.commit();
}

int isExistUser(Conn& c, int userId) {
    return stmt::AnyRow(c, "SELECT userid FROM users WHERE userid = ?", {userId});
}

// If several users share the first name, the last row read gives the id; no row or a failed query
// gives -1.
int ReadUIDByFirstName(Conn& conn, const std::string& firstName) {
    std::vector<std::string> values;
    if (!GetAFieldValue(conn, "select userid from Users where firstName = ?", values, {firstName}) ||
        values.empty())
        return -1;
    return AtoiLike(values.back());
}

int GetNameOfUser(Conn& conn, int userId, std::string& firstName, std::string& loginName) {
    std::vector<std::string> values;
    if (!GetRecordsetValue(conn, 2, "select LoginName, firstName from Users where UserID = ?",
                           values, {userId}) ||
        values.size() < 2)
        return 0;
    loginName = values[0];
    firstName = values[1];
    return 1;
}

// -1 means the question could not be answered; 0 covers an unknown id too. The comparison is
// exact, so a login stored as "ADMIN" gives 0.
int isAdminUser(Conn& conn, int userId) {
    if (!conn.ok()) return -1;
    adodb::Variant login;
    const int r = stmt::FirstValue(conn, "select loginname from users where userid = ?", {userId}, login);
    if (r < 0) return -1;
    if (r == 0) return 0;
    return win::gbkTruncate(dataaccess::VariantToText(login), 511) == "admin" ? 1 : 0;
}

int IsSysManager(Conn& conn, int userId) {
    std::vector<std::string> values;
    if (!GetAFieldValue(conn, "select priority from users where userid = ?", values, {userId}))
        return 0;
    for (const std::string& v : values)
        if (AtoiLike(v) == 1) return 1;
    return 0;
}

// Returns 1 even without such a user or with a null first name; name then keeps what the caller
// put in it.
int getUserName(Conn& conn, int userId, std::string& name) {
    auto rows = stmt::Rows(conn, "SELECT firstname FROM users WHERE userid = ?", {userId}, 1);
    if (!rows) return 0;
    if (!rows->empty() && !(*rows)[0][0].IsNull()) name = stmt::Text((*rows)[0][0]);
    return 1;
}

}  // namespace dbops
