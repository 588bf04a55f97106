#pragma once
// The records that the library's list operations fill in the caller's
// containers. Plain data, so callers need nothing of the data layer.
#include <string>

namespace dbops {

// Organisation: departments, specialities, users, project children.
struct IdNameItem {
    int id = 0;
    std::string name;
};

struct UserNameItem {
    int userid = 0;
    std::string firstname;
};

struct RightInfo {
    int id = 0;
    std::string name;
    std::string remark;
    int pid = 0;  // 0 at the top of the tree
};

struct RoleInfo {
    int id = 0;
    std::string name;
    std::string remark;
};

struct GroupInfo {
    int id = 0;
    std::string name;
    std::string remark;
};

struct StampTemplateItem {
    int sid = 0;
    std::string sname;
    int tag = 0;
    int pid = 0;
    int sfid = 0;
};

// Projects: one project record and one assignment of a project member.
struct ProjectInfo {
    int id = 0;
    std::string name;
    std::string builderunit;
    std::string PrjNumber;
    int PStatus = 0;  // 0 in progress, 1 finished, 2 finished and moved out
    std::string BeginTime;  // "%d年%d月%d日"
    int Manager = 0;
    int organizer = 0;
    int type = 0;
    int basetype = 0;
    int structtype = 0;
    std::string marks;
    std::string prjChildNumber;  // read only when ProjChildNumber is 1
};

struct AssignInfo {
    int pid = 0;
    int userid = 0;
    int wid = 0;
    int specialty = 0;
    std::string remark;
};

}  // namespace dbops
