#pragma once
// Lists of departments, specialities and users that the pickers of colleagues
// show. Results: the number of rows, 0 none, -1 no connection or a failed query.
#include <optional>
#include <string>
#include <vector>

#include "dbops/sql/conn.h"

namespace dbops {

// One entry of a list: a department, a speciality, a user, a project child.
struct IdNameItem {
    int id = 0;
    std::string name;
};

struct UserNameItem {
    int userid = 0;
    std::string firstname;
};

int getDepartments(Conn& c, std::vector<IdNameItem>& items);
// Every department with its parent's id (NULL reads as 0; 0 or less marks the
// top), in id order, for the lists that show the department tree.
struct DepartmentRow {
    int id = 0;
    std::string name;
    int pid = 0;
};
int getDepartmentTree(Conn& c, std::vector<DepartmentRow>& rows);
int getSpecialities(Conn& c, std::vector<IdNameItem>& items);
// Users in service only (users.specialty 0 marks in service, 1 left).
int getDepartmentUsers(Conn& c, std::vector<IdNameItem>& items, int departmentId);
int getSpecUsers(Conn& c, std::vector<IdNameItem>& items, const std::string& specialityName);
int getUsersOfSpecAndDepartment(Conn& c, std::vector<IdNameItem>& items,
                                const std::string& specialityName, int departmentId);
// Appends; users who have left are listed too.
int getProjectUsers(Conn& c, std::vector<IdNameItem>& items, int projectId);
int getAllUsers(Conn& c, std::vector<UserNameItem>& items);
// The users in service who share at least one project (assign) with userId,
// the user too when assigned; narrowed to a speciality (by name) and to a
// department when given. In id order, items emptied
// first.
int getPartnerUsers(Conn& c, std::vector<IdNameItem>& items, int userId, const std::string* specialityName,
                    std::optional<int> departmentId);

}  // namespace dbops
