#pragma once
// The rights tree (rights.pid names the parent, 0 at the top) and whether a
// right exists. Results: the number of rows (or 1), 0 none, -1 no connection
// or a failed query.
#include <string>
#include <vector>

#include "dbops/sql/conn.h"

namespace dbops {

// Granted per project from the project's own dialog, never through roles, so
// the role editors do not offer it.
constexpr int kProjectRightsAssignment = 85;

struct RightInfo {
    int id = 0;
    std::string name;
    std::string remark;
    int pid = 0;  // 0 at the top of the tree
};

int getAllRights(Conn& c, std::vector<RightInfo>& rights);
int getRootRights(Conn& c, std::vector<RightInfo>& rights);
int getChildRights(Conn& c, int parentRight, std::vector<RightInfo>& rights);
// remark is emptied first.
int getRightDesc(Conn& c, int right, std::string& remark);
// parent is left untouched when the right does not exist.
int getParentRights(Conn& c, int right, int& parent);
int isExistRight(Conn& c, int right);

}  // namespace dbops
