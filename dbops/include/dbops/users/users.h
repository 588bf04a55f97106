#pragma once
// The system's users (users, User_Specialities): adding one, looking one up by
// id or first name, and the two kinds of administrator.
#include <string>
#include <vector>

#include "dbops/sql/conn.h"

namespace dbops {

struct UserRecord {
    int userId = 0;
    std::string firstName, lastName, password, loginName, email, phone1, phone2, address;
    int department = 0;
    int priority = 0;
};

// Adds the user, its speciality rows and (priority 1) the system managers'
// role, all or nothing. The password is stored hashed. A text longer than
// its column is refused (false, nothing written).
bool AddUsers(Conn& c, const UserRecord& user, const std::vector<unsigned>& specialities);

// 1 when a users row has the id, 0 none, -1 no connection or a failed query.
int isExistUser(Conn& c, int userId);
// The id of the last user of that first name; -1 without one or on failure.
int ReadUIDByFirstName(Conn& conn, const std::string& firstName);
// 1 with both names set, 0 when the user cannot be read.
int GetNameOfUser(Conn& conn, int userId, std::string& firstName, std::string& loginName);
// 1 for the user whose login name is "admin", 0 for another, -1 on failure.
int isAdminUser(Conn& conn, int userId);
// 1 for a user of priority 1 (a system manager), else 0.
int IsSysManager(Conn& conn, int userId);
// The user's first name: 1 with name set, or with name untouched when there
// is no such user (or its name is NULL); 0 when the query fails.
int getUserName(Conn& conn, int userId, std::string& name);

}  // namespace dbops
