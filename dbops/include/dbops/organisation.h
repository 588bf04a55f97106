#pragma once
// Lists of departments, specialities and users that the pickers of colleagues
// show. Results: the number of rows, 0 none, -1 no connection or a failed query.
#include <string>
#include <vector>

#include "dbops/conn.h"
#include "dbops/records.h"

namespace dbops {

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

}  // namespace dbops
