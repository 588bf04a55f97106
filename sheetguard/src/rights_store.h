#pragma once
// The rights of drawings as the library reads and writes them, on the library
// connection of the current export call.
#include <string>
#include <vector>

#include "win/datetime.h"

namespace sheetguard {

// The working copy of one secret drawing's rights inside the dialogs.
struct RightsEntry {
    int fid = 0;
    std::vector<unsigned> userIds;
    std::vector<unsigned> flags;
    std::vector<std::string> timeLimits;  // empty, or one per user
};
using RightsEntryArray = std::vector<RightsEntry>;

// 1 read; 0 the version query failed; -1 no database or the rights query
// failed. timeLimits (when given) receives one text per user.
int ReadStoredRights(int fid, int& security, std::vector<unsigned>& users,
                     std::vector<unsigned>& flags, std::vector<std::string>* timeLimits = nullptr);
// Appends the drawing's default users and flags; 1 done, 0 failure.
int GetDefaultRights(int projectId, std::vector<unsigned>& users, std::vector<unsigned>& flags,
                     int unusedUserId, int fid);
int CanRemoveReadWriteUser(int userId, int fid);
void ReadTimeLimit(int fid, int userId, int flag, std::string& text);
// On a connection of its own: 1 done (no row leaves the value), 0 no connection.
int GetServerTime(win::DateTime& time);
int SaveRights(const std::vector<unsigned>& fids, const RightsEntryArray& entries);
int SaveRightsWithTimeLimits(const std::vector<unsigned>& fids, const RightsEntryArray& entries);
// -1 no database or a query failed; 1 public or without versions; else the
// user's flag on a secret drawing, 0 without a row or with an expired one.
int QueryWriteRight(int fid, int userId);

}  // namespace sheetguard
