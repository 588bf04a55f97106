#pragma once
// Logging in: the stored form of a password, the check of a typed one, and
// the logged-in user as the workstation keeps it in the registry store.
#include <string>

#include "dbops/sql/conn.h"

namespace dbops {

// The stored form of a password: an Argon2id hash with salt and parameters
// inside. Empty on failure (out of memory).
std::string HashPassword(const std::string& password);
// Whether a typed password matches a stored value: by hash, or, for a value
// that is no hash (an older database), as the text stands.
bool PasswordMatches(const std::string& stored, const std::string& typed);
bool IsPasswordHash(const std::string& stored);

// The UserId of the first user of that login name whose password matches; -1
// otherwise. A plain-text password that matches is replaced by its hash.
int checkUserLoginPwd(Conn& c, const std::string& loginName, const std::string& password);

// The logged-in user's id as the login stores it: 1 stored, 0 failed.
int WriteUID(int userId);
// The logged-in user: the UID value read as a number, -1 when it is missing,
// empty, or names no user (who is then not logged in).
int ReadUID(Conn& conn);

}  // namespace dbops
