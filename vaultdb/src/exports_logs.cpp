// The operation log on the shared connection.
#include "dbops/logs/operation_log.h"
#include "library.h"

using vaultdb::Guard;
using vaultdb::Shared;

// False is the result of a run that failed in Guard as well as of a write that dbops reports as
// failed, so the two look alike to the caller.
VAULTDB_EXPORT bool WriteSysLog(const std::string& operatorName, const std::string& operation,
                                const std::string& state) {
    return Guard(false, [&] {
        auto c = Shared();
        return dbops::WriteSysLog(c, operatorName, operation, state);
    });
}

VAULTDB_EXPORT bool WriteProjLog(const std::string& projectName, const std::string& operation,
                                 const std::string& state) {
    return Guard(false, [&] {
        auto c = Shared();
        return dbops::WriteProjLog(c, projectName, operation, state);
    });
}

// Defines a reader that passes its arguments to the dbops function of the same name, so NAME must
// exist there with this argument order. No cursor is kept here: the caller's position pointer goes
// through unchanged. A line comment inside the macro would swallow the lines after it, because the
// backslashes join them first.
#define VAULTDB_LOG_READER(NAME)                                                              \
    VAULTDB_EXPORT bool NAME(std::string& operatorName, std::string& operation,               \
                             std::string& time, std::string& state, int* position) {          \
        return Guard(false, [&] {                                                             \
            auto c = Shared();                                                                \
            return dbops::NAME(c, operatorName, operation, time, state, position);            \
        });                                                                                   \
    }

// These four share one signature. The two project readers below take a project name as well and
// are therefore written out.
VAULTDB_LOG_READER(ReadLog)
VAULTDB_LOG_READER(ReadNextLog)
VAULTDB_LOG_READER(ReadLendLog)
VAULTDB_LOG_READER(ReadNextLendLog)

VAULTDB_EXPORT bool ReadProjLog(const std::string& projectName, std::string& operatorName,
                                std::string& operation, std::string& time, std::string& state,
                                int* position) {
    return Guard(false, [&] {
        auto c = Shared();
        return dbops::ReadProjLog(c, projectName, operatorName, operation, time, state, position);
    });
}

VAULTDB_EXPORT bool ReadNextProjLog(const std::string& projectName, std::string& operatorName,
                                    std::string& operation, std::string& time,
                                    std::string& state, int* position) {
    // The same pass-through as ReadProjLog, with the project name handed over again on this call;
    // nothing is remembered here from the earlier one.
    return Guard(false, [&] {
        auto c = Shared();
        return dbops::ReadNextProjLog(c, projectName, operatorName, operation, time, state,
                                      position);
    });
}

VAULTDB_EXPORT bool DeleteSelectedLog(int* ids, int count) {
    return Guard(false, [&] {
        // An empty selection is a success and returns before the connection is fetched, so ids
        // isn't touched when count is 0 or negative.
        if (count < 1) return true;
        auto c = Shared();
        return dbops::DeleteSelectedLog(c, ids, count);
    });
}

// There is no result: a caller can't learn from this entry whether the deletion worked.
VAULTDB_EXPORT void DeleteZunroLog(int mode, const std::string& projectName) {
    vaultdb::GuardVoid([&] {
        auto c = Shared();
        dbops::DeleteZunroLog(c, mode, projectName);
    });
}
