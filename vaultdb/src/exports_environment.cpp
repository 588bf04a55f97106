// Settings, paths and the current user. Most run on the shared connection;
// IsDisPlayPaperSty and GetServerTime open one of their own for the call.
#include "dbops/settings/config_file.h"
#include "dbops/settings/setupdesk.h"
#include "dbops/settings/workstation.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/server_clock.h"
#include "dbops/users/login.h"
#include "dbops/users/users.h"
#include "library.h"

using vaultdb::Guard;
using vaultdb::GuardVoid;

// Both names are references into the caller's memory, so value is filled in place and the bool
// carries only the outcome, with false as Guard's fallback.
VAULTDB_EXPORT bool ReadSetupdeskValue(const std::string& name, std::string& value) {
    return Guard(false, [&] {
        // Taken inside the lambda, so that getting the shared connection runs under Guard as well
        // as the read itself. The exports below keep the same order.
        auto conn = vaultdb::Shared();
        return dbops::ReadSetupdeskValue(conn, name, value);
    });
}

// The setting is the return value itself, so Guard's fallback is -1 here and not 0, which would
// look like an ordinary number.
VAULTDB_EXPORT int ReadSetupdeskIntValue(const std::string& name) {
    return Guard(-1, [&] {
        auto conn = vaultdb::Shared();
        return dbops::ReadSetupdeskIntValue(conn, name);
    });
}

VAULTDB_EXPORT bool GetSerIP(std::string& ip) {
    return Guard(false, [&] {
        auto conn = vaultdb::Shared();
        return dbops::GetSerIP(conn, ip);
    });
}

// Nothing is returned, so a caller learns of a failure only from what name holds afterwards.
VAULTDB_EXPORT void getCompanyName(std::string& name) {
    GuardVoid([&] {
        auto conn = vaultdb::Shared();
        dbops::getCompanyName(conn, name);
    });
}

VAULTDB_EXPORT int IsDisPlayPaperSty() {
    return Guard(0, [] {
        auto conn = dbops::Conn::PerCall();
        return dbops::IsDisPlayPaperSty(conn);
    });
}

// Needs no database connection, nor does SetConfigInfo. The default goes in before the output:
// section, key, defaultValue, value.
VAULTDB_EXPORT int GetConfigInfo(const std::string& section, const std::string& key,
                                 const std::string& defaultValue, std::string& value) {
    return Guard(0, [&] { return dbops::GetConfigInfo(section, key, defaultValue, value); });
}

VAULTDB_EXPORT int SetConfigInfo(const std::string& section, const std::string& key,
                                 const std::string& value) {
    return Guard(0, [&] { return dbops::SetConfigInfo(section, key, value); });
}

VAULTDB_EXPORT int ReadUID() {
    return Guard(-1, [] {
        auto conn = vaultdb::Shared();
        return dbops::ReadUID(conn);
    });
}

VAULTDB_EXPORT int ReadUIDByFirstName(const std::string& firstName) {
    return Guard(-1, [&] {
        auto conn = vaultdb::Shared();
        return dbops::ReadUIDByFirstName(conn, firstName);
    });
}

VAULTDB_EXPORT int GetNameOfUser(int userId, std::string& firstName, std::string& loginName) {
    return Guard(0, [&] {
        auto conn = vaultdb::Shared();
        return dbops::GetNameOfUser(conn, userId, firstName, loginName);
    });
}

// Compare the result with a number: Guard's fallback is -1, which a bare if would take for yes.
// IsSysManager falls back to 0, which the same test takes for no.
VAULTDB_EXPORT int isAdminUser(int userId) {
    return Guard(-1, [&] {
        auto conn = vaultdb::Shared();
        return dbops::isAdminUser(conn, userId);
    });
}

VAULTDB_EXPORT int IsSysManager(int userId) {
    return Guard(0, [&] {
        auto conn = vaultdb::Shared();
        return dbops::IsSysManager(conn, userId);
    });
}

// The size comes last here but first in GetZTempPath. It is unsigned: a caller's -1 would arrive
// as 4294967295.
VAULTDB_EXPORT int GetBinPath(std::string& path, unsigned int size) {
    return Guard(0, [&] { return dbops::GetBinPath(path, size); });
}

VAULTDB_EXPORT int GetZTempPath(unsigned int size, std::string& path) {
    return Guard(0, [&] { return dbops::GetZTempPath(size, path); });
}

VAULTDB_EXPORT void GetHostIP(std::string& ip) {
    GuardVoid([&] { dbops::GetHostIP(ip); });
}

VAULTDB_EXPORT int GetServerTime(win::DateTime& time) {
    return Guard(0, [&] {
        auto conn = dbops::Conn::PerCall();
        return dbops::GetServerTime(conn, time);
    });
}

// Runs on the shared connection, unlike GetServerTime, so it depends on the state that connection
// is in.
VAULTDB_EXPORT int GetServerTimeStr(std::string& timeText) {
    return Guard(0, [&] {
        auto conn = vaultdb::Shared();
        return dbops::GetServerTimeStr(conn, timeText);
    });
}
