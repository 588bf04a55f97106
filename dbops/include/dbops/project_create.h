#pragma once
// Creating projects, their states and default function rights, and small
// questions about a project. rollAddPrjData and hasPrjChildNumber live in
// projects.h, isHaveSchedualeItem in rights.h.
#include <string>
#include <vector>

#include "dbops/conn.h"
#include "dbops/projects.h"
#include "dbops/rights.h"

namespace dbops {

struct NewProject {
    bool isChild = false;
    int parentId = 0;
    std::string name, prjNumber;
    int manager = 0;
    int year = 0, month = 0, day = 0;
    std::string builderUnit;
    int organizer = 0;
    int type = 0;
    float charge = 0, noCharge = 0;  // in ten thousand yuan
    int upLevels = 0, downLevels = 0;
    float upFloor = 0, downFloor = 0, upArea = 0, downArea = 0;
    std::string marks;
    int baseType = 0, structType = 0;
    int storageServer = -1;  // a dbconfig id, -1 the main database
    std::string childNumber;
    bool writeChildNumber = false;
};

// Stores the project and its project_levels row in one transaction: the new
// id, or -1 (nothing written).
int addNewPrj(Conn& c, const NewProject& p);

// Sets PStatus of every project, all or nothing: 1, or 0 on failure.
int changePrjStates(Conn& c, const std::vector<unsigned>& ids, int state);

// The manager's default project functions (none when the manager is also the
// organizer), replacing the project's rows, all or nothing.
void setDefaultPrjRight(Conn& c, int projectId);

// -1 when a child of the parent has the name (trimmed, ignoring case) or on
// failure; 0 otherwise.
int hasPrjExist(Conn& c, int parentId, const std::string& name);

// md_status of the project with md_sn in serial; 0 (serial untouched) without
// a row; -1 on failure.
int CheckProjectBackup(Conn& c, int projectId, std::string& serial);

// 1 when the user manages or organises the project; else 0.
int hasStatPrj(Conn& c, int userId, int projectId);

}  // namespace dbops
