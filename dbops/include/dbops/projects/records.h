#pragma once
// Project records (projects), their names and type names, neighbours in the
// project tree, and the largest sizes over all projects.
#include <string>
#include <vector>

#include "dbops/org/lists.h"
#include "dbops/sql/conn.h"

namespace dbops {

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

int getProject(Conn& c, int projectId, ProjectInfo& info);

// One text column of the row with that id: 1 found, 0 none, -1 on failure.
// getProjectName empties the name first; the others leave it when no row.
int getProjectName(Conn& c, int projectId, std::string& name);
int getProjectTypename(Conn& c, int typeId, std::string& name);
int getBasetypeName(Conn& c, int typeId, std::string& name);
int getStructtypeName(Conn& c, int typeId, std::string& name);

// Children, and the other children of the project's parent (the other top
// projects for one at the top): the row count, 0 none, -1 on failure. list is
// emptied first.
int getChildProjects(Conn& c, int parentCode, std::vector<IdNameItem>& list);
int getSiblingProjects(Conn& c, int code, std::vector<IdNameItem>& list);

// Appends the parent's name (ownName: the project's own), or fallback when
// there is none. 1; -1 on failure.
int getParentPrjName(Conn& c, int code, std::string& text, bool ownName,
                     const std::string& fallback);

// Appends the projects the user organises: the row count, 0 none, -1.
int getOrganizerPID(Conn& c, std::vector<int>& projectIds, int userId);

// The largest storey count (max uplevels + max downlevels), height sum and
// area sum over all projects; 0 without projects or for a NULL sum, -1 on
// failure.
int GetMax1(Conn& c);
double GetMax2(Conn& c);
double GetMax3(Conn& c);

}  // namespace dbops
