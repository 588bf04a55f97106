#pragma once
// The people a user picks from: first names by id, the projects a user works
// in, the co-workers who share a project with the logged-in user (by
// speciality and department), the specialities and the open projects a user
// may see.
#include <string>
#include <vector>

#include "dbops/org/lists.h"
#include "dbops/sql/conn.h"

namespace dbops {

// users.firstname of uid as stored: 1 found (name set; a NULL name leaves
// it), 0 no such user or no connection, -1 failed query.
int ReadUserFirstName(Conn& conn, int uid, std::string& name);

// The distinct projects uid is assigned to, emptied first: 1, 0 failed.
int GetAssignToUserPrjid(Conn& conn, int uid, std::vector<unsigned>& pids);
// The members of project pid but exceptUid (first name and id), emptied
// first: 1, 0 failed.
int GetAssignUsername(Conn& conn, int pid, int exceptUid, std::vector<std::string>& names,
                      std::vector<unsigned>& ids);
// The open projects uid may see (all of them for a system manager), led by
// (0, "所有项目"); emptied first. 1, 0 failed (arrays untouched).
int myGetProjAtt(Conn& conn, std::vector<unsigned>& ids, std::vector<std::string>& names, int uid);
// true when the project is finished (PStatus 1).
bool isClosedProj(Conn& conn, int pid);

// Every speciality by id, names trimmed: 0 done, -1 failed.
int GetSpecials(Conn& conn, std::vector<IdNameItem>& list);

// Which co-workers of the logged-in user a list takes: users in service who
// share a project with `of`, optionally of one speciality (by exact name) and
// one department (departmentId >= 0 filters).
struct CoworkerFilter {
    int of = -1;
    bool bySpeciality = false;
    std::string specialityName;
    bool byDepartment = false;
    int departmentId = 0;
};
// Appends the co-workers, distinct and by user id; trimmed names when asked.
// 0 done, -1 no connection or failed query.
int GetJoinUsers(Conn& conn, const CoworkerFilter& filter, bool trimNames, std::vector<IdNameItem>& list);

}  // namespace dbops
