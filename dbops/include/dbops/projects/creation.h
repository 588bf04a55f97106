#pragma once
// Creating a project: its projects and project_levels rows, the name check
// among its siblings, and the undoing of a half-added project.
#include <optional>
#include <string>
#include <vector>

#include "dbops/sql/conn.h"

namespace dbops {

struct NewProject {
    bool isChild = false;
    int parentId = 0;
    std::string name, prjNumber;
    int manager = 0;
    int year = 0, month = 0, day = 0;
    std::string builderUnit;
    int organizer = 0;
    // The optional columns: no value stores NULL (a box or list the user left
    // unset), not 0.
    std::optional<int> type = 0;
    std::optional<long long> chargeFen = 0, noChargeFen = 0;  // received and outstanding, whole fen
    std::optional<int> upLevels = 0, downLevels = 0;
    std::optional<float> upFloor = 0, downFloor = 0, upArea = 0, downArea = 0;
    std::string marks;
    int baseType = 0;
    std::optional<int> structType = 0;
    int storageServer = -1;  // a dbconfig id, -1 the main database
    std::string childNumber;
    bool writeChildNumber = false;
};

// Stores the project and its project_levels row in one transaction: the new
// id, or -1 (nothing written), also when a fee is beyond what the money
// column holds (kMaxMoneyFen) or a text is wider than its column.
int addNewPrj(Conn& c, const NewProject& p);

// true when the project's texts fit their columns of projects and
// project_levels (the child number only when it is written): what every
// writer of a project row checks first.
bool ProjectTextsFit(const std::string& name, const std::string& prjNumber, const std::string& builderUnit,
                     const std::string& marks, const std::string* childNumber);

// -1 when a child of the parent has the name (trimmed, ignoring case) or on
// failure; 0 otherwise.
int hasPrjExist(Conn& c, int parentId, const std::string& name);
// The same among the children other than the project except (a project being
// renamed is no rival of itself).
int hasPrjExist(Conn& c, int parentId, const std::string& name, int except);

// Removes the project's log rows, its projects and project_levels rows and its
// assignments, all or nothing: 1 removed, -1 on failure. A project that has a
// title-block set by then (another workstation made it one while the add was
// still open) is no half-added project: it stays, with everything, 0.
int rollAddPrjData(Conn& c, int projectId);
// The same, but of the log rows with the project's name only those with the
// given ids (the rows the add wrote): an earlier project of that name keeps its
// history, and so do the rows another workstation writes meanwhile.
int rollAddPrjData(Conn& c, int projectId, const std::vector<int>& logIds);

}  // namespace dbops
