#pragma once
// The staff statistic of a project: one comma-separated text row per
// assignment of each user of the project, and the names such a row shows.
#include <string>
#include <vector>

#include "dbops/sql/conn.h"

namespace dbops {

// Which fields a row carries beside the first name, in row order.
struct StaffRowFields {
    bool loginName = false;     // flag 1
    bool speciality = false;    // flag 2
    bool projectCount = false;  // flag 3
    bool allProjects = false;   // flag 4: every project of each user, ending with its name
    bool workStage = false;     // flag 5
    bool drawingCount = false;  // flag 6
};

// The names that a user statistics row shows. Outputs whose row is missing
// keep their content. 1, or 0 when a query fails.
int GetStatisticsNames(Conn& c, int userId, std::string& firstName, std::string& loginName,
                       int specialityId, std::string& specialityName, int stageId,
                       std::string& stageName, int projectId, std::string& projectName);

// Appends the rows; 1 when every row was produced, 0 on a failed query (the
// rows appended until then stay).
int statUsersRcd(Conn& c, std::vector<std::string>& rows, int projectId,
                 const StaffRowFields& fields);

// The same rows as fields (first name, then the fields the flags ask for in
// their order), so that a text holding "," keeps its place. byFirstName
// takes the users in the order of their first names instead of the server's.
int statUsersFields(Conn& c, std::vector<std::vector<std::string>>& rows, int projectId,
                    const StaffRowFields& fields, bool byFirstName);

}  // namespace dbops
