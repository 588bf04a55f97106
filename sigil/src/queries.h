#pragma once
// Read-only questions about users, rights, projects, work stages, settings
// and the server clock. Each opens its own connection; none shows a message.
#include <string>
#include <vector>

#include "adodb/variant.h"

namespace sigil {

// The first value of the first row of a statement: 1, 0 without a row, -1
// without a database or when the statement fails.
int ReadFirstValue(const std::string& sql, const adodb::Params& params, adodb::Variant& out);

struct StageEntry {
    int id = 0;
    std::string name;  // at most 59 bytes
};

struct UserEntry {
    int id = 0;
    std::string firstName;  // at most 55 bytes
    int specialty = 0;
    std::string loginName;  // at most 51 bytes
};

int ReadUserFirstName(int userId, std::string& name);
int FetchUserFirstName(int userId, std::string& name);
int GetUserIdByFirstName(const std::string& firstName);
int ReadAllUsers(std::vector<UserEntry>& users);
int UserHasRight(int userId, int rightId);
int ReadProjectStatus(int projectId);
int IsUserInProject(int projectId, int userId);
int GetStageUsers(int projectId, int stageId, std::vector<UserEntry>& users);
int GetStageUserNames(int templateId, const std::string& stageName, int userId, int specialty,
                      std::string& names, unsigned size);
int ReadWorkStages(std::vector<StageEntry>& stages);
int GetStageIdByAttrId(int attrId);
void GetStageName(int stageId, std::string& name);
bool GetDrawingRightUsers(int projectId, std::vector<int>& userIds, std::vector<int>& flags, int leaveOut);
bool ReadSetupdeskValue(const std::string& key, std::string& value);
int ReadSetupdeskIntValue(const std::string& key);
int IsProjChildNumberOn();
int IsShowPaperSypeOn();
void GetServerTimeStr(std::string& text);

}  // namespace sigil
