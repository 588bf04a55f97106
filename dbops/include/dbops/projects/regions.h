#pragma once
// The parts of a project the reference tools choose from: its regions
// (XR_region) and the specialities assigned in it.
#include <string>
#include <vector>

#include "dbops/sql/conn.h"

namespace dbops {

struct ProjectRegion {
    int id = 0;
    int parentId = 0;
    std::string name;               // trimmed
    std::string insertPointNumber;  // trimmed
    double x = 0, y = 0;            // NULL reads 0
};

// The project's regions ordered by parent id, appended. false when the
// statement fails.
bool ReadProjectRegions(Conn& c, int projectId, std::vector<ProjectRegion>& out);
// The specialities assigned in the project (all users', or only userId's),
// each once: names trimmed and ids appended. false when the statement fails.
bool ReadProjectSpecialities(Conn& c, int projectId, int userId, bool allUsers, std::vector<std::string>& names,
                             std::vector<unsigned>& ids);

}  // namespace dbops
