#pragma once
// The people, projects, work stages and specialities the dialogs offer: the
// lists of the check-in page, the receivers lists (all users, or the
// partners who share a project with the logged-in user, narrowed by a
// department or speciality), single names, and a user's projects.
#include <string>
#include <vector>

#include "query/query_pattern.h"

namespace folio {

// 0; -1 when the connection or the query fails (items as they were).
int GetUserNameList(std::vector<NameIdItem>& items);
// 0; -5 for either failure.
int GetProjectNameList(std::vector<NameIdItem>& items);
// 0; -5 without a connection, -1 for a failed query.
int GetWStageList(std::vector<NameIdItem>& items);

// Receivers lists: users in service only, names trimmed, in id order. 0 also
// for none; -1 on failure (items as they were without a connection, else
// emptied).
int getSpecialities(std::vector<IdNameEntry>& items);
int getAllUsers(std::vector<IdNameEntry>& items);
int GetDepartmentUsers(std::vector<IdNameEntry>& items, int departmentId);
int GetSpecialityUsers(std::vector<IdNameEntry>& items, const std::string& specialityName);
int GetSpecialityDepartmentUsers(std::vector<IdNameEntry>& items, const std::string& specialityName,
                                 int departmentId);
// The same for the partners of the logged-in user (none when nobody is).
int GetAllJoinUsers(std::vector<IdNameEntry>& items);
int GetJoinSpecialityUsers(std::vector<IdNameEntry>& items, const std::string& specialityName);
int GetJoinDepartmentUsers(std::vector<IdNameEntry>& items, int departmentId);
int GetJoinSpecialityDepartmentUsers(std::vector<IdNameEntry>& items, const std::string& specialityName,
                                     int departmentId);

// The user's projects, appended: in progress to current, the others (and an
// assignment to a project that is gone, with an empty name) to other. 1; 0
// on failure.
int getUserPrj(int userId, std::vector<NameIdItem>& current, std::vector<NameIdItem>& other);
// The specialities assigned in the project, appended. 1; 0 on failure.
int GetSpecialName(int projectId, std::vector<NameIdItem>& items);

// 0 with name set; -1 for a negative id (nothing asked), no such user, or a
// failure (name untouched).
int ReadUserFirstName(int userId, std::string& name);
// 1 (name untouched when there is no such user); 0 on failure.
int getUserName(int userId, std::string& name);
// The parent project's id with its name ("" when it has none); 0 for a
// project at the top; -1 on failure.
int GetParentProjectName(int projectId, std::string& name);

}  // namespace folio
