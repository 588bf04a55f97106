#pragma once
// What the drawing catalogue reads from the database: its rows and signers,
// the header values of a project, the project list of its dialog and the
// first catalogue template. Each call opens a connection of its own.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dbops/projects/tree.h"

namespace folio {

// The sorted row texts of the project and speciality with their file ids,
// appended; projectNumber is the project's own number when nothing was
// listed, else "". false when a statement fails (what was appended stays).
bool getDwgList(int projectId, int specialityId, std::vector<std::string>& rows, std::string& projectNumber,
                bool withEdition, std::vector<unsigned>& fileIds);
// The names of work stages 1, 5, 3 and 4, the organizer and stage 2.
bool GetNeedName(int projectId, int specialityId, std::string& stage1, std::string& stage5, std::string& stage3,
                 std::string& stage4, std::string& organizer, std::string& stage2);
// The name of the top project of the project's tree (name untouched without
// a level row); false when a statement fails.
bool GetPprjName(int projectId, std::string& name);
// The project's builder unit, trimmed, "" without a row; false when the
// statement fails (unit untouched).
bool getBuilderUnit(int projectId, std::string& unit);
// The project's client, trimmed; "" without a row or on failure.
std::string getCustomerName(int projectId);
// Area (up + down) and fee (in ten thousands) as trimmed number texts; "0"
// and "0" without a row; false when the statement fails.
bool getPrjAreaAndValues(int projectId, std::string& area, std::string& fee);
// 2 names of CompanyName appended ";"-joined, 1 the setting (or nothing), -1.
int GetRefCompanyName(std::string& names, int projectId);
bool hasShowPrj(int userId, int projectId);
// true and the name when the project exists.
bool GetPrjName(int projectId, std::string& name);
// GetPrjName of each project of the list, read at once: names by id, none
// for a project without a row or when the read fails.
std::map<int, std::string> GetPrjNames(const std::vector<unsigned>& projectIds);
// The parent project, 0 at the top, -1 when the lookup fails.
int getParentProject(int projectId);
// Every project's parent from one read (dbops::ParentOf answers as
// getParentProject does); nullopt when the read fails.
std::optional<dbops::ParentCodes> ReadProjectParents();
// The projects with all their ancestors, each once, ascending.
bool GetProjectsWithAncestors(const std::vector<unsigned>& projects, std::vector<unsigned>& result);
// The first catalogue template's id; 0 without one or on failure.
int getDefaultStampId();

}  // namespace folio
