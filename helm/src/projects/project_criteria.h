#pragma once
// The project query's criteria and the from-and-where clause they become:
// every chosen value a bound parameter of the clause.
#include <string>

#include "adodb/variant.h"
#include "win/datetime.h"

namespace helm {

struct ProjectCriteria {
    int department = -1;  // above 0: the creator's department
    // Empty: no condition.
    std::string projectType, participant, baseType, leader, creator, builderUnit, structure;
    win::DateTime first, last;  // start dates, as days
    int minLevels = 0, maxLevels = 0;
    double minHeight = 0, maxHeight = 0, minArea = 0, maxArea = 0;
    int statusGroup = 0;  // 0 ongoing, 1 finished, 2 all, 3 moved out
};

struct ProjectClause {
    std::string sql;  // from FROM on, over projects under the alias a
    adodb::Params params;
};

ProjectClause ProjectQueryClause(const ProjectCriteria& criteria);

}  // namespace helm
