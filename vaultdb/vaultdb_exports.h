#pragma once
// Every export of Vaultdb.so with its function-pointer type. The library and
// every caller compile against this header; a caller binds the library with
// dlopen/dlsym from its own folder. Exports take the caller's containers by
// reference (one toolchain, one runtime) and never throw.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "win/datetime.h"

#define VAULTDB_EXPORT extern "C" __attribute__((visibility("default")))

// Declares the export NAME with the function type TYPE and the pointer type NAME_t.
#define VAULTDB_DECLARE(ret, name, params) \
    using name##_t = ret(*) params;        \
    VAULTDB_EXPORT ret name params;

// Library frame, environment and text utilities.

namespace vaultdb {

// A value bound to a "?" marker of a caller's statement text. Plain data, so a
// caller needs nothing of the data layer to pass one.
struct SqlParam {
    enum class Kind : int { Null, Int, Real, Text, Date };
    Kind kind = Kind::Null;
    int32_t i = 0;
    double r = 0;
    std::string text;
    win::DateTime date;

    SqlParam() = default;  // NULL
    SqlParam(int v) : kind(Kind::Int), i(v) {}
    SqlParam(double v) : kind(Kind::Real), r(v) {}
    SqlParam(const char* v) : kind(Kind::Text), text(v ? v : "") {}
    SqlParam(std::string v) : kind(Kind::Text), text(std::move(v)) {}
    SqlParam(const win::DateTime& v) : kind(Kind::Date), date(v) {}
};
using SqlParams = std::vector<SqlParam>;

}  // namespace vaultdb

// Statement text made by the caller, run as it stands; the ...Params forms bind
// the values to its "?" markers. errorText may be null.
VAULTDB_DECLARE(bool, ExecuteSQL, (const std::string& sql, std::string* errorText))
VAULTDB_DECLARE(bool, ExecuteSQLParams,
                (const std::string& sql, const vaultdb::SqlParams& params, std::string* errorText))
VAULTDB_DECLARE(int, ExecSqlFile, (const std::string& path, std::string& errorText))
VAULTDB_DECLARE(bool, GetAFieldValue, (const std::string& sql, std::vector<std::string>& values))
VAULTDB_DECLARE(bool, GetAFieldValueParams,
                (const std::string& sql, const vaultdb::SqlParams& params,
                 std::vector<std::string>& values))
VAULTDB_DECLARE(bool, GetRecordsetValue,
                (int columns, const std::string& sql, std::vector<std::string>& values))
VAULTDB_DECLARE(bool, GetRecordsetValueParams,
                (int columns, const std::string& sql, const vaultdb::SqlParams& params,
                 std::vector<std::string>& values))
VAULTDB_DECLARE(int, GetTableNewId, (const std::string& column, const std::string& table))
VAULTDB_DECLARE(bool, isDatabaseConnect, ())
VAULTDB_DECLARE(int, isdbLinkServer, (int id, std::string& server, bool byProject))

// Settings, paths and the current user.
VAULTDB_DECLARE(bool, ReadSetupdeskValue, (const std::string& name, std::string& value))
VAULTDB_DECLARE(int, ReadSetupdeskIntValue, (const std::string& name))
VAULTDB_DECLARE(bool, GetSerIP, (std::string& ip))
VAULTDB_DECLARE(void, getCompanyName, (std::string& name))
VAULTDB_DECLARE(int, IsDisPlayPaperSty, ())
VAULTDB_DECLARE(int, GetConfigInfo,
                (const std::string& section, const std::string& key,
                 const std::string& defaultValue, std::string& value))
VAULTDB_DECLARE(int, SetConfigInfo,
                (const std::string& section, const std::string& key, const std::string& value))
VAULTDB_DECLARE(int, ReadUID, ())
VAULTDB_DECLARE(int, ReadUIDByFirstName, (const std::string& firstName))
VAULTDB_DECLARE(int, GetNameOfUser, (int userId, std::string& firstName, std::string& loginName))
VAULTDB_DECLARE(int, isAdminUser, (int userId))
VAULTDB_DECLARE(int, IsSysManager, (int userId))
VAULTDB_DECLARE(int, GetBinPath, (std::string& path, unsigned int size))
VAULTDB_DECLARE(int, GetZTempPath, (unsigned int size, std::string& path))
VAULTDB_DECLARE(void, GetHostIP, (std::string& ip))
VAULTDB_DECLARE(int, GetServerTime, (win::DateTime& time))
VAULTDB_DECLARE(int, GetServerTimeStr, (std::string& timeText))

// Text and file utilities. A null text to repSpecChar leaves out untouched.
VAULTDB_DECLARE(int, wildcmp, (const std::string& wild, const std::string& text))
VAULTDB_DECLARE(void, repSpecChar, (const char* text, std::string& out))
VAULTDB_DECLARE(int, trimZeroToStr, (double value, std::string& out))
VAULTDB_DECLARE(void, GetShortName, (const std::string& path, std::string& name))
VAULTDB_DECLARE(int, CopyFile2Local, (const std::string& source, std::string& target))

// Users, settings, login, the logged-in user, project-function users; the
// operation log; the caller's transaction and the department edits.

// Users, settings and login. AddUsers stores the password hashed.
VAULTDB_DECLARE(bool, AddUsers,
                (int userId, const std::string& firstName, const std::string& lastName,
                 const std::string& password, const std::string& loginName,
                 const std::string& email, const std::string& phone1, const std::string& phone2,
                 const std::string& address, int department, int priority,
                 std::vector<unsigned>& specialities))
VAULTDB_DECLARE(bool, WriteSetupdesk, (const std::string& name, const std::string& value))
VAULTDB_DECLARE(bool, WriteSetupdeskLong, (const std::string& name, long value))
VAULTDB_DECLARE(int, checkUserLoginPwd, (const std::string& loginName, const std::string& password))
VAULTDB_DECLARE(int, WriteUID, (int userId))
VAULTDB_DECLARE(bool, IsExistedFile, (const std::string& path))
VAULTDB_DECLARE(bool, updateProjRights, (int projectId, std::vector<int>& userIds, int functionId))

// The operation log. The readers' position is the ID of the last row read
// (may be null).
VAULTDB_DECLARE(bool, WriteSysLog,
                (const std::string& operatorName, const std::string& operation,
                 const std::string& state))
VAULTDB_DECLARE(bool, WriteProjLog,
                (const std::string& projectName, const std::string& operation,
                 const std::string& state))
VAULTDB_DECLARE(bool, ReadLog,
                (std::string& operatorName, std::string& operation, std::string& time,
                 std::string& state, int* position))
VAULTDB_DECLARE(bool, ReadNextLog,
                (std::string& operatorName, std::string& operation, std::string& time,
                 std::string& state, int* position))
VAULTDB_DECLARE(bool, ReadLendLog,
                (std::string& operatorName, std::string& operation, std::string& time,
                 std::string& state, int* position))
VAULTDB_DECLARE(bool, ReadNextLendLog,
                (std::string& operatorName, std::string& operation, std::string& time,
                 std::string& state, int* position))
VAULTDB_DECLARE(bool, ReadProjLog,
                (const std::string& projectName, std::string& operatorName,
                 std::string& operation, std::string& time, std::string& state, int* position))
VAULTDB_DECLARE(bool, ReadNextProjLog,
                (const std::string& projectName, std::string& operatorName,
                 std::string& operation, std::string& time, std::string& state, int* position))
VAULTDB_DECLARE(bool, DeleteSelectedLog, (int* ids, int count))
VAULTDB_DECLARE(void, DeleteZunroLog, (int mode, const std::string& projectName))

// A transaction the caller holds on the library's second connection, opened
// with connectString (null: the database settings) on first use.
VAULTDB_DECLARE(int, StartDBTransaction, (const char* connectString))
VAULTDB_DECLARE(int, ReturnDBTransaction, ())
VAULTDB_DECLARE(int, EndDBTransaction, ())
VAULTDB_DECLARE(int, updateDepName, (int id, int parentId, const std::string& name))
VAULTDB_DECLARE(int, delDepName, (int id))

// Binary contents of one row of any table, from the main catalog or from a
// distributed storage server's catalog (distributed true; the server is read
// only then). Sizes: bytes, 0 when no connection could be made, -1 when the row
// or its content cannot be read.
VAULTDB_DECLARE(long, LoadFileSizeFromDatabase1,
                (const char* table, const char* keyColumn, const char* blobColumn, int key,
                 bool distributed, const char* server))
VAULTDB_DECLARE(long, LoadFileSizeFromDatabase2,
                (const char* table, const char* keyColumn1, const char* keyColumn2,
                 const char* blobColumn, int key1, int key2, bool distributed, const char* server))
VAULTDB_DECLARE(bool, LoadFileFromDatabase1,
                (const char* table, const char* keyColumn, const char* blobColumn, int key,
                 const char* path, bool distributed, const char* server))
VAULTDB_DECLARE(bool, LoadFileFromDatabase2,
                (const char* table, const char* keyColumn1, const char* keyColumn2,
                 const char* blobColumn, int key1, int key2, const char* path, bool distributed,
                 const char* server))
