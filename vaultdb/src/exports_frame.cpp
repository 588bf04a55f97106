// The generic statement exports: thin wrappers over dbops on the shared connection.
#include "dbops/servers/storage_servers.h"
#include "dbops/sql/generic.h"
#include "library.h"

using vaultdb::Guard;

// The errorText pointer is forwarded as it came, with no null check at this level.
VAULTDB_EXPORT bool ExecuteSQL(const std::string& sql, std::string* errorText) {
    return Guard(false, [&] {
        auto conn = vaultdb::Shared();
        return dbops::ExecuteSQL(conn, sql, errorText);
    });
}

// The values travel beside the statement and are not pasted into its text. ToParams converts them
// inside the lambda, so that step is under Guard too.
VAULTDB_EXPORT bool ExecuteSQLParams(const std::string& sql, const vaultdb::SqlParams& params,
                                     std::string* errorText) {
    return Guard(false, [&] {
        auto conn = vaultdb::Shared();
        return dbops::ExecuteSQL(conn, sql, errorText, vaultdb::ToParams(params));
    });
}

VAULTDB_EXPORT int ExecSqlFile(const std::string& path, std::string& errorText) {
    return Guard(0, [&] {
        auto conn = vaultdb::Shared();
        return dbops::ExecSqlFile(conn, path, errorText);
    });
}

VAULTDB_EXPORT bool GetAFieldValue(const std::string& sql, std::vector<std::string>& values) {
    return Guard(false, [&] {
        // Cleared before the connection is taken: if that or the query fails, the caller does not
        // find the previous call's values here. For the same reason sql must not refer to an
        // element of values, as it would be gone before the query runs.
        values.clear();
        auto conn = vaultdb::Shared();
        return dbops::GetAFieldValue(conn, sql, values);
    });
}

VAULTDB_EXPORT bool GetAFieldValueParams(const std::string& sql, const vaultdb::SqlParams& params,
                                         std::vector<std::string>& values) {
    return Guard(false, [&] {
        values.clear();
        auto conn = vaultdb::Shared();
        return dbops::GetAFieldValue(conn, sql, values, vaultdb::ToParams(params));
    });
}

// The result is one flat list of strings with no row marks, so the caller has to remember columns
// to tell which string belongs where.
VAULTDB_EXPORT bool GetRecordsetValue(int columns, const std::string& sql,
                                      std::vector<std::string>& values) {
    return Guard(false, [&] {
        values.clear();
        auto conn = vaultdb::Shared();
        return dbops::GetRecordsetValue(conn, columns, sql, values);
    });
}

VAULTDB_EXPORT bool GetRecordsetValueParams(int columns, const std::string& sql,
                                            const vaultdb::SqlParams& params,
                                            std::vector<std::string>& values) {
    return Guard(false, [&] {
        values.clear();
        auto conn = vaultdb::Shared();
        return dbops::GetRecordsetValue(conn, columns, sql, values, vaultdb::ToParams(params));
    });
}

// Names go through unchanged. The renaming in getNewTableID, from auditxref_id to id, is not done
// here.
VAULTDB_EXPORT int GetTableNewId(const std::string& column, const std::string& table) {
    return Guard(-1, [&] {
        auto conn = vaultdb::Shared();
        return dbops::GetTableNewId(conn, column, table);
    });
}

VAULTDB_EXPORT bool isDatabaseConnect() {
    return Guard(false, [] { return vaultdb::Shared().ok(); });
}

VAULTDB_EXPORT int isdbLinkServer(int id, std::string& server, bool byProject) {
    return Guard(0, [&] {
        // A negative id ends here with 0, before the connection is taken and with server left as
        // it was; an id of 0 still goes to the lookup. Guard's fallback is 0 as well, so the two
        // look alike to the caller.
        if (id < 0) return 0;
        auto conn = vaultdb::Shared();
        return dbops::isdbLinkServer(conn, id, server, byProject);
    });
}
