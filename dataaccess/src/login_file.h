#pragma once
// dblogin.ini and the other settings files that may hold a secret: read only
// when they are this user's own regular files that nobody else may read; a
// refused one is said on stderr. Needs no deliverable profile, so programs
// that are given their config.ini read the login the same way.
#include <sys/stat.h>

#include <ctime>
#include <string>

#include "dataaccess/connection_settings.h"

namespace dataaccess::detail {

struct Login {
    std::string name = kDefaultLoginName;
    std::string password;
    bool refused = false;  // a file stood there but was not read
};

// The login of dblogin.ini in configDir (ending in '/'); the default login
// and no password when the file is missing or refused.
Login ReadLogin(const std::string& configDir);

// The settings file at path opened for reading when it may hold a secret:
// its descriptor (st filled), or -1 when it is missing or refused.
int OpenPrivateFile(const std::string& path, struct stat& st);

// The same file as when it was read: identity, size, owner, mode and times.
bool SameFile(const struct stat& a, const struct stat& b);
// A file read at readAt may be trusted to show its next change in its times
// once its change time lies further back than the file system's time step.
bool Settled(const struct stat& st, const timespec& readAt);

}  // namespace dataaccess::detail
